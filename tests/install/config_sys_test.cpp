/*
 * Checks the editing of CONFIG.SYS on a test drive: a test writes the file, fills the request
 * lists in installer_settings, selects packages, opens the install log and calls edit_config_sys,
 * then compares CONFIG.SYS, the backup CONFIG.NST, the log and the messages shown. The first tests
 * cover what the requests mean and which are refused. The later ones make disk steps fail through
 * dos_disk_step_hook, or kill a child process at a chosen step, to prove that file, backup and log
 * still agree. Settings, messages and the hook are global, so loops over several cases reset what
 * the previous case left.
 */
#include "install/config_sys.h"
#include "tests/install/install_fixture.h"
#include "toolkit/platform/dos/dos.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace trellis_test;

namespace {

class ConfigSys : public InstallDrive {
protected:
    // A null list leaves that setting as it is rather than clearing it, so loops that pass null
    // reset installer_settings first. The log is opened before the edit because the edit writes
    // its records there. A failed ASSERT_TRUE returns from this helper, not from the calling test.
    void run(const std::string& config, const char* lines, const char* sets, const char* paths) {
        write_file(c("CONFIG.SYS"), config);
        if (lines) set(installer_settings.config_lines, lines);
        if (sets) set(installer_settings.config_set_entries, sets);
        if (paths) set(installer_settings.config_path_entries, paths);
        ASSERT_TRUE(install_log_open());
        edit_config_sys();
    }
    std::string config() const { return read_file(c("CONFIG.SYS")); }
};

// One edit: the file before, the three request lists (null when not used), and the file and log
// expected after. The lists are flat and comma-separated, with the package number first: a line
// request is number and text, a set request number, name, value and mode, a path request number,
// name and directory.
struct EditCase {
    const char* what;
    std::string before;
    const char* lines;
    const char* sets;
    const char* paths;
    std::string after;
    std::string log;  // with C:\CONFIG.SYS written as @
};

// Replaces every @, so an expected log cannot hold a literal one.
std::string with_path(std::string log) {
    std::string out;
    for (char ch : log) out += ch == '@' ? std::string("C:\\CONFIG.SYS") : std::string(1, ch);
    return out;
}

TEST_F(ConfigSys, AppliesRequestsAndRecordsEveryLine) {
    // A changed line is recorded as the old line removed and the new one added, so replaying the
    // log backwards gives the old text. The path cases show that a directory counts as present if
    // its text occurs anywhere in the list, whatever the case: c:\tools is found in C:\TOOLS\DLL
    // and nothing is added. Otherwise a separator goes in where the list lacks one, and
    // .;C:\OS2\DLL becomes .;C:\OS2\DLL;D:\APP\DLL; with a closing semicolon.
    const EditCase cases[] = {
        {"plain lines in list order", "A=1\r\n", "1,LINE1,2,LINE2", nullptr, nullptr,
         "A=1\r\nLINE1\r\nLINE2\r\n",
         "<CFAddLine>,@,LINE1\r\n<CFAddLine>,@,LINE2\r\n"},
        {"equal lines removed before the line is added", "DEVICE=X\r\ndevice=x\r\nB\r\n", "1,DEVICE=X,", nullptr, nullptr,
         "B\r\nDEVICE=X\r\n",
         "<CFRemLine>,@,DEVICE=X\r\n<CFRemLine>,@,device=x\r\n<CFAddLine>,@,DEVICE=X\r\n"},
        {"unselected and invalid packages ignored", "A\r\n", "3,X,0,Y,20,Z,x,W,1,OK", nullptr, nullptr,
         "A\r\nOK\r\n", "<CFAddLine>,@,OK\r\n"},
        {"placeholders in lines", "", "1,DEVICE=%INSTALLPATH%\\DRV.SYS%VERSION%", nullptr, nullptr,
         "DEVICE=D:\\APPS\\TOOL\\DRV.SYS\r\n", "<CFAddLine>,@,DEVICE=D:\\APPS\\TOOL\\DRV.SYS\r\n"},
        {"set, mode 1, replaces any spelling", "set path = x\r\n", nullptr, "1,PATH,%INSTALLPATH%,1", nullptr,
         "SET PATH=D:\\APPS\\TOOL\r\n", "<CFRemLine>,@,set path = x\r\n<CFAddLine>,@,SET PATH=D:\\APPS\\TOOL\r\n"},
        {"set, mode 0, keeps the setting", "set path = x\r\n", nullptr, "1,PATH,new,0", nullptr,
         "set path = x\r\n", ""},
        {"set counts a remark", "REM SET NAME=1\r\n", nullptr, "1,NAME,2,0", nullptr, "REM SET NAME=1\r\n", ""},
        {"set appends when missing", "A\r\n", nullptr, "1,TOOLDIR,C:\\T,1", nullptr,
         "A\r\nSET TOOLDIR=C:\\T\r\n", "<CFAddLine>,@,SET TOOLDIR=C:\\T\r\n"},
        {"set with a blank in the name never matches", "SET MY VAR=1\r\n", nullptr, "1,MY VAR,2,1", nullptr,
         "SET MY VAR=1\r\nSET MY VAR=2\r\n", "<CFAddLine>,@,SET MY VAR=2\r\n"},
        {"path already present, as part of a longer name", "LIBPATH=.;C:\\TOOLS\\DLL;\r\n", nullptr, nullptr,
         "1,LIBPATH,c:\\tools", "LIBPATH=.;C:\\TOOLS\\DLL;\r\n", ""},
        {"path appended after a separator", "LIBPATH=.;C:\\OS2\\DLL\r\n", nullptr, nullptr, "1,LIBPATH,D:\\APP\\DLL",
         "LIBPATH=.;C:\\OS2\\DLL;D:\\APP\\DLL;\r\n",
         "<CFRemLine>,@,LIBPATH=.;C:\\OS2\\DLL\r\n<CFAddLine>,@,LIBPATH=.;C:\\OS2\\DLL;D:\\APP\\DLL;\r\n"},
        {"path appended to a list ending in ;", "libpath = .;\r\n", nullptr, nullptr, "1,LIBPATH,D:\\X,",
         "libpath = .;D:\\X;\r\n", "<CFRemLine>,@,libpath = .;\r\n<CFAddLine>,@,libpath = .;D:\\X;\r\n"},
        {"a path name with a blank finds its statement", "SET PATH=C:\\OS2;\r\n", nullptr, nullptr, "1,SET PATH,D:\\APP",
         "SET PATH=C:\\OS2;D:\\APP;\r\n",
         "<CFRemLine>,@,SET PATH=C:\\OS2;\r\n<CFAddLine>,@,SET PATH=C:\\OS2;D:\\APP;\r\n"},
        {"runs of blanks in the name count as one", "  set   path = C:\\OS2\r\n", nullptr, nullptr, "1,SET  PATH ,D:\\APP",
         "  set   path = C:\\OS2;D:\\APP;\r\n",
         "<CFRemLine>,@,  set   path = C:\\OS2\r\n<CFAddLine>,@,  set   path = C:\\OS2;D:\\APP;\r\n"},
        {"a path name with a blank, already there", "SET PATH=C:\\OS2;D:\\APP;\r\n", nullptr, nullptr, "1,SET PATH,d:\\app",
         "SET PATH=C:\\OS2;D:\\APP;\r\n", ""},
        {"a longer name is another statement", "LIBPATHX=.;\r\n", nullptr, nullptr, "1,LIBPATH,D:\\X",
         "LIBPATHX=.;\r\nLIBPATH=D:\\X;\r\n", "<CFAddLine>,@,LIBPATH=D:\\X;\r\n"},
        {"path statement added", "A\r\n", nullptr, nullptr, "1,LIBPATH,D:\\APP\\DLL",
         "A\r\nLIBPATH=D:\\APP\\DLL;\r\n", "<CFAddLine>,@,LIBPATH=D:\\APP\\DLL;\r\n"},
        {"lists applied lines, sets, paths", "", "1,L", "1,S,v,1", "1,P,d",
         "L\r\nSET S=v\r\nP=d;\r\n", "<CFAddLine>,@,L\r\n<CFAddLine>,@,SET S=v\r\n<CFAddLine>,@,P=d;\r\n"},
        {"last line without an end, LF and lone CR ends", "A\nB\rC\r\nD", "1,E", nullptr, nullptr,
         "A\r\nB\r\nC\r\nD\r\nE\r\n", "<CFAddLine>,@,E\r\n"},
        {"end-of-file mark stays at the end", "A\r\n\x1A", "1,B", nullptr, nullptr, "A\r\nB\r\n\x1A",
         "<CFAddLine>,@,B\r\n"},
        {"NUL bytes kept", std::string("A\0B\r\n", 5), "1,C", nullptr, nullptr, std::string("A\0B\r\nC\r\n", 8),
         "<CFAddLine>,@,C\r\n"},
        {"long lines kept whole", std::string(9000, 'L') + "\r\n", "1,C", nullptr, nullptr,
         std::string(9000, 'L') + "\r\nC\r\n", "<CFAddLine>,@,C\r\n"},
    };
    // With packages 1 and 2 selected, the list 3,X,0,Y,20,Z,x,W,1,OK yields just the line OK.
    select({1, 2});
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        installer_settings = {};
        // Without this the log would still hold the records of the previous case, and the
        // comparison below is with the whole log.
        std::remove(c("OS2/INSTALL/MVINST.LOG").c_str());
        run(t.before, t.lines, t.sets, t.paths);
        install_log_close();
        EXPECT_EQ(config(), t.after);
        EXPECT_EQ(log_text(), with_path(t.log));
        if (t.log.empty()) {
            EXPECT_FALSE(std::filesystem::exists(c("CONFIG.NST")));  // nothing applied: no file touched
        } else {
            EXPECT_EQ(read_file(c("CONFIG.NST")), t.before);  // the previous file, as it was
        }
        // The next case may expect that no backup is made, so the one from this case must not be
        // left lying there.
        std::filesystem::remove(c("CONFIG.NST"));
        EXPECT_TRUE(messages.empty());
    }
}

// The request is valid and its package selected, so the missing file alone is the reason that
// nothing happens. The edit must not create a CONFIG.SYS of its own, and a missing one is no error
// to report.
TEST_F(ConfigSys, NoConfigSysChangesAndRecordsNothing) {
    set(installer_settings.config_lines, "1,A");
    select({1});
    ASSERT_TRUE(install_log_open());
    edit_config_sys();
    EXPECT_FALSE(std::filesystem::exists(c("CONFIG.SYS")));
    EXPECT_FALSE(std::filesystem::exists(c("CONFIG.NST")));
    EXPECT_EQ(log_text(), "");
    EXPECT_TRUE(messages.empty());
}

TEST_F(ConfigSys, RefusesWhatItCannotCarryOutWhole) {
    struct Case { const char* what; std::string config; std::string lines; const char* says; };
    std::string many;
    for (int i = 0; i < 8196; ++i) many += "L\r\n";
    // The sizes sit one past the limits. The long list has 2 + 4998 = 5000 characters. The
    // expansion has 4000 + 8 * 12 = 4096, as %INSTALLPATH% stands for the 12 characters of
    // D:\APPS\TOOL, while the raw list stays below 4999. The full table has 8196 lines and would
    // get one more. In the last case the file itself has 8197 lines; removing the lines equal to L
    // would shrink it to one, but it is refused all the same.
    const Case cases[] = {
        {"line break from a path", "A\r\n", "1,SET P=%USERPATH%", "line break"},
        {"list over 4999", "A\r\n", "1," + std::string(4998, 'x'), "longer than 4999"},
        {"expansion over 4095", "A\r\n", "1," + std::string(4000, 'x') + "%INSTALLPATH%%INSTALLPATH%%INSTALLPATH%"
                                          "%INSTALLPATH%%INSTALLPATH%%INSTALLPATH%%INSTALLPATH%%INSTALLPATH%", "4095"},
        {"table over 8196", many, "1,NEW", "8196 lines"},
        {"file over 8196", many + "L\r\n", "1,L", "8196 lines"},
    };
    // Put into a line through %USERPATH%, this value would turn one requested statement into two,
    // so the expanded text has to be checked, not just the list.
    std::strcpy(user_path, "D:\\X\r\nDEVICE=D:\\X\\OTHER.SYS");
    select({1});
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        messages.clear();
        std::filesystem::remove(c("CONFIG.NST"));
        run(t.config, t.lines.c_str(), nullptr, nullptr);
        EXPECT_EQ(config(), t.config);
        EXPECT_FALSE(std::filesystem::exists(c("CONFIG.NST")));
        EXPECT_EQ(log_text(), "");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(t.says), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find("CONFIG.SYS was left unchanged"), std::string::npos);
    }
}

TEST_F(ConfigSys, ReplacesAnOlderBackup) {
    write_file(c("CONFIG.NST"), "ancient\r\n");
    select({1});
    run("CURRENT\r\n", "1,ADDED", nullptr, nullptr);
    EXPECT_EQ(read_file(c("CONFIG.NST")), "CURRENT\r\n");
    EXPECT_EQ(config(), "CURRENT\r\nADDED\r\n");
    // CONFIG.$$$ is the scratch name the new text is written under before it takes the place of
    // CONFIG.SYS; a finished edit must not leave it behind.
    EXPECT_FALSE(std::filesystem::exists(c("CONFIG.$$$")));
}

TEST_F(ConfigSys, FindsTheFilesWhateverTheirLetterCase) {
    // run() and config() are not used here, since they name the file in capitals; on a host that
    // tells letter case apart they would make or read a second file. The last two checks make sure
    // that the edit did not do so either.
    write_file(c("config.sys"), "OLD\r\n");
    write_file(c("Config.Nst"), "ancient\r\n");
    set(installer_settings.config_lines, "1,NEW");
    select({1});
    edit_config_sys();
    EXPECT_EQ(read_file(c("config.sys")), "OLD\r\nNEW\r\n");
    EXPECT_EQ(read_file(c("Config.Nst")), "OLD\r\n");
    EXPECT_FALSE(std::filesystem::exists(c("CONFIG.SYS")));
    EXPECT_FALSE(std::filesystem::exists(c("CONFIG.NST")));
}

TEST_F(ConfigSys, NothingThatAppliesTouchesNeitherFile) {
    struct Case { const char* what; const char* lines; const char* sets; const char* paths; };
    const Case cases[] = {
        {"no entry of a selected package", "2,NEW", "3,X,1,1", "2,LIBPATH,D:\\X"},
        {"the setting exists, mode 0", nullptr, "1,X,2,0", nullptr},
        {"the directory is already listed", nullptr, nullptr, "1,LIBPATH,c:\\os2\\dll"},
        {"empty lists", "", "", ""},
    };
    // An edit that is carried out writes CR LF ends, so the bare LF ends surviving shows that the
    // file was not even rewritten with equal contents.
    const std::string user_file = "LIBPATH=.;C:\\OS2\\DLL\nSET X=1\n";  // LF line ends, as the user left them
    select({1});
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        installer_settings = {};
        // Backing up an unchanged file would replace this older text with a copy of the current
        // one, and the state before the earlier change would be lost.
        write_file(c("CONFIG.NST"), "the backup of an earlier change\r\n");
        run(user_file, t.lines, t.sets, t.paths);
        EXPECT_EQ(config(), user_file);
        EXPECT_EQ(read_file(c("CONFIG.NST")), "the backup of an earlier change\r\n");
        EXPECT_FALSE(std::filesystem::exists(c("CONFIG.$$$")));
        EXPECT_EQ(log_text(), "");
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(ConfigSys, TheNewFileKeepsTheOldOnesAttributes) {
    write_file(c("CONFIG.SYS"), "OLD\r\n");
    FILESTATUS3 fs{};
    ASSERT_EQ(DosQueryPathInfo("C:\\CONFIG.SYS", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    // The structure was filled by the query above, so its other fields go back as they were read.
    // The attributes are set after the file is written, and the edit is called directly because
    // run() would write the file again.
    fs.attrFile = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM;
    ASSERT_EQ(DosSetPathInfo("C:\\CONFIG.SYS", FIL_STANDARD, &fs, sizeof fs, 0), NO_ERROR);
    set(installer_settings.config_lines, "1,NEW");
    select({1});
    ASSERT_TRUE(install_log_open());
    edit_config_sys();
    EXPECT_EQ(config(), "OLD\r\nNEW\r\n");
    for (const char* path : {"C:\\CONFIG.SYS", "C:\\CONFIG.NST"}) {
        ASSERT_EQ(DosQueryPathInfo(path, FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
        EXPECT_EQ(fs.attrFile & (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM), ULONG(FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM))
            << path;
    }
    EXPECT_EQ(read_file(c("CONFIG.NST")), "OLD\r\n");
    EXPECT_TRUE(messages.empty());
}

TEST_F(ConfigSys, ScratchFilesLeftByAKilledRunAreReplaced) {
    write_file(c("CONFIG.$$$"), "half a file from a run that was killed");
    write_file(c("CONFIG.NS$"), "half a backup");
    // Read-only for its owner, the leftover cannot simply be opened for writing by an ordinary
    // user; it has to be removed first.
    std::filesystem::permissions(c("CONFIG.$$$"), std::filesystem::perms::owner_read);
    select({1});
    run("OLD\r\n", "1,NEW", nullptr, nullptr);
    EXPECT_EQ(config(), "OLD\r\nNEW\r\n");
    EXPECT_EQ(read_file(c("CONFIG.NST")), "OLD\r\n");
    EXPECT_FALSE(std::filesystem::exists(c("CONFIG.$$$")));
    EXPECT_FALSE(std::filesystem::exists(c("CONFIG.NS$")));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ConfigSys, PlantedLinksReachNothingOutsideTheDrive) {
    struct Case { const char* what; const char* name; };
    const Case cases[] = {
        {"the new file's scratch name", "CONFIG.$$$"},
        {"the backup", "CONFIG.NST"},
        {"the backup's scratch name", "CONFIG.NS$"},
    };
    select({1});
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        ScratchDir outside;
        write_file(outside.path() / "victim", "outside");
        // Takes away what the previous case left under this name, such as the backup, because
        // create_symlink fails if the name exists.
        std::filesystem::remove(c(t.name));
        std::filesystem::create_symlink(outside.path() / "victim", c(t.name));
        installer_settings = {};
        run("OLD\r\n", "1,NEW", nullptr, nullptr);
        // Writing through the planted link would have changed this file. The edit must replace the
        // link itself, so that afterwards CONFIG.SYS and CONFIG.NST are plain files with the
        // expected text.
        EXPECT_EQ(read_file(outside.path() / "victim"), "outside");
        EXPECT_FALSE(std::filesystem::is_symlink(c("CONFIG.SYS")));
        EXPECT_EQ(config(), "OLD\r\nNEW\r\n");
        EXPECT_FALSE(std::filesystem::is_symlink(c("CONFIG.NST")));
        EXPECT_EQ(read_file(c("CONFIG.NST")), "OLD\r\n");
        // exists() follows links and reports false for one whose target is gone, so the name is
        // also tested for being a link.
        EXPECT_FALSE(std::filesystem::exists(c("CONFIG.$$$")) || std::filesystem::is_symlink(c("CONFIG.$$$")));
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(ConfigSys, ALinkedConfigSysOutsideTheDriveIsLeftAlone) {
    ScratchDir outside;
    write_file(outside.path() / "CONFIG.SYS", "OUTSIDE\r\n");
    // The request below would apply to an ordinary file. Here the link leads off the drive, so the
    // target must keep its text and the log must get no record of a change.
    std::filesystem::create_symlink(outside.path() / "CONFIG.SYS", c("CONFIG.SYS"));
    set(installer_settings.config_lines, "1,NEW");
    select({1});
    ASSERT_TRUE(install_log_open());
    edit_config_sys();
    EXPECT_EQ(read_file(outside.path() / "CONFIG.SYS"), "OUTSIDE\r\n");
    EXPECT_EQ(log_text(), "");
}

// Fails the call of the given name on a file whose host path ends with `name`.
const char* failing_call = nullptr;
const char* failing_name = nullptr;
// Set failing_call and failing_name before installing this as the hook. The length test comes
// before the compare because a host path shorter than the name would make the subtraction wrap
// round. ERROR_WRITE_FAULT is the error 29 that the expected messages quote.
APIRET fail_named_call(const char* call, const std::string& host) {
    std::string name = failing_name;
    bool match = std::string(call) == failing_call && host.size() >= name.size() &&
                 host.compare(host.size() - name.size(), name.size(), name) == 0;
    return match ? ERROR_WRITE_FAULT : NO_ERROR;
}

TEST_F(ConfigSys, AFailedStepChangesNothingAndLeavesNoRecords) {
    struct Case { const char* what; const char* call; const char* name; const char* says; };
    // The cases follow the order of the edit: new file, backup, records, flush, rename. In the
    // last one the records are already in the log when the rename fails, so they have to be taken
    // out again for the log to equal head.
    const Case cases[] = {
        {"writing the new file", "DosWrite", "CONFIG.$$$", "Could not write the new CONFIG.SYS (error 29: write fault)"},
        {"keeping the backup", "dos_replace_file", "CONFIG.NST", "Could not keep the old CONFIG.SYS as C:\\CONFIG.NST"},
        {"writing the records", "DosWrite", "MVINST.LOG", "Could not record the changes to CONFIG.SYS in the install log"},
        {"flushing the records", "DosResetBuffer", "MVINST.LOG", "Could not record the changes to CONFIG.SYS"},
        {"the rename", "dos_replace_file", "CONFIG.SYS",
         "Could not put the new CONFIG.SYS in place (error 29: write fault). The old CONFIG.SYS is still in use; "
         "its changes were taken out of the install log again."},
    };
    const std::string head = "[Tool]\r\n<Version>,1\r\n<Start>\r\n";
    select({1});
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        messages.clear();
        installer_settings = {};
        write_file(c("OS2/INSTALL/MVINST.LOG"), head);
        failing_call = t.call;
        failing_name = t.name;
        dos_disk_step_hook = fail_named_call;
        run("LIBPATH=.;C:\\OS2\\DLL;\r\n", nullptr, nullptr, "1,LIBPATH,D:\\APP");
        // Taken out before the log is closed and the results are read, so the failure is confined
        // to run().
        dos_disk_step_hook = nullptr;
        install_log_close();
        EXPECT_EQ(config(), "LIBPATH=.;C:\\OS2\\DLL;\r\n");
        EXPECT_EQ(log_text(), head);  // no record of a change that was not made
        EXPECT_FALSE(std::filesystem::exists(c("CONFIG.$$$")));
        EXPECT_FALSE(std::filesystem::exists(c("CONFIG.NS$")));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(t.says), std::string::npos) << messages[0];
    }
}

int fail_at_step = 0, failing_steps_taken = 0;
// Counts from 1 and fails exactly one step; the steps after it pass, so the clean-up that follows
// a failure can do its work. A fail_at_step beyond the last step fails nothing.
APIRET fail_counted_step(const char*, const std::string&) {
    return ++failing_steps_taken == fail_at_step ? ERROR_WRITE_FAULT : NO_ERROR;
}

TEST_F(ConfigSys, FailingEveryDiskStepInTurnKeepsFileAndLogInStep) {
    const std::string head = "[Tool]\r\n<Version>,1\r\n<Start>\r\n";
    const std::string old_config = "LIBPATH=.;C:\\OS2\\DLL;\r\n", new_config = "LIBPATH=.;C:\\OS2\\DLL;D:\\APP;\r\n";
    // The two texts bring their own CR LF, which also ends the records.
    const std::string records = "<CFRemLine>,C:\\CONFIG.SYS," + old_config + "<CFAddLine>,C:\\CONFIG.SYS," + new_config;
    select({1});
    int failures = 0;
    // Moves the failure one step further in each round until an edit finishes with fewer steps
    // than fail_at_step. An edit of 12 steps would give 12 failing rounds and end in the 13th,
    // which checks the complete result.
    for (fail_at_step = 1;; ++fail_at_step) {
        SCOPED_TRACE("failed at step " + std::to_string(fail_at_step));
        messages.clear();
        installer_settings = {};
        write_file(c("OS2/INSTALL/MVINST.LOG"), head);
        write_file(c("CONFIG.NST"), "ancient\r\n");
        write_file(c("CONFIG.SYS"), old_config);
        set(installer_settings.config_path_entries, "1,LIBPATH,D:\\APP");
        ASSERT_TRUE(install_log_open());
        // Reset after the log is opened, so that the count covers the steps of the edit alone.
        failing_steps_taken = 0;
        dos_disk_step_hook = fail_counted_step;
        edit_config_sys();
        dos_disk_step_hook = nullptr;
        install_log_close();
        EXPECT_FALSE(std::filesystem::exists(c("CONFIG.$$$")));
        EXPECT_FALSE(std::filesystem::exists(c("CONFIG.NS$")));
        if (failing_steps_taken < fail_at_step) {  // every step passed: the edit is whole
            EXPECT_EQ(config(), new_config);
            EXPECT_EQ(log_text(), head + records);
            EXPECT_EQ(read_file(c("CONFIG.NST")), old_config);
            EXPECT_TRUE(messages.empty());
            break;
        }
        ++failures;
        EXPECT_EQ(config(), old_config);
        EXPECT_EQ(log_text(), head);
        const std::string backup = read_file(c("CONFIG.NST"));
        // Both are right: a failure before the backup is replaced leaves the earlier one, a later
        // failure leaves a copy of the unchanged CONFIG.SYS.
        EXPECT_TRUE(backup == "ancient\r\n" || backup == old_config) << backup;
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("CONFIG.SYS"), std::string::npos);
    }
    // If the hook were not called, the first round would pass and the loop would end without
    // having tested a failure; this bound catches that.
    EXPECT_GE(failures, 8);
}

TEST_F(ConfigSys, AFullDiskForTheLogLeavesConfigSysUnchanged) {
    const std::string head = "[Tool]\r\n<Version>,1\r\n<Start>\r\n" + std::string(100, '#') + "\r\n";
    write_file(c("OS2/INSTALL/MVINST.LOG"), head);
    select({1});
    {
        // The log has 132 bytes, so the limit is 142. The new CONFIG.SYS takes 10 and fits, but
        // the record of 31 bytes would bring the log to 163. The 100 filler characters in head are
        // there to lift the limit above the size of the new file. The block ends the shortage
        // before the results are read.
        DiskFullAt full(head.size() + 10);  // room for the new CONFIG.SYS, not for its records
        run("OLD\r\n", "1,NEW", nullptr, nullptr);
    }
    install_log_close();
    EXPECT_EQ(config(), "OLD\r\n");
    EXPECT_EQ(log_text(), head);
    EXPECT_FALSE(std::filesystem::exists(c("CONFIG.$$$")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Could not record the changes to CONFIG.SYS"), std::string::npos) << messages[0];
}

TEST_F(ConfigSys, TheLimitIsOnTheExpandedText) {
    // 4000 characters and 50 "%VERSION%", which vanish: 4450 written, 4000 once expanded.
    std::string line = "REM " + std::string(3996, 'x');
    std::string raw = line;
    for (int i = 0; i < 50; ++i) raw += "%VERSION%";
    ASSERT_GT(raw.size(), 4095u);
    select({1});
    // The list has 4452 characters with its package number, still under the list limit of 4999, so
    // the limit of 4095 on one expanded line is what decides here.
    run("A\r\n", ("1," + raw).c_str(), nullptr, nullptr);
    EXPECT_EQ(config(), "A\r\n" + line + "\r\n");
    EXPECT_TRUE(messages.empty());
}

// The x inside keeps the folder from being empty, so removing a stale scratch file of that name
// cannot clear it away.
TEST_F(ConfigSys, FailedWriteLeavesTheOldFile) {
    // A folder in the way of the temporary file stands in for a full or broken disk.
    std::filesystem::create_directories(c("CONFIG.$$$/x"));
    select({1});
    run("OLD\r\n", "1,NEW", nullptr, nullptr);
    EXPECT_EQ(config(), "OLD\r\n");
    EXPECT_EQ(log_text(), "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("CONFIG.SYS was left unchanged"), std::string::npos);
}

std::vector<int> taken_descriptors;
// Opens files until the process runs out, but just once: later calls find the vector filled and do
// nothing. It returns NO_ERROR so that the step goes ahead and fails by itself with the system's
// own cause, which is what the message has to name.
APIRET take_every_descriptor(const char*, const std::string&) {
    if (taken_descriptors.empty())
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_descriptors.push_back(fd);
    return NO_ERROR;
}

TEST_F(ConfigSys, FailedWriteNamesItsCause) {
    // No descriptor is left when the new file is to be opened: the message must give that
    // cause, not what the clean-up of the file that was never made ran into afterwards.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit lowered = limit;
    // At most 256 keeps the number of opens small. The hard limit stays as it was, which lets the
    // test raise the soft limit again at the end.
    lowered.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    select({1});
    write_file(c("CONFIG.SYS"), "OLD\r\n");
    set(installer_settings.config_lines, "1,NEW");
    // Opened before the hook is set, as the log needs a descriptor too.
    ASSERT_TRUE(install_log_open());
    dos_disk_step_hook = take_every_descriptor;
    edit_config_sys();
    dos_disk_step_hook = nullptr;
    // The descriptors go back before the checks: reading CONFIG.SYS needs one, and a failed ASSERT
    // would leave the test with none free.
    for (int fd : taken_descriptors) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ASSERT_FALSE(taken_descriptors.empty());
    EXPECT_EQ(config(), "OLD\r\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("too many open files"), std::string::npos) << messages[0];
}

TEST_F(ConfigSys, CuttingPowerAtEveryDiskStepLeavesOldOrNewFile) {
    std::string old_config;
    for (int i = 0; i < 600; ++i) old_config += "SET VARIABLE" + std::to_string(i) + "=some value of a line\r\n";
    // 600 lines make 22690 bytes, so some kills fall between two writes, when the scratch file is
    // incomplete.
    ASSERT_GT(old_config.size(), 3 * 4096u);  // the new file takes several writes
    const std::string new_config = old_config + "DEVICE=D:\\APPS\\TOOL\\X.SYS\r\n";
    const std::string head = "[Tool]\r\n<Version>,1\r\n<Start>\r\n";
    const std::string records = "<CFAddLine>,C:\\CONFIG.SYS,DEVICE=D:\\APPS\\TOOL\\X.SYS\r\n";
    set(installer_settings.config_lines, "1,DEVICE=%INSTALLPATH%\\X.SYS");
    select({1});
    // Returns the wait status of the child, which the loop reads with WIFEXITED and WIFSIGNALED.
    // Steps count from 1; 0 is passed for a run that has to reach its end.
    auto run_child = [&](int kill_at) {
        return run_killed_at_step(kill_at, [] {
            install_log_open();
            edit_config_sys();
        });
    };

    int steps_seen = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        // All three files are set back in each round, because the repeat run at the end of the
        // last round has already completed the edit.
        write_file(c("CONFIG.SYS"), old_config);
        write_file(c("CONFIG.NST"), "ancient\r\n");
        write_file(c("OS2/INSTALL/MVINST.LOG"), head);
        int status = run_child(step);
        const std::string now = config(), backup = read_file(c("CONFIG.NST")), log = log_text();
        EXPECT_TRUE(now == old_config || now == new_config) << "CONFIG.SYS has " << now.size() << " bytes";
        // There is always a whole backup: the one before, or the file just replaced.
        EXPECT_TRUE(backup == "ancient\r\n" || backup == old_config) << "CONFIG.NST has " << backup.size() << " bytes";
        // The backup has to be in place before the rename, so a new CONFIG.SYS next to the ancient
        // backup would mean that the order was broken.
        if (now == new_config) {
            EXPECT_EQ(backup, old_config);
        }
        // A change made is always recorded; records are whole. (Between the records reaching
        // the disk and the rename, a kill leaves records of an edit that did not happen.)
        EXPECT_TRUE(log == head || log == head + records) << log;
        // Records reach the disk before the rename, so a new CONFIG.SYS without them must not
        // occur, whatever the step.
        if (now == new_config) {
            EXPECT_EQ(log, head + records);
        }
        if (WIFEXITED(status)) {
            EXPECT_EQ(now, new_config);  // ran to the end without being killed
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(status));
        ++steps_seen;
        // The next run puts things right and leaves no scratch file behind.
        ASSERT_TRUE(WIFEXITED(run_child(0)));
        // Both possible states lead to this text. If the kill came after the rename, the DEVICE
        // line is already there; the repeat removes the equal line and adds it at the end again.
        // That records the change a second time, so the log is not compared here.
        EXPECT_EQ(config(), new_config);
        EXPECT_FALSE(std::filesystem::exists(c("CONFIG.$$$")));
        EXPECT_FALSE(std::filesystem::exists(c("CONFIG.NS$")));
    }
    // remove a stale file, open, four pieces, flush, link, replace the backup, log write and
    // flush, replace CONFIG.SYS
    EXPECT_GE(steps_seen, 10);
}

}  // namespace
