// What goes into the archive, each checked before anything is written: the entry's name,
// the password, and the stub with the configuration the options ask for.
#pragma once

#include <string>

#include "tools/build_files.h"
#include "tools/build_options.h"

namespace build {

// The stub to copy: --stub, the one --for names, or the builder's own.
std::string StubPath(const Options& options);

// Sets the entry's name, FILE's base name unless --name gives one; false, once said,
// when no archive could store it.
bool CheckName(Options& options);

// Takes the password for an encrypted entry from its source; false, once said, when
// there is none or no one could type it into the archive's password box.
bool TakePassword(Options& options);

// The stub's bytes with the configuration that the options ask for.
bool PrepareStub(Options& options, Bytes& stub);

}  // namespace build
