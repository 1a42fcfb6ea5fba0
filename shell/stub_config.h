// The stub's configuration (StubConfig, RCDATA 50): its flags and texts, read within bounds, and written for the builder.
//
// Layout, little-endian, offsets from the resource's first byte:
//    0  2  flags (StubFlags)
//    2  2  reserved, 0; never read
//    4  2  offset of the title        (the main dialog's caption)
//    6  2  offset of the message      (the main dialog's text; may hold CR LF line breaks)
//    8  2  offset of the command line (started when RunCommand is set)
//   10     the three texts, each with its zero byte, then zero padding
//
// An installer's configuration has an extension right after the command's zero byte,
// where other configurations have their padding and nothing is ever read:
//    0  4  magic "vins"
//    4  2  the installer's word (InstallerFlags)
//    6  2  reserved, 0
// A configuration without it, or whose flags word has bits nobody defined, is no
// installer, and a reader that knows nothing of it extracts as the flags say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/status.h"
#include "resources/config_slot.h"

using StubFlags = std::uint16_t;

inline constexpr StubFlags DefaultToTemp = 0x0001;      // the destination starts at TEMP, else the Windows directory
inline constexpr StubFlags NoOverwritePrompt = 0x0002;  // an existing output file is replaced without asking
inline constexpr StubFlags FixedDestination = 0x0004;   // the destination field is read-only, Browse hidden
inline constexpr StubFlags ShowContents = 0x0008;       // the Contents button is shown
inline constexpr StubFlags RunCommand = 0x0010;         // the command line is started after a good extraction
inline constexpr StubFlags AutoStart = 0x0020;          // the main dialog presses Start itself

// Only these bits mean anything; every other bit of the stored word is ignored.
inline constexpr StubFlags kMeaningfulStubFlags = 0x003F;

using InstallerFlags = std::uint16_t;

inline constexpr InstallerFlags RunAsInstaller = 0x0001;  // extract into a new private directory, run the command there, remove it
inline constexpr InstallerFlags KeepByDefault = 0x0002;   // the private directory stays afterwards, as the stub's --keep asks

inline constexpr std::size_t kInstallerExtensionSize = 8;
inline constexpr std::uint8_t kInstallerMagic[4] = {'v', 'i', 'n', 's'};

struct StubFlagName {
  StubFlags bit;
  const char* name;
};
inline constexpr StubFlagName kStubFlagNames[] = {
    {DefaultToTemp, "DefaultToTemp"}, {NoOverwritePrompt, "NoOverwritePrompt"}, {FixedDestination, "FixedDestination"},
    {ShowContents, "ShowContents"},   {RunCommand, "RunCommand"},               {AutoStart, "AutoStart"},
};

inline constexpr std::size_t kStubConfigHeaderSize = 10;
inline constexpr std::size_t kStubConfigPadding = 4;  // zeros after the texts, as the shipped resource has

// A configuration as read. The texts point into the resource it was read from, each
// zero-terminated inside it, and live as long as those bytes do.
struct StubConfig {
  StubFlags flags = 0;        // the meaningful bits only: what every test of a flag uses
  StubFlags storedFlags = 0;  // the word as stored, other bits included
  const char* title = "";
  const char* message = "";
  const char* command = "";
  InstallerFlags installer = 0;  // the extension's word, 0 without one
};

// Reads size bytes of resource without ever touching a byte past them. 126
// (BadArchive), and config unchanged, when the resource is shorter than its header,
// an offset is not inside it, or a text has no zero byte before its end.
StatusCode DecodeStubConfig(const std::uint8_t* resource, std::size_t size, StubConfig& config);

// The digest of what config makes the stub do (archive/strong_config.h), which a strong
// archive's key record holds of the configuration it was made with.
void DigestStubConfig(const StubConfig& config, std::uint8_t digest[32]);

// What the builder stores.
struct StubConfigContent {
  StubFlags flags = 0;
  std::string_view title;
  std::string_view message;
  std::string_view command;
  InstallerFlags installer = 0;  // 0: no extension
};

// The bytes that content takes: header, three texts with their zero bytes, the
// installer's extension when it has a word, padding.
std::size_t EncodedStubConfigSize(const StubConfigContent& content);

// Writes content into out: 0, with size set, or 126 (BadArchive) when it would make a
// resource the reader refuses or misreads (a text holding a zero byte) or it does not
// fit in capacity bytes (or in 16-bit offsets). out is unchanged on failure.
StatusCode EncodeStubConfig(const StubConfigContent& content, std::uint8_t* out, std::size_t capacity,
                            std::size_t& size);

// A configuration read from a program's file, with the slot's bytes it points into.
// The slot is cleared by the constructor rather than by an initialiser: with the texts'
// pointers beside it, the compiler would keep a whole cleared copy in the stub's data
// for every function that makes one, to copy from.
struct StubConfigCopy {
  StubConfigCopy() { std::memset(slot, 0, sizeof slot); }
  std::uint8_t slot[resources::kConfigSlotSize];
  StubConfig config;
};

// Reads the configuration from the program's own file (GetModuleFileName): the one
// marked slot in the part of the file before its archive (the whole file when it has
// none), decoded as above. 126 (BadArchive) when the file cannot be read, holds no
// slot or more than one, the archive begins before the slot's end, or the slot or its
// configuration is damaged; problem (when given) then says which.
StatusCode ReadProgramFileConfig(StubConfigCopy& copy, std::string* problem = nullptr);
