// trellis-gallery: one frame that shows every standard control class, each working. The
// buttons at the bottom open a message box and the toolkit's file, folder and colour
// choosers; the tree lists the drives and their folders; a right click on the
// background opens a popup menu. What the controls report is shown in the status line.
// View > Toolkit widgets opens a second window of the toolkit's own widgets, with an icon in
// the desktop's tray. With --screenshot FILE the gallery writes a PNG of its window once
// everything is painted and exits; --toolkit opens only the second window (and photographs
// the whole desktop, tray included).
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <chrono>

#include "toolkit/platform/automation/automation.h"
#include "toolkit/platform/platform.h"
#include "toolkit/trellis.h"
#include "examples/gallery/toolkit_window.h"

namespace {

// Size of the client, not of the frame. add() measures from the top with kHeight, so the client
// must really be this high or every control shifts.
constexpr LONG kWidth = 1000, kHeight = 700;
// Ids travel in 16-bit halves of the message parameters. Within a group they count up from the
// number given, so ID_THREE is 13 and IDM_GRID is 104; the status line shows these numbers, and
// inserting a name moves the ones after it.
enum : USHORT {
    ID_STATUS = 1, ID_PUSH = 10, ID_DEFAULT, ID_CHECK, ID_THREE, ID_RADIO1, ID_RADIO2, ID_RADIO3, ID_BITMAP,
    ID_ENTRY = 20, ID_PASSWORD, ID_COMBO, ID_SPIN, ID_SLIDER, ID_VSLIDER, ID_HSCROLL, ID_VSCROLL,
    ID_LIST = 30, ID_MLE, ID_DETAILS, ID_TREE, ID_BOOK, ID_WHEEL,
    ID_MSGBOX = 40, ID_FILEDLG, ID_QUIT, ID_FOLDER, ID_COLOUR,
    IDM_FILE = 100, IDM_OPEN, IDM_QUIT, IDM_VIEW, IDM_GRID, IDM_LOCKED, IDM_ABOUT, IDM_TOOLKIT,
    IDM_POP_COPY = 120, IDM_POP_PASTE, IDM_POP_MORE, IDM_POP_ONE, IDM_POP_TWO,
};

HWND g_client = 0, g_status = 0, g_popup = 0, g_tree = 0, g_wheel = 0;
std::string g_last = "Ready.";

// A control may send a notification while build() is still at work and g_status is 0. The text is
// then kept in g_last, with which build() creates the status line.
void status(const std::string& s) {
    g_last = s;
    if (g_status) WinSetWindowText(g_status, s.c_str());
}

// Places by top-left coordinates inside the client.
HWND add(const char* cls, const char* text, ULONG style, LONG x, LONG top, LONG cx, LONG cy, USHORT id, void* data = nullptr) {
    // Window coordinates start at the bottom left, so the distance from the top is turned round:
    // top 12 with height 20 gives y = 700 - 12 - 20 = 668.
    LONG y = kHeight - top - cy;
    // The client is parent and owner alike; as the owner it receives the WM_COMMAND and WM_CONTROL
    // messages of the controls, which client_proc reports.
    return WinCreateWindow(g_client, cls, text, WS_VISIBLE | style, x, y, cx, cy, g_client, HWND_TOP, id, data, nullptr);
}

HWND make_menu(HWND parent, ULONG style, USHORT id) {
    // An action bar shows at once, while pulldown and popup menus stay hidden until they are
    // opened.
    return WinCreateWindow(parent, WC_MENU, "", style | ((style & MS_ACTIONBAR) ? ULONG{WS_VISIBLE} : 0u), 0, 0, 0, 0, parent, HWND_TOP, id, nullptr, nullptr);
}

void menu_item(HWND menu, const char* text, USHORT id, USHORT attr = 0, HWND sub = 0) {
    MENUITEM mi{};
    mi.iPosition = MIT_END;
    // Null text makes a separator. A submenu needs MIS_SUBMENU as well as its handle, or the item
    // would act as a plain command.
    mi.afStyle = text ? static_cast<USHORT>(MIS_TEXT | (sub ? MIS_SUBMENU : 0)) : static_cast<USHORT>(MIS_SEPARATOR);
    mi.afAttribute = attr;
    mi.id = id;
    mi.hwndSubMenu = sub;
    WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text));
}

void build_menus(HWND frame) {
    // The frame finds its action bar by the id FID_MENU. The submenus below are built under
    // HWND_OBJECT and join the bar when their items are inserted.
    HWND bar = make_menu(frame, MS_ACTIONBAR, FID_MENU);
    HWND file = make_menu(HWND_OBJECT, 0, IDM_FILE);
    menu_item(file, "~Open...\tCtrl+O", IDM_OPEN);
    menu_item(file, nullptr, 0);
    menu_item(file, "E~xit", IDM_QUIT);
    HWND view = make_menu(HWND_OBJECT, 0, IDM_VIEW);
    menu_item(view, "~Grid", IDM_GRID, MIA_CHECKED);
    menu_item(view, "~Locked", IDM_LOCKED, MIA_DISABLED);
    menu_item(view, nullptr, 0);
    menu_item(view, "~Toolkit widgets...", IDM_TOOLKIT);
    menu_item(bar, "~File", IDM_FILE, 0, file);
    menu_item(bar, "~View", IDM_VIEW, 0, view);
    menu_item(bar, "~About", IDM_ABOUT);
    // The frame did not create the bar itself, so it must be told to take it into its layout.
    WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);
    // The key the Open item shows.
    ACCELTABLE keys{1, 850, {{AF_CHAR | AF_CONTROL, 'o', IDM_OPEN}}};
    // The "\tCtrl+O" in the item is text alone. This table makes the key work: set on the frame,
    // it turns Ctrl+O into a WM_COMMAND with IDM_OPEN, the same path the menu item takes.
    WinSetAccelTable(0, WinCreateAccelTable(0, &keys), frame);

    // This menu belongs to no bar; WM_CONTEXTMENU in client_proc brings it up.
    g_popup = make_menu(HWND_OBJECT, 0, 119);
    HWND more = make_menu(HWND_OBJECT, 0, IDM_POP_MORE);
    menu_item(more, "One", IDM_POP_ONE);
    menu_item(more, "Two", IDM_POP_TWO, MIA_CHECKED);
    menu_item(g_popup, "Copy", IDM_POP_COPY);
    menu_item(g_popup, "Paste", IDM_POP_PASTE, MIA_DISABLED);
    menu_item(g_popup, nullptr, 0);
    menu_item(g_popup, "More", IDM_POP_MORE, 0, more);
}

// The columns and rows of the details container.
struct FileRow {
    // Must stay the first member: the container hands out RECORDCORE pointers that are cast to
    // FileRow, and the column offsets count from the start of the record.
    RECORDCORE core;
    HPOINTER icon;
    PSZ name;
    ULONG size;
    CDATE date;
    CTIME time;
};

void fill_details(HWND cnr) {
    // Static, because the container keeps pointers to the titles for as long as the columns exist.
    // The table of columns may be local, since its values are copied into the field records.
    static char t_icon[] = "Icon", t_name[] = "Name", t_size[] = "Size", t_date[] = "Date", t_time[] = "Time";
    struct Col { const char* title; ULONG flags; ULONG offset; };
    const Col cols[] = {
        {t_icon, CFA_BITMAPORICON | CFA_CENTER | CFA_SEPARATOR | CFA_HORZSEPARATOR, offsetof(FileRow, icon)},
        {t_name, CFA_STRING | CFA_LEFT | CFA_HORZSEPARATOR, offsetof(FileRow, name)},
        {t_size, CFA_ULONG | CFA_RIGHT | CFA_HORZSEPARATOR | CFA_SEPARATOR, offsetof(FileRow, size)},
        {t_date, CFA_DATE | CFA_HORZSEPARATOR | CFA_SEPARATOR, offsetof(FileRow, date)},
        {t_time, CFA_TIME | CFA_HORZSEPARATOR, offsetof(FileRow, time)},
    };
    // The container allocates the five field records as a linked list, which the loop follows
    // through pNextFieldInfo instead of indexing.
    auto* first = static_cast<PFIELDINFO>(PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(5), 0)));
    PFIELDINFO f = first, split_after = nullptr;
    for (size_t i = 0; f && i < 5; ++i, f = f->pNextFieldInfo) {
        f->flData = cols[i].flags;
        f->flTitle = CFA_FITITLEREADONLY;
        f->pTitleData = const_cast<char*>(cols[i].title);
        f->offStruct = cols[i].offset;
        // Icon and Name, columns 0 and 1, stay left of the split bar; Size, Date and Time scroll
        // on the right.
        if (i == 1) split_after = f;
    }
    FIELDINFOINSERT fii{sizeof(FIELDINFOINSERT), reinterpret_cast<PFIELDINFO>(CMA_FIRST), FALSE, 5};
    WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&fii));
    CNRINFO ci{};
    ci.cb = sizeof ci;
    ci.pFieldInfoLast = split_after;
    ci.xVertSplitbar = 130;
    ci.flWindowAttr = CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES;
    ci.slBitmapOrIcon = SIZEL{16, 16};
    // The container reads just the members of ci that these flags name, so a new setting needs its
    // flag here too.
    WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR | CMA_FLWINDOWATTR | CMA_SLBITMAPORICON));
    // Static for the same reason as the titles: the records hold pointers to these names. A
    // CFA_STRING column likewise reads a pointer from the record, not characters.
    static char n1[] = "CONFIG.SYS", n2[] = "README.TXT", n3[] = "INSTALL.EXE", n4[] = "DATA";
    PSZ names[] = {n1, n2, n3, n4};
    const ULONG sizes[] = {4182, 12087, 310272, 0};
    // The size passed is what FileRow adds to RECORDCORE; the container adds the core itself.
    // Passing the whole of sizeof(FileRow) would only waste room, passing less would let the loop
    // write past each record.
    auto* rec = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(FileRow) - sizeof(RECORDCORE)), MPFROMLONG(4))));
    HPOINTER file_icon = WinQuerySysPointer(HWND_DESKTOP, SPTR_FILE, FALSE);
    HPOINTER folder_icon = WinQuerySysPointer(HWND_DESKTOP, SPTR_FOLDER, FALSE);
    PRECORDCORE r = rec;
    for (int i = 0; r && i < 4; ++i, r = r->preccNextRecord) {
        auto* row = reinterpret_cast<FileRow*>(r);
        row->icon = i == 3 ? folder_icon : file_icon;
        row->name = names[i];
        row->size = sizes[i];
        row->date = CDATE{static_cast<UCHAR>(3 + i), 11, 2026};
        row->time = CTIME{static_cast<UCHAR>(9 + i), 30, 0, 0};
        // The details columns read the FileRow members; these three serve the container's other
        // views.
        r->pszIcon = r->pszText = r->pszName = names[i];
    }
    RECORDINSERT ri{sizeof(RECORDINSERT), reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, TRUE, CMA_TOP, 4};
    WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(rec), MPFROMP(&ri));
    // The second record, README.TXT, starts out selected and with the cursor on it.
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(rec->preccNextRecord), MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
}

// The drives of the drive map with their folders, two levels deep, through the toolkit's
// tree; the first drive is open.
void add_folders(HWND tree, void* parent, const std::string& dir, int levels) {
    // Every level of the recursion has its own handle and buffer, so the search inside a folder
    // does not disturb the one that found it.
    HDIR h = HDIR_CREATE;
    FILEFINDBUF3 fb{};
    ULONG n = 1;
    // MUST_HAVE_DIRECTORY leaves files out. dir has to end with a backslash, as the pattern and
    // the paths below are made by plain joining. A folder that cannot be searched adds nothing and
    // leaves no handle to close.
    if (DosFindFirst((dir + "*").c_str(), &h, MUST_HAVE_DIRECTORY | FILE_DIRECTORY, &fb, sizeof fb, &n, FIL_STANDARD) != NO_ERROR) return;
    do {
        std::string name = fb.achName;
        // In a do loop, continue goes on to the condition, so the next entry is still fetched.
        // Without this test "." would lead the recursion back into the same folder. The condition
        // sets n to 1 anew because DosFindNext writes its count there.
        if (name == "." || name == "..") continue;
        void* item = tl_tree_insert(tree, name.c_str(), WinLoadFileIcon((dir + name).c_str(), FALSE), parent, nullptr);
        // With levels 2 the folders of the root are entered with 1, and those add their own
        // folders but go no deeper.
        if (levels > 1) add_folders(tree, item, dir + name + "\\", levels - 1);
    } while ((n = 1, DosFindNext(h, &fb, sizeof fb, &n) == NO_ERROR));
    DosFindClose(h);
}

void fill_tree(HWND tree) {
    void* first = nullptr;
    for (ULONG drive = 1; drive <= 26; ++drive) {
        char volume[17] = {};
        // A drive letter that is not in use, or a drive without a readable volume, fails here and
        // is left out of the tree.
        if (DosQueryFSInfo(drive, FSIL_VOLSER, volume, sizeof volume) != NO_ERROR) continue;
        // Drive numbers start at 1 for A, so drive 3 gives 'A' + 2, the root "C:\" and the title
        // "Drive C:".
        std::string root = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
        std::string title = "Drive " + root.substr(0, 2);
        void* item = tl_tree_insert(tree, title.c_str(), WinLoadFileIcon(root.c_str(), FALSE), nullptr, nullptr);
        add_folders(tree, item, root, 2);
        if (!first) first = item;
    }
    // Opened last, when its folders are already in place.
    if (first) tl_tree_item_expand(tree, first);
}

void fill_notebook(HWND book) {
    const char* tabs[] = {"General", "Colours", "About"};
    const char* texts[] = {"Pages have major tabs and a status line.", "Each page shows its own window.", "Trellis control gallery."};
    for (int i = 0; i < 3; ++i) {
        // The answer is the id of the new page, which the messages below use to address it.
        ULONG page = LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, 0, MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_LAST)));
        WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(page), MPFROMP(tabs[i]));
        char st[32];
        std::snprintf(st, sizeof st, "Page %d of 3", i + 1);
        WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(page), MPFROMP(st));
        // The 10 by 10 size does not matter: BKA_AUTOPAGESIZE lets the notebook fit the window to
        // the page. It is created hidden, and the notebook shows it when its page is on top.
        HWND w = WinCreateWindow(book, WC_STATIC, texts[i], SS_TEXT | DT_CENTER | DT_VCENTER | DT_WORDBREAK, 0, 0, 10, 10, book, HWND_TOP, 0, nullptr, nullptr);
        WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(page), MPFROMHWND(w));
    }
}

// Runs once g_client exists and has its final size. The controls are created visible, but nothing
// appears until main() shows the frame.
void build() {
    // Left column: texts, buttons and the one-line controls.
    add(WC_STATIC, "Static text, left aligned", SS_TEXT | DT_LEFT | DT_VCENTER, 16, 12, 220, 20, 0);
    add(WC_STATIC, "Centred text that wraps onto a second line when it is long", SS_TEXT | DT_CENTER | DT_WORDBREAK, 16, 34, 220, 36, 0);
    add(WC_STATIC, "Buttons", SS_GROUPBOX, 10, 74, 236, 200, 0);
    add(WC_BUTTON, "Push", BS_PUSHBUTTON, 22, 96, 96, 28, ID_PUSH);
    add(WC_BUTTON, "Default", BS_PUSHBUTTON | BS_DEFAULT, 132, 96, 96, 28, ID_DEFAULT);
    add(WC_BUTTON, "Check box", BS_AUTOCHECKBOX, 22, 132, 200, 20, ID_CHECK);
    HWND three = add(WC_BUTTON, "Three states", BS_AUTO3STATE, 22, 154, 200, 20, ID_THREE);
    // 2 is the third, indeterminate state.
    WinSendMsg(three, BM_SETCHECK, MPFROMSHORT(2), 0);
    // WS_GROUP begins the group that the next two buttons join, so checking one of them clears the
    // others.
    HWND r1 = add(WC_BUTTON, "Radio one", BS_AUTORADIOBUTTON | WS_GROUP, 22, 178, 110, 20, ID_RADIO1);
    add(WC_BUTTON, "Radio two", BS_AUTORADIOBUTTON, 22, 200, 110, 20, ID_RADIO2);
    add(WC_BUTTON, "Radio three", BS_AUTORADIOBUTTON, 22, 222, 110, 20, ID_RADIO3);
    WinSendMsg(r1, BM_SETCHECK, MPFROMSHORT(1), 0);
    // "#2001" is not a label: with BS_BITMAP it names the bitmap resource to draw. A click leaves
    // the focus where it was.
    add(WC_BUTTON, "#2001", BS_PUSHBUTTON | BS_BITMAP | BS_NOPOINTERFOCUS, 150, 180, 80, 80, ID_BITMAP);

    add(WC_STATIC, "Entry field:", SS_TEXT | DT_VCENTER, 16, 288, 90, 24, 0);
    HWND entry = add(WC_ENTRYFIELD, "Edit me", ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP, 110, 288, 136, 24, ID_ENTRY);
    add(WC_STATIC, "Password:", SS_TEXT | DT_VCENTER, 16, 318, 90, 24, 0);
    add(WC_ENTRYFIELD, "secret", ES_MARGIN | ES_UNREADABLE, 110, 318, 136, 24, ID_PASSWORD);
    add(WC_STATIC, "Combo box:", SS_TEXT | DT_VCENTER, 508, 500, 90, 24, 0);
    // Its list drops down into the empty space below.
    HWND combo = add(WC_COMBOBOX, "Blue", CBS_DROPDOWN, 600, 500, 170, 130, ID_COMBO);
    // LIT_END is negative; the cast wraps it to the 16-bit value the control reads as "append".
    for (const char* c : {"Red", "Green", "Blue", "Yellow", "Pale grey"}) WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(c));
    add(WC_STATIC, "Spin button:", SS_TEXT | DT_VCENTER, 16, 350, 90, 24, 0);
    HWND spin = add(WC_SPINBUTTON, "", SPBS_MASTER | SPBS_NUMERICONLY, 110, 350, 136, 24, ID_SPIN);
    // The upper limit comes first. The limits are set before the value, so that 42 is checked
    // against 0 to 100.
    WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(100), MPFROMLONG(0));
    WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(42), 0);
    // Both sliders share this data: 11 increments give the positions 0 to 10, so the arm value 6
    // below is the seventh stop. The spacing of 0 lets the slider work it out from its length.
    SLDCDATA sd{sizeof sd, 11, 0, 0, 0};
    add(WC_STATIC, "Slider:", SS_TEXT | DT_VCENTER, 16, 382, 90, 24, 0);
    HWND slider = add(WC_SLIDER, "", SLS_HORIZONTAL | SLS_SNAPTOINCREMENT | SLS_RIBBONSTRIP, 110, 380, 136, 30, ID_SLIDER, &sd);
    WinSendMsg(slider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(6));
    HWND vslider = add(WC_SLIDER, "", SLS_VERTICAL | SLS_SNAPTOINCREMENT, 16, 416, 30, 150, ID_VSLIDER, &sd);
    WinSendMsg(vslider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(3));
    HWND hs = add(WC_SCROLLBAR, "", SBS_HORZ | SBS_AUTOTRACK, 60, 420, 186, 18, ID_HSCROLL);
    WinSendMsg(hs, SBM_SETSCROLLBAR, MPFROMSHORT(30), MPFROM2SHORT(0, 90));
    // 10 of 100 units are visible, which is why the range above ends at 90, the last position with
    // a full page.
    WinSendMsg(hs, SBM_SETTHUMBSIZE, MPFROM2SHORT(10, 100), 0);
    HWND vs = add(WC_SCROLLBAR, "", SBS_VERT | SBS_AUTOTRACK, 228, 446, 18, 120, ID_VSCROLL);
    WinSendMsg(vs, SBM_SETSCROLLBAR, MPFROMSHORT(2), MPFROM2SHORT(0, 9));
    add(WC_STATIC, "Percent:", SS_TEXT | DT_VCENTER, 60, 446, 70, 20, 0);
    HWND percent = add(WC_SLIDER, "", SLS_READONLY | SLS_RIBBONSTRIP, 60, 470, 160, 24, 0);
    // This slider gets no scale, so its arm is placed in pixels. The upper half of the answer is
    // the length the arm can travel; with 155 the arm goes to 155 * 7 / 10 = 108. The
    // multiplication must come first, since 7 / 10 alone is 0 in integers.
    ULONG shaft = SHORT2FROMMR(WinSendMsg(percent, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 0));
    WinSendMsg(percent, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), MPFROMLONG(shaft * 7 / 10));

    // Middle column: the list and the multi-line entry field.
    add(WC_STATIC, "List box (multiple selection):", SS_TEXT | DT_VCENTER, 262, 12, 230, 20, 0);
    HWND list = add(WC_LISTBOX, "", LS_MULTIPLESEL | LS_NOADJUSTPOS, 262, 34, 230, 150, ID_LIST);
    for (int i = 1; i <= 14; ++i) {
        char item[32];
        std::snprintf(item, sizeof item, "Package %d", i);
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(item));
    }
    // List positions start at 0, so this selects "Package 2" and the next line "Package 4".
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE));
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(3), MPFROMLONG(TRUE));
    add(WC_STATIC, "Multi-line entry field:", SS_TEXT | DT_VCENTER, 262, 192, 230, 20, 0);
    HWND mle = add(WC_MLE, "", MLS_BORDER | MLS_VSCROLL | MLS_WORDWRAP, 262, 214, 230, 150, ID_MLE);
    const char* readme = "Trellis Installer\n\nThis multi-line entry field wraps its words, scrolls by bar, wheel and keys, "
                         "and can be edited. Text moves in and out through an import buffer, as a licence file does.\n\n"
                         "Line after line after line.\nAnd one more.\nThe end.";
    // The text ends its lines with bare line feeds, which this format accepts. The format and the
    // buffer must both be set before MLM_IMPORT reads from them.
    WinSendMsg(mle, MLM_FORMAT, MPFROMLONG(MLFIE_NOTRANS), 0);
    WinSendMsg(mle, MLM_SETIMPORTEXPORT, MPFROMP(readme), MPFROMLONG(std::strlen(readme)));
    // The import inserts at this position and moves it past the text it has taken in.
    IPT at = 0;
    WinSendMsg(mle, MLM_IMPORT, MPFROMP(&at), MPFROMLONG(std::strlen(readme)));
    add(WC_STATIC, "Notebook:", SS_TEXT | DT_VCENTER, 262, 372, 230, 20, 0);
    HWND book = add(WC_NOTEBOOK, "", BKS_TABBEDDIALOG | BKS_MAJORTABTOP, 262, 394, 230, 170, ID_BOOK);
    fill_notebook(book);

    // Right column: containers and the colour wheel.
    add(WC_STATIC, "Container, details view with a split bar:", SS_TEXT | DT_VCENTER, 508, 12, 480, 20, 0);
    HWND details = add(WC_CONTAINER, "", CCS_SINGLESEL | CCS_READONLY, 508, 34, 480, 130, ID_DETAILS);
    fill_details(details);
    add(WC_STATIC, "Tree view:", SS_TEXT | DT_VCENTER, 508, 172, 200, 20, 0);
    g_tree = tl_tree_new(ID_TREE);
    // tl_tree_new takes no parent or place, so the tree is put into the client by hand. The y
    // below is turned round as in add(): 700 - 194 - 200 = 306.
    WinSetParent(g_tree, g_client, FALSE);
    WinSetOwner(g_tree, g_client);
    WinSetWindowPos(g_tree, HWND_TOP, 508, kHeight - 194 - 200, 200, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    fill_tree(g_tree);
    add(WC_STATIC, "Colour wheel:", SS_TEXT | DT_VCENTER, 720, 172, 200, 20, 0);
    HMODULE mod = 0;
    char fail[64] = {};
    // WPCONFIG registers the colour wheel's window class, so it must be loaded before the wheel is
    // created. When there is no such module to load, the built-in one takes its place.
    if (DosLoadModule(fail, sizeof fail, "WPCONFIG", &mod) != NO_ERROR) pm_load_builtin_module("WPCONFIG");
    g_wheel = add(WC_COLORSELECT, "", WS_GROUP, 720, 194, 268, 200, ID_WHEEL);
    // Red is in the highest of the three bytes: 0x30 red, 0x70 green, 0xC0 blue.
    WinSendMsg(g_wheel, CSM_SETRGB, MPFROMLONG(0x3070C0), 0);
    add(WC_STATIC, "Icon:", SS_TEXT | DT_VCENTER, 508, 404, 50, 32, 0);
    HWND icon = add(WC_STATIC, "", SS_ICON, 560, 404, 40, 40, 0);
    // Module 0 means the program's own resources.
    WinSendMsg(icon, SM_SETHANDLE, MPFROMLONG(WinLoadPointer(HWND_DESKTOP, 0, 2000)), 0);
    add(WC_STATIC, "Bitmap:", SS_TEXT | DT_VCENTER, 620, 404, 60, 32, 0);
    add(WC_STATIC, "#2001", SS_BITMAP, 690, 404, 80, 80, 0);

    // Bottom: what the controls say, and the dialogs.
    g_status = add(WC_STATIC, g_last.c_str(), SS_TEXT | DT_LEFT | DT_VCENTER, 16, kHeight - 40, 300, 24, ID_STATUS);
    add(WC_BUTTON, "Message box...", BS_PUSHBUTTON, 330, kHeight - 44, 120, 30, ID_MSGBOX);
    add(WC_BUTTON, "Open file...", BS_PUSHBUTTON, 460, kHeight - 44, 120, 30, ID_FILEDLG);
    add(WC_BUTTON, "Folder...", BS_PUSHBUTTON, 590, kHeight - 44, 120, 30, ID_FOLDER);
    add(WC_BUTTON, "Colour...", BS_PUSHBUTTON, 720, kHeight - 44, 120, 30, ID_COLOUR);
    add(WC_BUTTON, "Quit", BS_PUSHBUTTON, 860, kHeight - 44, 120, 30, ID_QUIT);
    // Done last, so that no control created later takes the focus from the entry field.
    WinSetFocus(HWND_DESKTOP, entry);
}

// The choosers answer a new string, or none when cancelled.
void chosen(const char* what, char* path) {
    status(path ? std::string(what) + path : "The chooser was cancelled.");
    // The string belongs to the caller; for a cancelled chooser this frees null, which does
    // nothing.
    std::free(path);
}

void choose_colour() {
    // The wheel keeps red in the high byte, the toolkit in the low one. TL_RGB converts on the way
    // in and the shifts below convert back, so 0x3070C0 chosen unchanged returns to the wheel as
    // 0x3070C0. The masks drop whatever lies above the three colour bytes, while the status line
    // shows the whole value.
    ULONG rgb = LONGFROMMR(WinSendMsg(g_wheel, CSM_QUERYRGB, 0, 0));
    ULONG colour = tl_color_choose(TL_RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    WinSendMsg(g_wheel, CSM_SETRGB, MPFROMLONG(((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF)), 0);
    char text[64];
    std::snprintf(text, sizeof text, "Colour: 0x%08X", static_cast<unsigned>(colour));
    status(text);
}

// Receives what the controls, menus, accelerator and scroll bars send, and turns nearly all of it
// into a line of status text. It uses hwnd instead of g_client, since messages already arrive
// while the window is being created and g_client is not yet set.
MRESULT client_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: {
        // Begin and end also mark the area as painted; without them WM_PAINT would come again and
        // again.
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        WinFillRect(hps, &r, CLR_PALEGRAY);
        WinEndPaint(hps);
        return 0;
    }
    case WM_COMMAND: {
        USHORT id = SHORT1FROMMP(mp1);
        HWND frame = WinQueryWindow(hwnd, QW_PARENT);
        switch (id) {
        case ID_MSGBOX: {
            // With the frame as its owner the box blocks the gallery until it is answered.
            ULONG answer = WinMessageBox(HWND_DESKTOP, frame, "Do you wish to make icons on your desktop?", "Trellis Gallery", 0,
                                         MB_YESNOCANCEL | MB_QUERY | MB_MOVEABLE);
            status(answer == MBID_YES ? "The answer was Yes." : answer == MBID_NO ? "The answer was No." : "The question was cancelled.");
            return 0;
        }
        case ID_FILEDLG:
        case IDM_OPEN: chosen("Chosen: ", tl_file_browse("Open a file", "C:\\", nullptr, 0)); return 0;
        case ID_FOLDER: chosen("Folder: ", tl_file_browse("Choose a folder", nullptr, nullptr, 2)); return 0;
        case ID_COLOUR: choose_colour(); return 0;
        case IDM_TOOLKIT: gallery::open_toolkit_window(false, false); return 0;
        case ID_QUIT:
        case IDM_QUIT: WinPostMsg(hwnd, WM_QUIT, 0, 0); return 0;
        // Items without an action of their own end here: Push reports "Command 10." and About
        // "Command 106.".
        default: status("Command " + std::to_string(id) + "."); return 0;
        }
    }
    case WM_CONTROL: {
        char text[128];
        // The lower half of mp1 is the control's id, the upper half its notification code: a click
        // on the check box reads "Control 12 sent notification 1.".
        std::snprintf(text, sizeof text, "Control %u sent notification %u.", SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        status(text);
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
        // Both messages carry the bar's id, so one branch serves the horizontal and the vertical
        // bar.
        HWND bar = WinWindowFromID(hwnd, SHORT1FROMMP(mp1));
        // The casts to SHORT keep the sign of a 16-bit position, which the arithmetic below needs.
        LONG pos = static_cast<SHORT>(LONGFROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0)));
        MRESULT range = WinSendMsg(bar, SBM_QUERYRANGE, 0, 0);
        switch (SHORT2FROMMP(mp2)) {
        case SB_LINEUP: --pos; break;
        case SB_LINEDOWN: ++pos; break;
        case SB_PAGEUP: pos -= 10; break;
        case SB_PAGEDOWN: pos += 10; break;
        case SB_SLIDERTRACK:
        case SB_SLIDERPOSITION: pos = static_cast<SHORT>(SHORT1FROMMP(mp2)); break;
        // Other codes, such as the end of scrolling, do not move the bar.
        default: return 0;
        }
        // Keeps the position within the bar's own range: a page down from 85 on the horizontal bar
        // gives 95 and then 90, a page up from 2 on the vertical one gives -8 and then 0.
        pos = std::max<LONG>(static_cast<SHORT>(SHORT1FROMMR(range)), std::min<LONG>(pos, static_cast<SHORT>(SHORT2FROMMR(range))));
        // The bar only reports what the user did; its thumb stays at the new place because the
        // owner sets it.
        WinSendMsg(bar, SBM_SETPOS, MPFROMSHORT(static_cast<USHORT>(pos)), 0);
        status("Scroll bar at " + std::to_string(pos) + ".");
        return 0;
    }
    case WM_CONTEXTMENU: {
        POINTL p = {static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
        // The client owns the menu, so a choice comes back as WM_COMMAND: "Copy" shows "Command
        // 120.".
        WinPopupMenu(hwnd, hwnd, g_popup, p.x, p.y, 0, PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD);
        return TRUE;
    }
    // FALSE keeps the frame from erasing the client, as WM_PAINT fills all of it.
    case WM_ERASEBACKGROUND: return FALSE;
    default: break;
    }
    // WM_CLOSE from the system menu or close button also gets here; the default handling posts
    // WM_QUIT, which ends the loop in main().
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Dispatches until a round finds nothing to do: everything created has painted.
void settle(HAB hab) {
    // Three empty rounds in a row count as quiet, so a message that arrives a little late still
    // gets its turn. The limit of 2000 rounds, about ten seconds of sleeping, ends the wait when
    // messages never stop coming.
    for (int quiet = 0, round = 0; quiet < 3 && round < 2000; ++round) {
        QMSG q;
        bool any = false;
        while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) {
            any = true;
            WinDispatchMsg(hab, &q);
        }
        quiet = any ? 0 : quiet + 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Only the window of toolkit widgets; closing it ends the program. Photographed, it is
// the whole desktop, so that the tray shows too.
int toolkit_gallery(HAB hab, const std::string& shot) {
    if (!gallery::open_toolkit_window(!shot.empty(), shot.empty())) {
        std::fprintf(stderr, "trellis-gallery: cannot create the window\n");
        return 1;
    }
    if (shot.empty()) {
        tl_main();
        return 0;
    }
    settle(hab);
    automation::wait_idle(5000);
    // Dispatches what came in during the wait, so that it is painted before the picture is taken.
    settle(hab);
    int rc = automation::screenshot(shot) ? 0 : 1;
    if (rc) std::fprintf(stderr, "trellis-gallery: cannot write %s\n", shot.c_str());
    gallery::close_toolkit_window();
    tl_exit(rc);
}

}  // namespace

int main(int argc, char** argv) {
    std::string shot;
    bool toolkit_only = false;
    for (int i = 1; i < argc; ++i) {
        // The file name is consumed along with the option. "--screenshot" as the last argument
        // fails this test and ends as an unknown argument with code 2.
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) shot = argv[++i];
        else if (std::strcmp(argv[i], "--toolkit") == 0) toolkit_only = true;
        else if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: trellis-gallery [--toolkit] [--screenshot FILE.png]\n");
            return 0;
        } else {
            std::fprintf(stderr, "trellis-gallery: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    // The toolkit makes the thread's queue; the gallery shares its anchor block.
    tl_init(1, argc, argv);
    HAB hab = WinInitialize(0);
    // Leaves before the gallery's own class, menus and frame are made, so the cleanup at the end
    // of main() does not apply to this path.
    if (toolkit_only) return toolkit_gallery(hab, shot);
    WinRegisterClass(hab, "TrellisGallery", client_proc, CS_SIZEREDRAW | CS_CLIPCHILDREN, 4);
    // FCF_MENU is left out: with it the frame would look for a menu resource, while build_menus()
    // makes the bar.
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER | FCF_MINBUTTON | FCF_TASKLIST | FCF_CLOSEBUTTON;
    // Created without WS_VISIBLE, so the frame can be sized and filled before it is seen.
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "TrellisGallery", "Trellis Control Gallery", WS_CLIPCHILDREN, 0, 0, &g_client);
    if (!frame) {
        std::fprintf(stderr, "trellis-gallery: cannot create the window\n");
        return 1;
    }
    build_menus(frame);
    // The client gets exactly the gallery's size; the frame grows around it.
    RECTL fr{0, 0, kWidth, kHeight};
    // FALSE asks for the frame that surrounds a given client. The menu bar adds to its height, so
    // build_menus() has to come first.
    WinCalcFrameRect(frame, &fr, FALSE);
    LONG fw = fr.xRight - fr.xLeft, fh = fr.yTop - fr.yBottom;
    LONG sw = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), sh = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // Centres the frame. On a screen smaller than the frame the difference is negative, and the
    // limit of 0 keeps the lower left corner visible: (800 - 1010) / 2 = -105 becomes 0.
    WinSetWindowPos(frame, HWND_TOP, std::max<LONG>(0, (sw - fw) / 2), std::max<LONG>(0, (sh - fh) / 2), fw, fh, SWP_SIZE | SWP_MOVE | SWP_ZORDER);
    build();
    // The zeros are not used, as neither SWP_MOVE nor SWP_SIZE is given.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
    int rc = 0;
    if (!shot.empty()) {
        // With a picture to take there is no message loop; settle() does the dispatching that
        // paints the window.
        settle(hab);
        if (!automation::screenshot(shot, frame)) {
            std::fprintf(stderr, "trellis-gallery: cannot write %s\n", shot.c_str());
            rc = 1;
        }
    } else {
        QMSG q;
        while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
    }
    tl_window_destroy(g_tree);  // the toolkit frees the items' titles
    WinDestroyWindow(frame);
    tl_exit(rc);
}
