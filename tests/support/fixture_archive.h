// Archives for tests: made with the builder's own writer, with a repeatable "random" source.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/scratch.h"
#include "tools/archive_writer.h"

inline constexpr std::size_t kFixtureStubSize = 4096;

// A stand-in for the stub's image: bytes that hold no archive records.
Bytes FixtureStub(std::size_t size = kFixtureStubSize);

// The entry that options describe for content, appended to stub. skipCount fixes the
// key-check block's first byte (the rest of its filler is a repeatable sequence).
Bytes MakeArchive(const EntryOptions& options, const Bytes& content, const Bytes& stub = FixtureStub(),
                  int skipCount = 17);

// Options for an entry named name: compressed and encrypted with kind 2 unless changed.
EntryOptions FixtureOptions(const std::string& name = "setup.exe", const std::string& password = "secret");

// Points the program's own file at path for one test's lifetime.
class ModuleFileOverride {
 public:
  explicit ModuleFileOverride(const std::string& path);
  ~ModuleFileOverride();
  ModuleFileOverride(const ModuleFileOverride&) = delete;
  ModuleFileOverride& operator=(const ModuleFileOverride&) = delete;
};
