// Drive information: allocation and free space, volume label, the file system's name; and
// the calls about modules in use, hard errors and devices that have nothing to act on here.
#include "toolkit/platform/dos/internal.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <sys/statvfs.h>

using namespace dos;

namespace {

std::atomic<ULONG> g_hard_errors{FERR_ENABLEHARDERR};

char letter_of(ULONG disknum) {
    if (disknum == 0) return current_drive();
    if (disknum > 26) return 0;
    return static_cast<char>('A' + disknum - 1);
}

ULONG sat32(unsigned long long v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(v); }

}  // namespace

APIRET DosQueryFSInfo(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf) {
    char letter = letter_of(disknum);
    if (!letter) return ERROR_INVALID_DRIVE;
    if (infolevel != FSIL_ALLOC && infolevel != FSIL_VOLSER) return ERROR_INVALID_LEVEL;
    if (!pBuf) return ERROR_INVALID_PARAMETER;
    std::string root;
    if (APIRET rc = drive_root(letter, root)) return rc;
    if (infolevel == FSIL_ALLOC) {
        if (cbBuf < sizeof(FSALLOCATE)) return ERROR_BUFFER_OVERFLOW;
        struct statvfs vs;
        if (::statvfs(root.c_str(), &vs) != 0) return ERROR_NOT_READY;
        unsigned long long unit = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
        FSALLOCATE a{};
        // Sectors of 512 bytes where the unit allows it, so the product stays exact.
        a.cbSector = unit >= 512 && unit % 512 == 0 ? 512 : static_cast<USHORT>(unit > 0xFFFF ? 0xFFFF : unit);
        a.cSectorUnit = static_cast<ULONG>(unit / a.cbSector);
        a.cUnit = sat32(vs.f_blocks);
        a.cUnitAvail = sat32(vs.f_bavail);
        a.idFileSystem = 0;
        std::memcpy(pBuf, &a, sizeof a);
        return NO_ERROR;
    }
    if (cbBuf < sizeof(FSINFO)) return ERROR_BUFFER_OVERFLOW;
    FSINFO info{};
    struct stat st;
    if (::stat(root.c_str(), &st) == 0) {
        FDATE d;
        FTIME t;
        to_dos_stamp(st.st_mtime, d, t);
        info.fdateCreation = d;
        info.ftimeCreation = t;
    }
    // The label is the drive folder's name, as far as a label may hold it.
    std::string name = root == "/" ? std::string("ROOT") : root.substr(root.rfind('/') + 1);
    std::string label;
    for (char c : name) {
        if (label.size() == 11) break;
        label += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    info.vol.cch = static_cast<BYTE>(label.size());
    std::memcpy(info.vol.szVolLabel, label.c_str(), label.size() + 1);
    std::memcpy(pBuf, &info, sizeof info);
    return NO_ERROR;
}

APIRET DosQueryFSAttach(PCSZ pszDeviceName, ULONG, ULONG ulFSAInfoLevel, PFSQBUFFER2 pfsqb, PULONG pcbBuffLength) {
    if (ulFSAInfoLevel != FSAIL_QUERYNAME) return ERROR_INVALID_LEVEL;
    if (!pszDeviceName || !pcbBuffLength) return ERROR_INVALID_PARAMETER;
    std::string dev = pszDeviceName;
    if (dev.size() < 2 || dev[1] != ':' || (dev.size() > 2 && !(dev.size() == 3 && (dev[2] == '\\' || dev[2] == '/'))))
        return ERROR_INVALID_DRIVE;
    char letter = dev[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    if (!drive_mapped(letter)) return ERROR_INVALID_DRIVE;
    std::string fs = dos_fs_name(letter);
    std::string name = std::string(1, letter) + ":";
    const ULONG need = static_cast<ULONG>(offsetof(FSQBUFFER2, szName) + name.size() + 1 + fs.size() + 1 + 1);
    if (!pfsqb || *pcbBuffLength < need) {
        *pcbBuffLength = need;
        return ERROR_BUFFER_OVERFLOW;
    }
    pfsqb->iType = FSAT_LOCALDRV;
    pfsqb->cbName = static_cast<USHORT>(name.size());
    pfsqb->cbFSDName = static_cast<USHORT>(fs.size());
    pfsqb->cbFSAData = 0;
    char* p = reinterpret_cast<char*>(pfsqb->szName);
    std::memcpy(p, name.c_str(), name.size() + 1);
    std::memcpy(p + name.size() + 1, fs.c_str(), fs.size() + 1);
    p[name.size() + 1 + fs.size() + 1] = 0;
    *pcbBuffLength = need;
    return NO_ERROR;
}

APIRET DosReplaceModule(PCSZ pszOldModule, PCSZ, PCSZ) {
    // The host keeps no image locked against deletion, so there is nothing to release.
    return pszOldModule ? NO_ERROR : ERROR_INVALID_PARAMETER;
}

APIRET DosError(ULONG error) {
    if (error & ~ULONG(FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION)) return ERROR_INVALID_PARAMETER;
    g_hard_errors = error;
    return NO_ERROR;
}

APIRET DosDevIOCtl(HFILE hDevice, ULONG, ULONG, PVOID, ULONG, PULONG pcbParmLen, PVOID, ULONG, PULONG pcbDataLen) {
    if (pcbParmLen) *pcbParmLen = 0;
    if (pcbDataLen) *pcbDataLen = 0;
    // Only devices answer control requests, and none can be opened here; a file handle is
    // valid but not a device.
    FILESTATUS3 fs;
    if (DosQueryFileInfo(hDevice, FIL_STANDARD, &fs, sizeof fs) == NO_ERROR) return ERROR_INVALID_FUNCTION;
    return ERROR_INVALID_HANDLE;
}
