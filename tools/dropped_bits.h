// The mode bits that no archive stores, and the builder's one line about the files it
// dropped them from: a single file and a tree's files alike.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// An archive keeps a file's permission bits only: a set-user-id, set-group-id or sticky
// bit, given back by whoever extracts it, would hand their rights to the file's content.
constexpr bool HasBitsNeverStored(mode_t mode) { return (mode & 07000) != 0; }

// The note that names the files whose set-id or sticky bits were left out, in one line
// without its line break; empty when there are none.
std::string DroppedBitsLine(const std::vector<std::string>& paths);
