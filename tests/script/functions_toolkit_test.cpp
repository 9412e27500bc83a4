// The script functions named after toolkit operations, called as a script would call them.
#include "tests/script/functions_fixture.h"

#include "toolkit/platform/automation/automation.h"
#include "installer/settings.h"
#include "script/toolkit_functions.h"
#include "toolkit/core/internal.h"

#include <functional>
#include <thread>

namespace functions_test {
namespace {

// The buffer starts as an empty string, so a query that writes nothing gives an empty name and not
// stray bytes.
std::string class_of(HWND w) {
    char name[64] = "";
    WinQueryClassName(w, sizeof name, name);
    return name;
}

// Every creating function, with the toolkit call that builds the same kind of window.
struct Creator {
    const char* function;
    // The arguments are texts, in the order a script passes them. They have to match the values in
    // direct, since the test compares the two windows.
    std::vector<Arg> args;
    // Held as a callable so that the comparison window is built only when the test asks for it, on
    // the thread that runs the test.
    std::function<HWND()> direct;
};

std::vector<Creator> creators() {
    return {
        {"tl_window_new", {"1", "Page", "3"}, [] { return tl_window_new(HWND_DESKTOP, "Page", 3); }},
        {"tl_box_new", {"1", "5"}, [] { return tl_box_new(BOXVERT, 5); }},
        {"tl_groupbox_new", {"0", "2", "Group"}, [] { return tl_groupbox_new(BOXHORZ, 2, "Group"); }},
        {"tl_bitmap_new", {"2001"}, [] { return tl_bitmap_new(2001); }},
        {"tl_container_new", {"30"}, [] { return tl_container_new(30, 0); }},
        {"tl_text_new", {"Hello", "31"}, [] { return tl_text_new("Hello", 31); }},
        {"tl_mle_new", {"32"}, [] { return tl_mle_new(32); }},
        {"tl_entryfield_new", {"entry", "33"}, [] { return tl_entryfield_new("entry", 33); }},
        {"tl_entryfield_password_new", {"secret", "34"}, [] { return tl_entryfield_password_new("secret", 34); }},
        {"tl_combobox_new", {"combo", "35"}, [] { return tl_combobox_new("combo", 35); }},
        {"tl_button_new", {"Next", "36"}, [] { return tl_button_new("Next", 36); }},
        {"tl_spinbutton_new", {"12", "37"}, [] { return tl_spinbutton_new("12", 37); }},
        {"tl_percent_new", {"38"}, [] { return tl_percent_new(38); }},
        {"tl_checkbox_new", {"Check", "39"}, [] { return tl_checkbox_new("Check", 39); }},
        {"tl_radiobutton_new", {"Radio", "40"}, [] { return tl_radiobutton_new("Radio", 40); }},
        {"tl_listbox_new", {"41", "1"}, [] { return tl_listbox_new(41, 1); }},
    };
}

TEST_F(ScriptFunctions, CreatingFunctionsBuildOnTheMainThreadWhenCalledFromAScriptThread) {
    for (const Creator& c : creators()) {
        SCOPED_TRACE(c.function);
        std::string text;
        // text is captured by reference and read on the next line, so this relies on
        // on_script_thread returning only after the call has finished.
        on_script_thread([&] { text = value(c.function, c.args); });
        ASSERT_FALSE(text.empty());
        HWND made = handle(text);
        // Turning the handle back into text must give the same digits. A signed conversion would
        // have answered with a minus sign for handles this large.
        EXPECT_EQ(decimal(made), text) << "unsigned decimal";
        EXPECT_GE(made, 0x80000000u) << "the top bit of every handle is set";
        ASSERT_TRUE(WinIsWindow(0, made));
        EXPECT_TRUE(owned_by_main_thread(made));
        // The comparison window is built straight through the toolkit. Class and id must agree,
        // which shows that the script function picked the right kind of window and passed the id
        // on.
        HWND same = c.direct();
        EXPECT_EQ(class_of(made), class_of(same));
        EXPECT_EQ(WinQueryWindowUShort(made, QWS_ID), WinQueryWindowUShort(same, QWS_ID));
        // This is checked after the direct call, so it also requires that a plain toolkit call
        // leaves gui_result alone.
        EXPECT_EQ(gui_result, made) << "the main thread leaves the handle in gui_result";
    }
}

TEST_F(ScriptFunctions, CreatingFunctionsRunAtOnceOnTheMainThread) {
    for (const Creator& c : creators()) {
        // The call comes from the test's own thread and no message loop runs around it, so the
        // window has to exist by the time value returns.
        HWND made = handle(value(c.function, c.args));
        EXPECT_TRUE(WinIsWindow(0, made)) << c.function;
    }
}

TEST_F(ScriptFunctions, WithoutTheHiddenWindowNothingIsBuiltAndTheResultIsZero) {
    // This first button leaves a real handle behind. Without it, a stale result could not be told
    // apart from a proper 0 below.
    ASSERT_NE(handle(value("tl_button_new", {"A", "1"})), 0u);
    HWND hidden = hidden_window;
    hidden_window = 0;
    // A plain expectation, not an assertion, so that a failure still reaches the line that puts
    // hidden_window back.
    EXPECT_EQ(value("tl_button_new", {"B", "2"}), "0") << "never the handle of the previous call";
    hidden_window = hidden;
}

// The installer's rule for pages: closed from its frame, a page made by a script ends the
// installer with exit code 0. A window the toolkit makes directly just closes.
TEST_F(ScriptFunctions, ClosingAWindowMadeByAScriptEndsTheInstallerWithZero) {
    HWND page = handle(value("tl_window_new", {"1", "Page", std::to_string(TL_FCF_TITLEBAR | TL_FCF_SYSMENU)}));
    tl_window_show(page);
    // The control case: a frame made without a script gets the same close message and must only
    // disappear, with the process still running.
    HWND own = frame("Own");
    WinPostMsg(WinWindowFromID(own, FID_CLIENT), WM_CLOSE, 0, 0);
    ASSERT_TRUE(pump_until([&] { return !WinIsWindow(0, own); }));
    // The statement runs in a child process. Its loop has no way out, so the child ends only if
    // handling the close message exits, and the code must then be 0.
    EXPECT_EXIT(
        {
            WinPostMsg(WinWindowFromID(page, FID_CLIENT), WM_CLOSE, 0, 0);
            for (;;) tl_main_sleep(10);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ScriptFunctions, TextsAndIdsReachTheNewWindows) {
    // The text contains a format specifier on purpose: it has to arrive as plain characters and
    // never be used as a format string.
    HWND text = handle(value("tl_text_new", {"Welcome to %s", "7"}));
    EXPECT_EQ(automation::window_text(text), "Welcome to %s");
    EXPECT_EQ(WinQueryWindowUShort(text, QWS_ID), 7);
    HWND group = handle(value("tl_groupbox_new", {"1", "0", "Destination"}));
    // The returned text belongs to the caller, who releases it with free.
    char* title = tl_window_get_text(group);
    EXPECT_STREQ(title, "Destination");
    std::free(title);
    HWND omitted = handle(value("tl_button_new", {std::nullopt, std::nullopt}));
    ASSERT_TRUE(WinIsWindow(0, omitted)) << "omitted arguments are an empty text and 0";
    EXPECT_EQ(automation::window_text(omitted), "");
}

TEST_F(ScriptFunctions, MleFromAScriptIsReadOnlyAndWrapped) {
    // The script passes nothing but an id, so both properties have to come from the creating
    // function itself.
    HWND mle = handle(value("tl_mle_new", {"100"}));
    EXPECT_FALSE(WinSendMsg(mle, MLM_QUERYREADONLY, 0, 0) == 0) << "read-only";
    EXPECT_TRUE(WinSendMsg(mle, MLM_QUERYWRAP, 0, 0) != 0) << "word wrap";
}

TEST_F(ScriptFunctions, BoxHandleRoundTripsIntoPacking) {
    HWND page = frame();
    HWND client = WinWindowFromID(page, FID_CLIENT);
    // The handles stay texts from here on: what one call answers goes unchanged into the next as
    // an argument, as in a real script.
    std::string box = value("tl_box_new", {"1", "5"});
    ASSERT_GE(handle(box), 0x80000000u);
    std::string button = value("tl_button_new", {"Ok", "1001"});
    // The page is named by its frame handle, yet the box must end up as a child of the frame's
    // client window, which is checked below.
    EXPECT_EQ(value("tl_box_pack_start", {decimal(page), box, "0", "0", "1", "1", "0"}), "");
    EXPECT_EQ(value("tl_box_pack_start", {box, button, "50", "40", "0", "0", "2"}), "");
    std::string end = value("tl_button_new", {"Cancel", "1002"});
    // Packing at the end must give the same parent as packing at the start; only the parents are
    // compared here, not the order.
    EXPECT_EQ(value("tl_box_pack_end", {box, end, "50", "40", "0", "0", "2"}), "");
    EXPECT_EQ(WinQueryWindow(handle(box), QW_PARENT), client);
    EXPECT_EQ(WinQueryWindow(handle(button), QW_PARENT), handle(box));
    EXPECT_EQ(WinQueryWindow(handle(end), QW_PARENT), handle(box));
}

TEST_F(ScriptFunctions, DestroyAlwaysAnswersZero) {
    HWND button = handle(value("tl_button_new", {"Gone", "5"}));
    // The targets are a live window, the same one already destroyed, zero, a number that names no
    // window, a text that reads as 0, and an omitted argument. None of them may raise a script
    // error or change the answer.
    for (const Arg& target : std::vector<Arg>{decimal(button), decimal(button), "0", "12345", "abc", std::nullopt}) {
        Call c = call("tl_window_destroy", {target});
        EXPECT_EQ(c.rc, SCRIPT_CALL_OK);
        EXPECT_EQ(c.result.text, "0");
    }
    EXPECT_FALSE(WinIsWindow(0, button));
    HWND page = frame();
    // Here the frame belongs to the main thread while the call comes from another one, so the
    // request has to be handed over and completed before value returns.
    on_script_thread([&] { EXPECT_EQ(value("tl_window_destroy", {decimal(page)}), "0"); });
    EXPECT_FALSE(WinIsWindow(0, page)) << "destroyed by the main thread for the script thread";
}

TEST_F(ScriptFunctions, ShowHideFontAndColourHandBackTheToolkitsValue) {
    HWND page = frame();
    HWND text = tl_text_new("t", 1);
    tl_box_pack_start(page, text, 50, 20, 0, 0, 0);
    // In these comparisons the operation runs twice, once through the script function and once
    // directly. That works only because repeating it on the same window gives the same value.
    EXPECT_EQ(value("tl_window_hide", {decimal(text)}), std::to_string(tl_window_hide(text)));
    EXPECT_FALSE(WinIsWindowVisible(text));
    EXPECT_EQ(value("tl_window_show", {decimal(text)}), std::to_string(tl_window_show(text)));
    EXPECT_TRUE(WinIsWindowVisible(text));
    EXPECT_EQ(value("tl_window_set_font", {decimal(text), "10.Helv"}), std::to_string(tl_window_set_font(text, "10.Helv")));
    char* font = tl_window_get_font(text);
    EXPECT_STREQ(font, "10.Helv");
    std::free(font);
    EXPECT_EQ(value("tl_window_set_color", {decimal(text), "9", "15"}), std::to_string(tl_window_set_color(text, 9, 15)));
    // Colours are stored one higher than given: 9 is kept as 10 and 15 as 16. Colour 0 is
    // therefore kept as 1 and differs from a null pointer.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tl_window_get_data(text, "_tl_fore")), 10u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tl_window_get_data(text, "_tl_back")), 16u);
    // An RGB colour comes as a large unsigned number and must arrive whole.
    value("tl_window_set_color", {decimal(text), std::to_string(TL_RGB(1, 2, 3)), "16"});
    // The stored value is again one higher than the colour, so a colour cut to fewer bits on its
    // way would not match.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tl_window_get_data(text, "_tl_fore")), TL_RGB(1, 2, 3) + 1u);
}

TEST_F(ScriptFunctions, ListBoxes) {
    std::string list = value("tl_listbox_new", {"9", "0"});
    // This answer has to be written as a signed number; the unsigned form would give the script
    // 4294967295.
    EXPECT_EQ(value("tl_listbox_selected", {list}), "-1") << "no selection";
    for (const char* item : {"Base", "Extras", "Docs"}) EXPECT_EQ(value("tl_listbox_append", {list, item}), "");
    EXPECT_EQ(tl_listbox_count(handle(list)), 3);
    // Positions count from 0, so 2 is the third item, "Docs". The last argument, 1, selects it.
    EXPECT_EQ(value("tl_listbox_select", {list, "2", "1"}), "");
    EXPECT_EQ(value("tl_listbox_selected", {list}), "2");
    char buffer[32] = "";
    // Reading the item through the toolkit shows that the append calls kept their order and their
    // texts.
    tl_listbox_get_text(handle(list), 2, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Docs");
}

TEST_F(ScriptFunctions, PositionsAndSizes) {
    HWND page = frame();
    value("tl_window_set_size", {decimal(page), "320", "240"});
    // Only the part from the blank onwards is compared, because the frame has not been given a
    // position yet.
    EXPECT_EQ(place_of(page).substr(place_of(page).find(' ')), " 320x240");
    value("tl_window_set_pos", {decimal(page), "30", "40"});
    // Moving must keep the size set before, so the whole "x,y WxH" text can be compared from here
    // on.
    EXPECT_EQ(place_of(page), "30,40 320x240");
    value("tl_window_set_pos_size", {decimal(page), "5", "6", "300", "200"});
    EXPECT_EQ(place_of(page), "5,6 300x200");
}

TEST_F(ScriptFunctions, StyleIconBitmapAndText) {
    HWND page = frame();
    HWND text = tl_text_new("x", 1);
    tl_box_pack_start(page, text, 50, 20, 0, 0, 0);
    // The style and its mask are the same bit, so the call sets centring and has no reason to
    // touch other bits.
    value("tl_window_set_style", {decimal(text), std::to_string(TL_DT_CENTER), std::to_string(TL_DT_CENTER)});
    EXPECT_TRUE(WinQueryWindowULong(text, QWL_STYLE) & TL_DT_CENTER);
    EXPECT_EQ(value("tl_window_set_icon", {decimal(page), "2000"}), "");
    HWND bitmap = tl_bitmap_new(3);
    tl_box_pack_start(page, bitmap, 32, 32, 0, 0, 0);
    // An empty file name is no file name: the resource id alone picks the picture.
    EXPECT_EQ(value("tl_window_set_bitmap", {decimal(bitmap), "2001", ""}), "");
    // The data entry is what shows that a picture was loaded; the empty answer above would look
    // the same without one.
    EXPECT_NE(tl_window_get_data(bitmap, "_tl_bitmap"), nullptr);
    value("tl_window_set_text", {decimal(text), "Copying Files for Base (1/2)."});
    EXPECT_EQ(automation::window_text(text), "Copying Files for Base (1/2).");
}

TEST_F(ScriptFunctions, EnableDisableAndCheckBoxes) {
    HWND page = frame();
    HWND check = tl_checkbox_new("Icons", 3);
    tl_box_pack_start(page, check, 100, 20, 0, 0, 0);
    value("tl_window_disable", {decimal(check)});
    // For a check box the disabled state is looked up in the window's data, while the label below
    // is asked through WinIsWindowEnabled. Both ways of disabling have to work through the same
    // two script functions.
    EXPECT_NE(tl_window_get_data(check, "_tl_disabled"), nullptr);
    value("tl_window_enable", {decimal(check)});
    EXPECT_EQ(tl_window_get_data(check, "_tl_disabled"), nullptr);
    HWND label = tl_text_new("Label", 4);
    tl_box_pack_start(page, label, 100, 20, 0, 0, 0);
    value("tl_window_disable", {decimal(label)});
    EXPECT_FALSE(WinIsWindowEnabled(label));
    value("tl_window_enable", {decimal(label)});
    EXPECT_TRUE(WinIsWindowEnabled(label));
    EXPECT_EQ(value("tl_checkbox_get", {decimal(check)}), "0");
    EXPECT_EQ(value("tl_checkbox_set", {decimal(check), "1"}), "");
    EXPECT_EQ(value("tl_checkbox_get", {decimal(check)}), "1");
    // Asking the toolkit directly rules out that the two script functions merely agree with each
    // other.
    EXPECT_EQ(tl_checkbox_get(check), 1);
}

TEST_F(ScriptFunctions, ScreenSizeNeedsNoArgumentsAndIgnoresAny) {
    EXPECT_EQ(value("tl_screen_width", {}), std::to_string(tl_screen_width()));
    EXPECT_EQ(value("tl_screen_height", {}), std::to_string(tl_screen_height()));
    // Surplus arguments are neither an error nor converted, so even a text that is no number makes
    // no difference.
    EXPECT_EQ(value("tl_screen_width", {"1", "2", "3"}), std::to_string(tl_screen_width()));
    EXPECT_EQ(value("tl_screen_height", {"x"}), std::to_string(tl_screen_height()));
}

// The person at the screen answers the box from another thread.
void answer_box(const std::string& title, const std::string& text, const std::string& button) {
    // A thread needs its own anchor block and message queue before it can exchange window
    // messages. Both are released at the end in reverse order.
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    automation::Query box;
    box.title = title;
    // Expectations are used throughout so that a missing box still reaches the cleanup below.
    EXPECT_NE(automation::wait_for_window(box, 20000), 0u) << title;
    // Waiting for the text before pressing the button makes sure the box shows its message and not
    // only its title.
    EXPECT_TRUE(automation::wait_for_text(text, 20000)) << text;
    // The button is looked up by its label alone, in a query separate from the one that found the
    // box.
    automation::Query press;
    press.text = button;
    HWND b = automation::wait_for_window(press, 20000);
    EXPECT_NE(b, 0u) << button;
    EXPECT_TRUE(automation::click(b));
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

TEST_F(ScriptFunctions, YesNoAsksWithTheTextAsItStands) {
    // The volatile static holds the address of WinMessageBox, so the reference to it cannot be
    // optimised away.
    static auto* volatile keep_message_box = &WinMessageBox;
    ASSERT_NE(keep_message_box, nullptr);
    // The helper thread has to start first, because the tl_yesno call below does not return until
    // somebody answers the box.
    std::thread yes([] { answer_box("Setup %s", "Install into C:\\100%d?", "Yes"); });
    EXPECT_EQ(value("tl_yesno", {"Setup %s", "Install into C:\\100%d?"}), "1");
    // Joining before the second question keeps the first helper from still being at work when the
    // next box appears.
    yes.join();
    std::thread no([] { answer_box("Setup", "Really?", "No"); });
    EXPECT_EQ(value("tl_yesno", {"Setup", "Really?"}), "0");
    no.join();
}

}  // namespace
}  // namespace functions_test
