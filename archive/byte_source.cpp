// Reading an exact number of bytes from a pipeline layer.
#include "archive/byte_source.h"

StatusCode ReadSourceExact(ByteSource* source, std::uint8_t* destination, std::uint16_t count) {
  std::uint16_t delivered = count;
  if (StatusCode status = source->Read(source, destination, delivered)) return status;
  return delivered < count ? EndOfData : Ok;
}
