// Reading directories through the control program's searches, with the FAT name case rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "dialogs/directory_listing.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The names in byte order (the order of the listing is the file system's).
std::vector<std::string> names_in(const char* directory, bool* opened = nullptr) {
    // A directory gets a "/" after its name, so one string shows both the name and the kind. Each
    // entry is copied before the next read. When opening fails the listing is null, the first read
    // gives null and the result is empty; `opened` tells that apart from a directory without
    // entries.
    std::vector<std::string> names;
    DirectoryListing* l = open_directory(directory);
    if (opened) *opened = l != nullptr;
    while (const DirectoryEntry* e = read_directory(l)) names.push_back(e->name + ((e->attributes & FILE_DIRECTORY) ? "/" : ""));
    close_directory(l);
    std::sort(names.begin(), names.end());
    return names;
}

class DirectoryListingTest : public ::testing::Test {
protected:
    // D: and F: get the same tree, so a difference between their listings can only come from the
    // FAT rule.
    DirectoryListingTest() : drives_("CDF") {
        setenv("TRELLIS_FS_F", "FAT", 1);
        for (char d : {'D', 'F'}) {
            fs::create_directories(drives_.host(d) / "Tools" / "Sub");
            fs::create_directories(drives_.host(d) / "My Apps, 2");
            fs::create_directories(drives_.host(d) / "T\xe9l\xe9");
            std::ofstream(drives_.host(d) / "ReadMe.Txt") << "x";
            std::ofstream(drives_.host(d) / "Tools" / "Run.Cmd") << "x";
        }
    }
    // Environment variables outlast the fixture, so F: would otherwise stay FAT for later tests in
    // the same process.
    ~DirectoryListingTest() override { unsetenv("TRELLIS_FS_F"); }
    trellis_test::TestDrives drives_;
};

TEST_F(DirectoryListingTest, NamesAsStoredOnOtherFileSystems) {
    EXPECT_EQ(names_in("D:\\"), (std::vector<std::string>{"My Apps, 2/", "ReadMe.Txt", "Tools/", "T\xe9l\xe9/"}));
    // Below a root "." and ".." are listed as well. "../" sorts before "./" because "." (0x2E) is
    // lower than "/" (0x2F).
    EXPECT_EQ(names_in("D:\\Tools"), (std::vector<std::string>{"../", "./", "Run.Cmd", "Sub/"}));
}

TEST_F(DirectoryListingTest, FatGivesUpperCaseDirectoriesAndLowerCaseFiles) {
    // Bytes above 127 have no case the program knows; they are kept.
    EXPECT_EQ(names_in("F:\\"), (std::vector<std::string>{"MY APPS, 2/", "TOOLS/", "T\xe9L\xe9/", "readme.txt"}));
    // The directory is found although it is asked for in lower case and was made as "Tools".
    EXPECT_EQ(names_in("f:\\tools\\"), (std::vector<std::string>{"../", "./", "SUB/", "run.cmd"}));
}

TEST_F(DirectoryListingTest, EveryFormOfTheDirectoryName) {
    for (const char* form : {"D:\\Tools", "D:\\Tools\\", "D:/Tools/", "d:\\TOOLS", "D:\\Tools\\Sub\\.."}) {
        SCOPED_TRACE(form);
        EXPECT_EQ(names_in(form), (std::vector<std::string>{"../", "./", "Run.Cmd", "Sub/"}));
    }
    // Three directories and one file; a root adds no "." or "..".
    EXPECT_EQ(names_in("D:").size(), 4u) << "a drive letter alone is its root";
}

TEST_F(DirectoryListingTest, HiddenAndSystemEntriesAreLeftOut) {
    for (const char* name : {"Hidden", "System"}) {
        fs::create_directories(drives_.host('D') / name);
        std::string p = std::string("D:\\") + name;
        FILESTATUS3 st{};
        ASSERT_EQ(DosQueryPathInfo(p.c_str(), FIL_STANDARD, &st, sizeof st), NO_ERROR);
        // The bit is added to the attributes just read and the whole record is written back, so
        // the other attributes and the times are kept.
        st.attrFile |= std::string(name) == "Hidden" ? FILE_HIDDEN : FILE_SYSTEM;
        ASSERT_EQ(DosSetPathInfo(p.c_str(), FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);
    }
    EXPECT_EQ(names_in("D:\\"), (std::vector<std::string>{"My Apps, 2/", "ReadMe.Txt", "Tools/", "T\xe9l\xe9/"}));
}

TEST_F(DirectoryListingTest, EmptyMissingAndUnreadableDirectories) {
    fs::create_directories(drives_.host('D') / "Empty");
    bool opened = false;
    EXPECT_EQ(names_in("D:\\Empty", &opened), (std::vector<std::string>{"../", "./"}));
    EXPECT_TRUE(opened);
    fs::create_directories(drives_.host('C') / "Nothing");
    fs::remove_all(drives_.host('C') / "OS2");
    // A name that does not exist, a drive that is not mapped and a file in place of a directory
    // all have to fail at opening.
    for (const char* missing : {"D:\\Gone", "Q:\\", "D:\\ReadMe.Txt"}) {
        SCOPED_TRACE(missing);
        EXPECT_TRUE(names_in(missing, &opened).empty());
        EXPECT_FALSE(opened);
    }
    // names_in relies on both calls accepting null, since it does not stop when opening fails.
    EXPECT_EQ(read_directory(nullptr), nullptr);
    close_directory(nullptr);
}

// Root reads every directory, so the refusal is tried as an ordinary user.
TEST_F(DirectoryListingTest, ADirectoryWithoutPermissionCannotBeListed) {
    fs::create_directories(drives_.host('D') / "Locked" / "Inside");
    fs::permissions(drives_.host('D') / "Locked", fs::perms::none);
    // The root must still list its four entries plus Locked, so the refusal stays limited to the
    // one directory.
    auto check = [] { return names_in("D:\\Locked").empty() && names_in("D:\\").size() == 5; };
    if (geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    // The ordinary user has to pass through every folder above the drive, so each one up to the
    // host's root is opened to others; Locked itself is not touched.
    for (fs::path p = drives_.host('D'); p != p.root_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    // Giving up root cannot be undone, so it happens in a child process and the other tests keep
    // their rights.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        // _exit skips the destructors and exit handlers, so the child cannot clear away drives the
        // parent still uses.
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become an ordinary user";
}

TEST_F(DirectoryListingTest, ManyEntriesComeInSeveralBatches) {
    // Long names fill the search buffer long before 100 entries.
    std::set<std::string> made;
    for (int i = 0; i < 250; ++i) {
        // Counting from 1000 gives every name the same length.
        std::string name = "directory-with-a-rather-long-name-" + std::to_string(1000 + i);
        fs::create_directories(drives_.host('D') / "Many" / name);
        made.insert(name + "/");
    }
    std::vector<std::string> got = names_in("D:\\Many");
    // 250 directories plus "." and "..". The count is checked apart from the names because the set
    // below would hide an entry delivered twice between batches.
    ASSERT_EQ(got.size(), 252u);
    made.insert("./");
    made.insert("../");
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), made);
}

}  // namespace
