/*
 * Cuts a directory down to its parent, joins the folder name to one for the proposed destination,
 * and measures a drive's free room. The path steps work on text alone and never ask the file
 * system.
 */
#include "dialogs/chooser_paths.h"

#include "installer/placeholders.h"
#include "toolkit/platform/dos/dos.h"

#include <cstring>

namespace {
bool is_separator(char c) { return c == '\\' || c == '/'; }
}  // namespace

void parent_directory(char* destination, char* path) {
    std::size_t length = std::strlen(path);
    if (length == 0) return;
    // "D:\" and "\" are roots and keep their separator.
    std::size_t root = length >= 2 && path[1] == ':' ? 3 : 1;
    if (is_separator(path[length - 1]) && length > root) path[--length] = '\0';
    std::size_t last = length;
    for (std::size_t i = 0; i < length; ++i)
        if (is_separator(path[i])) last = i;
    if (last == length) return;
    std::size_t keep = last;
    // In "D:\X" the last separator is at 2, so keep is 3 and "D:\" remains; "D:\A\B" keeps 4
    // characters, "D:\A".
    if (last == 0 || (last == 2 && path[1] == ':')) keep = last + 1;
    std::memmove(destination, path, keep);
    destination[keep] = '\0';
}

void append_folder_name(std::string& path) {
    if (path.empty() || path.back() != '\\') path += '\\';
    if (folder_name) path += folder_name;
}

std::string proposed_destination(const char* directory) {
    std::string text = directory;
    append_folder_name(text);
    return text;
}

double drive_free_space(unsigned long drive) {
    FSALLOCATE allocation{};
    // Hard errors are off around the query, so an empty drive gives an error code instead of a
    // popup.
    DosError(FERR_DISABLEHARDERR);
    APIRET rc = DosQueryFSInfo(drive, FSIL_ALLOC, &allocation, sizeof allocation);
    DosError(FERR_ENABLEHARDERR);
    if (rc != NO_ERROR) return 0;
    return static_cast<double>(allocation.cUnitAvail) * allocation.cSectorUnit * allocation.cbSector;
}
