// The standard control classes of the window manager: their class names, messages, styles,
// notification codes and the records they exchange with their owners. Window messages
// (WM_*), window styles (WS_*), frame ids and text flags (DT_*) come from pm.h and gpi.h.
// Message parameters follow the window manager's packing: 16-bit halves of an MPARAM are
// built with MPFROM2SHORT and read with SHORT1FROMMP / SHORT2FROMMP.
#pragma once
#include "toolkit/platform/pm/pm.h"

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
constexpr ULONG SS_TEXT = 0x0001;
constexpr ULONG SS_GROUPBOX = 0x0002;
constexpr ULONG SS_ICON = 0x0003;
constexpr ULONG SS_BITMAP = 0x0004;
constexpr ULONG SS_FGNDRECT = 0x0005;
constexpr ULONG SS_HALFTONERECT = 0x0006;
constexpr ULONG SS_BKGNDRECT = 0x0007;
constexpr ULONG SS_FGNDFRAME = 0x0008;
constexpr ULONG SS_HALFTONEFRAME = 0x0009;
constexpr ULONG SS_BKGNDFRAME = 0x000A;
constexpr ULONG SS_SYSICON = 0x000B;
constexpr ULONG SS_AUTOSIZE = 0x0040;
constexpr ULONG SS_TYPEMASK = 0x007F;
constexpr ULONG SM_SETHANDLE = 0x0100;
constexpr ULONG SM_QUERYHANDLE = 0x0101;

// ---- Buttons ------------------------------------------------------------------------------
constexpr ULONG BS_PUSHBUTTON = 0;
constexpr ULONG BS_CHECKBOX = 1;
constexpr ULONG BS_AUTOCHECKBOX = 2;
constexpr ULONG BS_RADIOBUTTON = 3;
constexpr ULONG BS_AUTORADIOBUTTON = 4;
constexpr ULONG BS_3STATE = 5;
constexpr ULONG BS_AUTO3STATE = 6;
constexpr ULONG BS_USERBUTTON = 7;
constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
constexpr ULONG BS_BITMAP = 0x0040;
constexpr ULONG BS_ICON = 0x0080;
constexpr ULONG BS_HELP = 0x0100;
constexpr ULONG BS_SYSCOMMAND = 0x0200;
constexpr ULONG BS_DEFAULT = 0x0400;
constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;
constexpr ULONG BS_NOBORDER = 0x1000;
constexpr ULONG BS_NOCURSORSELECT = 0x2000;
constexpr ULONG BS_AUTOSIZE = 0x4000;
constexpr ULONG BM_CLICK = 0x0120; // mp1: TRUE for an up-click only
constexpr ULONG BM_QUERYCHECKINDEX = 0x0121; // index of the checked radio button of the group, -1 none
constexpr ULONG BM_QUERYHILITE = 0x0122;
constexpr ULONG BM_SETHILITE = 0x0123; // mp1: TRUE drawn pressed; answers the previous state
constexpr ULONG BM_QUERYCHECK = 0x0124; // 0, 1 or 2 (third state)
constexpr ULONG BM_SETCHECK = 0x0125; // mp1: new state; answers the previous one
constexpr ULONG BM_SETDEFAULT = 0x0126; // mp1: TRUE gives default emphasis
constexpr ULONG BM_QUERYDEFAULT = 0x0127;
// The default push button of a frame (BS_DEFAULT or BM_SETDEFAULT), visible and enabled, that
// Enter presses while the focus is on no push button; 0 when the frame has none.
HWND pm_default_button(HWND frame);
constexpr USHORT BN_CLICKED = 1;
constexpr USHORT BN_DBLCLICKED = 3;
constexpr USHORT BN_PAINT = 4;

// ---- Entry fields -------------------------------------------------------------------------
constexpr ULONG ES_LEFT = 0x0000;
constexpr ULONG ES_CENTER = 0x0001;
constexpr ULONG ES_RIGHT = 0x0002;
constexpr ULONG ES_AUTOSCROLL = 0x0004;
constexpr ULONG ES_MARGIN = 0x0008;
constexpr ULONG ES_AUTOTAB = 0x0010;
constexpr ULONG ES_READONLY = 0x0020;
constexpr ULONG ES_COMMAND = 0x0040;
constexpr ULONG ES_UNREADABLE = 0x0080;
constexpr ULONG ES_AUTOSIZE = 0x0200;
constexpr ULONG EM_QUERYCHANGED = 0x0140;
constexpr ULONG EM_QUERYSEL = 0x0141; // answers MRFROM2SHORT(first, last)
constexpr ULONG EM_SETSEL = 0x0142; // mp1: MPFROM2SHORT(first, last)
constexpr ULONG EM_SETTEXTLIMIT = 0x0143; // mp1: limit in characters
constexpr ULONG EM_CUT = 0x0144;
constexpr ULONG EM_COPY = 0x0145;
constexpr ULONG EM_CLEAR = 0x0146;
constexpr ULONG EM_PASTE = 0x0147;
constexpr ULONG EM_QUERYFIRSTCHAR = 0x0148;
constexpr ULONG EM_SETFIRSTCHAR = 0x0149;
constexpr ULONG EM_QUERYREADONLY = 0x014A;
constexpr ULONG EM_SETREADONLY = 0x014B;
constexpr ULONG EM_SETINSERTMODE = 0x014C;
constexpr ULONG EM_QUERYTEXTLIMIT = 0x014D;
constexpr USHORT EN_CHANGE = 4;
constexpr USHORT EN_SCROLL = 5;
constexpr USHORT EN_MEMERROR = 6;
constexpr USHORT EN_OVERFLOW = 7;
constexpr USHORT EN_INSERTMODETOGGLE = 8;
constexpr USHORT EN_SETFOCUS = 9;
constexpr USHORT EN_KILLFOCUS = 10;
constexpr ULONG ENTRYFIELD_DEFAULT_LIMIT = 32;
// Control data of an entry field (optional).
struct ENTRYFDATA {
    USHORT cb;
    USHORT cchEditLimit;
    USHORT ichMinSel;
    USHORT ichMaxSel;
};
typedef ENTRYFDATA* PENTRYFDATA;

// ---- List boxes ---------------------------------------------------------------------------
constexpr ULONG LS_MULTIPLESEL = 0x0001;
constexpr ULONG LS_OWNERDRAW = 0x0002;
constexpr ULONG LS_NOADJUSTPOS = 0x0004;
constexpr ULONG LS_HORZSCROLL = 0x0008;
constexpr ULONG LS_EXTENDEDSEL = 0x0010;
constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
constexpr ULONG LM_INSERTITEM = 0x0161; // mp1: index or LIT_END / LIT_SORT*; mp2: text
constexpr ULONG LM_SETTOPINDEX = 0x0162;
constexpr ULONG LM_DELETEITEM = 0x0163; // answers the number of items left
constexpr ULONG LM_SELECTITEM = 0x0164; // mp1: index (LIT_NONE: deselect all); mp2: TRUE select
constexpr ULONG LM_QUERYSELECTION = 0x0165; // mp1: LIT_FIRST, LIT_CURSOR or the index to search after
constexpr ULONG LM_SETITEMTEXT = 0x0166;
constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;
constexpr ULONG LM_QUERYITEMTEXT = 0x0168; // mp1: MPFROM2SHORT(index, buffer size); answers the length
constexpr ULONG LM_SETITEMHANDLE = 0x0169;
constexpr ULONG LM_QUERYITEMHANDLE = 0x016A;
constexpr ULONG LM_SEARCHSTRING = 0x016B; // mp1: MPFROM2SHORT(LSS_* flags, start or LIT_FIRST)
constexpr ULONG LM_SETITEMHEIGHT = 0x016C;
constexpr ULONG LM_QUERYTOPINDEX = 0x016D;
constexpr ULONG LM_DELETEALL = 0x016E;
// Special indexes, as they travel: 16 bits, sign-extended on the way out.
constexpr SHORT LIT_END = -1;
constexpr SHORT LIT_NONE = -1;
constexpr SHORT LIT_MEMERROR = -2;
constexpr SHORT LIT_SORTASCENDING = -2;
constexpr SHORT LIT_ERROR = -3;
constexpr SHORT LIT_SORTDESCENDING = -3;
constexpr SHORT LIT_FIRST = -3;
constexpr SHORT LIT_CURSOR = -4;
constexpr USHORT LSS_SUBSTRING = 0x0001;
constexpr USHORT LSS_PREFIX = 0x0002;
constexpr USHORT LSS_CASESENSITIVE = 0x0004;
constexpr USHORT LN_SELECT = 1;
constexpr USHORT LN_SETFOCUS = 3;
constexpr USHORT LN_KILLFOCUS = 4;
constexpr USHORT LN_SCROLL = 5;
constexpr USHORT LN_ENTER = 6;

// ---- Combo boxes --------------------------------------------------------------------------
constexpr ULONG CBS_SIMPLE = 0x0001;
constexpr ULONG CBS_DROPDOWN = 0x0002;
constexpr ULONG CBS_DROPDOWNLIST = 0x0004;
constexpr USHORT CBID_LIST = 666;
constexpr USHORT CBID_EDIT = 667;
constexpr ULONG CBM_SHOWLIST = 0x0170;
constexpr ULONG CBM_HILITE = 0x0171;
constexpr ULONG CBM_ISLISTSHOWING = 0x0172;
constexpr USHORT CBN_EFCHANGE = 1;
constexpr USHORT CBN_EFSCROLL = 3;
constexpr USHORT CBN_MEMERROR = 4;
constexpr USHORT CBN_LBSELECT = 5;
constexpr USHORT CBN_LBSCROLL = 6;
constexpr USHORT CBN_SHOWLIST = 7;
constexpr USHORT CBN_ENTER = 8;

// ---- Scroll bars --------------------------------------------------------------------------
constexpr ULONG SBS_HORZ = 0;
constexpr ULONG SBS_VERT = 1;
constexpr ULONG SBS_THUMBSIZE = 2;
constexpr ULONG SBS_AUTOTRACK = 4;
constexpr ULONG SBS_AUTOSIZE = 0x2000;
constexpr ULONG SBM_SETSCROLLBAR = 0x01A0; // mp1: position; mp2: MPFROM2SHORT(first, last)
constexpr ULONG SBM_SETPOS = 0x01A1;
constexpr ULONG SBM_QUERYPOS = 0x01A2;
constexpr ULONG SBM_QUERYRANGE = 0x01A3; // answers MRFROM2SHORT(first, last)
constexpr ULONG SBM_SETTHUMBSIZE = 0x01A6; // mp1: MPFROM2SHORT(visible, total)

// ---- Multi-line entry fields ---------------------------------------------------------------
typedef LONG IPT;
typedef IPT* PIPT;
constexpr ULONG MLS_WORDWRAP = 0x0001;
constexpr ULONG MLS_BORDER = 0x0002;
constexpr ULONG MLS_VSCROLL = 0x0004;
constexpr ULONG MLS_HSCROLL = 0x0008;
constexpr ULONG MLS_READONLY = 0x0010;
constexpr ULONG MLS_IGNORETAB = 0x0020;
constexpr ULONG MLS_DISABLEUNDO = 0x0040;
constexpr ULONG MLS_LIMITVSCROLL = 0x0080;
constexpr ULONG MLM_SETTEXTLIMIT = 0x01B0;
constexpr ULONG MLM_QUERYTEXTLIMIT = 0x01B1;
constexpr ULONG MLM_SETWRAP = 0x01B4;
constexpr ULONG MLM_QUERYWRAP = 0x01B5;
constexpr ULONG MLM_SETREADONLY = 0x01B8; // answers the previous state
constexpr ULONG MLM_QUERYREADONLY = 0x01B9;
constexpr ULONG MLM_QUERYCHANGED = 0x01BA;
constexpr ULONG MLM_SETCHANGED = 0x01BB;
constexpr ULONG MLM_QUERYLINECOUNT = 0x01BC;
constexpr ULONG MLM_CHARFROMLINE = 0x01BD; // mp1: line (-1 the cursor's); answers its first point
constexpr ULONG MLM_LINEFROMCHAR = 0x01BE;
constexpr ULONG MLM_QUERYLINELENGTH = 0x01BF;
constexpr ULONG MLM_QUERYTEXTLENGTH = 0x01C0;
constexpr ULONG MLM_FORMAT = 0x01C1; // mp1: MLFIE_*
constexpr ULONG MLM_SETIMPORTEXPORT = 0x01C2; // mp1: buffer; mp2: its size
constexpr ULONG MLM_IMPORT = 0x01C3; // mp1: PIPT, advanced; mp2: byte count; answers bytes taken
constexpr ULONG MLM_EXPORT = 0x01C4; // mp1: PIPT, advanced; mp2: PULONG count, decreased
constexpr ULONG MLM_DELETE = 0x01C6; // mp1: point; mp2: count; answers characters deleted
constexpr ULONG MLM_QUERYFORMATLINELENGTH = 0x01C7;
constexpr ULONG MLM_QUERYFORMATTEXTLENGTH = 0x01C8;
constexpr ULONG MLM_INSERT = 0x01C9; // mp1: text, replaces the selection
constexpr ULONG MLM_SETSEL = 0x01CA; // mp1: anchor; mp2: cursor
constexpr ULONG MLM_QUERYSEL = 0x01CB; // mp1: MLFQS_*
constexpr ULONG MLM_QUERYSELTEXT = 0x01CC;
constexpr ULONG MLM_QUERYUNDO = 0x01CD;
constexpr ULONG MLM_UNDO = 0x01CE;
constexpr ULONG MLM_RESETUNDO = 0x01CF;
constexpr ULONG MLM_QUERYFIRSTCHAR = 0x01D6;
constexpr ULONG MLM_SETFIRSTCHAR = 0x01D7;
constexpr ULONG MLM_CUT = 0x01D8;
constexpr ULONG MLM_COPY = 0x01D9;
constexpr ULONG MLM_PASTE = 0x01DA;
constexpr ULONG MLM_CLEAR = 0x01DB;
constexpr ULONG MLM_SEARCH = 0x01DE; // mp1: MLFSEARCH_*; mp2: PMLE_SEARCHDATA
constexpr ULONG MLM_DISABLEREFRESH = 0x01E0;
constexpr ULONG MLM_ENABLEREFRESH = 0x01E1;
constexpr ULONG MLFIE_CFTEXT = 0;
constexpr ULONG MLFIE_NOTRANS = 1;
constexpr ULONG MLFIE_WINFMT = 2;
constexpr ULONG MLFSEARCH_CASESENSITIVE = 0x1;
constexpr ULONG MLFSEARCH_SELECTMATCH = 0x2;
constexpr ULONG MLFSEARCH_CHANGEALL = 0x4;
constexpr ULONG MLFQS_MINMAXSEL = 0;
constexpr ULONG MLFQS_MINSEL = 1;
constexpr ULONG MLFQS_MAXSEL = 2;
constexpr ULONG MLFQS_ANCHORSEL = 3;
constexpr ULONG MLFQS_CURSORSEL = 4;
constexpr USHORT MLN_OVERFLOW = 3;
constexpr USHORT MLN_CHANGE = 7;
constexpr USHORT MLN_SETFOCUS = 8;
constexpr USHORT MLN_KILLFOCUS = 9;
constexpr USHORT MLN_VSCROLL = 10;
constexpr USHORT MLN_HSCROLL = 11;
struct MLE_SEARCHDATA {
    ULONG cb;
    PCSZ pchFind;
    PCSZ pchReplace;
    SHORT cchFind;
    SHORT cchReplace;
    IPT iptStart;       // where to start; on a match, where it begins
    IPT iptStop;        // -1: the end of the text
    USHORT cchFound;
};
typedef MLE_SEARCHDATA* PMLE_SEARCHDATA;

// ---- Spin buttons -------------------------------------------------------------------------
constexpr ULONG SPBS_ALLCHARACTERS = 0x0000;
constexpr ULONG SPBS_NUMERICONLY = 0x0001;
constexpr ULONG SPBS_READONLY = 0x0002;
constexpr ULONG SPBS_JUSTRIGHT = 0x0004;
constexpr ULONG SPBS_JUSTCENTER = 0x000C;
constexpr ULONG SPBS_MASTER = 0x0010;
constexpr ULONG SPBS_SERVANT = 0x0000;
constexpr ULONG SPBS_NOBORDER = 0x0020;
constexpr ULONG SPBS_PADWITHZEROS = 0x0080;
constexpr ULONG SPBS_FASTSPIN = 0x0100;
constexpr ULONG SPBM_OVERRIDESETLIMITS = 0x0200;
constexpr ULONG SPBM_QUERYLIMITS = 0x0201; // mp1: PLONG upper; mp2: PLONG lower
constexpr ULONG SPBM_SETTEXTLIMIT = 0x0202;
constexpr ULONG SPBM_SPINUP = 0x0203; // mp1: steps
constexpr ULONG SPBM_SPINDOWN = 0x0204;
constexpr ULONG SPBM_QUERYVALUE = 0x0205; // mp1: PLONG (or buffer); mp2: MPFROM2SHORT(size, SPBQ_*)
constexpr ULONG SPBM_SETARRAY = 0x0206;
constexpr ULONG SPBM_SETLIMITS = 0x0207; // mp1: upper; mp2: lower
constexpr ULONG SPBM_SETCURRENTVALUE = 0x0208; // mp1: value
constexpr ULONG SPBM_SETMASTER = 0x0209;
constexpr USHORT SPBQ_UPDATEIFVALID = 0;
constexpr USHORT SPBQ_ALWAYSUPDATE = 1;
constexpr USHORT SPBQ_DONOTUPDATE = 3;
constexpr USHORT SPBN_UPARROW = 0x020A;
constexpr USHORT SPBN_DOWNARROW = 0x020B;
constexpr USHORT SPBN_ENDSPIN = 0x020C;
constexpr USHORT SPBN_CHANGE = 0x020D;
constexpr USHORT SPBN_SETFOCUS = 0x020E;
constexpr USHORT SPBN_KILLFOCUS = 0x020F;

// ---- Sliders ------------------------------------------------------------------------------
constexpr ULONG SLS_HORIZONTAL = 0x0000;
constexpr ULONG SLS_VERTICAL = 0x0001;
constexpr ULONG SLS_SNAPTOINCREMENT = 0x0008;
constexpr ULONG SLS_BUTTONSLEFT = 0x0010;
constexpr ULONG SLS_BUTTONSRIGHT = 0x0020;
constexpr ULONG SLS_READONLY = 0x0080;
constexpr ULONG SLS_RIBBONSTRIP = 0x0100;
constexpr ULONG SLS_HOMERIGHT = 0x0200;
constexpr ULONG SLS_HOMETOP = 0x0200;
constexpr ULONG SLM_QUERYSLIDERINFO = 0x0369; // mp1: MPFROM2SHORT(SMA_* attribute, SMA_* unit)
constexpr ULONG SLM_SETSLIDERINFO = 0x036A; // mp1: as above; mp2: the value
constexpr ULONG SLM_SETTICKSIZE = 0x036B;
constexpr ULONG SLM_QUERYTICKPOS = 0x036C;
// Attribute (low half) and unit (high half) of the slider-info messages. Arm position in
// SMA_RANGEVALUE reads MRFROM2SHORT(pixel offset, shaft length in pixels).
constexpr USHORT SMA_SHAFTDIMENSIONS = 0;
constexpr USHORT SMA_SHAFTPOSITION = 1;
constexpr USHORT SMA_SLIDERARMDIMENSIONS = 2;
constexpr USHORT SMA_SLIDERARMPOSITION = 3;
constexpr USHORT SMA_RANGEVALUE = 0;
constexpr USHORT SMA_INCREMENTVALUE = 1;
constexpr USHORT SLN_CHANGE = 1;
constexpr USHORT SLN_SLIDERTRACK = 2;
constexpr USHORT SLN_SETFOCUS = 3;
constexpr USHORT SLN_KILLFOCUS = 4;
struct SLDCDATA {
    ULONG cbSize;
    USHORT usScale1Increments;
    USHORT usScale1Spacing;
    USHORT usScale2Increments;
    USHORT usScale2Spacing;
};
typedef SLDCDATA* PSLDCDATA;

// ---- Containers ---------------------------------------------------------------------------
constexpr ULONG CCS_EXTENDSEL = 0x0001;
constexpr ULONG CCS_MULTIPLESEL = 0x0002;
constexpr ULONG CCS_SINGLESEL = 0x0004;
constexpr ULONG CCS_AUTOPOSITION = 0x0008;
constexpr ULONG CCS_VERIFYPOINTERS = 0x0010;
constexpr ULONG CCS_READONLY = 0x0020;
constexpr ULONG CCS_MINIRECORDCORE = 0x0040;
// View and attribute bits of CNRINFO.flWindowAttr.
constexpr ULONG CV_TEXT = 0x00000001;
constexpr ULONG CV_NAME = 0x00000002;
constexpr ULONG CV_ICON = 0x00000004;
constexpr ULONG CV_DETAIL = 0x00000008;
constexpr ULONG CV_FLOW = 0x00000010;
constexpr ULONG CV_MINI = 0x00000020;
constexpr ULONG CV_TREE = 0x00000040;
constexpr ULONG CA_CONTAINERTITLE = 0x00000200;
constexpr ULONG CA_TITLESEPARATOR = 0x00000400;
constexpr ULONG CA_DETAILSVIEWTITLES = 0x00000800;
constexpr ULONG CA_TREELINE = 0x00400000;
// Record emphasis and state, RECORDCORE.flRecordAttr.
constexpr ULONG CRA_SELECTED = 0x00000001;
constexpr ULONG CRA_TARGET = 0x00000002;
constexpr ULONG CRA_CURSORED = 0x00000004;
constexpr ULONG CRA_INUSE = 0x00000008;
constexpr ULONG CRA_FILTERED = 0x00000010;
constexpr ULONG CRA_EXPANDED = 0x00000080;
constexpr ULONG CRA_COLLAPSED = 0x00000100;
constexpr ULONG CRA_SOURCE = 0x00004000;
// Column flags, FIELDINFO.flData and flTitle.
constexpr ULONG CFA_LEFT = 0x00000001;
constexpr ULONG CFA_RIGHT = 0x00000002;
constexpr ULONG CFA_CENTER = 0x00000004;
constexpr ULONG CFA_TOP = 0x00000008;
constexpr ULONG CFA_VCENTER = 0x00000010;
constexpr ULONG CFA_BOTTOM = 0x00000020;
constexpr ULONG CFA_INVISIBLE = 0x00000040;
constexpr ULONG CFA_BITMAPORICON = 0x00000100;
constexpr ULONG CFA_SEPARATOR = 0x00000200;
constexpr ULONG CFA_HORZSEPARATOR = 0x00000400;
constexpr ULONG CFA_STRING = 0x00000800;
constexpr ULONG CFA_OWNER = 0x00001000;
constexpr ULONG CFA_DATE = 0x00002000;
constexpr ULONG CFA_TIME = 0x00004000;
constexpr ULONG CFA_FIREADONLY = 0x00008000;
constexpr ULONG CFA_FITITLEREADONLY = 0x00010000;
constexpr ULONG CFA_ULONG = 0x00020000;
// CMA_*: record positions (passed where a record pointer goes), query relations,
// removal flags and CNRINFO field selectors. Each group is a namespace of its own.
constexpr ULONG CMA_TOP = 0x0001;
constexpr ULONG CMA_BOTTOM = 0x0002;
constexpr ULONG CMA_LEFT = 0x0004;
constexpr ULONG CMA_RIGHT = 0x0008;
constexpr ULONG CMA_FIRST = 0x0010;
constexpr ULONG CMA_LAST = 0x0020;
constexpr ULONG CMA_END = 0x0040;
constexpr ULONG CMA_PREV = 0x0080;
constexpr ULONG CMA_NEXT = 0x0100;
constexpr ULONG CMA_HORIZONTAL = 0x0200;
constexpr ULONG CMA_VERTICAL = 0x0400;
constexpr ULONG CMA_ICON = 0x0800;
constexpr ULONG CMA_TEXT = 0x1000;
constexpr ULONG CMA_PARTIAL = 0x2000;
constexpr ULONG CMA_COMPLETE = 0x4000;
constexpr ULONG CMA_PARENT = 0x0001;
constexpr ULONG CMA_FIRSTCHILD = 0x0002;
constexpr ULONG CMA_LASTCHILD = 0x0004;
constexpr ULONG CMA_CNRTITLE = 0x0001;
constexpr ULONG CMA_DELTA = 0x0002;
constexpr ULONG CMA_FLWINDOWATTR = 0x0004;
constexpr ULONG CMA_LINESPACING = 0x0008;
constexpr ULONG CMA_PFIELDINFOLAST = 0x0010;
constexpr ULONG CMA_PSORTRECORD = 0x0020;
constexpr ULONG CMA_PTLORIGIN = 0x0040;
constexpr ULONG CMA_SLBITMAPORICON = 0x0080;
constexpr ULONG CMA_XVERTSPLITBAR = 0x0100;
constexpr ULONG CMA_PFIELDINFOOBJECT = 0x0200;
constexpr ULONG CMA_TREEICON = 0x0400;
constexpr ULONG CMA_TREEBITMAP = 0x0800;
constexpr ULONG CMA_CXTREEINDENT = 0x1000;
constexpr ULONG CMA_CXTREELINE = 0x2000;
constexpr ULONG CMA_SLTREEBITMAPORICON = 0x4000;
constexpr ULONG CMA_ITEMORDER = 0x0001;
constexpr ULONG CMA_WINDOW = 0x0002;
constexpr ULONG CMA_WORKSPACE = 0x0004;
constexpr ULONG CMA_ZORDER = 0x0008;
constexpr ULONG CMA_FREE = 0x0001;
constexpr ULONG CMA_REPOSITION = 0x0002;
constexpr ULONG CMA_INVALIDATE = 0x0010;
constexpr ULONG CMA_TEXTCHANGED = 0x0004;
constexpr ULONG CMA_ERASE = 0x0008;
constexpr ULONG CMA_NOREPOSITION = 0x0020;
constexpr ULONG CM_ALLOCDETAILFIELDINFO = 0x0330; // mp1: count; answers the chain of new columns
constexpr ULONG CM_ALLOCRECORD = 0x0331; // mp1: extra bytes; mp2: count; answers the chain
constexpr ULONG CM_ARRANGE = 0x0332;
constexpr ULONG CM_COLLAPSETREE = 0x0334; // mp1: record (null: all)
constexpr ULONG CM_ERASERECORD = 0x0335;
constexpr ULONG CM_EXPANDTREE = 0x0336; // mp1: record (null: all)
constexpr ULONG CM_FREEDETAILFIELDINFO = 0x0338;
constexpr ULONG CM_FREERECORD = 0x0339; // mp1: array of records; mp2: count
constexpr ULONG CM_INSERTDETAILFIELDINFO = 0x033B; // mp1: first column; mp2: PFIELDINFOINSERT
constexpr ULONG CM_INSERTRECORD = 0x033C; // mp1: first record; mp2: PRECORDINSERT
constexpr ULONG CM_INVALIDATEDETAILFIELDINFO = 0x033D;
constexpr ULONG CM_INVALIDATERECORD = 0x033E; // mp1: array of records; mp2: MPFROM2SHORT(count, CMA_*)
constexpr ULONG CM_PAINTBACKGROUND = 0x033F;
constexpr ULONG CM_QUERYCNRINFO = 0x0340; // mp1: PCNRINFO; mp2: its size; answers bytes copied
constexpr ULONG CM_QUERYDETAILFIELDINFO = 0x0341; // mp1: column; mp2: CMA_FIRST/LAST/NEXT/PREV
constexpr ULONG CM_QUERYDRAGIMAGE = 0x0342;
constexpr ULONG CM_QUERYRECORD = 0x0343; // mp1: record; mp2: MPFROM2SHORT(relation, CMA_ITEMORDER)
constexpr ULONG CM_QUERYRECORDEMPHASIS = 0x0344; // mp1: start (CMA_FIRST); mp2: emphasis mask
constexpr ULONG CM_QUERYRECORDFROMRECT = 0x0345;
constexpr ULONG CM_QUERYRECORDRECT = 0x0346; // mp1: PRECTL out; mp2: PQUERYRECORDRECT
constexpr ULONG CM_QUERYVIEWPORTRECT = 0x0347; // mp1: PRECTL out; mp2: MPFROM2SHORT(CMA_WINDOW/WORKSPACE, right pane)
constexpr ULONG CM_REMOVEDETAILFIELDINFO = 0x0348; // mp1: array of columns; mp2: MPFROM2SHORT(count, CMA_*)
constexpr ULONG CM_REMOVERECORD = 0x0349; // mp1: array of records (null, count 0: all); answers those left, -1 on error
constexpr ULONG CM_SCROLLWINDOW = 0x034B; // mp1: CMA_VERTICAL/HORIZONTAL; mp2: pixels
constexpr ULONG CM_SETCNRINFO = 0x034D; // mp1: PCNRINFO; mp2: CMA_* field selectors
constexpr ULONG CM_SETRECORDEMPHASIS = 0x034E; // mp1: record; mp2: MPFROM2SHORT(on, CRA_*)
constexpr ULONG CM_SORTRECORD = 0x034F;
constexpr ULONG CM_QUERYRECORDINFO = 0x0353;
constexpr USHORT CN_SETFOCUS = 100;
constexpr USHORT CN_KILLFOCUS = 101;
constexpr USHORT CN_SCROLL = 102;
constexpr USHORT CN_ENTER = 106; // mp2: PNOTIFYRECORDENTER
constexpr USHORT CN_EMPHASIS = 108; // mp2: PNOTIFYRECORDEMPHASIS
constexpr USHORT CN_COLLAPSETREE = 116; // mp2: the record
constexpr USHORT CN_EXPANDTREE = 117; // mp2: the record
constexpr USHORT CN_CONTEXTMENU = 119; // mp2: the record under the pointer, or null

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
constexpr ULONG BKS_BACKPAGESBR = 0x0001;
constexpr ULONG BKS_MAJORTABRIGHT = 0x0010;
constexpr ULONG BKS_MAJORTABLEFT = 0x0020;
constexpr ULONG BKS_MAJORTABTOP = 0x0040;
constexpr ULONG BKS_MAJORTABBOTTOM = 0x0080;
constexpr ULONG BKS_ROUNDEDTABS = 0x0100;
constexpr ULONG BKS_TABBEDDIALOG = 0x0800;
constexpr ULONG BKS_STATUSTEXTRIGHT = 0x1000;
constexpr ULONG BKS_STATUSTEXTCENTER = 0x2000;
constexpr ULONG BKM_CALCPAGERECT = 0x0453; // mp1: PRECTL, converted in place; mp2: TRUE window to page
constexpr ULONG BKM_DELETEPAGE = 0x0454; // mp1: page; mp2: BKA_SINGLE / BKA_ALL
constexpr ULONG BKM_INSERTPAGE = 0x0455; // mp1: reference page; mp2: MPFROM2SHORT(style, order)
constexpr ULONG BKM_INVALIDATETABS = 0x0456;
constexpr ULONG BKM_TURNTOPAGE = 0x0457;
constexpr ULONG BKM_QUERYPAGECOUNT = 0x0458;
constexpr ULONG BKM_QUERYPAGEID = 0x0459; // mp1: page; mp2: MPFROM2SHORT(order, BKA_MAJOR or 0)
constexpr ULONG BKM_QUERYPAGEDATA = 0x045A;
constexpr ULONG BKM_QUERYPAGEWINDOWHWND = 0x045B;
constexpr ULONG BKM_QUERYTABTEXT = 0x045D;
constexpr ULONG BKM_SETDIMENSIONS = 0x045E; // mp1: MPFROM2SHORT(width, height); mp2: BKA_MAJORTAB ...
constexpr ULONG BKM_SETPAGEDATA = 0x045F;
constexpr ULONG BKM_SETPAGEWINDOWHWND = 0x0460; // mp1: page; mp2: window
constexpr ULONG BKM_SETSTATUSLINETEXT = 0x0461; // mp1: page; mp2: text
constexpr ULONG BKM_SETTABTEXT = 0x0463; // mp1: page; mp2: text
constexpr ULONG BKM_QUERYSTATUSLINETEXT = 0x0465;
constexpr USHORT BKA_LAST = 0x0002;
constexpr USHORT BKA_FIRST = 0x0004;
constexpr USHORT BKA_NEXT = 0x0008;
constexpr USHORT BKA_PREV = 0x0010;
constexpr USHORT BKA_TOP = 0x0020;
constexpr USHORT BKA_MAJOR = 0x0040;
constexpr USHORT BKA_MINOR = 0x0080;
constexpr USHORT BKA_STATUSTEXTON = 0x0001;
constexpr USHORT BKA_AUTOPAGESIZE = 0x0100;
constexpr USHORT BKA_SINGLE = 0x0001;
constexpr USHORT BKA_TAB = 0x0002;
constexpr USHORT BKA_ALL = 0x0004;
constexpr USHORT BKA_MAJORTAB = 0x0001;
constexpr USHORT BKA_MINORTAB = 0x0002;
constexpr USHORT BKA_PAGEBUTTON = 0x0100;
constexpr USHORT BKN_PAGESELECTED = 130; // mp2: PPAGESELECTNOTIFY
constexpr USHORT BKN_PAGESELECTEDPENDING = 131; // mp2: PPAGESELECTNOTIFY; set ulPageIdNew 0 to refuse
constexpr USHORT BKN_PAGEDELETED = 132;
constexpr USHORT BKN_NEWPAGESIZE = 133;
// A text read back from a page (BKM_QUERYTABTEXT, BKM_QUERYSTATUSLINETEXT: mp2).
struct BOOKTEXT {
    PSZ pString;
    ULONG textLen;   // buffer size
};
typedef BOOKTEXT* PBOOKTEXT;
struct PAGESELECTNOTIFY {
    HWND hwndBook;
    ULONG ulPageIdCur;
    ULONG ulPageIdNew;
};
typedef PAGESELECTNOTIFY* PPAGESELECTNOTIFY;

// ---- Menus --------------------------------------------------------------------------------
constexpr ULONG MS_ACTIONBAR = 0x0001;
constexpr ULONG MS_TITLEBUTTON = 0x0002;
constexpr ULONG MS_VERTICALFLIP = 0x0004;
constexpr USHORT MIS_TEXT = 0x0001;
constexpr USHORT MIS_BITMAP = 0x0002;
constexpr USHORT MIS_SEPARATOR = 0x0004;
constexpr USHORT MIS_SUBMENU = 0x0010;
constexpr USHORT MIS_SYSCOMMAND = 0x0040;
constexpr USHORT MIS_HELP = 0x0080;
constexpr USHORT MIS_STATIC = 0x0100;
constexpr USHORT MIS_BREAK = 0x0400;
constexpr USHORT MIA_NODISMISS = 0x0020;
constexpr USHORT MIA_FRAMED = 0x1000;
constexpr USHORT MIA_CHECKED = 0x2000;
constexpr USHORT MIA_DISABLED = 0x4000;
constexpr USHORT MIA_HILITED = 0x8000;
constexpr SHORT MIT_END = -1;
constexpr SHORT MIT_NONE = -1;
constexpr SHORT MIT_MEMERROR = -1;
constexpr SHORT MIT_ERROR = -1;
constexpr SHORT MIT_FIRST = -2;
constexpr SHORT MIT_LAST = -3;
constexpr ULONG MM_INSERTITEM = 0x0180; // mp1: PMENUITEM; mp2: text; answers the position or MIT_ERROR
constexpr ULONG MM_DELETEITEM = 0x0181; // mp1: MPFROM2SHORT(id, search submenus)
constexpr ULONG MM_QUERYITEM = 0x0182; // mp1: MPFROM2SHORT(id, search submenus); mp2: PMENUITEM out
constexpr ULONG MM_SETITEM = 0x0183;
constexpr ULONG MM_QUERYITEMCOUNT = 0x0184;
constexpr ULONG MM_STARTMENUMODE = 0x0185;
constexpr ULONG MM_ENDMENUMODE = 0x0186;
constexpr ULONG MM_REMOVEITEM = 0x0188;
constexpr ULONG MM_SELECTITEM = 0x0189;
constexpr ULONG MM_QUERYSELITEMID = 0x018A;
constexpr ULONG MM_QUERYITEMTEXT = 0x018B; // mp1: MPFROM2SHORT(id, buffer size); mp2: buffer
constexpr ULONG MM_QUERYITEMTEXTLENGTH = 0x018C;
constexpr ULONG MM_SETITEMHANDLE = 0x018D;
constexpr ULONG MM_SETITEMTEXT = 0x018E; // mp1: id; mp2: text
constexpr ULONG MM_ITEMPOSITIONFROMID = 0x018F;
constexpr ULONG MM_ITEMIDFROMPOSITION = 0x0190;
constexpr ULONG MM_QUERYITEMATTR = 0x0191; // mp1: MPFROM2SHORT(id, search submenus); mp2: mask
constexpr ULONG MM_SETITEMATTR = 0x0192; // mp1: MPFROM2SHORT(id, search submenus); mp2: MPFROM2SHORT(mask, data)
constexpr ULONG MM_ISITEMVALID = 0x0193;
constexpr ULONG MM_QUERYITEMRECT = 0x0194;
struct MENUITEM {
    SHORT iPosition;       // MIT_END to append
    USHORT afStyle;        // MIS_*
    USHORT afAttribute;    // MIA_*
    USHORT id;
    HWND hwndSubMenu;
    std::uintptr_t hItem;
};
typedef MENUITEM* PMENUITEM;
constexpr ULONG PU_POSITIONONITEM = 0x0001;
constexpr ULONG PU_HCONSTRAIN = 0x0002;
constexpr ULONG PU_VCONSTRAIN = 0x0004;
constexpr ULONG PU_NONE = 0x0000;
constexpr ULONG PU_MOUSEBUTTON1DOWN = 0x0008;
constexpr ULONG PU_MOUSEBUTTON2DOWN = 0x0010;
constexpr ULONG PU_MOUSEBUTTON3DOWN = 0x0018;
constexpr ULONG PU_SELECTITEM = 0x0020;
constexpr ULONG PU_MOUSEBUTTON1 = 0x0040;
constexpr ULONG PU_MOUSEBUTTON2 = 0x0080;
constexpr ULONG PU_MOUSEBUTTON3 = 0x0100;
constexpr ULONG PU_KEYBOARD = 0x0200;
// Shows a popup menu at (x, y) of hwndParent's coordinates, owned by hwndOwner; returns at
// once. The choice reaches the owner as WM_COMMAND, the end of the menu as WM_MENUEND.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs);

// ---- Message boxes ------------------------------------------------------------------------
// MB_* styles and MBID_* answers are named in pm.h.
// Modal on the calling thread (which must have a message queue); answers MBID_*.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszTitle, ULONG idWindow, ULONG flStyle);

// ---- File dialog --------------------------------------------------------------------------
constexpr ULONG FDS_CENTER = 0x00000001;
constexpr ULONG FDS_CUSTOM = 0x00000002;
constexpr ULONG FDS_FILTERUNION = 0x00000004;
constexpr ULONG FDS_HELPBUTTON = 0x00000008;
constexpr ULONG FDS_APPLYBUTTON = 0x00000010;
constexpr ULONG FDS_PRELOAD_VOLINFO = 0x00000020;
constexpr ULONG FDS_MODELESS = 0x00000040;
constexpr ULONG FDS_INCLUDE_EAS = 0x00000080;
constexpr ULONG FDS_OPEN_DIALOG = 0x00000100;
constexpr ULONG FDS_SAVEAS_DIALOG = 0x00000200;
constexpr ULONG FDS_MULTIPLESEL = 0x00000400;
constexpr ULONG FDS_ENABLEFILELB = 0x00000800;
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
    CHAR szFullFile[260];     // a full path (CCHMAXPATH)  // in: start directory and filter; out: the chosen name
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
constexpr USHORT FDS_ERR_DEALLOCATE_MEMORY = 1;
constexpr USHORT FDS_ERR_INVALID_DIALOG = 3;
constexpr USHORT FDS_ERR_NO_PARENT = 5;

// ---- Colour wheel -------------------------------------------------------------------------
// Set the colour (mp1: 0x00RRGGBB); the newer and the older form of the message.
constexpr ULONG CSM_SETRGB = 0x0602;
constexpr ULONG CSM_SETRGB_OLD = 0x1384;
// Sent to the owner when the user changes the colour (mp1: 0x00RRGGBB).
constexpr ULONG CSN_RGBCHANGED = 0x0601;
constexpr ULONG CSN_RGBCHANGED_OLD = 0x130C;
constexpr ULONG CSM_QUERYRGB = 0x0603;
