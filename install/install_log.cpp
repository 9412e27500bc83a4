#include "install/install_log.h"

#include "install/drive_file.h"
#include "installer/settings.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {
// Written by the installation thread and by the main thread's after-install step.
std::mutex log_lock;
int log_fd = -1;

void write_all(int fd, const char* p, std::size_t n) {
    while (n) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}
}  // namespace

bool install_log_open() {
    std::string host;
    if (!drive_host_path(install_log_path, host)) return false;
    int fd = ::open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::lock_guard<std::mutex> hold(log_lock);
    if (log_fd >= 0) ::close(log_fd);
    log_fd = fd;
    return true;
}

bool install_log_is_open() {
    std::lock_guard<std::mutex> hold(log_lock);
    return log_fd >= 0;
}

void install_log_append(const std::string& text) {
    std::lock_guard<std::mutex> hold(log_lock);
    if (log_fd >= 0) write_all(log_fd, text.data(), text.size());
}

void install_log_write(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        std::vector<char> text(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        install_log_append(std::string(text.data(), static_cast<std::size_t>(n)));
    }
    va_end(again);
}

void install_log_sync() {
    std::lock_guard<std::mutex> hold(log_lock);
    if (log_fd >= 0) ::fsync(log_fd);
}

void install_log_close() {
    std::lock_guard<std::mutex> hold(log_lock);
    if (log_fd >= 0) ::close(log_fd);
    log_fd = -1;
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
