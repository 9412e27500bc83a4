// WC_CONTAINER "#37": records with emphasis, shown in a details view of typed columns
// (with an optional split bar between two panes and column titles) or as a tree with
// expandable parents. Records and columns are allocated by the container and belong to
// it; a record of another container is refused. Workspace coordinates, used by
// CM_QUERYRECORDRECT and CM_QUERYVIEWPORTRECT with CMA_WORKSPACE, have their origin at the
// bottom left of the whole laid-out content.
#include "toolkit/platform/pm/controls/classes.h"
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/pm/controls/look.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ctl {
namespace {

constexpr USHORT kScrollId = 0x8006;
// Two nested one-pixel frames, drawn in paint; data_area insets by the same amount.
constexpr LONG kBorder = 2;
// The gap that panes leaves between left and right, which is also the strip where a drag can
// start.
constexpr LONG kSplitWidth = 4;

// The container's own notes on a record, kept apart from the RECORDCORE that the application can
// write to. A record that is allocated but not inserted has a Node with no parent and no children.
struct Node {
    bool inserted = false;
    PRECORDCORE parent = nullptr;
    std::vector<PRECORDCORE> children;
    size_t pos = 0;  // place among its siblings when last numbered; checked before use
};

struct ColumnLayout {
    PFIELDINFO field;
    LONG x, width;      // in the pane's own coordinates
    bool right_pane;
};

using Rows = std::vector<std::pair<PRECORDCORE, int>>;

// What is worked out from all records at once (the rows as shown, the column widths) is
// kept until something changes, so that walking every record does not redo it per record.
struct Derived {
    // Starts unequal to the container's gen of 0, so the first use computes both. The two numbers
    // are separate because the rows are often needed without the column widths.
    unsigned rows_gen = ~0u, layout_gen = ~0u;
    Rows rows;
    // The reverse of rows: where each shown record stands. Filtered records and those under a
    // collapsed parent are missing from it.
    std::unordered_map<PRECORDCORE, size_t> row_at;
    std::vector<ColumnLayout> layout;
};

// Everything one container knows. Messages change the records, columns or info and bump gen; the
// rows and column layout are then derived again when next asked for, and scrolling, hit testing
// and painting work from those.
struct Cnr {
    std::unordered_map<PRECORDCORE, Node> records;   // every record this container allocated
    std::vector<PRECORDCORE> roots;                  // inserted top-level records, in order
    std::vector<PFIELDINFO> columns;                 // inserted columns, in order
    // Holds each column from allocation until it is freed, inserted or not; the columns list above
    // is a selection from it in display order.
    std::vector<PFIELDINFO> allocated_columns;
    CNRINFO info{};
    LONG scroll = 0;            // pixels scrolled down from the top
    // The fixed end of a Shift selection; cleared when its record is freed.
    PRECORDCORE anchor = nullptr;
    bool focus = false;
    bool dragging_split = false;
    HWND vscroll = 0;
    ULONG inserted_total = 0;
    unsigned gen = 0;           // bumped by every change to records, columns, view or font
    // Mutable so that functions taking a const container can fill it on demand.
    mutable Derived derived;
};
Instances<Cnr> g_cnrs;

void changed(Cnr& c) { ++c.gen; }

// Looks the pointer up without reading through it, so a foreign or already freed record can be
// asked about.
bool owns(const Cnr& c, PRECORDCORE r) { return r && c.records.count(r); }
bool inserted(const Cnr& c, PRECORDCORE r) {
    auto it = c.records.find(r);
    return it != c.records.end() && it->second.inserted;
}

// Positions such as CMA_FIRST travel in the same parameter as a record pointer, so the pointer's
// value is compared with the constant.
bool is_pos(const void* p, ULONG v) { return reinterpret_cast<std::uintptr_t>(p) == v; }

ULONG view(const Cnr& c) { return c.info.flWindowAttr & (CV_TEXT | CV_NAME | CV_ICON | CV_DETAIL | CV_TREE); }
bool tree_view(const Cnr& c) { return (c.info.flWindowAttr & CV_TREE) != 0; }
// The tree wins when both view bits are set.
bool details_view(const Cnr& c) { return !tree_view(c) && (c.info.flWindowAttr & CV_DETAIL); }

ULONG sel_mode(HWND hwnd) {
    ULONG s = style_of(hwnd);
    if (s & CCS_MULTIPLESEL) return CCS_MULTIPLESEL;
    if (s & CCS_EXTENDSEL) return CCS_EXTENDSEL;
    return CCS_SINGLESEL;
}

// A null parent means the top level. Any other parent must already be in records, because
// operator[] would add an empty node for an unknown one.
std::vector<PRECORDCORE>& siblings(Cnr& c, PRECORDCORE parent) { return parent ? c.records[parent].children : c.roots; }

// Records as shown, top to bottom: a tree shows children of expanded records only.
void compute_rows(const Cnr& c, Rows& out) {
    out.clear();
    std::vector<std::pair<PRECORDCORE, int>> stack;
    for (auto it = c.roots.rbegin(); it != c.roots.rend(); ++it) stack.push_back({*it, 0});
    while (!stack.empty()) {
        auto [r, depth] = stack.back();
        stack.pop_back();
        if (r->flRecordAttr & CRA_FILTERED) continue;
        out.push_back({r, depth});
        if (tree_view(c) && (r->flRecordAttr & CRA_EXPANDED)) {
            const auto& kids = c.records.at(r).children;
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, depth + 1});
        }
    }
}

// The reference points into the cache and its content changes with the next rebuild, so code that
// may trigger one while walking should take a copy through visible_rows.
const Rows& shown_rows(const Cnr& c) {
    Derived& d = c.derived;
    if (d.rows_gen != c.gen) {
        compute_rows(c, d.rows);
        d.row_at.clear();
        for (size_t i = 0; i < d.rows.size(); ++i) d.row_at[d.rows[i].first] = i;
        d.rows_gen = c.gen;
    }
    return d.rows;
}

// A copy, for callers such as user_select that notify the owner while they walk the rows: a
// message sent back by the owner may cause the cache to be rebuilt.
void visible_rows(const Cnr& c, Rows& out) { out = shown_rows(c); }

// Every inserted record, parents before children.
void all_records(const Cnr& c, std::vector<PRECORDCORE>& out) {
    out.clear();
    std::vector<PRECORDCORE> stack(c.roots.rbegin(), c.roots.rend());
    while (!stack.empty()) {
        PRECORDCORE r = stack.back();
        stack.pop_back();
        out.push_back(r);
        const auto& kids = c.records.at(r).children;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
}

ULONG inserted_count(const Cnr& c) { return c.inserted_total; }

// A tree with a line height of 14 and icons of 16 gets rows of 18 before extra spacing. Negative
// spacing counts as 0, so the result is at least 2 and can serve as a divisor.
LONG row_height(HWND hwnd, const Cnr& c) {
    look::Measure m(hwnd);
    LONG lh = m.hps() ? look::line_height(m.hps()) : 16;
    LONG icon = (c.info.flWindowAttr & CV_MINI) || tree_view(c) ? std::max<LONG>(c.info.slBitmapOrIcon.cy, 16) : 0;
    return std::max(lh, icon) + 2 + std::max<LONG>(0, c.info.cyLineSpacing);
}

// Zero unless the details view asks for column titles, so callers can subtract it without testing
// the view.
LONG title_height(HWND hwnd, const Cnr& c) {
    if (!details_view(c) || !(c.info.flWindowAttr & CA_DETAILSVIEWTITLES)) return 0;
    look::Measure m(hwnd);
    return (m.hps() ? look::line_height(m.hps()) : 16) + 6;
}

LONG cnr_title_height(HWND hwnd, const Cnr& c) {
    if (!(c.info.flWindowAttr & CA_CONTAINERTITLE) || !c.info.pszCnrTitle) return 0;
    look::Measure m(hwnd);
    return (m.hps() ? look::line_height(m.hps()) : 16) + 6;
}

// Where records are drawn: inside the border, left of the scroll bar and below both titles. A 200
// by 150 window with a 16 pixel scroll bar and 20 pixels of titles leaves x 2 to 182 and y 2 to
// 128. When the titles need more than there is, the area has no height instead of a negative one.
RECTL data_area(HWND hwnd, const Cnr& c) {
    RECTL r = look::inset(look::window_rect(hwnd), kBorder);
    if (c.vscroll) r.xRight -= WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
    r.yTop -= title_height(hwnd, c) + cnr_title_height(hwnd, c);
    if (r.yTop < r.yBottom) r.yTop = r.yBottom;
    return r;
}

// ---- Column values ----

std::string cell_text(const PRECORDCORE r, const FIELDINFO* f) {
    const char* base = reinterpret_cast<const char*>(r) + f->offStruct;
    char buf[32];
    if (f->flData & CFA_STRING) {
        // The record holds a pointer to the string, not its characters; a null pointer gives an
        // empty cell.
        const char* s = nullptr;
        std::memcpy(&s, base, sizeof s);
        return s ? s : "";
    }
    if (f->flData & CFA_ULONG) {
        ULONG v;
        std::memcpy(&v, base, sizeof v);
        std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(v));
        return buf;
    }
    if (f->flData & CFA_DATE) {
        CDATE d;
        std::memcpy(&d, base, sizeof d);
        std::snprintf(buf, sizeof buf, "%02u-%02u-%04u", d.month, d.day, d.year);
        return buf;
    }
    if (f->flData & CFA_TIME) {
        CTIME t;
        std::memcpy(&t, base, sizeof t);
        std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", t.hours, t.minutes, t.seconds);
        return buf;
    }
    return "";
}

HPOINTER cell_icon(const PRECORDCORE r, const FIELDINFO* f) {
    HPOINTER p = 0;
    std::memcpy(&p, reinterpret_cast<const char*>(r) + f->offStruct, sizeof p);
    return p;
}

// The number of columns that belong to the left pane. With three columns and the second one named
// as last, this is 2. If none is named, or the named one is not inserted, all columns count as
// left and there is no split.
size_t split_index(const Cnr& c) {
    if (!c.info.pFieldInfoLast) return c.columns.size();
    auto it = std::find(c.columns.begin(), c.columns.end(), c.info.pFieldInfoLast);
    return it == c.columns.end() ? c.columns.size() : static_cast<size_t>(it - c.columns.begin()) + 1;
}
// A split needs at least one column beyond the cut and a bar position above 0.
bool split(const Cnr& c) { return split_index(c) < c.columns.size() && c.info.xVertSplitbar > 0; }

std::vector<ColumnLayout> compute_layout(HWND hwnd, const Cnr& c) {
    std::vector<ColumnLayout> out;
    look::Measure m(hwnd);
    const Rows& rows = shown_rows(c);
    size_t cut = split_index(c);
    LONG x = 0;
    for (size_t i = 0; i < c.columns.size(); ++i) {
        PFIELDINFO f = c.columns[i];
        // Skipped columns still count in i, because the cut is an index into all inserted columns.
        if (f->flData & CFA_INVISIBLE) continue;
        if (i == cut) x = 0;
        LONG w = static_cast<LONG>(f->cxWidth);
        // A width of 0 means automatic: the wider of the title and the widest shown cell, plus 12.
        // A title of 40 over cells up to 55 gives 67. Every shown row is measured for this, which
        // is why the result is cached.
        if (!w) {
            const char* title = static_cast<const char*>(f->pTitleData);
            w = title ? look::text_width(m.hps(), title) : 0;
            if (f->flData & CFA_BITMAPORICON) w = std::max<LONG>(w, c.info.slBitmapOrIcon.cx > 0 ? c.info.slBitmapOrIcon.cx : 16);
            else
                for (auto& [r, d] : rows) w = std::max(w, look::text_width(m.hps(), cell_text(r, f)));
            // Six pixels on either side, matching the offset at which paint_cell starts
            // left-aligned text.
            w += 12;
        }
        out.push_back({f, x, w, i >= cut});
        x += w;
    }
    return out;
}

// Computed at most once per generation. A width taken from the cells depends on the rows, so both
// must be invalidated by the same gen.
const std::vector<ColumnLayout>& column_layout(HWND hwnd, const Cnr& c) {
    Derived& d = c.derived;
    if (d.layout_gen != c.gen) {
        d.layout = compute_layout(hwnd, c);
        d.layout_gen = c.gen;
    }
    return d.layout;
}

// Left pane and right pane, in window coordinates.
void panes(HWND hwnd, const Cnr& c, RECTL* left, RECTL* right) {
    RECTL a = data_area(hwnd, c);
    a.yTop += title_height(hwnd, c);
    *left = a;
    *right = look::rect(a.xRight, a.yBottom, a.xRight, a.yTop);
    if (details_view(c) && split(c)) {
        LONG sx = std::clamp<LONG>(a.xLeft + c.info.xVertSplitbar, a.xLeft, a.xRight);
        left->xRight = sx;
        *right = look::rect(std::min(a.xRight, sx + kSplitWidth), a.yBottom, a.xRight, a.yTop);
    }
}

LONG content_height(HWND hwnd, const Cnr& c) {
    return static_cast<LONG>(shown_rows(c).size()) * row_height(hwnd, c);
}

// Must follow whatever changes the number of rows, their height or the window size: it pulls the
// scroll offset back into range before telling the scroll bar. The bar counts rows, not pixels.
void update_scroll(HWND hwnd, Cnr& c) {
    RECTL a = data_area(hwnd, c);
    LONG h = a.yTop - a.yBottom;
    LONG max = std::max<LONG>(0, content_height(hwnd, c) - h);
    c.scroll = std::clamp<LONG>(c.scroll, 0, max);
    if (!c.vscroll) return;
    LONG rh = std::max<LONG>(1, row_height(hwnd, c));
    // Rounded up, so a partly hidden row still counts: 105 pixels of overflow with rows of 20 give
    // a range of 0 to 6.
    LONG last = (max + rh - 1) / rh;
    // The range is capped at 0x7FFF because the bar's positions are signed 16-bit values, which is
    // also how on_vscroll reads them.
    WinSendMsg(c.vscroll, SBM_SETSCROLLBAR, MPFROMSHORT(static_cast<USHORT>(c.scroll / rh)), MPFROM2SHORT(0, static_cast<USHORT>(std::min<LONG>(last, 0x7FFF))));
    WinSendMsg(c.vscroll, SBM_SETTHUMBSIZE, MPFROM2SHORT(static_cast<USHORT>(std::max<LONG>(1, h / rh)), static_cast<USHORT>(std::min<LONG>(0x7FFF, content_height(hwnd, c) / rh))), 0);
    WinEnableWindow(c.vscroll, max > 0);
}

void redraw(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

// The distance reported is the one really moved, after clamping. At offset 90 with a maximum of
// 100, a request for 20 moves and reports 10; at the end already, nothing is redrawn or sent.
void scroll_by(HWND hwnd, Cnr& c, LONG dy) {
    LONG before = c.scroll;
    c.scroll += dy;
    update_scroll(hwnd, c);
    if (c.scroll != before) {
        redraw(hwnd);
        notify_owner(hwnd, CN_SCROLL, MPFROMLONG(static_cast<ULONG>(c.scroll - before)));
    }
}

LONG row_index(const Cnr& c, PRECORDCORE r) {
    // Called for its effect on the cache: row_at may only be read once the rows are up to date.
    shown_rows(c);
    auto it = c.derived.row_at.find(r);
    return it == c.derived.row_at.end() ? -1 : static_cast<LONG>(it->second);
}

// Scrolls by the least that brings the whole row into view. With rows of 20 in an area of 100 at
// offset 0, row 6 ends at 140, so the content moves by 40. A record that is not shown causes no
// scrolling.
void show_record(HWND hwnd, Cnr& c, PRECORDCORE r) {
    LONG i = row_index(c, r);
    if (i < 0) return;
    LONG rh = row_height(hwnd, c);
    RECTL a = data_area(hwnd, c);
    LONG h = a.yTop - a.yBottom;
    if (i * rh < c.scroll) scroll_by(hwnd, c, i * rh - c.scroll);
    else if ((i + 1) * rh > c.scroll + h) scroll_by(hwnd, c, (i + 1) * rh - h - c.scroll);
}

// ---- Emphasis ----

void notify_emphasis(HWND hwnd, PRECORDCORE r, ULONG mask) {
    NOTIFYRECORDEMPHASIS n{hwnd, r, mask};
    notify_owner(hwnd, CN_EMPHASIS, MPFROMP(&n));
}

// Changes all attributes first and notifies afterwards, so the owner sees the final state already
// on the first CN_EMPHASIS. Records that lose the cursor or selection are reported before the one
// that gains it. The result is false only when the record is not inserted; a call that changes
// nothing still succeeds, silently.
bool set_emphasis(HWND hwnd, Cnr& c, PRECORDCORE r, bool on, ULONG flags) {
    if (!inserted(c, r)) return false;
    std::vector<std::pair<PRECORDCORE, ULONG>> changes;
    // One cursor; one selection unless the container allows more.
    if (on && (flags & (CRA_CURSORED | CRA_SELECTED))) {
        std::vector<PRECORDCORE> all;
        all_records(c, all);
        // The cursor is exclusive in every mode, the selection only in single selection. The
        // search goes over all inserted records, so a hidden record gives up its emphasis too.
        ULONG exclusive = flags & CRA_CURSORED;
        if (sel_mode(hwnd) == CCS_SINGLESEL) exclusive |= flags & CRA_SELECTED;
        if (exclusive)
            for (PRECORDCORE o : all)
                if (o != r && (o->flRecordAttr & exclusive)) {
                    ULONG was = o->flRecordAttr & exclusive;
                    o->flRecordAttr &= ~exclusive;
                    changes.push_back({o, was});
                }
    }
    ULONG before = r->flRecordAttr;
    if (on) r->flRecordAttr |= flags; else r->flRecordAttr &= ~flags;
    // The mask names only the bits that really changed: selecting and cursoring a record that
    // already has the cursor reports CRA_SELECTED alone.
    if (r->flRecordAttr != before) changes.push_back({r, (r->flRecordAttr ^ before) & flags});
    if (!changes.empty()) redraw(hwnd);
    for (auto& [rec, mask] : changes) notify_emphasis(hwnd, rec, mask);
    return true;
}

// The cursor is kept in the records' own attributes, so finding it is a search. The record may be
// hidden, in which case row_index gives -1 for it.
PRECORDCORE cursored(Cnr& c) {
    std::vector<PRECORDCORE> all;
    all_records(c, all);
    for (PRECORDCORE r : all)
        if (r->flRecordAttr & CRA_CURSORED) return r;
    return nullptr;
}

// ---- Tree ----

bool expand(HWND hwnd, Cnr& c, PRECORDCORE r, bool open) {
    if (!r) {
        std::vector<PRECORDCORE> all;
        all_records(c, all);
        for (PRECORDCORE o : all)
            if (!c.records[o].children.empty()) expand(hwnd, c, o, open);
        return true;
    }
    if (!inserted(c, r)) return false;
    bool is_open = r->flRecordAttr & CRA_EXPANDED;
    // Already in the wanted state: success without a redraw or a notification.
    if (is_open == open) return true;
    // Exactly one of the two bits is set afterwards.
    r->flRecordAttr = (r->flRecordAttr & ~(CRA_EXPANDED | CRA_COLLAPSED)) | (open ? CRA_EXPANDED : CRA_COLLAPSED);
    // The row cache has to be dropped before update_scroll, which counts the rows to find the new
    // range.
    changed(c);
    update_scroll(hwnd, c);
    redraw(hwnd);
    notify_owner(hwnd, open ? CN_EXPANDTREE : CN_COLLAPSETREE, MPFROMP(r));
    return true;
}

// ---- Records ----

PRECORDCORE alloc_records(Cnr& c, ULONG extra, ULONG count) {
    // A count of 0 or an oversized request is refused before anything is allocated.
    if (count == 0 || count > 0x100000 || extra > 0x10000) return nullptr;
    PRECORDCORE first = nullptr, prev = nullptr;
    for (ULONG i = 0; i < count; ++i) {
        auto* r = static_cast<PRECORDCORE>(std::calloc(1, sizeof(RECORDCORE) + extra));
        if (!r) break;
        r->cb = sizeof(RECORDCORE);
        c.records.emplace(r, Node{});
        if (prev) prev->preccNextRecord = r; else first = r;
        prev = r;
    }
    return first;
}

// Does not touch the list of siblings: the record must already be out of it, or a dangling pointer
// stays behind.
void free_record(Cnr& c, PRECORDCORE r) {
    c.records.erase(r);
    if (c.anchor == r) c.anchor = nullptr;
    std::free(r);
}

// Everything is checked before the first change, so a refused call, answered with 0, leaves the
// container as it was. On success the answer is the total number of inserted records, descendants
// included.
LONG insert_records(HWND hwnd, Cnr& c, PRECORDCORE first, const RECORDINSERT* ri) {
    if (!first || !ri || ri->cRecordsInsert == 0) return 0;
    PRECORDCORE parent = ri->pRecordParent;
    if (parent && !inserted(c, parent)) return 0;
    std::vector<PRECORDCORE> batch;
    std::unordered_set<PRECORDCORE> seen;
    for (PRECORDCORE r = first; r && batch.size() < ri->cRecordsInsert; r = r->preccNextRecord) {
        // The set of seen records stops a chain that loops back on itself from entering a record
        // twice.
        if (!owns(c, r) || inserted(c, r) || !seen.insert(r).second) return 0;
        batch.push_back(r);
    }
    // The chain ended before the promised number of records.
    if (batch.size() != ri->cRecordsInsert) return 0;
    auto& list = siblings(c, parent);
    size_t at;
    if (is_pos(ri->pRecordOrder, CMA_FIRST)) at = 0;
    else if (is_pos(ri->pRecordOrder, CMA_END) || !ri->pRecordOrder) at = list.size();
    else {
        // The record to insert after must be among the children of the same parent. With A and B
        // present, inserting X and Y after A puts them at index 1 and gives A, X, Y, B.
        auto it = std::find(list.begin(), list.end(), ri->pRecordOrder);
        if (it == list.end()) return 0;
        at = static_cast<size_t>(it - list.begin()) + 1;
    }
    list.insert(list.begin() + static_cast<long>(at), batch.begin(), batch.end());
    for (size_t i = 0; i < batch.size(); ++i) {
        PRECORDCORE r = batch[i];
        Node& n = c.records[r];
        n.inserted = true;
        n.parent = parent;
        // Only the new records are numbered. Those pushed further down keep an old number until
        // query_record notices.
        n.pos = at + i;
        // A new record starts collapsed unless the application marked it expanded.
        if (!(r->flRecordAttr & CRA_EXPANDED)) r->flRecordAttr |= CRA_COLLAPSED;
    }
    c.inserted_total += static_cast<ULONG>(batch.size());
    // Comes before update_scroll, which needs the new row count.
    changed(c);
    c.info.cRecords = inserted_count(c);
    update_scroll(hwnd, c);
    if (ri->fInvalidateRecord) redraw(hwnd);
    return static_cast<LONG>(c.info.cRecords);
}

// Takes r and its descendants out of the view; frees them with `free_them`.
void remove_tree(Cnr& c, PRECORDCORE r, bool free_them) {
    std::vector<PRECORDCORE> kids = c.records[r].children;
    for (PRECORDCORE k : kids) remove_tree(c, k, free_them);
    --c.inserted_total;
    if (free_them) {
        free_record(c, r);
    } else {
        Node& n = c.records[r];
        n.inserted = false;
        n.parent = nullptr;
        n.children.clear();
    }
}

// A count of 0 removes everything. Otherwise a single record that is not inserted makes the call
// fail with -1 before any change.
LONG remove_records(HWND hwnd, Cnr& c, PRECORDCORE* list, USHORT count, USHORT flags) {
    std::vector<PRECORDCORE> targets;
    if (count == 0) targets = c.roots;
    else {
        if (!list) return -1;
        for (USHORT i = 0; i < count; ++i)
            if (!inserted(c, list[i])) return -1;
        targets.assign(list, list + count);
    }
    // One pass over each sibling list however many of its records go.
    std::unordered_set<PRECORDCORE> going(targets.begin(), targets.end()), lists;
    for (PRECORDCORE r : targets) {
        PRECORDCORE parent = c.records[r].parent;
        // A null parent goes into this set as well and stands for the top level.
        if (!lists.insert(parent).second) continue;
        auto& sib = siblings(c, parent);
        // From here on no target is in a sibling list. If a parent and its child are both listed,
        // removing the parent does not reach the child, which is removed in its own turn.
        sib.erase(std::remove_if(sib.begin(), sib.end(), [&](PRECORDCORE x) { return going.count(x) != 0; }), sib.end());
    }
    for (PRECORDCORE r : targets) {
        // This also skips a record listed twice. The test only looks up the pointer, so it works
        // after the record was freed.
        if (!inserted(c, r)) continue;  // went with a parent removed before it
        remove_tree(c, r, flags & CMA_FREE);
    }
    changed(c);
    c.info.cRecords = inserted_count(c);
    update_scroll(hwnd, c);
    if (flags & CMA_INVALIDATE) redraw(hwnd);
    return static_cast<LONG>(c.info.cRecords);
}

// CMA_FIRST and CMA_LAST ask for the top level and ignore r. Other commands need an inserted
// record and give null when there is no such neighbour.
PRECORDCORE query_record(Cnr& c, PRECORDCORE r, USHORT cmd) {
    switch (cmd) {
    case CMA_FIRST: return c.roots.empty() ? nullptr : c.roots.front();
    case CMA_LAST: return c.roots.empty() ? nullptr : c.roots.back();
    default: break;
    }
    if (!inserted(c, r)) return nullptr;
    Node& n = c.records[r];
    auto& sib = siblings(c, n.parent);
    // The stored place makes a walk with CMA_NEXT cheap, without a search at each step. With A and
    // B numbered 0 and 1, an X inserted in front leaves B at 1 where A now stands; the mismatch
    // has the whole list numbered again, and B becomes 2.
    if (n.pos >= sib.size() || sib[n.pos] != r)  // the list changed since it was numbered
        for (size_t i = 0; i < sib.size(); ++i) c.records[sib[i]].pos = i;
    auto it = sib.begin() + static_cast<long>(n.pos);
    switch (cmd) {
    case CMA_NEXT: return (it + 1 < sib.end()) ? *(it + 1) : nullptr;
    case CMA_PREV: return it > sib.begin() ? *(it - 1) : nullptr;
    case CMA_PARENT: return n.parent;
    case CMA_FIRSTCHILD: return n.children.empty() ? nullptr : n.children.front();
    case CMA_LASTCHILD: return n.children.empty() ? nullptr : n.children.back();
    default: return nullptr;
    }
}

// ---- Columns ----

PFIELDINFO alloc_columns(Cnr& c, ULONG count) {
    if (count == 0 || count > 0x1000) return nullptr;
    PFIELDINFO first = nullptr, prev = nullptr;
    for (ULONG i = 0; i < count; ++i) {
        auto* f = static_cast<PFIELDINFO>(std::calloc(1, sizeof(FIELDINFO)));
        if (!f) break;
        f->cb = sizeof(FIELDINFO);
        c.allocated_columns.push_back(f);
        if (prev) prev->pNextFieldInfo = f; else first = f;
        prev = f;
    }
    return first;
}

bool column_owned(const Cnr& c, PFIELDINFO f) { return std::find(c.allocated_columns.begin(), c.allocated_columns.end(), f) != c.allocated_columns.end(); }
bool column_inserted(const Cnr& c, PFIELDINFO f) { return std::find(c.columns.begin(), c.columns.end(), f) != c.columns.end(); }

// Makes the chain the application can follow agree with the display order. It has to run after
// every change to the columns list.
void relink_columns(Cnr& c) {
    for (size_t i = 0; i < c.columns.size(); ++i) c.columns[i]->pNextFieldInfo = i + 1 < c.columns.size() ? c.columns[i + 1] : nullptr;
    c.info.cFields = static_cast<ULONG>(c.columns.size());
}

// Clears the pointers in info that would otherwise still name the freed column. The column must
// already be out of the columns list.
void free_column(Cnr& c, PFIELDINFO f) {
    c.allocated_columns.erase(std::remove(c.allocated_columns.begin(), c.allocated_columns.end(), f), c.allocated_columns.end());
    if (c.info.pFieldInfoLast == f) c.info.pFieldInfoLast = nullptr;
    if (c.info.pFieldInfoObject == f) c.info.pFieldInfoObject = nullptr;
    std::free(f);
}

// ---- Geometry of records ----

// Row i's rectangle in workspace coordinates.
RECTL workspace_row(HWND hwnd, const Cnr& c, LONG i, LONG total_rows) {
    LONG rh = row_height(hwnd, c);
    LONG top = (total_rows - i) * rh;
    RECTL a = data_area(hwnd, c);
    return look::rect(0, top - rh, a.xRight - a.xLeft, top);
}

// Fails for a record that is inserted but not shown, since it has no row.
bool record_rect(HWND hwnd, Cnr& c, const QUERYRECORDRECT* q, RECTL* out) {
    if (!q || !out || !inserted(c, q->pRecord)) return false;
    const Rows& rows = shown_rows(c);
    LONG i = row_index(c, q->pRecord);
    if (i < 0) return false;
    int depth = rows[static_cast<size_t>(i)].second;
    RECTL r = workspace_row(hwnd, c, i, static_cast<LONG>(rows.size()));
    look::Measure m(hwnd);
    if (details_view(c)) {
        RECTL left, right;
        panes(hwnd, c, &left, &right);
        RECTL pane = q->fRightSplitWindow ? right : left;
        // From window to workspace coordinates: the left pane starts at 0, and a right pane at
        // window x 106 starts at 104.
        r.xLeft = pane.xLeft - look::window_rect(hwnd).xLeft - kBorder;
        LONG content = 0;
        for (auto& col : column_layout(hwnd, c)) {
            if (col.right_pane != (q->fRightSplitWindow != 0)) continue;
            LONG w = (col.field->flData & CFA_BITMAPORICON) ? 16 : look::text_width(m.hps(), cell_text(q->pRecord, col.field));
            // The rectangle ends where the furthest cell content ends, not at the column's edge.
            content = std::max(content, col.x + 6 + w + 6);
        }
        // With the icon alone asked for, at most 22 pixels: the 16 of the icon and its 6 pixel
        // margin.
        r.xRight = r.xLeft + ((q->fsExtent & CMA_ICON) && !(q->fsExtent & CMA_TEXT) ? std::min<LONG>(content, 22) : content);
    } else {
        // Repeats the horizontal steps of paint and must change with them. At depth 2 with an
        // indent of 16 the expand box takes 16 more, giving 48; the icon starts at 50 and the text
        // at 70.
        LONG indent = tree_view(c) ? depth * std::max<LONG>(c.info.cxTreeIndent, 16) + 16 : 0;
        const char* t = q->pRecord->pszIcon ? q->pRecord->pszIcon : q->pRecord->pszText;
        LONG tw = t ? look::text_width(m.hps(), t) : 0;
        LONG icon_x = indent + 2, text_x = icon_x + 20;
        if ((q->fsExtent & CMA_ICON) && (q->fsExtent & CMA_TEXT)) r.xLeft = icon_x, r.xRight = text_x + tw + 4;
        else if (q->fsExtent & CMA_ICON) r.xLeft = icon_x, r.xRight = icon_x + 18;
        else r.xLeft = text_x, r.xRight = text_x + tw + 4;
    }
    *out = r;
    return true;
}

// Null for a point outside the data area or below the last row.
PRECORDCORE record_at(HWND hwnd, Cnr& c, POINTL p, int* depth = nullptr) {
    RECTL a = data_area(hwnd, c);
    if (p.y >= a.yTop || p.y < a.yBottom || p.x < a.xLeft || p.x >= a.xRight) return nullptr;
    LONG rh = row_height(hwnd, c);
    // Counts pixels down from the top edge. With the top at 128, an offset of 30 and rows of 20,
    // the topmost pixel, y 127, gives 30 / 20, so row 1.
    LONG i = (a.yTop - 1 - p.y + c.scroll) / rh;
    std::vector<std::pair<PRECORDCORE, int>> rows;
    visible_rows(c, rows);
    if (i < 0 || i >= static_cast<LONG>(rows.size())) return nullptr;
    if (depth) *depth = rows[static_cast<size_t>(i)].second;
    return rows[static_cast<size_t>(i)].first;
}

// ---- Painting ----

void paint_cell(HPS hps, const Cnr& c, PRECORDCORE r, const ColumnLayout& col, LONG x0, LONG y, LONG rh, LONG clip_right, LONG fore) {
    PFIELDINFO f = col.field;
    LONG x = x0 + col.x, w = col.width;
    if (f->flData & CFA_BITMAPORICON) {
        HPOINTER icon = cell_icon(r, f);
        if (icon) {
            LONG s = 16;
            LONG ix = (f->flData & CFA_CENTER) ? x + (w - s) / 2 : (f->flData & CFA_RIGHT) ? x + w - s - 6 : x + 6;
            // An icon that would cross the pane's right edge is left out, not cut off.
            if (ix + s <= clip_right) WinStretchPointer(hps, ix, y - rh + (rh - s) / 2, s, s, icon, DP_NORMAL);
        }
    } else {
        std::string t = cell_text(r, f);
        LONG tw = look::text_width(hps, t);
        LONG tx = (f->flData & CFA_CENTER) ? x + (w - tw) / 2 : (f->flData & CFA_RIGHT) ? x + w - tw - 6 : x + 6;
        // Centred text wider than its column would start too far left, so it is held at the pane's
        // edge. On the right it is cut at the end of the column or of the pane, whichever comes
        // first.
        look::text_at(hps, std::max(tx, x0), y - rh + 1 + look::descender(hps) + (rh - 2 - look::line_height(hps)) / 2, t, fore,
                      std::min(clip_right, x + w));
    }
    (void)c;
}

// For each shown row from `from` to `to`, whether a record at each depth up to its own
// follows it before the tree steps back above that depth: at its own depth, whether it has
// a later sibling; above it, whether the ancestor at that depth has one.
std::vector<std::vector<char>> later_siblings(const Rows& rows, size_t from, size_t to) {
    std::vector<std::vector<char>> out(to > from ? to - from : 0);
    std::vector<char> seen;  // seen[k]: a row of depth k lies below, with none shallower between
    for (size_t i = rows.size(); i-- > from;) {
        size_t d = static_cast<size_t>(rows[i].second);
        if (seen.size() < d + 1) seen.resize(d + 1, 0);
        // Stored before the row marks itself, so a row does not count as its own later sibling.
        if (i < to) out[i - from].assign(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(d + 1));
        // Deeper levels seen below belong to another branch once this row is passed, so they are
        // forgotten.
        seen.resize(d + 1);
        seen[d] = 1;
    }
    return out;
}

// The lines of one tree row: a record hangs from its parent's line, which runs on to the
// parent's later siblings; an expanded record's line drops from its box to its first child.
void tree_lines(HPS hps, LONG left, LONG indent, int depth, LONG top, LONG rh, const std::vector<char>& later, bool open_below) {
    LONG mid = top - rh / 2, bottom = top - rh;
    LONG x = left + depth * indent;
    // Seven pixels in is the middle of the expand box, which paint draws from 2 to 13.
    auto column = [&](int level) { return left + level * indent + 7; };  // a record's line, below its box
    // An ancestor with a later sibling has its line running through this row, in the column of
    // that ancestor's parent.
    for (int k = 1; k < depth; ++k)
        if (later[static_cast<size_t>(k)]) look::fill(hps, look::rect(column(k - 1), bottom, column(k - 1) + 1, top), look::kShadow);
    LONG from = depth > 0 ? column(depth - 1) : x + 7;
    if (depth > 0) {
        // The last child's line stops at the middle of its row; for the others it runs on to the
        // next row.
        LONG low = later[static_cast<size_t>(depth)] ? bottom : mid;
        look::fill(hps, look::rect(from, low, from + 1, top), look::kShadow);
    }
    // The branch from the parent's column to the icon, which starts 18 pixels in. With left at 2,
    // an indent of 16 and depth 1, it runs from 9 to 36.
    look::fill(hps, look::rect(from, mid, x + 18, mid + 1), look::kShadow);
    if (open_below) look::fill(hps, look::rect(column(depth), bottom, column(depth) + 1, mid), look::kShadow);
}

// Draws from the outside in: frame, container title, then either the two details panes or the rows
// of the tree and list views. Positions come from the same helpers as the hit tests, so a click
// lands on the record drawn there.
void paint(HWND hwnd, Cnr& c) {
    look::Paint p(hwnd);
    HPS hps = p.hps();
    if (!hps) return;
    RECTL win = look::window_rect(hwnd);
    look::Colors col = look::colors_of(hwnd, look::kText, look::kWindow);
    bool enabled = WinIsWindowEnabled(hwnd);
    look::fill(hps, win, col.back);
    look::sunken(hps, win, 1);
    look::bevel(hps, look::inset(win, 1), look::kDark, look::kFace, 1);
    RECTL a = data_area(hwnd, c);
    LONG rh = row_height(hwnd, c);
    LONG desc = look::descender(hps), lh = look::line_height(hps);
    if (LONG cth = cnr_title_height(hwnd, c)) {
        RECTL t = look::rect(a.xLeft, a.yTop + title_height(hwnd, c), a.xRight, a.yTop + title_height(hwnd, c) + cth);
        look::fill(hps, t, look::kFace);
        look::text(hps, t, c.info.pszCnrTitle, col.fore, DT_CENTER | DT_VCENTER);
    }
    std::vector<std::pair<PRECORDCORE, int>> rows;
    visible_rows(c, rows);
    LONG first = c.scroll / rh;
    // The first row may begin above the data area. At offset 30 with rows of 20, row 1 comes first
    // and its top lies 10 pixels above the area.
    LONG y0 = a.yTop + c.scroll - first * rh;  // top of row `first`
    if (details_view(c)) {
        RECTL left, right;
        panes(hwnd, c, &left, &right);
        auto cols = column_layout(hwnd, c);
        LONG th = title_height(hwnd, c);
        for (int pane = 0; pane < 2; ++pane) {
            RECTL pr = pane ? right : left;
            // Without a split the right pane is empty and skipped here.
            if (pr.xRight <= pr.xLeft) continue;
            if (th) {
                RECTL tr = look::rect(pr.xLeft, pr.yTop - th, pr.xRight, pr.yTop);
                look::fill(hps, tr, look::kFace);
                look::raised(hps, tr, 1);
                for (auto& cl : cols) {
                    if (cl.right_pane != (pane == 1)) continue;
                    const char* title = static_cast<const char*>(cl.field->pTitleData);
                    if (title) look::text_at(hps, pr.xLeft + cl.x + 6, tr.yBottom + (th - lh) / 2 + desc, title, col.fore, std::min(pr.xRight, pr.xLeft + cl.x + cl.width));
                    look::fill(hps, look::rect(pr.xLeft + cl.x + cl.width - 1, tr.yBottom + 2, pr.xLeft + cl.x + cl.width, tr.yTop - 2), look::kShadow);
                }
            }
            LONG y = y0;
            for (LONG i = first; i < static_cast<LONG>(rows.size()) && y > a.yBottom; ++i, y -= rh) {
                PRECORDCORE r = rows[static_cast<size_t>(i)].first;
                LONG fore = enabled ? col.fore : col.disabled_fore;
                // Cut to the data area, so highlight and frames of a partly scrolled row do not
                // run into the titles or the border.
                RECTL row = look::rect(pr.xLeft, std::max(a.yBottom, y - rh), pr.xRight, std::min(y, a.yTop));
                if (r->flRecordAttr & CRA_SELECTED) {
                    look::fill(hps, row, col.hilite_back);
                    fore = col.hilite_fore;
                }
                for (auto& cl : cols)
                    if (cl.right_pane == (pane == 1)) paint_cell(hps, c, r, cl, pr.xLeft, y, rh, pr.xRight, fore);
                if (r->flRecordAttr & CRA_SOURCE) look::outline(hps, row, col.fore);
                if (c.focus && (r->flRecordAttr & CRA_CURSORED)) look::focus_frame(hps, row);
            }
            // Drawn after the rows, so that a selected row's highlight does not cover the
            // separators.
            for (auto& cl : cols)
                if (cl.right_pane == (pane == 1) && (cl.field->flData & CFA_SEPARATOR))
                    look::fill(hps, look::rect(pr.xLeft + cl.x + cl.width - 1, a.yBottom, pr.xLeft + cl.x + cl.width, a.yTop), look::kFace);
        }
        if (split(c)) look::fill(hps, look::rect(left.xRight, a.yBottom, right.xLeft, left.yTop), look::kFace);
        return;
    }
    // Tree and the list views.
    LONG indent = std::max<LONG>(c.info.cxTreeIndent, 16);
    LONG y = y0;
    // An upper bound on the rows the loop below draws, which indexes later by distance from first.
    // With 110 pixels from y0 to the bottom and rows of 20, it allows 110 / 20 + 1, so 6 rows.
    size_t shown = std::min(rows.size(), static_cast<size_t>(std::max<LONG>(0, first + (y0 - a.yBottom) / rh + 1)));
    std::vector<std::vector<char>> later;
    if (tree_view(c) && (c.info.flWindowAttr & CA_TREELINE)) later = later_siblings(rows, static_cast<size_t>(first), shown);
    for (LONG i = first; i < static_cast<LONG>(rows.size()) && y > a.yBottom; ++i, y -= rh) {
        auto [r, depth] = rows[static_cast<size_t>(i)];
        LONG x = a.xLeft + (tree_view(c) ? depth * indent : 0);
        LONG mid = y - rh / 2;
        if (tree_view(c)) {
            bool parent = !c.records[r].children.empty();
            if (!later.empty()) {
                // The next row being deeper means that a child is really shown. An expanded record
                // whose children are all filtered gets no line downwards.
                bool open_below = (r->flRecordAttr & CRA_EXPANDED) && static_cast<size_t>(i) + 1 < rows.size() &&
                                  rows[static_cast<size_t>(i) + 1].second > depth;
                tree_lines(hps, a.xLeft, indent, depth, y, rh, later[static_cast<size_t>(i - first)], open_below);
            }
            if (parent) {
                RECTL box = look::rect(x + 2, mid - 5, x + 13, mid + 6);
                // The box is filled after the lines are drawn, so they end at its edge.
                look::fill(hps, box, look::kWindow);
                look::outline(hps, box, look::kShadow);
                look::fill(hps, look::rect(x + 4, mid, x + 11, mid + 1), look::kDark);
                // The upright stroke turns the minus into a plus while the record is collapsed.
                if (!(r->flRecordAttr & CRA_EXPANDED)) look::fill(hps, look::rect(x + 7, mid - 3, x + 8, mid + 4), look::kDark);
            }
            x += 16;
        }
        HPOINTER icon = r->hptrMiniIcon ? r->hptrMiniIcon : r->hptrIcon;
        if (icon) WinStretchPointer(hps, x + 2, y - rh + (rh - 16) / 2, 16, 16, icon, DP_NORMAL);
        x += 20;
        // The name or text is used when the view asks for it and the record has it; otherwise the
        // icon text, then the plain text.
        const char* t = (view(c) & CV_NAME) && r->pszName ? r->pszName : (view(c) & CV_TEXT) && r->pszText ? r->pszText : r->pszIcon ? r->pszIcon : r->pszText;
        std::string text = t ? t : "";
        LONG tw = look::text_width(hps, text);
        // Here the highlight covers the text only, while the details view marks the full width of
        // the pane.
        RECTL tr = look::rect(x, y - rh, std::min(a.xRight, x + tw + 4), y);
        LONG fore = enabled ? col.fore : col.disabled_fore;
        if (r->flRecordAttr & CRA_SELECTED) {
            look::fill(hps, tr, col.hilite_back);
            fore = col.hilite_fore;
        }
        look::text_at(hps, x + 2, y - rh + 1 + desc + (rh - 2 - lh) / 2, text, fore, a.xRight);
        if (r->flRecordAttr & CRA_SOURCE) look::outline(hps, tr, col.fore);
        if (c.focus && (r->flRecordAttr & CRA_CURSORED)) look::focus_frame(hps, tr);
    }
}

// ---- Input ----

void user_select(HWND hwnd, Cnr& c, PRECORDCORE r, USHORT keys) {
    ULONG mode = sel_mode(hwnd);
    // Multiple selection toggles the record whatever keys are held, and moves the cursor to it.
    if (mode == CCS_MULTIPLESEL) {
        set_emphasis(hwnd, c, r, !(r->flRecordAttr & CRA_SELECTED), CRA_SELECTED);
        set_emphasis(hwnd, c, r, true, CRA_CURSORED);
        return;
    }
    if (mode == CCS_EXTENDSEL && (keys & KC_CTRL)) {
        set_emphasis(hwnd, c, r, !(r->flRecordAttr & CRA_SELECTED), CRA_SELECTED);
        set_emphasis(hwnd, c, r, true, CRA_CURSORED);
        c.anchor = r;
        return;
    }
    if (mode == CCS_EXTENDSEL && (keys & KC_SHIFT) && c.anchor) {
        // With the anchor at row 2, a Shift click on row 5 selects rows 2 to 5 and deselects the
        // other shown rows; a following one on row 1 leaves rows 1 and 2. Records that are not
        // shown keep their selection.
        LONG a = row_index(c, c.anchor), b = row_index(c, r);
        std::vector<std::pair<PRECORDCORE, int>> rows;
        visible_rows(c, rows);
        for (LONG i = 0; i < static_cast<LONG>(rows.size()); ++i)
            set_emphasis(hwnd, c, rows[static_cast<size_t>(i)].first, i >= std::min(a, b) && i <= std::max(a, b), CRA_SELECTED);
        set_emphasis(hwnd, c, r, true, CRA_CURSORED);
        return;
    }
    if (mode == CCS_EXTENDSEL) {
        std::vector<PRECORDCORE> all;
        all_records(c, all);
        // Extended selection clears the others here, because set_emphasis makes the selection
        // exclusive only in single selection mode.
        for (PRECORDCORE o : all)
            if (o != r && (o->flRecordAttr & CRA_SELECTED)) set_emphasis(hwnd, c, o, false, CRA_SELECTED);
    }
    c.anchor = r;
    set_emphasis(hwnd, c, r, true, CRA_SELECTED | CRA_CURSORED);
}

// The record may be null: a double click on empty space is reported as well.
void enter(HWND hwnd, PRECORDCORE r, bool key) {
    NOTIFYRECORDENTER n{hwnd, key ? ULONG{TRUE} : ULONG{FALSE}, r};
    notify_owner(hwnd, CN_ENTER, MPFROMP(&n));
}

// Returns whether the key was used; other keys go on to the default procedure.
bool key(HWND hwnd, Cnr& c, USHORT fs, USHORT ch, USHORT vk) {
    if (fs & KC_KEYUP) return false;
    std::vector<std::pair<PRECORDCORE, int>> rows;
    visible_rows(c, rows);
    PRECORDCORE cur = cursored(c);
    LONG i = cur ? row_index(c, cur) : -1;
    auto go = [&](LONG to) {
        // Without rows the upper bound of the clamp would lie below the lower one.
        if (rows.empty()) return;
        to = std::clamp<LONG>(to, 0, static_cast<LONG>(rows.size()) - 1);
        PRECORDCORE r = rows[static_cast<size_t>(to)].first;
        // In multiple selection the arrows move only the cursor, since user_select would toggle
        // each record passed.
        if (sel_mode(hwnd) == CCS_MULTIPLESEL) set_emphasis(hwnd, c, r, true, CRA_CURSORED);
        else user_select(hwnd, c, r, fs & KC_SHIFT);
        show_record(hwnd, c, r);
    };
    RECTL a = data_area(hwnd, c);
    LONG page = std::max<LONG>(1, (a.yTop - a.yBottom) / row_height(hwnd, c));
    if (fs & KC_VIRTUALKEY) {
        switch (vk) {
        case VK_UP: go(i < 0 ? 0 : i - 1); return true;
        // Without a cursor i is -1, so Down lands on row 0.
        case VK_DOWN: go(i + 1); return true;
        case VK_PAGEUP: go(i - page); return true;
        case VK_PAGEDOWN: go(i + page); return true;
        case VK_HOME: go(0); return true;
        case VK_END: go(static_cast<LONG>(rows.size()) - 1); return true;
        case VK_RIGHT:
            if (tree_view(c) && cur) {
                // The first press opens the record, the next moves on to the row below it. Left
                // does the reverse: it closes an expanded record, and otherwise goes to the
                // parent.
                if (!(cur->flRecordAttr & CRA_EXPANDED) && !c.records[cur].children.empty()) expand(hwnd, c, cur, true);
                else if (!c.records[cur].children.empty()) go(i + 1);
                return true;
            }
            break;
        case VK_LEFT:
            if (tree_view(c) && cur) {
                if (cur->flRecordAttr & CRA_EXPANDED) expand(hwnd, c, cur, false);
                else if (PRECORDCORE parent = c.records[cur].parent) go(row_index(c, parent));
                return true;
            }
            break;
        case VK_NEWLINE:
        case VK_ENTER:
            if (cur) enter(hwnd, cur, true);
            return true;
        case VK_SPACE:
            // Passing KC_CTRL makes the space bar toggle the record in extended selection.
            if (cur) user_select(hwnd, c, cur, KC_CTRL);
            return true;
        default: break;
        }
    }
    if (fs & KC_CHAR) {
        if (ch == '\r') {
            if (cur) enter(hwnd, cur, true);
            return true;
        }
        if (ch == ' ' && cur) {
            user_select(hwnd, c, cur, KC_CTRL);
            return true;
        }
        if (tree_view(c) && cur && (ch == '+' || ch == '-')) {
            expand(hwnd, c, cur, ch == '+');
            return true;
        }
    }
    return false;
}

// Frees every record and column ever allocated and not yet freed, inserted or not. It runs on
// state already taken out of g_cnrs, so no later message can find the freed records.
void destroy_all(Cnr& c) {
    changed(c);
    c.inserted_total = 0;
    for (auto& [r, n] : c.records) std::free(r);
    c.records.clear();
    c.roots.clear();
    for (PFIELDINFO f : c.allocated_columns) std::free(f);
    c.allocated_columns.clear();
    c.columns.clear();
}

// A new container starts in icon view. The scroll bar is created without a size and placed in
// on_size.
void on_create(HWND hwnd, Cnr& c) {
    c.info.cb = sizeof(CNRINFO);
    c.info.flWindowAttr = CV_ICON;
    c.info.slBitmapOrIcon = SIZEL{16, 16};
    c.info.cxTreeIndent = 16;
    c.info.cxTreeLine = 1;
    c.vscroll = WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_VERT, 0, 0, 0, 0, hwnd, HWND_TOP, kScrollId, nullptr, nullptr);
}

void on_size(HWND hwnd, Cnr& c) {
    RECTL r = look::window_rect(hwnd);
    LONG sx = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
    // Sits inside the border at the right edge, over the strip that data_area leaves free for it.
    if (c.vscroll) WinSetWindowPos(c.vscroll, 0, r.xRight - kBorder - sx, kBorder, sx, std::max<LONG>(0, r.yTop - 2 * kBorder), SWP_MOVE | SWP_SIZE);
    update_scroll(hwnd, c);
}

// The order of the tests matters: the split bar lies over no record, the expand box lies inside a
// record's row, and only what is left selects.
void on_button1down(HWND hwnd, Cnr& c, MPARAM mp1, MPARAM mp2) {
    WinSetFocus(HWND_DESKTOP, hwnd);
    POINTL p = mouse_point(mp1);
    if (details_view(c) && split(c)) {
        RECTL left, right;
        panes(hwnd, c, &left, &right);
        if (p.x >= left.xRight && p.x < right.xLeft) {
            c.dragging_split = true;
            // With the capture, the moves and the button release still arrive when the pointer
            // leaves the window.
            WinSetCapture(HWND_DESKTOP, hwnd);
            return;
        }
    }
    int depth = 0;
    PRECORDCORE r = record_at(hwnd, c, p, &depth);
    if (!r) return;
    if (tree_view(c) && !c.records[r].children.empty()) {
        RECTL a = data_area(hwnd, c);
        LONG x = a.xLeft + depth * std::max<LONG>(c.info.cxTreeIndent, 16);
        // The whole 16 pixel strip counts, a little more than the box drawn in it.
        if (p.x >= x && p.x < x + 16) {
            expand(hwnd, c, r, !(r->flRecordAttr & CRA_EXPANDED));
            return;
        }
    }
    // The high word of mp2 carries the Shift and Ctrl state.
    user_select(hwnd, c, r, SHORT2FROMMP(mp2));
}

// True when the move belonged to a split-bar drag.
bool drag_split(HWND hwnd, Cnr& c, MPARAM mp1) {
    if (!c.dragging_split) return false;
    RECTL a = data_area(hwnd, c);
    // Measured from the data area's left edge, as panes reads it back. The upper bound leaves room
    // for the bar itself.
    c.info.xVertSplitbar = std::clamp<LONG>(mouse_point(mp1).x - a.xLeft, 0, a.xRight - a.xLeft - kSplitWidth);
    redraw(hwnd);
    return true;
}

bool end_split_drag(HWND hwnd, Cnr& c) {
    if (!c.dragging_split) return false;
    c.dragging_split = false;
    // The capture is given back only while it is still this window's.
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
    return true;
}

void on_vscroll(HWND hwnd, Cnr& c, MPARAM mp2) {
    LONG rh = row_height(hwnd, c);
    RECTL a = data_area(hwnd, c);
    // A page is a whole number of rows, at least one: 110 pixels with rows of 20 scroll by 100.
    LONG page = std::max<LONG>(rh, (a.yTop - a.yBottom) / rh * rh);
    switch (SHORT2FROMMP(mp2)) {
    case SB_LINEUP: scroll_by(hwnd, c, -rh); break;
    case SB_LINEDOWN: scroll_by(hwnd, c, rh); break;
    case SB_PAGEUP: scroll_by(hwnd, c, -page); break;
    case SB_PAGEDOWN: scroll_by(hwnd, c, page); break;
    case SB_SLIDERTRACK:
    // The slider reports a row, which is turned into a distance from the present offset. Position
    // 4 with rows of 20 means 80; from offset 50 that is a move of 30.
    case SB_SLIDERPOSITION: scroll_by(hwnd, c, static_cast<SHORT>(SHORT1FROMMP(mp2)) * rh - c.scroll); break;
    default: break;
    }
}

void on_setfocus(HWND hwnd, Cnr& c, MPARAM mp2) {
    // Set before the redraw, because paint draws the cursor frame only while the container has the
    // focus.
    c.focus = SHORT1FROMMP(mp2) != 0;
    redraw(hwnd);
    notify_owner(hwnd, c.focus ? CN_SETFOCUS : CN_KILLFOCUS, MPFROMHWND(hwnd));
}

// All or nothing: one of the list that is not ours or is still inserted frees none.
template <class T, class Owned, class Inserted, class Free>
bool free_listed(T* list, ULONG n, Owned owned, Inserted in_use, Free free_one) {
    // With n at 0 a missing list is accepted, and the call succeeds.
    if (!list && n) return false;
    for (ULONG i = 0; i < n; ++i)
        if (!owned(list[i]) || in_use(list[i])) return false;
    for (ULONG i = 0; i < n; ++i) free_one(list[i]);
    return true;
}

bool free_records(Cnr& c, PRECORDCORE* list, ULONG n) {
    return free_listed(list, n, [&](PRECORDCORE r) { return owns(c, r); }, [&](PRECORDCORE r) { return inserted(c, r); },
                       [&](PRECORDCORE r) { free_record(c, r); });
}

// The search begins after start, so passing the last result back walks through all matches. Null
// or CMA_FIRST begins at the first record. Any one bit of the mask is enough, and hidden records
// are found too.
PRECORDCORE query_emphasis(Cnr& c, PRECORDCORE start, ULONG mask) {
    std::vector<PRECORDCORE> all;
    all_records(c, all);
    size_t from = 0;
    if (start && !is_pos(start, CMA_FIRST)) {
        auto it = std::find(all.begin(), all.end(), start);
        if (it == all.end()) return nullptr;
        from = static_cast<size_t>(it - all.begin()) + 1;
    }
    for (size_t i = from; i < all.size(); ++i)
        if (all[i]->flRecordAttr & mask) return all[i];
    return nullptr;
}

bool set_record_emphasis(HWND hwnd, Cnr& c, PRECORDCORE r, MPARAM mp2) {
    ULONG flags = SHORT2FROMMP(mp2);
    bool ok = set_emphasis(hwnd, c, r, SHORT1FROMMP(mp2) != 0, flags);
    // A cursor set by the program also moves the anchor, so a Shift selection by the user starts
    // there.
    if (ok && (flags & CRA_CURSORED) && SHORT1FROMMP(mp2)) c.anchor = r;
    return ok;
}

// Repaints the whole window whichever records are listed; the list is only checked. Edits made
// inside the records take effect because this message has already bumped gen in cnr_proc.
bool invalidate_records(HWND hwnd, Cnr& c, PRECORDCORE* list, USHORT n) {
    for (USHORT i = 0; list && i < n; ++i)
        if (!inserted(c, list[i])) return false;
    update_scroll(hwnd, c);
    redraw(hwnd);
    return true;
}

ULONG query_cnrinfo(Cnr& c, CNRINFO* out, ULONG asked) {
    // A caller with a shorter structure gets only the leading part, and the result says how many
    // bytes were copied.
    ULONG size = std::min<ULONG>(asked, sizeof(CNRINFO));
    if (!out || size == 0) return 0;
    c.info.cRecords = inserted_count(c);
    // The counts are brought up to date just before the copy.
    c.info.cFields = static_cast<ULONG>(c.columns.size());
    std::memcpy(out, &c.info, size);
    return size;
}

// Takes over only the fields named in f.
bool set_cnrinfo(HWND hwnd, Cnr& c, const CNRINFO* in, ULONG f) {
    if (!in) return false;
    if (f & CMA_PFIELDINFOLAST) {
        // The one check that can refuse comes before any assignment, so a failed call changes
        // nothing.
        if (in->pFieldInfoLast && !column_inserted(c, in->pFieldInfoLast)) return false;
        c.info.pFieldInfoLast = in->pFieldInfoLast;
    }
    if (f & CMA_PFIELDINFOOBJECT) c.info.pFieldInfoObject = in->pFieldInfoObject;
    // Only the pointer is kept, so the title's characters must stay valid while the container
    // shows them.
    if (f & CMA_CNRTITLE) c.info.pszCnrTitle = in->pszCnrTitle;
    if (f & CMA_DELTA) c.info.cDelta = in->cDelta;
    if (f & CMA_FLWINDOWATTR) c.info.flWindowAttr = in->flWindowAttr;
    if (f & CMA_LINESPACING) c.info.cyLineSpacing = in->cyLineSpacing;
    if (f & CMA_PSORTRECORD) c.info.pSortRecord = in->pSortRecord;
    if (f & CMA_PTLORIGIN) c.info.ptlOrigin = in->ptlOrigin;
    if (f & CMA_SLBITMAPORICON) c.info.slBitmapOrIcon = in->slBitmapOrIcon;
    if (f & CMA_SLTREEBITMAPORICON) c.info.slTreeBitmapOrIcon = in->slTreeBitmapOrIcon;
    if (f & CMA_XVERTSPLITBAR) c.info.xVertSplitbar = in->xVertSplitbar;
    if (f & CMA_CXTREEINDENT) c.info.cxTreeIndent = in->cxTreeIndent;
    if (f & CMA_CXTREELINE) c.info.cxTreeLine = in->cxTreeLine;
    if (f & CMA_TREEICON) c.info.hptrExpanded = in->hptrExpanded, c.info.hptrCollapsed = in->hptrCollapsed;
    if (f & CMA_TREEBITMAP) c.info.hbmExpanded = in->hbmExpanded, c.info.hbmCollapsed = in->hbmCollapsed;
    update_scroll(hwnd, c);
    redraw(hwnd);
    return true;
}

bool free_columns(Cnr& c, PFIELDINFO* list, ULONG n) {
    return free_listed(list, n, [&](PFIELDINFO f) { return column_owned(c, f); },
                       [&](PFIELDINFO f) { return column_inserted(c, f); }, [&](PFIELDINFO f) { free_column(c, f); });
}

// The number of columns afterwards, 0 when nothing was inserted.
MRESULT insert_columns(HWND hwnd, Cnr& c, PFIELDINFO first, const FIELDINFOINSERT* ins) {
    if (!first || !ins || ins->cFieldInfoInsert == 0) return 0;
    std::vector<PFIELDINFO> batch;
    for (PFIELDINFO f = first; f && batch.size() < ins->cFieldInfoInsert; f = f->pNextFieldInfo) {
        if (!column_owned(c, f) || column_inserted(c, f)) return 0;
        batch.push_back(f);
    }
    if (batch.size() != ins->cFieldInfoInsert) return 0;
    size_t at;
    if (is_pos(ins->pFieldInfoOrder, CMA_FIRST)) at = 0;
    else if (is_pos(ins->pFieldInfoOrder, CMA_END) || !ins->pFieldInfoOrder) at = c.columns.size();
    else {
        auto it = std::find(c.columns.begin(), c.columns.end(), ins->pFieldInfoOrder);
        if (it == c.columns.end()) return 0;
        at = static_cast<size_t>(it - c.columns.begin()) + 1;
    }
    c.columns.insert(c.columns.begin() + static_cast<long>(at), batch.begin(), batch.end());
    // The application's chain now runs through old and new columns in display order.
    relink_columns(c);
    if (ins->fInvalidateFieldInfo) redraw(hwnd);
    return static_cast<MRESULT>(c.columns.size());
}

// CMA_FIRST and CMA_LAST ignore f; the neighbours need f to be inserted, and give null at either
// end.
PFIELDINFO query_column(const Cnr& c, PFIELDINFO f, USHORT cmd) {
    if (c.columns.empty()) return nullptr;
    if (cmd == CMA_FIRST) return c.columns.front();
    if (cmd == CMA_LAST) return c.columns.back();
    auto it = std::find(c.columns.begin(), c.columns.end(), f);
    if (it == c.columns.end()) return nullptr;
    if (cmd == CMA_NEXT) return it + 1 < c.columns.end() ? *(it + 1) : nullptr;
    if (cmd == CMA_PREV) return it > c.columns.begin() ? *(it - 1) : nullptr;
    return nullptr;
}

// The number of columns left, -1 when one of the list is not inserted.
MRESULT remove_columns(HWND hwnd, Cnr& c, PFIELDINFO* list, USHORT n, USHORT flags) {
    std::vector<PFIELDINFO> targets;
    if (n == 0) targets = c.columns;
    else {
        if (!list) return mr_long(-1);
        for (USHORT i = 0; i < n; ++i)
            if (!column_inserted(c, list[i])) return mr_long(-1);
        targets.assign(list, list + n);
    }
    for (PFIELDINFO f : targets) {
        c.columns.erase(std::remove(c.columns.begin(), c.columns.end(), f), c.columns.end());
        // Removing the last column of the left pane ends the split, since split_index then counts
        // all columns as left.
        if (c.info.pFieldInfoLast == f) c.info.pFieldInfoLast = nullptr;
        if (flags & CMA_FREE) free_column(c, f);
        else f->pNextFieldInfo = nullptr;
    }
    relink_columns(c);
    if (flags & CMA_INVALIDATE) redraw(hwnd);
    return static_cast<MRESULT>(c.columns.size());
}

// The part of the content now visible in one pane, without the column titles. In workspace
// coordinates, 200 pixels of content at offset 30 in an area 100 high give y 70 to 170, which fits
// the rows from workspace_row.
bool viewport_rect(HWND hwnd, Cnr& c, RECTL* out, MPARAM mp2) {
    if (!out) return false;
    RECTL left, right;
    panes(hwnd, c, &left, &right);
    RECTL a = data_area(hwnd, c);
    RECTL pane = SHORT2FROMMP(mp2) ? right : left;
    pane.yTop = a.yTop;
    if (SHORT1FROMMP(mp2) == CMA_WORKSPACE) {
        LONG top = content_height(hwnd, c) - c.scroll;
        *out = look::rect(pane.xLeft - a.xLeft, top - (a.yTop - a.yBottom), pane.xRight - a.xLeft, top);
    } else {
        *out = pane;
    }
    return true;
}

using RecordCompare = SHORT (*)(PRECORDCORE, PRECORDCORE, PVOID);

// Stable, so records the comparison calls equal keep their order; every level is sorted.
bool sort_records(HWND hwnd, Cnr& c, RecordCompare cmp, PVOID storage) {
    if (!cmp) return false;
    auto sort = [&](std::vector<PRECORDCORE>& v) { std::stable_sort(v.begin(), v.end(), [&](PRECORDCORE a, PRECORDCORE b) { return cmp(a, b, storage) < 0; }); };
    sort(c.roots);
    // The stored places are not renumbered here; query_record repairs them when it meets a wrong
    // one.
    for (auto& [r, n] : c.records) sort(n.children);
    redraw(hwnd);
    return true;
}

// Asks only whether the records were allocated here; they need not be inserted. A null list
// passes.
bool owns_all(const Cnr& c, PRECORDCORE* list, USHORT n) {
    for (USHORT i = 0; list && i < n; ++i)
        if (!owns(c, list[i])) return false;
    return true;
}

// Questions leave the derived rows and columns as they are; anything else may have
// followed a change made to records in place.
bool is_question(ULONG msg) {
    switch (msg) {
    case CM_QUERYRECORD: case CM_QUERYRECORDRECT: case CM_QUERYVIEWPORTRECT: case CM_QUERYCNRINFO:
    case CM_QUERYDETAILFIELDINFO: case CM_QUERYRECORDEMPHASIS: case CM_QUERYRECORDINFO: case CM_ALLOCRECORD:
    case CM_ALLOCDETAILFIELDINFO:
        return true;
    default:
        return false;
    }
}

MRESULT cnr_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Cnr* c = g_cnrs.get(hwnd);
    if (!c && msg != WM_CREATE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // Applications write to their records directly, without telling the container. Dropping the
    // derived data on every other message, WM_PAINT included, makes such edits show.
    if (c && !is_question(msg)) changed(*c);
    switch (msg) {
    case WM_CREATE:
        on_create(hwnd, *g_cnrs.create(hwnd));
        return 0;
    case WM_DESTROY: {
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
        // The state leaves the table first and is freed afterwards, so a message arriving in
        // between gets the default answer.
        auto owned = g_cnrs.release(hwnd);
        if (owned) destroy_all(*owned);
        return 0;
    }
    case WM_SIZE:
        on_size(hwnd, *c);
        break;
    case WM_PAINT:
        paint(hwnd, *c);
        return 0;
    case WM_BUTTON1DOWN:
        on_button1down(hwnd, *c, mp1, mp2);
        return TRUE;
    case WM_MOUSEMOVE:
        if (drag_split(hwnd, *c, mp1)) return TRUE;
        break;
    case WM_BUTTON1UP:
        if (end_split_drag(hwnd, *c)) return TRUE;
        break;
    case WM_BUTTON1DBLCLK:
        enter(hwnd, record_at(hwnd, *c, mouse_point(mp1)), false);
        return TRUE;
    case WM_CONTEXTMENU: {
        // From the mouse it is the record under the pointer, from the keyboard the one with the
        // cursor. Either may be null, and the owner is told all the same.
        PRECORDCORE r = SHORT1FROMMP(mp2) ? record_at(hwnd, *c, mouse_point(mp1)) : cursored(*c);
        notify_owner(hwnd, CN_CONTEXTMENU, MPFROMP(r));
        return TRUE;
    }
    case WM_VSCROLL:
        on_vscroll(hwnd, *c, mp2);
        return 0;
    case WM_CHAR:
        if (key(hwnd, *c, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2))) return TRUE;
        break;
    case WM_SETFOCUS:
        on_setfocus(hwnd, *c, mp2);
        break;
    case WM_ENABLE:
    case WM_PRESPARAMCHANGED:
        redraw(hwnd);
        break;
    case CM_ALLOCRECORD: return MRFROMP(alloc_records(*c, LONGFROMMP(mp1), LONGFROMMP(mp2)));
    case CM_FREERECORD: return free_records(*c, static_cast<PRECORDCORE*>(PVOIDFROMMP(mp1)), LONGFROMMP(mp2));
    case CM_INSERTRECORD: return mr_long(insert_records(hwnd, *c, static_cast<PRECORDCORE>(PVOIDFROMMP(mp1)), static_cast<const RECORDINSERT*>(PVOIDFROMMP(mp2))));
    case CM_REMOVERECORD:
        return mr_long(remove_records(hwnd, *c, static_cast<PRECORDCORE*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)));
    case CM_QUERYRECORD: return MRFROMP(query_record(*c, static_cast<PRECORDCORE>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2)));
    case CM_QUERYRECORDEMPHASIS: return MRFROMP(query_emphasis(*c, static_cast<PRECORDCORE>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2)));
    case CM_SETRECORDEMPHASIS: return set_record_emphasis(hwnd, *c, static_cast<PRECORDCORE>(PVOIDFROMMP(mp1)), mp2);
    case CM_INVALIDATERECORD: return invalidate_records(hwnd, *c, static_cast<PRECORDCORE*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2));
    case CM_QUERYCNRINFO: return query_cnrinfo(*c, static_cast<CNRINFO*>(PVOIDFROMMP(mp1)), LONGFROMMP(mp2));
    case CM_SETCNRINFO: return set_cnrinfo(hwnd, *c, static_cast<const CNRINFO*>(PVOIDFROMMP(mp1)), LONGFROMMP(mp2));
    case CM_ALLOCDETAILFIELDINFO: return MRFROMP(alloc_columns(*c, LONGFROMMP(mp1)));
    case CM_FREEDETAILFIELDINFO: return free_columns(*c, static_cast<PFIELDINFO*>(PVOIDFROMMP(mp1)), LONGFROMMP(mp2));
    case CM_INSERTDETAILFIELDINFO:
        return insert_columns(hwnd, *c, static_cast<PFIELDINFO>(PVOIDFROMMP(mp1)), static_cast<const FIELDINFOINSERT*>(PVOIDFROMMP(mp2)));
    case CM_QUERYDETAILFIELDINFO: return MRFROMP(query_column(*c, static_cast<PFIELDINFO>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2)));
    case CM_REMOVEDETAILFIELDINFO:
        return remove_columns(hwnd, *c, static_cast<PFIELDINFO*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    case CM_INVALIDATEDETAILFIELDINFO:
        redraw(hwnd);
        return TRUE;
    case CM_QUERYRECORDRECT:
        return record_rect(hwnd, *c, static_cast<const QUERYRECORDRECT*>(PVOIDFROMMP(mp2)), static_cast<RECTL*>(PVOIDFROMMP(mp1)));
    case CM_QUERYVIEWPORTRECT: return viewport_rect(hwnd, *c, static_cast<RECTL*>(PVOIDFROMMP(mp1)), mp2);
    case CM_SCROLLWINDOW:
        // Only vertical scrolling moves anything; a horizontal request is answered TRUE without
        // effect.
        if (LONGFROMMP(mp1) & CMA_VERTICAL) scroll_by(hwnd, *c, static_cast<LONG>(LONGFROMMP(mp2)));
        return TRUE;
    case CM_EXPANDTREE:
    case CM_COLLAPSETREE:
        // A null record opens or closes the whole tree.
        return expand(hwnd, *c, static_cast<PRECORDCORE>(PVOIDFROMMP(mp1)), msg == CM_EXPANDTREE);
    case CM_SORTRECORD: return sort_records(hwnd, *c, reinterpret_cast<RecordCompare>(PVOIDFROMMP(mp1)), PVOIDFROMMP(mp2));
    // These are answered with a plain redraw; the records stay as they are.
    case CM_ARRANGE:
    case CM_ERASERECORD:
    case CM_PAINTBACKGROUND:
        redraw(hwnd);
        return TRUE;
    case CM_QUERYRECORDINFO: return owns_all(*c, static_cast<PRECORDCORE*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2));
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// CS_CLIPCHILDREN keeps the container's painting off its scroll bar, and CS_SIZEREDRAW repaints it
// whole after a change of size.
void register_container(HAB hab) { WinRegisterClass(hab, WC_CONTAINER, cnr_proc, CS_PUBLIC | CS_SIZEREDRAW | CS_CLIPCHILDREN, 4); }

}  // namespace ctl
