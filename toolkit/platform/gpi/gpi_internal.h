// What the graphics files share: the objects behind HDC, HPS and HBITMAP, colour resolution
// and the Painter that puts pixels on a presentation space's device through its clip.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "toolkit/platform/display/region.h"
#include "toolkit/platform/gpi/gpi.h"
#include "toolkit/platform/gpi/handle_table.h"

namespace gpi {

struct Bitmap {
    LONG cx = 0;
    LONG cy = 0;
    USHORT planes = 1;
    USHORT bitcount = 24;
    std::vector<std::uint32_t> px;  // 0x00RRGGBB, rows top first
    HPS selected_in = 0;

    std::uint32_t* row_for_y(LONG y) { return px.data() + static_cast<size_t>(cy - 1 - y) * cx; }
};

struct DeviceContext {
    LONG type = OD_MEMORY;
    bool screen = false;      // a window's device: the desktop
    HPS associated = 0;
    SIZEL page{0, 0};         // printer page, in pixels
    std::string queue, driver;  // queued devices
};

struct PresentationSpace {
    bool window = false;
    HWND hwnd = 0;
    HDC hdc = 0;
    SIZEL page{0, 0};
    ULONG options = PU_PELS;
    POINTL origin{0, 0};  // device position of the PS's (0, 0)
    Region clip;          // device coordinates; for memory PSs the bitmap bounds apply too
    HBITMAP bitmap = 0;
    // A window's space made by the window manager follows its window (gpi_follow_window).
    const std::atomic<unsigned>* layout = nullptr;
    unsigned clip_made_at = 0;
    WindowPsFollow follow;

    POINTL pos{0, 0};
    // Colours and mixes per primitive (PRIM_LINE ... PRIM_IMAGE; slot 0 unused).
    LONG color[6] = {CLR_DEFAULT, CLR_DEFAULT, CLR_DEFAULT, CLR_DEFAULT, CLR_DEFAULT, CLR_DEFAULT};
    LONG back[6] = {CLR_DEFAULT, CLR_DEFAULT, CLR_DEFAULT, CLR_DEFAULT, CLR_DEFAULT, CLR_DEFAULT};
    LONG mix[6] = {FM_DEFAULT, FM_DEFAULT, FM_DEFAULT, FM_DEFAULT, FM_DEFAULT, FM_DEFAULT};
    LONG backmix[6] = {BM_DEFAULT, BM_DEFAULT, BM_DEFAULT, BM_DEFAULT, BM_DEFAULT, BM_DEFAULT};

    bool rgb_mode = false;
    std::vector<LONG> table;  // logical colour table: index -> RGB, -1 where undefined

    ARCPARAMS arc{1, 1, 0, 0};

    bool in_area = false;
    ULONG area_flags = 0;
    std::vector<std::vector<POINTL>> figures;

    std::string font_name = "9.WarpSans";  // the PS's default font
    std::map<LONG, FATTRS> logfonts;
    LONG charset = LCID_DEFAULT;
    SIZEF charbox{0, 0};  // 0: the font's own size
};

HandleTable<Bitmap>& bitmaps();
HandleTable<DeviceContext>& devices();
HandleTable<PresentationSpace>& spaces();

void reset_color_table(PresentationSpace& ps);
// RGB for a colour of the PS; `background` picks what CLR_DEFAULT means. False when the
// colour is not valid in the PS's colour mode.
bool resolve_color(const PresentationSpace& ps, LONG color, bool background, std::uint32_t* rgb);
bool valid_color(const PresentationSpace& ps, LONG color);

// Applies a foreground mix to a destination pixel.
inline std::uint32_t apply_mix(std::uint32_t dst, std::uint32_t src, LONG mix) {
    switch (mix) {
        case FM_OR: return dst | src;
        case FM_XOR: return (dst ^ src) & 0xFFFFFF;
        case FM_INVERT: return ~dst & 0xFFFFFF;
        case FM_LEAVEALONE: return dst;
        default: return src;
    }
}

// Puts pixels on the device of a presentation space, in its coordinates, through its clip.
// Holds the screen lock for its lifetime when the PS draws on the screen and records the
// damaged area when it goes away.
class Painter {
public:
    explicit Painter(PresentationSpace& ps);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    bool ok() const { return px_ != nullptr; }
    // Inclusive span from x0 to x1 on row y.
    void span(LONG y, LONG x0, LONG x1, std::uint32_t rgb, LONG mix = FM_OVERPAINT);
    void pixel(LONG x, LONG y, std::uint32_t rgb, LONG mix = FM_OVERPAINT) { span(y, x, x, rgb, mix); }
    // Rectangle, right and top exclusive.
    void fill(const RECTL& r, std::uint32_t rgb, LONG mix = FM_OVERPAINT);
    // Blends rgb with coverage 0..255 (anti-aliased text).
    void blend(LONG x, LONG y, std::uint32_t rgb, unsigned coverage);
    // Reads a pixel of the device (unclipped, but inside the device); false outside.
    bool get(LONG x, LONG y, std::uint32_t* rgb) const;
    bool visible(LONG x, LONG y) const;  // inside the clip
    // Raw access for block transfers, in device coordinates.
    const std::vector<RECTL>& device_clip() const { return clip_; }
    std::uint32_t* device_row(LONG dy) { return px_ + static_cast<size_t>(h_ - 1 - dy) * w_; }
    POINTL origin() const { return origin_; }
    void note_damage(const RECTL& device_rect);

private:
    std::uint32_t* px_ = nullptr;
    LONG w_ = 0, h_ = 0;
    POINTL origin_{0, 0};
    std::vector<RECTL> clip_;  // device coordinates, within the device
    bool screen_ = false;
    std::unique_lock<std::mutex> lock_;
    RECTL dirty_{0, 0, 0, 0};
    long long count_ = 0;
};

// Resolved current font of a presentation space.
struct FontInstance;
std::shared_ptr<FontInstance> current_font(PresentationSpace& ps);

}  // namespace gpi

namespace gpi {

// A block of pixels, rows top first, as read out of a device.
struct Pixels {
    LONG w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::vector<bool> valid;  // false where the source had no pixel (outside its device)
};

// Copies the rectangle (PS coordinates, right/top exclusive) of a presentation space's device.
Pixels read_pixels(PresentationSpace& ps, const RECTL& r);
// Pixels of a bitmap (the whole bitmap when r is null).
Pixels bitmap_pixels(const Bitmap& bm, const RECTL* r);

// Puts `src` on the target rectangle (PS coordinates, exclusive), stretching with the
// nearest pixel, through a raster operation. `transparent` names a source colour not to
// copy (BM_SRCTRANSPARENT); `dest_only` a destination colour that alone is replaced.
struct BlitOptions {
    LONG rop = ROP_SRCCOPY;
    std::uint32_t pattern = 0;
    bool src_transparent = false;
    std::uint32_t transparent = 0;
    bool dest_transparent = false;
    std::uint32_t dest_color = 0;
};
void put_pixels(PresentationSpace& ps, const Pixels& src, const RECTL& target, const BlitOptions& o);

// Decodes bitmap data: an info header of either form (at any alignment), the colour table
// that follows it, and bits bottom row first. Returns false for forms it does not know.
struct InfoHeader {
    LONG cx = 0, cy = 0;
    USHORT planes = 1, bitcount = 0;
    ULONG compression = 0;
    bool top_down = false;
    std::vector<std::uint32_t> palette;
};
bool parse_info_header(const void* info, InfoHeader* out, bool with_palette);
bool decode_rows(const InfoHeader& h, const BYTE* bits, LONG first, LONG scans, Bitmap& bm);
size_t row_bytes(LONG cx, USHORT bitcount);

// Makes a bitmap object out of pixels; returns its handle.
HBITMAP make_bitmap(LONG cx, LONG cy, USHORT bitcount, std::vector<std::uint32_t> px);

}  // namespace gpi

namespace gpi {

struct FontInstance;
struct TextStyle {
    std::uint32_t rgb = 0;
    const RECTL* clip = nullptr;  // PS coordinates, exclusive; null: no extra clip
    bool halftone = false;
    bool underscore = false;
    bool strikeout = false;
    long mnemonic = -1;  // index of a character to underline
};
// Draws `len` characters with the base line starting at (x, baseline); returns the width.
LONG draw_string(Painter& pt, FontInstance& f, LONG x, LONG baseline, const char* s, size_t len, const TextStyle& st);

}  // namespace gpi
