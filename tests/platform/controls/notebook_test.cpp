// Notebooks: pages in order, their ids, tab and status texts, page windows shown only on
// top, turning pages by message and by clicking a tab with the two notifications (the
// first of which may refuse), the page rectangle, and deletion.
#include "tests/platform/controls/controls_test_util.h"

using namespace ctltest;

namespace {

// Checks a notebook's page order, texts, page windows and page turns. The owner's hook,
// keep_turns, writes page-selection notifications to the shared list behind turns and refuses the
// page named by g_refuse; both outlive a fixture, so SetUp resets them before it installs the
// hook. The tests build pages with page, read the order back with query and pages, and compare the
// list with the turns they caused.
struct Turn {
    USHORT code;
    ULONG from, to;
};
std::vector<Turn>& turns() {
    static std::vector<Turn> v;
    return v;
}
ULONG g_refuse = 0;  // a page the owner will not let on top
// Records the page asked for before it may refuse it by zeroing ulPageIdNew, so a refused turn
// still has its target in the list. mp2 is read as a PAGESELECTNOTIFY after the code has been
// checked, since other notifications may carry something else there.
MRESULT keep_turns(HWND, ULONG msg, MPARAM mp1, MPARAM mp2) {
    USHORT code = SHORT2FROMMP(mp1);
    if (msg != WM_CONTROL || (code != BKN_PAGESELECTED && code != BKN_PAGESELECTEDPENDING)) return 0;
    auto* n = static_cast<PAGESELECTNOTIFY*>(PVOIDFROMMP(mp2));
    turns().push_back({code, n->ulPageIdCur, n->ulPageIdNew});
    if (code == BKN_PAGESELECTEDPENDING && n->ulPageIdNew == g_refuse) n->ulPageIdNew = 0;
    return 0;
}

class Notebooks : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        turns().clear();
        g_refuse = 0;
        owner_hook() = keep_turns;
    }
    HWND book() { return make(WC_NOTEBOOK, BKS_TABBEDDIALOG | BKS_MAJORTABTOP, 10, 10, 400, 300, 40); }
    // ref is the page to insert next to and matters for BKA_NEXT; first and last are used with 0.
    // The result is the new page's id, or 0 when ref is unknown.
    ULONG page(HWND b, USHORT order = BKA_LAST, ULONG ref = 0) {
        return LONGFROMMR(WinSendMsg(b, BKM_INSERTPAGE, MPFROMLONG(ref), MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, order)));
    }
    ULONG query(HWND b, ULONG ref, USHORT order) { return LONGFROMMR(WinSendMsg(b, BKM_QUERYPAGEID, MPFROMLONG(ref), MPFROM2SHORT(order, BKA_MAJOR))); }
    std::vector<ULONG> pages(HWND b) {
        std::vector<ULONG> out;
        for (ULONG p = query(b, 0, BKA_FIRST); p; p = query(b, p, BKA_NEXT)) out.push_back(p);
        return out;
    }
};

TEST_F(Notebooks, PagesKeepTheirOrderAndTexts) {
    HWND b = book();
    // The initialisers run from left to right, so one and two are in place before zero goes to the
    // front and half goes in after one.
    ULONG one = page(b), two = page(b), zero = page(b, BKA_FIRST), half = page(b, BKA_NEXT, one);
    EXPECT_EQ(pages(b), (std::vector<ULONG>{zero, one, half, two}));
    EXPECT_EQ(page(b, BKA_NEXT, 999), 0u);
    EXPECT_EQ(query(b, 0, BKA_TOP), one);  // the first page inserted is on top
    EXPECT_EQ(query(b, 0, BKA_LAST), two);
    EXPECT_EQ(query(b, zero, BKA_PREV), 0u);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(b, BKM_SETTABTEXT, MPFROMLONG(two), MPFROMP("Second"))));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(b, BKM_SETSTATUSLINETEXT, MPFROMLONG(two), MPFROMP("Page 2 of 2"))));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(b, BKM_SETTABTEXT, MPFROMLONG(999), MPFROMP("x"))));
    // Room for seven characters and the terminator: "Second" fits with its six, while "Page 2 of
    // 2" is cut to "Page 2 ", and the result counts the copied characters.
    char buf[8];
    BOOKTEXT bt{buf, sizeof buf};
    EXPECT_EQ(LONGFROMMR(WinSendMsg(b, BKM_QUERYTABTEXT, MPFROMLONG(two), MPFROMP(&bt))), 6u);
    EXPECT_STREQ(buf, "Second");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(b, BKM_QUERYSTATUSLINETEXT, MPFROMLONG(two), MPFROMP(&bt))), 7u);
    EXPECT_STREQ(buf, "Page 2 ");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(b, BKM_QUERYPAGECOUNT, 0, MPFROMSHORT(BKA_MAJOR))), 4u);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(b, BKM_DELETEPAGE, MPFROMLONG(one), MPFROMSHORT(BKA_SINGLE))));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(b, BKM_DELETEPAGE, MPFROMLONG(one), MPFROMSHORT(BKA_SINGLE))));
    EXPECT_EQ(pages(b), (std::vector<ULONG>{zero, half, two}));
    EXPECT_NE(query(b, 0, BKA_TOP), 0u);
}

TEST_F(Notebooks, TurningPagesShowsTheirWindowsAndNotifiesTwice) {
    HWND b = book();
    ULONG p1 = page(b), p2 = page(b), p3 = page(b);
    HWND w1 = WinCreateWindow(HWND_OBJECT, WC_STATIC, "one", SS_TEXT, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
    HWND w2 = WinCreateWindow(HWND_OBJECT, WC_STATIC, "two", SS_TEXT, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(b, BKM_SETPAGEWINDOWHWND, MPFROMLONG(p1), MPFROMHWND(w1))));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(b, BKM_SETPAGEWINDOWHWND, MPFROMLONG(p2), MPFROMHWND(w2))));
    EXPECT_EQ(static_cast<HWND>(WinSendMsg(b, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(p2), 0)), w2);
    EXPECT_TRUE(WinIsWindowVisible(w1));
    EXPECT_FALSE(WinIsWindowVisible(w2));
    // The page window fills the page rectangle.
    RECTL r;
    WinQueryWindowRect(b, &r);
    // TRUE turns the notebook's rectangle into the page area in place; FALSE goes the other way,
    // so the copy in back must return to 400 by 300.
    WinSendMsg(b, BKM_CALCPAGERECT, MPFROMP(&r), MPFROMLONG(TRUE));
    SWP pos{};
    WinQueryWindowPos(w1, &pos);
    EXPECT_EQ(pos.cx, r.xRight - r.xLeft);
    EXPECT_EQ(pos.cy, r.yTop - r.yBottom);
    RECTL back = r;
    WinSendMsg(b, BKM_CALCPAGERECT, MPFROMP(&back), MPFROMLONG(FALSE));
    EXPECT_EQ(back.xRight - back.xLeft, 400);
    EXPECT_EQ(back.yTop - back.yBottom, 300);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(b, BKM_TURNTOPAGE, MPFROMLONG(p2), 0)));
    EXPECT_FALSE(WinIsWindowVisible(w1));
    EXPECT_TRUE(WinIsWindowVisible(w2));
    // Two entries also show that inserting pages and setting their windows sent neither
    // notification. The assertion guards the indexing that follows.
    ASSERT_EQ(turns().size(), 2u);
    EXPECT_EQ(turns()[0].code, BKN_PAGESELECTEDPENDING);
    EXPECT_EQ(turns()[1].code, BKN_PAGESELECTED);
    EXPECT_EQ(turns()[1].from, p1);
    EXPECT_EQ(turns()[1].to, p2);
    // The owner may refuse a page.
    turns().clear();
    g_refuse = p3;
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(b, BKM_TURNTOPAGE, MPFROMLONG(p3), 0)));
    EXPECT_EQ(query(b, 0, BKA_TOP), p2);
    // A refusal ends the turn after the pending notification.
    EXPECT_EQ(turns().size(), 1u);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(b, BKM_TURNTOPAGE, MPFROMLONG(12345), 0)));
}

TEST_F(Notebooks, AClickOnATabOrTheArrowKeysTurnThePage) {
    HWND b = book();
    ULONG p1 = page(b), p2 = page(b);
    WinSendMsg(b, BKM_SETTABTEXT, MPFROMLONG(p1), MPFROMP("First"));
    WinSendMsg(b, BKM_SETTABTEXT, MPFROMLONG(p2), MPFROMP("Second"));
    settle();
    // Tabs run along the top, the first one from the left edge.
    HPS hps = WinGetPS(b);
    FONTMETRICS fm{};
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    POINTL box[TXTBOX_COUNT];
    GpiQueryTextBox(hps, 5, "First", TXTBOX_COUNT, box);
    WinReleasePS(hps);
    // Works out the width of the first tab: text plus 20, at least 40. A text 30 wide gives 50,
    // and the click goes to x = 4 + 50 + 15 = 69, inside the second tab; y is 6 below the top
    // edge.
    LONG first_w = std::max<LONG>(40, box[TXTBOX_CONCAT].x + 20);
    POINTL second_tab{4 + first_w + 15, 300 - 6};
    click(b, &second_tab);
    EXPECT_EQ(query(b, 0, BKA_TOP), p2);
    key("Left");
    EXPECT_EQ(query(b, 0, BKA_TOP), p1);
    EXPECT_EQ(turns().size(), 4u);
}

}  // namespace
