// The unfinished files on Windows, deleted when the console ends the process or it crashes.
//
// Windows has no signals: the console's Ctrl-C, Ctrl-Break, close, log-off and shut-down
// events run a handler on a thread of their own, and a crash reaches the unhandled
// exception filter. Both delete the unfinished files and let the process end as it
// would have. A lock (re-entered by the thread that holds it) keeps the handler from
// reading a place while the program changes it.
#include "platform/kernel/unfinished_files.h"

#include <csignal>
#include <string>

#include "platform/kernel/directories.h"
#include "platform/kernel/win32_host.h"

namespace win {
namespace {

// One extraction writes one file at a time; a few places cover any overlap.
constexpr int kPlaces = 4;

struct Place {
  std::wstring path;  // in full, so that neither a change of directory nor a rename of the held one misleads
  bool used = false;
};
Place thePlaces[kPlaces];

CRITICAL_SECTION& Lock() {
  static CRITICAL_SECTION lock;
  static const bool made = (::InitializeCriticalSection(&lock), true);
  (void)made;
  return lock;
}

class Locked {
 public:
  Locked() { ::EnterCriticalSection(&Lock()); }
  ~Locked() { ::LeaveCriticalSection(&Lock()); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

std::wstring FullPath(HDIR directory, const char* name) {
  const std::wstring path = win32::PathIn(directory, name);
  if (path.empty()) return {};
  return win32::FullPathOf(path);
}

void (*volatile theLastWords)() = nullptr;
void (*volatile theEndingHandler)(int) = nullptr;

// The signal that a console event stands for, as a POSIX program would have had it.
int SignalOf(::DWORD event) { return event == CTRL_C_EVENT ? SIGINT : event == CTRL_BREAK_EVENT ? SIGBREAK : SIGTERM; }

::BOOL WINAPI OnConsoleEvent(::DWORD event) {
  if (void (*handler)(int) = theEndingHandler) handler(SignalOf(event));
  return FALSE;  // the next handler, or the system's, ends the process
}

::BOOL WINAPI DeleteOnConsoleEvent(::DWORD) {
  DeleteUnfinishedFiles();
  if (void (*lastWords)() = theLastWords) lastWords();
  return FALSE;
}

::LONG WINAPI DeleteOnCrash(EXCEPTION_POINTERS*) {
  DeleteUnfinishedFiles();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void CatchEndingSignals(void (*handler)(int)) {
  theEndingHandler = handler;
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void DeleteUnfinishedFilesOnEndingSignals(void (*lastWords)()) {
  theLastWords = lastWords;
  static const bool installed = ::SetConsoleCtrlHandler(DeleteOnConsoleEvent, TRUE) &&
                                (::SetUnhandledExceptionFilter(DeleteOnCrash), true);
  (void)installed;
}

void DeleteUnfinishedFiles() {
  const Locked locked;
  for (Place& place : thePlaces) {
    // A file given a read-only mode before its rename is removed all the same.
    const wchar_t* path = place.path.c_str();
    if (place.used && !::DeleteFileW(path) && ::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL)) ::DeleteFileW(path);
    place.used = false;
  }
}

namespace unfinished {

void Remember(HDIR directory, const char* name) {
  const Locked locked;
  for (Place& place : thePlaces) {
    if (place.used) continue;
    place.path = FullPath(directory, name);
    place.used = !place.path.empty();
    return;
  }
}

void Forget(HDIR directory, const char* name) {
  const Locked locked;
  const std::wstring path = FullPath(directory, name);
  for (Place& place : thePlaces) {
    if (place.used && place.path == path) place.used = false;
  }
}

SignalsHeld::SignalsHeld() { ::EnterCriticalSection(&Lock()); }

SignalsHeld::~SignalsHeld() { ::LeaveCriticalSection(&Lock()); }

}  // namespace unfinished
}  // namespace win
