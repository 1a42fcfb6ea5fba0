// Extracting and checking an archive of many entries, each file as a single entry is.
//
// Both begin the same way: the whole catalogue checked (tree_walk.h), then the
// password tried once, on the first file's key-check block, before anything is made.
// A later file whose key-check block then disagrees is damage (126), never a second
// question. A strong archive's password is checked against its key record instead
// (Argon2id, paid once here), and the key then authenticates the catalogue before
// anything is made; each file opens under its own subkey, and a chunk that fails is
// damage (38). The extraction makes the tree below the run's destination one component
// at a time through held directories (tree_creation.h), never through a link; a file
// goes through its own temporary file, as a single entry does, wherever a name may
// already stand, and straight under its own name in a directory this run made (open to
// its owner alone until it is given its mode, so nobody else's file can be there); it
// gets its mode
// and time once its content is in; a directory it made gets them when everything
// below it is written. A file that replaces one reaches the disk before its rename, as
// a single entry does; new files are flushed together, with one flush of the file
// system once the run ends, since a flush each would cost more than the extraction
// itself. Success is said only after that flush. With more than one thread, the small
// files are opened, inflated and checked on workers a round at a time
// (tree_extract_workers.h), and everything is still made, or judged, in tree order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/tree_selection.h"
#include "common/status.h"
#include "platform/kernel/types.h"

// How far a run over a tree came.
struct TreeRunReport {
  std::uint32_t files = 0;      // files of the archive
  std::uint32_t filesDone = 0;  // files extracted (or checked) whole
  std::uint64_t bytesDone = 0;  // their content
  std::uint32_t filesKept = 0;  // files that stood at their names and were kept as they were
  std::vector<std::string> damaged;  // the check's damaged files, in tree order
  std::string entry;            // the entry the run stopped at, when it stopped at one
  std::string problem;          // why the catalogue was refused, when it was
  std::string reason;           // the system's reason that entry could not be made, when that stopped it
  // Symbolic links this host does not make (Windows), left out of the extraction.
  std::vector<std::string> linksLeftOut;
};

// The extraction into the run's destination (extraction_client.h) from the open
// archive. A file that stands at its name already is asked about, with answers for all
// the rest offered; one kept is counted and the run goes on. 0, or the first failure (86 for a wrong password; 125 on Cancel, the files
// completed so far kept and the one being written removed; 127 when a directory
// cannot be made, held open or given its mode and time, or something that is no
// directory stands in a directory's place). After a failure the directories the run
// made are taken back where they are empty; those it found stay whatever they hold.
// The report names the entry the run stopped at (a directory whose mode or time could
// not be given is named itself) and, where the system refused it, the system's reason
// (a tree too deep for the handles this process may hold: "Too many open files").
// A symbolic link is made as a link holding its target's text, which nothing after
// follows (no entry lies below one: the catalogue's check sees to that); a hard link
// names again the file this run made for the entry it points to, or is a copy of that
// entry's content where the file system refuses the link; a sparse file gets its data
// ranges written and its holes left unwritten.
//
// With a selection, only the entries it takes are made, and the directories above them
// as they are needed (tree_selection.h).
StatusCode ExtractTree(win::HFILE file, const char* password, TreeRunReport& report,
                       TreeSelection* selection = nullptr);

// Reads every file's whole content as the extraction would, writing nothing, and goes
// on past a damaged one: every damaged file is named in the report, and the status is
// the first one's. Cancel, a lack of memory or a catalogue refused end it at once.
StatusCode CheckTreeContents(win::HFILE file, const char* password, TreeRunReport& report);
