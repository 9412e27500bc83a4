// Menus: the two id counters, item state on the hidden data window, clean-up, dispatch.
#include "tests/toolkit/fixture.h"

using namespace tltest;

namespace {

// Appends items to real menus and checks their ids, state and handlers from two sides: the values
// the toolkit records on its hidden window, and the attributes the menu control reports. An item
// has no window of its own, so its id is cast to a window handle for connecting signals and
// changing state. Commands are handed straight to tl::dispatch, and the shared counter hits, reset
// before each one, tells whether a handler ran.
class ToolkitMenus : public Toolkit {};

int hits = 0;
int on_item(HWND, void*) { return ++hits; }

std::string key(const char* p, int id) { return std::string(p) + std::to_string(id); }
// Records are named by a prefix and the decimal id, as in "_tl_id30001", whose value is the menu
// holding the item. An id that has been forgotten reads as 0.
long hidden(const char* p, int id) { return (long)(intptr_t)tl_window_get_data(tl_hidden_window(), key(p, id).c_str()); }

USHORT attrs(HWND menu, int id) {
    // TRUE makes the query look into submenus too. Only the two bits asked for come back, so 0
    // means unchecked and enabled.
    return SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT((USHORT)id, TRUE), MPFROMSHORT(MIA_CHECKED | MIA_DISABLED)));
}

TEST_F(ToolkitMenus, IdsFromBothCounters) {
    HWND menu = tl_menu_new(0);
    // The order of the rows matters, as they share one menu and the counters move on: "One" and
    // "Two" use up 30001 and 30002, so "Three" gets 30003 in place of its 30500.
    struct { const char* title; LONG id; int check; LONG expect; } cases[] = {
        {"One", 0, 0, 30001}, {"Two", 0, 0, 30002}, {"Three", 30500, 0, 30003},  // 30000 up is renumbered
        {"Auto", -1, 0, 61001}, {"Kept", 123, 0, 123}, {"High", 60904, -1, 60904},
        {"", 0, 0, 0}, {nullptr, 5, 0, 5},  // separators keep the id given
    };
    for (auto& c : cases) EXPECT_EQ(tl_menu_append_item(menu, c.title, c.id, 0, 1, c.check, 0), c.expect) << (c.title ? c.title : "null");
    EXPECT_EQ(hidden("_tl_id", 30001), (long)menu);
    EXPECT_EQ(hidden("_tl_checkable", 60904), 0) << "checkable -1 keeps the id and becomes 0";
    EXPECT_EQ(tl_menu_append_item(0, "x", 0, 0, 1, 0, 0), 0);
}

TEST_F(ToolkitMenus, FreeIdsSkipThoseOfConnectedHandlers) {
    // No item has this id yet, only a handler. A new item given 30001 would run that handler when
    // chosen, so the counter has to step over it.
    tl_signal_connect((HWND)30001, "clicked", TL_SIGNAL_FUNC(on_item), nullptr);
    HWND menu = tl_menu_new(0);
    EXPECT_EQ(tl_menu_append_item(menu, "A", 0, 0, 1, 0, 0), 30002);
}

TEST_F(ToolkitMenus, StateFlagsKeepWhatTheyDoNotName) {
    HWND menu = tl_menu_new(0);
    LONG id = tl_menu_append_item(menu, "Item", 200, TL_MIS_DISABLED, 1, 1, 0);
    EXPECT_EQ(hidden("_tl_isdisabled", id), 1);
    // Only the check is named here, so the disabled state from the item's creation must survive.
    tl_menu_item_set_state(menu, (ULONG)id, TL_MIS_CHECKED);
    EXPECT_EQ(attrs(menu, id), MIA_CHECKED | MIA_DISABLED);
    EXPECT_EQ(tl_window_enable((HWND)id), 1);
    EXPECT_EQ(attrs(menu, id), MIA_CHECKED);
    EXPECT_EQ(tl_window_set_style((HWND)id, TL_MIS_UNCHECKED | TL_MIS_DISABLED, TL_MIS_UNCHECKED), 1);
    EXPECT_EQ(attrs(menu, id), 0) << "the mask lets only the uncheck through";
    EXPECT_EQ(tl_window_disable((HWND)id), 1);
    EXPECT_EQ(attrs(menu, id), MIA_DISABLED);
    EXPECT_EQ(tl_window_disable((HWND)4321), 0) << "no menu is recorded for that id";
    EXPECT_EQ(tl_window_set_style((HWND)4321, 1, 1), 0);
}

TEST_F(ToolkitMenus, CleanUpForgetsOnlyAutomaticIds) {
    HWND menu = tl_menu_new(0);
    HWND sub = tl_menu_new(0);
    LONG kept = tl_menu_append_item(menu, "Kept", 100, 0, 1, 0, 0);
    LONG free_id = tl_menu_append_item(menu, "Free", 0, 0, 1, 0, 0);
    LONG auto_id = tl_menu_append_item(sub, "Auto", -1, 0, 1, 0, 0);
    // This links sub to menu and records the owner. The clean-up below is called for menu alone
    // and reaches "Auto" through this link.
    tl_menu_append_item(menu, "Sub", 0, 0, 1, 0, sub);
    EXPECT_EQ(tl_window_get_data(sub, "_tl_owner"), (void*)(uintptr_t)menu);
    tl_signal_connect((HWND)free_id, "clicked", TL_SIGNAL_FUNC(on_item), nullptr);
    tl::menu_cleanup(menu);
    EXPECT_EQ(hidden("_tl_id", kept), (long)menu);
    EXPECT_EQ(hidden("_tl_id", free_id), 0);
    EXPECT_EQ(hidden("_tl_id", auto_id), 0) << "submenus are cleaned too";
    HWND f = window();
    hits = 0;
    tl::dispatch(client(f), WM_COMMAND, MPFROMSHORT((USHORT)free_id), 0);
    EXPECT_EQ(hits, 0) << "the menu's clicked handlers are gone";
}

TEST_F(ToolkitMenus, SubmenuItemsOfAMenuBarRunAtTheirFrameOnly) {
    HWND f = window(), other = window();
    HWND bar = tl_menubar_new(f);
    ASSERT_NE(bar, 0u);
    EXPECT_EQ(WinWindowFromID(f, FID_MENU), bar);
    HWND sub = tl_menu_new(0);
    LONG item = tl_menu_append_item(sub, "Open", 150, 0, 1, 0, 0);
    // The submenu joins the bar only now, after "Open" was added to it, so the item's frame has to
    // be found through the chain of menus and not from the append call.
    LONG top = tl_menu_append_item(bar, "File", 151, 0, 1, 0, sub);
    tl_signal_connect((HWND)item, "clicked", TL_SIGNAL_FUNC(on_item), nullptr);
    tl_signal_connect((HWND)top, "clicked", TL_SIGNAL_FUNC(on_item), nullptr);
    struct { HWND at; USHORT id; int hits; } cases[] = {
        {client(f), (USHORT)item, 1}, {client(other), (USHORT)item, 0},  // a submenu of f's bar
        {client(other), (USHORT)top, 1},                               // the bar itself: anywhere
    };
    for (auto& c : cases) {
        hits = 0;
        tl::dispatch(c.at, WM_COMMAND, MPFROMSHORT(c.id), 0);
        EXPECT_EQ(hits, c.hits) << c.id;
    }
    tl_window_destroy(f);
    EXPECT_EQ(hidden("_tl_id", item), (long)sub) << "ids below 30000 stay recorded";
}

}  // namespace
