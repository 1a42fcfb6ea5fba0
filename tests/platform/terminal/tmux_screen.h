// A terminal for the stub in tests: a tmux pane on a private server, read back cell by cell.
//
// The pane runs the command through sh, then prints "[exit N]" and the terminal's
// modes (stty -a), and stays open, so a test can see what the stub left behind.
// capture-pane -e gives each line with its SGR sequences; Screen reads those into
// cells with their colours and attributes, so tests can ask how a text is shown.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"

struct Cell {
  char character = ' ';  // '?' for a character beyond ASCII, which glyph holds
  std::string glyph;     // the UTF-8 of a character beyond ASCII
  int foreground = -1;   // 0-7, 8-255 of the 256 colours, -1 for the default
  int background = -1;
  bool bold = false;
  bool dim = false;
  bool underline = false;
  bool reverse = false;
  std::string Shown() const { return glyph.empty() ? std::string(1, character) : glyph; }
  // What a person sees of the cell's look.
  bool LooksLike(const Cell& other) const {
    return foreground == other.foreground && background == other.background && bold == other.bold &&
           dim == other.dim && underline == other.underline && reverse == other.reverse;
  }
};

// The screen as capture-pane -e shows it.
class Screen {
 public:
  explicit Screen(const std::string& styled) {
    std::istringstream lines(styled);
    std::string line;
    while (std::getline(lines, line)) rows_.push_back(ReadLine(line));
  }
  std::string Text() const {
    std::string text;
    for (const auto& row : rows_) {
      for (const Cell& cell : row) text += cell.Shown();
      text += '\n';
    }
    return text;
  }
  bool Shows(const std::string& text) const { return Text().find(text) != std::string::npos; }
  // The first cell of the first place where the text is shown; false when it is not.
  bool Find(const std::string& text, int& row, int& column) const {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      std::string line;
      std::vector<int> columnAt;  // the cell of each byte of line
      for (std::size_t c = 0; c < rows_[r].size(); ++c) {
        const std::string shown = rows_[r][c].Shown();
        line += shown;
        columnAt.insert(columnAt.end(), shown.size(), static_cast<int>(c));
      }
      const auto at = line.find(text);
      if (at != std::string::npos) {
        row = static_cast<int>(r);
        column = columnAt[at];
        return true;
      }
    }
    return false;
  }
  Cell At(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
    const auto& cells = rows_[static_cast<std::size_t>(row)];
    return column >= 0 && column < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(column)] : Cell{};
  }
  // The cell of the character at index in the first place where text is shown.
  Cell CellOf(const std::string& text, std::size_t index = 0) const {
    int row = 0;
    int column = 0;
    if (!Find(text, row, column)) return {};
    return At(row, column + static_cast<int>(index));
  }
  int Rows() const { return static_cast<int>(rows_.size()); }

 private:
  static void Apply(const std::vector<int>& codes, Cell& pen) {
    if (codes.empty()) pen = Cell{};
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const int code = codes[i];
      // 38;5;n and 48;5;n: one of the 256 colours.
      if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
        (code == 38 ? pen.foreground : pen.background) = codes[i + 2];
        i += 2;
        continue;
      }
      if (code == 0) pen = Cell{};
      if (code == 1) pen.bold = true;
      if (code == 2) pen.dim = true;
      if (code == 22) pen.dim = false;
      if (code == 4) pen.underline = true;
      if (code == 7) pen.reverse = true;
      if (code == 22) pen.bold = false;
      if (code == 24) pen.underline = false;
      if (code == 27) pen.reverse = false;
      if (code >= 30 && code <= 37) pen.foreground = code - 30;
      if (code == 39) pen.foreground = -1;
      if (code >= 40 && code <= 47) pen.background = code - 40;
      if (code == 49) pen.background = -1;
    }
  }
  static std::vector<Cell> ReadLine(const std::string& line) {
    std::vector<Cell> cells;
    Cell pen;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        std::vector<int> codes;
        std::size_t j = i + 2;
        int value = -1;
        for (; j < line.size() && line[j] != 'm'; ++j) {
          if (line[j] == ';') {
            codes.push_back(value < 0 ? 0 : value);
            value = -1;
          } else if (line[j] >= '0' && line[j] <= '9') {
            value = (value < 0 ? 0 : value * 10) + (line[j] - '0');
          }
        }
        if (value >= 0) codes.push_back(value);
        Apply(codes, pen);
        i = j;
      } else if (c == '\x0e' || c == '\x0f' || c == '\r') {
        continue;  // the line-drawing character set switched on and off
      } else {
        Cell cell = pen;
        cell.character = c;
        const auto lead = static_cast<unsigned char>(c);
        if (lead >= 0xC0) {  // a UTF-8 sequence is one cell
          const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
          cell.glyph = line.substr(i, length);
          cell.character = '?';
          i += cell.glyph.size() - 1;
        }
        cells.push_back(cell);
      }
    }
    return cells;
  }
  std::vector<std::vector<Cell>> rows_;
};

inline std::string TmuxProgram() {
  for (const char* path : {"/usr/bin/tmux", "/usr/local/bin/tmux", "/bin/tmux"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class TmuxTerminal {
 public:
  // command: a shell command line; it runs in directory.
  TmuxTerminal(int columns, int rows, const std::string& directory, const std::string& command)
      : socket_("varkstone-" + std::to_string(::getpid()) + "-" + std::to_string(Counter()++)) {
    const std::string script = "trap : INT; cd " + ShellQuoted(directory) + " && " + command +
                               "; echo \"[exit $?]\"; stty -a | tr '\\n' ' '; echo; echo '[modes shown]'; exec sleep 600";
    Tmux({"-f", "/dev/null", "new-session", "-d", "-s", "stub", "-x", std::to_string(columns), "-y", std::to_string(rows), "sh",
          "-c", script});
  }
  ~TmuxTerminal() { Tmux({"kill-server"}); }
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  Screen Capture() const { return Screen(Tmux({"capture-pane", "-p", "-e", "-t", Pane()}).out); }
  // The pane with all of its history above it.
  Screen CaptureWithHistory() const { return Screen(Tmux({"capture-pane", "-p", "-e", "-S", "-", "-t", Pane()}).out); }

  // Waits until the screen meets the condition; the last screen read either way.
  bool WaitUntil(const std::function<bool(const Screen&)>& condition, Screen& screen,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      screen = Capture();
      if (condition(screen)) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  bool WaitFor(const std::string& text, Screen& screen) const {
    return WaitUntil([&](const Screen& shown) { return shown.Shows(text); }, screen);
  }

  // Keys by tmux's names: Enter, Tab, BTab, Escape, Space, BSpace, Left, Home, M-c ...
  void Keys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args = {"send-keys", "-t", Pane()};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
  }
  void Type(const std::string& text) const { Tmux({"send-keys", "-t", Pane(), "-l", text}); }
  // Bytes as the terminal would send them (a mouse report, say).
  void SendBytes(const std::string& bytes) const {
    std::vector<std::string> args = {"send-keys", "-t", Pane(), "-H"};
    for (const unsigned char c : bytes) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", c);
      args.push_back(hex);
    }
    Tmux(args);
  }
  // A click of the first button on the cell, as an xterm reports it (SGR mouse mode).
  void Click(int row, int column) const {
    const std::string place = std::to_string(column + 1) + ";" + std::to_string(row + 1);
    SendBytes("\x1b[<0;" + place + "M");
    SendBytes("\x1b[<0;" + place + "m");
  }
  void Resize(int columns, int rows) const {
    Tmux({"resize-window", "-t", Pane(), "-x", std::to_string(columns), "-y", std::to_string(rows)});
  }
  std::string Format(const std::string& format) const { return Tmux({"display-message", "-p", "-t", Pane(), format}).out; }

  // The process the pane's shell runs: the stub.
  int ProgramPid() const {
    const std::string shell = Format("#{pane_pid}");
    const int shellPid = std::atoi(shell.c_str());
    std::ifstream children("/proc/" + std::to_string(shellPid) + "/task/" + std::to_string(shellPid) + "/children");
    int child = 0;
    children >> child;
    return child;
  }

 private:
  static int& Counter() {
    static int counter = 0;
    return counter;
  }
  std::string Pane() const { return "stub"; }
  ProgramRun Tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"-L", socket_});
    return RunProgram(TmuxProgram(), args, {"TMUX="});
  }
  std::string socket_;
};
