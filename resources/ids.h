// The numbers the stub's resources are known by: templates, controls, strings, the icon, the configuration,
// and the message box styles its messages use. Every module names them from here.
#pragma once

#include <cstdint>

// Resources.
inline constexpr unsigned kConfigResource = 50;  // RCDATA: the stub's configuration
inline constexpr unsigned kMainDialogTemplate = 101;
inline constexpr unsigned kPasswordDialogTemplate = 102;
inline constexpr unsigned kContentsDialogTemplate = 103;
inline constexpr unsigned kArchiveIconResource = 104;
inline constexpr unsigned kOverwriteDialogTemplate = 105;  // the overwrite question of one file among many
inline constexpr unsigned kTreeContentsDialogTemplate = 106;  // Contents for an archive of many entries
inline constexpr unsigned kDirectoryChooserTemplate = 1536;

// Controls of the stub's dialogs.
inline constexpr int kStartButton = 1;      // IDOK
inline constexpr int kCancelButton = 2;     // IDCANCEL
inline constexpr int kDestinationField = 20;
inline constexpr int kPasswordField = 20;
inline constexpr int kBrowseButton = 30;
inline constexpr int kContentsButton = 31;
inline constexpr int kMessageText = 40;
inline constexpr int kStatusLabel = 41;
inline constexpr int kContentsList = 60;
inline constexpr int kContentsIntro = -1;  // the Contents dialog's intro
inline constexpr int kContentsCount = 61;  // the tree's Contents dialog: how many entries, how many bytes
inline constexpr int kProgressBar = 70;
inline constexpr int kOverwriteQuestionText = 40;  // the overwrite dialog's question
inline constexpr int kYesButton = 6;               // IDYES
inline constexpr int kNoButton = 7;                // IDNO
inline constexpr int kYesToAllButton = 8;
inline constexpr int kNoToAllButton = 9;

// Strings of the string table that the program loads by name; the final statuses'
// messages are chosen in shell/status_message.cpp.
inline constexpr int kDecryptingString = 1;
inline constexpr int kCreateQuestionString = 2;
inline constexpr int kUnusableDirectoryString = 3;
inline constexpr int kCaptionString = 4;
inline constexpr int kOverwriteString = 13;
inline constexpr int kCancelQuestionString = 14;
inline constexpr int kCheckingPasswordString = 15;
inline constexpr int kExtractedString = 16;           // success, for an archive that is not encrypted
inline constexpr int kExtractedNoCommandString = 17;  // 124, likewise
inline constexpr int kExtractingString = 18;          // the label, likewise
inline constexpr int kFilesKeptString = 19;           // a tree stopped early: how many files stay
inline constexpr int kNoFilesKeptString = 20;         // a tree stopped before its first file
inline constexpr int kFilesLeftAsTheyWereString = 21;  // a tree's files the person kept as they stood
inline constexpr int kTempUnusableString = 22;  // TEMP names no directory, or an installer's cannot be made there

// Message box styles: buttons and icon as one value.
inline constexpr std::uint16_t kStyleYesNoQuestion = 0x24;
inline constexpr std::uint16_t kStyleOkExclamation = 0x30;
inline constexpr std::uint16_t kStyleYesNoExclamation = 0x34;
inline constexpr std::uint16_t kStyleRetryCancelExclamation = 0x35;
inline constexpr std::uint16_t kStyleOkInformation = 0x40;
