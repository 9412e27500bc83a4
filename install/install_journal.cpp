#include "install/install_journal.h"

#include "install/drive_file.h"
#include "installer/settings.h"
#include "toolkit/platform/dos/dos.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unordered_set>

namespace {

std::mutex journal_lock;
HFILE journal_file = 0;  // 0: no run's section is open

struct Kept {
    std::string path;
    std::string kept;
    std::string host;       // the host files behind both, when known: a name that is gone
    std::string kept_host;  // needs no search of its folder for other letter cases
};
std::vector<Kept> kept_items;
std::vector<std::string> made_directories;
std::unordered_set<std::string> made_files;  // upper-cased: names match without regard to case
std::unordered_set<std::string> kept_paths;  // upper-cased kept paths, asked once per entry

std::string upper(const std::string& s) {
    std::string u = s;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return u;
}

// Each record is handed to the system at once, at the file's end.
bool write_all(const std::string& text) {
    ULONG at = 0, written = 0;
    if (DosSetFilePtr(journal_file, 0, FILE_END, &at) != NO_ERROR) return false;
    return DosWrite(journal_file, text.data(), static_cast<ULONG>(text.size()), &written) == NO_ERROR &&
           written == text.size();
}

void close_journal() {
    DosClose(journal_file);
    journal_file = 0;
}

bool exists(const std::string& path) {
    FILESTATUS3 fs{};
    return DosQueryPathInfo(path.c_str(), FIL_STANDARD, &fs, sizeof fs) == NO_ERROR;
}


// Clears the attributes (read-only would refuse the delete) and deletes a file or empty folder.
void remove_path(const std::string& path) {
    FILESTATUS3 fs{};
    if (DosQueryPathInfo(path.c_str(), FIL_STANDARD, &fs, sizeof fs) != NO_ERROR) return;
    if (fs.attrFile & FILE_DIRECTORY) {
        DosDeleteDir(path.c_str());
        return;
    }
    fs.attrFile = 0;
    DosSetPathInfo(path.c_str(), FIL_STANDARD, &fs, sizeof fs, 0);
    DosDelete(path.c_str());
}

std::size_t depth(const std::string& path) { return static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\')); }

// Closes the run's section with its end mark; the file goes once no section is open any more
// (a run that was killed leaves its section open, and the file, for whoever clears up).
void close_section(const char* mark) {
    if (!journal_file) return;
    write_all(std::string(mark) + "\r\n");
    close_journal();
    kept_items.clear();
    kept_paths.clear();
    made_directories.clear();
    made_files.clear();
    std::string bytes;
    if (!read_drive_file(journal_path().c_str(), bytes)) return;
    long open_sections = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line[0] == '[') ++open_sections;
        if (line.rfind("<Discarded>", 0) == 0 || line.rfind("<Restored>", 0) == 0)
            --open_sections;
        start = end + 1;
    }
    if (open_sections <= 0) DosDelete(journal_path().c_str());
}

}  // namespace

std::string journal_path() {
    std::string p = install_log_path;
    std::size_t dot = p.rfind('.');
    std::size_t slash = p.rfind('\\');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.erase(dot);
    return p + ".JNL";
}

bool journal_open_run() {
    std::lock_guard<std::mutex> hold(journal_lock);
    if (journal_file) close_journal();
    kept_items.clear();
    kept_paths.clear();
    made_directories.clear();
    made_files.clear();
    ULONG action = 0;
    if (DosOpen(journal_path().c_str(), &journal_file, &action, 0, FILE_NORMAL,
                OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT, nullptr) != NO_ERROR) {
        journal_file = 0;
        return false;
    }
    std::string head = std::string("[") + (installer_settings.application ? installer_settings.application : "") +
                       "]\r\n<Version>," + (installer_settings.version ? installer_settings.version : "") + "\r\n";
    if (!write_all(head)) {
        close_journal();
        return false;
    }
    return true;
}

bool journal_is_open() {
    std::lock_guard<std::mutex> hold(journal_lock);
    return journal_file != 0;
}

static bool held_unlocked(const std::string& path) { return kept_paths.count(upper(path)) != 0; }

JournalKeep journal_keep(const char* full_path, bool is_directory, std::string* vacated_host) {
    std::lock_guard<std::mutex> hold(journal_lock);
    if (!journal_file) return JOURNAL_FAILED;
    std::string path = full_path;
    if (made_files.count(upper(path))) return JOURNAL_NOT_KEPT;
    std::string host;
    if (!drive_host_path(full_path, host)) host.clear();
    if (is_directory) {
        // Only an empty directory is in the way of a file; one with content stays where it
        // is and deleting it reports the failure.
        if (host.empty() || !dos_resolved_folder_is_empty(host)) return JOURNAL_NOT_KEPT;
    }
    for (int n = 1; n < 1000; ++n) {
        std::string suffix = ".~" + std::to_string(n);
        std::string kept = path + suffix, kept_host = host.empty() ? std::string() : host + suffix;
        if (held_unlocked(kept) || (host.empty() ? exists(kept) : dos_resolved_exists(kept_host))) continue;
        // Recorded before the move (handed to the system, like the log's records), so a process
        // killed in between finds the content either at its place or where the journal says.
        if (!write_all("<Kept>\t" + path + "\t" + kept + "\r\n")) return JOURNAL_FAILED;
        auto move = [&] {
            if (host.empty()) return DosMove(path.c_str(), kept.c_str());
            // One rename that never replaces what may have appeared under the kept name.
            return dos_resolved_move(host, kept_host, false);
        };
        APIRET moved = move();
        if (moved != NO_ERROR && moved != ERROR_ALREADY_EXISTS) {
            DosReplaceModule(path.c_str(), nullptr, nullptr);
            moved = move();
        }
        if (moved != NO_ERROR) {
            write_all("<NotKept>\t" + path + "\t" + kept + "\r\n");
            if (moved == ERROR_ALREADY_EXISTS) continue;
            return JOURNAL_FAILED;
        }
        kept_items.push_back({path, kept, host, kept_host});
        kept_paths.insert(upper(kept));
        if (vacated_host) *vacated_host = host;
        return JOURNAL_KEPT;
    }
    return JOURNAL_FAILED;
}

void journal_made_file(const char* full_path) {
    std::lock_guard<std::mutex> hold(journal_lock);
    if (journal_file) made_files.insert(upper(full_path));
}

bool journal_holds(const char* full_path) {
    std::lock_guard<std::mutex> hold(journal_lock);
    return held_unlocked(full_path);
}

void journal_made_directory(const char* full_path) {
    std::lock_guard<std::mutex> hold(journal_lock);
    if (!journal_file) return;
    write_all(std::string("<MadeDir>\t") + full_path + "\r\n");
    made_directories.push_back(full_path);
}

void journal_discard() {
    std::lock_guard<std::mutex> hold(journal_lock);
    for (const auto& k : kept_items) {
        if (k.kept_host.empty()) {
            remove_path(k.kept);
        } else {
            dos_resolved_remove(k.kept_host);
        }
    }
    close_section("<Discarded>");
}

void journal_restore() {
    std::lock_guard<std::mutex> hold(journal_lock);
    // Latest first: a path kept twice gets its oldest content back last.
    for (auto it = kept_items.rbegin(); it != kept_items.rend(); ++it) {
        if (exists(it->path)) remove_path(it->path);
        if (it->host.empty() || dos_resolved_move(it->kept_host, it->host, true) != NO_ERROR)
            DosMove(it->kept.c_str(), it->path.c_str());
    }
    std::vector<std::string> dirs = made_directories;
    std::stable_sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) { return depth(a) > depth(b); });
    for (const auto& d : dirs) DosDeleteDir(d.c_str());
    close_section("<Restored>");
}

void journal_leave() {
    std::lock_guard<std::mutex> hold(journal_lock);
    if (!journal_file) return;
    // The kept content stays, and so does the section: it says where that content is.
    close_journal();
    kept_items.clear();
    kept_paths.clear();
    made_directories.clear();
    made_files.clear();
}

std::vector<JournalRecord> journal_read_last_section() {
    std::vector<JournalRecord> records;
    std::string bytes;
    if (!read_drive_file(journal_path().c_str(), bytes)) return records;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            records.clear();
            continue;
        }
        std::size_t tab = line.find('\t');
        std::string tag = line.substr(0, tab);
        if (tag == "<Discarded>" || tag == "<Restored>") {
            records.push_back({JournalRecord::CLOSED, "", ""});
        } else if (tab != std::string::npos && tag == "<MadeDir>") {
            records.push_back({JournalRecord::MADE_DIRECTORY, line.substr(tab + 1), ""});
        } else if (tab != std::string::npos && (tag == "<Kept>" || tag == "<NotKept>")) {
            std::size_t second = line.find('\t', tab + 1);
            if (second == std::string::npos) continue;
            std::string path = line.substr(tab + 1, second - tab - 1);
            if (tag == "<NotKept>") {
                // The move did not happen: the content is still at its place.
                if (!records.empty() && records.back().kind == JournalRecord::KEPT && records.back().path == path)
                    records.pop_back();
                continue;
            }
            records.push_back({JournalRecord::KEPT, path, line.substr(second + 1)});
        }
    }
    return records;
}
