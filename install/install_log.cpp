#include "install/install_log.h"

#include "install/drive_file.h"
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

InstallLogReader::InstallLogReader(const char* os2_path) {
    std::string host;
    if (drive_host_path(os2_path, host)) file_ = std::fopen(host.c_str(), "rb");
}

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
    // The section's lines after its version line, up to and including its end.
    InstallLogReader log(install_log_path);
    std::string line;
    for (long n = 0; n < start && log.next(line); ++n) {
    }
    for (long n = start; n < end && log.next(line); ++n) {
        if (line.find("<NewDir>") == std::string::npos) continue;
        strip_line_end(line);
        std::size_t comma = line.find(',');
        if (comma == std::string::npos) continue;
        set_user_path(line.c_str() + comma + 1);
        return;
    }
}
