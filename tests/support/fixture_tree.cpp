// Archives of many entries for tests.
#include "tests/support/fixture_tree.h"

#include <stdexcept>

#include "tools/catalogue_writer.h"

namespace {

// Builds an archive of many entries in memory: the stub, then each file's payload in the order
// given, then the catalogue. AddFile writes a payload and tells the catalogue where it lies, while
// a directory adds only a catalogue entry. All entries share one fixed time, so the same input
// gives the same archive.
constexpr TreeTime kFixtureTime{1700000000, 500};

// Appends the payload of one file to archive and records it in the catalogue.
void AddFile(const FixtureTreeEntry& entry, const EntryOptions& options, Bytes& archive, CatalogueWriter& catalogue) {
  std::uint8_t next = 0x5A;
  WrittenPayload payload;
  // Taken before WritePayload appends to archive, so it is the position of this file's first
  // payload byte.
  payload.start = archive.size();
  WrittenSizes written;
  const std::string problem = WritePayload(
      options, static_cast<std::uint32_t>(entry.content.size()), ReaderOf(entry.content), AppenderTo(archive),
      [&](std::uint8_t* bytes, std::size_t size) {
        // The sequence starts anew for each file, with 0xC3 as its first byte, so a file's filler
        // does not depend on the files before it.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = next = static_cast<std::uint8_t>(next * 5 + 1);
        return true;
      },
      written);
  if (!problem.empty()) throw std::runtime_error("fixture tree: " + problem);
  payload.size = written.payloadSize;
  payload.pieceIndexSize = written.indexSize;
  catalogue.AddFile(entry.name, options.compress, entry.mode, kFixtureTime,
                    static_cast<std::uint32_t>(entry.content.size()), payload);
}

}  // namespace

Bytes MakeTreeArchive(const std::vector<FixtureTreeEntry>& entries, const EntryOptions& options, const Bytes& stub) {
  Bytes archive = stub;
  CatalogueWriter catalogue(options.cipherKind, options.keyBits);
  if (options.zstd) catalogue.CompressWithZstd();
  bool anyFile = false;
  for (const FixtureTreeEntry& entry : entries) {
    if (entry.directory) {
      catalogue.AddDirectory(entry.name, entry.mode, kFixtureTime);
    } else {
      AddFile(entry, options, archive, catalogue);
      anyFile = true;
    }
  }
  if (!anyFile) catalogue.ForgetCipher();
  const std::vector<std::uint8_t> tail = catalogue.Finish(archive.size());
  archive.insert(archive.end(), tail.begin(), tail.end());
  return archive;
}

std::vector<FixtureTreeEntry> SmallFixtureTree() {
  // Each directory stands before what it holds. The tree covers a file at the top, a nested one,
  // an empty directory and differing modes.
  return {{"docs", true, {}, 0755},
          {"docs/a.txt", false, Bytes{'h', 'e', 'l', 'l', 'o'}},
          {"docs/empty", true, {}, 0750},
          {"docs/sub", true, {}, 0755},
          {"docs/sub/b.bin", false, SampleContent(40000, 5)},
          {"setup.sh", false, SampleContent(70000, 9), 0755}};
}
