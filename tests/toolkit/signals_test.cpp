// The handler list and the dispatcher's rules, on real windows.
#include <vector>
#include "tests/toolkit/fixture.h"
#include "toolkit/core/signal_list.h"

using namespace tltest;

namespace {

// Handlers with the toolkit's different signatures all write what they received into one list, and
// the tests compare that list with the message they sent. Most messages go straight into
// tl::dispatch, which answers -1 when no handler ran, so the result and the list together show
// both whether and how a handler was called. Later fixtures build on the first: one adds a frame
// with a box that receives control notifications, the next adds tree and container records. Each
// set-up clears its lists, and tests that loop over cases clear them again before each case.
struct Call {
    std::string what;
    HWND window;
    // Their meaning depends on the handler: position and button for the mouse, character, key and
    // state for a key, width and height for an expose or a configure.
    long a, b, c;
    void* data;
};
// The handlers are plain functions without a place for test state, so the list is shared by all
// tests in this file.
std::vector<Call> calls;

int on_clicked(HWND w, void* d) { calls.push_back({"clicked", w, 0, 0, 0, d}); return 1; }
int on_other(HWND w, void* d) { calls.push_back({"other", w, 0, 0, 0, d}); return 1; }
int on_delete(HWND w, void* d) { calls.push_back({"delete", w, 0, 0, 0, d}); return 1; }
int on_configure(HWND w, int x, int y, void* d) { calls.push_back({"configure", w, x, y, 0, d}); return 1; }
// The character goes through unsigned char so that codes above 127 do not turn negative where char
// is signed.
int on_key(HWND w, char ch, int vk, int state, void* d) { calls.push_back({"key", w, (unsigned char)ch, vk, state, d}); return 1; }
int on_mouse(HWND w, int x, int y, int b, void* d) { calls.push_back({"mouse", w, x, y, b, d}); return 1; }
// The two expose handlers answer 5 and 6, so a test can tell whose result comes back.
int on_expose1(HWND w, TL_EXPOSE* r, void* d) { calls.push_back({"expose1", w, r->width, r->height, 0, d}); return 5; }
int on_expose2(HWND w, TL_EXPOSE* r, void* d) { calls.push_back({"expose2", w, r->width, r->height, 0, d}); return 6; }

class ToolkitSignals : public Toolkit {
protected:
    void SetUp() override {
        Toolkit::SetUp();
        calls.clear();
    }
    // Counts under the list's own lock. A record matches by window or by id, because a handler for
    // a menu item is stored under a number; one that matches both ways still counts once.
    static int records_for(HWND w) {
        tl::SignalList& l = tl::signal_list();
        std::lock_guard<std::recursive_mutex> lock(l.mutex);
        int n = 0;
        for (tl::SignalHandler* h = l.root; h; h = h->next) n += h->window == w || h->id == w;
        return n;
    }
};

// Signal names are compared without regard to case. The same window, signal and function make the
// same record, so the second call only changes the data from 1 to 2, while another function adds a
// record behind it that does not run here.
TEST_F(ToolkitSignals, FirstConnectedHandlerRunsAndReconnectingReplacesData) {
    HWND frame = window();
    tl_signal_connect(frame, "delete_event", TL_SIGNAL_FUNC(on_delete), (void*)1);
    tl_signal_connect(frame, "DELETE_EVENT", TL_SIGNAL_FUNC(on_delete), (void*)2);  // same record
    tl_signal_connect(frame, "delete_event", TL_SIGNAL_FUNC(on_other), (void*)3);   // second record
    EXPECT_EQ(records_for(frame), 2);
    // A delete handler's own answer never reaches the caller: the result is 0.
    EXPECT_EQ(tl::dispatch(client(frame), WM_CLOSE, 0, 0), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "delete");
    EXPECT_EQ(calls[0].window, frame) << "handlers on a frame see its client's events as the frame's";
    EXPECT_EQ(calls[0].data, (void*)2);
}

// Each call has one thing wrong: an unknown name, no name, no function, no window. The frame must
// end up without records, and a close then finds no handler and gives -1.
TEST_F(ToolkitSignals, ConnectRefusesBadArguments) {
    HWND frame = window();
    tl_signal_connect(frame, "no-such-signal", TL_SIGNAL_FUNC(on_other), nullptr);
    tl_signal_connect(frame, nullptr, TL_SIGNAL_FUNC(on_other), nullptr);
    tl_signal_connect(frame, "clicked", nullptr, nullptr);
    tl_signal_connect(0, "clicked", TL_SIGNAL_FUNC(on_other), nullptr);
    EXPECT_EQ(records_for(frame), 0);
    EXPECT_EQ(tl::dispatch(client(frame), WM_CLOSE, 0, 0), -1);
}

// The counts go 3, 3, 2, 1, 0. An unknown name removes nothing. The data value 1 was given to two
// handlers, but set-focus is already gone when the removal by data runs, so that takes away just
// one.
TEST_F(ToolkitSignals, DisconnectByNameDataAndWindow) {
    HWND frame = window();
    tl_signal_connect(frame, "delete_event", TL_SIGNAL_FUNC(on_delete), (void*)1);
    tl_signal_connect(frame, "set-focus", TL_SIGNAL_FUNC(on_other), (void*)1);
    tl_signal_connect(frame, "configure_event", TL_SIGNAL_FUNC(on_configure), (void*)2);
    tl_signal_disconnect_by_name(frame, "bogus");
    EXPECT_EQ(records_for(frame), 3);
    tl_signal_disconnect_by_name(frame, "set-focus");
    EXPECT_EQ(records_for(frame), 2);
    tl_signal_disconnect_by_data(frame, (void*)1);
    EXPECT_EQ(records_for(frame), 1);
    tl_signal_disconnect_by_window(frame);
    EXPECT_EQ(records_for(frame), 0);
}

TEST_F(ToolkitSignals, ConfigureNeedsBothSizes) {
    HWND frame = window();
    tl_signal_connect(frame, "configure_event", TL_SIGNAL_FUNC(on_configure), nullptr);
    struct { USHORT w, h; bool runs; } cases[] = {{0, 10, false}, {10, 0, false}, {30, 20, true}};
    for (auto& c : cases) {
        calls.clear();
        // The new width and height travel in the second parameter, width in the low half.
        int r = tl::dispatch(client(frame), WM_SIZE, 0, MPFROM2SHORT(c.w, c.h));
        EXPECT_EQ(r, c.runs ? 1 : -1) << c.w << "x" << c.h;
        if (c.runs) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].a, c.w);
            EXPECT_EQ(calls[0].b, c.h);
        }
    }
}

TEST_F(ToolkitSignals, KeysAreTranslated) {
    HWND frame = window();
    // The handler is connected to the frame but the keys are sent to this field, as happens when
    // the field has the focus.
    HWND entry = tl_entryfield_new("", 0);
    tl_box_pack_start(frame, entry, 100, 30, 0, 0, 0);
    tl_signal_connect(frame, "key_press_event", TL_SIGNAL_FUNC(on_key), nullptr);
    // Flags, character and key as PM sends them, then what the handler must see. A plain character
    // gets a key code of its own value plus 128, so 'a' arrives as 97 and 225, while a virtual key
    // keeps its code. The state holds only the modifier bits, without KC_CHAR or KC_VIRTUALKEY. A
    // key going up runs nothing.
    struct {
        USHORT flags, ch, vk;
        bool runs;
        long ech, evk, estate;
    } cases[] = {
        {KC_CHAR, 'a', 0, true, 'a', 'a' + 128, 0},
        {KC_CHAR | KC_SHIFT, 'A', 0, true, 'A', 'A' + 128, KC_SHIFT},
        {KC_VIRTUALKEY, 0, VK_LEFT, true, 0, VK_LEFT, 0},
        {KC_CHAR | KC_VIRTUALKEY | KC_CTRL | KC_ALT, 13, VK_NEWLINE, true, 13, VK_NEWLINE, KC_CTRL | KC_ALT},
        {KC_CHAR | KC_KEYUP, 'a', 0, false, 0, 0, 0},
    };
    for (auto& c : cases) {
        calls.clear();
        // The entry field's top-level frame is `frame`: its keys reach the frame's handler.
        int r = tl::dispatch(entry, WM_CHAR, MPFROMSHORT(c.flags), MPFROM2SHORT(c.ch, c.vk));
        ASSERT_EQ(r, c.runs ? 1 : -1) << c.flags;
        if (!c.runs) continue;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].a, c.ech);
        EXPECT_EQ(calls[0].b, c.evk);
        EXPECT_EQ(calls[0].c, c.estate);
    }
}

TEST_F(ToolkitSignals, MouseButtonsAndTopLeftCoordinates) {
    HWND frame = window(200, 100);
    HWND c = client(frame);
    tl_signal_connect(c, "button_press_event", TL_SIGNAL_FUNC(on_mouse), nullptr);
    tl_signal_connect(c, "button_release_event", TL_SIGNAL_FUNC(on_mouse), nullptr);
    // Press and release share one handler, so the button number has to come from the message.
    struct { ULONG msg; long button; } cases[] = {
        {WM_BUTTON1DOWN, 1}, {WM_BUTTON2DOWN, 2}, {WM_BUTTON3DOWN, 3}, {WM_BUTTON1UP, 1}, {WM_BUTTON3UP, 3}};
    for (auto& k : cases) {
        calls.clear();
        // PM counts y from the bottom, so a point 30 up in a client 100 high is reported as 70
        // from the top.
        ASSERT_EQ(tl::dispatch(c, k.msg, MPFROM2SHORT(15, 30), 0), 1);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].a, 15);
        EXPECT_EQ(calls[0].b, 100 - 30) << "y counts from the top";
        EXPECT_EQ(calls[0].c, k.button);
    }
}

// Expose differs from the other signals: dispatch does not stop at the first handler that answers,
// because several may each draw a part of the window.
TEST_F(ToolkitSignals, EveryExposeHandlerRunsInOrder) {
    HWND frame = window(200, 100);
    HWND c = client(frame);
    tl_signal_connect(c, "expose_event", TL_SIGNAL_FUNC(on_expose1), nullptr);
    tl_signal_connect(c, "expose_event", TL_SIGNAL_FUNC(on_expose2), nullptr);
    // Marks the whole client as needing paint, so the paint message has an area to report.
    WinInvalidateRect(c, nullptr, FALSE);
    EXPECT_EQ(tl::dispatch(c, WM_PAINT, 0, 0), 6) << "the last handler's result";
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].what, "expose1");
    EXPECT_EQ(calls[1].what, "expose2");
}

TEST_F(ToolkitSignals, MenuItemIdsTakeOverTheirHandlers) {
    // This is a menu item's number and not a window; the handler list accepts it in the place of a
    // handle.
    const HWND id = 1234;
    tl_signal_connect(id, "set-focus", TL_SIGNAL_FUNC(on_other), nullptr);
    tl_signal_connect(id, "clicked", TL_SIGNAL_FUNC(on_clicked), (void*)7);
    EXPECT_EQ(records_for(id), 1) << "connecting clicked to an id removes its earlier handlers";
    HWND frame = window();
    // A command message carries the item's number in its first parameter. It is sent to the
    // frame's client, yet the handler is found by the number and receives that number as its
    // window.
    EXPECT_EQ(tl::dispatch(client(frame), WM_COMMAND, MPFROMSHORT(1234), 0), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].window, id);
    EXPECT_EQ(calls[0].data, (void*)7);
    calls.clear();
    // A neighbouring number must not match, and the frame has no handler of its own.
    EXPECT_EQ(tl::dispatch(client(frame), WM_COMMAND, MPFROMSHORT(1235), 0), -1);
    EXPECT_TRUE(calls.empty());
}

// The second parameter tells losing (0) from gaining (1) the focus.
TEST_F(ToolkitSignals, SetFocusOnlyWhenGained) {
    HWND frame = window();
    tl_signal_connect(frame, "set-focus", TL_SIGNAL_FUNC(on_other), nullptr);
    EXPECT_EQ(tl::dispatch(client(frame), WM_SETFOCUS, 0, 0), -1);
    EXPECT_EQ(tl::dispatch(client(frame), WM_SETFOCUS, 0, 1), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].window, frame);
}

}  // namespace

namespace {

// Holds the window and the new value for each report, apart from the list of calls above.
std::vector<std::pair<HWND, int>> values;
int on_value(HWND w, int v, void*) {
    values.push_back({w, v});
    return 0;
}

class ToolkitControlSignals : public ToolkitSignals {
protected:
    // The base set-up comes first because it starts the toolkit that the windows here need. The
    // box fills the frame, and as the parent of the controls it is the window that gets their
    // notifications.
    void SetUp() override {
        ToolkitSignals::SetUp();
        values.clear();
        frame = window(300, 200);
        box = tl_box_new(BOXVERT, 0);
        tl_box_pack_start(frame, box, 0, 0, 1, 1, 0);
    }
    HWND frame = 0, box = 0;
};

// Each code is sent twice with the slider at 3. The repeat of each is dropped, but the first
// change is reported although tracking has already reported the same 3, which makes two reports
// out of four messages.
TEST_F(ToolkitControlSignals, SliderReportsEachValueOncePerRule) {
    HWND slider = tl_slider_new(0, 10, 0);
    tl_box_pack_start(box, slider, 200, 40, 0, 0, 0);
    tl_window_redraw(frame);
    tl_signal_connect(slider, "value_changed", TL_SIGNAL_FUNC(on_value), nullptr);
    // Control notifications name the control by its id, so it is read back from the window.
    USHORT id = WinQueryWindowUShort(slider, QWS_ID);
    tl_slider_set_pos(slider, 3);
    for (USHORT code : {SLN_SLIDERTRACK, SLN_SLIDERTRACK, SLN_CHANGE, SLN_CHANGE})
        tl::dispatch(box, WM_CONTROL, MPFROM2SHORT(id, code), MPFROMHWND(slider));
    // The tracking rule and the change rule keep separate memories.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].second, 3);
    EXPECT_EQ(values[1].second, 3);
    // The last value reported is remembered on the slider's own window.
    EXPECT_EQ((long)(intptr_t)tl_window_get_data(slider, "_tl_slider_value"), 3);
}

TEST_F(ToolkitControlSignals, ScrollBarsStepWithinTheirRange) {
    HWND bar = tl_scrollbar_new(1, 0);
    tl_box_pack_start(box, bar, 20, 100, 0, 0, 0);
    tl_scrollbar_set_range(bar, 100, 10);  // positions 0 to 90, page of 10
    tl_scrollbar_set_pos(bar, 85);
    tl_signal_connect(bar, "value_changed", TL_SIGNAL_FUNC(on_value), nullptr);
    USHORT id = WinQueryWindowUShort(bar, QWS_ID);
    // The steps run on from 85: a line down gives 86, a page would give 96 and stops at 90, and a
    // second page reports 90 again although nothing moved. Tracking reports the position in the
    // message. An expected -1 means that no handler may run.
    struct { USHORT cmd; USHORT pos; int expect; } cases[] = {
        {SB_LINEDOWN, 0, 86}, {SB_PAGEDOWN, 0, 90}, {SB_PAGEDOWN, 0, 90}, {SB_LINEUP, 0, 89},
        {SB_SLIDERTRACK, 40, 40}, {SB_ENDSCROLL, 0, -1}, {SB_SLIDERPOSITION, 40, -1},
    };
    for (auto& c : cases) {
        values.clear();
        // The message goes to the box, as a bar reports to its owner, and the box has to work out
        // the new position.
        WinSendMsg(box, WM_VSCROLL, MPFROMSHORT(id), MPFROM2SHORT(c.pos, c.cmd));
        if (c.expect < 0) {
            EXPECT_TRUE(values.empty()) << "command " << c.cmd << " reaches no handler";
            continue;
        }
        ASSERT_EQ(values.size(), 1u) << "command " << c.cmd;
        EXPECT_EQ(values[0].second, c.expect) << "command " << c.cmd;
        // The bar's own position is compared for the line and page steps; for tracking only the
        // reported value is checked.
        if (c.cmd != SB_SLIDERTRACK) {
            EXPECT_EQ((int)tl_scrollbar_get_pos(bar), c.expect);
        }
    }
}

TEST_F(ToolkitControlSignals, ListSelectionReportsTheCursorIndex) {
    HWND list = tl_listbox_new(0, 0);
    tl_box_pack_start(box, list, 100, 100, 0, 0, 0);
    const char* items[] = {"one", "two", "three"};
    EXPECT_EQ(tl_listbox_append_list(list, items, 3), 3);
    tl_signal_connect(list, "item-select", TL_SIGNAL_FUNC(on_value), nullptr);
    tl_listbox_select(list, 2, 1);
    // The selection is reported through messages, so the other threads finish first and then this
    // one handles what has arrived.
    pm_wait_idle(1000);
    pump(20);
    ASSERT_FALSE(values.empty());
    // More than one report is allowed, and the last must be the final index, counted from 0.
    EXPECT_EQ(values.back().second, 2);
    EXPECT_EQ(tl_listbox_selected(list), 2);
    char text[16];
    tl_listbox_get_text(list, 2, text, sizeof text);
    EXPECT_STREQ(text, "three");
}

}  // namespace

namespace {

struct TreeCall {
    HWND window;
    void* item;
    // A copy, so the text can still be compared after the record it came from is gone.
    std::string title;
    void* itemdata;
};
std::vector<TreeCall> tree_calls;
int on_tree(HWND w, void* item, char* title, void*, void* itemdata) {
    // A null title becomes empty text, since building a std::string from a null pointer is
    // undefined.
    tree_calls.push_back({w, item, title ? title : "", itemdata});
    return 1;
}
// This signal passes no item, so the entry is stored with a null one and fits the same list.
int on_enter(HWND w, char* title, void*) {
    tree_calls.push_back({w, nullptr, title ? title : "", nullptr});
    return 1;
}

// Adds records to trees and containers and plays their notifications by hand, so the dispatcher's
// rules are tested without a mouse.
class ToolkitContainerSignals : public ToolkitControlSignals {
protected:
    RECORDCORE* add(HWND cnr, const char* title, std::uintptr_t data) {
        // Tree items own their titles, so trees get theirs through the toolkit.
        if (!tl_window_get_data(cnr, "_tl_container"))
            return static_cast<RECORDCORE*>(tl_tree_insert(cnr, title, 0, nullptr, reinterpret_cast<void*>(data)));
        // Asks the control for one record with no extra bytes. The control must allocate it,
        // because it also keeps its own data with the record.
        auto* rec = reinterpret_cast<RECORDCORE*>(WinSendMsg(cnr, CM_ALLOCRECORD, 0, MPFROMLONG(1)));
        if (!rec) return nullptr;
        // The record stores the pointer and not the text, so the title has to outlive the record;
        // the tests pass literals.
        rec->pszIcon = const_cast<char*>(title);
        rec->hbmBitmap = data;
        RECORDINSERT ri{};
        ri.cb = sizeof ri;
        // CMA_END is a marker put in the place of a record pointer and appends the record after
        // the others.
        ri.pRecordOrder = reinterpret_cast<PRECORDCORE>(CMA_END);
        ri.fInvalidateRecord = TRUE;
        ri.cRecordsInsert = 1;
        WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(rec), MPFROMP(&ri));
        return rec;
    }
    void select(HWND cnr, RECORDCORE* rec) {
        // The notification says only that the selected bit changed; whether it is now on is read
        // from the record, so the bit has to be set before the dispatch.
        rec->flRecordAttr |= CRA_SELECTED;
        NOTIFYRECORDEMPHASIS nre{};
        nre.hwndCnr = cnr;
        nre.pRecord = rec;
        nre.fEmphasisMask = CRA_SELECTED;
        tl::dispatch(box, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(cnr, QWS_ID), CN_EMPHASIS), MPFROMP(&nre));
    }
};

// The item is remembered after a report, and the repeat that it suppresses also clears it. For a,
// a, a, b that gives a report, silence, a report and a report: three in all.
TEST_F(ToolkitContainerSignals, TreeSelectionReportsAnItemOnceUntilAnotherComes) {
    HWND tree = tl_tree_new(0);
    tl_box_pack_start(box, tree, 100, 100, 0, 0, 0);
    RECORDCORE* a = add(tree, "alpha", 11);
    RECORDCORE* b = add(tree, "beta", 12);
    ASSERT_TRUE(a && b);
    // Drops anything reported while the items were being added.
    tree_calls.clear();
    tl_signal_connect(tree, "tree-select", TL_SIGNAL_FUNC(on_tree), nullptr);
    // Selecting the same item twice in a row reports it once; a third time reports it again.
    for (RECORDCORE* r : {a, a, a, b}) select(tree, r);
    ASSERT_EQ(tree_calls.size(), 3u);
    EXPECT_EQ(tree_calls[0].title, "alpha");
    // The data given when the item was added comes back with it.
    EXPECT_EQ(tree_calls[0].itemdata, (void*)11);
    EXPECT_EQ(tree_calls[1].item, a);
    EXPECT_EQ(tree_calls[2].title, "beta");
    tl_window_destroy(tree);
}

TEST_F(ToolkitContainerSignals, ContainersReportTitlesWithoutItems) {
    HWND cnr = tl_container_new(0, 0);
    tl_box_pack_start(box, cnr, 100, 100, 0, 0, 0);
    RECORDCORE* a = add(cnr, "row one", 21);
    ASSERT_NE(a, nullptr);
    tree_calls.clear();
    tl_signal_connect(cnr, "tree-select", TL_SIGNAL_FUNC(on_tree), nullptr);
    tl_signal_connect(cnr, "container-select", TL_SIGNAL_FUNC(on_enter), nullptr);
    // The same row selected twice gives two reports, where a tree would give one.
    select(cnr, a);
    select(cnr, a);
    ASSERT_EQ(tree_calls.size(), 2u) << "containers have no repeat memory";
    // The handler has the tree's signature, but for a container its item argument is null, so a
    // row is known by its title.
    EXPECT_EQ(tree_calls[0].item, nullptr);
    EXPECT_EQ(tree_calls[0].title, "row one");
    // Enter, which PM also sends for a double click, arrives as another notification code and runs
    // the container-select handler, not the tree-select one.
    NOTIFYRECORDENTER nre{};
    nre.hwndCnr = cnr;
    nre.pRecord = a;
    tl::dispatch(box, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(cnr, QWS_ID), CN_ENTER), MPFROMP(&nre));
    ASSERT_EQ(tree_calls.size(), 3u);
    EXPECT_EQ(tree_calls[2].title, "row one");
    tl_window_destroy(cnr);
}

}  // namespace
