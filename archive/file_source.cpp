// The archive file as the bottom layer of a pipeline.
#include "archive/file_source.h"

#include "platform/kernel/files.h"

namespace {

FileSource theFileSource;

StatusCode ReadFile(ByteSource* base, std::uint8_t* destination, std::uint16_t& count) {
  auto& self = *static_cast<FileSource*>(base);
  if (count > self.remaining) count = static_cast<std::uint16_t>(self.remaining);
  if (count == 0) return Ok;
  const bool positioned = self.position != kAtFilePosition;
  const int delivered = positioned ? win::ReadAt(self.file, self.position, destination, count)
                                   : win::_lread(self.file, destination, count);
  if (delivered == win::HFILE_ERROR) return DiskFull;
  count = static_cast<std::uint16_t>(delivered);
  self.remaining -= count;
  if (positioned) self.position += count;
  return Ok;
}

StatusCode CloseFile(ByteSource*) { return Ok; }

}  // namespace

StatusCode CreateFileSource(PipelineParams& params) {
  theFileSource.lower = nullptr;
  theFileSource.Read = ReadFile;
  theFileSource.Close = CloseFile;
  theFileSource.file = params.file;
  theFileSource.remaining = params.payloadSize;
  theFileSource.position = params.position;
  params.source = &theFileSource;
  return Ok;
}
