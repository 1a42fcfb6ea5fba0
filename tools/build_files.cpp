// The files varkstone-build reads and writes.
#include "tools/build_files.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/regular_file.h"

namespace build {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // A path such as "/stub" has its slash at 0, where substr(0, 0) would give an empty name instead
  // of the root.
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int descriptor, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(descriptor, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    // A return of zero counts as failure, since retrying it could loop for ever. A short write is
    // no failure: the next two lines step past what was taken and the loop offers the rest.
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool FillRandom(std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::getrandom(bytes, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

long ReadSome(int descriptor, std::uint8_t* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(descriptor, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

int OpenRegularFile(const std::string& what, const char* path, std::string& problem) {
  std::string reason;
  const int in = host::OpenRegularFile(path, reason);
  if (in < 0) problem = "cannot read " + what + " " + path + " (" + reason + ")";
  return in;
}

FileStamp StampOf(const struct stat& status) {
  return FileStamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool StillAsStamped(int descriptor, const FileStamp& stamp) {
  struct stat now {};
  if (::fstat(descriptor, &now) != 0) return false;
  const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  return now.st_dev == stamp.device && now.st_ino == stamp.inode && now.st_size == stamp.size &&
         same(now.st_mtim, stamp.modified) && same(now.st_ctim, stamp.changed);
}

bool ReadWhole(const std::string& what, const char* path, std::size_t limit, Bytes& bytes, std::string& problem) {
  const int in = OpenRegularFile(what, path, problem);
  if (in < 0) return false;
  std::uint8_t buffer[65536];
  long n = 0;
  // Bytes are appended, so whatever the caller left in the vector counts toward limit. The loop
  // stops once limit is passed, perhaps well beyond it: with limit 10, a 100-byte file can arrive
  // in one read, and the resize below cuts it to 11.
  while (bytes.size() <= limit && (n = ReadSome(in, buffer, sizeof buffer)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  // The reason is taken before close, which may change errno.
  if (n < 0) problem = "cannot read " + what + " " + path + " (" + host::LastSystemReason() + ")";
  ::close(in);
  if (bytes.size() > limit) bytes.resize(limit + 1);
  return n >= 0;
}

}  // namespace build
