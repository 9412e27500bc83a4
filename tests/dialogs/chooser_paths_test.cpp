// The chooser's path steps and the free space of drives.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/statvfs.h>

#include "dialogs/chooser_paths.h"
#include "installer/placeholders.h"
#include "tests/support/test_support.h"

namespace {

// Each row checks both buffers, because parent_directory also edits its input: "D:\APPS\TOOL\"
// loses its closing separator in place while "D:\APPS" goes to the destination. A root keeps its
// separator and is its own parent.
TEST(ChooserPaths, ParentDirectory) {
    struct Case { const char* path; const char* parent; const char* path_after; };
    const Case cases[] = {
        {"D:\\APPS\\TOOL", "D:\\APPS", "D:\\APPS\\TOOL"},
        {"D:\\APPS", "D:\\", "D:\\APPS"},
        {"D:\\APPS\\TOOL\\", "D:\\APPS", "D:\\APPS\\TOOL"},
        {"D:/APPS/TOOL/", "D:/APPS", "D:/APPS/TOOL"},
        {"D:\\", "D:\\", "D:\\"},
        {"\\", "\\", "\\"},
        {"\\APPS", "\\", "\\APPS"},
        {"\\APPS\\", "\\", "\\APPS"},
        {"TOOL", "unchanged", "TOOL"},
        {"D:", "unchanged", "D:"},
        {"", "unchanged", ""},
        {"D:\\My Apps,2\\T\xe9l\xe9", "D:\\My Apps,2", "D:\\My Apps,2\\T\xe9l\xe9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The preset text shows when nothing is written: a path without a separator, such as
        // "TOOL", "D:" or "", must leave the destination as it was.
        char destination[261] = "unchanged";
        char path[261];
        std::strcpy(path, c.path);
        parent_directory(destination, path);
        EXPECT_STREQ(destination, c.parent);
        EXPECT_STREQ(path, c.path_after);
    }
}

TEST(ChooserPaths, ParentOfTheLongestPathFitsItsBuffer) {
    // 3 + 255 + 2 = 260 characters, which together with the closing NUL fill the 261 bytes
    // exactly.
    std::string longest = "D:\\" + std::string(255, 'x') + "\\y";
    char path[261];
    std::strcpy(path, longest.c_str());
    char destination[261];
    parent_directory(destination, path);
    EXPECT_EQ(std::string(destination), longest.substr(0, longest.size() - 2));
}

TEST(ChooserPaths, AppendFolderName) {
    // Only the last part, TOOL, is kept as the folder name, and the calls below add it with one
    // separator, or with none when the path already ends in one.
    set_folder_name("C:\\APPS\\TOOL");
    struct Case { const char* path; const char* out; };
    for (const Case& c : {Case{"C:\\", "C:\\TOOL"}, Case{"D:\\APPS", "D:\\APPS\\TOOL"}, Case{"D:\\APPS\\", "D:\\APPS\\TOOL"},
                          Case{"", "\\TOOL"}}) {
        std::string p = c.path;
        append_folder_name(p);
        EXPECT_EQ(p, c.out) << c.path;
        EXPECT_EQ(proposed_destination(c.path), c.out) << c.path;
    }
}

TEST(ChooserPaths, DriveFreeSpaceOfMappedDrivesOnly) {
    trellis_test::TestDrives drives("CE");
    struct statvfs vs {};
    ASSERT_EQ(statvfs(drives.host('E').c_str(), &vs), 0);
    double host_free = static_cast<double>(vs.f_bavail) * static_cast<double>(vs.f_frsize);
    // Drives are numbered from 1 for A:, so 5 is E:, 4 is D: and 27 lies past Z:.
    double e = drive_free_space(5);
    // Other programs write to the same disk meanwhile; a megabyte either way is the same disk.
    EXPECT_NEAR(e, host_free, 1048576.0 * 64);
    EXPECT_GT(e, 0);
    EXPECT_EQ(drive_free_space(4), 0) << "D: is not mapped";
    EXPECT_EQ(drive_free_space(27), 0);
    // E: stays mapped here, unlike D: above; only the folder behind it is gone.
    std::filesystem::remove_all(drives.host('E'));
    EXPECT_EQ(drive_free_space(5), 0) << "a drive whose folder vanished";
}

}  // namespace
