// The control program: drives and files, searches, process state, system information,
// semaphores, shared memory, modules, threads and devices, over Linux.
//
// Paths are OS/2 paths ("C:\OS2\INSTALL\MVINST.LOG", slashes accepted too). Drive letters map
// to host folders through TRELLIS_DRIVES ("C=/srv/os2c;D=/mnt/data"); TRELLIS_BOOT_DRIVE names
// the boot drive (default C); TRELLIS_FS_<letter> names a drive's file system (default JFS).
// Without TRELLIS_DRIVES, drive C: is a per-user sandbox ($XDG_DATA_HOME/trellis/drives/C),
// provisioned on first use with a CONFIG.SYS and \OS2\INSTALL\. Names resolve without regard
// to case against what exists and keep their case when created; no path reaches a host file
// outside the mapped folders. Names below "\DEV\" at a drive's root are devices, and there
// are none.
//
// Every call returns an APIRET from types.h (NO_ERROR on success); none throws.
#pragma once
#include "toolkit/platform/types.h"

#include <cstdio>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Types

typedef std::uintptr_t ULONG_PTR;
typedef PVOID* PPVOID;
typedef HFILE* PHFILE;
typedef HDIR* PHDIR;
typedef HMTX* PHMTX;
typedef HEV* PHEV;
typedef HMODULE* PHMODULE;
typedef TID* PTID;
typedef PID* PPID;
typedef void (*PFN)();      // a procedure address from DosQueryProcAddr; cast before calling
typedef PFN* PPFN;

// Thread start routine; the parameter is pointer-sized so that it can carry a pointer.
typedef void (*PFNTHREAD)(ULONG_PTR param);

// Extra result codes of the control program not in types.h.
enum : APIRET {
    ERROR_GEN_FAILURE = 31,
    ERROR_INSUFFICIENT_BUFFER = 122,
    ERROR_BAD_FORMAT = 11,
    ERROR_INVALID_ADDRESS = 487,
    ERROR_INVALID_THREADID = 309,
    ERROR_THREAD_NOT_TERMINATED = 294,
    ERROR_NO_MORE_THREADS = 164,
    ERROR_INVALID_PROCNAME = 191,
    ERROR_TOO_MANY_HANDLES = 291,
    ERROR_BAD_NETPATH = 53,
    ERROR_NEGATIVE_SEEK = 131,
    ERROR_TOO_MANY_POSTS = 298,
    ERROR_INVALID_FREQUENCY = 395,
    ERROR_INVALID_ORDINAL = 182,
};

// DOS date and time stamps: the 16-bit formats of directory entries.
struct FDATE {
    USHORT day : 5;    // 1..31
    USHORT month : 4;  // 1..12
    USHORT year : 7;   // years since 1980
};
struct FTIME {
    USHORT twosecs : 5;  // seconds / 2
    USHORT minutes : 6;
    USHORT hours : 5;
};
typedef FDATE* PFDATE;
typedef FTIME* PFTIME;
static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2);

// Conversions between the stamps and their packed 16-bit values.
USHORT dos_fdate_to_ushort(FDATE d);
USHORT dos_ftime_to_ushort(FTIME t);
FDATE dos_fdate_from_ushort(USHORT v);
FTIME dos_ftime_from_ushort(USHORT v);

// File attributes.
enum : ULONG {
    FILE_NORMAL = 0x0000,
    FILE_READONLY = 0x0001,
    FILE_HIDDEN = 0x0002,
    FILE_SYSTEM = 0x0004,
    FILE_DIRECTORY = 0x0010,
    FILE_ARCHIVED = 0x0020,
    // Search attributes: entries must have these to be found.
    MUST_HAVE_READONLY = FILE_READONLY << 8,
    MUST_HAVE_HIDDEN = FILE_HIDDEN << 8,
    MUST_HAVE_SYSTEM = FILE_SYSTEM << 8,
    MUST_HAVE_DIRECTORY = FILE_DIRECTORY << 8,
    MUST_HAVE_ARCHIVED = FILE_ARCHIVED << 8,
};

// DosOpen: what to do when the file exists / does not exist (fsOpenFlags).
enum : ULONG {
    OPEN_ACTION_FAIL_IF_EXISTS = 0x0000,
    OPEN_ACTION_OPEN_IF_EXISTS = 0x0001,
    OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002,
    OPEN_ACTION_FAIL_IF_NEW = 0x0000,
    OPEN_ACTION_CREATE_IF_NEW = 0x0010,
};

// DosOpen: access, sharing and flags (fsOpenMode).
enum : ULONG {
    OPEN_ACCESS_READONLY = 0x0000,
    OPEN_ACCESS_WRITEONLY = 0x0001,
    OPEN_ACCESS_READWRITE = 0x0002,
    OPEN_SHARE_DENYREADWRITE = 0x0010,
    OPEN_SHARE_DENYWRITE = 0x0020,
    OPEN_SHARE_DENYREAD = 0x0030,
    OPEN_SHARE_DENYNONE = 0x0040,
    OPEN_FLAGS_NOINHERIT = 0x0080,
    OPEN_FLAGS_NO_LOCALITY = 0x0000,
    OPEN_FLAGS_SEQUENTIAL = 0x0100,
    OPEN_FLAGS_RANDOM = 0x0200,
    OPEN_FLAGS_RANDOMSEQUENTIAL = 0x0300,
    OPEN_FLAGS_NO_CACHE = 0x1000,
    OPEN_FLAGS_FAIL_ON_ERROR = 0x2000,
    OPEN_FLAGS_WRITE_THROUGH = 0x4000,
    OPEN_FLAGS_DASD = 0x8000,
};

// DosOpen: the action taken, returned through pulAction.
enum : ULONG {
    FILE_EXISTED = 1,
    FILE_CREATED = 2,
    FILE_TRUNCATED = 3,
};

// DosSetFilePtr origins.
enum : ULONG { FILE_BEGIN = 0, FILE_CURRENT = 1, FILE_END = 2 };

// Information levels.
enum : ULONG {
    FIL_STANDARD = 1,
    FIL_QUERYEASIZE = 2,
    FIL_QUERYEASFROMLIST = 3,
    FIL_QUERYFULLNAME = 5,
    FSIL_ALLOC = 1,
    FSIL_VOLSER = 2,
    FSAIL_QUERYNAME = 1,
    FSAIL_DEVNUMBER = 2,
    FSAIL_DRVNUMBER = 3,
};

// DosSetPathInfo options.
enum : ULONG { DSPI_WRTTHRU = 0x10 };

// File status, level FIL_STANDARD.
struct FILESTATUS3 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;       // size in bytes (saturated at 0xFFFFFFFF for larger files)
    ULONG cbFileAlloc;  // allocated size
    ULONG attrFile;     // FILE_* bits
};
typedef FILESTATUS3* PFILESTATUS3;

// One search result, level FIL_STANDARD. Several are packed into a search buffer: each
// entry takes the bytes up to its name's terminator, rounded up to 4; oNextEntryOffset is
// the distance to the next entry, 0 in the last one.
constexpr ULONG CCHMAXPATH = 260;
constexpr ULONG CCHMAXPATHCOMP = 256;
struct FILEFINDBUF3 {
    ULONG oNextEntryOffset;
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;
    CHAR achName[CCHMAXPATHCOMP];
};
typedef FILEFINDBUF3* PFILEFINDBUF3;

constexpr HDIR HDIR_SYSTEM = 1;
constexpr HDIR HDIR_CREATE = 0xFFFFFFFFu;

// File-system allocation, level FSIL_ALLOC.
struct FSALLOCATE {
    ULONG idFileSystem;
    ULONG cSectorUnit;  // sectors per allocation unit
    ULONG cUnit;        // allocation units on the drive
    ULONG cUnitAvail;   // free allocation units
    USHORT cbSector;    // bytes per sector
};
typedef FSALLOCATE* PFSALLOCATE;

// Volume information, level FSIL_VOLSER: 17 bytes, as callers size their buffers.
struct __attribute__((packed)) VOLUMELABEL {
    BYTE cch;
    CHAR szVolLabel[12];
};
struct __attribute__((packed)) FSINFO {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    VOLUMELABEL vol;
};
typedef FSINFO* PFSINFO;
static_assert(sizeof(FSINFO) == 17);

// DosQueryFSAttach result: the device name, then the file-system name, then its data, each
// NUL-terminated, starting at szName.
struct FSQBUFFER2 {
    USHORT iType;      // FSAT_*
    USHORT cbName;     // length of the device name ("C:") without its NUL
    USHORT cbFSDName;  // length of the file-system name ("JFS") without its NUL
    USHORT cbFSAData;
    UCHAR szName[1];
    UCHAR szFSDName[1];
    UCHAR rgFSAData[1];
};
typedef FSQBUFFER2* PFSQBUFFER2;
enum : USHORT { FSAT_CHARDEV = 1, FSAT_PSEUDODEV = 2, FSAT_LOCALDRV = 3, FSAT_REMOTEDRV = 4 };

// Hard-error pop-ups (DosError). There are none on this host; the setting is only kept.
enum : ULONG {
    FERR_DISABLEHARDERR = 0x0000,
    FERR_ENABLEHARDERR = 0x0001,
    FERR_ENABLEEXCEPTION = 0x0000,
    FERR_DISABLEEXCEPTION = 0x0002,
};

// DosQuerySysInfo indexes.
enum : ULONG {
    QSV_MAX_PATH_LENGTH = 1,
    QSV_MAX_TEXT_SESSIONS = 2,
    QSV_MAX_PM_SESSIONS = 3,
    QSV_MAX_VDM_SESSIONS = 4,
    QSV_BOOT_DRIVE = 5,  // 1 is A:, 3 is C:
    QSV_DYN_PRI_VARIATION = 6,
    QSV_MAX_WAIT = 7,
    QSV_MIN_SLICE = 8,
    QSV_MAX_SLICE = 9,
    QSV_PAGE_SIZE = 10,
    QSV_VERSION_MAJOR = 11,  // 20
    QSV_VERSION_MINOR = 12,  // 45
    QSV_VERSION_REVISION = 13,
    QSV_MS_COUNT = 14,  // milliseconds from a monotonic clock, wrapping at 2^32
    QSV_TIME_LOW = 15,  // seconds since 1970, low and high words
    QSV_TIME_HIGH = 16,
    QSV_TOTPHYSMEM = 17,
    QSV_TOTRESMEM = 18,
    QSV_TOTAVAILMEM = 19,
    QSV_MAXPRMEM = 20,
    QSV_MAXSHMEM = 21,
    QSV_TIMER_INTERVAL = 22,
    QSV_MAX_COMP_LENGTH = 23,
    QSV_MAX = QSV_MAX_COMP_LENGTH,
};

// Memory allocation flags.
enum : ULONG {
    PAG_READ = 0x0001,
    PAG_WRITE = 0x0002,
    PAG_EXECUTE = 0x0004,
    PAG_GUARD = 0x0008,
    PAG_COMMIT = 0x0010,
    PAG_DEFAULT = 0x0400,
    OBJ_TILE = 0x0040,
    OBJ_GETTABLE = 0x0100,
    OBJ_GIVEABLE = 0x0200,
    fPERM = PAG_READ | PAG_WRITE | PAG_EXECUTE,
};

// Semaphore attributes.
enum : ULONG { DC_SEM_SHARED = 0x01 };

// DosWaitThread options; DosExit actions; DosCreateThread flags.
enum : ULONG {
    DCWW_WAIT = 0,
    DCWW_NOWAIT = 1,
    EXIT_THREAD = 0,
    EXIT_PROCESS = 1,
    CREATE_READY = 0,
    CREATE_SUSPENDED = 1,  // not supported: threads always start at once
    STACK_SPARSE = 0,
    STACK_COMMITTED = 2,
};

// Thread and process information blocks (DosGetInfoBlocks). The first word of TIB2 is the
// thread number, so the block's address identifies the thread for its lifetime.
struct TIB2 {
    ULONG tib2_ultid;
    ULONG tib2_ulpri;
    ULONG tib2_version;
    USHORT tib2_usMCCount;
    USHORT tib2_fMCForceFlag;
};
struct TIB {
    PVOID tib_pexchain;
    PVOID tib_pstack;
    PVOID tib_pstacklimit;
    TIB2* tib_ptib2;
    ULONG tib_version;
    ULONG tib_ordinal;
};
struct PIB {
    ULONG pib_ulpid;
    ULONG pib_ulppid;
    HMODULE pib_hmte;
    PCHAR pib_pchcmd;
    PCHAR pib_pchenv;
    ULONG pib_flstatus;
    ULONG pib_ultype;
};
typedef TIB* PTIB;
typedef TIB2* PTIB2;
typedef PIB* PPIB;

// Date and time (DosGetDateTime).
struct DATETIME {
    UCHAR hours;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR hundredths;
    UCHAR day;
    UCHAR month;
    USHORT year;
    SHORT timezone;  // minutes west of UTC
    UCHAR weekday;   // 0 is Sunday
};
typedef DATETIME* PDATETIME;

// Extended attributes are not carried; the parameter exists for the call shapes.
struct EAOP2;
typedef EAOP2* PEAOP2;

// ---------------------------------------------------------------------------------------------
// Drives and process state

APIRET DosSetDefaultDisk(ULONG disknum);                       // 1 is A:
APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);  // plogical: bit 0 is A:
APIRET DosSetCurrentDir(PCSZ pszDir);
// The current directory of drive disknum (0 the current drive), without drive and leading
// backslash ("" at the root). pcbBuf: in the buffer size, out the size needed.
APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);

// ---------------------------------------------------------------------------------------------
// Files. A missing file opened without OPEN_ACTION_CREATE_IF_NEW, or an existing one with
// OPEN_ACTION_FAIL_IF_EXISTS, gives ERROR_OPEN_FAILED; a missing folder ERROR_PATH_NOT_FOUND.
// The read-only attribute refuses writing, replacing and deleting for every host user, and
// the sharing modes hold between the opens of this process.

APIRET DosOpen(PCSZ pszFileName, PHFILE pHf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2);
APIRET DosClose(HFILE hFile);
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual);
APIRET DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual);
APIRET DosSetFileSize(HFILE hFile, ULONG cbSize);
APIRET DosResetBuffer(HFILE hFile);
APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
APIRET DosSetFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);

// What a handle is: a file, a character device (a terminal) or a pipe. Handles 0, 1 and 2 are
// the process's standard input, output and error.
APIRET DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr);
enum : ULONG { HANDTYPE_FILE = 0x0000, HANDTYPE_DEVICE = 0x0001, HANDTYPE_PIPE = 0x0002 };

APIRET DosDelete(PCSZ pszFile);
APIRET DosMove(PCSZ pszOld, PCSZ pszNew);  // within one drive
APIRET DosCopy(PCSZ pszOld, PCSZ pszNew, ULONG option);  // files only; DCPY_EXISTING replaces
enum : ULONG { DCPY_EXISTING = 0x0001, DCPY_APPEND = 0x0002 };
APIRET DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2);
APIRET DosDeleteDir(PCSZ pszDir);

// FIL_STANDARD into a FILESTATUS3; FIL_QUERYFULLNAME writes the full OS/2 path ("C:\A\B.TXT",
// with the case of the names that exist) into a text buffer of cbInfoBuf bytes.
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);
// FIL_STANDARD: sets the three stamps (a zero date and time leaves that stamp unchanged) and
// the attributes. Read-only is the host's write permission; hidden, system and archived are
// kept in the extended attribute "user.trellis.attr"; where the host file system has none,
// they are kept in memory for the life of the process. The creation stamp is kept in
// "user.trellis.created" (without it, the older of the host's change and write times).
APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                      ULONG flOptions);

// Searches: the pattern's last component may contain * and ?; ulAttribute selects hidden,
// system and directory entries besides ordinary files, MUST_HAVE_* bits require attributes.
// *phdir HDIR_CREATE gives a new handle; *pcFileNames in: entries wanted, out: found.
// Entries come "." and ".." first (below a root), then by name without regard to case.
// A pattern that matches nothing gives ERROR_NO_MORE_FILES and leaves no handle open.
APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf,
                    ULONG cbBuf, PULONG pcFileNames, ULONG ulInfoLevel);
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames);
APIRET DosFindClose(HDIR hDir);

// Drive information: disknum 0 is the current drive, 1 is A:.
APIRET DosQueryFSInfo(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf);
// FSAIL_QUERYNAME for a drive name ("C:"): the file-system name (TRELLIS_FS_<letter>).
APIRET DosQueryFSAttach(PCSZ pszDeviceName, ULONG ulOrdinal, ULONG ulFSAInfoLevel,
                        PFSQBUFFER2 pfsqb, PULONG pcbBuffLength);

// Nothing holds executables open on this host; succeeds for any path.
APIRET DosReplaceModule(PCSZ pszOldModule, PCSZ pszNewModule, PCSZ pszBackupModule);
APIRET DosError(ULONG error);

// Devices: there are none. Opening "\DEV\..." fails like a missing file; DosDevIOCtl on any
// handle answers ERROR_INVALID_HANDLE or ERROR_INVALID_FUNCTION.
APIRET DosDevIOCtl(HFILE hDevice, ULONG category, ULONG function, PVOID pParams,
                   ULONG cbParmLenMax, PULONG pcbParmLen, PVOID pData, ULONG cbDataLenMax,
                   PULONG pcbDataLen);

// ---------------------------------------------------------------------------------------------
// System

APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);
APIRET DosGetDateTime(PDATETIME pdt);
APIRET DosSleep(ULONG msec);
APIRET DosBeep(ULONG frequency, ULONG duration);  // silent; returns at once
// *ppszValue points into the process environment; valid until the variable is changed.
APIRET DosScanEnv(PCSZ pszName, PCSZ* ppszValue);
APIRET DosExit(ULONG action, ULONG result);

APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag);
APIRET DosFreeMem(PVOID pb);
// Named shared memory "\SHAREMEM\name" (any case), visible to other processes; a second
// create of a name fails with ERROR_ALREADY_EXISTS. Without a name the block is private
// to the process (giveable memory has no other receiver here).
APIRET DosAllocSharedMem(PPVOID ppb, PCSZ pszName, ULONG cb, ULONG flag);
APIRET DosGetNamedSharedMem(PPVOID ppb, PCSZ pszName, ULONG flag);

// Modules are host shared libraries: a name without a slash is looked up as the dynamic
// loader does; an OS/2 path ("C:\X\Y.DLL") is resolved through the drives.
APIRET DosLoadModule(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod);
APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PPFN ppfn);
APIRET DosFreeModule(HMODULE hmod);

// ---------------------------------------------------------------------------------------------
// Threads

// Starts pfn(param) on a new thread with at least cbStack bytes of stack (a smaller request
// is raised to the host's minimum). Thread 1 is the process's first thread; others count up.
APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG_PTR param, ULONG flag, ULONG cbStack);
// Waits for thread *ptid (0: any thread started here) to end; *ptid receives its id.
APIRET DosWaitThread(PTID ptid, ULONG option);
APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib);

// ---------------------------------------------------------------------------------------------
// Semaphores. Names begin "\SEM32\" in any case; named ones are shared between processes
// and outlive a process only while another still has them open. An unnamed semaphore is
// private to the process, with or without DC_SEM_SHARED. A mutex whose owner ended without
// releasing it goes to the next requester with ERROR_SEM_OWNER_DIED.

APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL fState);
APIRET DosOpenMutexSem(PCSZ pszName, PHMTX phmtx);
APIRET DosCloseMutexSem(HMTX hmtx);
APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout);  // owner-recursive
APIRET DosReleaseMutexSem(HMTX hmtx);                   // ERROR_NOT_OWNER for others
APIRET DosQueryMutexSem(HMTX hmtx, PPID ppid, PTID ptid, PULONG pulCount);

APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL fState);
APIRET DosOpenEventSem(PCSZ pszName, PHEV phev);
APIRET DosCloseEventSem(HEV hev);  // ERROR_SEM_BUSY while a thread waits on it
APIRET DosResetEventSem(HEV hev, PULONG pulPostCt);  // ERROR_ALREADY_RESET when reset
APIRET DosPostEventSem(HEV hev);                     // ERROR_ALREADY_POSTED when posted
APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout);    // ERROR_TIMEOUT on time-out
APIRET DosQueryEventSem(HEV hev, PULONG pulPostCt);

// ---------------------------------------------------------------------------------------------
// Helpers for the rest of the system (not part of the OS/2 API).

// Turns an OS/2 path (absolute, drive-relative or relative to the current directory) into a
// checked host path inside the mapped drive folders. Existing names are matched without
// regard to case. With for_create, the path need not exist: missing names keep the case
// given (the caller creates any missing folders), and names that exist on the way must be
// folders. Errors: ERROR_INVALID_DRIVE (unknown letter), ERROR_NOT_READY
// (mapped folder missing), ERROR_PATH_NOT_FOUND / ERROR_FILE_NOT_FOUND, ERROR_INVALID_NAME,
// ERROR_FILENAME_EXCED_RANGE, ERROR_ACCESS_DENIED (a link that leads outside the drive).
APIRET dos_resolve_path(const char* os2_path, std::string& host_path, bool for_create);
// The full OS/2 form of a path ("C:\OS2\INSTALL"), with the case of the names that exist.
APIRET dos_full_path(const char* os2_path, std::string& full_path);
// The OS/2 path of a host path that lies inside a mapped drive; ERROR_PATH_NOT_FOUND if none.
APIRET dos_host_to_os2(const std::string& host_path, std::string& os2_path);
// fopen() of an OS/2 path: modes beginning with 'w' or 'a' may create the file. Sets errno
// and returns nullptr on failure. An open for writing passes dos_disk_step_hook, the stream's
// writes do not: what fault tests must cut is written with DosWrite.
std::FILE* dos_fopen(const char* os2_path, const char* mode);
// Starts a program without waiting for it: `program` is an OS/2 path on a mapped drive, or a
// bare name looked up on the host's PATH. The arguments reach it as they are, never through a
// shell; `workdir` (an OS/2 path, may be null) becomes its current directory, not ours.
// Answers its process id, or -1 when it cannot be started.
long dos_start_program(const char* program, const std::vector<std::string>& args, const char* workdir);
// The boot drive's letter (upper case).
char dos_boot_drive();
// A drive's host folder, or "" when the letter is not mapped.
std::string dos_drive_root(char letter);
// The file-system name of a drive ("JFS", "FAT", ...), "" when the letter is not mapped.
std::string dos_fs_name(char letter);
// Forgets the drive map (read again from the environment on next use), the current drive
// and directories, and the open handles of files and searches.
void dos_reset_for_tests();
// The calling thread's number (1 for the process's first thread).
TID dos_current_tid();

// Replacing files safely. Each of these reaches the disk only through the drive's checks: no
// symbolic link is followed out of the drive, none at the name acted on is written through.
// A "scratch name" is one the caller owns for the moment (a temporary beside the real file):
// whatever file or link was left under it, by a run that was killed or planted there, is
// removed first; a folder there is not, and makes the call fail.

// Writes bytes as a new file under a scratch name, created with the FILE_* attributes given,
// in pieces, then flushed to the disk. On failure nothing is left under the name.
APIRET dos_write_new_file(const char* os2_path, const std::string& bytes, ULONG attributes);
// Puts the file at `from` in place of `to` in one step, both on one drive, and flushes the
// folder: at every moment, power cuts included, `to` names the old or the new file whole.
// `to` may be missing, a file (read-only too: the caller decides) or a link (the link itself
// is replaced); `from` must be a file. Two names of one file leave only `to`.
APIRET dos_replace_file(const char* from, const char* to);
// Gives the file at `existing` a second name, a scratch name on the same drive, and flushes
// the folder. Where the drive cannot give a file two names, the new name becomes a flushed
// copy with the same attributes.
APIRET dos_link_file(const char* existing, const char* new_name);
// Removes the file or link at a scratch name (read-only or not) without following it; a
// missing one is no error.
APIRET dos_discard_file(const char* os2_path);
// Makes a file's data, or a folder's entries, durable on the disk.
APIRET dos_flush_path(const char* os2_path);
// Waits for and holds an exclusive lock on an open file against other processes, until the
// handle is closed. (Sharing modes hold only between the opens of one process.)
APIRET dos_lock_file(HFILE file);

// Calls on a host path that dos_resolve_path gave, for callers that keep the host paths of
// folders they made themselves: a new name in such a folder needs no search of the folder for
// the same name in other letter cases. The path must lie on a mapped drive (no "." or ".."
// components), else ERROR_ACCESS_DENIED; no link at the name itself is followed.
// A new folder; ERROR_ACCESS_DENIED when anything is there.
APIRET dos_resolved_create_dir(const std::string& host_path);
// A new file, open for reading and writing and denying others' writes, as DosOpen gives;
// ERROR_OPEN_FAILED when anything (a link too) is there.
APIRET dos_resolved_create_file(const std::string& host_path, PHFILE pHf);
// Renames (ERROR_NOT_SAME_DEVICE across file systems). Without `replace` nothing under `to` is
// ever replaced: a name there gives ERROR_ALREADY_EXISTS.
APIRET dos_resolved_move(const std::string& from, const std::string& to, bool replace);
// Whether anything, a dangling link included, is there.
bool dos_resolved_exists(const std::string& host_path);
// Removes a file or link, else an empty folder; the attributes are not asked.
APIRET dos_resolved_remove(const std::string& host_path);
// Whether the folder there holds no entries at all; false when it is no folder.
bool dos_resolved_folder_is_empty(const std::string& host_path);

// Sets a file's last-access and last-write stamps through its handle, leaving the creation
// stamp and the attributes alone. ERROR_INVALID_PARAMETER for a stamp that is no date.
APIRET dos_set_file_times(HFILE hFile, FDATE date, FTIME time);

// The program's own file, opened for reading: `argv0` when it names a regular file, else
// the running executable. nullptr when neither can be opened.
std::FILE* dos_open_own_program(const char* argv0);
// Reads up to n bytes at an absolute offset without moving the stream's position, so that a
// reader of the same file on another thread is not disturbed; answers the bytes read.
std::size_t dos_read_at(std::FILE* file, long long offset, void* buffer, std::size_t n);

// Sets (value non-null) or removes (null) a variable of the process environment, which
// DosScanEnv reads and programs started later inherit.
APIRET dos_set_env(PCSZ name, PCSZ value);

// Fault injection for tests. When set, called before each call that changes a disk: a file
// created or opened for writing, each write (dos_write_new_file writes 4096 bytes at a
// time), a size change, a flush, a delete, a move, a link, a replacement, a folder made or
// removed, attributes set. `call` names the call ("DosWrite", "dos_replace_file", ...) and
// `host_path` the host file it acts on. A result other than NO_ERROR makes the call fail
// with that code before it has changed anything.
extern APIRET (*dos_disk_step_hook)(const char* call, const std::string& host_path);

// The profile calls live beside the control program; one include brings both.
#include "toolkit/platform/profile/profile.h"
