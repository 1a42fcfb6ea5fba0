// Archives of many entries for tests: each file's payload made by the builder's own
// writer, then the catalogue, after a stand-in stub, with a repeatable "random" source.
#pragma once

#include <string>
#include <vector>

#include "tests/support/fixture_archive.h"

// One entry in tree order: a directory when it is one, else a file of content.
struct FixtureTreeEntry {
  std::string name;
  bool directory = false;
  Bytes content;
  std::uint16_t mode = 0644;
};

// The tree that entries describe, each file compressed and encrypted as options say
// (options.name is not used), appended to stub.
Bytes MakeTreeArchive(const std::vector<FixtureTreeEntry>& entries, const EntryOptions& options,
                      const Bytes& stub = FixtureStub());

// A small tree for the sweeps: two directories, one empty, and three files, the last
// two of more than one copy block.
std::vector<FixtureTreeEntry> SmallFixtureTree();
