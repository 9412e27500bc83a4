// The destination chooser on test drives, used through real clicks and keys: where it
// starts, going down and up, drives, sorting, the FAT name case, typing a destination, and
// what it does with paths it could not use.
#include <gtest/gtest.h>

#include <fstream>
#include <cstdio>
#include <sys/statvfs.h>

#include <algorithm>

#include "tests/dialogs/chooser_fixture.h"
#include "dialogs/dir_chooser.h"
#include "installer/placeholders.h"
#include "installer/settings.h"
#include "toolkit/platform/automation/automation.h"

using namespace dialogs_test;
namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::string>;

// C: boot drive, D: and E: ordinary, F: FAT.
class DirChooser : public ChooserTest {
protected:
    // The base class has mapped the drives by now, so host() can be used. The D: tree serves most
    // tests; notes.txt is there to show that files get no row.
    DirChooser() {
        setenv("TRELLIS_FS_F", "FAT", 1);
        for (const char* d : {"APPS/TOOL/BIN", "APPS/Other", "Data"}) fs::create_directories(host('D') / d);
        std::ofstream(host('D') / "APPS" / "notes.txt") << "not a directory";
        fs::create_directories(host('F') / "Tools" / "Sub");
    }
    ~DirChooser() override { unsetenv("TRELLIS_FS_F"); }
    // Drive rows as "letter megabytes", from the list's texts.
    std::vector<std::pair<char, unsigned long>> drive_rows() {
        std::vector<std::pair<char, unsigned long>> out;
        for (const std::string& text : list_rows(drives_list_)) {
            char letter = 0;
            unsigned long mb = 0;
            char again[128] = {};
            // The row must be exactly what its two values give back.
            if (std::sscanf(text.c_str(), "Drive %c: %lu megabytes free.", &letter, &mb) == 2)
                std::snprintf(again, sizeof again, "Drive %c: %lu megabytes free.", letter, mb);
            EXPECT_EQ(text, again);
            // A row that does not scan leaves `again` empty, so it fails the check above and is
            // left out instead of being reported with letter 0.
            if (text == again) out.emplace_back(letter, mb);
        }
        return out;
    }
    // The index found is also the row in the list box, as long as every row is a drive; a row of
    // another kind would be skipped by drive_rows and shift those after it.
    int row_of_drive(char letter) {
        auto all = drive_rows();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].first == letter) return static_cast<int>(i);
        ADD_FAILURE() << "no row for drive " << letter;
        return -1;
    }
};

// The version here is 0.9 while the settings say 1.0, so the tests that start from this section
// show that it is found by name whatever its version.
const std::string kHead = "[Tool]\r\n<Version>,0.9\r\n<Start>\r\n";

TEST_F(DirChooser, WithoutAnEarlierInstallationStartsAtTheBootDrivesRoot) {
    fs::create_directories(host('C') / "Programs");
    write_log("[Other]\r\n<Version>,1\r\n<Start>\r\n<NewDir>,D:\\APPS\r\n");
    build_page();
    set_up_chooser();
    EXPECT_STREQ(chooser_dir, "C:\\");
    EXPECT_EQ(rows(), (Rows{"OS2", "Programs"})) << "a root has no \"..\"";
    EXPECT_EQ(entry_text(), "C:\\TOOL");
    EXPECT_EQ(selected_drive_row(), row_of_drive('C'));
    EXPECT_STREQ(user_path, "");
}

// The install log is read by the first fill of the process only, so each case is a test
// (and a process) of its own.
struct StartCase {
    const char* name;
    std::string log;
    const char* dir;
    const char* entry;
    Rows rows;
    char drive;
};

// GoogleTest calls this to print a parameter; without it a failure would show the raw bytes of the
// struct instead of the case's name.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class DirChooserStart : public DirChooser, public ::testing::WithParamInterface<StartCase> {};

// The chooser lists the parent of the earlier destination and the entry shows the destination
// itself. A logged D:\Data\Mine gives the rows of D:\Data and the entry D:\Data\Mine, so the last
// part comes from the log and not from the settings' TOOL.
TEST_P(DirChooserStart, StartsWhereTheApplicationWasInstalledBefore) {
    const StartCase& c = GetParam();
    // The log has to be in place before set_up_chooser, which does the one fill that reads it.
    write_log(c.log);
    build_page();
    set_up_chooser();
    EXPECT_STREQ(chooser_dir, c.dir);
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(entry_text(), c.entry);
    EXPECT_EQ(selected_drive_row(), row_of_drive(c.drive));
}

// NUL bytes, a bracket line that never closes, a record without its path.
const char kDamaged[] = "\0\xff[Tool\r\n\x01\x02<NewDir>\r\n\0\0";

// The wanted section comes after 20000 sections of another application and is followed by a line
// of 100000 characters, so neither the length of the file nor that of a line may stop the search.
std::string huge_log() {
    std::string log;
    for (int i = 0; i < 20000; ++i) log += "[Other]\r\n<Version>,1\r\n<Start>\r\n<FileInst>,C:\\X\\" + std::to_string(i) + "\r\n";
    return log + kHead + "<NewDir>,D:\\APPS\\TOOL\r\n" + std::string(100000, 'z') + "\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Logs, DirChooserStart,
    ::testing::Values(
        StartCase{"ParentExisted", kHead + "<NewDir>,D:\\APPS\\TOOL\r\n<FileInst>,D:\\APPS\\TOOL\\TOOL.EXE\r\n", "D:\\APPS",
                  "D:\\APPS\\TOOL", Rows{"..", "Other", "TOOL"}, 'D'},
        StartCase{"CreatedItsParent",
                  kHead + "<NewDir>,D:\\APPS\r\n<NewDir>,D:\\APPS\\TOOL\r\n<NewDir>,D:\\APPS\\TOOL\\BIN\r\n"
                          "<FileInst>,D:\\APPS\\TOOL\\BIN\\T.EXE\r\n",
                  "D:\\APPS", "D:\\APPS\\TOOL", Rows{"..", "Other", "TOOL"}, 'D'},
        StartCase{"NameOfItsOwn", kHead + "<NewDir>,D:\\Data\\Mine\r\n<FileInst>,D:\\Data\\Mine\\M.EXE\r\n", "D:\\Data",
                  "D:\\Data\\Mine", Rows{".."}, 'D'},
        StartCase{"DriveRoot", kHead + "<NewDir>,E:\\\r\n<FileInst>,E:\\T.EXE\r\n", "E:\\", "E:\\TOOL", Rows{}, 'E'},
        StartCase{"NewestSection", kHead + "<NewDir>,E:\\OLD\r\n" + kHead + "<NewDir>,D:\\APPS\\TOOL\r\n", "D:\\APPS",
                  "D:\\APPS\\TOOL", Rows{"..", "Other", "TOOL"}, 'D'},
        StartCase{"DamagedLog", std::string(kDamaged, sizeof kDamaged - 1), "C:\\", "C:\\TOOL", Rows{"OS2"}, 'C'},
        StartCase{"HugeLog", huge_log(), "D:\\APPS", "D:\\APPS\\TOOL", Rows{"..", "Other", "TOOL"}, 'D'},
        StartCase{"VanishedDirectory", kHead + "<NewDir>,D:\\GONE\\TOOL\r\n", "D:\\GONE", "D:\\GONE\\TOOL", Rows{}, 'D'},
        StartCase{"UnknownDrive", kHead + "<NewDir>,Q:\\APPS\\TOOL\r\n", "Q:\\APPS", "Q:\\APPS\\TOOL", Rows{}, 'C'}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST_F(DirChooser, GoesDownAndUpAndShowsTheDestinationAfterEachStep) {
    build_page();
    set_up_chooser();
    // A single click on a drive row is enough to switch, while directories have to be opened.
    click_row(drives_list_, row_of_drive('D'));
    EXPECT_EQ(rows(), (Rows{"APPS", "Data"}));
    EXPECT_EQ(entry_text(), "D:\\TOOL");
    struct Step { const char* open; bool by_key; const char* dir; const char* entry; Rows rows; };
    // Each step starts where the one before it ended, so their order matters. TOOL is added even
    // inside a folder of that name: D:\APPS\TOOL proposes D:\APPS\TOOL\TOOL.
    const Step steps[] = {
        {"APPS", false, "D:\\APPS", "D:\\APPS\\TOOL", {"..", "Other", "TOOL"}},
        {"TOOL", true, "D:\\APPS\\TOOL", "D:\\APPS\\TOOL\\TOOL", {"..", "BIN"}},
        {"BIN", false, "D:\\APPS\\TOOL\\BIN", "D:\\APPS\\TOOL\\BIN\\TOOL", {".."}},
        {"..", false, "D:\\APPS\\TOOL", "D:\\APPS\\TOOL\\TOOL", {"..", "BIN"}},
        {"..", true, "D:\\APPS", "D:\\APPS\\TOOL", {"..", "Other", "TOOL"}},
        {"..", false, "D:\\", "D:\\TOOL", {"APPS", "Data"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string("open ") + s.open + " towards " + s.dir);
        open_row(s.open, s.by_key);
        EXPECT_STREQ(chooser_dir, s.dir);
        EXPECT_EQ(entry_text(), s.entry);
        EXPECT_EQ(rows(), s.rows);
    }
}

TEST_F(DirChooser, SortsWithoutRegardToCaseAndShowsOnlyDirectories) {
    for (const char* d : {"Beta", "alpha", "Gamma", "My Apps, 2", "T\xe9l\xe9", "_under", "9lives"})
        fs::create_directories(host('E') / "Mixed" / d);
    std::ofstream(host('E') / "Mixed" / "aaa.txt") << "a file";
    // Without an extension this looks like a directory name, so it shows that rows are chosen by
    // what an entry is, not by how it is spelled.
    std::ofstream(host('E') / "Mixed" / "Zeta") << "a file without an extension";
    build_page();
    set_up_chooser();
    click_row(drives_list_, row_of_drive('E'));
    open_row("Mixed");
    // The expected order is that of names folded to lower case: "_" (0x5F) comes before "a"
    // (0x61), whereas upper case would put it after "Z" (0x5A).
    EXPECT_EQ(rows(), (Rows{"..", "9lives", "_under", "alpha", "Beta", "Gamma", "My Apps, 2", "T\xe9l\xe9"}));
    // Commas, blanks and bytes above 127 must pass unchanged from the row through chooser_dir to
    // the entry.
    open_row("My Apps, 2");
    EXPECT_EQ(entry_text(), "E:\\Mixed\\My Apps, 2\\TOOL");
    open_row("..");
    open_row("T\xe9l\xe9");
    EXPECT_EQ(entry_text(), "E:\\Mixed\\T\xe9l\xe9\\TOOL");
}

TEST_F(DirChooser, FatDrivesShowDirectoryNamesInUpperCase) {
    build_page();
    set_up_chooser();
    click_row(drives_list_, row_of_drive('F'));
    EXPECT_STREQ(chooser_dir, "F:\\");
    EXPECT_EQ(rows(), (Rows{"TOOLS"}));
    EXPECT_EQ(entry_text(), "F:\\TOOL");
    // The folder was made as "Tools"; the upper-case name shown in the row must still open it, and
    // it is that name which ends up in the entry.
    open_row("TOOLS");
    EXPECT_EQ(rows(), (Rows{"..", "SUB"}));
    EXPECT_EQ(entry_text(), "F:\\TOOLS\\TOOL");
}

TEST_F(DirChooser, ListsTheMappedDrivesWithTheirFreeMegabytes) {
    const char letters[] = {'C', 'D', 'E', 'F'};
    // The free space open to ordinary users, in units of 1048576 bytes and with its fraction kept,
    // whereas the rows show whole megabytes.
    auto host_mb = [&](char letter) {
        struct statvfs vs {};
        EXPECT_EQ(statvfs(host(letter).c_str(), &vs), 0);
        return static_cast<double>(vs.f_bavail) * static_cast<double>(vs.f_frsize) / 1048576.0;
    };
    // The disk is shared with other programs (and other tests) whose files come and go, so
    // the host's figure is taken before and after the chooser takes its own.
    double before[4], after[4];
    for (int i = 0; i < 4; ++i) before[i] = host_mb(letters[i]);
    build_page();
    set_up_chooser();
    auto drives = drive_rows();
    for (int i = 0; i < 4; ++i) after[i] = host_mb(letters[i]);
    // Must stop the test on failure, because the loop below indexes arrays of four by the number
    // of rows.
    ASSERT_EQ(drives.size(), 4u);
    for (std::size_t i = 0; i < drives.size(); ++i) {
        EXPECT_EQ(drives[i].first, letters[i]);
        const double shown = static_cast<double>(drives[i].second);
        // The row may lie 64 megabytes outside the two host readings: with 1000 before and 900
        // after, 836 to 1064 is accepted.
        EXPECT_GE(shown, std::min(before[i], after[i]) - 64.0) << letters[i];
        EXPECT_LE(shown, std::max(before[i], after[i]) + 64.0) << letters[i];
    }
}

TEST_F(DirChooser, SwitchingDrivesGoesToTheirRoots) {
    // The mixed case must survive on E:, in contrast to F:, where "Tools" is shown as "TOOLS".
    fs::create_directories(host('E') / "OnE");
    build_page();
    set_up_chooser();
    struct Step { char drive; const char* dir; const char* entry; Rows rows; };
    const Step steps[] = {
        {'E', "E:\\", "E:\\TOOL", {"OnE"}},
        {'D', "D:\\", "D:\\TOOL", {"APPS", "Data"}},
        {'C', "C:\\", "C:\\TOOL", {"OS2"}},
        {'F', "F:\\", "F:\\TOOL", {"TOOLS"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.drive);
        click_row(drives_list_, row_of_drive(s.drive));
        EXPECT_EQ(selected_drive_row(), row_of_drive(s.drive));
        EXPECT_STREQ(chooser_dir, s.dir);
        EXPECT_EQ(entry_text(), s.entry);
        EXPECT_EQ(rows(), s.rows);
    }
    // A drive that goes away still gets its root proposed; there is nothing to list.
    fs::remove_all(host('E'));
    // F: is selected after the last step, so this click is a real change of drive. E: still has
    // its row because the list was filled while its folder existed.
    click_row(drives_list_, row_of_drive('E'));
    EXPECT_EQ(entry_text(), "E:\\TOOL");
    EXPECT_EQ(rows(), Rows{});
}

TEST_F(DirChooser, RowsTheScriptAddsToTheDriveListAreNotDrives) {
    build_page();
    set_up_chooser();
    // Counted before the extra row is added, so the number is also that row's index: four drives
    // take rows 0 to 3 and the new one is row 4. drive_rows would report the added text as a
    // failure afterwards.
    int drives = static_cast<int>(drive_rows().size());
    tl_listbox_append(drives_list_, "Network places");
    open_row("OS2");
    click_row(drives_list_, drives);
    EXPECT_EQ(selected_drive_row(), drives);
    EXPECT_STREQ(chooser_dir, "C:\\OS2");
    EXPECT_EQ(entry_text(), "C:\\OS2\\TOOL");
}

TEST_F(DirChooser, ADestinationOf200CharactersCanBeTyped) {
    build_page();
    set_up_chooser();
    // 3 + 196 + 2 = 201 characters; taking off the X leaves 200 that end in a backslash.
    std::string typed = "D:\\" + std::string(196, 'd') + "\\X";
    ASSERT_EQ(typed.size(), 201u);
    typed.pop_back();
    tltest::click(entry_);
    pump();  // keys go where the focus is once the click has been taken
    tltest::press("Home");
    // Selects the proposed destination, so that typing replaces it instead of adding to it.
    tltest::press("Shift+End");
    EXPECT_TRUE(automation::type_text(typed));
    pump();
    EXPECT_EQ(entry_text(), typed);
    // Typing stops at the longest destination the installer takes.
    EXPECT_TRUE(automation::type_text(std::string(100, 'e')));
    pump();
    EXPECT_EQ(entry_text().size(), CHOOSER_PATH_MAX);
}

TEST_F(DirChooser, ADirectoryTooDeepForADestinationIsNotEntered) {
    // 3 + 200 + 1 + 54 = 258 characters: a directory, but with \TOOL no destination.
    fs::path deep = host('D') / std::string(200, 'a') / std::string(54, 'b');
    fs::create_directories(deep / "c");
    build_page();
    set_up_chooser();
    click_row(drives_list_, row_of_drive('D'));
    open_row(std::string(200, 'a'));
    // Copies are kept because chooser_dir is a shared buffer that moving around rewrites; after
    // the refusal it must equal this state.
    std::string dir = chooser_dir, entry = entry_text();
    ASSERT_EQ(entry, "D:\\" + std::string(200, 'a') + "\\TOOL");
    // The box comes up inside open_row on this thread, so a helper has to answer it. 258
    // characters plus the five of \TOOL make 263, over the 259 named in the message.
    std::string message = answer_own_message("Tool Setup", [&] { open_row(std::string(54, 'b')); });
    EXPECT_NE(message.find("at most 259 characters"), std::string::npos) << message;
    EXPECT_EQ(std::string(chooser_dir), dir);
    EXPECT_EQ(entry_text(), entry);
    EXPECT_EQ(rows(), (Rows{"..", std::string(54, 'b')}));
}

TEST_F(DirChooser, KeepsItsDirectoryWhenSetUpAgain) {
    build_page();
    set_up_chooser();
    click_row(drives_list_, row_of_drive('D'));
    open_row("APPS");
    // The chosen directory is held in chooser_dir and not in the page, so new controls must pick
    // up D:\APPS instead of starting over at C:\.
    tl_window_destroy(page_);
    build_page();
    set_up_chooser();
    EXPECT_STREQ(chooser_dir, "D:\\APPS");
    EXPECT_EQ(entry_text(), "D:\\APPS\\TOOL");
    EXPECT_EQ(selected_drive_row(), row_of_drive('D'));
    EXPECT_EQ(rows(), (Rows{"..", "Other", "TOOL"}));
    // The same controls once more: still where it was.
    set_up_chooser();
    EXPECT_STREQ(chooser_dir, "D:\\APPS");
    EXPECT_EQ(entry_text(), "D:\\APPS\\TOOL");
}

TEST_F(DirChooser, WorksWithoutADriveList) {
    // With no drive list there are no drive rows to ask for, so only the directory rows and the
    // entry are checked.
    build_page(false);
    set_up_chooser();
    EXPECT_EQ(rows(), (Rows{"OS2"}));
    EXPECT_EQ(entry_text(), "C:\\TOOL");
    open_row("OS2");
    EXPECT_EQ(entry_text(), "C:\\OS2\\TOOL");
}

// A drive nearly full: 1.5 megabytes free shows as 1, 0.9 is left out.
class DirChooserSmallDrives : public DirChooser {
protected:
    // Runs before SetUp starts the toolkit, which mounting in a private namespace requires. The
    // base has already mapped C: to F:, and the new drives are appended to that mapping as
    // ";G=folder" and ";H=folder".
    DirChooserSmallDrives() {
        std::string drives = std::getenv("TRELLIS_DRIVES");
        for (char d : {'G', 'H'}) {
            fs::create_directories(host(d));
            drives += std::string(";") + d + "=" + host(d).string();
        }
        setenv("TRELLIS_DRIVES", drives.c_str(), 1);
        // The second mount is tried only if the first worked, so why_ holds the reason of the one
        // that failed. 1536 KiB are 1.5 megabytes and 921 KiB just under 0.9.
        mounted_ = mounts_.mount_small(host('G'), 4096, 1536, &why_) && mounts_.mount_small(host('H'), 4096, 921, &why_);
    }
    // As a member of the derived class this is destroyed before the base's drives_, whose folders
    // the mounts lie on.
    MountedDrives mounts_;
    bool mounted_ = false;
    std::string why_;
};

TEST_F(DirChooserSmallDrives, DrivesWithLessThanAMegabyteFreeAreLeftOut) {
    if (!mounted_) GTEST_SKIP() << why_;
    build_page();
    set_up_chooser();
    auto drives = drive_rows();
    // C: to G: make five rows; H: with its 0.9 megabytes is the one missing.
    ASSERT_EQ(drives.size(), 5u);
    // The figure is cut and not rounded to the nearest: 1.5 shows as 1.
    EXPECT_EQ(drives.back(), (std::pair<char, unsigned long>('G', 1))) << "1.5 megabytes free";
    EXPECT_EQ(list_rows(drives_list_).back(), "Drive G: 1 megabytes free.");
    click_row(drives_list_, 4);
    EXPECT_EQ(entry_text(), "G:\\TOOL");
}

TEST_F(DirChooser, AControlThatIsNoContainerIsReportedAndTheChooserGoesOn) {
    build_page();
    // Only the handle given to the chooser is swapped; the entry and the drive list stay real, so
    // the later checks can show that they still work together.
    container_ = tl_text_new("not a container", 0);
    // This box carries the title "Skiplane", not the application's "Tool Setup", so the helper has
    // to look for that one.
    std::string message = answer_own_message("Skiplane", [&] { set_up_chooser(); });
    EXPECT_EQ(message, "Error Creating Container!");
    EXPECT_EQ(entry_text(), "C:\\TOOL");
    click_row(drives_list_, row_of_drive('D'));
    EXPECT_EQ(entry_text(), "D:\\TOOL");
    // The test made this control itself apart from the page, so it also destroys it.
    tl_window_destroy(container_);
}

}  // namespace
