#include "install/drive_file.h"

#include "toolkit/platform/dos/dos.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool drive_host_path(const char* os2_path, std::string& host) {
    return dos_resolve_path(os2_path, host, true) == NO_ERROR;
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
