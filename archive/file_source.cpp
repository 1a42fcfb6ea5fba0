// The archive file as the bottom layer of a pipeline.
#include "archive/file_source.h"

#include "platform/kernel/files.h"

namespace {

FileSource theFileSource;

StatusCode ReadFile(ByteSource* self, std::uint8_t* destination, std::uint16_t& count) {
  const int delivered = win::_lread(static_cast<FileSource*>(self)->file, destination, count);
  if (delivered == win::HFILE_ERROR) return DiskFull;
  count = static_cast<std::uint16_t>(delivered);
  return Ok;
}

StatusCode CloseFile(ByteSource*) { return Ok; }

}  // namespace

StatusCode CreateFileSource(PipelineParams& params) {
  theFileSource.lower = nullptr;
  theFileSource.Read = ReadFile;
  theFileSource.Close = CloseFile;
  theFileSource.file = params.file;
  params.source = &theFileSource;
  return Ok;
}
