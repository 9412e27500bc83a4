// The toolkit demo as a person uses it: closed through the driver headless, and closed with a
// real Alt+F4 from xdotool in the SDL window under Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace fs = std::filesystem;
using trellis_test::read_file;
using trellis_test::run_program;
using trellis_test::write_file;

namespace {

const std::string kDemo = TOOLKIT_DEMO_PATH;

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
    bool ready = false;
    for (int i = 0; i < 300 && !ready; ++i) {
        ready = read_file(err).find("ready for the keys") != std::string::npos;
        if (!ready) std::system("sleep 0.05");
    }
    ASSERT_TRUE(ready) << read_file(err);
    // One chord, as fast as xdotool types it.
    std::string keys = "DISPLAY=" + x.name() +
                       " xdotool search --sync --name 'Trellis' windowfocus --sync key --clearmodifiers alt+F4 >/dev/null 2>&1";
    if (std::system(keys.c_str()) != 0) {
        std::string plain = "DISPLAY=" + x.name() + " xdotool key alt+F4";
        EXPECT_EQ(std::system(plain.c_str()), 0);
    }
    EXPECT_EQ(trellis_test::wait_program(pid, 20), 0) << read_file(err);
}

}  // namespace
