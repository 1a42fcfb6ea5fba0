// Fuzz target: the walk and the whole pipeline over an arbitrary file with an
// arbitrary password, through the code the stub runs: the size walk, the extraction
// walk into an empty destination, and the check walk.
//
// Input: one byte n, then n % 32 bytes of password, then the file. With bit 6 of n set,
// a file that ends as an archive of many entries has its catalogue's CRC-32 made right
// before the run, as anyone forging a catalogue would, so that the checks behind the
// CRC and the extraction of what passes them are reached as often. What must hold
// (a failure aborts, which libFuzzer reports as a crash):
//   - no sanitizer report, no crash, no hang;
//   - nothing held afterwards: no block of either heap, no open file;
//   - a failed extraction of a single entry leaves the destination empty; a good one
//     leaves exactly one file, as long as the entry says. An archive of many entries
//     leaves regular files and directories only, as many files as it says it
//     extracted, and never a temporary file (a file of their form that no entry of the
//     archive is named); the check agrees that it is good (and
//     finds fault with what the extraction refused, but for an empty entry or a name
//     that cannot be made);
//   - nothing appears beside the destination.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_actions.h"
#include "archive/tree_records.h"
#include "destination/progress_stack.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/faults.h"
#include "platform/kernel/module.h"
#include "shell/dialog_extraction.h"
#include "shell/shell_state.h"
#include "shell/stub_config.h"

namespace {

constexpr std::size_t kPasswordCapacity = 32;

struct Place {
  std::string root;     // the fuzzer's own directory: archive.exe and dest/
  std::string archive;
  std::string dest;
};

// A directory of this process on a memory file system where there is one: every
// good extraction flushes its file to the disk.
Place MakePlace() {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/varkstone-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  Place place{pattern, pattern + "/archive.exe", pattern + "/dest"};
  if (mkdir(place.dest.c_str(), 0700) != 0 || chdir(place.dest.c_str()) != 0) std::abort();
  return place;
}

const Place& ThePlace() {
  static const Place place = [] {
    Place made = MakePlace();
    std::atexit([] {
      const Place& p = ThePlace();
      unlink(p.archive.c_str());
      rmdir(p.dest.c_str());
      rmdir(p.root.c_str());
    });
    win::SetModuleFileNameOverride(made.archive.c_str());
    win::drives::Reset();
    WindowsVersion = 0x035F;
    ActiveFlags = NoOverwritePrompt;
    UseDialogExtraction();
    return made;
  }();
  return place;
}

std::vector<std::string> EntriesOf(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) std::abort();
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  return names;
}

constexpr std::uint8_t kResealFlag = 0x40;

// Puts a tree's catalogue CRC-32 right again, when the trailer and header frame one.
void ResealCatalogue(std::vector<std::uint8_t>& archive) {
  if (archive.size() < kTreeTrailerSize + kCatalogueHeaderSize) return;
  const std::size_t catalogueEnd = archive.size() - kTreeTrailerSize;
  if (!IsTreeTrailer(archive.data() + catalogueEnd)) return;
  const TreeTrailer trailer = DecodeTreeTrailer(archive.data() + catalogueEnd);
  if (trailer.catalogueSize < kCatalogueHeaderSize || trailer.catalogueSize > catalogueEnd) return;
  std::uint8_t* header = archive.data() + catalogueEnd - trailer.catalogueSize;
  CatalogueHeader decoded = DecodeCatalogueHeader(header);
  const std::size_t records = trailer.catalogueSize - kCatalogueHeaderSize;
  decoded.crc = CatalogueCrc(CatalogueCrc(0, header, kCatalogueHeaderCheckedSize), header + kCatalogueHeaderSize,
                             records);
  EncodeCatalogueHeader(decoded, header);
}

void WriteArchive(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes, 1, size, file) != size || std::fclose(file) != 0) std::abort();
}

StatusCode Extract(char* password, ArchiveSummary& summary, TreeRunReport& report) {
  if (StatusCode status = SummarizeArchive(summary)) return status;
  PushProgress(summary.totalSize);
  const StatusCode status = ExtractArchive(password, report);
  PopProgress();
  return status;
}

void RequireNothingHeld() {
  if (win::faults::OpenFiles() != 0 || win::faults::LiveGlobalBlocks() != 0) std::abort();
  if (TheProgressStack().count != 0) std::abort();
}

// Whether name has the form the extraction gives its temporary files
// (CreateTemporaryFileIn with its prefix "~vk"): the prefix, twelve lower-case hex
// digits, ".tmp". Any other name beginning with ~vk is an entry's like any other.
bool HasTemporaryForm(std::string_view name) {
  constexpr std::string_view kPrefix = "~vk";
  constexpr std::string_view kSuffix = ".tmp";
  constexpr std::size_t kDigits = 12;
  if (name.size() != kPrefix.size() + kDigits + kSuffix.size()) return false;
  if (name.substr(0, kPrefix.size()) != kPrefix || name.substr(kPrefix.size() + kDigits) != kSuffix) return false;
  for (const char c : name.substr(kPrefix.size(), kDigits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The files a tree's extraction left that it should not have: a file of the temporary
// form is one only when no entry of the archive bears its name, for an archive may
// hold one named so. The listing is read only when such a file turns up.
class LeftOvers {
 public:
  bool IsLeftOver(const std::string& relative) {
    if (!HasTemporaryForm(relative.substr(relative.find_last_of('/') + 1))) return false;
    if (!names_) {
      names_.emplace();
      ListArchive([](const ListedEntry& entry, void* names) {
        static_cast<std::set<std::string>*>(names)->emplace(entry.name);
      }, &*names_);
    }
    return names_->count(relative) == 0;
  }

 private:
  std::optional<std::set<std::string>> names_;
};

// Counts the regular files below directory (at relative within the destination) and
// removes everything there; anything but a regular file or a directory, or a temporary
// file left behind, aborts.
unsigned TakeTree(const std::string& directory, const std::string& relative, LeftOvers& leftOvers) {
  unsigned files = 0;
  for (const std::string& name : EntriesOf(directory)) {
    const std::string path = directory + "/" + name;
    const std::string inside = relative.empty() ? name : relative + "/" + name;
    struct stat found;
    if (lstat(path.c_str(), &found) != 0) std::abort();
    if (S_ISDIR(found.st_mode)) {
      chmod(path.c_str(), 0700);
      files += TakeTree(path, inside, leftOvers);
      if (rmdir(path.c_str()) != 0) std::abort();
    } else if (S_ISREG(found.st_mode)) {
      if (leftOvers.IsLeftOver(inside)) std::abort();
      ++files;
      if (unlink(path.c_str()) != 0) std::abort();
    } else {
      std::abort();
    }
  }
  return files;
}

// What the extraction of a tree left: the files it counted, and only those.
void JudgeTree(const Place& place, StatusCode status, const TreeRunReport& report) {
  LeftOvers leftOvers;
  const unsigned files = TakeTree(place.dest, "", leftOvers);
  if (files != report.filesDone || (status == Ok && files != report.files)) std::abort();
}

// What the extraction left: nothing after a failure, one whole file after success.
void JudgeDestination(const Place& place, StatusCode status, std::uint32_t size) {
  const std::vector<std::string> left = EntriesOf(place.dest);
  if (status != Ok) {
    if (!left.empty()) std::abort();
    return;
  }
  if (left.size() != 1) std::abort();
  const std::string path = place.dest + "/" + left.front();
  struct stat written;
  if (lstat(path.c_str(), &written) != 0 || !S_ISREG(written.st_mode) || written.st_size != size) std::abort();
  unlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Place& place = ThePlace();
  const std::size_t passwordLength = std::min<std::size_t>(data[0] % kPasswordCapacity, size - 1);
  char password[kPasswordCapacity + 1] = {};
  std::copy(data + 1, data + 1 + passwordLength, password);
  std::vector<std::uint8_t> archive(data + 1 + passwordLength, data + size);
  if (data[0] & kResealFlag) ResealCatalogue(archive);
  WriteArchive(place.archive, archive.data(), archive.size());

  ArchiveSummary summary;
  TreeRunReport report;
  const StatusCode extracted = Extract(password, summary, report);
  RequireNothingHeld();
  if (summary.tree) {
    JudgeTree(place, extracted, report);
  } else {
    JudgeDestination(place, extracted, static_cast<std::uint32_t>(summary.totalSize));
  }
  const std::uint64_t total = summary.totalSize;
  TreeRunReport checkReport;
  const StatusCode checked = CheckArchive(password, checkReport);
  RequireNothingHeld();
  // The check reads what the extraction writes. Only a name that cannot be made here
  // (in a directory that does not exist, say) lets them differ.
  const bool mayDiffer = extracted == CreateFailed;
  if ((extracted == Ok && checked != Ok) || (extracted != Ok && checked == Ok && !mayDiffer)) {
    std::fprintf(stderr, "extraction %u but check %u for entries of %llu bytes\n", extracted, checked,
                 static_cast<unsigned long long>(total));
    std::abort();
  }
  if (EntriesOf(place.root).size() != 2) std::abort();

  // The configuration reader over the same file, as --info reads it.
  StubConfigCopy copy;
  ReadProgramFileConfig(copy);
  RequireNothingHeld();
  return 0;
}
