// Geometry: positions relative to the parent with the origin bottom left, the sizing
// messages, visibility, mapping between windows, reparenting, minimise / maximise / restore.
#include "tests/platform/pm/pm_test_util.h"

using namespace pmtest;

namespace {

// Checks where windows end up and which messages they hear on the way, for the most part through
// WinSetWindowPos. Most tests build a small tree with child(), empty the log with take_log(), make
// a request, and compare the messages or the position read back. The tables of requests work on
// the same windows from row to row, so a row's expectation depends on the rows before it and their
// order matters. minmax_recorder serves the one test that needs the contents of a structure passed
// by pointer.
class Geometry : public PmTest {};

TEST_F(Geometry, SetWindowPosSendsPosChangedThenSizeWithOldAndNewAndMove) {
    HWND w = child(HWND_OBJECT, 10, 20, 30, 40);
    take_log();
    struct Case {
        ULONG fl;
        LONG x, y, cx, cy;
        std::vector<ULONG> msgs;
        // SWP lists its fields as fl, cy, cx, y, x, so {0, 60, 50, 20, 10} means 50 by 60 at (10,
        // 20).
        SWP after;
    } cases[] = {
        {SWP_SIZE, 0, 0, 50, 60, {WM_WINDOWPOSCHANGED, WM_SIZE}, {0, 60, 50, 20, 10}},
        {SWP_MOVE, 5, 6, 0, 0, {WM_WINDOWPOSCHANGED, WM_MOVE}, {0, 60, 50, 6, 5}},
        {SWP_MOVE | SWP_SIZE, 1, 2, 3, 4, {WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}, {0, 4, 3, 2, 1}},
        {SWP_MOVE | SWP_SIZE, 1, 2, 3, 4, {}, {0, 4, 3, 2, 1}},  // no change, no messages
        {SWP_SIZE, 0, 0, -5, 7, {WM_WINDOWPOSCHANGED, WM_SIZE}, {0, 7, 0, 2, 1}},
    };
    // The window starts as 30 by 40 at (10, 20) and keeps what each row does. SWP_MOVE alone
    // ignores the row's size and SWP_SIZE alone its place. The last row asks for a width of -5 and
    // gets 0, still at (1, 2) from the earlier move. A request that changes nothing must still
    // return TRUE.
    for (const Case& k : cases) {
        ASSERT_TRUE(WinSetWindowPos(w, 0, k.x, k.y, k.cx, k.cy, k.fl));
        auto seen = take_log();
        std::vector<ULONG> msgs;
        for (const Seen& s : seen)
            if (s.msg == WM_WINDOWPOSCHANGED || s.msg == WM_SIZE || s.msg == WM_MOVE) msgs.push_back(s.msg);
        EXPECT_EQ(msgs, k.msgs) << "flags " << k.fl;
        SWP p;
        ASSERT_TRUE(WinQueryWindowPos(w, &p));
        EXPECT_EQ(p.x, k.after.x);
        EXPECT_EQ(p.y, k.after.y);
        EXPECT_EQ(p.cx, k.after.cx);
        EXPECT_EQ(p.cy, k.after.cy);
    }
}

// A request that leaves place, size, stacking and visibility as they are is no move at all:
// the window hears nothing of it, not even WM_ADJUSTWINDOWPOS. One that changes the
// stacking alone is a change.
TEST_F(Geometry, RequestsThatChangeNothingSendNothing) {
    HWND parent = child(HWND_OBJECT, 0, 0, 200, 200);
    HWND bottom = child(parent, 0, 0, 10, 10);
    HWND middle = child(parent, 20, 0, 10, 10);
    HWND top = child(parent, 40, 0, 10, 10, 0, 0);  // the last made is on top; hidden
    struct Case {
        const char* what;
        HWND hwnd, behind;
        LONG x, y, cx, cy;
        ULONG fl;
        // Whether any window at all hears one of the five messages filtered below, not just the
        // one being placed.
        bool heard;
        HWND above;  // the sibling above it afterwards, HWND_TOP when none
    } cases[] = {
        {"same place and size", middle, 0, 20, 0, 10, 10, SWP_MOVE | SWP_SIZE, false, top},
        {"a size below 0 it already has as 0", bottom, 0, 0, 0, -3, 10, SWP_SIZE, true, middle},
        {"the same again", bottom, 0, 0, 0, -3, 10, SWP_SIZE, false, middle},
        {"on top, already there", top, HWND_TOP, 40, 0, 10, 10, SWP_MOVE | SWP_SIZE | SWP_ZORDER, false, HWND_TOP},
        {"at the bottom, already there", bottom, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER, false, middle},
        {"behind the sibling it is behind", middle, top, 0, 0, 0, 0, SWP_ZORDER, false, top},
        {"behind a window that is no sibling", middle, parent, 0, 0, 0, 0, SWP_ZORDER, false, top},
        {"shown, already visible", middle, 0, 0, 0, 0, 0, SWP_SHOW, false, top},
        {"hidden, already hidden", top, 0, 0, 0, 0, 0, SWP_HIDE, false, HWND_TOP},
        {"on top from below: a change", bottom, HWND_TOP, 0, 0, 0, 10, SWP_MOVE | SWP_SIZE | SWP_ZORDER, true, HWND_TOP},
        {"shown from hidden: a change", top, 0, 0, 0, 0, 0, SWP_SHOW, true, bottom},
        {"shown and hidden while visible: hidden", top, 0, 0, 0, 0, 0, SWP_SHOW | SWP_HIDE, true, bottom},
    };
    take_log();
    // Once bottom has been raised the stacking is bottom, top, middle, so the last two rows expect
    // bottom above top. A width of -3 counts as 0 when it is compared with the present size: the
    // first such request changes 10 to 0 and is heard, the second is silent.
    for (const Case& k : cases) {
        ASSERT_TRUE(WinSetWindowPos(k.hwnd, k.behind, k.x, k.y, k.cx, k.cy, k.fl)) << k.what;
        auto heard = only(take_log(), {WM_ADJUSTWINDOWPOS, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE, WM_SHOW});
        EXPECT_EQ(!heard.empty(), k.heard) << k.what;
        // QW_PREV gives the sibling next above, or 0 for the topmost window, which is turned into
        // HWND_TOP to match the table.
        HWND above = WinQueryWindow(k.hwnd, QW_PREV);
        EXPECT_EQ(above ? above : HWND_TOP, k.above) << k.what;
    }
}

// Several requests at once go in order, each against what those before it did, and those
// that change nothing are heard of by no one.
TEST_F(Geometry, MultiplePositionsGoInOrder) {
    HWND parent = child(HWND_OBJECT, 0, 0, 200, 200);
    HWND b = child(parent, 0, 0, 10, 10);
    HWND a = child(parent, 20, 0, 10, 10);
    HWND x = child(parent, 40, 0, 10, 10);  // stacking from the top: x, a, b
    // The fields run fl, cy, cx, y, x, the window to go behind, then the window itself. The second
    // entry turns the stacking x, a, b into a, x, b, and the third makes it a, b, x.
    SWP swp[] = {
        {SWP_MOVE | SWP_SIZE, 10, 10, 0, 40, 0, x, 0, 0},  // where it is
        {SWP_ZORDER, 0, 0, 0, 0, HWND_TOP, a, 0, 0},
        // Behind a, as b already was before a went to the top: it moves all the same.
        {SWP_ZORDER, 0, 0, 0, 0, a, b, 0, 0},
        {SWP_SIZE, 30, 30, 0, 0, 0, b, 0, 0},
    };
    take_log();
    EXPECT_TRUE(WinSetMultWindowPos(hab, swp, 4));
    auto heard = only(take_log(), {WM_ADJUSTWINDOWPOS, WM_WINDOWPOSCHANGED, WM_SIZE});
    // Of the kinds filtered here, restacking alone sends just WM_WINDOWPOSCHANGED; the size
    // request also brings WM_ADJUSTWINDOWPOS beforehand. x is absent because its entry leaves it
    // where it was.
    EXPECT_EQ(heard, (std::vector<std::pair<HWND, ULONG>>{{a, WM_WINDOWPOSCHANGED},
                                                          {b, WM_WINDOWPOSCHANGED},
                                                          {b, WM_ADJUSTWINDOWPOS},
                                                          {b, WM_WINDOWPOSCHANGED},
                                                          {b, WM_SIZE}}));
    EXPECT_EQ(WinQueryWindow(parent, QW_TOP), a);
    EXPECT_EQ(WinQueryWindow(a, QW_NEXT), b);
    EXPECT_EQ(WinQueryWindow(b, QW_NEXT), x);
    RECTL r{};
    WinQueryWindowRect(b, &r);
    EXPECT_EQ(r.xRight, 30);
    // The bad handle comes first, so x arriving at its new place shows that the failure did not
    // stop the later entry.
    SWP bad[] = {{SWP_MOVE, 0, 0, 1, 1, 0, 0x42424242, 0, 0}, {SWP_MOVE, 0, 0, 5, 5, 0, x, 0, 0}};
    EXPECT_FALSE(WinSetMultWindowPos(hab, bad, 2)) << "a window that does not exist";
    SWP now{};
    WinQueryWindowPos(x, &now);
    EXPECT_EQ(now.x, 5) << "the others are placed all the same";
}

TEST_F(Geometry, SizeMessageCarriesOldAndNewSizes) {
    HWND w = child(HWND_OBJECT, 0, 0, 30, 40);
    take_log();
    WinSetWindowPos(w, 0, 0, 0, 70, 80, SWP_SIZE);
    auto seen = take_log();
    // Points into seen, so that vector must stay alive and unchanged while size is used.
    const Seen* size = nullptr;
    for (const Seen& s : seen)
        if (s.msg == WM_SIZE) size = &s;
    ASSERT_NE(size, nullptr);
    // mp1 packs the old size and mp2 the new one, each with the width in the low half and the
    // height in the high half.
    EXPECT_EQ(SHORT1FROMMP(size->mp1), 30);
    EXPECT_EQ(SHORT2FROMMP(size->mp1), 40);
    EXPECT_EQ(SHORT1FROMMP(size->mp2), 70);
    EXPECT_EQ(SHORT2FROMMP(size->mp2), 80);
    RECTL r;
    ASSERT_TRUE(WinQueryWindowRect(w, &r));
    EXPECT_EQ(r.xRight, 70);
    EXPECT_EQ(r.yTop, 80);
    // Creation with a size sends WM_SIZE from 0 x 0.
    HWND c = child(HWND_OBJECT, 0, 0, 5, 6);
    for (const Seen& s : take_log())
        if (s.hwnd == c && s.msg == WM_SIZE) {
            EXPECT_EQ(s.mp1, 0u);
            EXPECT_EQ(SHORT2FROMMP(s.mp2), 6);
        }
}

TEST_F(Geometry, VisibilityIsInheritedAndShowSendsWmShow) {
    HWND top = child(HWND_DESKTOP, 0, 0, 100, 100, 0, 0);
    HWND c = child(top, 0, 0, 10, 10);
    EXPECT_FALSE(WinIsWindowVisible(c));  // its parent is hidden
    take_log();
    ASSERT_TRUE(WinShowWindow(top, TRUE));
    EXPECT_TRUE(WinIsWindowVisible(c));
    // Just the window whose own state changed hears WM_SHOW; c came into view through its parent
    // and gets none.
    EXPECT_EQ(only(take_log(), {WM_SHOW}), (std::vector<std::pair<HWND, ULONG>>{{top, WM_SHOW}}));
    ASSERT_TRUE(WinShowWindow(c, FALSE));
    EXPECT_FALSE(WinIsWindowVisible(c));
    EXPECT_TRUE(WinIsWindowVisible(top));
    SWP p;
    WinQueryWindowPos(c, &p);
    EXPECT_TRUE(p.fl & SWP_HIDE);
    // Children of the object window are never on screen, even with WS_VISIBLE.
    HWND o = child(HWND_OBJECT, 0, 0, 10, 10);
    EXPECT_TRUE(WinIsWindowVisible(o));
    EXPECT_FALSE(WinIsWindowShowing(o));
}

TEST_F(Geometry, MapWindowPointsBetweenWindowsAndTheDesktop) {
    HWND top = child(HWND_DESKTOP, 100, 200, 300, 300);
    HWND a = child(top, 10, 20, 100, 100);
    HWND b = child(top, 50, 5, 100, 100);
    HWND a1 = child(a, 3, 4, 10, 10);
    struct Case {
        HWND from, to;
        POINTL in, out;
    } cases[] = {
        {a1, HWND_DESKTOP, {0, 0}, {113, 224}},
        {HWND_DESKTOP, a1, {113, 224}, {0, 0}},
        {a1, b, {1, 1}, {-36, 20}},
        {a, a, {7, 8}, {7, 8}},
    };
    // Offsets add up along the parents: a1 starts at 100 + 10 + 3 = 113 and 200 + 20 + 4 = 224 on
    // the desktop. Its point (1, 1) is therefore (114, 225) there, and taking off b's origin (150,
    // 205) gives (-36, 20).
    for (const Case& k : cases) {
        POINTL p = k.in;
        ASSERT_TRUE(WinMapWindowPoints(k.from, k.to, &p, 1));
        EXPECT_EQ(p.x, k.out.x);
        EXPECT_EQ(p.y, k.out.y);
    }
    POINTL two[2] = {{0, 0}, {1, 1}};
    ASSERT_TRUE(WinMapWindowPoints(a, HWND_DESKTOP, two, 2));
    EXPECT_EQ(two[1].x, 111);
    EXPECT_FALSE(WinMapWindowPoints(0x1234, a, two, 2));
    POINTL hit{113, 224};
    // TRUE goes down to the innermost window at the point, FALSE stops at the desktop's own child.
    // b starts at x 150 and does not cover the point.
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &hit, TRUE), a1);
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &hit, FALSE), top);
}

TEST_F(Geometry, SetParentMovesTheWindowAndKeepsRelativePosition) {
    HWND p1 = child(HWND_DESKTOP, 0, 0, 100, 100);
    HWND p2 = child(HWND_DESKTOP, 200, 0, 100, 100);
    HWND c = child(p1, 5, 5, 10, 10);
    ASSERT_TRUE(WinSetParent(c, p2, FALSE));
    EXPECT_EQ(WinQueryWindow(c, QW_PARENT), p2);
    EXPECT_EQ(WinQueryWindow(p1, QW_TOP), 0u);
    POINTL pt{0, 0};
    WinMapWindowPoints(c, HWND_DESKTOP, &pt, 1);
    // c keeps (5, 5) within its new parent, so it now starts at 200 + 5 = 205.
    EXPECT_EQ(pt.x, 205);
    ASSERT_TRUE(WinSetParent(c, HWND_OBJECT, FALSE));
    EXPECT_FALSE(WinIsWindowShowing(c));
    EXPECT_FALSE(WinSetParent(p2, p2, FALSE));  // not into itself
    // c has to be back under p2 first, since only then would the next call make a cycle.
    ASSERT_TRUE(WinSetParent(c, p2, FALSE));
    EXPECT_FALSE(WinSetParent(p2, c, FALSE));   // nor into its own subtree
}

// Records WM_MINMAXFRAME by content: mp1 is a pointer to a SWP, so the flags and the size are
// copied out while the message is being handled. The log entry then has fl as mp1 and cx and cy as
// the halves of mp2. The message goes on as WM_NULL, so recorder_proc cannot log it again under
// its own number with the raw pointer.
MRESULT minmax_recorder(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_MINMAXFRAME) {
        const SWP* p = static_cast<const SWP*>(PVOIDFROMMP(a));
        record(h, m, p->fl, MPFROM2SHORT(static_cast<USHORT>(p->cx), static_cast<USHORT>(p->cy)));
    }
    return recorder_proc(h, m == WM_MINMAXFRAME ? WM_NULL : m, a, b);
}

TEST_F(Geometry, MinimiseMaximiseRestoreRememberTheNormalPlace) {
    ASSERT_TRUE(WinRegisterClass(hab, "mmclient", minmax_recorder, 0, 0));
    ULONG fl = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_MINMAX;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "mmclient", "mm", 0, 0, 0, &client);
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(WinSetWindowPos(frame, 0, 50, 60, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW));
    LONG sw = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), sh = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    struct Step {
        ULONG fl;
        ULONG style;
        // A cx of -1 means the exact place is not compared; the minimised frame just has to be
        // narrower than its normal 300.
        LONG x, y, cx, cy;
    } steps[] = {
        {SWP_MAXIMIZE, WS_MAXIMIZED, 0, 0, sw, sh},
        {SWP_RESTORE, 0, 50, 60, 300, 200},
        {SWP_MINIMIZE, WS_MINIMIZED, 0, 0, -1, -1},
        {SWP_RESTORE, 0, 50, 60, 300, 200},
    };
    for (const Step& st : steps) {
        take_log();
        // Neither SWP_MOVE nor SWP_SIZE is set, so the four zeros are not a request for place or
        // size. Each restore must find 300 by 200 at (50, 60) again from what the frame
        // remembered.
        ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, 0, 0, st.fl));
        SWP p;
        WinQueryWindowPos(frame, &p);
        EXPECT_EQ(WinQueryWindowULong(frame, QWL_STYLE) & (WS_MINIMIZED | WS_MAXIMIZED), st.style) << st.fl;
        if (st.cx >= 0) {
            EXPECT_EQ(p.x, st.x);
            EXPECT_EQ(p.y, st.y);
            EXPECT_EQ(p.cx, st.cx);
            EXPECT_EQ(p.cy, st.cy);
        } else {
            EXPECT_LT(p.cx, 300);
        }
        // The client heard of it first, with the new position's flags and size.
        auto seen = take_log();
        ASSERT_FALSE(seen.empty());
        bool found = false;
        for (const Seen& s : seen)
            if (s.msg == WM_MINMAXFRAME) {
                found = true;
                // These are the values minmax_recorder stored: mp1 holds the SWP flags, not the
                // pointer that was sent.
                EXPECT_TRUE(s.mp1 & st.fl);
                if (st.cx >= 0) { EXPECT_EQ(SHORT1FROMMP(s.mp2), st.cx); }
            }
        EXPECT_TRUE(found) << st.fl;
    }
    EXPECT_EQ(WinQueryWindowULong(frame, QWS_CXRESTORE), 300u);
    // Restoring a window that is neither minimised nor maximised changes nothing.
    take_log();
    ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_RESTORE));
    EXPECT_TRUE(only(take_log(), {WM_MINMAXFRAME, WM_SIZE}).empty());
}

}  // namespace
