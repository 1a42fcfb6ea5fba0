// What varkstone-build says: its failures and usage errors, one line each, and its help.
#pragma once

#include <string>

namespace build {

inline constexpr const char* kProgram = "varkstone-build";

// Says message, after the program's name, on stderr; always false.
bool Fail(const std::string& message);
// Says a usage error, with where to learn more; always false.
bool UsageError(const std::string& message);

// Says on stderr that the archive just made has the legacy encryption, and which option
// gives the strong one: the default format stays the system's own, and its maker should know.
void NoteLegacyEncryption(const char* output);

// Writes the help of --help to the standard output, with the stubs present for --for.
void PrintHelp();

}  // namespace build
