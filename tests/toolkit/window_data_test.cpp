// Named window data: case-insensitive names, 0 as absence, records created on demand.
#include <thread>
#include "tests/toolkit/fixture.h"

using namespace tltest;

namespace {

class ToolkitWindowData : public Toolkit {};

void* v(intptr_t n) { return (void*)n; }

TEST_F(ToolkitWindowData, StoresReplacesAndRemovesByName) {
    HWND box = tl_box_new(BOXVERT, 0);
    struct Step {
        const char* name;
        intptr_t value;
        const char* read;
        intptr_t expect;
    } steps[] = {
        {"_tl_alpha", 5, "_TL_ALPHA", 5},   // names ignore letter case
        {"_TL_Alpha", 7, "_tl_alpha", 7},   // storing again replaces in place
        {"_tl_beta", 9, "_tl_beta", 9},
        {"_tl_alpha", 0, "_tl_alpha", 0},   // 0 removes
        {"_tl_gamma", 1, "_tl_beta", 9},    // other names are untouched
    };
    for (const Step& s : steps) {
        tl_window_set_data(box, s.name, v(s.value));
        EXPECT_EQ(tl_window_get_data(box, s.read), v(s.expect)) << s.name << " then " << s.read;
    }
    tl_window_set_data(box, nullptr, nullptr);  // everything goes
    EXPECT_EQ(tl_window_get_data(box, "_tl_beta"), nullptr);
    EXPECT_EQ(tl_window_get_data(box, "_tl_gamma"), nullptr);
    EXPECT_NE(tl::box_of(box), nullptr) << "the box keeps its record";
}

TEST_F(ToolkitWindowData, NewNamesAreAppendedInOrder) {
    HWND box = tl_plainframe_new(0);
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) tl_window_set_data(box, names[i], v(i + 1));
    tl_window_set_data(box, "B", v(20));
    std::vector<std::string> order;
    for (tl::DataEntry* e = tl::record_of(box)->root; e; e = e->next) order.push_back(e->name);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(tl_window_get_data(box, "b"), v(20));
}

TEST_F(ToolkitWindowData, PlainWindowGetsARecordOnlyWhenANameIsStored) {
    HWND plain = WinCreateWindow(HWND_OBJECT, WC_FRAME, "x", 0, 0, 0, 10, 10, 0, HWND_TOP, 0, nullptr, nullptr);
    ASSERT_NE(plain, 0u);
    tl_window_set_data(plain, nullptr, nullptr);
    EXPECT_EQ(tl::record_of(plain), nullptr) << "removing all data creates no record";
    EXPECT_EQ(tl_window_get_data(plain, "_tl_x"), nullptr);
    tl_window_set_data(plain, "_tl_x", v(3));
    ASSERT_NE(tl::plain_of(plain), nullptr);
    EXPECT_EQ(tl_window_get_data(plain, "_tl_x"), v(3));
    // Clean-up frees the record and puts nothing back in its place.
    tl::window_cleanup(plain);
    EXPECT_EQ(tl::record_of(plain), nullptr);
}

// Word 0 is the application's: a pointer is a record only while the toolkit's record lives,
// also after the record was looked up (and remembered) on this thread and on another.
TEST_F(ToolkitWindowData, AFreedRecordIsNoRecordWhereverItsAddressTurnsUp) {
    HWND a = WinCreateWindow(HWND_OBJECT, WC_FRAME, "a", 0, 0, 0, 10, 10, 0, HWND_TOP, 0, nullptr, nullptr);
    HWND b = WinCreateWindow(HWND_OBJECT, WC_FRAME, "b", 0, 0, 0, 10, 10, 0, HWND_TOP, 0, nullptr, nullptr);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    tl_window_set_data(a, "_tl_x", v(3));
    tl::TlRecord* rec = tl::record_of(a);
    ASSERT_NE(rec, nullptr);
    std::thread other([a, rec] { EXPECT_EQ(tl::record_of(a), rec); });
    other.join();
    // The application keeps the old address in another window's word 0.
    ASSERT_TRUE(WinSetWindowPtr(b, QWL_USER, rec));
    EXPECT_EQ(tl::record_of(b), rec) << "the same live record, whichever window names it";
    tl::window_cleanup(a);
    EXPECT_EQ(tl::record_of(b), nullptr);
    EXPECT_EQ(tl_window_get_data(b, "_tl_x"), nullptr);
    std::thread again([b] { EXPECT_EQ(tl::record_of(b), nullptr); });
    again.join();
    WinSetWindowPtr(b, QWL_USER, nullptr);
}

TEST_F(ToolkitWindowData, BadHandlesAndNamesAreHarmless) {
    tl_window_set_data(0, "_tl_x", v(1));
    tl_window_set_data(0x1234, "_tl_x", v(1));
    EXPECT_EQ(tl_window_get_data(0, "_tl_x"), nullptr);
    EXPECT_EQ(tl_window_get_data(0x1234, "_tl_x"), nullptr);
    HWND box = tl_box_new(BOXVERT, 0);
    tl_window_set_data(box, nullptr, v(5));
    EXPECT_EQ(tl_window_get_data(box, nullptr), nullptr);
    tl_window_destroy(box);
    tl_window_set_data(box, "_tl_x", v(1));  // a destroyed window takes nothing
    EXPECT_EQ(tl_window_get_data(box, "_tl_x"), nullptr);
}

TEST_F(ToolkitWindowData, ClickDefaultOnlyOnPlainRecords) {
    HWND entry = tl_entryfield_new("", 0);
    HWND button = tl_button_new("Go", 0);
    EXPECT_NE(tl_window_click_default(entry, button), nullptr);
    EXPECT_EQ(tl::plain_of(entry)->clickdefault, button);
    EXPECT_EQ(tl_window_click_default(button, entry), nullptr) << "a button record has no such field";
    EXPECT_EQ(tl_window_click_default(0, button), nullptr);
}

}  // namespace
