// Laying texts out in character cells.
#include "platform/user/text_layout.h"

#include <algorithm>

namespace win::user {
namespace {

void WrapParagraph(const std::string& paragraph, std::size_t columns, std::vector<std::string>& lines) {
  std::string line;
  std::size_t at = 0;
  while (at < paragraph.size()) {
    const std::size_t wordEnd = std::min(paragraph.find(' ', at), paragraph.size());
    std::string word = paragraph.substr(at, wordEnd - at);
    at = wordEnd < paragraph.size() ? wordEnd + 1 : wordEnd;
    const std::size_t needed = line.empty() ? word.size() : line.size() + 1 + word.size();
    if (needed <= columns) {
      line += (line.empty() ? "" : " ") + word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    while (word.size() > columns) {
      lines.push_back(word.substr(0, columns));
      word.erase(0, columns);
    }
    line = word;
  }
  lines.push_back(line);
}

}  // namespace

std::vector<std::string> WrapText(const std::string& text, int columns) {
  std::vector<std::string> lines;
  const auto width = static_cast<std::size_t>(std::max(columns, 1));
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    WrapParagraph(text.substr(start, end == std::string::npos ? std::string::npos : end - start), width, lines);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string ExpandTabs(const std::string& text, int tabColumns) {
  std::string shown;
  const auto stop = static_cast<std::size_t>(std::max(tabColumns, 1));
  for (char c : text) {
    if (c != '\t') {
      shown += c;
      continue;
    }
    do shown += ' ';
    while (shown.size() % stop != 0);
  }
  return shown;
}

}  // namespace win::user
