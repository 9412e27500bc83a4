// Bad input to every class: zero sizes, huge and missing texts, null and wrong pointers in
// messages. Each answers with a failure value, paints without crashing and keeps working.
#include "tests/platform/controls/controls_test_util.h"

using namespace ctltest;

namespace {

// Feeds control windows empty, oversized and null input and checks that they survive it. The test
// first takes a list of classes through the same course: create at zero size, set a huge and a
// null text, send a range of messages with null parameters, repaint, resize and destroy. It then
// sends chosen bad requests to a multi-line field and a container and expects specific failure
// values.
class Robustness : public ControlTest {};

TEST_F(Robustness, EveryClassSurvivesZeroSizesHugeTextsAndNullPointers) {
    pm_load_builtin_module("WPCONFIG");
    const char* classes[] = {WC_STATIC, WC_BUTTON, WC_ENTRYFIELD, WC_LISTBOX, WC_COMBOBOX, WC_SCROLLBAR, WC_MLE,
                             WC_SPINBUTTON, WC_SLIDER, WC_CONTAINER, WC_NOTEBOOK, WC_MENU, WC_COLORSELECT};
    std::string huge(100000, 'x');
    for (const char* cls : classes) {
        HWND w = make(cls, 0, 10, 10, 0, 0, 77);
        ASSERT_NE(w, 0u) << cls;
        WinSetWindowText(w, huge.c_str());
        WinSetWindowText(w, nullptr);
        // Every message of the control ranges with null parameters.
        for (ULONG msg = 0x0100; msg < 0x0480; ++msg) WinSendMsg(w, msg, 0, 0);
        WinInvalidateRect(w, nullptr, TRUE);
        settle();
        WinSetWindowPos(w, 0, 0, 0, 1, 1, SWP_SIZE);
        settle();
        WinSetWindowPos(w, 0, 0, 0, 150, 120, SWP_SIZE);
        settle();
        // Still answers sensibly afterwards.
        WinSetWindowText(w, "fine");
        EXPECT_TRUE(WinIsWindow(hab, w)) << cls;
        EXPECT_TRUE(WinDestroyWindow(w)) << cls;
    }
    HWND list = make(WC_LISTBOX, 0, 10, 10, 100, 100, 78);
    // 0 is success here: the index of the first item.
    EXPECT_EQ(lresult(WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP("ok"))), 0);
    HWND mle = make(WC_MLE, 0, 10, 10, 100, 100, 79);
    char buf[4];
    WinSendMsg(mle, MLM_SETIMPORTEXPORT, MPFROMP(buf), MPFROMLONG(sizeof buf));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_IMPORT, 0, MPFROMLONG(0))), 0u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_EXPORT, 0, 0)), 0u);
    HWND cnr = make(WC_CONTAINER, 0, 10, 10, 100, 100, 80);
    RECORDINSERT ri{sizeof ri, reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, TRUE, CMA_TOP, 1};
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_INSERTRECORD, 0, MPFROMP(&ri))), 0u);
    // The first parameter asks for about 2 GB of extra bytes in the record, which must end in
    // null.
    EXPECT_EQ(PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(0x7FFFFFFF), MPFROMLONG(1))), nullptr);
    // The address is readable memory but no record of this container, so the calls below have to
    // be refused by more than a test for null.
    PRECORDCORE bogus = reinterpret_cast<PRECORDCORE>(&ri);
    EXPECT_EQ(PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORD, MPFROMP(bogus), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))), nullptr);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(cnr, CM_EXPANDTREE, MPFROMP(bogus), 0)));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(cnr, CM_FREERECORD, MPFROMP(&bogus), MPFROMLONG(1))));
}

}  // namespace
