// System values, the clock, sleeping, the beep and the environment.
#include "toolkit/platform/dos/internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

// Answers queries about the machine and the process: system values, local time and environment
// variables, along with sleeping and the beep. DosQuerySysInfo checks its range and buffer, then
// calls value() once for each index and stores the results in order. The calls work on the
// system's own clocks and the process environment and keep no state here between them.
ULONG ms_count() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    unsigned long long ms = static_cast<unsigned long long>(t.tv_sec) * 1000ull + static_cast<unsigned long long>(t.tv_nsec) / 1000000ull;
    return static_cast<ULONG>(ms);  // wraps, as the millisecond counter always did
}

// Caps instead of wrapping: 8 GiB cut to 32 bits would read as 0.
ULONG sat32(unsigned long long v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(v); }

ULONG value(ULONG index) {
    struct sysinfo si {};
    switch (index) {
    case QSV_MAX_PATH_LENGTH: return CCHMAXPATH;
    case QSV_MAX_TEXT_SESSIONS: return 16;
    case QSV_MAX_PM_SESSIONS: return 16;
    case QSV_MAX_VDM_SESSIONS: return 0;
    // Drives count from 1, so 'A' gives 1 and 'C' gives 3.
    case QSV_BOOT_DRIVE: return static_cast<ULONG>(dos_boot_drive() - 'A' + 1);
    case QSV_DYN_PRI_VARIATION: return 1;
    case QSV_MAX_WAIT: return 3;
    case QSV_MIN_SLICE: return 32;
    case QSV_MAX_SLICE: return 248;
    case QSV_PAGE_SIZE: return static_cast<ULONG>(::sysconf(_SC_PAGESIZE));
    case QSV_VERSION_MAJOR: return 20;
    case QSV_VERSION_MINOR: return 45;
    case QSV_VERSION_REVISION: return 0;
    case QSV_MS_COUNT: return ms_count();
    case QSV_TIME_LOW: return static_cast<ULONG>(static_cast<unsigned long long>(std::time(nullptr)) & 0xFFFFFFFFull);
    case QSV_TIME_HIGH: return static_cast<ULONG>(static_cast<unsigned long long>(std::time(nullptr)) >> 32);
    case QSV_TOTPHYSMEM:
    case QSV_TOTRESMEM:
    case QSV_TOTAVAILMEM:
    case QSV_MAXPRMEM:
    case QSV_MAXSHMEM:
        if (::sysinfo(&si) != 0) return 0;
        // sysinfo counts memory in units of mem_unit bytes; the value is widened first so that the
        // product is formed in 64 bits.
        if (index == QSV_TOTPHYSMEM) return sat32(static_cast<unsigned long long>(si.totalram) * si.mem_unit);
        if (index == QSV_TOTRESMEM) return 0;
        if (index == QSV_TOTAVAILMEM) return sat32(static_cast<unsigned long long>(si.freeram + si.freeswap) * si.mem_unit);
        // Reached for QSV_MAXPRMEM and QSV_MAXSHMEM, which count free memory without swap.
        return sat32(static_cast<unsigned long long>(si.freeram) * si.mem_unit);
    case QSV_TIMER_INTERVAL: return 10;  // tenths of a millisecond per tick: 1 ms
    // Agrees with DosFindFirst, which refuses a pattern of CCHMAXPATHCOMP characters or more.
    case QSV_MAX_COMP_LENGTH: return CCHMAXPATHCOMP - 1;
    default: return 0;
    }
}

}  // namespace

APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf) {
    if (!pBuf || iStart < 1 || iLast > QSV_MAX || iStart > iLast) return ERROR_INVALID_PARAMETER;
    // Both ends are included, so 5 to 7 asks for three values. The size is checked before anything
    // is written.
    const ULONG n = iLast - iStart + 1;
    if (cbBuf < n * sizeof(ULONG)) return ERROR_BUFFER_OVERFLOW;
    auto* out = static_cast<ULONG*>(pBuf);
    for (ULONG i = 0; i < n; ++i) out[i] = value(iStart + i);
    return NO_ERROR;
}

APIRET DosGetDateTime(PDATETIME pdt) {
    if (!pdt) return ERROR_INVALID_PARAMETER;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm lt {};
    if (!localtime_r(&ts.tv_sec, &lt)) return ERROR_INVALID_PARAMETER;
    pdt->hours = static_cast<UCHAR>(lt.tm_hour);
    pdt->minutes = static_cast<UCHAR>(lt.tm_min);
    pdt->seconds = static_cast<UCHAR>(lt.tm_sec);
    // Whole hundredths, rounded down: 987654321 ns gives 98.
    pdt->hundredths = static_cast<UCHAR>(ts.tv_nsec / 10000000L);
    pdt->day = static_cast<UCHAR>(lt.tm_mday);
    pdt->month = static_cast<UCHAR>(lt.tm_mon + 1);
    pdt->year = static_cast<USHORT>(lt.tm_year + 1900);
    // tm_gmtoff is in seconds east of UTC, while this field takes minutes west: one hour east,
    // 3600, gives -60.
    pdt->timezone = static_cast<SHORT>(-lt.tm_gmtoff / 60);
    pdt->weekday = static_cast<UCHAR>(lt.tm_wday);
    return NO_ERROR;
}

APIRET DosSleep(ULONG msec) {
    if (msec == 0) {
        sched_yield();
        return NO_ERROR;
    }
    timespec t{static_cast<time_t>(msec / 1000), static_cast<long>(msec % 1000) * 1000000L};
    // nanosleep writes the time still left back into t, so a signal does not start the whole sleep
    // again.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
    return NO_ERROR;
}

APIRET DosBeep(ULONG frequency, ULONG) {
    // There is no speaker to drive; the call checks its tone and returns at once.
    if (frequency < 0x25 || frequency > 0x7FFF) return ERROR_INVALID_FREQUENCY;
    return NO_ERROR;
}

APIRET DosScanEnv(PCSZ pszName, PCSZ* ppszValue) {
    if (!pszName || !ppszValue || !*pszName || std::strchr(pszName, '=')) return ERROR_INVALID_PARAMETER;
    // The caller receives a pointer into the environment, not a copy; a later dos_set_env() on the
    // same name can invalidate it.
    const char* v = std::getenv(pszName);
    if (!v) return ERROR_ENVVAR_NOT_FOUND;
    *ppszValue = v;
    return NO_ERROR;
}

APIRET dos_set_env(PCSZ name, PCSZ value) {
    if (!name || !*name || std::strchr(name, '=')) return ERROR_INVALID_PARAMETER;
    // A null value removes the variable, and removing one that is not set succeeds; an empty
    // string is stored as a value.
    int rc = value ? ::setenv(name, value, 1) : ::unsetenv(name);
    return rc == 0 ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
}
