// The stubs that varkstone-build copies: its own system's beside it or installed with it,
// and those that --for chooses from.
#pragma once

#include <string>

namespace build {

inline constexpr const char* kOwnStub = "varkstone-stub";

// The file name of the stub for system; empty for a system --for does not know.
std::string StubFileFor(const std::string& system);

// Whether the stub for system reads strong archives: the Windows stub has no strong
// cipher yet, so an archive for it must be legacy (or not encrypted).
bool StubReadsStrong(const std::string& system);

// The systems --for knows, for its usage error.
std::string KnownSystems();

// The stub of that file name beside the builder (the build tree, or a copy of both),
// else in the install's own place for stubs, found from the builder's real location so
// that a moved prefix still works. When neither is there, the one beside is named, so
// the message says where.
std::string DefaultStub(const std::string& file = kOwnStub);

// Lists, for --help, the stubs present for --for and where they are.
void PrintStubsPresent();

}  // namespace build
