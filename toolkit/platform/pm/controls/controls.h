// The standard control classes of the window manager: their class names, messages, styles,
// notification codes and the records they exchange with their owners. Window messages
// (WM_*), window styles (WS_*), frame ids and text flags (DT_*) come from pm.h and gpi.h.
// Message parameters follow the window manager's packing: 16-bit halves of an MPARAM are
// built with MPFROM2SHORT and read with SHORT1FROMMP / SHORT2FROMMP.
#pragma once
#include "../pm.h"

// ---- Class names --------------------------------------------------------------------------
// The system classes (WC_BUTTON "#3" ...) are named in pm.h.
// The colour wheel, present once the module "WPCONFIG" is loaded.
#define WC_COLORSELECT "ColorSelectClass"

// Registers every class above except the frame and title bar (the window manager's own).
void pm_register_system_controls(HAB hab);
// Loading a module that the system provides built in: "WPCONFIG" registers the colour
// wheel class. Answers whether the name is such a module (case-insensitive).
bool pm_load_builtin_module(const char* name);

// ---- Static texts, group boxes, pictures --------------------------------------------------
enum : ULONG {
    SS_TEXT = 0x0001,
    SS_GROUPBOX = 0x0002,
    SS_ICON = 0x0003,
    SS_BITMAP = 0x0004,
    SS_FGNDRECT = 0x0005,
    SS_HALFTONERECT = 0x0006,
    SS_BKGNDRECT = 0x0007,
    SS_FGNDFRAME = 0x0008,
    SS_HALFTONEFRAME = 0x0009,
    SS_BKGNDFRAME = 0x000A,
    SS_SYSICON = 0x000B,
    SS_AUTOSIZE = 0x0040,
    SS_TYPEMASK = 0x007F,
};
enum : ULONG { SM_SETHANDLE = 0x0100, SM_QUERYHANDLE = 0x0101 };

// ---- Buttons ------------------------------------------------------------------------------
enum : ULONG {
    BS_PUSHBUTTON = 0,
    BS_CHECKBOX = 1,
    BS_AUTOCHECKBOX = 2,
    BS_RADIOBUTTON = 3,
    BS_AUTORADIOBUTTON = 4,
    BS_3STATE = 5,
    BS_AUTO3STATE = 6,
    BS_USERBUTTON = 7,
    BS_PRIMARYSTYLES = 0x000F,
    BS_BITMAP = 0x0040,
    BS_ICON = 0x0080,
    BS_HELP = 0x0100,
    BS_SYSCOMMAND = 0x0200,
    BS_DEFAULT = 0x0400,
    BS_NOPOINTERFOCUS = 0x0800,
    BS_NOBORDER = 0x1000,
    BS_NOCURSORSELECT = 0x2000,
    BS_AUTOSIZE = 0x4000,
};
enum : ULONG {
    BM_CLICK = 0x0120,          // mp1: TRUE for an up-click only
    BM_QUERYCHECKINDEX = 0x0121,  // index of the checked radio button of the group, -1 none
    BM_QUERYHILITE = 0x0122,
    BM_SETHILITE = 0x0123,      // mp1: TRUE drawn pressed; answers the previous state
    BM_QUERYCHECK = 0x0124,     // 0, 1 or 2 (third state)
    BM_SETCHECK = 0x0125,       // mp1: new state; answers the previous one
    BM_SETDEFAULT = 0x0126,     // mp1: TRUE gives default emphasis
    BM_QUERYDEFAULT = 0x0127,
};
enum : USHORT { BN_CLICKED = 1, BN_DBLCLICKED = 3, BN_PAINT = 4 };

// ---- Entry fields -------------------------------------------------------------------------
enum : ULONG {
    ES_LEFT = 0x0000,
    ES_CENTER = 0x0001,
    ES_RIGHT = 0x0002,
    ES_AUTOSCROLL = 0x0004,
    ES_MARGIN = 0x0008,
    ES_AUTOTAB = 0x0010,
    ES_READONLY = 0x0020,
    ES_COMMAND = 0x0040,
    ES_UNREADABLE = 0x0080,
    ES_AUTOSIZE = 0x0200,
};
enum : ULONG {
    EM_QUERYCHANGED = 0x0140,
    EM_QUERYSEL = 0x0141,       // answers MRFROM2SHORT(first, last)
    EM_SETSEL = 0x0142,         // mp1: MPFROM2SHORT(first, last)
    EM_SETTEXTLIMIT = 0x0143,   // mp1: limit in characters
    EM_CUT = 0x0144,
    EM_COPY = 0x0145,
    EM_CLEAR = 0x0146,
    EM_PASTE = 0x0147,
    EM_QUERYFIRSTCHAR = 0x0148,
    EM_SETFIRSTCHAR = 0x0149,
    EM_QUERYREADONLY = 0x014A,
    EM_SETREADONLY = 0x014B,
    EM_SETINSERTMODE = 0x014C,
    EM_QUERYTEXTLIMIT = 0x014D,
};
enum : USHORT {
    EN_CHANGE = 4,
    EN_SCROLL = 5,
    EN_MEMERROR = 6,
    EN_OVERFLOW = 7,
    EN_INSERTMODETOGGLE = 8,
    EN_SETFOCUS = 9,
    EN_KILLFOCUS = 10,
};
constexpr ULONG ENTRYFIELD_DEFAULT_LIMIT = 32;

// ---- List boxes ---------------------------------------------------------------------------
enum : ULONG {
    LS_MULTIPLESEL = 0x0001,
    LS_OWNERDRAW = 0x0002,
    LS_NOADJUSTPOS = 0x0004,
    LS_HORZSCROLL = 0x0008,
    LS_EXTENDEDSEL = 0x0010,
};
enum : ULONG {
    LM_QUERYITEMCOUNT = 0x0160,
    LM_INSERTITEM = 0x0161,     // mp1: index or LIT_END / LIT_SORT*; mp2: text
    LM_SETTOPINDEX = 0x0162,
    LM_DELETEITEM = 0x0163,     // answers the number of items left
    LM_SELECTITEM = 0x0164,     // mp1: index (LIT_NONE: deselect all); mp2: TRUE select
    LM_QUERYSELECTION = 0x0165, // mp1: LIT_FIRST, LIT_CURSOR or the index to search after
    LM_SETITEMTEXT = 0x0166,
    LM_QUERYITEMTEXTLENGTH = 0x0167,
    LM_QUERYITEMTEXT = 0x0168,  // mp1: MPFROM2SHORT(index, buffer size); answers the length
    LM_SETITEMHANDLE = 0x0169,
    LM_QUERYITEMHANDLE = 0x016A,
    LM_SEARCHSTRING = 0x016B,   // mp1: MPFROM2SHORT(LSS_* flags, start or LIT_FIRST)
    LM_SETITEMHEIGHT = 0x016C,
    LM_QUERYTOPINDEX = 0x016D,
    LM_DELETEALL = 0x016E,
};
// Special indexes, as they travel: 16 bits, sign-extended on the way out.
constexpr SHORT LIT_END = -1;
constexpr SHORT LIT_NONE = -1;
constexpr SHORT LIT_MEMERROR = -2;
constexpr SHORT LIT_SORTASCENDING = -2;
constexpr SHORT LIT_ERROR = -3;
constexpr SHORT LIT_SORTDESCENDING = -3;
constexpr SHORT LIT_FIRST = -3;
constexpr SHORT LIT_CURSOR = -4;
enum : USHORT { LSS_SUBSTRING = 0x0001, LSS_PREFIX = 0x0002, LSS_CASESENSITIVE = 0x0004 };
enum : USHORT { LN_SELECT = 1, LN_SETFOCUS = 3, LN_KILLFOCUS = 4, LN_SCROLL = 5, LN_ENTER = 6 };

// ---- Combo boxes --------------------------------------------------------------------------
enum : ULONG { CBS_SIMPLE = 0x0001, CBS_DROPDOWN = 0x0002, CBS_DROPDOWNLIST = 0x0004 };
enum : USHORT { CBID_LIST = 666, CBID_EDIT = 667 };
enum : ULONG { CBM_SHOWLIST = 0x0170, CBM_HILITE = 0x0171, CBM_ISLISTSHOWING = 0x0172 };
enum : USHORT {
    CBN_EFCHANGE = 1,
    CBN_EFSCROLL = 3,
    CBN_MEMERROR = 4,
    CBN_LBSELECT = 5,
    CBN_LBSCROLL = 6,
    CBN_SHOWLIST = 7,
    CBN_ENTER = 8,
};

// ---- Scroll bars --------------------------------------------------------------------------
enum : ULONG { SBS_HORZ = 0, SBS_VERT = 1, SBS_THUMBSIZE = 2, SBS_AUTOTRACK = 4, SBS_AUTOSIZE = 0x2000 };
enum : ULONG {
    SBM_SETSCROLLBAR = 0x01A0,  // mp1: position; mp2: MPFROM2SHORT(first, last)
    SBM_SETPOS = 0x01A1,
    SBM_QUERYPOS = 0x01A2,
    SBM_QUERYRANGE = 0x01A3,    // answers MRFROM2SHORT(first, last)
    SBM_SETTHUMBSIZE = 0x01A6,  // mp1: MPFROM2SHORT(visible, total)
};

// ---- Multi-line entry fields ---------------------------------------------------------------
typedef LONG IPT;
typedef IPT* PIPT;
enum : ULONG {
    MLS_WORDWRAP = 0x0001,
    MLS_BORDER = 0x0002,
    MLS_VSCROLL = 0x0004,
    MLS_HSCROLL = 0x0008,
    MLS_READONLY = 0x0010,
    MLS_IGNORETAB = 0x0020,
    MLS_DISABLEUNDO = 0x0040,
    MLS_LIMITVSCROLL = 0x0080,
};
enum : ULONG {
    MLM_SETTEXTLIMIT = 0x01B0,
    MLM_QUERYTEXTLIMIT = 0x01B1,
    MLM_SETWRAP = 0x01B4,
    MLM_QUERYWRAP = 0x01B5,
    MLM_SETREADONLY = 0x01B8,    // answers the previous state
    MLM_QUERYREADONLY = 0x01B9,
    MLM_QUERYCHANGED = 0x01BA,
    MLM_SETCHANGED = 0x01BB,
    MLM_QUERYLINECOUNT = 0x01BC,
    MLM_CHARFROMLINE = 0x01BD,   // mp1: line (-1 the cursor's); answers its first point
    MLM_LINEFROMCHAR = 0x01BE,
    MLM_QUERYLINELENGTH = 0x01BF,
    MLM_QUERYTEXTLENGTH = 0x01C0,
    MLM_FORMAT = 0x01C1,         // mp1: MLFIE_*
    MLM_SETIMPORTEXPORT = 0x01C2, // mp1: buffer; mp2: its size
    MLM_IMPORT = 0x01C3,         // mp1: PIPT, advanced; mp2: byte count; answers bytes taken
    MLM_EXPORT = 0x01C4,         // mp1: PIPT, advanced; mp2: PULONG count, decreased
    MLM_DELETE = 0x01C6,         // mp1: point; mp2: count; answers characters deleted
    MLM_QUERYFORMATLINELENGTH = 0x01C7,
    MLM_QUERYFORMATTEXTLENGTH = 0x01C8,
    MLM_INSERT = 0x01C9,         // mp1: text, replaces the selection
    MLM_SETSEL = 0x01CA,         // mp1: anchor; mp2: cursor
    MLM_QUERYSEL = 0x01CB,       // mp1: MLFQS_*
    MLM_QUERYSELTEXT = 0x01CC,
    MLM_QUERYUNDO = 0x01CD,
    MLM_UNDO = 0x01CE,
    MLM_RESETUNDO = 0x01CF,
    MLM_QUERYFIRSTCHAR = 0x01D6,
    MLM_SETFIRSTCHAR = 0x01D7,
    MLM_CUT = 0x01D8,
    MLM_COPY = 0x01D9,
    MLM_PASTE = 0x01DA,
    MLM_CLEAR = 0x01DB,
    MLM_SEARCH = 0x01DE,         // mp1: MLFSEARCH_*; mp2: PMLE_SEARCHDATA
    MLM_DISABLEREFRESH = 0x01E0,
    MLM_ENABLEREFRESH = 0x01E1,
};
enum : ULONG { MLFIE_CFTEXT = 0, MLFIE_NOTRANS = 1, MLFIE_WINFMT = 2 };
enum : ULONG { MLFSEARCH_CASESENSITIVE = 0x1, MLFSEARCH_SELECTMATCH = 0x2, MLFSEARCH_CHANGEALL = 0x4 };
enum : ULONG { MLFQS_MINMAXSEL = 0, MLFQS_MINSEL = 1, MLFQS_MAXSEL = 2, MLFQS_ANCHORSEL = 3, MLFQS_CURSORSEL = 4 };
enum : USHORT {
    MLN_OVERFLOW = 3,
    MLN_CHANGE = 7,
    MLN_SETFOCUS = 8,
    MLN_KILLFOCUS = 9,
    MLN_VSCROLL = 10,
    MLN_HSCROLL = 11,
};
struct MLE_SEARCHDATA {
    ULONG cb;
    PCHAR pchFind;
    PCHAR pchReplace;
    SHORT cchFind;
    SHORT cchReplace;
    IPT iptStart;       // where to start; on a match, where it begins
    IPT iptStop;        // -1: the end of the text
    USHORT cchFound;
};
typedef MLE_SEARCHDATA* PMLE_SEARCHDATA;

// ---- Spin buttons -------------------------------------------------------------------------
enum : ULONG {
    SPBS_ALLCHARACTERS = 0x0000,
    SPBS_NUMERICONLY = 0x0001,
    SPBS_READONLY = 0x0002,
    SPBS_JUSTRIGHT = 0x0004,
    SPBS_JUSTCENTER = 0x000C,
    SPBS_MASTER = 0x0010,
    SPBS_SERVANT = 0x0000,
    SPBS_NOBORDER = 0x0020,
    SPBS_PADWITHZEROS = 0x0080,
    SPBS_FASTSPIN = 0x0100,
};
enum : ULONG {
    SPBM_OVERRIDESETLIMITS = 0x0200,
    SPBM_QUERYLIMITS = 0x0201,      // mp1: PLONG upper; mp2: PLONG lower
    SPBM_SETTEXTLIMIT = 0x0202,
    SPBM_SPINUP = 0x0203,           // mp1: steps
    SPBM_SPINDOWN = 0x0204,
    SPBM_QUERYVALUE = 0x0205,       // mp1: PLONG (or buffer); mp2: MPFROM2SHORT(size, SPBQ_*)
    SPBM_SETARRAY = 0x0206,
    SPBM_SETLIMITS = 0x0207,        // mp1: upper; mp2: lower
    SPBM_SETCURRENTVALUE = 0x0208,  // mp1: value
    SPBM_SETMASTER = 0x0209,
};
enum : USHORT { SPBQ_UPDATEIFVALID = 0, SPBQ_ALWAYSUPDATE = 1, SPBQ_DONOTUPDATE = 3 };
enum : USHORT {
    SPBN_UPARROW = 0x020A,
    SPBN_DOWNARROW = 0x020B,
    SPBN_ENDSPIN = 0x020C,
    SPBN_CHANGE = 0x020D,
    SPBN_SETFOCUS = 0x020E,
    SPBN_KILLFOCUS = 0x020F,
};

// ---- Sliders ------------------------------------------------------------------------------
enum : ULONG {
    SLS_HORIZONTAL = 0x0000,
    SLS_VERTICAL = 0x0001,
    SLS_SNAPTOINCREMENT = 0x0008,
    SLS_BUTTONSLEFT = 0x0010,
    SLS_BUTTONSRIGHT = 0x0020,
    SLS_READONLY = 0x0080,
    SLS_RIBBONSTRIP = 0x0100,
    SLS_HOMERIGHT = 0x0200,
    SLS_HOMETOP = 0x0200,
};
enum : ULONG {
    SLM_QUERYSLIDERINFO = 0x0369,   // mp1: MPFROM2SHORT(SMA_* attribute, SMA_* unit)
    SLM_SETSLIDERINFO = 0x036A,     // mp1: as above; mp2: the value
    SLM_SETTICKSIZE = 0x036B,
    SLM_QUERYTICKPOS = 0x036C,
};
// Attribute (low half) and unit (high half) of the slider-info messages. Arm position in
// SMA_RANGEVALUE reads MRFROM2SHORT(pixel offset, shaft length in pixels).
enum : USHORT { SMA_SHAFTDIMENSIONS = 0, SMA_SHAFTPOSITION = 1, SMA_SLIDERARMDIMENSIONS = 2, SMA_SLIDERARMPOSITION = 3 };
enum : USHORT { SMA_RANGEVALUE = 0, SMA_INCREMENTVALUE = 1 };
enum : USHORT { SLN_CHANGE = 1, SLN_SLIDERTRACK = 2, SLN_SETFOCUS = 3, SLN_KILLFOCUS = 4 };
struct SLDCDATA {
    ULONG cbSize;
    USHORT usScale1Increments;
    USHORT usScale1Spacing;
    USHORT usScale2Increments;
    USHORT usScale2Spacing;
};
typedef SLDCDATA* PSLDCDATA;

// ---- Containers ---------------------------------------------------------------------------
enum : ULONG {
    CCS_EXTENDSEL = 0x0001,
    CCS_MULTIPLESEL = 0x0002,
    CCS_SINGLESEL = 0x0004,
    CCS_AUTOPOSITION = 0x0008,
    CCS_VERIFYPOINTERS = 0x0010,
    CCS_READONLY = 0x0020,
    CCS_MINIRECORDCORE = 0x0040,
};
// View and attribute bits of CNRINFO.flWindowAttr.
enum : ULONG {
    CV_TEXT = 0x00000001,
    CV_NAME = 0x00000002,
    CV_ICON = 0x00000004,
    CV_DETAIL = 0x00000008,
    CV_FLOW = 0x00000010,
    CV_MINI = 0x00000020,
    CV_TREE = 0x00000040,
    CA_CONTAINERTITLE = 0x00000200,
    CA_TITLESEPARATOR = 0x00000400,
    CA_DETAILSVIEWTITLES = 0x00000800,
    CA_TREELINE = 0x00400000,
};
// Record emphasis and state, RECORDCORE.flRecordAttr.
enum : ULONG {
    CRA_SELECTED = 0x00000001,
    CRA_TARGET = 0x00000002,
    CRA_CURSORED = 0x00000004,
    CRA_INUSE = 0x00000008,
    CRA_FILTERED = 0x00000010,
    CRA_EXPANDED = 0x00000080,
    CRA_COLLAPSED = 0x00000100,
    CRA_SOURCE = 0x00004000,
};
// Column flags, FIELDINFO.flData and flTitle.
enum : ULONG {
    CFA_LEFT = 0x00000001,
    CFA_RIGHT = 0x00000002,
    CFA_CENTER = 0x00000004,
    CFA_TOP = 0x00000008,
    CFA_VCENTER = 0x00000010,
    CFA_BOTTOM = 0x00000020,
    CFA_INVISIBLE = 0x00000040,
    CFA_BITMAPORICON = 0x00000100,
    CFA_SEPARATOR = 0x00000200,
    CFA_HORZSEPARATOR = 0x00000400,
    CFA_STRING = 0x00000800,
    CFA_OWNER = 0x00001000,
    CFA_DATE = 0x00002000,
    CFA_TIME = 0x00004000,
    CFA_FIREADONLY = 0x00008000,
    CFA_FITITLEREADONLY = 0x00010000,
    CFA_ULONG = 0x00020000,
};
// CMA_*: record positions (passed where a record pointer goes), query relations,
// removal flags and CNRINFO field selectors. Each group is a namespace of its own.
enum : ULONG {
    CMA_TOP = 0x0001,
    CMA_BOTTOM = 0x0002,
    CMA_LEFT = 0x0004,
    CMA_RIGHT = 0x0008,
    CMA_FIRST = 0x0010,
    CMA_LAST = 0x0020,
    CMA_END = 0x0040,
    CMA_PREV = 0x0080,
    CMA_NEXT = 0x0100,
    CMA_HORIZONTAL = 0x0200,
    CMA_VERTICAL = 0x0400,
    CMA_ICON = 0x0800,
    CMA_TEXT = 0x1000,
    CMA_PARTIAL = 0x2000,
    CMA_COMPLETE = 0x4000,
    CMA_PARENT = 0x0001,
    CMA_FIRSTCHILD = 0x0002,
    CMA_LASTCHILD = 0x0004,
    CMA_CNRTITLE = 0x0001,
    CMA_DELTA = 0x0002,
    CMA_FLWINDOWATTR = 0x0004,
    CMA_LINESPACING = 0x0008,
    CMA_PFIELDINFOLAST = 0x0010,
    CMA_PSORTRECORD = 0x0020,
    CMA_PTLORIGIN = 0x0040,
    CMA_SLBITMAPORICON = 0x0080,
    CMA_XVERTSPLITBAR = 0x0100,
    CMA_PFIELDINFOOBJECT = 0x0200,
    CMA_TREEICON = 0x0400,
    CMA_TREEBITMAP = 0x0800,
    CMA_CXTREEINDENT = 0x1000,
    CMA_CXTREELINE = 0x2000,
    CMA_SLTREEBITMAPORICON = 0x4000,
    CMA_ITEMORDER = 0x0001,
    CMA_WINDOW = 0x0002,
    CMA_WORKSPACE = 0x0004,
    CMA_ZORDER = 0x0008,
    CMA_FREE = 0x0001,
    CMA_REPOSITION = 0x0002,
    CMA_INVALIDATE = 0x0010,
    CMA_TEXTCHANGED = 0x0004,
    CMA_ERASE = 0x0008,
    CMA_NOREPOSITION = 0x0020,
};
enum : ULONG {
    CM_ALLOCDETAILFIELDINFO = 0x0330, // mp1: count; answers the chain of new columns
    CM_ALLOCRECORD = 0x0331,          // mp1: extra bytes; mp2: count; answers the chain
    CM_ARRANGE = 0x0332,
    CM_COLLAPSETREE = 0x0334,         // mp1: record (null: all)
    CM_ERASERECORD = 0x0335,
    CM_EXPANDTREE = 0x0336,           // mp1: record (null: all)
    CM_FREEDETAILFIELDINFO = 0x0338,
    CM_FREERECORD = 0x0339,           // mp1: array of records; mp2: count
    CM_INSERTDETAILFIELDINFO = 0x033B, // mp1: first column; mp2: PFIELDINFOINSERT
    CM_INSERTRECORD = 0x033C,         // mp1: first record; mp2: PRECORDINSERT
    CM_INVALIDATEDETAILFIELDINFO = 0x033D,
    CM_INVALIDATERECORD = 0x033E,     // mp1: array of records; mp2: MPFROM2SHORT(count, CMA_*)
    CM_PAINTBACKGROUND = 0x033F,
    CM_QUERYCNRINFO = 0x0340,         // mp1: PCNRINFO; mp2: its size; answers bytes copied
    CM_QUERYDETAILFIELDINFO = 0x0341, // mp1: column; mp2: CMA_FIRST/LAST/NEXT/PREV
    CM_QUERYDRAGIMAGE = 0x0342,
    CM_QUERYRECORD = 0x0343,          // mp1: record; mp2: MPFROM2SHORT(relation, CMA_ITEMORDER)
    CM_QUERYRECORDEMPHASIS = 0x0344,  // mp1: start (CMA_FIRST); mp2: emphasis mask
    CM_QUERYRECORDFROMRECT = 0x0345,
    CM_QUERYRECORDRECT = 0x0346,      // mp1: PRECTL out; mp2: PQUERYRECORDRECT
    CM_QUERYVIEWPORTRECT = 0x0347,    // mp1: PRECTL out; mp2: MPFROM2SHORT(CMA_WINDOW/WORKSPACE, right pane)
    CM_REMOVEDETAILFIELDINFO = 0x0348, // mp1: array of columns; mp2: MPFROM2SHORT(count, CMA_*)
    CM_REMOVERECORD = 0x0349,         // mp1: array of records (null, count 0: all); answers those left, -1 on error
    CM_SCROLLWINDOW = 0x034B,         // mp1: CMA_VERTICAL/HORIZONTAL; mp2: pixels
    CM_SETCNRINFO = 0x034D,           // mp1: PCNRINFO; mp2: CMA_* field selectors
    CM_SETRECORDEMPHASIS = 0x034E,    // mp1: record; mp2: MPFROM2SHORT(on, CRA_*)
    CM_SORTRECORD = 0x034F,
    CM_QUERYRECORDINFO = 0x0353,
};
enum : USHORT {
    CN_SETFOCUS = 100,
    CN_KILLFOCUS = 101,
    CN_SCROLL = 102,
    CN_ENTER = 106,          // mp2: PNOTIFYRECORDENTER
    CN_EMPHASIS = 108,       // mp2: PNOTIFYRECORDEMPHASIS
    CN_COLLAPSETREE = 116,   // mp2: the record
    CN_EXPANDTREE = 117,     // mp2: the record
    CN_CONTEXTMENU = 119,    // mp2: the record under the pointer, or null
};

struct RECORDCORE;
typedef RECORDCORE* PRECORDCORE;
// One record of a container. Its extra bytes follow it directly. The two bitmap fields are
// pointer-wide: callers keep record addresses and their own data in them.
struct RECORDCORE {
    ULONG cb;
    ULONG flRecordAttr;
    POINTL ptlIcon;
    PRECORDCORE preccNextRecord;
    PSZ pszIcon;
    HPOINTER hptrIcon;
    HPOINTER hptrMiniIcon;
    std::uintptr_t hbmBitmap;
    std::uintptr_t hbmMiniBitmap;
    void* pTreeItemDesc;
    PSZ pszText;
    PSZ pszName;
    PSZ pszTree;
};

struct CDATE { UCHAR day; UCHAR month; USHORT year; };
struct CTIME { UCHAR hours; UCHAR minutes; UCHAR seconds; UCHAR ucReserved; };

struct FIELDINFO;
typedef FIELDINFO* PFIELDINFO;
struct FIELDINFO {
    ULONG cb;
    ULONG flData;           // CFA_* type, alignment and separators
    ULONG flTitle;
    PVOID pTitleData;       // the column title (a string)
    PFIELDINFO pNextFieldInfo;
    PVOID pUserData;
    ULONG offStruct;        // byte offset of the value in each record
    ULONG cxWidth;          // 0: as wide as the widest value
};

struct FIELDINFOINSERT {
    ULONG cb;
    PFIELDINFO pFieldInfoOrder;   // CMA_FIRST, CMA_END or the column to insert after
    ULONG fInvalidateFieldInfo;
    ULONG cFieldInfoInsert;
};
typedef FIELDINFOINSERT* PFIELDINFOINSERT;

struct RECORDINSERT {
    ULONG cb;
    PRECORDCORE pRecordOrder;     // CMA_FIRST, CMA_END or the record to insert after
    PRECORDCORE pRecordParent;    // tree parent, null at the top
    ULONG fInvalidateRecord;
    ULONG zOrder;
    ULONG cRecordsInsert;
};
typedef RECORDINSERT* PRECORDINSERT;

struct CNRINFO {
    ULONG cb;
    PVOID pSortRecord;
    PFIELDINFO pFieldInfoLast;    // last column of the left pane of a split details view
    PFIELDINFO pFieldInfoObject;
    PSZ pszCnrTitle;
    ULONG flWindowAttr;
    POINTL ptlOrigin;
    ULONG cDelta;
    ULONG cRecords;
    SIZEL slBitmapOrIcon;
    SIZEL slTreeBitmapOrIcon;
    HBITMAP hbmExpanded;
    HBITMAP hbmCollapsed;
    HPOINTER hptrExpanded;
    HPOINTER hptrCollapsed;
    LONG cyLineSpacing;
    LONG cxTreeIndent;
    LONG cxTreeLine;
    ULONG cFields;
    LONG xVertSplitbar;           // split bar position in pixels
};
typedef CNRINFO* PCNRINFO;

struct QUERYRECORDRECT {
    ULONG cb;
    PRECORDCORE pRecord;
    ULONG fRightSplitWindow;
    ULONG fsExtent;               // CMA_ICON, CMA_TEXT or both
};
typedef QUERYRECORDRECT* PQUERYRECORDRECT;

struct NOTIFYRECORDENTER {
    HWND hwndCnr;
    ULONG fKey;                   // TRUE when Enter, FALSE when a double click
    PRECORDCORE pRecord;
};
typedef NOTIFYRECORDENTER* PNOTIFYRECORDENTER;

struct NOTIFYRECORDEMPHASIS {
    HWND hwndCnr;
    PRECORDCORE pRecord;
    ULONG fEmphasisMask;
};
typedef NOTIFYRECORDEMPHASIS* PNOTIFYRECORDEMPHASIS;

// ---- Notebooks ----------------------------------------------------------------------------
enum : ULONG {
    BKS_BACKPAGESBR = 0x0001,
    BKS_MAJORTABRIGHT = 0x0010,
    BKS_MAJORTABLEFT = 0x0020,
    BKS_MAJORTABTOP = 0x0040,
    BKS_MAJORTABBOTTOM = 0x0080,
    BKS_ROUNDEDTABS = 0x0100,
    BKS_TABBEDDIALOG = 0x0800,
    BKS_STATUSTEXTRIGHT = 0x1000,
    BKS_STATUSTEXTCENTER = 0x2000,
};
enum : ULONG {
    BKM_CALCPAGERECT = 0x0453,        // mp1: PRECTL, converted in place; mp2: TRUE window to page
    BKM_DELETEPAGE = 0x0454,           // mp1: page; mp2: BKA_SINGLE / BKA_ALL
    BKM_INSERTPAGE = 0x0455,           // mp1: reference page; mp2: MPFROM2SHORT(style, order)
    BKM_INVALIDATETABS = 0x0456,
    BKM_TURNTOPAGE = 0x0457,
    BKM_QUERYPAGECOUNT = 0x0458,
    BKM_QUERYPAGEID = 0x0459,          // mp1: page; mp2: MPFROM2SHORT(order, BKA_MAJOR or 0)
    BKM_QUERYPAGEDATA = 0x045A,
    BKM_QUERYPAGEWINDOWHWND = 0x045B,
    BKM_QUERYTABTEXT = 0x045D,
    BKM_SETDIMENSIONS = 0x045E,        // mp1: MPFROM2SHORT(width, height); mp2: BKA_MAJORTAB ...
    BKM_SETPAGEDATA = 0x045F,
    BKM_SETPAGEWINDOWHWND = 0x0460,    // mp1: page; mp2: window
    BKM_SETSTATUSLINETEXT = 0x0461,    // mp1: page; mp2: text
    BKM_SETTABTEXT = 0x0463,           // mp1: page; mp2: text
    BKM_QUERYSTATUSLINETEXT = 0x0465,
};
enum : USHORT {
    BKA_LAST = 0x0002,
    BKA_FIRST = 0x0004,
    BKA_NEXT = 0x0008,
    BKA_PREV = 0x0010,
    BKA_TOP = 0x0020,
    BKA_MAJOR = 0x0040,
    BKA_MINOR = 0x0080,
    BKA_STATUSTEXTON = 0x0001,
    BKA_AUTOPAGESIZE = 0x0100,
    BKA_SINGLE = 0x0001,
    BKA_TAB = 0x0002,
    BKA_ALL = 0x0004,
    BKA_MAJORTAB = 0x0001,
    BKA_MINORTAB = 0x0002,
    BKA_PAGEBUTTON = 0x0100,
};
enum : USHORT {
    BKN_PAGESELECTED = 130,        // mp2: PPAGESELECTNOTIFY
    BKN_PAGESELECTEDPENDING = 131, // mp2: PPAGESELECTNOTIFY; set ulPageIdNew 0 to refuse
    BKN_PAGEDELETED = 132,
    BKN_NEWPAGESIZE = 133,
};
struct PAGESELECTNOTIFY {
    HWND hwndBook;
    ULONG ulPageIdCur;
    ULONG ulPageIdNew;
};
typedef PAGESELECTNOTIFY* PPAGESELECTNOTIFY;

// ---- Menus --------------------------------------------------------------------------------
enum : ULONG { MS_ACTIONBAR = 0x0001, MS_TITLEBUTTON = 0x0002, MS_VERTICALFLIP = 0x0004 };
enum : USHORT {
    MIS_TEXT = 0x0001,
    MIS_BITMAP = 0x0002,
    MIS_SEPARATOR = 0x0004,
    MIS_SUBMENU = 0x0010,
    MIS_SYSCOMMAND = 0x0040,
    MIS_HELP = 0x0080,
    MIS_STATIC = 0x0100,
    MIS_BREAK = 0x0400,
};
enum : USHORT {
    MIA_NODISMISS = 0x0020,
    MIA_FRAMED = 0x1000,
    MIA_CHECKED = 0x2000,
    MIA_DISABLED = 0x4000,
    MIA_HILITED = 0x8000,
};
constexpr SHORT MIT_END = -1;
constexpr SHORT MIT_NONE = -1;
constexpr SHORT MIT_MEMERROR = -1;
constexpr SHORT MIT_ERROR = -1;
constexpr SHORT MIT_FIRST = -2;
constexpr SHORT MIT_LAST = -3;
enum : ULONG {
    MM_INSERTITEM = 0x0180,        // mp1: PMENUITEM; mp2: text; answers the position or MIT_ERROR
    MM_DELETEITEM = 0x0181,        // mp1: MPFROM2SHORT(id, search submenus)
    MM_QUERYITEM = 0x0182,         // mp1: MPFROM2SHORT(id, search submenus); mp2: PMENUITEM out
    MM_SETITEM = 0x0183,
    MM_QUERYITEMCOUNT = 0x0184,
    MM_STARTMENUMODE = 0x0185,
    MM_ENDMENUMODE = 0x0186,
    MM_REMOVEITEM = 0x0188,
    MM_SELECTITEM = 0x0189,
    MM_QUERYSELITEMID = 0x018A,
    MM_QUERYITEMTEXT = 0x018B,     // mp1: MPFROM2SHORT(id, buffer size); mp2: buffer
    MM_QUERYITEMTEXTLENGTH = 0x018C,
    MM_SETITEMHANDLE = 0x018D,
    MM_SETITEMTEXT = 0x018E,       // mp1: id; mp2: text
    MM_ITEMPOSITIONFROMID = 0x018F,
    MM_ITEMIDFROMPOSITION = 0x0190,
    MM_QUERYITEMATTR = 0x0191,     // mp1: MPFROM2SHORT(id, search submenus); mp2: mask
    MM_SETITEMATTR = 0x0192,       // mp1: MPFROM2SHORT(id, search submenus); mp2: MPFROM2SHORT(mask, data)
    MM_ISITEMVALID = 0x0193,
    MM_QUERYITEMRECT = 0x0194,
};
struct MENUITEM {
    SHORT iPosition;       // MIT_END to append
    USHORT afStyle;        // MIS_*
    USHORT afAttribute;    // MIA_*
    USHORT id;
    HWND hwndSubMenu;
    std::uintptr_t hItem;
};
typedef MENUITEM* PMENUITEM;
enum : ULONG {
    PU_POSITIONONITEM = 0x0001,
    PU_HCONSTRAIN = 0x0002,
    PU_VCONSTRAIN = 0x0004,
    PU_NONE = 0x0000,
    PU_MOUSEBUTTON1DOWN = 0x0008,
    PU_MOUSEBUTTON2DOWN = 0x0010,
    PU_MOUSEBUTTON3DOWN = 0x0018,
    PU_SELECTITEM = 0x0020,
    PU_MOUSEBUTTON1 = 0x0040,
    PU_MOUSEBUTTON2 = 0x0080,
    PU_MOUSEBUTTON3 = 0x0100,
    PU_KEYBOARD = 0x0200,
};
// Shows a popup menu at (x, y) of hwndParent's coordinates, owned by hwndOwner; returns at
// once. The choice reaches the owner as WM_COMMAND, the end of the menu as WM_MENUEND.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs);

// ---- Message boxes ------------------------------------------------------------------------
// MB_* styles and MBID_* answers are named in pm.h.
// Modal on the calling thread (which must have a message queue); answers MBID_*.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszTitle, ULONG idWindow, ULONG flStyle);

// ---- File dialog --------------------------------------------------------------------------
enum : ULONG {
    FDS_CENTER = 0x00000001,
    FDS_CUSTOM = 0x00000002,
    FDS_FILTERUNION = 0x00000004,
    FDS_HELPBUTTON = 0x00000008,
    FDS_APPLYBUTTON = 0x00000010,
    FDS_PRELOAD_VOLINFO = 0x00000020,
    FDS_MODELESS = 0x00000040,
    FDS_INCLUDE_EAS = 0x00000080,
    FDS_OPEN_DIALOG = 0x00000100,
    FDS_SAVEAS_DIALOG = 0x00000200,
    FDS_MULTIPLESEL = 0x00000400,
    FDS_ENABLEFILELB = 0x00000800,
};
constexpr ULONG CCHMAXPATH = 260;
struct FILEDLG {
    ULONG cbSize;
    ULONG fl;                 // FDS_*
    ULONG ulUser;
    LONG lReturn;             // DID_OK or DID_CANCEL once the dialog ends
    LONG lSRC;                // 0, or why the dialog could not be shown
    PSZ pszTitle;
    PSZ pszOKButton;
    PFNWP pfnDlgProc;
    PSZ pszIType;
    PSZ* papszITypeList;
    PSZ pszIDrive;
    PSZ* papszIDriveList;
    HMODULE hMod;
    CHAR szFullFile[CCHMAXPATH];  // in: start directory and filter; out: the chosen name
    PSZ* papszFQFilename;
    ULONG ulFQFCount;
    USHORT usDlgId;
    SHORT x;
    SHORT y;
    SHORT sEAType;
};
typedef FILEDLG* PFILEDLG;
// Modal; answers the dialog's window handle (non-zero) when it was shown, 0 when it could not be.
HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild);
MRESULT WinDefFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
enum : USHORT { FDS_ERR_DEALLOCATE_MEMORY = 1, FDS_ERR_INVALID_DIALOG = 3, FDS_ERR_NO_PARENT = 5 };

// ---- Colour wheel -------------------------------------------------------------------------
// Set the colour (mp1: 0x00RRGGBB); the newer and the older form of the message.
enum : ULONG { CSM_SETRGB = 0x0602, CSM_SETRGB_OLD = 0x1384 };
// Sent to the owner when the user changes the colour (mp1: 0x00RRGGBB).
enum : ULONG { CSN_RGBCHANGED = 0x0601, CSN_RGBCHANGED_OLD = 0x130C };
enum : ULONG { CSM_QUERYRGB = 0x0603 };
