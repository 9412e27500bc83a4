// File attributes and DOS time stamps over host permissions, times and extended attributes.
#include "toolkit/platform/dos/internal.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace dos {
namespace {

// Hidden, system and archived have no host equivalent; they travel in this attribute, and
// so does the creation stamp, which Linux cannot set.
const char kAttrName[] = "user.trellis.attr";
const char kCreatedName[] = "user.trellis.created";
// Both writing and reading mask with these bits, so a bit outside the set is neither stored nor
// believed when found in the attribute.
constexpr ULONG kStoredBits = FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

// A directory's read-only bit is kept in the attribute too: on OS/2 it does not stop files
// being made inside, while the host permission would.
ULONG stored_bits(const struct stat& st) { return kStoredBits | (S_ISDIR(st.st_mode) ? ULONG(FILE_READONLY) : 0u); }

// The value is decimal text without a terminator, so the loop is bounded by n and stops at the
// first non-digit. "35" gives 0x23; on an ordinary file the mask drops the read-only bit and
// leaves 0x22, hidden and archived. A missing attribute (n below 0) or an empty one means no bits.
ULONG parse_bits(const char* buf, ssize_t n, const struct stat& st) {
    if (n <= 0) return 0;
    ULONG v = 0;
    for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) v = v * 10 + static_cast<ULONG>(buf[i] - '0');
    return v & stored_bits(st);
}

// Only the owner's write permission decides read-only, and only for non-directories; a directory's
// bit comes from the stored attribute instead.
ULONG base_bits(const struct stat& st) {
    ULONG a = 0;
    if (!S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR)) a |= FILE_READONLY;
    if (S_ISDIR(st.st_mode)) a |= FILE_DIRECTORY;
    return a;
}

// Where the host file system has no extended attributes, the bits are kept for the life of
// the process instead, by file identity, so that searches and status still agree.
std::mutex g_fallback_mu;
// Keyed by device and inode, so an entry still applies after the file is renamed.
std::map<std::pair<dev_t, ino_t>, ULONG> g_fallback;

ULONG fallback_bits(const struct stat& st) {
    std::lock_guard<std::mutex> g(g_fallback_mu);
    auto it = g_fallback.find({st.st_dev, st.st_ino});
    return it == g_fallback.end() ? 0 : it->second;
}

void set_fallback_bits(const struct stat& st, ULONG bits) {
    std::lock_guard<std::mutex> g(g_fallback_mu);
    // Zero erases the entry, so the map holds only files with bits set, and a lookup that finds
    // nothing means 0.
    if (bits) g_fallback[{st.st_dev, st.st_ino}] = bits;
    else g_fallback.erase({st.st_dev, st.st_ino});
}

// Reads errno as the attribute call left it, so nothing that may change errno can come between the
// two. Only ENOTSUP turns to the in-memory bits; other failures, such as ENODATA, count as no
// bits.
ULONG stored_or_fallback(const char* buf, ssize_t n, const struct stat& st) {
    if (n < 0 && errno == ENOTSUP) return fallback_bits(st) & stored_bits(st);
    return parse_bits(buf, n, st);
}

// The umask can be read only by setting it, so it is swapped and put back once, on first use.
// Later umask changes are not seen here.
mode_t current_umask() {
    static const mode_t m = [] {
        mode_t u = ::umask(022);
        ::umask(u);
        return u;
    }();
    return m;
}

}  // namespace

ULONG read_attributes(const std::string& host, const struct stat& st) {
    // Large enough for the highest value written, 39 (0x27), which is two digits.
    char buf[16];
    ssize_t n = ::getxattr(host.c_str(), kAttrName, buf, sizeof buf);
    return base_bits(st) | stored_or_fallback(buf, n, st);
}

ULONG read_attributes_fd(int fd, const struct stat& st) {
    char buf[16];
    ssize_t n = ::fgetxattr(fd, kAttrName, buf, sizeof buf);
    return base_bits(st) | stored_or_fallback(buf, n, st);
}

// attrs is the complete new set, not bits to add: whatever is absent gets cleared. FILE_DIRECTORY
// is accepted but has no effect, since the stored mask drops it.
APIRET write_attributes(const std::string& host, ULONG attrs) {
    if (attrs & ~(kStoredBits | FILE_READONLY | FILE_DIRECTORY)) return ERROR_INVALID_PARAMETER;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return from_errno(errno);
    ULONG stored = attrs & stored_bits(st);
    std::string v = std::to_string(stored);
    // An empty set removes the attribute rather than storing "0"; ENODATA then only says there was
    // none to remove.
    if (stored) {
        if (::setxattr(host.c_str(), kAttrName, v.data(), v.size(), 0) != 0) {
            if (errno != ENOTSUP) return from_errno(errno, ERROR_FILE_NOT_FOUND);
            set_fallback_bits(st, stored);
        }
    } else if (::removexattr(host.c_str(), kAttrName) != 0 && errno != ENODATA) {
        if (errno != ENOTSUP) return from_errno(errno);
        set_fallback_bits(st, 0);
    }
    // A directory's read-only bit was stored above, so its host permissions stay as they are.
    if (S_ISDIR(st.st_mode)) return NO_ERROR;
    mode_t mode = st.st_mode & 07777;
    // Read-only strips every write bit: 0644 becomes 0444. Clearing it gives back what the umask
    // allows: 0444 becomes 0644 under 022, 0664 under 002. The owner's bit is added regardless, or
    // base_bits would go on reporting read-only.
    mode_t want = (attrs & FILE_READONLY) ? (mode & ~mode_t(0222)) : (mode | (0222 & ~current_umask()) | S_IWUSR);
    if (want != mode && ::chmod(host.c_str(), want) != 0) return from_errno(errno);
    return NO_ERROR;
}

// Stamps hold local time in two-second steps, so an odd second is rounded down: 59 is stored as 29
// and reads back as 58.
void to_dos_stamp(std::time_t t, FDATE& d, FTIME& tm) {
    struct tm lt {};
    if (!::localtime_r(&t, &lt) || lt.tm_year < 80) {
        d = dos_fdate_from_ushort((0 << 9) | (1 << 5) | 1);  // 1980-01-01, the earliest stamp
        tm = dos_ftime_from_ushort(0);
        return;
    }
    int year = lt.tm_year - 80;
    // Seven bits end at 127, the year 2107; a later year is held there while month, day and time
    // stay.
    if (year > 127) year = 127;
    d.year = static_cast<USHORT>(year);
    d.month = static_cast<USHORT>(lt.tm_mon + 1);
    d.day = static_cast<USHORT>(lt.tm_mday);
    tm.hours = static_cast<USHORT>(lt.tm_hour);
    tm.minutes = static_cast<USHORT>(lt.tm_min);
    tm.twosecs = static_cast<USHORT>(lt.tm_sec / 2);
}

bool from_dos_stamp(FDATE d, FTIME t, std::time_t& out) {
    // The five-bit field can hold 30 and 31, which would be 60 and 62 seconds, so they are
    // refused.
    if (d.month < 1 || d.month > 12 || d.day < 1 || t.hours > 23 || t.minutes > 59 || t.twosecs > 29) return false;
    struct tm lt {};
    lt.tm_year = d.year + 80;
    lt.tm_mon = d.month - 1;
    lt.tm_mday = d.day;
    lt.tm_hour = t.hours;
    lt.tm_min = t.minutes;
    lt.tm_sec = t.twosecs * 2;
    // Lets mktime work out whether daylight saving applied on that date.
    lt.tm_isdst = -1;
    out = ::mktime(&lt);
    // -1 can stand for failure because that instant lies in 1969, before any stamp can begin.
    return out != static_cast<std::time_t>(-1);
}

// With fd at 0 or above, the extended attributes are read through the handle and host is not used;
// otherwise they are read by path.
void fill_status(const std::string& host, const struct stat& st, FILESTATUS3& fs, int fd) {
    std::memset(&fs, 0, sizeof fs);
    to_dos_stamp(st.st_mtime, fs.fdateLastWrite, fs.ftimeLastWrite);
    to_dos_stamp(st.st_atime, fs.fdateLastAccess, fs.ftimeLastAccess);
    char buf[16];
    // One byte is held back for the terminator strtoul needs; a 32-bit value takes at most ten
    // digits.
    ssize_t n = fd >= 0 ? ::fgetxattr(fd, kCreatedName, buf, sizeof buf - 1)
                        : ::getxattr(host.c_str(), kCreatedName, buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = 0;
        unsigned long v = std::strtoul(buf, nullptr, 10);
        // The date is in the high 16 bits, the time in the low: 1483695040 splits into 22639 and
        // 25536, which is 2024-03-15 12:30:00.
        fs.fdateCreation = dos_fdate_from_ushort(static_cast<USHORT>(v >> 16));
        fs.ftimeCreation = dos_ftime_from_ushort(static_cast<USHORT>(v & 0xFFFF));
    } else {
        // Without a stored creation stamp, the oldest time the host knows stands in.
        std::time_t c = st.st_ctime < st.st_mtime ? st.st_ctime : st.st_mtime;
        to_dos_stamp(c, fs.fdateCreation, fs.ftimeCreation);
    }
    if (S_ISDIR(st.st_mode)) {
        fs.cbFile = 0;
        fs.cbFileAlloc = 0;
    } else {
        auto sat = [](unsigned long long v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(v); };
        fs.cbFile = sat(static_cast<unsigned long long>(st.st_size));
        // st_blocks counts 512-byte units whatever the file system's block size, so a sparse file
        // can show less allocated than its size.
        fs.cbFileAlloc = sat(static_cast<unsigned long long>(st.st_blocks) * 512ull);
    }
    fs.attrFile = fd >= 0 ? read_attributes_fd(fd, st) : read_attributes(host, st);
}

// All three stamps are checked before anything is written, so a bad one leaves the file untouched.
// An all-zero stamp is never a real date, its month being 0, and so can mean "leave unchanged".
APIRET apply_status(const std::string& host, const FILESTATUS3& fs) {
    auto is_zero = [](FDATE d, FTIME t) { return dos_fdate_to_ushort(d) == 0 && dos_ftime_to_ushort(t) == 0; };
    struct timespec ts[2];
    // UTIME_OMIT makes utimensat keep that time; a supplied stamp replaces it with 0 nanoseconds
    // below.
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1].tv_nsec = UTIME_OMIT;
    std::time_t t;
    if (!is_zero(fs.fdateLastAccess, fs.ftimeLastAccess)) {
        if (!from_dos_stamp(fs.fdateLastAccess, fs.ftimeLastAccess, t)) return ERROR_INVALID_PARAMETER;
        ts[0].tv_sec = t;
        ts[0].tv_nsec = 0;
    }
    if (!is_zero(fs.fdateLastWrite, fs.ftimeLastWrite)) {
        if (!from_dos_stamp(fs.fdateLastWrite, fs.ftimeLastWrite, t)) return ERROR_INVALID_PARAMETER;
        ts[1].tv_sec = t;
        ts[1].tv_nsec = 0;
    }
    if (!is_zero(fs.fdateCreation, fs.ftimeCreation)) {
        // Only the validity matters here; the packed stamp itself is stored further down, not t.
        if (!from_dos_stamp(fs.fdateCreation, fs.ftimeCreation, t)) return ERROR_INVALID_PARAMETER;
    }
    // Attributes first: they may make the file writable again.
    if (APIRET rc = write_attributes(host, fs.attrFile & ~ULONG(FILE_DIRECTORY))) return rc;
    if (!is_zero(fs.fdateCreation, fs.ftimeCreation)) {
        unsigned long v = (static_cast<unsigned long>(dos_fdate_to_ushort(fs.fdateCreation)) << 16) |
                          dos_ftime_to_ushort(fs.ftimeCreation);
        std::string s = std::to_string(v);
        // Without extended attributes the creation stamp is dropped silently, and fill_status
        // falls back to the host's times.
        if (::setxattr(host.c_str(), kCreatedName, s.data(), s.size(), 0) != 0 && errno != ENOTSUP)
            return from_errno(errno);
    }
    if ((ts[0].tv_nsec != UTIME_OMIT || ts[1].tv_nsec != UTIME_OMIT) &&
        ::utimensat(AT_FDCWD, host.c_str(), ts, 0) != 0)
        return from_errno(errno);
    return NO_ERROR;
}

// Matches greedily and backtracks only to the latest star. "A*C" on "abcbc" first ends at the c in
// the middle, finds text left over, lets the star take more, and succeeds at the last c. Case is
// folded for ASCII letters only.
bool wildcard_match(const std::string& pattern, const std::string& name) {
    // "*.*" has always meant every name, with or without an extension.
    if (pattern == "*.*" || pattern == "*") return true;
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || up(pattern[p]) == up(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star starts out matching nothing; mark is where the text after it is first
            // tried.
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            // On a mismatch the star swallows one more character and the rest of the pattern is
            // tried again from there.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Pattern left over other than stars means no match: "AB?" does not match "AB", as ? needs a
    // character.
    return p == pattern.size();
}

}  // namespace dos

// Built with shifts, so the value does not depend on how the compiler lays out bit-fields.
// 2024-03-15 is 44 << 9 | 3 << 5 | 15, or 22639.
USHORT dos_fdate_to_ushort(FDATE d) {
    return static_cast<USHORT>((d.year << 9) | (d.month << 5) | d.day);
}
// 12:30:00 is 12 << 11 | 30 << 5 | 0, or 25536.
USHORT dos_ftime_to_ushort(FTIME t) {
    return static_cast<USHORT>((t.hours << 11) | (t.minutes << 5) | t.twosecs);
}
// Unpacks without checking: 0 gives month 0 and day 0, which from_dos_stamp refuses.
FDATE dos_fdate_from_ushort(USHORT v) {
    FDATE d;
    d.day = v & 0x1F;
    d.month = (v >> 5) & 0xF;
    d.year = (v >> 9) & 0x7F;
    return d;
}
// Also unchecked: the fields can come out as high as hour 31 or minute 63.
FTIME dos_ftime_from_ushort(USHORT v) {
    FTIME t;
    t.twosecs = v & 0x1F;
    t.minutes = (v >> 5) & 0x3F;
    t.hours = (v >> 11) & 0x1F;
    return t;
}
