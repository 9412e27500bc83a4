// Menus: the item messages, popup menus shown with WinPopupMenu and used by mouse and
// keys, submenus, disabled and checked items, action bars, WM_COMMAND and WM_MENUEND.
#include "tests/platform/controls/controls_test_util.h"

using namespace ctltest;

namespace {

class Menus : public ControlTest {
protected:
    HWND menu(USHORT id = 50, ULONG style = 0, HWND parent = HWND_OBJECT) {
        return WinCreateWindow(parent, WC_MENU, "", style, 0, 0, 0, 0, owner, HWND_TOP, id, nullptr, nullptr);
    }
    LONG item(HWND m, const char* text, USHORT id, USHORT attr = 0, HWND sub = 0, SHORT pos = MIT_END) {
        MENUITEM mi{};
        mi.iPosition = pos;
        mi.afStyle = text ? static_cast<USHORT>(MIS_TEXT | (sub ? MIS_SUBMENU : 0)) : static_cast<USHORT>(MIS_SEPARATOR);
        mi.afAttribute = attr;
        mi.id = id;
        mi.hwndSubMenu = sub;
        return lresult(WinSendMsg(m, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text)));
    }
    // Clicks item `id` of an open menu, with the pointer.
    void click_item(HWND m, USHORT id) {
        RECTL r{};
        ASSERT_TRUE(LONGFROMMR(WinSendMsg(m, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE), MPFROMP(&r))));
        POINTL at{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
        click(m, &at);
    }
    std::vector<USHORT> commands() {
        std::vector<USHORT> out;
        for (const Note& n : notes())
            if (n.msg == WM_COMMAND) out.push_back(n.id);
        return out;
    }
};

TEST_F(Menus, ItemMessagesAnswerAsPmDoes) {
    HWND m = menu();
    HWND sub = menu(60);
    EXPECT_EQ(item(m, "First", 1), 0);
    EXPECT_EQ(item(m, nullptr, 0), 1);
    EXPECT_EQ(item(m, "Sub", 2, 0, sub), 2);
    EXPECT_EQ(item(m, "Zeroth", 3, 0, 0, 0), 0);
    EXPECT_EQ(item(sub, "Deep", 7), 0);
    EXPECT_EQ(lresult(WinSendMsg(m, MM_INSERTITEM, 0, MPFROMP("x"))), MIT_ERROR);
    EXPECT_EQ(lresult(WinSendMsg(m, MM_QUERYITEMCOUNT, 0, 0)), 4);
    const LONG ids[] = {3, 1, 0, 2};
    for (LONG pos = 0; pos < 4; ++pos) EXPECT_EQ(lresult(WinSendMsg(m, MM_ITEMIDFROMPOSITION, MPFROMSHORT(static_cast<USHORT>(pos)), 0)), ids[pos]);
    EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(m, MM_ITEMIDFROMPOSITION, MPFROMSHORT(9), 0))), MIT_ERROR);
    MENUITEM got{};
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(m, MM_QUERYITEM, MPFROM2SHORT(2, FALSE), MPFROMP(&got))));
    EXPECT_EQ(got.hwndSubMenu, sub);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(m, MM_QUERYITEM, MPFROM2SHORT(7, FALSE), MPFROMP(&got))));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(m, MM_QUERYITEM, MPFROM2SHORT(7, TRUE), MPFROMP(&got))));
    EXPECT_EQ(got.id, 7);
    // Attributes: set under a mask, read under a mask, found in submenus when asked.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(m, MM_SETITEMATTR, MPFROM2SHORT(7, TRUE), MPFROM2SHORT(MIA_CHECKED | MIA_DISABLED, MIA_CHECKED))));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(m, MM_QUERYITEMATTR, MPFROM2SHORT(7, TRUE), MPFROMSHORT(MIA_CHECKED | MIA_DISABLED))), ULONG{MIA_CHECKED});
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(m, MM_SETITEMATTR, MPFROM2SHORT(7, FALSE), MPFROM2SHORT(MIA_CHECKED, 0))));
    WinSendMsg(sub, MM_SETITEMATTR, MPFROM2SHORT(7, FALSE), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(sub, MM_QUERYITEMATTR, MPFROM2SHORT(7, FALSE), MPFROMSHORT(0xFFFF))), ULONG{MIA_CHECKED | MIA_DISABLED});
    char text[8];
    EXPECT_EQ(lresult(WinSendMsg(m, MM_QUERYITEMTEXT, MPFROM2SHORT(1, sizeof text), MPFROMP(text))), 5);
    EXPECT_STREQ(text, "First");
    EXPECT_EQ(lresult(WinSendMsg(m, MM_DELETEITEM, MPFROM2SHORT(1, FALSE), 0)), 3);
}

TEST_F(Menus, PopupChosenByMouseSendsCommandThenMenuEnd) {
    HWND m = menu();
    item(m, "Copy", 11);
    item(m, "Paste", 12, MIA_DISABLED);
    item(m, nullptr, 0);
    item(m, "Quit", 13);
    ASSERT_TRUE(WinPopupMenu(owner, owner, m, 100, 400, 0, PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD));
    settle();
    EXPECT_TRUE(WinIsWindowVisible(m));
    click_item(m, 12);  // disabled: nothing happens, the menu stays
    EXPECT_TRUE(WinIsWindowVisible(m));
    EXPECT_TRUE(commands().empty());
    click_item(m, 13);
    EXPECT_FALSE(WinIsWindowVisible(m));
    auto order = take();
    std::vector<std::pair<ULONG, USHORT>> tail(order.end() - 2, order.end());
    EXPECT_EQ(tail[0].first, ULONG{WM_MENUEND});
    EXPECT_EQ(tail[1], (std::pair<ULONG, USHORT>{WM_COMMAND, CMDSRC_MENU}));
    EXPECT_EQ(notes().size(), 0u);
}

TEST_F(Menus, KeysWalkItemsAndSubmenusAndEscEndsWithoutCommand) {
    HWND m = menu();
    HWND sub = menu(60);
    item(sub, "One", 21);
    item(sub, "Two", 22);
    item(m, "~Alpha", 11);
    item(m, "~More", 12, 0, sub);
    item(m, "~Zulu", 13);
    struct Case { std::vector<std::string> keys; std::vector<USHORT> want; };
    const Case cases[] = {
        {{"Down", "Enter"}, {11}},
        {{"Down", "Down", "Down", "Enter"}, {13}},
        {{"Down", "Down", "Right", "Down", "Down", "Enter"}, {22}},
        {{"z"}, {13}},                       // the mnemonic chooses at once
        {{"Down", "Down", "Right", "Esc", "Esc"}, {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WinPopupMenu(owner, owner, m, 50, 300, 0, PU_HCONSTRAIN | PU_VCONSTRAIN | PU_KEYBOARD | PU_MOUSEBUTTON1));
        settle();
        for (const auto& k : c.keys) key(k);
        EXPECT_EQ(commands(), c.want) << c.keys.back();
        EXPECT_FALSE(WinIsWindowVisible(m)) << c.keys.back();
        EXPECT_FALSE(WinIsWindowVisible(sub));
        EXPECT_GE(count(WM_MENUEND, 0), 1u);  // WM_MENUEND carries no code: 0
        take();
    }
}

TEST_F(Menus, ClickOutsideEndsThePopupAndActionBarsDropTheirSubmenus) {
    HWND m = menu();
    item(m, "Item", 11);
    WinPopupMenu(owner, owner, m, 300, 300, 0, PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD);
    settle();
    POINTL far{700, 50};
    click(owner, &far);
    EXPECT_FALSE(WinIsWindowVisible(m));
    EXPECT_TRUE(commands().empty());
    take();
    HWND bar = WinCreateWindow(owner, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 560, 800, 24, owner, HWND_TOP, 70, nullptr, nullptr);
    HWND file = menu(71);
    item(file, "Open", 31);
    item(file, "Exit", 32);
    item(bar, "File", 71, 0, file);
    item(bar, "Help", 72);
    settle();
    click_item(bar, 71);
    EXPECT_TRUE(WinIsWindowVisible(file));
    click_item(file, 32);
    EXPECT_FALSE(WinIsWindowVisible(file));
    EXPECT_EQ(commands(), (std::vector<USHORT>{32}));
    take();
    click_item(bar, 72);
    EXPECT_EQ(commands(), (std::vector<USHORT>{72}));
}

}  // namespace
