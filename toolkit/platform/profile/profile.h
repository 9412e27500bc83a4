// Profiles: the user and system settings stores, as named applications holding named keys.
// Both are kept as text files on the boot drive, "\OS2\OS2.INI" (user) and "\OS2\OS2SYS.INI"
// (system), so that tests and users can set the keys the toolkit reads. A line "[app]" opens
// an application, "key=value" lines follow; backslash escapes "\\", "\n", "\r", "\=" and "\]"
// keep any text representable. Every write rewrites the file at once.
#pragma once
#include "toolkit/platform/types.h"

// Predefined profile handles.
constexpr HINI HINI_PROFILE = 0;                 // user then system profile (queries), user (writes)
constexpr HINI HINI_USERPROFILE = 0xFFFFFFFFu;   // the user profile
constexpr HINI HINI_SYSTEMPROFILE = 0xFFFFFFFEu; // the system profile
constexpr HINI HINI_USER = HINI_USERPROFILE;
constexpr HINI HINI_SYSTEM = HINI_SYSTEMPROFILE;

// Copies the value of app/key into pBuffer (at most cchBufferMax bytes, NUL-terminated) and
// returns the bytes written including the NUL. Missing: pszDefault (or "") is copied instead.
// A null key gives the names of the application's keys, a null application the names of all
// applications, each NUL-terminated with one more NUL at the end.
ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                            ULONG cchBufferMax);
// Stores the value; a null value deletes the key, a null key deletes the application.
BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);
// The value read as a decimal number, or sDefault when it is missing or not a number.
LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault);
// The size of a value (or of the lists a null key or application gives), including the NUL.
BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen);
// Opens a profile file of one's own (an OS/2 path); close it with PrfCloseProfile.
HINI PrfOpenProfile(HAB hab, PCSZ pszFileName);
BOOL PrfCloseProfile(HINI hini);

// Forgets the cached profiles so that a test can point the boot drive elsewhere.
void prf_reset_for_tests();
