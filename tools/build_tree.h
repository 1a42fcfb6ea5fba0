// Writing an archive of many entries: each file's payload in tree order, then the catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/archive_writer.h"
#include "tools/build_files.h"
#include "tools/build_options.h"

namespace build {

// Whether the paths make a tree rather than a single entry: more than one of them, or
// a directory. One regular file keeps the single entry's layout, byte for byte.
// A strong archive is always a tree, even of one file.
bool MakesTree(const Options& options);

// Whether the paths are one, and not a directory: what a single entry holds, and what
// --name may rename.
bool IsOneFile(const Options& options);

// Appends the tree of the paths to output, after the stub already written there, and
// tells the bytes of the files' content. A strong archive authenticates configDigest,
// the digest of that stub's configuration (config_writer.h). An empty text on success,
// else the one line that says what stopped it; the output is then incomplete and must
// be discarded. afterRead is told of each file read (build_files.h). bitsDropped gets the
// paths of the files whose set-id or sticky bits were left out, which no archive stores.
// progress, when given, is told the bytes of content written so far, on the calling thread.
std::string WriteTree(const Options& options, const std::uint8_t configDigest[32], int output,
                      const ContentRead& afterRead, std::uint64_t& contentSize, std::vector<std::string>& bitsDropped,
                      const ContentProgress& progress = nullptr);

// The bytes of content the paths hold, as the tree's writing would count them (a hard
// link's once): what a progress line runs to. False when the paths cannot be collected
// (the writing then says why).
bool TreeContentSize(const Options& options, std::uint64_t& total);

}  // namespace build
