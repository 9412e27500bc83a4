// The gallery photographs itself headless, and the picture matches the one a person
// checked (reference.png beside this file) within a tolerance, so that a change of look
// is noticed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/platform/display/png.h"
#include "toolkit/platform/platform.h"
#include "tests/support/test_support.h"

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

// The tree shows the drives and their folders: these, the same on every machine. Answers
// the environment setting that maps them.
std::string test_drives(const trellis_test::ScratchDir& scratch) {
    for (const char* dir : {"C/OS2/INSTALL", "C/OS2/HELP", "C/APPS", "D/APPS", "D/GAMES"})
        std::filesystem::create_directories(scratch.path() / dir);
    trellis_test::write_file(scratch.path() / "C" / "README.TXT", "read me");
    return "TRELLIS_DRIVES='C=" + (scratch.path() / "C").string() + ";D=" + (scratch.path() / "D").string() + "' ";
}

// The gallery photographed with `options`, compared with the picture `ref`.
void expect_picture(const std::string& options, const std::filesystem::path& ref) {
    std::filesystem::path bin = GALLERY_EXE;
    ASSERT_TRUE(std::filesystem::exists(bin)) << bin;
    trellis_test::ScratchDir scratch;
    std::filesystem::path shot = scratch.path() / "gallery.png";
    std::string cmd = test_drives(scratch) + "TRELLIS_DISPLAY=headless '" + bin.string() + "' " + options + " --screenshot '" +
                      shot.string() + "'";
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

// Runs the gallery with `options` under the driver script `steps`; its exit code, and the
// driver's report in `log`.
int run_driven(const trellis_test::ScratchDir& scratch, const std::string& env, const std::string& options,
               const std::string& steps, std::string* log) {
    std::filesystem::path script = scratch.path() / "steps.txt", report = scratch.path() / "driver.log";
    trellis_test::write_file(script, steps);
    std::string cmd = test_drives(scratch) + env + " TRELLIS_DISPLAY=headless TRELLIS_DRIVER='" + script.string() + "' '" +
                      std::string(GALLERY_EXE) + "' " + options + " 2>'" + report.string() + "'";
    int rc = std::system(cmd.c_str());
    *log = trellis_test::read_file(report);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(Gallery, ScreenshotMatchesTheCheckedPicture) { expect_picture("", GALLERY_REFERENCE); }

// The buttons open the toolkit's choosers; a person's clicks and keys answer them and the
// status line shows what they answered.
TEST(Gallery, ChoosersAnswerThroughTheButtons) {
    trellis_test::ScratchDir scratch;
    std::string log;
    EXPECT_EQ(run_driven(scratch, "", "",
                         "wait window title=\"Trellis Control Gallery\"\n"
                         "click text=\"Open file...\"\n"
                         "wait window title=\"Open a file\"\n"
                         "type \"README.TXT\"\n"
                         "key Enter\n"
                         "wait text \"Chosen: C:\\\\README.TXT\"\n"
                         "click text=\"Folder...\"\n"
                         "wait window title=\"Choose a folder\"\n"
                         "wait idle\n"
                         "click class=\"#37\"\n"
                         "key End\n"
                         "click text=\"Ok\"\n"
                         "wait text \"Folder: D:\\\\\"\n"
                         "click text=\"Folder...\"\n"
                         "wait window title=\"Choose a folder\"\n"
                         "click text=\"Cancel\"\n"
                         "wait text \"The chooser was cancelled.\"\n"
                         "click text=\"Colour...\"\n"
                         "wait window title=\"Choose Color\"\n"
                         "click text=\"Ok\"\n"
                         "wait text \"Colour: 0xF0C07030\"\n"
                         "exit 0\n",
                         &log),
              0)
        << log;
}

// View > Toolkit widgets opens the second window beside the first, with its tray icon.
TEST(Gallery, TheViewMenuOpensTheToolkitWindow) {
    trellis_test::ScratchDir scratch;
    std::string log;
    EXPECT_EQ(run_driven(scratch, "", "",
                         "wait window title=\"Trellis Control Gallery\"\n"
                         "wait idle\n"
                         "click class=\"#4\" at=62,10\n"
                         "wait idle\n"
                         "click class=\"#4\" at=30,8\n"
                         "wait window title=\"Trellis Toolkit Gallery\"\n"
                         "wait window class=\"TrellisTray\"\n"
                         "expect title=\"Trellis Control Gallery\"\n"
                         "exit 0\n",
                         &log),
              0)
        << log;
}

// The second window: the whole desktop, so that the tray icon is in the picture too.
TEST(Gallery, ToolkitWindowScreenshotMatchesTheCheckedPicture) {
    expect_picture("--toolkit", GALLERY_TOOLKIT_REFERENCE);
}

// Files below `dir` with the extension `ext`.
int count_files(const std::filesystem::path& dir, const std::string& ext) {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); !ec && it != std::filesystem::recursive_directory_iterator(); ++it)
        if (it->path().extension() == ext) ++n;
    return n;
}

// A person's clicks on the toolkit window: an option in the scroll box, the tray icon with
// both buttons, and File > Print through the printer dialog, which prints the drawing.
TEST(Gallery, ToolkitWindowAnswersClicksOnTheTrayIconAndPrints) {
    trellis_test::ScratchDir scratch;
    test_drives(scratch);
    // The printer the dialog offers, in the user profile on the test's drive C:.
    setenv("TRELLIS_DRIVES", ("C=" + (scratch.path() / "C").string() + ";D=" + (scratch.path() / "D").string()).c_str(), 1);
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "PM_SPOOLER_PRINTER", "Gallery", "LPT1;IBMNULL;GALLERYQ;;"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "PM_SPOOLER", "PRINTER", "Gallery;"));
    std::filesystem::path printed = scratch.path() / "print";
    std::string log;
    ASSERT_EQ(run_driven(scratch, "TRELLIS_PRINT_DIR='" + printed.string() + "'", "--toolkit",
                         "wait window title=\"Trellis Toolkit Gallery\"\n"
                         "wait idle\n"
                         "click text=\"Option 2\"\n"
                         "wait text \"Option 2 is on.\"\n"
                         "click class=\"TrellisTray\" at=15,15\n"
                         "wait text \"The tray icon was clicked with button 1.\"\n"
                         "rightclick class=\"TrellisTray\" at=15,15\n"
                         "wait text \"The tray icon was clicked with button 2.\"\n"
                         "click class=\"#4\" at=20,10\n"
                         "wait idle\n"
                         "click class=\"#4\"\n"
                         "wait window title=\"Choose Printer\"\n"
                         "click text=\"Ok\"\n"
                         "wait text \"Printed the drawing.\"\n"
                         "exit 0\n",
                         &log),
              0)
        << log;
    EXPECT_EQ(count_files(printed, ".png"), 1) << "one page";
    EXPECT_EQ(count_files(printed, ".pdf"), 1) << "one document";
}

// The tray icon clicked with the host's mouse in the real window under X: the click at the
// desktop's bottom-right corner reaches the gallery's handler.
TEST(Gallery, TrayIconAnswersTheHostMouseUnderX) {
    if (!trellis_test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    trellis_test::VirtualDisplay x;
    if (x.name().empty()) GTEST_SKIP() << x.why();
    trellis_test::ScratchDir scratch;
    std::filesystem::path script = scratch.path() / "tray.txt", out = scratch.path() / "out.txt", err = scratch.path() / "err.txt";
    trellis_test::write_file(script,
                             "wait window title=\"Trellis Toolkit Gallery\" timeout=20000\n"
                             "wait window class=\"TrellisTray\" timeout=20000\n"
                             "wait idle timeout=5000\n"
                             "log ready for the mouse\n"
                             "wait text \"The tray icon was clicked with button 1.\" timeout=20000\n"
                             "exit 0\n");
    int pid = trellis_test::start_program({GALLERY_EXE, "--toolkit"},
                                          {"TRELLIS_DISPLAY=sdl", "TRELLIS_SCREEN=1024x768", "DISPLAY=" + x.name(),
                                           "TRELLIS_DRIVER=" + script.string()},
                                          out, err);
    ASSERT_TRUE(trellis_test::wait_for_file_text(err, "ready for the mouse", 30)) << trellis_test::read_file(err);
    // The first icon's centre: 15 pixels in from the desktop's right and bottom edges.
    std::string click = "DISPLAY=" + x.name() + " xdotool search --sync --name 'Trellis' mousemove --window %1 1009 753 click 1";
    EXPECT_EQ(std::system(click.c_str()), 0);
    EXPECT_EQ(trellis_test::wait_program(pid, 30), 0) << trellis_test::read_file(err);
}

// With no printer set up, Print says so in a message box and nothing is printed.
TEST(Gallery, PrintWithoutAPrinterSaysSo) {
    trellis_test::ScratchDir scratch;
    std::string log;
    EXPECT_EQ(run_driven(scratch, "TRELLIS_PRINT_DIR='" + (scratch.path() / "print").string() + "'", "--toolkit",
                         "wait window title=\"Trellis Toolkit Gallery\"\n"
                         "wait idle\n"
                         "click class=\"#4\" at=20,10\n"
                         "wait idle\n"
                         "click class=\"#4\"\n"
                         "wait text \"No printers detected.\"\n"
                         "click text=\"OK\"\n"
                         "wait text \"Nothing was printed.\"\n"
                         "exit 0\n",
                         &log),
              0)
        << log;
    EXPECT_EQ(count_files(scratch.path() / "print", ".png"), 0);
}

// Without a tray the window says so instead of showing an icon.
TEST(Gallery, ToolkitWindowWithoutATraySaysSo) {
    trellis_test::ScratchDir scratch;
    std::string log;
    EXPECT_EQ(run_driven(scratch, "TRELLIS_TRAY=0", "--toolkit", "wait text \"The desktop has no tray.\"\nexit 0\n", &log), 0) << log;
}

TEST(Gallery, RejectsUnknownArguments) {
    std::filesystem::path bin = GALLERY_EXE;
    std::string cmd = "TRELLIS_DISPLAY=headless '" + bin.string() + "' --bogus 2>/dev/null";
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 2);
}

}  // namespace
