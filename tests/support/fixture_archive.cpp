// Archives for tests.
#include "tests/support/fixture_archive.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/kernel/module.h"

// Makes archives in memory in two ways. MakeArchive drives the builder's WriteEntry with a reader
// over the content, a writer that appends to the archive, and a fixed byte sequence in place of
// random data, so equal input gives equal filler. RawArchive instead encodes header, name,
// payload, record and trailer one after another, so a test can make them disagree. The remaining
// helpers find their way back from the end: trailer to record, record to entry header.
ContentReader ReaderOf(const Bytes& content) {
  // content is held by reference and must outlive the reader. The position lives in the lambda, so
  // a copy of the reader goes on by itself from where it was copied.
  return [&content, readAt = std::size_t{0}](std::uint8_t* buffer, std::size_t size) mutable {
    const std::size_t n = std::min(size, content.size() - readAt);
    if (n > 0) std::memcpy(buffer, content.data() + readAt, n);
    readAt += n;
    return static_cast<long>(n);
  };
}

OutputWriter AppenderTo(Bytes& bytes) {
  return [&bytes](const std::uint8_t* written, std::size_t size) {
    bytes.insert(bytes.end(), written, written + size);
    return true;
  };
}

Bytes FixtureStub(std::size_t size) {
  Bytes stub(size);
  // The bytes run 3, 10, 17 and so on, modulo 256.
  for (std::size_t i = 0; i < size; ++i) stub[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return stub;
}

Bytes MakeArchive(const EntryOptions& options, const Bytes& content, const Bytes& stub, int skipCount) {
  Bytes archive = stub;
  bool first = true;
  std::uint8_t next = 0x5A;
  const std::string problem = WriteEntry(
      options, static_cast<std::uint32_t>(content.size()), ReaderOf(content), AppenderTo(archive),
      [&](std::uint8_t* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
          // first is kept across calls, so only the very first byte asked for is skipCount. next
          // moves on for that byte too: with 17 the sequence is 17, 0xC3, 0xD0, and another
          // skipCount leaves the rest unchanged.
          bytes[i] = first ? static_cast<std::uint8_t>(skipCount) : next;
          next = static_cast<std::uint8_t>(next * 5 + 1);
          first = false;
        }
        return true;
      });
  if (!problem.empty()) throw std::runtime_error("fixture archive: " + problem);
  return archive;
}

EntryOptions FixtureOptions(const std::string& name, const std::string& password) {
  EntryOptions options;
  options.name = name;
  options.password = password;
  return options;
}

ModuleFileOverride::ModuleFileOverride(const std::string& path) { win::SetModuleFileNameOverride(path.c_str()); }
ModuleFileOverride::~ModuleFileOverride() { win::SetModuleFileNameOverride(nullptr); }

Bytes RawArchive::Assemble() const {
  Bytes bytes = stub;
  std::uint8_t buffer[kEntryHeaderSize];
  EXPECT_TRUE(EncodeEntryHeader(header, buffer)) << "a header's fileSize is 32 bits";
  bytes.insert(bytes.end(), buffer, buffer + kEntryHeaderSize);
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  ArchiveRecord finalRecord = record;
  if (computeEntryOffset) {
    finalRecord.entryOffset = -static_cast<std::int32_t>(kEntryHeaderSize + name.size() + payload.size());
  }
  EncodeRecord(finalRecord, buffer);
  bytes.insert(bytes.end(), buffer, buffer + kRecordSize);
  EncodeTrailer(trailer, buffer);
  bytes.insert(bytes.end(), buffer, buffer + kTrailerSize);
  return bytes;
}

std::size_t RecordPosition(const Bytes& archive) {
  const std::size_t trailerAt = archive.size() - kTrailerSize;
  // The trailer is the archive's last kTrailerSize bytes, and recordOffset is signed and counts
  // from the trailer's start.
  return static_cast<std::size_t>(static_cast<long>(trailerAt) + DecodeTrailer(archive.data() + trailerAt).recordOffset);
}

void ChangeRecordedFileSize(const std::string& path, std::int32_t delta) {
  Bytes bytes = ReadFileBytes(path);
  const std::size_t record = RecordPosition(bytes);
  const std::int32_t entryOffset = DecodeRecord(bytes.data() + record).entryOffset;
  const std::size_t header = record + static_cast<std::size_t>(static_cast<long>(entryOffset));
  EntryHeader entry = DecodeEntryHeader(bytes.data() + header);
  // Within the record's 32 bits, as a forger writes it: a size below 0 wraps there.
  entry.fileSize = static_cast<std::uint32_t>(entry.fileSize + static_cast<std::uint64_t>(std::int64_t{delta}));
  EXPECT_TRUE(EncodeEntryHeader(entry, bytes.data() + header));
  WriteFileBytes(path, bytes);
}

Bytes PayloadOf(const Bytes& archive, const EntryOptions& options, std::size_t stubSize) {
  // The extra 1 is the zero that ends the name in the entry.
  const std::size_t start = stubSize + kEntryHeaderSize + options.name.size() + 1;
  return Bytes(archive.begin() + static_cast<long>(start), archive.begin() + static_cast<long>(RecordPosition(archive)));
}

Bytes ArchiveWithPayload(const EntryOptions& options, std::uint32_t fileSize, const Bytes& payload) {
  RawArchive raw;
  raw.name.assign(options.name.begin(), options.name.end());
  raw.name.push_back(0);
  const auto flags = static_cast<std::uint16_t>(options.cipherKind | (options.compress ? kCompressedFlag : 0));
  // The recorded name length includes the ending zero, 10 for setup.exe, and has to fit in one
  // byte.
  raw.header = MakeEntryHeader(options.keyBits, flags, fileSize, static_cast<std::uint8_t>(raw.name.size()));
  raw.payload = payload;
  return raw.Assemble();
}

Bytes StoredArchive(const Bytes& payload, std::uint32_t fileSize, bool compressed) {
  EntryOptions options = FixtureOptions();
  options.cipherKind = 0;
  options.compress = compressed;
  return ArchiveWithPayload(options, fileSize, payload);
}

Bytes FlipLast(Bytes bytes) {
  // Flipping one bit always gives a different byte; bytes must not be empty.
  bytes.back() ^= 0x01;
  return bytes;
}
