// Trees: the tree view set-up, items with title, icon, parent and data, their order,
// expansion, selection and removal at every level, and the icons rows and items show.
#include <filesystem>
#include <string>
#include <vector>
#include "tests/toolkit/fixture.h"
#include "tests/support/test_support.h"

using namespace tltest;

namespace {

// Walks the records in item order. `r` is the record the search starts from and stays null for
// CMA_FIRST. A null answer means there is no further record, which is what ends the loop in
// titles_under.
RECORDCORE* query(HWND tree, RECORDCORE* r, USHORT how) {
    return static_cast<RECORDCORE*>(PVOIDFROMMR(WinSendMsg(tree, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(how, CMA_ITEMORDER))));
}

// Titles of the children of `parent` (the top level for null), in order.
std::vector<std::string> titles_under(HWND tree, void* parent) {
    std::vector<std::string> out;
    // CMA_FIRST finds the first top-level record and CMA_FIRSTCHILD the first one below `parent`.
    // CMA_NEXT then stays among siblings: with "OS2" below "Drive C:", the top level still counts
    // one title.
    RECORDCORE* r = parent ? query(tree, static_cast<RECORDCORE*>(parent), CMA_FIRSTCHILD) : query(tree, nullptr, CMA_FIRST);
    // A std::string cannot be built from a null pointer, so an untitled item is listed as "(null)"
    // and still counts.
    for (; r; r = query(tree, r, CMA_NEXT)) out.push_back(r->pszIcon ? r->pszIcon : "(null)");
    return out;
}

// One call of either handler. on_select fills all four fields, while on_expand leaves title and
// data empty. The title is a copy, so it can be compared after the handler has returned.
struct Event {
    std::string what;
    void* item;
    std::string title;
    void* data;
};
// The handlers are plain functions without access to the fixture, so they share this list. Tests
// also clear it midway to count from zero again.
std::vector<Event> events;
// A null title is stored as an empty string, so the list does not tell an untitled item from one
// with an empty title.
int on_select(HWND, void* item, char* title, void*, void* itemdata) {
    events.push_back({"select", item, title ? title : "", itemdata});
    return 0;
}
int on_expand(HWND, void* item, void*) {
    events.push_back({"expand", item, "", nullptr});
    return 0;
}

class Trees : public Toolkit {
protected:
    void SetUp() override {
        Toolkit::SetUp();
        // The list outlives a single test, so entries from an earlier one would spoil the counts.
        events.clear();
        frame = window(300, 300);
        tree = tl_tree_new(0);
        tl_box_pack_start(frame, tree, 1, 1, 1, 1, 0);
        tl_window_show(frame);
        size_client(frame, 300, 300);
    }
    // Presses the keys one after another in the focused tree. Lists that begin with "Home" do not
    // depend on where the cursor stood; keys({"-"}) does, and acts on the item reached before.
    void keys(std::initializer_list<const char*> names) {
        click(tree);
        // Focus arrives through messages, so the queue has to run before the first key is pressed,
        // or the key could go to another window.
        EXPECT_TRUE(pump_until([&] { return WinQueryFocus(HWND_DESKTOP) == tree; }));
        for (const char* k : names) {
            press(k);
            // Lets the tree act on this key before the next one, which may depend on the new
            // cursor position or expansion.
            pump(5);
        }
    }
    HWND frame = 0, tree = 0;
};

TEST_F(Trees, NewTreesShowATreeViewWithLines) {
    CNRINFO info{};
    WinSendMsg(tree, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMLONG(sizeof info));
    // Compared as a whole rather than bit by bit, so an additional view attribute fails the test
    // too.
    EXPECT_EQ(info.flWindowAttr, CV_TREE | CA_TREELINE);
    EXPECT_EQ(info.slBitmapOrIcon.cx, 16);
    EXPECT_EQ(info.slBitmapOrIcon.cy, 16);
    EXPECT_EQ(info.cyLineSpacing, 0);
    EXPECT_EQ(info.cxTreeIndent, 16);
    EXPECT_EQ(info.cxTreeLine, 1);
    EXPECT_EQ(tl_window_get_data(tree, "_tl_container"), nullptr);
}

TEST_F(Trees, ItemsKeepInsertionOrderAndInsertAfterPlacesThem) {
    void* a = tl_tree_insert(tree, "a", 0, nullptr, nullptr);
    void* b = tl_tree_insert(tree, "b", 0, nullptr, nullptr);
    // A null predecessor puts the item first at its level. It does not append, as tl_tree_insert
    // does.
    tl_tree_insert_after(tree, nullptr, "first", 0, nullptr, nullptr);
    tl_tree_insert_after(tree, a, "after a", 0, nullptr, nullptr);
    // "a" and "b" were appended, "first" went in front of both, and "after a" was placed between
    // them.
    EXPECT_EQ(titles_under(tree, nullptr), (std::vector<std::string>{"first", "a", "after a", "b"}));
    void* x = tl_tree_insert(tree, "x", 0, b, nullptr);
    tl_tree_insert(tree, "y", 0, b, nullptr);
    // Among the children of b the null predecessor means the same: "w" comes before "x", not at
    // the top of the tree.
    tl_tree_insert_after(tree, nullptr, "w", 0, b, nullptr);
    tl_tree_insert_after(tree, x, "x2", 0, b, nullptr);
    EXPECT_EQ(titles_under(tree, b), (std::vector<std::string>{"w", "x", "x2", "y"}));
    // "after a" became a sibling of a, not a child.
    EXPECT_TRUE(titles_under(tree, a).empty());
}

TEST_F(Trees, ItemsCarryTitleIconParentAndData) {
    std::string title = "Drive C:";
    void* drive = tl_tree_insert(tree, title.c_str(), 0x8042, nullptr, (void*)7);
    void* dir = tl_tree_insert(tree, "OS2", 0x8043, drive, (void*)8);
    ASSERT_TRUE(drive && dir);
    title = "changed";  // the item has its own copy
    EXPECT_STREQ(tl_tree_item_get_title(tree, drive), "Drive C:");
    // The item pointer is the record itself, so the cast works. Both the normal and the small icon
    // get the same handle.
    EXPECT_EQ(static_cast<RECORDCORE*>(drive)->hptrIcon, 0x8042u);
    EXPECT_EQ(static_cast<RECORDCORE*>(drive)->hptrMiniIcon, 0x8042u);
    EXPECT_EQ(tl_tree_item_get_parent(tree, drive), nullptr);
    EXPECT_EQ(tl_tree_item_get_parent(tree, dir), drive);
    EXPECT_EQ(tl_tree_item_get_data(tree, dir), (void*)8);
    tl_tree_item_set_data(tree, dir, (void*)9);
    EXPECT_EQ(tl_tree_item_get_data(tree, dir), (void*)9);
    tl_tree_item_change(tree, dir, "OS2 SYSTEM", 0x8044);
    EXPECT_STREQ(tl_tree_item_get_title(tree, dir), "OS2 SYSTEM");
    EXPECT_EQ(static_cast<RECORDCORE*>(dir)->hptrMiniIcon, 0x8044u);
    // Item 0 is nobody.
    EXPECT_EQ(tl_tree_item_get_title(tree, nullptr), nullptr);
    EXPECT_EQ(tl_tree_item_get_parent(tree, nullptr), nullptr);
    EXPECT_EQ(tl_tree_item_get_data(tree, nullptr), nullptr);
    // These three calls must leave the tree as it was. The count afterwards is 1 because drive is
    // still the sole top-level item and dir lies below it.
    tl_tree_item_change(tree, nullptr, "x", 0);
    tl_tree_item_delete(tree, nullptr);
    tl_tree_item_set_data(tree, nullptr, (void*)1);
    EXPECT_EQ(titles_under(tree, nullptr).size(), 1u);
}

TEST_F(Trees, ExpansionByCallsAndKeysIsReported) {
    void* top = tl_tree_insert(tree, "top", 0, nullptr, nullptr);
    void* kid = tl_tree_insert(tree, "kid", 0, top, nullptr);
    tl_tree_insert(tree, "grandchild", 0, kid, nullptr);
    tl_signal_connect(tree, "tree-expand", TL_SIGNAL_FUNC(on_expand), nullptr);
    // Reads the flag in PM's own record, so the test sees the real state and not what the toolkit
    // reports.
    auto expanded = [](void* item) { return (static_cast<RECORDCORE*>(item)->flRecordAttr & CRA_EXPANDED) != 0; };
    tl_tree_item_expand(tree, top);
    EXPECT_TRUE(expanded(top));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].item, top);
    tl_tree_item_collapse(tree, top);
    EXPECT_FALSE(expanded(top));
    // Drops whatever the collapse may have added, so the two expansions by key are counted alone.
    events.clear();
    // Home goes to top, Right expands it, Down moves to kid and + expands that, hence two events
    // in this order.
    keys({"Home", "Right", "Down", "+"});
    EXPECT_TRUE(expanded(top));
    EXPECT_TRUE(expanded(kid));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].item, top);
    EXPECT_EQ(events[1].item, kid);
    // The cursor is still on kid, so the minus key collapses kid and not top.
    keys({"-"});
    EXPECT_FALSE(expanded(kid));
}

TEST_F(Trees, SelectingAnItemAgainReportsItAgain) {
    void* a = tl_tree_insert(tree, "alpha", 0, nullptr, (void*)1);
    void* b = tl_tree_insert(tree, "beta", 0, nullptr, (void*)2);
    tl_signal_connect(tree, "tree-select", TL_SIGNAL_FUNC(on_select), nullptr);
    // Home reaches alpha and Down beta. The click and Home may report selections of their own, so
    // just the last event is checked.
    keys({"Home", "Down"});
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().item, b);
    EXPECT_EQ(events.back().title, "beta");
    EXPECT_EQ(events.back().data, (void*)2);
    events.clear();
    tl_tree_item_select(tree, a);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].item, a);
    EXPECT_TRUE(static_cast<RECORDCORE*>(a)->flRecordAttr & CRA_SELECTED);
    EXPECT_FALSE(static_cast<RECORDCORE*>(b)->flRecordAttr & CRA_SELECTED);
    // The memory of the last selection is forgotten, so the same item is reported again.
    tl_tree_item_select(tree, a);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].item, a);
}

// Builds a chain `depth` levels deep under each of `tops` top-level items, with a sibling
// at every level, and answers the deepest item of the last chain.
void* deep_tree(HWND tree, int tops, int depth, const std::string& title) {
    void* item = nullptr;
    for (int t = 0; t < tops; ++t) {
        item = tl_tree_insert(tree, title.c_str(), 0, nullptr, nullptr);
        // Starts at 1 because the top-level item is already the first level.
        for (int level = 1; level < depth; ++level) {
            tl_tree_insert(tree, "sibling", 0, item, nullptr);
            item = tl_tree_insert(tree, title.c_str(), 0, item, nullptr);
        }
    }
    return item;
}

TEST_F(Trees, ClearingAndDeletingFreeTheTitlesOfEveryLevel) {
    // Under the leak checker a title left behind at any level fails the test.
    void* deepest = deep_tree(tree, 3, 50, "level");
    // Counts the deepest item itself; the walk up then adds its 49 ancestors.
    int depth = 1;
    for (void* p = tl_tree_item_get_parent(tree, deepest); p; p = tl_tree_item_get_parent(tree, p)) ++depth;
    EXPECT_EQ(depth, 50);
    tl_tree_item_expand(tree, nullptr);
    tl_window_redraw(frame);
    pump();
    void* first_top = query(tree, nullptr, CMA_FIRST);
    // The first item takes its 98 descendants with it, and the two other top-level items remain.
    tl_tree_item_delete(tree, first_top);
    EXPECT_EQ(titles_under(tree, nullptr).size(), 2u);
    tl_tree_clear(tree);
    EXPECT_TRUE(titles_under(tree, nullptr).empty());
    // A tree destroyed with items in it frees them too.
    deep_tree(tree, 2, 50, "again");
}

TEST_F(Trees, LongAndMissingTitles) {
    std::string huge(10000, 'T');
    void* big = tl_tree_insert(tree, huge.c_str(), 0, nullptr, nullptr);
    // A missing title is kept as null and does not turn into an empty string.
    void* none = tl_tree_insert(tree, nullptr, 0, big, nullptr);
    ASSERT_TRUE(big && none);
    EXPECT_EQ(std::string(tl_tree_item_get_title(tree, big)), huge);
    EXPECT_EQ(tl_tree_item_get_title(tree, none), nullptr);
    tl_tree_item_change(tree, big, nullptr, 0);
    EXPECT_EQ(tl_tree_item_get_title(tree, big), nullptr);
    tl_tree_item_change(tree, none, huge.c_str(), 0);
    // The child has to be visible, or Down would have no second item to move to.
    tl_tree_item_expand(tree, big);
    tl_window_redraw(frame);
    pump();
    tl_signal_connect(tree, "tree-select", TL_SIGNAL_FUNC(on_select), nullptr);
    keys({"Home", "Down"});
    ASSERT_FALSE(events.empty());
    // The handler gets all 10000 characters, so the title may not pass through a shorter buffer on
    // its way.
    EXPECT_EQ(events.back().title, huge);
}

class Icons : public Toolkit {
protected:
    trellis_test::TestDrives drives;
};

TEST_F(Icons, LoadFromResourcesFilesAndData) {
    HPOINTER folder = tl_icon_load(0, 3810);
    EXPECT_NE(folder, 0u);
    tl_icon_free(folder);
    // The text is no icon, yet loading it is expected to succeed here, so the test covers finding
    // and reading the file, not the picture format.
    trellis_test::write_file(drives.host('C') / "APP.ICO", "not really an icon");
    // "C:\APP" loads because the .ICO extension is added when the name lacks one. A missing file,
    // a bare root and an empty name all answer 0.
    struct {
        const char* name;
        bool loads;
    } cases[] = {{"C:\\APP.ICO", true}, {"C:\\APP", true}, {"C:\\MISSING", false}, {"C:\\", false}, {"", false}};
    for (auto& c : cases) {
        HPOINTER icon = tl_icon_load_from_file(c.name);
        EXPECT_EQ(icon != 0, c.loads) << c.name;
        if (icon) tl_icon_free(icon);
    }
    EXPECT_EQ(tl_icon_load_from_file(nullptr), 0u);
    std::string bytes = "icon bytes";
    HPOINTER icon = tl_icon_load_from_data(bytes.data(), (int)bytes.size());
    EXPECT_NE(icon, 0u);
    tl_icon_free(icon);
    // Null data with a length and good data with length 0 are both refused.
    EXPECT_EQ(tl_icon_load_from_data(nullptr, 5), 0u);
    EXPECT_EQ(tl_icon_load_from_data(bytes.data(), 0), 0u);
    // The temporary file is gone again.
    for (auto& e : std::filesystem::directory_iterator(drives.host('C')))
        EXPECT_EQ(e.path().filename().string().rfind("TLICON", 0), std::string::npos) << e.path();
}

}  // namespace
