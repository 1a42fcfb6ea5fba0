// A command line split into its program and arguments.
#include "platform/kernel/command_split.h"

namespace win {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* text) {
  while (IsBlank(*text)) ++text;
  return text;
}

// The program's word: quotes group, nothing escapes.
const char* ReadProgram(const char* text, std::string& word) {
  bool quoted = false;
  for (; *text != '\0' && (quoted || !IsBlank(*text)); ++text) {
    if (*text == '"') {
      quoted = !quoted;
    } else {
      word.push_back(*text);
    }
  }
  return text;
}

// One argument, by the rules in the header; text is at its first character.
const char* ReadArgument(const char* text, std::string& word) {
  bool quoted = false;
  while (*text != '\0' && (quoted || !IsBlank(*text))) {
    if (*text == '\\') {
      std::size_t backslashes = 0;
      while (*text == '\\') ++backslashes, ++text;
      if (*text != '"') {
        word.append(backslashes, '\\');
        continue;
      }
      word.append(backslashes / 2, '\\');
      if (backslashes % 2 == 1) {
        word.push_back('"');
        ++text;
      }
      continue;  // an even count leaves the quote to group, below
    }
    if (*text == '"') {
      if (quoted && text[1] == '"') {
        word.push_back('"');
        text += 2;
        continue;
      }
      quoted = !quoted;
      ++text;
      continue;
    }
    word.push_back(*text++);
  }
  return text;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const char* commandLine) {
  std::vector<std::string> words;
  if (commandLine == nullptr) return words;
  const char* text = SkipBlanks(commandLine);
  if (*text == '\0') return words;
  words.emplace_back();
  text = SkipBlanks(ReadProgram(text, words.back()));
  while (*text != '\0') {
    words.emplace_back();
    text = SkipBlanks(ReadArgument(text, words.back()));
  }
  return words;
}

}  // namespace win
