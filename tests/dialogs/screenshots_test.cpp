// Both dialogs photographed headless match the pictures a person checked (reference/ beside
// this file) within the gallery's tolerance, so that a change of look is noticed. With
// TRELLIS_DIALOGS_SHOTS set to a folder, the fresh pictures are also saved there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/dialogs/chooser_fixture.h"
#include "dialogs/dir_chooser.h"
#include "dialogs/package_dialog.h"
#include "toolkit/platform/display/png.h"
#include "installer/settings.h"
#include "toolkit/platform/automation/automation.h"

using namespace dialogs_test;
namespace fs = std::filesystem;

namespace {

struct Image {
    LONG w = 0, h = 0;
    std::vector<std::uint32_t> px;
};

// Pixels whose colour differs by more than `channel` in any channel.
std::size_t differing(const Image& a, const Image& b, int channel) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.px.size(); ++i)
        for (int shift : {0, 8, 16}) {
            int d = static_cast<int>((a.px[i] >> shift) & 0xFF) - static_cast<int>((b.px[i] >> shift) & 0xFF);
            if (d > channel || d < -channel) {
                ++n;
                break;
            }
        }
    return n;
}

void matches_reference(HWND window, const std::string& name) {
    trellis_test::ScratchDir scratch;
    fs::path shot = scratch.path() / (name + ".png");
    ASSERT_TRUE(automation::screenshot(shot.string(), window));
    if (const char* keep = std::getenv("TRELLIS_DIALOGS_SHOTS")) fs::copy_file(shot, fs::path(keep) / (name + ".png"), fs::copy_options::overwrite_existing);
    fs::path ref = fs::path(DIALOGS_REFERENCE_DIR) / (name + ".png");
    Image got, want;
    ASSERT_TRUE(png_read_file(shot.string(), &got.w, &got.h, &got.px)) << shot;
    ASSERT_TRUE(png_read_file(ref.string(), &want.w, &want.h, &want.px)) << ref;
    ASSERT_EQ(got.w, want.w);
    ASSERT_EQ(got.h, want.h);
    // Anti-aliased text may shift a little between font builds; layout and colours may not.
    std::size_t off = differing(got, want, 40);
    EXPECT_LT(off, got.px.size() / 200) << off << " of " << got.px.size() << " pixels differ from " << ref;
}

class DialogPictures : public ChooserTest {
protected:
    // Drives of a fixed size, so that the drive list reads the same on every machine.
    DialogPictures() : ChooserTest("CD") {
        mounted_ = mounts_.mount_small(host('C'), 32 * 1024, 32 * 1024, &why_) &&
                   mounts_.mount_small(host('D'), 64 * 1024, 48 * 1024, &why_);
        for (const char* d : {"APPS/TOOL", "APPS/Other", "APPS/My Apps", "APPS/games"}) fs::create_directories(host('D') / d);
        fs::create_directories(host('C') / "OS2" / "INSTALL");
    }
    MountedDrives mounts_;
    bool mounted_ = false;
    std::string why_;
};

TEST_F(DialogPictures, PackageSelection) {
    installer_settings.package_count = 4;
    set(installer_settings.package_descriptions[1], "Tool program files");
    set(installer_settings.package_descriptions[2], "Documentation");
    set(installer_settings.package_descriptions[3], "Sample projects");
    std::atomic<int> result{-1};
    ScriptThread t([&] { result = select_packages(); });
    HWND dialog = wait_title("Package Selection");
    ASSERT_NE(dialog, 0u);
    HWND list = 0;
    for (HWND l : automation::find_windows(automation::Query{.cls = "#7"}))
        if (WinIsChild(l, dialog)) list = l;
    ASSERT_NE(list, 0u);
    click_row(list, 0);
    click_row(list, 2);
    automation::wait_idle(2000);
    matches_reference(dialog, "package-selection");
    tltest::click(button_in(dialog, "Cancel"));
    ASSERT_TRUE(pump_until([&] { return t.done(); }));
}

TEST_F(DialogPictures, DestinationChooser) {
    if (!mounted_) GTEST_SKIP() << why_;
    write_log("[Tool]\r\n<Version>,1\r\n<Start>\r\n<NewDir>,D:\\APPS\\TOOL\r\n<FileInst>,D:\\APPS\\TOOL\\T.EXE\r\n");
    build_page();
    set_up_chooser();
    ASSERT_EQ(entry_text(), "D:\\APPS\\TOOL");
    automation::wait_idle(2000);
    pump();
    matches_reference(page_, "destination-chooser");
}

}  // namespace
