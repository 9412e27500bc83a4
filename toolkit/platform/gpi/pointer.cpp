// Pointers and icons: compiled-in resources, the system's stock pointers (drawn here), icon
// files, the current pointer, and drawing them on presentation spaces.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/dos/dos.h"
#include "toolkit/platform/gpi/font.h"
#include "toolkit/platform/gpi/gpi_internal.h"
#include "toolkit/platform/gpi/icon_file.h"
#include "resources/resources.h"

using namespace gpi;

namespace {

// Creates pointers and icons, hands out handles to them and draws them. Each source, whether a
// built-in resource, a drawn stock picture or a decoded icon file, yields a top-first ARGB
// picture, which make_pointer stores with its hotspot and a small version in one handle table.
// System pointers and non-private file icons are cached and marked shared, so destroying them is
// refused; other handles belong to the caller. Drawing looks the handle up, picks the normal or
// the small picture and blends it through a Painter.
struct Picture {
    LONG w = 0, h = 0;
    std::vector<std::uint32_t> argb;  // rows top first
};

struct Pointer {
    bool is_pointer = true;
    bool shared = false;  // system pointers and shared file icons are never destroyed
    LONG hot_x = 0, hot_y = 0;
    Picture normal, mini;
    // Zero until WinQueryPointerInfo first asks for them; from then on they belong to the pointer
    // and are deleted with it.
    HBITMAP hbm_mask = 0, hbm_color = 0, hbm_mini_mask = 0, hbm_mini_color = 0;
};

HandleTable<Pointer>& pointers() {
    static auto* t = new HandleTable<Pointer>(0x84000000u);
    return *t;
}

// Nearest-neighbour sampling by integer division: going from 32 to 16 wide, column 5 takes source
// column 5 * 32 / 16 = 10. Nothing is averaged, so one-pixel details can drop out.
Picture scaled(const Picture& p, LONG w, LONG h) {
    Picture o;
    o.w = w;
    o.h = h;
    o.argb.resize(static_cast<size_t>(w) * h);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) o.argb[static_cast<size_t>(y) * w + x] = p.argb[static_cast<size_t>(y * p.h / h) * p.w + x * p.w / w];
    return o;
}

HPOINTER make_pointer(Picture pic, LONG hot_x, LONG hot_y, bool is_pointer, bool shared) {
    auto p = std::make_unique<Pointer>();
    p->is_pointer = is_pointer;
    p->shared = shared;
    p->hot_x = hot_x;
    p->hot_y = hot_y;
    // The small version has to be made before the move below empties pic. A picture wider than 16
    // is squeezed to 16 by 16 whatever its shape; a narrower one serves as its own small version.
    p->mini = pic.w > 16 ? scaled(pic, 16, 16) : pic;
    p->normal = std::move(pic);
    return pointers().add(std::move(p));
}

// ---- The stock pictures -------------------------------------------------------------------

struct Canvas32 {
    Picture p;
    // Zero is fully transparent, and outline() relies on it to tell drawn pixels from untouched
    // ones.
    Canvas32() { p.w = p.h = 32, p.argb.assign(32 * 32, 0); }
    void set(LONG x, LONG y, std::uint32_t c) {
        if (x >= 0 && y >= 0 && x < 32 && y < 32) p.argb[y * 32 + x] = c;
    }
    // Pixel centres inside the polygon (top-first coordinates), even-odd.
    void poly(std::initializer_list<POINTL> pts, std::uint32_t c) {
        std::vector<POINTL> v(pts);
        for (LONG y = 0; y < 32; ++y)
            for (LONG x = 0; x < 32; ++x) {
                bool in = false;
                double px = x + 0.5, py = y + 0.5;
                for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
                    double xi = v[i].x, yi = v[i].y, xj = v[j].x, yj = v[j].y;
                    // Counts the edges crossed by a ray going right from the pixel centre; an odd
                    // count means inside. The first test fails for horizontal edges, which keeps
                    // the division by yj - yi away from zero.
                    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
                }
                if (in) set(x, y, c);
            }
    }
    void disc(double cx, double cy, double r, std::uint32_t c) {
        for (LONG y = 0; y < 32; ++y)
            for (LONG x = 0; x < 32; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) set(x, y, c);
    }
    void line(double x0, double y0, double x1, double y1, double thick, std::uint32_t c) {
        for (LONG y = 0; y < 32; ++y)
            for (LONG x = 0; x < 32; ++x) {
                double px = x + 0.5, py = y + 0.5, dx = x1 - x0, dy = y1 - y0;
                // t is the place on the segment nearest to the pixel centre, 0 at the start and 1
                // at the end. Clamping it gives the line round ends. The two end points must
                // differ, or the division is by zero.
                double t = std::clamp(((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                if (std::hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= thick / 2) set(x, y, c);
            }
    }
    // A one-pixel border of colour c around everything drawn so far.
    void outline(std::uint32_t c) {
        // Neighbours are looked up in this copy; testing p.argb itself would let fresh border
        // pixels count as drawn and the border would spread across the canvas.
        std::vector<std::uint32_t> a = p.argb;
        for (LONG y = 0; y < 32; ++y)
            for (LONG x = 0; x < 32; ++x) {
                if (a[y * 32 + x]) continue;
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        LONG nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < 32 && ny < 32 && a[ny * 32 + nx]) near = true;
                    }
                if (near) set(x, y, c);
            }
    }
    void glyph(char ch, LONG x0, LONG y0, int scale, std::uint32_t c) {
        FontRequest req;
        req.em_px = 9 * scale;
        auto f = make_builtin_font(req);
        const Glyph& g = f->glyph(static_cast<unsigned char>(ch));
        // Coverage is used as a yes or no: a pixel with any coverage gets the full colour, with no
        // soft edge.
        for (int r = 0; r < g.height; ++r)
            for (int col = 0; col < g.width; ++col)
                if (g.coverage[static_cast<size_t>(r) * g.width + col]) set(x0 + col, y0 + r, c);
    }
};

constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

// An id with no resource gives a picture of width 0, which callers take as "none".
Picture from_resource(ULONG id) {
    Picture p;
    if (const EmbeddedResource* r = find_embedded_resource(RT_POINTER, id)) {
        p.w = r->width;
        p.h = r->height;
        p.argb.assign(r->pixels, r->pixels + static_cast<size_t>(r->width) * r->height);
    }
    return p;
}

Picture double_arrow(double x0, double y0, double x1, double y1) {
    Canvas32 c;
    c.line(x0, y0, x1, y1, 2, kBlack);
    double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    // (ux, uy) is the unit vector along the shaft and (nx, ny) the one across it. A head reaches 7
    // pixels back from its tip and 5 to each side: for the shaft (3, 16) to (29, 16) the right
    // head is (29, 16), (22, 21), (22, 11).
    double ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
    auto head = [&](double hx, double hy, double sx, double sy) {
        c.poly({POINTL{static_cast<LONG>(std::lround(hx)), static_cast<LONG>(std::lround(hy))},
                POINTL{static_cast<LONG>(std::lround(hx - 7 * sx + 5 * nx)), static_cast<LONG>(std::lround(hy - 7 * sy + 5 * ny))},
                POINTL{static_cast<LONG>(std::lround(hx - 7 * sx - 5 * nx)), static_cast<LONG>(std::lround(hy - 7 * sy - 5 * ny))}},
               kBlack);
    };
    head(x1, y1, ux, uy);
    head(x0, y0, -ux, -uy);
    c.outline(kWhite);
    return c.p;
}

Picture badge(std::uint32_t fill, char ch) {
    Canvas32 c;
    c.disc(16, 16, 14, fill);
    // The outline comes before the letter so that it borders the disc alone.
    c.outline(kBlack);
    c.glyph(ch, 11, 9, 2, kWhite);
    return c.p;
}

Picture page(int count) {
    Canvas32 c;
    // Sheet i is shifted 4 pixels right and down. For two sheets the front one spans (6, 2) to
    // (26, 26) and the rear one (10, 6) to (30, 30), which leaves room for the border in the 32 by
    // 32 canvas. The border then runs round their joint shape, since both are white.
    for (int i = count - 1; i >= 0; --i) {
        LONG o = i * 4;
        c.poly({{6 + o, 2 + o}, {20 + o, 2 + o}, {26 + o, 8 + o}, {26 + o, 28 - 2 * (count - 1) + o}, {6 + o, 28 - 2 * (count - 1) + o}}, kWhite);
    }
    c.outline(kBlack);
    for (LONG y = 12; y < 24; y += 3) c.line(10, y, 22, y, 1, 0xFF808080u);
    return c.p;
}

// Picture and hotspot (from the bottom left) of a stock pointer; empty for unknown ids.
Picture stock_picture(LONG id, LONG* hx, LONG* hy) {
    *hx = 16;
    *hy = 16;
    switch (id) {
        case SPTR_ARROW: {
            Canvas32 c;
            // The tip is at (1, 1) from the top left. Hotspots count from the bottom, so its y
            // becomes 31 - 1 = 30.
            c.poly({{1, 1}, {1, 23}, {7, 18}, {11, 27}, {14, 26}, {10, 17}, {18, 17}}, kBlack);
            c.outline(kWhite);
            *hx = 1;
            *hy = 30;
            return c.p;
        }
        case SPTR_TEXT: {
            Canvas32 c;
            c.line(16, 7, 16, 25, 2, kBlack);
            c.line(11, 6, 21, 6, 2, kBlack);
            c.line(11, 26, 21, 26, 2, kBlack);
            c.outline(kWhite);
            return c.p;
        }
        case SPTR_WAIT: {
            Canvas32 c;
            c.poly({{7, 3}, {25, 3}, {16, 16}}, kBlack);
            c.poly({{16, 16}, {25, 29}, {7, 29}}, kBlack);
            c.outline(kWhite);
            return c.p;
        }
        case SPTR_MOVE:
        case SPTR_SIZE: {
            Picture a = double_arrow(3, 16, 29, 16), b = double_arrow(16, 3, 16, 29);
            // Black from either arrow wins over the other's white border, and b fills in where a
            // is transparent. Simply laying b over a would cut a white gap into the horizontal
            // shaft at the crossing.
            for (size_t i = 0; i < a.argb.size(); ++i)
                if (b.argb[i] == kBlack || !a.argb[i]) a.argb[i] = b.argb[i] ? b.argb[i] : a.argb[i];
            return a;
        }
        case SPTR_SIZEWE: return double_arrow(3, 16, 29, 16);
        case SPTR_SIZENS: return double_arrow(16, 3, 16, 29);
        case SPTR_SIZENWSE: return double_arrow(5, 5, 27, 27);
        case SPTR_SIZENESW: return double_arrow(27, 5, 5, 27);
        case SPTR_ICONINFORMATION: return badge(0xFF3070E0u, 'i');
        case SPTR_ICONQUESTION: return badge(0xFF3070E0u, '?');
        case SPTR_ICONERROR: return badge(0xFFD02020u, 'X');
        case SPTR_ICONWARNING: return badge(0xFFE0A000u, '!');
        case SPTR_ILLEGAL: {
            Canvas32 c;
            c.disc(16, 16, 14, 0xFFD02020u);
            // Colour 0 erases the middle and leaves a ring 4 pixels wide. The bar must come after
            // this, or it would be erased too, and the outline last, so that it also follows the
            // inner edges.
            c.disc(16, 16, 10, 0);
            c.line(8, 8, 24, 24, 4, 0xFFD02020u);
            c.outline(kWhite);
            return c.p;
        }
        case SPTR_FILE: return page(1);
        case SPTR_MULTFILE: return page(2);
        case SPTR_FOLDER: return from_resource(3810);
        case SPTR_APPICON:
        case SPTR_PROGRAM: return from_resource(2000);
        default: return {};
    }
}

// Kept for the life of the process: the display thread may still ask for the pointer at exit.
std::mutex stock_lock;
// stock_lock guards this map, the one below and current_pointer; take it around each access.
std::map<LONG, HPOINTER>& stock = *new std::map<LONG, HPOINTER>;
std::map<std::string, HPOINTER>& shared_icons = *new std::map<std::string, HPOINTER>;
// 0 means that no pointer was set, and WinQueryPointer then answers with the arrow.
HPOINTER current_pointer = 0;

HBITMAP mask_bitmap(const Picture& p) {
    // Twice the height: the XOR half below the AND half, as pointer masks are laid out.
    std::vector<std::uint32_t> px(static_cast<size_t>(p.w) * p.h * 2, 0);
    // Only the first p.h rows are written: white where the picture is fully transparent, 0 where
    // it has any alpha. The remaining rows keep their 0, so a 32 by 32 picture gives a 32 by 64
    // mask.
    for (LONG y = 0; y < p.h; ++y)
        for (LONG x = 0; x < p.w; ++x)
            px[static_cast<size_t>(y) * p.w + x] = (p.argb[static_cast<size_t>(y) * p.w + x] >> 24) ? 0 : 0xFFFFFF;
    return make_bitmap(p.w, p.h * 2, 1, std::move(px));
}

HBITMAP color_bitmap(const Picture& p) {
    std::vector<std::uint32_t> px(p.argb);
    // Alpha is dropped here, so a transparent pixel stored as 0 looks black in this bitmap; only
    // the mask tells the two apart.
    for (auto& v : px) v &= 0xFFFFFF;
    return make_bitmap(p.w, p.h, 24, std::move(px));
}

// The handles are not reset to 0, so the Pointer must not be used afterwards.
void release_bitmaps(Pointer& p) {
    for (HBITMAP h : {p.hbm_mask, p.hbm_color, p.hbm_mini_mask, p.hbm_mini_color})
        if (h) GpiDeleteBitmap(h);
}

bool draw_picture(HPS hps, LONG x, LONG y, LONG cx, LONG cy, const Picture& pic, ULONG flags) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || pic.w == 0 || cx <= 0 || cy <= 0) return false;
    Painter pt(*ps);
    for (LONG row = 0; row < cy; ++row) {
        LONG sy = row * pic.h / cy;
        // x and y name the bottom left corner while picture rows run from the top: with y = 100
        // and cy = 32, row 0 lands on 131 and row 31 on 100.
        LONG py = y + cy - 1 - row;
        for (LONG col = 0; col < cx; ++col) {
            LONG px = x + col;
            // Skips every other pixel in a checkerboard, which lets the background show through.
            // The pattern follows the position in the space, not in the picture.
            if ((flags & DP_HALFTONED) && ((px + py) & 1)) continue;
            std::uint32_t v = pic.argb[static_cast<size_t>(sy) * pic.w + col * pic.w / cx];
            unsigned a = v >> 24;
            if (!a) continue;
            std::uint32_t rgb = v & 0xFFFFFF;
            if (flags & DP_INVERTED) rgb = ~rgb & 0xFFFFFF;
            // Alpha serves as the coverage, so soft edges mix with what is already there, and
            // blend() does the clipping. A picture that is wholly clipped away still counts as
            // drawn.
            pt.blend(px, py, rgb, a);
        }
    }
    return true;
}

std::vector<std::uint8_t> read_host_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    f.seekg(0, std::ios::end);
    std::streamoff n = f.tellg();
    // A failed tellg gives -1 and ends here together with empty files. The limit is 8,388,608
    // bytes, and a file of exactly that size is still read.
    if (n <= 0 || n > (8 << 20)) return {};  // icons are small; do not read big files
    f.seekg(0);
    std::vector<std::uint8_t> d(static_cast<size_t>(n));
    f.read(reinterpret_cast<char*>(d.data()), n);
    // A read that comes up short sets the stream's fail state, so the caller gets nothing rather
    // than a half-filled buffer.
    return f ? d : std::vector<std::uint8_t>{};
}

}  // namespace

// Only module 0 is served. Each call makes a new unshared pointer, which the caller must destroy.
HPOINTER WinLoadPointer(HWND, HMODULE module, ULONG id) {
    if (module != 0) return 0;
    const EmbeddedResource* r = find_embedded_resource(RT_POINTER, id);
    if (!r) return 0;
    return make_pointer(from_resource(id), r->hotspot_x, r->hotspot_y, false, false);
}

HPOINTER WinQuerySysPointer(HWND, LONG id, BOOL copy) {
    LONG hx, hy;
    // A copy is drawn afresh and left unshared, so WinDestroyPointer accepts it; without copy the
    // caller gets the cached handle, which it cannot destroy.
    if (copy) {
        Picture p = stock_picture(id, &hx, &hy);
        return p.w ? make_pointer(std::move(p), hx, hy, true, false) : 0;
    }
    // Held through lookup, drawing and insertion, so two threads asking for the same id cannot
    // both create it.
    std::lock_guard<std::mutex> g(stock_lock);
    auto it = stock.find(id);
    if (it != stock.end()) return it->second;
    Picture p = stock_picture(id, &hx, &hy);
    if (!p.w) return 0;
    HPOINTER h = make_pointer(std::move(p), hx, hy, true, true);
    stock[id] = h;
    return h;
}

BOOL WinSetPointer(HWND, HPOINTER pointer) {
    // A handle of 0 is allowed and brings back the arrow; any other handle has to be in the table.
    if (pointer && !pointers().get(pointer)) return FALSE;
    {
        std::lock_guard<std::mutex> g(stock_lock);
        // Setting the same pointer again ends here and does not wake the display. In the other
        // case the lock is let go at the end of this block, before the wake.
        if (current_pointer == pointer) return TRUE;
        current_pointer = pointer;
    }
    display_wake();  // the host window's cursor follows
    return TRUE;
}

HPOINTER WinQueryPointer(HWND) {
    std::lock_guard<std::mutex> g(stock_lock);
    if (!current_pointer) {
        LONG hx, hy;
        Picture p = stock_picture(SPTR_ARROW, &hx, &hy);
        // The arrow is looked up here and not through WinQuerySysPointer, which would lock
        // stock_lock a second time on the same thread. Both use the same map entry, so they hand
        // out the same handle.
        auto it = stock.find(SPTR_ARROW);
        if (it == stock.end()) it = stock.emplace(SPTR_ARROW, make_pointer(std::move(p), hx, hy, true, true)).first;
        return it->second;
    }
    return current_pointer;
}

BOOL WinDestroyPointer(HPOINTER pointer) {
    Pointer* p = pointers().get(pointer);
    if (!p || p->shared) return FALSE;
    {
        std::lock_guard<std::mutex> g(stock_lock);
        // Forgetting the current pointer before its handle leaves the table means that
        // WinQueryPointer falls back to the arrow and does not hand out a dead handle.
        if (current_pointer == pointer) current_pointer = 0;
    }
    auto owned = pointers().take(pointer);
    release_bitmaps(*owned);
    return TRUE;
}

namespace {

HPOINTER icon_pointer(const IconImage& image, bool shared) {
    return make_pointer(Picture{image.width, image.height, image.argb}, image.hot_x, image.hot_y, image.pointer, shared);
}

}  // namespace

HPOINTER gpi_load_icon_from_data(const void* data, ULONG length) {
    if (!data || !length) return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::vector<IconImage> imgs = decode_icon_file(std::vector<std::uint8_t>(bytes, bytes + length));
    if (const IconImage* pick = icon_size_image(imgs)) return icon_pointer(*pick, false);
    // Bytes that are no icon get the page a file of them would get.
    LONG hx, hy;
    // The hotspot that stock_picture reports is dropped in favour of (0, 0).
    return make_pointer(stock_picture(SPTR_FILE, &hx, &hy), 0, 0, false, false);
}

HPOINTER WinLoadFileIcon(PCSZ file, BOOL private_copy) {
    if (!file || !*file) return 0;
    // The cache key is the path as the caller wrote it, so two spellings of one file get separate
    // entries. A hit returns before the file is looked at, so later changes to it do not show.
    std::string key = file;
    if (!private_copy) {
        std::lock_guard<std::mutex> g(stock_lock);
        auto it = shared_icons.find(key);
        if (it != shared_icons.end()) return it->second;
    }
    std::string host;
    if (dos_resolve_path(file, host, false) != NO_ERROR) return 0;  // no such file: no icon
    // The lock is not held while the file is read and decoded, so slow disks do not hold up other
    // pointer calls. Unreadable or oversized files give empty data and end up with a stock
    // picture.
    std::vector<std::uint8_t> data = read_host_file(host);
    std::vector<IconImage> imgs = decode_icon_file(data);
    HPOINTER h;
    if (const IconImage* pick = icon_size_image(imgs)) {
        h = icon_pointer(*pick, !private_copy);
    } else {
        // Anything else gets a stock picture: folders and drives the folder, files a page.
        FILESTATUS3 fs{};
        bool dir = DosQueryPathInfo(file, FIL_STANDARD, &fs, sizeof fs) == NO_ERROR && (fs.attrFile & FILE_DIRECTORY);
        size_t n = key.size();
        // A path such as "C:" or one ending in a slash counts as a folder even if the query above
        // failed.
        if (n >= 2 && (key[n - 1] == '\\' || key[n - 1] == '/' || key[n - 1] == ':')) dir = true;
        LONG hx, hy;
        h = make_pointer(stock_picture(dir ? SPTR_FOLDER : SPTR_FILE, &hx, &hy), 0, 0, false, !private_copy);
    }
    if (!private_copy) {
        std::lock_guard<std::mutex> g(stock_lock);
        shared_icons[key] = h;
    }
    return h;
}

BOOL WinFreeFileIcon(HPOINTER pointer) {
    Pointer* p = pointers().get(pointer);
    if (!p) return FALSE;
    // Success without doing anything: the cache still holds this handle and will give it out
    // again.
    if (p->shared) return TRUE;  // shared icons stay for the next caller
    return WinDestroyPointer(pointer);
}

BOOL WinQueryPointerInfo(HPOINTER pointer, POINTERINFO* info) {
    Pointer* p = pointers().get(pointer);
    if (!p || !info) return FALSE;
    // Built on the first query and reused after that, with hbm_color standing for all four. The
    // caller gets the pointer's own handles, which stop being valid once the pointer is destroyed.
    if (!p->hbm_color) {
        p->hbm_mask = mask_bitmap(p->normal);
        p->hbm_color = color_bitmap(p->normal);
        p->hbm_mini_mask = mask_bitmap(p->mini);
        p->hbm_mini_color = color_bitmap(p->mini);
    }
    info->fPointer = p->is_pointer;
    info->xHotspot = p->hot_x;
    info->yHotspot = p->hot_y;
    info->hbmPointer = p->hbm_mask;
    info->hbmColor = p->hbm_color;
    info->hbmMiniPointer = p->hbm_mini_mask;
    info->hbmMiniColor = p->hbm_mini_color;
    return TRUE;
}

BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER pointer, ULONG flags) {
    Pointer* p = pointers().get(pointer);
    if (!p) return FALSE;
    const Picture& pic = (flags & DP_MINI) ? p->mini : p->normal;
    return draw_picture(hps, x, y, pic.w, pic.h, pic, flags);
}

// Both sides must fit for the small picture to be chosen: with a 16 by 16 one, a 16 by 16 target
// uses it, while 20 by 16 samples the normal picture. Sizes of zero or less draw nothing and
// return FALSE.
BOOL WinStretchPointer(HPS hps, LONG x, LONG y, LONG cx, LONG cy, HPOINTER pointer, ULONG flags) {
    Pointer* p = pointers().get(pointer);
    if (!p) return FALSE;
    // The small picture serves small sizes better than shrinking the large one.
    const Picture& pic = (flags & DP_MINI) || (cx <= p->mini.w && cy <= p->mini.h) ? p->mini : p->normal;
    return draw_picture(hps, x, y, cx, cy, pic, flags);
}

// The picture of a pointer for the display back end (its own cursor), rows top first.
bool gpi_pointer_picture(HPOINTER pointer, LONG* w, LONG* h, LONG* hot_x, LONG* hot_y, std::vector<std::uint32_t>* argb) {
    // For an unknown handle the outputs are left untouched.
    Pointer* p = pointers().get(pointer);
    if (!p) return false;
    *w = p->normal.w;
    *h = p->normal.h;
    *hot_x = p->hot_x;
    *hot_y = p->hot_y;
    *argb = p->normal.argb;
    return true;
}
