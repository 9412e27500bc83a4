// Message boxes answered through real input on the box's buttons.
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include "tests/toolkit/fixture.h"
#include "toolkit/platform/automation/automation.h"

using namespace tltest;

namespace {

class ToolkitMessageBox : public Toolkit {};

// Runs `work` on a thread with a message queue (the automation looks at windows through
// the window manager, which wants one); join() waits for it.
class Helper {
public:
    explicit Helper(std::function<void()> work) : work_(std::move(work)) {
        tl_thread_new([](void* self) {
            auto* h = static_cast<Helper*>(self);
            h->work_();
            h->done_ = true;
        }, this, 0);
    }
    void join() {
        while (!done_) tl_main_sleep(5);
    }
private:
    std::function<void()> work_;
    std::atomic<bool> done_{false};
};

// Presses the button whose text contains `label` in the box titled `title`.
void answer(const std::string& title, const std::string& label) {
    automation::Query box;
    box.title = title;
    if (!automation::wait_for_window(box, 5000)) return;
    automation::Query button;
    button.cls = "#3";
    button.contains = label;
    if (HWND b = automation::wait_for_window(button, 5000)) automation::click(b);
}

TEST_F(ToolkitMessageBox, AnswersFoldToZeroOneOrTwo) {
    struct { ULONG flags; const char* label; int expect; } cases[] = {
        {MB_YESNO | MB_QUERY, "Yes", 1},
        {MB_YESNO | MB_QUERY, "No", 0},
        {MB_OKCANCEL, "Cancel", 2},
        {MB_OK | MB_INFORMATION, "OK", 0},
    };
    int n = 0;
    for (auto& c : cases) {
        std::string title = "Question " + std::to_string(++n);
        Helper t([&] { answer(title, c.label); });
        EXPECT_EQ(tl_messagebox(title.c_str(), (int)c.flags, "Choose %s", c.label), c.expect) << c.label;
        t.join();
    }
}

TEST_F(ToolkitMessageBox, LongTextsAreCutAt1023Characters) {
    std::string text(1500, 'x');
    long shown = -1;
    Helper t([&] {
        automation::Query box;
        box.title = "Long";
        if (!automation::wait_for_window(box, 5000)) return;
        // The box wraps the text into lines; count what it shows.
        automation::Query q;
        q.cls = "#5";
        q.contains = "xxxxxxxx";
        if (HWND t = automation::find_window(q)) {
            std::string s = automation::window_text(t);
            shown = (long)std::count(s.begin(), s.end(), 'x');
        }
        automation::press_key("Enter");
    });
    tl_messagebox("Long", MB_OK, "%s", text.c_str());
    t.join();
    EXPECT_EQ(shown, 1023);
}

}  // namespace

namespace {

// Reads the text of the message box titled `title` and presses Enter on it.
void read_and_close(const std::string& title, std::string* text) {
    automation::Query box;
    box.title = title;
    if (!automation::wait_for_window(box, 5000)) return;
    automation::Query q;
    q.cls = "#5";
    q.contains = "Will Robinson";
    if (HWND t = automation::find_window(q)) *text = automation::window_text(t);
    q.contains = "both unset";
    if (HWND t = automation::find_window(q)) *text = automation::window_text(t);
    automation::press_key("Enter");
}

TEST_F(ToolkitMessageBox, WrongPackingCallsAreReportedInTheOperationsName) {
    HWND v = tl_box_new(BOXVERT, 0);
    std::string text;
    {
        Helper t([&] { read_and_close("tl_box_pack_start()", &text); });
        tl_box_pack_start(v, v, 10, 10, 0, 0, 0);
        t.join();
    }
    EXPECT_NE(text.find("box and item are the same"), std::string::npos) << text;
    EXPECT_EQ(tl::box_of(v)->count, 0);

    HWND label = tl_text_new("x", 0);
    text.clear();
    {
        Helper t([&] { read_and_close("tl_box_pack_end()", &text); });
        tl_box_pack_end(v, label, 0, 10, 0, 0, 0);
        t.join();
    }
    EXPECT_NE(text.find("Width and expand Horizonal both unset"), std::string::npos) << text;
    EXPECT_EQ(tl::box_of(v)->count, 1) << "the item is packed all the same";
}

}  // namespace
