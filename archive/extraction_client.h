// What extraction asks of the front end that runs it: one table of operations, filled by the dialogs and
// by the command line, so that the archive never reaches up to either of them.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "platform/kernel/types.h"

// A person's answer to whether an existing file may be replaced.
enum class OverwriteAnswer : std::uint8_t {
  Replace,     // this file
  Keep,        // this file stays as it is
  ReplaceAll,  // this file and every later one of the run, asking no more
  KeepAll,     // this file and every later one stay as they are, asking no more
};

struct ExtractionClient {
  // Whether the existing file name (the archive's text) may be replaced. forMany: the
  // file is one of a tree's, so the answers for all the rest may be offered; a single
  // entry's question has only Replace and Keep.
  OverwriteAnswer (*ConfirmOverwrite)(const char* name, bool forMany) = nullptr;
  // The entry's content is about to be written under name (the "Decrypting" label).
  void (*ShowDecrypting)(const char* name) = nullptr;
  // Opens and closes a progress range of total bytes: the archive's, then the entry's
  // being written inside it.
  void (*PushProgress)(std::uint64_t total) = nullptr;
  void (*PopProgress)() = nullptr;
  // bytes more have arrived on the top range; the front end may let its user interface
  // run. 0 to go on, 125 once the user has confirmed Cancel.
  StatusCode (*AdvanceProgress)(std::uint32_t bytes) = nullptr;
  // The destination the run holds, or HDIR_ERROR when no run holds one.
  win::HDIR (*HeldDestination)() = nullptr;
  // The current directory, opened for one entry when no run holds a destination;
  // HDIR_ERROR when it cannot be opened or named.
  win::HDIR (*OpenCurrentDirectory)() = nullptr;
  // A strong archive's key is about to be derived from the password: the one wait of
  // the run that shows no progress (Argon2id, a tenth of a second to seconds).
  void (*ShowCheckingPassword)() = nullptr;
  // The digest (strong_config.h) of the configuration the front acts on: its flags, texts
  // and command. False when it has none, and a strong archive is then not extracted.
  bool (*DigestConfiguration)(std::uint8_t digest[32]) = nullptr;
  // Whether a tree's entries get the owners its catalogue records (--same-owner); none
  // means they stay the extracting user's.
  bool (*SameOwner)() = nullptr;
};

// Makes client the one that every extraction from now on asks; null for none. Without
// a client, nothing is replaced, nothing shown, and no directory found to write in:
// an entry's output cannot be created (127); nor is there a configuration, so a strong
// archive is refused (126).
void SetExtractionClient(const ExtractionClient* client);

// The client that extraction asks: the one set, or the one that refuses as above.
const ExtractionClient& TheExtractionClient();

// What a run over many files remembers of the overwrite question: the answer given for
// all the rest, once one is.
struct OverwriteMemory {
  bool answeredForAll = false;
  bool replaceAll = false;
};

// Counts bytes on the client's top range, in steps that AdvanceProgress takes (a file may
// pass 4 GiB): 0, or 125 once the user has confirmed Cancel.
StatusCode AdvanceProgressBy(std::uint64_t bytes);

// Asks the client whether name may be replaced: 0 to replace it, 125 to keep it. many
// is null for a single entry; a tree's run passes its memory, so that an answer for all
// the rest is kept there and asked no more.
StatusCode AskToReplace(const char* name, OverwriteMemory* many);
