/*
 * Checks how the temporary directory, the boot drive's paths and the install and user paths are
 * set up. TestDrives supplies the drives, the environment or a setter supplies the input, and the
 * results are read from process-wide variables such as temp_dir and install_path. Tests that need
 * the control program's own answers ask control_program_ready first and skip without them.
 */
#include "installer/placeholders.h"
#include "installer/settings.h"
#include "tests/support/test_support.h"
#include "toolkit/platform/dos/dos.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

using namespace trellis_test;

namespace {

// Asks for a single value, as the first and last index are the same. Only ERROR_NOT_SUPPORTED
// counts as not ready; with another error the test still runs and can fail visibly.
bool control_program_ready() {
    ULONG drive = 0;
    return DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &drive, sizeof drive) != ERROR_NOT_SUPPORTED;
}

TEST(TempDir, ComesFromTmpThenTempThenTheBootRoot) {
    TestDrives drives("CD");
    struct Case { const char* tmp; const char* temp; const char* dir; APIRET rc; };
    // 303 characters, too long for a path: the call reports the error and still leaves the boot
    // root in temp_dir.
    std::string long_value = "C:\\" + std::string(300, 'x');
    // A trailing backslash is dropped from "c:\\temp\\" but kept for "d:\\", where it marks the
    // root. Letters come back in upper case.
    const Case cases[] = {
        {"c:\\temp\\", nullptr, "C:\\TEMP", NO_ERROR},
        {"d:\\", nullptr, "D:\\", NO_ERROR},
        {nullptr, "d:\\work\\tmp", "D:\\WORK\\TMP", NO_ERROR},
        {"C:\\A", "D:\\B", "C:\\A", NO_ERROR},
        {nullptr, nullptr, "C:\\", NO_ERROR},
        {long_value.c_str(), nullptr, "C:\\", ERROR_FILENAME_EXCED_RANGE},
        // Host paths and other values that name no drive count as unset.
        {"/tmp", nullptr, "C:\\", NO_ERROR},
        {"/tmp", "d:\\temp", "D:\\TEMP", NO_ERROR},
        {nullptr, "/var/tmp", "C:\\", NO_ERROR},
        {"tmp", "\\\\server\\share", "C:\\", NO_ERROR},
        {"", "1:\\X", "C:\\", NO_ERROR},
    };
    boot_drive = 'C';
    for (const auto& c : cases) {
        // Both variables are set or cleared for each case, so neither the host's values nor those
        // of the case before can show through.
        c.tmp ? setenv("TMP", c.tmp, 1) : unsetenv("TMP");
        c.temp ? setenv("TEMP", c.temp, 1) : unsetenv("TEMP");
        EXPECT_EQ(setup_temp_dir(), c.rc) << c.dir;
        EXPECT_STREQ(temp_dir, c.dir);
    }
}

TEST(TempDir, BecomesTheCurrentDirectory) {
    TestDrives drives("CD");
    if (!control_program_ready()) GTEST_SKIP() << "the control program's drive calls are not carried over yet";
    std::filesystem::create_directories(drives.host('D') / "Work");
    setenv("TMP", "d:\\work", 1);
    setup_temp_dir();
    ULONG disk = 0, logical = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&disk, &logical), NO_ERROR);
    // Drives count from 1 for A, so D is 4.
    EXPECT_EQ(disk, 4u);
    BYTE dir[260];
    ULONG size = sizeof dir;
    // Drive 0 means the current one. The answer has no drive letter or leading backslash, and here
    // it shows the directory's own spelling, "Work", not the "work" in TMP.
    ASSERT_EQ(DosQueryCurrentDir(0, dir, &size), NO_ERROR);
    EXPECT_STREQ(reinterpret_cast<char*>(dir), "Work");
}

TEST(BootDrivePaths, TakeTheBootDrivesLetter) {
    TestDrives drives("EC");  // E is the boot drive
    if (!control_program_ready()) GTEST_SKIP() << "the control program's system information is not carried over yet";
    // Static, because installer_settings still points to it after the test ends.
    static char default_path[] = "C:\\APPS\\TOOL";
    installer_settings.default_path = default_path;
    // The install path has to be there before setup_boot_drive_paths, which exchanges its drive
    // letter: C:\\APPS\\TOOL becomes E:\\APPS\\TOOL while the default stays as it was.
    ASSERT_TRUE(set_install_path(installer_settings.default_path));
    setup_boot_drive_paths();
    EXPECT_EQ(boot_drive, 'E');
    EXPECT_STREQ(install_path, "E:\\APPS\\TOOL");
    EXPECT_STREQ(installer_settings.default_path, "C:\\APPS\\TOOL");
    EXPECT_STREQ(config_sys_path, "E:\\CONFIG.SYS");
    EXPECT_STREQ(config_nst_path, "E:\\CONFIG.NST");
    EXPECT_STREQ(install_log_path, "E:\\OS2\\INSTALL\\MVINST.LOG");
    EXPECT_STREQ(chooser_dir, "E:\\");
    char* root = expand_placeholders("%BOOTDRIVE%:\\");
    EXPECT_STREQ(root, "E:\\");
    std::free(root);
}

TEST(Paths, OverlongPathsAreRefusedUnchanged) {
    std::strcpy(install_path, "C:\\KEEP");
    // The root's 3 characters and 256 more make 259, the longest install path; over has 260.
    std::string fits = "C:\\" + std::string(256, 'a'), over = fits + "b";
    EXPECT_FALSE(set_install_path(over.c_str()));
    EXPECT_STREQ(install_path, "C:\\KEEP");
    EXPECT_TRUE(set_install_path(fits.c_str()));
    EXPECT_EQ(std::strlen(install_path), 259u);
    // 261 characters are too many even for user_path, which takes the 260 of the next line.
    EXPECT_FALSE(set_user_path((over + "c").c_str()));
    EXPECT_TRUE(set_user_path(over.c_str()));  // user_path holds one more
}

}  // namespace
