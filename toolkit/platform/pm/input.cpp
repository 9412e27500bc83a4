// Real input turned into PM messages: mouse to the capture or the window under the pointer,
// keys to the focus window; the pointer position and the key states.
#include <cstdlib>

#include "toolkit/platform/pm/input.h"
#include "toolkit/platform/pm/wm.h"

namespace pm {
HWND window_at_locked(POINTL p);
}

using namespace pm;

namespace {

// The virtual key pressed last while no other key has been pressed since: its release is
// a lone key (Alt alone selects the action bar). Under the window manager's lock.
USHORT g_lone_vk = 0;

// Walks up from w and stops at the root, whose own style is not tested. A null w counts as
// enabled, so callers check for null themselves.
bool enabled_chain(const Window* w) {
    for (const Window* a = w; a && a->parent; a = a->parent)
        if (a->style & WS_DISABLED) return false;
    return true;
}

USHORT shift_flags_locked() {
    State& s = wm();
    USHORT f = 0;
    auto down = [&](LONG vk) {
        // Looked up with find, not [], so that asking about a key never pressed adds no entry.
        auto it = s.keys_down.find(vk);
        return it != s.keys_down.end() && it->second;
    };
    if (down(VK_SHIFT)) f |= KC_SHIFT;
    if (down(VK_CTRL)) f |= KC_CTRL;
    if (down(VK_ALT)) f |= KC_ALT;
    return f;
}

MPARAM point_param(POINTL p) {
    // Each coordinate keeps its low 16 bits in two's complement: -5 travels as 0xFFFB and reads
    // back as -5 through a SHORT. Negative values occur when a capturing window gets a point left
    // of or below its origin.
    return MPFROM2SHORT(static_cast<USHORT>(static_cast<SHORT>(p.x)), static_cast<USHORT>(static_cast<SHORT>(p.y)));
}

// Where a mouse event at desktop point p goes; false when nowhere (the desktop, or a
// disabled window).
bool mouse_target_locked(POINTL p, Queue** q, HWND* h, POINTL* local) {
    State& s = wm();
    // Tracking outranks both the capture and the hit test. If its window is not found, the origin
    // stays (0, 0) and local is the desktop point itself.
    if (s.track_queue) {
        *q = s.track_queue;
        *h = s.track_hwnd ? s.track_hwnd : HWND_DESKTOP;
        Window* t = find(s.track_hwnd);
        POINTL o = t ? screen_origin(t) : POINTL{0, 0};
        *local = POINTL{p.x - o.x, p.y - o.y};
        return true;
    }
    // The capture window is not tested for WS_DISABLED; only a window found under the pointer is.
    Window* w = find(s.capture);
    if (!w) {
        w = find(window_at_locked(p));
        if (!w || !enabled_chain(w)) return false;
    }
    if (!w->queue || w->queue->dead) return false;
    // With the window's origin at (200, 100), desktop point (250, 130) becomes local (50, 30).
    POINTL o = screen_origin(w);
    *q = w->queue;
    *h = w->h;
    *local = POINTL{p.x - o.x, p.y - o.y};
    return true;
}

void update_hover_locked(POINTL p) {
    State& s = wm();
    // under_pointer stays as it was during tracking, so the first mouse event afterwards compares
    // against the old window and posts the leave and enter then.
    if (s.track_queue) return;
    HWND now = window_at_locked(p);
    Window* nw = find(now);
    // A disabled window counts as no window: the one left behind gets its leave, and nobody gets
    // an enter.
    if (nw && !enabled_chain(nw)) now = 0, nw = nullptr;
    HWND before = s.under_pointer;
    if (now == before) return;
    s.under_pointer = now;
    // The window left may have been destroyed meanwhile; then find gives null and no leave is
    // posted.
    if (Window* ow = find(before)) post_locked(ow->queue, before, WM_MOUSELEAVE, before, now);
    if (nw) post_locked(nw->queue, now, WM_MOUSEENTER, now, before);
}

}  // namespace

void pm_input_mouse_move(LONG x, LONG y) {
    State& s = wm();
    Lock lk(s.mu);
    s.pointer = POINTL{x, y};
    // Runs before the move is posted, so a newly entered window has WM_MOUSEENTER queued ahead of
    // its first WM_MOUSEMOVE.
    update_hover_locked(s.pointer);
    Queue* q;
    HWND h;
    POINTL local;
    if (!mouse_target_locked(s.pointer, &q, &h, &local)) return;
    post_locked(q, h, WM_MOUSEMOVE, point_param(local), MPFROM2SHORT(HT_NORMAL, shift_flags_locked()));
}

void pm_input_mouse_button(int button, bool down, LONG x, LONG y) {
    // Keeps the index into buttons within 1..3; the choice of base below also treats anything but
    // 1 and 2 as button 3.
    if (button < 1 || button > 3) return;
    State& s = wm();
    Lock lk(s.mu);
    s.pointer = POINTL{x, y};
    update_hover_locked(s.pointer);
    // The state is recorded before a target is sought, so it stays right even when the event goes
    // nowhere.
    s.buttons[button] = down;
    s.keys_down[button] = down;  // VK_BUTTON1..3 share the numbers
    if (down) g_lone_vk = 0;
    Queue* q;
    HWND h;
    POINTL local;
    if (!mouse_target_locked(s.pointer, &q, &h, &local)) return;
    ULONG base = button == 1 ? WM_BUTTON1DOWN : button == 2 ? WM_BUTTON2DOWN : WM_BUTTON3DOWN;
    // Each button's messages are numbered in a row: down, up, double-click, hence base, base + 1
    // and base + 2.
    ULONG msg = base + (down ? 0 : 1);
    if (down && !s.track_queue) {
        auto now = Clock::now();
        // A press right after a double-click never counts as another one: four quick presses in
        // one spot give down, double-click, down, double-click.
        bool dbl = !s.last_down_was_dblclk && s.last_down_button == button && s.last_down_hwnd == h &&
                   now - s.last_down_time <= std::chrono::milliseconds(WinQuerySysValue(HWND_DESKTOP, SV_DBLCLKTIME)) &&
                   std::abs(x - s.last_down_pos.x) <= WinQuerySysValue(HWND_DESKTOP, SV_CXDBLCLK) &&
                   std::abs(y - s.last_down_pos.y) <= WinQuerySysValue(HWND_DESKTOP, SV_CYDBLCLK);
        if (dbl) msg = base + 2;
        s.last_down_was_dblclk = dbl;
        s.last_down_button = button;
        s.last_down_hwnd = h;
        s.last_down_pos = s.pointer;
        s.last_down_time = now;
        // A press activates the top-level frame it lands in, on that frame's own thread and
        // before the press itself is seen.
        Window* w = find(h);
        Window* top = w ? top_level_of(w) : nullptr;
        if (top && top->h != s.active) post_locked(q, top->h, WM_PM_ACTIVATE, 0, 0);
    }
    MPARAM mp2 = MPFROM2SHORT(HT_NORMAL, shift_flags_locked());
    post_locked(q, h, msg, point_param(local), mp2);
    if (button == 2 && !down && !s.track_queue) post_locked(q, h, WM_CONTEXTMENU, point_param(local), MPFROMSHORT(TRUE));
}

void pm_input_wheel(LONG x, LONG y, int clicks) {
    if (!clicks) return;
    State& s = wm();
    Lock lk(s.mu);
    s.pointer = POINTL{x, y};
    Window* w = find(window_at_locked(s.pointer));
    // Neither capture nor tracking matters to the wheel. A disabled window under the pointer also
    // passes the clicks to the focus window.
    if (!w || !enabled_chain(w)) w = find(s.focus);
    if (!w || !w->queue) return;
    USHORT cmd = clicks > 0 ? SB_LINEUP : SB_LINEDOWN;
    // For clicks = -3 this posts three SB_LINEDOWN, then a single SB_ENDSCROLL closes the run.
    for (int i = 0; i < std::abs(clicks); ++i) post_locked(w->queue, w->h, WM_VSCROLL, 0, MPFROM2SHORT(0, cmd));
    post_locked(w->queue, w->h, WM_VSCROLL, 0, MPFROM2SHORT(0, SB_ENDSCROLL));
}

void pm_input_char(ULONG kc, UCHAR repeat, UCHAR scancode, USHORT ch, USHORT vk) {
    State& s = wm();
    Lock lk(s.mu);
    bool up = kc & KC_KEYUP;
    // The event's flags overwrite the three shift states first, and the key's own transition comes
    // after, so releasing Alt records it as up even if KC_ALT is still set.
    s.keys_down[VK_SHIFT] = (kc & KC_SHIFT) != 0;
    s.keys_down[VK_CTRL] = (kc & KC_CTRL) != 0;
    s.keys_down[VK_ALT] = (kc & KC_ALT) != 0;
    if ((kc & KC_VIRTUALKEY) && vk) s.keys_down[vk] = !up;
    bool is_vk = (kc & KC_VIRTUALKEY) && vk;
    // Auto-repeat of the lone key leaves it armed, while another key's press replaces it. Alt
    // down, Alt up gives KC_LONEKEY; Alt down, F down, Alt up does not. The release of a different
    // key changes nothing.
    if (!up && !((kc & KC_PREVDOWN) && is_vk && vk == g_lone_vk)) {
        g_lone_vk = is_vk ? vk : 0;
    } else if (up && is_vk && vk == g_lone_vk) {
        kc |= KC_LONEKEY;
        g_lone_vk = 0;
    }
    // Flags fill bits 0-15, the repeat count 16-23 and the scan code 24-31. A repeat of 0 is sent
    // as 1. This must follow the step above, which may add KC_LONEKEY to kc.
    MPARAM mp1 = static_cast<MPARAM>((kc & 0xFFFF) | (static_cast<ULONG>(repeat ? repeat : 1) << 16) |
                                     (static_cast<ULONG>(scancode) << 24));
    MPARAM mp2 = MPFROM2SHORT(ch, vk);
    // Comes before the Alt+F4 test, so during tracking that combination arrives as a plain
    // WM_CHAR.
    if (s.track_queue) {
        post_locked(s.track_queue, s.track_hwnd ? s.track_hwnd : HWND_DESKTOP, WM_CHAR, mp1, mp2);
        return;
    }
    Window* w = find(s.focus);
    if (!w) w = find(s.active);
    if (!w || !w->queue) return;
    // Alt+F4 is the system's accelerator for closing the active frame: it reaches the frame
    // whatever control has the focus (controls need not hand keys on to it).
    Window* top = top_level_of(w);
    // Only the press is taken, and only without Ctrl or Shift; the release of F4 still goes on as
    // WM_CHAR.
    if (!up && (kc & KC_VIRTUALKEY) && vk == VK_F4 && (kc & KC_ALT) && !(kc & (KC_CTRL | KC_SHIFT)) && top &&
        is_frame(top) && top->queue) {
        post_locked(top->queue, top->h, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return;
    }
    post_locked(w->queue, w->h, WM_CHAR, mp1, mp2);
}

namespace {
// Siblings are linked front to back, so the first match is the topmost. The pointer may be used
// only while the caller holds the lock.
Window* frontmost_frame_locked() {
    for (Window* c = wm().desktop.first; c; c = c->next)
        if ((c->style & WS_VISIBLE) && is_frame(c) && c->queue) return c;
    return nullptr;
}
}  // namespace

void pm_input_close_frontmost() {
    State& s = wm();
    Lock lk(s.mu);
    if (Window* c = frontmost_frame_locked())
        post_locked(c->queue, c->h, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
}

std::string pm_frontmost_title() {
    State& s = wm();
    Lock lk(s.mu);
    Window* c = frontmost_frame_locked();
    // The title is copied into the result before the lock is released.
    return c ? c->text : std::string();
}

BOOL WinQueryPointerPos(HWND, PPOINTL pptl) {
    if (!pptl) return FALSE;
    State& s = wm();
    Lock lk(s.mu);
    *pptl = s.pointer;
    return TRUE;
}

BOOL WinSetPointerPos(HWND, LONG x, LONG y) {
    // Takes the same path as real input, so a program moving the pointer also causes the hover and
    // move messages.
    pm_input_mouse_move(x, y);
    return TRUE;
}

LONG WinGetKeyState(HWND, LONG vk) {
    State& s = wm();
    Lock lk(s.mu);
    auto it = s.keys_down.find(vk);
    // Mouse buttons can be asked about too, since presses are stored in keys_down under 1..3. A
    // key with no entry reads as up.
    return it != s.keys_down.end() && it->second ? 0x8000 : 0;
}

LONG WinGetPhysKeyState(HWND, LONG) { return 0; }
