/*
 * Searches a directory with DosFindFirst and DosFindNext and hands the entries out singly.
 * open_directory builds the full search pattern and fetches the first batch; read_directory walks
 * the buffer and fetches again when it is used up; close_directory ends the search and frees the
 * listing, so the caller must close what it opened. The file-system letters are shared by all
 * listings under a lock.
 */
#include "dialogs/directory_listing.h"

#include <array>
#include <cctype>
#include <mutex>
#include <vector>

namespace {

constexpr ULONG kEntriesPerCall = 100;
constexpr ULONG kBufferBytes = 7175;

// The first letter of each drive's file-system name, asked once per drive for the process.
std::mutex fs_lock;
std::array<char, 26> fs_letters{};

char file_system_letter(char drive) {
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    if (drive < 'A' || drive > 'Z') return 0;
    std::lock_guard<std::mutex> hold(fs_lock);
    char& known = fs_letters[static_cast<std::size_t>(drive - 'A')];
    if (known) return known;
    const char device[3] = {drive, ':', '\0'};
    alignas(FSQBUFFER2) unsigned char buffer[sizeof(FSQBUFFER2) + 3 * CCHMAXPATH];
    auto* info = reinterpret_cast<PFSQBUFFER2>(buffer);
    ULONG length = sizeof buffer;
    // The file system's name follows the device name and its null, hence cbName + 1. A failed
    // query leaves 0, so the next listing on that drive asks again.
    if (DosQueryFSAttach(device, 0, FSAIL_QUERYNAME, info, &length) == NO_ERROR)
        known = static_cast<char>(std::toupper(*(reinterpret_cast<const unsigned char*>(info->szName) + info->cbName + 1)));
    return known;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

struct DirectoryListing {
    HDIR handle = HDIR_CREATE;
    bool open = false;  // a search handle to fetch more from and to close
    std::vector<unsigned char> buffer = std::vector<unsigned char>(kBufferBytes);
    ULONG left = 0;     // entries not yet handed out from the buffer
    ULONG offset = 0;
    char fs = 0;        // first letter of the drive's file-system name, 0 when unknown
    DirectoryEntry entry;
};

DirectoryListing* open_directory(const char* directory) {
    if (!directory) return nullptr;
    std::string pattern = directory;
    if (pattern.empty() || !(is_separator(pattern.back()) || pattern.back() == ':')) pattern += '\\';
    // "C:\OS2" becomes "C:\OS2\.", which the full-name query resolves to "C:\OS2", and the search
    // runs on "C:\OS2\*". A bare "D:" becomes "D:.", the drive's current directory.
    pattern += '.';
    char full[CCHMAXPATH];
    if (DosQueryPathInfo(pattern.c_str(), FIL_QUERYFULLNAME, full, sizeof full) == NO_ERROR) pattern = full;
    pattern += pattern.empty() || pattern.back() != '\\' ? "\\*" : "*";

    auto* listing = new DirectoryListing;
    if (pattern.size() > 1 && pattern[1] == ':') listing->fs = file_system_letter(pattern[0]);
    ULONG count = kEntriesPerCall;
    APIRET rc = DosFindFirst(pattern.c_str(), &listing->handle, FILE_DIRECTORY, listing->buffer.data(), kBufferBytes,
                             &count, FIL_STANDARD);
    // No search is open and nothing is left, so reading ends at once and closing skips
    // DosFindClose.
    if (rc == ERROR_NO_MORE_FILES) return listing;
    if (rc != NO_ERROR) {
        delete listing;
        return nullptr;
    }
    listing->open = true;
    listing->left = count;
    return listing;
}

const DirectoryEntry* read_directory(DirectoryListing* listing) {
    if (!listing) return nullptr;
    if (listing->left == 0) {
        if (!listing->open) return nullptr;
        ULONG count = kEntriesPerCall;
        // The call overwrites the old entries, so offset starts over below. At the end open stays
        // true, because the handle must still be closed.
        if (DosFindNext(listing->handle, listing->buffer.data(), kBufferBytes, &count) != NO_ERROR || count == 0)
            return nullptr;
        listing->left = count;
        listing->offset = 0;
    }
    const auto* found = reinterpret_cast<const FILEFINDBUF3*>(listing->buffer.data() + listing->offset);
    // The last entry of a batch has 0 here, so left, not offset, tells when the buffer is used up.
    listing->offset += found->oNextEntryOffset;
    --listing->left;
    DirectoryEntry& e = listing->entry;
    e.name.assign(found->achName, found->cchName);
    e.attributes = found->attrFile;
    e.size = found->cbFile;
    e.date = found->fdateLastWrite;
    e.time = found->ftimeLastWrite;
    // FAT and CDFS keep no letter case worth showing.
    if (listing->fs == 'F' || listing->fs == 'C') {
        bool upper = e.attributes & FILE_DIRECTORY;
        for (char& c : e.name)
            if (static_cast<unsigned char>(c) < 0x80)
                c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
    }
    return &e;
}

void close_directory(DirectoryListing* listing) {
    if (!listing) return;
    if (listing->open) DosFindClose(listing->handle);
    delete listing;
}
