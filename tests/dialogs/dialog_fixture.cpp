/*
 * Starts the toolkit on test drives with the installer's global settings filled in for a small
 * application, then finds, clicks and reads windows for the tests. Windows are looked up by
 * automation queries while the test's own thread keeps processing messages. A message box that
 * holds up that thread is answered from a ScriptThread instead. The strings placed in the settings
 * belong to the fixture and live until its destructor.
 */
#include "tests/dialogs/dialog_fixture.h"

#include "dialogs/package_dialog.h"
#include "installer/install_state.h"
#include "installer/placeholders.h"
#include "installer/settings.h"
#include "toolkit/platform/automation/automation.h"
#include "toolkit/platform/pm/controls/look.h"

#include <cstring>

namespace dialogs_test {

namespace {
// The query matches buttons in other windows too, so each match climbs its parents until it meets
// `frame`; 0 means none did.
HWND button_within(HWND frame, const std::string& text) {
    for (HWND b : automation::find_windows(automation::Query{.text = text, .cls = "#3"}))
        for (HWND w = b; w; w = WinQueryWindow(w, QW_PARENT))
            if (w == frame) return b;
    return 0;
}
}  // namespace

DialogTest::DialogTest(const std::string& letters) : drives_(letters) {}

DialogTest::~DialogTest() {
    for (char* p : owned_) std::free(p);
    // The settings still point at the strings just freed, so they are emptied before another test
    // can read them.
    installer_settings = {};
}

void DialogTest::SetUp() {
    Toolkit::SetUp();
    installer_settings = {};
    set(installer_settings.application, "Tool");
    set(installer_settings.version, "1.0");
    set(installer_settings.title, "Tool Setup");
    set(installer_settings.default_path, "C:\\APPS\\TOOL");
    std::strcpy(install_path, installer_settings.default_path);
    std::strcpy(chooser_dir, "C:\\");
    setup_boot_drive_paths();
    set_folder_name(installer_settings.default_path);
    folder_icon = WinLoadPointer(HWND_DESKTOP, 0, 3810);
    for (auto& flag : package_selected) flag = 0;
    any_package_selected = 0;
}

void DialogTest::set(char*& field, const std::string& value) {
    // A value set earlier is not freed here but stays in owned_ until the destructor, so a field
    // can be set twice.
    field = strdup(value.c_str());
    owned_.push_back(field);
}

HWND DialogTest::wait_window(const automation::Query& q, int ms) {
    HWND found = 0;
    pump_until([&] { return (found = automation::find_window(q)) != 0; }, ms);
    return found;
}

HWND DialogTest::button_in(HWND frame, const std::string& text) { return button_within(frame, text); }


std::string close_message_box(HWND box) {
    std::string text;
    // The text is gathered before the click, since the text windows go away with the box.
    for (HWND t : automation::find_windows(automation::Query{.cls = "#5"}))
        for (HWND w = t; w; w = WinQueryWindow(w, QW_PARENT))
            if (w == box) text += automation::window_text(t);
    HWND ok = button_within(box, "OK");
    EXPECT_NE(ok, 0u) << "no OK button in the message box";
    if (ok) tltest::click(ok);
    for (int waited = 0; waited < 5000 && WinIsWindow(0, box); waited += 5) tl_main_sleep(5);
    return text;
}

std::string DialogTest::answer_message(const std::string& title) {
    HWND box = wait_title(title);
    return box ? close_message_box(box) : "";
}

std::string DialogTest::answer_own_message(const std::string& title, const std::function<void()>& show) {
    std::string text;
    // The helper must be waiting before show() runs, because show() does not return while the box
    // is open.
    ScriptThread helper([&] {
        if (HWND box = automation::wait_for_window(automation::Query{.title = title}, 5000)) text = close_message_box(box);
    });
    show();
    // The helper writes to `text` in this frame, so its end is awaited before the text is
    // returned.
    EXPECT_TRUE(pump_until([&] { return helper.done(); }));
    return text;
}

void DialogTest::click_row(HWND list, int row) {
    LONG height;
    {
        ctl::look::Measure m(list);
        height = ctl::look::line_height(m.hps()) + 2;
    }
    SWP swp{};
    WinQueryWindowPos(list, &swp);
    // Rows start below the list's 2-pixel border, the first at the top.
    POINTL at{20, swp.cy - 2 - row * height - height / 2};
    EXPECT_TRUE(automation::click(list, 1, &at));
    pump();
}

std::vector<std::string> DialogTest::list_rows(HWND list) {
    std::vector<std::string> rows;
    for (int i = 0, n = tl_listbox_count(list); i < n; ++i) {
        char text[512] = {};
        tl_listbox_get_text(list, static_cast<unsigned>(i), text, sizeof text);
        rows.push_back(text);
    }
    return rows;
}

ScriptThread::ScriptThread(std::function<void()> work) : work_(std::move(work)) {
    // The thread works on this object, so the object must live until done() is true; done_ is set
    // last for that reason.
    tl_thread_new(
        [](void* self) {
            auto* t = static_cast<ScriptThread*>(self);
            t->work_();
            t->done_ = true;
        },
        this, 0);
}

}  // namespace dialogs_test
