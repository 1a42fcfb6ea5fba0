// Laying texts out in character cells.
#include "platform/user/internal/text_layout.h"

#include <algorithm>

#include "platform/kernel/utf8.h"

namespace win::user {
namespace {

// Columns count characters (platform/kernel/utf8.h), one cell each.
void WrapParagraph(const std::string& paragraph, std::size_t columns, std::vector<std::string>& lines) {
  std::string line;
  std::size_t lineColumns = 0;
  std::size_t at = 0;
  while (at < paragraph.size()) {
    const std::size_t wordEnd = std::min(paragraph.find(' ', at), paragraph.size());
    std::string word = paragraph.substr(at, wordEnd - at);
    std::size_t wordColumns = utf8::Count(word);
    // Exactly one blank is skipped, so a second one in a row yields an empty word. That keeps
    // double blanks inside a line, while blanks at the start of a line vanish.
    at = wordEnd < paragraph.size() ? wordEnd + 1 : wordEnd;
    const std::size_t needed = line.empty() ? wordColumns : lineColumns + 1 + wordColumns;
    if (needed <= columns) {
      line += (line.empty() ? "" : " ") + word;
      lineColumns = needed;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    // A word wider than a line is cut into full lines. With 4 columns, 10 characters give lines of
    // 4 and 4, and the last 2 stay open for the next word. This ends only because columns is at
    // least 1.
    while (wordColumns > columns) {
      const std::size_t cut = utf8::Advance(word, columns);
      lines.push_back(word.substr(0, cut));
      word.erase(0, cut);
      wordColumns -= columns;
    }
    line = word;
    lineColumns = wordColumns;
  }
  // Pushed even when empty, so an empty paragraph still takes up a line.
  lines.push_back(line);
}

}  // namespace

// Each newline separates two paragraphs, so a text ending in one gets an empty last line.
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
  std::size_t column = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t next = utf8::Next(text, at);
    if (text[at] != '\t') {
      shown.append(text, at, next - at);
      ++column;
    } else {
      // A tab yields at least one blank: with stops every 8, column 3 gets 5 blanks and column 8
      // gets 8.
      do shown += ' ';
      while (++column % stop != 0);
    }
    at = next;
  }
  return shown;
}

}  // namespace win::user
