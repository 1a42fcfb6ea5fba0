// Resource numbers of the stub's dialogs and the ids of the controls it addresses.
#pragma once

inline constexpr unsigned kMainDialogTemplate = 101;
inline constexpr unsigned kPasswordDialogTemplate = 102;
inline constexpr unsigned kContentsDialogTemplate = 103;

inline constexpr int kStartButton = 1;      // IDOK
inline constexpr int kCancelButton = 2;     // IDCANCEL
inline constexpr int kDestinationField = 20;
inline constexpr int kPasswordField = 20;
inline constexpr int kBrowseButton = 30;
inline constexpr int kContentsButton = 31;
inline constexpr int kMessageText = 40;
inline constexpr int kStatusLabel = 41;
inline constexpr int kContentsList = 60;
inline constexpr int kContentsIntro = -1;  // the one static of the Contents dialog
inline constexpr int kProgressBar = 70;
