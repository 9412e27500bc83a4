// WC_ENTRYFIELD "#6": one line of editable text with a cursor and a selection that follow
// the mouse and the keys, horizontal scrolling, a text limit (32 characters until
// EM_SETTEXTLIMIT), hidden text for passwords, and the clipboard.
#include "toolkit/platform/pm/controls/classes.h"
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/pm/controls/look.h"
#include <algorithm>
#include <cctype>

namespace ctl {
namespace {

// Each window has one Entry in g_entries, which entry_proc looks up for every message and hands to
// the helpers. Keys go through key and mouse points through position_at; cursor and selection
// moves end in set_sel, while edits after creation end in text_changed, and both scroll to the
// cursor and invalidate the window. Drawing is left to paint, which works from the stored state
// alone. Throughout, anchor and cursor stay within 0 to text.size(), because they are used as
// string positions without further checks.
struct Entry {
    std::string text;
    size_t limit = ENTRYFIELD_DEFAULT_LIMIT;
    // The fixed end of the selection, while cursor is the end that moves. Anchor may be the larger
    // of the two, so code that needs an ordered range uses sel_min and sel_max; equal values mean
    // that nothing is selected.
    size_t anchor = 0;
    size_t cursor = 0;
    size_t first = 0;        // first character shown
    bool changed = false;    // since the last EM_QUERYCHANGED
    bool insert = true;
    // Stops typing, clearing and pasting. Copying, moving the cursor and setting the text from the
    // program still work.
    bool readonly = false;
    bool focus = false;
    // True from button down to button up; mouse moves extend the selection only during that time.
    bool tracking = false;
    size_t sel_min() const { return std::min(anchor, cursor); }
    size_t sel_max() const { return std::max(anchor, cursor); }
};
Instances<Entry> g_entries;

bool unreadable(HWND hwnd) { return (style_of(hwnd) & ES_UNREADABLE) != 0; }

// The result has the same length as the text, so a character position means the same in both. Code
// that measures or draws must use this string, since stars and letters differ in width.
std::string shown(HWND hwnd, const Entry& e) { return unreadable(hwnd) ? std::string(e.text.size(), '*') : e.text; }

// With ES_MARGIN the inset is 3 because paint draws two nested frames there; without it one pixel
// is enough.
RECTL text_area(HWND hwnd) {
    RECTL r = look::window_rect(hwnd);
    return look::inset(r, (style_of(hwnd) & ES_MARGIN) ? 3 : 1);
}

void redraw(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

// Keeps the cursor inside the visible part.
void scroll_to_cursor(HWND hwnd, Entry& e) {
    // The text may have become shorter since the last scroll, and the substr calls below and in
    // paint need a start inside the string.
    if (e.first > e.text.size()) e.first = e.text.size();
    if (e.cursor < e.first) {
        e.first = e.cursor;
        return;
    }
    // Measuring needs a presentation space. When none is available the scroll position stays as it
    // is.
    look::Measure m(hwnd);
    if (!m.hps()) return;
    std::string s = shown(hwnd, e);
    RECTL area = text_area(hwnd);
    LONG width = area.xRight - area.xLeft - 2;
    // A field with no room shows nothing whatever it scrolls to; scrolling it to the cursor
    // would only hide the text once it has room again.
    if (width <= 0) return;
    // Characters are dropped from the left until the stretch from first to cursor fits. With
    // 8-pixel characters, a width of 80 and the cursor at 13, first moves from 0 to 3, leaving ten
    // characters. The owner hears of it once, after the loop, not once for each character.
    size_t before = e.first;
    while (e.first < e.cursor && look::text_width(m.hps(), std::string_view(s).substr(e.first, e.cursor - e.first)) > width) ++e.first;
    if (e.first != before) notify_owner(hwnd, EN_SCROLL, MPFROMHWND(hwnd));
}

// After a resize: text scrolled off to the left comes back as far as the room on the right
// allows, so a field that grows again shows what it showed before it shrank.
void fit_to_width(HWND hwnd, Entry& e) {
    // The loop lets in one more character on the left as long as the whole rest of the text still
    // fits. With 20 characters of 8 pixels and first at 10, widening from 80 to 120 pixels brings
    // first down to 5, since 15 characters fill 120 and a sixteenth would not fit.
    if (e.first > 0) {
        look::Measure m(hwnd);
        if (!m.hps()) return;
        std::string s = shown(hwnd, e);
        RECTL area = text_area(hwnd);
        LONG width = area.xRight - area.xLeft - 2;
        size_t before = e.first;
        while (e.first > 0 && look::text_width(m.hps(), std::string_view(s).substr(e.first - 1)) <= width) --e.first;
        if (e.first != before) notify_owner(hwnd, EN_SCROLL, MPFROMHWND(hwnd));
    }
    // The field may have become narrower instead, so the cursor still has to be brought into view.
    scroll_to_cursor(hwnd, e);
}

// Callers set text, anchor and cursor before calling this, because scrolling measures up to the
// cursor and the owner may query the field while it handles EN_CHANGE.
void text_changed(HWND hwnd, Entry& e) {
    e.changed = true;
    scroll_to_cursor(hwnd, e);
    redraw(hwnd);
    notify_owner(hwnd, EN_CHANGE, MPFROMHWND(hwnd));
}

// Positions past the end are cut to the text length, so callers may pass large values. The order
// of anchor and cursor is kept, which lets a later extension continue from the same fixed end.
void set_sel(HWND hwnd, Entry& e, size_t anchor, size_t cursor) {
    e.anchor = std::min(anchor, e.text.size());
    e.cursor = std::min(cursor, e.text.size());
    scroll_to_cursor(hwnd, e);
    redraw(hwnd);
}

// Replaces the selection with `s`, keeping within the limit; false when something was cut.
bool replace_selection(HWND hwnd, Entry& e, std::string s) {
    size_t lo = e.sel_min(), hi = e.sel_max();
    // Room counts the selected characters as already gone. With a limit of 32, 30 characters and 3
    // of them selected, 27 remain and 5 may be inserted. The inner min keeps the unsigned
    // subtraction from wrapping when the remaining text is as long as the limit or longer.
    size_t room = e.limit - std::min(e.limit, e.text.size() - (hi - lo));
    bool fits = s.size() <= room;
    // The part that fits is still inserted; EN_OVERFLOW goes out before the text changes.
    if (!fits) {
        s.resize(room);
        notify_owner(hwnd, EN_OVERFLOW, MPFROMHWND(hwnd));
    }
    // Typing into a full field ends here, with the character cut away and nothing selected, so no
    // EN_CHANGE is sent and the changed flag stays as it was.
    if (s.empty() && lo == hi) return fits;
    e.text.replace(lo, hi - lo, s);
    e.anchor = e.cursor = lo + s.size();
    text_changed(hwnd, e);
    return fits;
}

void type_char(HWND hwnd, Entry& e, char c) {
    if (e.readonly) return;
    // Overtyping replaces one character in place, so the length stays the same and the limit need
    // not be checked. With a selection, or at the end of the text, the character is inserted
    // through replace_selection as in insert mode.
    if (!e.insert && e.sel_min() == e.sel_max() && e.cursor < e.text.size()) {
        e.text[e.cursor] = c;
        e.anchor = ++e.cursor;
        text_changed(hwnd, e);
        return;
    }
    replace_selection(hwnd, e, std::string(1, c));
}

// The cast matters: isalnum is undefined for negative values, which a plain char above 0x7F can
// have.
bool is_word(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
// Skips the separators before i, then the word before them, and stops at the start of that word.
// In "one two  " a start at 9 goes back over the blanks to 7 and then to 4.
size_t word_left(const std::string& t, size_t i) {
    while (i > 0 && !is_word(t[i - 1])) --i;
    while (i > 0 && is_word(t[i - 1])) --i;
    return i;
}
// Leaves the current word first and then the separators, so it stops at the start of the next word
// or at the end of the text. In "one two" a start at 0 gives 4.
size_t word_right(const std::string& t, size_t i) {
    while (i < t.size() && is_word(t[i])) ++i;
    while (i < t.size() && !is_word(t[i])) ++i;
    return i;
}

// Hidden text is refused so that a password cannot reach the clipboard. Cutting runs clear only
// after this returns true, so hidden text is not deleted by a cut either.
bool copy(HWND hwnd, Entry& e) {
    if (unreadable(hwnd) || e.sel_min() == e.sel_max()) return false;
    set_clipboard_text(hwnd, e.text.substr(e.sel_min(), e.sel_max() - e.sel_min()));
    return true;
}
bool clear(HWND hwnd, Entry& e) {
    if (e.readonly || e.sel_min() == e.sel_max()) return false;
    replace_selection(hwnd, e, std::string());
    return true;
}
bool paste(HWND hwnd, Entry& e) {
    if (e.readonly) return false;
    std::string s = clipboard_text(hwnd);
    // One line: the clipboard's text up to its first line end.
    size_t eol = s.find_first_of("\r\n");
    if (eol != std::string::npos) s.resize(eol);
    if (s.empty()) return false;
    // The limit may shorten the pasted text; the result is still true, and the owner learns of the
    // cut through EN_OVERFLOW.
    replace_selection(hwnd, e, s);
    return true;
}

void move_to(HWND hwnd, Entry& e, size_t pos, bool extend) {
    set_sel(hwnd, e, extend ? e.anchor : pos, pos);
}

// True means the key was used up; on false entry_proc passes WM_CHAR to WinDefWindowProc. Key
// releases are left alone, so a key acts once for each press.
bool key(HWND hwnd, Entry& e, USHORT fs, USHORT ch, USHORT vk) {
    if (fs & KC_KEYUP) return false;
    bool shift = fs & KC_SHIFT, ctrl = fs & KC_CTRL, alt = fs & KC_ALT;
    if (fs & KC_VIRTUALKEY) {
        switch (vk) {
        case VK_LEFT:
            // A plain arrow with a selection only collapses it, to its left end here and to its
            // right end for VK_RIGHT, without a further step. Ctrl still moves by a word from the
            // cursor.
            if (!shift && e.sel_min() != e.sel_max() && !ctrl) move_to(hwnd, e, e.sel_min(), false);
            else move_to(hwnd, e, ctrl ? word_left(e.text, e.cursor) : (e.cursor ? e.cursor - 1 : 0), shift);
            return true;
        case VK_RIGHT:
            if (!shift && e.sel_min() != e.sel_max() && !ctrl) move_to(hwnd, e, e.sel_max(), false);
            else move_to(hwnd, e, ctrl ? word_right(e.text, e.cursor) : std::min(e.text.size(), e.cursor + 1), shift);
            return true;
        case VK_HOME: move_to(hwnd, e, 0, shift); return true;
        case VK_END: move_to(hwnd, e, e.text.size(), shift); return true;
        case VK_BACKSPACE:
            // Checked before the anchor moves: clear refuses a read-only field, and the character
            // before the cursor would be left selected.
            if (e.readonly) return true;
            if (e.sel_min() == e.sel_max()) {
                if (!e.cursor) return true;
                // Deleting without a selection first selects what is to go, one character or back
                // to the start of the word, and lets clear remove it. VK_DELETE does the same
                // forwards.
                e.anchor = ctrl ? word_left(e.text, e.cursor) : e.cursor - 1;
            }
            clear(hwnd, e);
            return true;
        case VK_DELETE:
            if (shift) {
                if (copy(hwnd, e)) clear(hwnd, e);
                return true;
            }
            if (e.readonly) return true;
            if (e.sel_min() == e.sel_max()) {
                if (e.cursor >= e.text.size()) return true;
                e.anchor = e.cursor + 1;
            }
            clear(hwnd, e);
            return true;
        case VK_INSERT:
            if (ctrl) copy(hwnd, e);
            else if (shift) paste(hwnd, e);
            else e.insert = !e.insert, redraw(hwnd);
            return true;
        default: break;
        }
    }
    if ((fs & KC_CHAR) && ctrl && !alt) {
        // Setting bit 0x20 folds capitals onto small letters: 'C' is 0x43 and becomes 0x63, 'c'.
        // Other Ctrl combinations return false here and so are not typed as text.
        switch (ch | 0x20) {
        case 'c': copy(hwnd, e); return true;
        case 'x': if (copy(hwnd, e)) clear(hwnd, e); return true;
        case 'v': paste(hwnd, e); return true;
        case 'a': set_sel(hwnd, e, 0, e.text.size()); return true;
        default: return false;
        }
    }
    // Control codes and 0x7F are not text, and values from 0x100 do not fit the single byte stored
    // for each character.
    if ((fs & KC_CHAR) && !ctrl && !alt && ch >= 0x20 && ch < 0x100 && ch != 0x7F) {
        type_char(hwnd, e, static_cast<char>(ch));
        return true;
    }
    return false;
}

size_t position_at(HWND hwnd, const Entry& e, LONG x) {
    look::Measure m(hwnd);
    // Without a presentation space the cursor's own position is the answer, so a click or drag
    // leaves it where it is.
    if (!m.hps()) return e.cursor;
    std::string s = shown(hwnd, e);
    RECTL area = text_area(hwnd);
    // char_at counts from the first visible character, so first is added back. The one pixel taken
    // off is the gap that paint leaves before the text.
    return e.first + look::char_at(m.hps(), std::string_view(s).substr(e.first), x - area.xLeft - 1);
}

// One hidden character in the cell from `left` to `right`: a star standing on the base
// line, as high as a lower-case letter and as wide as the cell allows.
void hidden_char(HPS hps, LONG left, LONG right, LONG base, LONG rgb) {
    FONTMETRICS fm{};
    LONG h = GpiQueryFontMetrics(hps, sizeof fm, &fm) && fm.lXHeight > 0 ? fm.lXHeight : 7;
    // With a letter height of 7 and a cell 8 pixels wide, w is 7 and half is 3. The strokes then
    // run between base + 1 and base + 5 and cross the upright at base + 3.
    LONG w = std::min(h, right - left - 1);
    if (w % 2 == 0) --w;  // an odd width has a middle column
    // Below three columns no star can be formed, and w - 1, the divisor further down, could reach
    // zero.
    if (w < 3) return;
    LONG x = left + (right - left - w) / 2, half = w / 2;
    auto dot = [&](LONG px, LONG py) { look::fill(hps, look::rect(px, py, px + 1, py + 1), rgb); };
    for (LONG row = 0; row < h; ++row) dot(x + half, base + row);  // the upright
    // Two slanting strokes through the middle, from a quarter to three quarters of the height.
    LONG low = base + h / 4, high = base + h - 1 - h / 4;
    for (LONG col = 0; col < w; ++col) {
        LONG y = low + (high - low) * col / (w - 1);
        dot(x + col, y);
        dot(x + col, low + high - y);
    }
}

void paint(HWND hwnd, Entry& e) {
    look::Paint p(hwnd);
    HPS hps = p.hps();
    if (!hps) return;
    RECTL r = look::window_rect(hwnd);
    bool enabled = WinIsWindowEnabled(hwnd);
    look::Colors c = look::colors_of(hwnd, look::kText, look::kWindow);
    look::fill(hps, r, c.back);
    if (style_of(hwnd) & ES_MARGIN) {
        look::sunken(hps, r, 1);
        look::bevel(hps, look::inset(r, 1), look::kDark, look::kFace, 1);
    }
    RECTL area = text_area(hwnd);
    std::string s = shown(hwnd, e);
    std::string_view view = std::string_view(s).substr(std::min(e.first, s.size()));
    LONG lh = look::line_height(hps);
    LONG base = area.yBottom + (area.yTop - area.yBottom - lh) / 2 + look::descender(hps);
    LONG x0 = area.xLeft + 1;
    ULONG align = style_of(hwnd) & (ES_CENTER | ES_RIGHT);
    LONG avail = area.xRight - area.xLeft - 2;
    // Centring and right alignment apply only while the text is unscrolled and narrower than the
    // field; otherwise it starts at the left edge.
    if (align && e.first == 0) {
        LONG w = look::text_width(hps, view);
        if (w < avail) x0 += (align == ES_RIGHT) ? avail - w : (avail - w) / 2;
    }
    // Measures the whole stretch from first to i, so the selection and the cursor line up with the
    // drawn text in a proportional font. A position left of first gives the left edge.
    auto x_of = [&](size_t i) { return x0 + look::text_width(hps, view.substr(0, std::min(view.size(), i > e.first ? i - e.first : 0))); };
    bool hidden = unreadable(hwnd);
    // A run of the text from character `from`; hidden characters are drawn as stars of a
    // letter's height, which the font's own star is not.
    auto draw_run = [&](size_t from, std::string_view run, LONG rgb) {
        if (!hidden) return look::text_at(hps, x_of(from), base, run, rgb, area.xRight);
        for (size_t i = 0; i < run.size(); ++i) {
            LONG l = x_of(from + i), r = x_of(from + i + 1);
            // A star that would cross the right edge is left out whole, and so are those after it.
            if (r > area.xRight) break;
            hidden_char(hps, l, r, base, rgb);
        }
    };
    draw_run(e.first, view, enabled ? c.fore : c.disabled_fore);
    if (e.focus && e.sel_min() != e.sel_max()) {
        // The selection may begin left of the visible part; drawing starts at first, and the
        // unsigned lo - e.first below relies on that.
        size_t lo = std::max(e.sel_min(), e.first), hi = e.sel_max();
        if (hi > lo) {
            LONG xl = x_of(lo), xr = std::min(x_of(hi), area.xRight);
            look::fill(hps, look::rect(xl, base - look::descender(hps), xr, base - look::descender(hps) + lh), c.hilite_back);
            draw_run(lo, view.substr(lo - e.first, hi - lo), c.hilite_fore);
        }
    }
    if (e.focus) {
        // At the end of a full line the cursor would stand outside the area, so it is held at the
        // last column.
        LONG xc = std::min(x_of(e.cursor), area.xRight - 1);
        LONG yb = base - look::descender(hps), yt = yb + lh;
        LONG w = e.insert ? 1 : std::max<LONG>(2, look::text_width(hps, "n"));
        look::fill(hps, look::rect(xc, yb, xc + w, yt), e.insert ? c.fore : look::kShadow);
    }
}

MRESULT entry_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Entry* e = g_entries.get(hwnd);
    // Messages may arrive before WM_CREATE and after WM_DESTROY, when the window has no Entry; the
    // cases below rely on e being set.
    if (!e && msg != WM_CREATE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE: {
        e = g_entries.create(hwnd);
        e->text = creation_text(mp2);
        e->readonly = (creation_style(mp2) & ES_READONLY) != 0;
        // The creation data may be shorter than the full structure. Two USHORTs are enough to read
        // the limit, while the selection is read only when cb covers all of ENTRYFDATA. A limit of
        // 0 keeps the default.
        if (auto* data = static_cast<ENTRYFDATA*>(PVOIDFROMMP(mp1)); data && data->cb >= sizeof(USHORT) * 2) {
            if (data->cchEditLimit) e->limit = data->cchEditLimit;
            if (data->cb >= sizeof(ENTRYFDATA)) e->anchor = data->ichMinSel, e->cursor = data->ichMaxSel;
        }
        // Initial text longer than the limit is kept whole and raises the limit to its own length.
        e->limit = std::max(e->limit, e->text.size());
        e->anchor = std::min(e->anchor, e->text.size());
        e->cursor = std::min(e->cursor, e->text.size());
        return 0;
    }
    case WM_DESTROY:
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
        g_entries.release(hwnd);
        return 0;
    case WM_PAINT:
        paint(hwnd, *e);
        return 0;
    case WM_SIZE:
        // Nothing is invalidated here, because the class has CS_SIZEREDRAW and a resize repaints
        // the whole window.
        fit_to_width(hwnd, *e);
        break;
    case WM_BUTTON1DOWN: {
        WinSetFocus(HWND_DESKTOP, hwnd);
        size_t pos = position_at(hwnd, *e, mouse_point(mp1).x);
        bool extend = (SHORT2FROMMP(mp2) & KC_SHIFT) != 0;
        set_sel(hwnd, *e, extend ? e->anchor : pos, pos);
        // With the capture, moves and the button release arrive even when the pointer leaves the
        // field during a drag.
        WinSetCapture(HWND_DESKTOP, hwnd);
        e->tracking = true;
        return TRUE;
    }
    case WM_BUTTON1DBLCLK: {
        size_t pos = position_at(hwnd, *e, mouse_point(mp1).x);
        // The selection grows both ways from the click over word characters. In "copy file"
        // position 4 is the blank, yet the character before it belongs to a word, so "copy" is
        // selected.
        size_t lo = pos, hi = pos;
        while (lo > 0 && is_word(e->text[lo - 1])) --lo;
        while (hi < e->text.size() && is_word(e->text[hi])) ++hi;
        set_sel(hwnd, *e, lo, hi);
        return TRUE;
    }
    case WM_MOUSEMOVE:
        if (e->tracking) {
            set_sel(hwnd, *e, e->anchor, position_at(hwnd, *e, mouse_point(mp1).x));
            return TRUE;
        }
        break;
    case WM_BUTTON1UP:
        if (e->tracking) {
            e->tracking = false;
            if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
            return TRUE;
        }
        break;
    case WM_CHAR:
        if (key(hwnd, *e, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2))) return TRUE;
        break;
    case WM_SETFOCUS:
        e->focus = SHORT1FROMMP(mp2) != 0;
        redraw(hwnd);
        notify_owner(hwnd, e->focus ? EN_SETFOCUS : EN_KILLFOCUS, MPFROMHWND(hwnd));
        break;
    case WM_ENABLE:
    case WM_PRESPARAMCHANGED:
        redraw(hwnd);
        break;
    case EM_QUERYCHANGED: {
        // Reading the flag also clears it, so a second query returns false until the text changes
        // again.
        bool was = e->changed;
        e->changed = false;
        return was;
    }
    case EM_QUERYSEL: return MRFROM2SHORT(static_cast<USHORT>(e->sel_min()), static_cast<USHORT>(e->sel_max()));
    case EM_SETSEL: {
        size_t lo = SHORT1FROMMP(mp1), hi = SHORT2FROMMP(mp1);
        set_sel(hwnd, *e, std::min(lo, hi), std::max(lo, hi));
        return TRUE;
    }
    case EM_SETTEXTLIMIT: {
        size_t limit = SHORT1FROMMP(mp1);
        e->limit = limit;
        // Unlike text set by the program, which raises the limit, a lower limit cuts the text.
        // Both selection ends are brought inside before text_changed uses them.
        if (e->text.size() > limit) {
            e->text.resize(limit);
            e->anchor = std::min(e->anchor, limit);
            e->cursor = std::min(e->cursor, limit);
            text_changed(hwnd, *e);
        }
        return TRUE;
    }
    case EM_QUERYTEXTLIMIT: return e->limit;
    case EM_CUT: {
        bool ok = copy(hwnd, *e) && clear(hwnd, *e);
        return ok;
    }
    case EM_COPY: return copy(hwnd, *e);
    case EM_CLEAR: return clear(hwnd, *e);
    case EM_PASTE: return paste(hwnd, *e);
    case EM_QUERYFIRSTCHAR: return e->first;
    case EM_SETFIRSTCHAR:
        if (SHORT1FROMMP(mp1) > e->text.size()) return FALSE;
        // The cursor is not moved and may be out of view until the next move or edit scrolls back
        // to it.
        e->first = SHORT1FROMMP(mp1);
        redraw(hwnd);
        return TRUE;
    case EM_QUERYREADONLY: return e->readonly;
    case EM_SETREADONLY: {
        bool was = e->readonly;
        e->readonly = SHORT1FROMMP(mp1) != 0;
        return was;
    }
    case EM_SETINSERTMODE: {
        bool was = e->insert;
        e->insert = SHORT1FROMMP(mp1) != 0;
        redraw(hwnd);
        return was;
    }
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS: {
        bool changed = false;
        MRESULT r = 0;
        window_text_params(msg, mp1, e->text, &changed, &r);
        if (msg == WM_SETWINDOWPARAMS) {
            // A program's text is kept whole: the limit only stops typing.
            e->limit = std::max(e->limit, e->text.size());
            // Old positions may lie beyond the new text, so they are reset before text_changed
            // scrolls and notifies.
            e->anchor = e->cursor = 0;
            e->first = 0;
            if (changed) text_changed(hwnd, *e);
        }
        return r;
    }
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void register_entryfield(HAB hab) { WinRegisterClass(hab, WC_ENTRYFIELD, entry_proc, CS_PUBLIC | CS_SIZEREDRAW, 4); }

}  // namespace ctl
