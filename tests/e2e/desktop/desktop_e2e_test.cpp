// The toolkit demo as a person uses it: closed through the driver headless, and closed with a
// real Alt+F4 from xdotool in the SDL window under Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/platform/display/png.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using trellis_test::read_file;
using trellis_test::run_program;
using trellis_test::write_file;
using trellis_test::xdotool;

namespace {

const std::string kDemo = TOOLKIT_DEMO_PATH, kGallery = GALLERY_PATH;

bool wait_for_text(const fs::path& p, const std::string& text) {
    for (int i = 0; i < 600; ++i) {
        if (read_file(p).find(text) != std::string::npos) return true;
        std::system("sleep 0.05");
    }
    return false;
}


// The colour at (x, y) from the top left of a screenshot.
std::uint32_t pixel(const fs::path& png, LONG x, LONG y) {
    LONG w = 0, h = 0;
    std::vector<std::uint32_t> px;
    if (!png_read_file(png.string(), &w, &h, &px) || x >= w || y >= h) return 0xDEADBEEF;
    return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
}

TEST(DesktopE2E, ClosingTheDemosOnlyWindowEndsIt) {
    trellis_test::ScratchDir dir;
    fs::path script = dir.path() / "close.txt";
    write_file(script,
               "wait window title=\"Trellis toolkit demo\" timeout=10000\n"
               "close\n"
               "wait gone title=\"Trellis toolkit demo\" timeout=10000\n"
               "sleep 30000\n");
    auto run = run_program({kDemo}, {"TRELLIS_DISPLAY=headless", "TRELLIS_DRIVER=" + script.string()}, 20);
    EXPECT_EQ(run.code, 0) << run.err;
}

TEST(DesktopE2E, AltF4FromTheHostKeyboardClosesTheDemo) {
    if (!trellis_test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    trellis_test::VirtualDisplay x;
    if (x.name().empty()) GTEST_SKIP() << x.why();
    trellis_test::ScratchDir dir;
    fs::path out = dir.path() / "out.txt", err = dir.path() / "err.txt";
    fs::path script = dir.path() / "ready.txt";
    write_file(script,
               "wait window title=\"Trellis toolkit demo\" timeout=20000\n"
               "wait idle timeout=5000\n"
               "log ready for the keys\n"
               "sleep 30000\n");
    int pid = trellis_test::start_program({kDemo}, {"TRELLIS_DISPLAY=sdl", "DISPLAY=" + x.name(), "TRELLIS_DRIVER=" + script.string()},
                                          out, err);
    ASSERT_TRUE(wait_for_text(err, "ready for the keys")) << read_file(err);
    // One chord, as fast as xdotool types it.
    EXPECT_EQ(xdotool(x.name(), "key --clearmodifiers alt+F4"), 0);
    EXPECT_EQ(trellis_test::wait_program(pid, 20), 0) << read_file(err);
}

// Settings that name nothing real stop the program with a message instead of being ignored.
TEST(DesktopE2E, BadDisplaySettingsAreErrors) {
    trellis_test::ScratchDir dir;
    struct Case {
        std::vector<std::string> env;
        const char* message;
    } cases[] = {
        {{"TRELLIS_DISPLAY=bogus"}, "TRELLIS_DISPLAY=bogus is not a display"},
        {{"TRELLIS_DISPLAY=headless", "TRELLIS_SCREEN=huge"}, "TRELLIS_SCREEN=huge is not a screen size"},
        {{"TRELLIS_DISPLAY=headless", "TRELLIS_SCREEN=800x600junk"}, "TRELLIS_SCREEN=800x600junk is not a screen size"},
        {{"TRELLIS_DISPLAY=headless", "TRELLIS_SCREEN=10x10"}, "TRELLIS_SCREEN=10x10 is not a screen size"},
        {{"TRELLIS_DISPLAY=headless", "TRELLIS_DRIVER=" + dir.path().string()}, "is a folder, not a script"},
    };
    for (const Case& c : cases) {
        auto run = run_program({kDemo}, c.env, 20);
        EXPECT_NE(run.code, 0) << c.message;
        EXPECT_NE(run.code, -1) << c.message << ": it ran on";
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// A keyboard user picks packages: Space from the host keyboard toggles the item under the
// cursor of a multiple-selection list once (not twice, which would undo it).
TEST(DesktopE2E, SpaceFromTheHostKeyboardTogglesAMultipleSelectionItem) {
    if (!trellis_test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    trellis_test::VirtualDisplay x;
    if (x.name().empty()) GTEST_SKIP() << x.why();
    trellis_test::ScratchDir dir;
    fs::path out = dir.path() / "out.txt", err = dir.path() / "err.txt", script = dir.path() / "list.txt";
    write_file(script,
               "wait window title=\"Trellis Control Gallery\" timeout=20000\n"
               "wait idle timeout=5000\n"
               "click id=30 at=150,140\n"
               "wait idle timeout=5000\n"
               "screenshot clicked.png id=30\n"
               "log ready for space\n"
               "sleep 4000\n"
               "wait idle timeout=5000\n"
               "screenshot spaced.png id=30\n"
               "exit 0\n");
    int pid = trellis_test::start_program({kGallery}, {"TRELLIS_DISPLAY=sdl", "DISPLAY=" + x.name(), "TRELLIS_DRIVER=" + script.string()},
                                          out, err);
    ASSERT_TRUE(wait_for_text(err, "ready for space")) << read_file(err);
    EXPECT_EQ(xdotool(x.name(), "key space"), 0);
    ASSERT_EQ(trellis_test::wait_program(pid, 30), 0) << read_file(err);
    // The top row, right of its text: selected after the click, white again after Space.
    std::uint32_t clicked = pixel(dir.path() / "clicked.png", 150, 10), spaced = pixel(dir.path() / "spaced.png", 150, 10);
    EXPECT_NE(clicked, 0xFFFFFFu) << "the click did not select the top row";
    EXPECT_EQ(spaced, 0xFFFFFFu) << "Space did not toggle the row off";
}

}  // namespace
