// The window manager: anchor blocks, message queues, window classes and windows, messages,
// timers, focus and capture, frames, presentation parameters, painting, the task list,
// the clipboard and DDE. Handles and sizes follow types.h.
//
// Behaviour worth knowing when writing a window procedure:
// - WinSetWindowPos sends WM_WINDOWPOSCHANGED; WM_SIZE and WM_MOVE come from WinDefWindowProc's
//   handling of it, so pass it on. WM_SHOW is sent when visibility changes.
// - A frame ("#1") hands WM_COMMAND, WM_CONTROL, WM_VSCROLL/WM_HSCROLL, WM_HELP, the menu
//   messages, WM_CLOSE, WM_ACTIVATE, WM_MINMAXFRAME, DDE messages and everything from WM_USER
//   up to its FID_CLIENT child. WM_SYSCOMMAND SC_CLOSE posts WM_CLOSE to the frame.
// - WinDefWindowProc passes unhandled WM_CHAR, WM_CONTEXTMENU, WM_HELP and WM_SYSCOMMAND to the
//   owner; WM_CLOSE posts WM_QUIT; WM_PAINT validates.
// - WinSendMsg needs a queue on the calling thread; WinPostMsg does not.
//
// Constants defined here are defined nowhere else: the control classes (pm/controls/controls.h)
// and the graphics (gpi/gpi.h) build on them. Colour indexes (CLR_*) and text flags (DT_*)
// belong to gpi/gpi.h, which this header includes.
#pragma once
#include "toolkit/platform/types.h"

#include "toolkit/platform/gpi/gpi.h"

typedef LHANDLE HENUM;
typedef std::uintptr_t ULONG_PTR;
typedef ULONG ERRORID;

// ---------------------------------------------------------------------------------------------
// Pseudo window handles. Real windows are 0x80000001 and up; these small values never are.
constexpr HWND NULLHANDLE = 0;
constexpr HWND HWND_DESKTOP = 1;
constexpr HWND HWND_OBJECT = 2;
constexpr HWND HWND_TOP = 3;
constexpr HWND HWND_BOTTOM = 4;
constexpr HWND HWND_THREADCAPTURE = 5;

// ---------------------------------------------------------------------------------------------
// Messages.
enum : ULONG {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,             // mp1 control data, mp2 CREATESTRUCT*; TRUE aborts creation
    WM_DESTROY = 0x0002,
    WM_ENABLE = 0x0004,             // mp1 new enabled state
    WM_SHOW = 0x0005,               // mp1 new visibility
    WM_MOVE = 0x0006,
    WM_SIZE = 0x0007,               // mp1 old cx|cy, mp2 new cx|cy
    WM_ADJUSTWINDOWPOS = 0x0008,    // mp1 SWP* that the procedure may change
    WM_CALCVALIDRECTS = 0x0009,
    WM_SETWINDOWPARAMS = 0x000A,    // mp1 WNDPARAMS*
    WM_QUERYWINDOWPARAMS = 0x000B,  // mp1 WNDPARAMS*
    WM_HITTEST = 0x000C,
    WM_ACTIVATE = 0x000D,           // mp1 active flag, mp2 the frame
    WM_SETFOCUS = 0x000F,           // mp1 the other window, mp2 TRUE gaining / FALSE losing
    WM_SETSELECTION = 0x0010,
    WM_COMMAND = 0x0020,            // mp1 command id, mp2 CMDSRC_* | pointer flag << 16
    WM_SYSCOMMAND = 0x0021,         // mp1 SC_*, mp2 CMDSRC_*
    WM_HELP = 0x0022,
    WM_PAINT = 0x0023,
    WM_TIMER = 0x0024,              // mp1 timer id
    WM_CLOSE = 0x0029,
    WM_QUIT = 0x002A,
    WM_SYSCOLORCHANGE = 0x002B,
    WM_SYSVALUECHANGED = 0x002D,
    WM_PRESPARAMCHANGED = 0x002F,   // mp1 the PP_* that changed
    WM_CONTROL = 0x0030,            // mp1 id | notification << 16, mp2 notification data
    WM_VSCROLL = 0x0031,            // mp1 id, mp2 position | SB_* << 16
    WM_HSCROLL = 0x0032,
    WM_INITMENU = 0x0033,
    WM_MENUSELECT = 0x0034,
    WM_MENUEND = 0x0035,            // mp1 menu id, mp2 menu window
    WM_DRAWITEM = 0x0036,
    WM_MEASUREITEM = 0x0037,
    WM_CONTROLPOINTER = 0x0038,
    WM_QUERYDLGCODE = 0x003A,
    WM_INITDLG = 0x003B,
    WM_MATCHMNEMONIC = 0x003D,
    WM_SAVEAPPLICATION = 0x003E,
    WM_FLASHWINDOW = 0x0040,
    WM_FORMATFRAME = 0x0041,        // mp1 SWP array to fill (may be null), mp2 client RECTL*
    WM_UPDATEFRAME = 0x0042,        // mp1 FCF_* of the frame controls that changed
    WM_FOCUSCHANGE = 0x0043,
    WM_SETBORDERSIZE = 0x0044,
    WM_TRACKFRAME = 0x0045,         // mp1 TF_* of the edges to track
    WM_MINMAXFRAME = 0x0046,        // mp1 SWP* of the new position; TRUE refuses
    WM_SETICON = 0x0047,            // mp1 pointer handle
    WM_QUERYICON = 0x0048,
    WM_SETACCELTABLE = 0x0049,
    WM_QUERYACCELTABLE = 0x004A,
    WM_TRANSLATEACCEL = 0x004B,
    WM_QUERYTRACKINFO = 0x004C,     // mp1 TF_*, mp2 TRACKINFO* to fill
    WM_QUERYBORDERSIZE = 0x004D,    // mp1 POINTL* to fill
    WM_NEXTMENU = 0x004E,
    WM_ERASEBACKGROUND = 0x004F,    // mp1 HPS, mp2 RECTL*; TRUE asks the frame to erase
    WM_QUERYFRAMEINFO = 0x0050,
    WM_QUERYFOCUSCHAIN = 0x0051,
    WM_OWNERPOSCHANGE = 0x0052,
    WM_CALCFRAMERECT = 0x0053,      // mp1 RECTL*, mp2 TRUE: frame to client
    WM_WINDOWPOSCHANGED = 0x0055,   // mp1 SWP[2] (new, old), mp2 AWP_* flags
    WM_ADJUSTFRAMEPOS = 0x0056,
    WM_QUERYFRAMECTLCOUNT = 0x0059,
    WM_QUERYHELPINFO = 0x005B,
    WM_SETHELPINFO = 0x005C,
    WM_ERROR = 0x005D,

    WM_MOUSEFIRST = 0x0070,
    WM_MOUSEMOVE = 0x0070,          // mp1 x|y (signed, window coordinates), mp2 hit test | KC_* << 16
    WM_BUTTON1DOWN = 0x0071,
    WM_BUTTON1UP = 0x0072,
    WM_BUTTON1DBLCLK = 0x0073,
    WM_BUTTON2DOWN = 0x0074,
    WM_BUTTON2UP = 0x0075,
    WM_BUTTON2DBLCLK = 0x0076,
    WM_BUTTON3DOWN = 0x0077,
    WM_BUTTON3UP = 0x0078,
    WM_BUTTON3DBLCLK = 0x0079,
    WM_MOUSELAST = 0x0079,
    WM_CHAR = 0x007A,               // mp1 KC_* | repeat << 16 | scan code << 24, mp2 char | VK_* << 16
    WM_VIOCHAR = 0x007B,

    WM_DDE_FIRST = 0x00A0,
    WM_DDE_INITIATE = 0x00A0,       // mp1 client window, mp2 DDEINIT*
    WM_DDE_REQUEST = 0x00A1,
    WM_DDE_ACK = 0x00A2,
    WM_DDE_DATA = 0x00A3,
    WM_DDE_ADVISE = 0x00A4,
    WM_DDE_UNADVISE = 0x00A5,
    WM_DDE_POKE = 0x00A6,
    WM_DDE_EXECUTE = 0x00A7,
    WM_DDE_TERMINATE = 0x00A8,
    WM_DDE_INITIATEACK = 0x00A9,    // mp1 server window, mp2 DDEINIT*
    WM_DDE_LAST = 0x00AF,

    WM_CONTEXTMENU = 0x0419,        // mp1 x|y (window coordinates), mp2 TRUE when from the mouse
    WM_MOUSEENTER = 0x041E,         // mp1 the window entered, mp2 the window left (or 0)
    WM_MOUSELEAVE = 0x041F,         // mp1 the window left, mp2 the window entered (or 0)

    WM_USER = 0x1000,
};

// Title bar messages.
enum : ULONG {
    TBM_SETHILITE = 0x01E3,         // mp1 TRUE to show the title bar active
    TBM_QUERYHILITE = 0x01E4,
};

// ---------------------------------------------------------------------------------------------
// Window styles (QWL_STYLE). The low 16 bits belong to the class.
enum : ULONG {
    WS_VISIBLE = 0x80000000u,
    WS_DISABLED = 0x40000000u,
    WS_CLIPCHILDREN = 0x20000000u,
    WS_CLIPSIBLINGS = 0x10000000u,
    WS_PARENTCLIP = 0x08000000u,
    WS_SAVEBITS = 0x04000000u,
    WS_SYNCPAINT = 0x02000000u,
    WS_MINIMIZED = 0x01000000u,
    WS_MAXIMIZED = 0x00800000u,
    WS_ANIMATE = 0x00400000u,
    WS_GROUP = 0x00010000u,
    WS_TABSTOP = 0x00020000u,
    WS_MULTISELECT = 0x00040000u,
};

// Class styles.
enum : ULONG {
    CS_MOVENOTIFY = 0x00000001u,
    CS_SIZEREDRAW = 0x00000004u,
    CS_HITTEST = 0x00000008u,
    CS_PUBLIC = 0x00000010u,
    CS_FRAME = 0x00000020u,
    CS_SYNCPAINT = 0x02000000u,
    CS_SAVEBITS = 0x04000000u,
    CS_PARENTCLIP = 0x08000000u,
    CS_CLIPSIBLINGS = 0x10000000u,
    CS_CLIPCHILDREN = 0x20000000u,
};

// Frame styles (class bits of a "#1" window).
enum : ULONG {
    FS_ICON = 0x0001,
    FS_ACCELTABLE = 0x0002,
    FS_SHELLPOSITION = 0x0004,
    FS_TASKLIST = 0x0008,
    FS_NOBYTEALIGN = 0x0010,
    FS_NOMOVEWITHOWNER = 0x0020,
    FS_SYSMODAL = 0x0040,
    FS_DLGBORDER = 0x0080,
    FS_BORDER = 0x0100,
    FS_SCREENALIGN = 0x0200,
    FS_MOUSEALIGN = 0x0400,
    FS_SIZEBORDER = 0x0800,
    FS_AUTOICON = 0x1000,
    FS_STANDARD = 0x000F,
};

// Frame creation flags.
enum : ULONG {
    FCF_TITLEBAR = 0x00000001u,
    FCF_SYSMENU = 0x00000002u,
    FCF_MENU = 0x00000004u,
    FCF_SIZEBORDER = 0x00000008u,
    FCF_MINBUTTON = 0x00000010u,
    FCF_MAXBUTTON = 0x00000020u,
    FCF_MINMAX = 0x00000030u,
    FCF_VERTSCROLL = 0x00000040u,
    FCF_HORZSCROLL = 0x00000080u,
    FCF_DLGBORDER = 0x00000100u,
    FCF_BORDER = 0x00000200u,
    FCF_SHELLPOSITION = 0x00000400u,
    FCF_TASKLIST = 0x00000800u,
    FCF_NOBYTEALIGN = 0x00001000u,
    FCF_NOMOVEWITHOWNER = 0x00002000u,
    FCF_ICON = 0x00004000u,
    FCF_ACCELTABLE = 0x00008000u,
    FCF_SYSMODAL = 0x00010000u,
    FCF_SCREENALIGN = 0x00020000u,
    FCF_MOUSEALIGN = 0x00040000u,
    FCF_HIDEBUTTON = 0x01000000u,
    FCF_HIDEMAX = 0x01000020u,
    FCF_CLOSEBUTTON = 0x04000000u,
    FCF_AUTOICON = 0x40000000u,
    FCF_STANDARD = 0x0000CC3Fu,
};

// Frame control ids.
enum : ULONG {
    FID_SYSMENU = 0x8002,
    FID_TITLEBAR = 0x8003,
    FID_MINMAX = 0x8004,
    FID_MENU = 0x8005,
    FID_VERTSCROLL = 0x8006,
    FID_HORZSCROLL = 0x8007,
    FID_CLIENT = 0x8008,
};

// System commands (WM_SYSCOMMAND mp1) and command sources.
enum : ULONG {
    SC_SIZE = 0x8000,
    SC_MOVE = 0x8001,
    SC_MINIMIZE = 0x8002,
    SC_MAXIMIZE = 0x8003,
    SC_CLOSE = 0x8004,
    SC_NEXT = 0x8005,
    SC_APPMENU = 0x8006,
    SC_SYSMENU = 0x8007,
    SC_RESTORE = 0x8008,
    SC_HIDE = 0x8011,
    CMDSRC_OTHER = 0,
    CMDSRC_PUSHBUTTON = 1,
    CMDSRC_MENU = 2,
    CMDSRC_ACCELERATOR = 3,
};

// Scroll commands (high 16 bits of WM_VSCROLL / WM_HSCROLL mp2).
enum : USHORT {
    SB_LINEUP = 1,
    SB_LINEDOWN = 2,
    SB_PAGEUP = 3,
    SB_PAGEDOWN = 4,
    SB_SLIDERTRACK = 5,
    SB_SLIDERPOSITION = 6,
    SB_ENDSCROLL = 7,
    SB_LINELEFT = 1,
    SB_LINERIGHT = 2,
    SB_PAGELEFT = 3,
    SB_PAGERIGHT = 4,
};

// ---------------------------------------------------------------------------------------------
// WinSetWindowPos flags (SWP::fl).
enum : ULONG {
    SWP_SIZE = 0x0001,
    SWP_MOVE = 0x0002,
    SWP_ZORDER = 0x0004,
    SWP_SHOW = 0x0008,
    SWP_HIDE = 0x0010,
    SWP_NOREDRAW = 0x0020,
    SWP_NOADJUST = 0x0040,
    SWP_ACTIVATE = 0x0080,
    SWP_DEACTIVATE = 0x0100,
    SWP_EXTSTATECHANGE = 0x0200,
    SWP_MINIMIZE = 0x0400,
    SWP_MAXIMIZE = 0x0800,
    SWP_RESTORE = 0x1000,
    SWP_FOCUSACTIVATE = 0x2000,
    SWP_FOCUSDEACTIVATE = 0x4000,
    SWP_NOAUTOCLOSE = 0x8000,
};

// WinQueryWindow relations.
enum : LONG {
    QW_NEXT = 0,        // sibling below
    QW_PREV = 1,        // sibling above
    QW_TOP = 2,         // topmost child
    QW_BOTTOM = 3,      // bottom child
    QW_OWNER = 4,
    QW_PARENT = 5,      // HWND_DESKTOP (1) or HWND_OBJECT (2) for top-level windows
    QW_NEXTTOP = 6,
    QW_PREVTOP = 7,
    QW_FRAMEOWNER = 8,
};

// Window word indexes. Non-negative indexes are byte offsets into the class's window words,
// which are kept in pointer-sized slots, one slot per 4 bytes of the class's cbWindowData:
// index 0 (QWL_USER) and index 4 are distinct slots that each hold a pointer.
enum : LONG {
    QWL_USER = 0,
    QWS_ID = -1,
    QWL_STYLE = -2,
    QWP_PFNWP = -3,
    QWL_HMQ = -4,
    QWL_RESERVED = -5,
    // Frames only.
    QWS_FLAGS = -8,
    QWS_RESULT = -9,
    QWS_XRESTORE = -10,
    QWS_YRESTORE = -11,
    QWS_CXRESTORE = -12,
    QWS_CYRESTORE = -13,
    QWL_HWNDFOCUSSAVE = -18,
};

// WinPeekMsg options.
enum : ULONG {
    PM_REMOVE = 0x0001,
    PM_NOREMOVE = 0x0000,
};

// ---------------------------------------------------------------------------------------------
// System values (WinQuerySysValue).
enum : LONG {
    SV_SWAPBUTTON = 0,
    SV_DBLCLKTIME = 1,
    SV_CXDBLCLK = 2,
    SV_CYDBLCLK = 3,
    SV_CXSIZEBORDER = 4,
    SV_CYSIZEBORDER = 5,
    SV_ALARM = 6,
    SV_CURSORRATE = 9,
    SV_FIRSTSCROLLRATE = 10,
    SV_SCROLLRATE = 11,
    SV_CXSCREEN = 20,
    SV_CYSCREEN = 21,
    SV_CXVSCROLL = 22,
    SV_CYHSCROLL = 23,
    SV_CYVSCROLLARROW = 24,
    SV_CXHSCROLLARROW = 25,
    SV_CXBORDER = 26,
    SV_CYBORDER = 27,
    SV_CXDLGFRAME = 28,
    SV_CYDLGFRAME = 29,
    SV_CYTITLEBAR = 30,
    SV_CYVSLIDER = 31,
    SV_CXHSLIDER = 32,
    SV_CXMINMAXBUTTON = 33,
    SV_CYMINMAXBUTTON = 34,
    SV_CYMENU = 35,
    SV_CXFULLSCREEN = 36,
    SV_CYFULLSCREEN = 37,
    SV_CXICON = 38,
    SV_CYICON = 39,
    SV_CXPOINTER = 40,
    SV_CYPOINTER = 41,
    SV_DEBUG = 42,
    SV_CMOUSEBUTTONS = 43,
    SV_CTIMERS = 47,
    SV_MOUSEPRESENT = 48,
    SV_CXVSCROLLARROW = 53,
    SV_CYHSCROLLARROW = 54,
    SV_CXMINMAXSPACE = 55,
    SV_CYMINMAXSPACE = 56,
    SV_CXMOTIONSTART = 57,
    SV_CYMOTIONSTART = 58,
    SV_CSYSVALUES = 59,
};

// ---------------------------------------------------------------------------------------------
// Keyboard: WM_CHAR flags (low 16 bits of mp1) and virtual keys.
enum : USHORT {
    KC_NONE = 0x0000,
    KC_CHAR = 0x0001,
    KC_VIRTUALKEY = 0x0002,
    KC_SCANCODE = 0x0004,
    KC_SHIFT = 0x0008,
    KC_CTRL = 0x0010,
    KC_ALT = 0x0020,
    KC_KEYUP = 0x0040,
    KC_PREVDOWN = 0x0080,
    KC_LONEKEY = 0x0100,
    KC_DEADKEY = 0x0200,
    KC_COMPOSITE = 0x0400,
    KC_INVALIDCOMP = 0x0800,
    KC_TOGGLE = 0x1000,
    KC_INVALIDCHAR = 0x2000,
};

enum : USHORT {
    VK_BUTTON1 = 0x01,
    VK_BUTTON2 = 0x02,
    VK_BUTTON3 = 0x03,
    VK_BREAK = 0x04,
    VK_BACKSPACE = 0x05,
    VK_TAB = 0x06,
    VK_BACKTAB = 0x07,
    VK_NEWLINE = 0x08,
    VK_SHIFT = 0x09,
    VK_CTRL = 0x0A,
    VK_ALT = 0x0B,
    VK_ALTGRAF = 0x0C,
    VK_PAUSE = 0x0D,
    VK_CAPSLOCK = 0x0E,
    VK_ESC = 0x0F,
    VK_SPACE = 0x10,
    VK_PAGEUP = 0x11,
    VK_PAGEDOWN = 0x12,
    VK_END = 0x13,
    VK_HOME = 0x14,
    VK_LEFT = 0x15,
    VK_UP = 0x16,
    VK_RIGHT = 0x17,
    VK_DOWN = 0x18,
    VK_PRINTSCRN = 0x19,
    VK_INSERT = 0x1A,
    VK_DELETE = 0x1B,
    VK_SCRLLOCK = 0x1C,
    VK_NUMLOCK = 0x1D,
    VK_ENTER = 0x1E,
    VK_SYSRQ = 0x1F,
    VK_F1 = 0x20, VK_F2 = 0x21, VK_F3 = 0x22, VK_F4 = 0x23, VK_F5 = 0x24, VK_F6 = 0x25,
    VK_F7 = 0x26, VK_F8 = 0x27, VK_F9 = 0x28, VK_F10 = 0x29, VK_F11 = 0x2A, VK_F12 = 0x2B,
    VK_MENU = VK_F10,
};

// Hit-test results (low 16 bits of a mouse message's mp2).
enum : USHORT {
    HT_NORMAL = 0,
    HT_TRANSPARENT = 0xFFFF,
    HT_DISCARD = 0xFFFE,
    HT_ERROR = 0xFFFC,
};

// ---------------------------------------------------------------------------------------------
// Presentation parameters.
enum : ULONG {
    PP_FOREGROUNDCOLOR = 1,             // 4 bytes: the RGB value 0x00RRGGBB
    PP_FOREGROUNDCOLORINDEX = 2,        // 4 bytes: a CLR_* index
    PP_BACKGROUNDCOLOR = 3,
    PP_BACKGROUNDCOLORINDEX = 4,
    PP_HILITEFOREGROUNDCOLOR = 5,
    PP_HILITEFOREGROUNDCOLORINDEX = 6,
    PP_HILITEBACKGROUNDCOLOR = 7,
    PP_HILITEBACKGROUNDCOLORINDEX = 8,
    PP_DISABLEDFOREGROUNDCOLOR = 9,
    PP_DISABLEDFOREGROUNDCOLORINDEX = 10,
    PP_DISABLEDBACKGROUNDCOLOR = 11,
    PP_DISABLEDBACKGROUNDCOLORINDEX = 12,
    PP_BORDERCOLOR = 13,
    PP_BORDERCOLORINDEX = 14,
    PP_FONTNAMESIZE = 15,               // "9.WarpSans" with its terminator
    PP_FONTHANDLE = 16,
    PP_ACTIVECOLOR = 18,
    PP_ACTIVECOLORINDEX = 19,
    PP_INACTIVECOLOR = 20,
    PP_INACTIVECOLORINDEX = 21,
    PP_ACTIVETEXTFGNDCOLOR = 22,
    PP_ACTIVETEXTFGNDCOLORINDEX = 23,
    PP_ACTIVETEXTBGNDCOLOR = 24,
    PP_ACTIVETEXTBGNDCOLORINDEX = 25,
    PP_INACTIVETEXTFGNDCOLOR = 26,
    PP_INACTIVETEXTFGNDCOLORINDEX = 27,
    PP_INACTIVETEXTBGNDCOLOR = 28,
    PP_INACTIVETEXTBGNDCOLORINDEX = 29,
    PP_SHADOW = 30,
    PP_USER = 0x8000,
};

// WinQueryPresParam options.
enum : ULONG {
    QPF_NOINHERIT = 0x0001,        // only the window's own value
    QPF_ID1COLORINDEX = 0x0002,    // id1 is an index attribute: return it as an RGB value
    QPF_ID2COLORINDEX = 0x0004,
    QPF_PURERGBCOLOR = 0x0008,
    QPF_VALIDFLAGS = 0x000F,
};

// ---------------------------------------------------------------------------------------------
// Class names of the system's window classes: "#" and the class number.
#ifndef WC_FRAME
inline constexpr const char WC_FRAME[] = "#1";
inline constexpr const char WC_COMBOBOX[] = "#2";
inline constexpr const char WC_BUTTON[] = "#3";
inline constexpr const char WC_MENU[] = "#4";
inline constexpr const char WC_STATIC[] = "#5";
inline constexpr const char WC_ENTRYFIELD[] = "#6";
inline constexpr const char WC_LISTBOX[] = "#7";
inline constexpr const char WC_SCROLLBAR[] = "#8";
inline constexpr const char WC_TITLEBAR[] = "#9";
inline constexpr const char WC_MLE[] = "#10";
inline constexpr const char WC_APPSTAT[] = "#16";
inline constexpr const char WC_KBDSTAT[] = "#17";
inline constexpr const char WC_PECIC[] = "#18";
inline constexpr const char WC_DBE_KKPOPUP[] = "#19";
inline constexpr const char WC_SPINBUTTON[] = "#32";
inline constexpr const char WC_CONTAINER[] = "#37";
inline constexpr const char WC_SLIDER[] = "#38";
inline constexpr const char WC_VALUESET[] = "#39";
inline constexpr const char WC_NOTEBOOK[] = "#40";
#endif

// ---------------------------------------------------------------------------------------------
// Message boxes (WinMessageBox lives with the controls).
enum : ULONG {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_RETRYCANCEL = 0x0002,
    MB_ABORTRETRYIGNORE = 0x0003,
    MB_YESNO = 0x0004,
    MB_YESNOCANCEL = 0x0005,
    MB_CANCEL = 0x0006,
    MB_ENTER = 0x0007,
    MB_ENTERCANCEL = 0x0008,
    MB_NOICON = 0x0000,
    MB_CUANOTIFICATION = 0x0000,
    MB_ICONQUESTION = 0x0010,
    MB_ICONEXCLAMATION = 0x0020,
    MB_CUAWARNING = 0x0020,
    MB_ICONASTERISK = 0x0030,
    MB_ICONHAND = 0x0040,
    MB_CUACRITICAL = 0x0040,
    MB_QUERY = MB_ICONQUESTION,
    MB_WARNING = MB_CUAWARNING,
    MB_INFORMATION = MB_ICONASTERISK,
    MB_CRITICAL = MB_CUACRITICAL,
    MB_ERROR = MB_CRITICAL,
    MB_DEFBUTTON1 = 0x0000,
    MB_DEFBUTTON2 = 0x0100,
    MB_DEFBUTTON3 = 0x0200,
    MB_APPLMODAL = 0x0000,
    MB_SYSTEMMODAL = 0x1000,
    MB_HELP = 0x2000,
    MB_MOVEABLE = 0x4000,
    MB_NONMODAL = 0x8000,
};

enum : ULONG {
    MBID_OK = 1,
    MBID_CANCEL = 2,
    MBID_ABORT = 3,
    MBID_RETRY = 4,
    MBID_IGNORE = 5,
    MBID_YES = 6,
    MBID_NO = 7,
    MBID_HELP = 8,
    MBID_ENTER = 9,
    MBID_ERROR = 0xFFFF,
};

enum : ULONG { DID_OK = 1, DID_CANCEL = 2, DID_ERROR = 0xFFFF };

// ---------------------------------------------------------------------------------------------
// Tracking (WinTrackRect, WM_QUERYTRACKINFO).
enum : ULONG {
    TF_LEFT = 0x0001,
    TF_TOP = 0x0002,
    TF_RIGHT = 0x0004,
    TF_BOTTOM = 0x0008,
    TF_MOVE = 0x000F,
    TF_SETPOINTERPOS = 0x0010,
    TF_GRID = 0x0020,
    TF_STANDARD = 0x0040,
    TF_ALLINBOUNDARY = 0x0080,
    TF_VALIDATETRACKRECT = 0x0100,
    TF_PARTINBOUNDARY = 0x0200,
};

// Task list.
enum : ULONG {
    SWL_INVISIBLE = 0x01,
    SWL_GRAYED = 0x02,
    SWL_VISIBLE = 0x04,
    SWL_NOTJUMPABLE = 0x01,
    SWL_JUMPABLE = 0x02,
};
constexpr ULONG MAXNAMEL = 60;

// Clipboard formats and their storage kinds.
enum : ULONG {
    CF_TEXT = 1,
    CF_BITMAP = 2,
    CF_DSPTEXT = 3,
    CFI_OWNERFREE = 0x0001,
    CFI_OWNERDISPLAY = 0x0002,
    CFI_HANDLE = 0x0200,
    CFI_POINTER = 0x0400,
};

// Window parameter masks (WNDPARAMS::fsStatus).
enum : ULONG {
    WPM_TEXT = 0x0001,
    WPM_CTLDATA = 0x0002,
    WPM_PRESPARAMS = 0x0004,
    WPM_CCHTEXT = 0x0008,
    WPM_CBCTLDATA = 0x0010,
    WPM_CBPRESPARAMS = 0x0020,
};

// WM_WINDOWPOSCHANGED mp2.
enum : ULONG {
    AWP_MINIMIZED = 0x00010000u,
    AWP_MAXIMIZED = 0x00020000u,
    AWP_RESTORED = 0x00040000u,
    AWP_ACTIVATE = 0x00080000u,
    AWP_DEACTIVATE = 0x00100000u,
};

// Error ids reported through WinGetLastError.
enum : ERRORID {
    PMERR_OK = 0,
    PMERR_INVALID_HWND = 0x1001,
    PMERR_INVALID_HMQ = 0x1002,
    PMERR_PARAMETER_OUT_OF_RANGE = 0x1003,
    PMERR_NO_MSG_QUEUE = 0x1004,
    PMERR_NOT_IN_A_PM_SESSION = 0x1005,
    PMERR_MSG_QUEUE_ALREADY_EXISTS = 0x1006,
    PMERR_INVALID_FLAG = 0x1019,
    PMERR_INVALID_PARAMETER = 0x1020,
    PMERR_INVALID_HENUM = 0x1021,
    PMERR_WINDOW_NOT_LOCKED = 0x1022,
    PMERR_INVALID_INTEGER_ATOM = 0x1016,
    PMERR_RESOURCE_NOT_FOUND = 0x100A,
    PMERR_INVALID_STRING_PARM = 0x100B,
    PMERR_CALL_FROM_WRONG_THREAD = 0x100C,
    PMERR_NO_SPACE = 0x100D,
    PMERR_INVALID_CLASS = 0x100E,
    PMERR_TIMER_NOT_FOUND = 0x100F,
    PMERR_SENDER_DIED = 0x1010,
    PMERR_CLIPBOARD_NOT_OPEN = 0x1011,
};

// ---------------------------------------------------------------------------------------------
// Records.
struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;       // milliseconds since the window manager started
    POINTL ptl;       // pointer position on the desktop when the message was posted
    ULONG reserved;
};
typedef QMSG* PQMSG;

struct SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
};
typedef SWP* PSWP;

struct CREATESTRUCT {
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PCSZ pszText;
    PCSZ pszClass;
    HWND hwndParent;
};
typedef CREATESTRUCT* PCREATESTRUCT;

struct CLASSINFO {
    ULONG flClassStyle;
    PFNWP pfnWindowProc;
    ULONG cbWindowData;
};
typedef CLASSINFO* PCLASSINFO;

// Control data of a "#1" window: its frame creation flags.
struct FRAMECDATA {
    USHORT cb;
    ULONG flCreateFlags;
    USHORT hmodResources;
    USHORT idResources;
};
typedef FRAMECDATA* PFRAMECDATA;

// Presentation parameters handed to WinCreateWindow: cb bytes of PARAM records.
struct PARAM {
    ULONG id;
    ULONG cb;
    BYTE ab[1];
};
struct PRESPARAMS {
    ULONG cb;
    PARAM aparam[1];
};
typedef PRESPARAMS* PPRESPARAMS;

struct WNDPARAMS {
    ULONG fsStatus;
    ULONG cchText;
    PSZ pszText;
    ULONG cbPresParams;
    PVOID pPresParams;
    ULONG cbCtlData;
    PVOID pCtlData;
};
typedef WNDPARAMS* PWNDPARAMS;

struct TRACKINFO {
    LONG cxBorder;
    LONG cyBorder;
    LONG cxGrid;
    LONG cyGrid;
    LONG cxKeyboard;
    LONG cyKeyboard;
    RECTL rclTrack;        // in: start rectangle; out: the final one
    RECTL rclBoundary;
    POINTL ptlMinTrackSize;
    POINTL ptlMaxTrackSize;
    ULONG fs;              // TF_*
};
typedef TRACKINFO* PTRACKINFO;

typedef LHANDLE HPROGRAM;
struct SWCNTRL {
    HWND hwnd;
    HWND hwndIcon;
    HPROGRAM hprog;
    PID idProcess;
    ULONG idSession;
    ULONG uchVisibility;   // SWL_VISIBLE, SWL_INVISIBLE, SWL_GRAYED
    ULONG fbJump;          // SWL_JUMPABLE, SWL_NOTJUMPABLE
    CHAR szSwtitle[MAXNAMEL + 4];
    ULONG bProgType;
};
typedef SWCNTRL* PSWCNTRL;

struct SWENTRY {
    HSWITCH hswitch;
    SWCNTRL swctl;
};
struct SWBLOCK {
    ULONG cswentry;
    SWENTRY aswentry[1];
};
typedef SWBLOCK* PSWBLOCK;

struct CONVCONTEXT {
    ULONG cb;
    ULONG fsContext;
    ULONG idCountry;
    ULONG usCodepage;
    ULONG usLangID;
    ULONG usSubLangID;
};
typedef CONVCONTEXT* PCONVCONTEXT;

struct DDEINIT {
    ULONG cb;
    PSZ pszAppName;
    PSZ pszTopic;
    ULONG offConvContext;
};
typedef DDEINIT* PDDEINIT;

struct MQINFO {
    ULONG cb;
    PID pid;
    TID tid;
    ULONG cmsgs;          // posted messages waiting
    PVOID pReserved;
};
typedef MQINFO* PMQINFO;

// ---------------------------------------------------------------------------------------------
// Anchor blocks and queues. Every thread that creates windows, sends messages or runs a
// message loop needs both; posting needs neither.
HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);          // destroys the queue's windows first
HAB WinQueryAnchorBlock(HWND hwnd);
ERRORID WinGetLastError(HAB hab);
BOOL WinQueryQueueInfo(HMQ hmq, PMQINFO pmqi, ULONG cbCopy);
ULONG WinQueryQueueStatus(HWND hwndDesktop);  // non-zero while messages wait for this thread
BOOL WinQueryWindowProcess(HWND hwnd, PID* ppid, TID* ptid);

// Classes.
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData);
BOOL WinQueryClassInfo(HAB hab, PCSZ pszClassName, PCLASSINFO pci);
LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch);

// Windows.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x,
                     LONG y, LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams);
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags,
                        PCSZ pszClientClass, PCSZ pszTitle, ULONG flClientStyle,
                        HMODULE hmod, ULONG idResources, HWND* phwndClient);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
BOOL WinIsChild(HWND hwnd, HWND hwndParent);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
HWND WinWindowFromID(HWND hwndParent, ULONG id);
HWND WinWindowFromPoint(HWND hwnd, PPOINTL pptl, BOOL fChildren);
HWND WinQueryDesktopWindow(HAB hab, HDC hdc);   // HWND_DESKTOP
HWND WinQueryObjectWindow(HWND hwndDesktop);    // HWND_OBJECT
HENUM WinBeginEnumWindows(HWND hwnd);           // children in z-order, top first
HWND WinGetNextWindow(HENUM henum);
BOOL WinEndEnumWindows(HENUM henum);

// Window words, styles and procedures.
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask);
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);  // returns the replaced procedure
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Geometry: PM coordinates, origin bottom left, relative to the parent.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy,
                     ULONG fl);
BOOL WinSetMultWindowPos(HAB hab, PSWP pswp, ULONG cswp);
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinIsWindowVisible(HWND hwnd);             // WS_VISIBLE on the window and every ancestor
BOOL WinIsWindowShowing(HWND hwnd);
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL pptl, LONG cwpt);
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw);
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner);
BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient);

// Text and presentation parameters.
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf,
                        PVOID pbBuf, ULONG fs);  // bytes copied, 0 when absent
BOOL WinRemovePresParam(HWND hwnd, ULONG id);

// Messages.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst,
               ULONG msgFilterLast);           // FALSE for WM_QUIT
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst,
                ULONG msgFilterLast, ULONG fl);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
BOOL WinWaitMsg(HAB hab, ULONG msgFirst, ULONG msgLast);
BOOL WinInSendMsg(HAB hab);                     // TRUE while handling another thread's send
BOOL WinQueryMsgPos(HAB hab, PPOINTL pptl);
ULONG WinQueryMsgTime(HAB hab);

// Timers. With no window the WM_TIMER goes to the queue of the thread that started it.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

// Enabled state, focus, activation, capture, keys and the pointer.
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndNewFocus);
HWND WinQueryFocus(HWND hwndDesktop);
// The keyboard order of a frame's (or dialog's) controls, as Tab and Shift+Tab walk it: its
// descendants in creation order, the frame's own controls left out. A tab item is visible and
// enabled and carries WS_TABSTOP or takes keys itself (buttons, entry fields, lists, combo and
// spin buttons, multi-line entry fields, containers, sliders that are not read-only, scroll
// bars, notebooks); of a group of radio buttons only the checked one. hwnd is the window the
// walk starts from (or a window inside one of the items); the walk wraps at the ends.
enum : ULONG { EDI_FIRSTTABITEM = 0, EDI_LASTTABITEM = 1, EDI_NEXTTABITEM = 2, EDI_PREVTABITEM = 3 };
HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code);
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
HWND WinQueryActiveWindow(HWND hwndDesktop);
BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd);  // hwnd 0 releases
HWND WinQueryCapture(HWND hwndDesktop);
LONG WinGetKeyState(HWND hwndDesktop, LONG vkey);  // 0x8000 down, 0x0001 toggled
LONG WinGetPhysKeyState(HWND hwndDesktop, LONG sc);
BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);
BOOL WinSetPointerPos(HWND hwndDesktop, LONG x, LONG y);
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);
BOOL WinTrackRect(HWND hwnd, HPS hps, PTRACKINFO pti);  // TRUE when ended by a button release

// Painting. The presentation spaces come from the graphics (gpi/gpi.h).
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
BOOL WinInvalidateRegion(HWND hwnd, HRGN hrgn, BOOL fIncludeChildren);
BOOL WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl);
BOOL WinUpdateWindow(HWND hwnd);                  // paints it now if it is invalid
BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable);

// Task list.
HSWITCH WinAddSwitchEntry(const SWCNTRL* pswctl);
ULONG WinChangeSwitchEntry(HSWITCH hsw, const SWCNTRL* pswctl);  // 0 on success
ULONG WinQuerySwitchEntry(HSWITCH hsw, PSWCNTRL pswctl);         // 0 on success
HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid);
ULONG WinRemoveSwitchEntry(HSWITCH hsw);                         // 0 on success
ULONG WinQuerySwitchList(HAB hab, PSWBLOCK pswblk, ULONG usDataLength);  // entry count

// Clipboard. Data is pointer-sized: for CFI_POINTER the address of a block the caller hands
// over (it is copied and the block freed); WinQueryClipbrdData returns the window
// manager's own copy, valid until the clipboard is next emptied.
BOOL WinOpenClipbrd(HAB hab);
BOOL WinCloseClipbrd(HAB hab);
BOOL WinEmptyClipbrd(HAB hab);
BOOL WinSetClipbrdData(HAB hab, ULONG_PTR ulData, ULONG fmt, ULONG rgfFmtInfo);
ULONG_PTR WinQueryClipbrdData(HAB hab, ULONG fmt);
BOOL WinQueryClipbrdFmtInfo(HAB hab, ULONG fmt, PULONG prgfFmtInfo);

// DDE. WinDdeInitiate sends WM_DDE_INITIATE to every top-level and object window; a server
// answers with WinDdeRespond, which sends WM_DDE_INITIATEACK to the client.
BOOL WinDdeInitiate(HWND hwndClient, PCSZ pszAppName, PCSZ pszTopicName, PCONVCONTEXT pcctxt);
MRESULT WinDdeRespond(HWND hwndClient, HWND hwndServer, PCSZ pszAppName, PCSZ pszTopicName,
                      PCONVCONTEXT pcctxt);

// Accelerator tables. WinGetMsg and WinPeekMsg (PM_REMOVE) offer every key message they take
// to its window as WM_TRANSLATEACCEL (mp1 the QMSG); WinDefWindowProc hands it to the parent,
// and a frame translates it with its own table, then with the system's keys (F10 and Alt
// alone for the action bar, Alt+mnemonic for its items). A translated key comes back from
// WinGetMsg as the command it stands for.
typedef LHANDLE HACCEL;
enum : USHORT {
    AF_CHAR = 0x0001,         // key is a character, matched regardless of case
    AF_VIRTUALKEY = 0x0002,   // key is a VK_* code
    AF_SCANCODE = 0x0004,
    AF_SHIFT = 0x0008,
    AF_CONTROL = 0x0010,
    AF_ALT = 0x0020,
    AF_LONEKEY = 0x0040,      // the key pressed and released with no other key between
    AF_SYSCOMMAND = 0x0100,   // cmd goes as WM_SYSCOMMAND
    AF_HELP = 0x0200,         // cmd goes as WM_HELP
};
struct ACCEL {
    USHORT fs;
    USHORT key;
    USHORT cmd;
};
typedef ACCEL* PACCEL;
struct ACCELTABLE {
    USHORT cAccel;
    USHORT codepage;
    ACCEL aaccel[1];          // cAccel entries
};
typedef ACCELTABLE* PACCELTABLE;
HACCEL WinCreateAccelTable(HAB hab, const ACCELTABLE* pAccelTable);
BOOL WinDestroyAccelTable(HACCEL haccel);
// Copies the table into pAccelTable (cbCopyMax bytes at most); the size it needs, 0 on error.
ULONG WinCopyAccelTable(HACCEL haccel, PACCELTABLE pAccelTable, ULONG cbCopyMax);
// hwndFrame 0: the calling thread's queue table, used for frames that have none.
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);
HACCEL WinQueryAccelTable(HAB hab, HWND hwndFrame);
// Rewrites a key message matching an entry into its command for hwnd; TRUE when it did.
BOOL WinTranslateAccel(HAB hab, HWND hwnd, HACCEL haccel, PQMSG pqmsg);

// Message box and the controls' other entry points are declared in pm/controls/controls.h.
