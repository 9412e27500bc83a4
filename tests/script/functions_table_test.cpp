// The one table that registration and dispatch share, and the conversions every function uses.
#include "script/script_args.h"
#include "script/script_function.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// The order is checked as well as the names: moving an entry in the table fails here even when
// nothing has been added or removed.
TEST(FunctionTable, HoldsTheSixtyThreeNamesInRegistrationOrder) {
    const char* expected[] = {
        "tl_box_pack_start", "tl_box_pack_end", "tl_box_new", "tl_groupbox_new", "tl_window_hide",
        "tl_window_show", "tl_window_destroy", "tl_window_set_font", "tl_window_set_color", "tl_window_new",
        "tl_bitmap_new", "tl_container_new", "tl_text_new", "tl_mle_new", "tl_entryfield_new",
        "tl_entryfield_password_new", "tl_combobox_new", "tl_button_new", "tl_spinbutton_new", "tl_percent_new",
        "tl_checkbox_new", "tl_radiobutton_new", "tl_listbox_new", "tl_listbox_append", "tl_listbox_select",
        "tl_listbox_selected", "tl_window_set_pos", "tl_window_set_size", "tl_window_set_pos_size",
        "tl_window_set_style", "tl_window_set_icon", "tl_window_set_bitmap", "tl_window_set_text",
        "tl_window_enable", "tl_window_disable", "tl_checkbox_get", "tl_checkbox_set", "tl_screen_width",
        "tl_screen_height", "tl_yesno", "inst_grabfile", "inst_viewfile", "inst_mleview", "inst_setdircontainer",
        "inst_setwindow", "inst_setbutton", "inst_setslider", "inst_start", "inst_packages", "inst_updateentry",
        "inst_savevar", "inst_removevar", "inst_findvar", "inst_mesg", "inst_querycheck", "inst_setdir",
        "inst_querytext", "inst_bitor", "inst_reboot", "inst_exit", "inst_save_pos", "inst_restore_pos",
        "inst_chdir",
    };
    // This stops the test on a mismatch, because the loop below indexes expected by the table's
    // own count and a longer table would read past its end.
    ASSERT_EQ(script_function_count, std::size(expected));
    for (std::size_t i = 0; i < script_function_count; ++i)
        EXPECT_STREQ(script_functions[i].name, expected[i]) << "entry " << i + 1;
}

TEST(FunctionTable, EveryBuiltFunctionHasItsOwnEntryPoint) {
    // insert().second is false for a pointer already in the set, so two names sharing one function
    // fail with the second name shown.
    std::set<ScriptFunction> seen;
    for (std::size_t i = 0; i < script_function_count; ++i) {
        // Entries without a function all hold null and would count as duplicates of each other, so
        // they are skipped.
        if (!script_functions[i].function) continue;
        EXPECT_TRUE(seen.insert(script_functions[i].function).second) << script_functions[i].name;
    }
}

struct NumberCase {
    const char* text;
    // The length decides where the number ends, not the terminator: "1234" with length 2 reads as
    // 12.
    std::size_t length;  // as the interpreter gives it
    ULONG expected;
};

// Leading blanks and one sign are accepted and reading stops at the first other character, so
// "12abc" gives 12 and "abc" gives 0. Values are kept modulo 2^32: 4294967297 - 4294967296 leaves
// 1, and -1 becomes 4294967295.
TEST(ScriptNumbers, DecimalTextWrapsIntoThirtyTwoBits) {
    const NumberCase cases[] = {
        {"5", 1, 5u},
        {"  \t42", 5, 42u},
        {"+7", 2, 7u},
        {"-1", 2, 0xFFFFFFFFu},
        {"-2147483648", 11, 0x80000000u},
        {"2147483649", 10, 0x80000001u},       // a handle with its top bit set
        {"4294967295", 10, 0xFFFFFFFFu},
        {"4294967296", 10, 0u},                 // wraps, does not saturate
        {"4294967297", 10, 1u},
        {"12abc", 5, 12u},
        {"abc", 3, 0u},
        {"", 0, 0u},
        {"-", 1, 0u},
        {" - 5", 4, 0u},
        {"1234", 2, 12u},                       // only the interpreter's length counts
        {"0x10", 4, 0u},
        {"99999999999999999999", 20, 1661992959u},    // 10^20 mod 2^32
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(script_number(ScriptArg{c.text, c.length}), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(script_number(ScriptArg{nullptr, 0}), 0u) << "an omitted argument";
}

TEST(ScriptNumbers, TextsAndResults) {
    EXPECT_STREQ(script_text(ScriptArg{nullptr, 0}), "");
    // A null text has length 0 whatever length comes with it; the pointer alone marks an omitted
    // argument.
    EXPECT_EQ(script_length(ScriptArg{nullptr, 7}), 0u);
    ScriptResult r;
    // Results with the top bit set must come out as positive decimals, or a handle would not
    // survive the trip through a script.
    EXPECT_EQ(script_result_unsigned(&r, 0x80000001u), SCRIPT_CALL_OK);
    EXPECT_EQ(r.text, "2147483649");
    script_result_signed(&r, -1);
    EXPECT_EQ(r.text, "-1");
    script_result_no_value(&r);
    EXPECT_EQ(r.kind, SCRIPT_RESULT_NO_VALUE);
    // r is reused from the call before, so an empty result has to set the kind back to text as
    // well as leave the text empty.
    script_result_empty(&r);
    EXPECT_EQ(r.kind, SCRIPT_RESULT_TEXT);
    EXPECT_EQ(r.text, "");
}

}  // namespace
