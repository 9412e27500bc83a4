// Graphics: presentation spaces, device contexts, bitmaps, colours, drawing primitives,
// fonts and text, the window-drawing calls and pointers. Coordinates are the window
// system's: origin bottom left, y upwards, in pixels.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "toolkit/platform/display/region.h"
#include "toolkit/platform/types.h"

typedef LONG COLOR;
typedef LHANDLE HMF;

constexpr FIXED MAKEFIXED(int integer, unsigned fraction) { return static_cast<FIXED>((integer << 16) | (fraction & 0xFFFF)); }
constexpr LONG FIXEDINT(FIXED f) { return f >> 16; }

// Results of drawing calls.
constexpr LONG GPI_ERROR = 0;
constexpr LONG GPI_OK = 1;
constexpr LONG GPI_HITS = 2;
constexpr LONG GPI_ALTERROR = -1;
constexpr HBITMAP HBM_ERROR = 0xFFFFFFFFu;

// ---- Colours ---------------------------------------------------------------------------
// The default colour table: indexes 0 to 15, plus the special values below 0.
enum : LONG {
    CLR_FALSE = -5,
    CLR_TRUE = -4,
    CLR_DEFAULT = -3,
    CLR_WHITE = -2,
    CLR_BLACK = -1,
    CLR_BACKGROUND = 0,
    CLR_BLUE = 1,
    CLR_RED = 2,
    CLR_PINK = 3,
    CLR_GREEN = 4,
    CLR_CYAN = 5,
    CLR_YELLOW = 6,
    CLR_NEUTRAL = 7,
    CLR_DARKGRAY = 8,
    CLR_DARKBLUE = 9,
    CLR_DARKRED = 10,
    CLR_DARKPINK = 11,
    CLR_DARKGREEN = 12,
    CLR_DARKCYAN = 13,
    CLR_BROWN = 14,
    CLR_PALEGRAY = 15,
};

// GpiCreateLogColorTable options and formats.
constexpr ULONG LCOL_RESET = 0x0001;
constexpr ULONG LCOL_REALIZABLE = 0x0002;
constexpr ULONG LCOL_PURECOLOR = 0x0004;
constexpr LONG LCOLF_DEFAULT = 0;
constexpr LONG LCOLF_INDRGB = 1;     // pairs of (index, RGB)
constexpr LONG LCOLF_CONSECRGB = 2;  // consecutive RGB values from the start index
constexpr LONG LCOLF_RGB = 3;        // colours are RGB values, no table

// RGB values as the window system writes them: 0x00RRGGBB.
constexpr LONG RGB_BLACK = 0x000000;
constexpr LONG RGB_WHITE = 0xFFFFFF;

// The RGB value of a default-table colour (CLR_BLACK ... CLR_PALEGRAY); -1 for others.
LONG gpi_default_palette_rgb(LONG clr);

// Foreground mixes and background mixes.
enum : LONG {
    FM_DEFAULT = 0,
    FM_OR = 1,
    FM_OVERPAINT = 2,
    FM_XOR = 4,
    FM_LEAVEALONE = 5,
    FM_INVERT = 6,
};
enum : LONG {
    BM_DEFAULT = 0,
    BM_OR = 1,
    BM_OVERPAINT = 2,
    BM_LEAVEALONE = 5,
    BM_SRCTRANSPARENT = 18,
    BM_DESTTRANSPARENT = 19,
};

// Attribute bundles, for GpiQueryAttrs / GpiSetAttrs.
enum : LONG { PRIM_LINE = 1, PRIM_CHAR = 2, PRIM_MARKER = 3, PRIM_AREA = 4, PRIM_IMAGE = 5 };
struct LINEBUNDLE {
    LONG lColor;
    LONG lBackColor;
    USHORT usMixMode;
    USHORT usBackMixMode;
    FIXED fxWidth;
    LONG lGeomWidth;
    USHORT usType;
    USHORT usEnd;
    USHORT usJoin;
    USHORT usReserved;
};
struct SIZEF { FIXED cx; FIXED cy; };
struct CHARBUNDLE {
    LONG lColor;
    LONG lBackColor;
    USHORT usMixMode;
    USHORT usBackMixMode;
    USHORT usSet;
    USHORT usPrecision;
    SIZEF sizfxCell;
    POINTL ptlAngle;
    POINTL ptlShear;
    USHORT usDirection;
    USHORT usTextAlign;
    FIXED fxExtra;
    FIXED fxBreakExtra;
};
struct AREABUNDLE {
    LONG lColor;
    LONG lBackColor;
    USHORT usMixMode;
    USHORT usBackMixMode;
    USHORT usSet;
    USHORT usSymbol;
    POINTL ptlRefPoint;
};
struct IMAGEBUNDLE {
    LONG lColor;
    LONG lBackColor;
    USHORT usMixMode;
    USHORT usBackMixMode;
};
// Masks: the same four bits for every bundle.
constexpr ULONG LBB_COLOR = 1, LBB_BACK_COLOR = 2, LBB_MIX_MODE = 4, LBB_BACK_MIX_MODE = 8;
constexpr ULONG CBB_COLOR = 1, CBB_BACK_COLOR = 2, CBB_MIX_MODE = 4, CBB_BACK_MIX_MODE = 8;
constexpr ULONG ABB_COLOR = 1, ABB_BACK_COLOR = 2, ABB_MIX_MODE = 4, ABB_BACK_MIX_MODE = 8;
constexpr ULONG IBB_COLOR = 1, IBB_BACK_COLOR = 2, IBB_MIX_MODE = 4, IBB_BACK_MIX_MODE = 8;

// ---- Device contexts and presentation spaces ---------------------------------------------
enum : LONG { OD_QUEUED = 2, OD_DIRECT = 5, OD_INFO = 6, OD_METAFILE = 7, OD_MEMORY = 8 };
constexpr LONG DEV_ERROR = 0;
constexpr LONG DEV_OK = 1;
constexpr HDC DEV_ERROR_HDC = 0;

// Device capabilities, for DevQueryCaps.
enum : LONG {
    CAPS_FAMILY = 0,
    CAPS_IO_CAPS = 1,
    CAPS_TECHNOLOGY = 2,
    CAPS_DRIVER_VERSION = 3,
    CAPS_WIDTH = 4,
    CAPS_HEIGHT = 5,
    CAPS_WIDTH_IN_CHARS = 6,
    CAPS_HEIGHT_IN_CHARS = 7,
    CAPS_HORIZONTAL_RESOLUTION = 8,  // pixels per metre
    CAPS_VERTICAL_RESOLUTION = 9,
    CAPS_CHAR_WIDTH = 10,
    CAPS_CHAR_HEIGHT = 11,
    CAPS_SMALL_CHAR_WIDTH = 12,
    CAPS_SMALL_CHAR_HEIGHT = 13,
    CAPS_COLORS = 14,
    CAPS_COLOR_PLANES = 15,
    CAPS_COLOR_BITCOUNT = 16,
    CAPS_COLOR_TABLE_SUPPORT = 17,
    CAPS_HORIZONTAL_FONT_RES = 33,
    CAPS_VERTICAL_FONT_RES = 34,
    CAPS_COUNT = 35,
};

// Fields of the data that DevOpenDC takes for queued (printer) devices.
struct DEVOPENSTRUC {
    PCSZ pszLogAddress;
    PCSZ pszDriverName;
    PVOID pdriv;
    PCSZ pszDataType;
    PCSZ pszComment;
    PCSZ pszQueueProcName;
    PCSZ pszQueueProcParams;
    PCSZ pszSpoolerParams;
    PCSZ pszNetworkParams;
};

HDC DevOpenDC(HAB hab, LONG type, PCSZ token, LONG count, const void* data, HDC compatible);

// Printer jobs on a queued device: DEVESC_STARTDOC (in: the job name), DEVESC_NEWFRAME (the
// page drawn so far goes to the print sink and a blank page starts), DEVESC_ENDDOC and
// DEVESC_ABORTDOC. Returns DEV_OK, DEVESC_ERROR or DEVESC_NOTIMPLEMENTED.
enum : LONG {
    DEVESC_QUERYESCSUPPORT = 0,
    DEVESC_STARTDOC = 8150,
    DEVESC_ENDDOC = 8151,
    DEVESC_ABORTDOC = 8153,
    DEVESC_NEWFRAME = 16300,
};
constexpr LONG DEVESC_ERROR = -1;
constexpr LONG DEVESC_NOTIMPLEMENTED = 0;
LONG DevEscape(HDC hdc, LONG code, LONG in_count, const BYTE* in_data, LONG* out_count, BYTE* out_data);

// Where finished pages go. The default sink writes each page as a PNG file
// "<job>-<page>.png" into the folder $TRELLIS_PRINT_DIR/<queue> (default
// $TMPDIR/trellis-print/<queue>); the spooler may install its own. Pages are rows top first,
// 0x00RRGGBB. A sink returns false when the page could not be taken.
struct PrintedPage {
    const char* queue;
    const char* driver;
    const char* job;
    ULONG page;  // from 1
    LONG width, height;
    const std::uint32_t* pixels;
};
typedef bool (*PrintSink)(const PrintedPage& page, void* data);
void gpi_set_print_sink(PrintSink sink, void* data);
HMF DevCloseDC(HDC hdc);  // 0 on error, else a non-zero value
BOOL DevQueryCaps(HDC hdc, LONG start, LONG count, LONG* values);
// A device context for a window: the screen.
HDC WinOpenWindowDC(HWND hwnd);

// GpiCreatePS options: page units, type and association.
constexpr ULONG PU_ARBITRARY = 0x0004;
constexpr ULONG PU_PELS = 0x0008;
constexpr ULONG PU_LOMETRIC = 0x000C;
constexpr ULONG PU_HIMETRIC = 0x0010;
constexpr ULONG PU_LOENGLISH = 0x0014;
constexpr ULONG PU_HIENGLISH = 0x0018;
constexpr ULONG PU_TWIPS = 0x001C;
constexpr ULONG GPIF_DEFAULT = 0;
constexpr ULONG GPIT_NORMAL = 0;
constexpr ULONG GPIT_MICRO = 0x1000;
constexpr ULONG GPIA_NOASSOC = 0;
constexpr ULONG GPIA_ASSOC = 0x4000;

HPS GpiCreatePS(HAB hab, HDC hdc, const SIZEL* page, ULONG options);
BOOL GpiDestroyPS(HPS hps);
BOOL GpiAssociate(HPS hps, HDC hdc);  // hdc 0 disassociates
HDC GpiQueryDevice(HPS hps);
ULONG GpiQueryPS(HPS hps, SIZEL* page);  // returns the options (units, type, association)
BOOL GpiErase(HPS hps);                  // fills the clip area with the background colour

// The window manager's seam: a presentation space that draws on the screen with its origin
// at `origin_on_screen` (desktop coordinates of the window's bottom-left corner) and clipped
// to `clip_on_screen` (desktop coordinates). Its font is "9.WarpSans" until
// gpi_set_ps_font_name gives it the window's own (PP_FONTNAMESIZE, inherited).
HPS gpi_create_window_ps(HWND hwnd, POINTL origin_on_screen, const Region& clip_on_screen);
void gpi_destroy_window_ps(HPS hps);
// Replaces the clip (desktop coordinates) and origin of a window presentation space; they
// stay as given.
BOOL gpi_set_window_ps_clip(HPS hps, POINTL origin_on_screen, const Region& clip_on_screen);
// Has a window presentation space follow its window: before each drawing call the space
// compares `*layout` with `made_at` (the value its clip was made at) and, when they differ,
// `follow` gives the current origin and clip and returns the `*layout` value they belong to.
// The window manager bumps `*layout` whenever windows move, stack or show differently; it
// is checked again with the screen held, so nothing drawn lands on a window that has since
// come on top. `follow` is called with no graphics lock held.
using WindowPsFollow = std::function<unsigned(POINTL* origin_on_screen, Region* clip_on_screen)>;
BOOL gpi_follow_window(HPS hps, const std::atomic<unsigned>* layout, unsigned made_at, WindowPsFollow follow);
BOOL gpi_set_ps_font_name(HPS hps, PCSZ font_name_size);
HWND gpi_window_of_ps(HPS hps);  // 0 for a memory presentation space

// ---- Colours and mixes on a presentation space -------------------------------------------
BOOL GpiCreateLogColorTable(HPS hps, ULONG options, LONG format, LONG start, LONG count, const LONG* table);
LONG GpiQueryColorIndex(HPS hps, ULONG options, LONG rgb);
LONG GpiQueryRGBColor(HPS hps, ULONG options, LONG color);  // -1 on error
BOOL GpiSetColor(HPS hps, LONG color);
LONG GpiQueryColor(HPS hps);
BOOL GpiSetBackColor(HPS hps, LONG color);
LONG GpiQueryBackColor(HPS hps);
BOOL GpiSetMix(HPS hps, LONG mix);
LONG GpiQueryMix(HPS hps);
BOOL GpiSetBackMix(HPS hps, LONG mix);
LONG GpiQueryBackMix(HPS hps);
LONG GpiQueryAttrs(HPS hps, LONG primitive, ULONG mask, void* bundle);  // GPI_ALTERROR on error
BOOL GpiSetAttrs(HPS hps, LONG primitive, ULONG attrs_mask, ULONG defaults_mask, const void* bundle);

// ---- Primitives ------------------------------------------------------------------------
constexpr LONG DRO_FILL = 1;
constexpr LONG DRO_OUTLINE = 2;
constexpr LONG DRO_OUTLINEFILL = 3;

struct ARCPARAMS { LONG lP; LONG lQ; LONG lR; LONG lS; };

constexpr ULONG BA_NOBOUNDARY = 0;
constexpr ULONG BA_BOUNDARY = 0x0001;
constexpr ULONG BA_ALTERNATE = 0;
constexpr ULONG BA_WINDING = 0x0002;

LONG GpiSetPel(HPS hps, const POINTL* p);
LONG GpiQueryPel(HPS hps, const POINTL* p);  // the pixel as a colour of the PS, CLR_NOINDEX(-254) when none
constexpr LONG CLR_NOINDEX = -254;
BOOL GpiMove(HPS hps, const POINTL* p);
BOOL GpiSetCurrentPosition(HPS hps, const POINTL* p);
BOOL GpiQueryCurrentPosition(HPS hps, POINTL* p);
LONG GpiLine(HPS hps, const POINTL* end);
LONG GpiPolyLine(HPS hps, LONG count, const POINTL* points);
// Box from the current position to `corner`, both included; rounding is not drawn.
LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG hround, LONG vround);
BOOL GpiSetArcParams(HPS hps, const ARCPARAMS* params);
BOOL GpiQueryArcParams(HPS hps, ARCPARAMS* params);
LONG GpiFullArc(HPS hps, LONG control, FIXED multiplier);
LONG GpiPointArc(HPS hps, const POINTL points[2]);
BOOL GpiBeginArea(HPS hps, ULONG flags);
LONG GpiEndArea(HPS hps);

// ---- Bitmaps ---------------------------------------------------------------------------
// Info headers: the old 12-byte form and the new form; GpiCreateBitmap and GpiSetBitmapBits
// tell them apart by cbFix (12 is the old form). They may point into file data at any
// alignment.
struct BITMAPINFOHEADER {
    ULONG cbFix;
    USHORT cx;
    USHORT cy;
    USHORT cPlanes;
    USHORT cBitCount;
};
struct RGB { BYTE bBlue; BYTE bGreen; BYTE bRed; };
struct RGB2 { BYTE bBlue; BYTE bGreen; BYTE bRed; BYTE fcOptions; };
struct BITMAPINFO {
    ULONG cbFix;
    USHORT cx;
    USHORT cy;
    USHORT cPlanes;
    USHORT cBitCount;
    RGB argbColor[1];
};
struct BITMAPINFOHEADER2 {
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
};
struct BITMAPINFO2 {
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
    RGB2 argbColor[1];
};
static_assert(sizeof(BITMAPINFOHEADER) == 12);
static_assert(sizeof(BITMAPINFOHEADER2) == 64);

// File headers as they are laid out in bitmap files ("BM", "BA").
#pragma pack(push, 1)
struct BITMAPFILEHEADER2 {
    USHORT usType;
    ULONG cbSize;
    SHORT xHotspot;
    SHORT yHotspot;
    ULONG offBits;
    BITMAPINFOHEADER2 bmp2;
};
struct BITMAPARRAYFILEHEADER2 {
    USHORT usType;
    ULONG cbSize;
    ULONG offNext;
    USHORT cxDisplay;
    USHORT cyDisplay;
    BITMAPFILEHEADER2 bfh2;
};
#pragma pack(pop)
constexpr USHORT BFT_BMAP = 0x4D42;         // "BM"
constexpr USHORT BFT_BITMAPARRAY = 0x4142;  // "BA"
constexpr USHORT BFT_ICON = 0x4349;         // "IC"
constexpr USHORT BFT_POINTER = 0x5450;      // "PT"
constexpr USHORT BFT_COLORICON = 0x4943;    // "CI"
constexpr USHORT BFT_COLORPOINTER = 0x5043; // "CP"

constexpr ULONG CBM_INIT = 0x0004;

// Bitmaps keep their pixels at any depth as 32-bit RGB; the bit count is what the
// bitmap declares and what GpiSetBitmapBits / GpiQueryBitmapBits convert from and to
// (1, 4, 8, 24 and 32 bits; rows bottom first, each padded to 4 bytes).
HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* header, ULONG options, const BYTE* init_bits,
                        const BITMAPINFO2* init_info);
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm);  // returns the previous one, HBM_ERROR on error
LONG GpiSetBitmapBits(HPS hps, LONG first_scan, LONG scans, const BYTE* bits, const BITMAPINFO2* info);
LONG GpiQueryBitmapBits(HPS hps, LONG first_scan, LONG scans, BYTE* bits, BITMAPINFO2* info);
BOOL GpiQueryBitmapParameters(HBITMAP hbm, BITMAPINFOHEADER* header);
BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, BITMAPINFOHEADER2* header);
BOOL GpiDeleteBitmap(HBITMAP hbm);
// Bitmap resource `id` of `module` (0: the executable). width/height 0 keep its size.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE module, ULONG id, LONG width, LONG height);

// Block transfer between presentation spaces. 3 points: target lower left, target upper
// right (exclusive), source lower left. 4 points: plus the source upper right (exclusive),
// and the image is stretched.
constexpr LONG ROP_SRCCOPY = 0x00CC;
constexpr LONG ROP_SRCPAINT = 0x00EE;
constexpr LONG ROP_SRCAND = 0x0088;
constexpr LONG ROP_SRCINVERT = 0x0066;
constexpr LONG ROP_NOTSRCCOPY = 0x0033;
constexpr LONG ROP_PATCOPY = 0x00F0;
constexpr LONG ROP_DSTINVERT = 0x0055;
constexpr LONG ROP_ZERO = 0x0000;
constexpr LONG ROP_ONE = 0x00FF;
constexpr ULONG BBO_OR = 0;
constexpr ULONG BBO_AND = 1;
constexpr ULONG BBO_IGNORE = 2;
LONG GpiBitBlt(HPS target, HPS source, LONG count, const POINTL* points, LONG rop, ULONG options);

// ---- Fonts and text ------------------------------------------------------------------------
constexpr LONG FACESIZE = 32;
struct FATTRS {
    USHORT usRecordLength;
    USHORT fsSelection;
    LONG lMatch;
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lMaxBaselineExt;
    LONG lAveCharWidth;
    USHORT fsType;
    USHORT fsFontUse;
};
static_assert(sizeof(FATTRS) == 56);
constexpr USHORT FATTR_SEL_ITALIC = 0x0001;
constexpr USHORT FATTR_SEL_UNDERSCORE = 0x0002;
constexpr USHORT FATTR_SEL_OUTLINE = 0x0008;
constexpr USHORT FATTR_SEL_STRIKEOUT = 0x0010;
constexpr USHORT FATTR_SEL_BOLD = 0x0020;
constexpr USHORT FATTR_FONTUSE_NOMIX = 0x0002;
constexpr USHORT FATTR_FONTUSE_OUTLINE = 0x0004;

struct PANOSE { BYTE bFamilyType, bSerifStyle, bWeight, bProportion, bContrast, bStrokeVariation, bArmStyle, bLetterform, bMidline, bXHeight, fbPassedISO, fbFailedISO; };
struct FONTMETRICS {
    CHAR szFamilyname[FACESIZE];
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;
    LONG lExternalLeading;
    LONG lAveCharWidth;
    LONG lMaxCharInc;
    LONG lEmInc;
    LONG lMaxBaselineExt;
    SHORT sCharSlope;
    SHORT sInlineDir;
    SHORT sCharRot;
    USHORT usWeightClass;
    USHORT usWidthClass;
    SHORT sXDeviceRes;
    SHORT sYDeviceRes;
    SHORT sFirstChar;
    SHORT sLastChar;
    SHORT sDefaultChar;
    SHORT sBreakChar;
    SHORT sNominalPointSize;  // decipoints
    SHORT sMinimumPointSize;
    SHORT sMaximumPointSize;
    USHORT fsType;
    USHORT fsDefn;
    USHORT fsSelection;
    USHORT fsCapabilities;
    LONG lSubscriptXSize;
    LONG lSubscriptYSize;
    LONG lSubscriptXOffset;
    LONG lSubscriptYOffset;
    LONG lSuperscriptXSize;
    LONG lSuperscriptYSize;
    LONG lSuperscriptXOffset;
    LONG lSuperscriptYOffset;
    LONG lUnderscoreSize;
    LONG lUnderscorePosition;
    LONG lStrikeoutSize;
    LONG lStrikeoutPosition;
    SHORT sKerningPairs;
    SHORT sFamilyClass;
    LONG lMatch;
    LONG FamilyNameAtom;
    LONG FaceNameAtom;
    PANOSE panose;
};
static_assert(sizeof(FONTMETRICS) == 228);
constexpr USHORT FM_TYPE_FIXED = 0x0001;
constexpr USHORT FM_DEFN_OUTLINE = 0x0001;

constexpr LONG FONT_DEFAULT = 1;
constexpr LONG FONT_MATCH = 2;
constexpr LONG LCID_DEFAULT = 0;

enum : LONG { TXTBOX_TOPLEFT = 0, TXTBOX_BOTTOMLEFT = 1, TXTBOX_TOPRIGHT = 2, TXTBOX_BOTTOMRIGHT = 3, TXTBOX_CONCAT = 4, TXTBOX_COUNT = 5 };

// Logical font `lcid` (1 to 254) from FATTRS: the face by name (lMatch is honoured when it
// names a font this process reported), the size from lMaxBaselineExt, else from the char box.
LONG GpiCreateLogFont(HPS hps, const char* logical_name8, LONG lcid, const FATTRS* attrs);
BOOL GpiDeleteSetId(HPS hps, LONG lcid);
BOOL GpiSetCharSet(HPS hps, LONG lcid);
LONG GpiQueryCharSet(HPS hps);
BOOL GpiSetCharBox(HPS hps, const SIZEF* box);  // em height in 16.16 pixels sizes outline fonts
BOOL GpiQueryCharBox(HPS hps, SIZEF* box);
BOOL GpiQueryFontMetrics(HPS hps, LONG length, FONTMETRICS* metrics);
// Text from `start` (the start of the base line); the current position moves to its end.
LONG GpiCharStringAt(HPS hps, const POINTL* start, LONG count, PCSZ text);
LONG GpiCharString(HPS hps, LONG count, PCSZ text);
// Corner points of the text's box relative to the start of its base line.
BOOL GpiQueryTextBox(HPS hps, LONG count, PCSZ text, LONG npoints, POINTL* points);

// Width and height (ascent + descent) of text in a "points.Face" font, without a
// presentation space: for measuring in a window's PP_FONTNAMESIZE. count -1: up to the NUL.
BOOL gpi_text_extent(PCSZ font_name_size, PCSZ text, LONG count, LONG* cx, LONG* cy);

// ---- Regions -------------------------------------------------------------------------------
constexpr LONG CRGN_OR = 1;
constexpr LONG CRGN_COPY = 2;
constexpr LONG CRGN_XOR = 4;
constexpr LONG CRGN_AND = 6;
constexpr LONG CRGN_DIFF = 7;
constexpr LONG RGN_ERROR = 0;
constexpr LONG RGN_NULL = 1;
constexpr LONG RGN_RECT = 2;
constexpr LONG RGN_COMPLEX = 3;
HRGN GpiCreateRegion(HPS hps, LONG count, const RECTL* rects);
BOOL GpiDestroyRegion(HPS hps, HRGN hrgn);
LONG GpiCombineRegion(HPS hps, HRGN dest, HRGN src1, HRGN src2, LONG mode);
BOOL GpiSetRegion(HPS hps, HRGN hrgn, LONG count, const RECTL* rects);
LONG GpiQueryRegionBox(HPS hps, HRGN hrgn, RECTL* box);
// The region behind a handle, for the window manager (WinInvalidateRegion); null if none.
const Region* gpi_region(HRGN hrgn);

// ---- Window drawing --------------------------------------------------------------------------
constexpr ULONG DT_LEFT = 0x0000;
constexpr ULONG DT_QUERYEXTENT = 0x0002;
constexpr ULONG DT_UNDERSCORE = 0x0010;
constexpr ULONG DT_STRIKEOUT = 0x0020;
constexpr ULONG DT_TEXTATTRS = 0x0040;
constexpr ULONG DT_EXTERNALLEADING = 0x0080;
constexpr ULONG DT_CENTER = 0x0100;
constexpr ULONG DT_RIGHT = 0x0200;
constexpr ULONG DT_TOP = 0x0000;
constexpr ULONG DT_VCENTER = 0x0400;
constexpr ULONG DT_BOTTOM = 0x0800;
constexpr ULONG DT_HALFTONE = 0x1000;
constexpr ULONG DT_MNEMONIC = 0x2000;
constexpr ULONG DT_WORDBREAK = 0x4000;
constexpr ULONG DT_ERASERECT = 0x8000;

constexpr ULONG DB_PATCOPY = 0x0000;
constexpr ULONG DB_PATINVERT = 0x0001;
constexpr ULONG DB_DESTINVERT = 0x0002;
constexpr ULONG DB_AREAMIXMODE = 0x0003;
constexpr ULONG DB_ROP = 0x0007;
constexpr ULONG DB_INTERIOR = 0x0008;
constexpr ULONG DB_AREAATTRS = 0x0010;
constexpr ULONG DB_STANDARD = 0x0100;
constexpr ULONG DB_DLGBORDER = 0x0200;

constexpr ULONG DBM_NORMAL = 0x0000;
constexpr ULONG DBM_INVERT = 0x0001;
constexpr ULONG DBM_HALFTONE = 0x0002;
constexpr ULONG DBM_STRETCH = 0x0004;
constexpr ULONG DBM_IMAGEATTRS = 0x0008;

// Fills a rectangle (right and top exclusive) in a colour of the presentation space.
BOOL WinFillRect(HPS hps, const RECTL* rect, LONG color);
// A border cx wide and cy high inside the rectangle in clrFore, the inside (with
// DB_INTERIOR) in clrBack.
BOOL WinDrawBorder(HPS hps, const RECTL* rect, LONG cx, LONG cy, LONG clrFore, LONG clrBack, ULONG flags);
// Draws one line of text in the rectangle, clipped to it, and returns the number of
// characters it used up. The line ends at a line break; with DT_WORDBREAK also after the
// last whole word that fits (the spaces after it count as used), so that a caller draws a
// paragraph by calling again with the rest of the text one line lower. count -1: up to the
// NUL. With DT_QUERYEXTENT nothing is drawn and `rect` becomes the line's box. DT_TEXTATTRS
// takes the colours from the presentation space instead of clrFore/clrBack; DT_ERASERECT
// fills the rectangle with the background first; DT_MNEMONIC underlines the character after
// a "~" and hides the "~".
LONG WinDrawText(HPS hps, LONG count, PCSZ text, RECTL* rect, LONG clrFore, LONG clrBack, ULONG flags);
// Draws a whole paragraph that way, line under line, aligned as the flags say (DT_VCENTER
// and DT_BOTTOM place the block of lines); returns the number of lines. With DT_QUERYEXTENT
// `rect` becomes the box of all lines.
LONG gpi_draw_text_block(HPS hps, LONG count, PCSZ text, RECTL* rect, LONG clrFore, LONG clrBack, ULONG flags);
// `dst` is a POINTL (the lower left), or with DBM_STRETCH a RECTL; `src` null means the
// whole bitmap.
BOOL WinDrawBitmap(HPS hps, HBITMAP hbm, const RECTL* src, const void* dst, LONG clrFore, LONG clrBack, ULONG flags);

// ---- Pointers and icons ------------------------------------------------------------------------
struct POINTERINFO {
    ULONG fPointer;  // TRUE for a pointer, FALSE for an icon
    LONG xHotspot;
    LONG yHotspot;
    HBITMAP hbmPointer;      // AND/XOR mask, twice the height
    HBITMAP hbmColor;        // the picture
    HBITMAP hbmMiniPointer;  // the small forms (0 when there is none)
    HBITMAP hbmMiniColor;
};
enum : LONG {
    SPTR_ARROW = 1,
    SPTR_TEXT = 2,
    SPTR_WAIT = 3,
    SPTR_SIZE = 4,
    SPTR_MOVE = 5,
    SPTR_SIZENWSE = 6,
    SPTR_SIZENESW = 7,
    SPTR_SIZEWE = 8,
    SPTR_SIZENS = 9,
    SPTR_APPICON = 10,
    SPTR_ICONINFORMATION = 11,
    SPTR_ICONQUESTION = 12,
    SPTR_ICONERROR = 13,
    SPTR_ICONWARNING = 14,
    SPTR_ILLEGAL = 18,
    SPTR_FILE = 19,
    SPTR_FOLDER = 20,
    SPTR_MULTFILE = 21,
    SPTR_PROGRAM = 22,
    SPTR_CPTR = 22,
};
constexpr ULONG DP_NORMAL = 0x0000;
constexpr ULONG DP_HALFTONED = 0x0001;
constexpr ULONG DP_INVERTED = 0x0002;
constexpr ULONG DP_MINI = 0x0004;

HPOINTER WinLoadPointer(HWND desktop, HMODULE module, ULONG id);
HPOINTER WinQuerySysPointer(HWND desktop, LONG id, BOOL copy);
BOOL WinSetPointer(HWND desktop, HPOINTER pointer);
HPOINTER WinQueryPointer(HWND desktop);
BOOL WinDestroyPointer(HPOINTER pointer);
// The icon of a file: OS/2 icon/pointer files and Windows .ico files as they are; any other
// file, folder or drive gets a stock icon. `private_copy` FALSE shares one icon per name.
HPOINTER WinLoadFileIcon(PCSZ file, BOOL private_copy);
// The same for an icon file's contents in memory; always a private copy.
HPOINTER gpi_load_icon_from_data(const void* data, ULONG length);
BOOL WinFreeFileIcon(HPOINTER pointer);
BOOL WinQueryPointerInfo(HPOINTER pointer, POINTERINFO* info);
BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER pointer, ULONG flags);
BOOL WinStretchPointer(HPS hps, LONG x, LONG y, LONG cx, LONG cy, HPOINTER pointer, ULONG flags);
// The picture of a pointer (rows top first, 0xAARRGGBB) and its hotspot from the bottom
// left, for the display back end's own cursor.
bool gpi_pointer_picture(HPOINTER pointer, LONG* w, LONG* h, LONG* hot_x, LONG* hot_y, std::vector<std::uint32_t>* argb);
