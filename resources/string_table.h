// The stub's string table, block 1: every text that a message box or label shows.
#pragma once

namespace resources {

// The text of string id, or null when the table has no such string.
const char* StringTableEntry(unsigned id);

}  // namespace resources
