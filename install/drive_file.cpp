/*
 * Gives the installer whole-file reads through the control program, path resolution to the host,
 * and readable error text. The functions share no state; the first two reduce control-program
 * codes to true or false, while file_error_text words codes that callers got from other calls.
 */
#include "install/drive_file.h"

#include "toolkit/platform/dos/dos.h"

bool drive_host_path(const char* os2_path, std::string& host) {
    return dos_resolve_path(os2_path, host, true) == NO_ERROR;
}

bool read_drive_file(const char* os2_path, std::string& bytes, unsigned long* attributes) {
    HFILE file = 0;
    ULONG action = 0;
    if (DosOpen(os2_path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR)
        return false;
    // Cleared only once the file is open, so a failed open leaves the caller's bytes as they were.
    bytes.clear();
    char buf[65536];
    APIRET rc;
    // End of file is a successful read of zero bytes; an error also ends the loop, leaving the
    // part read so far in bytes.
    ULONG got = 0;
    while ((rc = DosRead(file, buf, sizeof buf, &got)) == NO_ERROR && got) bytes.append(buf, got);
    FILESTATUS3 status{};
    // Asked through the handle still open, so the attributes belong to the file just read; a
    // failed query makes the whole read fail.
    if (rc == NO_ERROR && attributes) {
        rc = DosQueryFileInfo(file, FIL_STANDARD, &status, sizeof status);
        *attributes = status.attrFile;
    }
    DosClose(file);
    return rc == NO_ERROR;
}

std::string file_error_text(unsigned long rc) {
    const char* what;
    switch (rc) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: what = "the disk is full"; break;
        case ERROR_ACCESS_DENIED: what = "access denied"; break;
        case ERROR_WRITE_PROTECT: what = "the disk is write-protected"; break;
        case ERROR_WRITE_FAULT: what = "write fault"; break;
        case ERROR_READ_FAULT: what = "read fault"; break;
        case ERROR_TOO_MANY_OPEN_FILES: what = "too many open files"; break;
        case ERROR_SHARING_VIOLATION: what = "the file is in use"; break;
        case ERROR_PATH_NOT_FOUND: what = "path not found"; break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_OPEN_FAILED: what = "file not found"; break;
        case ERROR_NOT_ENOUGH_MEMORY: what = "not enough memory"; break;
        default: return "error " + std::to_string(rc);
    }
    return "error " + std::to_string(rc) + ": " + what;
}
