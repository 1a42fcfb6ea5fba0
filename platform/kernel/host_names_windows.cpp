// Names on Windows: the rules of win32_relative.h, and names compared as its file systems
// compare them, whatever their case.
#include "platform/kernel/host_names.h"

#include "platform/kernel/win32_host.h"
#include "platform/kernel/win32_relative.h"

namespace win {
namespace {

// The component as Windows compares names: the UTF-16 form its file is made under,
// upper-cased by the file system's rules (LCMapStringEx's own, not a language's).
std::string Compared(std::string_view component) {
  const std::wstring wide = win32::Wide(std::string(component));
  if (wide.empty()) return {};
  std::wstring upper(wide.size(), L'\0');
  const int size = static_cast<int>(wide.size());
  if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), size, upper.data(), size, nullptr, nullptr,
                      0) != size) {
    // Without the system's table, letters beyond ASCII are compared as they are.
    for (std::size_t i = 0; i < wide.size(); ++i) {
      upper[i] = wide[i] >= L'a' && wide[i] <= L'z' ? static_cast<wchar_t>(wide[i] - L'a' + L'A') : wide[i];
    }
  }
  return win32::Narrow(upper);
}

}  // namespace

const char* HostNameProblem(std::string_view component) {
  return win32::WindowsNameProblem(win32::Wide(std::string(component)));
}

const char* HostTreeNames::Add(std::string_view name) {
  // Keeps the chain of directories that hold name, from the top: one that differs from
  // the chain kept is a new directory, and everything kept below it is over.
  std::size_t depth = 0;
  std::size_t start = 0;  // where the component at depth begins
  for (;;) {
    const std::string_view directory = name.substr(0, start == 0 ? 0 : start - 1);
    if (depth == open_.size() || open_[depth].name != directory) {
      open_.resize(depth);
      open_.push_back({std::string(directory), {}});
    }
    const std::size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
    ++depth;
  }
  open_.resize(depth + 1);
  if (open_[depth].seen.insert(Compared(name.substr(start))).second) return nullptr;
  return "Windows takes it for a name before it that differs only in case";
}

}  // namespace win
