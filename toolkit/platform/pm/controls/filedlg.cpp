// WinFileDlg: the modal open / save-as dialog. It starts in the directory and with the
// filter (or file name) of szFullFile, lists the drives of the drive map, the directories
// and the matching files, and ends with DID_OK and the full name in szFullFile, or with
// DID_CANCEL. Every part is an ordinary control, usable by mouse and keys.
#include "toolkit/platform/pm/controls/classes.h"
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/dos/dos.h"
#include "toolkit/platform/pm/controls/look.h"
#include "toolkit/platform/pm/controls/modal_dialog.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// WinFileDlg builds the controls, fills them and runs a modal loop whose handler works on one
// State. The directory and filter in State decide what is listed: whatever changes them calls
// fill, which rebuilds both lists. The OK button, Enter and a double-clicked file meet in accept,
// which either changes the filter or directory and goes on, or writes the name to the caller's
// structure and dismisses the dialog. Directory names keep their closing backslash, since file
// names are simply appended to them.
enum : USHORT {
    kIdName = 258, kIdDrive = 259, kIdDirs = 260, kIdFiles = 261, kIdPath = 262, kIdFilter = 263,
};

struct State {
    ctl::ModalDialog d;
    PFILEDLG fd = nullptr;
    std::string dir;       // "C:\APPS\", always ending in a backslash
    std::string filter;    // "*" or "*.TXT"
    HWND name = 0, drives = 0, dirs = 0, files = 0, path = 0, filter_text = 0;
    // Runs parallel to the entries of the drive list, so an index in one is an index in the other.
    std::vector<char> drive_letters;
    // Set while fill rebuilds the lists, so that the handler ignores the notifications this
    // causes.
    bool filling = false;
};

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Wildcard match without regard to case, as the file system compares names.
bool matches(const char* pat, const char* name) {
    if (!*pat) return !*name;
    if (*pat == '*') return matches(pat + 1, name) || (*name && matches(pat, name + 1));
    if (!*name) return false;
    if (*pat != '?' && std::toupper(static_cast<unsigned char>(*pat)) != std::toupper(static_cast<unsigned char>(*name))) return false;
    return matches(pat + 1, name + 1);
}

// DosQueryCurrentDir gives the path without drive and leading backslash, and an empty one for the
// root, so the parts are joined here. Disk 3 with "APPS" becomes "C:\APPS\", and with an empty
// path "C:\". If the current disk can't be queried, the boot drive is used.
std::string current_dir() {
    ULONG disk = 0, map = 0;
    if (DosQueryCurrentDisk(&disk, &map) != NO_ERROR || disk == 0) disk = static_cast<ULONG>(dos_boot_drive() - 'A' + 1);
    BYTE buf[260] = {};
    ULONG len = sizeof buf;
    std::string out = std::string(1, static_cast<char>('A' + disk - 1)) + ":\\";
    if (DosQueryCurrentDir(disk, buf, &len) == NO_ERROR && buf[0]) out += reinterpret_cast<char*>(buf) + std::string("\\");
    return out;
}

bool is_dir(const std::string& p) {
    FILESTATUS3 st{};
    std::string q = p;
    // The query wants a directory without its closing backslash, except for a root such as "C:\",
    // whose three characters are left whole.
    if (q.size() > 3 && q.back() == '\\') q.pop_back();
    return DosQueryPathInfo(q.c_str(), FIL_STANDARD, &st, sizeof st) == NO_ERROR && (st.attrFile & FILE_DIRECTORY);
}

// A name the system can't expand comes back unchanged, so callers get a usable string either way.
std::string full_name(const std::string& p) {
    char buf[260] = {};
    if (DosQueryPathInfo(p.c_str(), FIL_QUERYFULLNAME, buf, sizeof buf) == NO_ERROR && buf[0]) return buf;
    return p;
}

// Splits szFullFile into the directory and the filter or file name to start with.
void start_from(State& s, const std::string& full_file, std::string* name) {
    std::string given = full_file;
    s.filter = "*";
    name->clear();
    if (given.empty()) {
        s.dir = current_dir();
        return;
    }
    // The colon counts as a separator too, so a drive without a backslash stays with the directory
    // part. "C:\APPS\*.TXT" splits into "C:\APPS\" and "*.TXT".
    size_t cut = given.find_last_of("\\/:");
    std::string head = cut == std::string::npos ? std::string() : given.substr(0, cut + 1);
    std::string tail = cut == std::string::npos ? given : given.substr(cut + 1);
    std::string dir = head.empty() ? current_dir() : full_name(head);
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    // A directory that does not exist is replaced by the current one, while the filter or file
    // name after it is still used.
    if (!is_dir(dir)) dir = current_dir();
    s.dir = dir;
    if (tail.empty()) return;
    // Wildcards are looked for first, then a directory; what is left is a file name, which goes
    // into the entry field while the filter stays "*".
    if (has_wildcard(tail)) s.filter = tail;
    else if (is_dir(dir + tail)) s.dir = full_name(dir + tail) + "\\";
    else *name = tail;
}

void fill(State& s) {
    s.filling = true;
    WinSetWindowText(s.path, s.dir.c_str());
    WinSetWindowText(s.filter_text, ("Filter: " + s.filter).c_str());
    WinSendMsg(s.dirs, LM_DELETEALL, 0, 0);
    WinSendMsg(s.files, LM_DELETEALL, 0, 0);
    std::vector<std::string> dirs, files;
    // The root, three characters long, has no parent to go up to.
    if (s.dir.size() > 3) dirs.push_back("..");
    HDIR h = HDIR_CREATE;
    FILEFINDBUF3 fb{};
    ULONG n = 1;
    // The search takes every name and the filter is applied below to files only, so directories
    // stay listed whatever the filter is.
    std::string pattern = s.dir + "*";
    // Hidden and system entries are not asked for and so do not appear. If the search fails, the
    // lists are left with ".." at most.
    APIRET rc = DosFindFirst(pattern.c_str(), &h, FILE_DIRECTORY | FILE_ARCHIVED | FILE_READONLY, &fb, sizeof fb, &n, FIL_STANDARD);
    while (rc == NO_ERROR && n > 0) {
        std::string entry(fb.achName, fb.cchName);
        if (entry != "." && entry != "..") {
            if (fb.attrFile & FILE_DIRECTORY) dirs.push_back(entry);
            else if (matches(s.filter.c_str(), entry.c_str())) files.push_back(entry);
        }
        // DosFindNext takes the wanted count in n and overwrites it with the number found, so it
        // is set again for each call.
        n = 1;
        rc = DosFindNext(h, &fb, sizeof fb, &n);
    }
    if (h != HDIR_CREATE) DosFindClose(h);
    auto by_name = [](const std::string& a, const std::string& b) { return upper(a) < upper(b); };
    // The entry "..", when present, is first and is kept out of the sort so that it stays on top.
    std::sort(dirs.begin() + (dirs.empty() || dirs[0] != ".." ? 0 : 1), dirs.end(), by_name);
    std::sort(files.begin(), files.end(), by_name);
    for (const auto& d : dirs) WinSendMsg(s.dirs, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(d.c_str()));
    for (const auto& f : files) WinSendMsg(s.files, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(f.c_str()));
    // Selects the drive of the current directory. A letter absent from the drive map leaves the
    // list's selection alone.
    for (size_t i = 0; i < s.drive_letters.size(); ++i)
        if (s.drive_letters[i] == std::toupper(static_cast<unsigned char>(s.dir[0]))) {
            WinSendMsg(s.drives, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(i)), MPFROMLONG(TRUE));
            break;
        }
    s.filling = false;
}

std::string list_text(HWND list, LONG index) {
    char buf[260] = {};
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(index), sizeof buf), MPFROMP(buf));
    return buf;
}

void change_dir(State& s, const std::string& to) {
    if (to == "..") {
        // The closing backslash is dropped first, so that the search finds the one before the last
        // name: "C:\APPS\" becomes "C:\APPS" and is cut after position 2 to "C:\". For a root no
        // backslash remains and the directory stays.
        std::string d = s.dir.substr(0, s.dir.size() - 1);
        size_t cut = d.find_last_of('\\');
        if (cut != std::string::npos) s.dir = d.substr(0, cut + 1);
    } else {
        // Names from the list are relative to the current directory, while accept passes full
        // names with a drive, which are used as they are.
        std::string next = to.size() >= 2 && to[1] == ':' ? to : s.dir + to;
        // Checked before dir is touched, so a failed change leaves the directory and the lists as
        // they were.
        if (!is_dir(next)) return;
        s.dir = full_name(next);
        if (s.dir.back() != '\\') s.dir += '\\';
    }
    fill(s);
}

// OK: a filter refills, a directory is entered, anything else is the answer.
void accept(State& s) {
    char buf[260] = {};
    WinQueryWindowText(s.name, sizeof buf, buf);
    std::string name = buf;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) {
        // With an empty field the file selected in the list is used. The cast to SHORT turns the
        // 16-bit LIT_NONE into -1, so no selection is seen as negative and OK does nothing.
        LONG sel = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(s.files, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), 0)));
        if (sel < 0) return;
        name = list_text(s.files, sel);
    }
    if (has_wildcard(name)) {
        s.filter = name;
        // The filter now stands in its own line, and the emptied field is ready for a file name.
        WinSetWindowText(s.name, "");
        fill(s);
        return;
    }
    bool absolute = name.size() >= 2 && name[1] == ':';
    std::string full = absolute ? name : s.dir + name;
    if (is_dir(full)) {
        change_dir(s, full);
        WinSetWindowText(s.name, "");
        return;
    }
    full = full_name(full);
    // A length equal to the buffer is refused as well, since the closing zero needs a byte; the
    // strcpy below relies on this.
    if (full.size() >= sizeof s.fd->szFullFile) return;  // too long to hand back: keep asking
    std::strcpy(s.fd->szFullFile, full.c_str());
    ctl::dismiss(s.d, DID_OK);
}

// Positions are given from the top, but the window system counts from the bottom. The OK button
// with top 286 and height 28 in a dialog 330 high gets y = 330 - 286 - 28 = 16.
HWND add(State& s, const char* cls, const char* text, ULONG style, LONG x, LONG top, LONG cx, LONG cy, LONG height, USHORT id) {
    return WinCreateWindow(s.d.client, cls, text, WS_VISIBLE | style, x, height - top - cy, cx, cy, s.d.client, HWND_TOP, id, nullptr, nullptr);
}

}  // namespace

MRESULT WinDefFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild) {
    (void)hwndParent;
    if (!pfild) return 0;
    pfild->lReturn = 0;
    pfild->lSRC = 0;
    // A structure that ends before papszFQFilename is refused, and the caller finds the reason in
    // lSRC.
    if (pfild->cbSize < offsetof(FILEDLG, papszFQFilename)) {
        pfild->lSRC = FDS_ERR_INVALID_DIALOG;
        return 0;
    }
    // Lives on this stack frame, and the handler holds a reference to it, so it must outlast the
    // modal loop.
    State s;
    s.fd = pfild;
    bool save = (pfild->fl & FDS_SAVEAS_DIALOG) != 0;
    const char* title = pfild->pszTitle ? pfild->pszTitle : (save ? "Save As" : "Open");
    const LONG w = 440, h = 330;
    if (!ctl::create_modal_dialog(s.d, hwndOwner, title, w, h)) {
        pfild->lSRC = FDS_ERR_NO_PARENT;
        return 0;
    }
    std::string start_name;
    // The length is bounded by the array, so a name without a closing zero is not read past its
    // end.
    size_t n = strnlen(pfild->szFullFile, sizeof pfild->szFullFile);
    start_from(s, std::string(pfild->szFullFile, n), &start_name);

    add(s, WC_STATIC, "File name:", SS_TEXT | DT_VCENTER, 12, 10, 100, 22, h, 0);
    s.name = add(s, WC_ENTRYFIELD, start_name.c_str(), ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP, 112, 10, w - 124, 24, h, kIdName);
    // The field's default of 32 characters is too short for paths. 259 characters and a closing
    // zero exactly fill the 260-byte buffer in accept.
    WinSendMsg(s.name, EM_SETTEXTLIMIT, MPFROMSHORT(259), 0);
    s.path = add(s, WC_STATIC, "", SS_TEXT | DT_VCENTER, 12, 40, w - 24, 20, h, kIdPath);
    add(s, WC_STATIC, "Drive:", SS_TEXT | DT_VCENTER, 12, 66, 100, 22, h, 0);
    s.drives = add(s, WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_TABSTOP, 112, 66, 120, 150, h, kIdDrive);
    s.filter_text = add(s, WC_STATIC, "", SS_TEXT | DT_VCENTER, 250, 66, w - 262, 22, h, kIdFilter);
    add(s, WC_STATIC, "Directory:", SS_TEXT | DT_VCENTER, 12, 96, 200, 20, h, 0);
    add(s, WC_STATIC, "File:", SS_TEXT | DT_VCENTER, 226, 96, 200, 20, h, 0);
    s.dirs = add(s, WC_LISTBOX, "", LS_NOADJUSTPOS | WS_TABSTOP, 12, 118, 202, 150, h, kIdDirs);
    s.files = add(s, WC_LISTBOX, "", LS_NOADJUSTPOS | WS_TABSTOP, 226, 118, 202, 150, h, kIdFiles);
    const char* ok_text = pfild->pszOKButton ? pfild->pszOKButton : (save ? "Save" : "OK");
    HWND ok = add(s, WC_BUTTON, ok_text, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP, w - 196, 286, 86, 28, h, DID_OK);
    add(s, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, w - 100, 286, 86, 28, h, DID_CANCEL);
    (void)ok;

    // Drives from the drive map.
    ULONG disk = 0, map = 0;
    // Bit 0 of the map stands for A:, bit 2 for C:. If the call fails the map stays 0 and no
    // drives are listed.
    DosQueryCurrentDisk(&disk, &map);
    for (int i = 0; i < 26; ++i)
        if (map & (1u << i)) {
            char letter = static_cast<char>('A' + i);
            s.drive_letters.push_back(letter);
            std::string item = std::string(1, letter) + ":";
            WinSendMsg(s.drives, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(item.c_str()));
        }
    // Comes after the drive letters are collected, because fill looks the current drive up among
    // them.
    fill(s);

    s.d.handler = [&s](ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* r) {
        switch (msg) {
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == DID_OK) accept(s);
            else if (SHORT1FROMMP(mp1) == DID_CANCEL) ctl::dismiss(s.d, DID_CANCEL);
            *r = 0;
            return true;
        case WM_CLOSE:
            ctl::dismiss(s.d, DID_CANCEL);
            *r = 0;
            return true;
        case WM_CONTROL: {
            USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
            *r = 0;
            // Without this the notifications from a refill would be taken for choices of the user.
            if (s.filling) return true;
            if (id == kIdFiles && code == LN_SELECT) {
                LONG sel = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(s.files, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), 0)));
                // Selecting a file only copies its name into the field; accept reads it from
                // there.
                if (sel >= 0) WinSetWindowText(s.name, list_text(s.files, sel).c_str());
            } else if (id == kIdFiles && code == LN_ENTER) {
                accept(s);
            } else if (id == kIdDirs && code == LN_ENTER) {
                LONG sel = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(s.dirs, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), 0)));
                if (sel >= 0) change_dir(s, list_text(s.dirs, sel));
            } else if (id == kIdDrive && code == CBN_LBSELECT) {
                LONG sel = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(s.drives, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), 0)));
                // Choosing the drive already in use does nothing, since the change below goes to
                // the root and would lose the current directory.
                if (sel >= 0 && static_cast<size_t>(sel) < s.drive_letters.size() && s.drive_letters[static_cast<size_t>(sel)] != s.dir[0]) {
                    s.dir = std::string(1, s.drive_letters[static_cast<size_t>(sel)]) + ":\\";
                    fill(s);
                }
            }
            return true;
        }
        case WM_CHAR: {
            USHORT fs = SHORT1FROMMP(mp1), ch = SHORT1FROMMP(mp2), vk = SHORT2FROMMP(mp2);
            if (fs & KC_KEYUP) return false;
            // Escape may come as a virtual key or as character 27, and either cancels. Enter is
            // tested in both forms in the same way.
            if (((fs & KC_VIRTUALKEY) && vk == VK_ESC) || ((fs & KC_CHAR) && ch == 27)) {
                ctl::dismiss(s.d, DID_CANCEL);
                *r = TRUE;
                return true;
            }
            if (((fs & KC_VIRTUALKEY) && (vk == VK_NEWLINE || vk == VK_ENTER)) || ((fs & KC_CHAR) && ch == '\r')) {
                accept(s);
                *r = TRUE;
                return true;
            }
            if ((fs & KC_VIRTUALKEY) && (vk == VK_TAB || vk == VK_BACKTAB)) {
                // Round the controls that take the focus, in creation order.
                HWND order[] = {s.name, s.drives, s.dirs, s.files, WinWindowFromID(s.d.client, DID_OK), WinWindowFromID(s.d.client, DID_CANCEL)};
                HWND focus = WinQueryFocus(HWND_DESKTOP);
                size_t at = 0;
                for (size_t i = 0; i < 6; ++i)
                    if (order[i] == focus || WinIsChild(focus, order[i])) at = i;
                bool back = vk == VK_BACKTAB || (fs & KC_SHIFT);
                // Adding 5 modulo 6 is one step back: from index 0 to 5. Forwards, index 5 gives 6
                // and so 0 again.
                WinSetFocus(HWND_DESKTOP, order[(at + (back ? 5 : 1)) % 6]);
                *r = TRUE;
                return true;
            }
            return false;
        }
        default:
            return false;
        }
    };
    s.d.initial_focus = s.name;
    HWND shown = s.d.frame;
    ULONG result = ctl::run_modal_dialog(s.d);
    // Any ending other than DID_OK counts as a cancel. The handle returned is the same in both
    // cases, so callers must read lReturn to tell them apart; a return of 0 means the dialog was
    // not shown.
    pfild->lReturn = static_cast<LONG>(result == DID_OK ? DID_OK : DID_CANCEL);
    return shown;
}
