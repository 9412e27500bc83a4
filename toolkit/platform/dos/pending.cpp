// Calls not yet carried over to the host; each answers ERROR_NOT_SUPPORTED for now.
#include "dos.h"

// Gives fixed answers to disk, file, memory, module, thread, semaphore and profile calls, without
// keeping state or looking at arguments. Calls returning APIRET give ERROR_NOT_SUPPORTED and write
// none of their output parameters, so callers must test the code before reading those. The others
// have no such code and answer with zero, null, FALSE, an empty value or a constant.
USHORT dos_fdate_to_ushort(FDATE) { return 0; }
USHORT dos_ftime_to_ushort(FTIME) { return 0; }
// All fields are zero whatever number is passed, so month and day are not a calendar date.
FDATE dos_fdate_from_ushort(USHORT) { return FDATE{}; }
FTIME dos_ftime_from_ushort(USHORT) { return FTIME{}; }
APIRET DosSetDefaultDisk(ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosQueryCurrentDisk(PULONG, PULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosSetCurrentDir(PCSZ) { return ERROR_NOT_SUPPORTED; }
APIRET DosQueryCurrentDir(ULONG, PBYTE, PULONG) { return ERROR_NOT_SUPPORTED; }
// Neither the handle nor the action is written; a caller must not go on to use its handle
// variable.
APIRET DosOpen(PCSZ, PHFILE, PULONG, ULONG, ULONG, ULONG, ULONG, PEAOP2) { return ERROR_NOT_SUPPORTED; }
APIRET DosClose(HFILE) { return ERROR_NOT_SUPPORTED; }
// The byte count is left alone, so a read loop has to stop on the return code and not wait for a
// count of zero.
APIRET DosRead(HFILE, PVOID, ULONG, PULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosWrite(HFILE, const void*, ULONG, PULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosSetFilePtr(HFILE, LONG, ULONG, PULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosSetFileSize(HFILE, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosResetBuffer(HFILE) { return ERROR_NOT_SUPPORTED; }
APIRET DosQueryFileInfo(HFILE, ULONG, PVOID, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosSetFileInfo(HFILE, ULONG, PVOID, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosDelete(PCSZ) { return ERROR_NOT_SUPPORTED; }
APIRET DosMove(PCSZ, PCSZ) { return ERROR_NOT_SUPPORTED; }
APIRET DosCopy(PCSZ, PCSZ, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosCreateDir(PCSZ, PEAOP2) { return ERROR_NOT_SUPPORTED; }
APIRET DosDeleteDir(PCSZ) { return ERROR_NOT_SUPPORTED; }
APIRET DosQueryPathInfo(PCSZ, ULONG, PVOID, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosSetPathInfo(PCSZ, ULONG, PVOID, ULONG, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosFindFirst(PCSZ, PHDIR, ULONG, PVOID, ULONG, PULONG, ULONG) { return ERROR_NOT_SUPPORTED; }
// The code differs from ERROR_NO_MORE_FILES, so a search loop must end on any non-zero result.
APIRET DosFindNext(HDIR, PVOID, ULONG, PULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosFindClose(HDIR) { return ERROR_NOT_SUPPORTED; }
APIRET DosQueryFSInfo(ULONG, ULONG, PVOID, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosQueryFSAttach(PCSZ, ULONG, ULONG, PFSQBUFFER2, PULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosReplaceModule(PCSZ, PCSZ, PCSZ) { return ERROR_NOT_SUPPORTED; }
APIRET DosError(ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosDevIOCtl(HFILE, ULONG, ULONG, PVOID, ULONG, PULONG, PVOID, ULONG, PULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosQuerySysInfo(ULONG, ULONG, PVOID, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosGetDateTime(PDATETIME) { return ERROR_NOT_SUPPORTED; }
// Returns at once, so a loop that relies on it for pauses runs without any.
APIRET DosSleep(ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosBeep(ULONG, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosScanEnv(PCSZ, PCSZ*) { return ERROR_NOT_SUPPORTED; }
// Control comes back to the caller, and the statements after the call run.
APIRET DosExit(ULONG, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosAllocMem(PPVOID, ULONG, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosFreeMem(PVOID) { return ERROR_NOT_SUPPORTED; }
APIRET DosAllocSharedMem(PPVOID, PCSZ, ULONG, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosGetNamedSharedMem(PPVOID, PCSZ, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosLoadModule(PSZ, ULONG, PCSZ, PHMODULE) { return ERROR_NOT_SUPPORTED; }
APIRET DosQueryProcAddr(HMODULE, ULONG, PCSZ, PPFN) { return ERROR_NOT_SUPPORTED; }
APIRET DosFreeModule(HMODULE) { return ERROR_NOT_SUPPORTED; }
// The thread function is not called and no thread number is stored.
APIRET DosCreateThread(PTID, PFNTHREAD, ULONG_PTR, ULONG, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosWaitThread(PTID, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosGetInfoBlocks(PTIB*, PPIB*) { return ERROR_NOT_SUPPORTED; }
APIRET DosCreateMutexSem(PCSZ, PHMTX, ULONG, BOOL) { return ERROR_NOT_SUPPORTED; }
APIRET DosOpenMutexSem(PCSZ, PHMTX) { return ERROR_NOT_SUPPORTED; }
APIRET DosCloseMutexSem(HMTX) { return ERROR_NOT_SUPPORTED; }
// Grants no ownership; a caller must enter its protected section only on NO_ERROR.
APIRET DosRequestMutexSem(HMTX, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosReleaseMutexSem(HMTX) { return ERROR_NOT_SUPPORTED; }
APIRET DosQueryMutexSem(HMTX, PPID, PTID, PULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosCreateEventSem(PCSZ, PHEV, ULONG, BOOL) { return ERROR_NOT_SUPPORTED; }
APIRET DosOpenEventSem(PCSZ, PHEV) { return ERROR_NOT_SUPPORTED; }
APIRET DosCloseEventSem(HEV) { return ERROR_NOT_SUPPORTED; }
APIRET DosResetEventSem(HEV, PULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosPostEventSem(HEV) { return ERROR_NOT_SUPPORTED; }
// Comes back immediately whatever timeout is given, and with a code other than the one for a
// timeout.
APIRET DosWaitEventSem(HEV, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosQueryEventSem(HEV, PULONG) { return ERROR_NOT_SUPPORTED; }
// DosLoadModule passes this code on unchanged for a name holding a backslash or colon, since it
// translates only the two not-found codes.
APIRET dos_resolve_path(const char*, std::string&, bool) { return ERROR_NOT_SUPPORTED; }
APIRET dos_full_path(const char*, std::string&) { return ERROR_NOT_SUPPORTED; }
APIRET dos_host_to_os2(const std::string&, std::string&) { return ERROR_NOT_SUPPORTED; }
// Sets no errno, so a caller cannot learn the reason from it.
std::FILE* dos_fopen(const char*, const char*) { return nullptr; }
char dos_boot_drive() { return 'C'; }
// Empty for every letter, including the one dos_boot_drive returns.
std::string dos_drive_root(char) { return {}; }
std::string dos_fs_name(char) { return {}; }
void dos_reset_for_tests() {  }
// Every thread gets the same number, so it cannot be used to tell threads apart.
TID dos_current_tid() { return 1; }
// Zero means nothing was stored: the buffer keeps its old contents, and the default string is not
// copied into it.
ULONG PrfQueryProfileString(HINI, PCSZ, PCSZ, PCSZ, PVOID, ULONG) { return 0; }
BOOL PrfWriteProfileString(HINI, PCSZ, PCSZ, PCSZ) { return FALSE; }
// The result is zero even when the caller passes another default.
LONG PrfQueryProfileInt(HINI, PCSZ, PCSZ, LONG) { return 0; }
BOOL PrfQueryProfileSize(HINI, PCSZ, PCSZ, PULONG) { return FALSE; }
// The zero handle is the failure answer, so there is nothing to close afterwards.
HINI PrfOpenProfile(HAB, PCSZ) { return 0; }
BOOL PrfCloseProfile(HINI) { return FALSE; }
void prf_reset_for_tests() {  }
