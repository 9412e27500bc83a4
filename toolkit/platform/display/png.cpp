// Screenshots as PNG files.
#include "toolkit/platform/display/png.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "toolkit/platform/display/screen.h"

namespace {

// Converts between PNG files and pixel blocks held as 0x00RRGGBB, rows top first. Writing packs
// one row at a time into bytes for libpng and renames the finished file into place; reading has
// libpng bring the input to four bytes a pixel and packs those back. A libpng error jumps to the
// setjmp block of the function at work, which frees the libpng structs and returns false. The
// screenshot call feeds the writer with a copy of the desktop.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool png_write_file(const std::string& path, LONG w, LONG h, const std::vector<std::uint32_t>& px) {
    if (w <= 0 || h <= 0 || px.size() < static_cast<size_t>(w) * h) return false;
    // Written under a temporary name and renamed, so that a reader never sees half a file.
    std::string tmp = path + ".part";
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(tmp.c_str(), "wb"));
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Built before setjmp, so a jump back from libpng finds the buffer still alive and it is freed
    // on return.
    std::vector<png_byte> row(static_cast<size_t>(w) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        f.reset();
        std::remove(tmp.c_str());
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    for (LONG y = 0; y < h; ++y) {
        const std::uint32_t* s = px.data() + static_cast<size_t>(y) * w;
        for (LONG x = 0; x < w; ++x) {
            // The file wants red first: 0x00008080 becomes the bytes 0, 128, 128.
            row[x * 3] = (s[x] >> 16) & 255;
            row[x * 3 + 1] = (s[x] >> 8) & 255;
            row[x * 3 + 2] = s[x] & 255;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a full disk may show only here. release() keeps
    // the deleter from closing the file a second time.
    if (std::fclose(f.release()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

bool png_read_file(const std::string& path, LONG* w, LONG* h, std::vector<std::uint32_t>* px) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    png_byte sig[8];
    if (std::fread(sig, 1, 8, f.get()) != 8 || png_sig_cmp(sig, 0, 8)) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f.get());
    // The signature check has already consumed these eight bytes, so libpng must not look for them
    // again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds a fourth byte where the image has no alpha, so that RGB and RGBA rows share the
    // four-byte stride used below.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // Checked before the buffers are sized from the header; the largest accepted image takes 1 GiB
    // of pixels.
    if (width == 0 || height == 0 || width > 16384 || height > 16384) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    std::vector<png_byte> row(static_cast<size_t>(width) * 4);
    px->assign(static_cast<size_t>(width) * height, 0);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (png_uint_32 x = 0; x < width; ++x)
            (*px)[static_cast<size_t>(y) * width + x] = (row[x * 4] << 16) | (row[x * 4 + 1] << 8) | row[x * 4 + 2];
    }
    png_destroy_read_struct(&png, &info, nullptr);
    *w = static_cast<LONG>(width);
    *h = static_cast<LONG>(height);
    return true;
}

bool screen_save_png(const std::string& path, const RECTL* r) {
    SIZEL s = screen_size();
    RECTL all{0, 0, s.cx, s.cy};
    LONG w = 0, h = 0;
    // The copy is clipped to the screen; a rectangle wholly outside gives 0 by 0, which
    // png_write_file refuses.
    std::vector<std::uint32_t> px = screen_read(r ? *r : all, &w, &h);
    return png_write_file(path, w, h, px);
}
