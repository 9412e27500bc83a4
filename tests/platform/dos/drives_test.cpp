// Drive mapping, path translation, escape attempts and the current drive and directories.
#include "tests/platform/dos/dos_fixture.h"

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using trellis_test::read_file;
using trellis_test::ScratchDir;
using trellis_test::write_file;

namespace {

// Exercises the translation between drive-letter paths and host paths, and the calls that depend
// on it. SetUp builds a small mixed-case tree on C and a data folder on D; tests then resolve
// paths, create through them and compare with what the host file system shows. Several plant
// symbolic links or odd names to check that nothing lands outside the mapped folders. The tests at
// the end do without the fixture: they set environment variables first and then reset the drive
// state, so that the new values take effect.
class Drives : public DosTest {
protected:
    void SetUp() override {
        fs::create_directories(host('C') / "Apps" / "Tool");
        write_file(host('C') / "Apps" / "Tool" / "ReadMe.TXT", "hello");
        fs::create_directories(host('D') / "data");
    }
};

TEST_F(Drives, ResolvesTheFormsOfAPath) {
    // Each drive remembers its own directory, and neither call changes the current drive. That is
    // why the bare names in the table still resolve on C although D is set last.
    ASSERT_EQ(DosSetCurrentDir("C:\\Apps"), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("D:\\data"), NO_ERROR);
    // Resolved paths come back with host links removed, so the expected roots must be canonical
    // too, in case the scratch folder is itself reached through a link.
    const std::string c = fs::canonical(host('C')).string(), d = fs::canonical(host('D')).string();
    struct Case {
        const char* path;
        std::string host;
    } cases[] = {
        {"C:\\Apps\\Tool\\ReadMe.TXT", c + "/Apps/Tool/ReadMe.TXT"},
        {"c:/apps/tool/readme.txt", c + "/Apps/Tool/ReadMe.TXT"},        // slashes, any case
        {"C:\\APPS\\.\\TOOL\\\\README.TXT", c + "/Apps/Tool/ReadMe.TXT"},  // dot and doubled separator
        {"C:Tool\\readme.txt", c + "/Apps/Tool/ReadMe.TXT"},              // drive-relative
        {"Tool\\readme.txt", c + "/Apps/Tool/ReadMe.TXT"},                // current drive and directory
        {"\\Apps", c + "/Apps"},                                          // root of the current drive
        {"D:.", d + "/data"},
        {"D:..", d},
        {"C:\\", c},
        {"C:\\Apps\\Tool\\ReadMe.TXT.", c + "/Apps/Tool/ReadMe.TXT"},  // trailing dot dropped
    };
    for (const auto& k : cases) {
        std::string out;
        EXPECT_EQ(dos_resolve_path(k.path, out, false), NO_ERROR) << k.path;
        EXPECT_EQ(out, k.host) << k.path;
    }
}

TEST_F(Drives, ReportsBadPathsWithTheirCodes) {
    // D stays mapped while its folder is gone, which sets ERROR_NOT_READY apart from the
    // ERROR_INVALID_DRIVE of an unmapped letter.
    fs::remove_all(host('D'));
    struct Case {
        const char* path;
        APIRET rc;
    } cases[] = {
        {"Q:\\x", ERROR_INVALID_DRIVE},
        {"1:\\x", ERROR_INVALID_DRIVE},
        {"D:\\x", ERROR_NOT_READY},  // mapped, but its folder is gone
        {"C:\\Apps\\Missing", ERROR_FILE_NOT_FOUND},
        {"C:\\Missing\\x", ERROR_PATH_NOT_FOUND},
        {"C:\\Apps\\Tool\\ReadMe.TXT\\x", ERROR_PATH_NOT_FOUND},  // a file is no folder
        {"C:\\a<b", ERROR_INVALID_NAME},
        {"C:\\a|b", ERROR_INVALID_NAME},
        {"C:\\a*b", ERROR_INVALID_NAME},
        {"C:\\a\tb", ERROR_INVALID_NAME},
        {"\\\\server\\share\\x", ERROR_BAD_NETPATH},
        {"", ERROR_PATH_NOT_FOUND},
        {nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const auto& k : cases) {
        // The marker shows that a failed call leaves the caller's string alone.
        std::string out = "unchanged";
        EXPECT_EQ(dos_resolve_path(k.path, out, false), k.rc) << (k.path ? k.path : "(null)");
        EXPECT_EQ(out, "unchanged");
    }
    std::string out;
    // Allowing missing parts does not excuse a file used as a folder.
    EXPECT_EQ(dos_resolve_path("C:\\Apps\\Tool\\ReadMe.TXT\\x", out, true), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(dos_resolve_path(("C:\\" + std::string(300, 'a')).c_str(), out, true), ERROR_FILENAME_EXCED_RANGE);
    // With the drive prefix this path has only 259 characters, so it is the length of the single
    // name, 256, that is refused.
    EXPECT_EQ(dos_resolve_path(("C:\\" + std::string(256, 'a') ).c_str(), out, true), ERROR_FILENAME_EXCED_RANGE);
}

TEST_F(Drives, NoPathLeavesTheMappedFolders) {
    ScratchDir outside;
    write_file(outside.path() / "secret.txt", "secret");
    fs::create_symlink(outside.path(), host('C') / "outlink");
    fs::create_symlink(outside.path() / "secret.txt", host('C') / "filelink.txt");
    // The target does not exist yet, so an open that followed this link would create new.txt
    // outside the drive.
    fs::create_symlink(outside.path() / "new.txt", host('C') / "dangling.txt");
    fs::create_symlink(host('C') / "Apps", host('C') / "inlink");
    const std::string root = fs::canonical(host('C')).string();
    const std::string escapes[] = {
        "C:\\..\\..\\..\\etc\\passwd",
        "C:..\\..\\..\\x.txt",
        "..\\..\\..\\..\\x.txt",
        "C:\\Apps\\..\\..\\..\\x.txt",
        "C:/../../x.txt",
        "C:" + outside.path().string() + "/x.txt",  // a host path is just names on the drive
        outside.path().string() + "/x.txt",
        "C:\\outlink\\new.txt",
        "C:\\filelink.txt",
        "C:\\dangling.txt",
    };
    for (const auto& p : escapes) {
        std::string out;
        // Both outcomes are accepted: a refusal, or a path clamped to the drive. Only a success
        // that points elsewhere is a failure.
        APIRET rc = dos_resolve_path(p.c_str(), out, true);
        if (rc == NO_ERROR) {
            // Comparing with the slash included keeps a sibling such as /x/C2 from passing as
            // inside /x/C.
            EXPECT_EQ(out.compare(0, root.size() + 1, root + "/"), 0) << p << " -> " << out;
        }
        // Whatever it resolves to, creating through it stays on the drive.
        make_file(p.c_str(), "x");
        // Results are ignored because some of these names are valid and others refused; what
        // counts is the state of the outside folder afterwards.
        DosCreateDir(p.c_str(), nullptr);
    }
    EXPECT_FALSE(fs::exists(outside.path() / "x.txt"));
    EXPECT_FALSE(fs::exists(outside.path() / "new.txt"));
    EXPECT_EQ(read_file(outside.path() / "secret.txt"), "secret");
    // The count catches a stray file or folder under a name that the checks above do not look for.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
    // Links are refused when they lead out, followed when they stay in.
    std::string out;
    EXPECT_EQ(dos_resolve_path("C:\\outlink\\secret.txt", out, false), ERROR_ACCESS_DENIED);
    EXPECT_EQ(dos_resolve_path("C:\\filelink.txt", out, false), ERROR_ACCESS_DENIED);
    EXPECT_EQ(dos_resolve_path("C:\\dangling.txt", out, true), ERROR_ACCESS_DENIED);
    // The result names the real folder Apps, not the link, with the case stored on disk.
    ASSERT_EQ(dos_resolve_path("C:\\inlink\\tool\\readme.txt", out, false), NO_ERROR);
    EXPECT_EQ(out, root + "/Apps/Tool/ReadMe.TXT");
    // ".." is taken on the names given and stops at the root.
    ASSERT_EQ(dos_resolve_path("C:\\..\\..\\Apps", out, false), NO_ERROR);
    EXPECT_EQ(out, root + "/Apps");
}

TEST_F(Drives, PathsToCreateMayLackTheirFolders) {
    std::string out;
    ASSERT_EQ(dos_resolve_path("c:\\apps\\New\\Deeper\\File.Txt", out, true), NO_ERROR);
    // Existing parts take the case on disk, so apps becomes Apps, while the missing parts keep the
    // caller's spelling.
    EXPECT_EQ(out, fs::canonical(host('C')).string() + "/Apps/New/Deeper/File.Txt");
    EXPECT_EQ(dos_resolve_path("c:\\apps\\New\\Deeper\\File.Txt", out, false), ERROR_PATH_NOT_FOUND);
    // The calls themselves still want the folder to be there.
    EXPECT_EQ(make_file("C:\\Apps\\New\\File.Txt"), ERROR_PATH_NOT_FOUND);
    // Resolving tolerates several missing levels, but creating a folder adds just the last one,
    // and New is not there.
    EXPECT_EQ(DosCreateDir("C:\\Apps\\New\\Deeper", nullptr), ERROR_PATH_NOT_FOUND);
}

TEST_F(Drives, RandomPathsStayOnTheirDrive) {
    ScratchDir outside;
    fs::create_symlink(outside.path(), host('C') / "out");
    // Read from inside Apps, this target climbs to the drive's folder and then two levels above
    // it, so following it would leave the drive.
    fs::create_symlink("../../..", host('C') / "Apps" / "up");
    const std::string roots[] = {fs::canonical(host('C')).string() + "/", fs::canonical(host('D')).string() + "/"};
    const char* tokens[] = {"..", ".", "\\", "/", "C:", "D:", "Z:", "Apps", "TOOL", "out", "up", "x.txt",
                            "...", " ", "*", "\\\\", outside.path().c_str(), "~", "%s", "\x01"};
    std::uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so a failing path turns up again on the
    // next run. It returns bits 16 to 30, since the low bits of such a generator repeat quickly.
    // The first call gives 21468, and 21468 % 9 = 3, so the first path has three tokens.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int i = 0; i < 3000; ++i) {
        std::string p;
        // Joins zero to eight tokens with nothing between them, so separators, drive letters and
        // names meet in odd places and the empty path comes up too.
        for (unsigned n = next() % 9; n > 0; --n) p += tokens[next() % (sizeof tokens / sizeof *tokens)];
        for (bool create : {false, true}) {
            std::string out;
            if (dos_resolve_path(p.c_str(), out, create) != NO_ERROR) continue;
            bool inside = false;
            // The added slash lets the drive root itself count as inside, while a longer sibling
            // name still does not.
            for (const auto& r : roots) inside |= (out + "/").compare(0, r.size(), r) == 0;
            EXPECT_TRUE(inside) << p << " -> " << out;
        }
        // What these calls create stays for the later rounds, so paths also run into existing
        // files and folders.
        make_file(p.c_str(), "x");
        DosCreateDir(p.c_str(), nullptr);
    }
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

TEST_F(Drives, EmbeddedNulEndsTheName) {
    // The string object holds the whole text, but c_str() hands it to a call that reads up to the
    // first NUL, so only C:\Apps\x.txt is seen.
    const std::string p = std::string("C:\\Apps\\x.txt") + '\0' + "\\..\\..\\..\\escape";
    ASSERT_EQ(make_file(p.c_str(), "nul"), NO_ERROR);
    EXPECT_EQ(read_file(host('C') / "Apps" / "x.txt"), "nul");
}

TEST_F(Drives, MatchesCaseOnLookupAndKeepsItOnCreation) {
    ASSERT_EQ(DosCreateDir("C:\\apps\\tool\\NewDir", nullptr), NO_ERROR);
    ASSERT_EQ(make_file("c:\\APPS\\TOOL\\newdir\\MixedCase.Txt", "m"), NO_ERROR);
    EXPECT_TRUE(fs::is_directory(host('C') / "Apps" / "Tool" / "NewDir"));
    EXPECT_EQ(read_file(host('C') / "Apps" / "Tool" / "NewDir" / "MixedCase.Txt"), "m");
    // Writing again under another case replaces the same file instead of adding one.
    ASSERT_EQ(make_file("C:\\Apps\\Tool\\NewDir\\MIXEDCASE.TXT", "n"), NO_ERROR);
    // A host file system that tells case apart could hold both spellings, so a single entry shows
    // that the existing name was found and reused.
    EXPECT_EQ(std::distance(fs::directory_iterator(host('C') / "Apps" / "Tool" / "NewDir"), fs::directory_iterator()), 1);
    char full[CCHMAXPATH];
    ASSERT_EQ(DosQueryPathInfo("c:\\apps\\tool\\newdir\\mixedcase.txt", FIL_QUERYFULLNAME, full, sizeof full), NO_ERROR);
    EXPECT_STREQ(full, "C:\\Apps\\Tool\\NewDir\\MixedCase.Txt");
}

TEST_F(Drives, FullNamesNeedNotExist) {
    ASSERT_EQ(DosSetCurrentDir("C:\\apps\\tool"), NO_ERROR);
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"c:\\apps\\new\\.", "C:\\Apps\\new"},
        {"sub\\file.txt", "C:\\Apps\\Tool\\sub\\file.txt"},
        {"..\\..\\..", "C:\\"},
        {"d:x\\*", "D:\\x\\*"},
        {"C:\\Apps\\Tool\\readme.txt\\..", "C:\\Apps\\Tool"},
    };
    for (const auto& k : cases) {
        char buf[CCHMAXPATH] = "";
        // Nothing has to exist here: wildcards pass, "..\..\.." from Apps\Tool stops at the root,
        // and "readme.txt\.." is folded as text although readme.txt is a file.
        EXPECT_EQ(DosQueryPathInfo(k.in, FIL_QUERYFULLNAME, buf, sizeof buf), NO_ERROR) << k.in;
        EXPECT_STREQ(buf, k.out) << k.in;
    }
    char small[4];
    // "C:\Apps" needs eight bytes with its NUL and only four are offered.
    EXPECT_EQ(DosQueryPathInfo("C:\\Apps", FIL_QUERYFULLNAME, small, sizeof small), ERROR_BUFFER_OVERFLOW);
    char buf[CCHMAXPATH];
    EXPECT_EQ(DosQueryPathInfo("Z:\\x", FIL_QUERYFULLNAME, buf, sizeof buf), ERROR_INVALID_DRIVE);
}

TEST_F(Drives, KeepsACurrentDirectoryPerDrive) {
    ULONG disk = 0, map = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
    EXPECT_EQ(disk, 3u);               // the boot drive C:
    EXPECT_EQ(map, (1u << 2) | (1u << 3));  // C: and D:
    ASSERT_EQ(DosSetCurrentDir("c:\\apps\\TOOL"), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("D:\\DATA"), NO_ERROR);
    // Drives are numbered from 1 for A, so 4 is D.
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    BYTE buf[CCHMAXPATH];
    ULONG cb = sizeof buf;
    // Drive 0 stands for the current drive, now D. The answer has neither drive letter nor leading
    // backslash, and takes the case on disk.
    ASSERT_EQ(DosQueryCurrentDir(0, buf, &cb), NO_ERROR);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "data");
    // The length is both input and output, so it is set again to the full size.
    cb = sizeof buf;
    ASSERT_EQ(DosQueryCurrentDir(3, buf, &cb), NO_ERROR);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "Apps\\Tool");
    cb = 3;
    EXPECT_EQ(DosQueryCurrentDir(3, buf, &cb), ERROR_BUFFER_OVERFLOW);
    // On overflow the length reports what is needed: nine characters of "Apps\Tool" plus the NUL.
    EXPECT_EQ(cb, 10u);
    // Relative names follow the current drive.
    std::string out;
    ASSERT_EQ(dos_resolve_path("C:readme.txt", out, false), NO_ERROR);
    // The same name was found on C through that drive's directory, but without a letter it is
    // looked up in D:\data.
    EXPECT_EQ(dos_resolve_path("readme.txt", out, false), ERROR_FILE_NOT_FOUND);
    // Zero means the current drive when querying a directory but is no valid choice here. 5 is an
    // unmapped letter and 27 lies past Z.
    EXPECT_EQ(DosSetDefaultDisk(0), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosSetDefaultDisk(5), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosSetDefaultDisk(27), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosSetCurrentDir("C:\\Apps\\Tool\\ReadMe.TXT"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosSetCurrentDir("C:\\nowhere"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosQueryCurrentDir(9, buf, &cb), ERROR_INVALID_DRIVE);
    // The current directory cannot be removed from under the process.
    EXPECT_EQ(DosDeleteDir("D:\\data"), ERROR_CURRENT_DIRECTORY);
}

TEST_F(Drives, MapsHostPathsBack) {
    std::string os2;
    ASSERT_EQ(dos_host_to_os2((host('C') / "Apps" / "Tool" / "ReadMe.TXT").string(), os2), NO_ERROR);
    EXPECT_EQ(os2, "C:\\Apps\\Tool\\ReadMe.TXT");
    ASSERT_EQ(dos_host_to_os2(host('D').string(), os2), NO_ERROR);
    EXPECT_EQ(os2, "D:\\");
    // The host root lies above the mapped folders, so no drive path can express it.
    EXPECT_EQ(dos_host_to_os2("/", os2), ERROR_PATH_NOT_FOUND);
}

TEST_F(Drives, FopenWorksOnOs2Paths) {
    std::FILE* f = dos_fopen("c:\\apps\\tool\\readme.txt", "rb");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    // The buffer is zero-filled and larger than the five bytes read, so it ends in a NUL for the
    // string comparison below.
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 5u);
    std::fclose(f);
    EXPECT_STREQ(buf, "hello");
    f = dos_fopen("C:\\Apps\\New.log", "ab");
    ASSERT_NE(f, nullptr);
    std::fputs("line\r\n", f);
    std::fclose(f);
    EXPECT_EQ(read_file(host('C') / "Apps" / "New.log"), "line\r\n");
    EXPECT_EQ(dos_fopen("C:\\..\\..\\escape.txt", "wb") != nullptr, true);  // lands at C:\escape.txt
    EXPECT_TRUE(fs::exists(host('C') / "escape.txt"));
    EXPECT_EQ(dos_fopen("Q:\\x", "rb"), nullptr);
    // On Linux a plain fopen can open a folder for reading, so the helper has to refuse it itself.
    EXPECT_EQ(dos_fopen("C:\\Apps", "rb"), nullptr);
}

TEST(DriveMap, ReadsLettersFileSystemsAndBootDriveFromTheEnvironment) {
    ScratchDir a, b;
    // Entries are split at semicolons and letters count in either case. "bad" has no equals sign
    // and 7 is no letter, so both are dropped, as the drive map checked below shows.
    setenv("TRELLIS_DRIVES", ("e=" + a.path().string() + ";Q=" + b.path().string() + ";bad;7=/x").c_str(), 1);
    setenv("TRELLIS_BOOT_DRIVE", "q", 1);
    setenv("TRELLIS_FS_E", "fat", 1);
    dos_reset_for_tests();
    EXPECT_EQ(dos_boot_drive(), 'Q');
    EXPECT_EQ(dos_fs_name('e'), "FAT");
    // No file system is set for Q in this test, so it reports the default; an unmapped letter
    // reports an empty string.
    EXPECT_EQ(dos_fs_name('Q'), "JFS");
    EXPECT_EQ(dos_fs_name('C'), "");
    EXPECT_EQ(dos_drive_root('E'), a.path().string());
    ULONG disk = 0, map = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
    EXPECT_EQ(disk, 17u);
    // Bit 0 is A, so E is bit 4 and Q is bit 16, one less than its drive number 17.
    EXPECT_EQ(map, (1u << 4) | (1u << 16));
    // A folder a user maps is never provisioned.
    EXPECT_TRUE(fs::is_empty(b.path()));
    unsetenv("TRELLIS_FS_E");
}

TEST(DriveMap, ProvisionsTheDefaultSandboxBootDrive) {
    ScratchDir data;
    unsetenv("TRELLIS_DRIVES");
    unsetenv("TRELLIS_BOOT_DRIVE");
    // Points the default location at a scratch folder, so the test neither reads nor changes the
    // real drives of the person running it.
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    dos_reset_for_tests();
    EXPECT_EQ(dos_boot_drive(), 'C');
    const fs::path c = data.path() / "trellis" / "drives" / "C";
    EXPECT_EQ(dos_drive_root('C'), c.string());
    EXPECT_TRUE(fs::is_directory(c / "OS2" / "INSTALL"));
    const std::string config = read_file(c / "CONFIG.SYS");
    // Each statement is searched with a line end before it, so it must start a line, and none of
    // them can be the first line of the file.
    for (const char* statement : {"LIBPATH=", "SET PATH=", "SET DPATH=", "SET HELP=", "SET BOOKSHELF=", "PROTSHELL=", "SET COMSPEC="})
        EXPECT_NE(config.find(std::string("\r\n") + statement), std::string::npos) << statement;
    // The first line feed must directly follow the first carriage return; the check after it
    // covers the end of the file.
    EXPECT_EQ(config.find('\n'), config.find("\r\n") + 1);  // lines end in CR LF
    EXPECT_EQ(config.substr(config.size() - 2), "\r\n");
    // A second start keeps what the user changed.
    write_file(c / "CONFIG.SYS", "REM mine\r\n");
    dos_reset_for_tests();
    EXPECT_EQ(dos_boot_drive(), 'C');
    FILESTATUS3 st;
    // Goes through the drive once more after the reset, so the file is compared after the drive
    // has been used again.
    ASSERT_EQ(DosQueryPathInfo("C:\\CONFIG.SYS", FIL_STANDARD, &st, sizeof st), NO_ERROR);
    EXPECT_EQ(read_file(c / "CONFIG.SYS"), "REM mine\r\n");
}

}  // namespace
