// The curses session: one screen on a private copy of the terminal, its looks, and the way back.
//
// Colour pairs are numbered foreground * 8 + background over the eight basic colours,
// so a pixel's colour and a look both find their pair without a table of pairs in use.
// Pair 0 (black on black, which we never draw) is the terminal's default colours.
// With 256 colours one pair more, kGreyOnCyan, gives disabled buttons a true grey.
#include "platform/drivers/terminal/screen.h"

#include <curses.h>
#include <langinfo.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace win::terminal {
namespace {

struct Session {
  SCREEN* screen = nullptr;
  FILE* output = nullptr;
  int outputFd = -1;
  bool colours = false;
  bool grey = false;  // kGreyOnCyan is made
  termios saved{};
  bool savedValid = false;
  // What a signal handler writes to leave the screen: prepared while it is safe to.
  char leaveBytes[256] = {};
  std::size_t leaveLength = 0;
};

Session& TheSession() {
  static Session session;
  return session;
}

constexpr short kPairs = 64;
constexpr short kGreyOnCyan = kPairs;
constexpr short kGrey = 244;  // of the 256-colour cube's grey ramp

short PairOf(short foreground, short background) { return static_cast<short>(foreground * 8 + background); }

void MakeColourPairs() {
  for (short foreground = 0; foreground < 8; ++foreground) {
    for (short background = 0; background < 8; ++background) {
      const short pair = PairOf(foreground, background);
      if (pair != 0) init_pair(pair, foreground, background);
    }
  }
}

void AppendCapability(Session& session, const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
  const std::size_t length = std::strlen(value);
  if (session.leaveLength + length >= sizeof session.leaveBytes) return;
  std::memcpy(session.leaveBytes + session.leaveLength, value, length);
  session.leaveLength += length;
}

// The bytes that undo what curses set up: attributes, cursor, keypad, the mouse
// reports and the alternate screen.
void PrepareLeaveBytes(Session& session) {
  AppendCapability(session, "sgr0");
  AppendCapability(session, "cnorm");
  AppendCapability(session, "rmkx");
  const char mouseOff[] = "\033[?1006l\033[?1002l\033[?1000l";
  std::memcpy(session.leaveBytes + session.leaveLength, mouseOff, sizeof mouseOff - 1);
  session.leaveLength += sizeof mouseOff - 1;
  AppendCapability(session, "rmcup");
}

void SetUpInput() {
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(25);
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED, nullptr);
  mouseinterval(0);
}

unsigned long Coloured(short foreground, short background, unsigned long extra = 0) {
  return COLOR_PAIR(PairOf(foreground, background)) | extra;
}

// The default button keeps the black of the other labels (bold black is grey on many
// terminals, which is how they show a disabled button) and is told by its marks.
unsigned long ColourLook(Look look) {
  switch (look) {
    case Look::Desktop: return A_NORMAL;
    case Look::Window: return Coloured(COLOR_BLACK, COLOR_WHITE);
    case Look::Caption: return Coloured(COLOR_WHITE, COLOR_BLUE, A_BOLD);
    case Look::InactiveCaption: return Coloured(COLOR_WHITE, COLOR_BLACK);
    case Look::DisabledText: return Coloured(COLOR_BLACK, COLOR_WHITE, A_DIM);
    case Look::Button:
    case Look::DefaultButton: return Coloured(COLOR_BLACK, COLOR_CYAN);
    case Look::DefaultMarks: return Coloured(COLOR_WHITE, COLOR_CYAN, A_BOLD);
    case Look::FocusedButton: return Coloured(COLOR_WHITE, COLOR_BLUE, A_BOLD);
    case Look::DisabledButton: return Coloured(COLOR_WHITE, COLOR_CYAN, A_DIM);
    case Look::Field: return Coloured(COLOR_WHITE, COLOR_BLACK, A_BOLD);
    case Look::ReadOnlyField: return Coloured(COLOR_CYAN, COLOR_BLACK);
    case Look::Selection: return Coloured(COLOR_BLACK, COLOR_CYAN);
    case Look::SelectedItem: return Coloured(COLOR_BLACK, COLOR_WHITE);
    case Look::ScrollBar: return Coloured(COLOR_CYAN, COLOR_BLACK);
    case Look::ProgressEmpty: return Coloured(COLOR_WHITE, COLOR_BLACK);
    case Look::ProgressFilled: return Coloured(COLOR_WHITE, COLOR_BLUE);
    case Look::QuestionSign: return Coloured(COLOR_WHITE, COLOR_BLUE, A_BOLD);
    case Look::ExclamationSign: return Coloured(COLOR_BLACK, COLOR_YELLOW, A_BOLD);
    case Look::InformationSign: return Coloured(COLOR_WHITE, COLOR_BLUE, A_BOLD);
    case Look::Notice: return A_BOLD;
  }
  return A_NORMAL;
}

// Without colours, the looks that must stand out from the window stand out by video
// attributes alone.
unsigned long MonochromeLook(Look look) {
  switch (look) {
    case Look::Caption: return A_REVERSE | A_BOLD;
    case Look::InactiveCaption: return A_REVERSE;
    case Look::DisabledText: return A_DIM;
    case Look::DefaultButton:
    case Look::DefaultMarks: return A_BOLD;
    case Look::FocusedButton: return A_REVERSE | A_BOLD;
    case Look::DisabledButton: return A_DIM;
    case Look::Field: return A_UNDERLINE;
    case Look::ReadOnlyField: return A_DIM | A_UNDERLINE;
    case Look::Selection: return A_REVERSE;
    case Look::SelectedItem: return A_BOLD | A_UNDERLINE;
    case Look::ProgressFilled: return A_REVERSE;
    case Look::QuestionSign:
    case Look::ExclamationSign:
    case Look::InformationSign: return A_REVERSE | A_BOLD;
    case Look::Notice: return A_BOLD;
    default: return A_NORMAL;
  }
}

// The nearest of the eight basic colours: a channel counts when it is at least half lit.
short BasicColour(COLORREF colour) {
  const bool red = GetRValue(colour) >= 0x60;
  const bool green = GetGValue(colour) >= 0x60;
  const bool blue = GetBValue(colour) >= 0x60;
  return static_cast<short>((red ? COLOR_RED : 0) | (green ? COLOR_GREEN : 0) | (blue ? COLOR_BLUE : 0));
}

bool IsDark(COLORREF colour) {
  return GetRValue(colour) * 3 + GetGValue(colour) * 6 + GetBValue(colour) < 0x60 * 10;
}

// The basic colour for a pixel of a picture: greys short of white are ink, for a grey
// that became the white of the dialog's body would leave a hole in the picture.
short PictureColour(COLORREF colour) {
  const bool grey = GetRValue(colour) == GetGValue(colour) && GetGValue(colour) == GetBValue(colour);
  if (grey) return GetRValue(colour) >= 0xE0 ? COLOR_WHITE : COLOR_BLACK;
  return BasicColour(colour);
}

constexpr wchar_t kUpperHalf = L'\u2580';
constexpr wchar_t kLowerHalf = L'\u2584';
constexpr wchar_t kFullBlock = L'\u2588';

// Whether the entry that setupterm loaded moves the cursor; the entry is let go again.
bool LoadedEntryAddressesCursor() {
  const char* move = tigetstr(const_cast<char*>("cup"));
  const bool addresses = move != nullptr && move != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return addresses;
}

}  // namespace

bool TerminalTypeUsable(int terminalOutput, std::string& reason) {
  const char* type = std::getenv("TERM");
  if (type == nullptr || type[0] == '\0') {
    reason = "TERM is not set";
    return false;
  }
  int status = 0;
  if (setupterm(type, terminalOutput, &status) != OK) {
    reason = std::string("the terminal type \"") + type + "\" has no terminfo entry";
    return false;
  }
  if (!LoadedEntryAddressesCursor()) {
    reason = std::string("the terminal type \"") + type + "\" cannot move the cursor";
    return false;
  }
  return true;
}

bool OpenScreen(int terminalOutput) {
  Session& session = TheSession();
  if (session.screen != nullptr) return true;
  session.savedValid = ::tcgetattr(terminalOutput, &session.saved) == 0;
  session.output = ::fdopen(terminalOutput, "w");
  if (session.output == nullptr) return false;
  session.screen = newterm(nullptr, session.output, stdin);
  if (session.screen == nullptr) {
    std::fclose(session.output);
    session.output = nullptr;
    return false;
  }
  session.outputFd = terminalOutput;
  set_term(session.screen);
  session.colours = has_colors() && start_color() == OK && COLORS >= 8 && COLOR_PAIRS >= kPairs;
  if (session.colours) MakeColourPairs();
  session.grey = session.colours && COLORS >= 256 && COLOR_PAIRS > kGreyOnCyan &&
                 init_pair(kGreyOnCyan, kGrey, COLOR_CYAN) == OK;
  SetUpInput();
  PrepareLeaveBytes(session);
  return true;
}

// Blanks the screen curses drew on, in the terminal itself, whatever curses believes
// it shows: a terminal resized under the dialogs may keep the alternate screen's last
// picture when it is left (tmux puts it in the history), frame lines and all.
void ClearAlternateScreen(Session& session) {
  const char* clearing = tigetstr(const_cast<char*>("clear"));
  if (clearing == nullptr || clearing == reinterpret_cast<char*>(-1)) return;
  std::fflush(session.output);
  std::fputs(clearing, session.output);
  std::fflush(session.output);
}

void SuspendScreen() {
  Session& session = TheSession();
  if (session.screen == nullptr) return;
  mousemask(0, nullptr);
  ClearAlternateScreen(session);
  endwin();
  std::fflush(session.output);
}

void CloseScreen() {
  SuspendScreen();
  TheSession().screen = nullptr;  // curses' memory is left for the process's end
}

void ResumeScreen() {
  if (TheSession().screen == nullptr) return;
  // The first refresh after endwin puts the terminal back in curses' modes.
  refresh();
  SetUpInput();
  clearok(stdscr, TRUE);
}

void CloseScreenFromSignal() {
  Session& session = TheSession();
  if (session.screen == nullptr) return;
  session.screen = nullptr;
  const ssize_t written = ::write(session.outputFd, session.leaveBytes, session.leaveLength);
  (void)written;
  if (session.savedValid) ::tcsetattr(session.outputFd, TCSAFLUSH, &session.saved);
}

bool ScreenOpen() { return TheSession().screen != nullptr; }

int ScreenColumns() { return COLS; }
int ScreenRows() { return LINES; }

unsigned long AttributesOf(Look look) {
  const Session& session = TheSession();
  if (!session.colours) return MonochromeLook(look);
  if (look == Look::DisabledButton && session.grey) return COLOR_PAIR(kGreyOnCyan);
  return ColourLook(look);
}

unsigned long MnemonicAttributes(Look look) { return AttributesOf(look) | A_UNDERLINE; }

unsigned long AttributesOfColour(COLORREF colour) {
  if (!TheSession().colours) return IsDark(colour) ? A_REVERSE : A_NORMAL;
  const short background = BasicColour(colour);
  return COLOR_PAIR(PairOf(background == COLOR_BLACK ? COLOR_WHITE : COLOR_BLACK, background));
}

bool BlockGlyphsShown() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

HalfBlocks HalfBlocksOf(COLORREF upper, COLORREF lower) {
  if (TheSession().colours) {
    const short above = PictureColour(upper);
    const short below = PictureColour(lower);
    // One colour is a blank on it: the pair of black on black is the terminal's default.
    if (above == below) return {L' ', Coloured(above == COLOR_BLACK ? COLOR_WHITE : COLOR_BLACK, below)};
    return {kUpperHalf, Coloured(above, below)};
  }
  const bool inkAbove = PictureColour(upper) != COLOR_WHITE;
  const bool inkBelow = PictureColour(lower) != COLOR_WHITE;
  if (inkAbove && inkBelow) return {kFullBlock, A_NORMAL};
  if (inkAbove) return {kUpperHalf, A_NORMAL};
  return {inkBelow ? kLowerHalf : L' ', A_NORMAL};
}

}  // namespace win::terminal
