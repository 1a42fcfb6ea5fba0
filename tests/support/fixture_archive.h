// Archives for tests: made with the builder's own writer, with a repeatable "random" source.
#pragma once

#include <cstdint>
#include <string>

#include "archive/records.h"
#include "tests/support/scratch.h"
#include "tools/archive_writer.h"

inline constexpr std::size_t kFixtureStubSize = 4096;

// Reads content from its first byte on, as the builder reads a file.
ContentReader ReaderOf(const Bytes& content);
// Appends what the writer is given to bytes.
OutputWriter AppenderTo(Bytes& bytes);

// A stand-in for the stub's image: bytes that hold no archive records.
Bytes FixtureStub(std::size_t size = kFixtureStubSize);

// The entry that options describe for content, appended to stub. skipCount fixes the
// key-check block's first byte (the rest of its filler is a repeatable sequence).
Bytes MakeArchive(const EntryOptions& options, const Bytes& content, const Bytes& stub = FixtureStub(),
                  int skipCount = 17);

// Options for an entry named name: compressed and encrypted with kind 2 unless changed.
EntryOptions FixtureOptions(const std::string& name = "setup.exe", const std::string& password = "secret");

// Points the program's own file at path for one test's lifetime.
class ModuleFileOverride {
 public:
  explicit ModuleFileOverride(const std::string& path);
  ~ModuleFileOverride();
  ModuleFileOverride(const ModuleFileOverride&) = delete;
  ModuleFileOverride& operator=(const ModuleFileOverride&) = delete;
};

// An archive put together field by field, for walks over well- and ill-formed files.
// Assemble() computes the offsets that are left at their defaults from the sizes.
struct RawArchive {
  Bytes stub = FixtureStub();
  EntryHeader header = MakeEntryHeader(40, 0x8002, 0, 10);
  Bytes name = {'s', 'e', 't', 'u', 'p', '.', 'e', 'x', 'e', 0};
  Bytes payload;
  ArchiveRecord record = MakeArchiveRecord(0);
  ArchiveTrailer trailer = MakeArchiveTrailer();
  bool computeEntryOffset = true;  // entryOffset from the sizes, unless a test sets its own

  Bytes Assemble() const;
  std::size_t HeaderPosition() const { return stub.size(); }
  std::size_t PayloadPosition() const { return stub.size() + kEntryHeaderSize + name.size(); }
};

// Where the archive's record starts, as its trailer says: past the payload, before any
// piece index.
std::size_t RecordPosition(const Bytes& archive);

// Adds delta to the fileSize recorded in the entry header of the archive file at path.
void ChangeRecordedFileSize(const std::string& path, std::int32_t delta);

// The payload of an archive that MakeArchive made over a stub of stubSize bytes.
Bytes PayloadOf(const Bytes& archive, const EntryOptions& options, std::size_t stubSize = kFixtureStubSize);

// The entry that options describe (its name, flags and key length) holding payload as
// given, after the fixture stub, with records that match it; fileSize is recorded as
// given. A builder's payload (PayloadOf) can so be cut or lengthened, its flags changed.
Bytes ArchiveWithPayload(const EntryOptions& options, std::uint32_t fileSize, const Bytes& payload);

// An unencrypted entry made by hand, so that its payload can be anything (a zlib stream
// when compressed), after the fixture stub; fileSize is recorded as given.
Bytes StoredArchive(const Bytes& payload, std::uint32_t fileSize, bool compressed);

// The bytes with the last one changed.
Bytes FlipLast(Bytes bytes);
