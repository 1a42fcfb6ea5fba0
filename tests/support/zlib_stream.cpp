// zlib streams for tests.
#include "tests/support/zlib_stream.h"

#include <zlib.h>

#include <stdexcept>

namespace {

// Makes a whole zlib stream in one deflate call, for both functions below; a null dictionary means
// none is set.
Bytes DeflateWith(const Bytes& content, int level, const Bytes* dictionary) {
  z_stream stream{};
  if (deflateInit(&stream, level) != Z_OK) throw std::runtime_error("deflateInit");
  // Has to come after deflateInit and before the first deflate.
  if (dictionary != nullptr) {
    deflateSetDictionary(&stream, dictionary->data(), static_cast<uInt>(dictionary->size()));
  }
  // deflateBound gives room for the worst case, so a single Z_FINISH call can reach the end of the
  // stream.
  Bytes out(deflateBound(&stream, content.size()));
  stream.next_in = const_cast<Bytef*>(content.data());
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

Bytes Deflated(const Bytes& content, int level) { return DeflateWith(content, level, nullptr); }

Bytes DeflatedWithDictionary(const Bytes& content, const Bytes& dictionary) {
  return DeflateWith(content, 9, &dictionary);
}
