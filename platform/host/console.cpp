// The host's terminal.
#include "platform/host/console.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/host/interrupt.h"
#include "platform/kernel/secrets.h"

namespace host {
namespace {

constexpr const char* kTerminal = "/dev/tty";

// Echo is turned off for the read and always turned back on, whatever the read brings.
class EchoOff {
 public:
  explicit EchoOff(int terminal) : terminal_(terminal) {
    if (tcgetattr(terminal_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    quiet.c_lflag |= ICANON;
    active_ = tcsetattr(terminal_, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) tcsetattr(terminal_, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int terminal_;
  termios saved_{};
  bool active_ = false;
};

bool ReadLine(int terminal, std::string& line) {
  line.clear();
  for (;;) {
    if (InterruptArrived()) return false;
    char c = 0;
    const ssize_t n = ::read(terminal, &c, 1);
    if (n < 0 && errno == EINTR) {
      if (InterruptArrived()) return false;  // a half-typed line is not an answer
      continue;
    }
    if (n <= 0) return !line.empty();
    if (c == '\n') return !InterruptArrived();  // one that came as the line ended wins
    if (c != '\r') win::AppendSecret(line, c);  // the line may be a password
  }
}

void WriteText(int terminal, const char* text) {
  const std::size_t length = std::strlen(text);
  std::size_t written = 0;
  while (written < length) {
    const ssize_t n = ::write(terminal, text + written, length - written);
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace

bool HasTerminal() {
  const int terminal = ::open(kTerminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return false;
  ::close(terminal);
  return true;
}

bool ErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int ErrorColumns() {
  winsize size = {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

bool ReadSecretLine(const char* prompt, std::string& line) {
  const int terminal = ::open(kTerminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return false;
  bool read = false;
  {
    // Echo goes off before the prompt shows, so nothing typed after it can be echoed
    // or discarded by the switch.
    EchoOff echoOff(terminal);
    WriteText(terminal, prompt);
    read = ReadLine(terminal, line);
  }
  WriteText(terminal, "\n");
  ::close(terminal);
  return read;
}

Answer AskYesNo(const char* question, bool forAll) {
  const int terminal = ::open(kTerminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return Answer::None;
  Answer answer = Answer::None;
  std::string line;
  for (;;) {
    WriteText(terminal, question);
    WriteText(terminal, forAll ? kChoicesForAll : kChoices);
    if (!ReadLine(terminal, line)) break;
    answer = ReadAnswer(line, forAll);
    if (answer != Answer::None) break;
  }
  ::close(terminal);
  return answer;
}

}  // namespace host
