// Archives deflated in pieces, with their index.
#include "tests/support/pieced_archive.h"

#include <zlib.h>

#include <cstring>

#include "archive/records.h"
#include "cipher/des.h"
#include "cipher/digest.h"

namespace {

constexpr std::size_t kBlock = 8;

// One piece deflated with a fresh state: raw deflate data, ended with a full flush or,
// for the last, the stream's final block.
Bytes DeflatePiece(const std::uint8_t* data, std::size_t size, bool last, int level) {
  z_stream stream{};
  deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&stream, size) + 16);
  stream.next_in = const_cast<std::uint8_t*>(data);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  return out;
}

void EncryptUnder(const std::string& password, Bytes& bytes) {
  std::uint8_t digest[kDigestSize];
  PasswordDigest(reinterpret_cast<const std::uint8_t*>(password.data()), static_cast<std::uint16_t>(password.size()),
                 digest);
  InstallKey(digest, 8, EncryptionSchedule, 0);
  for (std::size_t at = 0; at < bytes.size(); at += kBlock) CbcEncryptStep(bytes.data() + at);
}

}  // namespace

Bytes PiecedStream(const Bytes& content, std::size_t pieceSize, std::vector<PieceEntry>& pieces, int level) {
  Bytes stream = {0x78, 0x9C};
  pieces.clear();
  std::size_t at = 0;
  do {
    const std::size_t size = std::min(pieceSize, content.size() - at);
    const bool last = at + size == content.size();
    pieces.push_back({stream.size(), at, static_cast<std::uint32_t>(adler32(1, content.data() + at, static_cast<uInt>(size)))});
    const Bytes piece = DeflatePiece(content.data() + at, size, last, level);
    stream.insert(stream.end(), piece.begin(), piece.end());
    at += size;
  } while (at < content.size());
  const auto adler = static_cast<std::uint32_t>(adler32(1, content.data(), static_cast<uInt>(content.size())));
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(adler >> shift));
  return stream;
}

Bytes MakePiecedArchive(const EntryOptions& options, const Bytes& content, std::size_t pieceSize,
                        const IndexDamage& damage) {
  std::vector<PieceEntry> pieces;
  const Bytes stream = PiecedStream(content, pieceSize, pieces, options.level);
  // The builder stores the stream as it is; the header then says what it holds.
  EntryOptions stored = options;
  stored.compress = false;
  Bytes archive = MakeArchive(stored, stream);
  EntryHeader header = DecodeEntryHeader(archive.data() + kFixtureStubSize);
  header.entryFlags |= kCompressedFlag;
  header.fileSize = static_cast<std::uint32_t>(content.size());
  EncodeEntryHeader(header, archive.data() + kFixtureStubSize);

  PieceIndexHead head = MakePieceIndexHead(static_cast<std::uint32_t>(pieces.size()), content.size(), stream.size());
  if (damage.fields) damage.fields(head, pieces);
  const bool encrypted = options.cipherKind != 0;
  Bytes body(PieceIndexStoredSize(head.pieceCount, encrypted));
  EncodePieceIndex(head, pieces.data(), body.data(), encrypted);
  if (damage.bytes) damage.bytes(body);
  if (encrypted) EncryptUnder(options.password, body);
  std::uint8_t footer[kBlockFooterSize];
  EncodeBlockFooter(MakePieceIndexFooter(static_cast<std::uint32_t>(body.size()), encrypted), footer);

  archive.resize(archive.size() - kTrailerSize);
  archive.insert(archive.end(), body.begin(), body.end());
  archive.insert(archive.end(), footer, footer + kBlockFooterSize);
  ArchiveTrailer trailer = MakeArchiveTrailer();
  trailer.recordOffset = -static_cast<std::int32_t>(kRecordSize + body.size() + kBlockFooterSize);
  std::uint8_t trailerBytes[kTrailerSize];
  EncodeTrailer(trailer, trailerBytes);
  archive.insert(archive.end(), trailerBytes, trailerBytes + kTrailerSize);
  return archive;
}
