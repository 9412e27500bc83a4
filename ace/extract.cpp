// The installer's binding of the extraction core: destinations on the drives, the install-log
// records, the newer-file dialog, the progress bar, and the memory text for scripts.
#include "ace/extract.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ace/ace.h"
#include "ace/extract_core.h"
#include "ace/overwrite_prompt.h"
#include "install/install_journal.h"
#include "install/install_log.h"
#include "installer/install_state.h"
#include "installer/placeholders.h"
#include "installer/settings.h"
#include "install/drive_file.h"
#include "toolkit/platform/dos/dos.h"
#include "toolkit/trellis.h"

bool single_file_mode = false;
bool memory_mode = false;
void (*extract_step_hook)(const char* step) = nullptr;

namespace {

constexpr std::size_t kPathLimit = ACE_PATH_BUFFER - 1;
constexpr std::size_t kWriteBuffer = 64 * 1024;

void step(const char* name) {
    if (extract_step_hook) extract_step_hook(name);
}

const char* could_not_overwrite =
    "One or more files could not be overwritten.  This could mean the files are in use or you don't have adequate "
    "permissions.";

// One extraction at a time: scripts clicked during a run and the file viewer use the same
// engine as the install thread. The toolkit's mutex keeps the GUI thread's messages flowing
// while it waits.
HMTX extraction_lock() {
    static HMTX lock = [] { return tl_mutex_new(); }();
    return lock;
}

class ExtractionLock {
public:
    ExtractionLock() { tl_mutex_lock(extraction_lock()); }
    ~ExtractionLock() { tl_mutex_unlock(extraction_lock()); }
    ExtractionLock(const ExtractionLock&) = delete;
    ExtractionLock& operator=(const ExtractionLock&) = delete;
};

// What one extraction call writes to and how its errors count.
struct Session {
    const char* base;          // install_path or temp_dir: entry paths are below it
    bool failed = false;       // single-file mode: an error was shown
    // memory mode
    char* text = nullptr;
    std::size_t length = 0;
    std::size_t capacity = 0;
    std::size_t length_before = 0;  // where the current entry's bytes begin
    // Folders known to exist, and those this call created (empty but for what it put there),
    // by upper-cased full path: most entries need no look at the disk before they are written.
    std::unordered_set<std::string> known_dirs;
    std::unordered_set<std::string> made_dirs;
    std::unordered_set<std::string> made_files;
    // The host folder behind each folder this call made: a name that is new in there needs no
    // search of the folder for the same name in other letter case.
    std::unordered_map<std::string, std::string> made_host;
    // Host paths that the journal just emptied by keeping their content: the new file goes
    // straight there.
    std::unordered_map<std::string, std::string> vacated;
};
Session* session = nullptr;

bool logging() { return !single_file_mode && install_log_is_open(); }

const char* message_title() { return installer_settings.title ? installer_settings.title : ""; }

// Errors of a package run make the installation Failed; errors while one named entry is
// taken out (a script, a file a script asked for) are shown and stop only that call.
void show_error(const char* text) {
    if (single_file_mode) {
        session->failed = true;
        installer_message_box(message_title(), INSTALLER_MB_ERROR, text);
    } else {
        report_install_error("%s", text);
    }
}

void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    show_error(text);
}

void engine_reporter(const char* text, void*) { show_error(text); }

bool has_drive(const char* path) { return path[0] && path[1] == ':'; }

bool ends_with_backslash(const char* p) {
    std::size_t n = std::strlen(p);
    return n && p[n - 1] == '\\';
}

// Where an entry path lands: a drive-qualified path as it stands, anything else below the
// call's base directory (never below whatever the current directory happens to be).
std::string full_path(const char* path) {
    if (has_drive(path)) return path;
    std::string full = session->base;
    if (!ends_with_backslash(session->base)) full += '\\';
    return full + path;
}

// The log's form of a path: drive-qualified as it stands, otherwise below install_path.
std::string logged_path(const char* path) {
    if (has_drive(path) && std::strlen(path) > 1) return path;
    std::string p = install_path;
    if (!ends_with_backslash(install_path)) p += '\\';
    return p + path;
}

bool log_record(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool log_record(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char small[1100];
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return false;
    std::string text;
    if (static_cast<std::size_t>(n) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(n));
    } else {
        text.resize(static_cast<std::size_t>(n) + 1);
        va_start(args, format);
        std::vsnprintf(text.data(), text.size(), format, args);
        va_end(args);
        text.pop_back();
    }
    return install_log_append(text);
}

void log_failed() { report("Could not write to the install log \"%s\".", install_log_path); }

// Why a path may not be written, or null. The log records that the rollback and the
// uninstaller delete by must name files below the destination or on a named drive, one
// record per line.
const char* refusal(const char* path) {
    for (const char* p = path; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return "its name holds control characters";
    if (path[0] == '\\' || path[0] == '/') return "its path leads outside the destination";
    if (has_drive(path) && path[2] != '\\') return "its path leads outside the destination";
    const char* part = path;
    for (const char* p = path;; ++p) {
        if (*p == '\\' || *p == '/' || *p == '\0') {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return "its path leads outside the destination";
            if (!*p) break;
            part = p + 1;
        }
    }
    return nullptr;
}

std::string printable(const char* text) {
    std::string s = text;
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return s;
}

std::string key(const std::string& full) {
    std::string k = full;
    for (char& c : k)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return k;
}

std::string parent_key(const std::string& full) {
    std::size_t slash = full.rfind('\\');
    return slash == std::string::npos ? std::string() : key(full.substr(0, slash));
}

// The host path for `full` when its folder is one this call made and its last component is a
// plain name; empty otherwise (the control program then resolves it).
std::string host_in_made_folder(const std::string& full) {
    std::size_t slash = full.rfind('\\');
    if (slash == std::string::npos) return {};
    auto folder = session->made_host.find(key(full.substr(0, slash)));
    if (folder == session->made_host.end()) return {};
    std::string name = full.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return {};
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("<>:\"/\\|?*", c)) return {};
    if (session->made_files.count(key(full)) || session->made_dirs.count(key(full))) return {};
    return folder->second + "/" + name;
}

// Creates the folder; true when it did. Remembered as made, with its host path.
bool make_folder(const std::string& full) {
    std::string host = host_in_made_folder(full);
    if (host.empty() || dos_resolved_create_dir(host) != NO_ERROR) {
        if (DosCreateDir(full.c_str(), nullptr) != NO_ERROR) return false;
        if (!drive_host_path(full.c_str(), host)) host.clear();
    }
    std::string k = key(full);
    session->known_dirs.insert(k);
    session->made_dirs.insert(k);
    if (!host.empty()) session->made_host[k] = host;
    if (!single_file_mode) journal_made_directory(full.c_str());
    return true;
}

bool exists(const std::string& full, FILESTATUS3* status = nullptr) {
    FILESTATUS3 fs{};
    bool found = DosQueryPathInfo(full.c_str(), FIL_STANDARD, &fs, sizeof fs) == NO_ERROR;
    if (status) *status = fs;
    return found;
}

// ---------------------------------------------------------------------------------------------
// The callbacks

int proceed(void*) {
    if (single_file_mode) return !session->failed;
    return InstallState.load() != INSTALL_FAILED;
}

void entry_seen(void*) {
    ++files_done;
    if (InstallState.load() == INSTALL_RUNNING) update_progress();
}

int entry_path(void*, const AceHeader* entry, char* path) {
    const char* user = user_path[0] ? user_path : install_path;
    char* substituted = replace_all(entry->entry_name, "USERDIR", user);
    bool fits = substituted && std::strlen(substituted) <= kPathLimit;
    if (fits) std::memcpy(path, substituted, std::strlen(substituted) + 1);
    std::free(substituted);
    if (!fits && !single_file_mode)
        report("Archive entry \"%s\" was not extracted: its path is longer than 511 characters.",
               printable(entry->entry_name).c_str());
    return fits;
}

// The directories of the path that do not exist yet, created and logged from the top.
void create_parent_directories(const char* path) {
    const char* last = std::strrchr(path, '\\');
    if (!last) return;
    std::size_t end = static_cast<std::size_t>(last - path) + 1;
    for (std::size_t i = 0; i < end; ++i) {
        if (path[i] != '\\') continue;
        if (i == 2 && path[1] == ':') continue;  // a drive root
        if (i == 0) continue;
        std::string prefix(path, i);
        std::string full = full_path(prefix.c_str());
        std::string k = key(full);
        if (session->known_dirs.count(k)) continue;
        FILESTATUS3 fs{};
        if (host_in_made_folder(full).empty() && exists(full, &fs)) {
            if (fs.attrFile & FILE_DIRECTORY) session->known_dirs.insert(k);
            continue;
        }
        if (!make_folder(full)) continue;  // the file's creation reports it
        if (!logging()) continue;
        bool ok = prefix.size() > 1 && prefix[1] == ':' ? log_record("<NewDir>,%s\r\n", prefix.c_str())
                                                         : log_record("<NewDir>,%s\r\n", logged_path(prefix.c_str()).c_str());
        if (!ok) log_failed();
    }
}

int prepare(void*, const char* path, const AceHeader* entry) {
    const char* why = entry->name_complete ? refusal(path) : "its name is longer than the archive header holds";
    if (why) {
        report("Archive entry \"%s\" was not extracted: %s.", printable(path).c_str(), why);
        return 0;
    }
    if (!single_file_mode && journal_holds(full_path(path).c_str())) {
        // The run keeps a replaced file's previous content there.
        report("Could not create destination file \"%s\".", path);
        return 0;
    }
    create_parent_directories(path);
    return extract_error == 0;
}

AceExisting inspect(void*, const char* path, uint32_t* dos_time) {
    std::string full = full_path(path);
    // In a folder this call made, only what it wrote itself can be there.
    if (session->made_dirs.count(parent_key(full)) && !session->made_files.count(key(full)) &&
        !session->made_dirs.count(key(full)))
        return ACE_EXISTING_NONE;
    FILESTATUS3 fs{};
    if (!exists(full, &fs)) return ACE_EXISTING_NONE;
    *dos_time = static_cast<uint32_t>(dos_fdate_to_ushort(fs.fdateLastWrite)) << 16 | dos_ftime_to_ushort(fs.ftimeLastWrite);
    return (fs.attrFile & FILE_DIRECTORY) ? ACE_EXISTING_DIRECTORY : ACE_EXISTING_FILE;
}

AceAnswer ask_newer(void*, const char* path) {
    AceAnswer answer;
    if (has_drive(path))
        answer = overwrite_prompt("File \"%s\" has a newer modification time. Overwrite?", path);
    else if (ends_with_backslash(session->base))
        answer = overwrite_prompt("File \"%s%s\" has a newer modification time. Overwrite?", session->base, path);
    else
        answer = overwrite_prompt("File \"%s\\%s\" has a newer modification time. Overwrite?", session->base, path);
    if (answer == ACE_ANSWER_CANCEL && !single_file_mode) InstallState = INSTALL_FAILED;
    return answer;
}

void make_directory(void*, const char* path, const AceHeader*, AceExisting existing) {
    if (logging() && !log_record("<NewDir>,%s\\%s\r\n", install_path, path)) log_failed();
    std::string full = full_path(path);
    if (existing == ACE_EXISTING_NONE) {
        if (!make_folder(full)) report("Could not create directory \"%s\".", path);
    } else if (existing != ACE_EXISTING_DIRECTORY) {
        report("Could not create directory \"%s\".", path);
    }
}

bool delete_path(const std::string& full) {
    return DosDelete(full.c_str()) == NO_ERROR || DosDeleteDir(full.c_str()) == NO_ERROR;
}

// Deletes what is in the way; an executable the system holds is released first.
bool remove_existing_file(const char* path) {
    std::string full = full_path(path);
    if (delete_path(full)) return true;
    DosReplaceModule(full.c_str(), nullptr, nullptr);
    if (delete_path(full)) return true;
    report("Could not delete file or directory: \"%s\" Access denied.", path);
    set_final_error_message(could_not_overwrite);
    return false;
}

int replace(void*, const char* path, AceExisting existing) {
    std::string full = full_path(path);
    // During a run the previous content is kept aside, whole, until the run ends.
    if (!single_file_mode && journal_is_open()) {
        std::string vacated;
        JournalKeep kept = journal_keep(full.c_str(), existing == ACE_EXISTING_DIRECTORY, &vacated);
        if (kept == JOURNAL_KEPT) {
            if (!vacated.empty()) session->vacated[key(full)] = vacated;
            return 1;
        }
        if (kept == JOURNAL_FAILED) {
            report("Could not delete file or directory: \"%s\" Access denied.", path);
            set_final_error_message(could_not_overwrite);
            return 0;
        }
        // not kept (a directory with something in it): deleting it fails as it always has
    }
    FILESTATUS3 fs{};
    if (exists(full, &fs)) {
        fs.attrFile = 0;
        DosSetPathInfo(full.c_str(), FIL_STANDARD, &fs, sizeof fs, 0);
    }
    return remove_existing_file(path);
}

// A file is opened through the control program, by its host path when it is new in a folder
// this call made (direct), so that no search of the folder is needed.
struct FileOutput {
    HFILE handle = 0;
    bool direct = false;
    std::string full;
    std::string host;
    std::vector<unsigned char> buffer;
    bool failed = false;
};

bool flush(FileOutput* out) {
    if (out->buffer.empty()) return !out->failed;
    ULONG written = 0;
    APIRET rc = DosWrite(out->handle, out->buffer.data(), static_cast<ULONG>(out->buffer.size()), &written);
    if (rc != NO_ERROR || written != out->buffer.size()) out->failed = true;
    out->buffer.clear();
    step("written");
    return !out->failed;
}

// A stamp the control program would set (it refuses a month 0 or a 25th hour).
bool valid_stamp(uint32_t stamp) {
    FDATE d = dos_fdate_from_ushort(static_cast<USHORT>(stamp >> 16));
    FTIME t = dos_ftime_from_ushort(static_cast<USHORT>(stamp & 0xFFFF));
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && t.hours <= 23 && t.minutes <= 59 && t.twosecs <= 29;
}

void discard(FileOutput* out) {
    DosClose(out->handle);
    if (out->direct) dos_resolved_remove(out->host);
    else DosDelete(out->full.c_str());
}

void* open_file(void*, const char* path, const AceHeader*) {
    auto* out = new FileOutput;
    out->full = full_path(path);
    out->host = host_in_made_folder(out->full);
    auto vacated = session->vacated.find(key(out->full));
    if (vacated != session->vacated.end()) {
        if (out->host.empty()) out->host = vacated->second;
        session->vacated.erase(vacated);
    }
    if (!out->host.empty()) out->direct = dos_resolved_create_file(out->host, &out->handle) == NO_ERROR;
    if (!out->direct) {
        ULONG action = 0;
        APIRET rc = DosOpen(out->full.c_str(), &out->handle, &action, 0, FILE_NORMAL,
                            OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                            OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_NOINHERIT, nullptr);
        if (rc != NO_ERROR) {
            delete out;
            report("Could not create destination file \"%s\".", path);
            return nullptr;
        }
    }
    if (logging()) {
        bool ok = has_drive(path) ? log_record("<FileInst>,%s\r\n", path)
                                  : log_record("<FileInst>,%s\r\n", logged_path(path).c_str());
        if (!ok) {
            // A file the log does not name could never be rolled back or uninstalled.
            discard(out);
            delete out;
            log_failed();
            return nullptr;
        }
    }
    step("created");
    session->made_files.insert(key(out->full));
    if (!single_file_mode) journal_made_file(out->full.c_str());
    out->buffer.reserve(kWriteBuffer);
    return out;
}

int write_file(void*, void* o, const unsigned char* bytes, std::size_t n) {
    auto* out = static_cast<FileOutput*>(o);
    if (out->buffer.size() + n > kWriteBuffer && !flush(out)) return 0;
    out->buffer.insert(out->buffer.end(), bytes, bytes + n);
    return 1;
}

void close_file(void*, void* o, const AceHeader* entry, int whole) {
    auto* out = static_cast<FileOutput*>(o);
    if (whole && !flush(out)) {
        ace_report("\nWrite error\n");
        extract_error = ACE_ERROR_WRITE;
        whole = 0;
    }
    if (!whole) {
        // Bytes that are not the entry's must not pass for it.
        discard(out);
        delete out;
        return;
    }
    if (out->direct) {
        // The entry's time for access and write; the creation time reads as the older of
        // the host's times, which is the entry's too.
        if (valid_stamp(entry->file_time))
            dos_set_file_times(out->handle, dos_fdate_from_ushort(static_cast<USHORT>(entry->file_time >> 16)),
                               dos_ftime_from_ushort(static_cast<USHORT>(entry->file_time & 0xFFFF)));
        DosClose(out->handle);
    } else {
        // Through the handle: all data is written, so nothing moves the times afterwards.
        FILESTATUS3 fs{};
        if (DosQueryFileInfo(out->handle, FIL_STANDARD, &fs, sizeof fs) == NO_ERROR) {
            FDATE date = dos_fdate_from_ushort(static_cast<USHORT>(entry->file_time >> 16));
            FTIME time = dos_ftime_from_ushort(static_cast<USHORT>(entry->file_time & 0xFFFF));
            fs.fdateCreation = fs.fdateLastAccess = fs.fdateLastWrite = date;
            fs.ftimeCreation = fs.ftimeLastAccess = fs.ftimeLastWrite = time;
            DosSetFileInfo(out->handle, FIL_STANDARD, &fs, sizeof fs);
        }
        DosClose(out->handle);
    }
    step("closed");
    delete out;
}

void crc_error(void*) {
    if (single_file_mode || InstallState.load() != INSTALL_FAILED) show_error("CRC error reading archive!");
}

// Memory mode: the entry's bytes appended to the caller's text.
void* open_memory(void*, const char*, const AceHeader*) {
    session->length_before = session->length;
    return session;
}

int write_memory(void*, void*, const unsigned char* bytes, std::size_t n) {
    Session* s = session;
    if (s->length + n + 1 > s->capacity) {
        // Doubling keeps loading a large script linear.
        std::size_t want = s->capacity ? s->capacity * 2 : 4096;
        while (want < s->length + n + 1) want *= 2;
        auto* grown = static_cast<char*>(std::realloc(s->text, want));
        if (!grown) return 0;
        s->text = grown;
        s->capacity = want;
    }
    std::memcpy(s->text + s->length, bytes, n);
    s->length += n;
    s->text[s->length] = '\0';
    return 1;
}

void close_memory(void*, void*, const AceHeader*, int whole) {
    // A damaged script must never run: the caller gets its text back as it was.
    if (whole || !session->text) return;
    session->length = session->length_before;
    session->text[session->length] = '\0';
}

AceExtractCallbacks file_callbacks() {
    AceExtractCallbacks cb{};
    cb.proceed = proceed;
    cb.entry_seen = entry_seen;
    cb.entry_path = entry_path;
    cb.prepare = prepare;
    cb.inspect = inspect;
    cb.ask_newer = ask_newer;
    cb.make_directory = make_directory;
    cb.replace = replace;
    cb.open = open_file;
    cb.write = write_file;
    cb.close = close_file;
    cb.crc_error = crc_error;
    return cb;
}

// One engine run over archive `archive` with the engine's reports routed to the installer.
int run(int archive, const AceExtractCallbacks& cb, const char* only) {
    locate_archive(archive);
    ace_select_archive(own_file, archive_start, archive_length);
    ace_set_error_reporter(engine_reporter, nullptr);
    int rc = ace_extract_run(&cb, only);
    ace_set_error_reporter(nullptr, nullptr);
    return rc;
}

// Sets the single-file flags for the length of a call.
class SingleFile {
public:
    explicit SingleFile(bool memory) {
        single_file_mode = true;
        memory_mode = memory;
    }
    ~SingleFile() {
        single_file_mode = false;
        memory_mode = false;
    }
};

}  // namespace

int extract_package(int archive) {
    ExtractionLock hold;
    Session s{install_path};
    session = &s;
    int rc = run(archive, file_callbacks(), nullptr);
    session = nullptr;
    return rc;
}

int extract_file_to_temp(const char* name) {
    if (!name) return ACE_ERROR_NONE;
    ExtractionLock hold;
    SingleFile mode(false);
    setup_temp_dir();
    Session s{temp_dir};
    session = &s;
    // The name comes from a script: only a plain path below temp_dir is cleared.
    FILESTATUS3 fs{};
    std::string there = full_path(name);
    if (!has_drive(name) && !refusal(name) && exists(there, &fs) && !(fs.attrFile & FILE_DIRECTORY))
        DosDelete(there.c_str());
    int rc = run(0, file_callbacks(), name);
    session = nullptr;
    return rc;
}

char* extract_file_to_memory(const char* name, char* text, std::size_t* length) {
    std::size_t given = length ? *length : 0;
    if (!name) return text;
    ExtractionLock hold;
    SingleFile mode(true);
    setup_temp_dir();
    Session s{temp_dir};
    s.text = text;
    s.length = text ? given : 0;
    s.capacity = text ? given + 1 : 0;
    session = &s;
    AceExtractCallbacks cb{};
    cb.proceed = proceed;
    cb.entry_seen = entry_seen;
    cb.entry_path = entry_path;
    cb.open = open_memory;
    cb.write = write_memory;
    cb.close = close_memory;
    cb.crc_error = crc_error;
    run(0, cb, name);
    session = nullptr;
    if (length) *length = s.length;
    return s.text;
}

void update_progress() {
    if (single_file_mode || archive_file_count == 0 || !progress_bar) return;
    long percent = 100 * files_done / archive_file_count;
    // The rollback counts files_done below zero.
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    tl_percent_set_pos(progress_bar, static_cast<int>(percent));
}
