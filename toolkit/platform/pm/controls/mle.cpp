// WC_MLE "#10": multi-line text with word wrap, read-only mode, selection, undo, import and
// export through a caller's buffer in three line-end formats, search and replace, scroll
// bars, the wheel and the keyboard. Insertion points (IPT) are offsets into the text,
// where a line end is the one character '\n'.
#include "toolkit/platform/pm/controls/classes.h"
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/pm/controls/look.h"
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <vector>

namespace ctl {
namespace {

constexpr USHORT kVScrollId = 0x8006, kHScrollId = 0x8007;
// Pixels kept free on all four sides of the text. text_area takes them off, so the wrap width and
// the count of visible lines already allow for them.
constexpr LONG kPad = 3;

// The state of one control. The text is a single string and positions are offsets into it; the
// shown lines are derived data. Code that changes the text, the wrap mode, the size or the font
// sets `dirty`, and the next layout() rebuilds `lines` before they are used. Edits of the text end
// in edited(), which also follows the cursor and tells the owner.
struct Mle {
    std::string text;
    LONG limit = -1;                 // -1: no limit
    // The anchor is the end of the selection that stays put and the cursor the end that moves, so
    // either may be the larger. Equal values mean that nothing is selected.
    size_t anchor = 0, cursor = 0;
    ULONG format = MLFIE_CFTEXT;
    // The caller's memory, set by MLM_SETIMPORTEXPORT. Only the pointer is kept, so the buffer
    // must stay valid for as long as import and export messages are sent.
    char* io_buffer = nullptr;
    ULONG io_size = 0;
    bool wrap = false, readonly = false, changed = false, focus = false, tracking = false;
    // A count, not a flag, so that disable and enable messages can nest. While it is above zero,
    // repainting, scroll bar updates and following the cursor are all skipped.
    int refresh_off = 0;
    // Undo: the text and selection before the last edit.
    bool can_undo = false;
    // A full copy of the text, giving one level of undo. undo() swaps it with the live text, so a
    // second undo brings the edit back.
    std::string undo_text;
    size_t undo_anchor = 0, undo_cursor = 0;
    // Layout, rebuilt when `dirty`.
    bool dirty = true;
    // Once layout() has run, this holds at least the entry 0, even for an empty text. line_of and
    // the code that indexes it rely on that.
    std::vector<size_t> lines;       // first character of each shown line
    std::array<LONG, 256> widths{};
    bool widths_known = false;
    LONG line_height = 16, descender = 4;
    LONG top_line = 0;
    LONG x_offset = 0;               // horizontal scroll in pixels (no wrap)
    // In pixels from the start of the line; -1 means that the next vertical move takes it from the
    // cursor.
    LONG preferred_x = -1;           // kept while moving up and down
    HWND vscroll = 0, hscroll = 0;
    size_t sel_min() const { return std::min(anchor, cursor); }
    size_t sel_max() const { return std::max(anchor, cursor); }
};
Instances<Mle> g_mles;

void redraw(HWND hwnd, Mle& m) {
    if (!m.refresh_off) WinInvalidateRect(hwnd, nullptr, FALSE);
}

// The rectangle left for text inside the border, the scroll bars and the padding. Presentation
// Manager counts y upward from the bottom, so the horizontal bar raises yBottom. The border and
// bar sizes must agree with those on_size uses to place the bars.
RECTL text_area(HWND hwnd, const Mle& m) {
    RECTL r = look::window_rect(hwnd);
    if (style_of(hwnd) & MLS_BORDER) r = look::inset(r, 2);
    if (m.vscroll) r.xRight -= WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
    if (m.hscroll) r.yBottom += WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
    return look::inset(r, kPad);
}

void measure_font(HWND hwnd, Mle& m) {
    if (m.widths_known) return;
    look::Measure ps(hwnd);
    // Without a presentation space widths_known stays false, so the next call tries again.
    if (!ps.hps()) return;
    for (int c = 0; c < 256; ++c) {
        char s[1] = {static_cast<char>(c)};
        m.widths[static_cast<size_t>(c)] = (c < 0x20) ? 0 : look::text_width(ps.hps(), std::string_view(s, 1));
    }
    // Done after the loop because it needs the width of a space and must replace the zero given to
    // control characters. A tab is a fixed eight spaces wide and does not align to tab stops.
    m.widths[static_cast<size_t>('\t')] = 8 * m.widths[static_cast<size_t>(' ')];
    m.line_height = look::line_height(ps.hps());
    m.descender = look::descender(ps.hps());
    m.widths_known = true;
}

// The cast matters where char is signed: a character from 0x80 up would otherwise give a negative
// index.
LONG char_width(const Mle& m, char c) { return m.widths[static_cast<unsigned char>(c)]; }

LONG run_width(const Mle& m, size_t from, size_t to) {
    LONG w = 0;
    for (size_t i = from; i < to && i < m.text.size(); ++i) w += char_width(m, m.text[i]);
    return w;
}

// Breaks lines greedily: each takes as many characters as fit and is cut after its last space or
// tab. With characters 1 pixel wide and a width of 5, "abc defg" overflows at 'e' (offset 5),
// breaks after the space at 3, and gives line starts 0 and 4.
void layout(HWND hwnd, Mle& m) {
    if (!m.dirty) return;
    measure_font(hwnd, m);
    // The first line exists before any character is seen, so an empty text has one line, and a
    // text that ends in '\n' has an empty last one.
    m.lines.assign(1, 0);
    RECTL area = text_area(hwnd, m);
    LONG width = area.xRight - area.xLeft;
    bool wrap = m.wrap && width > 0;
    size_t line_start = 0, last_space = std::string::npos;
    LONG w = 0;
    for (size_t i = 0; i < m.text.size(); ++i) {
        char c = m.text[i];
        if (c == '\n') {
            m.lines.push_back(i + 1);
            line_start = i + 1;
            last_space = std::string::npos;
            w = 0;
            continue;
        }
        // Without wrap only '\n' starts a new line, so widths need not be added up.
        if (!wrap) continue;
        w += char_width(m, c);
        if (c == ' ' || c == '\t') last_space = i;
        // The test on i keeps at least one character on a line, so an area narrower than a
        // character cannot produce empty lines.
        if (w > width && i > line_start) {
            // A space that itself overflows stays at the end of its line, since the break falls
            // behind it. A word with no space before it on the line is cut at the character that
            // does not fit.
            size_t brk = (last_space != std::string::npos && last_space >= line_start) ? last_space + 1 : i;
            m.lines.push_back(brk);
            line_start = brk;
            last_space = std::string::npos;
            // The characters from the break up to i have already been passed by the loop, so their
            // width has to be carried over to the new line.
            w = run_width(m, brk, i + 1);
        }
    }
    m.dirty = false;
}

LONG line_count(HWND hwnd, Mle& m) {
    layout(hwnd, m);
    return static_cast<LONG>(m.lines.size());
}

LONG line_of(HWND hwnd, Mle& m, size_t ipt) {
    layout(hwnd, m);
    auto it = std::upper_bound(m.lines.begin(), m.lines.end(), ipt);
    return static_cast<LONG>(it - m.lines.begin()) - 1;
}

// End of a shown line, before its '\n' if it has one.
size_t line_end(HWND hwnd, Mle& m, LONG line) {
    layout(hwnd, m);
    // The line must be in range. It ends where the next one starts, or at the end of the text if
    // it is the last; a wrapped line therefore includes its trailing space.
    size_t end = (static_cast<size_t>(line) + 1 < m.lines.size()) ? m.lines[static_cast<size_t>(line) + 1] : m.text.size();
    if (end > m.lines[static_cast<size_t>(line)] && end <= m.text.size() && end > 0 && m.text[end - 1] == '\n') --end;
    return end;
}

// Counts whole lines only. The minimum of one makes page scrolling move even in a very low window.
LONG visible_lines(HWND hwnd, Mle& m) {
    measure_font(hwnd, m);
    RECTL a = text_area(hwnd, m);
    return std::max<LONG>(1, (a.yTop - a.yBottom) / std::max<LONG>(1, m.line_height));
}

void update_scrollbars(HWND hwnd, Mle& m) {
    if (m.refresh_off) return;
    if (m.vscroll) {
        LONG n = line_count(hwnd, m), vis = visible_lines(hwnd, m);
        // The largest top line. With 50 lines and 10 visible it is 40 under MLS_LIMITVSCROLL, so
        // the last page stays full, and 49 otherwise, so the last line can reach the top. set_top
        // uses the same formula and the two must stay in step.
        LONG last = std::max<LONG>(0, n - ((style_of(hwnd) & MLS_LIMITVSCROLL) ? vis : 1));
        // Positions travel in 16 bits and on_vscroll reads them back as signed, hence the cap at
        // 0x7FFF.
        WinSendMsg(m.vscroll, SBM_SETSCROLLBAR, MPFROMSHORT(static_cast<USHORT>(std::min<LONG>(m.top_line, 0x7FFF))),
                   MPFROM2SHORT(0, static_cast<USHORT>(std::min<LONG>(last, 0x7FFF))));
        WinSendMsg(m.vscroll, SBM_SETTHUMBSIZE, MPFROM2SHORT(static_cast<USHORT>(std::min<LONG>(vis, 0x7FFF)), static_cast<USHORT>(std::min<LONG>(n, 0x7FFF))), 0);
    }
    if (m.hscroll) {
        // The horizontal range is a fixed 0 to 2000 pixels, because the width of the longest line
        // is not worked out.
        WinSendMsg(m.hscroll, SBM_SETSCROLLBAR, MPFROMSHORT(static_cast<USHORT>(m.x_offset)), MPFROM2SHORT(0, 2000));
    }
}

void set_top(HWND hwnd, Mle& m, LONG top) {
    LONG n = line_count(hwnd, m);
    LONG vis = visible_lines(hwnd, m);
    LONG last = std::max<LONG>(0, n - ((style_of(hwnd) & MLS_LIMITVSCROLL) ? vis : 1));
    top = std::clamp<LONG>(top, 0, last);
    // Scrolling against either end stops here, without a repaint.
    if (top == m.top_line) return;
    m.top_line = top;
    update_scrollbars(hwnd, m);
    redraw(hwnd, m);
}

void show_cursor(HWND hwnd, Mle& m) {
    if (m.refresh_off) return;
    LONG line = line_of(hwnd, m, m.cursor);
    LONG vis = visible_lines(hwnd, m);
    if (line < m.top_line) set_top(hwnd, m, line);
    else if (line >= m.top_line + vis) set_top(hwnd, m, line - vis + 1);
    if (!m.wrap) {
        RECTL a = text_area(hwnd, m);
        LONG x = run_width(m, m.lines[static_cast<size_t>(line)], m.cursor);
        LONG width = a.xRight - a.xLeft;
        LONG before = m.x_offset;
        // Sideways the view jumps a quarter of the width beyond what is needed, so that typing at
        // an edge does not scroll at every character. With a width of 400 and offset 0, a cursor
        // at x 500 sets the offset to 200 and appears 300 pixels in.
        if (x < m.x_offset) m.x_offset = std::max<LONG>(0, x - width / 4);
        else if (x > m.x_offset + width - 2) m.x_offset = x - width + width / 4;
        if (m.x_offset != before) update_scrollbars(hwnd, m), redraw(hwnd, m);
    }
}

// The common end of a text change. Anchor and cursor must already lie inside the new text, because
// show_cursor looks up the cursor's line. `dirty` is set before the scroll bars are updated, since
// they need the new line count.
void edited(HWND hwnd, Mle& m) {
    m.changed = true;
    m.dirty = true;
    m.preferred_x = -1;
    update_scrollbars(hwnd, m);
    show_cursor(hwnd, m);
    redraw(hwnd, m);
    notify_owner(hwnd, MLN_CHANGE, MPFROMHWND(hwnd));
}

// Must run before the text is touched. Each call overwrites the earlier copy, so just the last
// edit can be undone; under MLS_DISABLEUNDO nothing is kept.
void save_undo(HWND hwnd, Mle& m) {
    if (style_of(hwnd) & MLS_DISABLEUNDO) return;
    m.undo_text = m.text;
    m.undo_anchor = m.anchor;
    m.undo_cursor = m.cursor;
    m.can_undo = true;
}

// Replaces [from, to) with s within the text limit; returns the characters inserted.
size_t replace(HWND hwnd, Mle& m, size_t from, size_t to, std::string s, bool undoable) {
    // `from` is limited first because it is the lower bound when `to` is clamped; this also turns
    // a reversed range into an empty one.
    from = std::min(from, m.text.size());
    to = std::clamp(to, from, m.text.size());
    if (m.limit >= 0) {
        // The room is what the limit leaves once the replaced part is gone. With a limit of 10 and
        // a text of 8, replacing 3 characters keeps 5 and leaves room for 5, so a string of 7 is
        // cut to 5 and the owner gets MLN_OVERFLOW.
        size_t keep = m.text.size() - (to - from);
        size_t room = static_cast<size_t>(m.limit) > keep ? static_cast<size_t>(m.limit) - keep : 0;
        if (s.size() > room) {
            s.resize(room);
            notify_owner(hwnd, MLN_OVERFLOW, MPFROMHWND(hwnd));
        }
    }
    // Leaving before save_undo means that an edit which changes nothing neither replaces the undo
    // copy nor marks the text as changed.
    if (s.empty() && from == to) return 0;
    if (undoable) save_undo(hwnd, m);
    m.text.replace(from, to - from, s);
    // Moves a position along with the text. When [2, 5) is replaced by 4 characters, 7 becomes 8,
    // 3 becomes 6 (the end of the new text) and 2 stays. For a plain insertion a position at the
    // insertion point moves behind the new text.
    auto fix = [&](size_t& p) {
        if (p >= to) p = p - (to - from) + s.size();
        else if (p > from) p = from + s.size();
    };
    fix(m.anchor);
    fix(m.cursor);
    edited(hwnd, m);
    return s.size();
}

// Limits both ends to the text, so callers may pass positions beyond it. preferred_x is left
// alone; callers that should forget the column reset it themselves.
void set_sel(HWND hwnd, Mle& m, size_t anchor, size_t cursor) {
    m.anchor = std::min(anchor, m.text.size());
    m.cursor = std::min(cursor, m.text.size());
    show_cursor(hwnd, m);
    redraw(hwnd, m);
}

// Puts s in place of the selection as one undo step and leaves the cursor behind it with nothing
// selected. The bounds are read first because replace() moves anchor and cursor, and n may be less
// than s.size() when the limit cuts the string. Read-only mode is not tested here; key, clear and
// paste test it before they call.
void replace_selection(HWND hwnd, Mle& m, const std::string& s) {
    size_t lo = m.sel_min(), hi = m.sel_max();
    size_t n = replace(hwnd, m, lo, hi, s, true);
    m.anchor = m.cursor = lo + n;
    show_cursor(hwnd, m);
}

// MLFIE_NOTRANS passes the text through; the other formats all write a line end as CR LF. The
// extra space reserved is only an estimate.
std::string to_format(const Mle& m, std::string_view s) {
    if (m.format == MLFIE_NOTRANS) return std::string(s);
    std::string out;
    out.reserve(s.size() + s.size() / 32);
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string from_format(const Mle& m, std::string_view s) {
    if (m.format == MLFIE_NOTRANS) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Drops a CR that stands before LF, before another CR or at the end, so "\r\r\n" becomes
        // one '\n'. A CR at the end goes because its LF may arrive with the next block. A CR
        // before an ordinary character is kept.
        if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] == '\n' || s[i + 1] == '\r')) continue;
        out += s[i];
    }
    return out;
}

// The clipboard gets CR LF line ends whatever import and export format is set. With nothing
// selected the clipboard is not touched.
bool copy(HWND hwnd, Mle& m) {
    if (m.sel_min() == m.sel_max()) return false;
    std::string s = m.text.substr(m.sel_min(), m.sel_max() - m.sel_min());
    std::string crlf;
    for (char c : s) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    set_clipboard_text(hwnd, crlf);
    return true;
}

bool clear(HWND hwnd, Mle& m) {
    if (m.readonly || m.sel_min() == m.sel_max()) return false;
    replace_selection(hwnd, m, std::string());
    return true;
}

bool paste(HWND hwnd, Mle& m) {
    if (m.readonly) return false;
    std::string s = clipboard_text(hwnd);
    // An empty clipboard text stops here, so the selection is not deleted.
    if (s.empty()) return false;
    std::string lf;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) lf += s[i];
    replace_selection(hwnd, m, lf);
    return true;
}

// Swaps text and selection with the saved ones and leaves can_undo set, so repeated calls switch
// between the two states.
bool undo(HWND hwnd, Mle& m) {
    if (!m.can_undo) return false;
    std::swap(m.text, m.undo_text);
    std::swap(m.anchor, m.undo_anchor);
    std::swap(m.cursor, m.undo_cursor);
    m.anchor = std::min(m.anchor, m.text.size());
    m.cursor = std::min(m.cursor, m.text.size());
    edited(hwnd, m);
    return true;
}

size_t point_at(HWND hwnd, Mle& m, POINTL p) {
    layout(hwnd, m);
    RECTL a = text_area(hwnd, m);
    // Rows count down from the top of the area: with yTop 100 and a line height of 16, y 99 is row
    // 0 and y 83 is row 1. During a drag a point well above or below the window gives a line out
    // of view, and set_sel then scrolls to it.
    LONG line = m.top_line + (a.yTop - 1 - p.y) / std::max<LONG>(1, m.line_height);
    line = std::clamp<LONG>(line, 0, static_cast<LONG>(m.lines.size()) - 1);
    size_t i = m.lines[static_cast<size_t>(line)], end = line_end(hwnd, m, line);
    LONG x = p.x - a.xLeft + (m.wrap ? 0 : m.x_offset), acc = 0;
    for (; i < end; ++i) {
        LONG w = char_width(m, m.text[i]);
        // The nearer side of a character wins. For a first character 8 pixels wide, x 4 gives the
        // position before it and x 5 the one after it.
        if (acc + w / 2 >= x) break;
        acc += w;
    }
    return i;
}

// Works out where the cursor would land but does not move it. The column is taken at the first
// vertical move and kept in preferred_x, so going through a short line and on to a long one
// returns to the old column. Moves beyond the first or last line stop there.
size_t vertical_move(HWND hwnd, Mle& m, LONG delta) {
    LONG line = line_of(hwnd, m, m.cursor);
    if (m.preferred_x < 0) m.preferred_x = run_width(m, m.lines[static_cast<size_t>(line)], m.cursor);
    LONG target = std::clamp<LONG>(line + delta, 0, static_cast<LONG>(m.lines.size()) - 1);
    size_t i = m.lines[static_cast<size_t>(target)], end = line_end(hwnd, m, target);
    LONG acc = 0;
    for (; i < end; ++i) {
        LONG w = char_width(m, m.text[i]);
        if (acc + w / 2 >= m.preferred_x) break;
        acc += w;
    }
    return i;
}

bool is_word(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Returns true when the key is used up; false hands it on to the default window procedure. A
// read-only control swallows ordinary characters but passes on Enter and Tab.
bool key(HWND hwnd, Mle& m, USHORT fs, USHORT ch, USHORT vk) {
    if (fs & KC_KEYUP) return false;
    bool shift = fs & KC_SHIFT, ctrl = fs & KC_CTRL, alt = fs & KC_ALT;
    // Without Shift the anchor goes along, which drops the selection. For vertical moves
    // vertical_move has run as the argument and set preferred_x, and keep_x preserves it; other
    // moves forget the column.
    auto move = [&](size_t to, bool keep_x = false) {
        LONG px = m.preferred_x;
        set_sel(hwnd, m, shift ? m.anchor : to, to);
        m.preferred_x = keep_x ? px : -1;
    };
    if (fs & KC_VIRTUALKEY) {
        switch (vk) {
        case VK_LEFT: {
            size_t i = m.cursor ? m.cursor - 1 : 0;
            // Passes separators first and then the word, landing on a word's start: in "foo, bar"
            // from 8 to 5, then to 0. Ctrl+Right goes the other way round, over the word and then
            // the separators, from 0 to 5.
            if (ctrl) {
                i = m.cursor;
                while (i > 0 && !is_word(m.text[i - 1])) --i;
                while (i > 0 && is_word(m.text[i - 1])) --i;
            }
            move(i);
            return true;
        }
        case VK_RIGHT: {
            size_t i = std::min(m.text.size(), m.cursor + 1);
            if (ctrl) {
                i = m.cursor;
                while (i < m.text.size() && is_word(m.text[i])) ++i;
                while (i < m.text.size() && !is_word(m.text[i])) ++i;
            }
            move(i);
            return true;
        }
        case VK_UP: move(vertical_move(hwnd, m, -1), true); return true;
        case VK_DOWN: move(vertical_move(hwnd, m, +1), true); return true;
        case VK_PAGEUP: {
            LONG vis = visible_lines(hwnd, m);
            size_t to = vertical_move(hwnd, m, -vis);
            // The page is scrolled before the cursor moves. If the cursor moved first, show_cursor
            // would scroll only as far as needed and the cursor would lose its row in the window.
            set_top(hwnd, m, m.top_line - vis);
            move(to, true);
            return true;
        }
        case VK_PAGEDOWN: {
            LONG vis = visible_lines(hwnd, m);
            size_t to = vertical_move(hwnd, m, vis);
            set_top(hwnd, m, m.top_line + vis);
            move(to, true);
            return true;
        }
        case VK_HOME: move(ctrl ? 0 : m.lines[static_cast<size_t>(line_of(hwnd, m, m.cursor))]); return true;
        case VK_END: move(ctrl ? m.text.size() : line_end(hwnd, m, line_of(hwnd, m, m.cursor))); return true;
        case VK_BACKSPACE:
            if (m.readonly) return true;
            if (m.sel_min() == m.sel_max()) {
                if (!m.cursor) return true;
                // Selects the character before the cursor so that clear() can remove it like any
                // other selection. save_undo records that selection too, so undo brings the
                // character back selected.
                m.anchor = m.cursor - 1;
            }
            clear(hwnd, m);
            return true;
        case VK_DELETE:
            if (shift) {
                // In read-only mode clear() refuses, which leaves this as a plain copy.
                if (copy(hwnd, m)) clear(hwnd, m);
                return true;
            }
            if (m.readonly) return true;
            if (m.sel_min() == m.sel_max()) {
                if (m.cursor >= m.text.size()) return true;
                m.anchor = m.cursor + 1;
            }
            clear(hwnd, m);
            return true;
        case VK_INSERT:
            if (ctrl) copy(hwnd, m);
            else if (shift) paste(hwnd, m);
            return true;
        case VK_NEWLINE:
        case VK_ENTER:
            if (m.readonly) return false;
            replace_selection(hwnd, m, "\n");
            return true;
        case VK_TAB:
            if ((style_of(hwnd) & MLS_IGNORETAB) || m.readonly || ctrl) return false;
            replace_selection(hwnd, m, "\t");
            return true;
        case VK_BACKTAB:
            return false;
        default: break;
        }
    }
    if (!(fs & KC_CHAR)) return false;
    if (ctrl && !alt) {
        // Setting bit 0x20 folds capitals to small letters, so 'C' (0x43) matches 'c' (0x63) when
        // Shift or Caps Lock is on.
        switch (ch | 0x20) {
        case 'c': copy(hwnd, m); return true;
        case 'x': if (!m.readonly && copy(hwnd, m)) clear(hwnd, m); return true;
        case 'v': paste(hwnd, m); return true;
        case 'z': if (!m.readonly) undo(hwnd, m); return true;
        case 'a': set_sel(hwnd, m, 0, m.text.size()); return true;
        default: return false;
        }
    }
    if (alt) return false;
    if (ch == '\t') {
        if ((style_of(hwnd) & MLS_IGNORETAB) || m.readonly) return false;
        replace_selection(hwnd, m, "\t");
        return true;
    }
    if (ch == '\r' || ch == '\n') {
        if (m.readonly) return false;
        replace_selection(hwnd, m, "\n");
        return true;
    }
    // Takes single-byte characters other than control codes and 0x7F; codes from 0x100 up are not
    // inserted.
    if (ch >= 0x20 && ch < 0x100 && ch != 0x7F) {
        if (m.readonly) return true;
        replace_selection(hwnd, m, std::string(1, static_cast<char>(ch)));
        return true;
    }
    return false;
}

// A search over [start, stop) of the text; npos when not found.
size_t find(const Mle& m, std::string_view what, size_t start, size_t stop, bool case_sensitive) {
    // start is compared with stop before the subtraction, which would wrap around for unsigned
    // values. The caller must keep stop within the text.
    if (what.empty() || start >= stop || stop - start < what.size()) return std::string::npos;
    auto eq = [&](char a, char b) {
        return case_sensitive ? a == b : std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    auto it = std::search(m.text.begin() + static_cast<long>(start), m.text.begin() + static_cast<long>(stop), what.begin(), what.end(), eq);
    if (it == m.text.begin() + static_cast<long>(stop)) return std::string::npos;
    return static_cast<size_t>(it - m.text.begin());
}

// A negative start means the cursor and a negative stop the end of the text; the search does not
// continue from the top. Results go back into the caller's structure: iptStart takes the position
// of the match, so the caller has to move it on to find the next one.
MRESULT search(HWND hwnd, Mle& m, ULONG flags, MLE_SEARCHDATA* sd) {
    if (!sd || !sd->pchFind || sd->cchFind <= 0) return FALSE;
    std::string_view what(sd->pchFind, static_cast<size_t>(sd->cchFind));
    size_t start = sd->iptStart < 0 ? m.cursor : static_cast<size_t>(sd->iptStart);
    size_t stop = sd->iptStop < 0 ? m.text.size() : std::min(m.text.size(), static_cast<size_t>(sd->iptStop));
    bool cs = flags & MLFSEARCH_CASESENSITIVE;
    if (flags & MLFSEARCH_CHANGEALL) {
        std::string repl = (sd->pchReplace && sd->cchReplace > 0) ? std::string(sd->pchReplace, static_cast<size_t>(sd->cchReplace)) : std::string();
        bool any = false;
        size_t at = start;
        for (;;) {
            size_t hit = find(m, what, at, stop, cs);
            if (hit == std::string::npos) break;
            // Saved once, before the first replacement, so a single undo takes back the whole
            // change.
            if (!any) save_undo(hwnd, m);
            any = true;
            m.text.replace(hit, what.size(), repl);
            // The end of the range moves with the change in length. The search resumes behind the
            // replacement, so changing "a" to "aa" does not match its own output and comes to an
            // end.
            stop = stop - what.size() + repl.size();
            at = hit + repl.size();
            sd->iptStart = static_cast<IPT>(hit);
            sd->cchFound = static_cast<USHORT>(repl.size());
        }
        if (any) {
            // The text may have become shorter than these positions, and edited() needs them
            // inside it. Calling edited() once after the loop gives the owner one MLN_CHANGE for
            // all replacements.
            m.anchor = std::min(m.anchor, m.text.size());
            m.cursor = std::min(m.cursor, m.text.size());
            edited(hwnd, m);
        }
        return any;
    }
    size_t hit = find(m, what, start, stop, cs);
    if (hit == std::string::npos) return FALSE;
    sd->iptStart = static_cast<IPT>(hit);
    sd->cchFound = static_cast<USHORT>(what.size());
    if (flags & MLFSEARCH_SELECTMATCH) set_sel(hwnd, m, hit, hit + what.size());
    return TRUE;
}

void paint(HWND hwnd, Mle& m) {
    look::Paint p(hwnd);
    HPS hps = p.hps();
    if (!hps || m.refresh_off) return;
    layout(hwnd, m);
    RECTL r = look::window_rect(hwnd);
    look::Colors c = look::colors_of(hwnd, look::kText, look::kWindow);
    bool enabled = WinIsWindowEnabled(hwnd);
    look::fill(hps, r, c.back);
    if (style_of(hwnd) & MLS_BORDER) {
        look::sunken(hps, r, 1);
        look::bevel(hps, look::inset(r, 1), look::kDark, look::kFace, 1);
    }
    RECTL a = text_area(hwnd, m);
    LONG lh = std::max<LONG>(1, m.line_height);
    size_t lo = m.sel_min(), hi = m.sel_max();
    LONG x0 = a.xLeft - (m.wrap ? 0 : m.x_offset);
    // The condition amounts to y > a.yBottom, so a last line that is only partly inside the area
    // is painted too.
    for (LONG line = m.top_line, y = a.yTop; line < static_cast<LONG>(m.lines.size()) && y - lh >= a.yBottom - lh + 1; ++line, y -= lh) {
        size_t s = m.lines[static_cast<size_t>(line)], e = line_end(hwnd, m, line);
        // y - lh is the bottom of the line; the baseline lies above it by the descender.
        LONG base = y - lh + m.descender;
        LONG x = x0;
        // Runs of the same emphasis, tabs expanded.
        size_t i = s;
        while (i < e) {
            bool sel = i >= lo && i < hi;
            size_t j = i;
            while (j < e && ((j >= lo && j < hi) == sel) && m.text[j] != '\t') ++j;
            // The run scan stops at a tab, so an empty run means that i is on one. It has no
            // glyph: only its width counts, filled when selected.
            if (j == i) {  // a tab
                LONG w = char_width(m, '\t');
                if (sel) look::fill(hps, look::rect(x, y - lh, x + w, y), c.hilite_back);
                x += w;
                ++i;
                continue;
            }
            LONG w = run_width(m, i, j);
            if (x + w > a.xLeft && x < a.xRight) {
                if (sel) look::fill(hps, look::rect(std::max(x, a.xLeft), y - lh, std::min(x + w, a.xRight), y), c.hilite_back);
                std::string_view run(m.text.data() + i, j - i);
                // Cut what lies left of the area so that nothing is drawn over the border.
                size_t skip = 0;
                LONG xs = x;
                while (skip < run.size() && xs < a.xLeft) xs += char_width(m, run[skip++]);
                look::text_at(hps, xs, base, run.substr(skip), sel ? c.hilite_fore : (enabled ? c.fore : c.disabled_fore), a.xRight);
            }
            x += w;
            i = j;
        }
        // A selected line end gets a mark 4 pixels wide, which makes selected empty lines visible
        // as well.
        if (lo != hi && hi > e && lo <= e && e < m.text.size() && m.text[e] == '\n')
            look::fill(hps, look::rect(x, y - lh, std::min(x + 4, a.xRight), y), c.hilite_back);
        // The cursor is a bar painted along with the text, so moving it or changing the focus
        // needs a repaint.
        if (m.focus && line == line_of(hwnd, m, m.cursor)) {
            LONG xc = x0 + run_width(m, s, m.cursor);
            if (xc >= a.xLeft && xc < a.xRight) look::fill(hps, look::rect(xc, y - lh, xc + 1, y), c.fore);
        }
    }
}

// Inserts a block from the caller's buffer at *pipt, or at the cursor when that is null or
// negative, and does not make it an undo step. The result is the number of bytes used, or the
// characters inserted when the limit cut the text.
void import(HWND hwnd, Mle& m, MPARAM mp1, MPARAM mp2, MRESULT* result) {
    auto* pipt = static_cast<IPT*>(PVOIDFROMMP(mp1));
    ULONG cb = LONGFROMMP(mp2);
    *result = 0;
    if (!m.io_buffer || cb == 0) return;
    cb = std::min(cb, m.io_size);
    std::string s = from_format(m, std::string_view(m.io_buffer, cb));
    size_t at = (!pipt || *pipt < 0) ? m.cursor : std::min(static_cast<size_t>(*pipt), m.text.size());
    // Importing is loading, not typing: a cursor at the import point stays before the text,
    // so a field filled from the start still opens at its start.
    bool cursor_stays = m.cursor == at, anchor_stays = m.anchor == at;
    size_t n = replace(hwnd, m, at, at, s, false);
    if (cursor_stays || anchor_stays) {
        if (cursor_stays) m.cursor = at;
        if (anchor_stays) m.anchor = at;
        set_sel(hwnd, m, m.anchor, m.cursor);
    }
    // Points behind the inserted text, so the next block can follow with the same variable.
    // Importing "ab\r\n" at 0 inserts 3 characters: *pipt becomes 3 while the result is 4.
    if (pipt) *pipt = static_cast<IPT>(at + n);
    *result = n == s.size() ? cb : n;
}

// Copies text from *pipt into the caller's buffer, moves *pipt to the first character not yet
// written and lowers *pcb by the bytes used, so a caller can fetch a long text piece by piece. No
// terminating zero is added.
void export_text(Mle& m, MPARAM mp1, MPARAM mp2, MRESULT* result) {
    auto* pipt = static_cast<IPT*>(PVOIDFROMMP(mp1));
    auto* pcb = static_cast<ULONG*>(PVOIDFROMMP(mp2));
    *result = 0;
    if (!m.io_buffer || !pipt || !pcb || *pipt < 0) return;
    size_t at = std::min(static_cast<size_t>(*pipt), m.text.size());
    ULONG room = std::min(*pcb, m.io_size);
    ULONG written = 0;
    while (at < m.text.size()) {
        char c = m.text[at];
        ULONG need = (c == '\n' && m.format != MLFIE_NOTRANS) ? 2 : 1;
        // A CR LF pair is not split: with room for 3, "ab\n" writes just "ab" and the next call
        // starts at the line end.
        if (written + need > room) break;
        if (need == 2) m.io_buffer[written++] = '\r';
        m.io_buffer[written++] = c;
        ++at;
    }
    *pipt = static_cast<IPT>(at);
    *pcb -= written;
    *result = written;
}

// The text is stored directly rather than through edited(), so a new control counts as unchanged
// and sends no MLN_CHANGE. The scroll bars start with no size and on_size places them; this window
// owns them and so receives their scroll messages.
void on_create(HWND hwnd, Mle& m, MPARAM mp2) {
    ULONG style = creation_style(mp2);
    m.text = creation_text(mp2);
    m.wrap = style & MLS_WORDWRAP;
    m.readonly = style & MLS_READONLY;
    if (style & MLS_VSCROLL)
        m.vscroll = WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_VERT, 0, 0, 0, 0, hwnd, HWND_TOP, kVScrollId, nullptr, nullptr);
    if (style & MLS_HSCROLL)
        m.hscroll = WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_HORZ, 0, 0, 0, 0, hwnd, HWND_TOP, kHScrollId, nullptr, nullptr);
}

void on_size(HWND hwnd, Mle& m) {
    RECTL r = look::window_rect(hwnd);
    if (style_of(hwnd) & MLS_BORDER) r = look::inset(r, 2);
    LONG sx = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL), sy = WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
    // When both bars exist, each stops short of the corner where they would overlap.
    if (m.vscroll) WinSetWindowPos(m.vscroll, 0, r.xRight - sx, r.yBottom + (m.hscroll ? sy : 0), sx, r.yTop - r.yBottom - (m.hscroll ? sy : 0), SWP_MOVE | SWP_SIZE);
    if (m.hscroll) WinSetWindowPos(m.hscroll, 0, r.xLeft, r.yBottom, r.xRight - r.xLeft - (m.vscroll ? sx : 0), sy, SWP_MOVE | SWP_SIZE);
    // The wrap width depends on the window's size, so the line breaks have to be found again.
    m.dirty = true;
    update_scrollbars(hwnd, m);
}

void on_button1down(HWND hwnd, Mle& m, MPARAM mp1, MPARAM mp2) {
    WinSetFocus(HWND_DESKTOP, hwnd);
    // Taken before set_sel, which may scroll and so change what lies under the pointer.
    size_t at = point_at(hwnd, m, mouse_point(mp1));
    bool extend = (SHORT2FROMMP(mp2) & KC_SHIFT) != 0;
    set_sel(hwnd, m, extend ? m.anchor : at, at);
    m.preferred_x = -1;
    // With the capture set, a drag keeps selecting when the pointer leaves the window, and the
    // button release still arrives here.
    WinSetCapture(HWND_DESKTOP, hwnd);
    m.tracking = true;
}

bool end_tracking(HWND hwnd, Mle& m) {
    if (!m.tracking) return false;
    m.tracking = false;
    // Gives the capture up only if this window still holds it, so that another window's capture is
    // not ended.
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
    return true;
}

// Spreads from the clicked position in both directions. A click just behind a word still takes
// that word; one among separators selects nothing.
void select_word(HWND hwnd, Mle& m, MPARAM mp1) {
    size_t at = point_at(hwnd, m, mouse_point(mp1)), lo = at, hi = at;
    while (lo > 0 && is_word(m.text[lo - 1])) --lo;
    while (hi < m.text.size() && is_word(m.text[hi])) ++hi;
    set_sel(hwnd, m, lo, hi);
}

void on_vscroll(HWND hwnd, Mle& m, MPARAM mp2) {
    LONG vis = visible_lines(hwnd, m);
    switch (SHORT2FROMMP(mp2)) {
    case SB_LINEUP: set_top(hwnd, m, m.top_line - 1); break;
    case SB_LINEDOWN: set_top(hwnd, m, m.top_line + 1); break;
    case SB_PAGEUP: set_top(hwnd, m, m.top_line - vis); break;
    case SB_PAGEDOWN: set_top(hwnd, m, m.top_line + vis); break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION: set_top(hwnd, m, static_cast<SHORT>(SHORT1FROMMP(mp2))); break;
    default: break;
    }
}

void on_hscroll(HWND hwnd, Mle& m, MPARAM mp2) {
    LONG step = 16;
    switch (SHORT2FROMMP(mp2)) {
    case SB_LINELEFT: m.x_offset = std::max<LONG>(0, m.x_offset - step); break;
    case SB_LINERIGHT: m.x_offset += step; break;
    case SB_PAGELEFT: m.x_offset = std::max<LONG>(0, m.x_offset - 8 * step); break;
    case SB_PAGERIGHT: m.x_offset += 8 * step; break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION: m.x_offset = static_cast<SHORT>(SHORT1FROMMP(mp2)); break;
    // Codes that do not scroll, such as the end of a scroll, leave without a repaint.
    default: return;
    }
    update_scrollbars(hwnd, m);
    redraw(hwnd, m);
}

void on_setfocus(HWND hwnd, Mle& m, MPARAM mp2) {
    m.focus = SHORT1FROMMP(mp2) != 0;
    redraw(hwnd, m);
    notify_owner(hwnd, m.focus ? MLN_SETFOCUS : MLN_KILLFOCUS, MPFROMHWND(hwnd));
}

// TRUE, changing nothing, when the text is already longer than the new limit.
bool set_text_limit(Mle& m, LONG limit) {
    if (limit >= 0 && static_cast<size_t>(limit) < m.text.size()) return true;
    // Negative limits are all stored as -1, which is also what MLM_QUERYTEXTLIMIT then returns.
    m.limit = limit < 0 ? -1 : limit;
    return false;
}

void set_wrap(HWND hwnd, Mle& m, bool wrap) {
    m.wrap = wrap;
    m.dirty = true;
    // Wrapped text is painted without the offset, so it must not keep an old value that would
    // return when wrap is switched off.
    m.x_offset = 0;
    update_scrollbars(hwnd, m);
    redraw(hwnd, m);
}

// Sets a flag and gives its earlier value.
bool swap_flag(bool& flag, MPARAM mp1) {
    bool was = flag;
    flag = LONGFROMMP(mp1) != 0;
    return was;
}

// A negative line means the cursor's; -1 for a line past the last.
MRESULT char_from_line(HWND hwnd, Mle& m, LONG line) {
    if (line < 0) line = line_of(hwnd, m, m.cursor);
    // line_count also brings the layout up to date, which must happen before m.lines is indexed.
    if (line >= line_count(hwnd, m)) return mr_long(-1);
    return static_cast<MRESULT>(m.lines[static_cast<size_t>(line)]);
}

// A negative insertion point means the cursor's.
MRESULT line_from_char(HWND hwnd, Mle& m, LONG ipt) {
    if (ipt < 0) ipt = static_cast<LONG>(m.cursor);
    if (static_cast<size_t>(ipt) > m.text.size()) return mr_long(-1);
    return static_cast<MRESULT>(line_of(hwnd, m, static_cast<size_t>(ipt)));
}

// Measures from one line's start to the next, so unlike line_end it counts the '\n': in "ab\ncd"
// the first line has length 3 and the second 2.
MRESULT line_length(HWND hwnd, Mle& m, LONG ipt) {
    if (ipt < 0) ipt = static_cast<LONG>(m.cursor);
    if (static_cast<size_t>(ipt) > m.text.size()) return 0;
    LONG line = line_of(hwnd, m, static_cast<size_t>(ipt));
    size_t next = static_cast<size_t>(line) + 1 < m.lines.size() ? m.lines[static_cast<size_t>(line) + 1] : m.text.size();
    return static_cast<MRESULT>(next - m.lines[static_cast<size_t>(line)]);
}

// The part of the text that mp1 (start) and mp2 (count) name, clamped to the text.
std::pair<size_t, size_t> text_range(const Mle& m, MPARAM mp1, MPARAM mp2) {
    size_t from = std::min<size_t>(LONGFROMMP(mp1), m.text.size());
    // The count is limited to what follows the start. A count of -1 becomes a very large unsigned
    // value and so reaches to the end of the text.
    size_t n = std::min<size_t>(LONGFROMMP(mp2), m.text.size() - from);
    return {from, n};
}

// The length in the current format, where "ab\n" counts 4 with CR LF line ends;
// MLM_QUERYTEXTLENGTH would count 3.
MRESULT format_text_length(const Mle& m, MPARAM mp1, MPARAM mp2) {
    auto [from, n] = text_range(m, mp1, mp2);
    return static_cast<MRESULT>(to_format(m, std::string_view(m.text).substr(from, n)).size());
}

bool set_format(Mle& m, ULONG f) {
    if (f > MLFIE_WINFMT) return false;
    m.format = f;
    return true;
}

// Saves the undo copy itself, after the test for an empty range, so that deleting nothing keeps
// the earlier one. The selection need not lie in the range; replace() shifts it as required.
MRESULT delete_text(HWND hwnd, Mle& m, MPARAM mp1, MPARAM mp2) {
    auto [from, n] = text_range(m, mp1, mp2);
    if (n == 0) return 0;
    save_undo(hwnd, m);
    replace(hwnd, m, from, from + n, std::string(), false);
    return n;
}

// Line ends come in as CR LF or LF and are kept as LF.
MRESULT insert_text(HWND hwnd, Mle& m, const char* s) {
    if (!s) return 0;
    std::string lf;
    for (const char* q = s; *q; ++q)
        if (!(*q == '\r' && q[1] == '\n')) lf += *q;
    size_t before = m.text.size();
    replace_selection(hwnd, m, lf);
    return m.text.size() + (m.sel_max() - m.sel_min()) - before;
}

// A negative end keeps that end where it is.
void set_selection(HWND hwnd, Mle& m, LONG a, LONG c) {
    set_sel(hwnd, m, a < 0 ? m.anchor : static_cast<size_t>(a), c < 0 ? m.cursor : static_cast<size_t>(c));
    m.preferred_x = -1;
}

MRESULT query_sel(const Mle& m, ULONG what) {
    switch (what) {
    case MLFQS_MINSEL: return m.sel_min();
    case MLFQS_MAXSEL: return m.sel_max();
    case MLFQS_ANCHORSEL: return m.anchor;
    case MLFQS_CURSORSEL: return m.cursor;
    // Each end is cut to 16 bits here, so positions above 65535 have to be asked for one at a
    // time.
    default: return MRFROM2SHORT(static_cast<USHORT>(m.sel_min()), static_cast<USHORT>(m.sel_max()));
    }
}

// The buffer needs room for the returned length plus the terminating zero, counting the CR added
// for each line end. A null buffer just asks for the length.
MRESULT query_sel_text(const Mle& m, char* buf) {
    std::string s = to_format(m, std::string_view(m.text).substr(m.sel_min(), m.sel_max() - m.sel_min()));
    if (buf) {
        std::memcpy(buf, s.data(), s.size());
        buf[s.size()] = '\0';
    }
    return s.size();
}

// Only the call that brings the count to zero catches up on the skipped updates; surplus calls are
// ignored.
void enable_refresh(HWND hwnd, Mle& m) {
    if (m.refresh_off > 0 && --m.refresh_off == 0) {
        update_scrollbars(hwnd, m);
        show_cursor(hwnd, m);
        WinInvalidateRect(hwnd, nullptr, TRUE);
    }
}

// A new text starts at its top with the cursor at its start and nothing to undo.
MRESULT window_params(HWND hwnd, Mle& m, ULONG msg, MPARAM mp1) {
    // The query and the set message share one helper, which works on a copy; `changed` tells
    // whether the copy has to be taken over.
    std::string text = m.text;
    bool changed = false;
    MRESULT r = 0;
    window_text_params(msg, mp1, text, &changed, &r);
    if (changed) {
        m.text = text;
        m.anchor = m.cursor = 0;
        m.top_line = 0;
        m.can_undo = false;
        edited(hwnd, m);
    }
    return r;
}

MRESULT mle_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Mle* m = g_mles.get(hwnd);
    // Messages can arrive before WM_CREATE has made the state or after WM_DESTROY has released it;
    // they get default handling.
    if (!m && msg != WM_CREATE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE:
        on_create(hwnd, *g_mles.create(hwnd), mp2);
        return 0;
    case WM_DESTROY:
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
        g_mles.release(hwnd);
        return 0;
    case WM_SIZE:
        on_size(hwnd, *m);
        break;
    case WM_PAINT:
        paint(hwnd, *m);
        return 0;
    case WM_BUTTON1DOWN:
        on_button1down(hwnd, *m, mp1, mp2);
        return TRUE;
    case WM_MOUSEMOVE:
        if (m->tracking) {
            // The anchor stays where the button went down, so a drag only moves the cursor end.
            set_sel(hwnd, *m, m->anchor, point_at(hwnd, *m, mouse_point(mp1)));
            return TRUE;
        }
        break;
    case WM_BUTTON1UP:
        if (end_tracking(hwnd, *m)) return TRUE;
        break;
    case WM_BUTTON1DBLCLK:
        select_word(hwnd, *m, mp1);
        return TRUE;
    case WM_VSCROLL:
        on_vscroll(hwnd, *m, mp2);
        return 0;
    case WM_HSCROLL:
        on_hscroll(hwnd, *m, mp2);
        return 0;
    case WM_CHAR:
        if (key(hwnd, *m, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2))) return TRUE;
        break;
    case WM_SETFOCUS:
        on_setfocus(hwnd, *m, mp2);
        break;
    case WM_PRESPARAMCHANGED:
        // A new font changes the character widths and with them the line breaks, so both are
        // worked out again.
        m->widths_known = false;
        m->dirty = true;
        redraw(hwnd, *m);
        break;
    case WM_ENABLE: redraw(hwnd, *m); break;
    case MLM_SETTEXTLIMIT: return set_text_limit(*m, static_cast<LONG>(LONGFROMMP(mp1)));
    case MLM_QUERYTEXTLIMIT: return mr_long(m->limit);
    case MLM_SETWRAP:
        set_wrap(hwnd, *m, LONGFROMMP(mp1) != 0);
        return TRUE;
    case MLM_QUERYWRAP: return m->wrap;
    case MLM_SETREADONLY: return swap_flag(m->readonly, mp1);
    case MLM_QUERYREADONLY: return m->readonly;
    case MLM_QUERYCHANGED: return m->changed;
    case MLM_SETCHANGED: return swap_flag(m->changed, mp1);
    case MLM_QUERYLINECOUNT: return static_cast<MRESULT>(line_count(hwnd, *m));
    case MLM_CHARFROMLINE: return char_from_line(hwnd, *m, static_cast<LONG>(LONGFROMMP(mp1)));
    case MLM_LINEFROMCHAR: return line_from_char(hwnd, *m, static_cast<LONG>(LONGFROMMP(mp1)));
    case MLM_QUERYLINELENGTH: return line_length(hwnd, *m, static_cast<LONG>(LONGFROMMP(mp1)));
    case MLM_QUERYTEXTLENGTH: return static_cast<MRESULT>(m->text.size());
    case MLM_QUERYFORMATTEXTLENGTH: return format_text_length(*m, mp1, mp2);
    case MLM_FORMAT: return set_format(*m, LONGFROMMP(mp1));
    case MLM_SETIMPORTEXPORT:
        m->io_buffer = static_cast<char*>(PVOIDFROMMP(mp1));
        m->io_size = LONGFROMMP(mp2);
        return m->io_buffer != nullptr;
    case MLM_IMPORT: {
        MRESULT r = 0;
        import(hwnd, *m, mp1, mp2, &r);
        return r;
    }
    case MLM_EXPORT: {
        MRESULT r = 0;
        export_text(*m, mp1, mp2, &r);
        return r;
    }
    case MLM_DELETE: return delete_text(hwnd, *m, mp1, mp2);
    case MLM_INSERT: return insert_text(hwnd, *m, static_cast<const char*>(PVOIDFROMMP(mp1)));
    case MLM_SETSEL:
        set_selection(hwnd, *m, static_cast<LONG>(LONGFROMMP(mp1)), static_cast<LONG>(LONGFROMMP(mp2)));
        return TRUE;
    case MLM_QUERYSEL: return query_sel(*m, LONGFROMMP(mp1));
    case MLM_QUERYSELTEXT: return query_sel_text(*m, static_cast<char*>(PVOIDFROMMP(mp1)));
    case MLM_QUERYUNDO: return m->can_undo ? MRFROM2SHORT(1, 1) : 0;
    case MLM_UNDO: return undo(hwnd, *m);
    case MLM_RESETUNDO: m->can_undo = false; return TRUE;
    // The text may have lost lines since top_line was set, so the index is held to the last line.
    case MLM_QUERYFIRSTCHAR: layout(hwnd, *m); return m->lines[static_cast<size_t>(std::min<LONG>(m->top_line, static_cast<LONG>(m->lines.size()) - 1))];
    case MLM_SETFIRSTCHAR:
        set_top(hwnd, *m, line_of(hwnd, *m, std::min<size_t>(LONGFROMMP(mp1), m->text.size())));
        return TRUE;
    case MLM_CUT: return copy(hwnd, *m) && clear(hwnd, *m);
    case MLM_COPY: return copy(hwnd, *m);
    case MLM_PASTE: return paste(hwnd, *m);
    case MLM_CLEAR: return clear(hwnd, *m);
    case MLM_SEARCH: return search(hwnd, *m, LONGFROMMP(mp1), static_cast<MLE_SEARCHDATA*>(PVOIDFROMMP(mp2)));
    case MLM_DISABLEREFRESH:
        ++m->refresh_off;
        return TRUE;
    case MLM_ENABLEREFRESH:
        enable_refresh(hwnd, *m);
        return TRUE;
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS: return window_params(hwnd, *m, msg, mp1);
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// CS_SIZEREDRAW repaints the whole window after a change of size, which is why on_size does not
// ask for it.
void register_mle(HAB hab) { WinRegisterClass(hab, WC_MLE, mle_proc, CS_PUBLIC | CS_SIZEREDRAW, 4); }

}  // namespace ctl
