// The archive and the command lines of the README's scheduler examples, shared by the tests
// that run them: an archive whose lost password puts its key in part 3 of the 4 parts of
// a small range, so that every run of the search ends in a fraction of a second.
#pragma once

#include <cstdint>
#include <string>

#include "cipher/digest.h"
#include "cipher/key_space.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/process.h"

inline constexpr const char* kLostPassword = "left in a drawer in 1999";
inline constexpr const char* kExampleRange = "0xdacb800000:0xdacc800000";
inline constexpr KeyRange kExampleKeys{0xdacb800000, 0xdacc800000};

// The index of kLostPassword's key: its digest's first eight bytes, reduced.
inline std::uint64_t LostKeyIndex() {
  std::uint8_t digest[kDigestSize];
  const std::string password = kLostPassword;
  PasswordDigest(reinterpret_cast<const std::uint8_t*>(password.data()), static_cast<std::uint16_t>(password.size()),
                 digest);
  return IndexOfKey(digest);
}

// The archive with kLostPassword, over the stub's own image (which its extraction reads).
inline void WriteExampleArchive(const std::string& path, const Bytes& content) {
  WriteFileBytes(path, MakeArchive(FixtureOptions("setup.exe", kLostPassword), content,
                                   ReadFileBytes(ProgramDirectory() + "/varkstone-stub")));
}

// Whether the part-th of parts of the example range holds the key.
inline bool PartHoldsTheKey(std::uint64_t part, std::uint64_t parts) {
  const KeyRange slice = PartOf(kExampleKeys, part, parts);
  return slice.from <= LostKeyIndex() && LostKeyIndex() < slice.to;
}
