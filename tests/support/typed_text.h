// Text outside ASCII as a person types it, the same in every front: a password and a destination.
//
// Every front hands the program what was typed as UTF-8. An archive made on this host
// digested its password's UTF-8 bytes; one made on Windows digested the Windows-1252
// bytes of the same characters, and opens with the same typing all the same. (The
// names are in lower case: xdotool types a capital it has no key for as its small letter,
// in every X client.)
#pragma once

#include <string>
#include <vector>

#include "tests/support/scratch.h"

struct TypedTextCase {
  const char* name;
  Bytes archivePassword;     // the bytes the builder was given: the first line of its password file
  std::string typed;         // the password as the person types it
  std::string destination;   // the directory the person types, below the test's own
};

inline std::vector<TypedTextCase> TypedTextCases() {
  return {
      {"Utf8Archive", Bytes{'p', 0xC3, 0xA4, 's', 's', '\n'}, "päss", "über-café"},
      {"Windows1252Archive", Bytes{'p', 0xE4, 's', 's', '\n'}, "päss", "œuvre–été"},
  };
}
