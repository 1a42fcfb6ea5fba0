// Writing an archive of many entries.
//
// The collection hands over the entries in tree order, which is the catalogue's, so
// each file is read and written as it comes and only its record is kept until the
// end. A file must still be what the collection saw: one that grows or shrinks while
// it is read is refused rather than stored cut short or with a size that lies, and so
// is one whose times have moved by the end of its reading, rewritten in place.
// Small files are read whole and their payloads made on every core, taken back in
// tree order (ordered_payloads.h); so are the directories' records between them, so
// the catalogue keeps the tree's order and the archive is the same for any threads.
// A small file is opened, read and checked on the worker that makes its payload, so
// that the caller's thread only walks the tree; the payloads are written through one
// buffer rather than a write each.
#include "tools/build_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "archive/records.h"
#include "platform/kernel/secrets.h"
#include "tools/build_files.h"
#include "tools/catalogue_writer.h"
#include "tools/ordered_payloads.h"
#include "tools/strong_writer.h"
#include "tools/tree_collection.h"

namespace build {
namespace {

// The output's own file, which a directory being stored may hold: it would be read
// while it is written.
struct OutputIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

class TreeWriter {
 public:
  TreeWriter(const Options& options, const std::uint8_t configDigest[32], int output, const ContentRead& afterRead,
             ContentProgress progress)
      : options_(options),
        configDigest_(configDigest),
        output_(output),
        afterRead_(afterRead),
        catalogue_(options.entry.cipherKind, options.entry.keyBits),
        progress_(std::move(progress)),
        payloads_(options.entry, FillRandom) {
    struct stat status {};
    ::fstat(output, &status);
    identity_ = {status.st_dev, status.st_ino};
    if (options.entry.zstd) catalogue_.CompressWithZstd();
    const off_t start = ::lseek(output, 0, SEEK_CUR);
    written_ = start > 0 ? static_cast<std::uint64_t>(start) : 0;
  }
  ~TreeWriter() { WipeStrongKey(key_); }
  TreeWriter(const TreeWriter&) = delete;
  TreeWriter& operator=(const TreeWriter&) = delete;

  // A strong archive's key, made once before any payload: Argon2id is paid here.
  std::string Start() {
    if (!options_.strong) return "";
    KeyRecord record;
    if (std::string problem = MakeKeyRecord(options_.entry.password, options_.kdfLimits, FillRandom, configDigest_,
                                                  record, key_);
        !problem.empty()) {
      return problem;
    }
    catalogue_.MakeStrong(record);
    return "";
  }

  std::string Add(const CollectedEntry& entry) {
    ++entries_;
    if (entry.bitsDropped) dropped_.push_back(entry.path);
    if (entry.directory) {
      return payloads_.AddStep([this, entry] {
        catalogue_.AddDirectory(entry.name, entry.mode, entry.modified);
        Own(entry);
        return std::string();
      });
    }
    if (entry.symbolicLink) {
      return payloads_.AddStep([this, entry] {
        catalogue_.AddSymbolicLink(entry.name, entry.target, entry.modified);
        Own(entry);
        return std::string();
      });
    }
    if (entry.hardLink) {
      return payloads_.AddStep([this, entry] {
        catalogue_.MarkLinkedLater(entry.linkedEntry);
        catalogue_.AddHardLink(entry.name, entry.linkedEntry, entry.modified);
        Own(entry);
        return std::string();
      });
    }
    return AddFile(entry);
  }

  // The entry's owner, recorded when it is not the builder's own (catalogue_writer.h).
  void Own(const CollectedEntry& entry) {
    catalogue_.OwnedBy(entry.user, entry.group, static_cast<std::uint32_t>(::geteuid()),
                       static_cast<std::uint32_t>(::getegid()));
  }

  // The files whose set-id or sticky bits were left out.
  const std::vector<std::string>& Dropped() const { return dropped_; }

  std::uint64_t ContentSize() const { return contentSize_; }

  std::string Finish() {
    if (std::string problem = payloads_.Drain(); !problem.empty()) return problem;
    if (files_ == 0) catalogue_.ForgetCipher();
    std::vector<std::uint8_t> catalogue = catalogue_.Finish(written_);
    if (options_.strong && files_ != 0 && !SealCatalogue(catalogue, key_)) return "the catalogue's tag cannot be made";
    return Write(catalogue.data(), catalogue.size()) && Flush() ? "" : WriteProblem();
  }

 private:
  std::string AddFile(const CollectedEntry& entry) {
    if (entry.size <= kSmallFileLimit) return QueueSmallFile(entry);
    std::string problem;
    const int content = OpenRegularFile("the file", entry.path.c_str(), problem);
    // A problem of a file before this one, still being made, is the one to report.
    if (content < 0) return Before(problem);
    struct stat status {};
    ::fstat(content, &status);
    if (status.st_dev == identity_.device && status.st_ino == identity_.inode) {
      ::close(content);
      return Before("the output " + std::string(options_.output) + " would hold itself as " + entry.name);
    }
    // Its size and time are recorded as the collection saw them: the file opened must
    // still be that one.
    const FileStamp stamp = StampOf(status);
    if (static_cast<std::uint64_t>(stamp.size) != entry.size || stamp.modified.tv_sec != entry.modified.seconds ||
        static_cast<std::uint32_t>(stamp.modified.tv_nsec) != entry.modified.nanoseconds) {
      ::close(content);
      return Before(ChangedProblem(entry));
    }
    if (std::string earlier = payloads_.Drain(); !earlier.empty()) {
      ::close(content);
      return earlier;
    }
    std::vector<DataRange> ranges;
    const bool sparse = FindDataRanges(content, entry.size, ranges);
    const std::uint64_t stored = sparse ? StoredSize(ranges) : entry.size;
    WrittenPayload payload;
    payload.start = written_;
    problem = WriteFilePayload(content, sparse ? &ranges : nullptr, stored, payload);
    if (problem.empty() && !ReadUnchanged(entry, content, stamp)) problem = kFileChanged;
    ::close(content);
    if (!problem.empty()) return problem + ": " + entry.path;
    Record(entry, payload, sparse ? &ranges : nullptr);
    return "";
  }

  static std::uint64_t StoredSize(const std::vector<DataRange>& ranges) {
    std::uint64_t sum = 0;
    for (const DataRange& range : ranges) sum += range.length;
    return sum;
  }

  // A file's data ranges as the file system tells them (SEEK_DATA, SEEK_HOLE): true when
  // it has a hole at all. Beyond the ranges a data map holds, the rest of the file is
  // one range, its holes stored as zeros. A file system that cannot tell has no holes.
  static bool FindDataRanges(int content, std::uint64_t size, std::vector<DataRange>& ranges) {
    constexpr std::size_t kMostRanges = kMaxDataMapBytes / kDataMapPairSize;
    const auto end = static_cast<off_t>(size);
    for (off_t at = 0; at < end;) {
      const off_t data = ::lseek(content, at, SEEK_DATA);
      if (data < 0) {
        if (errno == ENXIO) break;  // holes to the end
        ranges.clear();
        return false;
      }
      if (data >= end) break;
      off_t hole = ::lseek(content, data, SEEK_HOLE);
      if (hole < 0 || hole > end) hole = end;
      if (ranges.size() + 1 == kMostRanges) hole = end;
      ranges.push_back({static_cast<std::uint64_t>(data), static_cast<std::uint64_t>(hole - data)});
      at = hole;
    }
    ::lseek(content, 0, SEEK_SET);
    const bool whole = ranges.size() == 1 && ranges[0].offset == 0 && ranges[0].length == size;
    if (whole) ranges.clear();
    return !whole;
  }

  // Whether the file, all of it read, is still what it was when it was opened. Small
  // files are read on the workers: the hook is told of one at a time.
  bool ReadUnchanged(const CollectedEntry& entry, int content, const FileStamp& stamp) const {
    if (afterRead_) {
      std::lock_guard<std::mutex> hold(hookLock_);
      afterRead_(entry.path);
    }
    return StillAsStamped(content, stamp);
  }

  static std::string ChangedProblem(const CollectedEntry& entry) { return std::string(kFileChanged) + ": " + entry.path; }

  // Queues the file, to be opened, read whole and checked where its payload is made; its
  // payload is written and recorded in its turn.
  std::string QueueSmallFile(const CollectedEntry& entry) {
    // A strong file is sealed under its own number's keys, made here in its turn.
    EntryKeys keys;
    if (options_.strong && !MakeFileKeys(keys)) return Before("the payload's key cannot be made");
    const SealingKeys sealing{keys.payload, keys.index};
    return payloads_.AddFetchedFile(
        [this, entry](std::vector<std::uint8_t>& content) { return ReadSmallFile(entry, content); }, entry.size,
        [this, entry](const std::vector<std::uint8_t>& bytes, const WrittenSizes& sizes, const std::string& problem) {
          if (!problem.empty()) return problem + ": " + entry.path;
          const WrittenPayload written{written_, sizes.payloadSize, sizes.indexSize};
          if (!Write(bytes.data(), bytes.size())) return WriteProblem();
          Record(entry, written);
          return std::string();
        },
        options_.strong ? &sealing : nullptr);
  }

  // On a worker: the file opened as OpenRegularFile would (never blocking on a FIFO put
  // in its place), still the one the collection saw, and read whole with a byte more
  // than it should hold, so that growth shows. One read does when the file holds what
  // it said: the stamp compared after it shows any change since. Its own empty text, or
  // the problem.
  std::string ReadSmallFile(const CollectedEntry& entry, std::vector<std::uint8_t>& bytes) const {
    const int content = ::open(entry.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (content < 0) return "cannot read the file " + entry.path + " (" + std::strerror(errno) + ")";
    struct stat status {};
    if (::fstat(content, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(content);
      return "cannot read the file " + entry.path + " (not a regular file)";
    }
    // O_NONBLOCK has no bearing on a regular file's reads: it stays.
    if (status.st_dev == identity_.device && status.st_ino == identity_.inode) {
      ::close(content);
      return "the output " + std::string(options_.output) + " would hold itself as " + entry.name;
    }
    const FileStamp stamp = StampOf(status);
    if (static_cast<std::uint64_t>(stamp.size) != entry.size || stamp.modified.tv_sec != entry.modified.seconds ||
        static_cast<std::uint32_t>(stamp.modified.tv_nsec) != entry.modified.nanoseconds) {
      ::close(content);
      return ChangedProblem(entry);
    }
    bytes.resize(entry.size + std::size_t{1});
    std::size_t got = 0;
    while (got < bytes.size()) {
      const long n = ReadSome(content, bytes.data() + got, bytes.size() - got);
      if (n < 0) {
        ::close(content);
        return "cannot read the file: " + entry.path;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
      if (got == entry.size) break;  // the stamp below tells whether there is more
    }
    const bool unchanged = ReadUnchanged(entry, content, stamp);
    ::close(content);
    if (!unchanged) return ChangedProblem(entry);
    bytes.resize(got);
    return "";
  }

  void Record(const CollectedEntry& entry, const WrittenPayload& payload, const std::vector<DataRange>* ranges = nullptr) {
    // One FILE may be stored under --name, as a single entry would.
    const bool renamed = options_.paths.size() == 1 && !options_.entry.name.empty();
    catalogue_.AddFile(renamed ? options_.entry.name : entry.name, options_.entry.compress, entry.mode, entry.modified,
                       entry.size, payload, ranges);
    Own(entry);
    ++files_;
    contentSize_ += entry.size;
    if (progress_) progress_(contentSize_);
  }

  // The problem of a file queued before, when one had any, else this one.
  std::string Before(const std::string& problem) {
    std::string earlier = payloads_.Drain();
    return earlier.empty() ? problem : earlier;
  }

  // The payload as a single entry's (DES or none), or sealed under the entry's own keys;
  // its piece index after it when it has one.
  std::string WriteFilePayload(int content, const std::vector<DataRange>* ranges, std::uint64_t size,
                               WrittenPayload& payload) {
    // A sparse file's content is its data ranges back to back, read where each lies.
    std::size_t range = 0;
    std::uint64_t inRange = 0;
    const ContentReader read = [&](std::uint8_t* buffer, std::size_t n) -> long {
      if (ranges == nullptr) return ReadSome(content, buffer, n);
      while (range < ranges->size() && inRange == (*ranges)[range].length) ++range, inRange = 0;
      if (range == ranges->size()) return 0;
      const DataRange& at = (*ranges)[range];
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, at.length - inRange));
      const ssize_t got = ::pread(content, buffer, want, static_cast<off_t>(at.offset + inRange));
      if (got > 0) inRange += static_cast<std::uint64_t>(got);
      return got;
    };
    // A large file is read on this thread: the line moves within it.
    std::uint64_t readSoFar = 0;
    const ContentReader counted = [&](std::uint8_t* buffer, std::size_t n) -> long {
      const long got = read(buffer, n);
      if (got > 0 && progress_) progress_(contentSize_ + (readSoFar += static_cast<std::uint64_t>(got)));
      return got;
    };
    const OutputWriter write = [&](const std::uint8_t* bytes, std::size_t n) { return Write(bytes, n); };
    WrittenSizes written;
    std::string problem;
    if (!options_.strong) {
      problem = WritePayload(options_.entry, size, counted, write, FillRandom, written);
    } else if (EntryKeys keys; !MakeFileKeys(keys)) {
      problem = "the payload's key cannot be made";
    } else {
      problem = WriteSealedPayload(options_.entry, SealingKeys{keys.payload, keys.index}, size, counted, write, written);
    }
    payload.size = written.payloadSize;
    payload.pieceIndexSize = written.indexSize;
    return problem;
  }

  // The keys of the file just added: its number is its place among the entries.
  bool MakeFileKeys(EntryKeys& keys) const { return MakeEntryKeys(key_, entries_ - 1, keys); }

  // Through the buffer: most payloads of a tree are a few dozen bytes.
  bool Write(const std::uint8_t* bytes, std::size_t size) {
    written_ += size;
    if (buffer_.size() + size > kOutputBuffer && !Flush()) return false;
    if (size >= kOutputBuffer) return WriteAll(output_, bytes, size);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    return true;
  }

  bool Flush() {
    const bool written = WriteAll(output_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return written;
  }

  static constexpr std::size_t kOutputBuffer = std::size_t{1} << 18;

  static std::string WriteProblem() { return "cannot write the output: " + std::string(std::strerror(errno)); }

  const Options& options_;
  const std::uint8_t* configDigest_;
  int output_;
  const ContentRead& afterRead_;
  mutable std::mutex hookLock_;
  std::vector<std::uint8_t> buffer_;  // written out before it outgrows kOutputBuffer
  CatalogueWriter catalogue_;
  OutputIdentity identity_;
  std::uint64_t written_ = 0;
  unsigned long files_ = 0;
  std::uint64_t entries_ = 0;  // so far, directories too: a strong file's number is its place
  StrongKey key_;
  std::uint64_t contentSize_ = 0;  // of the files recorded: counted on the caller's thread only
  ContentProgress progress_;
  std::vector<std::string> dropped_;
  OrderedPayloads payloads_;  // last: its workers stop before what they report to goes
};

}  // namespace

bool IsOneFile(const Options& options) {
  if (options.paths.size() != 1) return false;
  struct stat status {};
  return !(::stat(options.file, &status) == 0 && S_ISDIR(status.st_mode));
}

// A file of 4 GiB or more does not fit the single entry's 32-bit size: it is a tree of one file.
bool MakesTree(const Options& options) {
  if (options.strong || !IsOneFile(options)) return true;
  struct stat status {};
  return ::stat(options.file, &status) == 0 && static_cast<std::uint64_t>(status.st_size) > kLargestEntryFileSize;
}

std::string WriteTree(const Options& options, const std::uint8_t configDigest[32], int output,
                      const ContentRead& afterRead, std::uint64_t& contentSize, std::vector<std::string>& bitsDropped,
                      const ContentProgress& progress) {
  TreeWriter writer(options, configDigest, output, afterRead, progress);
  if (std::string problem = writer.Start(); !problem.empty()) return problem;
  CollectOptions collect;
  collect.followLinks = options.followLinks;
  if (std::string problem = CollectTree(options.paths, collect, [&](const CollectedEntry& entry) { return writer.Add(entry); });
      !problem.empty()) {
    return problem;
  }
  // The files are recorded as their payloads complete, the last ones only in Finish.
  std::string problem = writer.Finish();
  contentSize = writer.ContentSize();
  bitsDropped = writer.Dropped();
  return problem;
}

bool TreeContentSize(const Options& options, std::uint64_t& total) {
  CollectOptions collect;
  collect.followLinks = options.followLinks;
  total = 0;
  return CollectTree(options.paths, collect, [&](const CollectedEntry& entry) {
           if (!entry.directory && !entry.symbolicLink && !entry.hardLink) total += entry.size;
           return std::string();
         }).empty();
}

}  // namespace build
