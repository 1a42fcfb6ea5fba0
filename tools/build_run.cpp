// Writing the archive, by way of a temporary file.
#include "tools/build_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/console.h"
#include "platform/kernel/unfinished_files.h"
#include "tools/archive_writer.h"
#include "tools/build_inputs.h"
#include "tools/build_output.h"
#include "tools/build_progress.h"
#include "tools/build_tree.h"
#include "tools/config_writer.h"
#include "tools/dropped_bits.h"
#include "tools/signing.h"
#include "tools/whole_file.h"

namespace build {
namespace {

// The temporary output, removed on every way out but success, a signal included.
char temporaryPath[4096] = "";

// An empty path means there is nothing to remove, so a second call does nothing. The path is
// cleared only after the unlink: a signal arriving between the two still finds the name and cannot
// leave the file behind.
void RemoveTemporary() {
  if (temporaryPath[0] != '\0') ::unlink(temporaryPath);
  temporaryPath[0] = '\0';
}

// Uses only unlink, signal and raise, which POSIX allows inside a signal handler; Fail or anything
// else that prints or allocates would not be allowed here.
extern "C" void OnSignal(int signal) {
  if (temporaryPath[0] != '\0') ::unlink(temporaryPath);
  // With the default action back in place, raising the signal again ends the process by that
  // signal, so the parent sees an interruption and not an ordinary exit.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void RemoveOnSignals() { win::CatchEndingSignals(OnSignal); }

// The file of a single entry, open, with its size and what it was when the size was taken.
struct Content {
  int descriptor = -1;
  std::uint32_t size = 0;
  FileStamp stamp;
  mode_t mode = 0;
  timespec modified{};
};

bool OpenContent(const char* path, Content& content) {
  std::string problem;
  content.descriptor = OpenRegularFile("the file", path, problem);
  if (content.descriptor < 0) return Fail(problem);
  struct stat status {};
  ::fstat(content.descriptor, &status);
  if (status.st_size > 0xFFFFFFFFll) {
    ::close(content.descriptor);
    content.descriptor = -1;
    return Fail(std::string(path) + " is 4 GiB or larger; an archive holds files smaller than 4 GiB");
  }
  content.size = static_cast<std::uint32_t>(status.st_size);
  content.stamp = StampOf(status);
  content.mode = status.st_mode;
  content.modified = status.st_mtim;
  return true;
}

// What the entry's header keeps of the file: its permission bits and its time to the
// second (the nanoseconds are below what the header holds). A set-id or sticky bit is
// left out, and a time beyond the header's range held at its end; each said in a line.
ModeAndTime KeptOf(const Options& options, const Content& content) {
  const std::int64_t seconds = content.modified.tv_sec;
  if (!options.quiet && HasBitsNeverStored(content.mode)) {
    std::fprintf(stderr, "%s\n", DroppedBitsLine({options.file}).c_str());
  }
  if (!options.quiet && (seconds < kEarliestKeptTime || seconds > kLatestKeptTime)) {
    std::fprintf(stderr, "varkstone-build: the time of %s lies outside 1697-2242; the nearest one is kept\n",
                 options.file);
  }
  // The file comes back with its own mode, so a command that starts it needs it runnable now.
  const std::string& name = options.entry.name;
  const std::optional<std::string>& command = options.config.command;
  if (!options.quiet && command && command->compare(0, command->find(' '), name) == 0 && (content.mode & 0100) == 0) {
    std::fprintf(stderr, "varkstone-build: %s is not executable and is extracted as it is; the command cannot start it\n",
                 options.file);
  }
  return ModeAndTime{true, static_cast<std::uint16_t>(content.mode & 0777), seconds};
}

// The output's mode, once all of it is written (ReplaceWithTemporary puts it on the disk).
bool CompleteOutput(int output) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(output, 0777 & ~mask) != 0) {
    return Fail("cannot complete the output: " + std::string(std::strerror(errno)));
  }
  return true;
}

// The stub, then room for the signature record when the archive is signed: the record
// ends where the archive begins.
bool WriteStub(const Options& options, const Bytes& stub, int output) {
  const Bytes placeholder = SignaturePlaceholder(options.signing);
  if (!WriteAll(output, stub.data(), UnsignedImageSize(stub)) ||
      !WriteAll(output, placeholder.data(), placeholder.size())) {
    return Fail("cannot write the output: " + std::string(std::strerror(errno)));
  }
  return true;
}

// The archive is written from the start without going back, so the position after the last write
// is its size.
std::uint64_t OutputSize(int output) { return static_cast<std::uint64_t>(::lseek(output, 0, SEEK_CUR)); }

bool WriteTreeArchive(const Options& options, const Bytes& stub, int output, const ContentRead& afterRead,
                      BuildFigures& figures) {
  if (!WriteStub(options, stub, output)) return false;
  const std::uint64_t stubSize = OutputSize(output);
  // The line runs to the tree's total, which only a walk ahead of the writing knows: paid
  // only where the line is shown. A tree the walk cannot collect is refused by the writing.
  std::uint64_t total = 0;
  const bool shown = !options.quiet && host::ErrorIsTerminal() && TreeContentSize(options, total);
  BuildProgress progress(total, shown, host::ErrorColumns());
  std::uint64_t contentSize = 0;
  // A strong archive authenticates the configuration its stub was just given.
  std::uint8_t configDigest[32] = {};
  if (options.strong && !DigestStubConfiguration(stub, configDigest)) return Fail("the stub's configuration cannot be read");
  std::vector<std::string> bitsDropped;
  progress.Update(0);  // at once: a strong archive's key takes a while before the first file
  const std::string problem = WriteTree(options, configDigest, output, afterRead, contentSize, bitsDropped,
                                       [&](std::uint64_t done) { progress.Update(done); });
  if (!problem.empty()) {
    progress.Stop();
    return Fail(problem);
  }
  progress.Finish();
  if (!bitsDropped.empty() && !options.quiet) {
    std::string line = "varkstone-build: set-id and sticky bits are not stored; left out of";
    for (const std::string& path : bitsDropped) line += " " + path;
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  if (!CompleteOutput(output)) return false;
  figures = BuildFigures{contentSize, stubSize, OutputSize(output), progress.ElapsedMs()};
  return true;
}

bool WriteArchive(const Options& options, const Bytes& stub, const Content& content, int output,
                  const ContentRead& afterRead, BuildFigures& figures) {
  if (content.descriptor < 0) return WriteTreeArchive(options, stub, output, afterRead, figures);
  if (!WriteStub(options, stub, output)) return false;
  const std::uint64_t stubSize = OutputSize(output);
  BuildProgress progress(content.size, !options.quiet && host::ErrorIsTerminal(), host::ErrorColumns());
  EntryOptions entry = options.entry;
  entry.kept = KeptOf(options, content);
  std::string problem = WriteEntry(
      entry, content.size,
      [&](std::uint8_t* buffer, std::size_t n) { return ReadSome(content.descriptor, buffer, n); },
      [&](const std::uint8_t* bytes, std::size_t n) { return WriteAll(output, bytes, n); }, FillRandom,
      [&](std::uint64_t done) { progress.Update(done); });
  if (problem.empty()) {
    progress.Finish();
  } else {
    progress.Stop();
  }
  if (problem.empty() && afterRead) afterRead(options.file);
  // Rewritten in place, the file keeps its size, and the entry would hold some of its
  // old content and some of its new.
  if (problem.empty() && !StillAsStamped(content.descriptor, content.stamp)) problem = kFileChanged;
  if (problem == "cannot read the file") return Fail(problem + " " + options.file);
  if (problem == kFileChanged) return Fail(problem + ": " + options.file);
  if (!problem.empty()) return Fail(problem);
  // The stub finds its records with 32-bit seeks, whose positions stop at 2 GiB.
  if (::lseek(output, 0, SEEK_CUR) > 0x7FFFFFFF) return Fail("the archive would be larger than 2 GiB");
  if (!CompleteOutput(output)) return false;
  figures = BuildFigures{content.size, stubSize, OutputSize(output), progress.ElapsedMs()};
  return true;
}

}  // namespace

bool CheckOutput(const Options& options) {
  struct stat output {};
  // When nothing can be found at that path there is nothing to replace; a path that cannot be
  // written shows up later, in mkstemp or rename.
  if (::stat(options.output, &output) != 0) return true;
  if (!S_ISREG(output.st_mode)) {
    return Fail(std::string("the output ") + options.output +
                " is not a regular file; only a regular file is replaced");
  }
  const std::string stub = StubPath(options);
  for (const std::string& input : {std::string(options.file), stub}) {
    struct stat status {};
    // Device and inode are compared, not the names, so the same file is recognised through another
    // path, a hard link or a symbolic link.
    if (::stat(input.c_str(), &status) == 0 && status.st_dev == output.st_dev && status.st_ino == output.st_ino) {
      return Fail(std::string("the output ") + options.output + " is " + input + ", which it would replace");
    }
  }
  return true;
}

bool Build(const Options& options, const Bytes& stub, const ContentRead& afterRead) {
  // A tree's files are opened one at a time as they are written (no descriptor here).
  Content content;
  if (!MakesTree(options) && !OpenContent(options.file, content)) return false;

  const std::string output = options.output;
  RemoveOnSignals();
  const int descriptor = CreateTemporaryBeside(output, temporaryPath, sizeof temporaryPath);
  if (descriptor < 0) {
    if (content.descriptor >= 0) ::close(content.descriptor);
    return Fail("cannot write " + output + ": " + std::strerror(errno));
  }
  BuildFigures figures;
  bool built = WriteArchive(options, stub, content, descriptor, afterRead, figures);
  if (content.descriptor >= 0) ::close(content.descriptor);
  std::string detached;
  if (built) built = SignWrittenArchive(options.signing, descriptor, UnsignedImageSize(stub), detached);
  if (!built) {
    ::close(descriptor);
  } else if (const std::string problem = ReplaceWithTemporary(descriptor, temporaryPath, output); !problem.empty()) {
    built = Fail(problem);
  }
  if (built) temporaryPath[0] = '\0';
  RemoveTemporary();
  if (built) built = WriteDetachedSignature(output, detached);
  if (built && !options.quiet) std::fprintf(stderr, "%s\n", FormatBuildSummary(output, figures).c_str());
  return built;
}

}  // namespace build
