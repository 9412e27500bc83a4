// Removing an installation with trellis-uninstall, run as a user runs it: a separate
// process over the same drives, after an installation made by the installer's own steps.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "install/config_sys.h"
#include "install/desktop_objects.h"
#include "install/uninstall.h"
#include "tests/install/install_fixture.h"
#include "toolkit/platform/dos/dos.h"
#include "toolkit/platform/wps/wps.h"

namespace fs = std::filesystem;
using namespace trellis_test;

namespace {

// Installs a small application on scratch drives C and D, runs the uninstaller as a child process,
// and compares files, CONFIG.SYS, desktop objects and log with what was there before. The fixture
// writes the installation log and calls the installer's own functions for objects and CONFIG.SYS;
// that log is then the link between the two processes, so some tests edit it between install and
// removal. Snapshots have to be taken before the step they judge. Exit codes are checked along
// with the printed text: 0 for success, 1 when something was left, 2 for no such installation, 3
// for missing arguments, 4 for Cancel.
const char kConfig[] = "IFS=C:\\OS2\\HPFS.IFS\r\nLIBPATH=.;C:\\OS2\\DLL;\r\nSET PATH=C:\\OS2;\r\nSET TZ=CET\r\n\x1A";

// What one run of the tool left behind. A code of -1 means the process did not exit normally, for
// instance because a signal ended it.
struct ToolRun {
    int code;
    std::string out, err;
};

// Adds a D drive beside the fixture's C drive, so the application lives on a different drive from
// CONFIG.SYS and the log.
class Uninstall : public InstallDrive {
protected:
    Uninstall() {
        // The starting text has CRLF line ends and a closing 0x1A byte, so the later equality
        // checks also prove that both survive an edit and its undoing.
        write_file(c("CONFIG.SYS"), kConfig);
        fs::create_directories(d(""));
    }
    // Relies on c("") ending in a separator: the first parent_path() drops only that, the second
    // drops the C, and the new letter takes its place.
    fs::path drive_root(char letter) const { return c("").parent_path().parent_path() / std::string(1, letter); }
    fs::path d(const std::string& rest) const { return drive_root('D') / rest; }
    // Scratch files lie beside the drive folders, not in them, so captured output and driver
    // scripts never appear in a drives() snapshot.
    fs::path scratch(const std::string& name) const { return drive_root('C').parent_path() / name; }

    // An installation the way the installer's run and after-install step make one.
    void install(const std::string& version, const std::map<std::string, std::string>& files,
                 const char* set_entry = "1,TZ,UTC,1") {
        // Starts from empty settings so that a second call, as in the upgrade test, carries
        // nothing over from the first.
        installer_settings = {};
        set(installer_settings.application, "Tool");
        set(installer_settings.version, version);
        set(installer_settings.config_lines, "1,DEVICE=D:\\APPS\\TOOL\\TOOL.SYS");
        set(installer_settings.config_set_entries, set_entry);
        set(installer_settings.config_path_entries, "1,LIBPATH,D:\\APPS\\TOOL\\DLL");
        set(installer_settings.desktop_folders, "1,Tool Folder,,<WP_DESKTOP>,<TOOL_FOLDER>,,");
        set(installer_settings.desktop_programs, "1,Tool,%INSTALLPATH%\\TOOL.EXE,,<TOOL_FOLDER>,<TOOL_EXE>,,");
        select({1});
        std::strcpy(install_path, "D:\\APPS\\TOOL");
        ASSERT_TRUE(install_log_open());
        install_log_write("[Tool]\r\n<Version>,%s\r\n<Start>\r\n", version.c_str());
        for (const char* dir : {"D:\\APPS", "D:\\APPS\\TOOL"}) {
            // A folder is logged only if this call created it, except the application's own
            // folder, which is logged each time. After 1.0 and then 2.0, D:\APPS is therefore
            // recorded by 1.0 alone and D:\APPS\TOOL by both.
            if (DosCreateDir(dir, nullptr) == NO_ERROR || std::string(dir) == install_path)
                install_log_write("<NewDir>,%s\r\n", dir);
        }
        for (const auto& [name, text] : files) {
            std::string os2 = std::string("D:\\APPS\\TOOL\\") + name;
            // Handles one level of subfolder: DLL\TOOL.DLL gives D:\APPS\TOOL\DLL, logged ahead of
            // the file inside it. A name without a backslash goes straight into the application
            // folder.
            size_t slash = name.rfind('\\');
            if (slash != std::string::npos) {
                std::string dir = "D:\\APPS\\TOOL\\" + name.substr(0, slash);
                if (DosCreateDir(dir.c_str(), nullptr) == NO_ERROR) install_log_write("<NewDir>,%s\r\n", dir.c_str());
            }
            install_log_write("<FileInst>,%s\r\n", os2.c_str());
            std::string host;
            ASSERT_EQ(dos_resolve_path(os2.c_str(), host, true), NO_ERROR);
            write_file(host, text);
        }
        // These three steps run while the log is still open, and closing it comes last, before any
        // other process reads it.
        create_uninstall_objects();
        create_desktop_objects();
        edit_config_sys();
        install_log_close();
    }

    // Every file and folder of both drives but the log, the backup and the object store.
    std::map<std::string, std::string> drives() const {
        // Maps drive-relative names such as D/APPS/TOOL/TOOL.EXE to file contents, so one
        // comparison catches missing, added and altered files. Folders get a fixed marker, which
        // makes a leftover empty folder count as a difference too.
        std::map<std::string, std::string> m;
        for (const fs::path& root : {drive_root('C'), drive_root('D')})
            for (const auto& e : fs::recursive_directory_iterator(root)) {
                std::string rel = root.filename().string() + "/" + fs::relative(e.path(), root).string();
                // These change or remain even after a complete removal. CONFIG.SYS is not skipped,
                // and neither is the folder that holds the log.
                if (rel == "C/OS2/INSTALL/MVINST.LOG" || rel == "C/CONFIG.NST" || rel.rfind("C/OS2/WPOBJECTS", 0) == 0)
                    continue;
                m[rel] = e.is_directory() ? "<dir>" : read_file(e.path());
            }
        return m;
    }
    std::vector<std::string> object_ids() const {
        std::vector<WpsObject> all;
        wps_list_objects(all);
        std::vector<std::string> ids;
        for (const auto& o : all) ids.push_back(o.object_id);
        return ids;
    }

    ToolRun run(const std::vector<std::string>& args, const std::string& extra_env = "") {
        // Single quotes make the shell pass spaces, backslashes and angle brackets unchanged.
        // extra_env comes before the command, so its assignments apply to this one run only.
        std::string cmd = extra_env + " '" + std::string(TRELLIS_UNINSTALL_TOOL) + "'";
        for (const auto& a : args) cmd += " '" + a + "'";
        const fs::path out = scratch("out.txt"), err = scratch("err.txt");
        cmd += " >'" + out.string() + "' 2>'" + err.string() + "'";
        int status = std::system(cmd.c_str());
        // std::system returns a wait status, not the exit code, so it has to be decoded. Each run
        // overwrites both output files, which is why they are read back here.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
    }
};

}  // namespace

TEST_F(Uninstall, RemovesWhatTheInstallationMadeAndNothingElse) {
    // Written before the snapshot, so losing or altering it would make the final comparison fail.
    write_file(d("USER.TXT"), "the user's own file");
    const auto before = drives();
    const auto objects_before = object_ids();
    install("1.0", {{"TOOL.EXE", "exe"}, {"DLL\\TOOL.DLL", "dll"}, {"README.TXT", "read me"}});
    // Shows that the installation really changed something; otherwise the checks for restoration
    // would pass without proving anything.
    ASSERT_NE(read_file(c("CONFIG.SYS")), kConfig);
    ASSERT_TRUE(WinQueryObject("<TOOL_EXE>"));
    ASSERT_TRUE(WinQueryObject("<MVUNINST_Tool>"));

    ToolRun r = run({"Tool", "1.0", "--yes"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The three folders are APPS, TOOL and DLL; the three objects are the folder, the program and
    // <MVUNINST_Tool>.
    EXPECT_NE(r.out.find("3 files, 3 folders, 3 desktop objects removed; CONFIG.SYS restored."), std::string::npos)
        << r.out;
    EXPECT_EQ(drives(), before);
    EXPECT_EQ(read_file(c("CONFIG.SYS")), kConfig);
    EXPECT_EQ(object_ids(), objects_before);
    // The log has gained the removal's section; a second removal finds nothing to do.
    const std::string log = log_text();
    EXPECT_NE(log.find("[Tool]\r\n<Version>,1.0\r\n<Uninstalling>\r\n"), std::string::npos) << log;
    // <Uninstalled> is 13 characters and CRLF adds two, so the last 15 must be exactly this
    // closing record.
    EXPECT_EQ(log.substr(log.size() - 15), "<Uninstalled>\r\n");
    ToolRun again = run({"Tool", "1.0", "--yes"});
    EXPECT_EQ(again.code, 2);
    EXPECT_NE(again.err.find("No installation of \"Tool\" 1.0 is recorded"), std::string::npos) << again.err;
    // The installer's own reader of the log proposes no directory of a removed application.
    installer_settings = {};
    set(installer_settings.application, "Tool");
    // Cleared first, so that any text found afterwards can only have come from the search.
    std::strcpy(user_path, "");
    find_previous_install_dir();
    EXPECT_STREQ(user_path, "");
}

TEST_F(Uninstall, AnUpgradeAndThenBothRemovalsLeaveNothingOfEither) {
    const auto before = drives();
    install("1.0", {{"TOOL.EXE", "v1"}, {"OLD.TXT", "only in 1.0"}});
    // TZ goes from CET to UTC with 1.0 and from UTC to EST with 2.0, so the two removals together
    // must lead back to CET.
    install("2.0", {{"TOOL.EXE", "v2"}, {"NEW.TXT", "only in 2.0"}}, "1,TZ,EST,1");
    // The newer removal keeps what the older installation still lists.
    ToolRun r2 = run({"Tool", "2.0", "--yes"});
    EXPECT_EQ(r2.code, 0) << r2.err;
    EXPECT_FALSE(fs::exists(d("APPS/TOOL/NEW.TXT")));
    EXPECT_TRUE(fs::exists(d("APPS/TOOL/OLD.TXT")));
    // Both versions list TOOL.EXE, so it has to outlive the first removal, while NEW.TXT, listed
    // by 2.0 alone, goes.
    EXPECT_TRUE(fs::exists(d("APPS/TOOL/TOOL.EXE")));
    EXPECT_TRUE(WinQueryObject("<MVUNINST_Tool>"));
    ToolRun r1 = run({"Tool", "1.0", "--yes"});
    EXPECT_EQ(r1.code, 0) << r1.err;
    // Holds only if D:\APPS is gone as well, which the 1.0 section alone records.
    EXPECT_EQ(drives(), before);
    EXPECT_EQ(read_file(c("CONFIG.SYS")), kConfig);
    EXPECT_TRUE(object_ids().empty());
}

TEST_F(Uninstall, DryRunAndCancelChangeNothing) {
    install("1.0", {{"TOOL.EXE", "exe"}});
    // Taken after the installation. The comparisons at the end follow both runs, so a change made
    // by either one shows up.
    const auto installed = drives();
    const std::string config = read_file(c("CONFIG.SYS")), log = log_text();
    ToolRun dry = run({"Tool", "1.0", "--dry-run"});
    EXPECT_EQ(dry.code, 0);
    EXPECT_NE(dry.out.find("Remove file D:\\APPS\\TOOL\\TOOL.EXE"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("CONFIG.SYS: remove the line DEVICE=D:\\APPS\\TOOL\\TOOL.SYS"), std::string::npos);
    EXPECT_NE(dry.out.find("CONFIG.SYS: put back SET TZ=CET in place of SET TZ=UTC"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("Remove desktop object <TOOL_FOLDER>"), std::string::npos);
    // The question window, answered Cancel with a real click.
    const fs::path script = scratch("cancel.txt");
    write_file(script, "wait window title=\"Remove Tool 1.0\"\nclick text=\"Cancel\"\n");
    // Without --yes the tool asks first; the script waits for the window by its title before
    // clicking.
    ToolRun cancel = run({"Tool", "1.0"}, "TRELLIS_DISPLAY=headless TRELLIS_DRIVER='" + script.string() + "'");
    EXPECT_EQ(cancel.code, 4) << cancel.err;
    EXPECT_EQ(drives(), installed);
    EXPECT_EQ(read_file(c("CONFIG.SYS")), config);
    EXPECT_EQ(log_text(), log);
}

TEST_F(Uninstall, TheQuestionWindowRemovesOnRemove) {
    install("1.0", {{"TOOL.EXE", "exe"}});
    const fs::path script = scratch("remove.txt");
    // Two windows need an answer: the question, once it lists TOOL.EXE, and then a second one
    // titled Remove Programs.
    write_file(script,
               "wait window title=\"Remove Tool 1.0\"\nwait text \"TOOL.EXE\"\nclick text=\"Remove\"\n"
               "wait window title=\"Remove Programs\"\nclick text=\"OK\"\n");
    ToolRun r = run({"Tool", "1.0"}, "TRELLIS_DISPLAY=headless TRELLIS_DRIVER='" + script.string() + "'");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(d("APPS/TOOL")));
}

TEST_F(Uninstall, WhatTheUserChangedOrTheLogGetsWrongIsListedNeverForced) {
    install("1.0", {{"TOOL.EXE", "exe"}, {"KEEP.TXT", "k"}});
    // The user changed the replaced line again, deleted an object, and the log lists a file
    // twice, one outside the mapped drives and one that is gone.
    std::string config = read_file(c("CONFIG.SYS"));
    // Both strings are 10 characters long, so only the value changes. If the text were not found,
    // replace would throw and the test would fail here.
    config.replace(config.find("SET TZ=UTC"), 10, "SET TZ=JST");
    write_file(c("CONFIG.SYS"), config);
    WinDestroyObject(WinQueryObject("<TOOL_FOLDER>"));
    std::string log = log_text();
    // Inserted before the first file record, which puts the extra lines inside this installation's
    // section. TOOL.EXE is now listed twice.
    log.insert(log.find("<FileInst>"), "<FileInst>,D:\\APPS\\TOOL\\TOOL.EXE\r\n<FileInst>,Q:\\ELSEWHERE\\X.DLL\r\n"
                                        "<FileInst>,D:\\APPS\\TOOL\\GONE.TXT\r\n");
    write_file(c("OS2/INSTALL/MVINST.LOG"), log);
    ToolRun r = run({"Tool", "1.0", "--yes"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("not removed: Q:\\ELSEWHERE\\X.DLL: not on a mapped drive; left alone"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("SET TZ=UTC was changed since the installation; SET TZ=CET was not put back"),
              std::string::npos)
        << r.err;
    // Things already gone are reported as notes, apart from those the tool declined to remove.
    EXPECT_NE(r.err.find("note: D:\\APPS\\TOOL\\GONE.TXT: already gone"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("note: desktop object <TOOL_FOLDER>: already gone"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(d("APPS/TOOL")));
    // The rest of CONFIG.SYS went back; the user's own change stays.
    const std::string after = read_file(c("CONFIG.SYS"));
    EXPECT_NE(after.find("SET TZ=JST"), std::string::npos);
    // One search covers both the DEVICE line and the LIBPATH entry, since each contains TOOL.
    EXPECT_EQ(after.find("TOOL"), std::string::npos) << after;
    // What could not be removed is in the log's removal section.
    EXPECT_NE(log_text().find("<NotRemoved>,Q:\\ELSEWHERE\\X.DLL: not on a mapped drive; left alone"), std::string::npos);
}

TEST_F(Uninstall, ALogCutShortOrDamagedStillGivesWhatItCan) {
    install("1.0", {{"A.TXT", "a"}, {"B.TXT", "b"}});
    std::string log = log_text();
    // Cut inside the last record, and a desktop record whose title holds commas.
    log = log.substr(0, log.find("<FileInst>,D:\\APPS\\TOOL\\B.TXT") + 20);
    // The leading CRLF ends the cut record. The title's two extra commas shift the fields after
    // it, so <X> can't be relied on as the object id.
    log += "\r\n<WPSFolderAdd>,A, B, C,,<WP_DESKTOP>,<X>,,\r\n";
    write_file(c("OS2/INSTALL/MVINST.LOG"), log);
    ToolRun r = run({"Tool", "1.0", "--dry-run"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Remove file D:\\APPS\\TOOL\\A.TXT"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Cannot act on the log record <WPSFolderAdd>,A, B, C"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Remove desktop object <X>"), std::string::npos) << "an unreadable record is only shown";
    EXPECT_EQ(run({"Other", "1.0", "--yes"}).code, 2);
    // A missing version is a usage error with its own code, distinct from the 2 for an application
    // the log doesn't record.
    EXPECT_EQ(run({"Tool"}).code, 3);
}
