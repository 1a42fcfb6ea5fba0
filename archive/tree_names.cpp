// The names of an archive of many entries.
#include "archive/tree_names.h"

#include <algorithm>
#include <cstring>

#include "archive/entry_name.h"

namespace {

// One component against a single entry's rules, through a zero-terminated copy (a zero
// byte inside the component would end the copy early, so it is looked for first).
const char* ComponentProblem(std::string_view component) {
  if (component.empty()) return "the name has an empty component";
  if (component.size() > kMaxTreeComponentBytes) return "a component of the name is longer than 255 bytes";
  if (component.find('\0') != std::string_view::npos) return "the name has a control character";
  char copy[kMaxTreeComponentBytes + 1];
  std::memcpy(copy, component.data(), component.size());
  copy[component.size()] = '\0';
  if (const char* problem = EntryNameProblem(copy)) return problem;
  return win::HostNameProblem(component);
}

// '/' ranks below every other byte, so that a shorter component comes first.
int Rank(char c) { return c == '/' ? -1 : static_cast<unsigned char>(c); }

}  // namespace

const char* TreeNameProblem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > kMaxTreeNameBytes) return "the name is longer than 1024 bytes";
  if (name.front() == '/') return "the name starts with a slash or backslash";
  if (name.back() == '/') return "the name ends with a slash";
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (const char* problem = ComponentProblem(name.substr(start, end - start))) return problem;
    start = end + 1;
  }
  return nullptr;
}

const char* TreeNameCheck::Problem(std::string_view name) {
  if (const char* problem = TreeNameProblem(name)) return problem;
  return host_.Add(name);
}

int CompareTreeNames(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return Rank(a[i]) < Rank(b[i]) ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::string_view ParentOf(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

std::string_view LastComponentOf(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

bool IsBelow(std::string_view name, std::string_view directory) {
  return name.size() > directory.size() && name[directory.size()] == '/' && name.substr(0, directory.size()) == directory;
}
