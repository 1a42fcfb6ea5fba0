// The drive table: which host directory each drive letter stands for, the current drive
// and the current directory of every drive.
//
// Drive C: is the host's root directory, always. Any other letter exists only while the
// environment maps it: VARKSTONE_DRIVE_D=/mnt/data makes D:\ stand for /mnt/data. A
// drive is a view of the host's tree, not a jail: a symbolic link inside it leads where
// it leads.
//
// As in DOS, every drive keeps its own current directory and one drive is current. The
// host's working directory is always the current directory of the current drive, so a
// bare file name that any host call opens lands where DOS would put it. For the current
// drive the host's working directory is the truth: if something moves it out of that
// drive's tree behind our back, drive C: (where every host directory lies) becomes current.
//
// Paths come in two kinds, both accepted everywhere:
//   drive form  C:\home\ann, D:OUT, C:   a letter and a colon; \ and / both separate;
//               "." and ".." are resolved by name, and ".." stops at the drive's root
//   host form   /tmp/out, OUT, ..\x      no drive; a path that starts with a separator
//               is a host path (drive C:) whichever drive is current, and a relative one
//               is relative to the current directory of the current drive
#pragma once

#include <string>

namespace win::drives {

inline constexpr int kDriveCount = 26;  // A: to Z:, numbered from 0
inline constexpr int kHostRootDrive = 2;  // C:

// The host directory that the drive's root stands for ("/" for C:); empty when the
// drive does not exist (a number outside 0..25, or a letter that nothing maps).
std::string RootOf(int drive);

// The current drive, 0 = A.
int Current();

// Makes the drive current, and the host's working directory that drive's current
// directory (its root, when that directory has gone). False, and nothing changed,
// when the drive does not exist or its directory cannot be entered.
bool Select(int drive);

// The drive's current directory below its root, with backslashes and without a
// leading one ("home\ann"; "" at the root). False when it cannot be told (the host's
// working directory has been removed) or the drive does not exist.
bool CurrentDirectory(int drive, std::string& directory);

// Makes a directory the current directory of its drive. On the current drive the
// host's working directory moves with it; on another drive the directory is only
// remembered (it must exist and be enterable). A host path that starts with a
// separator is on drive C:, and changing to it also makes C: current, since it names
// one place whatever drive is current. False, and nothing changed, on failure.
bool ChangeDirectory(const char* path);

// The host path that a path of either kind names. Host paths keep their form (a
// relative one stays relative, for the host to resolve from its working directory);
// drive-form paths become absolute host paths. Empty when the path is empty or on a
// drive that does not exist. A trailing separator is kept.
std::string HostPathOf(const char* path);

// The drive form (C:\tmp) of an absolute host path; C:\ for the root.
std::string DriveFormOf(const std::string& hostPath);

// The first VARKSTONE_DRIVE_<L> variable, A to Z, whose value cannot be used: one that
// is not an existing directory given by its absolute path, or any value for C:, which
// is always the host's root. Empty when every one set (and not empty) can be used;
// RootOf ignores the others, but a program refuses to start on them instead, so that
// a mapping it cannot use is never silently missing.
std::string UnusableDriveVariable();

// For tests: C: becomes current again and every drive forgets its current directory
// (C:'s is then the host's working directory, which is left where it is).
void Reset();

}  // namespace win::drives
