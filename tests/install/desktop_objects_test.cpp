/*
 * Runs the creation of desktop objects on a temporary drive and checks the two things it leaves
 * behind: records in the install log and objects in the desktop store. A typical test fills the
 * comma-separated lists in the settings, selects packages, opens the log, creates the objects,
 * closes the log and compares both sides. Settings, selection and paths are process-wide state
 * that the base fixture resets. The later tests fix the order in which an object's record must be
 * on disk before the object is made.
 */
#include "install/desktop_objects.h"
#include "tests/install/install_fixture.h"
#include "toolkit/platform/dos/dos.h"
#include "toolkit/platform/wps/wps.h"

using namespace trellis_test;

namespace {

class DesktopObjects : public InstallDrive {
protected:
    // The hook is process-wide, so it is cleared to keep one test's step counting out of the next.
    ~DesktopObjects() override { dos_disk_step_hook = nullptr; }
    std::vector<WpsObject> objects() {
        std::vector<WpsObject> all;
        EXPECT_TRUE(wps_list_objects(all));
        return all;
    }
};

TEST_F(DesktopObjects, CreatesSelectedEntriesAndRecordsThem) {
    set(installer_settings.desktop_folders, "1,Tool Folder,%INSTALLPATH%\\F.ICO,<WP_DESKTOP>,<TOOL_FOLDER>,,"
                                            "1,Plain,,<WP_DESKTOP>,<TOOL_PLAIN>");
    set(installer_settings.desktop_programs, "1,Tool,%INSTALLPATH%\\TOOL.EXE,,<TOOL_FOLDER>,<TOOL_EXE>,STARTUPDIR=%INSTALLPATH%,"
                                             "3,Three,X.EXE,,<WP_DESKTOP>,,");
    set(installer_settings.desktop_shadows, "2,Shadow,<TOOL_EXE>,<WP_DESKTOP>,");
    set(installer_settings.desktop_objects, "1,Site,WPUrl,<TOOL_FOLDER>,<TOOL_URL>,URL=x,1,No class,,<WP_DESKTOP>,,");
    // An entry's leading number is the package it belongs to, so the program "Three" of package 3
    // must appear in neither the log nor the store.
    select({1, 2});
    ASSERT_TRUE(install_log_open());
    create_desktop_objects();
    install_log_close();
    EXPECT_EQ(log_text(),
              "<WPSFolderAdd>,Tool Folder,D:\\APPS\\TOOL\\F.ICO,<WP_DESKTOP>,<TOOL_FOLDER>,,\r\n"
              "<WPSFolderAdd>,Plain,,<WP_DESKTOP>,<TOOL_PLAIN>,,\r\n"
              "<WPSProgramAdd>,Tool,D:\\APPS\\TOOL\\TOOL.EXE,,<TOOL_FOLDER>,<TOOL_EXE>,STARTUPDIR=D:\\APPS\\TOOL,\r\n"
              "<WPSShadowAdd>,Shadow,<TOOL_EXE>,<WP_DESKTOP>,,\r\n"
              "<WPSObjectAdd>,Site,WPUrl,<TOOL_FOLDER>,<TOOL_URL>,URL=x,\r\n"
              "<WPSObjectAdd>,No class,,<WP_DESKTOP>,,,\r\n");
    struct Expected { const char* cls; const char* title; const char* location; const char* setup; };
    // An empty icon acts differently by kind: a folder keeps the separator in front, as in
    // ";OBJECTID=<TOOL_PLAIN>", while a program has no ICONFILE part at all. Rows stand in
    // creation order, because the loop pairs them with objects by index.
    const Expected expected[] = {
        {"WPFolder", "Tool Folder", "<WP_DESKTOP>", "ICONFILE=D:\\APPS\\TOOL\\F.ICO;OBJECTID=<TOOL_FOLDER>"},
        {"WPFolder", "Plain", "<WP_DESKTOP>", ";OBJECTID=<TOOL_PLAIN>"},
        {"WPProgram", "Tool", "<TOOL_FOLDER>", "EXENAME=D:\\APPS\\TOOL\\TOOL.EXE;OBJECTID=<TOOL_EXE>;STARTUPDIR=D:\\APPS\\TOOL"},
        {"WPShadow", "Shadow", "<WP_DESKTOP>", "SHADOWID=<TOOL_EXE>;"},
        {"WPUrl", "Site", "<TOOL_FOLDER>", "OBJECTID=<TOOL_URL>;URL=x"},
    };
    auto all = objects();
    // Six records were logged but five objects are expected: "No class" has an empty class and
    // yields a record without an object. The assertion also keeps the loop from indexing past the
    // table.
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].class_name, expected[i].cls);
        EXPECT_EQ(all[i].title, expected[i].title);
        EXPECT_EQ(all[i].location, expected[i].location);
        EXPECT_EQ(all[i].setup, expected[i].setup);
    }
    EXPECT_TRUE(messages.empty());
}

// The comma in the install path must not act as a field separator. If the list were expanded
// before it was split, the program would end at D:\My, Apps\TOOL.EXE would become the icon, and
// the location and id would shift.
TEST_F(DesktopObjects, ADestinationWithCommasStaysInItsFields) {
    std::strcpy(install_path, "D:\\My,Apps");  // HPFS names may hold commas
    set(installer_settings.desktop_programs, "1,Tool,%INSTALLPATH%\\TOOL.EXE,%INSTALLPATH%\\T.ICO,<WP_DESKTOP>,<TOOL>,");
    select({1});
    ASSERT_TRUE(install_log_open());
    create_desktop_objects();
    install_log_close();
    auto all = objects();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].location, "<WP_DESKTOP>");
    EXPECT_EQ(all[0].object_id, "<TOOL>");
    EXPECT_EQ(all[0].setup, "EXENAME=D:\\My,Apps\\TOOL.EXE;ICONFILE=D:\\My,Apps\\T.ICO;OBJECTID=<TOOL>");
    EXPECT_EQ(log_text(), "<WPSProgramAdd>,Tool,D:\\My,Apps\\TOOL.EXE,D:\\My,Apps\\T.ICO,<WP_DESKTOP>,<TOOL>,,\r\n");
}

// The object id decides between update and creation. The second run finds <TOOL_EXE> and changes
// it in place, but has nothing to find "Anonymous" by and adds another: 2 + 1 = 3. Creation works
// here although no log is open.
TEST_F(DesktopObjects, RunningAgainUpdatesObjectsWithIds) {
    set(installer_settings.desktop_programs, "1,Tool,A.EXE,,<WP_DESKTOP>,<TOOL_EXE>,,1,Anonymous,B.EXE,,<WP_DESKTOP>,,");
    select({1});
    create_desktop_objects();
    set(installer_settings.desktop_programs, "1,Tool 2,C.EXE,,<WP_DESKTOP>,<TOOL_EXE>,,1,Anonymous,B.EXE,,<WP_DESKTOP>,,");
    create_desktop_objects();
    auto all = objects();
    ASSERT_EQ(all.size(), 3u);  // the one with an id was updated, the other made twice
    EXPECT_EQ(all[0].title, "Tool 2");
    std::string exe;
    EXPECT_TRUE(wps_setup_value(all[0].setup, "EXENAME", exe));
    EXPECT_EQ(exe, "C.EXE");
}

TEST_F(DesktopObjects, OverlongSetupStringsAreRefused) {
    std::string icon(190, 'i');
    set(installer_settings.desktop_folders, "1,Big," + icon + ",<WP_DESKTOP>,<BIG>,,1,Fits,,<WP_DESKTOP>,<FITS>,");
    // SHADOWID= and the closing semicolon add 10 characters to the target: 395 makes 405, which is
    // refused, and 389 makes 399, which passes. The folder "Big" is already refused at 9 + 190 +
    // 15 = 214, so the limit depends on the kind.
    std::string target(395, 't');
    set(installer_settings.desktop_shadows, "1,Shadow," + target + ",<WP_DESKTOP>,,1,Short," + target.substr(0, 389) + ",<WP_DESKTOP>,");
    select({1});
    ASSERT_TRUE(install_log_open());
    create_desktop_objects();
    install_log_close();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("\"Big\" was not created"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("\"Shadow\" was not created"), std::string::npos) << messages[1];
    auto all = objects();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].title, "Fits");
    EXPECT_EQ(all[1].title, "Short");
    // The length has to be judged before the record is written, or the log would name an object
    // that was never made.
    EXPECT_EQ(log_text().find("Big"), std::string::npos);
}

TEST_F(DesktopObjects, UninstallerGoesIntoRemovePrograms) {
    set(installer_settings.application, "My App");
    set(installer_settings.version, "1.0");
    ASSERT_TRUE(install_log_open());
    create_uninstall_objects();
    auto all = objects();
    ASSERT_EQ(all.size(), 2u);
    // The space in "My App" becomes an underscore in the object id, while PARAMETERS keeps it and
    // quotes the name so that it stays one argument.
    EXPECT_EQ(all[1].setup, "EXENAME=D:\\APPS\\TOOL\\mvuninst.exe;OBJECTID=<MVUNINST_My_App>;PARAMETERS=\"My App\" 1.0");
    create_uninstall_objects();  // a second run updates, it does not add
    install_log_close();
    all = objects();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].class_name, "WPFolder");
    EXPECT_EQ(all[0].title, "Remove Programs");
    EXPECT_EQ(all[0].location, "<WP_CONFIG>");
    EXPECT_EQ(all[0].object_id, "<MORVEX_UNINSTALL>");
    EXPECT_EQ(all[1].class_name, "WPProgram");
    EXPECT_EQ(all[1].title, "My App");
    EXPECT_EQ(all[1].location, "<MORVEX_UNINSTALL>");
    std::string parameters;
    EXPECT_TRUE(wps_setup_value(all[1].setup, "PARAMETERS", parameters));
    EXPECT_EQ(parameters, "\"My App\" 1.0");
    // The log was open during both calls, yet these objects leave no record in it.
    EXPECT_EQ(log_text(), "");
}

TEST_F(DesktopObjects, ALineBreakInAnyFieldKeepsTheObjectAndItsRecordOut) {
    // The forged record a user path could smuggle in after its line break.
    std::strcpy(user_path, "D:\\X\r\n<FileInst>,C:\\OS2\\PMSHELL.EXE");
    struct Case { const char* what; char* InstallerSettings::*list; std::string entry; };
    const Case cases[] = {
        {"folder title", &InstallerSettings::desktop_folders, "1,%USERPATH%,,<WP_DESKTOP>,,"},
        {"folder icon", &InstallerSettings::desktop_folders, "1,F,%USERPATH%,<WP_DESKTOP>,,"},
        {"program file", &InstallerSettings::desktop_programs, "1,P,%USERPATH%\\P.EXE,,<WP_DESKTOP>,,"},
        {"program extra setup", &InstallerSettings::desktop_programs, "1,P,P.EXE,,<WP_DESKTOP>,,STARTUPDIR=%USERPATH%"},
        {"program object id", &InstallerSettings::desktop_programs, "1,P,P.EXE,,<WP_DESKTOP>,<%USERPATH%>,"},
        {"shadow target", &InstallerSettings::desktop_shadows, "1,S,%USERPATH%,<WP_DESKTOP>,"},
        {"shadow location", &InstallerSettings::desktop_shadows, "1,S,<WP_DESKTOP>,%USERPATH%,"},
        {"other class", &InstallerSettings::desktop_objects, "1,O,%USERPATH%,<WP_DESKTOP>,,"},
        {"a line break written into the list", &InstallerSettings::desktop_objects, "1,O\nX,WPUrl,<WP_DESKTOP>,,"},
    };
    select({1});
    ASSERT_TRUE(install_log_open());
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        messages.clear();
        installer_settings = {};
        set(installer_settings.*t.list, t.entry);
        // The last two cases put their entry into desktop_objects itself, so "Fine" is joined on
        // behind it, and the added comma closes the entry's empty last field. In the other cases
        // the list is null, from which no std::string may be built.
        std::string before = installer_settings.desktop_objects ? std::string(installer_settings.desktop_objects) + "," : "";
        set(installer_settings.desktop_objects, before + "1,Fine,WPUrl,<WP_DESKTOP>,,");
        create_desktop_objects();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("line break"), std::string::npos) << messages[0];
        EXPECT_EQ(messages[0].find('\n'), std::string::npos);
    }
    install_log_close();
    // The log stays open through the loop, so each of the nine cases adds one record, that of
    // "Fine": a refused entry does not stop the next.
    std::string fine = "<WPSObjectAdd>,Fine,WPUrl,<WP_DESKTOP>,,,\r\n", expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) expected += fine;
    EXPECT_EQ(log_text(), expected);  // nothing of the refused objects, no forged record
    for (const auto& o : objects()) EXPECT_EQ(o.title, "Fine");
}

TEST_F(DesktopObjects, TheLimitIsOnTheExpandedField) {
    std::string title(4000, 't');
    std::string raw = title;
    // Each %ANYSTRING% is 11 characters and expands to nothing here, so the raw title has 4000 +
    // 50 * 11 = 4550 characters and the expanded one 4000. Checking the raw text against 4095
    // would refuse it.
    for (int i = 0; i < 50; ++i) raw += "%ANYSTRING%";
    ASSERT_GT(raw.size(), 4095u);
    set(installer_settings.desktop_objects, "1," + raw + ",,<WP_DESKTOP>,,");
    select({1});
    ASSERT_TRUE(install_log_open());
    create_desktop_objects();
    install_log_close();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(log_text(), "<WPSObjectAdd>," + title + ",,<WP_DESKTOP>,,,\r\n");
}

TEST_F(DesktopObjects, AnObjectThatCannotBeRecordedIsNotMade) {
    set(installer_settings.desktop_folders, "1,First,,<WP_DESKTOP>,<FIRST>,,1,Second,,<WP_DESKTOP>,<SECOND>,");
    set(installer_settings.desktop_programs, "1,Third,T.EXE,,<WP_DESKTOP>,<THIRD>,");
    select({1});
    const std::string head = "[Tool]\r\n<Version>,1\r\n<Start>\r\n";
    write_file(c("OS2/INSTALL/MVINST.LOG"), head);
    const std::string first = "<WPSFolderAdd>,First,,<WP_DESKTOP>,<FIRST>,,\r\n";
    ASSERT_TRUE(install_log_open());
    {
        // The head is 30 bytes and the first record 46, so the limit is 30 + 46 + 5 = 81. Five
        // bytes of the second record could still reach the file, and they must be gone again for
        // the log to equal head plus first.
        DiskFullAt full(head.size() + first.size() + 5);  // the first record fits, the second does not
        create_desktop_objects();
    }
    install_log_close();
    EXPECT_EQ(log_text(), head + first);
    // Creation stops at the first record that fails, across the lists too: the program "Third" is
    // not tried after the folder "Second".
    auto all = objects();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].title, "First");
    ASSERT_EQ(messages.size(), 1u);  // one message, not one for every object after it
    EXPECT_NE(messages[0].find("\"Second\" and those after it were not created"), std::string::npos) << messages[0];
}

TEST_F(DesktopObjects, AKillAtAnyDiskStepLeavesNoObjectUnrecorded) {
    set(installer_settings.desktop_folders, "1,Folder,,<WP_DESKTOP>,<TOOL_FOLDER>,");
    set(installer_settings.desktop_programs, "1,Tool,T.EXE,,<TOOL_FOLDER>,<TOOL_EXE>,");
    select({1});
    const std::string head = "[Tool]\r\n<Version>,1\r\n<Start>\r\n";
    const std::string records[] = {"<WPSFolderAdd>,Folder,,<WP_DESKTOP>,<TOOL_FOLDER>,,\r\n",
                                   "<WPSProgramAdd>,Tool,T.EXE,,<TOOL_FOLDER>,<TOOL_EXE>,,\r\n"};
    int steps_seen = 0;
    // The loop has no fixed end: each round kills the child one disk step later, until a child
    // finishes before its step comes.
    for (int step = 1;; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        write_file(c("OS2/INSTALL/MVINST.LOG"), head);
        std::filesystem::remove(c("OS2/WPOBJECTS.DAT"));
        int status = run_killed_at_step(step, [] {
            install_log_open();
            create_desktop_objects();
        });
        // The log is the head and whole records, in order; every object made is among them.
        const std::string log = log_text();
        // Whole records are added until the text is at least as long as the log. A torn record is
        // therefore added in full and fails the comparison, and recorded ends as the number of
        // objects that may exist.
        std::string expected = head;
        std::size_t recorded = 0;
        while (recorded < 2 && log.size() > expected.size()) expected += records[recorded++];
        EXPECT_EQ(log, expected);
        std::vector<WpsObject> all;
        ASSERT_TRUE(wps_list_objects(all));
        // Fewer objects are allowed, because a kill between a record and its object leaves the
        // record alone; the reverse is not.
        EXPECT_LE(all.size(), recorded);
        if (WIFEXITED(status)) {
            EXPECT_EQ(recorded, 2u);
            EXPECT_EQ(all.size(), 2u);
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(status));
        ++steps_seen;
    }
    // Without this bound, a hook that was never called would let the first child finish and the
    // test pass without a single kill.
    EXPECT_GE(steps_seen, 8);  // the log opened; per object its record, and the store's steps
}

}  // namespace
