// Every message the user sees.
#include "shell/messages.h"

#include <cstdio>
#include <cstring>

#include "platform/kernel/memory.h"
#include "platform/kernel/strings.h"
#include "platform/user/dialog.h"
#include "platform/user/message_box.h"
#include "platform/user/paint.h"
#include "shell/overwrite_dialog.h"
#include "shell/shell_state.h"
#include "shell/status_message.h"
#include "shell/stub_config.h"

namespace {

// Turns string resources into what the user sees: each text is loaded into a local block, given a
// name where its format takes one, shown in a box or in the main dialog's status label, and freed
// again. Box answers come back as button numbers, or as a status code where extraction asked the
// question.
constexpr int kLoadBufferSize = 1024;
constexpr std::size_t kQuestionSize = 464;
constexpr std::size_t kLabelSize = 294;

// Stands in for the null that LoadStringCopy returns on failure, so a box still opens with blank
// text and a missing format yields an empty string instead of reaching snprintf as null.
const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// The format (one %s) with name in its place, cut to fit size bytes. The formats are
// the program's own strings; the name is only ever an argument.
void FormatWithName(char* out, std::size_t size, const char* format, const char* name) {
  // snprintf counts the terminating zero within size, so the 464-byte question holds at most 463
  // characters and a long name loses its end.
  std::snprintf(out, size, OrEmpty(format), name);
}

}  // namespace

char* LoadStringCopy(int id) {
  char buffer[kLoadBufferSize];
  const int length = win::LoadString(InstanceHandle, static_cast<win::UINT>(id), buffer, sizeof buffer);
  if (length <= 0) return nullptr;
  // LoadString's length leaves out the terminating zero, so a string of 10 characters takes a
  // block of 11 bytes, and the copy below includes the zero.
  auto* copy = static_cast<char*>(win::LocalAlloc(win::LPTR, static_cast<win::UINT>(length + 1)));
  if (copy != nullptr) std::memcpy(copy, buffer, static_cast<std::size_t>(length) + 1);
  return copy;
}

int ShowMessage(win::HWND owner, int textId, std::uint16_t style) {
  char* caption = LoadStringCopy(kCaptionString);
  char* text = LoadStringCopy(textId);
  const int answer = win::MessageBox(owner, OrEmpty(text), OrEmpty(caption), style);
  win::LocalFree(text);
  win::LocalFree(caption);
  return answer;
}

std::string TextWithReason(int textId, const std::string& reason) {
  char* text = LoadStringCopy(textId);
  std::string whole = OrEmpty(text);
  win::LocalFree(text);
  // A blank line between: the program's own sentence stays as it always read.
  if (!reason.empty()) whole += "\n\n" + reason;
  return whole;
}

int ShowMessageWithReason(win::HWND owner, int textId, std::uint16_t style, const std::string& reason) {
  if (reason.empty()) return ShowMessage(owner, textId, style);
  char* caption = LoadStringCopy(kCaptionString);
  const int answer = win::MessageBox(owner, TextWithReason(textId, reason).c_str(), OrEmpty(caption), style);
  win::LocalFree(caption);
  return answer;
}

int ShowStatus(win::HWND owner, StatusCode status, bool encrypted, const std::string& reason) {
  const StatusMessage message = MessageForOutcome(status, encrypted);
  if (message.textId == kNoMessage) return Cancelled;
  return ShowMessageWithReason(owner, message.textId, message.style, reason);
}

void FormatOverwriteQuestion(const char* name, char* out, std::size_t size) {
  char* format = LoadStringCopy(kOverwriteString);
  FormatWithName(out, size, format, name);
  win::LocalFree(format);
}

OverwriteAnswer ConfirmOverwrite(const char* name, bool forMany) {
  if (ActiveFlags & NoOverwritePrompt) return OverwriteAnswer::Replace;
  char* caption = LoadStringCopy(kCaptionString);
  char question[kQuestionSize];
  FormatOverwriteQuestion(name, question, sizeof question);
  // One file among many gets the answers for all the rest as well; a single entry's
  // question stays the message box it has always been.
  if (forMany) {
    win::LocalFree(caption);
    return AskOverwriteForMany(MainDialogWindow, question);
  }
  const int answer = win::MessageBox(MainDialogWindow, question, OrEmpty(caption), kStyleYesNoExclamation);
  win::LocalFree(caption);
  return answer == win::IDYES ? OverwriteAnswer::Replace : OverwriteAnswer::Keep;
}

void ShowCheckingPasswordLabel() {
  char* text = LoadStringCopy(kCheckingPasswordString);
  win::SetDlgItemText(MainDialogWindow, kStatusLabel, OrEmpty(text));
  win::LocalFree(text);
  win::UpdateWindow(MainDialogWindow);
}

namespace {

void ShowLabel(int formatId, const char* name) {
  char* format = LoadStringCopy(formatId);
  char label[kLabelSize];
  FormatWithName(label, sizeof label, format, name);
  win::SetDlgItemText(MainDialogWindow, kStatusLabel, label);
  win::LocalFree(format);
}

}  // namespace

void ShowDecryptingLabel(const char* name) { ShowLabel(kDecryptingString, name); }

void ShowExtractingLabel(const char* name) { ShowLabel(kExtractingString, name); }
