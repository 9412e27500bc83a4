#include "toolkit/platform/automation/automation.h"
#include "installer/install_state.h"
#include "installer/settings.h"
#include "toolkit/platform/pm/controls/controls.h"
#include "toolkit/trellis.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// The person at the screen: waits for each box and presses one of its buttons.
void answer(const std::string& title, const std::string& text, const std::string& button) {
    automation::Query box;
    box.title = title;
    ASSERT_NE(automation::wait_for_window(box, 20000), 0u) << text;
    ASSERT_TRUE(automation::wait_for_text(text, 20000)) << text;
    automation::Query press;
    press.text = button;
    HWND b = automation::wait_for_window(press, 20000);
    ASSERT_NE(b, 0u) << button;
    ASSERT_TRUE(automation::click(b));
}

TEST(MessageBoxes, InstallerBoxesAreShownAndAnswered) {
    // The message box lives with the control classes; this keeps them in the program.
    static auto* volatile message_box = &WinMessageBox;
    ASSERT_NE(message_box, nullptr);
    set_installer_message_handler(nullptr, nullptr);
    char name[] = "installer_tests";
    char* argv[] = {name, nullptr};
    tl_init(1, 1, argv);  // with a message queue for this thread
    static char title[] = "Tool Setup";
    installer_settings.title = title;
    InstallState = INSTALL_RUNNING;

    std::thread person([] {
        // Asking another thread's windows for their texts takes a queue of one's own.
        HAB hab = WinInitialize(0);
        HMQ hmq = WinCreateMsgQueue(hab, 0);
        answer("Tool Setup", "Could not load 3 packages.", "OK");
        answer("Tool Setup", "Write error", "OK");
        answer("Tool Setup", "Do you wish to make icons on your desktop?", "Yes");
        answer("Tool Setup", "Do you wish to add the required entries to your system?", "No");
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    });
    EXPECT_EQ(show_message("Could not load %d packages.", 3), 26);
    EXPECT_EQ(report_install_error("%s", "Write error"), 0);
    EXPECT_EQ(InstallState.load(), INSTALL_FAILED);
    EXPECT_EQ(installer_message_box(title, INSTALLER_MB_QUESTION, "Do you wish to make icons on your desktop?"),
              INSTALLER_ANSWER_YES);
    EXPECT_EQ(installer_message_box(title, INSTALLER_MB_QUESTION, "Do you wish to add the required entries to your system?"), 0);
    person.join();
    WinDestroyWindow(tl_hidden_window());
}

}  // namespace
