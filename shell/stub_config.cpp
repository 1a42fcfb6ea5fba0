// The stub's configuration: the bounded reader, the builder's encoder, and finding the slot in a program's file.
//
// The resource's offsets and lengths are not trusted: every offset is compared with the
// resource's size and every text must find its zero byte inside the resource, so a
// damaged or hostile archive cannot make the program read past the bytes it was given.
#include "shell/stub_config.h"

#include <cstring>
#include <string>

#include "archive/records.h"
#include "archive/archive_actions.h"
#include "archive/strong_config.h"
#include "archive/walk.h"
#include "platform/kernel/files.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"

namespace {

constexpr std::size_t kTitleOffsetAt = 4;
constexpr std::size_t kMessageOffsetAt = 6;
constexpr std::size_t kCommandOffsetAt = 8;
constexpr std::size_t kMaxOffset = 0xFFFF;

std::uint16_t U16At(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

void PutU16(std::uint8_t* bytes, std::size_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// The text whose offset is stored at offsetAt, or null unless it begins inside the
// resource and its zero byte comes before the resource ends.
const char* TextAt(const std::uint8_t* resource, std::size_t size, std::size_t offsetAt) {
  const std::size_t offset = U16At(resource + offsetAt);
  if (offset >= size) return nullptr;
  if (std::memchr(resource + offset, 0, size - offset) == nullptr) return nullptr;
  return reinterpret_cast<const char*>(resource + offset);
}

// The installer's word from the extension just after the command's zero byte, when the
// extension lies whole inside the resource and starts with its magic; else 0.
InstallerFlags InstallerWordAfter(const std::uint8_t* resource, std::size_t size, const char* command) {
  const std::size_t at = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(command) - resource) +
                         std::strlen(command) + 1;
  if (size - at < kInstallerExtensionSize) return 0;
  if (std::memcmp(resource + at, kInstallerMagic, sizeof kInstallerMagic) != 0) return 0;
  return U16At(resource + at + sizeof kInstallerMagic);
}

bool HoldsZeroByte(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::size_t PutText(std::uint8_t* out, std::size_t at, std::string_view text) {
  if (!text.empty()) std::memcpy(out + at, text.data(), text.size());
  out[at + text.size()] = 0;
  return at + text.size() + 1;
}

}  // namespace

StatusCode DecodeStubConfig(const std::uint8_t* resource, std::size_t size, StubConfig& config) {
  if (resource == nullptr || size < kStubConfigHeaderSize) return BadArchive;
  const char* title = TextAt(resource, size, kTitleOffsetAt);
  const char* message = TextAt(resource, size, kMessageOffsetAt);
  const char* command = TextAt(resource, size, kCommandOffsetAt);
  if (title == nullptr || message == nullptr || command == nullptr) return BadArchive;

  config.storedFlags = U16At(resource);
  config.flags = config.storedFlags & kMeaningfulStubFlags;
  config.title = title;
  config.message = message;
  config.command = command;
  config.installer = InstallerWordAfter(resource, size, command);
  return Ok;
}

void DigestStubConfig(const StubConfig& config, std::uint8_t digest[32]) {
  DigestConfiguration({config.storedFlags, config.title, config.message, config.command, config.installer}, digest);
}

std::size_t EncodedStubConfigSize(const StubConfigContent& content) {
  return kStubConfigHeaderSize + content.title.size() + 1 + content.message.size() + 1 + content.command.size() + 1 +
         (content.installer != 0 ? kInstallerExtensionSize : 0) + kStubConfigPadding;
}

StatusCode EncodeStubConfig(const StubConfigContent& content, std::uint8_t* out, std::size_t capacity,
                            std::size_t& size) {
  if (HoldsZeroByte(content.title) || HoldsZeroByte(content.message) || HoldsZeroByte(content.command)) {
    return BadArchive;
  }
  const std::size_t needed = EncodedStubConfigSize(content);
  const std::size_t extension = content.installer != 0 ? kInstallerExtensionSize : 0;
  const std::size_t commandOffset = needed - kStubConfigPadding - extension - content.command.size() - 1;
  if (needed > capacity || commandOffset > kMaxOffset) return BadArchive;

  const std::size_t titleOffset = kStubConfigHeaderSize;
  const std::size_t messageOffset = titleOffset + content.title.size() + 1;
  PutU16(out, content.flags);
  PutU16(out + 2, 0);
  PutU16(out + kTitleOffsetAt, titleOffset);
  PutU16(out + kMessageOffsetAt, messageOffset);
  PutU16(out + kCommandOffsetAt, commandOffset);
  PutText(out, titleOffset, content.title);
  PutText(out, messageOffset, content.message);
  std::size_t end = PutText(out, commandOffset, content.command);
  if (content.installer != 0) {
    std::memcpy(out + end, kInstallerMagic, sizeof kInstallerMagic);
    PutU16(out + end + 4, content.installer);
    PutU16(out + end + 6, 0);
    end += kInstallerExtensionSize;
  }
  std::memset(out + end, 0, kStubConfigPadding);
  size = needed;
  return Ok;
}

// --- The slot in a program's file ---------------------------------------------------
//
// The file is read forwards in blocks. Each block starts with the last
// kConfigSlotMarkerSize - 1 bytes of the one before: a marker that began there could
// not be whole in the earlier block, so every marker is counted once, in the block
// where it ends.

namespace {

constexpr win::UINT kScanBlockSize = 32768;
constexpr std::size_t kCarry = resources::kConfigSlotMarkerSize - 1;
constexpr std::uint64_t kWholeFile = ~std::uint64_t{0};

// The bytes to search: the image in front of the archive, since a stored file may be
// a stub itself and hold a slot of its own. A file without a readable archive is
// searched whole.
std::uint64_t ImageEnd() {
  ArchiveSummary summary;
  if (SummarizeArchive(summary) != Ok) return kWholeFile;
  return summary.imageEnd;
}

struct ScanResult {
  std::size_t count = 0;
  std::uint64_t first = 0;
};

StatusCode ScanBlocks(win::HFILE file, std::uint64_t limit, std::uint8_t* block, ScanResult& found) {
  std::uint64_t position = 0;  // of the byte after the block's contents
  std::size_t carried = 0;
  while (position < limit && found.count <= 1) {
    const std::uint64_t room = kScanBlockSize - carried;
    const auto want = static_cast<win::UINT>(limit - position < room ? limit - position : room);
    const int read = win::_lread(file, block + carried, want);
    if (read == win::HFILE_ERROR) return BadArchive;
    if (read == 0) break;
    const std::size_t filled = carried + static_cast<std::size_t>(read);
    position += static_cast<std::size_t>(read);

    const resources::MarkerCount markers = resources::CountConfigSlotMarkers(block, filled);
    if (markers.count > 0 && found.count == 0) found.first = position - filled + markers.first;
    found.count += markers.count;

    carried = filled < kCarry ? filled : kCarry;
    std::memmove(block, block + filled - carried, carried);
  }
  return Ok;
}

// Says why the configuration could not be read, when the caller asks; always 126.
StatusCode Refuse(std::string* problem, const std::string& why) {
  if (problem != nullptr) *problem = why;
  return BadArchive;
}

StatusCode FindMarkerInFile(win::HFILE file, std::uint64_t limit, bool bounded, std::uint64_t& markerAt,
                            std::string* problem) {
  const win::HGLOBAL handle = win::GlobalAlloc(win::GHND, kScanBlockSize);
  if (handle == nullptr) return NoMemory;
  auto* block = static_cast<std::uint8_t*>(win::GlobalLock(handle));
  ScanResult found;
  const StatusCode status = ScanBlocks(file, limit, block, found);
  win::GlobalUnlock(handle);
  win::GlobalFree(handle);
  if (status != Ok) return Refuse(problem, "the file cannot be read");
  // When the file holds an archive, the slot must lie whole in the image before it: an
  // archive that begins in front of the slot's end is refused by every mode alike.
  if (found.count == 0 && bounded) {
    return Refuse(problem, "no configuration slot lies before the archive, which begins at byte " + std::to_string(limit));
  }
  if (found.count == 0) return Refuse(problem, "the file holds no configuration slot");
  if (found.count > 1) return Refuse(problem, "the file holds more than one configuration slot");
  if (bounded && limit - found.first < resources::kConfigSlotSize) {
    return Refuse(problem, "the archive begins at byte " + std::to_string(limit) + ", inside the configuration slot");
  }
  markerAt = found.first;
  return Ok;
}

StatusCode ReadSlotAt(win::HFILE file, std::uint64_t markerAt, std::uint8_t* slot) {
  if (markerAt > 0x7FFFFFFF) return BadArchive;
  if (win::_llseek(file, static_cast<win::LONG>(markerAt), win::FILE_BEGIN) == win::HFILE_ERROR) return BadArchive;
  if (ReadFileExact(file, slot, resources::kConfigSlotSize) != Ok) return BadArchive;
  return Ok;
}

StatusCode ReadSlotOfFile(win::HFILE file, std::uint64_t limit, bool bounded, StubConfigCopy& copy,
                          std::string* problem) {
  std::uint64_t markerAt = 0;
  if (StatusCode status = FindMarkerInFile(file, limit, bounded, markerAt, problem)) return status;
  const std::uint8_t* resource = nullptr;
  std::size_t size = 0;
  if (ReadSlotAt(file, markerAt, copy.slot) != Ok || !resources::SlotResource(copy.slot, sizeof copy.slot, resource, size)) {
    return Refuse(problem, "the configuration slot is damaged");
  }
  if (DecodeStubConfig(resource, size, copy.config) != Ok) return Refuse(problem, "the configuration is damaged");
  return Ok;
}

// The scan never reads past the size the file had when it was opened: a device such
// as /dev/zero (size 0) or a file that grows meanwhile would keep it reading forever.
std::uint64_t SizeOf(win::HFILE file) {
  const win::LONG size = win::_llseek(file, 0, win::FILE_END);
  const bool rewound = win::_llseek(file, 0, win::FILE_BEGIN) == 0;
  return size == win::HFILE_ERROR || !rewound ? 0 : static_cast<std::uint64_t>(size);
}

}  // namespace

StatusCode ReadProgramFileConfig(StubConfigCopy& copy, std::string* problem) {
  const std::uint64_t imageEnd = ImageEnd();
  char path[260];
  win::GetModuleFileName(win::ProgramInstance(), path, sizeof path);
  const win::HFILE file = win::_lopen(path, win::OF_READ);
  if (file == win::HFILE_ERROR) return Refuse(problem, "the file cannot be opened");
  const std::uint64_t size = SizeOf(file);
  const bool bounded = imageEnd < size;
  const StatusCode status = ReadSlotOfFile(file, bounded ? imageEnd : size, bounded, copy, problem);
  win::_lclose(file);
  return status;
}
