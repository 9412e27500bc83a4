// The paint sample as a whole program: driven by a script headless, failing a step, and
// under Xvfb with the SDL display, clicked by real X events from xdotool.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/platform/display/png.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using trellis_test::read_file;
using trellis_test::start_program;
using trellis_test::wait_for_file_text;
using trellis_test::wait_program;
using trellis_test::write_file;

namespace {

// The build supplies the macro; wrapping it in a string lets the tests put it straight into the
// argument list of start_program.
std::string sample_path() { return PAINT_SAMPLE_PATH; }

// The lamp of the sample's client (its top right square) in a screenshot of the client.
std::uint32_t lamp_colour(const fs::path& png) {
    // Samples one pixel, 40 rows down and 40 columns in from the right edge. In a picture 300 wide
    // that is index 40 * 300 + 260 = 12260.
    LONG w = 0, h = 0;
    std::vector<std::uint32_t> px;
    // The size check keeps the index inside the buffer: with w and h at least 60, row 40 exists
    // and column w - 40 is at least 20. The fallback value has its top byte set, so it equals
    // neither kRed nor kGreen, and an unreadable or tiny picture fails the caller's comparison
    // instead of crashing the test.
    if (!png_read_file(png.string(), &w, &h, &px) || w < 60 || h < 60) return 0xDEADBEEF;
    return px[static_cast<size_t>(40) * w + (w - 40)];
}

// Compared exactly with the pixel, so the top byte of a decoded pixel has to be zero for a match.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;

TEST(SampleE2E, DriverRunsAScriptHeadless) {
    trellis_test::ScratchDir dir;
    fs::path script = dir.path() / "run.txt";
    // The screenshots and the tree are named without a directory, and the checks below look for
    // them beside the script. The first picture is taken before the click and the second after the
    // typing, so the two show the lamp on either side of the input.
    write_file(script,
               "# click once, type, photograph\n"
               "wait window title=\"Paint Sample\" timeout=10000\n"
               "screenshot before.png class=PaintSample\n"
               "click class=PaintSample\n"
               "wait text \"Clicks: 1\" timeout=10000\n"
               "type \"ok\"\n"
               "wait text \"Typed: ok\" timeout=10000\n"
               "screenshot after.png class=PaintSample\n"
               "tree tree.json\n"
               "exit 0\n");
    pid_t pid = start_program({sample_path()}, {"TRELLIS_DISPLAY=headless", "TRELLIS_DRIVER=" + script.string()},
                      dir.path() / "out.txt", dir.path() / "err.txt");
    // Fatal on failure, because the files read below are complete only when the script has run to
    // its end.
    ASSERT_EQ(wait_program(pid, 60), 0) << read_file(dir.path() / "err.txt");
    std::string err = read_file(dir.path() / "err.txt");
    // The number is the script's own line and counts the comment: comment 1, wait 2, first
    // screenshot 3, click 4. Adding a line above the click changes this text.
    EXPECT_NE(err.find("run.txt:4: click class=PaintSample"), std::string::npos) << err;
    EXPECT_NE(read_file(dir.path() / "out.txt").find("paint-sample: click 1"), std::string::npos);
    EXPECT_EQ(lamp_colour(dir.path() / "before.png"), kRed);
    EXPECT_EQ(lamp_colour(dir.path() / "after.png"), kGreen);
    std::string tree = read_file(dir.path() / "tree.json");
    EXPECT_NE(tree.find("\"class\": \"PaintSample\""), std::string::npos);
    EXPECT_NE(tree.find("\"text\": \"Clicks: 1, Typed: ok\""), std::string::npos) << tree;
    // A failing step leaves a picture under this name, the script's name plus a suffix, so its
    // absence belongs to a clean run.
    EXPECT_FALSE(fs::exists(dir.path() / "run.txt.failed.png"));
}

TEST(SampleE2E, FailedStepExitsWith97AndLeavesScreenshotAndTree) {
    trellis_test::ScratchDir dir;
    fs::path script = dir.path() / "fail.txt";
    // The first wait makes sure the sample's window is up, so the failure picture and tree have
    // something to show. The second can't be met and gives up after 300 ms; the log line after it
    // would reach the error output only if the script went on.
    write_file(script,
               "wait window title=\"Paint Sample\" timeout=10000\n"
               "wait window title=\"No Such Window\" timeout=300\n"
               "log never reached\n");
    pid_t pid = start_program({sample_path()}, {"TRELLIS_DISPLAY=headless", "TRELLIS_DRIVER=" + script.string()},
                      dir.path() / "out.txt", dir.path() / "err.txt");
    EXPECT_EQ(wait_program(pid, 60), 97);
    std::string err = read_file(dir.path() / "err.txt");
    EXPECT_NE(err.find("fail.txt:2: FAILED: no window title=\"No Such Window\" within 300 ms"), std::string::npos) << err;
    EXPECT_EQ(err.find("never reached"), std::string::npos);
    // Starting from zero means a picture that can't be read fails the width check too.
    LONG w = 0, h = 0;
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(png_read_file((dir.path() / "fail.txt.failed.png").string(), &w, &h, &px));
    EXPECT_EQ(w, 1024);
    EXPECT_NE(read_file(dir.path() / "fail.txt.failed.json").find("Paint Sample"), std::string::npos);
}

TEST(SampleE2E, BadStepAndMissingScriptAlsoExitWith97) {
    trellis_test::ScratchDir dir;
    fs::path script = dir.path() / "bad.txt";
    write_file(script, "frobnicate the window\n");
    pid_t pid = start_program({sample_path()}, {"TRELLIS_DISPLAY=headless", "TRELLIS_DRIVER=" + script.string()},
                      dir.path() / "out.txt", dir.path() / "err.txt");
    EXPECT_EQ(wait_program(pid, 60), 97);
    EXPECT_NE(read_file(dir.path() / "err.txt").find("unknown step"), std::string::npos);
    // none.txt is never written, so this run fails on opening the script rather than on a step. It
    // gets its own output files, which keeps the first run's messages out of the check.
    pid = start_program({sample_path()}, {"TRELLIS_DISPLAY=headless", "TRELLIS_DRIVER=" + (dir.path() / "none.txt").string()},
                dir.path() / "out2.txt", dir.path() / "err2.txt");
    EXPECT_EQ(wait_program(pid, 60), 97);
    EXPECT_NE(read_file(dir.path() / "err2.txt").find("cannot read script"), std::string::npos);
}

TEST(SampleE2E, CloseRequestEndsTheProgramNormally) {
    trellis_test::ScratchDir dir;
    fs::path script = dir.path() / "close.txt";
    // There is no exit step, so the status of 0 comes from the program ending after the close
    // request. The long sleep keeps the script busy meanwhile.
    write_file(script,
               "wait window title=\"Paint Sample\" timeout=10000\n"
               "close\n"
               "wait gone title=\"Paint Sample\" timeout=10000\n"
               "sleep 5000\n");
    pid_t pid = start_program({sample_path()}, {"TRELLIS_DISPLAY=headless", "TRELLIS_DRIVER=" + script.string()},
                      dir.path() / "out.txt", dir.path() / "err.txt");
    EXPECT_EQ(wait_program(pid, 60), 0) << read_file(dir.path() / "err.txt");
    EXPECT_NE(read_file(dir.path() / "out.txt").find("paint-sample: closed after 0 clicks"), std::string::npos);
}

TEST(SampleE2E, SdlUnderXvfbTakesRealClicksAndKeys) {
    if (!trellis_test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    trellis_test::VirtualDisplay x;
    if (x.name().empty()) GTEST_SKIP() << x.why();
    std::string disp = x.name();
    trellis_test::ScratchDir dir;

    fs::path script = dir.path() / "x.txt";
    // The two log lines are signals to this test, which waits for each in the error output before
    // sending input. The screenshot sits between the click and the typing, and waits for idle
    // first so that the repaint is done.
    write_file(script,
               "wait window title=\"Paint Sample\" timeout=20000\n"
               "wait idle timeout=5000\n"
               "log ready for the click\n"
               "wait text \"Clicks: 1\" timeout=30000\n"
               "wait idle timeout=5000\n"
               "screenshot clicked.png class=PaintSample\n"
               "log ready for typing\n"
               "wait text \"Typed: hi\" timeout=30000\n"
               "exit 0\n");
    pid_t app = start_program({sample_path()}, {"TRELLIS_DISPLAY=sdl", "DISPLAY=" + disp, "TRELLIS_DRIVER=" + script.string()},
                      dir.path() / "out.txt", dir.path() / "err.txt");
    // A click sent before the window is up would be lost, so the test stops here if the signal
    // doesn't come.
    ASSERT_TRUE(wait_for_file_text(dir.path() / "err.txt", "ready for the click", 30)) << read_file(dir.path() / "err.txt");
    // The sample's client centre in desktop pixels from the top left: the SDL window shows the
    // desktop one to one on a screen this large.
    std::string click = "w=$(DISPLAY=" + disp +
                        " xdotool search --sync --pid " + std::to_string(app) + " | head -n 1) && DISPLAY=" + disp + " xdotool windowactivate --sync $w mousemove --window $w 340 498 "
                        "click 1 >" + (dir.path() / "xdotool.out").string() + " 2>&1";
    // The shell joins the commands with &&, so a failed activation also skips the move and the
    // click, and the status is then not zero.
    int rc = std::system(click.c_str());
    if (rc != 0) {
        // Without a window manager activation can fail; move and click without it.
        std::string plain = "w=$(DISPLAY=" + disp + " xdotool search --sync --pid " + std::to_string(app) + " | head -n 1) && DISPLAY=" + disp + " xdotool mousemove --window $w 340 498 click 1";
        rc = std::system(plain.c_str());
    }
    EXPECT_EQ(rc, 0) << read_file(dir.path() / "xdotool.out");
    // Seeing this line also proves that the click was counted and the picture taken, since both
    // steps come before it in the script.
    ASSERT_TRUE(wait_for_file_text(dir.path() / "err.txt", "ready for typing", 30)) << read_file(dir.path() / "err.txt");
    // No window is named, so the keys go to whichever one has the focus; the delay is in
    // milliseconds between keystrokes.
    std::string type = "DISPLAY=" + disp + " xdotool type --delay 40 hi";
    EXPECT_EQ(std::system(type.c_str()), 0);
    EXPECT_EQ(wait_program(app, 60), 0) << read_file(dir.path() / "err.txt");
    EXPECT_NE(read_file(dir.path() / "out.txt").find("paint-sample: click 1"), std::string::npos);
    // Taken before any typing, so the click alone must have turned the lamp green.
    EXPECT_EQ(lamp_colour(dir.path() / "clicked.png"), kGreen);
}

}  // namespace
