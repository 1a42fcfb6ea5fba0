// varkstone-throughput: times our DES-CBC (in bulk on every engine, and step by step) beside OpenSSL's, zlib
// inflate, and the stub's whole read path on one entry.
//
// One archive is built first (a fake stub, then one compressed, 40-bit DES entry).
// The whole read path runs before anything large is held in memory, with the RSS
// high-water mark reset just before it, so the peak read right after it is the
// pipeline's own; only then are the payload and its decryptions loaded for the
// in-memory measurements.
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/check.h"
#include "archive/records.h"
#include "archive/walk.h"
#include "cipher/cbc_bulk.h"
#include "cipher/des.h"
#include "cipher/digest.h"
#include "platform/kernel/module.h"
#include "tools/archive_writer.h"

namespace {

constexpr std::size_t kChunkSize = 32768;  // what the stub's layers ask for at a time
constexpr std::size_t kDesBlockSize = 8;
constexpr std::size_t kFakeStubSize = 4096;
constexpr int kDeflateLevel = 6;
constexpr const char* kPassword = "throughput";
constexpr const char* kEntryName = "CONTENT.TXT";

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "varkstone-throughput: %s\n", why.c_str());
  std::exit(1);
}

void Progress(const char* what) {
  std::fprintf(stderr, "... %s\n", what);
}

// ---- Options ----------------------------------------------------------------------

struct Options {
  unsigned mib = 256;
  unsigned runs = 5;
  std::string archivePath;
  bool keepArchive = false;
  bool pipelineOnly = false;
  std::string contentPath;  // --write-content: only write the content there
};

void PrintUsage() {
  std::printf(
      "usage: varkstone-throughput [--mib N] [--runs N] [--archive PATH] [--keep] [--pipeline-only]\n"
      "       varkstone-throughput [--mib N] --write-content PATH\n"
      "  --mib N          content of the entry in MiB (default 256, at most 4095)\n"
      "  --runs N         timed runs of each measurement, after one untimed (default 5)\n"
      "  --archive PATH   where to build the archive (default: the temporary directory)\n"
      "  --keep           leave the archive in place afterwards\n"
      "  --pipeline-only  time only the whole read path (for profiling it)\n"
      "  --write-content PATH  write the entry's content to PATH and stop (for timing the builder)\n");
}

unsigned ParseCount(const char* text, unsigned low, unsigned high, const char* option) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) {
    Fail(std::string(option) + " wants a whole number from " + std::to_string(low) + " to " +
         std::to_string(high));
  }
  return static_cast<unsigned>(value);
}

// Later options win, so a wrapper script can give defaults that the user overrides.
Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Fail(option + " wants a value");
      return argv[++i];
    };
    if (option == "--mib") {
      options.mib = ParseCount(value(), 1, 4095, "--mib");
    } else if (option == "--runs") {
      options.runs = ParseCount(value(), 1, 1000, "--runs");
    } else if (option == "--archive") {
      options.archivePath = value();
    } else if (option == "--keep") {
      options.keepArchive = true;
    } else if (option == "--pipeline-only") {
      options.pipelineOnly = true;
    } else if (option == "--write-content") {
      options.contentPath = value();
    } else if (option == "--help" || option == "-h") {
      PrintUsage();
      std::exit(0);
    } else {
      Fail("unknown option " + option + " (try --help)");
    }
  }
  if (options.archivePath.empty()) {
    options.archivePath =
        (std::filesystem::temp_directory_path() / ("varkstone-throughput-" + std::to_string(getpid()) + ".archive"))
            .string();
  }
  return options;
}

// ---- Content ----------------------------------------------------------------------

// splitmix64: fast and deterministic, so every run builds the same content.
class Prng {
 public:
  explicit Prng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t Below(std::uint32_t bound) { return static_cast<std::uint32_t>(Next() % bound); }

 private:
  std::uint64_t state_;
};

// Text-like content that deflates to about a third: lines of words from a skewed
// vocabulary, with now and then a run of random bytes (think embedded binary data),
// which is what keeps the ratio from climbing far above 3:1.
class TextLikeContent {
 public:
  explicit TextLikeContent(std::uint64_t size) : remaining_(size), prng_(0x7661726B73746F6Eull) {
    for (int i = 0; i < kVocabularySize; ++i) vocabulary_.push_back(MakeWord());
  }

  long Read(std::uint8_t* buffer, std::size_t size) {
    std::size_t delivered = 0;
    while (delivered < size && remaining_ > 0) {
      if (offset_ == pending_.size()) RefillPending();
      const std::size_t taken =
          std::min({size - delivered, pending_.size() - offset_, static_cast<std::size_t>(remaining_)});
      std::memcpy(buffer + delivered, pending_.data() + offset_, taken);
      offset_ += taken;
      delivered += taken;
      remaining_ -= taken;
    }
    return static_cast<long>(delivered);
  }

 private:
  // Tuned so that level 6 deflates the content to a third of its size.
  static constexpr int kVocabularySize = 1024;
  static constexpr int kWordsPerLine = 12;
  static constexpr std::uint32_t kBinaryRunOneLineIn = 8;
  static constexpr std::uint32_t kBinaryRunLength = 16;

  std::string MakeWord() {
    std::string word(2 + prng_.Below(9), ' ');
    for (char& letter : word) letter = static_cast<char>('a' + prng_.Below(26));
    return word;
  }

  // The product of three uniform picks favours the front of the vocabulary, as
  // common words are in real text.
  const std::string& PickWord() {
    std::uint64_t index = prng_.Below(kVocabularySize);
    for (int pick = 0; pick < 2; ++pick) index = index * prng_.Below(kVocabularySize) / kVocabularySize;
    return vocabulary_[index];
  }

  void AppendLine() {
    const int words = kWordsPerLine / 2 + static_cast<int>(prng_.Below(kWordsPerLine));
    for (int i = 0; i < words; ++i) {
      if (i > 0) pending_ += prng_.Below(10) == 0 ? ", " : " ";
      pending_ += PickWord();
    }
    pending_ += ".\n";
    if (prng_.Below(kBinaryRunOneLineIn) == 0) {
      for (std::uint32_t i = 0; i < kBinaryRunLength; ++i) pending_ += static_cast<char>(prng_.Next());
    }
  }

  void RefillPending() {
    pending_.clear();
    offset_ = 0;
    while (pending_.size() < 65536) AppendLine();
  }

  std::uint64_t remaining_;
  Prng prng_;
  std::vector<std::string> vocabulary_;
  std::string pending_;
  std::size_t offset_ = 0;
};

// The content alone, as a file to give the builder.
void WriteContent(const std::string& path, std::uint64_t contentSize) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Fail("cannot create " + path);
  TextLikeContent content(contentSize);
  std::vector<std::uint8_t> buffer(1 << 20);
  bool written = true;
  for (long size; written && (size = content.Read(buffer.data(), buffer.size())) > 0;) {
    written = std::fwrite(buffer.data(), 1, static_cast<std::size_t>(size), file) == static_cast<std::size_t>(size);
  }
  if (std::fclose(file) != 0 || !written) Fail("cannot write " + path);
}

// ---- The archive ------------------------------------------------------------------

struct ArchiveLayout {
  std::uint64_t contentSize = 0;
  std::uint64_t payloadOffset = 0;  // the first ciphertext byte, from the start of the file
  std::uint64_t payloadSize = 0;    // ciphertext bytes: key-check block, zlib stream, padding
};

std::string WriteFakeStub(std::FILE* file) {
  std::vector<std::uint8_t> stub(kFakeStubSize);
  Prng prng(1);
  for (auto& byte : stub) byte = static_cast<std::uint8_t>(prng.Next());
  stub[0] = 'M';
  stub[1] = 'Z';
  return std::fwrite(stub.data(), 1, stub.size(), file) == stub.size() ? "" : "cannot write the fake stub";
}

// Streams the entry to disk, so building costs no memory in proportion to its size.
ArchiveLayout BuildArchive(const std::string& path, std::uint64_t contentSize) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Fail("cannot create " + path);
  std::uint64_t written = 0;
  std::string problem = WriteFakeStub(file);
  written += kFakeStubSize;

  EntryOptions entry;
  entry.name = kEntryName;
  entry.level = kDeflateLevel;
  entry.password = kPassword;
  TextLikeContent content(contentSize);
  Prng padding(2);
  if (problem.empty()) {
    problem = WriteEntry(
        entry, static_cast<std::uint32_t>(contentSize),
        [&](std::uint8_t* buffer, std::size_t size) { return content.Read(buffer, size); },
        [&](const std::uint8_t* bytes, std::size_t size) {
          written += size;
          return std::fwrite(bytes, 1, size, file) == size;
        },
        [&](std::uint8_t* bytes, std::size_t size) {
          for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(padding.Next());
          return true;
        });
  }
  if (std::fclose(file) != 0 && problem.empty()) problem = "cannot finish writing";
  if (!problem.empty()) Fail("building " + path + ": " + problem);

  ArchiveLayout layout;
  layout.contentSize = contentSize;
  layout.payloadOffset = kFakeStubSize + kEntryHeaderSize + entry.name.size() + 1;
  layout.payloadSize = written - layout.payloadOffset - kRecordSize - kTrailerSize;
  return layout;
}

std::vector<std::uint8_t> LoadPayload(const std::string& path, const ArchiveLayout& layout) {
  std::vector<std::uint8_t> payload(layout.payloadSize);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) Fail("cannot open " + path);
  const bool loaded = std::fseek(file, static_cast<long>(layout.payloadOffset), SEEK_SET) == 0 &&
                      std::fread(payload.data(), 1, payload.size(), file) == payload.size();
  std::fclose(file);
  if (!loaded) Fail("cannot read the payload back from " + path);
  return payload;
}

// The password's digest, from which the key and the key-check value come.
std::vector<std::uint8_t> PasswordDigestOf(const char* password) {
  std::vector<std::uint8_t> digest(kDigestSize);
  PasswordDigest(reinterpret_cast<const std::uint8_t*>(password), static_cast<std::uint16_t>(std::strlen(password)),
                 digest.data());
  return digest;
}

// The DES key exactly as the engine uses it: the digest's first eight bytes with
// the high nibbles of bytes 1, 3, 5 and 7 cleared, leaving 40 effective bits.
void ReducedDesKey(const std::vector<std::uint8_t>& digest, std::uint8_t key[8]) {
  std::memcpy(key, digest.data(), 8);
  for (int i = 1; i < 8; i += 2) key[i] &= 0x0F;
}

// ---- Timing -----------------------------------------------------------------------

struct Timing {
  double minimum = 0;
  double median = 0;
};

// One untimed run first (caches, page faults, the file in the page cache), then runs timed ones.
Timing Measure(unsigned runs, const std::function<void()>& body) {
  body();
  std::vector<double> seconds;
  for (unsigned run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    body();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  const std::size_t middle = seconds.size() / 2;
  const double median = seconds.size() % 2 == 1 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
  return {seconds.front(), median};
}

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // KiB on Linux
}

// ru_maxrss only ever grows, so it cannot single out one phase; Linux lets a process
// reset its own high-water mark (VmHWM) instead, which then shows that phase alone.
bool ResetPeakRss() {
  std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
  if (file == nullptr) return false;
  const bool written = std::fputs("5", file) >= 0;
  return std::fclose(file) == 0 && written;
}

// A "Vm..." line of /proc/self/status in KiB, or -1 when it cannot be read.
long ProcessStatusKiB(const char* field) {
  std::FILE* file = std::fopen("/proc/self/status", "r");
  if (file == nullptr) return -1;
  const std::string format = std::string(field) + ": %ld kB";
  long kib = -1;
  char line[256];
  while (kib < 0 && std::fgets(line, sizeof line, file) != nullptr) {
    if (std::sscanf(line, format.c_str(), &kib) != 1) kib = -1;
  }
  std::fclose(file);
  return kib;
}

// ---- What is measured -------------------------------------------------------------

// Ours, the key installed once, then each chunk as the reader has just delivered it:
// one CBC step per block (the table-driven reference), or the whole chunk in bulk, as
// the decrypting layer does it.
enum class OurWay { StepByStep, Bulk };

void DecryptWithOurs(OurWay way, const std::vector<std::uint8_t>& digest, const std::vector<std::uint8_t>& ciphertext,
                     std::vector<std::uint8_t>& plaintext) {
  InstallKey(digest.data(), 8, DecryptionSchedule, 0);
  if (!KeySlotsReady()) Fail("our engine could not install the key");
  for (std::size_t at = 0; at < ciphertext.size(); at += kChunkSize) {
    const std::size_t size = std::min(kChunkSize, ciphertext.size() - at);
    std::uint8_t* chunk = plaintext.data() + at;
    std::memcpy(chunk, ciphertext.data() + at, size);
    if (way == OurWay::Bulk) {
      CbcDecryptBlocks(chunk, size / kDesBlockSize);
    } else {
      for (std::size_t block = 0; block + kDesBlockSize <= size; block += kDesBlockSize) CbcDecryptStep(chunk + block);
    }
  }
}

// DES lives in OpenSSL 3's legacy provider; the default one is loaded beside it
// because loading any provider explicitly stops the default from loading by itself.
void LoadOpenSslProviders() {
  if (OSSL_PROVIDER_load(nullptr, "legacy") == nullptr || OSSL_PROVIDER_load(nullptr, "default") == nullptr) {
    Fail("cannot load OpenSSL's legacy and default providers");
  }
}

void DecryptWithOpenSsl(const std::uint8_t key[8], const std::vector<std::uint8_t>& ciphertext,
                        std::vector<std::uint8_t>& plaintext) {
  const std::uint8_t zeroIv[8] = {};
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (context == nullptr || EVP_DecryptInit_ex(context, EVP_des_cbc(), nullptr, key, zeroIv) != 1 ||
      EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
    Fail("OpenSSL refuses DES-CBC");
  }
  for (std::size_t at = 0; at < ciphertext.size(); at += kChunkSize) {
    const int size = static_cast<int>(std::min(kChunkSize, ciphertext.size() - at));
    int produced = 0;
    if (EVP_DecryptUpdate(context, plaintext.data() + at, &produced, ciphertext.data() + at, size) != 1 ||
        produced != size) {
      Fail("OpenSSL's DES-CBC decryption failed");
    }
  }
  int tail = 0;
  if (EVP_DecryptFinal_ex(context, plaintext.data() + ciphertext.size(), &tail) != 1 || tail != 0) {
    Fail("OpenSSL's DES-CBC decryption did not end on a block boundary");
  }
  EVP_CIPHER_CTX_free(context);
}

// Where the zlib stream starts in the decrypted payload: after skipCount, the
// skipCount + 16 bytes skipped (40-bit keys) and the 4-byte check value.
std::size_t ZlibStreamOffset(const std::vector<std::uint8_t>& plaintext) {
  return 1 + plaintext[0] + 16 + 4;
}

struct InflateResult {
  std::uint64_t output = 0;
  std::uint64_t input = 0;  // the stream's own length: inflate stops before the padding
};

InflateResult InflateFromMemory(const std::uint8_t* stream, std::size_t size) {
  static std::uint8_t output[kChunkSize];
  z_stream z{};
  if (inflateInit(&z) != Z_OK) Fail("inflateInit failed");
  z.next_in = const_cast<std::uint8_t*>(stream);
  z.avail_in = static_cast<uInt>(size);
  InflateResult result;
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = output;
    z.avail_out = kChunkSize;
    status = inflate(&z, Z_NO_FLUSH);
    result.output += kChunkSize - z.avail_out;
  }
  result.input = z.total_in;
  inflateEnd(&z);
  if (status != Z_STREAM_END) Fail("inflate stopped with " + std::to_string(status));
  return result;
}

void ReadThroughPipeline(const std::string& path) {
  win::SetModuleFileNameOverride(path.c_str());
  // The walk's context is untyped; CheckEntry only reads the password.
  const StatusCode status = WalkArchive(CheckEntry, const_cast<char*>(kPassword));
  win::SetModuleFileNameOverride(nullptr);
  if (status != Ok) Fail("the pipeline read failed with status " + std::to_string(status));
}

// ---- Report -----------------------------------------------------------------------

double MegabytesPerSecond(std::uint64_t bytes, double seconds) { return static_cast<double>(bytes) / 1e6 / seconds; }

void PrintRow(const char* what, const char* counted, std::uint64_t bytes, const Timing& timing) {
  std::printf("%-30s %-11s %11llu  %8.3f  %8.3f  %9.1f  %9.1f\n", what, counted, static_cast<unsigned long long>(bytes),
              timing.minimum, timing.median, MegabytesPerSecond(bytes, timing.minimum),
              MegabytesPerSecond(bytes, timing.median));
}

void PrintTableHead() {
  std::printf("%-30s %-11s %11s  %8s  %8s  %9s  %9s\n", "measurement", "MB/s of", "bytes", "min s", "median s",
              "MB/s min", "MB/s med");
}

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

// Every bitsliced engine this processor runs, timed in bulk; the first is the one in use.
struct EngineTiming {
  BulkEngine engine;
  Timing timing;
};

struct Results {
  Timing ours, openSsl, inflate, pipeline;
  std::vector<EngineTiming> bulk;
  std::uint64_t streamSize = 0;
  long rssAfterBuild = 0, rssAtEnd = 0;
  long residentBeforePipeline = -1;
  long pipelineOwnPeak = -1;  // VmHWM over the pipeline runs alone; -1 when it could not be reset
};

void PrintReport(const Options& options, const ArchiveLayout& layout, const Results& results) {
  std::printf("\nvarkstone-throughput: entry of %u MiB (%llu content bytes), zlib level %d", options.mib,
              static_cast<unsigned long long>(layout.contentSize), kDeflateLevel);
  if (results.streamSize > 0) {
    std::printf(", deflated to %llu bytes (%.2f:1)", static_cast<unsigned long long>(results.streamSize),
                static_cast<double>(layout.contentSize) / static_cast<double>(results.streamSize));
  }
  std::printf("\n%llu ciphertext bytes; %zu-byte chunks; best and median of %u timed runs (MB = 10^6 bytes)\n\n",
              static_cast<unsigned long long>(layout.payloadSize), kChunkSize, options.runs);
  PrintTableHead();
  if (!options.pipelineOnly) {
    for (const EngineTiming& engine : results.bulk) {
      const std::string what = std::string("DES-CBC bulk, ") + BulkEngineName(engine.engine);
      PrintRow(what.c_str(), "ciphertext", layout.payloadSize, engine.timing);
    }
    PrintRow("DES-CBC step by step, ours", "ciphertext", layout.payloadSize, results.ours);
    PrintRow("DES-CBC decrypt, OpenSSL", "ciphertext", layout.payloadSize, results.openSsl);
    PrintRow("inflate, zlib", "output", layout.contentSize, results.inflate);
  }
  PrintRow("pipeline read (CheckEntry)", "output", layout.contentSize, results.pipeline);

  if (!options.pipelineOnly) {
    const Timing& bulk = results.bulk.front().timing;
    const double bulkRatio = results.openSsl.minimum / bulk.minimum;
    const double stepRatio = results.openSsl.minimum / results.ours.minimum;
    const double pipelineRatio = results.inflate.minimum / results.pipeline.minimum;
    const double overheadRatio = results.pipeline.minimum / (bulk.minimum + results.inflate.minimum);
    std::printf("\nbulk decryption (%s) / OpenSSL:   %5.2f   (goal >= 5.00: %s)\n", BulkEngineName(results.bulk.front().engine),
                bulkRatio, Verdict(bulkRatio >= 5.0));
    std::printf("step-by-step decryption / OpenSSL:   %5.2f\n", stepRatio);
    std::printf("pipeline throughput / inflate alone: %5.2f   (goal >= 0.80: %s)\n", pipelineRatio,
                Verdict(pipelineRatio >= 0.8));
    std::printf("pipeline time / (bulk + inflate):    %5.2f\n", overheadRatio);
  }
  std::printf("\npeak RSS (ru_maxrss) after building the archive: %7ld KiB\n", results.rssAfterBuild);
  if (results.pipelineOwnPeak >= 0) {
    std::printf("pipeline runs: resident before them %ld KiB, peak during them %ld KiB (VmHWM, reset just before)\n",
                results.residentBeforePipeline, results.pipelineOwnPeak);
  }
  if (!options.pipelineOnly) {
    std::printf("peak RSS (ru_maxrss) at the end:                %7ld KiB (ciphertext and two decryptions held)\n",
                results.rssAtEnd);
  }
}

// The in-memory measurements: both decryptions must agree byte for byte, and our
// plaintext then supplies the zlib stream for inflate.
void MeasureInMemory(const Options& options, const std::string& path, const ArchiveLayout& layout,
                     Results& results) {
  const std::vector<std::uint8_t> digest = PasswordDigestOf(kPassword);
  std::uint8_t key[8];
  ReducedDesKey(digest, key);
  LoadOpenSslProviders();

  const std::vector<std::uint8_t> ciphertext = LoadPayload(path, layout);
  std::vector<std::uint8_t> ours(ciphertext.size());
  std::vector<std::uint8_t> theirs(ciphertext.size());

  Progress("timing OpenSSL's DES-CBC decryption");
  results.openSsl = Measure(options.runs, [&] { DecryptWithOpenSsl(key, ciphertext, theirs); });
  Progress("timing our DES-CBC decryption step by step");
  results.ours = Measure(options.runs, [&] { DecryptWithOurs(OurWay::StepByStep, digest, ciphertext, ours); });
  if (ours != theirs) Fail("our step-by-step DES-CBC decryption differs from OpenSSL's");
  const BulkEngine inUse = ActiveBulkEngine();
  for (BulkEngine engine : {inUse, BulkEngine::Avx512, BulkEngine::Avx2, BulkEngine::Sse2, BulkEngine::Portable}) {
    if ((engine == inUse && !results.bulk.empty()) || !SelectBulkEngine(engine)) continue;
    Progress((std::string("timing our bulk DES-CBC decryption, ") + BulkEngineName(engine)).c_str());
    std::fill(ours.begin(), ours.end(), 0);
    results.bulk.push_back({engine, Measure(options.runs, [&] { DecryptWithOurs(OurWay::Bulk, digest, ciphertext, ours); })});
    if (ours != theirs) Fail(std::string("our bulk DES-CBC decryption (") + BulkEngineName(engine) + ") differs from OpenSSL's");
  }
  SelectBulkEngine(inUse);
  if (std::memcmp(ours.data() + ZlibStreamOffset(ours) - 4, digest.data(), 4) != 0) {
    Fail("the decrypted key-check value does not match the password");
  }

  const std::size_t streamOffset = ZlibStreamOffset(ours);
  InflateResult inflated;
  Progress("timing zlib inflate");
  results.inflate = Measure(options.runs, [&] {
    inflated = InflateFromMemory(ours.data() + streamOffset, ours.size() - streamOffset);
  });
  if (inflated.output != layout.contentSize) Fail("inflate delivered the wrong number of bytes");
  results.streamSize = inflated.input;
  results.rssAtEnd = PeakRssKiB();
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  if (!options.contentPath.empty()) {
    WriteContent(options.contentPath, std::uint64_t{options.mib} << 20);
    return 0;
  }
  Results results;

  Progress("building the archive");
  const ArchiveLayout layout = BuildArchive(options.archivePath, std::uint64_t{options.mib} << 20);
  results.rssAfterBuild = PeakRssKiB();

  Progress("timing the pipeline read");
  results.residentBeforePipeline = ProcessStatusKiB("VmRSS");
  const bool peakReset = ResetPeakRss();
  results.pipeline = Measure(options.runs, [&] { ReadThroughPipeline(options.archivePath); });
  if (peakReset) results.pipelineOwnPeak = ProcessStatusKiB("VmHWM");

  if (!options.pipelineOnly) MeasureInMemory(options, options.archivePath, layout, results);
  if (!options.keepArchive) std::filesystem::remove(options.archivePath);

  PrintReport(options, layout, results);
  return 0;
}
