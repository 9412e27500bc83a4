// Window classes and windows: creation, destruction, the tree of parents and z-order,
// enumeration, window words, subclassing and class names.
#include <algorithm>
#include <cstring>

#include "toolkit/platform/pm/input.h"
#include "toolkit/platform/pm/wm.h"

namespace pm {

// Keeps the windows in a tree under two roots, the desktop and the object window, with siblings
// linked from top (first) to bottom (last) of the z-order. A registered class supplies the
// procedure and word count that creation copies into a new window. The tree and the handle table
// are shared by the threads and guarded by the state's lock, which the helpers here expect to be
// held. Creation and destruction release that lock before sending messages, because a handler may
// change the tree or destroy the window; afterwards they look windows up again by handle instead
// of keeping pointers. Destruction marks a subtree, hides it, sends WM_DESTROY and frees what is
// still inside.
void link_child(Window* parent, Window* w, HWND behind) {
    layout_changed_locked();
    w->parent = parent;
    Window* after = nullptr;  // insert below this sibling
    if (behind == HWND_BOTTOM) {
        after = parent->last;
    } else if (behind != HWND_TOP) {
        for (Window* c = parent->first; c; c = c->next)
            if (c->h == behind) after = c;
    }
    // Reached for HWND_TOP, for a sibling that is not found, and for HWND_BOTTOM under a parent
    // without children. In that last case the window becomes both first and last.
    if (!after) {
        w->prev = nullptr;
        w->next = parent->first;
        if (parent->first) parent->first->prev = w;
        parent->first = w;
        if (!parent->last) parent->last = w;
    } else {
        w->prev = after;
        w->next = after->next;
        if (after->next) after->next->prev = w;
        else parent->last = w;
        after->next = w;
    }
}

// Takes a window out of its parent's list together with its own children, which stay attached to
// it. The links are cleared so that link_child can put it elsewhere; a window without a parent is
// left alone.
void unlink_child(Window* w) {
    Window* p = w->parent;
    if (!p) return;
    layout_changed_locked();
    if (w->prev) w->prev->next = w->next;
    else p->first = w->next;
    if (w->next) w->next->prev = w->prev;
    else p->last = w->prev;
    w->prev = w->next = nullptr;
    w->parent = nullptr;
}

// Climbs to the top of the tree. A window that is not linked anywhere is its own root.
Window* root_of(Window* w) {
    while (w->parent) w = w->parent;
    return w;
}

// True when the window and its ancestors below the root have WS_VISIBLE. The root's own style is
// not looked at, and a chain that reaches neither root counts as not visible.
bool is_visible_chain(const Window* w) {
    for (const Window* a = w; a; a = a->parent) {
        if (a == &wm().desktop || a == &wm().object) return true;
        if (!(a->style & WS_VISIBLE)) return false;
    }
    return false;
}

// Differs from is_visible_chain for windows under the object window: those may have WS_VISIBLE but
// are never on the screen.
bool is_showing(const Window* w) {
    for (const Window* a = w; a; a = a->parent) {
        if (a == &wm().desktop) return true;
        if (a == &wm().object) return false;
        if (!(a->style & WS_VISIBLE)) return false;
    }
    return false;
}

// Adds up the positions along the parent chain, leaving out the root. A child at (10, 5) in a
// frame at (100, 200) gives (110, 205).
POINTL screen_origin(const Window* w) {
    POINTL p{0, 0};
    for (const Window* a = w; a && a->parent; a = a->parent) {
        p.x += a->x;
        p.y += a->y;
    }
    return p;
}

// Goes by the class name, so a frame whose procedure has been replaced still counts. Accepts null.
bool is_frame(const Window* w) { return w && w->cls && w->cls->name == WC_FRAME; }

// Looks at direct children from the top down, so of two with the same id the upper one is found.
Window* child_with_id(Window* parent, USHORT id) {
    for (Window* c = parent->first; c; c = c->next)
        if (c->id == id) return c;
    return nullptr;
}

// The ancestor directly under the desktop, which may be the window itself. Null for the desktop
// and for windows under the object window.
Window* top_level_of(Window* w) {
    for (Window* a = w; a; a = a->parent)
        if (a->parent == &wm().desktop) return a;
    return nullptr;
}

// Tells whether the owner chain starting at `owner` leads back to hwnd. The walk ends at a handle
// that names no window; it relies on the chain having no other loop, so new owners must be checked
// before they are kept.
bool owner_cycle_locked(HWND hwnd, HWND owner) {
    for (Window* o = find(owner); o; o = find(o->owner))
        if (o->h == hwnd) return true;
    return false;
}

// Frees a window and its descendants, children first, without sending messages. The loop advances
// because each call unlinks the child it was given. Handles kept in the shared state are cleared
// before the delete, since a handle can be given out again and would then point at an unrelated
// window.
void forget_window_locked(Window* w) {
    State& s = wm();
    while (w->first) forget_window_locked(w->first);
    unlink_child(w);
    s.windows.erase(w->h);
    if (s.focus == w->h) s.focus = 0;
    if (s.active == w->h) s.active = 0;
    if (s.capture == w->h) s.capture = 0;
    if (s.under_pointer == w->h) s.under_pointer = 0;
    if (s.track_hwnd == w->h) s.track_hwnd = 0;
    stop_window_timers_locked(w);
    switch_forget_window(w->h);
    delete w;
}

}  // namespace pm

using namespace pm;

namespace {

// Parses the PRESPARAMS block given to WinCreateWindow.
void apply_presparams(Window* w, const PRESPARAMS* pp) {
    // The block is a run of entries: an id, a byte count, then the data padded to a multiple of
    // four.
    if (!pp) return;
    const BYTE* p = reinterpret_cast<const BYTE*>(pp->aparam);
    const BYTE* end = p + pp->cb;
    while (p + 2 * sizeof(ULONG) <= end) {
        ULONG id, cb;
        // Copied bytewise, so that the entry need not be aligned.
        std::memcpy(&id, p, sizeof id);
        std::memcpy(&cb, p + sizeof(ULONG), sizeof cb);
        const BYTE* data = p + 2 * sizeof(ULONG);
        // An entry claiming more data than the block holds ends the parse; those before it are
        // kept.
        if (data + cb > end) break;
        // An id that comes twice keeps the later value.
        w->presparams[id].assign(data, data + cb);
        // Rounds the length up to the next entry: 5 bytes of data advance by 8.
        p = data + ((cb + 3) & ~3u);
    }
}

// Lists a window before its children, and siblings from top to bottom. WinDestroyWindow sends
// WM_DESTROY in this order.
void collect_preorder(Window* w, std::vector<HWND>& out) {
    out.push_back(w->h);
    for (Window* c = w->first; c; c = c->next) collect_preorder(c, out);
}

}  // namespace

// Sets the counter that WinCreateWindow takes handles from, so that a test can make numbers come
// round again.
void pm_set_next_window_handle_for_tests(HWND next) {
    State& s = wm();
    Lock lk(s.mu);
    s.next_handle = next;
}

BOOL WinRegisterClass(HAB, PCSZ name, PFNWP pfn, ULONG style, ULONG cb) {
    if (!name || !*name || !pfn) {
        set_error(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    State& s = wm();
    Lock lk(s.mu);
    auto& slot = s.classes[name];
    // An existing entry is updated in place and not replaced, because living windows hold a
    // pointer to it in cls.
    if (!slot) slot = std::make_unique<WindowClass>();
    // Re-registering updates the class for windows created from now on.
    slot->name = name;
    slot->proc = pfn;
    slot->style = style;
    slot->cb_words = cb;
    return TRUE;
}

BOOL WinQueryClassInfo(HAB, PCSZ name, PCLASSINFO pci) {
    if (!name || !pci) return FALSE;
    State& s = wm();
    Lock lk(s.mu);
    auto it = s.classes.find(name);
    if (it == s.classes.end()) return FALSE;
    pci->flClassStyle = it->second->style;
    pci->pfnWindowProc = it->second->proc;
    pci->cbWindowData = it->second->cb_words;
    return TRUE;
}

// Copies at most cch - 1 characters and a terminator, and returns the length without it: "Button"
// with cch 4 gives "But" and 3. An unknown window gives an empty string and 0.
LONG WinQueryClassName(HWND hwnd, LONG cch, PCHAR buf) {
    if (!buf || cch <= 0) return 0;
    State& s = wm();
    Lock lk(s.mu);
    std::string name;
    if (hwnd == HWND_DESKTOP) name = "#32766";
    else if (hwnd == HWND_OBJECT) name = "#32767";
    else if (Window* w = find(hwnd)) name = w->cls->name;
    else {
        buf[0] = 0;
        return 0;
    }
    size_t n = std::min<size_t>(name.size(), static_cast<size_t>(cch - 1));
    std::memcpy(buf, name.data(), n);
    buf[n] = 0;
    return static_cast<LONG>(n);
}

// Builds and links the window under the lock, then sends WM_CREATE and WM_SIZE and shows it with
// the lock released. Those messages may destroy the window, so the handle is checked again before
// it is returned.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams) {
    State& s = wm();
    HWND h;
    CREATESTRUCT cs{};
    {
        Lock lk(s.mu);
        Queue* me = current_queue();
        // The window belongs to the calling thread's queue, so a thread without one cannot create
        // any.
        if (!me) {
            set_error(PMERR_NO_MSG_QUEUE);
            return 0;
        }
        if (!pszClass) {
            set_error(PMERR_INVALID_CLASS);
            return 0;
        }
        auto it = s.classes.find(pszClass);
        if (it == s.classes.end()) {
            set_error(PMERR_INVALID_CLASS);
            return 0;
        }
        Window* parent = find_any(hwndParent);
        // A parent being destroyed has already listed its descendants, so a child added now would
        // be freed without a WM_DESTROY.
        if (!parent || parent->destroying) {
            set_error(PMERR_INVALID_HWND);
            return 0;
        }
        auto* w = new Window;
        w->h = h = next_free_handle(s.next_handle, s.windows);
        w->cls = it->second.get();
        w->proc = w->cls->proc;
        // Starts hidden even if WS_VISIBLE was asked for, so that nothing shows before WM_CREATE
        // has run. The CREATESTRUCT still carries the requested style, and WinShowWindow applies
        // the bit at the end.
        w->style = flStyle & ~WS_VISIBLE;
        w->id = static_cast<USHORT>(id);
        // An owner that does not exist becomes 0 and does not make the call fail.
        w->owner = (find(hwndOwner) || hwndOwner == HWND_DESKTOP || hwndOwner == HWND_OBJECT) ? hwndOwner : 0;
        w->x = x;
        w->y = y;
        w->cx = std::max<LONG>(cx, 0);
        w->cy = std::max<LONG>(cy, 0);
        // One slot for every four bytes asked for, rounded up: 10 bytes give 3 slots. A slot is
        // pointer-sized, so a pointer fits where the index counts four bytes.
        w->words.assign((w->cls->cb_words + 3) / 4, 0);
        w->queue = me;
        if (pszName) w->text = pszName;
        apply_presparams(w, static_cast<const PRESPARAMS*>(pPresParams));
        // A window to insert behind must be a sibling under the same parent; otherwise the new
        // window goes on top, and the CREATESTRUCT says so too.
        if (hwndInsertBehind != HWND_TOP && hwndInsertBehind != HWND_BOTTOM) {
            Window* sib = find(hwndInsertBehind);
            if (!sib || sib->parent != parent) hwndInsertBehind = HWND_TOP;
        }
        link_child(parent, w, hwndInsertBehind);
        s.windows.insert(h, w);
        // A handle can come round again while windows still name it as their owner.
        if (owner_cycle_locked(h, w->owner)) w->owner = 0;
        cs.pPresParams = pPresParams;
        cs.pCtlData = pCtlData;
        cs.id = id;
        cs.hwndInsertBehind = hwndInsertBehind;
        cs.hwndOwner = w->owner;
        cs.cy = w->cy;
        cs.cx = w->cx;
        cs.y = y;
        cs.x = x;
        cs.flStyle = flStyle;
        cs.pszText = pszName;
        cs.pszClass = pszClass;
        cs.hwndParent = hwndParent;
    }
    // A nonzero answer to WM_CREATE refuses the window. It is already in the tree, so it goes
    // through the full destruction, WM_DESTROY included.
    if (WinSendMsg(h, WM_CREATE, MPFROMP(pCtlData), MPFROMP(&cs))) {
        WinDestroyWindow(h);
        return 0;
    }
    // Read again because the WM_CREATE handler may have resized the window.
    LONG ncx, ncy;
    {
        Lock lk(s.mu);
        Window* w = find(h);
        if (!w) return 0;  // destroyed by its own WM_CREATE
        ncx = w->cx;
        ncy = w->cy;
    }
    if (ncx || ncy) WinSendMsg(h, WM_SIZE, MPFROM2SHORT(0, 0), MPFROM2SHORT(static_cast<USHORT>(ncx), static_cast<USHORT>(ncy)));
    if (flStyle & WS_VISIBLE) WinShowWindow(h, TRUE);
    {
        Lock lk(s.mu);
        if (!find(h)) return 0;
    }
    return h;
}

// Works in four steps: mark and hide the subtree, hand focus and activation on, send WM_DESTROY,
// then free the windows. The lock is dropped around the messages, so later steps find their
// windows again by handle.
BOOL WinDestroyWindow(HWND hwnd) {
    DesktopFlush flush;
    State& s = wm();
    std::vector<HWND> order;
    HWND refocus = 0;
    bool reactivate = false;
    {
        Lock lk(s.mu);
        Window* w = find_window(hwnd);
        if (!w) return FALSE;
        // Reached when a handler destroys a window that is already on its way out; the outer call
        // finishes the job.
        if (w->destroying) return TRUE;
        if (w->queue != current_queue()) {
            // The owning thread needs this lock to run the same function, so waiting for it with
            // the lock held would never end.
            lk.unlock();
            // Only the owning thread destroys a window; others have it do so.
            return run_on_owner(hwnd, [hwnd] { return static_cast<MRESULT>(WinDestroyWindow(hwnd)); })
                       ? TRUE
                       : FALSE;
        }
        collect_preorder(w, order);
        // Marked together before any message goes out, so that WinCreateWindow refuses new
        // children anywhere in the subtree. The lookups cannot fail, as the lock has been held
        // since the list was made.
        for (HWND h : order) find(h)->destroying = true;
        w->destroy_root = true;
        // Hide first, so that what it uncovers repaints and nothing reads it as visible.
        layout_changed_locked();
        // Asked before the style bit is cleared, since afterwards the answer would be false and
        // nothing uncovered would repaint.
        if (is_showing(w)) {
            w->style &= ~WS_VISIBLE;
            expose_locked(w->parent, Region(screen_rect(w)), w);
        }
        w->style &= ~WS_VISIBLE;
        // True for the window itself and its descendants; false for a handle that no longer
        // exists.
        auto inside = [&](HWND h) {
            for (Window* a = find(h); a; a = a->parent)
                if (a == w) return true;
            return false;
        };
        if (s.capture && inside(s.capture)) s.capture = 0;
        if (s.focus && inside(s.focus)) {
            Window* p = w->parent;
            // Focus goes to the parent if that is an ordinary window that stays. Under the desktop
            // or the object window there is no such parent, so another frame is activated instead.
            if (p && p != &s.desktop && p != &s.object && !p->destroying) refocus = p->h;
            else reactivate = true;
        }
        if (s.active && inside(s.active)) reactivate = true;
    }
    if (refocus) WinSetFocus(HWND_DESKTOP, refocus);
    if (reactivate) {
        {
            Lock lk(s.mu);
            // Focus leaves without WM_SETFOCUS to a window that is going away.
            s.focus = 0;
            s.active = 0;
        }
        // The next visible frame below takes over, as a person would expect.
        HWND next = 0;
        {
            Lock lk(s.mu);
            // Searches from the top of the z-order for a visible frame of this thread. If there is
            // none, focus and activation stay empty.
            for (Window* c = s.desktop.first; c; c = c->next)
                if (!c->destroying && (c->style & WS_VISIBLE) && is_frame(c) && c->queue == current_queue()) {
                    next = c->h;
                    break;
                }
        }
        if (next) WinSetActiveWindow(HWND_DESKTOP, next);
    }
    // WM_DESTROY to the window, then to its descendants, while all of them still exist.
    // A handler may move a child out to keep it: only what is still inside goes.
    auto still_inside = [&](HWND h) {
        // Checked anew for each window, as the handler before it may have changed the tree. Once
        // the root is gone nothing matches and no further WM_DESTROY is sent.
        Lock lk(s.mu);
        Window* root = find(hwnd);
        for (Window* a = find(h); a; a = a->parent)
            if (a == root) return true;
        return false;
    };
    for (HWND h : order)
        if (still_inside(h)) WinSendMsg(h, WM_DESTROY, 0, 0);
    Lock lk(s.mu);
    Window* root = find(hwnd);
    // Windows that a handler moved out of the subtree live on, so their mark is taken off; with it
    // they could neither get children nor be destroyed later.
    for (HWND h : order) {
        Window* x = find(h);
        if (!x || x == root) continue;
        bool inside = false;
        for (Window* a = x->parent; a && !inside; a = a->parent) inside = a == root;
        if (!inside) x->destroying = false;
    }
    // The root can be missing here if a handler caused it to be freed; the call still reports
    // success.
    if (root) {
        root->destroy_root = false;
        forget_window_locked(root);
    }
    return TRUE;
}

// A window being destroyed still counts until it is freed, so its handle is valid during
// WM_DESTROY.
BOOL WinIsWindow(HAB, HWND hwnd) {
    State& s = wm();
    Lock lk(s.mu);
    if (hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return TRUE;
    Window* w = find(hwnd);
    return w ? TRUE : FALSE;
}

// Matches an ancestor at any depth. A window is not its own child.
BOOL WinIsChild(HWND hwnd, HWND parent) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find(hwnd);
    if (!w) return FALSE;
    for (Window* a = w->parent; a; a = a->parent)
        if (a->h == parent) return TRUE;
    return FALSE;
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find_any_window(hwnd);
    if (!w) return 0;
    auto h = [](Window* x) -> HWND { return x ? x->h : 0; };
    switch (cmd) {
    case QW_NEXT: return h(w->next);
    case QW_PREV: return h(w->prev);
    case QW_TOP: return h(w->first);
    case QW_BOTTOM: return h(w->last);
    // The stored handle is checked first, because freeing an owner does not clear it in the
    // windows it owned.
    case QW_OWNER: return find_any(w->owner) ? w->owner : 0;
    case QW_PARENT: return h(w->parent);
    // Answers just when the owner is also a sibling, that is, has the same parent.
    case QW_FRAMEOWNER: {
        Window* o = find(w->owner);
        return o && o->parent == w->parent ? o->h : 0;
    }
    case QW_NEXTTOP:
    case QW_PREVTOP: {
        // Starts from the top-level window containing this one, so a control can be passed as well
        // as a frame. Hidden siblings are stepped over.
        Window* t = top_level_of(w);
        if (!t) return 0;
        Window* n = cmd == QW_NEXTTOP ? t->next : t->prev;
        while (n && !(n->style & WS_VISIBLE)) n = cmd == QW_NEXTTOP ? n->next : n->prev;
        return h(n);
    }
    default: set_error(PMERR_PARAMETER_OUT_OF_RANGE); return 0;
    }
}

// Searches direct children, comparing the low 16 bits of the id.
HWND WinWindowFromID(HWND parent, ULONG id) {
    State& s = wm();
    Lock lk(s.mu);
    Window* p = find_any(parent);
    if (!p) return 0;
    Window* c = child_with_id(p, static_cast<USHORT>(id));
    return c ? c->h : 0;
}

HWND WinQueryDesktopWindow(HAB, HDC) { return HWND_DESKTOP; }
HWND WinQueryObjectWindow(HWND) { return HWND_OBJECT; }

// Takes a snapshot of the direct children's handles from top to bottom, so later changes of
// z-order do not disturb the walk. The list stays until WinEndEnumWindows removes it.
HENUM WinBeginEnumWindows(HWND hwnd) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find_any_window(hwnd);
    if (!w) return 0;
    HENUM e = next_free_handle(s.next_enum, s.enums);
    auto& list = s.enums[e];
    for (Window* c = w->first; c; c = c->next) list.push_back(c->h);
    s.enum_pos[e] = 0;
    return e;
}

HWND WinGetNextWindow(HENUM henum) {
    State& s = wm();
    Lock lk(s.mu);
    auto it = s.enums.find(henum);
    if (it == s.enums.end()) {
        set_error(PMERR_INVALID_HENUM);
        return 0;
    }
    // A reference, so that advancing it is remembered for the next call. The end of the list gives
    // 0 without an error, unlike an unknown enumeration.
    size_t& pos = s.enum_pos[henum];
    // Windows destroyed since the enumeration began are skipped.
    while (pos < it->second.size()) {
        HWND h = it->second[pos++];
        if (find(h)) return h;
    }
    return 0;
}

BOOL WinEndEnumWindows(HENUM henum) {
    State& s = wm();
    Lock lk(s.mu);
    s.enum_pos.erase(henum);
    return s.enums.erase(henum) ? TRUE : FALSE;
}

namespace {
// A slot of the class's window words for a non-negative byte index, or null.
std::uintptr_t* word_slot(Window* w, LONG index) {
    if (index < 0 || index % 2) return nullptr;
    // Indexes count bytes, four to a slot: 0 and 2 fall in slot 0, 4 and 6 in slot 1. Callers tell
    // the halves apart; odd indexes are refused.
    size_t slot = static_cast<size_t>(index) / 4;
    return slot < w->words.size() ? &w->words[slot] : nullptr;
}

// Named indexes are answered from the window's own fields, and the rest from its class words. On
// failure *out is left alone and false is returned.
bool read_word(HWND hwnd, LONG index, std::uintptr_t* out) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find_window(hwnd);
    if (!w) return false;
    switch (index) {
    case QWS_ID: *out = w->id; return true;
    case QWL_STYLE: *out = w->style; return true;
    case QWP_PFNWP: *out = reinterpret_cast<std::uintptr_t>(w->proc); return true;
    case QWL_HMQ: *out = w->queue ? w->queue->h : 0; return true;
    case QWS_FLAGS: *out = w->frame_user_flags; return true;
    case QWS_RESULT: *out = w->frame_result; return true;
    // Going through ULONG keeps a negative position from filling the upper half of a 64-bit value:
    // -1 becomes 0xFFFFFFFF.
    case QWS_XRESTORE: *out = static_cast<ULONG>(w->restore[0]); return true;
    case QWS_YRESTORE: *out = static_cast<ULONG>(w->restore[1]); return true;
    case QWS_CXRESTORE: *out = static_cast<ULONG>(w->restore[2]); return true;
    case QWS_CYRESTORE: *out = static_cast<ULONG>(w->restore[3]); return true;
    case QWL_HWNDFOCUSSAVE: *out = w->focus_save; return true;
    default: break;
    }
    std::uintptr_t* slot = word_slot(w, index);
    if (!slot) {
        set_error(PMERR_PARAMETER_OUT_OF_RANGE);
        return false;
    }
    *out = *slot;
    // With 0x12345678 in the slot, index 2 gives 0x1234. For index 0 the narrower query cuts the
    // value to 0x5678.
    if (index % 4 == 2) *out = (*slot >> 16) & 0xFFFF;  // the upper half of a 32-bit word
    return true;
}

// The counterpart of read_word; width says how much of a class word is replaced and does not
// matter for the named indexes. QWL_HMQ has no case here, so a window's queue cannot be changed
// this way.
bool write_word(HWND hwnd, LONG index, std::uintptr_t v, int width) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find_window(hwnd);
    if (!w) return false;
    switch (index) {
    case QWS_ID: w->id = static_cast<USHORT>(v); return true;
    case QWL_STYLE:
        // Changes the bits alone, without the messages or repainting that showing a window would
        // need.
        w->style = static_cast<ULONG>(v);
        layout_changed_locked();
        return true;
    case QWP_PFNWP:
        // A window must keep a procedure to receive its messages.
        if (!v) return false;
        w->proc = reinterpret_cast<PFNWP>(v);
        return true;
    case QWS_FLAGS: w->frame_user_flags = static_cast<ULONG>(v); return true;
    case QWS_RESULT: w->frame_result = static_cast<ULONG>(v); return true;
    case QWS_XRESTORE: w->restore[0] = static_cast<LONG>(v); return true;
    case QWS_YRESTORE: w->restore[1] = static_cast<LONG>(v); return true;
    case QWS_CXRESTORE: w->restore[2] = static_cast<LONG>(v); return true;
    case QWS_CYRESTORE: w->restore[3] = static_cast<LONG>(v); return true;
    case QWL_HWNDFOCUSSAVE: w->focus_save = static_cast<HWND>(v); return true;
    default: break;
    }
    std::uintptr_t* slot = word_slot(w, index);
    if (!slot) {
        set_error(PMERR_PARAMETER_OUT_OF_RANGE);
        return false;
    }
    // A 16-bit write keeps the other half: 0xABCD at index 2 turns 0x12345678 into 0xABCD5678. A
    // 32-bit write replaces the slot and zeroes its upper part, and the pointer width stores the
    // value whole.
    if (width == 16) {
        int shift = index % 4 == 2 ? 16 : 0;
        *slot = (*slot & ~(std::uintptr_t{0xFFFF} << shift)) | ((v & 0xFFFF) << shift);
    } else if (width == 32) {
        *slot = static_cast<ULONG>(v);
    } else {
        *slot = v;
    }
    return true;
}
}  // namespace

// Null may be the stored value as well as a failure.
PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
    std::uintptr_t v = 0;
    return read_word(hwnd, index, &v) ? reinterpret_cast<PVOID>(v) : nullptr;
}
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
    return write_word(hwnd, index, reinterpret_cast<std::uintptr_t>(p), 64) ? TRUE : FALSE;
}
// Returns the low 32 bits, so a pointer kept in the slot must be read with WinQueryWindowPtr.
ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
    std::uintptr_t v = 0;
    return read_word(hwnd, index, &v) ? static_cast<ULONG>(v) : 0;
}
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) { return write_word(hwnd, index, ul, 32) ? TRUE : FALSE; }
USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
    std::uintptr_t v = 0;
    return read_word(hwnd, index, &v) ? static_cast<USHORT>(v) : 0;
}
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) { return write_word(hwnd, index, us, 16) ? TRUE : FALSE; }

// Changes just the bits set in flMask, in one step under the lock: 0x0F with data 0x30 and mask
// 0x33 becomes 0x3C.
BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find_window(hwnd);
    if (!w) return FALSE;
    if (index == QWL_STYLE) {
        w->style = (w->style & ~flMask) | (flData & flMask);
        layout_changed_locked();
        return TRUE;
    }
    std::uintptr_t* slot = word_slot(w, index);
    if (!slot) return FALSE;
    ULONG v = static_cast<ULONG>(*slot);
    *slot = (v & ~flMask) | (flData & flMask);
    return TRUE;
}

// Swaps the procedure of this one window and returns the previous one, which the new procedure
// needs to pass messages on. The class and its other windows are unaffected; null means nothing
// was changed.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
    if (!pfnwp) return nullptr;
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find_window(hwnd);
    if (!w) return nullptr;
    PFNWP old = w->proc;
    w->proc = pfnwp;
    return old;
}
