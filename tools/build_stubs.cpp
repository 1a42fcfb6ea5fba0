// The stubs that varkstone-build copies.
#include "tools/build_stubs.h"

#include <unistd.h>

#include <cstdio>

#include "tools/build_files.h"
#include "tools/build_output.h"

namespace build {
namespace {

// The stubs that --for chooses from, each with its file's name beside the builder. The
// stub built for the builder's own system is plain varkstone-stub.
struct StubFor {
  const char* system;
  const char* file;
  bool readsStrong;
};
constexpr StubFor kStubsFor[] = {
    {"linux-x86_64", "varkstone-stub-x86_64", true},
    {"linux-aarch64", "varkstone-stub-aarch64", true},
    {"windows-x86_64", "varkstone-stub-windows-x86_64.exe", false},
};
#if defined(__aarch64__)
// Settled when the builder is compiled; a target other than aarch64 counts as linux-x86_64.
constexpr const char* kOwnSystem = "linux-aarch64";
#else
constexpr const char* kOwnSystem = "linux-x86_64";
#endif

}  // namespace

std::string StubFileFor(const std::string& system) {
  // Tested before the table, so a builder for x86-64 answers linux-x86_64 with varkstone-stub and
  // not with the varkstone-stub-x86_64 of that row.
  if (system == kOwnSystem) return kOwnStub;
  for (const StubFor& stub : kStubsFor) {
    if (system == stub.system) return stub.file;
  }
  return "";
}

bool StubReadsStrong(const std::string& system) {
  for (const StubFor& stub : kStubsFor) {
    if (system == stub.system) return stub.readsStrong;
  }
  return true;
}

std::string KnownSystems() {
  std::string list;
  for (const StubFor& stub : kStubsFor) list += (list.empty() ? "" : ", ") + std::string(stub.system);
  return list;
}

std::string DefaultStub(const std::string& file) {
  char self[4096];
  // readlink adds no terminating zero, so the string below is built from the returned length. The
  // link names the program file itself, even when it was started through a symbolic link.
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  // Without a known location the bare file name is returned, which is then looked up in the
  // current directory.
  if (length <= 0) return file;
  const std::string directory = DirectoryOf(std::string(self, static_cast<std::size_t>(length)));
  const std::string beside = directory + "/" + file;
#ifdef VARKSTONE_INSTALLED_STUB_DIR
  const std::string installed = directory + "/" VARKSTONE_INSTALLED_STUB_DIR "/" + file;
  // The installed stub is chosen only when it exists and none lies beside the builder, so a build
  // tree uses its own.
  if (::access(beside.c_str(), F_OK) != 0 && ::access(installed.c_str(), F_OK) == 0) return installed;
#endif
  return beside;
}

void PrintStubsPresent() {
  std::printf("\nStubs present for --for:");
  bool any = false;
  for (const StubFor& stub : kStubsFor) {
    const std::string path = DefaultStub(StubFileFor(stub.system));
    if (::access(path.c_str(), F_OK) != 0) continue;
    std::printf("\n  %-22s %s", stub.system, Shown(path).c_str());
    any = true;
  }
  std::printf("%s\n", any ? "" : " none");
}

}  // namespace build
