// Prints the strong vectors' report of the backend this program links (see strong_vectors.h).
#include <cstdio>

#include "tests/cipher/strong_vectors.h"

int main() {
  const std::string report = StrongVectorReport();
  std::fwrite(report.data(), 1, report.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
