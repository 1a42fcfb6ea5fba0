// The names of an archive of many entries: what may be created, and the order they are kept in.
//
// A name is a path below the destination, its components joined by '/'. Both the
// builder and the reader hold names to these rules, so that nothing a builder makes is
// refused and nothing a reader accepts can leave the destination.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/kernel/host_names.h"

inline constexpr std::size_t kMaxTreeNameBytes = 1024;
inline constexpr std::size_t kMaxTreeComponentBytes = 255;

// Null when the name can be created below the destination; otherwise why not. Each
// component is held to a single entry's rules (entry_name.h: no drive, no "." or "..",
// no backslash, no control character, a zero byte included), to 255 bytes and to what
// the host keeps as it is (platform/kernel/host_names.h: on Windows no device's name,
// no ':', no dot or space at the end); the name must not start or end with '/' nor
// hold an empty component, and fits 1024 bytes.
const char* TreeNameProblem(std::string_view name);

// The names of one tree as a reader meets them, in tree order: each held to
// TreeNameProblem, then to whether the host keeps it apart from the names before it in
// its directory (on Windows, names that differ only in case are one name).
class TreeNameCheck {
 public:
  // Null, or why name cannot be created beside the names handed in before it.
  const char* Problem(std::string_view name);

 private:
  win::HostTreeNames host_;
};

// Tree order: component by component, each compared byte by byte (unsigned), a name
// before every name below it. So everything below a directory comes straight after it:
// "a" < "a/b" < "a/c" < "a-b". Negative, zero or positive, as strcmp.
int CompareTreeNames(std::string_view a, std::string_view b);

// The name of the directory that holds name: what precedes its last '/', empty for a
// name at the top.
std::string_view ParentOf(std::string_view name);

// The last component of name.
std::string_view LastComponentOf(std::string_view name);

// Whether name lies below directory (at any depth).
bool IsBelow(std::string_view name, std::string_view directory);
