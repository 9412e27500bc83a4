// Menus from the host keyboard: xdotool types into the SDL window under Xvfb, and the
// fixture's first File item runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using trellis_test::read_file;
using trellis_test::wait_for_file_text;
using trellis_test::write_file;
using trellis_test::xdotool;

namespace {

// The fixture under Xvfb in the SDL window; `first` and `second` are typed with xdotool, the
// first once the frame is up, the second once File's submenu is open, and the program ends
// when "ran: new" shows and the menu is closed.
void host_keys(const std::string& first, const std::string& second) {
    trellis_test::VirtualDisplay x;
    if (x.name().empty()) GTEST_SKIP() << x.why();
    trellis_test::ScratchDir dir;
    fs::path out = dir.path() / "out.txt", err = dir.path() / "err.txt", script = dir.path() / "ready.txt";
    write_file(script,
               "wait window title=\"Menu keys\" timeout=20000\n"
               "wait idle timeout=5000\n"
               "log ready for the keys\n"
               "wait window id=201 timeout=20000\n"
               "log the menu is open\n"
               "wait text \"ran: new\" timeout=20000\n"
               "wait gone id=201 timeout=5000\n"
               "exit 0\n");
    int pid = trellis_test::start_program({MENU_FIXTURE}, {"TRELLIS_DISPLAY=sdl", "DISPLAY=" + x.name(), "TRELLIS_DRIVER=" + script.string()},
                                          out, err);
    ASSERT_TRUE(wait_for_file_text(err, "ready for the keys", 30)) << read_file(err);
    EXPECT_EQ(xdotool(x.name(), first), 0);
    EXPECT_TRUE(wait_for_file_text(err, "the menu is open", 30)) << read_file(err);
    EXPECT_EQ(xdotool(x.name(), second), 0);
    EXPECT_EQ(trellis_test::wait_program(pid, 30), 0) << read_file(err);
}

TEST(MenuKeysHost, AltFThenEnterFromTheHostKeyboardRunsTheFirstItem) {
    if (!trellis_test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    host_keys("key --clearmodifiers alt+f", "key Return");
}

// Alt pressed and released on its own selects the bar; Down opens File, Enter picks.
TEST(MenuKeysHost, AltAloneThenDownAndEnterFromTheHostKeyboardRunTheFirstItem) {
    if (!trellis_test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    host_keys("key --clearmodifiers alt Down", "key Return");
}

}  // namespace
