// Names on Linux: every name the archive's rules allow is one Linux keeps, each apart.
#include "platform/kernel/host_names.h"

namespace win {

const char* HostNameProblem(std::string_view) { return nullptr; }

const char* HostTreeNames::Add(std::string_view) { return nullptr; }

}  // namespace win
