// An installer made with trellis-pack, installed with --unattended and removed with
// trellis-uninstall, as a deployment script would: three programs, one pair of drives.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using namespace trellis_test;

namespace {

// The text ends with the byte 0x1A, the old end-of-file mark, and LIBPATH ends with a semicolon.
// Both matter to the edits: new lines must go in front of the mark, and the new directory must be
// added without doubling the semicolon.
const char kConfig[] = "IFS=C:\\OS2\\HPFS.IFS\r\nLIBPATH=.;C:\\OS2\\DLL;\r\nSET TZ=CET\r\n\x1A";

// Gives each test an empty D drive and a C drive with a CONFIG.SYS, and passes the same
// environment to installer and uninstaller so that both work on the same folders.
class Unattended : public ::testing::Test {
protected:
    Unattended() {
        fs::create_directories(c() / "OS2" / "INSTALL");
        fs::create_directories(d());
        write_file(c() / "CONFIG.SYS", kConfig);
        env = {"TRELLIS_DRIVES=C=" + c().string() + ";D=" + d().string(), "TRELLIS_BOOT_DRIVE=C",
               "TRELLIS_DISPLAY=headless"};
    }
    fs::path c() const { return root.path() / "C"; }
    fs::path d() const { return root.path() / "D"; }

    // An installer of version `version` whose package 1 holds `files` and package 2 a manual.
    fs::path make_installer(const std::string& version, const std::map<std::string, std::string>& files) {
        // The version is part of the source and output names, so two versions can be made in one
        // test. Both lie beside the drive folders and do not show up in drives().
        const fs::path src = root.path() / ("src-" + version);
        fs::create_directories(src / "pages");
        write_file(src / "pages" / "page1.cmd", "say 'the pages are not used unattended'\n");
        for (const auto& [name, text] : files) {
            // A name may contain a folder: LIB/TOOL.DLL needs core/LIB before the file can be
            // written.
            fs::create_directories((src / "core" / name).parent_path());
            write_file(src / "core" / name, text);
        }
        fs::create_directories(src / "docs");
        write_file(src / "docs" / "MANUAL.TXT", "manual " + version);
        // Paths stand in single quotes because TOML takes backslashes literally there. Package 1
        // carries the uninstaller, the desktop objects and three kinds of CONFIG.SYS change: an
        // added line, a set variable and a path entry. The version goes into the value of TZ, so
        // each version leaves a different line.
        write_file(src / "tool.toml",
                   "[installer]\napplication = \"Tool\"\nversion = \"" + version +
                       "\"\ntitle = \"Tool Setup\"\ndefault_path = 'C:\\APPS\\TOOL'\nscripts = \"pages\"\n"
                       "[[package]]\ndescription = \"Program files\"\nfiles = \"core\"\nuninstaller = true\n"
                       "  [[package.folder]]\n  title = \"Tool\"\n  location = \"<WP_DESKTOP>\"\n  object_id = \"<TOOL_FOLDER>\"\n"
                       "  [[package.program]]\n  title = \"Tool\"\n  program = '%INSTALLPATH%\\TOOL.EXE'\n"
                       "  location = \"<TOOL_FOLDER>\"\n  object_id = \"<TOOL_EXE>\"\n"
                       "  [[package.config_line]]\n  line = 'DEVICE=%INSTALLPATH%\\TOOL.SYS'\n"
                       "  [[package.config_set]]\n  name = \"TZ\"\n  value = \"UTC" + version + "\"\n  mode = 1\n"
                       "  [[package.config_path]]\n  name = \"LIBPATH\"\n  value = '%INSTALLPATH%'\n"
                       "[[package]]\ndescription = \"Manual\"\nfiles = \"docs\"\n");
        const fs::path out = root.path() / ("setup-" + version);
        ProgramRun p = run_program({TRELLIS_PACK_PATH, (src / "tool.toml").string(), "-o", out.string(), "-q",
                                    "--stub", TRELLIS_SETUP_PATH, "--uninstaller", TRELLIS_UNINSTALL_PATH});
        EXPECT_EQ(p.code, 0) << p.err;
        return out;
    }
    ProgramRun setup(const fs::path& installer, std::vector<std::string> args) {
        // args is taken by value, so putting the program's path in front does not alter the
        // caller's list.
        args.insert(args.begin(), installer.string());
        return run_program(args, env);
    }
    ProgramRun uninstall(const std::string& version) {
        return run_program({TRELLIS_UNINSTALL_PATH, "Tool", version, "--yes"}, env);
    }
    // Every file and folder of both drives but the log, the CONFIG.SYS backup and the object store.
    std::map<std::string, std::string> drives() const {
        // Maps each path, with its drive letter in front, to the file's content, so comparing two
        // maps reveals added, missing and changed files. Folders are entered as <dir>, which makes
        // an empty folder left behind count as a difference too.
        std::map<std::string, std::string> m;
        for (const fs::path& r : {c(), d()})
            for (const auto& e : fs::recursive_directory_iterator(r)) {
                const std::string rel = r.filename().string() + "/" + fs::relative(e.path(), r).string();
                // These are the files an installation and removal may leave changed. The last test
                // is for a prefix, so it covers any name that starts with WPOBJECTS; the object
                // store is checked through objects() instead.
                if (rel == "C/OS2/INSTALL/MVINST.LOG" || rel == "C/CONFIG.NST" || rel.rfind("C/OS2/WPOBJECTS", 0) == 0)
                    continue;
                m[rel] = e.is_directory() ? "<dir>" : read_file(e.path());
            }
        return m;
    }
    std::string objects() const { return read_file(c() / "OS2" / "WPOBJECTS.DAT"); }
    std::string log() const { return read_file(c() / "OS2" / "INSTALL" / "MVINST.LOG"); }

    ScratchDir root;
    std::vector<std::string> env;
};

}  // namespace

TEST_F(Unattended, InstallsWithoutAPersonAndTheUninstallerPutsEverythingBack) {
    const fs::path installer = make_installer("1.0", {{"TOOL.EXE", "program"}, {"LIB/TOOL.DLL", "library"}});
    // Taken after the installer is made and before it runs, as the state that the removal must
    // restore.
    const auto before = drives();
    // The target differs from the header's default on C in both drive and path, so files on D
    // prove that the option was followed.
    ProgramRun r = setup(installer, {"--unattended", "--target", "D:\\APPS\\TOOL"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Installed Tool 1.0 in D:\\APPS\\TOOL."), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Copying Files for Program files (1/2)."), std::string::npos) << r.err;
    EXPECT_EQ(read_file(d() / "APPS" / "TOOL" / "TOOL.EXE"), "program");
    EXPECT_EQ(read_file(d() / "APPS" / "TOOL" / "LIB" / "TOOL.DLL"), "library");
    EXPECT_EQ(read_file(d() / "APPS" / "TOOL" / "MANUAL.TXT"), "manual 1.0");
    // All three changes are visible: D:\APPS\TOOL is added before LIBPATH's last semicolon, TZ
    // changes from CET to UTC1.0 in its place, and the DEVICE line lands before the 0x1A byte.
    EXPECT_EQ(read_file(c() / "CONFIG.SYS"),
              "IFS=C:\\OS2\\HPFS.IFS\r\nLIBPATH=.;C:\\OS2\\DLL;D:\\APPS\\TOOL;\r\nSET TZ=UTC1.0\r\n"
              "DEVICE=D:\\APPS\\TOOL\\TOOL.SYS\r\n\x1A");
    EXPECT_NE(objects().find("<TOOL_EXE>"), std::string::npos);
    EXPECT_NE(objects().find("<MVUNINST_Tool>"), std::string::npos);
    // The package carried the uninstaller, where the Remove Programs object expects it.
    EXPECT_EQ(read_file(d() / "APPS" / "TOOL" / "mvuninst.exe"), read_file(TRELLIS_UNINSTALL_PATH));
    // The object store writes each backslash twice, so the four in this literal stand for two in
    // the file.
    EXPECT_NE(objects().find("EXENAME=D:\\\\APPS\\\\TOOL\\\\mvuninst.exe"), std::string::npos) << objects();

    ProgramRun u = uninstall("1.0");
    ASSERT_EQ(u.code, 0) << u.err;
    EXPECT_EQ(drives(), before);
    EXPECT_EQ(read_file(c() / "CONFIG.SYS"), kConfig);
    // The search is case-sensitive. It covers the titles and the Remove Programs object, whose id
    // contains Tool.
    EXPECT_EQ(objects().find("Tool"), std::string::npos) << objects();
    const std::string l = log();
    // The log outlives the removal and keeps both sections, one for the installation and one for
    // the uninstallation.
    EXPECT_NE(l.find("[Tool]\r\n<Version>,1.0\r\n<Start>\r\n"), std::string::npos);
    EXPECT_NE(l.find("[Tool]\r\n<Version>,1.0\r\n<Uninstalling>\r\n"), std::string::npos);
    EXPECT_EQ(uninstall("1.0").code, 2) << "a second removal finds nothing to do";
}

TEST_F(Unattended, AnUpgradeAndBothRemovalsLeaveNothingOfEither) {
    const fs::path v1 = make_installer("1.0", {{"TOOL.EXE", "one"}, {"OLD.TXT", "only in one"}});
    const fs::path v2 = make_installer("2.0", {{"TOOL.EXE", "two"}, {"NEW.TXT", "only in two"}});
    const auto before = drives();
    // Without --target the header's default directory, C:\APPS\TOOL, is used.
    ASSERT_EQ(setup(v1, {"--unattended"}).code, 0);
    // The second installation goes where the first one went: C:\APPS\TOOL from the log.
    ProgramRun up = setup(v2, {"--unattended", "--overwrite", "all"});
    ASSERT_EQ(up.code, 0) << up.err;
    EXPECT_EQ(read_file(c() / "APPS" / "TOOL" / "TOOL.EXE"), "two");
    // The upgrade leaves files that are absent from the new version, so OLD.TXT is still there for
    // the removal of 1.0.
    EXPECT_TRUE(fs::exists(c() / "APPS" / "TOOL" / "OLD.TXT"));
    // The newer version is removed first, then the older one. The comparison comes after both, so
    // no claim is made about the state in between.
    ASSERT_EQ(uninstall("2.0").code, 0);
    ASSERT_EQ(uninstall("1.0").code, 0);
    EXPECT_EQ(drives(), before);
    EXPECT_EQ(read_file(c() / "CONFIG.SYS"), kConfig);
    EXPECT_EQ(objects().find("Tool"), std::string::npos) << objects();
}

TEST_F(Unattended, NewerFilesAreKeptUnlessTheOptionSaysOtherwise) {
    const fs::path installer = make_installer("1.0", {{"TOOL.EXE", "from the installer"}});
    fs::create_directories(d() / "T");
    write_file(d() / "T" / "TOOL.EXE", "the user's newer file");
    // A day ahead of the clock, so the user's file is newer than the packed one, which was written
    // moments ago.
    const time_t later = time(nullptr) + 86400;
    struct timespec ts[2] = {{later, 0}, {later, 0}};
    utimensat(AT_FDCWD, (d() / "T" / "TOOL.EXE").c_str(), ts, 0);
    ProgramRun keep = setup(installer, {"--unattended", "--target", "D:\\T", "--packages", "1", "--no-desktop"});
    ASSERT_EQ(keep.code, 0) << keep.err;
    // The question is still written out, together with the answer chosen for it, so a deployment
    // log shows why the file was kept.
    EXPECT_NE(keep.err.find("has a newer modification time. Overwrite? No: the newer file is kept"), std::string::npos)
        << keep.err;
    EXPECT_EQ(read_file(d() / "T" / "TOOL.EXE"), "the user's newer file");
    EXPECT_FALSE(fs::exists(d() / "T" / "MANUAL.TXT")) << "only package 1 was asked for";
    EXPECT_EQ(objects().find("<TOOL_EXE>"), std::string::npos) << "--no-desktop makes no objects";
    // The future time is set again so that the second run meets the same conflict and --overwrite
    // all is what decides it.
    utimensat(AT_FDCWD, (d() / "T" / "TOOL.EXE").c_str(), ts, 0);
    ProgramRun all = setup(installer, {"--unattended", "--target", "D:\\T", "--overwrite", "all", "--no-config"});
    ASSERT_EQ(all.code, 0) << all.err;
    EXPECT_EQ(read_file(d() / "T" / "TOOL.EXE"), "from the installer");
}

TEST_F(Unattended, BadTargetsAreRefusedAndAFailedRunIsRolledBack) {
    const fs::path installer = make_installer("1.0", {{"TOOL.EXE", "program"}});
    const auto before = drives();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--unattended", "--target", "Q:\\TOOL"}, "is on a drive that is not mapped"},
        {{"--unattended", "--target", "D:\\" + std::string(300, 'x')}, "is longer than 259 characters"},
        {{"--unattended", "--target", "relative\\dir"}, "is not a full drive path"},
        {{"--unattended", "--packages", "7"}, "is not a package number from 1 to 2"},
        {{"--unattended", "--overwrite", "sometimes"}, "--overwrite takes none, all or ask"},
    };
    // A bad command line ends with 64, whereas a run that fails while installing ends with 1.
    for (const Case& c : cases) {
        ProgramRun r = setup(installer, c.args);
        EXPECT_EQ(r.code, 64) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // One comparison after the loop is enough: a change made by any of the refused runs would
    // still be visible.
    EXPECT_EQ(drives(), before);
    // A file where the destination folder should be: the run fails and nothing is left behind
    // but the log's section and the uninstaller's objects.
    write_file(d() / "BLOCKED", "a file, not a folder");
    // A second snapshot is needed because BLOCKED is now on the drive and must survive the
    // rollback.
    const auto blocked = drives();
    // TOOL cannot be created below BLOCKED, since that name belongs to a file.
    ProgramRun r = setup(installer, {"--unattended", "--target", "D:\\BLOCKED\\TOOL"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("Could not create directory"), std::string::npos) << r.err;
    // The rollback question appears on stderr even though nobody is there to answer it; the
    // comparison below shows that the copied files were removed.
    EXPECT_NE(r.err.find("Do you wish to delete the files that were already copied?"), std::string::npos) << r.err;
    EXPECT_EQ(drives(), blocked);
    EXPECT_EQ(read_file(c() / "CONFIG.SYS"), kConfig);
}
