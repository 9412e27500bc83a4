// Containers: columns and records allocated, inserted, queried and removed; records of
// another container refused; emphasis with CN_EMPHASIS; selection, CN_ENTER and
// CN_CONTEXTMENU by mouse and keys; the tree view with parents that expand and collapse;
// the split bar, record rectangles, the viewport and scrolling.
#include "tests/platform/controls/controls_test_util.h"

using namespace ctltest;

namespace {

// A record with the test's own data behind the container's part. core has to come first, because
// the same address is used as a PRECORDCORE and as a Row.
struct Row {
    RECORDCORE core;
    PSZ name;
    ULONG size;
};

// What the notifications carried, copied while their blocks were alive.
struct Seen {
    // Which of the CN_ notifications it was.
    USHORT code;
    // The record concerned, or null for a context menu asked for over empty space.
    PRECORDCORE record;
    // The changed emphasis bits for CN_EMPHASIS, the keyboard flag for CN_ENTER, and 0 for the
    // others.
    ULONG mask_or_key;
};
// A single list for the whole process, shared by the hook and the tests; SetUp empties it.
std::vector<Seen>& seen() {
    static std::vector<Seen> v;
    return v;
}
// Looks at each message to the owner and keeps what it needs from the container's WM_CONTROL
// notifications.
MRESULT keep_blocks(HWND, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_CONTROL) return 0;
    USHORT code = SHORT2FROMMP(mp1);
    // Emphasis and enter notifications pass a block with the record inside, so its fields are
    // copied out rather than its address kept.
    if (code == CN_EMPHASIS) {
        auto* n = static_cast<NOTIFYRECORDEMPHASIS*>(PVOIDFROMMP(mp2));
        seen().push_back({code, n->pRecord, n->fEmphasisMask});
    } else if (code == CN_ENTER) {
        auto* n = static_cast<NOTIFYRECORDENTER*>(PVOIDFROMMP(mp2));
        seen().push_back({code, n->pRecord, n->fKey});
    } else if (code == CN_CONTEXTMENU || code == CN_EXPANDTREE || code == CN_COLLAPSETREE) {
        // For these notifications mp2 is the record itself, not a block around it.
        seen().push_back({code, static_cast<PRECORDCORE>(PVOIDFROMMP(mp2)), 0});
    }
    return 0;
}

class Containers : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        seen().clear();
        // Installed after the base class has set up, and before a test makes its first container,
        // so no notification is missed.
        owner_hook() = keep_blocks;
    }
    // Makes a container in details view with a Name and a Size column, ready for rows.
    HWND details(USHORT id = 37, ULONG style = CCS_SINGLESEL) {
        HWND c = make(WC_CONTAINER, style, 10, 10, 400, 300, id);
        // The container allocates both column blocks, already linked through pNextFieldInfo.
        auto* f = static_cast<PFIELDINFO>(PVOIDFROMMR(WinSendMsg(c, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(2), 0)));
        // Static, because the columns keep only pointers to their titles.
        static char t1[] = "Name", t2[] = "Size";
        f->flData = CFA_STRING | CFA_HORZSEPARATOR;
        f->pTitleData = t1;
        // The container finds a cell's data by its offset from the start of the record, which is
        // why the offsets are those of Row.
        f->offStruct = offsetof(Row, name);
        f->pNextFieldInfo->flData = CFA_ULONG | CFA_RIGHT;
        f->pNextFieldInfo->pTitleData = t2;
        f->pNextFieldInfo->offStruct = offsetof(Row, size);
        // Puts both columns at the front; the insertion answers how many columns there are now, 2.
        FIELDINFOINSERT fi{sizeof fi, reinterpret_cast<PFIELDINFO>(CMA_FIRST), TRUE, 2};
        EXPECT_EQ(LONGFROMMR(WinSendMsg(c, CM_INSERTDETAILFIELDINFO, MPFROMP(f), MPFROMP(&fi))), 2u);
        CNRINFO ci{};
        ci.cb = sizeof ci;
        ci.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
        // Only the fields named by the flags are taken over, so the zeros in the rest of ci change
        // nothing.
        WinSendMsg(c, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_FLWINDOWATTR));
        return c;
    }
    // Allocates n records, fills them and inserts them at the end, under parent or at the top
    // level if it is null. Returns them in order, so r[i] is the record of row i.
    std::vector<PRECORDCORE> rows(HWND c, int n, PRECORDCORE parent = nullptr) {
        // The size asked for is only what Row adds to RECORDCORE; the container provides the core
        // itself.
        auto* first = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(c, CM_ALLOCRECORD, MPFROMLONG(sizeof(Row) - sizeof(RECORDCORE)), MPFROMLONG(n))));
        std::vector<PRECORDCORE> out;
        // Static for the same reason as the titles: the records point to the names. There are
        // eight, used in turn, so row 8 is "a" again.
        static char names[8][8] = {"a", "b", "c", "d", "e", "f", "g", "h"};
        int i = 0;
        // The records arrive as a chain, which is followed here before the insertion, while the
        // links still hold just this batch.
        for (PRECORDCORE r = first; r; r = r->preccNextRecord, ++i) {
            auto* row = reinterpret_cast<Row*>(r);
            row->name = names[i % 8];
            // Row 0 gets 0, row 3 gets 300.
            row->size = static_cast<ULONG>(100 * i);
            r->pszIcon = names[i % 8];
            out.push_back(r);
        }
        RECORDINSERT ri{sizeof ri, reinterpret_cast<PRECORDCORE>(CMA_END), parent, TRUE, CMA_TOP, static_cast<ULONG>(n)};
        // The whole chain goes in with one message; the count in ri has to match its length.
        WinSendMsg(c, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&ri));
        return out;
    }
    // Asks for a record relative to r, or for the first or last if r is null, in item order rather
    // than as displayed.
    PRECORDCORE query(HWND c, PRECORDCORE r, USHORT cmd) {
        return static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(c, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(cmd, CMA_ITEMORDER))));
    }
    CNRINFO info(HWND c) {
        CNRINFO ci{};
        WinSendMsg(c, CM_QUERYCNRINFO, MPFROMP(&ci), MPFROMLONG(sizeof ci));
        return ci;
    }
    // A record's rectangle in the container window's coordinates.
    RECTL on_window(HWND c, PRECORDCORE r) {
        // The record's rectangle comes in workspace coordinates, which don't change on scrolling.
        // The distance between the viewport's top left corner in window and in workspace terms
        // turns it into window coordinates. If the viewport's top is 280 in the window and 220 in
        // the workspace, a record's top at 200 lies at 260.
        QUERYRECORDRECT q{sizeof q, r, FALSE, CMA_TEXT};
        RECTL rec{}, ws{}, win{};
        WinSendMsg(c, CM_QUERYRECORDRECT, MPFROMP(&rec), MPFROMP(&q));
        WinSendMsg(c, CM_QUERYVIEWPORTRECT, MPFROMP(&ws), MPFROM2SHORT(CMA_WORKSPACE, FALSE));
        WinSendMsg(c, CM_QUERYVIEWPORTRECT, MPFROMP(&win), MPFROM2SHORT(CMA_WINDOW, FALSE));
        LONG dy = win.yTop - ws.yTop, dx = win.xLeft - ws.xLeft;
        return RECTL{rec.xLeft + dx, rec.yBottom + dy, rec.xRight + dx, rec.yTop + dy};
    }
    POINTL centre(const RECTL& r) { return POINTL{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2}; }
};

TEST_F(Containers, ColumnsAreInsertedQueriedAndRemoved) {
    HWND c = details();
    auto* first = static_cast<PFIELDINFO>(PVOIDFROMMR(WinSendMsg(c, CM_QUERYDETAILFIELDINFO, 0, MPFROMSHORT(CMA_FIRST))));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(static_cast<const char*>(first->pTitleData), "Name");
    auto* second = static_cast<PFIELDINFO>(PVOIDFROMMR(WinSendMsg(c, CM_QUERYDETAILFIELDINFO, MPFROMP(first), MPFROMSHORT(CMA_NEXT))));
    ASSERT_NE(second, nullptr);
    // Asking for the column after the last answers null, which ends a walk.
    EXPECT_EQ(PVOIDFROMMR(WinSendMsg(c, CM_QUERYDETAILFIELDINFO, MPFROMP(second), MPFROMSHORT(CMA_NEXT))), nullptr);
    EXPECT_EQ(info(c).cFields, 2u);
    // The split bar after the first column, set and read back.
    CNRINFO ci{};
    ci.pFieldInfoLast = first;
    ci.xVertSplitbar = 150;
    // Both flags are needed: one for the last column left of the bar, the other for the bar's
    // position.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(c, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR))));
    EXPECT_EQ(info(c).pFieldInfoLast, first);
    EXPECT_EQ(info(c).xVertSplitbar, 150);
    RECTL left{}, right{};
    WinSendMsg(c, CM_QUERYVIEWPORTRECT, MPFROMP(&left), MPFROM2SHORT(CMA_WINDOW, FALSE));
    WinSendMsg(c, CM_QUERYVIEWPORTRECT, MPFROMP(&right), MPFROM2SHORT(CMA_WINDOW, TRUE));
    // The left part is exactly as wide as the split position, and the right part starts no earlier
    // than where the left one ends.
    EXPECT_EQ(left.xRight - left.xLeft, 150);
    EXPECT_GT(right.xLeft, left.xRight - 1);
    // Removing a column that is not there fails; removing one and then all succeeds.
    PFIELDINFO stranger = static_cast<PFIELDINFO>(PVOIDFROMMR(WinSendMsg(c, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(1), 0)));
    // The column was allocated but never inserted, so removing it answers -1.
    EXPECT_EQ(lresult(WinSendMsg(c, CM_REMOVEDETAILFIELDINFO, MPFROMP(&stranger), MPFROM2SHORT(1, CMA_FREE))), -1);
    // The answer is the number of columns left. The removed column was also the last one left of
    // the split bar, so that pointer has to become null.
    EXPECT_EQ(lresult(WinSendMsg(c, CM_REMOVEDETAILFIELDINFO, MPFROMP(&first), MPFROM2SHORT(1, CMA_FREE))), 1);
    EXPECT_EQ(info(c).pFieldInfoLast, nullptr);
    // No array and a count of 0 stand for all columns.
    EXPECT_EQ(lresult(WinSendMsg(c, CM_REMOVEDETAILFIELDINFO, 0, MPFROM2SHORT(0, CMA_FREE))), 0);
    EXPECT_EQ(PVOIDFROMMR(WinSendMsg(c, CM_QUERYDETAILFIELDINFO, 0, MPFROMSHORT(CMA_FIRST))), nullptr);
}

TEST_F(Containers, RecordsInOrderAndTheirRemoval) {
    HWND c = details();
    // Asking for no records gives null, not an empty chain.
    EXPECT_EQ(PVOIDFROMMR(WinSendMsg(c, CM_ALLOCRECORD, 0, MPFROMLONG(0))), nullptr);
    auto r = rows(c, 3);
    EXPECT_EQ(info(c).cRecords, 3u);
    EXPECT_EQ(query(c, nullptr, CMA_FIRST), r[0]);
    EXPECT_EQ(query(c, r[0], CMA_NEXT), r[1]);
    EXPECT_EQ(query(c, r[2], CMA_NEXT), nullptr);
    EXPECT_EQ(query(c, r[1], CMA_PREV), r[0]);
    EXPECT_EQ(query(c, nullptr, CMA_LAST), r[2]);
    // A record of another container, or one inserted already, is refused.
    HWND other = details(38);
    auto* foreign = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(other, CM_ALLOCRECORD, 0, MPFROMLONG(1))));
    RECORDINSERT ri{sizeof ri, reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, TRUE, CMA_TOP, 1};
    // Refused insertions answer 0. Otherwise the answer is the number of records now in the
    // container, as the 4 and 5 further down show.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(c, CM_INSERTRECORD, MPFROMP(foreign), MPFROMP(&ri))), 0u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(c, CM_INSERTRECORD, MPFROMP(r[0]), MPFROMP(&ri))), 0u);
    // Removal tells a refusal by -1, since 0 is the proper answer once nothing is left.
    EXPECT_EQ(lresult(WinSendMsg(c, CM_REMOVERECORD, MPFROMP(&foreign), MPFROM2SHORT(1, CMA_FREE))), -1);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(c, CM_SETRECORDEMPHASIS, MPFROMP(foreign), MPFROM2SHORT(TRUE, CRA_SELECTED))));
    // Insert first, then after a record.
    auto* front = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(c, CM_ALLOCRECORD, 0, MPFROMLONG(2))));
    // The two records come linked. The second is remembered and the link cut, so that each can be
    // inserted alone at a place of its own.
    PRECORDCORE after = front->preccNextRecord;
    RECORDINSERT at_first{sizeof ri, reinterpret_cast<PRECORDCORE>(CMA_FIRST), nullptr, TRUE, CMA_TOP, 1};
    front->preccNextRecord = nullptr;
    EXPECT_EQ(LONGFROMMR(WinSendMsg(c, CM_INSERTRECORD, MPFROMP(front), MPFROMP(&at_first))), 4u);
    // A record in place of CMA_FIRST or CMA_END means directly behind that record, here r[0].
    RECORDINSERT behind{sizeof ri, r[0], nullptr, TRUE, CMA_TOP, 1};
    EXPECT_EQ(LONGFROMMR(WinSendMsg(c, CM_INSERTRECORD, MPFROMP(after), MPFROMP(&behind))), 5u);
    std::vector<PRECORDCORE> order;
    for (PRECORDCORE x = query(c, nullptr, CMA_FIRST); x; x = query(c, x, CMA_NEXT)) order.push_back(x);
    // front went before the three rows and after went behind r[0], which the walk with CMA_NEXT
    // confirms.
    EXPECT_EQ(order, (std::vector<PRECORDCORE>{front, r[0], after, r[1], r[2]}));
    PRECORDCORE gone[] = {r[0], r[2]};
    // Two of the five records go, so 3 are left; as with columns, a count of 0 then removes the
    // rest.
    EXPECT_EQ(lresult(WinSendMsg(c, CM_REMOVERECORD, MPFROMP(gone), MPFROM2SHORT(2, CMA_FREE | CMA_INVALIDATE))), 3);
    EXPECT_EQ(lresult(WinSendMsg(c, CM_REMOVERECORD, 0, MPFROM2SHORT(0, CMA_FREE))), 0);
    EXPECT_EQ(query(c, nullptr, CMA_FIRST), nullptr);
}

TEST_F(Containers, EmphasisNotifiesAndSingleSelectionKeepsOne) {
    HWND c = details();
    auto r = rows(c, 4);
    // Two bits set by one message make one notification that carries both.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(c, CM_SETRECORDEMPHASIS, MPFROMP(r[1]), MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED))));
    // Selecting r[3] first takes the selection from r[1], with a notification of its own, which
    // makes three in all. The cursor stays on r[1], because only CRA_SELECTED was asked for.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(c, CM_SETRECORDEMPHASIS, MPFROMP(r[3]), MPFROM2SHORT(TRUE, CRA_SELECTED))));
    EXPECT_EQ(r[1]->flRecordAttr & CRA_SELECTED, 0u);
    EXPECT_NE(r[3]->flRecordAttr & CRA_SELECTED, 0u);
    EXPECT_NE(r[1]->flRecordAttr & CRA_CURSORED, 0u);
    ASSERT_EQ(seen().size(), 3u);
    EXPECT_EQ(seen()[0].record, r[1]);
    EXPECT_EQ(seen()[0].mask_or_key, ULONG{CRA_SELECTED | CRA_CURSORED});
    EXPECT_EQ(seen()[1].record, r[1]);   // the old selection went first
    EXPECT_EQ(seen()[1].mask_or_key, ULONG{CRA_SELECTED});
    EXPECT_EQ(seen()[2].record, r[3]);
    // The search starts at the beginning with CMA_FIRST, or behind the record given. Nothing after
    // r[3] is selected, so the second query answers null.
    EXPECT_EQ(PVOIDFROMMR(WinSendMsg(c, CM_QUERYRECORDEMPHASIS, MPFROMP(reinterpret_cast<PRECORDCORE>(CMA_FIRST)), MPFROMSHORT(CRA_SELECTED))), r[3]);
    EXPECT_EQ(PVOIDFROMMR(WinSendMsg(c, CM_QUERYRECORDEMPHASIS, MPFROMP(r[3]), MPFROMSHORT(CRA_SELECTED))), nullptr);
    // Source emphasis for a context menu comes and goes on its own.
    WinSendMsg(c, CM_SETRECORDEMPHASIS, MPFROMP(r[0]), MPFROM2SHORT(TRUE, CRA_SOURCE));
    EXPECT_NE(r[0]->flRecordAttr & CRA_SOURCE, 0u);
    WinSendMsg(c, CM_SETRECORDEMPHASIS, MPFROMP(r[0]), MPFROM2SHORT(FALSE, CRA_SOURCE));
    EXPECT_EQ(r[0]->flRecordAttr & CRA_SOURCE, 0u);
    // A multiple-selection container keeps several.
    HWND m = details(39, CCS_MULTIPLESEL);
    // Its first and last records are selected in turn, and the second selection must not clear the
    // first.
    auto mr = rows(m, 3);
    WinSendMsg(m, CM_SETRECORDEMPHASIS, MPFROMP(mr[0]), MPFROM2SHORT(TRUE, CRA_SELECTED));
    WinSendMsg(m, CM_SETRECORDEMPHASIS, MPFROMP(mr[2]), MPFROM2SHORT(TRUE, CRA_SELECTED));
    EXPECT_NE(mr[0]->flRecordAttr & CRA_SELECTED, 0u);
    EXPECT_NE(mr[2]->flRecordAttr & CRA_SELECTED, 0u);
}

TEST_F(Containers, MouseAndKeysSelectEnterAndAskForAContextMenu) {
    HWND c = details();
    auto r = rows(c, 5);
    // The point is worked out from the record's own rectangle, so the test doesn't depend on the
    // font's height.
    POINTL p2 = centre(on_window(c, r[2]));
    click(c, &p2);
    // A click moves both the selection and the cursor.
    EXPECT_EQ(r[2]->flRecordAttr & (CRA_SELECTED | CRA_CURSORED), ULONG{CRA_SELECTED | CRA_CURSORED});
    ASSERT_FALSE(seen().empty());
    EXPECT_EQ(seen().back().code, CN_EMPHASIS);
    EXPECT_EQ(seen().back().record, r[2]);
    seen().clear();
    // Starts from the cursor that the click left on r[2], so r[3] is next, and the single
    // selection moves with it.
    key("Down");
    EXPECT_NE(r[3]->flRecordAttr & CRA_SELECTED, 0u);
    EXPECT_EQ(r[2]->flRecordAttr & CRA_SELECTED, 0u);
    key("Enter");
    ASSERT_FALSE(seen().empty());
    EXPECT_EQ(seen().back().code, CN_ENTER);
    EXPECT_EQ(seen().back().record, r[3]);
    // TRUE says that Enter came from the keyboard; the double click below gives FALSE.
    EXPECT_EQ(seen().back().mask_or_key, ULONG{TRUE});
    seen().clear();
    POINTL p1 = centre(on_window(c, r[1]));
    automation::double_click(c, &p1);
    settle();
    ASSERT_FALSE(seen().empty());
    EXPECT_EQ(seen().back().code, CN_ENTER);
    EXPECT_EQ(seen().back().record, r[1]);
    EXPECT_EQ(seen().back().mask_or_key, ULONG{FALSE});
    seen().clear();
    // r[4] is not the selected record: the menu request names what is under the pointer.
    POINTL p4 = centre(on_window(c, r[4]));
    automation::right_click(c, &p4);
    settle();
    ASSERT_FALSE(seen().empty());
    EXPECT_EQ(seen().back().code, CN_CONTEXTMENU);
    EXPECT_EQ(seen().back().record, r[4]);
    seen().clear();
    POINTL empty{200, 20};   // below the last row
    automation::right_click(c, &empty);
    settle();
    ASSERT_FALSE(seen().empty());
    EXPECT_EQ(seen().back().code, CN_CONTEXTMENU);
    // Null tells the owner that the request was for the container as a whole.
    EXPECT_EQ(seen().back().record, nullptr);
}

// Builds three levels, two records at the top, two children under the first and one grandchild
// under the second child, then opens and closes them by message, mouse and key.
TEST_F(Containers, TreeParentsExpandAndCollapse) {
    HWND t = make(WC_CONTAINER, CCS_SINGLESEL, 10, 10, 300, 300, 40);
    CNRINFO ci{};
    ci.flWindowAttr = CV_TREE | CA_TREELINE;
    ci.cxTreeIndent = 16;
    WinSendMsg(t, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_FLWINDOWATTR | CMA_CXTREEINDENT));
    auto top = rows(t, 2);
    auto kids = rows(t, 2, top[0]);
    auto grandkid = rows(t, 1, kids[1]);
    EXPECT_EQ(query(t, kids[0], CMA_PARENT), top[0]);
    EXPECT_EQ(query(t, top[0], CMA_FIRSTCHILD), kids[0]);
    EXPECT_EQ(query(t, top[0], CMA_LASTCHILD), kids[1]);
    // CMA_NEXT goes to the next record on the same level, past the children of top[0].
    EXPECT_EQ(query(t, top[0], CMA_NEXT), top[1]);   // siblings only
    // The count covers every level: 2 + 2 + 1.
    EXPECT_EQ(info(t).cRecords, 5u);
    // Children of a collapsed parent are not shown and have no rectangle.
    QUERYRECORDRECT q{sizeof q, kids[0], FALSE, CMA_TEXT};
    RECTL rr{};
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(t, CM_QUERYRECORDRECT, MPFROMP(&rr), MPFROMP(&q))));
    // The same rectangle query now succeeds, since its parent is open.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(t, CM_EXPANDTREE, MPFROMP(top[0]), 0)));
    EXPECT_NE(top[0]->flRecordAttr & CRA_EXPANDED, 0u);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(t, CM_QUERYRECORDRECT, MPFROMP(&rr), MPFROMP(&q))));
    ASSERT_FALSE(seen().empty());
    EXPECT_EQ(seen().back().code, CN_EXPANDTREE);
    EXPECT_EQ(seen().back().record, top[0]);
    seen().clear();
    // A click on the expand button of kids[1] opens it; the key Left closes it again.
    RECTL k1 = on_window(t, kids[1]);
    // The point is 28 units left of the text's left edge (-20 - 16 + 8) and at half its height, so
    // the click misses the text itself.
    POINTL button{k1.xLeft - 20 - 16 + 8, (k1.yBottom + k1.yTop) / 2};
    click(t, &button);
    EXPECT_NE(kids[1]->flRecordAttr & CRA_EXPANDED, 0u);
    EXPECT_EQ(seen().back().code, CN_EXPANDTREE);
    // The rectangle is asked for again after the expansion. Clicking the text puts the cursor on
    // kids[1], the record that Left then closes.
    POINTL text = centre(on_window(t, kids[1]));
    click(t, &text);
    key("Left");
    EXPECT_EQ(kids[1]->flRecordAttr & CRA_EXPANDED, 0u);
    EXPECT_EQ(seen().back().code, CN_COLLAPSETREE);
    // Removing a parent takes its children along.
    EXPECT_EQ(lresult(WinSendMsg(t, CM_REMOVERECORD, MPFROMP(&top[0]), MPFROM2SHORT(1, CMA_FREE | CMA_INVALIDATE))), 1);
    EXPECT_EQ(query(t, nullptr, CMA_FIRST), top[1]);
    (void)grandkid;
}

TEST_F(Containers, ScrollWindowMovesTheViewportOverTheRecords) {
    HWND c = details();
    // 40 rows are more than fit in a container 300 high, so there is something to scroll.
    auto r = rows(c, 40);
    RECTL v0{}, v1{};
    WinSendMsg(c, CM_QUERYVIEWPORTRECT, MPFROMP(&v0), MPFROM2SHORT(CMA_WORKSPACE, FALSE));
    QUERYRECORDRECT q{sizeof q, r[0], FALSE, CMA_TEXT};
    RECTL first{};
    WinSendMsg(c, CM_QUERYRECORDRECT, MPFROMP(&first), MPFROMP(&q));
    EXPECT_EQ(first.yTop, v0.yTop);   // the first row is at the top of the view
    // The row height is measured rather than assumed, so the scroll below covers exactly three
    // rows.
    LONG h = first.yTop - first.yBottom;
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(c, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG(static_cast<ULONG>(3 * h)))));
    WinSendMsg(c, CM_QUERYVIEWPORTRECT, MPFROMP(&v1), MPFROM2SHORT(CMA_WORKSPACE, FALSE));
    // Coordinates grow upwards, so scrolling towards later rows lowers the viewport's top in the
    // workspace; with rows 20 high it would fall by 60.
    EXPECT_EQ(v0.yTop - v1.yTop, 3 * h);
    // To the very top and the very bottom, as far as there is content.
    WinSendMsg(c, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG(static_cast<ULONG>(-10000000)));
    WinSendMsg(c, CM_QUERYVIEWPORTRECT, MPFROMP(&v1), MPFROM2SHORT(CMA_WORKSPACE, FALSE));
    EXPECT_EQ(v1.yTop, v0.yTop);
    WinSendMsg(c, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG(10000000));
    WinSendMsg(c, CM_QUERYVIEWPORTRECT, MPFROMP(&v1), MPFROM2SHORT(CMA_WORKSPACE, FALSE));
    // Workspace height counts from the lower end of the records, so at the very bottom both the
    // viewport and the last row end at 0.
    EXPECT_EQ(v1.yBottom, 0);
    QUERYRECORDRECT ql{sizeof ql, r[39], FALSE, CMA_TEXT};
    RECTL last{};
    WinSendMsg(c, CM_QUERYRECORDRECT, MPFROMP(&last), MPFROMP(&ql));
    EXPECT_EQ(last.yBottom, 0);
}

}  // namespace
