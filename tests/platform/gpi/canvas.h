// A memory presentation space with a bitmap selected, for pixel checks through the public calls.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/platform/gpi/gpi.h"

// A Canvas owns a device context, a presentation space and a 24-bit bitmap, joined so that Gpi
// calls on hps paint pixels a test can read back. The constructor creates them in that order and
// paints everything white. The readers at(), count() and art() go through pixels(), which fetches
// the whole bitmap on each call. Coordinates start at the lower left. With rgb set, colours are
// RGB values and not table indexes.
struct Canvas {
    HDC hdc = 0;
    HPS hps = 0;
    HBITMAP hbm = 0;
    LONG w, h;

    Canvas(LONG width, LONG height, bool rgb = false) : w(width), h(height) {
        hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
        SIZEL page{0, 0};
        hps = GpiCreatePS(0, hdc, &page, PU_PELS | GPIA_ASSOC);
        // The old header stores sizes in 16 bits, so width and height must stay below 65536.
        BITMAPINFOHEADER bih{12, static_cast<USHORT>(w), static_cast<USHORT>(h), 1, 24};
        hbm = GpiCreateBitmap(hps, reinterpret_cast<const BITMAPINFOHEADER2*>(&bih), 0, nullptr, nullptr);
        GpiSetBitmap(hps, hbm);
        if (rgb) GpiCreateLogColorTable(hps, LCOL_PURECOLOR, LCOLF_RGB, 0, 0, nullptr);
        clear(0xFFFFFF);
    }
    ~Canvas() {
        // The bitmap is deselected first because a selected one cannot be deleted. The space is
        // then detached from the device context before either goes away.
        GpiSetBitmap(hps, 0);
        GpiDeleteBitmap(hbm);
        GpiAssociate(hps, 0);
        GpiDestroyPS(hps);
        DevCloseDC(hdc);
    }
    void clear(ULONG rgb) {
        // Rows are padded to whole 32-bit words: at w = 3, 72 bits round up to 96, which is 12
        // bytes.
        std::vector<BYTE> row(((w * 24 + 31) / 32) * 4 * h);
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) {
                BYTE* p = row.data() + y * ((w * 24 + 31) / 32) * 4 + x * 3;
                p[0] = rgb & 255, p[1] = (rgb >> 8) & 255, p[2] = (rgb >> 16) & 255;
            }
        BITMAPINFO2 info{};
        info.cbFix = 16;
        info.cx = w;
        info.cy = h;
        info.cPlanes = 1;
        info.cBitCount = 24;
        // ASSERT_EQ returns without a value, so it works only in a void function; pixels() has to
        // use EXPECT_EQ.
        ASSERT_EQ(GpiSetBitmapBits(hps, 0, h, row.data(), &info), h);
    }
    // All pixels, bottom row first, through GpiQueryBitmapBits.
    std::vector<ULONG> pixels() const {
        size_t stride = ((w * 24 + 31) / 32) * 4;
        std::vector<BYTE> bits(stride * h);
        BITMAPINFO2 info{};
        info.cbFix = 16;
        info.cx = w;
        info.cy = h;
        info.cPlanes = 1;
        info.cBitCount = 24;
        EXPECT_EQ(GpiQueryBitmapBits(hps, 0, h, bits.data(), &info), h);
        std::vector<ULONG> out(static_cast<size_t>(w) * h);
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) {
                const BYTE* p = bits.data() + y * stride + x * 3;
                out[y * w + x] = (p[2] << 16) | (p[1] << 8) | p[0];
            }
        return out;
    }
    ULONG at(LONG x, LONG y) const { return pixels()[y * w + x]; }
    int count(ULONG rgb) const {
        int n = 0;
        for (ULONG p : pixels()) n += p == rgb;
        return n;
    }
    // Top row first, '#' for pixels of `rgb`, '.' otherwise: readable in failure messages.
    std::string art(ULONG rgb) const {
        std::vector<ULONG> px = pixels();
        std::string s;
        for (LONG y = h - 1; y >= 0; --y) {
            for (LONG x = 0; x < w; ++x) s += px[y * w + x] == rgb ? '#' : '.';
            s += '\n';
        }
        return s;
    }
};
