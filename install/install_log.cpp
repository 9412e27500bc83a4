#include "install/install_log.h"

#include "installer/settings.h"

#include "toolkit/platform/dos/dos.h"

#include <cstdarg>
#include <mutex>
#include <vector>

namespace {
// Written by the installation thread and by the main thread's after-install step.
std::mutex log_lock;
HFILE log_file = 0;

// The log's length; -1 when it cannot be told.
long end_of_log() {
    ULONG at = 0;
    if (DosSetFilePtr(log_file, 0, FILE_END, &at) != NO_ERROR || at > 0x7FFFFFFFu) return -1;
    return static_cast<long>(at);
}
}  // namespace

bool install_log_open() {
    // Through the control program, so that a link planted at the log's name cannot carry
    // the records out of the drive.
    HFILE file = 0;
    ULONG action = 0;
    if (DosOpen(install_log_path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR)
        return false;
    std::lock_guard<std::mutex> hold(log_lock);
    if (log_file) DosClose(log_file);
    log_file = file;
    return true;
}

bool install_log_is_open() {
    std::lock_guard<std::mutex> hold(log_lock);
    return log_file != 0;
}

bool install_log_append(const std::string& text) {
    std::lock_guard<std::mutex> hold(log_lock);
    if (!log_file) return true;
    long before = end_of_log();
    if (before < 0) return false;
    ULONG written = 0;
    if (DosWrite(log_file, text.data(), static_cast<ULONG>(text.size()), &written) == NO_ERROR && written == text.size())
        return true;
    // Half a record would be read as a whole, shorter one: take it back. Should even that
    // fail, the torn piece is the last line, with no line end.
    DosSetFileSize(log_file, static_cast<ULONG>(before));
    return false;
}

bool install_log_write(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    bool ok = n >= 0;
    if (n > 0) {
        std::vector<char> text(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        ok = install_log_append(std::string(text.data(), static_cast<std::size_t>(n)));
    }
    va_end(again);
    return ok;
}

bool install_log_sync() {
    std::lock_guard<std::mutex> hold(log_lock);
    return !log_file || DosResetBuffer(log_file) == NO_ERROR;
}

long install_log_length() {
    std::lock_guard<std::mutex> hold(log_lock);
    return log_file ? end_of_log() : -1;
}

bool install_log_cut_back(long length) {
    std::lock_guard<std::mutex> hold(log_lock);
    if (!log_file || length < 0) return false;
    return DosSetFileSize(log_file, static_cast<ULONG>(length)) == NO_ERROR && DosResetBuffer(log_file) == NO_ERROR;
}

void install_log_close() {
    std::lock_guard<std::mutex> hold(log_lock);
    if (log_file) DosClose(log_file);
    log_file = 0;
}

InstallLogReader::InstallLogReader(const char* os2_path) : file_(dos_fopen(os2_path, "rb")) {}

InstallLogReader::~InstallLogReader() {
    if (file_) std::fclose(file_);
}

bool InstallLogReader::next(std::string& line) {
    line.clear();
    if (!file_) return false;
    int c;
    while (line.size() < INSTALL_LOG_LINE_MAX && (c = std::fgetc(file_)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    return !line.empty();
}

void strip_line_end(std::string& line) {
    for (int i = 0; i < 2; ++i)
        if (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
}

void find_previous_install_dir() {
    const char* application = installer_settings.application;
    if (!application) return;
    long start = 0, end = 0, number = 0;
    {
        InstallLogReader log(install_log_path);
        if (!log.is_open()) return;
        std::string line;
        while (log.next(line)) {
            ++number;
            bool bracket = line[0] == '[';
            if (bracket && line.find(application) != std::string::npos) {
                std::string following;
                if (log.next(following)) {
                    start = ++number;
                    end = 0;
                    continue;
                }
            }
            if (start && !end && (bracket || line.find("<End>") != std::string::npos)) end = number;
        }
    }
    if (!start) return;
    if (!end) end = number;
    // The head lists, one folder deeper each time, the folders the run created above its
    // destination and then the destination; the first package's folders may continue that
    // chain. A folder the run created above the destination holds nothing but the next one,
    // so the destination is among the chain's folders up to the first that holds anything
    // else (or is a drive root, which is never created). Of those, the one named like the
    // default destination's last folder is taken, otherwise the deepest.
    auto is_separator = [](char c) { return c == '\\' || c == '/'; };
    auto trimmed = [&](std::string p) {
        while (!p.empty() && is_separator(p.back())) p.pop_back();
        return p;
    };
    auto parent_of = [&](const std::string& p) {
        std::size_t cut = p.size();
        while (cut > 0 && !is_separator(p[cut - 1])) --cut;
        return cut ? p.substr(0, cut - 1) : std::string();
    };
    auto is_root = [](const std::string& p) { return p.empty() || (p.size() == 2 && p[1] == ':'); };
    auto last_name = [&](const std::string& p) {
        std::size_t cut = p.size();
        while (cut > 0 && !is_separator(p[cut - 1])) --cut;
        return p.substr(cut);
    };
    auto same_name = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
        return true;
    };
    struct Folder {
        std::string recorded;  // as the log has it
        std::string path;      // without trailing separators
        bool holds_more = false;
    };
    std::vector<Folder> chain;
    bool chain_open = true;
    InstallLogReader log(install_log_path);
    std::string line;
    for (long n = 0; n < start && log.next(line); ++n) {
    }
    for (long n = start; n < end && log.next(line); ++n) {
        bool folder = line.find("<NewDir>") != std::string::npos;
        bool file = !folder && line.find("<FileInst>") != std::string::npos;
        std::size_t comma = line.find(',');
        if ((!folder && !file) || comma == std::string::npos) {
            if (!chain.empty()) chain_open = false;
            continue;
        }
        strip_line_end(line);
        std::string recorded = line.substr(comma + 1);
        std::string path = trimmed(recorded);
        if (chain_open && folder) {
            // The same folder again: an ancestor written without, the destination with, a
            // trailing backslash.
            if (chain.empty() || (!is_root(chain.back().path) &&
                                  (path == chain.back().path || parent_of(path) == chain.back().path))) {
                chain.push_back({recorded, path});
                continue;
            }
        }
        if (chain.empty()) continue;
        chain_open = false;
        std::string parent = parent_of(path);
        for (std::size_t i = chain.size(); i-- > 0;) {
            if (chain[i].path != parent) continue;
            if (i + 1 == chain.size() || chain[i + 1].path != path) chain[i].holds_more = true;
            break;
        }
    }
    if (chain.empty()) return;
    std::string wanted;
    if (const char* d = installer_settings.default_path) wanted = last_name(trimmed(d));
    const Folder* chosen = nullptr;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (i + 1 < chain.size() && chain[i + 1].path == chain[i].path) continue;
        chosen = &chain[i];
        if (!wanted.empty() && same_name(last_name(chain[i].path), wanted)) break;
        if (is_root(chain[i].path) || chain[i].holds_more) break;
    }
    set_user_path(chosen->recorded.c_str());
}
