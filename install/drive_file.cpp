#include "install/drive_file.h"

#include "toolkit/platform/dos/dos.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Stand-in mapping while the control program's path check is not carried over: drive
// letters from TRELLIS_DRIVES, backslashes to slashes, no ".." at all.
bool mapped_host_path(const char* os2_path, std::string& host) {
    const char* map = std::getenv("TRELLIS_DRIVES");
    if (!map || !os2_path[0] || os2_path[1] != ':') return false;
    char letter = static_cast<char>(os2_path[0] & ~0x20);
    std::string m(map), root;
    for (std::size_t i = 0; i < m.size();) {
        std::size_t end = m.find(';', i);
        if (end == std::string::npos) end = m.size();
        if (end - i > 2 && (m[i] & ~0x20) == letter && m[i + 1] == '=') root = m.substr(i + 2, end - i - 2);
        i = end + 1;
    }
    if (root.empty()) return false;
    std::string rest(os2_path + 2);
    for (char& c : rest)
        if (c == '\\') c = '/';
    if (rest.find("..") != std::string::npos) return false;
    host = root + (rest.empty() || rest[0] != '/' ? "/" : "") + rest;
    return true;
}
}  // namespace

bool drive_host_path(const char* os2_path, std::string& host) {
    APIRET rc = dos_resolve_path(os2_path, host, true);
    if (rc == ERROR_NOT_SUPPORTED) return mapped_host_path(os2_path, host);
    return rc == NO_ERROR;
}

bool read_host_file(const std::string& host, std::string& bytes) {
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}
