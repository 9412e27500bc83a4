// Menus: the item messages, popup menus shown with WinPopupMenu and used by mouse and
// keys, submenus, disabled and checked items, action bars, WM_COMMAND and WM_MENUEND.
#include <mutex>

#include "tests/platform/controls/controls_test_util.h"
#include "toolkit/platform/display/screen.h"

using namespace ctltest;

namespace {

// Drives menu windows with real messages, pointer clicks and key presses, then compares what the
// owner was told and what the screen shows. The tests build menus through the helpers here, open
// them with WinPopupMenu or from an action bar, and read the recorded notes, which stay shared
// within a test until take() or clear() empties them. FrameKeys extends the fixture with a
// complete frame, so keys can be followed from an entry field to the bar or the accelerator table.
// Input and painting need settle() before results are read where a test posts or opens something
// itself. Pixel checks read the screen directly, in colours without their top byte.
class Menus : public ControlTest {
protected:
    // The parent defaults to HWND_OBJECT, so a new menu is not on the desktop until it is opened
    // as a popup or drop-down. Its size can be zero because opening gives it one. Its
    // notifications go to the fixture's owner window whatever the parent is.
    HWND menu(USHORT id = 50, ULONG style = 0, HWND parent = HWND_OBJECT) {
        return WinCreateWindow(parent, WC_MENU, "", style, 0, 0, 0, 0, owner, HWND_TOP, id, nullptr, nullptr);
    }
    // Returns the answer of MM_INSERTITEM: the zero-based position the item took, or MIT_ERROR. A
    // null text makes a separator, and a non-zero sub adds MIS_SUBMENU to a text item, so a
    // submenu handle has to come with a text.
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
        // FALSE keeps the search to this menu, so an item in a submenu must be clicked through the
        // submenu's own handle. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(LONGFROMMR(WinSendMsg(m, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE), MPFROMP(&r))));
        // The rectangle is in the menu's own coordinates, as click() is given the same window. An
        // item from x 0 to 60 and y 20 to 40 is clicked at (30, 30).
        POINTL at{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
        click(m, &at);
    }
    // Gives the ids of the recorded WM_COMMAND notes in order of arrival. It leaves the notes in
    // place, so a test must call take() before the next action or the old commands are counted
    // again.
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
    // Appending gives positions 0, 1 and 2. Inserting "Zeroth" at position 0 then moves the others
    // up by one, which yields the id order 3, 1, 0, 2 checked below.
    EXPECT_EQ(item(m, "First", 1), 0);
    EXPECT_EQ(item(m, nullptr, 0), 1);
    EXPECT_EQ(item(m, "Sub", 2, 0, sub), 2);
    EXPECT_EQ(item(m, "Zeroth", 3, 0, 0, 0), 0);
    EXPECT_EQ(item(sub, "Deep", 7), 0);
    // An insertion without a MENUITEM is refused and adds nothing, so the count that follows is
    // still 4.
    EXPECT_EQ(lresult(WinSendMsg(m, MM_INSERTITEM, 0, MPFROMP("x"))), MIT_ERROR);
    EXPECT_EQ(lresult(WinSendMsg(m, MM_QUERYITEMCOUNT, 0, 0)), 4);
    const LONG ids[] = {3, 1, 0, 2};
    for (LONG pos = 0; pos < 4; ++pos) EXPECT_EQ(lresult(WinSendMsg(m, MM_ITEMIDFROMPOSITION, MPFROMSHORT(static_cast<USHORT>(pos)), 0)), ids[pos]);
    // The answer is in the low 16 bits, so it has to be read as a signed SHORT before it can equal
    // the negative MIT_ERROR.
    EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(m, MM_ITEMIDFROMPOSITION, MPFROMSHORT(9), 0))), MIT_ERROR);
    MENUITEM got{};
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(m, MM_QUERYITEM, MPFROM2SHORT(2, FALSE), MPFROMP(&got))));
    EXPECT_EQ(got.hwndSubMenu, sub);
    // Item 7 lives in the submenu. The second value of the pair decides whether submenus are
    // searched: FALSE misses it, TRUE finds it.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(m, MM_QUERYITEM, MPFROM2SHORT(7, FALSE), MPFROMP(&got))));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(m, MM_QUERYITEM, MPFROM2SHORT(7, TRUE), MPFROMP(&got))));
    EXPECT_EQ(got.id, 7);
    // Attributes: set under a mask, read under a mask, found in submenus when asked.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(m, MM_SETITEMATTR, MPFROM2SHORT(7, TRUE), MPFROM2SHORT(MIA_CHECKED | MIA_DISABLED, MIA_CHECKED))));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(m, MM_QUERYITEMATTR, MPFROM2SHORT(7, TRUE), MPFROMSHORT(MIA_CHECKED | MIA_DISABLED))), ULONG{MIA_CHECKED});
    // With FALSE the item is not found from the parent, so the attempt to clear MIA_CHECKED must
    // change nothing. The last attribute query would show it if it did.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(m, MM_SETITEMATTR, MPFROM2SHORT(7, FALSE), MPFROM2SHORT(MIA_CHECKED, 0))));
    // The mask names only MIA_DISABLED, so the check mark set earlier through the parent has to
    // survive. Reading with 0xFFFF then returns both bits.
    WinSendMsg(sub, MM_SETITEMATTR, MPFROM2SHORT(7, FALSE), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(sub, MM_QUERYITEMATTR, MPFROM2SHORT(7, FALSE), MPFROMSHORT(0xFFFF))), ULONG{MIA_CHECKED | MIA_DISABLED});
    char text[8];
    // The second value is the buffer size. The answer counts characters without the terminator: 5
    // for "First", which takes 6 of the 8 bytes.
    EXPECT_EQ(lresult(WinSendMsg(m, MM_QUERYITEMTEXT, MPFROM2SHORT(1, sizeof text), MPFROMP(text))), 5);
    EXPECT_STREQ(text, "First");
    // Deleting answers with the number of items left, 4 - 1 = 3.
    EXPECT_EQ(lresult(WinSendMsg(m, MM_DELETEITEM, MPFROM2SHORT(1, FALSE), 0)), 3);
}

TEST_F(Menus, PopupChosenByMouseSendsCommandThenMenuEnd) {
    HWND m = menu();
    item(m, "Copy", 11);
    item(m, "Paste", 12, MIA_DISABLED);
    item(m, nullptr, 0);
    item(m, "Quit", 13);
    // PU_MOUSEBUTTON1 and PU_KEYBOARD let the popup be used by button 1 and by keys; the constrain
    // flags keep it within the screen.
    ASSERT_TRUE(WinPopupMenu(owner, owner, m, 100, 400, 0, PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD));
    settle();
    EXPECT_TRUE(WinIsWindowVisible(m));
    click_item(m, 12);  // disabled: nothing happens, the menu stays
    EXPECT_TRUE(WinIsWindowVisible(m));
    EXPECT_TRUE(commands().empty());
    click_item(m, 13);
    EXPECT_FALSE(WinIsWindowVisible(m));
    auto order = take();
    // Opening the menu may leave earlier notes, so only the last two are compared. The order
    // matters: the menu reports its end before the command arrives, so an owner handling the
    // command finds the menu already gone.
    std::vector<std::pair<ULONG, USHORT>> tail(order.end() - 2, order.end());
    EXPECT_EQ(tail[0].first, ULONG{WM_MENUEND});
    EXPECT_EQ(tail[1], (std::pair<ULONG, USHORT>{WM_COMMAND, CMDSRC_MENU}));
    // take() handed the notes over and emptied the list, so nothing may have arrived since.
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
    // A popup opens with nothing selected, so the first Down lands on the first item: one Down
    // gives 11, three give 13. Two reach "~More", where Right opens the submenu at 21. In the last
    // case the first Esc closes the submenu and the second the popup.
    const Case cases[] = {
        {{"Down", "Enter"}, {11}},
        {{"Down", "Down", "Down", "Enter"}, {13}},
        {{"Down", "Down", "Right", "Enter"}, {21}},  // opened from the keyboard: its first item selected
        {{"Down", "Down", "Right", "Down", "Enter"}, {22}},
        {{"z"}, {13}},                       // the mnemonic chooses at once
        {{"Down", "Down", "Right", "Esc", "Esc"}, {}},
    };
    // The same two menus are opened again for each case, so a case must leave both hidden and no
    // selection behind for the next.
    for (const Case& c : cases) {
        ASSERT_TRUE(WinPopupMenu(owner, owner, m, 50, 300, 0, PU_HCONSTRAIN | PU_VCONSTRAIN | PU_KEYBOARD | PU_MOUSEBUTTON1));
        settle();
        for (const auto& k : c.keys) key(k);
        EXPECT_EQ(commands(), c.want) << c.keys.back();
        EXPECT_FALSE(WinIsWindowVisible(m)) << c.keys.back();
        EXPECT_FALSE(WinIsWindowVisible(sub));
        // At least one is asked for, not exactly one, so a case that closes the submenu as well as
        // the popup also passes.
        EXPECT_GE(count(WM_MENUEND, 0), 1u);  // WM_MENUEND carries no code: 0
        take();
    }
}

TEST_F(Menus, ClickOutsideEndsThePopupAndActionBarsDropTheirSubmenus) {
    HWND m = menu();
    item(m, "Item", 11);
    WinPopupMenu(owner, owner, m, 300, 300, 0, PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD);
    settle();
    // The point is in the owner's coordinates, well to the right of and below the popup opened at
    // (300, 300).
    POINTL far{700, 50};
    click(owner, &far);
    EXPECT_FALSE(WinIsWindowVisible(m));
    EXPECT_TRUE(commands().empty());
    take();
    // Window coordinates count up from the bottom, so the bar covers y 560 up to 584 of the owner
    // and its drop-down hangs below it.
    HWND bar = WinCreateWindow(owner, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 560, 800, 24, owner, HWND_TOP, 70, nullptr, nullptr);
    HWND file = menu(71);
    item(file, "Open", 31);
    item(file, "Exit", 32);
    item(bar, "File", 71, 0, file);
    // "Help" has no submenu, so clicking it later sends its own id, 72, at once. "File" only opens
    // its drop-down and sends nothing until an item there is chosen.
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

// The pixels of a window's rectangle r (its own coordinates), rows top first.
std::vector<std::uint32_t> pixels_of(HWND h, RECTL r) {
    // A RECTL has the layout of two POINTLs, lower left and upper right, so both corners are
    // mapped in one call. r is a copy, so the caller's rectangle stays in window coordinates.
    WinMapWindowPoints(h, HWND_DESKTOP, reinterpret_cast<POINTL*>(&r), 2);
    LONG w = 0, hgt = 0;
    std::vector<std::uint32_t> px = screen_read(r, &w, &hgt);
    // Only the red, green and blue bytes are compared; the top byte is dropped.
    for (auto& p : px) p &= 0xFFFFFF;
    return px;
}

// Takes a point in the window's own coordinates, y counted from the bottom, and reads what is on
// the screen there, so the window must be visible, uncovered and already painted.
std::uint32_t pixel_of(HWND h, LONG x, LONG y) {
    POINTL p{x, y};
    WinMapWindowPoints(h, HWND_DESKTOP, &p, 1);
    return screen_pixel(p.x, p.y) & 0xFFFFFF;
}

TEST_F(Menus, DropDownsAndPopupsHaveARaisedBorder) {
    HWND m = menu();
    item(m, "Copy", 11);
    item(m, "Paste", 12);
    HWND bar = WinCreateWindow(owner, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 560, 800, 24, owner, HWND_TOP, 70, nullptr, nullptr);
    HWND file = menu(71);
    item(file, "Open", 31);
    item(bar, "File", 71, 0, file);
    auto check = [&](HWND shown, const char* which) {
        RECTL r;
        WinQueryWindowRect(shown, &r);
        // The edges are sampled at their middles, away from the corners where light and dark edges
        // meet. xRight and yTop lie just outside the window, so its last column is xRight - 1 and
        // its top row yTop - 1.
        LONG mx = (r.xLeft + r.xRight) / 2, my = (r.yBottom + r.yTop) / 2;
        // Light above and to the left, dark below and to the right, two pixels deep.
        const struct { LONG x, y; std::uint32_t rgb; const char* edge; } want[] = {
            {mx, r.yTop - 1, 0xCCCCCC, "outer top"},     {r.xLeft, my, 0xCCCCCC, "outer left"},
            {mx, r.yTop - 2, 0xFFFFFF, "inner top"},     {r.xLeft + 1, my, 0xFFFFFF, "inner left"},
            {mx, r.yBottom, 0x000000, "outer bottom"},   {r.xRight - 1, my, 0x000000, "outer right"},
            {mx, r.yBottom + 1, 0x808080, "inner bottom"}, {r.xRight - 2, my, 0x808080, "inner right"},
        };
        for (const auto& w : want) EXPECT_EQ(pixel_of(shown, w.x, w.y), w.rgb) << which << ": " << w.edge;
    };
    ASSERT_TRUE(WinPopupMenu(owner, owner, m, 100, 400, 0, PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD));
    settle();
    check(m, "popup");
    // The popup is closed before the bar is clicked, so that the click opens the drop-down and is
    // not spent on ending the popup.
    key("Esc");
    settle();
    click_item(bar, 71);
    ASSERT_TRUE(WinIsWindowVisible(file));
    check(file, "drop-down");
    // The action bar itself stays flat: its face colour to the very edge.
    EXPECT_EQ(pixel_of(bar, 400, 0), 0xCCCCCCu);
}

// A menu made visible and large (as the toolkit makes them) opens at its own size: the
// desktop and the windows beside it are left as they were.
TEST_F(Menus, OpeningAMenuLeavesWhatItDoesNotCoverAlone) {
    HWND bar = WinCreateWindow(owner, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 560, 800, 24, owner, HWND_TOP, 70, nullptr, nullptr);
    HWND file = WinCreateWindow(HWND_OBJECT, WC_MENU, "", WS_VISIBLE, 0, 0, 2000, 1000, owner, HWND_TOP, 71, nullptr, nullptr);
    item(file, "Open", 31);
    item(bar, "File", 71, 0, file);
    HWND popup = WinCreateWindow(HWND_OBJECT, WC_MENU, "", WS_VISIBLE, 0, 0, 2000, 1000, owner, HWND_TOP, 72, nullptr, nullptr);
    item(popup, "Copy", 41);
    settle();
    // Paint over the desktop beside the owner and a corner of the owner itself: nothing asks
    // for them to be painted again, so they stay unless something is.
    const RECTL marks[] = {{900, 700, 910, 710}, {700, 10, 710, 20}};
    // Writes straight into the screen buffer under the screen lock, so no window knows of the
    // change. row_for_y turns a y counted from the bottom into a buffer row.
    auto mark = [&] {
        std::lock_guard<std::mutex> g(screen_lock());
        for (const RECTL& r : marks)
            for (LONG y = r.yBottom; y < r.yTop; ++y)
                for (LONG x = r.xLeft; x < r.xRight; ++x) screen_buffer().row_for_y(y)[x] = 0x123456;
    };
    // Samples the middle of each mark, (905, 705) and (705, 15) on the screen. A repaint of either
    // place puts another colour there.
    auto marked = [&] {
        for (const RECTL& r : marks)
            if ((screen_pixel(r.xLeft + 5, r.yBottom + 5) & 0xFFFFFF) != 0x123456) return false;
        return true;
    };
    mark();
    click_item(bar, 71);
    ASSERT_TRUE(WinIsWindowVisible(file));
    EXPECT_TRUE(marked()) << "the drop-down repainted what it does not cover";
    // The first Esc closes the drop-down and the second leaves the bar, so the popup test starts
    // without an active menu.
    key("Esc");
    key("Esc");
    // The marks are put back because closing the drop-down may itself have painted; the popup is
    // then judged on its own.
    mark();
    ASSERT_TRUE(WinPopupMenu(owner, owner, popup, 100, 300, 0, PU_MOUSEBUTTON1 | PU_KEYBOARD));
    settle();
    EXPECT_TRUE(marked()) << "the popup repainted what it does not cover";
    key("Esc");
}

// The same title with and without "~" differ only by a line under the marked letter.
TEST_F(Menus, MnemonicLettersAreUnderlinedInBarsAndSubmenus) {
    // letter is the index of the underlined character in the plain title: in "He~lp" the tilde
    // stands before index 2, the "l".
    const struct { ULONG style; const char* plain; const char* marked; LONG letter; } cases[] = {
        {MS_ACTIONBAR, "File", "~File", 0},
        {MS_ACTIONBAR, "Help", "He~lp", 2},
        {0, "Open", "~Open", 0},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> seen[2];
        RECTL ir{};
        // Each pass builds the menu, reads the item's pixels and destroys it again, so both
        // pictures come from the same place on the screen and can be compared pixel by pixel.
        for (int marked = 0; marked < 2; ++marked) {
            HWND m = c.style ? WinCreateWindow(owner, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 560, 800, 24, owner, HWND_TOP, 70, nullptr, nullptr)
                             : menu();
            item(m, marked ? c.marked : c.plain, 31);
            if (!c.style) {
                ASSERT_TRUE(WinPopupMenu(owner, owner, m, 100, 400, 0, PU_HCONSTRAIN | PU_VCONSTRAIN | PU_KEYBOARD));
            }
            settle();
            ASSERT_TRUE(LONGFROMMR(WinSendMsg(m, MM_QUERYITEMRECT, MPFROM2SHORT(31, FALSE), MPFROMP(&ir))));
            seen[marked] = pixels_of(m, ir);
            if (!c.style) key("Esc");
            WinDestroyWindow(m);
            settle();
        }
        // Equal sizes show that the tilde takes no room in the title. The loop below also depends
        // on it, since it uses one index for both pictures and the width from the second pass.
        ASSERT_EQ(seen[0].size(), seen[1].size());
        LONG w = ir.xRight - ir.xLeft;
        // left starts past the last column and right before the first, so the first differing
        // pixel sets both. row stays -1 until then.
        LONG row = -1, left = w, right = -1, differing = 0;
        bool one_row = true, dark = true;
        for (size_t i = 0; i < seen[0].size(); ++i) {
            if (seen[0][i] == seen[1][i]) continue;
            // Pixels are stored row by row from the top: with w = 40, index 85 is column 5 of row
            // 2.
            LONG x = static_cast<LONG>(i) % w, y = static_cast<LONG>(i) / w;
            ++differing;
            if (row < 0) row = y;
            one_row = one_row && y == row;
            // A differing pixel must be black in the marked picture, so a shifted or redrawn
            // letter does not pass as an underline.
            dark = dark && seen[1][i] == 0x000000;
            left = std::min(left, x);
            right = std::max(right, x);
        }
        // This also guards the two checks after it, which hold trivially when nothing differs.
        EXPECT_GE(differing, 3) << c.marked << ": no underline";
        EXPECT_TRUE(one_row) << c.marked;
        EXPECT_TRUE(dark) << c.marked;
        // Under the letter only: it starts after the letters before it and is one letter wide.
        EXPECT_LE(right - left, 12) << c.marked;
        // The bound allows 6 pixels of margin and at least 5 for each earlier letter: for "He~lp"
        // the line may not start before column 16.
        EXPECT_GE(left, 6 + 5 * c.letter) << c.marked;
    }
}

// A frame of the window manager's own, its action bar and its accelerator table, driven
// with the keys a person presses while an entry field in the client has the focus.
class FrameKeys : public Menus {
protected:
    // The base part must run first, since the menus made here use its owner window. Afterwards the
    // frame is active, the entry field has the focus and the notes are empty.
    void SetUp() override {
        Menus::SetUp();
        // The flags name neither a menu nor an accelerator table, so the frame is created without
        // them and both are attached by hand below.
        ULONG fl = FCF_TITLEBAR | FCF_SIZEBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "ctlowner", "Keys", 0, 0, 0, &client);
        ASSERT_NE(frame, 0u);
        WinSetWindowPos(frame, HWND_TOP, 50, 50, 500, 300, SWP_MOVE | SWP_SIZE | SWP_ACTIVATE | SWP_SHOW);
        // FID_MENU is the id by which a frame knows its action bar. The bar is created without a
        // size, and the WM_UPDATEFRAME sent later makes the frame take it in and lay it out.
        bar = WinCreateWindow(frame, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0, frame, HWND_TOP, FID_MENU, nullptr, nullptr);
        file = menu(201);
        item(file, "~New", 11);
        // The text after the tab is only shown in the menu. The key itself works through the
        // accelerator table below, whose command has to match the item's id, 12.
        item(file, "~Open\tCtrl+O", 12);
        item(file, "~Locked\tCtrl+L", 13, MIA_DISABLED);
        item(file, nullptr, 0);
        item(file, "~Save\tF2", 14);
        edit = menu(202);
        item(edit, "~Find", 21);
        item(bar, "~File", 201, 0, file);
        item(bar, "~Edit", 202, 0, edit);
        item(bar, "~Help", 31);
        WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);
        entry = WinCreateWindow(client, WC_ENTRYFIELD, "abc", WS_VISIBLE, 10, 10, 200, 24, client, HWND_TOP, 5, nullptr, nullptr);
        // ACCELTABLE ends in an array of one entry, so the further entries are laid directly
        // behind it: cAccel = 3 covers aaccel[0], more[0] and more[1].
        struct { ACCELTABLE t; ACCEL more[2]; } table{};
        table.t.cAccel = 3;
        table.t.aaccel[0] = ACCEL{AF_CHAR | AF_CONTROL, 'o', 12};
        table.more[0] = ACCEL{AF_CHAR | AF_CONTROL, 'l', 13};
        table.more[1] = ACCEL{AF_VIRTUALKEY, VK_F2, 14};
        haccel = WinCreateAccelTable(hab, &table.t);
        ASSERT_TRUE(WinSetAccelTable(hab, haccel, frame));
        WinSetFocus(HWND_DESKTOP, entry);
        settle();
        // Creating, activating and focusing windows may leave notes; without this they would be
        // counted in the first test step.
        notes().clear();
    }
    void TearDown() override {
        WinDestroyAccelTable(haccel);
        Menus::TearDown();
    }
    HWND frame = 0, client = 0, bar = 0, file = 0, edit = 0, entry = 0;
    HACCEL haccel = 0;
};

TEST_F(FrameKeys, KeysReachTheActionBarAndTheAcceleratorsWhateverHasTheFocus) {
    // Opening a drop-down by key selects its first item, so Alt+F, Enter gives 11. Two Downs go
    // from 11 to 12 and then over the disabled 13 and the separator to 14. Right moves to the
    // neighbouring title with its menu open, giving 21. After one Esc the bar is still active, so
    // a plain "h" chooses Help. A second F10 or Alt leaves the bar without a command.
    const struct { std::vector<std::string> keys; std::vector<USHORT> want; } cases[] = {
        {{"Alt+F", "Enter"}, {11}},
        {{"Alt+F", "Down", "Down", "Enter"}, {14}},  // past the disabled item and the separator
        {{"Alt+F", "Right", "Enter"}, {21}},
        {{"Alt+H"}, {31}},
        {{"Alt+F", "Esc", "h"}, {31}},
        {{"F10", "Down", "Enter"}, {11}},
        {{"F10", "Enter", "Down", "Enter"}, {12}},
        {{"Alt", "Right", "Right", "Enter"}, {31}},
        {{"F10", "F10"}, {}},
        {{"Alt", "Alt"}, {}},
        {{"Alt+F", "Esc", "Esc"}, {}},
        {{"Ctrl+O"}, {12}},
        {{"Ctrl+o"}, {12}},
        {{"F2"}, {14}},
        {{"Ctrl+L"}, {}},          // its item is disabled
        {{"Shift+Ctrl+O"}, {}},    // not the chord in the table
    };
    for (const auto& c : cases) {
        for (const auto& k : c.keys) key(k);
        EXPECT_EQ(commands(), c.want) << c.keys.front() << " .. " << c.keys.back();
        EXPECT_FALSE(WinIsWindowVisible(file));
        EXPECT_FALSE(WinIsWindowVisible(edit));
        // Menu use borrows the focus, so it has to return to the entry field after a command,
        // after Esc and after an accelerator alike. The unchanged "abc" shows that menu letters
        // such as "h" were not typed into it as well.
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), entry) << c.keys.front() << ": the focus did not come back";
        EXPECT_EQ(text_of(entry), "abc") << c.keys.front() << ": a key reached the entry field";
        take();
    }
}

TEST_F(FrameKeys, F10AndAltAloneSelectTheFirstTitleWithoutOpeningIt) {
    for (const char* k : {"F10", "Alt"}) {
        key(k);
        EXPECT_EQ(lresult(WinSendMsg(bar, MM_QUERYSELITEMID, 0, 0)), 201) << k;
        EXPECT_FALSE(WinIsWindowVisible(file)) << k;
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), bar) << k;
        // F10 held down repeats; the repeats neither leave nor open anything.
        pm_input_char(KC_VIRTUALKEY | KC_PREVDOWN, 1, 0, 0, VK_F10);
        settle();
        // KC_PREVDOWN marks the key as already down. A fresh press of F10 here would leave the
        // bar, as the F10, F10 case above does.
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), bar) << k << ": a repeated F10 left the bar";
        EXPECT_FALSE(WinIsWindowVisible(file)) << k;
        key("Esc");
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), entry) << k;
    }
}

// Alt is alone only when nothing else happens while it is down.
TEST_F(FrameKeys, AltWithAnotherKeyOrAClickBetweenIsNotAlone) {
    // Sends the press and the release separately, so other input can be put between them. The
    // press carries KC_ALT and the release KC_KEYUP.
    auto alt = [](bool down) { pm_input_char(KC_VIRTUALKEY | (down ? KC_ALT : KC_KEYUP), 1, 0, 0, VK_ALT); };
    alt(true);
    pm_input_char(KC_VIRTUALKEY | KC_ALT, 1, 0, 0, VK_F9);
    pm_input_char(KC_VIRTUALKEY | KC_ALT | KC_KEYUP, 1, 0, 0, VK_F9);
    alt(false);
    settle();
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), entry);
    alt(true);
    click(client);
    alt(false);
    settle();
    // The click may move the focus away from the entry field, so the check is only that the bar
    // did not get it.
    EXPECT_NE(WinQueryFocus(HWND_DESKTOP), bar);
    alt(true);
    pm_input_char(KC_VIRTUALKEY | KC_ALT | KC_PREVDOWN, 1, 0, 0, VK_ALT);  // held: it repeats
    alt(false);
    settle();
    // A repeat of Alt itself does not count as another key, so the release still selects the bar.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), bar);
}

// A frame's table goes with the frame; one that another frame still uses stays.
TEST_F(FrameKeys, DestroyingAFrameDestroysItsTableUnlessItIsShared) {
    ULONG fl = FCF_TITLEBAR;
    HWND c2 = 0, c3 = 0;
    HWND second = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "ctlowner", "Two", 0, 0, 0, &c2);
    HWND third = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "ctlowner", "Three", 0, 0, 0, &c3);
    // The table is now used by two frames, so destroying the second must leave it for the first.
    // The table made next belongs to the third frame alone and must go with it.
    ASSERT_TRUE(WinSetAccelTable(hab, haccel, second));
    ACCELTABLE one{1, 850, {{AF_VIRTUALKEY, VK_F5, 1}}};
    HACCEL own = WinCreateAccelTable(hab, &one);
    ASSERT_TRUE(WinSetAccelTable(hab, own, third));
    WinDestroyWindow(second);
    WinDestroyWindow(third);
    // Called without a buffer, WinCopyAccelTable answers with the size needed, or 0 for a table
    // that no longer exists, which makes it a test for a live handle.
    EXPECT_NE(WinCopyAccelTable(haccel, nullptr, 0), 0u) << "the shared table went with one of its frames";
    EXPECT_EQ(WinQueryAccelTable(hab, frame), haccel);
    EXPECT_EQ(WinCopyAccelTable(own, nullptr, 0), 0u) << "the table of a destroyed frame is still there";
    EXPECT_EQ(WinQueryAccelTable(hab, third), 0u);
}

TEST(AccelTables, CopyQueryAndDestroy) {
    struct { ACCELTABLE t; ACCEL more[1]; } in{};
    in.t.cAccel = 2;
    in.t.aaccel[0] = ACCEL{AF_CHAR | AF_CONTROL, 'x', 7};
    in.more[0] = ACCEL{AF_VIRTUALKEY | AF_SYSCOMMAND, VK_F3, SC_CLOSE};
    HACCEL h = WinCreateAccelTable(0, &in.t);
    ASSERT_NE(h, 0u);
    ULONG need = WinCopyAccelTable(h, nullptr, 0);
    // The size is counted from the offset of the entries, not from sizeof(ACCELTABLE), which
    // already includes one entry.
    EXPECT_EQ(need, offsetof(ACCELTABLE, aaccel) + 2 * sizeof(ACCEL));
    struct { ACCELTABLE t; ACCEL more[3]; } out{};
    // The buffer has room for four entries, but only the two that exist are copied and the answer
    // is their size, not the buffer's.
    EXPECT_EQ(WinCopyAccelTable(h, &out.t, sizeof out), need);
    EXPECT_EQ(out.t.cAccel, 2);
    EXPECT_EQ(out.more[0].cmd, SC_CLOSE);
    // Too little room: what fits.
    EXPECT_EQ(WinCopyAccelTable(h, &out.t, offsetof(ACCELTABLE, aaccel) + sizeof(ACCEL)), offsetof(ACCELTABLE, aaccel) + sizeof(ACCEL));
    // The count in the copy is cut to match the single entry that fitted, so a reader of the copy
    // does not run past its end.
    EXPECT_EQ(out.t.cAccel, 1);
    // A translated key becomes the command; AF_SYSCOMMAND makes it a system command.
    QMSG q{7, WM_CHAR, MPFROMSHORT(KC_VIRTUALKEY), MPFROM2SHORT(0, VK_F3), 0, {0, 0}, 0};
    EXPECT_TRUE(WinTranslateAccel(0, 9, h, &q));
    EXPECT_EQ(q.msg, ULONG{WM_SYSCOMMAND});
    // The message is rewritten in place: it was meant for window 7 and now goes to window 9, the
    // one given to WinTranslateAccel, with the command in mp1 and its source in mp2.
    EXPECT_EQ(q.hwnd, 9u);
    EXPECT_EQ(SHORT1FROMMP(q.mp1), SC_CLOSE);
    EXPECT_EQ(SHORT1FROMMP(q.mp2), CMDSRC_ACCELERATOR);
    QMSG up{7, WM_CHAR, MPFROMSHORT(KC_VIRTUALKEY | KC_KEYUP), MPFROM2SHORT(0, VK_F3), 0, {0, 0}, 0};
    EXPECT_FALSE(WinTranslateAccel(0, 9, h, &up));  // releases are not commands
    EXPECT_TRUE(WinDestroyAccelTable(h));
    // A destroyed handle is refused rather than accepted twice, and the queries after it treat it
    // as having no table.
    EXPECT_FALSE(WinDestroyAccelTable(h));
    EXPECT_EQ(WinCopyAccelTable(h, nullptr, 0), 0u);
    EXPECT_FALSE(WinTranslateAccel(0, 9, h, &q));
}

}  // namespace
