// Pixmaps made by applications, drawing areas, and drawing with the current colours onto a
// window or a pixmap in toolkit coordinates (origin top left).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "toolkit/widgets/pixmap.h"
#include "toolkit/widgets/widgets.h"

using namespace tl;

namespace {

// Neither a palette index nor a marked RGB value: applications are expected to set both.
ULONG foreground = 0x00AAAAAA;
// A background of 16 is a special value: tl_draw_text compares against it and then leaves what
// lies behind the text untouched instead of erasing it.
ULONG background = 16;

// Beyond this a pixmap would take hundreds of megabytes; treat it as out of memory.
constexpr unsigned long long kMaxPixmapPixels = 32ull * 1024 * 1024;

// Swaps the lowest and third bytes and drops the top one, so the marker tested by is_rgb does not
// reach the colour table: 0x10336699 becomes 0x00996633.
LONG as_pm_rgb(ULONG c) { return (LONG)(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)); }
// Any of the top four bits marks a direct RGB value. Everything else, including the initial
// foreground 0x00AAAAAA, goes through map_colour instead.
bool is_rgb(ULONG c) { return (c & 0xF0000000u) != 0; }

// Entries 16 and 17 of the logical colour table are reserved for the current foreground and
// background. They are loaded every time, but selected only for a marked RGB value. tl_draw_text
// passes the same two numbers to WinDrawText, so both places must change together.
void colour_setup(HPS hps) {
    const LONG table[2] = {as_pm_rgb(foreground), as_pm_rgb(background)};
    GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_CONSECRGB, 16, 2, table);
    GpiSetColor(hps, is_rgb(foreground) ? 16 : map_colour(foreground));
    GpiSetBackColor(hps, is_rgb(background) ? 17 : map_colour(background));
}

// The font of the pixmap's carrier window, or of its window, as logical font 1.
void copy_font(Pixmap* pix) {
    // The carrier made by tl_pixmap_set_font wins over the window the pixmap was made for. With
    // neither, the presentation space keeps the font it has.
    HWND from = pix->font ? pix->font : pix->handle;
    if (!from) return;
    HPS wps = WinGetPS(from);
    if (!wps) return;
    FONTMETRICS fm{};
    bool ok = GpiQueryFontMetrics(wps, sizeof fm, &fm);
    WinReleasePS(wps);
    if (!ok) return;
    FATTRS fat{};
    fat.usRecordLength = sizeof fat;
    // The match number from the metrics asks for the very font the window uses, not just one with
    // the same face name.
    fat.lMatch = fm.lMatch;
    std::memcpy(fat.szFacename, fm.szFacename, FACESIZE);
    fat.szFacename[FACESIZE - 1] = 0;
    // A logical font that is still selected cannot be deleted, so the default set is chosen first.
    // This matters from the second text operation on a pixmap, when font 1 is already there.
    GpiSetCharSet(pix->hps, LCID_DEFAULT);
    GpiDeleteSetId(pix->hps, 1);
    GpiCreateLogFont(pix->hps, nullptr, 1, &fat);
    GpiSetCharSet(pix->hps, 1);
    // An outline font takes its size from the character box, not from FATTRS, so the em sizes of
    // the window's font are carried over as fixed-point values.
    SIZEF box{MAKEFIXED(fm.lEmInc, 0), MAKEFIXED(fm.lEmHeight, 0)};
    GpiSetCharBox(pix->hps, &box);
}

// Where a drawing operation draws: the window's presentation space (released again when
// the target ends) or the pixmap's, with the current colours set up.
struct Target {
    // Stays 0 when there is nothing to draw on; each caller tests this before drawing.
    HPS hps = 0;
    LONG height = 0;
    // Set only when the presentation space was borrowed from a window, which is how the destructor
    // knows that it has to give it back.
    HWND window = 0;

    // The window wins when both a window and a pixmap are given. The font flag has an effect for
    // pixmaps only.
    Target(HWND hwnd, Pixmap* pix, bool font = false) {
        if (hwnd) {
            window = hwnd;
            hps = WinGetPS(hwnd);
            height = window_height(hwnd);
        } else if (pix && pix->hps) {
            hps = pix->hps;
            height = (LONG)pix->height;
            if (font) copy_font(pix);
        }
        // Colours are loaded for each operation, so a change through tl_color_foreground_set or
        // tl_color_background_set shows from the next call on.
        if (hps) colour_setup(hps);
    }
    // A pixmap's presentation space belongs to the pixmap and outlives the target, so only a
    // window's is released.
    ~Target() {
        if (window && hps) WinReleasePS(hps);
    }
    // A copy would release the same window presentation space a second time.
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    // Turns a top-left row into a bottom-left one. With a height of 100, row 0 becomes 99 and row
    // 99 becomes 0.
    POINTL at(LONG x, LONG y) const { return POINTL{x, height - y - 1}; }
};

void text_box(HPS hps, const char* text, POINTL* box) {
    GpiQueryTextBox(hps, (LONG)std::strlen(text), text, TXTBOX_COUNT, box);
}

// Finishes a pixmap whose device context and presentation space exist: selects the bitmap
// and records its size; on failure frees everything and answers none.
Pixmap* finish_pixmap(Pixmap* pix, HBITMAP hbm, HWND window) {
    // Takes over both the pixmap and the bitmap. On failure the pixmap is already deleted when
    // this returns, so callers must use the returned pointer and not the one they passed in.
    if (!hbm || hbm == HBM_ERROR || GpiSetBitmap(pix->hps, hbm) == HBM_ERROR) {
        // HBM_ERROR is not a bitmap handle, so 0 is passed for it. A real bitmap that could not be
        // selected is handed over to be freed.
        release_memory(hbm == HBM_ERROR ? 0 : hbm, pix->hdc, pix->hps);
        delete pix;
        return nullptr;
    }
    BITMAPINFOHEADER bih{};
    GpiQueryBitmapParameters(hbm, &bih);
    pix->hbm = hbm;
    // The size is read back from the bitmap because a bitmap loaded from a resource brings its
    // own.
    pix->width = bih.cx;
    pix->height = bih.cy;
    pix->handle = window;
    // 16 stands for no transparent colour; tl_pixmap_stretch_bitblt tests for it.
    pix->transcolor = 16;
    return pix;
}

}  // namespace

HWND tl_render_new(ULONG id) {
    HWND hwnd = create_control(WC_FRAME, nullptr, WS_VISIBLE | FS_NOBYTEALIGN, id, nullptr);
    if (hwnd) WinSubclassWindow(hwnd, render_proc);
    return hwnd;
}

ULONG tl_color_foreground_set(ULONG colour) { return foreground = colour; }
ULONG tl_color_background_set(ULONG colour) { return background = colour; }

int tl_draw_point(HWND window, HPIXMAP pixmap, int x, int y) {
    Target t(window, pixmap);
    if (!t.hps) return 0;
    POINTL p = t.at(x, y);
    return (int)GpiSetPel(t.hps, &p);
}

int tl_draw_line(HWND window, HPIXMAP pixmap, int x1, int y1, int x2, int y2) {
    Target t(window, pixmap);
    if (!t.hps) return 0;
    POINTL a = t.at(x1, y1), b = t.at(x2, y2);
    GpiMove(t.hps, &a);
    return (int)GpiLine(t.hps, &b);
}

int tl_draw_rect(HWND window, HPIXMAP pixmap, int fill, int x, int y, int width, int height) {
    Target t(window, pixmap);
    if (!t.hps) return 0;
    // The far corner is part of the box, hence the -1. With x 10 and width 5 the box covers
    // columns 10 to 14; with y 20 and height 5 in a target 100 high it covers rows 79 down to 75.
    POINTL a = t.at(x, y), b = t.at(x + width - 1, y + height - 1);
    GpiMove(t.hps, &a);
    return (int)GpiBox(t.hps, (fill & 1) ? DRO_OUTLINEFILL : DRO_OUTLINE, &b, 0, 0);
}

void tl_draw_polygon(HWND window, HPIXMAP pixmap, int fill, int count, const int* xs, const int* ys) {
    // A negative count would size the point array from a huge unsigned number.
    if (count <= 0 || !xs || !ys) return;
    Target t(window, pixmap);
    if (!t.hps) return;
    std::vector<POINTL> rest;
    rest.reserve((size_t)count - 1);
    // The first point is left out here because it becomes the current position, from which
    // GpiPolyLine starts.
    for (int i = 1; i < count; ++i) rest.push_back(t.at(xs[i], ys[i]));
    // The move and the lines must lie between the begin and end calls to form the area, which is
    // closed on ending. An unfilled polygon is not closed: the caller has to repeat the first
    // point. Alternate mode leaves holes where the shape overlaps itself.
    if (fill & 1) GpiBeginArea(t.hps, BA_NOBOUNDARY | BA_ALTERNATE);
    POINTL first = t.at(xs[0], ys[0]);
    GpiMove(t.hps, &first);
    if (!rest.empty()) GpiPolyLine(t.hps, (LONG)rest.size(), rest.data());
    if (fill & 1) GpiEndArea(t.hps);
}

// Bit 1 of the flags asks for a full ellipse around the origin; without it an arc runs from the
// first point to the second. Bit 0 fills either form.
int tl_draw_arc(HWND window, HPIXMAP pixmap, int flags, int xorigin, int yorigin, int x1, int y1, int x2, int y2) {
    Target t(window, pixmap);
    if (!t.hps) return 0;
    POINTL origin = t.at(xorigin, yorigin);
    if (flags & 2) {
        GpiMove(t.hps, &origin);
        // Here the two points only give the extent: half their distance on each axis is the
        // radius. From (10,10) to (50,30) the radii are 20 and 10. The centre is still the origin
        // argument.
        ARCPARAMS ap{(x2 - x1) / 2, (y2 - y1) / 2, 0, 0};
        GpiSetArcParams(t.hps, &ap);
        return (int)GpiFullArc(t.hps, (flags & 1) ? DRO_OUTLINEFILL : DRO_OUTLINE, MAKEFIXED(1, 0));
    }
    if (flags & 1) GpiBeginArea(t.hps, BA_NOBOUNDARY | BA_ALTERNATE);
    // Arc parameters stay in a presentation space, so an ellipse drawn earlier on the same pixmap
    // would distort this arc unless a circle is set again.
    ARCPARAMS ap{1, 1, 0, 0};
    GpiSetArcParams(t.hps, &ap);
    POINTL start = t.at(x1, y1);
    GpiMove(t.hps, &start);
    // The two ends may lie at slightly different distances from the origin, so the middle point
    // uses the average radius.
    const double r = (std::hypot(x1 - xorigin, y1 - yorigin) + std::hypot(x2 - xorigin, y2 - yorigin)) / 2.0;
    const double a1 = std::atan2((double)(y1 - yorigin), (double)(x1 - xorigin));
    double a2 = std::atan2((double)(y2 - yorigin), (double)(x2 - xorigin));
    // Makes the end angle follow the start angle, so that the middle lies on the increasing-angle
    // side, which is clockwise on screen because y grows downwards. Around (50,50) from (50,60) to
    // (60,50), the end angle 0 becomes 2 pi and the middle angle 5/4 pi.
    if (a2 < a1) a2 += 2.0 * M_PI;
    const double m = (a1 + a2) / 2.0;
    // GpiPointArc needs a point on the way as well as the end. Around (50,50) from (60,50) to
    // (50,60) the radius is 10 and the truncated middle point is (57,57).
    POINTL pts[2] = {t.at((LONG)(xorigin + r * std::cos(m)), (LONG)(yorigin + r * std::sin(m))), t.at(x2, y2)};
    LONG rc = GpiPointArc(t.hps, pts);
    if (flags & 1) GpiEndArea(t.hps);
    return (int)rc;
}

int tl_draw_text(HWND window, HPIXMAP pixmap, int x, int y, const char* text) {
    if (!text) return 0;
    Target t(window, pixmap, true);
    if (!t.hps) return 0;
    POINTL box[TXTBOX_COUNT] = {};
    text_box(t.hps, text, box);
    // y is the top of the text. In a target 100 high, y 20 and a text height of 15 give a
    // rectangle from 65 to 80; its top edge is exclusive, so the highest row drawn is 79, which is
    // toolkit row 20.
    RECTL rect{x, t.height - y + (box[TXTBOX_BOTTOMLEFT].y - box[TXTBOX_TOPLEFT].y),
               x + (box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x), t.height - y};
    // With DT_TEXTATTRS the colours set by colour_setup are used and the two colour arguments are
    // ignored. The other path erases the rectangle in the background colour first.
    if (background == 16)
        return (int)WinDrawText(t.hps, -1, text, &rect, 0, 0, DT_TEXTATTRS | DT_VCENTER);
    const LONG fore = is_rgb(foreground) ? 16 : map_colour(foreground);
    const LONG back = is_rgb(background) ? 17 : map_colour(background);
    return (int)WinDrawText(t.hps, -1, text, &rect, fore, back, DT_ERASERECT | DT_VCENTER);
}

void tl_font_text_extents(HWND window, HPIXMAP pixmap, const char* text, int* width, int* height) {
    // Zeroed, so that a null text or an unusable target yields a width and height of 0.
    POINTL box[TXTBOX_COUNT] = {};
    if (text && (is_handle(window) || (!window && pixmap))) {
        Target t(window, pixmap, true);
        if (t.hps) text_box(t.hps, text, box);
    }
    if (width) *width = box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x;
    if (height) *height = box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y;
}

void tl_flush(void) {}

HPIXMAP tl_pixmap_new(HWND window, ULONG width, ULONG height, int depth) {
    // The product is formed in 64 bits so that it cannot wrap before the comparison. 8192 by 4096
    // is exactly the limit and passes; one more row is refused. Each side must also fit the 16-bit
    // fields of the bitmap header.
    if (!width || !height || width > 0xFFFF || height > 0xFFFF ||
        (unsigned long long)width * height > kMaxPixmapPixels)
        return nullptr;
    auto* pix = new Pixmap{};
    if (!memory_ps(window, pix->hdc, pix->hps)) {
        delete pix;
        return nullptr;
    }
    // A depth of 0 means the device's own bit count, which is queried below.
    LONG planes = 1, bits = depth;
    DevQueryCaps(pix->hdc, CAPS_COLOR_PLANES, 1, &planes);
    if (!depth) DevQueryCaps(pix->hdc, CAPS_COLOR_BITCOUNT, 1, &bits);
    BITMAPINFOHEADER bih{sizeof(BITMAPINFOHEADER), (USHORT)width, (USHORT)height, (USHORT)planes, (USHORT)bits};
    HBITMAP hbm = GpiCreateBitmap(pix->hps, reinterpret_cast<const BITMAPINFOHEADER2*>(&bih), 0, nullptr, nullptr);
    pix = finish_pixmap(pix, hbm, window);
    if (pix && bits > 8) GpiCreateLogColorTable(pix->hps, LCOL_PURECOLOR, LCOLF_RGB, 0, 0, nullptr);
    return pix;
}

HPIXMAP tl_pixmap_new_from_file(HWND window, const char* file) {
    if (!file) return nullptr;
    std::string data;
    // The name is tried as given first, then with the extension added: "pic" falls back to
    // "pic.bmp".
    if (!read_file(file, data) && !read_file((std::string(file) + ".bmp").c_str(), data)) return nullptr;
    return pixmap_from_data(window, data);
}

HPIXMAP tl_pixmap_new_from_data(HWND window, const char* data, int length) {
    // The loader takes the bytes as they are: no temporary file to leave behind.
    if (!data || length < 2 || data[0] != 'B' || data[1] != 'M') return nullptr;
    return pixmap_from_data(window, std::string(data, (size_t)length));
}

HPIXMAP tl_pixmap_grab(HWND window, ULONG id) {
    auto* pix = new Pixmap{};
    if (!memory_ps(window, pix->hdc, pix->hps)) {
        delete pix;
        return nullptr;
    }
    // Module 0 loads from the program's own resources, and a width and height of 0 keep the
    // bitmap's stored size.
    return finish_pixmap(pix, GpiLoadBitmap(pix->hps, 0, id, 0, 0), window);
}

HPIXMAP tl_pixmap_set_transparent_color(HPIXMAP pixmap, ULONG colour) {
    if (pixmap) pixmap->transcolor = (ULONG)map_colour(colour);
    return pixmap;
}

int tl_pixmap_set_font(HPIXMAP pixmap, const char* font) {
    if (!pixmap || !font || !*font) return 1;
    // Only a window can hold a presentation parameter, so an undisplayed object window carries the
    // font. It is made once and reused; copy_font reads the font back from it before text is drawn
    // or measured.
    if (!pixmap->font) pixmap->font = WinCreateWindow(HWND_OBJECT, WC_FRAME, nullptr, 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
    if (!pixmap->font) return 1;
    WinSetPresParam(pixmap->font, PP_FONTNAMESIZE, (ULONG)std::strlen(font) + 1, (PVOID)font);
    return 0;
}

void tl_pixmap_destroy(HPIXMAP pixmap) { pixmap_destroy(pixmap); }

int tl_pixmap_bitblt(HWND dest_window, HPIXMAP dest_pixmap, int x, int y, int width, int height, HWND src_window,
                     HPIXMAP src_pixmap, int xsrc, int ysrc) {
    // A source size of -1 by -1 selects the unstretched form.
    return tl_pixmap_stretch_bitblt(dest_window, dest_pixmap, x, y, width, height, src_window, src_pixmap, xsrc, ysrc,
                                    -1, -1);
}

// For both source and destination a window takes precedence over a pixmap. Answers 1 when the
// source sizes are half given or one side has no presentation space; 0 means that the copy was
// issued.
int tl_pixmap_stretch_bitblt(HWND dest_window, HPIXMAP dest_pixmap, int x, int y, int width, int height,
                             HWND src_window, HPIXMAP src_pixmap, int xsrc, int ysrc, int src_width, int src_height) {
    if ((src_width == -1) != (src_height == -1)) return 1;
    HPS dest = dest_window ? WinGetPS(dest_window) : dest_pixmap ? dest_pixmap->hps : 0;
    if (!dest) return 1;
    LONG hd = dest_window ? window_height(dest_window) : (LONG)dest_pixmap->height;
    HPS src = src_window ? WinGetPS(src_window) : src_pixmap ? src_pixmap->hps : 0;
    if (!src) {
        // The destination was opened first, so it has to be given back when the source cannot be.
        if (dest_window) WinReleasePS(dest);
        return 1;
    }
    LONG hs = src_window ? window_height(src_window) : (LONG)src_pixmap->height;
    const bool stretch = src_width != -1;
    const LONG h = stretch ? src_height : height;
    // Target corners come first, then source corners, each lower left before upper right. The
    // upper edge is exclusive, so there is no -1: y 20 and height 30 in a target 100 high give 50
    // to 80.
    POINTL pts[4] = {{x, hd - y - height}, {x + width, hd - y}, {xsrc, hs - ysrc - h}, {xsrc + src_width, hs - ysrc}};
    // Without stretching only three points are passed, so the fourth, computed from a source width
    // of -1, is not read.
    const LONG count = stretch ? 4 : 3;
    // With no source window the pixmap cannot be null here, because src would have been 0 above.
    if (!src_window && src_pixmap->transcolor != 16) {
        GpiSetBackColor(dest, (LONG)src_pixmap->transcolor);
        IMAGEBUNDLE ib{};
        GpiQueryAttrs(dest, PRIM_IMAGE, IBB_BACK_MIX_MODE, &ib);
        // A destination pixmap keeps its attributes between calls, so the old mix mode is saved
        // and put back; otherwise later copies would also skip pixels of the background colour.
        const USHORT old = ib.usBackMixMode;
        ib.usBackMixMode = BM_SRCTRANSPARENT;
        GpiSetAttrs(dest, PRIM_IMAGE, IBB_BACK_MIX_MODE, 0, &ib);
        GpiBitBlt(dest, src, count, pts, ROP_SRCCOPY, BBO_IGNORE);
        ib.usBackMixMode = old;
        GpiSetAttrs(dest, PRIM_IMAGE, IBB_BACK_MIX_MODE, 0, &ib);
    } else {
        GpiBitBlt(dest, src, count, pts, ROP_SRCCOPY, BBO_IGNORE);
    }
    if (src_window) WinReleasePS(src);
    if (dest_window) WinReleasePS(dest);
    return 0;
}
