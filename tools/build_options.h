// varkstone-build's options: what they are and how they are read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cipher/password_key.h"
#include "tools/archive_writer.h"
#include "tools/config_writer.h"
#include "tools/signing.h"

namespace build {

// What the arguments ask for.
struct Options {
  const char* stub = nullptr;
  const char* system = nullptr;  // --for: the stub built for that system
  const char* output = nullptr;
  const char* file = nullptr;       // the first PATH
  std::vector<std::string> paths;   // every PATH, in the order given
  bool followLinks = false;         // --follow-links: store what a link points to
  const char* passwordFile = nullptr;
  const char* messageFile = nullptr;
  std::optional<std::string> name;  // FILE's base name unless given
  EntryOptions entry;
  const char* compression = nullptr;  // --compress: "zlib" or "zstd"; else chosen (ChooseCompression)
  std::optional<long> level;          // --level, held to the chosen compression's range
  // Strong unless --legacy or --no-encrypt: XChaCha20-Poly1305 under a key from Argon2id
  // with these limits (--kdf-memory, --kdf-passes).
  bool strong = false;
  Argon2idLimits kdfLimits = kInteractiveArgon2idLimits;
  ConfigChanges config;
  const char* installer = nullptr;       // --installer COMMAND
  std::vector<std::string> flagOptions;  // the individual flag options given, to find conflicts
  bool quiet = false;                    // no summary line, no progress, no note of the legacy encryption
  SigningOptions signing;                // --new-key, --sign and what goes with them
};

// zstd's levels, as its own program offers them (without its --ultra). The default is
// measured in bench/compression.sh.
inline constexpr int kDefaultZstdLevel = 9;
inline constexpr int kLowestZstdLevel = 1;
inline constexpr int kHighestZstdLevel = 19;

// What the options leave to do: build, end at once (--help, --version), or end with a usage error.
enum class Parsed { Run, Exit, Error };

// Reads the arguments into options; Error once the usage error is said.
Parsed ParseOptions(int argc, char** argv, Options& options);

// The Windows stub has no zstd: an archive for it that would be zstd by default is zlib,
// said in one line (unless quiet); one asked for by --compress zstd is a usage error
// (false, once said).
bool ChooseCompressionForStub(Options& options, bool windowsStub);

}  // namespace build
