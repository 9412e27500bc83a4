// The object store behind WinCreateObject.
#include "toolkit/platform/wps/wps.h"

#include "toolkit/platform/dos/dos.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

// Keeps shell objects in one text file that is read whole, changed in memory and written back
// whole. A change goes through StoreAccess, which takes the locks, loads the objects and offers
// save(); nothing reaches the disk until save() is called. Listing and querying take only the
// process lock, and rely on the store being replaced in a single step. Fields are escaped on the
// way out and unescaped after splitting, so tabs and line ends in titles or setup strings cannot
// break the line format.
constexpr const char* kStorePath = ":\\OS2\\WPOBJECTS.DAT";
constexpr const char* kStoreHeader = "TRELLIS-WPS 1";
// The lowest handle given out; it leaves 0 free to mean failure.
constexpr HOBJECT kFirstHandle = 0x30001;

// The system's own folders, which always exist.
const char* const kSystemFolders[] = {
    "<WP_DESKTOP>", "<WP_CONFIG>", "<WP_OS2SYS>", "<WP_PROGRAMSFOLDER>", "<WP_START>",
    "<WP_ASSISTANCE>", "<WP_TOOLS>", "<WP_PROMPTS>", "<WP_GAMES>", "<WP_NOWHERE>",
};
const char* const kClasses[] = {"WPFolder", "WPProgram", "WPShadow", "WPDataFile", "WPUrl", "WPUrlFolder", "WPAbstract"};

// Not recursive: code holding a StoreAccess must not call wps_list_objects or WinQueryObject,
// which lock it again.
std::mutex store_lock;

std::string store_os2_path() {
    ULONG drive = 0;
    char letter = 'C';
    // Drives count from 1, so 3 gives 'C'. A failed query or a number outside 1 to 26 leaves the
    // default 'C'.
    if (DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &drive, sizeof drive) == NO_ERROR && drive >= 1 && drive <= 26)
        letter = static_cast<char>('A' + drive - 1);
    return std::string(1, letter) + kStorePath;
}

// Works character by character, so the backslashes it adds are not escaped again. A backslash
// followed by the letter t is stored as two backslashes and a t, which stays distinct from an
// escaped tab.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
    return out;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    }
    return out;
}

// The store's text; a store not made yet reads as empty. False when it cannot be read.
bool read_store_text(const std::string& path, std::string& text) {
    text.clear();
    HFILE file = 0;
    ULONG action = 0;
    APIRET rc = DosOpen(path.c_str(), &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                        OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr);
    // The open neither creates nor truncates, so a missing file ends up here and counts as an
    // empty store.
    if (rc == ERROR_OPEN_FAILED) return true;
    if (rc) return false;
    char buf[65536];
    ULONG got = 0;
    while ((rc = DosRead(file, buf, sizeof buf, &got)) == NO_ERROR && got) text.append(buf, got);
    DosClose(file);
    return rc == NO_ERROR;
}

bool read_store(const std::string& path, std::vector<WpsObject>& objects) {
    objects.clear();
    std::string text;
    if (!read_store_text(path, text)) return false;
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (first) {
            // An unknown first line fails the whole read, so a file in another format is refused
            // rather than overwritten by the next save.
            if (line != kStoreHeader) return false;
            first = false;
            continue;
        }
        std::vector<std::string> fields;
        for (std::size_t i = 0;;) {
            std::size_t tab = line.find('\t', i);
            // Splitting comes before unescaping: a raw tab is always a separator, since tabs
            // inside fields are stored escaped.
            fields.push_back(unescape(line.substr(i, tab == std::string::npos ? std::string::npos : tab - i)));
            if (tab == std::string::npos) break;
            i = tab + 1;
        }
        if (fields.size() != 6) continue;  // a damaged line costs only its object
        HOBJECT h = static_cast<HOBJECT>(std::strtoul(fields[0].c_str(), nullptr, 10));
        // strtoul gives 0 for text that is not a number, and 0 is the failure result of
        // WinCreateObject.
        if (h == 0) continue;
        objects.push_back({h, fields[1], fields[2], fields[3], fields[4], fields[5]});
    }
    return true;
}

// A whole new store under a scratch name beside the old one, flushed, then put in its place
// in one step: a reader, or a process killed at any moment, sees the old or the new store.
bool write_store(const std::string& path, const std::vector<WpsObject>& objects) {
    std::string text = std::string(kStoreHeader) + "\n";
    for (const auto& o : objects)
        text += std::to_string(o.handle) + "\t" + escape(o.class_name) + "\t" + escape(o.title) + "\t" +
                escape(o.location) + "\t" + escape(o.object_id) + "\t" + escape(o.setup) + "\n";
    // The scratch file sits in the same directory, so putting it in place never has to cross
    // drives.
    std::string temp = path + ".new";
    if (dos_write_new_file(temp.c_str(), text, FILE_NORMAL) != NO_ERROR) return false;
    if (dos_replace_file(temp.c_str(), path.c_str()) != NO_ERROR) {
        dos_discard_file(temp.c_str());
        return false;
    }
    return true;
}

// Holds the store for one change: the process lock for threads, a file lock for other
// processes that share the boot drive. Every file is reached through the control program,
// so a link planted at the store's names leads nowhere off the drive.
class StoreAccess {
public:
    // The mutex member is declared before the path and so is taken first; it is held until the
    // object is destroyed.
    StoreAccess() : hold_(store_lock), path_(store_os2_path()) {
        // The result is ignored because the directory usually exists; if it is really unavailable,
        // opening the lock file below fails.
        DosCreateDir(path_.substr(0, path_.rfind('\\')).c_str(), nullptr);  // \OS2, when missing
        ULONG action = 0;
        // The lock is on a companion file because every save replaces the store file itself. Any
        // failure here leaves ok_ false and the object list empty.
        if (DosOpen((path_ + ".lock").c_str(), &lock_, &action, 0, FILE_NORMAL,
                    OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE,
                    nullptr) != NO_ERROR ||
            dos_lock_file(lock_) != NO_ERROR)
            return;
        ok_ = read_store(path_, objects);
    }
    ~StoreAccess() {
        // The destructor body runs before the members are destroyed, so the file is closed while
        // the mutex is still held.
        if (lock_) DosClose(lock_);
    }
    StoreAccess(const StoreAccess&) = delete;
    StoreAccess& operator=(const StoreAccess&) = delete;
    // Must be checked before save(): after a failed load the list is not the store's content, and
    // saving it would drop objects.
    bool ok() const { return ok_; }
    bool save() { return write_store(path_, objects); }
    std::vector<WpsObject> objects;
private:
    std::lock_guard<std::mutex> hold_;
    std::string path_;
    HFILE lock_ = 0;
    bool ok_ = false;
};

bool iequal(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Items without "=" or with an empty key are dropped, and only the first "=" splits.
// "A=1;;B;C=x=y" gives A with "1" and C with "x=y".
std::vector<std::pair<std::string, std::string>> setup_pairs(const std::string& setup) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i <= setup.size();) {
        std::size_t end = setup.find(';', i);
        if (end == std::string::npos) end = setup.size();
        std::string item = setup.substr(i, end - i);
        std::size_t eq = item.find('=');
        if (eq != std::string::npos && eq > 0) pairs.emplace_back(item.substr(0, eq), item.substr(eq + 1));
        i = end + 1;
    }
    return pairs;
}

// Later keys replace earlier ones of the same name, in the position of the earlier.
std::string merge_setup(const std::string& old_setup, const std::string& changes) {
    auto pairs = setup_pairs(old_setup);
    for (auto& [k, v] : setup_pairs(changes)) {
        // Merging "a=3;C=4" into "A=1;B=2" gives "A=3;B=2;C=4;": the earlier spelling of a key
        // stays.
        auto it = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return iequal(p.first, k); });
        if (it != pairs.end()) it->second = v;
        else pairs.emplace_back(k, v);
    }
    std::string out;
    for (const auto& [k, v] : pairs) out += k + "=" + v + ";";
    return out;
}

bool location_exists(const std::vector<WpsObject>& objects, const std::string& location) {
    if (location.empty()) return false;
    if (location[0] == '<') {
        for (const char* f : kSystemFolders)
            if (iequal(location, f)) return true;
        // Only a stored object of class WPFolder can hold others; an id belonging to another class
        // is rejected.
        for (const auto& o : objects)
            if (iequal(o.object_id, location) && o.class_name == "WPFolder") return true;
        return false;
    }
    FILESTATUS3 status{};
    return DosQueryPathInfo(location.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
           (status.attrFile & FILE_DIRECTORY);
}

}  // namespace

bool wps_setup_value(const std::string& setup, const char* key, std::string& value) {
    // The first match wins when a key is repeated, and value is left untouched when the key is
    // absent.
    for (const auto& [k, v] : setup_pairs(setup)) {
        if (iequal(k, key)) {
            value = v;
            return true;
        }
    }
    return false;
}

HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation, ULONG ulFlags) {
    std::string cls = pszClassName ? pszClassName : "";
    // Class names are matched exactly, case included, before any lock is taken.
    if (std::none_of(std::begin(kClasses), std::end(kClasses), [&](const char* c) { return cls == c; })) return 0;
    std::string title = pszTitle ? pszTitle : "", setup = pszSetupString ? pszSetupString : "";
    std::string location = pszLocation ? pszLocation : "";
    std::string id;
    wps_setup_value(setup, "OBJECTID", id);

    StoreAccess store;
    if (!store.ok()) return 0;
    // An object without an id never matches; otherwise two objects without ids would count as the
    // same one.
    auto existing = id.empty() ? store.objects.end()
                               : std::find_if(store.objects.begin(), store.objects.end(),
                                              [&](const WpsObject& o) { return iequal(o.object_id, id); });
    if (existing != store.objects.end()) {
        // An update ignores the class and location arguments and keeps the handle, so it returns
        // before the location check.
        if (ulFlags == CO_UPDATEIFEXISTS) {
            existing->title = title;
            existing->setup = merge_setup(existing->setup, setup);
            return store.save() ? existing->handle : 0;
        }
        if (ulFlags != CO_REPLACEIFEXISTS) return 0;
        // Erased only in memory: if the location check below fails, the stored object survives.
        // Erasing first also means a folder cannot be placed inside the one it replaces.
        store.objects.erase(existing);
    }
    if (!location_exists(store.objects, location)) return 0;
    HOBJECT handle = kFirstHandle;
    // One above the highest handle in use: with 0x30001 and 0x30005 stored, the next is 0x30006.
    for (const auto& o : store.objects) handle = std::max(handle, o.handle + 1);
    store.objects.push_back({handle, cls, title, location, id, setup});
    return store.save() ? handle : 0;
}

HOBJECT WinQueryObject(PCSZ pszObjectID) {
    std::vector<WpsObject> objects;
    // A store that cannot be read gives 0, the same answer as an unknown id.
    if (!pszObjectID || !wps_list_objects(objects)) return 0;
    for (const auto& o : objects)
        if (iequal(o.object_id, pszObjectID)) return o.handle;
    return 0;
}

BOOL WinDestroyObject(HOBJECT hObject) {
    StoreAccess store;
    if (!store.ok()) return FALSE;
    auto it = std::find_if(store.objects.begin(), store.objects.end(), [&](const WpsObject& o) { return o.handle == hObject; });
    if (it == store.objects.end()) return FALSE;
    store.objects.erase(it);
    return store.save() ? TRUE : FALSE;
}

bool wps_list_objects(std::vector<WpsObject>& objects) {
    // Takes no file lock, so listing does not wait for a change being made by another process.
    std::lock_guard<std::mutex> hold(store_lock);
    return read_store(store_os2_path(), objects);
}
