// The six MS-DOS file services that the program calls, over the drive table.
//
// Each service is a plain function. Four of them exist in a classic form and in a
// long-name form; the caller picks the form at every call (from the Windows version),
// and the function it gives is recorded in the call log (call_log.h). The host has no
// 8.3 names, so both forms do the same work here: a long name is fine in either.
// A failure is what DOS reports with the carry flag set: false.
//
// Paths come in drive form (C:\home\ann, D:OUT) or as host paths (/tmp/out, OUT); both
// are mapped by the drive table (platform/kernel/drives.h), which also keeps the current
// drive and the current directory of every drive. Drives are numbered from 0 = A,
// except where a service says otherwise.
#pragma once

#include "platform/kernel/files.h"
#include "platform/kernel/types.h"

namespace win::dos {

enum class Form {
  Classic,   // 39h, 3Bh, 47h, 4300h
  LongName,  // 7139h, 713Bh, 7147h, 7143h
};

// Attribute bits of the attribute word, as the kernel's file calls report them too.
using win::kAttributeArchive;
using win::kAttributeDirectory;
using win::kAttributeReadOnly;
using win::kAttributeVolumeLabel;

// Function 19h: the current drive, 0 = A.
BYTE GetCurrentDrive();

// Function 0Eh: makes the drive (0 = A) current, and the host's working directory that
// drive's current directory. Nothing is reported: a drive that does not exist, or whose
// directory cannot be entered, leaves the current drive as it was.
void SelectDrive(BYTE drive);

// Function 47h / 7147h: the current directory of a drive, numbered here from 1 = A with
// 0 for the current drive, below the drive's root, without a drive and without a leading
// backslash, zero-terminated ("home\ann"; "" at the root). The buffer holds size bytes.
// False, with an empty text when size allows one, for a drive that does not exist, a
// directory that cannot be told, or one that does not fit.
bool GetCurrentDirectory(Form form, BYTE drive, char* buffer, UINT size);

// Function 4300h / 7143h with its retrieve sub-function: the attribute word of a file or
// directory: kAttributeDirectory for a directory, kAttributeArchive for a regular file
// (other kinds of file have neither), kAttributeReadOnly when its mode gives nobody write
// permission (root included: it is the file's setting, not this process's reach).
// False when nothing is found at the path.
bool GetFileAttributes(Form form, const char* path, WORD& attributes);

// Function 39h / 7139h: makes the last directory of the path; its parent must exist.
// False when it cannot be made, also when something of that name exists already.
bool MakeDirectory(Form form, const char* path);

// Function 3Bh / 713Bh: makes the path the current directory of its drive (the current
// drive when it names none); the current drive stays as it is, except that a host path
// starting with a separator is on C: and makes C: current (drives.h). False when the
// directory does not exist or cannot be entered.
bool ChangeDirectory(Form form, const char* path);

}  // namespace win::dos
