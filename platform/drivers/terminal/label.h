// Labels with a mnemonic: the text as shown, without its &, and where the marked letter lands.
#pragma once

#include <string>
#include <vector>

namespace win::terminal {

// The text as shown ("&&" is one &, a single & is left out) and the index in it of
// the letter after the first single & (-1: none).
struct ShownLabel {
  std::string text;
  int mnemonic = -1;
};
ShownLabel ShowLabel(const std::string& text);

// Where the mnemonic letter of the label falls in lines, the label's shown text as the
// window system cut it (only blanks and line breaks are dropped between lines).
struct CellPlace {
  int line = -1;
  int column = -1;
};
CellPlace PlaceMnemonic(const ShownLabel& label, const std::vector<std::string>& lines);

}  // namespace win::terminal
