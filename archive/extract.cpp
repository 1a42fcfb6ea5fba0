// Extracting the entry to disk.
#include "archive/extract.h"

#include <cstring>

#include "archive/content_end.h"
#include "archive/entry_name.h"
#include "archive/extraction_client.h"
#include "archive/memory.h"
#include "archive/piece_reading.h"
#include "archive/pipeline.h"
#include "platform/host/regular_file.h"
#include "platform/kernel/directories.h"
#include "platform/kernel/files.h"

namespace {

constexpr std::uint16_t kCopyBlockSize = 32768;
constexpr const char* kTemporaryPrefix = "~vk";

// The directory the output goes in: the run's destination, or, when no run holds one,
// the current directory held for this entry alone.
bool HoldOutputDirectory(OutputFile& output) {
  const ExtractionClient& client = TheExtractionClient();
  output.directory = client.HeldDestination();
  output.ownsDirectory = output.directory == win::HDIR_ERROR;
  if (output.ownsDirectory) output.directory = client.OpenCurrentDirectory();
  return output.directory != win::HDIR_ERROR;
}

void ReleaseOutputDirectory(OutputFile& output) {
  if (output.ownsDirectory) win::CloseDirectory(output.directory);
  output.directory = win::HDIR_ERROR;
  output.ownsDirectory = false;
}

// Whether the name may be replaced: 0, 125 when the person keeps the file, 127 when it
// is no file to replace.
StatusCode MayReplace(const char* shownName, std::uint16_t attributes, OverwriteMemory* many) {
  if (attributes & (win::kAttributeDirectory | win::kAttributeVolumeLabel)) return CreateFailed;
  // A FIFO, socket or device (or a link to one) is no file to replace: renaming over
  // it would take it from whoever uses it, and opening it could block.
  if (!(attributes & win::kAttributeArchive)) return CreateFailed;
  if (StatusCode status = AskToReplace(shownName, many)) return status;
  // Creating over a single entry's read-only file has always failed after the question;
  // putting a new file in its place by renaming must not quietly replace it instead. A
  // tree's file is asked about as such, and comes with its own mode.
  return (attributes & win::kAttributeReadOnly) && many == nullptr ? CreateFailed : Ok;
}

// A fresh temporary file in the output's directory; one that replaces a regular file
// gets that file's permissions before any content, so the content is never more
// exposed than the file it replaces.
bool CreateTemporary(const char* name, OutputFile& output) {
  output.file = win::CreateTemporaryFileIn(output.directory, kTemporaryPrefix, output.temporaryName,
                                           sizeof output.temporaryName);
  if (output.file == win::HFILE_ERROR) {
    output.failure = host::LastSystemReason();
    return false;
  }
  if (!output.keepsMode || win::TakeOwnerAndMode(output.file, output.directory, name) == 0) return true;
  win::_lclose(output.file);
  win::DeleteIn(output.directory, output.temporaryName);
  output.file = win::HFILE_ERROR;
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
StatusCode CompleteOutput(const char* name, OutputFile& output, bool& closed) {
  // A file whose archive keeps its mode and time gets them here, after the last write.
  // Otherwise new files are made without execute permission, so an extracted setup
  // program could not be started by the command. Failing to add it spoils nothing that
  // was written: the command would then report that it cannot start. A replaced file
  // keeps its own mode instead.
  StatusCode status = Ok;
  if (output.modified != nullptr) {
    if (win::GiveModeAndTimes(output.file, output.mode, *output.modified) != 0) {
      output.failure = host::LastSystemReason();
      status = CreateFailed;
    }
  } else if (!output.keepsMode && StartsLikeAProgram(output.file)) {
    win::MarkExecutable(output.file);
  }
  const bool flushNow = output.replacing || !output.flushLater;
  if (status == Ok && flushNow && win::FlushFile(output.file) != 0) status = DiskFull;
  closed = true;
  if (win::_lclose(output.file) == win::HFILE_ERROR && status == Ok) status = DiskFull;
  if (status == Ok && PutOutputInPlace(name, output) != 0) status = CreateFailed;
  return status;
}

// The output as the pieces reach it.
struct PieceOutput {
  win::HFILE file = win::HFILE_ERROR;
  std::uint64_t written = 0;
};

// Writes one piece's content where it belongs: pieces come in order, so at the end of
// what is written. The piece goes in one write (32 KiB writes cost an eighth more on
// every core, where the writing is what the reading waits for), its progress in copy
// blocks as the serial copy reports it.
StatusCode WritePiece(void* context, const std::uint8_t* content, std::uint32_t size, std::uint64_t) {
  auto& output = *static_cast<PieceOutput*>(context);
  const auto count = static_cast<win::LONG>(size);
  if (win::_hwrite(output.file, content, count) != count) return DiskFull;
  output.written += size;
  for (std::uint32_t reported = 0; reported < size;) {
    const std::uint32_t left = size - reported;
    const std::uint32_t step = left < kCopyBlockSize ? left : kCopyBlockSize;
    reported += step;
    if (StatusCode status = TheExtractionClient().AdvanceProgress(step)) return status;
  }
  return Ok;
}

// The content into the output: in pieces on every core when the archive's index allows,
// otherwise (or once the pieces disagree with the stream) through the pipeline, whose
// reading then starts again at the content's first byte and decides.
StatusCode CopyContent(const EntryHeader& header, const EntrySource& entry, ByteSource* top, OutputFile& output) {
  StatusCode status = Ok;
  PieceOutput pieces{output.file};
  if (output.content != nullptr) return WritePiece(&pieces, output.content, header.fileSize, 0);
  const PieceOutcome outcome = ReadEntryInPieces(entry, header, WritePiece, &pieces, status);
  if (outcome == PieceOutcome::Read) return Ok;
  if (outcome == PieceOutcome::Failed) return status;
  if (pieces.written > 0) {
    // The serial reading writes it all again from the start, and its progress with it.
    if (win::_llseek(output.file, 0, win::FILE_BEGIN) != 0) return DiskFull;
    const ExtractionClient& client = TheExtractionClient();
    client.PopProgress();
    client.PushProgress(header.fileSize);
  }
  status = CopyToFile(top, output.file, header.fileSize);
  return status == Ok ? VerifyEnd(header, top) : status;
}

// Copies and completes the output; on failure the temporary file is closed and deleted.
StatusCode WriteEntry(const EntryHeader& header, const EntrySource& entry, const char* name, ByteSource* top,
                      OutputFile& output, bool& pipelineClosed) {
  StatusCode status = CopyContent(header, entry, top, output);

  bool outputClosed = false;
  if (status == Ok) {
    pipelineClosed = true;
    status = top->Close(top);
    if (status == Ok) status = CompleteOutput(name, output, outputClosed);
  }
  if (status != Ok) {
    if (!outputClosed) win::_lclose(output.file);
    win::DeleteIn(output.directory, output.temporaryName);
  }
  return status;
}

}  // namespace

StatusCode WriteFileExact(win::HFILE file, const void* buffer, std::uint16_t count) {
  return win::_lwrite(file, buffer, count) == count ? Ok : DiskFull;
}

StatusCode CopyToFile(ByteSource* source, win::HFILE file, std::uint64_t size) {
  auto* buffer = static_cast<std::uint8_t*>(AllocBlock(kCopyBlockSize));
  if (buffer == nullptr) return NoMemory;
  StatusCode status = Ok;
  std::uint64_t remaining = size;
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
    if ((status = TheExtractionClient().AdvanceProgress(count)) != Ok) break;
  }
  FreeBlock(buffer);
  return status;
}

namespace {

// A new file under its own name in a directory private to the run: Ok with it made,
// Ok and nothing made when something stands there (the usual way then looks at it), or
// 127 when nothing does and the file cannot be made.
StatusCode CreateInPlace(const char* name, OutputFile& output) {
  const std::size_t length = std::strlen(name);
  if (length >= sizeof output.temporaryName) return Ok;
  output.file = win::CreateNewFileIn(output.directory, name);
  if (output.file != win::HFILE_ERROR) {
    std::memcpy(output.temporaryName, name, length + 1);
    output.inPlace = true;
    return Ok;
  }
  output.failure = host::LastSystemReason();
  return win::KindOfEntryIn(output.directory, name) == win::EntryKind::Missing ? CreateFailed : Ok;
}

}  // namespace

int PutOutputInPlace(const char* name, OutputFile& output) {
  if (output.inPlace) {
    win::FinishFileIn(output.directory, name);
    return 0;
  }
  if (win::RenameIn(output.directory, output.temporaryName, name) == 0) return 0;
  output.failure = host::LastSystemReason();
  return win::HFILE_ERROR;
}

StatusCode CreateOutputFileIn(win::HDIR directory, const char* name, const char* shownName, OutputFile& output) {
  output.directory = directory;
  if (output.privateDirectory) {
    if (StatusCode status = CreateInPlace(name, output); status != Ok || output.inPlace) return status;
    output.failure.clear();
  }
  // What stands at the name is seen as it is, a link as a link: whoever could plant one
  // there must not choose the mode or owner of what is extracted. What a link leads to
  // only decides what the person is asked and what is refused, as for a file.
  const win::EntryKind kind = win::KindOfEntryIn(output.directory, name);
  if (kind == win::EntryKind::Directory || kind == win::EntryKind::Other) return CreateFailed;
  std::uint16_t attributes = 0;
  StatusCode status = Ok;
  const win::FileLook look = win::LookUpFileIn(output.directory, name, attributes);
  output.replacing = look == win::FileLook::Found;
  output.keepsMode = output.replacing && kind == win::EntryKind::File;
  if (look == win::FileLook::Failed) status = CreateFailed;
  if (output.replacing) status = MayReplace(shownName, attributes, output.many);
  if (status == Ok && !CreateTemporary(name, output)) status = CreateFailed;
  return status;
}

StatusCode CreateOutputFile(const char* name, OutputFile& output) {
  if (EntryNameProblem(name) != nullptr) return CreateFailed;
  if (!HoldOutputDirectory(output)) return CreateFailed;
  const StatusCode status = CreateOutputFileIn(output.directory, name, name, output);
  if (status != Ok) ReleaseOutputDirectory(output);
  return status;
}

StatusCode WriteContentTo(const EntryHeader& header, const EntrySource& entry, const char* name,
                          const char* shownName, ByteSource* top, OutputFile& output) {
  const ExtractionClient& client = TheExtractionClient();
  client.PushProgress(header.fileSize);
  client.ShowDecrypting(shownName);
  bool pipelineClosed = false;
  const StatusCode status = WriteEntry(header, entry, name, top, output, pipelineClosed);
  if (!pipelineClosed) top->Close(top);
  client.PopProgress();
  if (status == Ok) AdvanceProgressBy(header.fileSize);  // on the archive's range; its answer comes too late to matter
  return status;
}

namespace {

// The system's reason the last ExtractEntry of this thread failed, for its message.
thread_local std::string theEntryFailure;

}  // namespace

const std::string& LastEntryFailure() { return theEntryFailure; }

StatusCode ExtractEntry(win::HFILE file, const EntryHeader& header, const char* name, void* password) {
  theEntryFailure.clear();
  const EntrySource entry = EntrySourceAt(file);
  ByteSource* top = nullptr;
  if (StatusCode status = OpenEntryContent(file, header, static_cast<const char*>(password), top)) return status;

  OutputFile output;
  if (StatusCode status = CreateOutputFile(name, output)) {
    theEntryFailure = output.failure;
    top->Close(top);
    return status;
  }
  // The file as it was, when the header keeps its mode and time: given as a tree's file
  // gets them, the replaced file's mode giving way as well (the temporary file had it
  // while the content came in).
  const ModeAndTime kept = ModeAndTimeOf(header);
  const win::FileTimes modified{kept.seconds, 0};
  if (kept.present) {
    output.modified = &modified;
    output.mode = kept.mode;
  }
  const StatusCode status = WriteContentTo(header, entry, name, name, top, output);
  if (status != Ok) theEntryFailure = output.failure;
  ReleaseOutputDirectory(output);
  return status;
}
