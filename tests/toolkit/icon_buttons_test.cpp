// Bitmap buttons made from an icon file's contents show that icon.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "tests/toolkit/fixture.h"

using namespace tltest;

namespace {

void put(std::string& d, size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) d[at + (size_t)i] = (char)((v >> (8 * i)) & 0xFF);
}

// A 2 x 2 Windows icon of 24 bits: blue, green / red, and a clear pixel the mask cuts out.
std::string two_by_two_icon() {
    std::string d(22 + 40 + 16 + 8, '\0');
    put(d, 2, 1, 2), put(d, 4, 1, 2);                      // an icon file of one image
    d[6] = 2, d[7] = 2;
    put(d, 10, 1, 2), put(d, 12, 24, 2);
    put(d, 14, 40 + 16 + 8, 4), put(d, 18, 22, 4);
    put(d, 22, 40, 4), put(d, 26, 2, 4), put(d, 30, 4, 4);  // height counts both masks
    put(d, 34, 1, 2), put(d, 36, 24, 2);
    const size_t bottom = 62, top = bottom + 8;               // rows bottom first, 8 bytes each
    d[bottom + 2] = '\xFF';                                   // red
    d[top + 0] = '\xFF';                                      // blue
    d[top + 3 + 1] = '\xFF';                                  // green
    d[bottom + 16] = 0x40;                                    // AND mask: bottom row, x 1 clear
    return d;
}

class ToolkitIconButtons : public Toolkit {};

TEST_F(ToolkitIconButtons, IconDataBecomesTheButtonsIcon) {
    struct {
        const char* what;
        std::string bytes;
        LONG width, height;
        std::vector<std::uint32_t> top_first;  // empty: any picture will do
    } cases[] = {
        {"an icon file", two_by_two_icon(), 2, 2, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0u}},
        {"bytes that are no icon get the file page", "icon bytes", 0, 0, {}},
    };
    for (auto& c : cases) {
        HWND btn = tl_bitmapbutton_new_from_data("bubble", 9, c.bytes.data(), (int)c.bytes.size());
        ASSERT_NE(btn, 0u) << c.what;
        auto icon = (HPOINTER)(uintptr_t)tl_window_get_data(btn, "_tl_button_icon");
        ASSERT_NE(icon, 0u) << c.what;
        EXPECT_EQ(tl_window_get_data(btn, "_tl_hpixmap"), nullptr) << c.what << ": an icon button has no pixmap";
        LONG w = 0, h = 0, hx = 0, hy = 0;
        std::vector<std::uint32_t> argb;
        ASSERT_TRUE(gpi_pointer_picture(icon, &w, &h, &hx, &hy, &argb)) << c.what;
        if (c.top_first.empty()) {
            EXPECT_GT(w, 0) << c.what;
            EXPECT_GT(h, 0) << c.what;
        } else {
            EXPECT_EQ(w, c.width) << c.what;
            EXPECT_EQ(h, c.height) << c.what;
            EXPECT_EQ(argb, c.top_first) << c.what;
        }
        tl_window_destroy(btn);
    }
}

// Icons for rows and tree items come from memory too: no temporary file is written, so they
// load even where the temporary folder cannot be written.
TEST_F(ToolkitIconButtons, IconDataForRowsAndItemsNeedsNoTemporaryFile) {
    const char* saved = std::getenv("TMP");
    std::string kept = saved ? saved : "";
    setenv("TMP", "C:\\NO\\SUCH\\FOLDER", 1);
    std::string bytes = two_by_two_icon();
    HPOINTER icon = tl_icon_load_from_data(bytes.data(), (int)bytes.size());
    if (saved) setenv("TMP", kept.c_str(), 1);
    else unsetenv("TMP");
    ASSERT_NE(icon, 0u);
    LONG w = 0, h = 0, hx = 0, hy = 0;
    std::vector<std::uint32_t> argb;
    ASSERT_TRUE(gpi_pointer_picture(icon, &w, &h, &hx, &hy, &argb));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(argb, (std::vector<std::uint32_t>{0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0u}));
    tl_icon_free(icon);
}

}  // namespace
