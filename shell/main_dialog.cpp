// The main dialog and the extraction it drives.
//
// The extraction runs inside the Start command's handler. While it copies, the progress
// pump dispatches the dialog's messages, so this procedure runs again nested inside
// RunExtraction: BusyCount tells the nested Cancel that an extraction is under way, and
// CancelRequested carries a confirmed Cancel back to the pump.
#include "shell/main_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "archive/archive_actions.h"
#include "shell/destination_field.h"
#include "destination/directory.h"
#include "destination/progress_stack.h"
#include "destination/run_destination.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/secrets.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/message_box.h"
#include "platform/user/paint.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "shell/command_start.h"
#include "shell/contents_dialog.h"
#include "shell/default_button.h"
#include "shell/dialog_extraction.h"
#include "shell/failure_reason.h"
#include "shell/installer.h"
#include "resources/ids.h"
#include "shell/messages.h"
#include "shell/password_dialog.h"
#include "shell/shell_state.h"

namespace {

void ShowControl(win::HWND dialog, int id, int command) { win::ShowWindow(win::GetDlgItem(dialog, id), command); }

// Start is usable, and the default, only while the destination field holds text.
void FollowDestinationLength(win::HWND dialog) {
  const win::LRESULT length =
      win::SendMessage(win::GetDlgItem(dialog, kDestinationField), win::WM_GETTEXTLENGTH, 0, 0);
  win::EnableWindow(win::GetDlgItem(dialog, kStartButton), length != 0);
  SetDefaultButton(dialog, length != 0 ? kStartButton : kCancelButton);
}

// Cancel and Close end the dialog with 125 when idle; during an extraction they ask
// first, and a confirmed Cancel unwinds the extraction at its next progress report.
void Cancel(win::HWND dialog) {
  if (BusyCount == 0) {
    win::EndDialog(dialog, Cancelled);
    return;
  }
  const int answer = ShowMessage(dialog, kCancelQuestionString, kStyleYesNoQuestion);
  if (answer == win::IDNO) return;
  ++CancelRequested;
  win::EndDialog(dialog, Cancelled);
}

// The dialog ends with the extraction's status, the program's exit code.
void Start(win::HWND dialog) {
  // One extraction at a time: the pipeline, the progress stack and the password buffer exist once.
  if (BusyCount != 0) return;
  if (!(IsInstaller(*LoadedConfig) ? EnterInstallerDestination(dialog) : ValidateDestination(dialog))) return;
  ++BusyCount;
  const StatusCode status = RunExtraction(dialog);
  --BusyCount;
  win::EndDialog(dialog, status);
}

win::BOOL OnCommand(win::HWND dialog, win::WPARAM wParam, win::LPARAM lParam) {
  switch (win::CommandId(wParam)) {
    case kDestinationField:
      if (win::CommandNotification(lParam) == win::EN_CHANGE) FollowDestinationLength(dialog);
      return 1;
    case kBrowseButton:
      BrowseForDestination(dialog);
      return 1;
    case kContentsButton:
      win::DialogBox(InstanceHandle, ContentsTemplateFor(), dialog, ContentsDialogProc);
      return 1;
    case kStartButton:
      Start(dialog);
      return 1;
    case kCancelButton:
      Cancel(dialog);
      return 1;
    default:
      return 0;
  }
}

// Asks for the password; false when the user cancelled. A dialog that cannot be made
// ends the attempt with the message for 8 rather than going on with no password.
bool AskPassword(win::HWND dialog, StatusCode& status) {
  const int answer = win::DialogBox(InstanceHandle, kPasswordDialogTemplate, dialog, PasswordDialogProc);
  status = answer == -1 ? NoMemory : Ok;
  return answer != 0;
}

// What one attempt leaves for its final message.
struct Attempt {
  std::string reason;  // which path, and why, where the status alone cannot say
  bool tree = false;
  TreeRunReport report;
  int commandStatus = -1;  // an installer's command's status, once it has run
};

void AddLine(std::string& text, const std::string& line) {
  if (!line.empty()) text += (text.empty() ? "" : "\n") + line;
}

// A tree's run that stopped early: how many of its files were extracted, and that they stay.
std::string FilesKept(const Attempt& attempt) {
  const std::string done = std::to_string(attempt.report.filesDone);
  const std::string files = std::to_string(attempt.report.files);
  char* format = LoadStringCopy(attempt.report.filesDone != 0 ? kFilesKeptString : kNoFilesKeptString);
  char text[256] = "";
  if (format != nullptr) {
    if (attempt.report.filesDone != 0) {
      std::snprintf(text, sizeof text, format, done.c_str(), files.c_str());
    } else {
      std::snprintf(text, sizeof text, format, files.c_str());
    }
  }
  win::LocalFree(format);
  return text;
}

// A tree's files that stood in the destination and were kept, as the person answered.
std::string FilesLeftAsTheyWere(std::uint32_t kept) {
  char* format = LoadStringCopy(kFilesLeftAsTheyWereString);
  char text[256] = "";
  if (format != nullptr) std::snprintf(text, sizeof text, format, std::to_string(kept).c_str());
  win::LocalFree(format);
  return text;
}

// The final message of an attempt (for a tree's run cancelled, what it kept); the button
// that answered it.
int ShowOutcome(win::HWND dialog, StatusCode status, bool encrypted, Attempt& attempt) {
  // A tree of one file has nothing to count, nor one whose files are all in place
  // (its command could not be started).
  const TreeRunReport& report = attempt.report;
  const bool stoppedTree = attempt.tree && status != Ok && status != BadPassword && report.files > 1 &&
                           report.filesDone < report.files;
  if (stoppedTree && status == Cancelled) {
    char* caption = LoadStringCopy(kCaptionString);
    const int answer =
        win::MessageBox(dialog, FilesKept(attempt).c_str(), caption != nullptr ? caption : "", kStyleOkInformation);
    win::LocalFree(caption);
    return answer;
  }
  if (stoppedTree) attempt.reason += (attempt.reason.empty() ? "" : "\n") + FilesKept(attempt);
  if (attempt.tree && report.filesKept != 0) {
    attempt.reason += (attempt.reason.empty() ? "" : "\n") + FilesLeftAsTheyWere(report.filesKept);
  }
  return ShowStatus(dialog, status, encrypted, attempt.reason);
}

// The two passes: the sizes for the progress bar, then the extraction itself.
StatusCode ExtractWithPassword(win::HWND dialog, Attempt& attempt) {
  ArchiveSummary summary;
  std::string problem;
  TreeRunReport& report = attempt.report;
  if (StatusCode status = SummarizeArchive(summary, &problem)) {
    attempt.reason = WhyUnseen(status, problem);
    return status;
  }
  attempt.tree = summary.tree;
  PushProgress(summary.totalSize);
  ShowControl(dialog, kProgressBar, win::SW_SHOW);
  UseDialogExtraction(summary.encrypted);
  const StatusCode status = ExtractArchive(PasswordBuffer, report);
  PopProgress();
  // Done is the whole bar, whatever the copy's last report reached: a small file's
  // copy may report only a part of its size before it is in place.
  if (status == Ok) {
    win::SendDlgItemMessage(dialog, kProgressBar, win::PBM_SETPOS, 100, win::MAKELPARAM(100, 100));
    win::UpdateWindow(win::GetDlgItem(dialog, kProgressBar));
  }
  attempt.reason = FailureReason(status, problem, report, summary.tree);
  return status;
}

// The command, when the archive has one, once its file is extracted: an installer's is
// waited for, and its status is the program's.
StatusCode StartConfiguredCommand(StatusCode status, Attempt& attempt) {
  if (status == Ok && IsInstaller(*LoadedConfig)) {
    int exitStatus = 0;
    status = RunInstallerCommand(LoadedConfig->command, exitStatus);
    if (status == Ok) attempt.commandStatus = exitStatus;
    if (status == Ok && exitStatus != 0) attempt.reason = "The command ended with status " + std::to_string(exitStatus) + ".";
    return status;
  }
  if (status != Ok || !(ActiveFlags & RunCommand)) return status;
  return StartCommand(LoadedConfig->command);
}

void ForgetPassword(char* buffer) { win::WipeSecret(buffer, kPasswordBufferSize); }

}  // namespace

win::BOOL MainDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  switch (message) {
    case win::WM_INITDIALOG:
      MainDialogWindow = dialog;
      InitMainDialog(dialog);
      return 1;
    case win::WM_COMMAND:
      return OnCommand(dialog, wParam, lParam);
    default:
      return 0;
  }
}

void InitMainDialog(win::HWND dialog) {
  CentreWindow(dialog);
  win::SetWindowText(dialog, LoadedConfig->title);
  win::SetDlgItemText(dialog, kMessageText, LoadedConfig->message);
  ActiveFlags = LoadedConfig->flags;

  char path[kPathSize];
  GetCurrentDirectoryPath(path);
  if ((ActiveFlags & DefaultToTemp) || IsInstaller(*LoadedConfig)) GetTempOrWindowsDirectory(path);
  SetDestinationField(dialog, path);

  // An installer's destination is made at Start: there is nothing to choose.
  if ((ActiveFlags & FixedDestination) || IsInstaller(*LoadedConfig)) {
    win::SendDlgItemMessage(dialog, kDestinationField, win::EM_SETREADONLY, 1, 0);
    ShowControl(dialog, kBrowseButton, win::SW_HIDE);
  }
  if (IsInstaller(*LoadedConfig)) ShowControl(dialog, kDestinationField, win::SW_HIDE);
  if (!(ActiveFlags & ShowContents)) ShowControl(dialog, kContentsButton, win::SW_HIDE);
  if (ActiveFlags & AutoStart) {
    // The dialog would only appear once its initialisation is over, and the extraction
    // runs inside it: shown now, it has its progress bar and its Cancel button meanwhile.
    win::ShowWindow(dialog, win::SW_SHOW);
    win::SendMessage(dialog, win::WM_COMMAND, kStartButton, 0);
  }
}

void CentreWindow(win::HWND window) {
  win::RECT rect;
  win::GetWindowRect(window, &rect);
  // Signed 16-bit differences halved by an arithmetic shift: a window larger than the
  // screen gets a negative edge and stays centred.
  const auto x = static_cast<std::int16_t>(win::GetSystemMetrics(win::SM_CXSCREEN) - (rect.right - rect.left)) >> 1;
  const auto y = static_cast<std::int16_t>(win::GetSystemMetrics(win::SM_CYSCREEN) - (rect.bottom - rect.top)) >> 1;
  win::SetWindowPos(window, nullptr, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOACTIVATE);
}

StatusCode RunExtraction(win::HWND dialog) {
  ShowControl(dialog, kDestinationField, win::SW_HIDE);
  win::EnableWindow(win::GetDlgItem(dialog, kStartButton), 0);
  char password[kPasswordBufferSize] = {};
  PasswordBuffer = password;

  // An archive of plain entries has no password to ask for.
  const bool needsPassword = ArchiveNeedsPassword();
  StatusCode status = Cancelled;
  bool extracted = false;
  int commandStatus = -1;
  for (bool again = true; again;) {
    Attempt attempt;
    status = Ok;
    if (needsPassword && !AskPassword(dialog, status)) {
      status = Cancelled;
      break;
    }
    if (status == Ok) {
      status = ExtractWithPassword(dialog, attempt);
      extracted = status == Ok;
      status = StartConfiguredCommand(status, attempt);
      commandStatus = attempt.commandStatus;
    }
    // Nothing needs the password once the walk is over; a retry asks for it anew.
    ForgetPassword(password);
    // An installer's directory goes before the final message, which says what stays.
    if (IsInstaller(*LoadedConfig) && status != BadPassword) {
      AddLine(attempt.reason, DescribeInstallerEnd(FinishInstallerDirectory(LoadedConfig->installer, extracted)));
    }
    // Declining to try again leaves the wrong password's status, as the command line
    // ends with it once its tries are over.
    again = ShowOutcome(dialog, status, needsPassword, attempt) == win::IDRETRY;
  }
  ForgetPassword(password);
  PasswordBuffer = nullptr;
  EndDestinationRun(extracted);
  FinishInstallerDirectory(LoadedConfig->installer, false);  // after a Cancel at the password
  // Once an installer's command has run, the program ends with its status.
  return commandStatus >= 0 ? static_cast<StatusCode>(commandStatus) : status;
}
