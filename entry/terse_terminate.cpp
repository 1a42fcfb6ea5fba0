// What ends the stub when an exception escapes: abort, without naming the exception.
//
// The runtime's own handler prints the exception's type, and for that carries the C++
// name demangler, some 48 KB of every archive. Nothing of the stub lets an exception
// escape (bad input is a status and a message); should one, the stub ends as abort ends
// it, the temporary files going as on any signal that ends it.
#include <cstdlib>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
