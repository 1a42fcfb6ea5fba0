// Writing the catalogue and trailer that end an archive of many entries.
//
// The builder writes the files' payloads first, one after another in tree order, and
// tells the writer of each where it began and how long it came out; the catalogue then
// follows the last payload. The writer keeps one record per entry (its fields, its name
// and a link's target or a data map) until then. A catalogue that needs none of version
// 2's kinds and fields is written as version 1, as before. docs/format.md describes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/strong_records.h"
#include "archive/tree_records.h"

struct TreeTime {
  std::int64_t seconds = 0;  // since 1970-01-01 UTC
  std::uint32_t nanoseconds = 0;
};

// Where a file's payload lies in the output, as the builder wrote it.
struct WrittenPayload {
  std::uint64_t start = 0;  // the output's byte where the payload begins
  std::uint64_t size = 0;
  std::uint32_t pieceIndexSize = 0;  // written directly after the payload
};

class CatalogueWriter {
 public:
  CatalogueWriter(std::uint8_t cipherKind, std::uint16_t keyBits);

  // Entries come in tree order (tree_names.h), each directory before what it holds;
  // the writer takes them as they come: the reader is the one that checks.
  void AddDirectory(const std::string& name, std::uint16_t mode, TreeTime modified);
  // A file of fileSize bytes; with data ranges (not empty or not), a sparse one whose
  // payload holds only those ranges' bytes; linkedLater when hard links after it name it.
  void AddFile(const std::string& name, bool compressed, std::uint16_t mode, TreeTime modified, std::uint64_t fileSize,
               const WrittenPayload& payload, const std::vector<DataRange>* ranges = nullptr, bool linkedLater = false);
  // Every compressed file added from now on is zstd frames rather than a zlib stream.
  void CompressWithZstd() { zstd_ = true; }
  // A symbolic link, its target kept byte for byte; and another name of the file that
  // was entry number linkedEntry (from 0, directories and links counted).
  void AddSymbolicLink(const std::string& name, const std::string& target, TreeTime modified);
  void AddHardLink(const std::string& name, std::uint32_t linkedEntry, TreeTime modified);
  // Marks the file that was entry number entry as named again by a hard link after it
  // (once for each such link: the file's record counts them).
  void MarkLinkedLater(std::uint32_t entry);

  // The owner of the entry added last. A catalogue of version 2 records every entry's;
  // one of version 1 none, so an owner other than the builder's own (builderUser and
  // builderGroup) makes the catalogue version 2.
  void OwnedBy(std::uint32_t user, std::uint32_t group, std::uint32_t builderUser, std::uint32_t builderGroup);

  // A strong archive's catalogue: its header says so, and the key record (its tag still
  // zero) comes right after it. SealCatalogue (strong_writer.h) then fills in the tag
  // and the CRC-32 of what Finish gives.
  void MakeStrong(const KeyRecord& record);

  // Records that nothing is encrypted: for a tree that turned out to hold no file,
  // which has no key-check block to test a password on (a strong one's key record goes too).
  void ForgetCipher();

  // The catalogue's header and records and the trailer, for a catalogue that begins at
  // the output's byte catalogueStart (just after the last payload).
  std::vector<std::uint8_t> Finish(std::uint64_t catalogueStart) const;

 private:
  struct Pending {
    TreeEntry entry;
    std::string name;
    std::uint64_t payloadStart = 0;
    std::string extra;  // a link's target or a data map
  };
  void Add(TreeEntry entry, const std::string& name, TreeTime modified, std::uint64_t payloadStart,
           std::string extra = {});

  CatalogueHeader header_;
  std::vector<Pending> pending_;
  bool strong_ = false;
  bool zstd_ = false;
  KeyRecord keyRecord_;
  bool needsLinksVersion_ = false;  // version 2 (tree_records.h), else version 1 byte for byte
};
