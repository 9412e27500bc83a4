// File searches: a pattern's matching entries, filtered by attributes, handed out in
// batches packed into the caller's buffer.
#include "toolkit/platform/dos/internal.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <dirent.h>

namespace dos {
namespace {

// Runs the directory searches behind DosFindFirst, DosFindNext and DosFindClose. start() splits
// the pattern from its folder, reads the folder once and keeps the sorted matching names in a
// Search; fill() then looks up each name, applies the attribute filter and packs entries into the
// caller's buffer, so every batch continues where the one before stopped. Searches sit in a handle
// table, except the HDIR_SYSTEM one, which g_system holds under its own mutex. The Search's own
// mutex is held around start() and fill(), so threads that share a handle take turns.
struct Search {
    std::mutex mu;
    std::string dir_host;
    std::vector<std::string> names;  // matching names, "." and ".." first, then by name
    // Index of the first name neither returned nor skipped yet; an entry that did not fit stays
    // here for the next call.
    size_t next = 0;
    ULONG attrs = 0;
};

HandleTable<Search>& searches() {
    static HandleTable<Search> t(TAG_SEARCH, 1024);
    return t;
}

// The handle HDIR_SYSTEM stands for one search per process that needs no allocation.
std::mutex g_system_mu;
// Null until DosFindFirst is first called with HDIR_SYSTEM, and again after a close. Callers copy
// the pointer under g_system_mu, so a search in progress outlives a close.
std::shared_ptr<Search> g_system;

constexpr ULONG kAllowedAttrs = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

// Hidden, system and directory entries are found only when asked for; MUST_HAVE_* bits
// require their attributes.
bool attributes_fit(ULONG entry, ULONG wanted) {
    // The low byte says what may appear, the next byte what must. FILE_DIRECTORY alone finds files
    // and folders; with FILE_DIRECTORY << 8 added it finds folders only.
    const ULONG may = wanted & 0xFF, must = (wanted >> 8) & 0xFF;
    if (entry & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY) & ~may) return false;
    return (entry & must) == must;
}

// Counts the name's terminator and rounds up to a multiple of four, so that the following entry
// starts aligned: 33 bytes become 36, and 36 stay 36.
ULONG entry_size(size_t name_len) {
    size_t n = offsetof(FILEFINDBUF3, achName) + name_len + 1;
    return static_cast<ULONG>((n + 3) & ~size_t(3));
}

// Fills buf with up to *count entries; the previous entry's link is set only once the next
// one is known to fit.
APIRET fill(Search& s, PVOID buf, ULONG cb, PULONG count) {
    ULONG want = *count, got = 0, used = 0;
    FILEFINDBUF3* prev = nullptr;
    char* base = static_cast<char*>(buf);
    while (got < want && s.next < s.names.size()) {
        const std::string& name = s.names[s.next];
        std::string host = name == "." ? s.dir_host : name == ".." ? s.dir_host + "/.." : s.dir_host + "/" + name;
        struct stat st;
        // stat follows symbolic links, so a link whose target is missing is skipped like a deleted
        // file.
        if (::stat(host.c_str(), &st) != 0) {  // gone since the search began
            ++s.next;
            continue;
        }
        FILESTATUS3 fs;
        fill_status(host, st, fs);
        if (!attributes_fit(fs.attrFile, s.attrs)) {
            ++s.next;
            continue;
        }
        ULONG size = entry_size(name.size());
        // An entry that does not fit keeps its place, because next has not moved, and opens the
        // following batch. Overflow is reported only when not even one entry fits.
        if (used + size > cb) {
            if (got == 0) return ERROR_BUFFER_OVERFLOW;
            break;
        }
        auto* e = reinterpret_cast<FILEFINDBUF3*>(base + used);
        // Zeroing also leaves oNextEntryOffset at 0, which marks the last entry of the batch
        // unless a later one is linked to it.
        std::memset(e, 0, size);
        e->fdateCreation = fs.fdateCreation;
        e->ftimeCreation = fs.ftimeCreation;
        e->fdateLastAccess = fs.fdateLastAccess;
        e->ftimeLastAccess = fs.ftimeLastAccess;
        e->fdateLastWrite = fs.fdateLastWrite;
        e->ftimeLastWrite = fs.ftimeLastWrite;
        e->cbFile = fs.cbFile;
        e->cbFileAlloc = fs.cbFileAlloc;
        e->attrFile = fs.attrFile;
        e->cchName = static_cast<UCHAR>(name.size());
        std::memcpy(e->achName, name.c_str(), name.size() + 1);
        // The offset counts from the previous entry, not from the start of the buffer: after
        // entries of 36 and 40 bytes the third is linked by 40, not 76.
        if (prev) prev->oNextEntryOffset = static_cast<ULONG>(reinterpret_cast<char*>(e) - reinterpret_cast<char*>(prev));
        prev = e;
        used += size;
        ++got;
        ++s.next;
    }
    *count = got;
    return got ? NO_ERROR : ERROR_NO_MORE_FILES;
}

APIRET start(PCSZ wanted, ULONG attrs, Search& s) {
    if (!wanted) return ERROR_INVALID_PARAMETER;
    // The pattern is the last component as given; the folder is what comes before it.
    std::string given = wanted;
    size_t cut = given.find_last_of("\\/:");
    std::string pattern = cut == std::string::npos ? given : given.substr(cut + 1);
    // The added dot makes the folder part resolve as a folder even when it ends in a separator or
    // a drive colon: "C:\DOS\*.TXT" gives "C:\DOS\." and "C:*.TXT" gives "C:.".
    std::string dir = cut == std::string::npos ? std::string(".") : given.substr(0, cut + 1) + ".";
    // Trailing spaces and dots do not count, so "README. " becomes "README" and "*." becomes "*".
    // A pattern of dots alone is left as it is for the test below.
    while (!pattern.empty() && (pattern.back() == ' ' || (pattern.back() == '.' && pattern.find_first_not_of('.') != std::string::npos)))
        pattern.pop_back();
    Resolved r;
    if (pattern.empty() || pattern == "." || pattern == "..") {
        // A folder named by dots: search its parent for its own name.
        APIRET rc = resolve(wanted, Want::Existing, r);
        if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_PATH_NOT_FOUND;
        if (rc) return rc;
        if (r.parts.empty()) return ERROR_NO_MORE_FILES;  // the root has no entry of its own
        pattern = r.parts.back();
        r.parts.pop_back();
        r.host = r.parent_host();
    } else {
        if (pattern.size() >= CCHMAXPATHCOMP) return ERROR_FILENAME_EXCED_RANGE;
        for (unsigned char ch : pattern)
            if (ch < 0x20 || std::strchr("<>|\"", ch)) return ERROR_INVALID_NAME;
        APIRET rc = resolve(dir.c_str(), Want::Existing, r);
        if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_PATH_NOT_FOUND;
        if (rc) return rc;
        if (!S_ISDIR(r.st.st_mode)) return ERROR_PATH_NOT_FOUND;
    }
    // s is changed only from here on, once the pattern and its folder have been accepted.
    s.dir_host = r.host;
    s.attrs = attrs;
    s.names.clear();
    s.next = 0;
    const bool at_root = r.parts.empty();
    std::vector<std::string> found;
    if (DIR* d = ::opendir(s.dir_host.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            if (wildcard_match(pattern, n)) found.push_back(n);
        }
        ::closedir(d);
    } else {
        return ERROR_PATH_NOT_FOUND;
    }
    // Ignores case for ASCII letters, puts the shorter name first when one begins the other, and
    // falls back to the raw bytes so that names differing only in case have a fixed order: "B",
    // "a", "A" become "A", "a", "B".
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 32) : a[i];
            char y = (b[i] >= 'a' && b[i] <= 'z') ? static_cast<char>(b[i] - 32) : b[i];
            if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    // Folders below the root list themselves and their parent, as on OS/2.
    if (!at_root) {
        // Added after sorting, since a name starting with "!" would otherwise come ahead of them;
        // ".." goes in first so that "." ends up in front of it.
        if (wildcard_match(pattern, "..")) found.insert(found.begin(), "..");
        if (wildcard_match(pattern, ".")) found.insert(found.begin(), ".");
    }
    s.names = std::move(found);
    return NO_ERROR;
}

}  // namespace

void reset_searches() {
    searches().clear();
    std::lock_guard<std::mutex> g(g_system_mu);
    g_system.reset();
}

}  // namespace dos

using namespace dos;

APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel) {
    if (!phdir || !pfindbuf || !pcFileNames) return ERROR_INVALID_PARAMETER;
    // Kept because the count is cleared next, so that the early returns below report no entries.
    const ULONG wanted = *pcFileNames;
    *pcFileNames = 0;
    if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if ((flAttribute & 0xFF & ~kAllowedAttrs) || ((flAttribute >> 8) & ~kAllowedAttrs) || (flAttribute >> 16))
        return ERROR_INVALID_PARAMETER;
    if (wanted == 0) return ERROR_INVALID_PARAMETER;

    std::shared_ptr<Search> s;
    const HDIR asked = *phdir;
    if (asked == HDIR_SYSTEM) {
        std::lock_guard<std::mutex> g(g_system_mu);
        if (!g_system) g_system = std::make_shared<Search>();
        s = g_system;
    } else if (asked == HDIR_CREATE) {
        s = std::make_shared<Search>();
    } else {
        s = searches().get(asked);  // an open search handle may be reused for a new search
        if (!s) return ERROR_INVALID_HANDLE;
    }
    std::lock_guard<std::mutex> g(s->mu);
    APIRET rc = start(pszFileSpec, flAttribute, *s);
    if (rc == NO_ERROR) {
        *pcFileNames = wanted;
        rc = fill(*s, pfindbuf, cbBuf, pcFileNames);
    }
    if (rc) {
        // A failed new search on an existing handle also closes that handle. The system search
        // stays, and a search being created has no handle yet.
        if (asked != HDIR_CREATE && asked != HDIR_SYSTEM) searches().remove(asked);
        *pcFileNames = 0;
        return rc;
    }
    if (asked == HDIR_CREATE) {
        // The handle is made only after the first batch succeeded, so a search without matches
        // takes no place in the table.
        HDIR h = searches().add(s);
        if (!h) return ERROR_NO_MORE_SEARCH_HANDLES;
        *phdir = h;
    }
    return NO_ERROR;
}

APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames) {
    if (!pfindbuf || !pcFilenames) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Search> s;
    if (hDir == HDIR_SYSTEM) {
        std::lock_guard<std::mutex> g(g_system_mu);
        // Still null when no system search was started, which ends in ERROR_INVALID_HANDLE below.
        s = g_system;
    } else {
        s = searches().get(hDir);
    }
    if (!s) {
        *pcFilenames = 0;
        return ERROR_INVALID_HANDLE;
    }
    if (*pcFilenames == 0) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> g(s->mu);
    return fill(*s, pfindbuf, cbfindbuf, pcFilenames);
}

APIRET DosFindClose(HDIR hDir) {
    if (hDir == HDIR_SYSTEM) {
        std::lock_guard<std::mutex> g(g_system_mu);
        if (!g_system) return ERROR_INVALID_HANDLE;
        g_system.reset();
        return NO_ERROR;
    }
    return searches().remove(hDir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
