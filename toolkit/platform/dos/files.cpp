// Files and folders: open, read, write, seek, delete, move, copy, directories, path status.
#include "toolkit/platform/dos/internal.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Carries out OS/2-style file calls on a POSIX host. A call that takes a path has it resolved to a
// host path, checks the result, asks this hook before a step that changes the disk, then makes the
// system call and turns errno into an OS/2 code. Opens are kept in one handle table that reads,
// writes, seeks and sharing checks all consult. Later parts replace files through an open folder
// descriptor, or take host paths that resolution gave earlier and check only that they lie on a
// mapped drive. An unset hook lets steps pass; a nonzero answer ends the call with that code.
APIRET (*dos_disk_step_hook)(const char* call, const std::string& host_path) = nullptr;

namespace dos {
namespace {

// One open, owned through a shared_ptr, with the descriptor closed by the destructor. An error
// return in DosOpen after the object holds the descriptor therefore needs no close of its own. The
// pair dev and ino identifies the file, whatever name it was opened by.
struct File {
    int fd = -1;
    ULONG access = 0;  // OPEN_ACCESS_*
    ULONG share = 0;   // OPEN_SHARE_*
    dev_t dev = 0;
    ino_t ino = 0;
    std::string host;
    std::mutex mu;  // one read, write or seek at a time, as the position is shared
    ~File() {
        if (fd >= 0) ::close(fd);
    }
};

// The table is built on first use, so no order of static initialisation matters.
HandleTable<File>& files() {
    static HandleTable<File> t(TAG_FILE, 8192);
    return t;
}

// Another open of the same file conflicts when either side denies what the other does.
bool share_conflict(const File& o, ULONG access, ULONG share) {
    auto reads = [](ULONG a) { return a == OPEN_ACCESS_READONLY || a == OPEN_ACCESS_READWRITE; };
    auto writes = [](ULONG a) { return a == OPEN_ACCESS_WRITEONLY || a == OPEN_ACCESS_READWRITE; };
    auto denies_read = [](ULONG s) { return s == OPEN_SHARE_DENYREAD || s == OPEN_SHARE_DENYREADWRITE; };
    auto denies_write = [](ULONG s) { return s == OPEN_SHARE_DENYWRITE || s == OPEN_SHARE_DENYREADWRITE; };
    // Both directions count. If a file is open read-write with DENYWRITE, a read-only open that
    // also asks for DENYWRITE is refused by the last term: the newcomer denies writing, and the
    // older open writes.
    return (denies_read(o.share) && reads(access)) || (denies_write(o.share) && writes(access)) ||
           (denies_read(share) && reads(o.access)) || (denies_write(share) && writes(o.access));
}

// Repeats write() until all bytes are out, since one call may take fewer than asked. On failure
// done still holds the bytes that were written, which DosWrite passes on to its caller.
APIRET write_all(int fd, const void* buf, ULONG cb, ULONG& done) {
    done = 0;
    const char* p = static_cast<const char*>(buf);
    while (done < cb) {
        ssize_t n = ::write(fd, p + done, cb - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return from_errno(errno);
        }
        // No progress and no errno: without this return the loop would never end.
        if (n == 0) return ERROR_DISK_FULL;
        done += static_cast<ULONG>(n);
    }
    return NO_ERROR;
}

// Goes by the owner's write bit: mode 0444 is read-only, 0644 is not. Folders never count as
// read-only.
bool read_only(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

APIRET disk_step(const char* call, const std::string& host) {
    return dos_disk_step_hook ? dos_disk_step_hook(call, host) : NO_ERROR;
}

}  // namespace

// Compares device and inode, so a file opened under another hard link or another spelling of its
// name is found as well. Only handles of this process are in the table.
bool file_is_open(dev_t dev, ino_t ino) {
    bool open = false;
    files().for_each([&](File& f) {
        if (f.dev == dev && f.ino == ino) open = true;
    });
    return open;
}

// The drives' canonical folders, which every resolved host path starts with; found once per
// drive map rather than once per call on a resolved path.
std::mutex roots_mu;
// Indexed by drive letter from A, so C is at 2. An empty entry means the folder has not been
// looked up yet. Guarded by roots_mu.
std::string known_roots[26];

// Drops the table's handles and the remembered drive folders. If the folders stayed, on_a_drive
// would go on comparing paths with those of the earlier drive map.
void reset_files() {
    files().clear();
    std::lock_guard<std::mutex> g(roots_mu);
    for (auto& r : known_roots) r.clear();
}

}  // namespace dos

using namespace dos;

// Checks flags and mode, resolves the name, decides between opening, truncating and creating,
// checks sharing, and only then opens. The handle and the action are stored once nothing can fail
// any more; until then the handle reads 0.
APIRET DosOpen(PCSZ pszFileName, PHFILE pHf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2) {
    if (!pszFileName || !pHf || !pulAction) return ERROR_INVALID_PARAMETER;
    *pHf = 0;
    // The low four bits say what to do with an existing file, the next four what to do with a
    // missing one. Flags of 0x12 give if_exists 2 and if_new 1. Both fields zero could never
    // succeed and are refused.
    const ULONG if_exists = fsOpenFlags & 0x0F, if_new = (fsOpenFlags >> 4) & 0x0F;
    if ((fsOpenFlags & ~0xFFu) || if_exists > OPEN_ACTION_REPLACE_IF_EXISTS || if_new > 1 ||
        (if_exists == 0 && if_new == 0))
        return ERROR_INVALID_PARAMETER;
    // Access sits in bits 0 to 2 and sharing in bits 4 to 6: a mode of 0x42 gives access 2 and
    // share 0x40. The caller must name a sharing mode, as a share of 0 is refused below.
    const ULONG access = fsOpenMode & 0x7, share = fsOpenMode & 0x70;
    if (access > OPEN_ACCESS_READWRITE) return ERROR_INVALID_ACCESS;
    if (share < OPEN_SHARE_DENYREADWRITE || share > OPEN_SHARE_DENYNONE) return ERROR_INVALID_PARAMETER;
    if (fsOpenMode & OPEN_FLAGS_DASD) return ERROR_ACCESS_DENIED;
    if (ulAttribute & ~ULONG(FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED)) return ERROR_INVALID_PARAMETER;

    Resolved r;
    // Want::Create accepts a name that does not exist yet; r.exists then tells the two cases
    // apart.
    APIRET rc = resolve(pszFileName, Want::Create, r);
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_OPEN_FAILED;  // the device namespace
    if (rc) return rc;
    if (r.parts.empty()) return ERROR_ACCESS_DENIED;  // the root is no file

    const bool wants_write = access != OPEN_ACCESS_READONLY;
    // A plain open for reading changes nothing on disk and skips the hook. The hook runs before
    // the checks below, so it can see an open that is then refused.
    if (wants_write || (!r.exists && if_new) || if_exists == OPEN_ACTION_REPLACE_IF_EXISTS)
        if (APIRET e = disk_step("DosOpen", r.host)) return e;
    int flags = O_CLOEXEC | O_NOCTTY;
    flags |= access == OPEN_ACCESS_READONLY ? O_RDONLY : access == OPEN_ACCESS_WRITEONLY ? O_WRONLY : O_RDWR;
    ULONG action;
    bool created = false;
    if (r.exists) {
        if (S_ISDIR(r.st.st_mode)) return ERROR_ACCESS_DENIED;
        // Devices, pipes and sockets are refused before the open, which could otherwise block or
        // have side effects.
        if (!S_ISREG(r.st.st_mode)) return ERROR_ACCESS_DENIED;
        if (if_exists == OPEN_ACTION_FAIL_IF_EXISTS) return ERROR_OPEN_FAILED;
        // Read-only holds for every caller, privileged or not.
        if ((wants_write || if_exists == OPEN_ACTION_REPLACE_IF_EXISTS) && read_only(r.st)) return ERROR_ACCESS_DENIED;
        if (if_exists == OPEN_ACTION_REPLACE_IF_EXISTS) {
            // Truncating through a read-only descriptor is not defined by POSIX, so replacing
            // demands write access.
            if (!wants_write) return ERROR_ACCESS_DENIED;
            flags |= O_TRUNC;
            action = FILE_TRUNCATED;
        } else {
            action = FILE_EXISTED;
        }
    } else {
        if (!if_new) return ERROR_OPEN_FAILED;
        // With O_EXCL the open fails if the name has appeared since it was resolved. The error
        // paths below depend on this: they unlink only a file that this very call created.
        flags |= O_CREAT | O_EXCL;
        action = FILE_CREATED;
        created = true;
    }

    // Sharing is checked against this process's own opens.
    if (r.exists) {
        // This has to come before the open, because O_TRUNC empties the file at once and a later
        // refusal could not bring the contents back.
        bool conflict = false;
        files().for_each([&](File& f) {
            if (f.dev == r.st.st_dev && f.ino == r.st.st_ino && share_conflict(f, access, share)) conflict = true;
        });
        if (conflict) return ERROR_SHARING_VIOLATION;
    }

    int fd = open_beneath(r, flags, 0666);
    if (fd < 0) return from_errno(errno, ERROR_OPEN_FAILED);
    auto f = std::make_shared<File>();
    f->fd = fd;
    f->access = access;
    f->share = share;
    f->host = r.host;
    // The identity is read from the descriptor, so it belongs to the file really opened rather
    // than to what the name meant during resolution.
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        f->dev = st.st_dev;
        f->ino = st.st_ino;
    }
    // cbFile applies only to a new or truncated file; one opened as it stands keeps its length.
    // The added range reads as zeros.
    if ((created || action == FILE_TRUNCATED) && cbFile && ::ftruncate(fd, cbFile) != 0) {
        APIRET e = from_errno(errno);
        // A file that existed before is left in place, though already truncated; only a new one is
        // removed.
        if (created) ::unlink(r.host.c_str());
        return e;
    }
    // Attributes come after the open because the host checks permissions when opening. A file
    // created with FILE_READONLY can thus still be filled through this handle, as
    // dos_write_new_file does. An existing file that is merely opened keeps its attributes, and
    // ulAttribute is ignored.
    if (created || action == FILE_TRUNCATED) {
        if (APIRET e = write_attributes(r.host, ulAttribute)) {
            if (created) ::unlink(r.host.c_str());
            return e;
        }
    }
    ULONG h = files().add(f);
    // The table answers 0 when it cannot give out a handle, so 0 is never a valid one.
    if (!h) {
        if (created) ::unlink(r.host.c_str());
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    *pHf = h;
    *pulAction = action;
    return NO_ERROR;
}

// Only takes the entry out of the table; the descriptor is closed by the destructor of File when
// its last reference goes.
APIRET DosClose(HFILE hFile) {
    auto f = files().remove(hFile);
    if (!f) return ERROR_INVALID_HANDLE;
    return NO_ERROR;
}

// Reads until the buffer is full or the file ends, so with NO_ERROR a count below cbRead means end
// of file. With 100 bytes left and cbRead 4096, the first read gives 100, the second 0, and the
// count is 100.
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
    if (!pcbActual) return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    auto f = files().get(hFile);
    if (!f) return ERROR_INVALID_HANDLE;
    if (f->access == OPEN_ACCESS_WRITEONLY) return ERROR_ACCESS_DENIED;
    if (!pBuffer && cbRead) return ERROR_INVALID_PARAMETER;
    // Held across the whole loop, so that a request served by several read() calls still gets one
    // unbroken stretch of the file.
    std::lock_guard<std::mutex> g(f->mu);
    char* p = static_cast<char*>(pBuffer);
    ULONG done = 0;
    while (done < cbRead) {
        ssize_t n = ::read(f->fd, p + done, cbRead - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            *pcbActual = done;
            // Bytes read before the failure are reported too, as the position has already moved
            // past them.
            return errno == EIO ? ERROR_READ_FAULT : from_errno(errno);
        }
        if (n == 0) break;  // end of file: a short count, not an error
        done += static_cast<ULONG>(n);
    }
    *pcbActual = done;
    return NO_ERROR;
}

APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual) {
    if (!pcbActual) return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    auto f = files().get(hFile);
    if (!f) return ERROR_INVALID_HANDLE;
    if (f->access == OPEN_ACCESS_READONLY) return ERROR_ACCESS_DENIED;
    if (!pBuffer && cbWrite) return ERROR_INVALID_PARAMETER;
    // Asked before the lock is taken, so a slow hook does not hold up other calls on the same
    // handle.
    if (APIRET e = disk_step("DosWrite", f->host)) return e;
    std::lock_guard<std::mutex> g(f->mu);
    ULONG done = 0;
    // A full disk is both counted short and reported, so no caller mistakes it for success.
    APIRET rc = write_all(f->fd, pBuffer, cbWrite, done);
    *pcbActual = done;
    return rc;
}

// Works out the absolute position first and then seeks once. For a file of 100 bytes, FILE_END
// with ib -30 goes to 70, while ib -130 gives ERROR_NEGATIVE_SEEK and leaves the position where it
// was.
APIRET DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual) {
    auto f = files().get(hFile);
    if (!f) return ERROR_INVALID_HANDLE;
    if (method > FILE_END) return ERROR_INVALID_FUNCTION;
    std::lock_guard<std::mutex> g(f->mu);
    off_t base = 0;
    if (method == FILE_CURRENT) base = ::lseek(f->fd, 0, SEEK_CUR);
    else if (method == FILE_END) {
        struct stat st;
        if (::fstat(f->fd, &st) != 0) return from_errno(errno);
        base = st.st_size;
    }
    // Added in 64 bits, so the range checks see the true sum and not a wrapped one.
    long long target = static_cast<long long>(base) + ib;
    if (target < 0) return ERROR_NEGATIVE_SEEK;
    if (target > 0xFFFFFFFFll) return ERROR_SEEK;
    // A target past the end is accepted; the file grows only when something is written there.
    if (::lseek(f->fd, static_cast<off_t>(target), SEEK_SET) < 0) return ERROR_SEEK;
    if (ibActual) *ibActual = static_cast<ULONG>(target);
    return NO_ERROR;
}

// Cuts the file or extends it with zeros. The position is neither used nor moved, which is why the
// lock of the handle is not taken.
APIRET DosSetFileSize(HFILE hFile, ULONG cbSize) {
    auto f = files().get(hFile);
    if (!f) return ERROR_INVALID_HANDLE;
    if (f->access == OPEN_ACCESS_READONLY) return ERROR_ACCESS_DENIED;
    if (APIRET e = disk_step("DosSetFileSize", f->host)) return e;
    if (::ftruncate(f->fd, cbSize) != 0) return from_errno(errno);
    return NO_ERROR;
}

APIRET DosResetBuffer(HFILE hFile) {
    auto f = files().get(hFile);
    if (!f) return ERROR_INVALID_HANDLE;
    // Nothing can have been written through a read-only handle, so success is given without asking
    // the hook.
    if (f->access == OPEN_ACCESS_READONLY) return NO_ERROR;
    if (APIRET e = disk_step("DosResetBuffer", f->host)) return e;
    // EINVAL means that the descriptor does not support flushing, which is not treated as a
    // failure.
    if (::fsync(f->fd) != 0 && errno != EINVAL) return from_errno(errno);
    return NO_ERROR;
}

APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
    auto f = files().get(hf);
    if (!f) return ERROR_INVALID_HANDLE;
    if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (!pInfo) return ERROR_INVALID_PARAMETER;
    if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
    // Taken from the descriptor, so size and times are those of the open file even if its name has
    // since gone to another.
    struct stat st;
    if (::fstat(f->fd, &st) != 0) return from_errno(errno);
    fill_status(f->host, st, *static_cast<FILESTATUS3*>(pInfo), f->fd);
    return NO_ERROR;
}

APIRET DosSetFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
    auto f = files().get(hf);
    if (!f) return ERROR_INVALID_HANDLE;
    if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (!pInfoBuf) return ERROR_INVALID_PARAMETER;
    if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_INSUFFICIENT_BUFFER;
    if (f->access == OPEN_ACCESS_READONLY) return ERROR_ACCESS_DENIED;
    if (APIRET e = disk_step("DosSetFileInfo", f->host)) return e;
    // Applied through the host path recorded at open, whereas dos_set_file_times works on the
    // descriptor.
    return apply_status(f->host, *static_cast<FILESTATUS3*>(pInfoBuf));
}

// The read-only and open-file tests must be made here, because unlink() on the host heeds neither:
// it looks at the folder's permissions and removes files that are in use.
APIRET DosDelete(PCSZ pszFile) {
    Resolved r;
    if (APIRET rc = resolve(pszFile, Want::Existing, r)) return rc;
    if (r.parts.empty() || S_ISDIR(r.st.st_mode)) return ERROR_ACCESS_DENIED;
    if (read_only(r.st)) return ERROR_ACCESS_DENIED;
    if (file_is_open(r.st.st_dev, r.st.st_ino)) return ERROR_SHARING_VIOLATION;
    if (APIRET e = disk_step("DosDelete", r.host)) return e;
    if (::unlink(r.host.c_str()) != 0) return from_errno(errno);
    return NO_ERROR;
}

APIRET DosMove(PCSZ pszOld, PCSZ pszNew) {
    Resolved from, to;
    if (APIRET rc = resolve(pszOld, Want::Existing, from)) return rc;
    APIRET rc = resolve(pszNew, Want::Create, to);
    // For the new name a plain "not found" would suggest that the source is missing, so it is
    // reported as a path error.
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_PATH_NOT_FOUND;
    if (rc) return rc;
    if (from.drive != to.drive) return ERROR_NOT_SAME_DEVICE;
    if (from.parts.empty() || to.parts.empty()) return ERROR_ACCESS_DENIED;
    if (file_is_open(from.st.st_dev, from.st.st_ino)) return ERROR_SHARING_VIOLATION;
    std::string target = to.host;
    if (to.exists) {
        // Only a change of case may land on an existing name: the same entry, renamed.
        if (to.st.st_ino != from.st.st_ino || to.st.st_dev != from.st.st_dev) return ERROR_ACCESS_DENIED;
        // The new spelling has to come from the caller's string, as to stands for the entry
        // already on disk. C:\DOCS\Readme.TXT. is cut after the last separator to Readme.TXT. and
        // then loses its trailing dot.
        std::string given = pszNew;
        size_t cut = given.find_last_of("\\/:");
        std::string name = cut == std::string::npos ? given : given.substr(cut + 1);
        while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
        target = to.parent_host() + "/" + name;
        // Already spelled this way: there is nothing to rename, and the hook is not asked.
        if (target == from.host) return NO_ERROR;
    }
    // A folder cannot move into itself.
    if (S_ISDIR(from.st.st_mode) && target.compare(0, from.host.size() + 1, from.host + "/") == 0)
        return ERROR_ACCESS_DENIED;
    if (APIRET e = disk_step("DosMove", target)) return e;
    // RENAME_NOREPLACE lets the kernel refuse a target that appeared after the check above. It is
    // left out for a change of case, where the target may be the source itself.
    if (::renameat2(AT_FDCWD, from.host.c_str(), AT_FDCWD, target.c_str(), to.exists ? 0 : RENAME_NOREPLACE) != 0) {
        // Some file systems answer EINVAL to the flag, and kernels without the call answer ENOSYS.
        // Both fall back to plain rename().
        if (errno == EINVAL || errno == ENOSYS) {
            // Plain rename() replaces an existing file silently, so the name is looked at first.
            if (!to.exists && ::access(target.c_str(), F_OK) == 0) return ERROR_ACCESS_DENIED;
            if (::rename(from.host.c_str(), target.c_str()) != 0) return from_errno(errno, ERROR_PATH_NOT_FOUND);
            return NO_ERROR;
        }
        return from_errno(errno, ERROR_PATH_NOT_FOUND);
    }
    return NO_ERROR;
}

// Built on the public calls: the source is opened with DENYWRITE, so nobody in this process can
// change it during the copy, and the target with DENYREADWRITE. Copying a file onto itself is
// thereby refused as a sharing violation, before the target could be truncated.
APIRET DosCopy(PCSZ pszOld, PCSZ pszNew, ULONG option) {
    if (option & ~ULONG(DCPY_EXISTING | DCPY_APPEND)) return ERROR_INVALID_PARAMETER;
    Resolved from;
    if (APIRET rc = resolve(pszOld, Want::Existing, from)) return rc;
    if (S_ISDIR(from.st.st_mode)) return ERROR_ACCESS_DENIED;  // folders are not copied here
    HFILE in, out;
    ULONG action;
    if (APIRET rc = DosOpen(pszOld, &in, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                            OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, nullptr))
        return rc;
    // DCPY_APPEND wins if both options are set. With neither, an existing target makes the open
    // fail.
    ULONG exists = (option & DCPY_APPEND) ? OPEN_ACTION_OPEN_IF_EXISTS
                   : (option & DCPY_EXISTING) ? OPEN_ACTION_REPLACE_IF_EXISTS
                                              : OPEN_ACTION_FAIL_IF_EXISTS;
    APIRET rc = DosOpen(pszNew, &out, &action, 0, 0, exists | OPEN_ACTION_CREATE_IF_NEW,
                        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, nullptr);
    // DosOpen says ERROR_OPEN_FAILED for a target that may not be overwritten; callers of this
    // function get access denied instead.
    if (rc == ERROR_OPEN_FAILED) rc = ERROR_ACCESS_DENIED;
    if (rc) {
        DosClose(in);
        return rc;
    }
    ULONG pos;
    // A target that was just created has its end at 0, so appending to a missing file simply fills
    // it.
    if (option & DCPY_APPEND) DosSetFilePtr(out, 0, FILE_END, &pos);
    // Copies in pieces of 65536 bytes: a file of 150000 goes as 65536, 65536 and 18928, and the
    // next read returns 0 and ends the loop.
    std::vector<char> buf(1 << 16);
    for (;;) {
        ULONG got = 0, put = 0;
        rc = DosRead(in, buf.data(), static_cast<ULONG>(buf.size()), &got);
        if (rc || got == 0) break;
        // put needs no check, as DosWrite returns NO_ERROR only when every byte was written.
        rc = DosWrite(out, buf.data(), got, &put);
        if (rc) break;
    }
    // Done after the last write, which would otherwise set a new write time. Appending keeps the
    // target's own status. A failure here is ignored and the copy still counts as made.
    if (rc == NO_ERROR && !(option & DCPY_APPEND)) {
        FILESTATUS3 fs;
        if (DosQueryFileInfo(in, FIL_STANDARD, &fs, sizeof fs) == NO_ERROR) {
            // The source's last access is blanked so that it is not handed on to the copy.
            fs.fdateLastAccess = dos_fdate_from_ushort(0);
            fs.ftimeLastAccess = dos_ftime_from_ushort(0);
            DosSetFileInfo(out, FIL_STANDARD, &fs, sizeof fs);
        }
    }
    DosClose(in);
    DosClose(out);
    return rc;
}

// An existing name is refused whether it is a file or a folder. The mode 0777 is narrowed by the
// process's umask.
APIRET DosCreateDir(PCSZ pszDirName, PEAOP2) {
    Resolved r;
    APIRET rc = resolve(pszDirName, Want::Create, r);
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_PATH_NOT_FOUND;
    if (rc) return rc;
    if (r.exists) return ERROR_ACCESS_DENIED;
    if (APIRET e = disk_step("DosCreateDir", r.host)) return e;
    if (::mkdir(r.host.c_str(), 0777) != 0) return from_errno(errno, ERROR_PATH_NOT_FOUND);
    return NO_ERROR;
}

APIRET DosDeleteDir(PCSZ pszDir) {
    Resolved r;
    APIRET rc = resolve(pszDir, Want::Existing, r);
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_PATH_NOT_FOUND;
    if (rc) return rc;
    if (!S_ISDIR(r.st.st_mode)) return ERROR_ACCESS_DENIED;
    if (r.parts.empty()) return ERROR_ACCESS_DENIED;
    // The host would let an empty current directory be removed, so this must be tested here. That
    // the folder is empty is left to rmdir(), which fails otherwise.
    if (is_current_dir(r.host)) return ERROR_CURRENT_DIRECTORY;
    if (APIRET e = disk_step("DosDeleteDir", r.host)) return e;
    if (::rmdir(r.host.c_str()) != 0) return from_errno(errno, ERROR_PATH_NOT_FOUND);
    return NO_ERROR;
}

// FIL_QUERYFULLNAME works on the text of the name alone, so the file need not exist. FIL_STANDARD
// needs an existing entry and takes no wildcards.
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
    if (!pInfoBuf) return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel == FIL_QUERYFULLNAME) {
        Resolved r;
        if (APIRET rc = resolve(pszPathName, Want::Lexical, r)) return rc;
        std::string full = r.os2();
        // The terminating zero must fit as well: a name of 8 characters needs 9 bytes. Nothing is
        // written if it does not fit.
        if (full.size() + 1 > cbInfoBuf) return ERROR_BUFFER_OVERFLOW;
        std::memcpy(pInfoBuf, full.c_str(), full.size() + 1);
        return NO_ERROR;
    }
    if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
    if (pszPathName && std::strpbrk(pszPathName, "*?")) return ERROR_INVALID_NAME;
    Resolved r;
    if (APIRET rc = resolve(pszPathName, Want::Existing, r)) return rc;
    fill_status(r.host, r.st, *static_cast<FILESTATUS3*>(pInfoBuf));
    return NO_ERROR;
}

APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf, ULONG flOptions) {
    if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (!pInfoBuf) return ERROR_INVALID_PARAMETER;
    if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_INSUFFICIENT_BUFFER;
    if (flOptions & ~ULONG(DSPI_WRTTHRU)) return ERROR_INVALID_PARAMETER;
    Resolved r;
    if (APIRET rc = resolve(pszPathName, Want::Existing, r)) return rc;
    if (r.parts.empty()) return ERROR_ACCESS_DENIED;
    const auto& fs = *static_cast<const FILESTATUS3*>(pInfoBuf);
    // FILE_DIRECTORY is accepted here, though DosOpen refuses it, since this call also works on
    // folders.
    if (fs.attrFile & ~ULONG(FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED | FILE_DIRECTORY))
        return ERROR_INVALID_PARAMETER;
    if (APIRET e = disk_step("DosSetPathInfo", r.host)) return e;
    return apply_status(r.host, fs);
}

// ---------------------------------------------------------------------------------------------
// Replacing files safely (helpers of dos.h).

namespace {

// One name in a folder, reached without following the name itself: the folder is resolved
// through the drive's checks and opened so that the calls below act relative to it.
struct Entry {
    char drive = 0;
    int dir = -1;       // the folder, opened for *at() calls and for flushing it
    std::string name;   // as it exists (case matched) or as given
    std::string host;   // for the hook and for messages
    bool exists = false;
    struct stat st {};  // of the entry itself, when it exists (links not followed)
    // Not copyable, because two objects would then close the same descriptor.
    Entry() = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry() {
        if (dir >= 0) ::close(dir);
    }
};

// Splits the path, opens the folder and looks the last name up in it. A missing entry is no error:
// the result is NO_ERROR with exists false, and callers must test it.
APIRET find_entry_at(const char* os2_path, Entry& e) {
    if (!os2_path) return ERROR_INVALID_PARAMETER;
    // Every component is checked as a name first; a link out of the drive only shows up as
    // access denied, which the folder's own resolution below settles.
    Resolved lexical;
    APIRET rc = resolve(os2_path, Want::Lexical, lexical);
    if (rc && rc != ERROR_ACCESS_DENIED) return rc;
    std::string path = os2_path;
    std::size_t cut = path.find_last_of("\\/");
    std::string folder;
    if (cut != std::string::npos) folder = path.substr(0, cut + 1);
    else if (path.size() >= 2 && path[1] == ':') folder = path.substr(0, 2), cut = 1;
    else folder = ".";
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (name.empty() || name == "." || name == ".." || name.find_first_of("*?") != std::string::npos)
        return ERROR_INVALID_NAME;

    Resolved parent;
    if (APIRET prc = resolve(folder.c_str(), Want::Existing, parent))
        return prc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : prc;
    if (!S_ISDIR(parent.st.st_mode)) return ERROR_PATH_NOT_FOUND;
    e.drive = parent.drive;
    // Held open for the life of the Entry, so later steps act on this same folder even if it is
    // renamed meanwhile.
    e.dir = open_beneath(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (e.dir < 0) return from_errno(errno, ERROR_PATH_NOT_FOUND);
    e.name = name;
    // The exact spelling is tried first, which saves reading the whole folder in the common case.
    if (::fstatat(e.dir, name.c_str(), &e.st, AT_SYMLINK_NOFOLLOW) == 0) {
        e.exists = true;
    } else if (DIR* d = ::opendir(parent.host.c_str())) {
        // Names match without regard to case; the first in name order wins, as in resolve.
        std::string found;
        while (dirent* de = ::readdir(d)) {
            std::string n = de->d_name;
            // Taking the smallest match makes the answer independent of the order readdir() gives.
            // With A.TXT and a.txt present, asking for A.Txt finds A.TXT, as capitals sort first.
            if (same_name(n, name) && (found.empty() || n < found)) found = n;
        }
        ::closedir(d);
        if (!found.empty() && ::fstatat(e.dir, found.c_str(), &e.st, AT_SYMLINK_NOFOLLOW) == 0) {
            e.name = found;
            e.exists = true;
        }
    }
    // A parent of "/" is dropped before joining, which gives "/name" and not "//name".
    e.host = (parent.host == "/" ? "" : parent.host) + "/" + e.name;
    return NO_ERROR;
}

// A new or renamed entry is part of the folder's own data, so flushing the file alone does not
// make its name last through a crash.
APIRET flush_folder(const Entry& e) { return ::fsync(e.dir) == 0 ? NO_ERROR : from_errno(errno); }

// Clears a scratch name: a file or link goes, a folder stays and refuses.
APIRET clear_scratch(Entry& e) {
    if (!e.exists) return NO_ERROR;
    if (S_ISDIR(e.st.st_mode)) return ERROR_ACCESS_DENIED;
    if (APIRET rc = disk_step("dos_discard_file", e.host)) return rc;
    // A name that has vanished in the meantime is the result wanted. For a link, the link itself
    // is removed and not what it points to.
    if (::unlinkat(e.dir, e.name.c_str(), 0) != 0 && errno != ENOENT) return from_errno(errno);
    e.exists = false;
    return NO_ERROR;
}

}  // namespace

// Succeeds when there is nothing to remove, so callers may use it without checking first.
APIRET dos_discard_file(const char* os2_path) {
    Entry e;
    if (APIRET rc = find_entry_at(os2_path, e)) return rc;
    return clear_scratch(e);
}

// Clears the name, creates it anew, writes and flushes. An existing file is removed first, so this
// is meant for scratch names; dos_replace_file then puts the result in place.
APIRET dos_write_new_file(const char* os2_path, const std::string& bytes, ULONG attributes) {
    if (bytes.size() > 0xFFFFFFFFu) return ERROR_INVALID_PARAMETER;
    Entry e;
    if (APIRET rc = find_entry_at(os2_path, e)) return rc;
    if (APIRET rc = clear_scratch(e)) return rc;
    HFILE file = 0;
    ULONG action = 0;
    APIRET rc = DosOpen(os2_path, &file, &action, 0, attributes, OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, nullptr);
    if (rc) return rc;
    // In pieces, so that a test can stop the process between any two of them.
    constexpr std::size_t kPiece = 4096;
    for (std::size_t done = 0; rc == NO_ERROR && done < bytes.size();) {
        // For 10000 bytes the pieces are 4096, 4096 and 1808.
        ULONG n = static_cast<ULONG>(std::min(kPiece, bytes.size() - done)), written = 0;
        rc = DosWrite(file, bytes.data() + done, n, &written);
        if (rc == NO_ERROR && written != n) rc = ERROR_DISK_FULL;
        done += written;
    }
    // Success means that the contents have been flushed; a rename that follows cannot put a file
    // in place whose data is still only in memory.
    if (rc == NO_ERROR) rc = DosResetBuffer(file);
    DosClose(file);
    // A failed write leaves no half-filled file behind under the name.
    if (rc) ::unlinkat(e.dir, e.name.c_str(), 0);
    return rc;
}

// Puts one file in the place of another by a single rename, which is atomic: whoever opens the
// target name gets either the old contents or the new. Source and target must be on the same
// drive, and neither may be a folder.
APIRET dos_replace_file(const char* from, const char* to) {
    Entry source, target;
    if (APIRET rc = find_entry_at(from, source)) return rc;
    if (APIRET rc = find_entry_at(to, target)) return rc;
    if (!source.exists) return ERROR_FILE_NOT_FOUND;
    // The entry was looked up without following links, so a link as source is refused too.
    if (!S_ISREG(source.st.st_mode)) return ERROR_ACCESS_DENIED;
    if (source.drive != target.drive) return ERROR_NOT_SAME_DEVICE;
    if (target.exists && S_ISDIR(target.st.st_mode)) return ERROR_ACCESS_DENIED;
    if (APIRET rc = disk_step("dos_replace_file", target.host)) return rc;
    if (target.exists && target.st.st_dev == source.st.st_dev && target.st.st_ino == source.st.st_ino) {
        // Two names of one file: rename() would keep both, and `from` would linger.
        if (::unlinkat(source.dir, source.name.c_str(), 0) != 0) return from_errno(errno);
    } else if (::renameat(source.dir, source.name.c_str(), target.dir, target.name.c_str()) != 0) {
        return from_errno(errno);
    }
    // The replacement has happened; a folder that cannot be flushed does not undo it.
    flush_folder(target);
    return NO_ERROR;
}

// Gives a file a second name by a hard link, or by a full copy where linking fails. After a copy
// the two are separate files, and a change to one does not show in the other.
APIRET dos_link_file(const char* existing, const char* new_name) {
    Resolved r;
    if (APIRET rc = resolve(existing, Want::Existing, r)) return rc;
    if (!S_ISREG(r.st.st_mode)) return ERROR_ACCESS_DENIED;
    Entry e;
    if (APIRET rc = find_entry_at(new_name, e)) return rc;
    if (e.drive != r.drive) return ERROR_NOT_SAME_DEVICE;
    // linkat() never replaces an existing name, so the new one has to be free first.
    if (APIRET rc = clear_scratch(e)) return rc;
    int fd = open_beneath(r, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) return from_errno(errno);
    if (APIRET rc = disk_step("dos_link_file", e.host)) {
        ::close(fd);
        return rc;
    }
    // The descriptor, not the name, is linked: nothing swapped in since it was opened is.
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The path under /proc is itself a link, and AT_SYMLINK_FOLLOW makes linkat() go through it to
    // the open file.
    if (::linkat(AT_FDCWD, self.c_str(), e.dir, e.name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        ::close(fd);
        return flush_folder(e);
    }
    std::string bytes;
    char buf[65536];
    ssize_t n;
    // An interrupted read enters the body with n negative, adds nothing and tries again; 0 or a
    // real error ends the loop.
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) bytes.append(buf, static_cast<std::size_t>(n));
    // Saved now, because fstat() and close() below may overwrite errno.
    int read_error = n < 0 ? errno : 0;
    struct stat st;
    // The directory bit is masked out since DosOpen, reached through dos_write_new_file, rejects
    // it as an attribute.
    ULONG attributes = ::fstat(fd, &st) == 0 ? read_attributes_fd(fd, st) & ~ULONG(FILE_DIRECTORY) : FILE_NORMAL;
    ::close(fd);
    if (read_error) return from_errno(read_error);
    if (APIRET rc = dos_write_new_file(new_name, bytes, attributes)) return rc;
    return flush_folder(e);
}

APIRET dos_flush_path(const char* os2_path) {
    Resolved r;
    if (APIRET rc = resolve(os2_path, Want::Existing, r)) return rc;
    // Read access is enough: fsync() flushes the file's data whichever descriptor wrote it. This
    // also lets folders be flushed, which cannot be opened for writing.
    int fd = open_beneath(r, O_RDONLY | O_CLOEXEC | O_NOCTTY | (S_ISDIR(r.st.st_mode) ? O_DIRECTORY : 0), 0);
    if (fd < 0) return from_errno(errno);
    APIRET rc = disk_step("dos_flush_path", r.host);
    if (rc == NO_ERROR && ::fsync(fd) != 0 && errno != EINVAL) rc = from_errno(errno);
    ::close(fd);
    return rc;
}

// Waits until the exclusive lock is granted. It is advisory, so it only holds off others that also
// call flock(), and closing the descriptor gives it up. Two separate opens compete for it even
// within one process.
APIRET dos_lock_file(HFILE file) {
    auto f = files().get(file);
    if (!f) return ERROR_INVALID_HANDLE;
    while (::flock(f->fd, LOCK_EX) != 0)
        if (errno != EINTR) return from_errno(errno);
    return NO_ERROR;
}

// ---------------------------------------------------------------------------------------------
// Calls on resolved host paths, the handle type, the own program (helpers of dos.h).

namespace {

// Lexically on a mapped drive: a caller can hand in nothing but what resolution gave.
bool on_a_drive(const std::string& host) {
    if (host.empty() || host[0] != '/') return false;
    for (std::size_t at = 0; at != std::string::npos; at = host.find('/', at + 1)) {
        std::size_t end = host.find('/', at + 1);
        std::string part = host.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        // The test below compares only text, so a path such as /srv/c/../x would pass as lying
        // under /srv/c.
        if (part == "." || part == "..") return false;
    }
    for (char l = 'A'; l <= 'Z'; ++l) {
        if (!drive_mapped(l)) continue;
        std::string root;
        {
            // The mutex covers only the copy in and out, not the lookup by drive_root. Two threads
            // may look up the same drive at once, and each stores its answer.
            std::lock_guard<std::mutex> g(roots_mu);
            root = known_roots[l - 'A'];
        }
        if (root.empty()) {
            if (drive_root(l, root) != NO_ERROR) continue;
            std::lock_guard<std::mutex> g(roots_mu);
            known_roots[l - 'A'] = root;
        }
        // The character after the root must be a slash: with root /srv/c, /srv/c/a passes, but
        // /srv/cd/a does not, nor does /srv/c itself. A root of "/" already ends in its slash and
        // is exempt.
        if (host.size() > root.size() && host.compare(0, root.size(), root) == 0 &&
            (root == "/" || host[root.size()] == '/'))
            return true;
    }
    return false;
}

}  // namespace

// Takes the path as given, without matching case; an existing name is left for mkdir() to report.
APIRET dos_resolved_create_dir(const std::string& host_path) {
    if (!on_a_drive(host_path)) return ERROR_ACCESS_DENIED;
    if (APIRET e = disk_step("DosCreateDir", host_path)) return e;
    if (::mkdir(host_path.c_str(), 0777) != 0) return from_errno(errno, ERROR_PATH_NOT_FOUND);
    return NO_ERROR;
}

APIRET dos_resolved_create_file(const std::string& host_path, PHFILE pHf) {
    if (!pHf) return ERROR_INVALID_PARAMETER;
    *pHf = 0;
    if (!on_a_drive(host_path)) return ERROR_ACCESS_DENIED;
    if (APIRET e = disk_step("DosOpen", host_path)) return e;
    // O_EXCL and O_NOFOLLOW together ensure that the file is new and that a link under the name is
    // not followed.
    int fd = ::open(host_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return errno == EEXIST ? ERROR_OPEN_FAILED : from_errno(errno, ERROR_PATH_NOT_FOUND);
    auto f = std::make_shared<File>();
    f->fd = fd;
    // Registered like any DosOpen, so later opens are checked against it: reading with DENYNONE is
    // allowed, writing or asking for DENYWRITE is a sharing violation.
    f->access = OPEN_ACCESS_READWRITE;
    f->share = OPEN_SHARE_DENYWRITE;
    f->host = host_path;
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        f->dev = st.st_dev;
        f->ino = st.st_ino;
    }
    ULONG h = files().add(f);
    if (!h) {
        ::unlink(host_path.c_str());
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    *pHf = h;
    return NO_ERROR;
}

// Without replace an existing target stays untouched and the result is ERROR_ALREADY_EXISTS. There
// is no second attempt with plain rename(), as DosMove has.
APIRET dos_resolved_move(const std::string& from, const std::string& to, bool replace) {
    if (!on_a_drive(from) || !on_a_drive(to)) return ERROR_ACCESS_DENIED;
    if (APIRET e = disk_step("DosMove", to)) return e;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), replace ? 0 : RENAME_NOREPLACE) == 0) return NO_ERROR;
    if (errno == EEXIST) return ERROR_ALREADY_EXISTS;
    return from_errno(errno, ERROR_PATH_NOT_FOUND);
}

bool dos_resolved_exists(const std::string& host_path) {
    struct stat st;
    // lstat() looks at the entry itself, so a link whose target is missing still counts as
    // existing.
    return on_a_drive(host_path) && ::lstat(host_path.c_str(), &st) == 0;
}

APIRET dos_resolved_remove(const std::string& host_path) {
    if (!on_a_drive(host_path)) return ERROR_ACCESS_DENIED;
    if (APIRET e = disk_step("DosDelete", host_path)) return e;
    // Files and links go by unlink(); for a folder that fails and rmdir() takes over, which
    // removes it only when empty.
    if (::unlink(host_path.c_str()) == 0 || ::rmdir(host_path.c_str()) == 0) return NO_ERROR;
    return from_errno(errno);
}

// True only if the folder could be read and held nothing. A path off the drives or a folder that
// cannot be opened gives false, so false does not prove that there are contents.
bool dos_resolved_folder_is_empty(const std::string& host_path) {
    if (!on_a_drive(host_path)) return false;
    DIR* d = ::opendir(host_path.c_str());
    if (!d) return false;
    bool empty = true;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(d);
    return empty;
}

APIRET dos_set_file_times(HFILE hFile, FDATE date, FTIME time) {
    auto f = files().get(hFile);
    if (!f) return ERROR_INVALID_HANDLE;
    if (f->access == OPEN_ACCESS_READONLY) return ERROR_ACCESS_DENIED;
    std::time_t t = 0;
    if (!from_dos_stamp(date, time, t)) return ERROR_INVALID_PARAMETER;
    if (APIRET e = disk_step("DosSetFileInfo", f->host)) return e;
    // Access time first, then write time; both get the same stamp, with no fraction of a second.
    struct timespec times[2] = {{t, 0}, {t, 0}};
    if (::futimens(f->fd, times) != 0) return from_errno(errno);
    return NO_ERROR;
}

APIRET DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr) {
    if (!pType || !pAttr) return ERROR_INVALID_PARAMETER;
    *pType = HANDTYPE_FILE;
    *pAttr = 0;
    // 0 to 2 are the host's standard descriptors and are examined directly, as they have no entry
    // in the handle table.
    if (hFile <= 2) {
        struct stat st;
        if (::fstat(static_cast<int>(hFile), &st) != 0) return ERROR_INVALID_HANDLE;
        if (::isatty(static_cast<int>(hFile))) *pType = HANDTYPE_DEVICE;
        else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) *pType = HANDTYPE_PIPE;
        else if (S_ISCHR(st.st_mode)) *pType = HANDTYPE_DEVICE;
        return NO_ERROR;
    }
    // DosOpen admits regular files only, so the type set above already holds for a handle from the
    // table.
    return files().get(hFile) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

// Tries argv0 and falls back to the running image, which also serves when argv0 is a bare name
// found through PATH. The caller closes the stream; it is null if neither could be opened.
std::FILE* dos_open_own_program(const char* argv0) {
    struct stat st;
    std::FILE* f = nullptr;
    if (argv0 && *argv0 && ::stat(argv0, &st) == 0 && S_ISREG(st.st_mode)) f = std::fopen(argv0, "rb");
    if (!f) f = std::fopen("/proc/self/exe", "rb");
    return f;
}

// Uses pread() on the descriptor, so the position and buffer of the stream are neither used nor
// changed. The count is short at the end of the file or on an error: with 100 bytes, offset 90 and
// n 20 it returns 10.
std::size_t dos_read_at(std::FILE* file, long long offset, void* buffer, std::size_t n) {
    if (!file || offset < 0) return 0;
    int fd = ::fileno(file);
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, static_cast<char*>(buffer) + done, n - done, static_cast<off_t>(offset + static_cast<long long>(done)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}
