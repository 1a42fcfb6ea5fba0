// Extracting the entry to disk.
#include "archive/extract.h"

#include <cstdio>
#include <cstring>

#include "archive/content_end.h"
#include "archive/entry_name.h"
#include "archive/memory.h"
#include "archive/pipeline.h"
#include "destination/progress.h"
#include "destination/progress_stack.h"
#include "platform/kernel/files.h"
#include "shell/messages.h"

namespace {

constexpr std::uint16_t kCopyBlockSize = 32768;
constexpr int kTemporaryNameTries = 100;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The current directory joined with name; false when the directory cannot be told in
// full or the path does not fit, since a shorter one would name another place.
bool JoinWithCurrentDirectory(const char* name, char path[kOutputPathSize]) {
  char directory[kOutputPathSize];
  if (!GetCurrentDirectoryFullPath(directory, sizeof directory)) return false;
  const std::size_t length = std::strlen(directory);
  const char* separator = length > 0 && IsSeparator(directory[length - 1]) ? "" : "\\";
  const int written = std::snprintf(path, kOutputPathSize, "%s%s%s", directory, separator, name);
  return written > 0 && static_cast<std::size_t>(written) < kOutputPathSize;
}

// A fresh temporary file in the directory of finalPath, created exclusively.
bool CreateTemporaryBeside(OutputFile& output) {
  const char* finalPath = output.finalPath;
  std::size_t directoryLength = std::strlen(finalPath);
  while (directoryLength > 0 && !IsSeparator(finalPath[directoryLength - 1])) --directoryLength;
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    const int written = std::snprintf(output.temporaryPath, kOutputPathSize, "%.*s~vk%05d.tmp",
                                      static_cast<int>(directoryLength), finalPath, attempt);
    if (written <= 0 || static_cast<std::size_t>(written) >= kOutputPathSize) break;
    output.file = win::CreateNewFile(output.temporaryPath);
    if (output.file != win::HFILE_ERROR) return true;
  }
  output.temporaryPath[0] = '\0';
  return false;
}

// Reads on past fileSize bytes of a compressed entry, so that the inflater verifies
// the end of its stream.
StatusCode VerifyEnd(const EntryHeader& header, ByteSource* top) {
  if (!IsCompressed(header)) return Ok;
  auto* buffer = static_cast<std::uint8_t*>(AllocBlock(kContentBlockSize));
  if (buffer == nullptr) return NoMemory;
  const StatusCode status = ExpectContentEnd(header, top, buffer);
  FreeBlock(buffer);
  return status;
}

// Whether the content written begins as a program of this system does: a script's "#!"
// or the magic of an ELF image. What cannot be read back is taken for no program.
bool StartsLikeAProgram(win::HFILE file) {
  std::uint8_t head[4] = {};
  if (win::_llseek(file, 0, win::FILE_BEGIN) != 0) return false;
  const int read = win::_lread(file, head, sizeof head);
  if (read >= 2 && head[0] == '#' && head[1] == '!') return true;
  return read == 4 && std::memcmp(head, "\x7F" "ELF", 4) == 0;
}

// Everything the output still needs once its content is in: runnable if it is a
// program, on the disk, closed, and given its name. closed tells the caller whether
// the handle is gone.
StatusCode CompleteOutput(OutputFile& output, bool& closed) {
  // New files are made without execute permission, so an extracted setup program could
  // not be started by the command. Failing to add it spoils nothing that was written:
  // the command would then report that it cannot start.
  if (StartsLikeAProgram(output.file)) win::MarkExecutable(output.file);
  StatusCode status = win::FlushFile(output.file) == 0 ? Ok : DiskFull;
  closed = true;
  if (win::_lclose(output.file) == win::HFILE_ERROR && status == Ok) status = DiskFull;
  if (status == Ok && win::RenamePathname(output.temporaryPath, output.finalPath) != 0) status = CreateFailed;
  return status;
}

// Copies and completes the output; on failure the temporary file is closed and deleted.
StatusCode WriteEntry(const EntryHeader& header, ByteSource* top, OutputFile& output, bool& pipelineClosed) {
  StatusCode status = CopyToFile(top, output.file, header.fileSize);
  if (status == Ok) status = VerifyEnd(header, top);

  bool outputClosed = false;
  if (status == Ok) {
    pipelineClosed = true;
    status = top->Close(top);
    if (status == Ok) status = CompleteOutput(output, outputClosed);
  }
  if (status != Ok) {
    if (!outputClosed) win::_lclose(output.file);
    win::DeletePathname(output.temporaryPath);
  }
  return status;
}

}  // namespace

StatusCode WriteFileExact(win::HFILE file, const void* buffer, std::uint16_t count) {
  return win::_lwrite(file, buffer, count) == count ? Ok : DiskFull;
}

StatusCode CopyToFile(ByteSource* source, win::HFILE file, std::uint32_t size) {
  auto* buffer = static_cast<std::uint8_t*>(AllocBlock(kCopyBlockSize));
  if (buffer == nullptr) return NoMemory;
  StatusCode status = Ok;
  std::uint32_t remaining = size;
  // What is counted is what arrived, not what was asked for. An empty entry copies
  // nothing and is done.
  while (remaining > 0) {
    std::uint16_t count = remaining < kCopyBlockSize ? static_cast<std::uint16_t>(remaining) : kCopyBlockSize;
    if ((status = source->Read(source, buffer, count)) != Ok) break;
    if (count == 0) {
      status = EndOfData;
      break;
    }
    if ((status = WriteFileExact(file, buffer, count)) != Ok) break;
    remaining -= count;
    if ((status = AdvanceProgress(count)) != Ok) break;
  }
  FreeBlock(buffer);
  return status;
}

StatusCode CreateOutputFile(const char* name, OutputFile& output) {
  if (EntryNameProblem(name) != nullptr) return CreateFailed;
  std::uint16_t attributes = 0;
  if (GetPathAttributes(name, attributes)) {
    if (attributes & (kDirectoryAttribute | kVolumeLabelAttribute)) return CreateFailed;
    // A FIFO, socket or device (or a link to one) is no file to replace: renaming over
    // it would take it from whoever uses it, and opening it could block.
    if (!(attributes & kArchiveAttribute)) return CreateFailed;
    if (StatusCode status = ConfirmOverwrite(name)) return status;
    // Creating over a read-only file has always failed after the question; putting a
    // new file in its place by renaming must not quietly replace it instead.
    if (attributes & kReadOnlyAttribute) return CreateFailed;
  }
  if (!JoinWithCurrentDirectory(name, output.finalPath)) return CreateFailed;
  return CreateTemporaryBeside(output) ? Ok : CreateFailed;
}

StatusCode ExtractEntry(win::HFILE file, const EntryHeader& header, const char* name, void* password) {
  ByteSource* top = nullptr;
  if (StatusCode status = OpenEntryContent(file, header, static_cast<const char*>(password), top)) return status;

  OutputFile output;
  if (StatusCode status = CreateOutputFile(name, output)) {
    top->Close(top);
    return status;
  }
  PushProgress(header.fileSize);
  ShowDecryptingLabel(name);
  bool pipelineClosed = false;
  const StatusCode status = WriteEntry(header, top, output, pipelineClosed);
  if (!pipelineClosed) top->Close(top);
  PopProgress();
  if (status == Ok) AdvanceProgress(header.fileSize);  // on the archive's range; its answer comes too late to matter
  return status;
}
