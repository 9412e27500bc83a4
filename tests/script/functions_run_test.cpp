// inst_start and the pages around a run: a second start is refused, and closing a page
// while the run is in progress does not end the installer; afterwards it does.
#include "tests/script/functions_fixture.h"

#include "tests/installer/payload_fixture.h"
#include "ace/writer.h"
#include "install/install_run.h"
#include "installer/settings.h"
#include "toolkit/platform/dos/dos.h"

#include <atomic>
#include <cstring>
#include <string>

namespace functions_test {
namespace {

using trellis_test::shown_messages;

// The flags and the name are globals because the hooks set in SetUp are lambdas without captures.
// run_may_go starts as true, so a run passes the hook at once unless a test lowers it first.
std::atomic<bool> run_may_go{true};
std::atomic<bool> run_waiting{false};
std::string next_run;

class RunFunctions : public ScriptFunctions {
protected:
    void SetUp() override {
        ScriptFunctions::SetUp();
        // DosCreateDir makes a single level, so the parent has to come first.
        DosCreateDir("C:\\OS2", nullptr);
        DosCreateDir("C:\\OS2\\INSTALL", nullptr);
        std::vector<PayloadPackage> packages(2);
        for (int k = 0; k < 2; ++k) {
            AceWriterEntry e;
            e.name = k ? "TOOL.EXE" : "page1.cmd";
            e.bytes.assign(5, 'x');
            packages[k].description = k ? "Tool" : "Installer";
            packages[k].file_count = 1;
            ASSERT_EQ(ace_write_archive_memory(packages[k].archive, {e}, AceWriterOptions{}), ACE_WRITE_OK);
        }
        trellis_test::use_payload(payload, 10, trellis_test::sample_settings(), packages);
        // Reads the payload put in place by the line before, so the order matters.
        ASSERT_TRUE(load_header());
        set_install_path("C:\\APPS\\TOOL");
        package_selected[0] = 1;
        // The run stops before its package until the test lets it go on.
        install_run_step_hook = [](const char* step) {
            if (std::strcmp(step, "package") != 0) return;
            run_waiting = true;
            while (!run_may_go) tl_main_sleep(5);
        };
        // Only records the name and reports success; next.cmd is not in the payload and need not
        // be.
        install_next_script_runner = [](const char* name) {
            next_run = name;
            return 0;
        };
    }
    trellis_test::ScratchDir payload;
};

HWND page_from_script() {
    HWND page = handle(value("tl_window_new", {"1", "Page", std::to_string(TL_FCF_TITLEBAR | TL_FCF_SYSMENU)}));
    tl_window_set_pos_size(page, 10, 10, 300, 200);
    tl_window_show(page);
    return page;
}

// The message is posted, not sent: nothing happens until the caller lets the message loop run, for
// example with tl_main_sleep.
void close_from_frame(HWND page) { WinPostMsg(WinWindowFromID(page, FID_CLIENT), WM_CLOSE, 0, 0); }

TEST_F(RunFunctions, ClosingAPageDuringTheRunIsRefusedAndASecondStartToo) {
    HWND page = page_from_script();
    call("inst_setwindow", {decimal(page)});
    // Must be lowered before inst_start, or the run could pass the hook before the test looks at
    // it.
    run_may_go = false;
    EXPECT_EQ(value("inst_start", {"next.cmd"}), "");
    ASSERT_TRUE(pump_until([] { return run_waiting.load(); }));
    EXPECT_TRUE(installation_in_progress());
    // Cleared so that the counts below, one for the refused close and two after the refused start,
    // include only their own messages.
    shown_messages().clear();
    close_from_frame(page);
    tl_main_sleep(50);
    EXPECT_TRUE(WinIsWindow(0, page)) << "the page stays and the installer goes on";
    ASSERT_EQ(shown_messages().size(), 1u);
    EXPECT_NE(shown_messages()[0].text.find("still running"), std::string::npos);
    EXPECT_EQ(value("inst_start", {"again.cmd"}), "") << "refused by the run, with its message";
    EXPECT_EQ(shown_messages().size(), 2u);
    // Releases the run from the hook; until then it would wait there without end.
    run_may_go = true;
    ASSERT_TRUE(pump_until([] { return !installation_in_progress(); }, 30000));
    EXPECT_EQ(next_run, "next.cmd") << "the first start's next script, not the refused one";
}

TEST_F(RunFunctions, ClosingAPageAfterTheRunEndsTheInstallerWithZero) {
    HWND page = page_from_script();
    call("inst_setwindow", {decimal(page)});
    value("inst_start", {"next.cmd"});
    ASSERT_TRUE(pump_until([] { return !installation_in_progress() && !next_run.empty(); }, 30000));
    // EXPECT_EXIT runs the block in a child process, so the exit of the installer does not take
    // the test program with it. The loop lets the posted close be handled and never ends by
    // itself, so code 0 can only come from the installer.
    EXPECT_EXIT(
        {
            close_from_frame(page);
            for (;;) tl_main_sleep(10);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace functions_test
