// The builder's note about the mode bits it left out.
#include "tools/dropped_bits.h"

std::string DroppedBitsLine(const std::vector<std::string>& paths) {
  if (paths.empty()) return "";
  std::string line = "varkstone-build: set-id and sticky bits are not stored; left out of";
  for (const std::string& path : paths) line += " " + path;
  return line;
}
