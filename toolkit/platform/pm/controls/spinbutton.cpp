// WC_SPINBUTTON "#32": an entry field child with up and down arrows beside it, spinning a
// number between limits (or through an array of texts). Arrows, the Up and Down keys and
// typing all reach the owner as SPBN_* notifications.
#include "toolkit/platform/pm/controls/classes.h"
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/pm/controls/look.h"
#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_map>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

namespace ctl {
namespace {

// The number, or the index into the texts, is kept beside an entry field child, and the two are
// held in step. show_value() writes the value into the entry, and parse_entry() reads typed text
// back when the entry changes, before a spin and on a query. Arrow presses, repeat ticks, keys and
// the spin messages all end in spin(), which wraps the value, shows it and notifies the owner.
// Setting limits switches to numbers and setting a filled array switches to texts.
constexpr ULONG kRepeatTimer = 0x7F02;
constexpr USHORT kEntryId = 1;

// value is a number between lower and upper, or an index into array when that is filled. low() and
// high() hide the difference and should be used where both modes apply.
struct Spin {
    HWND entry = 0;
    LONG upper = 100, lower = 0, value = 0;
    std::vector<std::string> array;   // array mode when not empty
    int spinning = 0;                 // +1 up, -1 down while an arrow is held
    // Set while show_value() writes the entry, so the resulting EN_CHANGE is not taken for typing.
    bool setting_text = false;
};
Instances<Spin> g_spins;

// The entry field of a SPBS_NUMERICONLY spin button takes digits and a leading minus only.
std::mutex g_entry_mutex;
// Holds the window procedure each entry had before it was subclassed. The mutex guards it, and the
// entry's WM_DESTROY removes the element.
std::unordered_map<HWND, PFNWP> g_entry_procs;

// The lock covers only the lookup. Calling the earlier procedure under it could deadlock, as that
// call may lead back here and std::mutex is not recursive. The pointer is copied out before the
// element is erased, so WM_DESTROY still reaches that procedure.
MRESULT numeric_entry_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PFNWP next = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_entry_mutex);
        auto it = g_entry_procs.find(hwnd);
        if (it != g_entry_procs.end()) next = it->second;
        if (msg == WM_DESTROY) g_entry_procs.erase(hwnd);
    }
    if (msg == WM_CHAR) {
        USHORT fs = SHORT1FROMMP(mp1), ch = SHORT1FROMMP(mp2);
        // Control characters such as Backspace, virtual keys and Ctrl or Alt combinations are not
        // plain, so editing and shortcuts pass through.
        bool plain = (fs & KC_CHAR) && !(fs & (KC_CTRL | KC_ALT)) && !(fs & KC_VIRTUALKEY) && ch >= 0x20;
        if (plain && !std::isdigit(ch) && ch != '-') {
            // The release of a refused key is swallowed too, but only the press sounds the alarm.
            if (!(fs & KC_KEYUP)) WinAlarm(HWND_DESKTOP, 0);
            return TRUE;
        }
    }
    return next ? next(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

LONG arrows_width() { return WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL); }

std::string value_text(const Spin& s) {
    // The clamp keeps the subscript valid whatever the value is.
    if (!s.array.empty()) return s.array[static_cast<size_t>(std::clamp<LONG>(s.value, 0, static_cast<LONG>(s.array.size()) - 1))];
    return std::to_string(s.value);
}

void show_value(Spin& s) {
    s.setting_text = true;
    WinSetWindowText(s.entry, value_text(s).c_str());
    s.setting_text = false;
}

// An array of 5 texts gives the limits 0 and 4; the stored number limits are left alone meanwhile.
LONG low(const Spin& s) { return s.array.empty() ? s.lower : 0; }
LONG high(const Spin& s) { return s.array.empty() ? s.upper : static_cast<LONG>(s.array.size()) - 1; }

// The entry's text as a value; false when it is not one within the limits.
bool parse_entry(const Spin& s, LONG* out) {
    char text[256] = {};
    WinQueryWindowText(s.entry, sizeof text, text);
    if (!s.array.empty()) {
        // The match is exact, including case, and the first one counts, so of two equal texts the
        // lower index is returned.
        for (size_t i = 0; i < s.array.size(); ++i)
            if (s.array[i] == text) return *out = static_cast<LONG>(i), true;
        return false;
    }
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // Refuses empty text and anything after the number, such as "12x".
    if (end == text || *end != '\0') return false;
    // The limits are checked before the conversion to LONG, so a number too large for it is not
    // cut down to one that fits.
    if (v < s.lower || v > s.upper) return false;
    *out = static_cast<LONG>(v);
    return true;
}

void spin(HWND hwnd, Spin& s, LONG steps) {
    LONG cur = s.value;
    LONG typed;
    // Text typed into the entry takes precedence over the stored value, provided it is valid.
    if (parse_entry(s, &typed)) cur = typed;
    LONG lo = low(s), hi = high(s);
    if (hi < lo) return;
    // With limits 0 to 100 the span is 101: 100 up one gives 101 % 101 = 0, and 95 up ten gives 4.
    // From 0 down one, -1 % 101 is -1 in C++, which is why the span is added before the second
    // remainder, giving 100.
    LONG span = hi - lo + 1;
    // Past an end the value wraps round to the other.
    LONG next = lo + (((cur - lo + steps) % span) + span) % span;
    s.value = next;
    show_value(s);
    // Sent after the value and the text are updated, so an owner that queries from its handler
    // gets the new value. Spins requested by message are notified too.
    notify_owner(hwnd, steps > 0 ? SPBN_UPARROW : SPBN_DOWNARROW, MPFROMLONG(static_cast<ULONG>(s.value)));
}

void paint(HWND hwnd, Spin& s) {
    look::Paint p(hwnd);
    HPS hps = p.hps();
    if (!hps) return;
    RECTL r = look::window_rect(hwnd);
    LONG w = arrows_width();
    LONG mid = (r.yTop + r.yBottom) / 2;
    RECTL up = look::rect(r.xRight - w, mid, r.xRight, r.yTop), down = look::rect(r.xRight - w, r.yBottom, r.xRight, mid);
    bool enabled = WinIsWindowEnabled(hwnd);
    // The sign of spinning decides which arrow is drawn sunken. The rest of the window is left to
    // the entry field.
    for (auto [b, dir, pressed] : {std::tuple{up, look::Arrow::Up, s.spinning > 0}, std::tuple{down, look::Arrow::Down, s.spinning < 0}}) {
        look::fill(hps, b, look::kFace);
        if (pressed) look::sunken(hps, b, 1); else look::raised(hps, b, 1);
        look::arrow(hps, b, dir, enabled ? look::kDark : look::kShadow);
    }
}

MRESULT spin_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Spin* s = g_spins.get(hwnd);
    if (!s && msg != WM_CREATE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE: {
        s = g_spins.create(hwnd);
        ULONG style = creation_style(mp2);
        ULONG es = WS_VISIBLE | ES_MARGIN | ES_AUTOSCROLL;
        if (style & SPBS_READONLY) es |= ES_READONLY;
        // SPBS_JUSTCENTER combines the bits of the left and right styles, so it has to be matched
        // whole and before the test for right.
        if ((style & SPBS_JUSTCENTER) == SPBS_JUSTCENTER) es |= ES_CENTER;
        else if (style & SPBS_JUSTRIGHT) es |= ES_RIGHT;
        // Created without a size, which WM_SIZE supplies. This window is also its owner, so its
        // notifications arrive here as WM_CONTROL.
        s->entry = WinCreateWindow(hwnd, WC_ENTRYFIELD, "", es, 0, 0, 0, 0, hwnd, HWND_TOP, kEntryId, nullptr, nullptr);
        if ((style & SPBS_NUMERICONLY) && s->entry) {
            // The lock spans both subclassing and storing, so a lookup on another thread cannot
            // come between them and miss the earlier procedure.
            std::lock_guard<std::mutex> lock(g_entry_mutex);
            g_entry_procs[s->entry] = WinSubclassWindow(s->entry, numeric_entry_proc);
        }
        show_value(*s);
        return 0;
    }
    case WM_DESTROY:
        WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer);
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
        g_spins.release(hwnd);
        return 0;
    case WM_SIZE: {
        RECTL r = look::window_rect(hwnd);
        // The entry gets what the arrows leave: 104 of 120 when they take 16. The lower bound of 0
        // covers a window narrower than the arrows.
        WinSetWindowPos(s->entry, 0, 0, 0, std::max<LONG>(0, r.xRight - arrows_width()), r.yTop, SWP_MOVE | SWP_SIZE);
        break;
    }
    case WM_PAINT:
        paint(hwnd, *s);
        return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
        if (!WinIsWindowEnabled(hwnd)) return TRUE;
        // The focus goes to the entry, so the user can type straight after clicking an arrow.
        WinSetFocus(HWND_DESKTOP, s->entry);
        POINTL p = mouse_point(mp1);
        RECTL r = look::window_rect(hwnd);
        if (p.x < r.xRight - arrows_width()) return TRUE;
        // The y axis points up, so the upper half counts up.
        s->spinning = p.y >= (r.yTop + r.yBottom) / 2 ? 1 : -1;
        spin(hwnd, *s, s->spinning);
        WinSetCapture(HWND_DESKTOP, hwnd);
        // The first step has been made already; the repeat waits 400 milliseconds, then runs at
        // the shorter interval set in WM_TIMER.
        WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer, 400);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case WM_TIMER:
        if (LONGFROMMP(mp1) == kRepeatTimer) {
            // A tick that was already queued when the button was released finds spinning at 0 and
            // does nothing.
            if (s->spinning) {
                WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer, (style_of(hwnd) & SPBS_FASTSPIN) ? 40 : 90);
                spin(hwnd, *s, s->spinning);
            }
            return 0;
        }
        break;
    case WM_BUTTON1UP:
        if (s->spinning) {
            s->spinning = 0;
            WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer);
            if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            notify_owner(hwnd, SPBN_ENDSPIN, MPFROMHWND(hwnd));
            return TRUE;
        }
        break;
    case WM_CHAR: {
        // The entry field leaves Up, Down and the page keys to us.
        USHORT fs = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
        if (!(fs & KC_VIRTUALKEY)) break;
        // Page keys take ten steps at once and wrap like single ones.
        LONG step = vk == VK_UP ? 1 : vk == VK_DOWN ? -1 : vk == VK_PAGEUP ? 10 : vk == VK_PAGEDOWN ? -10 : 0;
        if (!step) break;
        // Holding a key spins on each repeated press; its release ends the spin for the owner, as
        // releasing an arrow does.
        if (fs & KC_KEYUP) notify_owner(hwnd, SPBN_ENDSPIN, MPFROMHWND(hwnd));
        else spin(hwnd, *s, step);
        return TRUE;
    }
    case WM_CONTROL:
        if (HWNDFROMMP(mp2) == s->entry) {
            switch (SHORT2FROMMP(mp1)) {
            case EN_CHANGE: {
                if (!s->setting_text) {
                    LONG v;
                    // Text that is incomplete or out of range leaves the last good value in place.
                    // The owner is told of the change in either case, and also when the control
                    // itself set the text.
                    if (parse_entry(*s, &v)) s->value = v;
                }
                notify_owner(hwnd, SPBN_CHANGE, MPFROMHWND(hwnd));
                break;
            }
            case EN_SETFOCUS: notify_owner(hwnd, SPBN_SETFOCUS, MPFROMHWND(hwnd)); break;
            case EN_KILLFOCUS: notify_owner(hwnd, SPBN_KILLFOCUS, MPFROMHWND(hwnd)); break;
            default: break;
            }
            return 0;
        }
        break;
    case WM_SETFOCUS:
        if (SHORT1FROMMP(mp2)) WinSetFocus(HWND_DESKTOP, s->entry);
        break;
    case WM_ENABLE:
        WinEnableWindow(s->entry, SHORT1FROMMP(mp1));
        WinInvalidateRect(hwnd, nullptr, FALSE);
        break;
    case SPBM_SETLIMITS: {
        LONG upper = static_cast<LONG>(LONGFROMMP(mp1)), lower = static_cast<LONG>(LONGFROMMP(mp2));
        if (upper < lower) return FALSE;
        // Clearing the array returns to number mode, and must come before show_value(), which
        // would otherwise show a text.
        s->array.clear();
        s->upper = upper;
        s->lower = lower;
        // A value of 150 becomes 100 under limits of 0 to 100.
        s->value = std::clamp(s->value, lower, upper);
        show_value(*s);
        return TRUE;
    }
    case SPBM_OVERRIDESETLIMITS:
        return WinSendMsg(hwnd, SPBM_SETLIMITS, mp1, mp2);
    case SPBM_QUERYLIMITS:
        if (auto* up = static_cast<LONG*>(PVOIDFROMMP(mp1))) *up = high(*s);
        if (auto* lo = static_cast<LONG*>(PVOIDFROMMP(mp2))) *lo = low(*s);
        return TRUE;
    case SPBM_SETCURRENTVALUE: {
        LONG v = static_cast<LONG>(LONGFROMMP(mp1));
        if (v < low(*s) || v > high(*s)) return FALSE;
        s->value = v;
        show_value(*s);
        return TRUE;
    }
    case SPBM_QUERYVALUE: {
        USHORT size = SHORT1FROMMP(mp2), how = SHORT2FROMMP(mp2);
        LONG typed = s->value;
        // The result describes the entry's text as it was found. With SPBQ_ALWAYSUPDATE invalid
        // text is replaced by the last good value, yet the call still returns FALSE.
        bool valid = parse_entry(*s, &typed);
        if (how != SPBQ_DONOTUPDATE) {
            if (valid) s->value = typed;
            else if (how == SPBQ_ALWAYSUPDATE) show_value(*s);
        }
        // A size of 0 means the caller passed a LONG to receive the value; otherwise it is a text
        // buffer of that many bytes.
        if (size == 0) {
            if (auto* out = static_cast<LONG*>(PVOIDFROMMP(mp1))) *out = s->value;
        } else if (auto* buf = static_cast<char*>(PVOIDFROMMP(mp1))) {
            std::string t = value_text(*s);
            // One byte is kept for the terminator, so "12345" in a buffer of 4 becomes "123". The
            // size is at least 1 here, so the subtraction cannot wrap.
            size_t n = std::min<size_t>(t.size(), size - 1u);
            std::memcpy(buf, t.data(), n);
            buf[n] = '\0';
        }
        return valid;
    }
    // A count of 0 or less still spins one step.
    case SPBM_SPINUP: spin(hwnd, *s, std::max<LONG>(1, static_cast<LONG>(LONGFROMMP(mp1)))); return TRUE;
    case SPBM_SPINDOWN: spin(hwnd, *s, -std::max<LONG>(1, static_cast<LONG>(LONGFROMMP(mp1)))); return TRUE;
    case SPBM_SETTEXTLIMIT: return WinSendMsg(s->entry, EM_SETTEXTLIMIT, mp1, 0);
    case SPBM_SETARRAY: {
        auto** items = static_cast<const char**>(PVOIDFROMMP(mp1));
        ULONG n = LONGFROMMP(mp2);
        if (!items && n) return FALSE;
        s->array.clear();
        // The texts are copied, so the caller may free its own afterwards. A null item becomes an
        // empty text, and a count of 0 leaves the array empty, which means number mode.
        for (ULONG i = 0; i < n; ++i) s->array.emplace_back(items[i] ? items[i] : "");
        s->value = 0;
        show_value(*s);
        return TRUE;
    }
    case SPBM_SETMASTER: return TRUE;
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
        // The control's window text is the entry's text, so both setting and querying it are
        // passed on.
        return WinSendMsg(s->entry, msg, mp1, mp2);
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// CS_CLIPCHILDREN keeps this window's painting off the entry field, and CS_SIZEREDRAW redraws the
// arrows, which sit at the right edge.
void register_spinbutton(HAB hab) { WinRegisterClass(hab, WC_SPINBUTTON, spin_proc, CS_PUBLIC | CS_SIZEREDRAW | CS_CLIPCHILDREN, 4); }

}  // namespace ctl
