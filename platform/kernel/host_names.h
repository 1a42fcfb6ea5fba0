// Which names the host's file system keeps as they are: what differs from one host to the next.
//
// The archive's own rules (archive/entry_name.h, archive/tree_names.h) hold on every host:
// no separator, no control character, no "." or "..". What a host adds is checked before
// anything is asked or made, so that a name it would change, open as something else or
// take for another is refused with its reason instead of being met halfway through a run.
// Linux keeps every name those rules let through; Windows does not.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// Null when the host keeps a file or directory of this name (one component, within the
// archive's rules) as it is, to be found again under that name and no other; otherwise
// why not. On Windows: a device's name (win32_relative.h: CON, nul.txt, COM1, ...), a
// ':', a wildcard or quote, a dot or space at the end.
const char* HostNameProblem(std::string_view component);

// The names of one tree, handed in in tree order (archive/tree_names.h): whether the host
// keeps each apart from every name before it in the same directory. Windows finds names
// whatever their case, so a file written under "READ.ME" would land on "Read.me". Linux
// keeps every name apart, and remembers none.
class HostTreeNames {
 public:
  // Null, or why the host would take name (components joined by '/') for a name before it.
  const char* Add(std::string_view name);

 private:
  // A directory above the last name: its name in the archive, and the names seen in it
  // in the form the host compares them in. Only the chain above the last name is kept,
  // so what is held is the names of the directories being read, not of the whole tree.
  struct Directory {
    std::string name;
    std::set<std::string> seen;
  };
  std::vector<Directory> open_;
};

}  // namespace win
