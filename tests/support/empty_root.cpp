// Empty roots for the stub, and the check that it is one static executable.
#include "tests/support/empty_root.h"

#include <elf.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// Builds a throwaway directory under the host's temporary directory, fills it by copying or by
// bind mounts, and gives the command that runs a program chrooted there. Possible comes first: it
// asks for root, the chroot tool and a stub that IsStaticExecutable accepts, since an empty root
// holds no loader and no libraries. That check walks the ELF program headers with ReadAt, whose
// false covers both a failed seek and a short read. Show records its mounts in mounts_, and the
// destructor undoes them before it deletes the directory.
template <typename Record>
bool ReadAt(std::ifstream& file, std::uint64_t offset, Record& record) {
  file.seekg(static_cast<std::streamoff>(offset));
  file.read(reinterpret_cast<char*>(&record), sizeof record);
  return file.good();
}

// Whether the dynamic section at that place of the file names a library it needs.
bool NeedsLibraries(std::ifstream& file, const Elf64_Phdr& dynamic) {
  // An entry must fit whole in the section: with 16-byte entries and p_filesz 40, those at 0 and
  // 16 are read and the last 8 bytes are left alone.
  for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.p_filesz; at += sizeof(Elf64_Dyn)) {
    Elf64_Dyn entry{};
    if (!ReadAt(file, dynamic.p_offset + at, entry) || entry.d_tag == DT_NULL) return false;
    if (entry.d_tag == DT_NEEDED) return true;
  }
  return false;
}

#if defined(__aarch64__)
constexpr unsigned kOwnMachine = EM_AARCH64;
#else
constexpr unsigned kOwnMachine = EM_X86_64;
#endif

std::string MakeRootDirectory() {
  std::string pattern = (fs::temp_directory_path() / "varkstone-root-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern is both the template and the
  // result.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make an empty root");
  return pattern;
}

}  // namespace

// why is set only when the answer is false, and names the first check that failed.
bool IsStaticExecutable(const std::string& path, std::string& why, unsigned machine) {
  std::ifstream file(path, std::ios::binary);
  Elf64_Ehdr header{};
  if (!ReadAt(file, 0, header) || std::string(reinterpret_cast<char*>(header.e_ident), 4) != ELFMAG) {
    why = path + " is not an ELF file";
    return false;
  }
  // This must hold before any later field is used: the Elf64 structures are read straight into
  // memory, so they fit only this class and byte order.
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
    why = path + " is not a 64-bit little-endian ELF file";
    return false;
  }
  if (header.e_machine != (machine != 0 ? machine : kOwnMachine)) {
    why = path + " is built for another machine (ELF machine " + std::to_string(header.e_machine) + ")";
    return false;
  }
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    // Headers lie e_phentsize apart as the file says: with e_phoff 64 and size 56, the one at i =
    // 2 is read at 176.
    if (!ReadAt(file, header.e_phoff + std::uint64_t{i} * header.e_phentsize, segment)) {
      why = path + " is cut short";
      return false;
    }
    if (segment.p_type == PT_INTERP) {
      why = path + " names a program interpreter";
      return false;
    }
    // A dynamic section alone is no reason to refuse, as a static position-independent executable
    // has one too; only a needed library is.
    if (segment.p_type == PT_DYNAMIC && NeedsLibraries(file, segment)) {
      why = path + " needs shared libraries";
      return false;
    }
  }
  return true;
}

bool EmptyRoot::Possible(std::string& why) {
  if (::geteuid() != 0) {
    why = "empty roots need root (chroot)";
    return false;
  }
  if (!fs::exists("/usr/sbin/chroot")) {
    why = "/usr/sbin/chroot is missing";
    return false;
  }
  return IsStaticExecutable(ProgramDirectory() + "/varkstone-stub", why);
}

EmptyRoot::EmptyRoot() : path_(MakeRootDirectory()) {}

EmptyRoot::~EmptyRoot() {
  // Mounts go first, because remove_all would otherwise walk into a bound directory and delete the
  // host's own files. Reverse order releases a mount made inside an earlier one before the one
  // that holds it.
  for (auto mount = mounts_.rbegin(); mount != mounts_.rend(); ++mount) ::umount2(mount->c_str(), MNT_DETACH);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// Host only joins strings, so inside must begin with a slash; without it the copy would land
// beside the root.
void EmptyRoot::Put(const std::string& hostFile, const std::string& inside) const {
  fs::create_directories(fs::path(Host(inside)).parent_path());
  fs::copy_file(hostFile, Host(inside), fs::copy_options::overwrite_existing);
}

void EmptyRoot::PutTree(const std::string& hostDirectory, const std::string& inside) const {
  fs::create_directories(Host(inside));
  // The contents of hostDirectory land directly in inside, not under the directory's own name.
  // Symbolic links are followed, so the root gets what they lead to.
  fs::copy(hostDirectory, Host(inside), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

bool EmptyRoot::Show(const std::string& hostPath, const std::string& inside, std::string& error) {
  const std::string target = Host(inside);
  fs::create_directories(fs::path(target).parent_path());
  std::error_code failed;
  // A bind mount needs an existing target of the same kind, a directory for a directory and a file
  // for anything else.
  if (fs::is_directory(hostPath)) {
    fs::create_directories(target, failed);
  } else {
    std::ofstream(target).close();
  }
  if (::mount(hostPath.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0) {
    mounts_.push_back(target);
    return true;
  }
  // The placeholder has to go, since a hard link is not made over an existing name. For a
  // directory the link fails as well, and Show returns false with that reason.
  fs::remove(target, failed);
  fs::create_hard_link(hostPath, target, failed);
  if (failed) error = "cannot show " + hostPath + " in the root: " + failed.message();
  return !failed;
}

std::string EmptyRoot::Chroot() const { return "/usr/sbin/chroot"; }

std::vector<std::string> EmptyRoot::ChrootArgs(const std::string& program, const std::vector<std::string>& args) const {
  // chroot takes the new root first, then the program, which it looks up inside that root.
  std::vector<std::string> all = {path_, program};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}
