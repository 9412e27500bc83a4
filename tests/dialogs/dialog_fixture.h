// A started toolkit over test drives, the installer's settings for a small application, and
// helpers that act the way a person does: through real clicks and keys.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "tests/toolkit/fixture.h"
#include "tests/support/test_support.h"
#include "toolkit/platform/automation/automation.h"

namespace dialogs_test {

class DialogTest : public tltest::Toolkit {
protected:
    // Drive letters to map; the first is the boot drive.
    explicit DialogTest(const std::string& letters = "C");
    ~DialogTest() override;
    void SetUp() override;

    std::filesystem::path host(char letter) const { return drives_.host(letter); }
    void set(char*& field, const std::string& value);

    // Processes messages until a visible window matching the query shows up, or 0.
    HWND wait_window(const automation::Query& q, int ms = 5000);
    HWND wait_title(const std::string& title) {
        automation::Query q;
        q.title = title;
        return wait_window(q);
    }
    // The push button with that text inside `frame`.
    HWND button_in(HWND frame, const std::string& text);
    // Presses "OK" in the message box titled `title`, which another thread shows, and returns
    // the box's text, or "" when no such box came up.
    std::string answer_message(const std::string& title);
    // The same for a box this thread shows: a helper thread answers it while this thread
    // runs `show`, and the box's text is returned.
    std::string answer_own_message(const std::string& title, const std::function<void()>& show);
    // Clicks the row of a list box.
    void click_row(HWND list, int row);
    std::vector<std::string> list_rows(HWND list);

    trellis_test::TestDrives drives_;

private:
    std::vector<char*> owned_;
};

// Runs `work` on a thread of its own with a message queue, as a script runs; done() tells
// when it has returned.
// Reads the text of a message box, presses its "OK" and waits until it is gone.
std::string close_message_box(HWND box);

class ScriptThread {
public:
    explicit ScriptThread(std::function<void()> work);
    bool done() const { return done_; }

private:
    std::function<void()> work_;
    std::atomic<bool> done_{false};
};

}  // namespace dialogs_test
