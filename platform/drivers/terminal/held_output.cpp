// Standard output and error held in a pipe while the dialogs are shown, and let out at the end.
//
// A program started from the dialogs is not our child and is not waited for, and it
// inherits our standard files. On the terminal it would write over the curses screen
// while our last message is still up; through the pipe it writes nothing visible until
// we have left the screen, and if the pipe fills it waits. The read end is closed on
// exec, so only writers are ever inherited: once we have put the terminal back on our
// own output and error, an empty pipe at end of file means nobody else can write.
#include "platform/drivers/terminal/held_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace win::terminal {
namespace {

struct Held {
  int pipeRead = -1;
  int savedOutput = -1;  // the terminal, as output and error were
  int savedError = -1;
};

Held& TheHeld() {
  static Held held;
  return held;
}

bool WriteAll(int fd, const char* bytes, ssize_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, static_cast<std::size_t>(length));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    length -= written;
  }
  return true;
}

enum class Drained { EndOfFile, WritersLeft };

// Copies what the pipe holds now to fd.
Drained CopyWhatIsThere(int pipeRead, int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(pipeRead, buffer, sizeof buffer);
    if (got > 0) {
      WriteAll(fd, buffer, got);
    } else if (got == 0) {
      return Drained::EndOfFile;
    } else if (errno != EINTR) {
      return Drained::WritersLeft;
    }
  }
}

// The relay: blocks on the pipe until the last writer has closed it.
[[noreturn]] void Relay(int pipeRead, int fd) {
  const int flags = ::fcntl(pipeRead, F_GETFL);
  ::fcntl(pipeRead, F_SETFL, flags & ~O_NONBLOCK);
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(pipeRead, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || !WriteAll(fd, buffer, got)) ::_exit(0);
  }
}

}  // namespace

bool HoldOutput() {
  Held& held = TheHeld();
  if (held.pipeRead >= 0) return true;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  held.savedOutput = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  held.savedError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (held.savedOutput < 0 || held.savedError < 0 || ::dup2(ends[1], STDOUT_FILENO) < 0 ||
      ::dup2(ends[1], STDERR_FILENO) < 0) {
    if (held.savedOutput >= 0) ::dup2(held.savedOutput, STDOUT_FILENO);
    if (held.savedError >= 0) ::dup2(held.savedError, STDERR_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
    return false;
  }
  ::close(ends[1]);
  ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  held.pipeRead = ends[0];
  return true;
}

void ReleaseOutput() {
  Held& held = TheHeld();
  if (held.pipeRead < 0) return;
  const int pipeRead = held.pipeRead;
  held.pipeRead = -1;
  ::dup2(held.savedOutput, STDOUT_FILENO);
  ::dup2(held.savedError, STDERR_FILENO);
  if (CopyWhatIsThere(pipeRead, STDOUT_FILENO) == Drained::WritersLeft && ::fork() == 0) {
    Relay(pipeRead, STDOUT_FILENO);
  }
  ::close(pipeRead);
}

}  // namespace win::terminal
