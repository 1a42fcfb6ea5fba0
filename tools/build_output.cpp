// What varkstone-build says.
#include "tools/build_output.h"

#include <cstdio>

#include "platform/kernel/printable.h"
#include "tools/build_stubs.h"

namespace build {
namespace {

// Puts the builder's messages into words: one-line failures, usage errors and the legacy
// encryption note on stderr, and the help on the standard output. A usage error is passed on to
// Fail, so both kinds share one form and one return value. The help is joined from three parts in
// order: the usage line, a fixed text, and a list of stubs looked up on the disk at that moment.
// Nothing here keeps state or ends the program; callers act on the returned false.
void PrintUsage(std::FILE* to) {
  std::fprintf(to, "usage: %s [options] -o OUTPUT PATH...\n", kProgram);
}

}  // namespace

std::string Shown(std::string_view text) { return win::EscapeControls(text, true, false); }

// The whole line is shown so, not only its names: whatever part of it came from outside
// (a path, a name, an option's value, a reason another layer gave) cannot act either.
void Say(const std::string& line) { std::fprintf(stderr, "%s: %s\n", kProgram, Shown(line).c_str()); }

bool Fail(const std::string& message) {
  Say(message);
  return false;
}

void NoteLegacyEncryption(const char* output) {
  Say("note: " + std::string(output) +
      " has the legacy encryption (DES, 40-bit key), which a key search breaks within the hour; without --legacy "
      "it would have strong encryption");
}

// The hint is added before Fail puts the program's name in front: "unknown option" comes out as
// "varkstone-build: unknown option (see --help)". A message should therefore not end in a full
// stop or carry the hint already.
bool UsageError(const std::string& message) { return Fail(message + " (see --help)"); }

void PrintHelp() {
  PrintUsage(stdout);
  std::printf(
      "\nMakes OUTPUT, a self-decrypting archive that holds the PATHs: a copy of the stub\n"
      "program with them appended, compressed and encrypted with a password. Each PATH\n"
      "is a regular file or a directory, taken with everything below it and stored\n"
      "under its last component (docs/ as docs/...). One FILE and no directory,\n"
      "with --legacy or --no-encrypt, makes the archive of a single entry that every\n"
      "stub reads.\n\n"
      "  -o, --output OUTPUT    the archive to write (a regular file, replaced if it exists)\n"
      "  --stub PATH            the stub to copy (default: varkstone-stub beside this program,\n"
      "                         else the one installed with it)\n"
      "  --for SYSTEM           the stub built for SYSTEM instead (linux-x86_64,\n"
      "                         linux-aarch64, windows-x86_64); the stubs present are\n"
      "                         listed below\n"
      "  --name NAME            the name the file is extracted under (default: FILE's base\n"
      "                         name); a plain relative name of at most 254 bytes; only\n"
      "                         with one FILE\n"
      "  --follow-links         store what a symbolic link points to (otherwise a link\n"
      "                         is stored as a link)\n"
      "  --password-file PATH   the password is the first line of PATH; otherwise it comes\n"
      "                         from the environment variable VARKSTONE_PASSWORD, or is asked\n"
      "                         twice on the terminal. At most 255 bytes (31 with\n"
      "                         --legacy), not empty, no zero byte\n"
      "  --no-compress          store FILE without compressing it\n"
      "  --compress zlib|zstd   how files are compressed: zstd (the default) for strong\n"
      "                         archives and trees, zlib for a single entry, --legacy and\n"
      "                         the Windows stub (which reads no zstd)\n"
      "  --level N              compression level: zlib's 0 to 9 (default 8), zstd's 1 to\n"
      "                         19 (default 9); 0 alone chooses zlib\n"
      "  --threads N            compress on N threads, 1 to 1024 (default: every core);\n"
      "                         the archive is the same for any N\n"
      "  -q, --quiet            no progress line, summary line or legacy note on stderr\n\n"
      "Encryption: strong unless --legacy or --no-encrypt is given.\n"
      "  --strong               strong encryption (the default): XChaCha20-Poly1305 under a\n"
      "                         key from the password by Argon2id, every byte\n"
      "                         authenticated, passwords up to 255 bytes; always an archive\n"
      "                         of many entries, which stubs from before it call no archive\n"
      "  --kdf-memory MiB       Argon2id's memory, 64 to 1024 (default 64)\n"
      "  --kdf-passes N         Argon2id's passes, 2 to 16 (default 2)\n"
      "  --legacy               the legacy encryption instead: DES with a 40-bit key, which\n"
      "                         a key search breaks within the hour\n"
      "  --cipher-kind N        with --legacy: the cipher kind recorded in the entry, 1 to\n"
      "                         255 (default 2)\n"
      "  --key-bits N           with --legacy: the key length recorded in the entry\n"
      "                         (default 40); the key always has 40 effective bits\n"
      "  --no-encrypt           no encryption (no password is asked)\n\n"
      "The configuration the archive shows; whatever is not given stays as the stub has it:\n"
      "  --title TEXT           the main dialog's caption\n"
      "  --message TEXT         the text the main dialog shows\n"
      "  --message-file PATH    the message is PATH's bytes, unchanged (CR LF line breaks\n"
      "                         are kept); no zero byte\n"
      "  --command TEXT         the command line started after a good extraction; without\n"
      "                         it (or --run-command) the archive starts no command\n"
      "  --default-to-temp      the destination starts as TEMP, not the current directory\n"
      "  --no-overwrite-prompt  replace an existing file without asking\n"
      "  --fixed-destination    the destination cannot be changed (no Browse)\n"
      "  --show-contents, --hide-contents    the Contents button, or none\n"
      "  --run-command, --no-run-command     start the command after extracting, or not\n"
      "  --auto-start           extraction starts without pressing Start\n"
      "  --installer COMMAND    an installer: it extracts into a new private directory\n"
      "                         under TEMP, runs COMMAND there (split as --command is),\n"
      "                         waits for it, ends with its status and removes the\n"
      "                         directory; not with --command or the destination's and\n"
      "                         command's flags, nor for the Windows stub\n"
      "  --keep                 with --installer: the directory stays afterwards and is\n"
      "                         named, as the stub's --keep asks\n"
      "  --flags N              the whole flag word instead, decimal or 0x hex, 0 to 65535\n"
      "                         (1 default to TEMP, 2 no overwrite prompt, 4 fixed destination,\n"
      "                         8 Contents, 0x10 run command, 0x20 auto start); not with the\n"
      "                         options above\n"
      "Title, message and command together take at most 8175 bytes.\n\n"
      "Signing, with keys in minisign's format (minisign -G makes them too):\n"
      "  --new-key KEYFILE      make a key pair: the secret key KEYFILE, under a password,\n"
      "                         and its public key beside it (KEY.pub for KEY.key, else\n"
      "                         KEYFILE.pub); nothing else is done\n"
      "  --no-key-password      with --new-key: the secret key without a password\n"
      "  --sign KEYFILE         sign the archive with that secret key: a signature record\n"
      "                         covers every byte of the archive, the stub and its\n"
      "                         configuration included\n"
      "  --detached             with --sign: also OUTPUT.minisig, which minisign -V checks\n"
      "  --key-password-file PATH  the key's password is the first line of PATH;\n"
      "                         otherwise it is asked on the terminal\n"
      "  --verify ARCHIVE [--key KEY.pub]  check ARCHIVE's signature against KEY.pub, or\n"
      "                         else the keys of ~/.config/varkstone/trusted.pub, and do\n"
      "                         nothing else: the signer's key id and comment, exit 0;\n"
      "                         or why it is refused, exit 1. A check counts when a\n"
      "                         program you trust makes it, never the archive itself\n\n"
      "  -h, --help, --version\n\n"
      "Files of any size are kept, one of 4 GiB or more as a tree of one file; devices,\n"
      "FIFOs and sockets are refused, and so are two entries of the same name. Modes and\n"
      "times are kept. The output is given execute permission.\n");
  PrintStubsPresent();
}

}  // namespace build
