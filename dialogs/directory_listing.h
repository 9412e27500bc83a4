// The entries of one directory, read in batches through the control program's searches.
#pragma once
#include "toolkit/platform/dos/dos.h"

#include <string>

struct DirectoryEntry {
    std::string name;  // upper case for directories and lower case for others on FAT and CDFS
    ULONG attributes;  // FILE_* bits
    ULONG size;
    FDATE date;        // last write
    FTIME time;
};

struct DirectoryListing;

// Ordinary files and directories (not hidden or system ones) of the directory, "." and ".."
// included; null when the directory cannot be listed. A directory without entries gives a
// listing that is at its end at once.
DirectoryListing* open_directory(const char* directory);
// The next entry, valid until the next call; null at the end.
const DirectoryEntry* read_directory(DirectoryListing* listing);
void close_directory(DirectoryListing* listing);
