// The print spooler: the printers this system knows. A printer is an entry of the profile
// application "PM_SPOOLER_PRINTER": its key is the printer's name, its value the fields
// "port;driver.model;queue;..." separated by ";". Pages printed to a queue land in its print
// folder (see DevEscape).
#pragma once
#include "toolkit/platform/types.h"

typedef ULONG SPLERR;
constexpr SPLERR NERR_BufTooSmall = 2123;
constexpr SPLERR NERR_InvalidComputer = 2351;

// SplEnumPrinter types.
constexpr ULONG SPL_PR_QUEUE = 0x00000001;
constexpr ULONG SPL_PR_DIRECT_DEVICE = 0x00000002;
constexpr ULONG SPL_PR_QUEUED_DEVICE = 0x00000004;
constexpr ULONG SPL_PR_LOCAL_ONLY = 0x00000100;

// Level 0 entries: the strings they point to follow the entries in the caller's buffer.
struct PRINTERINFO {
    ULONG flType;                   // SPL_PR_QUEUE
    PSZ pszComputerName;            // null: this computer
    PSZ pszPrintDestinationName;    // the printer's name
    PSZ pszDescription;
    PSZ pszLocalName;               // the queue it prints to
};

// Lists the printers of `computer` (null: this one). With a buffer too small (or none) it
// answers ERROR_MORE_DATA and the size needed in *needed; *returned entries were filled,
// *total exist.
SPLERR SplEnumPrinter(PCSZ computer, ULONG level, ULONG type, PVOID buffer, ULONG size, PULONG returned,
                      PULONG total, PULONG needed, PVOID reserved);
