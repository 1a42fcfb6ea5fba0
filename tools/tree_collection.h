// Collecting the files and directories a person names for an archive of many entries.
//
// Each PATH is stored under its last component ("docs/" as docs, "a/setup.sh" as
// setup.sh), a directory with everything below it. Regular files, directories and
// symbolic links are stored (a link as its target's text, unless links are followed);
// a device, a FIFO or a socket is refused, naming it. A file met again under another
// name (the same device and inode) is a hard link to the entry that first held it. The entries come out in tree order (each
// directory before what it holds, siblings sorted as tree_names.h says), which is the
// order of the catalogue, so nothing has to be sorted afterwards: memory is that of the
// listings of the directories above the entry at hand, not of the whole tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/catalogue_writer.h"

struct CollectedEntry {
  std::string name;  // the entry's name in the archive
  std::string path;  // where the builder reads it from
  bool directory = false;
  bool symbolicLink = false;
  bool hardLink = false;   // another name of the file that was entry number linkedEntry
  std::uint32_t linkedEntry = 0;
  std::string target;      // a symbolic link's, byte for byte
  std::uint16_t mode = 0;  // the permission bits, and a directory's sticky bit
  bool bitsDropped = false;  // a file's set-id or sticky bits, which are never stored
  std::uint64_t size = 0;  // bytes of a file
  TreeTime modified;
  std::uint32_t user = 0;  // the owner, as the system numbers it
  std::uint32_t group = 0;
};

struct CollectOptions {
  bool followLinks = false;  // store what a link points to, instead of refusing it
};

// Called for each entry in tree order: an empty text to go on, a problem to stop with.
using CollectedEntryVisit = std::function<std::string(const CollectedEntry&)>;

// Visits every entry below the paths. An empty text when all were visited, otherwise
// one line saying what stopped the collection and naming the path (or the visit's own
// problem). Refused: a path that cannot be read, a followed link that leads nowhere or
// back into a directory above it, a device, FIFO or socket, a link's target too long
// to store, a name that an archive cannot hold (tree_names.h), two paths stored under
// the same name.
std::string CollectTree(const std::vector<std::string>& paths, const CollectOptions& options,
                        const CollectedEntryVisit& visit);

// The name path is stored under: its last component, or, for "." and "..", the last
// component of the directory they stand for. Empty, with problem set, when there is
// none ("/").
std::string RootNameOf(const std::string& path, std::string& problem);
