#include "install/desktop_objects.h"
#include "install_fixture.h"
#include "toolkit/platform/wps/wps.h"

using namespace trellis_test;

namespace {

class DesktopObjects : public InstallDrive {
protected:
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
    const Expected expected[] = {
        {"WPFolder", "Tool Folder", "<WP_DESKTOP>", "ICONFILE=D:\\APPS\\TOOL\\F.ICO;OBJECTID=<TOOL_FOLDER>"},
        {"WPFolder", "Plain", "<WP_DESKTOP>", ";OBJECTID=<TOOL_PLAIN>"},
        {"WPProgram", "Tool", "<TOOL_FOLDER>", "EXENAME=D:\\APPS\\TOOL\\TOOL.EXE;OBJECTID=<TOOL_EXE>;STARTUPDIR=D:\\APPS\\TOOL"},
        {"WPShadow", "Shadow", "<WP_DESKTOP>", "SHADOWID=<TOOL_EXE>;"},
        {"WPUrl", "Site", "<TOOL_FOLDER>", "OBJECTID=<TOOL_URL>;URL=x"},
    };
    auto all = objects();
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].class_name, expected[i].cls);
        EXPECT_EQ(all[i].title, expected[i].title);
        EXPECT_EQ(all[i].location, expected[i].location);
        EXPECT_EQ(all[i].setup, expected[i].setup);
    }
    EXPECT_TRUE(messages.empty());
}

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
    EXPECT_EQ(log_text().find("Big"), std::string::npos);
}

TEST_F(DesktopObjects, UninstallerGoesIntoRemovePrograms) {
    set(installer_settings.application, "My App");
    set(installer_settings.version, "1.0");
    ASSERT_TRUE(install_log_open());
    create_uninstall_objects();
    auto all = objects();
    ASSERT_EQ(all.size(), 2u);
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
    EXPECT_EQ(log_text(), "");
}

}  // namespace
