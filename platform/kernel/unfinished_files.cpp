// The unfinished files, in fixed places that a signal handler can read.
#include "platform/kernel/unfinished_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/kernel/directories.h"

namespace win {
namespace {

// One extraction writes one file at a time; a few places cover any overlap.
constexpr int kPlaces = 4;

struct Place {
  HDIR directory;  // the held directory the name is in, or kCurrentDirectory with a full path
  char name[PATH_MAX];
  volatile sig_atomic_t used;  // set only once the place is whole, cleared before it changes
};
Place thePlaces[kPlaces];

// Where the file is, so that neither a change of the current directory nor a rename of
// the held one can mislead the handler: a name in its held directory, or the full path
// of a file named from the current directory.
bool Locate(HDIR directory, const char* name, HDIR& where, char (&path)[PATH_MAX]) {
  where = directory;
  path[0] = '\0';
  const std::size_t length = std::strlen(name);
  if (directory == kCurrentDirectory && name[0] != '/') {
    if (::getcwd(path, sizeof path) == nullptr) return false;
    if (std::strlen(path) + 1 + length >= sizeof path) return false;
    std::strcat(path, "/");
  } else if (length >= sizeof path) {
    return false;
  }
  std::strcat(path, name);
  return true;
}

// Every signal whose default action is to end the process, with or without a core
// (SIGKILL cannot be caught); the stopping and ignored ones are left out.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1,  SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

void (*volatile theLastWords)() = nullptr;

void DeleteAndEnd(int signal) {
  DeleteUnfinishedFiles();
  if (void (*lastWords)() = theLastWords) lastWords();
  ::raise(signal);  // SA_RESETHAND has put the default action back, SA_NODEFER lets it come now
}

// Whether the signal still has the action it had when the process started: the parent
// may have ignored it, a sanitizer may catch the crashes to report them.
bool StillDefault(int signal, void (*ours)(int)) {
  struct sigaction current = {};
  if (::sigaction(signal, nullptr, &current) != 0) return false;
  return current.sa_handler == SIG_DFL || current.sa_handler == ours;
}

void CatchEach(int signal, void (*handler)(int)) {
  if (!StillDefault(signal, handler)) return;
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchEndingSignals(void (*handler)(int)) {
  for (const int signal : kEndingSignals) CatchEach(signal, handler);
  // The real-time signals end the process too unless somebody catches them.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) CatchEach(signal, handler);
}

void DeleteUnfinishedFilesOnEndingSignals(void (*lastWords)()) {
  theLastWords = lastWords;
  CatchEndingSignals(DeleteAndEnd);
}

void DeleteUnfinishedFiles() {
  for (Place& place : thePlaces) {
    if (place.used) ::unlinkat(place.directory, place.name, 0);
    place.used = 0;
  }
}

namespace unfinished {

void Remember(HDIR directory, const char* name) {
  for (Place& place : thePlaces) {
    if (place.used) continue;
    if (Locate(directory, name, place.directory, place.name)) place.used = 1;
    return;
  }
}

void Forget(HDIR directory, const char* name) {
  HDIR where = HDIR_ERROR;
  char path[PATH_MAX];
  if (!Locate(directory, name, where, path)) return;
  for (Place& place : thePlaces) {
    if (place.used && place.directory == where && std::strcmp(place.name, path) == 0) place.used = 0;
  }
}

SignalsHeld::SignalsHeld() {
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before_);
}

SignalsHeld::~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace unfinished
}  // namespace win
