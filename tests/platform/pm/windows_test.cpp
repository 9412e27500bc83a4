// Windows and classes: creation and destruction order, z-order and enumeration, relations,
// ids, class names, window words, subclassing, and what bad handles get.
#include "tests/platform/pm/pm_test_util.h"

#include <cstdlib>
#include <cstring>

using namespace pmtest;

namespace {

// Without the desktop's tray, whose window would take the first handle.
class Windows : public PmTest {
protected:
    // Set before the base set-up, so that the desktop comes up without its tray and 0x80000001
    // stays free for the tests that name exact handles.
    void SetUp() override {
        setenv("TRELLIS_TRAY", "0", 1);
        PmTest::SetUp();
    }
};

// Lists the windows under parent from the top of the z-order down. The handle 0 that
// WinGetNextWindow gives at the end stops the loop, and the enumeration is then released, since it
// is a resource of its own.
std::vector<HWND> enumerate(HWND parent) {
    std::vector<HWND> out;
    HENUM e = WinBeginEnumWindows(parent);
    while (HWND h = WinGetNextWindow(e)) out.push_back(h);
    WinEndEnumWindows(e);
    return out;
}

TEST_F(Windows, CreateSendsCreateAndDestroyGoesParentFirstThenDescendants) {
    HWND top = child(HWND_DESKTOP, 0, 0, 100, 100);
    HWND a = child(top, 0, 0, 10, 10);
    HWND a1 = child(a, 0, 0, 5, 5);
    // Placed at the bottom so that the z-order under top is a, b. Created on top like a, it would
    // come first in the enumeration, and the destruction would run top, b, a, a1.
    HWND b = child(top, 0, 0, 10, 10, 0, WS_VISIBLE, HWND_BOTTOM);
    auto created = only(take_log(), {WM_CREATE});
    std::vector<std::pair<HWND, ULONG>> want_created{{top, WM_CREATE}, {a, WM_CREATE}, {a1, WM_CREATE}, {b, WM_CREATE}};
    EXPECT_EQ(created, want_created);
    ASSERT_TRUE(WinDestroyWindow(top));
    // Enumeration order: a was created on top, b inserted at the bottom.
    auto destroyed = only(take_log(), {WM_DESTROY});
    // The walk goes depth first: a1 follows its parent a before the sibling b gets its turn.
    std::vector<std::pair<HWND, ULONG>> want{{top, WM_DESTROY}, {a, WM_DESTROY}, {a1, WM_DESTROY}, {b, WM_DESTROY}};
    EXPECT_EQ(destroyed, want);
    for (HWND h : {top, a, a1, b}) EXPECT_FALSE(WinIsWindow(hab, h));
}

TEST_F(Windows, HandlesHaveTheTopBitAndAreNotReused) {
    HWND a = child(HWND_OBJECT, 0, 0, 1, 1);
    ASSERT_TRUE(WinDestroyWindow(a));
    HWND b = child(HWND_OBJECT, 0, 0, 1, 1);
    // The lowest handle is 0x80000001, so the top bit tells a window from a small number such as
    // 0x1234. The next check wants a freed handle not to go straight to the next window, where an
    // old copy of it would name a stranger.
    EXPECT_GE(a, 0x80000001u);
    EXPECT_NE(a, b);
}

TEST_F(Windows, HandlesWrapBackToTheFirstAndPassOverHandlesInUse) {
    pm_set_next_window_handle_for_tests(0x80000001u);
    HWND first = child(HWND_OBJECT, 0, 0, 1, 1);
    HWND second = child(HWND_OBJECT, 0, 0, 1, 1);
    ASSERT_EQ(first, 0x80000001u);
    ASSERT_EQ(second, 0x80000002u);
    // One more than 0xFFFFFFFF is 0 in 32 bits, which means no window, so the count has to start
    // again at 0x80000001. The windows first and second still hold 0x80000001 and 0x80000002,
    // hence 0x80000003 for the wrapped one.
    pm_set_next_window_handle_for_tests(0xFFFFFFFFu);
    HWND last = child(HWND_OBJECT, 0, 0, 1, 1);
    HWND wrapped = child(HWND_OBJECT, 0, 0, 1, 1);
    EXPECT_EQ(last, 0xFFFFFFFFu);
    EXPECT_EQ(wrapped, 0x80000003u);
    // The wrapped window is a window like any other.
    take_log();
    WinSendMsg(wrapped, WM_USER, 5, 0);
    EXPECT_EQ(only(take_log(), {WM_USER}), (std::vector<std::pair<HWND, ULONG>>{{wrapped, WM_USER}}));
    EXPECT_EQ(WinQueryWindow(wrapped, QW_PARENT), HWND_OBJECT);
    EXPECT_TRUE(WinDestroyWindow(wrapped));
    EXPECT_FALSE(WinIsWindow(hab, wrapped));
    EXPECT_TRUE(WinIsWindow(hab, first));
}

TEST_F(Windows, EnumerationFollowsZOrderTopFirst) {
    // The order grows step by step: first; then second, first; then second, first, bottom; and
    // last second, behind_second, first, bottom. A window given as the insertion place ends up
    // directly above the new one.
    HWND p = child(HWND_OBJECT, 0, 0, 100, 100);
    HWND first = child(p, 0, 0, 1, 1);
    HWND second = child(p, 0, 0, 1, 1);                              // on top of first
    HWND bottom = child(p, 0, 0, 1, 1, 0, WS_VISIBLE, HWND_BOTTOM);
    HWND behind_second = child(p, 0, 0, 1, 1, 0, WS_VISIBLE, second);  // just below second
    EXPECT_EQ(enumerate(p), (std::vector<HWND>{second, behind_second, first, bottom}));
    EXPECT_EQ(WinQueryWindow(p, QW_TOP), second);
    EXPECT_EQ(WinQueryWindow(p, QW_BOTTOM), bottom);
    // QW_NEXT steps down in z-order and QW_PREV steps up, so behind_second is reached from both of
    // its neighbours.
    EXPECT_EQ(WinQueryWindow(second, QW_NEXT), behind_second);
    EXPECT_EQ(WinQueryWindow(first, QW_PREV), behind_second);
    // Moving in z-order changes the enumeration.
    ASSERT_TRUE(WinSetWindowPos(bottom, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER));
    EXPECT_EQ(enumerate(p).front(), bottom);
    // Going behind first, the lowest of the others, brings bottom back to its old place. With
    // SWP_ZORDER as the only flag, the zeros for position and size are not applied.
    ASSERT_TRUE(WinSetWindowPos(bottom, first, 0, 0, 0, 0, SWP_ZORDER));
    EXPECT_EQ(enumerate(p), (std::vector<HWND>{second, behind_second, first, bottom}));
}

TEST_F(Windows, EnumerationSkipsWindowsDestroyedMeanwhile) {
    HWND p = child(HWND_OBJECT, 0, 0, 100, 100);
    // Each window goes to the bottom, so the enumeration order is the creation order: a, b, c.
    HWND a = child(p, 0, 0, 1, 1, 0, WS_VISIBLE, HWND_BOTTOM);
    HWND b = child(p, 0, 0, 1, 1, 0, WS_VISIBLE, HWND_BOTTOM);
    HWND c = child(p, 0, 0, 1, 1, 0, WS_VISIBLE, HWND_BOTTOM);
    HENUM e = WinBeginEnumWindows(p);
    EXPECT_EQ(WinGetNextWindow(e), a);
    // b goes while the enumeration stands on a, just before its turn. The next call must pass over
    // it to c and not hand out a dead handle.
    WinDestroyWindow(b);
    EXPECT_EQ(WinGetNextWindow(e), c);
    EXPECT_EQ(WinGetNextWindow(e), 0u);
    EXPECT_TRUE(WinEndEnumWindows(e));
    // The first call released the enumeration, so its handle is no longer valid here.
    EXPECT_FALSE(WinEndEnumWindows(e));
}

TEST_F(Windows, RelationsIdsAndClassNames) {
    HWND top = child(HWND_DESKTOP, 0, 0, 100, 100);
    HWND hidden = child(HWND_OBJECT, 0, 0, 100, 100);
    HWND c = child(top, 0, 0, 10, 10, 42);
    // Owner and parent are separate relations: c stays a child of top while its owner is a window
    // under HWND_OBJECT.
    ASSERT_TRUE(WinSetOwner(c, hidden));
    EXPECT_EQ(WinQueryWindow(top, QW_PARENT), HWND_DESKTOP);
    EXPECT_EQ(WinQueryWindow(hidden, QW_PARENT), HWND_OBJECT);
    EXPECT_EQ(WinQueryWindow(c, QW_PARENT), top);
    EXPECT_EQ(WinQueryWindow(c, QW_OWNER), hidden);
    EXPECT_EQ(WinWindowFromID(top, 42), c);
    EXPECT_EQ(WinWindowFromID(top, 43), 0u);
    EXPECT_EQ(WinQueryWindowUShort(c, QWS_ID), 42);
    EXPECT_EQ(WinQueryDesktopWindow(hab, 0), HWND_DESKTOP);
    EXPECT_TRUE(WinIsChild(c, top));
    EXPECT_FALSE(WinIsChild(top, c));
    struct Case {
        PCSZ cls;
        const char* want;
    } cases[] = {{"recorder", "recorder"}, {WC_FRAME, "#1"}, {WC_TITLEBAR, "#9"}};
    // The predefined classes are given as WC_ constants and not as text, yet they have a name to
    // query: "#" and their number. The length returned leaves out the terminator, so "#1" gives 2.
    for (const Case& k : cases) {
        HWND w = WinCreateWindow(HWND_OBJECT, k.cls, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
        ASSERT_NE(w, 0u) << k.cls;
        char name[100];
        EXPECT_EQ(WinQueryClassName(w, sizeof name, name), static_cast<LONG>(std::strlen(k.want)));
        EXPECT_STREQ(name, k.want);
    }
    // Three bytes hold two characters and the terminator, so "recorder" is cut to "re" and the
    // count returned is that of the characters copied.
    char small[3];
    EXPECT_EQ(WinQueryClassName(c, sizeof small, small), 2);
    EXPECT_STREQ(small, "re");
}

// Offsets into the window words count in 32-bit units of four bytes, but a pointer can be eight
// bytes long. Laid out as plain bytes, the upper half of a pointer at 0 would share its place with
// the word at 4; writing both and reading both back shows that each has its own slot.
TEST_F(Windows, WindowWordsAreSlotsThatHoldPointers) {
    HWND w = child(HWND_OBJECT, 0, 0, 1, 1);
    int local = 0;
    EXPECT_EQ(WinQueryWindowPtr(w, QWL_USER), nullptr);  // zeroed at creation
    ASSERT_TRUE(WinSetWindowPtr(w, QWL_USER, &local));
    ASSERT_TRUE(WinSetWindowULong(w, 4, 0xDEADBEEF));
    EXPECT_EQ(WinQueryWindowPtr(w, QWL_USER), &local);  // a full pointer survives beside word 4
    EXPECT_EQ(WinQueryWindowULong(w, 4), 0xDEADBEEFu);
    // Offset 10 is the upper half of the word that starts at 8. Setting it must leave the lower
    // half alone, which is why 8 still reads 0.
    ASSERT_TRUE(WinSetWindowUShort(w, 10, 0x1234));
    EXPECT_EQ(WinQueryWindowUShort(w, 10), 0x1234);
    EXPECT_EQ(WinQueryWindowUShort(w, 8), 0);
    EXPECT_FALSE(WinSetWindowULong(w, 16, 1));  // the class has 16 bytes: 0..12
    EXPECT_EQ(WinQueryWindowULong(w, 16), 0u);
    // Style bits.
    ULONG before = WinQueryWindowULong(w, QWL_STYLE);
    // The mask 0x7F picks the bits that may change and 0x5 gives their new values; the rest stay.
    // A style of 0x80000012 would become 0x80000005.
    ASSERT_TRUE(WinSetWindowBits(w, QWL_STYLE, 0x5, 0x7F));
    EXPECT_EQ(WinQueryWindowULong(w, QWL_STYLE), (before & ~0x7Fu) | 0x5u);
    EXPECT_EQ(WinQueryWindowULong(w, QWL_HMQ), hmq);
}

int g_depth_a = 0, g_depth_b = 0;
// What each subclass procedure replaced. They are globals because a window procedure has no other
// argument to bring them in.
PFNWP g_prev_a = nullptr, g_prev_b = nullptr;
// Passes the message on and adds 100 to the result of WM_USER, as sub_b adds 10, so the sum tells
// which of them ran. g_prev_a gets its value only after WinSubclassWindow has returned, so no
// message may reach the window in between.
MRESULT sub_a(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_USER) ++g_depth_a;
    return g_prev_a(h, m, a, b) + (m == WM_USER ? 100 : 0);
}
MRESULT sub_b(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_USER) ++g_depth_b;
    return g_prev_b(h, m, a, b) + (m == WM_USER ? 10 : 0);
}

TEST_F(Windows, SubclassingChainsRunNewestFirstAndUnwind) {
    HWND w = child(HWND_OBJECT, 0, 0, 1, 1);
    g_prev_a = WinSubclassWindow(w, sub_a);
    EXPECT_EQ(g_prev_a, &recorder_proc);
    g_prev_b = WinSubclassWindow(w, sub_b);
    EXPECT_EQ(g_prev_b, &sub_a);
    EXPECT_EQ(WinQueryWindowPtr(w, QWP_PFNWP), reinterpret_cast<PVOID>(&sub_b));
    take_log();
    // The path is sub_b, sub_a, recorder_proc and back: 0 from the recorder, plus 100, plus 10.
    EXPECT_EQ(WinSendMsg(w, WM_USER, 0, 0), 110u);
    EXPECT_EQ(only(take_log(), {WM_USER}).size(), 1u);  // the recorder at the end of the chain
    // Restoring the replaced procedure takes the newest one out.
    EXPECT_EQ(WinSubclassWindow(w, g_prev_b), &sub_b);
    // With sub_b out, 100 is left. The chain has to be undone newest first: putting recorder_proc
    // back while sub_b was still in place would have taken out both.
    EXPECT_EQ(WinSendMsg(w, WM_USER, 0, 0), 100u);
    EXPECT_EQ(g_depth_a, 2);
    EXPECT_EQ(g_depth_b, 1);
    // A null procedure is refused, and the result is null instead of the procedure in place.
    EXPECT_EQ(WinSubclassWindow(w, nullptr), nullptr);
}

// The test tells the procedure through g_victim which parent to destroy, and reads in g_after_ok
// what the procedure saw after the destruction.
HWND g_victim = 0;
bool g_after_ok = false;
MRESULT self_destroying(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_USER) {
        // A first parameter other than 0 destroys the parent, which takes h along as its child; 0
        // destroys h itself. Either way the procedure goes on running for a window that no longer
        // exists.
        WinDestroyWindow(a ? g_victim : h);
        // The window is gone now; calls on it fail quietly.
        g_after_ok = !WinIsWindow(0, h) && WinQueryWindowPtr(h, QWL_USER) == nullptr &&
                     !WinSetWindowPos(h, 0, 1, 1, 1, 1, SWP_MOVE) && WinSendMsg(h, WM_USER + 1, 0, 0) == 0;
        // Not 0, the value a send to a dead window gives, so the test can tell that the result
        // still came through to the sender.
        return 7;
    }
    if (m == WM_DESTROY) WinDestroyWindow(h);  // destroying it again from WM_DESTROY is harmless
    return WinDefWindowProc(h, m, a, b);
}

TEST_F(Windows, AProcedureMayDestroyItsOwnWindowOrItsParentMidMessage) {
    ASSERT_TRUE(WinRegisterClass(hab, "selfdestroy", self_destroying, 0, 0));
    for (bool parent : {false, true}) {
        HWND p = WinCreateWindow(HWND_DESKTOP, "recorder", "", WS_VISIBLE, 0, 0, 50, 50, 0, HWND_TOP, 0, nullptr, nullptr);
        HWND w = WinCreateWindow(p, "selfdestroy", "", WS_VISIBLE, 0, 0, 10, 10, 0, HWND_TOP, 0, nullptr, nullptr);
        g_victim = p;
        // Cleared in each round, or the second would pass on the result of the first.
        g_after_ok = false;
        EXPECT_EQ(WinSendMsg(w, WM_USER, parent ? 1 : 0, 0), 7u);
        EXPECT_TRUE(g_after_ok);
        EXPECT_FALSE(WinIsWindow(hab, w));
        EXPECT_EQ(WinIsWindow(hab, p), parent ? FALSE : TRUE);
        // In the first round only the child destroyed itself, so its parent is still there to be
        // cleaned up. In the second it went with the message.
        if (!parent) WinDestroyWindow(p);
    }
}

// Answers TRUE to WM_CREATE, which refuses the window. It records the messages first, so that the
// test can see what a refused window still gets.
MRESULT refuse_create(HWND h, ULONG m, MPARAM a, MPARAM b) {
    record(h, m, a, b);
    if (m == WM_CREATE) return TRUE;
    return WinDefWindowProc(h, m, a, b);
}

TEST_F(Windows, CreateFailsCleanlyForBadInput) {
    ASSERT_TRUE(WinRegisterClass(hab, "refuser", refuse_create, 0, 0));
    HWND dead = child(HWND_OBJECT, 0, 0, 1, 1);
    WinDestroyWindow(dead);
    // Drops the messages of the window just destroyed, because the log is counted below.
    take_log();
    struct Case {
        const char* what;
        HWND parent;
        PCSZ cls;
    } cases[] = {
        {"unknown class", HWND_OBJECT, "no-such-class"},
        {"null class", HWND_OBJECT, nullptr},
        {"destroyed parent", dead, "recorder"},
        {"not a handle", 0x1234, "recorder"},
        {"WM_CREATE refused", HWND_OBJECT, "refuser"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(WinCreateWindow(k.parent, k.cls, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr), 0u) << k.what;
    // The refused window got WM_CREATE, then WM_DESTROY, and is gone.
    auto seen = take_log();
    // Exactly two messages, both for the refused window: the four cases before it failed without a
    // procedure being called.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].msg, ULONG(WM_DESTROY));
    EXPECT_FALSE(WinIsWindow(hab, seen[0].hwnd));
}

TEST_F(Windows, CallsOnHandlesThatAreNotWindowsReturnFailureValues) {
    HWND dead = child(HWND_OBJECT, 0, 0, 1, 1);
    WinDestroyWindow(dead);
    // Four kinds of wrong handle: none at all, a number without the top bit, a window that has
    // been destroyed, and a number that looks like a handle but was never given out.
    for (HWND h : {HWND(0), HWND(0x1234), dead, HWND(0xFFFFFFF0u)}) {
        SWP swp;
        RECTL r;
        // Starts as "x" so that the empty string found later must have been written by the failed
        // query.
        char buf[8] = "x";
        EXPECT_FALSE(WinIsWindow(hab, h));
        EXPECT_FALSE(WinDestroyWindow(h));
        EXPECT_EQ(WinSendMsg(h, WM_USER, 0, 0), 0u);
        // The result for 0 is left open, because a message posted to no window goes to the
        // thread's own queue. WinSetFocus below leaves it open too: 0 there means that no window
        // has the focus.
        EXPECT_FALSE(WinPostMsg(h, WM_USER, 0, 0) && h != 0);
        EXPECT_FALSE(WinSetWindowPos(h, 0, 0, 0, 1, 1, SWP_SIZE));
        EXPECT_FALSE(WinQueryWindowPos(h, &swp));
        EXPECT_FALSE(WinQueryWindowRect(h, &r));
        EXPECT_EQ(WinQueryWindow(h, QW_PARENT), 0u);
        EXPECT_EQ(WinQueryWindowPtr(h, QWL_USER), nullptr);
        EXPECT_EQ(WinQueryWindowText(h, sizeof buf, buf), 0);
        EXPECT_STREQ(buf, "");
        EXPECT_EQ(WinSubclassWindow(h, recorder_proc), nullptr);
        EXPECT_FALSE(WinSetFocus(HWND_DESKTOP, h) && h != 0);
        EXPECT_EQ(WinBeginEnumWindows(h), 0u);
        if (h) { EXPECT_EQ(WinStartTimer(hab, h, 1, 10), 0u); }  // 0 is a window-less timer
    }
    // Here the window is real and only the place for the answer is missing.
    EXPECT_FALSE(WinQueryWindowPos(child(HWND_OBJECT, 0, 0, 1, 1), nullptr));
    EXPECT_EQ(WinGetNextWindow(0x9999), 0u);
}

TEST_F(Windows, TextTravelsThroughWindowParams) {
    HWND w = WinCreateWindow(HWND_OBJECT, "recorder", "initial", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
    char buf[32];
    EXPECT_EQ(WinQueryWindowText(w, sizeof buf, buf), 7);
    EXPECT_STREQ(buf, "initial");
    take_log();
    ASSERT_TRUE(WinSetWindowText(w, "a longer title"));
    // Setting the text goes through the window procedure as one WM_SETWINDOWPARAMS, so a procedure
    // can see the change or step in.
    EXPECT_EQ(only(take_log(), {WM_SETWINDOWPARAMS}).size(), 1u);
    EXPECT_EQ(WinQueryWindowTextLength(w), 14);
    char small[5];
    // Five bytes take four characters and the terminator; the 14 characters of the title are cut
    // to "a lo".
    EXPECT_EQ(WinQueryWindowText(w, sizeof small, small), 4);
    EXPECT_STREQ(small, "a lo");
    // A null text counts as an empty one.
    ASSERT_TRUE(WinSetWindowText(w, nullptr));
    EXPECT_EQ(WinQueryWindowTextLength(w), 0);
}

// The owner chain is what unhandled keys and requests climb: it must never close a loop.
TEST_F(Windows, AnOwnerThatWouldMakeALoopIsRefused) {
    // The numbers are indexes into the windows made for the case. In the ring of three, 0 is owned
    // by 1 and 1 by 2, so giving 2 the owner 0 would lead back to the start. In each case window 0
    // is the beginning of the chain, so the messages sent to it below climb the whole of it.
    struct Case {
        const char* what;
        int windows;
        std::vector<std::pair<int, int>> owners;  // accepted first: window, owner
        std::pair<int, int> closing;              // refused
    } cases[] = {
        {"its own owner", 1, {}, {0, 0}},
        {"two owning each other", 2, {{0, 1}}, {1, 0}},
        {"a ring of three", 3, {{0, 1}, {1, 2}}, {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HWND> w;
        for (int i = 0; i < c.windows; ++i) w.push_back(child(HWND_DESKTOP, 0, 0, 10, 10));
        for (auto [who, owner] : c.owners) ASSERT_TRUE(WinSetOwner(w[who], w[owner]));
        // Kept because a refusal must change nothing: the window has the same owner afterwards as
        // before.
        HWND before = WinQueryWindow(w[c.closing.first], QW_OWNER);
        EXPECT_FALSE(WinSetOwner(w[c.closing.first], w[c.closing.second]));
        EXPECT_EQ(WinGetLastError(hab), ERRORID(PMERR_INVALID_PARAMETER));
        EXPECT_EQ(WinQueryWindow(w[c.closing.first], QW_OWNER), before);
        // Unhandled, they climb to the end of the chain and come back.
        for (ULONG msg : {ULONG(WM_CHAR), ULONG(WM_HELP), ULONG(WM_SYSCOMMAND), ULONG(WM_CONTEXTMENU)})
            EXPECT_EQ(WinSendMsg(w[0], msg, 0, 0), 0u);
        for (HWND h : w) WinDestroyWindow(h);
    }
}

// A loop can also close without WinSetOwner: a goes on naming a destroyed owner by its handle, and
// a new window may be given that same handle.
TEST_F(Windows, AHandleThatComesRoundAgainDoesNotCloseALoopOfOwners) {
    HWND gone = child(HWND_OBJECT, 0, 0, 1, 1);
    HWND a = WinCreateWindow(HWND_OBJECT, "recorder", "", 0, 0, 0, 1, 1, gone, HWND_TOP, 0, nullptr, nullptr);
    ASSERT_EQ(WinQueryWindow(a, QW_OWNER), gone);
    WinDestroyWindow(gone);
    pm_set_next_window_handle_for_tests(gone);
    // The new window gets the handle that `a` still names as its owner.
    HWND again = WinCreateWindow(HWND_OBJECT, "recorder", "", 0, 0, 0, 1, 1, a, HWND_TOP, 0, nullptr, nullptr);
    ASSERT_EQ(again, gone);
    // With the owner it asked for, again would belong to a and a to again. The window is still
    // created, but its owner is dropped to 0, whereas WinSetOwner fails for a loop.
    EXPECT_EQ(WinQueryWindow(again, QW_OWNER), 0u);
    EXPECT_EQ(WinSendMsg(a, WM_CHAR, 0, 0), 0u);
}

// A WM_DESTROY handler that takes a child out of its dying parent keeps it.
HWND g_rescued = 0, g_outsider = 0;
bool g_rescued_movable = false, g_join_refused = false;
// Runs while its window is being destroyed and moves windows in both directions: g_rescued out to
// the desktop, and g_outsider in. The test must set both before it destroys the parent.
MRESULT rescuer(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_DESTROY) {
        // Recorded here because this branch returns without going through recorder_proc, and the
        // test expects the parent's WM_DESTROY in the log.
        record(h, m, a, b);
        WinSetParent(g_rescued, HWND_DESKTOP, FALSE);
        // Moving it at once shows that the rescued window already works as a living one, although
        // its old parent is still on its way out.
        g_rescued_movable = WinSetWindowPos(g_rescued, 0, 200, 200, 0, 0, SWP_MOVE) != FALSE;
        // The other direction has to fail, since a window that joined a dying parent could not be
        // left with a valid one.
        g_join_refused = !WinSetParent(g_outsider, h, FALSE);
        return 0;
    }
    return recorder_proc(h, m, a, b);
}

TEST_F(Windows, AChildMovedOutOfItsDyingParentLivesOnAsAnOrdinaryWindow) {
    ASSERT_TRUE(WinRegisterClass(hab, "rescuer", rescuer, 0, 0));
    HWND parent = WinCreateWindow(HWND_DESKTOP, "rescuer", "", WS_VISIBLE, 0, 0, 100, 100, 0, HWND_TOP, 0, nullptr, nullptr);
    g_rescued = child(parent, 0, 0, 50, 50);
    HWND grandchild = child(g_rescued, 0, 0, 10, 10);
    HWND stays = child(parent, 60, 60, 10, 10);
    g_outsider = child(HWND_DESKTOP, 300, 300, 10, 10);
    take_log();
    ASSERT_TRUE(WinDestroyWindow(parent));
    EXPECT_TRUE(g_rescued_movable);
    EXPECT_TRUE(g_join_refused);
    // Only what was still inside was destroyed.
    EXPECT_EQ(only(take_log(), {WM_DESTROY}),
              (std::vector<std::pair<HWND, ULONG>>{{parent, WM_DESTROY}, {stays, WM_DESTROY}}));
    EXPECT_FALSE(WinIsWindow(hab, parent));
    EXPECT_FALSE(WinIsWindow(hab, stays));
    ASSERT_TRUE(WinIsWindow(hab, g_rescued));
    // The grandchild was never moved itself; it lives on because it is still under the rescued
    // window.
    EXPECT_TRUE(WinIsWindow(hab, grandchild));
    EXPECT_TRUE(WinIsWindow(hab, g_outsider));
    EXPECT_EQ(WinQueryWindow(g_rescued, QW_PARENT), HWND_DESKTOP);
    EXPECT_EQ(WinQueryWindow(grandchild, QW_PARENT), g_rescued);
    // It moves, takes children and is destroyed like any window, with its subtree.
    EXPECT_TRUE(WinSetWindowPos(g_rescued, 0, 10, 10, 0, 0, SWP_MOVE));
    // Created after grandchild and so on top of it, which is why it comes first among the two in
    // the order of destruction checked below.
    HWND late = child(g_rescued, 0, 0, 5, 5);
    ASSERT_NE(late, 0u);
    EXPECT_TRUE(WinDestroyWindow(g_rescued));
    EXPECT_EQ(only(take_log(), {WM_DESTROY}),
              (std::vector<std::pair<HWND, ULONG>>{{g_rescued, WM_DESTROY}, {late, WM_DESTROY}, {grandchild, WM_DESTROY}}));
    for (HWND h : {g_rescued, grandchild, late}) EXPECT_FALSE(WinIsWindow(hab, h));
}

}  // namespace
