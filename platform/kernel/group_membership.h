// Whether this process belongs to a group, for the host files that decide a new file's group.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <vector>

namespace win {

// True for the process's own group and each of its supplementary ones. Root may give a
// file any group at all; belonging is what makes a group the user's.
inline bool IsMemberOfGroup(gid_t group) {
  if (group == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int listed = ::getgroups(count, groups.data());
  for (int i = 0; i < listed; ++i) {
    if (groups[i] == group) return true;
  }
  return false;
}

}  // namespace win
