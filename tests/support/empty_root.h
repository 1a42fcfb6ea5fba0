// Test helper: a root directory that holds only what the test puts there, to run the
// stub chrooted in it as on a machine with nothing installed. Chroot and bind mounts
// need root; Possible says whether this run can make one.
#pragma once

#include <string>
#include <vector>

class EmptyRoot {
 public:
  // Whether empty roots can be used here; false with the reason (not root, no chroot,
  // or a stub that is not one static executable, as in a sanitized build).
  static bool Possible(std::string& why);

  EmptyRoot();
  ~EmptyRoot();
  EmptyRoot(const EmptyRoot&) = delete;
  EmptyRoot& operator=(const EmptyRoot&) = delete;

  // The host path of a path inside the root.
  std::string Host(const std::string& inside) const { return path_ + inside; }

  // Copies a host file to a path inside the root, with its parent directories and
  // the file's permissions.
  void Put(const std::string& hostFile, const std::string& inside) const;
  // Copies a host directory tree into the root.
  void PutTree(const std::string& hostDirectory, const std::string& inside) const;
  // Makes a host file or directory (a socket, say) appear inside the root: a bind
  // mount, else a hard link for a file on the same file system. False with the reason.
  bool Show(const std::string& hostPath, const std::string& inside, std::string& error);

  // What runs program (a path inside the root) with args, chrooted there.
  std::string Chroot() const;
  std::vector<std::string> ChrootArgs(const std::string& program, const std::vector<std::string>& args) const;

 private:
  std::string path_;
  std::vector<std::string> mounts_;
};

// The stub is one executable with no program interpreter and no shared library it needs,
// for the machine (an ELF e_machine value) it is built for: by default the one running the tests.
bool IsStaticExecutable(const std::string& path, std::string& why, unsigned machine = 0);
