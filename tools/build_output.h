// What varkstone-build says: its failures and usage errors, one line each, and its help.
#pragma once

#include <string>
#include <string_view>

namespace build {

inline constexpr const char* kProgram = "varkstone-build";

// text as the builder shows it: every character that would act on a terminal (an ESC
// sequence, a line break, the C1 controls) written as \xNN, as the stub writes them.
// A name may hold any byte but '/' and zero, and is shown, never obeyed.
std::string Shown(std::string_view text);

// Says line on stderr after the program's name, shown as above.
void Say(const std::string& line);

// Says message as Say does; always false.
bool Fail(const std::string& message);
// Says a usage error, with where to learn more; always false.
bool UsageError(const std::string& message);

// Says on stderr that the archive just made has the legacy encryption, and which option
// gives the strong one: the default format stays the system's own, and its maker should know.
void NoteLegacyEncryption(const char* output);

// Writes the help of --help to the standard output, with the stubs present for --for.
void PrintHelp();

}  // namespace build
