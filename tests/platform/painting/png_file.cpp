// PNG pictures of surfaces: one IDAT chunk of zlib-compressed rows, each with filter 0.
#include "tests/platform/painting/png_file.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace painting {
namespace {

// Builds the whole picture in memory and writes it to disk in one go. WritePng flattens the
// surface into rows, compresses them, and appends header, data and end chunks after the signature.
// PutChunk frames each chunk and relies on this function for its length and checksum, because PNG
// stores integers with the high byte first.
void PutBigEndian(std::vector<unsigned char>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

void PutChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so its start is marked after the
  // length is written. For the empty IEND chunk it runs over just the 4 type bytes.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(data.size() + 4));
  PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

std::vector<unsigned char> Rows(const win::gdi::Surface& surface) {
  std::vector<unsigned char> rows;
  for (int y = 0; y < surface.Height(); ++y) {
    // The filter byte leads every row, so a surface 32 pixels wide takes 1 + 32 * 3 = 97 bytes a
    // row.
    rows.push_back(0);
    for (int x = 0; x < surface.Width(); ++x) {
      const win::COLORREF pixel = surface.Pixel(x, y);
      rows.push_back(win::GetRValue(pixel));
      rows.push_back(win::GetGValue(pixel));
      rows.push_back(win::GetBValue(pixel));
    }
  }
  return rows;
}

}  // namespace

bool WritePng(const win::gdi::Surface& surface, const std::string& path) {
  const std::vector<unsigned char> rows = Rows(surface);
  // The worst-case size goes in; compress replaces it with the size used, and the resize below
  // keeps unused bytes out of the chunk.
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size())) != Z_OK) return false;
  packed.resize(packedSize);

  std::vector<unsigned char> header;
  PutBigEndian(header, static_cast<std::uint32_t>(surface.Width()));
  PutBigEndian(header, static_cast<std::uint32_t>(surface.Height()));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace

  std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});
  // Binary mode keeps the line-end bytes in the signature and data from being translated on
  // platforms that do so.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

}  // namespace painting
