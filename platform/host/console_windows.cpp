// The host's console on Windows: CONIN$ and CONOUT$, the console of the process whatever
// its standard files are, read and written in UTF-16.
#include "platform/host/console.h"

#include <cctype>

#include "platform/host/interrupt.h"
#include "platform/kernel/secrets.h"
#include "platform/kernel/win32_host.h"

namespace host {
namespace {

// The console's input and output, opened for one exchange and closed after it.
class Console {
 public:
  Console()
      : in_(::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr)),
        out_(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr)) {
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, and is asked only once both opens have
    // succeeded.
    there_ = in_ != INVALID_HANDLE_VALUE && out_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(in_, &mode);
  }
  ~Console() {
    // Each handle is tested by itself, since one open can succeed where the other fails.
    if (in_ != INVALID_HANDLE_VALUE) ::CloseHandle(in_);
    if (out_ != INVALID_HANDLE_VALUE) ::CloseHandle(out_);
  }
  // A copy would close the same handles a second time.
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  bool There() const { return there_; }

  void Write(const char* text) {
    const std::wstring wide = win::win32::Wide(text);
    DWORD written = 0;
    ::WriteConsoleW(out_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  }

  // One line, echoed or not; the line end is not kept. False when the input ended or
  // Ctrl-C came.
  bool ReadLine(std::string& line, bool echo) {
    line.clear();
    DWORD saved = 0;
    ::GetConsoleMode(in_, &saved);
    // Replaces the whole input mode for this read. Line input makes the read wait for Enter and
    // lets the user edit; processed input hands Ctrl-C to the control handler instead of
    // delivering it as a character.
    DWORD mode = ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT | (echo ? ENABLE_ECHO_INPUT : 0);
    ::SetConsoleMode(in_, mode);
    // A line longer than this arrives over several reads, which the loop joins until a line feed
    // comes.
    wchar_t units[512];
    bool ended = false;
    for (;;) {
      DWORD got = 0;
      // Asked before the read, so as not to wait after an interrupt, and again after it, because
      // Ctrl-C can end the read itself. Leaving here keeps ended false, so a half-typed line is
      // not taken as an answer.
      if (InterruptArrived() || !::ReadConsoleW(in_, units, sizeof units / sizeof units[0], &got, nullptr) ||
          got == 0 || InterruptArrived()) {
        break;
      }
      std::string bytes = win::win32::Narrow(units, got);
      win::WipeSecret(units);
      for (const char c : bytes) {
        // Enter arrives as CR LF, so "ab\r\n" yields "ab"; whatever follows the line feed in this
        // chunk is dropped.
        if (c == '\n') ended = true;
        if (ended) break;
        if (c != '\r') win::AppendSecret(line, c);  // the line may be a password
      }
      win::WipeSecret(bytes);
      if (ended) break;
    }
    ::SetConsoleMode(in_, saved);
    // Checked once more, so that a Ctrl-C arriving after the line ended still wins.
    return ended && !InterruptArrived();
  }

 private:
  HANDLE in_;
  HANDLE out_;
  bool there_ = false;
};

// The mode query fails for a file or a pipe, so a redirected standard handle counts as no console.
bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

}  // namespace

bool HasTerminal() { return Console().There(); }

bool ErrorIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

int ErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO information{};
  if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &information)) {
    // The window's edges are inclusive: Left 0 and Right 119 make 120 columns.
    const int columns = information.srWindow.Right - information.srWindow.Left + 1;
    if (columns > 0) return columns;
  }
  return kDefaultColumns;
}

bool ReadSecretLine(const char* prompt, std::string& line) {
  Console console;
  if (!console.There()) return false;
  console.Write(prompt);
  const bool read = console.ReadLine(line, false);
  // The user's Enter was not echoed, so the cursor is moved to a new line here, also after a
  // failed read.
  console.Write("\n");
  return read;
}

Answer AskYesNo(const char* question, bool forAll) {
  Console console;
  if (!console.There()) return Answer::None;
  std::string line;
  for (;;) {
    console.Write(question);
    console.Write(forAll ? kChoicesForAll : kChoices);
    if (!console.ReadLine(line, true)) return Answer::None;
    const Answer answer = ReadAnswer(line, forAll);
    if (answer != Answer::None) return answer;
  }
}

}  // namespace host
