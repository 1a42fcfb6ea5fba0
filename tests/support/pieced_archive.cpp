// Archives with an index that lies.
#include "tests/support/pieced_archive.h"

#include "archive/records.h"
#include "cipher/des.h"
#include "cipher/digest.h"

namespace {

constexpr std::size_t kBlock = 8;

// The entry's key in slot 0 for direction, its chain zeroed.
void InstallEntryKey(const std::string& password, KeyDirection direction) {
  std::uint8_t digest[kDigestSize];
  PasswordDigest(reinterpret_cast<const std::uint8_t*>(password.data()), static_cast<std::uint16_t>(password.size()),
                 digest);
  InstallKey(digest, 8, direction, 0);
}

}  // namespace

std::size_t IndexBodyPosition(const Bytes& archive) { return RecordPosition(archive) + kRecordSize; }

// Measured from the layout, record, body, footer, trailer, without decoding the footer. With the
// body at 900 in 1000 bytes, and footer and trailer taking 40, it is 60. The archive must have an
// index, or the unsigned result wraps.
std::size_t IndexBodySize(const Bytes& archive) {
  return archive.size() - kTrailerSize - kBlockFooterSize - IndexBodyPosition(archive);
}

Bytes MakeArchiveWithIndex(const EntryOptions& options, const Bytes& content, const IndexDamage& damage) {
  Bytes archive = MakeArchive(options, content);
  const bool encrypted = options.cipherKind != 0;
  const auto at = static_cast<long>(IndexBodyPosition(archive));
  Bytes body(archive.begin() + at, archive.begin() + at + static_cast<long>(IndexBodySize(archive)));
  if (encrypted) {
    InstallEntryKey(options.password, DecryptionSchedule);
    // Each step takes 8 bytes in place, so the body must be whole blocks.
    for (std::size_t i = 0; i < body.size(); i += kBlock) CbcDecryptStep(body.data() + i);
  }
  if (damage.fields) {
    PieceIndexHead head = DecodePieceIndexHead(body.data());
    std::vector<PieceEntry> pieces;
    for (std::uint32_t i = 0; i < head.pieceCount; ++i) pieces.push_back(DecodePieceEntry(body.data(), i));
    damage.fields(head, pieces);
    // The count follows the vector, so pieces can be added or dropped, but a count changed in head
    // alone is lost.
    head.pieceCount = static_cast<std::uint32_t>(pieces.size());
    body.assign(PieceIndexStoredSize(head.pieceCount, encrypted), 0);
    EncodePieceIndex(head, pieces.data(), body.data(), encrypted);
  }
  // Comes after the encoding, which would overwrite these changes. An empty function is skipped,
  // so default damage changes nothing.
  if (damage.bytes) damage.bytes(body);
  if (encrypted) {
    // Slot 0 still holds the decryption schedule, so the key is installed again for the other
    // direction.
    InstallEntryKey(options.password, EncryptionSchedule);
    for (std::size_t i = 0; i < body.size(); i += kBlock) CbcEncryptStep(body.data() + i);
  }

  // Kept up to the end of the record; the old footer and trailer are dropped because the body's
  // size may have changed.
  Bytes rebuilt(archive.begin(), archive.begin() + at);
  rebuilt.insert(rebuilt.end(), body.begin(), body.end());
  std::uint8_t footer[kBlockFooterSize];
  EncodeBlockFooter(MakePieceIndexFooter(static_cast<std::uint32_t>(body.size()), encrypted), footer);
  rebuilt.insert(rebuilt.end(), footer, footer + kBlockFooterSize);
  ArchiveTrailer trailer = MakeArchiveTrailer();
  // Counts back from the trailer's start to the record's: a body grown from 40 to 56 bytes puts
  // the record 16 further back.
  trailer.recordOffset = -static_cast<std::int32_t>(kRecordSize + body.size() + kBlockFooterSize);
  std::uint8_t trailerBytes[kTrailerSize];
  EncodeTrailer(trailer, trailerBytes);
  rebuilt.insert(rebuilt.end(), trailerBytes, trailerBytes + kTrailerSize);
  return rebuilt;
}
