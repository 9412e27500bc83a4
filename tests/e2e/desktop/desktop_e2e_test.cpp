// The toolkit demo and the gallery as a person uses them: closed through the driver headless,
// and in the SDL window under Xvfb with real keys, clicks and clipboard from xdotool and xclip:
// closing, quick Alt chords, the host window's title, the clipboard and a whole scale factor.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/platform/display/png.h"
#include "tests/e2e/desktop/host_x11.h"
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

// A driver script that closes the demo's window and then waits far longer than the test
// does: the program passes only by ending itself.
fs::path close_demo_script(const trellis_test::ScratchDir& dir) {
    fs::path script = dir.path() / "close.txt";
    write_file(script,
               "wait window title=\"Trellis toolkit demo\" timeout=10000\n"
               "close\n"
               "wait gone title=\"Trellis toolkit demo\" timeout=10000\n"
               "sleep 30000\n");
    return script;
}

TEST(DesktopE2E, ClosingTheDemosOnlyWindowEndsIt) {
    trellis_test::ScratchDir dir;
    fs::path script = close_demo_script(dir);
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

// Without an X server the SDL display cannot open: the program says so once and carries on
// headless, where the driver still reaches its window and closing it ends the program.
TEST(DesktopE2E, WithoutAServerTheSdlDisplayFallsBackToHeadlessAndSaysSo) {
    std::string nowhere;
    for (int n = 300; n < 400 && nowhere.empty(); ++n)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            nowhere = ":" + std::to_string(n);
    ASSERT_FALSE(nowhere.empty());
    trellis_test::ScratchDir dir;
    fs::path script = close_demo_script(dir);
    const std::vector<std::string> asked[] = {
        {"TRELLIS_DISPLAY=sdl", "DISPLAY=" + nowhere, "WAYLAND_DISPLAY="},
        {"TRELLIS_DISPLAY=", "DISPLAY=" + nowhere, "WAYLAND_DISPLAY="},
    };
    for (const auto& env : asked) {
        std::vector<std::string> e = env;
        e.push_back("TRELLIS_DRIVER=" + script.string());
        auto run = run_program({kDemo}, e, 30);
        EXPECT_EQ(run.code, 0) << env[0] << ": " << run.err;
        EXPECT_NE(run.err.find("running headless"), std::string::npos) << env[0] << ": " << run.err;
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

// What a shell command prints, without its last line end.
std::string capture(const std::string& cmd) {
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        pclose(f);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// A program in an SDL window on an X server of its own, run by a driver script, and the
// person at its keyboard, mouse and clipboard.
class HostWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!trellis_test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    }
    // False (the test skips) when no X server can be had.
    bool start(const std::string& program, const std::string& script, std::vector<std::string> env = {},
               const std::string& screen = "1280x1024x24") {
        x_ = std::make_unique<trellis_test::VirtualDisplay>(screen);
        if (x_->name().empty()) return false;
        write_file(dir_.path() / "script.txt", script);
        env.insert(env.end(), {"TRELLIS_DISPLAY=sdl", "DISPLAY=" + x_->name(), "TRELLIS_DRIVER=" + (dir_.path() / "script.txt").string()});
        pid_ = trellis_test::start_program({program}, env, dir_.path() / "out.txt", dir_.path() / "err.txt");
        return true;
    }
    bool ready(const std::string& mark) { return wait_for_text(dir_.path() / "err.txt", mark); }
    std::string err() const { return read_file(dir_.path() / "err.txt"); }
    // Runs `args` with the display set; its output.
    std::string on_display(const std::string& args) { return capture("DISPLAY=" + x_->name() + " " + args + " 2>/dev/null"); }
    int xdotool(const std::string& args) { return std::system(("DISPLAY=" + x_->name() + " xdotool " + args).c_str()); }
    std::string window() { return on_display("xdotool search --sync --pid " + std::to_string(pid_) + " | head -n 1"); }
    // The host window's title once it reads `want` (or the last one read, after a while).
    std::string title_once(const std::string& want) {
        std::string t;
        for (int i = 0; i < 200; ++i) {
            t = on_display("xdotool getwindowname " + window());
            if (t == want) break;
            std::system("sleep 0.05");
        }
        return t;
    }
    int finish(int seconds = 30) { return trellis_test::wait_program(pid_, seconds); }

    trellis_test::ScratchDir dir_;
    std::unique_ptr<trellis_test::VirtualDisplay> x_;
    int pid_ = -1;
};

// The gallery's entry field ("Edit me", id 20) focused with the cursor at its end.
const char* kEntryReady =
    "wait window title=\"Trellis Control Gallery\" timeout=20000\n"
    "wait idle timeout=5000\n"
    "click id=20\n"
    "key End\n"
    "wait idle timeout=5000\n"
    "log ready\n";

// Alt chords typed at full speed keep their Alt: none of them types its letter.
TEST_F(HostWindow, QuickAltChordsAreChordsNotText) {
    if (!start(kGallery, std::string(kEntryReady) +
                             "sleep 2000\n"
                             "wait idle timeout=5000\n"
                             "expect id=20 text=\"Edit me\"\n"
                             "exit 0\n"))
        GTEST_SKIP() << x_->why();
    ASSERT_TRUE(ready("ready")) << err();
    EXPECT_EQ(xdotool("key --delay 0 alt+x alt+y alt+z"), 0);
    EXPECT_EQ(finish(), 0) << "the entry field took a chord's letter:\n" << err();
}

// The host window carries the frontmost frame's title, and follows it as frames come and go.
TEST_F(HostWindow, IsTitledAfterTheFrontmostFrame) {
    if (!start(kGallery,
               "wait window title=\"Trellis Control Gallery\" timeout=20000\n"
               "wait idle timeout=5000\n"
               "log ready 1\n"
               "sleep 1500\n"
               "click id=40\n"
               "wait window title=\"Trellis Gallery\" timeout=10000\n"
               "wait idle timeout=5000\n"
               "log ready 2\n"
               "sleep 1500\n"
               "key Enter\n"
               "wait gone title=\"Trellis Gallery\" timeout=10000\n"
               "wait idle timeout=5000\n"
               "log ready 3\n"
               "sleep 1500\n"
               "exit 0\n"))
        GTEST_SKIP() << x_->why();
    const char* titles[] = {"Trellis Control Gallery", "Trellis Gallery", "Trellis Control Gallery"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ready("ready " + std::to_string(i + 1))) << err();
        EXPECT_EQ(title_once(titles[i]), titles[i]) << "at step " << i + 1;
    }
    EXPECT_EQ(finish(), 0) << err();
}

// Text copied in another program pastes into an entry field with Ctrl+V, and text copied
// there with Ctrl+C pastes in other programs.
TEST_F(HostWindow, ClipboardTextTravelsBothWays) {
    if (!trellis_test::have_program("xclip")) GTEST_SKIP() << "xclip is not installed";
    if (!start(kGallery, std::string(kEntryReady) +
                             "wait text \"Edit me, pasted\" timeout=20000\n"
                             "log pasted\n"
                             "sleep 20000\n"
                             "exit 0\n"))
        GTEST_SKIP() << x_->why();
    ASSERT_TRUE(ready("ready")) << err();
    ASSERT_EQ(std::system(("printf ', pasted' | DISPLAY=" + x_->name() + " xclip -selection clipboard -i").c_str()), 0);
    EXPECT_EQ(xdotool("key ctrl+v"), 0);
    ASSERT_TRUE(ready("pasted")) << "the host's text did not arrive:\n" << err();
    EXPECT_EQ(xdotool("key ctrl+a ctrl+c"), 0);
    std::string host;
    for (int i = 0; i < 100 && host != "Edit me, pasted"; ++i) {
        host = on_display("timeout 5 xclip -selection clipboard -o");
        if (host != "Edit me, pasted") std::system("sleep 0.1");
    }
    EXPECT_EQ(host, "Edit me, pasted");
    kill(pid_, SIGTERM);
    finish();
}

// The host's own close (what a window manager sends when its close box is clicked) reaches
// the frontmost frame, and closing the last one ends the program.
TEST_F(HostWindow, ClosingTheHostWindowEndsTheProgram) {
    if (!start(kDemo,
               "wait window title=\"Trellis toolkit demo\" timeout=20000\n"
               "wait idle timeout=5000\n"
               "log ready\n"
               "sleep 30000\n"))
        GTEST_SKIP() << x_->why();
    ASSERT_TRUE(ready("ready")) << err();
    EXPECT_TRUE(host_x11::send_delete_window(x_->name(), std::stoul(window())));
    EXPECT_EQ(finish(), 0) << err();
}

// With TRELLIS_SCALE=2 each desktop pixel is a 2x2 square of host pixels, the same colour as
// in the desktop's own screenshot, and a click lands on the desktop point it covers.
TEST_F(HostWindow, AWholeScaleReplicatesPixelsAndMapsTheMouseBack) {
    if (!start(kGallery,
               "wait window title=\"Trellis Control Gallery\" timeout=20000\n"
               "wait idle timeout=5000\n"
               "screenshot desktop.png\n"
               "tree tree.json\n"
               "log ready\n"
               "wait text \"Edit meQ\" timeout=20000\n"
               "exit 0\n",
               {"TRELLIS_SCALE=2"}, "2100x1600x24"))
        GTEST_SKIP() << x_->why();
    ASSERT_TRUE(ready("ready")) << err();
    LONG dw = 0, dh = 0;
    std::vector<std::uint32_t> desk;
    ASSERT_TRUE(png_read_file((dir_.path() / "desktop.png").string(), &dw, &dh, &desk));
    ASSERT_EQ(dw, 1024);

    std::vector<std::uint32_t> host;
    int hw = 0, hh = 0;
    ASSERT_TRUE(host_x11::window_pixels(x_->name(), std::stoul(window()), &host, &hw, &hh));
    EXPECT_EQ(hw, 2 * dw);
    EXPECT_EQ(hh, 2 * dh);
    long uneven = 0, differ = 0;
    for (int y = 0; y + 1 < hh && y / 2 < dh; y += 2) {
        for (int x = 0; x + 1 < hw && x / 2 < dw; x += 2) {
            auto at = [&](int px, int py) { return host[static_cast<size_t>(py) * hw + px]; };
            std::uint32_t p = at(x, y);
            if (at(x + 1, y) != p || at(x, y + 1) != p || at(x + 1, y + 1) != p) ++uneven;
            if (p != (desk[static_cast<size_t>(y / 2) * dw + x / 2] & 0xFFFFFF)) ++differ;
        }
    }
    EXPECT_EQ(uneven, 0) << "desktop pixels stretched unevenly";
    // A blinking cursor may have changed a few pixels since the screenshot.
    EXPECT_LT(differ, dw * dh / 1000) << "the host window does not show the desktop";

    // The entry field's centre on the desktop, from the top left, doubled for the host.
    std::string tree = read_file(dir_.path() / "tree.json");
    size_t at = tree.find("\"id\": 20,");
    ASSERT_NE(at, std::string::npos);
    int rx = 0, ry = 0, rcx = 0, rcy = 0;
    ASSERT_EQ(std::sscanf(tree.c_str() + tree.find("\"rect\"", at), "\"rect\": {\"x\": %d, \"y\": %d, \"cx\": %d, \"cy\": %d", &rx, &ry, &rcx, &rcy), 4)
        << tree.substr(at, 200);
    int hx = 2 * (rx + rcx / 2), hy = 2 * (dh - (ry + rcy / 2));
    EXPECT_EQ(xdotool("mousemove --window " + window() + " " + std::to_string(hx) + " " + std::to_string(hy) +
                      " click 1 sleep 0.3 key End type Q"),
              0);
    EXPECT_EQ(finish(), 0) << "the click did not reach the entry field:\n" << err();
}

}  // namespace
