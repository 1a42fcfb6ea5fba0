// Writing the archive: to a temporary file beside the output, renamed into place only
// when complete, so that a failed or interrupted build leaves nothing behind.
#pragma once

#include "tools/build_files.h"
#include "tools/build_options.h"

namespace build {

// Only a regular file is replaced: renaming over a device or FIFO (as root, -o
// /dev/null) would put the archive in the system's place. Renaming the finished
// archive over FILE or the stub would lose it.
bool CheckOutput(const Options& options);

// Writes the archive of the stub and FILE's entry to OUTPUT; false, once said, when it
// could not be made whole. A file that changed while it was read (its size, or, when it
// was rewritten in place, its times) is refused rather than stored torn. afterRead is
// told of each file read (build_files.h).
bool Build(const Options& options, const Bytes& stub, const ContentRead& afterRead = nullptr);

}  // namespace build
