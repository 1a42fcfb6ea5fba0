// The stub's string table, block 1. The texts are the program's own and stay as they are.
#include "resources/string_table.h"

#include <array>

namespace resources {
namespace {

constexpr std::array<const char*, 23> kStrings = {
    nullptr,
    /* 1 */ "Decrypting %s...",
    /* 2 */ "The directory does not exist.  Should it be created?",
    /* 3 */ "The directory is already in use as a file.  Choose another directory.",
    /* 4 */ "Varkstone",
    /* 5 */ "The password you typed is incorrect.  Please try again, or click on Cancel to quit.",
    /* 6 */ "There are not enough resources to perform the decryption.  Close some applications, "
            "and try again.",
    /* 7 */ "There is insufficient space on the destination drive to perform the decryption.",
    /* 8 */ "The archive file is corrupted or has an error.",
    /* 9 */ "The decrypted file could not be created.",
    /* 10 */ "The files have been decrypted, but the system was unable to execute an embedded "
             "command.",
    /* 11 */ "A file error occured during decryption.  The archive file may be corrupted.",
    /* 12 */ "The file(s) have been decrypted.",
    /* 13 */ "The file %s already exists in the destination directory.  Do you want to "
             "overwrite the existing file?",
    /* 14 */ "You are about to cancel the decryption operation.  Are you sure you want to do "
             "this?",
    // Ours: while a strong archive's key is derived from the password (Argon2id, up to seconds).
    /* 15 */ "Checking the password...",
    // Ours: an archive that was never encrypted has decrypted nothing, and says so.
    /* 16 */ "The file(s) have been extracted.  The archive is not encrypted.",
    /* 17 */ "The files have been extracted, but the system was unable to execute an embedded command.",
    /* 18 */ "Extracting %s...",
    // Ours: a tree's run that stopped early keeps what it finished, and says how much.
    /* 19 */ "%s of %s files have been extracted; they stay in the destination directory.",
    /* 20 */ "None of the %s files has been extracted.",
    // Ours: a tree's run in which the person kept files that stood there already.
    /* 21 */ "%s of the files already in the destination directory were kept as they were.",
    // Ours: TEMP is the environment's, not a destination the person chose to make.
    /* 22 */ "The temporary directory cannot be used.  Set TEMP to a directory that exists, and try again.",
};

}  // namespace

const char* StringTableEntry(unsigned id) { return id < kStrings.size() ? kStrings[id] : nullptr; }

}  // namespace resources
