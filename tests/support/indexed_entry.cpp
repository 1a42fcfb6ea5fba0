// Archives taken apart for the piece index's tests.
#include "tests/support/indexed_entry.h"

#include <zlib.h>

#include <cstring>

#include "archive/key_check.h"
#include "archive/piece_index.h"
#include "cipher/des.h"
#include "cipher/digest.h"
#include "tests/support/fixture_archive.h"

namespace {

// The zlib stream at the start of bytes, inflated whole: its length and its content.
bool InflateSerially(const Bytes& bytes, std::size_t& streamSize, Bytes& content) {
  // Zeroed, so zlib falls back on its own allocator and inflateInit sees no input yet; the whole
  // of bytes is handed over below in one go.
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<std::uint8_t*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::uint8_t chunk[65536];
  int result = Z_OK;
  // Z_OK means progress was made and more may follow. A truncated stream ends the loop too: with
  // no input left, inflate returns Z_BUF_ERROR, and the function then gives false.
  while (result == Z_OK) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    result = inflate(&stream, Z_NO_FLUSH);
    content.insert(content.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
  }
  // Counts only what the stream itself used, so bytes behind its Adler-32 are left out.
  streamSize = stream.total_in;
  inflateEnd(&stream);
  return result == Z_STREAM_END;
}

}  // namespace

void DecryptWithPassword(const std::string& password, std::uint8_t* blocks, std::size_t size,
                         const std::uint8_t* initialValue) {
  std::uint8_t digest[kDigestSize];
  PasswordDigest(reinterpret_cast<const std::uint8_t*>(password.data()), static_cast<std::uint16_t>(password.size()),
                 digest);
  KeySlot schedule;
  BuildKeySchedule(digest, DecryptionSchedule, schedule);
  std::uint8_t chain[8] = {};
  if (initialValue != nullptr) std::memcpy(chain, initialValue, 8);
  // Whole blocks only: of 20 bytes, those at 0 and 8 are decrypted and the last 4 stay as they
  // were.
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    std::uint8_t cipher[8];
    // The ciphertext is saved before it is overwritten in place, because the next block is XORed
    // with it.
    std::memcpy(cipher, blocks + at, 8);
    DesBlockUnder(schedule, blocks + at);
    for (int i = 0; i < 8; ++i) blocks[at + i] ^= chain[i];
    std::memcpy(chain, cipher, 8);
  }
}

// Expects a freshly made entry: inflated content is appended to what is there, and streamAt keeps
// its 0 when nothing is encrypted.
std::string ReadIndexedEntry(const Bytes& archive, const std::string& password, IndexedEntry& entry) {
  const std::size_t trailerAt = archive.size() - kTrailerSize;
  const std::size_t recordAt = RecordPosition(archive);
  const ArchiveRecord record = DecodeRecord(archive.data() + recordAt);
  // The offset counts from the record back to the entry, so it is negative; widened through long
  // first, it wraps to the right sum in size_t: 500 with -460 gives 40.
  const std::size_t headerAt = recordAt + static_cast<std::size_t>(static_cast<long>(record.entryOffset));
  entry.header = DecodeEntryHeader(archive.data() + headerAt);
  const bool encrypted = CipherKindOf(entry.header) != 0;
  Bytes payload(archive.begin() + static_cast<long>(headerAt + kEntryHeaderSize + entry.header.nameLength),
                archive.begin() + static_cast<long>(recordAt));

  // No gap means no index. A gap too small for a footer is an error, while a footer that does not
  // fit only leaves hasIndex false.
  const std::size_t gap = trailerAt - (recordAt + kRecordSize);
  if (gap >= static_cast<std::size_t>(kBlockFooterSize)) {
    const BlockFooter footer = DecodeBlockFooter(archive.data() + trailerAt - kBlockFooterSize);
    entry.hasIndex = FooterFitsGap(footer, gap, encrypted);
    entry.indexEncrypted = (footer.flags & kBlockEncryptedFlag) != 0;
    if (entry.hasIndex) {
      entry.indexAt = recordAt + kRecordSize;
      entry.indexBody.assign(archive.begin() + static_cast<long>(entry.indexAt),
                             archive.begin() + static_cast<long>(entry.indexAt + footer.bodySize));
      // The index continues the payload's chain from its last ciphertext block.
      if (encrypted) {
        // Must be read while payload is still ciphertext, so the index is decrypted before the
        // payload is, further down.
        const std::uint8_t* payloadEnd = payload.data() + payload.size() - 8;
        DecryptWithPassword(password, entry.indexBody.data(), entry.indexBody.size(), payloadEnd);
      }
    }
  } else if (gap != 0) {
    return "a gap of " + std::to_string(gap) + " bytes before the trailer";
  }

  if (encrypted) {
    DecryptWithPassword(password, payload.data(), payload.size());
    // The key check block's size depends on its first decrypted byte, so this can only follow the
    // decryption.
    entry.streamAt = KeyCheckBlockSize(payload[0], entry.header.keyBits);
  }
  const Bytes rest(payload.begin() + static_cast<long>(entry.streamAt), payload.end());
  // A stored entry is cut at fileSize, which leaves out whatever follows it in rest; stream stays
  // empty.
  if (!IsCompressed(entry.header)) {
    entry.content.assign(rest.begin(), rest.begin() + entry.header.fileSize);
    return "";
  }
  std::size_t streamSize = 0;
  if (!InflateSerially(rest, streamSize, entry.content)) return "the zlib stream does not inflate";
  entry.stream.assign(rest.begin(), rest.begin() + static_cast<long>(streamSize));
  return "";
}
