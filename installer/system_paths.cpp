// The boot drive's letter in the fixed system paths, the temporary directory, and moving
// the current directory.
#include "installer/settings.h"
#include "toolkit/platform/dos/dos.h"

#include <cstdlib>
#include <cstring>

void setup_boot_drive_paths() {
    ULONG drive = 0;
    if (DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &drive, sizeof drive) != NO_ERROR || drive < 1 || drive > 26)
        return;  // the paths keep drive C:
    char letter = static_cast<char>(64 + drive);
    for (char* path : {chooser_dir, config_nst_path, config_sys_path, install_log_path, install_path})
        if (path[0]) path[0] = letter;
    boot_drive = letter;
}

namespace {
// TMP and TEMP are shared with host programs, which set them to host paths such as /tmp;
// only a drive path ("D:\TEMP") names a folder here, and any other value counts as unset.
const char* drive_path_from(const char* variable) {
    PCSZ value = nullptr;
    if (DosScanEnv(variable, &value) != NO_ERROR) return nullptr;
    bool letter = value && ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'));
    return letter && value[1] == ':' ? value : nullptr;
}
}  // namespace

APIRET setup_temp_dir() {
    const char* value = drive_path_from("TMP");
    if (!value) value = drive_path_from("TEMP");
    char root[4] = {boot_drive, ':', '\\', '\0'};
    APIRET rc = NO_ERROR;
    if (!value || std::strlen(value) > PATH_MAX_CHARS) {
        if (value) rc = ERROR_FILENAME_EXCED_RANGE;
        value = root;
    }
    std::strcpy(temp_dir, value);
    std::size_t n = std::strlen(temp_dir);
    if (n > 3 && temp_dir[n - 1] == '\\') temp_dir[n - 1] = '\0';
    for (char* p = temp_dir; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
    set_current_dir(temp_dir);
    return rc;
}

void set_current_dir(const char* path) {
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    DosSetDefaultDisk(static_cast<ULONG>(static_cast<unsigned char>(letter)) - 64);
    DosSetCurrentDir(path);
}
