// Extracting the entry to disk: the visitor of the extraction pass.
//
// The entry is written into a new temporary file beside its final name and put in
// place only once the whole of it has arrived, been checked, reached the disk and been
// closed; on any failure the temporary file is deleted and an existing file of the
// entry's name is left exactly as it was. All of it happens in the run's destination,
// held open since Start and given by the extraction client (extraction_client.h), so
// that neither a Browse nor a rename of the destination during the copy can move any
// of it elsewhere.
#pragma once

#include <cstdint>
#include <string>

#include "archive/byte_source.h"
#include "archive/extraction_client.h"
#include "archive/piece_reading.h"
#include "archive/walk.h"
#include "platform/kernel/tree_creation.h"

inline constexpr std::size_t kOutputPathSize = win::kPathSize + 256;

// Room for a temporary name, or for a file's own name where it is written in place.
inline constexpr std::size_t kTemporaryNameSize = 256;

struct OutputFile {
  win::HFILE file = win::HFILE_ERROR;        // the temporary file, open for writing
  win::HDIR directory = win::HDIR_ERROR;     // where both names are: the held destination
  bool ownsDirectory = false;                // held for this entry alone, when no run holds one
  bool replacing = false;                    // something of the entry's name is being replaced
  bool keepsMode = false;                    // a regular file: its permission bits kept, not a link's
  // In a directory private to the run (privateDirectory) a new file is written under its
  // own name from the start (inPlace): no one else's file can stand there, so there is
  // nothing to keep until the content is whole, and putting it in place costs no rename.
  // A name taken there after all, or too long to keep here, goes the usual way.
  bool privateDirectory = false;
  bool inPlace = false;
  char temporaryName[kTemporaryNameSize] = {};  // the name the content is written under
  // Given once the content is in, when the archive records them (an entry of a tree, a
  // single entry whose header keeps them); the mode wins over a replaced file's.
  // Otherwise a new program is made runnable, and a replaced file keeps its old mode.
  const win::FileTimes* modified = nullptr;
  std::uint16_t mode = 0;
  // A new file (not a replacement) is put in place without its own flush: the caller
  // flushes the file system once after many (tree_creation.h FlushFileSystemOf). A
  // replacement is always flushed first, so that no crash can trade the old file for
  // a new one whose content never reached the disk.
  bool flushLater = false;
  // A tree's file: the run's memory of the overwrite question (extraction_client.h). A
  // read-only file there is replaced once the answer is yes, since the archive gives the
  // new one its own mode; a single entry's (null) is refused after the question.
  OverwriteMemory* many = nullptr;
  // The whole content in memory already (a tree's file its workers made whole): written
  // from there, as pieces are, with nothing read from the pipeline but its end.
  const std::uint8_t* content = nullptr;
  // The system's reason when the temporary file could not be made, given its mode or
  // renamed: taken at once, before the cleanup's calls can change it.
  std::string failure;
};

// The visitor (context: the zero-terminated password): opens the entry's content (a
// wrong password ends here with 86, a stored payload of the wrong length with 38,
// before anything is created), creates the output, copies fileSize bytes (none for an
// empty file) with progress, checks that a compressed entry's stream ends right there,
// and puts the file in place, runnable when its content begins as a program does ("#!"
// or an ELF image), or given the mode and time the header keeps (records.h
// ModeAndTimeOf). The status of the first failure, or 0.
StatusCode ExtractEntry(win::HFILE file, const EntryHeader& header, const char* name, void* password);

// The system's reason the last ExtractEntry on this thread could not make, fill or put
// its file in place ("Permission denied"); empty when it succeeded or the system gave none.
const std::string& LastEntryFailure();

// Refuses a name that is not a plain file name (127) or one that is a directory,
// volume label, FIFO, socket or device, or a link to one (127), asks before replacing
// an existing file (125 when refused; a single entry's read-only one is then refused
// with 127), then
// creates the temporary file exclusively under a random name (127 when it cannot be
// created). A regular file replaced lends it its permission bits and, where this user
// belongs to it, its group; never its owner nor a set-id bit. A link replaced lends
// nothing: the new file is made as if nothing had been there. All of it in
// the destination the run holds, else in the current directory held for this entry
// (127 when it cannot be named in full); both come from the extraction client.
StatusCode CreateOutputFile(const char* name, OutputFile& output);

// CreateOutputFile's work in a directory the caller holds: name is one component in
// it, shownName what the overwrite question names. The directory stays the caller's.
StatusCode CreateOutputFileIn(win::HDIR directory, const char* name, const char* shownName, OutputFile& output);

// Everything after the output is created: the content copied (in pieces when the
// entry's index allows, else from top) within a progress range of its own, labelled
// with shownName, checked to its end, and the file completed under name; on failure
// the temporary file is deleted. top is closed.
StatusCode WriteContentTo(const EntryHeader& header, const EntrySource& entry, const char* name,
                          const char* shownName, ByteSource* top, OutputFile& output);

// Gives the completed, closed output its name (written in place, it has it already, and
// is only no longer unfinished): 0, or HFILE_ERROR with the system's reason in failure.
int PutOutputInPlace(const char* name, OutputFile& output);

// Copies size bytes (none for an empty entry) from source to file in blocks of 32768,
// reporting each block to the progress pump. 8 without memory for the buffer, 38 when
// the source delivers nothing while bytes remain, 39 when a write comes up short, 125
// on a confirmed Cancel, or the source's status.
StatusCode CopyToFile(ByteSource* source, win::HFILE file, std::uint64_t size);

// Writes exactly count bytes: 0, or 39 when fewer were written (a full disk; a write
// error included).
StatusCode WriteFileExact(win::HFILE file, const void* buffer, std::uint16_t count);
