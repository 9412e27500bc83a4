// The gallery photographs itself headless, and the picture matches the one a person
// checked (reference.png beside this file) within a tolerance, so that a change of look
// is noticed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <filesystem>
#include <string>
#include <vector>

#include "display/png.h"
#include "test_support.h"

namespace {

struct Image {
    LONG w = 0, h = 0;
    std::vector<std::uint32_t> px;
};

bool load(const std::filesystem::path& p, Image* img) { return png_read_file(p.string(), &img->w, &img->h, &img->px); }

// Pixels whose colour differs by more than `channel` in any channel.
size_t differing(const Image& a, const Image& b, int channel) {
    size_t n = 0;
    for (size_t i = 0; i < a.px.size(); ++i) {
        std::uint32_t x = a.px[i], y = b.px[i];
        for (int shift : {0, 8, 16}) {
            int d = static_cast<int>((x >> shift) & 0xFF) - static_cast<int>((y >> shift) & 0xFF);
            if (d > channel || d < -channel) {
                ++n;
                break;
            }
        }
    }
    return n;
}

TEST(Gallery, ScreenshotMatchesTheCheckedPicture) {
    std::filesystem::path bin = GALLERY_EXE;
    std::filesystem::path ref = GALLERY_REFERENCE;
    ASSERT_TRUE(std::filesystem::exists(bin)) << bin;
    trellis_test::ScratchDir scratch;
    std::filesystem::path shot = scratch.path() / "gallery.png";
    std::string cmd = "TRELLIS_DISPLAY=headless '" + bin.string() + "' --screenshot '" + shot.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Image got, want;
    ASSERT_TRUE(load(shot, &got)) << shot;
    ASSERT_TRUE(load(ref, &want)) << ref;
    ASSERT_EQ(got.w, want.w);
    ASSERT_EQ(got.h, want.h);
    // Anti-aliased text may shift a little between font builds; layout and colours may not.
    size_t off = differing(got, want, 40);
    EXPECT_LT(off, got.px.size() / 200) << off << " of " << got.px.size() << " pixels differ";
}

TEST(Gallery, RejectsUnknownArguments) {
    std::filesystem::path bin = GALLERY_EXE;
    std::string cmd = "TRELLIS_DISPLAY=headless '" + bin.string() + "' --bogus 2>/dev/null";
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 2);
}

}  // namespace
