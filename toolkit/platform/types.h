// The basic types, handles and result codes that every service of the platform shares.
// Sizes follow our 64-bit rules: handles are 32-bit values, message parameters pointer-sized.
#pragma once
#include <cstddef>
#include <cstdint>


// Gives the platform's type names fixed widths, built on the standard integer types rather than on
// long, whose size differs between 64-bit systems. Handles stay 32 bits wide, while message
// parameters and results are as wide as a pointer, so one parameter can carry a number, a handle,
// two 16-bit halves or an address. The packing helpers and their unpacking partners must be used
// in matching pairs, because the parameter itself does not record what it holds.
typedef std::uint32_t ULONG;
typedef std::int32_t LONG;
typedef std::uint16_t USHORT;
typedef std::int16_t SHORT;
typedef std::uint8_t UCHAR;
typedef std::uint8_t BYTE;
typedef char CHAR;
// A 32-bit integer, not the C++ bool: a non-zero value other than 1 counts as true in a condition
// but does not equal TRUE.
typedef std::uint32_t BOOL;
typedef std::uint32_t APIRET;
// The value is scaled by 65536, so 1.5 is 0x00018000.
typedef std::int32_t FIXED;  // 16.16 fixed point

typedef void* PVOID;
typedef char* PSZ;
typedef const char* PCSZ;
typedef CHAR* PCHAR;
typedef BYTE* PBYTE;
typedef ULONG* PULONG;
typedef LONG* PLONG;
typedef USHORT* PUSHORT;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Window-system handles: 32 bits, handed out with the top bit set.
typedef std::uint32_t LHANDLE;
// These handle names are aliases of one integer type, so the compiler accepts one kind where
// another is expected and cannot overload on them.
typedef LHANDLE HWND;
typedef LHANDLE HAB;
typedef LHANDLE HMQ;
typedef LHANDLE HPS;
typedef LHANDLE HDC;
typedef LHANDLE HBITMAP;
typedef LHANDLE HPOINTER;
typedef LHANDLE HMODULE;
typedef LHANDLE HMTX;
typedef LHANDLE HEV;
typedef LHANDLE HFILE;
typedef LHANDLE HDIR;
typedef LHANDLE HRGN;
typedef LHANDLE HSWITCH;
typedef LHANDLE HINI;
typedef LHANDLE HOBJECT;
typedef std::uint32_t TID;
typedef std::uint32_t PID;

typedef std::uintptr_t MPARAM;
typedef std::uintptr_t MRESULT;

typedef MRESULT (*PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Packing and unpacking of message parameters.
constexpr MPARAM MPFROMLONG(std::uintptr_t l) { return l; }
constexpr MPARAM MPFROMP(const void* p) { return reinterpret_cast<MPARAM>(p); }
constexpr MPARAM MPFROMHWND(HWND h) { return h; }
constexpr MPARAM MPFROMSHORT(USHORT s) { return s; }
// Both halves are widened to unsigned 32 bits before the shift, so a high half of 0x8000 or more
// never reaches a sign bit. With lo 0x0005 and hi 0x0102 the result is 0x01020005.
constexpr MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) { return static_cast<MPARAM>(static_cast<ULONG>(lo) | (static_cast<ULONG>(hi) << 16)); }
// Keeps the low 32 bits only; an address has to come back through PVOIDFROMMP.
constexpr ULONG LONGFROMMP(MPARAM m) { return static_cast<ULONG>(m); }
inline void* PVOIDFROMMP(MPARAM m) { return reinterpret_cast<void*>(m); }
constexpr HWND HWNDFROMMP(MPARAM m) { return static_cast<HWND>(m); }
// The halves come back unsigned: a coordinate of -5 packed as 0xFFFB reads as 65531 until it is
// cast to SHORT.
constexpr USHORT SHORT1FROMMP(MPARAM m) { return static_cast<USHORT>(m & 0xFFFF); }
constexpr USHORT SHORT2FROMMP(MPARAM m) { return static_cast<USHORT>((m >> 16) & 0xFFFF); }
constexpr MRESULT MRFROMLONG(std::uintptr_t l) { return l; }
inline MRESULT MRFROMP(const void* p) { return reinterpret_cast<MRESULT>(p); }
constexpr MRESULT MRFROMSHORT(USHORT s) { return s; }
constexpr MRESULT MRFROM2SHORT(USHORT lo, USHORT hi) { return MPFROM2SHORT(lo, hi); }
constexpr ULONG LONGFROMMR(MRESULT m) { return static_cast<ULONG>(m); }
inline void* PVOIDFROMMR(MRESULT m) { return reinterpret_cast<void*>(m); }
constexpr USHORT SHORT1FROMMR(MRESULT m) { return static_cast<USHORT>(m & 0xFFFF); }
constexpr USHORT SHORT2FROMMR(MRESULT m) { return static_cast<USHORT>((m >> 16) & 0xFFFF); }

// Geometry, in the window system's coordinates: origin bottom left, y upwards.
struct POINTL { LONG x; LONG y; };
// With exclusive edges the width is xRight - xLeft: 10 to 20 covers the ten columns 10 to 19.
struct RECTL { LONG xLeft; LONG yBottom; LONG xRight; LONG yTop; };  // right and top exclusive
struct SIZEL { LONG cx; LONG cy; };
typedef POINTL* PPOINTL;
typedef RECTL* PRECTL;
typedef SIZEL* PSIZEL;

// Control-program result codes.
enum : APIRET {
    // Success is zero, so callers may test a result code directly as a condition.
    NO_ERROR = 0,
    ERROR_INVALID_FUNCTION = 1,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_ACCESS = 12,
    ERROR_INVALID_DATA = 13,
    ERROR_INVALID_DRIVE = 15,
    ERROR_CURRENT_DIRECTORY = 16,
    ERROR_NOT_SAME_DEVICE = 17,
    ERROR_NO_MORE_FILES = 18,
    ERROR_WRITE_PROTECT = 19,
    ERROR_NOT_READY = 21,
    ERROR_SEEK = 25,
    ERROR_WRITE_FAULT = 29,
    ERROR_READ_FAULT = 30,
    ERROR_SHARING_VIOLATION = 32,
    ERROR_LOCK_VIOLATION = 33,
    ERROR_HANDLE_EOF = 38,
    ERROR_HANDLE_DISK_FULL = 39,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_FILE_EXISTS = 80,
    ERROR_CANNOT_MAKE = 82,
    ERROR_INVALID_PARAMETER = 87,
    // The object store takes this code from an open that may not create the file as "no store
    // yet", not as a failure.
    ERROR_OPEN_FAILED = 110,
    ERROR_BUFFER_OVERFLOW = 111,
    ERROR_DISK_FULL = 112,
    ERROR_NO_MORE_SEARCH_HANDLES = 113,
    ERROR_INVALID_LEVEL = 124,
    ERROR_INVALID_NAME = 123,
    ERROR_MOD_NOT_FOUND = 126,
    ERROR_PROC_NOT_FOUND = 127,
    ERROR_DIR_NOT_EMPTY = 145,
    ERROR_INVALID_PATH = 161,
    ERROR_FILENAME_EXCED_RANGE = 206,
    ERROR_META_EXPANSION_TOO_LONG = 208,
    ERROR_ENVVAR_NOT_FOUND = 203,
    ERROR_MORE_DATA = 234,
    ERROR_INTERRUPT = 95,
    ERROR_TOO_MANY_SEMAPHORES = 100,
    ERROR_EXCL_SEM_ALREADY_OWNED = 101,
    ERROR_SEM_IS_SET = 102,
    ERROR_TOO_MANY_SEM_REQUESTS = 103,
    ERROR_SEM_OWNER_DIED = 105,
    ERROR_DUPLICATE_NAME = 285,
    ERROR_NOT_OWNER = 288,
    ERROR_ALREADY_POSTED = 299,
    ERROR_ALREADY_RESET = 300,
    ERROR_SEM_BUSY = 301,
    ERROR_SEM_NOT_FOUND = 187,
    ERROR_ALREADY_EXISTS = 183,
    ERROR_TIMEOUT = 640,
};

constexpr ULONG SEM_INDEFINITE_WAIT = 0xFFFFFFFFu;
constexpr ULONG SEM_IMMEDIATE_RETURN = 0;
