// What scripts get wrong: too few or too many arguments, omitted and non-numeric ones,
// handles of destroyed windows, small numbers where a window belongs, very long texts.
#include "tests/script/functions_fixture.h"

#include "tests/installer/payload_fixture.h"
#include "installer/settings.h"
#include "installer/variables.h"

#include <climits>

namespace functions_test {
namespace {

using trellis_test::shown_messages;

// The least number of arguments of every function; exact ones take no more either.
struct Count {
    const char* function;
    // At least 1 in every row, because the count test calls with min - 1 arguments.
    unsigned min;
    // When true, one argument more than min must be refused as well; when false, surplus arguments
    // are not tried by the count test.
    bool exact;
};

// Functions that the other tests call with no arguments, such as inst_bitor and inst_packages,
// have no row, since there is no smaller count to try. The largest minimum is 7, which the eight
// plausible arguments of the count test cover.
const Count counts[] = {
    {"tl_box_pack_start", 7, false}, {"tl_box_pack_end", 7, false}, {"tl_box_new", 2, false},
    {"tl_groupbox_new", 3, false}, {"tl_window_hide", 1, false}, {"tl_window_show", 1, false},
    {"tl_window_destroy", 1, false}, {"tl_window_set_font", 2, false}, {"tl_window_set_color", 3, false},
    {"tl_window_new", 3, false}, {"tl_bitmap_new", 1, false}, {"tl_container_new", 1, false},
    {"tl_text_new", 2, false}, {"tl_mle_new", 1, false}, {"tl_entryfield_new", 2, false},
    {"tl_entryfield_password_new", 2, false}, {"tl_combobox_new", 2, false}, {"tl_button_new", 2, false},
    {"tl_spinbutton_new", 2, false}, {"tl_percent_new", 1, false}, {"tl_checkbox_new", 2, false},
    {"tl_radiobutton_new", 2, false}, {"tl_listbox_new", 2, false}, {"tl_listbox_append", 2, false},
    {"tl_listbox_select", 3, false}, {"tl_listbox_selected", 1, false}, {"tl_window_set_pos", 3, false},
    {"tl_window_set_size", 3, false}, {"tl_window_set_pos_size", 5, false}, {"tl_window_set_style", 3, false},
    {"tl_window_set_icon", 2, false}, {"tl_window_set_bitmap", 3, false}, {"tl_window_set_text", 2, false},
    {"tl_window_enable", 1, false}, {"tl_window_disable", 1, false}, {"tl_checkbox_get", 1, false},
    {"tl_checkbox_set", 2, false}, {"tl_yesno", 2, false}, {"inst_grabfile", 1, false},
    {"inst_viewfile", 1, false}, {"inst_mleview", 2, false}, {"inst_setdircontainer", 3, false},
    {"inst_setwindow", 1, false}, {"inst_setbutton", 2, false}, {"inst_setslider", 2, false},
    {"inst_start", 1, false}, {"inst_updateentry", 1, false}, {"inst_savevar", 2, false},
    {"inst_removevar", 1, false}, {"inst_findvar", 1, false}, {"inst_mesg", 1, false},
    {"inst_querycheck", 1, false}, {"inst_setdir", 1, true}, {"inst_querytext", 1, true},
    {"inst_save_pos", 1, true}, {"inst_restore_pos", 1, true}, {"inst_chdir", 1, true},
};

// Everything a wrong call could have touched.
struct Snapshot {
    int windows;
    HWND page, bar, text;
    // Copies of the path buffers, so the comparison is by content; pointers to the globals would
    // equal themselves whatever was written there.
    std::string user, install;
    // Compared as an address: it shows a change of the pointer itself, not an edit inside the
    // variable it points to.
    const Variable* vars;
    std::size_t messages;
    bool operator==(const Snapshot&) const = default;
};

// The values must stand in the order of Snapshot's fields, because the aggregate is filled by
// position.
Snapshot snapshot() {
    return {windows_alive(), page_window, progress_bar, progress_text, user_path, install_path, variables,
            shown_messages().size()};
}

TEST_F(ScriptFunctions, WrongArgumentCountsAreIncorrectCallsThatDoNothing) {
    HWND page = frame();
    // A real page and a real check box supply the handles, so a function that went ahead despite
    // the count would have live windows to act on.
    HWND check = tl_checkbox_new("c", 1);
    tl_box_pack_start(page, check, 50, 20, 0, 0, 0);
    for (const Count& c : counts) {
        if (!entry(c.function)) continue;  // not built yet
        SCOPED_TRACE(c.function);
        // Plausible arguments, so that a count check that is missing would show as an effect.
        const std::vector<Arg> plenty = {decimal(page), decimal(check), "1", "2", "3", "4", "5", "6"};
        // One argument short: tl_box_pack_start with a minimum of 7 gets 6, and a function with a
        // minimum of 1 gets none.
        std::vector<Arg> few(plenty.begin(), plenty.begin() + (c.min - 1));
        // Taken anew for every function, so an effect is blamed on the call that caused it. The
        // same snapshot serves the check with one argument too many, as neither call may change
        // anything.
        Snapshot before = snapshot();
        EXPECT_EQ(call(c.function, few).rc, SCRIPT_CALL_INCORRECT);
        EXPECT_TRUE(snapshot() == before);
        if (c.exact) {
            // For inst_setdir, which takes exactly 1, this passes 2.
            std::vector<Arg> more(plenty.begin(), plenty.begin() + (c.min + 1));
            EXPECT_EQ(call(c.function, more).rc, SCRIPT_CALL_INCORRECT) << "one too many";
            EXPECT_TRUE(snapshot() == before);
        }
    }
}

TEST_F(ScriptFunctions, SurplusArgumentsAreIgnored) {
    // tl_box_new needs two arguments and gets four; the window must still be made.
    HWND made = handle(value("tl_box_new", {"1", "5", "extra", "more"}));
    EXPECT_TRUE(WinIsWindow(0, made));
    EXPECT_EQ(value("inst_savevar", {"a", "b", "c"}), "");
    EXPECT_EQ(value("inst_findvar", {"a", "ignored"}), "b");
}

// Window arguments that name no window: the functions answer normally and nothing breaks.
TEST_F(ScriptFunctions, HandlesThatAreNoWindowsAreSurvived) {
    // Creating and destroying a button yields a handle that was valid once, which differs from a
    // number that never named a window.
    HWND gone = tl_button_new("gone", 3);
    tl_window_destroy(gone);
    ASSERT_FALSE(WinIsWindow(0, gone));
    HWND page = frame();
    // Besides the dead handle: small and 16-bit numbers, zero, text that is no number, a negative,
    // an empty text and an omitted argument.
    const std::vector<Arg> bad = {decimal(gone), "5", "65535", "0", "abc", "-1", "", std::nullopt};
    // All of these take a window as their first argument, which is the place the bad value is put
    // in.
    const char* takes_window[] = {
        "tl_window_hide", "tl_window_show", "tl_window_destroy", "tl_window_set_font", "tl_window_set_color",
        "tl_listbox_append", "tl_listbox_select", "tl_listbox_selected", "tl_window_set_pos", "tl_window_set_size",
        "tl_window_set_pos_size", "tl_window_set_style", "tl_window_set_icon", "tl_window_set_bitmap",
        "tl_window_set_text", "tl_window_enable", "tl_window_disable", "tl_checkbox_get", "tl_checkbox_set",
        "inst_querycheck", "inst_querytext", "inst_save_pos", "inst_restore_pos", "inst_setslider",
        "inst_setwindow",
    };
    for (const char* f : takes_window) {
        if (!entry(f)) continue;
        for (const Arg& w : bad) {
            SCOPED_TRACE(std::string(f) + " " + w.value_or("(omitted)"));
            // Five arguments meet the highest minimum in the list, that of tl_window_set_pos_size,
            // so no call is turned down for its count before it reaches the handle.
            std::vector<Arg> args = {w, "10", "20", "30", "40"};
            // These three expect a text in second place; "9.WarpSans" also has the size and name
            // form of a font.
            if (std::string(f) == "tl_window_set_font" || std::string(f) == "tl_listbox_append" ||
                std::string(f) == "tl_window_set_text")
                args[1] = "9.WarpSans";
            // Three of these four take exactly one argument and would answer five with
            // SCRIPT_CALL_INCORRECT, hiding what they do with the handle.
            if (std::string(f) == "inst_querycheck" || std::string(f) == "inst_querytext" ||
                std::string(f) == "inst_save_pos" || std::string(f) == "inst_restore_pos")
                args.resize(1);
            // Only the return code is checked, because the results differ: inst_setwindow, for
            // one, sets none.
            EXPECT_EQ(call(f, args).rc, SCRIPT_CALL_OK);
        }
    }
    // Packing into or packing something that is no window.
    for (const Arg& w : bad) {
        // The bad value is tried in both places, first as the box and then as the thing packed,
        // with the seven arguments packing needs.
        EXPECT_EQ(call("tl_box_pack_start", {w, decimal(page), "1", "1", "0", "0", "0"}).rc, SCRIPT_CALL_OK);
        EXPECT_EQ(call("tl_box_pack_end", {decimal(page), w, "1", "1", "0", "0", "0"}).rc, SCRIPT_CALL_OK);
    }
    EXPECT_TRUE(WinIsWindow(0, page));
    EXPECT_EQ(value("inst_querytext", {decimal(gone)}), "");
    EXPECT_EQ(value("tl_checkbox_get", {decimal(gone)}), "0");
    // The expected value is asked of the toolkit, so the test requires the script function to pass
    // that answer on, whatever number it is.
    EXPECT_EQ(value("tl_listbox_selected", {decimal(gone)}), std::to_string(tl_listbox_selected(gone)));
}

// Texts of 100,000 characters reach the toolkit whole, or are refused, never overrun.
TEST_F(ScriptFunctions, HundredThousandCharacterTexts) {
    const std::string longer(100000, 'L');
    HWND page = frame();
    for (const char* f : {"tl_text_new", "tl_entryfield_new", "tl_combobox_new", "tl_button_new",
                          "tl_checkbox_new", "tl_radiobutton_new", "tl_spinbutton_new",
                          "tl_entryfield_password_new"}) {
        Call c = call(f, {longer, "5"});
        EXPECT_EQ(c.rc, SCRIPT_CALL_OK) << f;
        // The result text must be a decimal handle; anything else makes std::stoul throw, which
        // fails the test.
        EXPECT_TRUE(WinIsWindow(0, handle(c.result.text))) << f;
    }
    // The group box takes its text as the third argument, after two numbers, so it does not fit
    // the loop above.
    HWND text = handle(value("tl_groupbox_new", {"1", "2", longer}));
    EXPECT_TRUE(WinIsWindow(0, text));
    HWND label = tl_text_new("", 9);
    tl_box_pack_start(page, label, 100, 20, 0, 0, 0);
    value("tl_window_set_text", {decimal(label), longer});
    // Reading the text back proves the whole length arrived, which a valid handle alone would not.
    EXPECT_EQ(value("inst_querytext", {decimal(label)}), longer);
    EXPECT_EQ(call("tl_window_set_font", {decimal(label), longer}).rc, SCRIPT_CALL_OK);
    HWND list = tl_listbox_new(4, 0);
    value("tl_listbox_append", {decimal(list), longer});
    // The long text must end up as one item.
    EXPECT_EQ(tl_listbox_count(list), 1);
    // The record of messages is shared, so earlier ones are dropped to make the count of 1 mean
    // this call.
    shown_messages().clear();
    value("inst_mesg", {longer});
    ASSERT_EQ(shown_messages().size(), 1u);
    // Compares over the length actually shown, so a shortened message passes as long as it is a
    // true beginning of the text.
    EXPECT_EQ(longer.compare(0, shown_messages()[0].text.size(), shown_messages()[0].text), 0);
    value("tl_window_set_bitmap", {decimal(label), "0", longer});
}

}  // namespace
}  // namespace functions_test
