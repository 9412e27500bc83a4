// Bitmaps: creation from either form of info header, selection into memory presentation
// spaces, bits in and out, resources, and block transfers between presentation spaces.
#include <algorithm>
#include <cstring>
#include <map>

#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/gpi/gpi_internal.h"
#include "resources/resources.h"

using namespace gpi;

namespace gpi {

namespace {

// Copying through memcpy lets the headers be read at odd byte offsets, which a cast to a wider
// pointer would not allow on every machine.
ULONG rd32(const BYTE* p) { ULONG v; std::memcpy(&v, p, 4); return v; }
USHORT rd16(const BYTE* p) { USHORT v; std::memcpy(&v, p, 2); return v; }

}  // namespace

// Rows are padded to a multiple of four bytes. A row of 5 pixels at 24 bits is 120 bits: (120 +
// 31) / 32 = 4 words, so 16 bytes, of which 15 hold pixels. Reading and writing bits both step by
// this length.
size_t row_bytes(LONG cx, USHORT bitcount) { return ((static_cast<size_t>(cx) * bitcount + 31) / 32) * 4; }

// Reads either header form into one InfoHeader, telling them apart by the length in the first four
// bytes. *out is written only on success, so a caller's value survives a refusal. Ask for the
// palette only when a colour table really follows the header in memory, because its bytes are read
// directly after cbfix.
bool parse_info_header(const void* info, InfoHeader* out, bool with_palette) {
    if (!info) return false;
    const BYTE* b = static_cast<const BYTE*>(info);
    ULONG cbfix = rd32(b);
    InfoHeader h;
    size_t entry = 0;
    ULONG used = 0;
    // The 12-byte form has 16-bit sizes and colour table entries of three bytes; the longer form
    // has 32-bit sizes and entries of four.
    if (cbfix == 12) {
        h.cx = rd16(b + 4);
        h.cy = rd16(b + 6);
        h.planes = rd16(b + 8);
        h.bitcount = rd16(b + 10);
        entry = 3;
    } else if (cbfix >= 16 && cbfix <= 256) {
        h.cx = static_cast<LONG>(rd32(b + 4));
        LONG cy = static_cast<LONG>(rd32(b + 8));
        h.top_down = cy < 0;  // Windows-style top-down rows
        h.cy = cy < 0 ? -cy : cy;
        h.planes = rd16(b + 12);
        h.bitcount = rd16(b + 14);
        // A long header may stop after any field past the bit count, so the later fields are read
        // only when cbfix says they are there.
        if (cbfix >= 20) h.compression = rd32(b + 16);
        if (cbfix >= 36) used = rd32(b + 32);
        entry = 4;
    } else {
        return false;
    }
    // Compressed bits are refused here, which lets decode_rows find each row by multiplying by a
    // fixed stride. The limit on both sides also bounds the pixel buffers allocated from them.
    if (h.cx <= 0 || h.cy <= 0 || h.cx > 32768 || h.cy > 32768 || h.compression != 0) return false;
    if (h.bitcount != 1 && h.bitcount != 4 && h.bitcount != 8 && h.bitcount != 24 && h.bitcount != 32) return false;
    if (with_palette && h.bitcount <= 8) {
        // A count of zero, or one larger than the depth can index, means the full table: at 4
        // bits, 5 gives 5 entries, while 0 or 40 gives 16. Entries are stored blue, green, red,
        // and the fourth byte of the long form is skipped.
        size_t n = used && used <= (1u << h.bitcount) ? used : (1u << h.bitcount);
        const BYTE* t = b + cbfix;
        for (size_t i = 0; i < n; ++i, t += entry) h.palette.push_back((t[2] << 16) | (t[1] << 8) | t[0]);
    }
    *out = std::move(h);
    return true;
}

// Converts packed rows into the bitmap's 0xRRGGBB pixels. bits points at the row for scan first,
// not at the start of the image. Rows above the bitmap's height and columns beyond the narrower of
// the two widths are dropped, so the header may describe a larger image than the bitmap holds.
bool decode_rows(const InfoHeader& h, const BYTE* bits, LONG first, LONG scans, Bitmap& bm) {
    if (!bits || first < 0 || scans < 0) return false;
    size_t stride = row_bytes(h.cx, h.bitcount);
    LONG w = std::min(h.cx, bm.cx);
    for (LONG s = 0; s < scans; ++s) {
        LONG y = first + s;  // counted from the bottom
        if (y >= bm.cy) break;
        const BYTE* src = bits + static_cast<size_t>(s) * stride;
        // px keeps the top row first, so a top-down image uses y directly as the row index,
        // whereas row_for_y converts a y counted from the bottom.
        std::uint32_t* dst = h.top_down ? bm.px.data() + static_cast<size_t>(y) * bm.cx : bm.row_for_y(y);
        for (LONG x = 0; x < w; ++x) {
            std::uint32_t v;
            switch (h.bitcount) {
                case 1: {
                    // The leftmost pixel is the highest bit: x = 10 reads byte 1, bit 5.
                    unsigned i = (src[x >> 3] >> (7 - (x & 7))) & 1;
                    // Without a table entry, 1-bit pixels fall back to black for 0 and white for
                    // 1; the deeper paletted forms fall back to black.
                    v = i < h.palette.size() ? h.palette[i] : (i ? 0xFFFFFF : 0);
                    break;
                }
                case 4: {
                    // Even columns sit in the high half of the byte, odd ones in the low half.
                    unsigned i = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
                    v = i < h.palette.size() ? h.palette[i] : 0;
                    break;
                }
                case 8: {
                    unsigned i = src[x];
                    v = i < h.palette.size() ? h.palette[i] : 0;
                    break;
                }
                case 24: v = (src[x * 3 + 2] << 16) | (src[x * 3 + 1] << 8) | src[x * 3]; break;
                default: v = (src[x * 4 + 2] << 16) | (src[x * 4 + 1] << 8) | src[x * 4]; break;
            }
            dst[x] = v;
        }
    }
    return true;
}

// Takes pixels with the top row first. The resize forces the buffer to exactly cx * cy, filling a
// short one with black, so that row arithmetic elsewhere stays inside it.
HBITMAP make_bitmap(LONG cx, LONG cy, USHORT bitcount, std::vector<std::uint32_t> px) {
    auto bm = std::make_unique<Bitmap>();
    bm->cx = cx;
    bm->cy = cy;
    bm->bitcount = bitcount;
    bm->px = std::move(px);
    bm->px.resize(static_cast<size_t>(cx) * cy, 0);
    return bitmaps().add(std::move(bm));
}

// Copies a rectangle, or the whole bitmap when r is null, with the top row first. Parts of the
// rectangle outside the bitmap keep valid = false, and put_pixels leaves the matching target
// pixels alone.
Pixels bitmap_pixels(const Bitmap& bm, const RECTL* r) {
    RECTL full{0, 0, bm.cx, bm.cy};
    RECTL want = r ? *r : full;
    Pixels p;
    p.w = std::max<LONG>(0, want.xRight - want.xLeft);
    p.h = std::max<LONG>(0, want.yTop - want.yBottom);
    p.px.assign(static_cast<size_t>(p.w) * p.h, 0);
    p.valid.assign(p.px.size(), false);
    for (LONG row = 0; row < p.h; ++row) {
        // yTop is exclusive, so the first row copied is yTop - 1.
        LONG y = want.yTop - 1 - row;
        if (y < 0 || y >= bm.cy) continue;
        const std::uint32_t* src = bm.px.data() + static_cast<size_t>(bm.cy - 1 - y) * bm.cx;
        for (LONG col = 0; col < p.w; ++col) {
            LONG x = want.xLeft + col;
            if (x < 0 || x >= bm.cx) continue;
            p.px[static_cast<size_t>(row) * p.w + col] = src[x];
            p.valid[static_cast<size_t>(row) * p.w + col] = true;
        }
    }
    return p;
}

// Does the same for a presentation space, through Painter. A pixel that cannot be fetched stays
// invalid, and if the painter is not usable the result has the right size but no valid pixel, so
// drawing it changes nothing.
Pixels read_pixels(PresentationSpace& ps, const RECTL& r) {
    Pixels p;
    p.w = std::max<LONG>(0, r.xRight - r.xLeft);
    p.h = std::max<LONG>(0, r.yTop - r.yBottom);
    p.px.assign(static_cast<size_t>(p.w) * p.h, 0);
    p.valid.assign(p.px.size(), false);
    Painter pt(ps);
    if (!pt.ok()) return p;
    for (LONG row = 0; row < p.h; ++row) {
        LONG y = r.yTop - 1 - row;
        for (LONG col = 0; col < p.w; ++col) {
            std::uint32_t v;
            if (pt.get(r.xLeft + col, y, &v)) {
                p.px[static_cast<size_t>(row) * p.w + col] = v;
                p.valid[static_cast<size_t>(row) * p.w + col] = true;
            }
        }
    }
    return p;
}

namespace {

// P, S and D are the pattern, source and destination colours. The named codes are shortcuts for
// the general loop below; results are cut to 24 bits because the complements also set the top
// byte.
std::uint32_t apply_rop(LONG rop, std::uint32_t P, std::uint32_t S, std::uint32_t D) {
    switch (rop & 0xFF) {
        case ROP_SRCCOPY: return S;
        case ROP_NOTSRCCOPY: return ~S & 0xFFFFFF;
        case ROP_SRCPAINT: return S | D;
        case ROP_SRCAND: return S & D;
        case ROP_SRCINVERT: return S ^ D;
        case ROP_PATCOPY: return P;
        case ROP_DSTINVERT: return ~D & 0xFFFFFF;
        case ROP_ZERO: return 0;
        case ROP_ONE: return 0xFFFFFF;
        default: break;
    }
    // Any other ternary operation: bit k of the code is the result for (P, S, D) = bits of k.
    std::uint32_t res = 0;
    // Each set bit adds the pixels' bits where P, S and D match that row of the truth table. Code
    // 0x5A has bits 1, 3, 4 and 6 set; S appears both ways in each pair and cancels out, leaving P
    // ^ D.
    for (int k = 0; k < 8; ++k) {
        if (!((rop >> k) & 1)) continue;
        std::uint32_t t = ((k & 4) ? P : ~P) & ((k & 2) ? S : ~S) & ((k & 1) ? D : ~D);
        res |= t;
    }
    return res & 0xFFFFFF;
}

}  // namespace

// Stretches src over the target rectangle t and combines it with what is there. t is in the
// space's own coordinates and is moved by the painter's origin to device coordinates for clipping.
// An empty src is allowed and means an operation without a source, with S taken as 0.
void put_pixels(PresentationSpace& ps, const Pixels& src, const RECTL& t, const BlitOptions& o) {
    LONG tw = t.xRight - t.xLeft, th = t.yTop - t.yBottom;
    if (tw <= 0 || th <= 0) return;
    Painter pt(ps);
    if (!pt.ok()) return;
    bool has_src = src.w > 0 && src.h > 0;
    std::vector<LONG> map_x(tw);
    // Samples at the centre of each target pixel, so scaling stays even: 4 source columns onto 2
    // give columns 1 and 3, and 2 onto 4 give 0, 0, 1, 1. The product is taken in 64 bits so that
    // wide blits do not overflow.
    for (LONG c = 0; c < tw; ++c) map_x[c] = has_src ? std::min<LONG>(src.w - 1, static_cast<LONG>((2LL * c + 1) * src.w / (2LL * tw))) : 0;
    POINTL org = pt.origin();
    for (const RECTL& clip : pt.device_clip()) {
        RECTL d{t.xLeft + org.x, t.yBottom + org.y, t.xRight + org.x, t.yTop + org.y};
        RECTL i = rect_intersection(d, clip);
        if (rect_empty(i)) continue;
        for (LONG dy = i.yBottom; dy < i.yTop; ++dy) {
            // Row of the target counted from its top, mapped onto the source's rows.
            LONG trow = (d.yTop - 1) - dy;
            LONG srow = has_src ? std::min<LONG>(src.h - 1, static_cast<LONG>((2LL * trow + 1) * src.h / (2LL * th))) : 0;
            std::uint32_t* row = pt.device_row(dy);
            for (LONG dx = i.xLeft; dx < i.xRight; ++dx) {
                std::uint32_t S = 0;
                if (has_src) {
                    // map_x is indexed from the unclipped left edge, so a clipped blit shows the
                    // same pixels it would show unclipped.
                    size_t k = static_cast<size_t>(srow) * src.w + map_x[dx - d.xLeft];
                    if (!src.valid[k]) continue;
                    S = src.px[k];
                    if (o.src_transparent && S == o.transparent) continue;
                }
                // The destination test must read row[dx] before the write below replaces it.
                if (o.dest_transparent && row[dx] != o.dest_color) continue;
                row[dx] = apply_rop(o.rop, o.pattern, S, row[dx]);
            }
        }
        pt.note_damage(i);
    }
}

}  // namespace gpi

// Creates a black bitmap, then fills it if CBM_INIT is set and bits are given. The bits may have
// another depth or size than the bitmap, since init_info describes them separately.
HBITMAP GpiCreateBitmap(HPS, const BITMAPINFOHEADER2* header, ULONG options, const BYTE* init_bits,
                        const BITMAPINFO2* init_info) {
    InfoHeader h;
    if (!parse_info_header(header, &h, false)) return 0;
    auto bm = std::make_unique<Bitmap>();
    bm->cx = h.cx;
    bm->cy = h.cy;
    bm->planes = h.planes;
    bm->bitcount = h.bitcount;
    bm->px.assign(static_cast<size_t>(h.cx) * h.cy, 0);
    if ((options & CBM_INIT) && init_bits) {
        InfoHeader ih;
        // With no init_info, the header describes the bits too, and for paletted depths its colour
        // table must then follow it.
        if (!parse_info_header(init_info ? static_cast<const void*>(init_info) : header, &ih, true)) return 0;
        decode_rows(ih, init_bits, 0, ih.cy, *bm);
    }
    return bitmaps().add(std::move(bm));
}

// Selects a bitmap into a memory space and returns the one it replaces; a handle of 0 only
// deselects. A space with a window is refused, and so is a bitmap already selected in another
// space.
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || ps->window) return HBM_ERROR;
    Bitmap* nb = nullptr;
    if (hbm) {
        nb = bitmaps().get(hbm);
        if (!nb || (nb->selected_in && nb->selected_in != hps)) return HBM_ERROR;
    }
    HBITMAP old = ps->bitmap;
    // The old bitmap is released before the new one is marked, so selecting the same bitmap again
    // leaves it marked as selected.
    if (Bitmap* ob = bitmaps().get(old)) ob->selected_in = 0;
    ps->bitmap = hbm;
    if (nb) nb->selected_in = hps;
    return old;
}

LONG GpiSetBitmapBits(HPS hps, LONG first_scan, LONG scans, const BYTE* bits, const BITMAPINFO2* info) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps) return GPI_ALTERROR;
    Bitmap* bm = bitmaps().get(ps->bitmap);
    InfoHeader h;
    if (!bm || !parse_info_header(info, &h, true) || first_scan < 0 || scans < 0) return GPI_ALTERROR;
    // Clips to the rows that exist: with a height of 10, first_scan 8 and 5 scans, 2 rows are
    // stored and 2 is returned.
    LONG n = std::max<LONG>(0, std::min(scans, bm->cy - first_scan));
    if (!decode_rows(h, bits, first_scan, n, *bm)) return GPI_ALTERROR;
    return n;
}

namespace {

// The palette GpiQueryBitmapBits writes for paletted forms: black and white for 1 bit, the
// sixteen default colours for 4, and those plus a colour cube and greys for 8.
std::vector<std::uint32_t> query_palette(USHORT bits) {
    if (bits == 1) return {0x000000, 0xFFFFFF};
    std::vector<std::uint32_t> p;
    for (LONG i = 0; i < 16; ++i) p.push_back(static_cast<std::uint32_t>(gpi_default_palette_rgb(i)));
    if (bits == 4) return p;
    // 16 colours plus the 6 * 6 * 6 cube make 232 entries; the grey loop adds the last 24, from 8
    // to 238 in steps of 10.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) p.push_back((r * 51u << 16) | (g * 51u << 8) | b * 51u);
    for (int i = 0; p.size() < 256; ++i) p.push_back((8u + 10u * i) * 0x010101u);
    return p;
}

// Finds the entry with the smallest squared distance over red, green and blue. On a tie the lower
// index wins, and an exact match ends the search.
unsigned nearest(const std::vector<std::uint32_t>& pal, std::uint32_t c) {
    unsigned best = 0;
    long bestd = -1;
    for (unsigned i = 0; i < pal.size(); ++i) {
        long dr = long((pal[i] >> 16) & 255) - long((c >> 16) & 255), dg = long((pal[i] >> 8) & 255) - long((c >> 8) & 255),
             db = long(pal[i] & 255) - long(c & 255);
        long d = dr * dr + dg * dg + db * db;
        if (bestd < 0 || d < bestd) bestd = d, best = i;
        if (d == 0) break;
    }
    return best;
}

}  // namespace

// Writes rows of the selected bitmap in the depth the header asks for, and for paletted depths
// also overwrites the colour table behind that header. The caller needs room there for 2, 16 or
// 256 entries. With bits null, only the number of available rows is returned and nothing is
// written.
LONG GpiQueryBitmapBits(HPS hps, LONG first_scan, LONG scans, BYTE* bits, BITMAPINFO2* info) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !info) return GPI_ALTERROR;
    Bitmap* bm = bitmaps().get(ps->bitmap);
    InfoHeader h;
    if (!bm || !parse_info_header(info, &h, false) || first_scan < 0 || scans < 0) return GPI_ALTERROR;
    LONG n = std::max<LONG>(0, std::min(scans, bm->cy - first_scan));
    if (!bits) return n;
    std::vector<std::uint32_t> pal;
    if (h.bitcount <= 8) {
        // The colour table follows the header, in the header's own form.
        pal = query_palette(h.bitcount);
        ULONG cbfix;
        std::memcpy(&cbfix, info, 4);
        BYTE* t = reinterpret_cast<BYTE*>(info) + cbfix;
        size_t entry = cbfix == 12 ? 3 : 4;
        for (size_t i = 0; i < pal.size(); ++i, t += entry) {
            t[0] = pal[i] & 255, t[1] = (pal[i] >> 8) & 255, t[2] = (pal[i] >> 16) & 255;
            if (entry == 4) t[3] = 0;
        }
    }
    // The stride follows the bitmap's width, not the width in the header, so the caller's buffer
    // must be sized from the bitmap.
    size_t stride = row_bytes(bm->cx, h.bitcount);
    int bpp = h.bitcount / 8;
    std::map<std::uint32_t, unsigned> cache;
    for (LONG s = 0; s < n; ++s) {
        BYTE* dst = bits + static_cast<size_t>(s) * stride;
        // Clearing the row first matters because 1-bit and 4-bit pixels are ORed in, and it also
        // zeroes the padding.
        std::memset(dst, 0, stride);
        const std::uint32_t* src = bm->row_for_y(first_scan + s);
        for (LONG x = 0; x < bm->cx; ++x) {
            if (h.bitcount > 8) {
                dst[x * bpp] = src[x] & 255;
                dst[x * bpp + 1] = (src[x] >> 8) & 255;
                dst[x * bpp + 2] = (src[x] >> 16) & 255;
                continue;
            }
            auto it = cache.find(src[x]);
            // Each distinct colour is matched against the palette once, then found in the cache.
            unsigned k = it != cache.end() ? it->second : (cache[src[x]] = nearest(pal, src[x]));
            if (h.bitcount == 1) dst[x >> 3] |= static_cast<BYTE>(k << (7 - (x & 7)));
            else if (h.bitcount == 4) dst[x >> 1] |= static_cast<BYTE>(k << ((x & 1) ? 0 : 4));
            else dst[x] = static_cast<BYTE>(k);
        }
    }
    return n;
}

BOOL GpiQueryBitmapParameters(HBITMAP hbm, BITMAPINFOHEADER* header) {
    Bitmap* bm = bitmaps().get(hbm);
    if (!bm || !header) return FALSE;
    header->cbFix = 12;
    header->cx = static_cast<USHORT>(bm->cx);
    header->cy = static_cast<USHORT>(bm->cy);
    header->cPlanes = bm->planes;
    header->cBitCount = bm->bitcount;
    return TRUE;
}

// The caller sets cbFix to the size of its structure beforehand. A full header is built and only
// that many bytes are copied, so fields past the bit count come back as zero and a short structure
// is not overrun.
BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, BITMAPINFOHEADER2* header) {
    Bitmap* bm = bitmaps().get(hbm);
    if (!bm || !header || header->cbFix < 16) return FALSE;
    ULONG cb = std::min<ULONG>(header->cbFix, sizeof(BITMAPINFOHEADER2));
    BITMAPINFOHEADER2 h{};
    h.cbFix = cb;
    h.cx = bm->cx;
    h.cy = bm->cy;
    h.cPlanes = bm->planes;
    h.cBitCount = bm->bitcount;
    std::memcpy(header, &h, cb);
    return TRUE;
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
    Bitmap* bm = bitmaps().get(hbm);
    if (!bm || bm->selected_in) return FALSE;  // still selected: refuse, as the system does
    bitmaps().take(hbm);
    return TRUE;
}

// Builds a 24-bit bitmap from an embedded resource. A width or height of zero or less keeps the
// resource's own size in that direction.
HBITMAP GpiLoadBitmap(HPS, HMODULE module, ULONG id, LONG width, LONG height) {
    if (module != 0) return 0;
    const EmbeddedResource* r = find_embedded_resource(RT_BITMAP, id);
    if (!r) return 0;
    std::vector<std::uint32_t> px(r->pixels, r->pixels + static_cast<size_t>(r->width) * r->height);
    // Colours are compared as 24-bit values when blitting, so a set top byte would keep a pixel
    // from matching the transparent colour.
    for (auto& p : px) p &= 0xFFFFFF;
    if ((width > 0 && width != r->width) || (height > 0 && height != r->height)) {
        LONG w = width > 0 ? width : r->width, h = height > 0 ? height : r->height;
        std::vector<std::uint32_t> out(static_cast<size_t>(w) * h);
        // Scaling picks the nearest lower source pixel: 4 columns reduced to 2 take columns 0 and
        // 2.
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x)
                out[static_cast<size_t>(y) * w + x] =
                    px[static_cast<size_t>(y * r->height / h) * r->width + x * r->width / w];
        return make_bitmap(w, h, 24, std::move(out));
    }
    return make_bitmap(r->width, r->height, 24, std::move(px));
}

// pts holds two target corners, in either order, then the source's lower left corner and
// optionally its upper right. With three points the source has the target's size; with four it is
// stretched to fit.
LONG GpiBitBlt(HPS target, HPS source, LONG count, const POINTL* pts, LONG rop, ULONG) {
    PresentationSpace* tps = spaces().get(target);
    if (!tps || !pts || count < 2) return GPI_ERROR;
    RECTL t{std::min(pts[0].x, pts[1].x), std::min(pts[0].y, pts[1].y), std::max(pts[0].x, pts[1].x),
            std::max(pts[0].y, pts[1].y)};
    BlitOptions o;
    o.rop = rop;
    resolve_color(*tps, tps->color[PRIM_AREA], false, &o.pattern);
    Pixels src;
    // The source matters only if flipping S changes the result. Bits with S = 1, shifted down by
    // two, line up with those where S = 0. For 0xCC this compares 0x33 with 0 and a source is
    // needed; for 0xF0 both sides are 0x30, so source may be 0.
    bool needs_source = ((rop >> 2) & 0x33) != (rop & 0x33);
    if (needs_source) {
        PresentationSpace* sps = spaces().get(source);
        if (!sps || count < 3) return GPI_ERROR;
        RECTL s{pts[2].x, pts[2].y, pts[2].x + (t.xRight - t.xLeft), pts[2].y + (t.yTop - t.yBottom)};
        if (count >= 4) s = RECTL{pts[2].x, pts[2].y, pts[3].x, pts[3].y};
        if (rect_empty(s)) return GPI_OK;
        // The source is copied out completely before drawing starts, so overlapping areas of one
        // space do not disturb each other.
        src = read_pixels(*sps, s);
        LONG bm = tps->backmix[PRIM_IMAGE];
        // The transparent colour is the target space's image background colour; the mix decides
        // whether it is tested against source or destination pixels.
        if (bm == BM_SRCTRANSPARENT) {
            o.src_transparent = resolve_color(*tps, tps->back[PRIM_IMAGE], true, &o.transparent);
        } else if (bm == BM_DESTTRANSPARENT) {
            o.dest_transparent = resolve_color(*tps, tps->back[PRIM_IMAGE], true, &o.dest_color);
        }
    }
    put_pixels(*tps, src, t, o);
    return GPI_OK;
}
