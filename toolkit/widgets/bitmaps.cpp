// Pictures: the bitmap-file loader, the pixmaps of bitmap buttons with their greyed copies,
// bitmap controls, and releasing whatever images a widget shows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "toolkit/widgets/pixmap.h"
#include "toolkit/widgets/widgets.h"

namespace tl {

namespace {

// Turns bitmap-file bytes into memory bitmaps and shows them on buttons and bitmap controls. Bytes
// go through load_bitmap_data, which checks the headers and builds a bitmap selected into its own
// presentation space and device context. Buttons keep that trio in a Pixmap, beside a greyed copy,
// while bitmap controls keep the raw handles. Either way the handles are stored as window data
// under "_tl_" keys, which makes the window their owner, and release_images reads the same keys to
// free them. A picture must therefore be released before another is stored over it.
ULONG get16(const std::string& d, size_t off) {
    return off + 2 <= d.size() ? (ULONG)(unsigned char)d[off] | ((ULONG)(unsigned char)d[off + 1] << 8) : 0;
}
// Low half first: bytes 36 00 00 00 give 0x36, or 54. A half lying past the end of the data reads
// as 0, so callers need their own size checks to tell a missing field from a zero one.
ULONG get32(const std::string& d, size_t off) { return get16(d, off) | (get16(d, off + 2) << 16); }

bool ends_with_ico(const std::string& name) {
    // The name must be longer than the suffix, so a bare ".ico" does not count; case is ignored.
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".ico") == 0;
}

void set_hwnd_data(HWND hwnd, const char* key, ULONG v) { tl_window_set_data(hwnd, key, (void*)(uintptr_t)v); }

}  // namespace

// Creates a memory device context and presentation space that match the window's device.
bool memory_ps(HWND hwnd, HDC& hdc, HPS& hps) {
    // The window's presentation space is borrowed only to learn its device, page size and options,
    // and is given back before anything is created. Without it the new space falls back to pixel
    // units and no particular device. On success the caller owns both handles and frees them
    // through release_memory.
    HPS wps = WinGetPS(hwnd);
    HDC dev = wps ? GpiQueryDevice(wps) : 0;
    SIZEL page{0, 0};
    ULONG opts = wps ? GpiQueryPS(wps, &page) : PU_PELS;
    if (wps) WinReleasePS(wps);
    hdc = DevOpenDC(g.hab, OD_MEMORY, "*", 0, nullptr, dev);
    if (!hdc) return false;
    // Only the low byte of the window's options is carried over; GPIA_ASSOC ties the new space to
    // the memory context at once, as drawing needs.
    hps = GpiCreatePS(g.hab, hdc, &page, (opts & 0x00FF) | GPIA_ASSOC);
    if (!hps) {
        DevCloseDC(hdc);
        hdc = 0;
        return false;
    }
    return true;
}

// Undoes memory_ps and frees the bitmap; zero handles are skipped, so a partly built set may be
// passed. The order matters: the bitmap is deselected before it is deleted, and the space is
// detached from the device context before that is closed.
void release_memory(HBITMAP hbm, HDC hdc, HPS hps) {
    if (hps) {
        GpiSetBitmap(hps, 0);
        GpiAssociate(hps, 0);
        GpiDestroyPS(hps);
    }
    if (hdc) DevCloseDC(hdc);
    if (hbm) GpiDeleteBitmap(hbm);
}

// Reads a whole file into out. An empty file counts as success with empty data, while a short read
// is a failure. After a failure out may already have been resized, so its contents mean nothing.
bool read_file(const char* name, std::string& out) {
    if (!name || !*name) return false;
    HFILE hf = 0;
    ULONG action = 0;
    if (DosOpen(name, &hf, &action, 0, 0, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_FLAGS_NOINHERIT | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr) != NO_ERROR)
        return false;
    FILESTATUS3 fs{};
    bool ok = DosQueryFileInfo(hf, FIL_STANDARD, &fs, sizeof fs) == NO_ERROR;
    if (ok) {
        out.assign(fs.cbFile, '\0');
        ULONG got = 0;
        ok = fs.cbFile == 0 || (DosRead(hf, out.data(), fs.cbFile, &got) == NO_ERROR && got == fs.cbFile);
    }
    DosClose(hf);
    return ok;
}

// Accepts a plain bitmap file ("BM") or a bitmap array ("BA"), of which only the first picture is
// used. out is written only on success, and its three handles then belong to the caller.
bool load_bitmap_data(const std::string& d, HWND hwnd, LoadedBitmap& out) {
    if (d.size() < 2) return false;
    size_t base;
    if (d[0] == 'B' && d[1] == 'M')
        base = 0;
    else if (d[0] == 'B' && d[1] == 'A')
        base = 14;
    else
        return false;
    const size_t info = base + 14;
    if (d.size() < info + 12) return false;
    ULONG cbfix = get32(d, info);
    ULONG cx, cy;
    // The old 12-byte header holds 16-bit sizes and its bit count at offset 10; longer ones hold
    // 32-bit sizes and the bit count at 14. At least 16 bytes are required so that the bit count
    // lies inside the header.
    if (cbfix == 12) {
        cx = get16(d, info + 4);
        cy = get16(d, info + 6);
    } else {
        if (cbfix < 16 || d.size() < info + cbfix) return false;
        cx = get32(d, info + 4);
        cy = get32(d, info + 8);
    }
    // This offset counts from the start of the file, even for an array, so base is not added when
    // the pixels are located.
    ULONG offbits = get32(d, base + 10);
    // A file cut short or lying about its size must not make the decoder read past the data.
    const ULONG bits = get16(d, info + (cbfix == 12 ? 10 : 14));
    // Rows are padded to whole 32-bit units: 10 pixels of 24 bits make 240 bits, (240 + 31) / 32 =
    // 8 units, or 32 bytes.
    const unsigned long long row = ((unsigned long long)cx * bits + 31) / 32 * 4;
    if (offbits > d.size() || row * cy > d.size() - offbits) return false;

    LoadedBitmap bm;
    if (!memory_ps(hwnd, bm.hdc, bm.hps)) return false;
    auto* header = reinterpret_cast<const BITMAPINFOHEADER2*>(d.data() + info);
    bm.hbm = GpiCreateBitmap(bm.hps, header, 0, nullptr, nullptr);
    if (!bm.hbm || bm.hbm == HBM_ERROR) {
        // Zero is passed for the bitmap because bm.hbm may hold HBM_ERROR, which is not a handle
        // to delete.
        release_memory(0, bm.hdc, bm.hps);
        return false;
    }
    // GpiSetBitmapBits writes into whichever bitmap is selected in the space, so this selection
    // has to come first.
    GpiSetBitmap(bm.hps, bm.hbm);
    GpiSetBitmapBits(bm.hps, 0, (LONG)cy, reinterpret_cast<const BYTE*>(d.data() + offbits),
                     reinterpret_cast<const BITMAPINFO2*>(header));
    bm.width = cx;
    bm.height = cy;
    out = bm;
    return true;
}

bool load_bitmap_file(const char* name, HWND hwnd, LoadedBitmap& out) {
    std::string data;
    return read_file(name, data) && load_bitmap_data(data, hwnd, out);
}

// Returns null only when memory_ps fails. If just the bitmap cannot be created, the pixmap still
// comes back with hbm 0. The caller owns the result and frees it with pixmap_destroy.
Pixmap* pixmap_new(HWND hwnd, ULONG width, ULONG height, ULONG depth) {
    auto* pix = new Pixmap{};
    pix->transcolor = 16;
    pix->handle = hwnd;
    if (!memory_ps(hwnd, pix->hdc, pix->hps)) {
        delete pix;
        return nullptr;
    }
    // Depth 0 means the device's own bit count; the preset 24 remains if the query does not fill
    // it in.
    if (!depth) {
        LONG bits = 24;
        DevQueryCaps(pix->hdc, CAPS_COLOR_BITCOUNT, 1, &bits);
        depth = (ULONG)bits;
    }
    BITMAPINFOHEADER bih{sizeof(BITMAPINFOHEADER), (USHORT)width, (USHORT)height, 1, (USHORT)depth};
    // The cast works because the system tells the header formats apart by the length in their
    // first field.
    pix->hbm = GpiCreateBitmap(pix->hps, reinterpret_cast<const BITMAPINFOHEADER2*>(&bih), 0, nullptr, nullptr);
    if (pix->hbm == HBM_ERROR) pix->hbm = 0;
    if (pix->hbm) GpiSetBitmap(pix->hps, pix->hbm);
    pix->width = width;
    pix->height = height;
    return pix;
}

// Takes over the handles in bm without copying them, so they must not be released separately
// afterwards.
Pixmap* pixmap_from_loaded(HWND hwnd, const LoadedBitmap& bm) {
    auto* pix = new Pixmap{};
    pix->width = bm.width;
    pix->height = bm.height;
    pix->hdc = bm.hdc;
    pix->hps = bm.hps;
    pix->hbm = bm.hbm;
    pix->handle = hwnd;
    pix->transcolor = 16;
    return pix;
}

// A checkerboard of pale grey points over the picture.
Pixmap* pixmap_greyed_copy(HWND hwnd, const Pixmap* src) {
    Pixmap* grey = pixmap_new(hwnd, src->width, src->height, 0);
    if (!grey) return nullptr;
    if (src->hps && src->width && src->height) {
        // Target corners first, then the source origin; with three points the copy is made at its
        // original size.
        POINTL pts[3] = {{0, 0}, {(LONG)src->width, (LONG)src->height}, {0, 0}};
        GpiBitBlt(grey->hps, src->hps, 3, pts, ROP_SRCCOPY, BBO_IGNORE);
    }
    LONG old = GpiQueryColor(grey->hps);
    GpiSetColor(grey->hps, CLR_PALEGRAY);
    for (ULONG i = 0; i < src->height; ++i) {
        // Odd rows shift by one point. For a 4 by 2 picture, i = 0 paints x = 0 and 2 at y = 1,
        // and i = 1 paints x = 1 and 3 at y = 0.
        for (ULONG j = 0; j < src->width / 2; ++j) {
            // Toolkit point (2j + i mod 2, i) from the top; PM counts rows from the bottom.
            POINTL p{(LONG)(2 * j + (i % 2)), (LONG)(src->height - i - 1)};
            GpiSetPel(grey->hps, &p);
        }
    }
    GpiSetColor(grey->hps, old);
    return grey;
}

void pixmap_destroy(Pixmap* pix) {
    if (!pix) return;
    if (pix->font) WinDestroyWindow(pix->font);
    release_memory(pix->hbm, pix->hdc, pix->hps);
    delete pix;
}

// x and y name the lower left corner of the target, in PM's bottom-up coordinates.
void pixmap_blit_pm(HWND hwnd, const Pixmap* pix, LONG x, LONG y) {
    if (!pix || !pix->hps) return;
    HPS hps = WinGetPS(hwnd);
    POINTL pts[3] = {{x, y}, {x + (LONG)pix->width, y + (LONG)pix->height}, {0, 0}};
    GpiBitBlt(hps, pix->hps, 3, pts, ROP_SRCCOPY, BBO_IGNORE);
    WinReleasePS(hps);
}

// Frees both storage layouts, the button's pixmaps and icon and the control's raw handles; absent
// keys read as null and are skipped. With remove_keys false the keys still hold the freed values,
// so they must not be read or released again.
void release_images(HWND hwnd, bool remove_keys) {
    HBITMAP bitmap = (HBITMAP)(uintptr_t)tl_window_get_data(hwnd, "_tl_bitmap");
    HPS hps = (HPS)(uintptr_t)tl_window_get_data(hwnd, "_tl_hps");
    HDC hdc = (HDC)(uintptr_t)tl_window_get_data(hwnd, "_tl_hdc");
    auto* pix = static_cast<Pixmap*>(tl_window_get_data(hwnd, "_tl_hpixmap"));
    auto* grey = static_cast<Pixmap*>(tl_window_get_data(hwnd, "_tl_hpixmap_disabled"));
    HPOINTER icon = (HPOINTER)(uintptr_t)tl_window_get_data(hwnd, "_tl_button_icon");
    if (icon) WinDestroyPointer(icon);
    pixmap_destroy(pix);
    pixmap_destroy(grey);
    release_memory(bitmap, hdc, hps);
    if (remove_keys) {
        static const char* const keys[] = {"_tl_bitmap", "_tl_hps", "_tl_hdc", "_tl_width", "_tl_height",
                                           "_tl_hpixmap", "_tl_hpixmap_disabled", "_tl_button_icon"};
        for (const char* k : keys) tl_window_set_data(hwnd, k, nullptr);
    }
}

Pixmap* pixmap_from_data(HWND hwnd, const std::string& data) {
    LoadedBitmap bm;
    return load_bitmap_data(data, hwnd, bm) ? pixmap_from_loaded(hwnd, bm) : nullptr;
}

}  // namespace tl

using namespace tl;

namespace {

HWND new_bitmap_button(const char* bubble, ULONG id) {
    HWND hwnd = make_button(nullptr, id, WS_VISIBLE | BS_NOPOINTERFOCUS | BS_AUTOSIZE, bubble);
    if (hwnd) tl_window_set_data(hwnd, "_tl_bitmapbutton", (void*)1);
    return hwnd;
}

// Gives the button its picture and takes ownership of both arguments. An icon wins and pix is
// destroyed; with neither, as when no file was found, an empty 0 by 0 pixmap stands in.
void attach_picture(HWND hwnd, HPOINTER icon, Pixmap* pix) {
    if (icon) {
        tl_window_set_data(hwnd, "_tl_button_icon", (void*)(uintptr_t)icon);
        pixmap_destroy(pix);
        return;
    }
    if (!pix) pix = pixmap_new(hwnd, 0, 0, 0);
    if (!pix) return;
    tl_window_set_data(hwnd, "_tl_hpixmap", pix);
    if (Pixmap* grey = pixmap_greyed_copy(hwnd, pix)) tl_window_set_data(hwnd, "_tl_hpixmap_disabled", grey);
}

// Shows a bitmap in a bitmap control; the data is a bitmap file's contents, or absent for a
// resource bitmap `id`.
int show_bitmap(HWND handle, ULONG id, const std::string* data) {
    // The old picture goes first, before its keys are overwritten; a failed load therefore leaves
    // the control with no stored image.
    release_images(handle, true);
    HBITMAP hbm = 0;
    if (id) {
        HPS hps = WinGetPS(handle);
        // A resource bitmap has no memory space of its own, so only "_tl_bitmap" is set on this
        // path, without size keys.
        hbm = GpiLoadBitmap(hps, 0, id, 0, 0);
        WinReleasePS(hps);
    } else {
        LoadedBitmap bm;
        if (!data || !load_bitmap_data(*data, handle, bm)) return 0;
        hbm = bm.hbm;
        tl_window_set_data(handle, "_tl_hps", (void*)(uintptr_t)bm.hps);
        tl_window_set_data(handle, "_tl_hdc", (void*)(uintptr_t)bm.hdc);
        set_hwnd_data(handle, "_tl_width", bm.width);
        set_hwnd_data(handle, "_tl_height", bm.height);
    }
    // The mask limits the change to the low seven style bits, leaving the window's other styles
    // alone.
    WinSetWindowBits(handle, QWL_STYLE, SS_BITMAP, 0x7F);
    WinSendMsg(handle, SM_SETHANDLE, MPFROMLONG(hbm), 0);
    tl_window_set_data(handle, "_tl_bitmap", (void*)(uintptr_t)hbm);
    return 1;
}

}  // namespace

HWND tl_bitmapbutton_new(const char* bubble, ULONG id) {
    HWND hwnd = new_bitmap_button(bubble, id);
    if (!hwnd) return 0;
    HPOINTER icon = WinLoadPointer(HWND_DESKTOP, 0, id);
    if (icon) {
        tl_window_set_data(hwnd, "_tl_button_icon", (void*)(uintptr_t)icon);
    } else {
        char text[16];
        // With BS_BITMAP the button takes its text as a resource number, so id 300 becomes "#300".
        std::snprintf(text, sizeof text, "#%lu", (unsigned long)id);
        WinSetWindowBits(hwnd, QWL_STYLE, BS_BITMAP, BS_BITMAP);
        WinSetWindowText(hwnd, text);
    }
    return hwnd;
}

HWND tl_bitmapbutton_new_from_file(const char* bubble, ULONG id, const char* filename) {
    HWND hwnd = new_bitmap_button(bubble, id);
    if (!hwnd) return 0;
    std::string base = filename ? filename : "";
    std::string data, chosen;
    bool icon_file = false;
    // The name is tried as given, then with ".ico", then with ".bmp": "open" may thus resolve to
    // "open.ico". If none can be read, the button is still returned, with the empty pixmap.
    if (read_file(base.c_str(), data)) {
        chosen = base;
        icon_file = ends_with_ico(base);
    } else if (read_file((base + ".ico").c_str(), data)) {
        chosen = base + ".ico";
        icon_file = true;
    } else if (read_file((base + ".bmp").c_str(), data)) {
        chosen = base + ".bmp";
    }
    HPOINTER icon = 0;
    Pixmap* pix = nullptr;
    if (!chosen.empty() && icon_file)
        icon = WinLoadFileIcon(chosen.c_str(), FALSE);
    else if (!chosen.empty())
        pix = tl::pixmap_from_data(hwnd, data);
    attach_picture(hwnd, icon, pix);
    return hwnd;
}

HWND tl_bitmapbutton_new_from_data(const char* bubble, ULONG id, const char* data, int length) {
    if (!data || length < 0) return 0;
    std::string bytes(data, (size_t)length);
    HPOINTER icon = 0;
    Pixmap* pix = nullptr;
    HWND hwnd = 0;
    // Only "BM" data is decoded as a bitmap here; everything else, shorter data included, is
    // offered to the icon loader.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        hwnd = new_bitmap_button(bubble, id);
        if (!hwnd) return 0;
        pix = tl::pixmap_from_data(hwnd, bytes);
    } else {
        // The icon comes from memory: no file is needed, so none can go missing.
        hwnd = new_bitmap_button(bubble, id);
        if (!hwnd) return 0;
        icon = gpi_load_icon_from_data(bytes.data(), (ULONG)bytes.size());
    }
    attach_picture(hwnd, icon, pix);
    return hwnd;
}

int tl_window_set_bitmap(HWND handle, ULONG id, const char* filename) {
    if (!is_handle(handle)) return 0;
    // A nonzero id takes precedence and filename is ignored.
    if (id) return show_bitmap(handle, id, nullptr);
    std::string data;
    std::string name = filename ? filename : "";
    if (!read_file(name.c_str(), data) && !read_file((name + ".bmp").c_str(), data)) {
        // An unreadable file also clears the previous picture, so 0 means the control's old image
        // has been released.
        release_images(handle, true);
        return 0;
    }
    return show_bitmap(handle, 0, &data);
}

int tl_window_set_bitmap_from_data(HWND handle, ULONG id, const char* data, int length) {
    if (!is_handle(handle)) return 0;
    if (id) return show_bitmap(handle, id, nullptr);
    // The length test precedes the byte tests so that data[1] is not read from a shorter buffer.
    // Unlike the file route, this one turns away "BA" arrays.
    if (!data || length < 2 || data[0] != 'B' || data[1] != 'M') {
        release_images(handle, true);
        return 0;
    }
    std::string bytes(data, (size_t)length);
    return show_bitmap(handle, 0, &bytes);
}
