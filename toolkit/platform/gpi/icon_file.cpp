// Icon file decoding. Masks follow the system's rule: where the AND bit is set the screen
// shows through (the XOR bit then inverts it, which we show as black); elsewhere the
// picture's colour is drawn.
#include "toolkit/platform/gpi/icon_file.h"

#include <algorithm>
#include <cstring>

namespace gpi {

namespace {

// Turns the bytes of an OS/2 or Windows icon or pointer file into IconImage pictures with 32-bit
// ARGB pixels, top row first. decode_icon_file looks at the first two bytes, then hands entries to
// decode_os2 or falls back to decode_windows_ico. Both take sizes and palette from read_info and
// fetch pixels with pixel and mask_bit. Bytes are read through Reader, which gives 0 past the end
// of the data, so a short file never causes a read outside the vector. Pictures come out largest
// area first, an order icon_size_image relies on.
struct Reader {
    const std::vector<std::uint8_t>& d;
    // Compares n with what is left instead of forming off + n, which could wrap around for a huge
    // n.
    bool has(size_t off, size_t n) const { return off <= d.size() && n <= d.size() - off; }
    unsigned u8(size_t o) const { return has(o, 1) ? d[o] : 0; }
    unsigned u16(size_t o) const { return has(o, 2) ? d[o] | (d[o + 1] << 8) : 0; }
    std::uint32_t u32(size_t o) const {
        return has(o, 4) ? d[o] | (d[o + 1] << 8) | (d[o + 2] << 16) | (static_cast<std::uint32_t>(d[o + 3]) << 24) : 0;
    }
};

struct Info {
    LONG cx = 0, cy = 0;
    unsigned bits = 0;
    std::vector<std::uint32_t> palette;
    size_t end = 0;  // offset after header and palette
};

// Accepts a 12-byte header with 16-bit sizes and 3-byte palette entries, or a 16 to 64 byte one
// with 32-bit sizes and 4-byte entries. *out is written only on success.
bool read_info(const Reader& r, size_t off, Info* out) {
    std::uint32_t cb = r.u32(off);
    Info i;
    size_t entry;
    size_t colours = 0;
    if (cb == 12) {
        i.cx = static_cast<LONG>(r.u16(off + 4));
        i.cy = static_cast<LONG>(r.u16(off + 6));
        i.bits = r.u16(off + 10);
        entry = 3;
    } else if (cb >= 16 && cb <= 64) {
        i.cx = static_cast<LONG>(r.u32(off + 4));
        i.cy = static_cast<LONG>(r.u32(off + 8));
        i.bits = r.u16(off + 14);
        if (cb >= 20 && r.u32(off + 16) != 0) return false;  // compressed
        if (cb >= 36) colours = r.u32(off + 32);
        entry = 4;
    } else {
        return false;
    }
    // The height may be twice the width limit because cy counts two stacked pictures. A negative
    // height is refused, so later code can take rows as bottom first.
    if (i.cx <= 0 || i.cy <= 0 || i.cx > 1024 || i.cy > 2048) return false;
    if (i.bits != 1 && i.bits != 4 && i.bits != 8 && i.bits != 24 && i.bits != 32) return false;
    if (i.bits <= 8) {
        // A colour count of 0, or one too large for the depth, means a full palette: 4 bits with
        // count 0 reads 16 entries.
        size_t n = colours && colours <= (1u << i.bits) ? colours : (1u << i.bits);
        size_t t = off + cb;
        if (!r.has(t, n * entry)) return false;
        for (size_t k = 0; k < n; ++k, t += entry) i.palette.push_back((r.u8(t + 2) << 16) | (r.u8(t + 1) << 8) | r.u8(t));
        i.end = t;
    } else {
        i.end = off + cb;
    }
    *out = std::move(i);
    return true;
}

// Bytes per row, padded to a multiple of 4: 32 one-bit pixels take 4 bytes, 33 take 8.
size_t stride(LONG cx, unsigned bits) { return ((static_cast<size_t>(cx) * bits + 31) / 32) * 4; }

// Pixel (x, row) of a bottom-up bitmap, as RGB (alpha in the top byte for 32 bits).
std::uint32_t pixel(const Reader& r, size_t bits_off, const Info& i, LONG x, LONG row_from_bottom) {
    size_t o = bits_off + static_cast<size_t>(row_from_bottom) * stride(i.cx, i.bits);
    switch (i.bits) {
        // The leftmost pixel is the highest bit of its byte, so x = 0 shifts by 7 and x = 7 by 0.
        case 1: { unsigned k = (r.u8(o + x / 8) >> (7 - x % 8)) & 1; return k < i.palette.size() ? i.palette[k] : (k ? 0xFFFFFF : 0); }
        case 4: { unsigned k = (r.u8(o + x / 2) >> (x % 2 ? 0 : 4)) & 15; return k < i.palette.size() ? i.palette[k] : 0; }
        case 8: { unsigned k = r.u8(o + x); return k < i.palette.size() ? i.palette[k] : 0; }
        case 24: return (r.u8(o + x * 3 + 2) << 16) | (r.u8(o + x * 3 + 1) << 8) | r.u8(o + x * 3);
        default: return (static_cast<std::uint32_t>(r.u8(o + x * 4 + 3)) << 24) | (r.u8(o + x * 4 + 2) << 16) |
                        (r.u8(o + x * 4 + 1) << 8) | r.u8(o + x * 4);
    }
}

bool mask_bit(const Reader& r, size_t off, LONG cx, LONG x, LONG row) {
    return (r.u8(off + static_cast<size_t>(row) * stride(cx, 1) + x / 8) >> (7 - x % 8)) & 1;
}

// One "IC"/"PT"/"CI"/"CP" entry at `off`; `next` receives the offset after its headers.
bool decode_os2(const Reader& r, size_t off, IconImage* out) {
    unsigned type = r.u16(off);
    bool colour = type == 0x4943 || type == 0x5043;  // "CI", "CP"
    if (!colour && type != 0x4349 && type != 0x5450) return false;
    Info mask;
    if (!read_info(r, off + 14, &mask) || mask.bits != 1) return false;
    // Counted from the start of the file, not from this entry, so off is not added.
    size_t mask_bits = r.u32(off + 10);
    LONG w = mask.cx, h = mask.cy / 2;
    // Covers both halves of the mask, so the loops below stay inside the data.
    if (h <= 0 || !r.has(mask_bits, stride(w, 1) * mask.cy)) return false;
    Info col;
    size_t col_bits = 0;
    if (colour) {
        // The colour picture has its own 14-byte header and info header, right after the mask's
        // palette.
        size_t second = mask.end;
        if (!read_info(r, second + 14, &col)) return false;
        col_bits = r.u32(second + 10);
        if (!r.has(col_bits, stride(col.cx, col.bits) * col.cy)) return false;
    }
    IconImage img;
    img.width = w;
    img.height = h;
    img.hot_x = static_cast<short>(r.u16(off + 6));
    img.hot_y = static_cast<short>(r.u16(off + 8));
    img.pointer = type == 0x5450 || type == 0x5043;
    img.argb.assign(static_cast<size_t>(w) * h, 0);
    for (LONG row = 0; row < h; ++row) {
        for (LONG x = 0; x < w; ++x) {
            bool xr = mask_bit(r, mask_bits, w, x, row);        // bottom half: XOR
            bool an = mask_bit(r, mask_bits, w, x, row + h);    // top half: AND
            std::uint32_t v;
            if (an) {
                v = xr ? 0xFF000000u : 0;  // inverted screen shows as black; else transparent
            } else if (colour && x < col.cx && row < col.cy) {
                v = 0xFF000000u | (pixel(r, col_bits, col, x, row) & 0xFFFFFF);
            } else {
                // Without a colour pixel here, the XOR bit alone chooses white or black. This also
                // covers places outside a colour picture smaller than the mask.
                v = xr ? 0xFFFFFFFFu : 0xFF000000u;
            }
            // Rows are stored bottom first, so row 0 goes to the last row of argb.
            img.argb[static_cast<size_t>(h - 1 - row) * w + x] = v;
        }
    }
    *out = std::move(img);
    return true;
}

void decode_windows_ico(const Reader& r, std::vector<IconImage>& out) {
    unsigned type = r.u16(2), count = r.u16(4);
    if (r.u16(0) != 0 || (type != 1 && type != 2) || count == 0 || count > 64) return;
    for (unsigned k = 0; k < count; ++k) {
        size_t e = 6 + k * 16;
        std::uint32_t size = r.u32(e + 8), off = r.u32(e + 12);
        // Only 40-byte info headers pass. A bad entry is skipped and the rest are still tried.
        if (!r.has(off, size) || r.u32(off) != 40) continue;  // PNG images are not decoded here
        Info i;
        if (!read_info(r, off, &i)) continue;
        LONG w = i.cx, h = i.cy / 2;
        // The AND mask follows the colour rows directly; cy counts both, hence the halving.
        size_t xor_bits = i.end, and_bits = xor_bits + stride(w, i.bits) * h;
        // Since the mask comes last, finding it whole proves the colour rows are there too. Only
        // 32-bit pictures may lack it.
        if (h <= 0 || (!r.has(and_bits, stride(w, 1) * h) && i.bits != 32)) continue;
        bool and_present = r.has(and_bits, stride(w, 1) * h);
        IconImage img;
        img.width = w;
        img.height = h;
        img.pointer = type == 2;
        // The file counts the hot spot from the top, IconImage from the bottom as in decode_os2:
        // with h = 32, 5 becomes 26.
        if (type == 2) img.hot_x = r.u16(e + 4), img.hot_y = h - 1 - static_cast<LONG>(r.u16(e + 6));
        img.argb.assign(static_cast<size_t>(w) * h, 0);
        // A 32-bit picture whose top bytes are all 0 carries no alpha; taking them literally would
        // make it wholly invisible, so the mask decides instead.
        bool has_alpha = false;
        if (i.bits == 32)
            for (LONG row = 0; row < h && !has_alpha; ++row)
                for (LONG x = 0; x < w; ++x)
                    if (pixel(r, xor_bits, i, x, row) >> 24) { has_alpha = true; break; }
        for (LONG row = 0; row < h; ++row)
            for (LONG x = 0; x < w; ++x) {
                std::uint32_t p = pixel(r, xor_bits, i, x, row);
                bool transparent = and_present && mask_bit(r, and_bits, w, x, row);
                std::uint32_t v = has_alpha ? p : (transparent ? 0 : (0xFF000000u | (p & 0xFFFFFF)));
                img.argb[static_cast<size_t>(h - 1 - row) * w + x] = v;
            }
        out.push_back(std::move(img));
    }
}

}  // namespace

std::vector<IconImage> decode_icon_file(const std::vector<std::uint8_t>& data) {
    Reader r{data};
    std::vector<IconImage> out;
    if (data.size() < 16) return out;
    if (r.u16(0) == 0x4142) {  // "BA": a chain of arrays, each holding one entry
        size_t off = 0;
        for (int guard = 0; guard < 64 && r.has(off, 14) && r.u16(off) == 0x4142; ++guard) {
            IconImage img;
            if (decode_os2(r, off + 14, &img)) out.push_back(std::move(img));
            std::uint32_t next = r.u32(off + 6);
            // Offsets must grow, so a chain cannot loop back on itself.
            if (next == 0 || next <= off) break;
            off = next;
        }
    } else {
        IconImage img;
        if (decode_os2(r, 0, &img)) out.push_back(std::move(img));
        else decode_windows_ico(r, out);
    }
    // Stable, so pictures of equal area keep their file order.
    std::stable_sort(out.begin(), out.end(), [](const IconImage& a, const IconImage& b) { return a.width * a.height > b.width * b.height; });
    return out;
}

// Returns the first picture at most 40 wide, so widths 64, 40, 32 give 40; if all are wider, the
// first one. The pointer refers into `images` and lasts only as long as that vector is unchanged.
const IconImage* icon_size_image(const std::vector<IconImage>& images) {
    if (images.empty()) return nullptr;
    for (const IconImage& i : images)
        if (i.width <= 40) return &i;
    return &images.front();
}

}  // namespace gpi
