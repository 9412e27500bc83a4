// Message boxes: modal on the calling thread, found and answered through automation like a
// person would, with the button sets, the default button, Enter and Esc, and on a thread
// other than the first.
#include "tests/platform/controls/controls_test_util.h"

#include <atomic>
#include <future>

using namespace ctltest;

namespace {

// Shows message boxes and checks their buttons, the value they return and their size.
// WinMessageBox blocks its thread until the box is answered, so the answer has to come from
// another thread: a helper started through person finds the box by its title, reads it, and clicks
// a button or presses a key. The test takes the id from the call and the helper's findings from a
// future, which also waits for the helper to end.
class MessageBoxes : public ControlTest {};

// Waits for the box titled `title`, checks its buttons, then answers with `action`:
// a button text to click, or a key name prefixed with "key:".
std::future<std::vector<std::string>> answer(const std::string& title, const std::string& action) {
    // Captured by value, because the helper may still run after answer has returned and its
    // arguments are gone.
    return person([title, action] {
        std::vector<std::string> buttons;
        automation::Query q;
        q.title = title;
        HWND frame = automation::wait_for_window(q, 5000);
        if (!frame) return buttons;
        automation::Query bq;
        bq.cls = "#3";
        // The search can find buttons of other windows too, so WinIsChild narrows it to this box.
        // The texts are read before the answer, which closes the box, and sorted so that the
        // expected lists can be alphabetical.
        for (HWND b : automation::find_windows(bq))
            if (WinIsChild(b, frame)) buttons.push_back(automation::window_text(b));
        std::sort(buttons.begin(), buttons.end());
        automation::wait_idle(2000);
        // A match at position 0 means the action starts with "key:", and substr(4) drops those
        // four characters: "key:Esc" presses Esc.
        if (action.rfind("key:", 0) == 0) {
            automation::press_key(action.substr(4));
        } else {
            automation::Query press;
            press.text = action;
            press.cls = "#3";
            for (HWND b : automation::find_windows(press))
                if (WinIsChild(b, frame)) automation::click(b);
        }
        return buttons;
    });
}

TEST_F(MessageBoxes, ButtonSetsAndTheirAnswers) {
    // A want of 0 is no expected answer but marks the row that needs a second key.
    struct Case { ULONG style; const char* action; ULONG want; std::vector<std::string> buttons; };
    const Case cases[] = {
        {MB_OK | MB_INFORMATION, "key:Enter", MBID_OK, {"OK"}},
        {MB_OK | MB_ERROR, "key:Esc", MBID_OK, {"OK"}},
        {MB_YESNO | MB_QUERY, "No", MBID_NO, {"No", "Yes"}},
        {MB_YESNO | MB_QUERY, "key:Enter", MBID_YES, {"No", "Yes"}},
        {MB_YESNO | MB_QUERY, "key:Esc", MBID_NO, {"No", "Yes"}},
        {MB_OKCANCEL, "key:Esc", MBID_CANCEL, {"Cancel", "OK"}},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, "key:Enter", MBID_NO, {"Cancel", "No", "Yes"}},
        {MB_ABORTRETRYIGNORE | MB_WARNING, "Retry", MBID_RETRY, {"Abort", "Ignore", "Retry"}},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, "key:Right", 0, {"Cancel", "Retry"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new title for each box keeps the helper from finding an earlier one.
        std::string title = "Question " + std::to_string(++n);
        auto buttons = answer(title, c.action);
        if (c.want == 0) {
            // Arrows move the focus; then Enter takes the button that has it.
            auto more = person([] {
                // Enter must come after the Right pressed by the first helper. The second button,
                // Cancel, starts with the focus; Right wraps round to Retry, and an early Enter
                // would return Cancel.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                automation::wait_idle(2000);
                return automation::press_key("Enter");
            });
            ULONG got = WinMessageBox(HWND_DESKTOP, owner, "Try again?", title.c_str(), 0, c.style);
            more.get();
            EXPECT_EQ(got, ULONG{MBID_RETRY}) << title;
        } else {
            ULONG got = WinMessageBox(HWND_DESKTOP, owner, "Do you wish to continue?", title.c_str(), 0, c.style | MB_MOVEABLE);
            EXPECT_EQ(got, c.want) << title;
        }
        EXPECT_EQ(buttons.get(), c.buttons) << title;
        automation::Query gone;
        gone.title = title;
        EXPECT_EQ(automation::find_window(gone), 0u) << title;
    }
}

TEST_F(MessageBoxes, LongTextIsWrappedToFitTheScreen) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "This sentence is rather long. ";
    std::atomic<LONG> width{0}, height{0};
    // Captures by reference, which holds because closer.get() returns before these locals are read
    // or go out of scope. The size is taken before Enter closes the box.
    auto closer = person([&] {
        automation::Query q;
        q.title = "Long";
        HWND f = automation::wait_for_window(q, 5000);
        automation::wait_idle(2000);
        RECTL r = automation::rect_on_screen(f);
        width = r.xRight - r.xLeft;
        height = r.yTop - r.yBottom;
        bool shown = automation::wait_for_text("This sentence is rather long.", 1000);
        automation::press_key("Enter");
        return shown;
    });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), "Long", 0, MB_OK), ULONG{MBID_OK});
    EXPECT_TRUE(closer.get());
    EXPECT_GT(width.load(), 200);
    EXPECT_LE(width.load(), WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
    EXPECT_LE(height.load(), WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
    EXPECT_GT(height.load(), 100);  // several lines
}

TEST_F(MessageBoxes, ShowsOnAnyThreadWithAQueue) {
    std::promise<ULONG> result;
    std::thread worker([&] {
        HAB hab2 = WinInitialize(0);
        // The box needs a message queue on the thread that shows it. Queue and anchor block are
        // released in reverse order on that same thread.
        HMQ q2 = WinCreateMsgQueue(hab2, 0);
        result.set_value(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "From the install thread", "Worker", 0, MB_YESNO | MB_QUERY));
        WinDestroyMsgQueue(q2);
        WinTerminate(hab2);
    });
    auto buttons = answer("Worker", "Yes");
    worker.join();
    EXPECT_EQ(result.get_future().get(), ULONG{MBID_YES});
    EXPECT_EQ(buttons.get(), (std::vector<std::string>{"No", "Yes"}));
    // A null text still makes a box that can be answered.
    auto again = answer("Empty", "key:Enter");
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, nullptr, "Empty", 0, MB_OK), ULONG{MBID_OK});
    again.get();
}

}  // namespace
