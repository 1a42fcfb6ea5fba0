// Labels: leaving out the &, and following the marked letter into the wrapped lines.
#include "platform/drivers/terminal/label.h"

namespace win::terminal {

ShownLabel ShowLabel(const std::string& text) {
  ShownLabel shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      shown.text += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      shown.text += '&';
      ++i;
    } else if (shown.mnemonic < 0 && i + 1 < text.size()) {
      shown.mnemonic = static_cast<int>(shown.text.size());
    }
  }
  return shown;
}

CellPlace PlaceMnemonic(const ShownLabel& label, const std::vector<std::string>& lines) {
  if (label.mnemonic < 0) return {};
  std::size_t at = 0;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    for (std::size_t column = 0; column < lines[line].size(); ++column) {
      // What wrapping dropped before this character is skipped over in the text.
      while (at < label.text.size() && label.text[at] != lines[line][column]) ++at;
      if (at >= label.text.size()) return {};
      if (static_cast<int>(at) == label.mnemonic) return {static_cast<int>(line), static_cast<int>(column)};
      ++at;
    }
  }
  return {};
}

}  // namespace win::terminal
