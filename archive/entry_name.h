// Which entry names can be extracted: a plain file name inside the destination directory.
#pragma once

// Null when name may be created in the current directory; otherwise why not. A name
// is refused when it is empty, has a colon after its first letter ("C:", "a:b": a
// drive letter and colon), holds a slash or backslash anywhere (a directory part, a
// trailing separator), is "." or "..", or holds a control character (which no DOS
// name may hold, and which would act on a terminal that shows the name).
const char* EntryNameProblem(const char* name);
