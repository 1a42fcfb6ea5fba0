// The stub's command-line options: what they are, how they are read, and the help that describes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace command_line {

enum class Mode { None, List, Check, Info, Extract, Verify, Help, Version };
enum class Choice { Default, Yes, No };  // an option given neither way, or one way

// What the arguments ask for.
struct Options {
  Mode mode = Mode::None;
  const char* archive = nullptr;
  const char* passwordFile = nullptr;
  const char* key = nullptr;      // --key HEX: a key that varkstone-recover found, instead of a password
  const char* keyFile = nullptr;  // --key-file PATH: the same, the first line of PATH
  const char* target = nullptr;  // --target DIR; null with --extract
  Choice overwrite = Choice::Default;  // --yes, --no-overwrite
  Choice exec = Choice::Default;       // --exec, --noexec
  bool quiet = false;
  bool keep = false;  // --keep: an installer's private directory stays afterwards
  bool sameOwner = false;  // --same-owner: a tree's entries get the owners it records, when run as root
  bool requireEncryption = false;  // --require-encryption: an archive that is not encrypted is refused
  bool longListing = false;  // --long with --list
  bool requireSignature = false;  // --require-signature: refuse an archive not signed by a trusted key
  const char* signerKey = nullptr;  // KEY.pub: --key with --verify, or --require-signature=KEY.pub
  // The arguments that are no options: ARCHIVE, when one is named (SeparateArchive),
  // then the names of entries to take (tree_selection.h).
  std::vector<const char*> names;
};

// The exit code when a name given takes no entry of the archive.
inline constexpr int kNameNotFound = 2;

// Whether the first of options.names is the ARCHIVE rather than an entry's name: for a
// mode that takes no names; for the others, when the program's own file carries no
// archive, or when the first names a file that carries one.
bool TakesNames(const Options& options);

// Takes ARCHIVE from the front of options.names when firstIsArchive; false, once the
// usage error is said, when names are left for a mode that takes none.
bool SeparateArchive(Options& options, bool firstIsArchive);

// Reads the arguments into options; false, once the usage error is said, when they are
// not options of ours or do not go together.
bool ParseOptions(int argc, char** argv, Options& options);

// Whether a key (--key or --key-file) takes the place of a password.
bool KeyGiven(const Options& options);

// The eight key bytes of 16 hex digits, and nothing else.
bool ParseKey(const std::string& text, std::uint8_t key[8]);

// Writes the help of --help to the standard output.
void PrintHelp();

}  // namespace command_line
