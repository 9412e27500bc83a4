// WinMessageBox: a modal box on the calling thread with an icon, the text wrapped to fit
// the screen and one of the MB_* button sets. Its buttons are ordinary button windows
// with their texts, so that automation finds and presses them like a person.
#include "toolkit/platform/pm/controls/classes.h"
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/pm/controls/look.h"
#include "toolkit/platform/pm/controls/modal_dialog.h"
#include <algorithm>
#include <vector>

namespace {

// Builds and runs a message box. The style word picks the buttons, the icon and the default
// button; a provisional dialog is created first because the text has to be measured in its client.
// The wrapped lines and button widths then give the final size, the controls are created inside,
// and a handler turns commands, closing and keys into dismiss() with a button id. That id is what
// run_modal_dialog returns, while a dialog that cannot be created answers MBID_ERROR.
struct ButtonSpec {
    const char* text;
    ULONG id;
};

// The order is the order on screen from left to right and also what the default button index
// counts. The set is never empty, since an unknown style gets a single OK; the layout relies on
// that when it subtracts one from the size.
std::vector<ButtonSpec> buttons_for(ULONG style) {
    switch (style & 0x000F) {
    case MB_OKCANCEL: return {{"OK", MBID_OK}, {"Cancel", MBID_CANCEL}};
    case MB_RETRYCANCEL: return {{"Retry", MBID_RETRY}, {"Cancel", MBID_CANCEL}};
    case MB_ABORTRETRYIGNORE: return {{"Abort", MBID_ABORT}, {"Retry", MBID_RETRY}, {"Ignore", MBID_IGNORE}};
    case MB_YESNO: return {{"Yes", MBID_YES}, {"No", MBID_NO}};
    case MB_YESNOCANCEL: return {{"Yes", MBID_YES}, {"No", MBID_NO}, {"Cancel", MBID_CANCEL}};
    case MB_CANCEL: return {{"Cancel", MBID_CANCEL}};
    case MB_ENTER: return {{"Enter", MBID_ENTER}};
    case MB_ENTERCANCEL: return {{"Enter", MBID_ENTER}, {"Cancel", MBID_CANCEL}};
    default: return {{"OK", MBID_OK}};
    }
}

// What Esc and the close button answer: Cancel where there is one, the only button of a
// one-button box, No in a yes/no question; nothing otherwise.
ULONG escape_answer(const std::vector<ButtonSpec>& set) {
    for (const auto& b : set)
        if (b.id == MBID_CANCEL) return b.id;
    if (set.size() == 1) return set[0].id;
    for (const auto& b : set)
        if (b.id == MBID_NO) return b.id;
    // Abort/Retry/Ignore ends here: zero tells the handler to swallow Esc and the close button
    // without dismissing.
    return 0;
}

LONG icon_for(ULONG style) {
    switch (style & 0x00F0) {
    case MB_ICONQUESTION: return SPTR_ICONQUESTION;
    case MB_ICONEXCLAMATION: return SPTR_ICONWARNING;
    case MB_ICONASTERISK: return SPTR_ICONINFORMATION;
    case MB_ICONHAND: return SPTR_ICONERROR;
    default: return 0;
    }
}

// Lines of `text` broken at spaces so that none is wider than max_width.
std::vector<std::string> wrap(HPS hps, const std::string& text, LONG max_width, LONG* widest) {
    std::vector<std::string> lines;
    *widest = 0;
    size_t start = 0;
    // The comparison includes the end, so an empty text yields one empty line and a text ending in
    // a newline yields a last empty line.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // Text with CR LF line ends would otherwise carry the CR into the line.
        if (!para.empty() && para.back() == '\r') para.pop_back();
        std::string line;
        size_t i = 0;
        // Each pass takes the word up to the next space. Two spaces in a row give an empty word,
        // which keeps the second space within a line, while spaces at the start of a paragraph
        // vanish because an empty line takes the word alone.
        while (i <= para.size()) {
            size_t sp = para.find(' ', i);
            std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
            std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && ctl::look::text_width(hps, candidate) > max_width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            // A single word wider than the line is cut where it must be.
            while (ctl::look::text_width(hps, line) > max_width && line.size() > 1) {
                // At least one character is cut off on each pass, so the loop ends even when not
                // one fits. The remainder stays in line, and following words may still join it.
                size_t fit = std::max<size_t>(1, ctl::look::fit_chars(hps, line, max_width));
                lines.push_back(line.substr(0, fit));
                line = line.substr(fit);
            }
            if (sp == std::string::npos) break;
            i = sp + 1;
        }
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    for (const auto& l : lines) *widest = std::max(*widest, ctl::look::text_width(hps, l));
    return lines;
}

}  // namespace

ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszTitle, ULONG idWindow, ULONG flStyle) {
    (void)hwndParent;
    std::string text = pszText ? pszText : "";
    std::vector<ButtonSpec> set = buttons_for(flStyle);
    LONG icon_id = icon_for(flStyle);
    HPOINTER icon = icon_id ? WinQuerySysPointer(HWND_DESKTOP, icon_id, FALSE) : 0;

    ctl::ModalDialog d;
    d.moveable = (flStyle & MB_MOVEABLE) != 0;
    // A first frame to measure in; it is sized once the text is laid out.
    if (!ctl::create_modal_dialog(d, hwndOwner, pszTitle ? pszTitle : "", 100, 100)) return MBID_ERROR;
    LONG sw = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), sh = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    LONG line_h = 16, widest = 0;
    std::vector<std::string> lines;
    std::vector<LONG> button_w;
    {
        ctl::look::Measure m(d.client);
        // Three fifths of the screen width, within 120 to 560: a screen 640 wide allows 384, one
        // 1024 wide would allow 614 and gets 560.
        LONG max_text = std::max<LONG>(120, std::min<LONG>(sw * 3 / 5, 560));
        lines = wrap(m.hps(), text, max_text, &widest);
        line_h = ctl::look::line_height(m.hps());
        for (const auto& b : set) button_w.push_back(std::max<LONG>(72, ctl::look::text_width(m.hps(), b.text) + 24));
    }
    const LONG margin = 14, gap = 10, button_h = std::max<LONG>(26, line_h + 10);
    LONG icon_w = icon ? WinQuerySysValue(HWND_DESKTOP, SV_CXICON) + margin : 0;
    LONG text_w = widest + 8;
    LONG text_h = std::max<LONG>(1, static_cast<LONG>(lines.size())) * line_h;
    // Text taller than the screen allows is cut; the box always fits on the screen.
    LONG max_text_h = sh - 4 * margin - button_h - WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) - 16;
    // At least one line is kept, even on a screen too low for the rest of the layout.
    text_h = std::min(text_h, std::max(line_h, max_text_h));
    LONG buttons_w = gap * static_cast<LONG>(set.size() - 1);
    for (LONG w : button_w) buttons_w += w;
    LONG cx = std::max(icon_w + text_w, buttons_w) + 2 * margin;
    LONG icon_h = icon ? WinQuerySysValue(HWND_DESKTOP, SV_CYICON) : 0;
    LONG body_h = std::max(text_h, icon_h);
    // Coordinates grow upward, so the stack from the bottom is margin, buttons, margin, body,
    // margin. With one 16 high line and no icon, the button is 26 high and the client 14 + 16 + 14
    // + 26 + 14 = 84.
    LONG cy = margin + body_h + margin + button_h + margin;

    RECTL fr{0, 0, cx, cy};
    WinCalcFrameRect(d.frame, &fr, FALSE);
    LONG fw = fr.xRight - fr.xLeft, fh = fr.yTop - fr.yBottom;
    WinSetWindowPos(d.frame, 0, std::max<LONG>(0, (sw - fw) / 2), std::max<LONG>(0, (sh - fh) / 2), fw, fh, SWP_MOVE | SWP_SIZE);

    // With a button 26 high the body starts at 14 + 26 + 14 = 54. Icon and text are both placed
    // down from the top of the body, so the shorter one lines up with the first line of the other.
    LONG body_y = margin + button_h + margin;
    if (icon) {
        HWND ic = WinCreateWindow(d.client, WC_STATIC, "", WS_VISIBLE | SS_ICON, margin, body_y + body_h - icon_h, icon_h, icon_h,
                                  d.client, HWND_TOP, 0, nullptr, nullptr);
        WinSendMsg(ic, SM_SETHANDLE, MPFROMLONG(icon), 0);
    }
    std::string shown;
    // Only whole lines are shown; the text control gets no line that would be cut through.
    LONG max_lines = std::max<LONG>(1, text_h / line_h);
    for (LONG i = 0; i < static_cast<LONG>(lines.size()) && i < max_lines; ++i) shown += (i ? "\n" : "") + lines[static_cast<size_t>(i)];
    WinCreateWindow(d.client, WC_STATIC, shown.c_str(), WS_VISIBLE | SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK,
                    margin + icon_w, body_y + body_h - text_h, text_w, text_h, d.client, HWND_TOP, idWindow, nullptr, nullptr);

    size_t def = (flStyle & MB_DEFBUTTON3) ? 2 : (flStyle & MB_DEFBUTTON2) ? 1 : 0;
    // A default beyond the set falls back to the first button, for example MB_DEFBUTTON3 with
    // Yes/No.
    if (def >= set.size()) def = 0;
    LONG x = (cx - buttons_w) / 2;
    HWND default_button = 0;
    for (size_t i = 0; i < set.size(); ++i) {
        HWND b = WinCreateWindow(d.client, WC_BUTTON, set[i].text, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (i == def ? BS_DEFAULT : 0),
                                 x, margin, button_w[i], button_h, d.client, HWND_TOP, set[i].id, nullptr, nullptr);
        if (i == def) default_button = b;
        x += button_w[i] + gap;
    }
    ULONG esc = escape_answer(set);
    // The handler keeps a reference to the local d, which works because run_modal_dialog removes
    // the dialog from the map before this function returns.
    d.handler = [&d, esc, default_button](ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* r) {
        switch (msg) {
        case WM_COMMAND:
            // The command carries the id of the pressed button, which becomes the result as it is.
            ctl::dismiss(d, SHORT1FROMMP(mp1));
            *r = 0;
            return true;
        case WM_CLOSE:
            // The message counts as handled even without an answer, since the default treatment of
            // WM_CLOSE would post WM_QUIT and end the loop.
            if (esc) ctl::dismiss(d, esc);
            *r = 0;
            return true;
        case WM_CHAR: {
            USHORT fs = SHORT1FROMMP(mp1), ch = SHORT1FROMMP(mp2), vk = SHORT2FROMMP(mp2);
            // Only the press acts; its release goes on to the default procedure.
            if (fs & KC_KEYUP) return false;
            if (((fs & KC_VIRTUALKEY) && vk == VK_ESC) || ((fs & KC_CHAR) && ch == 27)) {
                if (esc) ctl::dismiss(d, esc);
                *r = TRUE;
                return true;
            }
            if (((fs & KC_VIRTUALKEY) && (vk == VK_NEWLINE || vk == VK_ENTER)) || ((fs & KC_CHAR) && ch == '\r')) {
                HWND focus = WinQueryFocus(HWND_DESKTOP);
                // Enter answers with the focused control when that is a direct child of the
                // client, so moving the focus changes the answer; otherwise the default button
                // counts.
                HWND target = (focus && WinQueryWindow(focus, QW_PARENT) == d.client) ? focus : default_button;
                if (target) ctl::dismiss(d, ctl::id_of(target));
                *r = TRUE;
                return true;
            }
            if (fs & KC_VIRTUALKEY) {
                bool back = vk == VK_LEFT || vk == VK_UP || vk == VK_BACKTAB || (vk == VK_TAB && (fs & KC_SHIFT));
                bool fwd = vk == VK_RIGHT || vk == VK_DOWN || (vk == VK_TAB && !(fs & KC_SHIFT));
                if (back || fwd) {
                    ctl::move_button_focus(d.client, back ? -1 : 1);
                    *r = TRUE;
                    return true;
                }
            }
            return false;
        }
        default:
            return false;
        }
    };
    d.initial_focus = default_button;
    return ctl::run_modal_dialog(d);
}
