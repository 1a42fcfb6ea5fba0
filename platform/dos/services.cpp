// The six MS-DOS file services over the drive table and the host's file calls.
#include "platform/dos/services.h"

#include <cstring>
#include <string>

#include "platform/dos/call_log.h"
#include "platform/kernel/directories.h"
#include "platform/kernel/directory_tree.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/faults.h"
#include "platform/kernel/paths.h"

namespace win::dos {
namespace {

// The form only picks the number that is logged: for MakeDirectory, LongName records 7139h and
// Classic 39h.
void Log(Form form, WORD classic, WORD longName) { LogCall(form == Form::LongName ? longName : classic); }

}  // namespace

BYTE GetCurrentDrive() {
  LogCall(kGetCurrentDrive);
  return static_cast<BYTE>(drives::Current());
}

void SelectDrive(BYTE drive) {
  LogCall(kSelectDrive);
  drives::Select(drive);
}

bool GetCurrentDirectory(Form form, BYTE drive, char* buffer, UINT size) {
  Log(form, kGetCurrentDirectory, kGetCurrentDirectoryLong);
  // The call is already logged here, so a refused one still shows up in RecentCalls.
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = '\0';
  // The drive table counts from 0 = A, so drive 3 (C:) becomes 2.
  const int number = drive == 0 ? drives::Current() : drive - 1;
  std::string directory;
  // The size must also cover the terminating zero: "home\ann" has 8 characters and needs 9 bytes.
  // When refused, the buffer keeps the empty text set above.
  if (!drives::CurrentDirectory(number, directory) || directory.size() >= size) return false;
  std::memcpy(buffer, directory.c_str(), directory.size() + 1);
  return true;
}

bool GetFileAttributes(Form form, const char* path, WORD& attributes) {
  Log(form, kGetFileAttributes, kGetFileAttributesLong);
  const std::string host = HostPath(path);
  return !host.empty() && GetFileAttributesIn(kCurrentDirectory, host.c_str(), attributes);
}

bool MakeDirectory(Form form, const char* path) {
  Log(form, kMakeDirectory, kMakeDirectoryLong);
  const std::string host = HostPath(path);
  // The order matters: an unmapped (empty) path never consults the fault switch, and an injected
  // fault returns before the host makes anything.
  return !host.empty() && !faults::ShouldFail(faults::Call::MakeDirectory) && MakeHostDirectory(host.c_str());
}

bool ChangeDirectory(Form form, const char* path) {
  Log(form, kChangeDirectory, kChangeDirectoryLong);
  return drives::ChangeDirectory(path);
}

}  // namespace win::dos
