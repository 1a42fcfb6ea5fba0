// What the fronts do with an archive, whichever its layout: one entry, or a tree.
//
// Each call opens the program's own file afresh (module.h), looks at its last bytes
// and takes the tree's path (tree_walk.h, tree_extract.h) or the single entry's
// (walk.h with its visitors), so that every front lists, checks and extracts both
// alike. The single entry's path is the one it has always been.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/tree_extract.h"
#include "cipher/password_key.h"
#include "common/status.h"

// The archive as a whole.
struct ArchiveSummary {
  bool tree = false;
  std::uint32_t entries = 0;    // files and directories
  std::uint32_t files = 0;
  std::uint64_t totalSize = 0;  // of the files: the progress bar's whole
  bool encrypted = false;
  std::uint64_t imageEnd = 0;   // where the stub's image ends and the archive begins
  std::uint16_t keyBits = 0;    // as recorded: a legacy key has 40 effective bits whatever it says
  bool strong = false;          // XChaCha20-Poly1305 under an Argon2id key with these limits
  Argon2idLimits kdfLimits;
  // A strong archive's configuration digest (strong_config.h) as its key record says,
  // authenticated only once the password is checked.
  std::uint8_t configDigest[32] = {};
};

// The bytes of a password that every front keeps: the password box's 31 for a legacy
// archive (DES digests no more of what its maker typed), 255 for a strong one.
inline constexpr std::size_t kLegacyPasswordBytes = 31;
inline constexpr std::size_t kStrongPasswordBytes = 255;
constexpr std::size_t PasswordBytesKept(const ArchiveSummary& summary) {
  return summary.strong ? kStrongPasswordBytes : kLegacyPasswordBytes;
}

// The one judgement of an archive's layout and names that every front makes before it
// asks for a password: 0 with the summary filled; otherwise the status the walk or the
// catalogue's check gives (126 no archive, 38, 127 a name that cannot be created, a
// single entry's as a tree's), problem saying why when a name or the catalogue was
// refused (empty when no archive was found).
StatusCode SummarizeArchive(ArchiveSummary& summary, std::string* problem = nullptr);

// One entry as a listing shows it; valid only during the visit.
struct ListedEntry {
  std::string_view name;
  bool directory = false;
  std::uint64_t size = 0;
  std::string_view linkTarget;  // a symbolic link's (a tree's), else empty
  bool hardLink = false;        // another name of a file before it
  std::string_view linkedName;  // a hard link's: that file's name
  bool hasModeAndTime = false;  // a single entry records neither
  std::uint16_t mode = 0;
  std::int64_t modifiedSeconds = 0;
};

using ListedEntryVisitor = void (*)(const ListedEntry& entry, void* context);

// Every entry in the archive's order, after its check (a tree's whole catalogue first,
// a single entry's name; 127 when that cannot be extracted, as SummarizeArchive says).
// With a selection, only the entries it takes (tree_selection.h); a single entry's name
// is judged as a tree's would be.
StatusCode ListArchive(ListedEntryVisitor visitor, void* context, TreeSelection* selection = nullptr);

// Extracts every entry into the run's destination (extraction_client.h); for a single
// entry, the report says 1 file of 1 when it was extracted. A name that cannot be
// extracted is refused (127) before the password is tried, here and in CheckArchive.
// A tree's selection takes only some of its entries (ExtractTree); a single entry is
// the caller's to judge.
StatusCode ExtractArchive(const char* password, TreeRunReport& report, TreeSelection* selection = nullptr);

// Reads every entry's whole content, writing nothing, as the extraction would.
StatusCode CheckArchive(const char* password, TreeRunReport& report);
