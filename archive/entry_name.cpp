// Which entry names can be extracted.
#include "archive/entry_name.h"

#include <cctype>
#include <cstring>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasParentComponent(const char* name) {
  const char* component = name;
  for (const char* at = name;; ++at) {
    if (*at == '\0' || IsSeparator(*at)) {
      if (at - component == 2 && component[0] == '.' && component[1] == '.') return true;
      if (*at == '\0') return false;
      component = at + 1;
    }
  }
}

bool HasControlCharacter(const char* name) {
  for (const char* at = name; *at != '\0'; ++at) {
    const auto c = static_cast<unsigned char>(*at);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

const char* EntryNameProblem(const char* name) {
  if (name[0] == '\0') return "the name is empty";
  // "C:" and "a:b" alike: what is wrong is the colon, which would make the letter a drive.
  if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') {
    return "the name has a colon after its first letter, which reads as a drive";
  }
  if (IsSeparator(name[0])) return "the name starts with a slash or backslash";
  if (HasParentComponent(name)) return "the name has a \"..\" component";
  // A directory part could never be extracted (nothing below the destination is made),
  // and it would lead through whatever stands in the destination under that name.
  if (std::strpbrk(name, "\\/") != nullptr) return "the name has a slash or backslash: it must name a file, not a path";
  if (std::strcmp(name, ".") == 0) return "the name is \".\"";
  if (HasControlCharacter(name)) return "the name has a control character";
  return nullptr;
}
