// Box packing and the layout routine. The arithmetic is deliberately the historical one:
// single-precision ratios, truncation toward zero and a one-pixel rounding correction in the
// outermost box, so that windows come out pixel for pixel as they always have.
#include <algorithm>
#include <cstring>
#include <vector>
#include "toolkit/core/internal.h"

namespace tl {

namespace {

int text_height(HWND control, const char* text) {
    HPS hps = WinGetPS(control);
    POINTL pts[TXTBOX_COUNT] = {};
    GpiQueryTextBox(hps, (LONG)std::strlen(text), const_cast<char*>(text), TXTBOX_COUNT, pts);
    WinReleasePS(hps);
    return pts[TXTBOX_TOPLEFT].y - pts[TXTBOX_BOTTOMLEFT].y;
}

// What the placement does with a child, by its class.
enum class Kind { unknown, combo, entry, notebook, scroll_or_split, other };

// The window moves of one layout run. The passes place nested boxes again and again (a box
// is laid out once while its parent measures and again while it stretches, at every level),
// so most moves are overwritten before the run ends. They are kept here instead, as the
// window manager would keep them (sizes below 0 count as 0), and only the last rectangle and
// stacking place of each window reaches the window manager when the run ends. The windows
// hear of the final change only (WM_SIZE, WM_MOVE), not of the sizes in between.
class Plan {
public:
    BoxRecord* box(HWND h) { return box_of(slot(h)); }
    Kind kind(HWND h) {
        Slot& s = slot(h);
        if (s.kind == Kind::unknown) {
            std::string cls = class_name(h);
            s.kind = cls == WC_COMBOBOX                                ? Kind::combo
                     : cls == WC_ENTRYFIELD                            ? Kind::entry
                     : cls == WC_NOTEBOOK                              ? Kind::notebook
                     : cls == WC_TL_SCROLL || cls == WC_TL_SPLITBAR    ? Kind::scroll_or_split
                                                                       : Kind::other;
        }
        return s.kind;
    }
    HWND combo_wrapper(HWND h) {
        Slot& s = slot(h);
        if (!s.wrapper_known) {
            s.wrapper = (HWND)(uintptr_t)tl_window_get_data(h, "_tl_combo_box");
            s.wrapper_known = true;
        }
        return s.wrapper;
    }
    // 0 for a window that does not exist, as a failed query gives.
    int height(HWND h) { return geometry(h).cy; }
    // WinSetWindowPos with SWP_MOVE, SWP_SIZE and SWP_ZORDER (HWND_TOP only) as the layout
    // uses them.
    void set(HWND h, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) { store(geometry(h), x, y, cx, cy, fl); }
    // As set() with SWP_MOVE, SWP_SIZE and SWP_ZORDER, for a window placed in its box; gives
    // the window's box record and the height it had.
    BoxRecord* place(HWND h, LONG x, LONG y, LONG cx, LONG cy, int& old_height) {
        Slot& s = geometry(h);
        old_height = s.cy;
        store(s, x, y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
        return box_of(s);
    }
    void move_by(HWND h, LONG dy) {
        Slot& s = geometry(h);
        if (!s.valid) return;
        s.y += dy;
        s.fl |= SWP_MOVE;
    }
    // Hands the kept moves to the window manager and forgets everything it knew, since the
    // windows' procedures run now and may change what was read.
    void apply() {
        std::vector<Slot> work;
        work.swap(slots_);
        std::fill(index_.begin(), index_.end(), 0);
        raises_ = 0;
        std::vector<SWP> moves = stacked(work);
        for (const Slot& s : work)
            if (s.valid && !s.raised && (s.x != s.x0 || s.y != s.y0 || s.cx != s.cx0 || s.cy != s.cy0))
                moves.push_back(SWP{s.fl, s.cy, s.cx, s.y, s.x, 0, s.hwnd, 0, 0});
        if (!moves.empty()) WinSetMultWindowPos(g.hab, moves.data(), (ULONG)moves.size());
    }

private:
    struct Slot {
        HWND hwnd = 0;
        bool fetched = false, valid = false;
        LONG x = 0, y = 0, cx = 0, cy = 0;      // as the run left it
        LONG x0 = 0, y0 = 0, cx0 = 0, cy0 = 0;  // as the window manager had it
        ULONG fl = 0;
        unsigned raised = 0;  // when it was last put on top of its siblings; 0 never
        bool box_known = false, wrapper_known = false;
        BoxRecord* box = nullptr;
        HWND wrapper = 0;
        Kind kind = Kind::unknown;
    };

    // Windows put on top one after another end with the last on top: each parent's raised
    // children go in from the top down, each below the one before, which leaves a stacking
    // that is already right as it is.
    static std::vector<SWP> stacked(const std::vector<Slot>& work) {
        struct Raised {
            HWND parent;
            unsigned when;
            const Slot* s;
        };
        std::vector<Raised> raised;
        for (const Slot& s : work)
            if (s.valid && s.raised) raised.push_back({WinQueryWindow(s.hwnd, QW_PARENT), s.raised, &s});
        std::sort(raised.begin(), raised.end(), [](const Raised& a, const Raised& b) {
            return a.parent != b.parent ? a.parent < b.parent : a.when > b.when;
        });
        std::vector<SWP> moves;
        moves.reserve(raised.size() + 16);
        for (size_t i = 0; i < raised.size(); ++i) {
            const Slot& s = *raised[i].s;
            HWND behind = i > 0 && raised[i - 1].parent == raised[i].parent ? raised[i - 1].s->hwnd : HWND_TOP;
            moves.push_back(SWP{s.fl | SWP_ZORDER, s.cy, s.cx, s.y, s.x, behind, s.hwnd, 0, 0});
        }
        return moves;
    }

    void store(Slot& s, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
        if (!s.valid) return;
        if (fl & SWP_MOVE) {
            s.x = x;
            s.y = y;
        }
        if (fl & SWP_SIZE) {
            s.cx = std::max<LONG>(cx, 0);
            s.cy = std::max<LONG>(cy, 0);
        }
        if (fl & SWP_ZORDER) s.raised = ++raises_;
        s.fl |= fl & (SWP_MOVE | SWP_SIZE);
    }
    static BoxRecord* box_of(Slot& s) {
        if (!s.box_known) {
            s.box = tl::box_of(s.hwnd);
            s.box_known = true;
        }
        return s.box;
    }

    Slot& geometry(HWND h) {
        Slot& s = slot(h);
        if (!s.fetched) {
            SWP swp{};
            s.valid = WinQueryWindowPos(h, &swp) != FALSE;
            s.x = s.x0 = swp.x;
            s.y = s.y0 = swp.y;
            s.cx = s.cx0 = swp.cx;
            s.cy = s.cy0 = swp.cy;
            s.fetched = true;
        }
        return s;
    }

    // Handles are handed out in sequence, so their low bits spread them over the table.
    Slot& slot(HWND h) {
        if (index_.empty() || 2 * (slots_.size() + 1) > index_.size()) grow();
        size_t mask = index_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            if (index_[i] == 0) {
                slots_.push_back(Slot{});
                slots_.back().hwnd = h;
                index_[i] = (unsigned)slots_.size();
                return slots_.back();
            }
            Slot& s = slots_[index_[i] - 1];
            if (s.hwnd == h) return s;
        }
    }
    void grow() {
        index_.assign(std::max<size_t>(64, index_.size() * 2), 0);
        size_t mask = index_.size() - 1;
        for (size_t n = 0; n < slots_.size(); ++n) {
            size_t i = slots_[n].hwnd & mask;
            while (index_[i]) i = (i + 1) & mask;
            index_[i] = (unsigned)(n + 1);
        }
    }

    std::vector<Slot> slots_;
    std::vector<unsigned> index_;  // slot number + 1; 0 free
    unsigned raises_ = 0;
};

thread_local Plan* t_plan = nullptr;

// The run's plan for the layouts below it; the outermost applies it when it is done, and a
// nested run (a split bar's halves, a notebook page) applies what is kept when it is done.
class PlanScope {
public:
    PlanScope() : outer_(t_plan) {
        if (!outer_) t_plan = &own_;
    }
    ~PlanScope() {
        t_plan->apply();
        if (!outer_) t_plan = nullptr;
    }
    PlanScope(const PlanScope&) = delete;
    PlanScope& operator=(const PlanScope&) = delete;
    Plan& plan() { return *t_plan; }

private:
    Plan* outer_;
    Plan own_;
};

// The four accumulators of a layout run: required and fixed width and height.
struct Room {
    int Rx = 0, Ry = 0, Fx = 0, Fy = 0;
};

// The passes: 1 measures; 2 measures, computes the nested boxes' ratios and places; 3
// measures and places (nested boxes during placement).
constexpr int kMeasure = 1, kPlace = 2, kPlaceNested = 3;

void layout(Plan& plan, BoxRecord* b, int d, int X, int Y, Room& room, int n);

// Places a window at a top-left position inside its box. The window manager keeps children
// at their distance from a parent's bottom edge; a box that changes height therefore moves
// its packed children by the difference, so they keep their place below its top edge.
// `hb` is the box's height.
void place(Plan& plan, int hb, HWND hwnd, int x, int y, int w, int h) {
    int old = 0;
    BoxRecord* s = plan.place(hwnd, x, hb - y - h, w, h, old);
    if (!s || old == h) return;
    for (int i = 0; i < s->count; ++i) {
        HWND c = s->items[i].hwnd;
        if (HWND wrapper = plan.combo_wrapper(c)) c = wrapper;
        plan.move_by(c, h - old);
    }
}

// The box's own pad and a group box's frame and title.
void add_own_room(BoxRecord* b, Room& room) {
    room.Rx += 2 * b->pad;
    room.Ry += 2 * b->pad;
    if (!b->grouphwnd) return;
    int len = WinQueryWindowTextLength(b->grouphwnd);
    int th = 0;
    if (len > 0) {
        std::string text((size_t)len + 1, '\0');
        WinQueryWindowText(b->grouphwnd, len + 1, text.data());
        text.resize(std::strlen(text.c_str()));
        if (!text.empty()) th = text_height(b->grouphwnd, text.c_str());
    }
    b->groupvsize = th ? th + 3 : 6;
    b->grouphsize = 6;
    room.Rx += b->grouphsize;
    room.Fx += b->grouphsize;
    room.Ry += b->groupvsize;
    room.Fy += b->groupvsize;
}

// A nested box measured (and in the placing passes laid out) inside the room its parent has
// used so far; the item takes the size by which it grew that room.
void measure_nested_box(Plan& plan, BoxRecord* b, BoxItem& k, BoxRecord* s, int d, int X, int Y, const Room& room,
                        int n) {
    const bool vert = b->type == BOXVERT;
    Room c{room.Rx, room.Ry, room.Fx + 2 * s->pad, room.Fy + 2 * s->pad};
    if (n == kPlace) {
        layout(plan, s, d + 1, X, Y, c, kMeasure);
        s->minwidth = c.Fx - room.Fx;
        s->minheight = c.Fy - room.Fy;
        k.width = s->width = c.Rx - room.Rx;
        k.height = s->height = c.Ry - room.Ry;
        s->parentxratio = b->xratio;
        s->parentyratio = b->yratio;
        s->parentpad = s->pad;
        s->xratio = b->xratio;
        s->yratio = b->yratio;
        if (vert) {
            int t = 2 * k.pad + 2 * s->pad + s->groupvsize;
            if (k.width - t != 0)
                s->xratio = ((float)k.width * b->xratio - (float)t) / (float)(k.width - t);
        } else if (k.width - s->minwidth != 0) {
            s->xratio = ((float)k.width * b->xratio - (float)s->minwidth) / (float)(k.width - s->minwidth);
        }
        if (!vert) {
            int t = 2 * k.pad + 2 * s->pad + s->grouphsize;
            if (k.height - t != 0)
                s->yratio = ((float)k.height * b->yratio - (float)t) / (float)(k.height - t);
        } else if (k.height - s->minheight != 0) {
            s->yratio = ((float)k.height * b->yratio - (float)s->minheight) / (float)(k.height - s->minheight);
        }
        c = Room{room.Rx, room.Ry, room.Fx + 2 * s->pad, room.Fy + 2 * s->pad};
    }
    layout(plan, s, d + 1, X, Y, c, n);
    k.width = s->usedpadx = c.Rx - room.Rx;
    k.height = s->usedpady = c.Ry - room.Ry;
}

// The factors by which a child grows: inside nested boxes while placing, from the box's own
// size against what it requires; otherwise the box's.
void child_ratios(BoxRecord* b, BoxItem& k, BoxRecord* s, int d, int n) {
    const bool vert = b->type == BOXVERT;
    if (!(n > 1 && d > 0)) {
        k.xratio = b->xratio;
        k.yratio = b->yratio;
        return;
    }
    if (vert) {
        int t = 2 * k.pad + 2 * b->parentpad + b->grouphsize;
        k.xratio = b->usedpadx - t == 0 ? 1.0f
                                        : ((float)b->width * b->parentxratio - (float)t) / (float)(b->usedpadx - t);
    } else {
        k.xratio = b->usedpadx - b->minwidth == 0
                       ? 1.0f
                       : ((float)b->width * b->parentxratio - (float)b->minwidth) / (float)(b->usedpadx - b->minwidth);
    }
    if (!vert) {
        int t = 2 * k.pad + 2 * b->parentpad + b->groupvsize;
        k.yratio = b->usedpady - t == 0 ? 1.0f
                                        : ((float)b->height * b->parentyratio - (float)t) / (float)(b->usedpady - t);
    } else {
        k.yratio = b->usedpady - b->minheight == 0
                       ? 1.0f
                       : ((float)b->height * b->parentyratio - (float)b->minheight) /
                             (float)(b->usedpady - b->minheight);
    }
    if (s) {
        s->parentxratio = k.xratio;
        s->parentyratio = k.yratio;
    }
}

// Measuring: along the box the children add up, across it only the largest counts.
void measure_children(Plan& plan, BoxRecord* b, int d, int X, int Y, Room& room, int n, int& Mx, int& My) {
    const bool vert = b->type == BOXVERT;
    int Px = 0, Py = 0;
    for (int i = 0; i < b->count; ++i) {
        BoxItem& k = b->items[i];
        BoxRecord* s = k.type == TYPEBOX ? plan.box(k.hwnd) : nullptr;
        if (s) measure_nested_box(plan, b, k, s, d, X, Y, room, n);
        child_ratios(b, k, s, d, n);
        if (vert) {
            int w = 2 * k.pad + k.width;
            Mx = std::max(Mx, w);
            Px = std::max(Px, k.hsize ? 2 * k.pad : w);
        } else if (k.width != -1) {
            room.Rx += 2 * k.pad + k.width;
            room.Fx += k.hsize ? 2 * k.pad : 2 * k.pad + k.width;
        }
        if (!vert) {
            int h = 2 * k.pad + k.height;
            My = std::max(My, h);
            Py = std::max(Py, k.vsize ? 2 * k.pad : h);
        } else if (k.height != -1) {
            room.Ry += 2 * k.pad + k.height;
            room.Fy += k.vsize ? 2 * k.pad : 2 * k.pad + k.height;
        }
    }
    room.Rx += Mx;
    room.Ry += My;
    room.Fx += Px;
    room.Fy += Py;
}

// Growing children take the box's full breadth; nested boxes get their ratios for it and
// are laid out inside.
void stretch_children(Plan& plan, BoxRecord* b, int d, int X, int Y, Room& entry, int Mx, int My) {
    const bool vert = b->type == BOXVERT;
    for (int i = 0; i < b->count; ++i) {
        BoxItem& k = b->items[i];
        if (k.hsize && vert) k.width = Mx - 2 * k.pad;
        if (k.vsize && !vert) k.height = My - 2 * k.pad;
        BoxRecord* s = k.type == TYPEBOX ? plan.box(k.hwnd) : nullptr;
        if (!s) continue;
        if (d > 0) {
            if (vert) {
                float v = (float)(s->usedpadx - 2 * k.pad - 2 * b->pad);
                s->xratio = v == 0.0f ? b->xratio : ((float)k.width * b->xratio - (float)(2 * k.pad + 2 * b->pad)) / v;
                s->width = k.width;
            } else {
                float v = (float)(s->usedpady - 2 * k.pad - 2 * b->pad);
                s->yratio = v == 0.0f ? b->yratio : ((float)k.height * b->yratio - (float)(2 * k.pad + 2 * b->pad)) / v;
                s->height = k.height;
            }
        }
        layout(plan, s, d + 1, X, Y, entry, kPlaceNested);
    }
}

// One child in its slot (top-left x, y, size W x H), by its class, in a box of height hb.
// True when the kept moves went to the window manager on the way (the windows' procedures
// have run since).
bool place_child(Plan& plan, int hb, BoxItem& k, int x, int y, int W, int H) {
    switch (plan.kind(k.hwnd)) {
    case Kind::combo:
        // The combo box hangs 100 pixels below its slot inside its wrapper, room for its list.
        plan.set(k.hwnd, 0, -100, W, H + 100, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
        if (HWND wrapper = plan.combo_wrapper(k.hwnd)) place(plan, hb, wrapper, x, y, W, H);
        return false;
    case Kind::entry: place(plan, hb, k.hwnd, x + 3, y + 3, W - 6, H - 6); return false;
    case Kind::notebook:
        place(plan, hb, k.hwnd, x, y, W, H);
        // The pages are laid out to the notebook's new page area, which it works out itself.
        plan.apply();
        notebook_layout_pages(k.hwnd);
        return true;
    case Kind::scroll_or_split:
        // Scroll boxes and split bars arrange their insides themselves, from their real size.
        place(plan, hb, k.hwnd, x, y, W, H);
        plan.apply();
        inner_layout(k.hwnd, W, H);
        return true;
    default: {
        place(plan, hb, k.hwnd, x, y, W, H);
        BoxRecord* s = k.type == TYPEBOX ? plan.box(k.hwnd) : nullptr;
        if (s && s->grouphwnd) plan.set(s->grouphwnd, 0, 0, W, H, SWP_MOVE | SWP_SIZE);
        return false;
    }
    }
}

// Placement: each child in turn, grown by its share of the extra room.
void place_children(Plan& plan, BoxRecord* b, int d) {
    const bool vert = b->type == BOXVERT;
    int cx = b->pad, cy = b->pad;
    if (b->grouphwnd) {
        cx += 3;
        cy += b->groupvsize - 3;
    }
    int hb = plan.height(b->hwnd);
    for (int i = 0; i < b->count; ++i) {
        BoxItem& k = b->items[i];
        int w = k.width, h = k.height;
        int ex = (int)((float)w * k.xratio - (float)w);
        int ey = (int)((float)h * k.yratio - (float)h);
        if (w <= 0 || h <= 0) continue;
        if (d == 0) {
            ++ex;
            ++ey;
        }
        if (!k.vsize) ey = 0;
        if (!k.hsize) ex = 0;
        if (place_child(plan, hb, k, cx + k.pad, cy + k.pad, w + ex, h + ey)) hb = plan.height(b->hwnd);
        if (vert)
            cy += 2 * k.pad + h + ey;
        else
            cx += 2 * k.pad + w + ex;
    }
}

void layout(Plan& plan, BoxRecord* b, int d, int X, int Y, Room& room, int n) {
    Room entry = room;  // the nested layouts of the stretching pass start from here
    add_own_room(b, room);
    int Mx = 0, My = 0;
    measure_children(plan, b, d, X, Y, room, n, Mx, My);
    if (n == kMeasure) return;
    stretch_children(plan, b, d, X, Y, entry, Mx, My);
    place_children(plan, b, d);
}

}  // namespace

bool box_resize(BoxRecord* box, int x, int y) {
    if (!box || !x || !y) return false;
    PlanScope scope;
    Room room;
    layout(scope.plan(), box, 0, x, y, room, kMeasure);
    if (room.Rx - room.Fx == 0 || room.Ry - room.Fy == 0) return false;
    box->xratio = (float)(x - room.Fx) / (float)(room.Rx - room.Fx);
    box->yratio = (float)(y - room.Fy) / (float)(room.Ry - room.Fy);
    room = Room{};
    layout(scope.plan(), box, 0, x, y, room, kPlace);
    return true;
}

void box_measure(BoxRecord* box, int x, int y, int& Rx, int& Ry) {
    PlanScope scope;
    Room room;
    layout(scope.plan(), box, 0, x, y, room, kMeasure);
    Rx = room.Rx;
    Ry = room.Ry;
}

void notebook_layout_page(HWND notebook, ULONG pageid) {
    HWND page = (HWND)LONGFROMMR(WinSendMsg(notebook, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(pageid), 0));
    BoxRecord* box = box_of(page);
    if (!box) return;
    LONG x = 0, y = 0;
    ULONG w = 0, h = 0;
    tl_window_get_pos_size(notebook, &x, &y, &w, &h);
    RECTL r{x, y, x + (LONG)w, y + (LONG)h};
    WinSendMsg(notebook, BKM_CALCPAGERECT, MPFROMP(&r), MPFROMLONG(TRUE));
    box_resize(box, r.xRight - r.xLeft, r.yTop - r.yBottom);
}

void notebook_layout_pages(HWND notebook) {
    ULONG page = LONGFROMMR(WinSendMsg(notebook, BKM_QUERYPAGEID, 0, MPFROMLONG(0x00400004)));
    for (int guard = 0; page && guard < 100000; ++guard) {
        notebook_layout_page(notebook, page);
        page = LONGFROMMR(WinSendMsg(notebook, BKM_QUERYPAGEID, MPFROMLONG(page), MPFROMLONG(0x00400008)));
    }
}

void pack(HWND box, HWND item, int index, int width, int height, int hsize, int vsize, int pad, const char* funcname) {
    if (box == item) {
        tl_messagebox(funcname, 64, "Danger! Danger! Will Robinson; box and item are the same!");
        return;
    }
    if (!is_handle(box) || !is_handle(item)) return;
    HWND target = box;
    if (HWND client = WinWindowFromID(box, FID_CLIENT)) {
        HWND inner = (HWND)(uintptr_t)tl_window_get_data(box, "_tl_box");
        if (inner) {
            target = inner;
        } else {
            target = client;
            hsize = vsize = 1;
        }
    }
    BoxRecord* b = box_of(target);
    if (!b) return;
    if (target == item) {
        tl_messagebox(funcname, 64, "Danger! Danger! Will Robinson; box and item are the same!");
        return;
    }
    HWND wrapper = (HWND)(uintptr_t)tl_window_get_data(item, "_tl_combo_box");

    index = std::clamp(index, 0, b->count);
    auto* items = new BoxItem[(size_t)b->count + 1]();
    for (int i = 0, j = 0; i < b->count; ++i, ++j) {
        if (j == index) ++j;
        items[j] = b->items[i];
    }

    if (vsize && !height) height = 1;
    if (hsize && !width) width = 1;

    std::string cls = class_name(item);
    int type = TYPEITEM;
    if (cls == WC_FRAME) {
        type = TYPEBOX;
    } else {
        if (!width && !hsize)
            tl_messagebox(funcname, 64, "Width and expand Horizonal both unset for box: %x item: %x", target, item);
        if (!height && !vsize)
            tl_messagebox(funcname, 64, "Height and expand Vertical both unset for box: %x item: %x", target, item);
    }
    // The message boxes above run a modal loop; the box may have changed meanwhile.
    if (box_of(target) != b) {
        delete[] items;
        return;
    }

    BoxItem& k = items[index];
    k.type = type;
    k.hwnd = item;
    k.width = k.origwidth = width;
    k.height = k.origheight = height;
    k.pad = pad;
    k.hsize = hsize ? 1 : 0;
    k.vsize = vsize ? 1 : 0;
    delete[] b->items;
    b->items = items;
    b->count++;

    if (cls != WC_ENTRYFIELD && cls != WC_SPINBUTTON && cls != WC_COMBOBOX) WinSetOwner(item, target);
    WinSetParent(wrapper ? wrapper : item, target, FALSE);
}

bool unpack(HWND box, HWND item) {
    BoxRecord* b = box_of(box);
    if (!b) return true;
    if (b->count == 0) return true;
    int found = -1;
    for (int i = 0; i < b->count; ++i)
        if (b->items[i].hwnd == item) found = i;
    if (found < 0) return false;
    for (int i = found; i + 1 < b->count; ++i) b->items[i] = b->items[i + 1];
    b->count--;
    if (b->count == 0) {
        delete[] b->items;
        b->items = nullptr;
    }
    return true;
}

}  // namespace tl

using namespace tl;

void tl_box_pack_start(HWND box, HWND item, int width, int height, int hsize, int vsize, int pad) {
    pack(box, item, 65536, width, height, hsize, vsize, pad, "tl_box_pack_start()");
}

void tl_box_pack_end(HWND box, HWND item, int width, int height, int hsize, int vsize, int pad) {
    pack(box, item, 0, width, height, hsize, vsize, pad, "tl_box_pack_end()");
}

void tl_box_pack_at_index(HWND box, HWND item, int index, int width, int height, int hsize, int vsize, int pad) {
    pack(box, item, index, width, height, hsize, vsize, pad, "tl_box_pack_at_index()");
}

void tl_window_redraw(HWND window) {
    if (!is_handle(window)) return;
    HWND client = WinWindowFromID(window, FID_CLIENT);
    HWND lw = client ? client : window;
    fix_button_owners(toplevel_frame(window), 0);
    BoxRecord* b = box_of(lw);
    if (!b) return;
    SWP swp{};
    WinQueryWindowPos(lw, &swp);
    HWND first = b->count > 0 && b->items ? b->items[0].hwnd : 0;
    SWP before{};
    if (first) {
        WinQueryWindowPos(first, &before);
        WinSetWindowPos(first, 0, 0, 0, swp.cx, swp.cy, SWP_MOVE | SWP_SIZE);
    }
    HWND hide = (client && first) ? first : window;
    WinShowWindow(hide, FALSE);
    // When nothing in the box can grow the layout places nothing, and the stretch above
    // would stay: the first child goes back to the place and size its packing gave it.
    if (!box_resize(b, swp.cx, swp.cy) && first)
        WinSetWindowPos(first, 0, before.x, before.y, before.cx, before.cy, SWP_MOVE | SWP_SIZE);
    WinShowWindow(hide, TRUE);
}
