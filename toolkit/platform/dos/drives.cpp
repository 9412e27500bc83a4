// Drive letters over host folders, OS/2 path resolution, and the process's current drive and
// directories.
#include "toolkit/platform/dos/internal.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dos {
namespace {

// One mapped letter. The loader stores folder without a trailing slash unless it is "/" itself. It
// may still be missing on disk, since only drive_root checks that.
struct Drive {
    std::string folder;  // as configured
    std::string fs = "JFS";
};

// Both arrays are indexed by upper-case letter minus 'A', so C is slot 2. An empty cwd entry means
// that drive's root.
struct State {
    bool loaded = false;
    std::array<std::optional<Drive>, 26> drives;
    char boot = 'C';
    char current = 'C';
    std::array<std::vector<std::string>, 26> cwd;  // components below each drive's root
    bool sandbox = false;
};

// Guards g_state. The mutex is not recursive, so code that holds it must not call resolve,
// drive_root or any other function here that locks it.
std::mutex g_mu;
State g_state;

// ASCII only and independent of the locale, so the bytes of multibyte names pass through
// unchanged. Name matching inherits this: accented letters match only when their bytes are
// identical.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_sep(char c) { return c == '\\' || c == '/'; }

// Environment values that are not absolute paths are passed over. With HOME=/home/u and no
// XDG_DATA_HOME, drive C becomes /home/u/.local/share/trellis/drives/C. The last fallback includes
// the user id so that users sharing /tmp get different folders.
std::string sandbox_folder(char letter) {
    std::string base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h == '/') {
        base = std::string(h) + "/.local/share";
    } else {
        base = "/tmp/trellis-" + std::to_string(getuid());
    }
    return base + "/trellis/drives/" + std::string(1, letter);
}

void write_if_missing(const std::string& path, const std::string& text) {
    // O_EXCL makes the open fail when the file already exists, so a CONFIG.SYS edited in an
    // earlier run is kept rather than replaced. Failures are ignored; the caller is not told.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return;
    size_t done = 0;
    while (done < text.size()) {
        // write may accept fewer bytes than asked, so the loop carries on from the count already
        // written.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

// A fresh sandbox is made to look like a small boot drive, so that an installer that edits
// CONFIG.SYS or writes its log finds what it expects.
void provision_sandbox(const std::string& folder, char l) {
    // Errors are collected here and not reported. If the folder could not be made, callers find
    // out later, when drive_root returns ERROR_NOT_READY.
    std::error_code ec;
    std::filesystem::create_directories(folder + "/OS2/INSTALL", ec);
    std::filesystem::create_directories(folder + "/OS2/DLL", ec);
    std::filesystem::create_directories(folder + "/OS2/HELP", ec);
    std::filesystem::create_directories(folder + "/OS2/BOOK", ec);
    std::filesystem::create_directories(folder + "/OS2/SYSTEM", ec);
    const std::string d(1, l);
    const char* lines[] = {
        "IFS=%:\\OS2\\JFS.IFS /CACHE:2048",
        "LIBPATH=.;%:\\OS2\\DLL;%:\\OS2\\MDOS;%:\\;%:\\OS2\\APPS\\DLL;",
        "SET PATH=%:\\OS2;%:\\OS2\\SYSTEM;%:\\OS2\\INSTALL;%:\\;%:\\OS2\\MDOS;%:\\OS2\\APPS;",
        "SET DPATH=%:\\OS2;%:\\OS2\\SYSTEM;%:\\OS2\\INSTALL;%:\\;%:\\OS2\\BITMAP;%:\\OS2\\MDOS;%:\\OS2\\APPS;",
        "SET PROMPT=$i[$p]",
        "SET HELP=%:\\OS2\\HELP;%:\\OS2\\HELP\\TUTORIAL;",
        "SET GLOSSARY=%:\\OS2\\HELP\\GLOSS;",
        "SET BOOKSHELF=%:\\OS2\\BOOK;",
        "SET KEYS=ON",
        "SET USER_INI=%:\\OS2\\OS2.INI",
        "SET SYSTEM_INI=%:\\OS2\\OS2SYS.INI",
        "SET OS2_SHELL=%:\\OS2\\CMD.EXE",
        "SET AUTOSTART=PROGRAMS,TASKLIST,FOLDERS",
        "SET RUNWORKPLACE=%:\\OS2\\PMSHELL.EXE",
        "SET COMSPEC=%:\\OS2\\CMD.EXE",
        "PROTSHELL=%:\\OS2\\PMSHELL.EXE",
        "PRIORITY_DISK_IO=YES",
        "FILES=20",
        "BUFFERS=90",
        "DISKCACHE=D,LW",
        "MAXWAIT=3",
        "MEMMAN=SWAP,PROTECT",
        "SWAPPATH=%:\\OS2\\SYSTEM 2048 2048",
        "THREADS=256",
        "IOPL=YES",
        "BREAK=OFF",
        "DEVICE=%:\\OS2\\BOOT\\TESTCFG.SYS",
        "DEVICE=%:\\OS2\\BOOT\\DOS.SYS",
    };
    std::string text;
    for (const char* line : lines) {
        // Each % in the templates stands for the drive letter: with l = 'C', "%:\OS2\DLL" is
        // written as "C:\OS2\DLL". A literal percent sign therefore cannot appear in these lines.
        for (const char* p = line; *p; ++p) {
            if (*p == '%') text += d;
            else text += *p;
        }
        text += "\r\n";
    }
    write_if_missing(folder + "/CONFIG.SYS", text);
    // The kernel's build level is read from its marker, as on a real boot drive.
    write_if_missing(folder + "/OS2KRNL", "Trellis kernel stand-in\r\n@#Trellis:20.45#@\r\n");
}

// Reads the environment once, on first use; later changes to the variables have no effect until
// dos_reset_for_tests clears the state. The caller must hold g_mu, which stays held while the
// sandbox folders and files are created.
void load_locked() {
    if (g_state.loaded) return;
    // Everything is built in a local State and moved into g_state at the end, so an exception on
    // the way leaves the old state with loaded still false.
    State s;
    if (const char* b = std::getenv("TRELLIS_BOOT_DRIVE"); b && is_letter(b[0])) s.boot = upper(b[0]);
    const char* map = std::getenv("TRELLIS_DRIVES");
    if (map && *map) {
        std::string m = map;
        size_t pos = 0;
        // The <= lets the last item, which has no semicolon after it, be handled like the others.
        // After it pos is m.size() + 1, which ends the loop. Empty items fail the size test below.
        while (pos <= m.size()) {
            size_t end = m.find(';', pos);
            if (end == std::string::npos) end = m.size();
            std::string item = m.substr(pos, end - pos);
            pos = end + 1;
            // "C=/folder"; entries that are not a letter and an absolute folder are ignored.
            if (item.size() >= 3 && is_letter(item[0]) && item[1] == '=' && item[2] == '/') {
                Drive d;
                d.folder = item.substr(2);
                while (d.folder.size() > 1 && d.folder.back() == '/') d.folder.pop_back();
                // When a letter is listed twice, the later entry replaces the earlier one.
                s.drives[upper(item[0]) - 'A'] = d;
            }
        }
    } else {
        Drive d;
        d.folder = sandbox_folder(s.boot);
        s.drives[s.boot - 'A'] = d;
        s.sandbox = true;
        provision_sandbox(d.folder, s.boot);
    }
    for (int i = 0; i < 26; ++i) {
        if (!s.drives[i]) continue;
        std::string var = std::string("TRELLIS_FS_") + static_cast<char>('A' + i);
        const char* fs = std::getenv(var.c_str());
        // The lower-case spelling, such as TRELLIS_FS_c, is consulted only when the upper-case
        // variable is not set at all. One that is set but empty leaves the default name in place.
        if (!fs) {
            var.back() = lower(var.back());
            fs = std::getenv(var.c_str());
        }
        if (fs && *fs) {
            s.drives[i]->fs.clear();
            // The name is stored in upper case and cut to 15 characters.
            for (const char* p = fs; *p && s.drives[i]->fs.size() < 15; ++p) s.drives[i]->fs += upper(*p);
        }
    }
    // The starting drive is the boot drive if mapped, else C, else the first mapped letter. With
    // only D and F mapped and boot left at C, it becomes D. If nothing is mapped it stays C, and
    // lookups on it give ERROR_INVALID_DRIVE.
    s.current = s.drives[s.boot - 'A'] ? s.boot : 'C';
    if (!s.drives[s.current - 'A']) {
        for (int i = 0; i < 26; ++i)
            if (s.drives[i]) { s.current = static_cast<char>('A' + i); break; }
    }
    s.loaded = true;
    g_state = std::move(s);
}

// The way to reach g_state, loading it when needed. Call it with g_mu held, and do not keep the
// reference after unlocking.
State& state() {
    load_locked();
    return g_state;
}

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Checks one name as the file system would: no separators, control characters or the
// characters it reserves; trailing dots and blanks are dropped as OS/2 does.
APIRET clean_component(std::string& c, bool allow_wild) {
    // The two dot names must return before the trimming below, which would strip them to nothing.
    // A name such as "..." does get stripped to nothing and is refused, while "README. " becomes
    // "README" in the caller's string.
    if (c == "." || c == "..") return NO_ERROR;
    while (!c.empty() && (c.back() == '.' || c.back() == ' ')) c.pop_back();
    if (c.empty()) return ERROR_INVALID_NAME;
    // CCHMAXPATHCOMP counts the terminating NUL, hence the minus one.
    if (c.size() > CCHMAXPATHCOMP - 1) return ERROR_FILENAME_EXCED_RANGE;
    // The unsigned type matters: as signed char, bytes from 0x80 up would be negative and be
    // refused as control characters. Testing for control characters first also keeps a zero byte
    // away from strchr, which would match its terminator.
    for (unsigned char ch : c) {
        if (ch < 0x20 || std::strchr("<>|\":", ch)) return ERROR_INVALID_NAME;
        if ((ch == '*' || ch == '?') && !allow_wild) return ERROR_INVALID_NAME;
    }
    return NO_ERROR;
}

// Compares whole components, so /srv/c2 is not within /srv/c although the text begins the same.
// Both arguments should be canonical, because links and ".." are not interpreted here.
bool within(const std::string& path, const std::string& root) {
    if (root == "/") return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// Finds the entry of dir called name, exactly or else without regard to case.
bool find_entry(const std::string& dir, const std::string& name, std::string& actual) {
    struct stat st;
    // An exact match wins and avoids reading the directory. lstat rather than stat lets a dangling
    // link count as an entry, which resolve then deals with itself.
    if (::lstat((dir + "/" + name).c_str(), &st) == 0) {
        actual = name;
        return true;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        // Directory order is not fixed, so among several names differing only in case the smallest
        // in byte order is taken. Asked for "readme" where "Readme" and "README" exist, the result
        // is "README" every time.
        if (same_name(n, name) && (!found || n < actual)) {
            actual = n;
            found = true;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// The root gives "C:\" with its separator; deeper paths have no trailing one, as in "C:\OS2\DLL".
std::string Resolved::os2() const {
    std::string s(1, drive);
    s += ":\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) s += '\\';
        s += parts[i];
    }
    return s;
}

// "/srv/c" gives "/srv" and "/srv" gives "/". A host without a slash, including the empty one left
// by a lexical lookup, comes back unchanged.
std::string Resolved::parent_host() const {
    size_t slash = host.rfind('/');
    if (slash == 0) return "/";
    return slash == std::string::npos ? host : host.substr(0, slash);
}

bool drive_mapped(char letter) {
    if (!is_letter(letter)) return false;
    std::lock_guard<std::mutex> g(g_mu);
    return state().drives[upper(letter) - 'A'].has_value();
}

// Tells an unmapped letter (ERROR_INVALID_DRIVE) from a mapped one whose folder is missing or not
// a directory (ERROR_NOT_READY). The folder is copied under the lock and the disk is touched after
// unlocking. The output is set only on success.
APIRET drive_root(char letter, std::string& canonical_root) {
    if (!is_letter(letter)) return ERROR_INVALID_DRIVE;
    std::string folder;
    {
        std::lock_guard<std::mutex> g(g_mu);
        auto& d = state().drives[upper(letter) - 'A'];
        if (!d) return ERROR_INVALID_DRIVE;
        folder = d->folder;
    }
    char buf[PATH_MAX];
    if (!::realpath(folder.c_str(), buf)) return ERROR_NOT_READY;
    struct stat st;
    if (::stat(buf, &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_NOT_READY;
    canonical_root = buf;
    return NO_ERROR;
}

char current_drive() {
    std::lock_guard<std::mutex> g(g_mu);
    return state().current;
}

// Works in two stages. The text is first reduced to a list of components below the drive root,
// without touching the disk; then the list is walked from the canonical root, matching each name
// to a real entry. The want argument decides what a missing entry means. Early errors leave out
// untouched, but later ones may leave it partly filled, so use it only after NO_ERROR.
APIRET resolve(const char* os2_path, Want want, Resolved& out) {
    if (!os2_path) return ERROR_INVALID_PARAMETER;
    std::string p = os2_path;
    if (p.empty()) return want == Want::Lexical ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND;
    if (p.size() >= CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
    if (p.size() >= 2 && is_sep(p[0]) && is_sep(p[1])) return ERROR_BAD_NETPATH;

    char letter;
    std::vector<std::string> parts;
    size_t pos = 0;
    {
        // The lock covers only the choice of drive and the copy of its directory. It must be
        // released before drive_root below, which takes it again.
        std::lock_guard<std::mutex> g(g_mu);
        State& s = state();
        if (p.size() >= 2 && p[1] == ':') {
            if (!is_letter(p[0])) return ERROR_INVALID_DRIVE;
            letter = upper(p[0]);
            pos = 2;
        } else {
            letter = s.current;
        }
        if (!s.drives[letter - 'A']) return ERROR_INVALID_DRIVE;
        // "D:X" without a separator is relative to D's own directory, even when another drive is
        // current. If D is in WORK\SRC, "D:..\X" starts from those two components and ends as
        // WORK\X.
        if (pos < p.size() && is_sep(p[pos])) ++pos;  // from the root
        else parts = s.cwd[letter - 'A'];             // from the drive's current directory
    }

    // Split and normalise: "." stays, ".." goes up but never above the root.
    std::vector<std::string> given;
    {
        std::string cur;
        // Running one step past the end flushes the last component. Empty components are dropped,
        // so doubled and trailing separators have no effect.
        for (size_t i = pos; i <= p.size(); ++i) {
            if (i == p.size() || is_sep(p[i])) {
                if (!cur.empty()) given.push_back(cur);
                cur.clear();
            } else {
                cur += p[i];
            }
        }
    }
    // Device names live in \DEV\; there are no devices here.
    if (!given.empty() && parts.empty() && same_name(given[0], "DEV") && given.size() > 1)
        return ERROR_FILE_NOT_FOUND;
    for (size_t i = 0; i < given.size(); ++i) {
        std::string c = given[i];
        bool last = i + 1 == given.size();
        // Wildcards are accepted only in the last component, and only for pattern and lexical
        // lookups.
        if (APIRET rc = clean_component(c, last && (want == Want::Pattern || want == Want::Lexical))) return rc;
        if (c == ".") continue;
        if (c == "..") {
            // This works on the text alone: "A\..\B" becomes B even if A does not exist or is a
            // link.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(c);
    }
    // The trailing-separator form names the same directory.
    size_t total = 3;
    // Counts "C:\" plus each name with a separator: "C:\A\B" gives 3 + 2 + 2 = 7, the length of
    // "C:\A\B\". is_current_dir relies on this, since it adds the trailing separator to stored
    // directories and resolves them again.
    for (auto& c : parts) total += c.size() + 1;
    if (total >= CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;

    out = Resolved{};
    out.drive = letter;
    APIRET rc = drive_root(letter, out.root);
    if (rc) {
        // A lexical lookup still succeeds when the drive's folder is unavailable; the names stay
        // as typed and host stays empty.
        if (want != Want::Lexical) return rc;
        out.parts = parts;
        return NO_ERROR;
    }

    std::string cur = out.root;
    out.parts.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::string actual;
        bool wild = has_wildcard(parts[i]);
        // A name with wildcards is never looked up, so a pattern goes through the not-found path
        // and comes back as the host directory plus the pattern, with exists false.
        bool found = !wild && find_entry(cur, parts[i], actual);
        if (!found) {
            if (want == Want::Lexical) {
                // Components found so far carry their spelling on disk and the rest stay as typed.
                // If only OS2 exists, "c:\os2\new" becomes "C:\OS2\new".
                for (size_t j = i; j < parts.size(); ++j) out.parts.push_back(parts[j]);
                out.host.clear();
                out.exists = false;
                return NO_ERROR;
            }
            // Missing directories are allowed here, and the rest of the path is appended as typed.
            // Nothing is created; that is left to the caller.
            if (want == Want::CreateAll) {
                std::string h = cur == "/" ? "" : cur;
                for (size_t j = i; j < parts.size(); ++j) {
                    if (has_wildcard(parts[j])) return ERROR_INVALID_NAME;
                    out.parts.push_back(parts[j]);
                    h += "/" + parts[j];
                }
                out.host = h;
                out.exists = false;
                return NO_ERROR;
            }
            // From here on the parent must exist. Only the last name may be missing, and only when
            // the lookup is for creating or for a pattern.
            if (!last) return ERROR_PATH_NOT_FOUND;
            if (want == Want::Existing) return ERROR_FILE_NOT_FOUND;
            out.parts.push_back(parts[i]);
            out.host = (cur == "/" ? "" : cur) + "/" + parts[i];
            out.exists = false;
            return NO_ERROR;
        }
        std::string next = (cur == "/" ? "" : cur) + "/" + actual;
        struct stat lst;
        if (::lstat(next.c_str(), &lst) != 0) return from_errno(errno, last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        if (S_ISLNK(lst.st_mode)) {
            // A link is followed only while it stays on the drive; a dangling one is never
            // created through.
            char buf[PATH_MAX];
            if (!::realpath(next.c_str(), buf)) {
                if (want == Want::Lexical) {
                    out.parts.push_back(actual);
                    for (size_t j = i + 1; j < parts.size(); ++j) out.parts.push_back(parts[j]);
                    out.host.clear();
                    return NO_ERROR;
                }
                return errno == ENOENT && want == Want::Existing && last ? ERROR_FILE_NOT_FOUND
                       : errno == ENOENT && !last                     ? ERROR_PATH_NOT_FOUND
                                                                      : ERROR_ACCESS_DENIED;
            }
            if (!within(buf, out.root)) return ERROR_ACCESS_DENIED;
            // Continuing from the link's target keeps links out of host, which open_beneath needs
            // because it refuses them. The parts keep the link's own name, so the OS/2 path still
            // reads as the user sees it.
            next = buf;
        }
        out.parts.push_back(actual);
        cur = next;
        if (!last) {
            struct stat st;
            if (::stat(cur.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                if (want == Want::Lexical) {
                    for (size_t j = i + 1; j < parts.size(); ++j) out.parts.push_back(parts[j]);
                    out.host.clear();
                    return NO_ERROR;
                }
                return ERROR_PATH_NOT_FOUND;
            }
        }
    }
    out.host = cur;
    out.exists = ::stat(cur.c_str(), &out.st) == 0;
    return NO_ERROR;
}

// Opens r.host relative to the drive root, so the kernel applies the limits again at the moment of
// opening, after resolve has looked. Returns a descriptor the caller must close, or -1 with errno
// set. An empty host, as lexical lookups can leave, fails with EACCES.
int open_beneath(const Resolved& r, int flags, mode_t mode) {
    if (r.host.size() < r.root.size() || r.host.compare(0, r.root.size(), r.root) != 0) {
        errno = EACCES;
        return -1;
    }
    // Skipping slashes covers both kinds of root: "/" with "/tmp/x" gives "tmp/x", and "/srv/c"
    // with "/srv/c/A" gives "A". The root itself has nothing left and is opened as ".".
    const size_t from = r.host.find_first_not_of('/', r.root.size());
    const std::string rel = from == std::string::npos ? std::string(1, '.') : r.host.substr(from);
    int dir = ::open(r.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    struct open_how how {};
    how.flags = static_cast<unsigned long long>(flags);
    // openat2 rejects a nonzero mode with EINVAL unless a file may be created.
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    int fd = static_cast<int>(::syscall(SYS_openat2, dir, rel.c_str(), &how, sizeof how));
    if (fd < 0 && errno == ENOSYS) fd = ::openat(dir, rel.c_str(), flags | O_NOFOLLOW, mode);  // older kernels
    // close may overwrite errno, so the result of the open is kept across it.
    int saved = errno;
    ::close(dir);
    errno = saved;
    if (fd < 0 && errno == ELOOP) errno = EACCES;  // a link appeared on the way
    return fd;
}

// Tells whether host_dir is the current directory of any mapped drive. It should be a host path as
// resolve produces it, since the comparison is exact. Drives standing at their root are not
// considered.
bool is_current_dir(const std::string& host_dir) {
    std::vector<std::pair<char, std::vector<std::string>>> dirs;
    {
        // The directories are copied first because resolve locks g_mu itself and would deadlock if
        // called in this block.
        std::lock_guard<std::mutex> g(g_mu);
        State& s = state();
        for (int i = 0; i < 26; ++i)
            if (s.drives[i] && !s.cwd[i].empty()) dirs.push_back({static_cast<char>('A' + i), s.cwd[i]});
    }
    for (auto& [letter, parts] : dirs) {
        std::string path(1, letter);
        path += ":\\";
        for (auto& c : parts) path += c + "\\";
        Resolved r;
        if (resolve(path.c_str(), Want::Existing, r) == NO_ERROR && r.host == host_dir) return true;
    }
    return false;
}

// The caller picks the code for ENOENT, since errno does not say which component was missing:
// resolve passes the file code for the last one and the path code for those before it. Values not
// listed become ERROR_GEN_FAILURE.
APIRET from_errno(int err, APIRET not_found) {
    switch (err) {
    case 0: return NO_ERROR;
    case ENOENT: return not_found;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ELOOP: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EIO: return ERROR_GEN_FAILURE;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    default: return ERROR_GEN_FAILURE;
    }
}

}  // namespace dos

using namespace dos;

// Disks are numbered from 1 for A. Only the mapping is checked, so a drive whose folder is missing
// can still be made current.
APIRET DosSetDefaultDisk(ULONG disknum) {
    if (disknum < 1 || disknum > 26) return ERROR_INVALID_DRIVE;
    std::lock_guard<std::mutex> g(g_mu);
    State& s = state();
    if (!s.drives[disknum - 1]) return ERROR_INVALID_DRIVE;
    s.current = static_cast<char>('A' + disknum - 1);
    return NO_ERROR;
}

APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical) {
    if (!pdisknum) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> g(g_mu);
    State& s = state();
    *pdisknum = static_cast<ULONG>(s.current - 'A' + 1);
    if (plogical) {
        // Bit 0 is A. With A and C mapped the result is 1 + 4 = 5.
        ULONG map = 0;
        for (int i = 0; i < 26; ++i)
            if (s.drives[i]) map |= 1u << i;
        *plogical = map;
    }
    return NO_ERROR;
}

// Changes the directory of the drive named in the path but not the current drive. The stored names
// are those found on disk, whatever case was typed. The lock is taken only after resolve has
// returned, because resolve needs it.
APIRET DosSetCurrentDir(PCSZ pszDir) {
    Resolved r;
    APIRET rc = resolve(pszDir, Want::Existing, r);
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_PATH_NOT_FOUND;
    if (rc) return rc;
    if (!r.exists || !S_ISDIR(r.st.st_mode)) return ERROR_PATH_NOT_FOUND;
    std::lock_guard<std::mutex> g(g_mu);
    state().cwd[r.drive - 'A'] = r.parts;
    return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf) {
    if (!pcbBuf) return ERROR_INVALID_PARAMETER;
    std::string text;
    {
        std::lock_guard<std::mutex> g(g_mu);
        State& s = state();
        if (disknum > 26) return ERROR_INVALID_DRIVE;
        // Zero means the current drive. The range check above must come first, as this value
        // indexes the arrays.
        int i = disknum == 0 ? s.current - 'A' : static_cast<int>(disknum) - 1;
        if (!s.drives[i]) return ERROR_INVALID_DRIVE;
        for (size_t k = 0; k < s.cwd[i].size(); ++k) {
            if (k) text += '\\';
            text += s.cwd[i][k];
        }
    }
    // The text has neither drive letter nor leading backslash: OS2\DLL is 7 characters and needs 8
    // bytes with the NUL, while the root is an empty string needing 1. When the buffer is absent
    // or too small, the needed size is returned through pcbBuf so the caller can retry.
    ULONG need = static_cast<ULONG>(text.size() + 1);
    if (!pBuf || *pcbBuf < need) {
        *pcbBuf = need;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(pBuf, text.c_str(), need);
    *pcbBuf = need;
    return NO_ERROR;
}

// With for_create, whole missing directories are accepted in the path, not just a missing last
// name; they are not created here.
APIRET dos_resolve_path(const char* os2_path, std::string& host_path, bool for_create) {
    Resolved r;
    APIRET rc = resolve(os2_path, for_create ? Want::CreateAll : Want::Existing, r);
    if (rc) return rc;
    host_path = r.host;
    return NO_ERROR;
}

// The path need not exist, and a wildcard in the last name is kept.
APIRET dos_full_path(const char* os2_path, std::string& full_path) {
    Resolved r;
    APIRET rc = resolve(os2_path, Want::Lexical, r);
    if (rc) return rc;
    full_path = r.os2();
    return NO_ERROR;
}

APIRET dos_host_to_os2(const std::string& host_path, std::string& os2_path) {
    std::error_code ec;
    // Links in the existing part are resolved, so the result can be compared with the canonical
    // roots from drive_root. The tail need not exist.
    std::string canon = std::filesystem::weakly_canonical(std::filesystem::absolute(host_path, ec), ec).string();
    if (ec) return ERROR_PATH_NOT_FOUND;
    std::string best_root;
    char best = 0;
    for (char l = 'A'; l <= 'Z'; ++l) {
        std::string root;
        // The deepest root wins: with C=/srv and D=/srv/d, /srv/d/X becomes D:\X. For equal roots
        // the earlier letter stays, because the comparison is strict. Drives that are not ready
        // are passed over.
        if (drive_root(l, root) == NO_ERROR && within(canon, root) && root.size() > best_root.size()) {
            best_root = root;
            best = l;
        }
    }
    if (!best) return ERROR_PATH_NOT_FOUND;
    // The remainder must begin with a slash to become the backslash after the colon. For the root
    // "/" nothing is cut, since cutting one character would lose that slash.
    std::string rest = canon.substr(best_root == "/" ? 0 : best_root.size());
    os2_path = std::string(1, best) + ":";
    if (rest.empty()) rest.push_back('/');
    for (char& c : rest)
        if (c == '/') c = '\\';
    os2_path += rest;
    return NO_ERROR;
}

std::FILE* dos_fopen(const char* os2_path, const char* mode) {
    if (!mode) {
        errno = EINVAL;
        return nullptr;
    }
    // "r+" writes but does not create, so it needs an existing file like "r". For the creating
    // modes the parent directory must already exist.
    bool create = mode[0] == 'w' || mode[0] == 'a';
    Resolved r;
    APIRET rc = resolve(os2_path, create ? Want::Create : Want::Existing, r);
    if (rc) {
        errno = rc == ERROR_ACCESS_DENIED ? EACCES : rc == ERROR_FILENAME_EXCED_RANGE ? ENAMETOOLONG
                : rc == ERROR_INVALID_NAME || rc == ERROR_INVALID_PARAMETER ? EINVAL : ENOENT;
        return nullptr;
    }
    bool writes = create || std::strchr(mode, '+');
    // The read-only attribute holds even for a privileged host user.
    if (writes && r.exists && !(r.st.st_mode & S_IWUSR)) {
        errno = EACCES;
        return nullptr;
    }
    // Linux lets a directory be opened for reading, so without this test "r" would return a stream
    // whose reads fail.
    if (r.exists && S_ISDIR(r.st.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    const bool plus = std::strchr(mode, '+') != nullptr;
    int flags = O_CLOEXEC | O_NOCTTY;
    // These flags mirror fopen's meaning of each mode, because the file is opened through
    // open_beneath and not by fopen. Other letters, such as b, are left to fdopen.
    if (mode[0] == 'r') flags |= plus ? O_RDWR : O_RDONLY;
    else if (mode[0] == 'w') flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    else if (mode[0] == 'a') flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    else {
        errno = EINVAL;
        return nullptr;
    }
    // Opening to write changes the disk (a new or emptied file); the stream's own writes
    // cannot be seen from here.
    if (writes && dos_disk_step_hook && dos_disk_step_hook("dos_fopen", r.host) != NO_ERROR) {
        errno = EIO;
        return nullptr;
    }
    int fd = open_beneath(r, flags, 0666);
    if (fd < 0) return nullptr;
    // On success the stream owns the descriptor and fclose closes it. On failure it is still ours
    // and is closed below, with errno preserved.
    std::FILE* f = ::fdopen(fd, mode);
    if (!f) {
        int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return f;
}

char dos_boot_drive() {
    std::lock_guard<std::mutex> g(g_mu);
    return state().boot;
}

// Returns the folder as configured, without resolving links or checking that it exists, unlike
// drive_root. An unmapped letter gives an empty string.
std::string dos_drive_root(char letter) {
    if (!is_letter(letter)) return {};
    std::lock_guard<std::mutex> g(g_mu);
    auto& d = state().drives[upper(letter) - 'A'];
    return d ? d->folder : std::string();
}

std::string dos_fs_name(char letter) {
    if (!is_letter(letter)) return {};
    std::lock_guard<std::mutex> g(g_mu);
    auto& d = state().drives[upper(letter) - 'A'];
    return d ? d->fs : std::string();
}

// Clearing loaded makes the next call read the environment again. The lock is released before the
// other resets run, so they may call functions here that take it.
void dos_reset_for_tests() {
    {
        std::lock_guard<std::mutex> g(g_mu);
        g_state = State{};
    }
    reset_files();
    reset_searches();
}
