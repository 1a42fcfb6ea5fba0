// The same vectors through whichever strong backend a program links: every primitive of
// cipher/strong_primitives.h at the sizes and values the strong format meets, one line
// each. Two backends agree when their reports are the same.
#pragma once

#include <string>

// One line per vector, "what: result in hex".
std::string StrongVectorReport();
