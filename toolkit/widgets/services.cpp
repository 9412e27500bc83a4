// The desktop services: plain-text clipboard, the environment record, the home directory,
// the browser launch, and the HTML view this platform does not have.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>
#include "toolkit/widgets/services.h"
#include "toolkit/core/internal.h"

namespace tl {

// Gives applications the desktop services around the widgets: clipboard text, system and toolkit
// versions, a home directory and a browser launch, with stubs for the HTML view. The helpers in
// the namespace work only on their arguments, while the public functions fetch the system data and
// pass it through them. tl_environment_query, for instance, reads the version numbers and the
// kernel file, then lets the helpers interpret both. Clipboard calls open and close the clipboard
// themselves, and the home directory is worked out once and shared from then on.
void describe_version(ULONG major, ULONG minor, TL_ENV* env) {
    std::strcpy(env->os_name, "OS/2");
    env->major_version = 2;
    env->minor_version = 0;
    // Any other major number keeps the default set above, OS/2 2.0; so does 20 with a minor of 0
    // or 20.
    if (major != 20) return;
    if (minor > 20) {
        std::strcpy(env->os_name, "Warp");
        // Minor 45 splits into version 4.5, and 30 into 3.0.
        env->major_version = (USHORT)(minor / 10);
        env->minor_version = (USHORT)(minor % 10);
    } else if (minor == 10) {
        env->minor_version = 1;
    }
}

// For "@#IBM:14.106#@" the scan skips to the first digit, reads 14 and 106 and returns 14 << 16 |
// 106, which is 917610. Only the last closing marker counts: if no opening one precedes it, or no
// digit lies between them, the result is 0.
ULONG kernel_build_level(const std::string& data) {
    if (data.size() < 2) return 0;
    // Backwards from the second-to-last byte: the closing "#@", then the opening "@#" before it.
    for (size_t end = data.size() - 1; end-- > 0;) {
        if (data[end] != '#' || data[end + 1] != '@') continue;
        for (size_t start = end; start-- > 0;) {
            if (data[start] != '@' || data[start + 1] != '#') continue;
            size_t i = start + 2;
            while (i < end && !std::isdigit((unsigned char)data[i])) ++i;
            if (i >= end) return 0;
            ULONG maj = 0, min = 0;
            while (i < end && std::isdigit((unsigned char)data[i])) maj = maj * 10 + (ULONG)(data[i++] - '0');
            if (i < end && data[i] == '.')
                for (++i; i < end && std::isdigit((unsigned char)data[i]); ++i) min = min * 10 + (ULONG)(data[i] - '0');
            return ((maj & 0xFFFF) << 16) | (min & 0xFFFF);
        }
        return 0;
    }
    return 0;
}

std::string browser_url(const char* program, const char* url) {
    static const char explorer[] = "explore.exe";
    const size_t n = std::strlen(program), e = sizeof explorer - 1;
    if (n <= e || strcasecmp(program + n - e, explorer) != 0 || strncasecmp(url, "file://", 7) != 0) return url;
    std::string out = std::string("file:///") + (url + 7);
    // The browser wants a local path with a drive colon and backslashes; the tail stays.
    for (size_t i = 8; i + 8 < out.size(); ++i) {
        if (out[i] == '|') out[i] = ':';
        else if (out[i] == '/') out[i] = '\\';
    }
    return out;
}

// The null and length tests come first, so value[1] is read only when it exists. The length must
// be below CCHMAXPATH to leave room for the terminator in tl_home_dir's buffer.
std::string home_from(const char* value) {
    // The host's HOME (such as /root) names no drive; a name too long for our buffers would be
    // cut into another folder's name.
    if (!value || std::strlen(value) < 2 || std::strlen(value) >= CCHMAXPATH || !std::isalpha((unsigned char)value[0]) ||
        value[1] != ':')
        return "C:\\";
    return value;
}

}  // namespace tl

using namespace tl;

namespace {

ULONG query_kernel_build() {
    ULONG drive = 0;
    if (DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &drive, sizeof drive) != NO_ERROR) drive = 0;
    char path[] = "C:\\OS2KRNL";
    // The boot drive counts from 1 for A, so 3 gives C; a failed query or an odd number leaves the
    // C already in the path.
    if (drive >= 1 && drive <= 26) path[0] = (char)('A' + drive - 1);
    HFILE hf = 0;
    ULONG action = 0;
    if (DosOpen(path, &hf, &action, 0, 0, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_FLAGS_FAIL_ON_ERROR | OPEN_FLAGS_NO_CACHE | OPEN_FLAGS_SEQUENTIAL | OPEN_SHARE_DENYNONE |
                    OPEN_ACCESS_READONLY,
                nullptr) != NO_ERROR)
        return 0;
    FILESTATUS3 fs{};
    ULONG level = 0;
    if (DosQueryFileInfo(hf, FIL_STANDARD, &fs, sizeof fs) == NO_ERROR) {
        auto read_from = [&](ULONG offset, ULONG count) {
            std::string buf(count, '\0');
            ULONG pos = 0, got = 0;
            if (DosSetFilePtr(hf, (LONG)offset, FILE_BEGIN, &pos) != NO_ERROR ||
                DosRead(hf, buf.data(), count, &got) != NO_ERROR)
                return std::string();
            // Cut to what was really read, so the padding zeros are not searched.
            buf.resize(got);
            return buf;
        };
        const ULONG tail = fs.cbFile < 256 ? fs.cbFile : 256;
        // The last 256 bytes are tried first, which spares reading the whole kernel when the
        // marker is there. A failed read gives an empty string and so level 0.
        level = kernel_build_level(read_from(fs.cbFile - tail, tail));
        if (!level && fs.cbFile > tail) level = kernel_build_level(read_from(0, fs.cbFile));
    }
    DosClose(hf);
    return level;
}

}  // namespace

// Returns a heap copy the caller must free, or null when the clipboard cannot be opened or holds
// no text. The copy is made before closing, since the data belongs to the clipboard.
char* tl_clipboard_get_text(void) {
    if (!WinOpenClipbrd(g.hab)) return nullptr;
    char* out = nullptr;
    ULONG info = 0;
    if (WinQueryClipbrdFmtInfo(g.hab, CF_TEXT, &info))
        if (const char* text = reinterpret_cast<const char*>(WinQueryClipbrdData(g.hab, CF_TEXT))) out = strdup(text);
    WinCloseClipbrd(g.hab);
    return out;
}

// A null text or a negative length just empties the clipboard.
int tl_clipboard_set_text(const char* text, int length) {
    if (!WinOpenClipbrd(g.hab)) return 0;
    WinEmptyClipbrd(g.hab);
    if (text && length >= 0) {
        // Callers count the terminator or not: copy up to it and terminate the copy ourselves.
        const size_t n = strnlen(text, (size_t)length);
        PVOID mem = nullptr;
        // Clipboard data must be giveable shared memory for other processes to see it. For "abc"
        // with length 3 or 4, n is 3 and four bytes are allocated. Once set, the block belongs to
        // the system, so it is not freed here.
        if (DosAllocSharedMem(&mem, nullptr, (ULONG)n + 1, PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GIVEABLE) == NO_ERROR) {
            std::memcpy(mem, text, n);
            static_cast<char*>(mem)[n] = 0;
            WinSetClipbrdData(g.hab, reinterpret_cast<ULONG_PTR>(mem), CF_TEXT, CFI_POINTER);
        }
    }
    return (int)WinCloseClipbrd(g.hab);
}

TL_ENV* tl_environment_query(TL_ENV* env) {
    if (!env) return nullptr;
    std::memset(env, 0, sizeof *env);
    ULONG version[2] = {0, 0};
    // The two indexes are adjacent, so one query fills both array slots; if it fails, the zeros
    // lead to the default version.
    DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, version, sizeof version);
    describe_version(version[0], version[1], env);
    const ULONG build = query_kernel_build();
    env->major_build = (USHORT)(build >> 16);
    env->minor_build = (USHORT)(build & 0xFFFF);
    // "Mmm dd yyyy" with the day's padding blank dropped.
    const char* date = __DATE__;
    std::snprintf(env->build_date, sizeof env->build_date, "%.3s %d %s", date, std::atoi(date + 4), date + 7);
    std::snprintf(env->build_time, sizeof env->build_time, "%s", __TIME__);
    env->tl_major_version = 2;
    env->tl_minor_version = 1;
    env->tl_sub_version = 0;
    return env;
}

// The result is a static buffer that callers must not free. It is filled on the first call, under
// call_once for concurrent callers, so a later change to HOME goes unnoticed.
const char* tl_home_dir(void) {
    static char home[CCHMAXPATH];
    static std::once_flag once;
    std::call_once(once, [] {
        PCSZ value = nullptr;
        if (DosScanEnv("HOME", &value) != NO_ERROR) value = nullptr;
        std::snprintf(home, sizeof home, "%s", home_from(value).c_str());
    });
    return home;
}

int tl_browser_open(const char* url) {
    if (!url) return -1;
    char workdir[1024] = {}, program[1024] = {};
    PrfQueryProfileString(HINI_USERPROFILE, "WPURLDEFAULTSETTINGS", "DefaultWorkingDir", "", workdir, sizeof workdir);
    PrfQueryProfileString(HINI_USERPROFILE, "WPURLDEFAULTSETTINGS", "DefaultBrowserExe", "", program, sizeof program);
    // Without a browser of the user's own, the desktop's opener.
    const char* browser = *program ? program : "xdg-open";
    // browser_url rewrites the address only for one particular browser program; the fallback
    // opener gets it unchanged. An empty working directory is passed as null.
    return (int)dos_start_program(browser, {browser_url(browser, url)}, *workdir ? workdir : nullptr);
}

HWND tl_html_new(ULONG) {
    tl_debug("HTML widget not available; OS/2 currently does not support it.\n");
    return 0;
}

// No HTML window can exist here, so loading reports failure and actions do nothing.
int tl_html_raw(HWND, const char*) { return -1; }
int tl_html_url(HWND, const char*) { return -1; }
void tl_html_action(HWND, int) {}
