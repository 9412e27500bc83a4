// Pages with windows in the real installer: the header's title with quotes on a frame,
// the pseudo-script "exit" in any case behind a button, and a button's script that never
// ends while the windows stay usable and closing one ends the program.
#include "tests/e2e/setup/setup_fixture.h"

#include "toolkit/platform/display/png.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace trellis_test;

namespace {

// A frame titled `title` with an entry field and the buttons, each bound to its script.
std::string page(const std::string& title, const std::vector<std::pair<std::string, std::string>>& buttons) {
    std::string p = "w = tl_window_new(HWND_DESKTOP, " + title + ", TL_FCF_TITLEBAR + TL_FCF_SYSMENU + TL_FCF_SIZEBORDER)\r\n"
                    "box = tl_box_new(BOXVERT, 5)\r\n"
                    "call tl_box_pack_start w, box, 0, 0, TRUE, TRUE, 0\r\n"
                    "e = tl_entryfield_new('', 20)\r\n"
                    "call tl_box_pack_start box, e, 200, 24, TRUE, FALSE, 2\r\n";
    int id = 30;
    for (const auto& [label, script] : buttons) {
        p += "b = tl_button_new('" + label + "', " + std::to_string(id++) + ")\r\n"
             "call tl_box_pack_start box, b, 80, 30, FALSE, FALSE, 2\r\n"
             "call inst_setbutton b, '" + script + "'\r\n";
    }
    return p + "call tl_window_set_pos_size w, 100, 100, 400, 300\r\n"
               "call tl_window_show w\r\n"
               "call inst_setwindow w\r\n"
               "say 'PAGE' w\r\n";
}

TEST(SetupPages, TheHeadersTitleWithQuotesIsTheFramesTitle) {
    SetupInstaller setup;
    PayloadSettings s = setup_settings();
    s.title = "Say \"Hi\" to \"\"Tool\"\"";
    setup.build({{"page1.cmd", page("INSTALLER_TITLE", {})}}, s);
    SetupRun run = setup.run({"wait window title=\"Say \\\"Hi\\\" to \\\"\\\"Tool\\\"\\\"\" timeout=20000", "wait idle",
                              "screenshot page.png title=\"Say \\\"Hi\\\" to \\\"\\\"Tool\\\"\\\"\"", "tree page.json",
                              "exit 42"});
    EXPECT_EQ(run.exit_code, 42) << run.err;
    EXPECT_NE(read_file(setup.folder() / "page.json").find("\"text\": \"Say \\\"Hi\\\" to \\\"\\\"Tool\\\"\\\"\""),
              std::string::npos);
    LONG w = 0, h = 0;
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(png_read_file((setup.folder() / "page.png").string(), &w, &h, &px));
    EXPECT_EQ(w, 400);
}

TEST(SetupPages, AButtonBoundToExitInAnyCaseEndsTheProgramWithZero) {
    for (const char* name : {"exit", "EXIT", "eXiT"}) {
        SCOPED_TRACE(name);
        SetupInstaller setup;
        setup.build({{"page1.cmd", page("'Page One'", {{"Finish", name}})}, {name, crlf_lines({"say 'RAN AS A SCRIPT'"})}});
        SetupRun run = setup.run({"wait window title=\"Page One\" timeout=20000", "click text=\"Finish\"",
                                  "sleep 15000", "exit 99"});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out.find("RAN AS A SCRIPT"), std::string::npos);
        EXPECT_NE(run.out.find("PAGE "), std::string::npos);
    }
}

TEST(SetupPages, AButtonsScriptThatNeverEndsLeavesTheWindowsUsableAndClosingEndsTheProgram) {
    SetupInstaller setup;
    // The script renames the page once it runs, so the driver knows it is spinning.
    setup.build({{"page1.cmd", page("'Page One'", {{"Spin", "spin.cmd"}})},
                 {"spin.cmd", crlf_lines({"parse arg page", "say 'SPINNING'", "call tl_window_set_text page, 'Spinning'",
                                          "do forever", "end"})}});
    SetupRun run = setup.run({"wait window title=\"Page One\" timeout=20000", "click text=\"Spin\"",
                              "wait window title=\"Spinning\" timeout=20000", "click class=\"#6\"",
                              "type \"still here\"", "wait text \"still here\" timeout=10000", "tree typed.json",
                              "close", "sleep 15000", "exit 99"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("SPINNING"), std::string::npos) << run.out;
    EXPECT_NE(read_file(setup.folder() / "typed.json").find("\"text\": \"still here\""), std::string::npos);
}

}  // namespace
