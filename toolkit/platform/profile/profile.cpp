// The user and system profiles as text files on the boot drive, read afresh on each query so
// that edits made outside the process are seen, and rewritten whole on each change.
#include "toolkit/platform/profile/profile.h"

#include "toolkit/platform/dos/internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Applications and keys compare without regard to case, as the profile calls always did;
// the spelling first written is kept.
struct NoCase {
    // Folds only ASCII a to z, by hand, so the result does not hang on the locale and other bytes
    // must match exactly. When one string is a prefix of the other, the shorter sorts first.
    bool operator()(const std::string& a, const std::string& b) const {
        size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 32) : a[i];
            char y = (b[i] >= 'a' && b[i] <= 'z') ? static_cast<char>(b[i] - 32) : b[i];
            // Compared unsigned because plain char may be signed, which would put bytes above 127
            // before the ASCII ones.
            if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
        return a.size() < b.size();
    }
};

// An application with an empty key list counts as absent: lookup passes over it and save leaves it
// out.
struct App {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;  // in the order written
};
using Profile = std::vector<App>;

// Guards the handle table and the counter, and is held through each load, change and save so that
// threads cannot overwrite each other's changes.
std::mutex g_mu;
std::map<HINI, std::string> g_opened;  // handles from PrfOpenProfile and their OS/2 paths
HINI g_next = 0x10;

// Equal when neither sorts before the other, so matching here agrees with the NoCase map in
// lookup.
bool same(const std::string& a, const std::string& b) { return !NoCase()(a, b) && !NoCase()(b, a); }

// Line breaks and backslashes are escaped everywhere, as an entry must fit on one line. The
// brackets and '=' matter only in names, since a value runs to the end of its line: key a=b is
// written a\=b, value a=b stays as it is.
std::string escape(const std::string& s, bool key) {
    std::string o;
    for (char c : s) {
        switch (c) {
        case '\\': o += "\\\\"; break;
        case '\n': o += "\\n"; break;
        case '\r': o += "\\r"; break;
        case '=': o += key ? "\\=" : "="; break;
        case ']': o += key ? "\\]" : "]"; break;
        case '[': o += key ? "\\[" : "["; break;
        default: o += c;
        }
    }
    return o;
}

std::string unescape(const std::string& s) {
    std::string o;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            // Any other escaped character stands for itself; a lone backslash at the end of the
            // string falls to the branch below and is kept.
            o += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            o += s[i];
        }
    }
    return o;
}

// Position of the first '=' or ']' not escaped, from start.
size_t find_unescaped(const std::string& s, char ch, size_t start) {
    for (size_t i = start; i < s.size(); ++i) {
        // Steps over the character after a backslash too, so in a\=b=c a search for '=' from 0
        // gives 4, not 2.
        if (s[i] == '\\') ++i;
        else if (s[i] == ch) return i;
    }
    return std::string::npos;
}

// Call with g_mu held, as it reads g_opened. An unknown or closed handle gives an empty string,
// which callers take as failure.
std::string path_of(HINI hini) {
    if (hini == HINI_USERPROFILE || hini == HINI_PROFILE) return std::string(1, dos_boot_drive()) + ":\\OS2\\OS2.INI";
    if (hini == HINI_SYSTEMPROFILE) return std::string(1, dos_boot_drive()) + ":\\OS2\\OS2SYS.INI";
    auto it = g_opened.find(hini);
    return it == g_opened.end() ? std::string() : it->second;
}

// A file that cannot be found or opened gives an empty profile, so queries fall back to defaults
// and a first write starts from nothing.
Profile load(const std::string& os2_path) {
    Profile p;
    std::string host;
    if (dos_resolve_path(os2_path.c_str(), host, false) != NO_ERROR) return p;
    std::FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return p;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // The file is read in binary, so the CR of each line end is still there. One belonging to
        // a value was escaped by save and is not touched here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = find_unescaped(line, ']', 1);
            if (close == std::string::npos) continue;
            p.push_back({unescape(line.substr(1, close - 1)), {}});
            continue;
        }
        size_t eq = find_unescaped(line, '=', 0);
        // Lines without a separator, and keys before the first heading, have nowhere to go and are
        // skipped.
        if (eq == std::string::npos || p.empty()) continue;
        p.back().keys.push_back({unescape(line.substr(0, eq)), unescape(line.substr(eq + 1))});
    }
    return p;
}

bool save(const std::string& os2_path, const Profile& p) {
    std::string host;
    if (dos_resolve_path(os2_path.c_str(), host, true) != NO_ERROR) return false;
    // The folder of a boot-drive profile is made on first write.
    const std::string dir = os2_path.substr(0, os2_path.rfind('\\'));
    FILESTATUS3 st;
    // For C:\MY.INI the folder part is just C:, two characters, and there is nothing to make.
    if (dir.size() > 2 && DosQueryPathInfo(dir.c_str(), FIL_STANDARD, &st, sizeof st) != NO_ERROR &&
        DosCreateDir(dir.c_str(), nullptr) != NO_ERROR)
        return false;
    std::string text;
    for (const App& a : p) {
        if (a.keys.empty()) continue;
        text += '[';
        text += escape(a.name, true);
        text += "]\r\n";
        for (auto& [k, v] : a.keys) {
            text += escape(k, true);
            text += '=';
            text += escape(v, false);
            text += "\r\n";
        }
    }
    // Written beside and put in place in one step, so a reader never sees half a file and a
    // power cut leaves the old one or the new one.
    const std::string beside = os2_path + ".new";
    if (dos_write_new_file(beside.c_str(), text, FILE_NORMAL) != NO_ERROR) return false;
    if (dos_replace_file(beside.c_str(), os2_path.c_str()) != NO_ERROR) {
        dos_discard_file(beside.c_str());
        return false;
    }
    return true;
}

// The pointer is into the vector and goes stale once an application is added.
App* find_app(Profile& p, const std::string& name) {
    for (App& a : p)
        if (same(a.name, name)) return &a;
    return nullptr;
}

const std::string* find_key(App& a, const std::string& key) {
    for (auto& kv : a.keys)
        if (same(kv.first, key)) return &kv.second;
    return nullptr;
}

// The value, or the list a null key or application asks for; false when there is none.
bool lookup(HINI hini, PCSZ app, PCSZ key, std::string& out) {
    std::vector<std::string> paths;
    // The combined handle reads the user profile first, so its values win over the system ones.
    if (hini == HINI_PROFILE) paths = {path_of(HINI_USERPROFILE), path_of(HINI_SYSTEMPROFILE)};
    else paths = {path_of(hini)};
    if (paths[0].empty()) return false;
    if (!app) {
        // An application in both profiles is listed once, in the spelling met first.
        std::map<std::string, bool, NoCase> seen;
        out.clear();
        for (auto& path : paths) {
            Profile p = load(path);
            for (auto& a : p)
                if (!a.keys.empty() && !seen.count(a.name)) {
                    seen[a.name] = true;
                    out += a.name;
                    out += '\0';
                }
        }
        // Each name has its own zero and one more ends the list: A and BC give six characters.
        // With no applications the list is that single zero, and still a success.
        out += '\0';
        return true;
    }
    for (auto& path : paths) {
        Profile p = load(path);
        App* a = find_app(p, app);
        if (!a || a->keys.empty()) continue;
        // Unlike the application list, keys are not merged: they come from the first profile that
        // has the application.
        if (!key) {
            out.clear();
            for (auto& kv : a->keys) {
                out += kv.first;
                out += '\0';
            }
            out += '\0';
            return true;
        }
        if (const std::string* v = find_key(*a, key)) {
            // The terminator is part of the result, so the sizes callers report include it.
            out = *v + '\0';
            return true;
        }
    }
    return false;
}

}  // namespace

ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer, ULONG cchBufferMax) {
    if (!pBuffer || cchBufferMax == 0) return 0;
    std::string v;
    {
        std::lock_guard<std::mutex> g(g_mu);
        if (!lookup(hini, pszApp, pszKey, v)) v = std::string(pszDefault ? pszDefault : "") + '\0';
    }
    // A value cut short still ends in its terminator.
    ULONG n = static_cast<ULONG>(v.size() < cchBufferMax ? v.size() : cchBufferMax);
    std::memcpy(pBuffer, v.data(), n);
    static_cast<char*>(pBuffer)[n - 1] = '\0';
    return n;
}

// A null key removes the whole application, null data removes one key. Writes through the combined
// handle go to the user profile.
BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData) {
    if (!pszApp || !*pszApp) return FALSE;
    if (hini == HINI_PROFILE) hini = HINI_USERPROFILE;
    std::lock_guard<std::mutex> g(g_mu);
    std::string path = path_of(hini);
    if (path.empty()) return FALSE;
    Profile p = load(path);
    App* a = find_app(p, pszApp);
    if (!pszKey) {
        if (a) a->keys.clear();
        return save(path, p) ? TRUE : FALSE;
    }
    if (!*pszKey) return FALSE;
    if (!a) {
        // Removing a key from an application that is not there succeeds without rewriting the
        // file.
        if (!pszData) return TRUE;
        p.push_back({pszApp, {}});
        // Taken after the push, which may move the vector's elements.
        a = &p.back();
    }
    bool found = false;
    for (size_t i = 0; i < a->keys.size(); ++i) {
        if (same(a->keys[i].first, pszKey)) {
            found = true;
            if (pszData) a->keys[i].second = pszData;
            else a->keys.erase(a->keys.begin() + static_cast<long>(i));
            break;
        }
    }
    if (!found && pszData) a->keys.push_back({pszKey, pszData});
    return save(path, p) ? TRUE : FALSE;
}

LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault) {
    // A null name would make lookup return a list, which is no number.
    if (!pszApp || !pszKey) return sDefault;
    std::string v;
    {
        std::lock_guard<std::mutex> g(g_mu);
        if (!lookup(hini, pszApp, pszKey, v)) return sDefault;
    }
    const char* s = v.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success.
    errno = 0;
    long n = std::strtol(s, &end, 10);
    // Text after the digits is ignored, so 12abc gives 12. The explicit range matters where long
    // is 64 bits: 3000000000 parses there but does not fit a LONG.
    if (end == s || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return sDefault;
    return static_cast<LONG>(n);
}

// For HELLO this reports 6; with a null key or application it is the size of the whole list.
BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen) {
    if (!pulReqLen) return FALSE;
    std::string v;
    std::lock_guard<std::mutex> g(g_mu);
    if (!lookup(hini, pszApp, pszKey, v)) return FALSE;
    *pulReqLen = static_cast<ULONG>(v.size());
    return TRUE;
}

HINI PrfOpenProfile(HAB, PCSZ pszFileName) {
    if (!pszFileName || !*pszFileName) return 0;
    std::string full;
    if (dos_full_path(pszFileName, full) != NO_ERROR) return 0;
    dos::Resolved r;  // its folder must exist; the file is made on first write
    if (dos::resolve(full.c_str(), dos::Want::Create, r) != NO_ERROR || (r.exists && S_ISDIR(r.st.st_mode))) return 0;
    std::lock_guard<std::mutex> g(g_mu);
    // Closing does not wind the counter back, so a stale handle does not come to mean a newer
    // file.
    HINI h = g_next++;
    g_opened[h] = full;
    return h;
}

BOOL PrfCloseProfile(HINI hini) {
    std::lock_guard<std::mutex> g(g_mu);
    // Nothing needs flushing, since each write has already saved. Handles not in the table give
    // FALSE.
    return g_opened.erase(hini) ? TRUE : FALSE;
}

void prf_reset_for_tests() {
    std::lock_guard<std::mutex> g(g_mu);
    g_opened.clear();
}
