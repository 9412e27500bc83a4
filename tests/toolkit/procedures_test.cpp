// Window procedures: closing, cross-thread calls, buttons, default buttons, edit menus.
#include <atomic>
#include <vector>
#include "tests/toolkit/fixture.h"
#include "toolkit/platform/automation/automation.h"

using namespace tltest;

namespace {

// Drives window procedures with sent messages and with real mouse and key input, then looks at the
// windows and at the counters that the handlers keep. What WinSendMsg causes directly is done when
// it returns, while posted messages and input take effect only as the test pumps, and several
// tests rely on that difference. SetUp clears clicks, last_data and focus_calls; closes_taken and
// ran are cleared by the tests that use them. build() makes the frame, entry field and button that
// many tests share.
int clicks = 0;
void* last_data = nullptr;
int count_click(HWND, void* d) {
    ++clicks;
    last_data = d;
    return 1;
}
int keep_open(HWND, void*) { return 1; }
int closes_taken = 0;
int take_close(HWND, void*) { return ++closes_taken; }
int focus_calls = 0;
int on_focus(HWND, void*) { return ++focus_calls; }

class ToolkitProcedures : public Toolkit {
protected:
    void SetUp() override {
        Toolkit::SetUp();
        clicks = 0;
        last_data = nullptr;
        focus_calls = 0;
    }
    // A shown window with one button and one entry field.
    void build() {
        frame = window(300, 200);
        HWND v = tl_box_new(BOXVERT, 0);
        tl_box_pack_start(frame, v, 0, 0, 1, 1, 0);
        entry = tl_entryfield_new("hello", 0);
        button = tl_button_new("Press", 0);
        tl_box_pack_start(v, entry, 150, 30, 0, 0, 0);
        tl_box_pack_start(v, button, 100, 30, 0, 0, 0);
        tl_window_show(frame);
        tl_window_redraw(frame);
        // Mouse clicks aim at places on the screen, so layout and painting must have settled
        // before a test uses the button.
        pm_wait_idle(1000);
    }
    HWND frame = 0, entry = 0, button = 0;
};

TEST_F(ToolkitProcedures, CloseDestroysUnlessADeleteHandlerRan) {
    for (bool handled : {true, false}) {
        HWND f = window();
        if (handled) tl_signal_connect(f, "delete_event", TL_SIGNAL_FUNC(keep_open), nullptr);
        // Sent, not posted, so the frame's fate is decided when the call returns.
        WinSendMsg(client(f), WM_CLOSE, 0, 0);
        EXPECT_EQ(WinIsWindow(0, f) != 0, handled);
        if (handled) tl_window_destroy(f);
        EXPECT_FALSE(WinIsWindow(0, f));
    }
}

// Dispatches what is queued, bounded; true when the main loop was told to end.
bool pump_for_quit(int ms = 300) {
    QMSG q{};
    // Empties the queue, sleeps 5 ms and tries again; the default of 300 gives 61 rounds. A
    // WM_QUIT is taken off the queue and ends the wait at once, so a later call reports true only
    // for a new one.
    for (int waited = 0; waited <= ms; waited += 5) {
        while (WinPeekMsg(tl::g.hab, &q, 0, 0, 0, PM_REMOVE)) {
            if (q.msg == WM_QUIT) return true;
            tl::handle_loop_message(q);
        }
        DosSleep(5);
    }
    return false;
}

// How the user closes a frame (the host window's close, Alt+F4) and which frames stay.
TEST_F(ToolkitProcedures, TheUsersCloseOfTheLastVisibleFrameEndsTheProgram) {
    // Only the system menu brings a close command. A plain frame has a title bar and a border but
    // nothing to close it with.
    const ULONG closable = TL_FCF_TITLEBAR | TL_FCF_SYSMENU, plain = TL_FCF_TITLEBAR | TL_FCF_SIZEBORDER;
    // The first flags set the scene, and the last two are the outcome: whether f still exists and
    // whether the main loop was told to end. With another frame shown, f goes but the loop runs
    // on, so both are false.
    struct Case {
        const char* what;
        ULONG flags;
        bool second_frame, handler, alt_f4, in_entry;
        bool stays, quits;
    } cases[] = {
        {"the host close of the only frame", closable, false, false, false, false, false, true},
        {"Alt+F4 in the only frame", closable, false, false, true, false, false, true},
        {"Alt+F4 in an entry field", closable, false, false, true, true, false, true},
        {"another frame still shown", closable, true, false, false, false, false, false},
        {"a delete handler keeps the frame", closable, false, true, false, false, true, false},
        {"a frame without a close command ignores the host", plain, false, false, false, false, true, false},
        {"its handler takes the close even so", plain, false, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND other = 0;
        if (c.second_frame) {
            // Shown before f, so that f is the frontmost frame and receives the close.
            other = window(200, 100, closable);
            tl_window_show(other);
        }
        HWND f = window(300, 200, c.flags);
        closes_taken = 0;
        if (c.handler) tl_signal_connect(f, "delete_event", TL_SIGNAL_FUNC(take_close), nullptr);
        HWND entry = 0;
        if (c.in_entry) {
            entry = tl_entryfield_new("text", 0);
            tl_box_pack_start(f, entry, 150, 30, 0, 0, 0);
            tl_window_default(f, entry);
        }
        tl_window_show(f);
        pump_for_quit(20);
        if (entry) {
            // If the focus were elsewhere, Alt+F4 would not pass through the entry field and the
            // case would prove nothing.
            ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), entry);
        }
        if (c.alt_f4)
            press("Alt+F4");
        else
            EXPECT_TRUE(automation::close_frontmost());
        // Pumping carries out the close, so this comes before the checks on the windows.
        EXPECT_EQ(pump_for_quit(), c.quits);
        EXPECT_EQ(WinIsWindow(0, f) != 0, c.stays);
        EXPECT_EQ(closes_taken, c.handler ? 1 : 0);
        if (other) {
            EXPECT_TRUE(WinIsWindowVisible(other));
        }
        // Whatever survived is destroyed here, so that the next case starts without visible
        // frames; one that the close already took is skipped.
        for (HWND w : {f, other})
            if (w && WinIsWindow(0, w)) tl_window_destroy(w);
        EXPECT_FALSE(pump_for_quit(20)) << "frames the program destroys do not end it";
    }
}

// Atomic, because note_thread runs on whichever thread the call picks while the test reads the
// results on its own.
std::atomic<TID> ran_on{0};
std::atomic<int> ran{0};
void note_thread(void* arg) {
    ran_on = tl_thread_id();
    // Adding the argument tells the calls apart: 1 from the first and 2 from the worker make 3,
    // and a call lost or repeated would give another sum.
    ran += (int)(intptr_t)arg;
}

TEST_F(ToolkitProcedures, WindowCallRunsOnTheWindowsThread) {
    HWND f = window();
    ran = 0;
    EXPECT_EQ(tl_window_call(f, note_thread, (void*)1), 0u);
    EXPECT_EQ(ran.load(), 1) << "on the window's own thread the call runs nested, at once";
    EXPECT_EQ(ran_on.load(), tl_thread_id());
    EXPECT_EQ(tl_window_call(f, nullptr, nullptr), 0u) << "a null function only waits";

    // A lambda passed as a plain function pointer cannot capture, so the window and the flag reach
    // the worker through statics.
    static HWND target;
    target = f;
    std::atomic<bool> done{false};
    static std::atomic<bool>* done_p;
    done_p = &done;
    tl_thread_new([](void*) {
        tl_window_call(target, note_thread, (void*)2);
        *done_p = true;
    }, nullptr, 0);
    // The worker's call waits until this thread has run the function, so this thread must keep
    // pumping. Simply blocking until the worker ends would leave both waiting for each other.
    ASSERT_TRUE(pump_until([&] { return done.load(); }));
    EXPECT_EQ(ran.load(), 3);
    EXPECT_EQ(ran_on.load(), tl_thread_id()) << "the worker's function ran on the GUI thread";
}

TEST_F(ToolkitProcedures, ButtonClicksRunTheHandlerFromAPostedMessage) {
    build();
    tl_signal_connect(button, "clicked", TL_SIGNAL_FUNC(count_click), (void*)9);
    click(button);
    ASSERT_TRUE(pump_until([] { return clicks > 0; }));
    // Goes on pumping after the first click, so that a second one from the same press would arrive
    // and be counted.
    pump(50);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(last_data, (void*)9);

    WinSetFocus(HWND_DESKTOP, button);
    // A key stroke is a press and a release. Just one of the two may click, and the count starts
    // from 0 for each key.
    for (const char* k : {"Space", "Enter"}) {
        clicks = 0;
        press(k);
        EXPECT_TRUE(pump_until([] { return clicks > 0; }));
        pump(50);
        EXPECT_EQ(clicks, 1) << "one key stroke is one click: " << k;
    }
}

TEST_F(ToolkitProcedures, DisabledAndDisconnectedButtonsDoNotClick) {
    build();
    tl_signal_connect(button, "clicked", TL_SIGNAL_FUNC(count_click), nullptr);
    tl_window_disable(button);
    click(button);
    WinSetFocus(HWND_DESKTOP, button);
    press("Space");
    pump(100);
    EXPECT_EQ(clicks, 0) << "disabled: neither the mouse nor the keyboard clicks";
    // Enabled again, so that the silence checked below is due to the disconnect and not to the
    // disabled state.
    tl_window_enable(button);

    // The release posts the click; the handler goes before the post arrives.
    WinSendMsg(button, WM_BUTTON1UP, 0, 0);
    tl_signal_disconnect_by_window(button);
    pump(100);
    EXPECT_EQ(clicks, 0) << "a disconnected handler is never called";
}

TEST_F(ToolkitProcedures, EnterPressesTheClickDefaultAtOnce) {
    build();
    tl_signal_connect(button, "clicked", TL_SIGNAL_FUNC(count_click), nullptr);
    // Ties Enter in the entry field to the button, which itself never gets the key.
    tl_window_click_default(entry, button);
    WinSendMsg(entry, WM_CHAR, MPFROMSHORT(KC_CHAR), MPFROMSHORT(13));
    EXPECT_EQ(clicks, 1) << "no posting: the handler ran inside the key message";
    WinSendMsg(entry, WM_CHAR, MPFROMSHORT(KC_CHAR | KC_KEYUP), MPFROMSHORT(13));
    EXPECT_EQ(clicks, 1) << "the release does not press again";
}

TEST_F(ToolkitProcedures, ActivationReachesSetFocusHandlers) {
    HWND f = window();
    tl_signal_connect(f, "set-focus", TL_SIGNAL_FUNC(on_focus), nullptr);
    // The message goes to the client window while the handler belongs to the frame, so the
    // client's procedure has to pass the activation on.
    WinSendMsg(client(f), WM_ACTIVATE, MPFROMLONG(1), MPFROMHWND(f));
    EXPECT_EQ(focus_calls, 1);
    WinSendMsg(client(f), WM_ACTIVATE, MPFROMLONG(0), MPFROMHWND(f));
    EXPECT_EQ(focus_calls, 1) << "deactivation is no focus gain";
}

TEST_F(ToolkitProcedures, WindowWithoutTitleBarTracksDownToEightPixels) {
    for (ULONG flags : {0u, (ULONG)TL_FCF_TITLEBAR}) {
        HWND f = window(100, 100, flags);
        TRACKINFO ti{};
        // Starts at 50, so that an answer of 8 can only have been written by the window procedure.
        ti.ptlMinTrackSize = {50, 50};
        WinSendMsg(f, WM_QUERYTRACKINFO, 0, MPFROMP(&ti));
        if (flags) {
            EXPECT_NE(ti.ptlMinTrackSize.x, 8);
        } else {
            EXPECT_EQ(ti.ptlMinTrackSize.x, 8);
            EXPECT_EQ(ti.ptlMinTrackSize.y, 8);
        }
    }
}

std::vector<int> menu_ids(HWND menu) {
    std::vector<int> ids;
    int n = (SHORT)SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0));
    // Asks by position, which keeps the order of the menu; separators show up as id 0.
    for (int i = 0; i < n; ++i) ids.push_back(SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT((USHORT)i), 0)));
    return ids;
}

TEST_F(ToolkitProcedures, EditMenusOfferWhatTheControlAllows) {
    build();
    HWND mle = tl_mle_new(0);
    HWND ro = tl_mle_new(0);
    tl_mle_set_editable(ro, 0);
    HWND off = tl_entryfield_new("x", 0);
    tl_window_disable(off);
    // 60905 selects all, and 0 is a separator. The read-only MLE and the disabled entry field keep
    // just 60902 and 60905, and an editable entry field differs from an editable MLE in lacking
    // 60904 and the separator after it.
    struct { HWND w; std::vector<int> ids; } cases[] = {
        {mle, {60904, 0, 60902, 60901, 60903, 0, 60905}},
        {ro, {60902, 0, 60905}},
        {entry, {60902, 60901, 60903, 0, 60905}},
        {off, {60902, 0, 60905}},
    };
    for (auto& c : cases) {
        WinSendMsg(c.w, WM_CONTEXTMENU, 0, MPFROMLONG(TRUE));
        // The menu is looked up by 60902 because all four menus contain that item. Each round must
        // find its own new menu, as the one before has been released.
        HWND menu = (HWND)(uintptr_t)tl_window_get_data(tl_hidden_window(), "_tl_id60902");
        ASSERT_NE(menu, 0u);
        EXPECT_EQ(menu_ids(menu), c.ids);
        EXPECT_NE(tl_window_get_data(menu, "_tl_popup"), nullptr);
        // Plays the end of the menu by hand. The menu may go a little later, hence the pump before
        // the check.
        WinSendMsg(c.w, WM_MENUEND, 0, MPFROMHWND(menu));
        pump(20);
        EXPECT_FALSE(WinIsWindow(0, menu)) << "the edit menu is released once it has ended";
    }
}

TEST_F(ToolkitProcedures, SelectAllSelectsTheWholeText) {
    build();
    WinSendMsg(entry, WM_COMMAND, MPFROMSHORT(60905), 0);
    // The answer packs the start and end offsets into two shorts; "hello" has five letters, so the
    // whole text is 0 to 5.
    MRESULT sel = WinSendMsg(entry, EM_QUERYSEL, 0, 0);
    EXPECT_EQ(SHORT1FROMMR(sel), 0);
    EXPECT_EQ(SHORT2FROMMR(sel), 5);
}

}  // namespace

namespace {

TEST_F(ToolkitProcedures, BubbleHelpShowsBelowTheButtonWhileTheMouseIsOver) {
    HWND f = window(300, 200);
    HWND v = tl_box_new(BOXVERT, 10);
    tl_box_pack_start(f, v, 0, 0, 1, 1, 0);
    HWND b = tl_bitmapbutton_new("Helpful tip", 2000);
    HWND other = tl_button_new("Other", 0);
    tl_box_pack_start(v, b, 40, 40, 0, 0, 0);
    tl_box_pack_start(v, other, 80, 30, 0, 0, 0);
    tl_window_set_pos_size(f, 50, 50, 340, 260);
    tl_window_show(f);
    tl_window_redraw(f);
    pm_wait_idle(1000);
    RECTL r = automation::rect_on_screen(b);
    pm_input_mouse_move((r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2);
    automation::Query q;
    q.text = "Helpful tip";
    HWND bubble = 0;
    // Keeps the handle found in bubble, as the checks below need it, and pumps because the help
    // appears only while messages are handled.
    ASSERT_TRUE(pump_until([&] { return (bubble = automation::find_window(q)) != 0; }));
    RECTL br = automation::rect_on_screen(bubble);
    EXPECT_EQ(br.xLeft, r.xLeft);
    // Screen y grows upwards, so the bubble's top edge meets the button's bottom edge.
    EXPECT_EQ(br.yTop, r.yBottom) << "just below the button's bottom-left corner";
    RECTL o = automation::rect_on_screen(other);
    pm_input_mouse_move((o.xLeft + o.xRight) / 2, (o.yBottom + o.yTop) / 2);
    EXPECT_TRUE(pump_until([&] { return !WinIsWindow(0, bubble); })) << "leaving the button removes it";
}

TEST_F(ToolkitProcedures, PercentBarKeepsItsFractionWhenResized) {
    HWND f = window(300, 100);
    HWND v = tl_box_new(BOXVERT, 0);
    tl_box_pack_start(f, v, 0, 0, 1, 1, 0);
    HWND bar = tl_percent_new(0);
    // The 1 lets the bar grow in width, without which the wider frame below would leave the shaft
    // as it was.
    tl_box_pack_start(v, bar, 200, 30, 1, 0, 0);
    tl_window_redraw(f);
    pump(20);
    ULONG shaft = tl::slider_pixel_range(bar);
    ASSERT_GT(shaft, 0u);
    tl_percent_set_pos(bar, 100);
    // At 100 the arm stands on the last pixel, not past it: a shaft of 185 gives 184 / 185,
    // recorded as 994 and not 1000.
    ULONG expect = (ULONG)((float)(shaft - 1) / (float)shaft * 1000.0f);
    EXPECT_EQ((ULONG)(uintptr_t)tl_window_get_data(bar, "_tl_percent_value"), expect) << "the arm stops one pixel short";
    tl_percent_set_pos(bar, 50);
    long value = (long)(intptr_t)tl_window_get_data(bar, "_tl_percent_value");
    size_client(f, 500, 100);
    pump(50);
    ULONG wider = tl::slider_pixel_range(bar);
    ASSERT_GT(wider, shaft);
    MRESULT arm = WinSendMsg(bar, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 0);
    // The new position comes from the recorded thousandths, not from the old pixel: a value of 497
    // on a shaft of 385 puts the arm at 191.
    EXPECT_EQ(SHORT1FROMMR(arm), (USHORT)((float)value / 1000.0f * (float)wider));
}

}  // namespace
