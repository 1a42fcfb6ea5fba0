// Test helpers for the directory chooser: the stub's request, a tree to browse, a look at the dialog as it runs.
//
// The fixture starts on drive C: in a scratch directory, with no other drive mapped,
// and puts the working directory, the drive table and the environment back at the end.
// Scripts name places with {root} (the scratch directory in drive form, C:\tmp\...),
// {host} (the same as a host path) and {D} (the host directory that drive D: stands
// for). A watching PersonDriver goes on once the script is installed, since
// installing a script installs its own driver.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/commdlg/open_file.h"
#include "platform/dos/services.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/module.h"
#include "platform/user/controls.h"
#include "tests/platform/kernel/host_state.h"
#include "tests/platform/user/scripted_dialog.h"
#include "tests/support/scratch.h"

namespace chooser {

inline constexpr unsigned kTemplate = 1536;
inline constexpr int kDriveD = 3;

// The request as the stub's Browse fills it, with its name buffer.
struct Request {
  char file[260] = "x";
  win::OPENFILENAME record;

  explicit Request(win::HWND owner = nullptr) {
    record.lStructSize = win::kOpenFileNameSize;
    record.hwndOwner = owner;
    record.hInstance = win::ProgramInstance();
    record.lpstrFilter = "\0";
    record.nFilterIndex = 1;
    record.lpstrFile = file;
    record.nMaxFile = sizeof file;
    record.Flags = win::OFN_PATHMUSTEXIST | win::OFN_ENABLETEMPLATE | win::OFN_HIDEREADONLY;
    record.lpTemplateName = kTemplate;
  }
  Request(const Request&) = delete;  // the record points into this one's buffer
  Request& operator=(const Request&) = delete;

  int Run() { return win::GetOpenFileName(&record); }
};

// Where the task is, as DOS tells it and as the host does.
struct TaskPlace {
  char drive = 0;
  std::string directory;      // below the drive's root, as function 47h gives it
  std::string hostDirectory;  // the host's working directory
  bool operator==(const TaskPlace&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TaskPlace& place) {
  return out << place.drive << ":\\" << place.directory << " (host " << place.hostDirectory << ")";
}

inline TaskPlace WhereTheTaskIs() {
  char directory[260] = "";
  win::dos::GetCurrentDirectory(win::dos::Form::Classic, 0, directory, sizeof directory);
  return {static_cast<char>('A' + win::dos::GetCurrentDrive()), directory, ScopedWorkingDirectory::Current()};
}

// What a chooser shows, read from its windows.
struct ChooserView {
  std::string path;  // 1088
  std::string name;  // 1152
  std::vector<std::string> directories;
  int selectedDirectory = -1;
  std::vector<std::string> drives;
  std::string drive;
  std::vector<int> controls;  // the ids of its controls, in tab order
  std::vector<int> shown;     // those of them that are shown
};

inline ChooserView Look(win::HWND dialog) {
  ChooserView view;
  view.path = win::query::Describe(win::GetDlgItem(dialog, win::kDirectoryPathText)).text;
  view.name = win::query::Describe(win::GetDlgItem(dialog, win::kFileNameEdit)).text;
  const win::query::ListView directories = win::query::DescribeList(win::GetDlgItem(dialog, win::kDirectoryList));
  view.directories = directories.items;
  view.selectedDirectory = directories.selected;
  const win::HWND driveBox = win::GetDlgItem(dialog, win::kDriveCombo);
  view.drives = win::query::DescribeList(driveBox).items;
  view.drive = win::query::Describe(driveBox).text;
  for (win::HWND control : win::query::Children(dialog)) {
    const win::query::WindowView described = win::query::Describe(control);
    view.controls.push_back(described.id);
    if (described.visible) view.shown.push_back(described.id);
  }
  return view;
}

inline bool IsChooser(win::HWND window) {
  const win::query::WindowView view = win::query::Describe(window);
  return view.kind == win::query::WindowKind::Dialog && view.templateId == kTemplate;
}

class ChooserTest : public scripted::ScriptedTest {
 protected:
  ChooserTest() {
    for (char letter = 'A'; letter <= 'Z'; ++letter) environment_.Unset(std::string("VARKSTONE_DRIVE_") + letter);
    win::drives::Reset();
  }

  void SetUp() override {
    scripted::ScriptedTest::SetUp();
    StartIn("");
  }

  // Directories (and their parents) below the scratch directory.
  void MakeDirectories(std::initializer_list<std::string> paths) {
    for (const std::string& path : paths) std::filesystem::create_directories(Host(path));
  }

  // The host path of a place below the scratch directory ("" for itself).
  std::string Host(const std::string& relative) const { return relative.empty() ? root_ : root_ + "/" + relative; }
  // The same in drive form on C:.
  std::string OnC(const std::string& relative) const { return DriveFormOfHostPath(Host(relative)); }

  void StartIn(const std::string& relative) { ASSERT_TRUE(win::drives::ChangeDirectory(Host(relative).c_str())); }

  void MapDriveD(const std::string& relative) { environment_.Set("VARKSTONE_DRIVE_D", Host(relative)); }

  // The task on drive C: in a directory below the scratch directory.
  TaskPlace OnCIn(const std::string& relative) const {
    const std::string below = OnC(relative).substr(3);
    return {'C', below, Host(relative)};
  }

  // The script with {root} and {D} filled in.
  std::string Fill(std::string script) const {
    Replace(script, "{root}", OnC(""));
    Replace(script, "{host}", root_);
    Replace(script, "{D}", win::drives::RootOf(kDriveD));
    return script;
  }

  void RunScript(const std::string& script) { Script(Fill(script)); }

  ScopedEnvironment environment_;
  ScopedWorkingDirectory workingDirectory_;
  ScratchDirectory scratch_;
  const std::string root_ = PhysicalPath(scratch_.path());

 private:
  static void Replace(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
};

}  // namespace chooser
