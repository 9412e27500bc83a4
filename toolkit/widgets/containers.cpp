// Containers: a details view of typed columns over the container control. A row is a record
// followed by one value slot per typed column; string values are the toolkit's copies, row
// titles are the caller's strings. Rows are allocated, filled and inserted in batches.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "toolkit/widgets/on_owner.h"

namespace tl {

namespace {

// Value slots are pointer-wide so that a string column can hold its copy's address.
constexpr size_t kSlot = sizeof(void*);
// Removal replies with the number of records left, so 0 is a good answer for an emptied container
// and failure needs this value of its own.
constexpr MRESULT kRemoveFailed = static_cast<MRESULT>(static_cast<std::intptr_t>(-1));
constexpr USHORT kMaxRemove = 0xFFFF;  // records per removal message

// A record allocation: rows not shown yet. `at`/`at_record` remember the last row reached, so
// that filling the rows in order walks the chain once instead of once per row.
struct Allocation {
    int rows;
    RECORDCORE* first;
    // The container whose memory holds the records; insert refuses to put them into a different
    // one.
    HWND cnr;
    // Counted from `first`, starting at 0, and meaningful only while at_record is not null.
    int at;
    RECORDCORE* at_record;
};

// The window record's auxiliary block: [count, flags of each column..., 0]. The count is
// kept because a column may have no flags at all, which would end a bare 0-ended list early.
struct Columns {
    // Borrowed from the window record's block, past the count; a Columns value taken before setup
    // swaps the block must not be used after it.
    const ULONG* flags = nullptr;
    int count = 0;
    explicit operator bool() const { return flags != nullptr; }
};

// Gives an empty Columns until setup has stored a block, which callers test through operator bool.
// For three columns the block is [3, f0, f1, f2, 0] and flags points at f0.
Columns columns_of(HWND cnr) {
    WindowRecord* rec = plain_of(cnr);
    if (!rec || !rec->aux) return {};
    auto* block = static_cast<const ULONG*>(rec->aux);
    return {block + 1, static_cast<int>(block[0])};
}

// The first type bit found in this order decides. 0 means an untyped column, which is shown by the
// control but has no value slot.
ULONG type_of(ULONG flags) {
    for (ULONG t : {CFA_BITMAPORICON, CFA_STRING, CFA_ULONG, CFA_DATE, CFA_TIME})
        if (flags & t) return t;
    return 0;
}

// Adds one slot for each typed column before `column`. With the columns string, untyped, number,
// column 2 lies one slot past the RECORDCORE, because the untyped column takes no room. Setup,
// allocation and every value access rely on this one layout, so a change here moves them all
// together.
size_t slot_offset(const Columns& cols, int column) {
    size_t off = sizeof(RECORDCORE);
    for (int i = 0; i < column; ++i)
        if (type_of(cols.flags[i])) off += kSlot;
    return off;
}

// Asking for the offset of the column after the last one gives the end of the slots; less the
// RECORDCORE, that is the extra memory each record needs.
size_t slot_bytes(const Columns& cols) { return slot_offset(cols, cols.count) - sizeof(RECORDCORE); }

char* slot(RECORDCORE* r, size_t off) { return reinterpret_cast<char*>(r) + off; }

char* string_in(RECORDCORE* r, size_t off) {
    char* s;
    std::memcpy(&s, slot(r, off), sizeof s);
    return s;
}

// Frees whatever the slot holds, so the slot may contain only null or an earlier strdup copy. Null
// text leaves a null slot, which makes releasing the same row twice harmless.
void set_string(RECORDCORE* r, size_t off, const char* text) {
    std::free(string_in(r, off));
    char* copy = text ? strdup(text) : nullptr;
    std::memcpy(slot(r, off), &copy, sizeof copy);
}

// `data` is the address of the value, not the value itself. A null record, a column out of range
// or an untyped column is ignored, so callers can pass on the result of allocation_row unchecked.
// Null data clears a string but leaves the other types as they were.
void store_value(HWND cnr, RECORDCORE* r, int column, const void* data) {
    Columns cols = columns_of(cnr);
    if (!cols || !r || column < 0 || column >= cols.count) return;
    size_t off = slot_offset(cols, column);
    switch (type_of(cols.flags[column])) {
    case CFA_BITMAPORICON:
        if (data) {
            // Clears the whole slot first, so that a value narrower than a pointer leaves no old
            // bytes beside it.
            std::memset(slot(r, off), 0, kSlot);
            std::memcpy(slot(r, off), data, sizeof(HPOINTER));
        }
        break;
    case CFA_STRING:
        // A string column gets the address of a char pointer, hence the extra dereference before
        // the text is copied.
        set_string(r, off, data ? *static_cast<const char* const*>(data) : nullptr);
        break;
    case CFA_ULONG:
    case CFA_DATE:
    case CFA_TIME:
        if (data) {
            std::memset(slot(r, off), 0, kSlot);
            // A ULONG, a CDATE and a CTIME are four bytes each, so one copy serves the three
            // types.
            std::memcpy(slot(r, off), data, 4);
        }
        break;
    default: break;
    }
}

// Stores the pointer only, so the string must outlive the row or its next title. Lookup by title
// and the query functions read pszIcon, which is why the fields are set together.
void set_title(RECORDCORE* r, const char* title) {
    PSZ t = const_cast<PSZ>(title);
    r->pszIcon = t;
    r->pszText = t;
    r->pszName = t;
}

// The count stays 0 when the query fails, which looks like an empty container; `ok` tells the two
// apart.
LONG record_count(HWND cnr, bool* ok) {
    CNRINFO info{};
    *ok = send_with_retry(cnr, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMLONG(sizeof info), 0) != 0;
    return static_cast<LONG>(info.cRecords);
}

// The record of `row` in an allocation: row numbers count the rows already inserted, so
// the allocation's first record is row cRecords. Stops at the end of the chain.
RECORDCORE* allocation_row(Allocation* a, int row) {
    bool ok;
    LONG present = record_count(a->cnr, &ok);
    if (!ok) return nullptr;
    // With 10 rows already inserted, row 12 is 2 steps from the first record, so it is the third
    // one of the allocation.
    long steps = static_cast<long>(row) - present;
    // Row numbers up to and including the count of present rows all land on the first record.
    if (steps <= 0) return a->first;
    RECORDCORE* r = a->first;
    long at = 0;
    // The chain links forward only, so the remembered record helps only when it is not beyond the
    // wanted one; an earlier row starts again from the first.
    if (a->at_record && a->at <= steps) {
        r = a->at_record;
        at = a->at;
    }
    for (; r && at < steps; ++at) r = r->preccNextRecord;
    // A row past the allocation leaves the remembered position as it was, so the next valid row
    // still profits from it.
    if (!r) return nullptr;
    a->at = static_cast<int>(at);
    a->at_record = r;
    return r;
}

// Counts from 0 over the rows in the container, walking from the first each time, so the cost
// grows with the row number. A negative row or one past the end gives null.
RECORDCORE* inserted_row(HWND cnr, int row) {
    if (row < 0) return nullptr;
    RECORDCORE* r = first_record(cnr);
    for (int i = 0; r && i < row; ++i) r = next_record(cnr, r);
    return r;
}

void redraw_record(HWND cnr, RECORDCORE* r) {
    // The message takes an array of record pointers, so the address of `r` serves as an array of
    // one.
    WinSendMsg(cnr, CM_INVALIDATERECORD, MPFROMP(&r), MPFROM2SHORT(1, CMA_TEXTCHANGED | CMA_REPOSITION));
}

// Titles match by address, which also lets a null title find an untitled row. Equal text at
// different addresses counts only when the window has "_tl_textcomp" set.
bool title_matches(HWND cnr, const char* row_title, const char* title) {
    if (row_title == title) return true;
    if (!tl_window_get_data(cnr, "_tl_textcomp") || !row_title || !title) return false;
    return std::strcmp(row_title, title) == 0;
}

// With duplicate titles the first row in container order wins.
RECORDCORE* row_titled(HWND cnr, const char* title) {
    for (RECORDCORE* r = first_record(cnr); r; r = next_record(cnr, r))
        if (title_matches(cnr, r->pszIcon, title)) return r;
    return nullptr;
}

// What a row owns: a container row its string values, a tree item the titles below it.
void release_row(HWND cnr, RECORDCORE* r) {
    if (!is_container(cnr)) {
        free_tree_titles(cnr, r);
        return;
    }
    // The container frees only the record memory and knows nothing of the strdup copies, so they
    // have to go before the record does.
    Columns cols = columns_of(cnr);
    for (int i = 0; cols && i < cols.count; ++i)
        if (type_of(cols.flags[i]) == CFA_STRING) set_string(r, slot_offset(cols, i), nullptr);
}

// Records that go take the memories of them along: the last query position, the context
// emphasis and the tree selection memory would otherwise point at freed records.
void forget_records(HWND cnr) {
    tl_window_set_data(cnr, "_tl_pcore", nullptr);
    clear_source_emphasis_of(cnr);
    if (!is_container(cnr)) forget_tree_selection(cnr);
}

// The count in the message is a USHORT, so longer lists go in batches: 70000 records are sent as
// 65535 and then 4465. CMA_FREE hands the memory back, so the pointers in `recs` are dead
// afterwards.
void remove_records(HWND cnr, std::vector<RECORDCORE*>& recs) {
    for (size_t i = 0; i < recs.size(); i += kMaxRemove) {
        USHORT n = static_cast<USHORT>(std::min<size_t>(kMaxRemove, recs.size() - i));
        send_with_retry(cnr, CM_REMOVERECORD, MPFROMP(recs.data() + i), MPFROM2SHORT(n, CMA_FREE | CMA_INVALIDATE),
                        kRemoveFailed);
    }
}

// The order matters: memories of the records are dropped first, then each row's own strings are
// freed while the chain can still be walked, and only then do the records go.
void clear_rows(HWND cnr, int redraw) {
    forget_records(cnr);
    RECORDCORE* r = first_record(cnr);
    if (!r) return;
    for (; r; r = next_record(cnr, r)) release_row(cnr, r);
    USHORT flags = CMA_FREE | (redraw ? CMA_INVALIDATE : 0);
    // A null array with a count of 0 asks the container to remove all its records.
    send_with_retry(cnr, CM_REMOVERECORD, 0, MPFROM2SHORT(0, flags), kRemoveFailed);
}

// Replaces the whole column layout and returns 0, or 1 on failure. `separator` is the number of
// columns left of the split bar, 0 for none. The new block is allocated before anything old is
// touched, so running out of memory there leaves the container as it was.
int setup(HWND cnr, const ULONG* flags, const char** titles, int count, int separator) {
    WindowRecord* rec = plain_of(cnr);
    if (!rec || !flags || count < 1) return 1;
    // Two more than the columns: one for the count in front and one for the closing 0, which
    // calloc supplies.
    auto* block = static_cast<ULONG*>(std::calloc(static_cast<size_t>(count) + 2, sizeof(ULONG)));
    if (!block) return 1;
    block[0] = static_cast<ULONG>(count);
    std::memcpy(block + 1, flags, sizeof(ULONG) * static_cast<size_t>(count));

    // Rows laid out for the old columns would be read with the new offsets: they go first.
    if (rec->aux) clear_rows(cnr, 1);
    // Only now may the old block go, because clear_rows needs its flags to find the string slots.
    std::free(rec->aux);
    rec->aux = block;
    // fit_splitbar reads this later to learn whether there is a split bar to move.
    rec->flags = static_cast<ULONG>(separator);

    // Takes away the first column until none is left. The break on a failed removal keeps the loop
    // from asking for the same column forever.
    while (MRESULT first = WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, 0, MPFROMSHORT(CMA_FIRST))) {
        PFIELDINFO f = static_cast<PFIELDINFO>(PVOIDFROMMR(first));
        if (static_cast<LONG>(WinSendMsg(cnr, CM_REMOVEDETAILFIELDINFO, MPFROMP(&f), MPFROM2SHORT(1, CMA_FREE))) < 0) break;
    }

    // Read again from the new block, so that the offsets given to the control are the ones
    // store_value will compute.
    Columns cols = columns_of(cnr);
    auto* first = static_cast<PFIELDINFO>(PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(static_cast<ULONG>(count)), 0)));
    if (!first) return 1;
    PFIELDINFO split = nullptr;
    PFIELDINFO f = first;
    for (int i = 0; i < count && f; ++i, f = f->pNextFieldInfo) {
        f->cb = sizeof(FIELDINFO);
        f->flData = flags[i];
        f->flTitle = CFA_FITITLEREADONLY;
        // The control keeps this pointer, so the heading strings must live as long as the columns
        // do.
        f->pTitleData = titles ? const_cast<char*>(titles[i]) : nullptr;
        f->offStruct = static_cast<ULONG>(slot_offset(cols, i));
        // The last column of the left part: a separator of 2 picks index 1.
        if (i == separator - 1) split = f;
    }
    // The insert position is either a column pointer or a CMA_ constant in its place, hence the
    // cast.
    FIELDINFOINSERT ins{sizeof(FIELDINFOINSERT), reinterpret_cast<PFIELDINFO>(static_cast<std::uintptr_t>(CMA_FIRST)), FALSE,
                        static_cast<ULONG>(count)};
    WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&ins));

    CNRINFO info{};
    info.cb = sizeof info;
    // A split needs at least one column on both sides, so a separator equal to the count gives no
    // bar.
    if (separator > 0 && separator < count && split) {
        info.pFieldInfoLast = split;
        info.xVertSplitbar = 150;
        WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR));
    }
    info.flWindowAttr = CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES;
    info.slBitmapOrIcon = SIZEL{16, 16};
    WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR | CMA_SLBITMAPORICON));
    return 0;
}

// Allocates a chain of `rows` records, each with room for the slots, and wraps it in an Allocation
// that the caller fills and then gives to insert. Needs setup to have run, since the slot size
// comes from the columns.
void* alloc(HWND cnr, int rows) {
    Columns cols = columns_of(cnr);
    if (!cols || rows < 1) return nullptr;
    ULONG extra = static_cast<ULONG>(slot_bytes(cols));
    auto* first = static_cast<RECORDCORE*>(PVOIDFROMMR(
        send_with_retry(cnr, CM_ALLOCRECORD, MPFROMLONG(extra), MPFROMLONG(static_cast<ULONG>(rows)), 0)));
    if (!first) return nullptr;
    for (RECORDCORE* r = first; r; r = r->preccNextRecord) r->cb = static_cast<ULONG>(sizeof(RECORDCORE) + extra);
    auto* a = static_cast<Allocation*>(std::malloc(sizeof(Allocation)));
    if (!a) return nullptr;
    *a = Allocation{rows, first, cnr, 0, nullptr};
    return a;
}

// Uses up the allocation whether or not rows went in, so the caller must not touch it again.
// Returns the cursored record, or null when there is none.
void* insert(HWND cnr, Allocation* a, int rows) {
    if (a->cnr == cnr && rows >= 1 && a->first) {
        RECORDINSERT ri{};
        ri.cb = sizeof ri;
        ri.pRecordOrder = reinterpret_cast<PRECORDCORE>(static_cast<std::uintptr_t>(CMA_END));
        ri.pRecordParent = nullptr;
        ri.fInvalidateRecord = TRUE;
        ri.zOrder = CMA_TOP;
        ri.cRecordsInsert = static_cast<ULONG>(std::min(rows, a->rows));  // never more than the chain has
        send_with_retry(cnr, CM_INSERTRECORD, MPFROMP(a->first), MPFROMP(&ri), 0);
    }
    std::free(a);
    RECORDCORE* r = first_record(cnr);
    while (r && !(r->flRecordAttr & CRA_CURSORED)) r = next_record(cnr, r);
    if (!r) return nullptr;
    // As if the user had moved the cursor there. The dispatcher reports selections, so the
    // notice names selection as well: a cursored row that is selected raises "tree-select".
    NOTIFYRECORDEMPHASIS nre{cnr, r, CRA_CURSORED | CRA_SELECTED};
    // Builds the message the control itself would send, with the window id in the low half and the
    // notice code in the high half, and passes it straight to the dispatcher.
    dispatch(cnr, WM_CONTROL, MPFROM2SHORT(static_cast<USHORT>(WinQueryWindowUShort(cnr, QWS_ID)), CN_EMPHASIS), MPFROMP(&nre));
    r->flRecordAttr |= CRA_CURSORED;
    return r;
}

// Walks the rows across calls, with the position kept in the window data. Flags of 0 accept any
// row; otherwise one matching attribute bit is enough. The result is the caller's own title
// pointer, not a copy.
char* query(HWND cnr, ULONG flags, bool next) {
    RECORDCORE* r;
    if (next) {
        auto* at = static_cast<RECORDCORE*>(tl_window_get_data(cnr, "_tl_pcore"));
        r = at ? next_record(cnr, at) : nullptr;
    } else {
        r = first_record(cnr);
    }
    while (r && flags && !(r->flRecordAttr & flags)) r = next_record(cnr, r);
    // Storing null at the end makes further "next" calls return null until a "first" starts again.
    tl_window_set_data(cnr, "_tl_pcore", r);
    return r ? r->pszIcon : nullptr;
}

// Returns 0 whether or not a row has the title, so the result tells the caller nothing.
int set_cursor(HWND cnr, const char* title) {
    RECORDCORE* r = row_titled(cnr, title);
    if (!r) return 0;
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(r), MPFROM2SHORT(TRUE, CRA_CURSORED));
    RECTL view{}, rect{};
    WinSendMsg(cnr, CM_QUERYVIEWPORTRECT, MPFROMP(&view), MPFROM2SHORT(CMA_WORKSPACE, FALSE));
    QUERYRECORDRECT q{sizeof(QUERYRECORDRECT), r, FALSE, CMA_TEXT};
    WinSendMsg(cnr, CM_QUERYRECORDRECT, MPFROMP(&rect), MPFROMP(&q));
    // The distance from the row's top to the middle of the view. With a view from 300 to 500 and a
    // row top at 100, it is 500 - 100 - 100 = 300.
    LONG amount = view.yTop - rect.yTop - (view.yTop - view.yBottom) / 2;
    WinSendMsg(cnr, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG(static_cast<ULONG>(amount)));
    return 0;
}

// Moves the split bar to the widest row text: widths of 80, 140 and 95 put it at 140. Without a
// separator from setup, or with no measurable row, the bar stays where it is.
int fit_splitbar(HWND cnr) {
    WindowRecord* rec = plain_of(cnr);
    if (!rec || rec->flags == 0) return 0;
    LONG widest = 0;
    for (RECORDCORE* r = first_record(cnr); r; r = next_record(cnr, r)) {
        RECTL rect{};
        QUERYRECORDRECT q{sizeof(QUERYRECORDRECT), r, FALSE, CMA_TEXT};
        if (WinSendMsg(cnr, CM_QUERYRECORDRECT, MPFROMP(&rect), MPFROMP(&q))) widest = std::max(widest, rect.xRight - rect.xLeft);
    }
    if (widest > 0) {
        CNRINFO info{};
        info.cb = sizeof info;
        info.xVertSplitbar = widest;
        WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_XVERTSPLITBAR));
    }
    return 0;
}

}  // namespace

// Tells a details container from a tree. Both are the same window class, but only tl_container_new
// sets this mark.
bool is_container(HWND cnr) { return tl_window_get_data(cnr, "_tl_container") != nullptr; }

void container_remove_rows(HWND cnr) {
    // The work captures the arguments by reference, here and in the functions below, so it has to
    // be finished before on_owner_void returns.
    on_owner_void(cnr, [&] { clear_rows(cnr, 0); });
}

}  // namespace tl

using namespace tl;

int tl_container_setup(HWND handle, const ULONG* flags, const char** titles, int count, int separator) {
    return on_owner(handle, 1, [&] { return setup(handle, flags, titles, count, separator); });
}

// Puts an icon and a file name column in front of the caller's: 3 columns become 5, with the split
// bar after the second. Without extra columns there is no split. The vectors may die on return, as
// setup copies the flags and title pointers.
int tl_filecontainer_setup(HWND handle, const ULONG* flags, const char** titles, int count) {
    if (count < 0) count = 0;
    std::vector<ULONG> all{CFA_BITMAPORICON | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_CENTER,
                           CFA_STRING | CFA_HORZSEPARATOR | CFA_LEFT};
    std::vector<const char*> names{"Icon", "Filename"};
    for (int i = 0; i < count; ++i) {
        all.push_back(flags ? flags[i] : 0);
        names.push_back(titles ? titles[i] : nullptr);
    }
    return tl_container_setup(handle, all.data(), names.data(), count + 2, count > 0 ? 2 : 0);
}

void* tl_container_alloc(HWND handle, int rows) {
    return on_owner(handle, static_cast<void*>(nullptr), [&] { return alloc(handle, rows); });
}

// `row` counts on from the rows already shown: with 10 present, the first new row is 10. The value
// is stored before insertion, so nothing needs redrawing.
void tl_container_set_item(HWND handle, void* allocation, int column, int row, const void* data) {
    auto* a = static_cast<Allocation*>(allocation);
    if (!a) return;
    on_owner_void(handle, [&] { store_value(handle, allocation_row(a, row), column, data); });
}

void tl_filecontainer_set_file(HWND handle, void* allocation, int row, const char* filename, HPOINTER icon) {
    auto* a = static_cast<Allocation*>(allocation);
    if (!a) return;
    on_owner_void(handle, [&] {
        RECORDCORE* r = allocation_row(a, row);
        // store_value wants the address of a value, so the parameters themselves are pointed at;
        // the file name is copied from there.
        store_value(handle, r, 0, &icon);
        store_value(handle, r, 1, &filename);
    });
}

// Callers number their columns from 0, after the icon and the file name, so their column 0 is
// column 2 of the layout.
void tl_filecontainer_set_item(HWND handle, void* allocation, int column, int row, const void* data) {
    tl_container_set_item(handle, allocation, column + 2, row, data);
}

void tl_container_set_row_title(void* allocation, int row, const char* title) {
    auto* a = static_cast<Allocation*>(allocation);
    if (!a) return;
    on_owner_void(a->cnr, [&] {
        if (RECORDCORE* r = allocation_row(a, row)) set_title(r, title);
    });
}

void* tl_container_insert(HWND handle, void* allocation, int rows) {
    auto* a = static_cast<Allocation*>(allocation);
    if (!a) return nullptr;
    return on_owner(a->cnr, static_cast<void*>(nullptr), [&] { return insert(handle, a, rows); });
}

// Unlike tl_container_set_item, `row` here counts from the first row in the container. The control
// does not notice changes in record memory, so the record must be redrawn.
void tl_container_change_item(HWND handle, int column, int row, const void* data) {
    on_owner_void(handle, [&] {
        if (RECORDCORE* r = inserted_row(handle, row)) {
            store_value(handle, r, column, data);
            redraw_record(handle, r);
        }
    });
}

void tl_filecontainer_change_item(HWND handle, int column, int row, const void* data) {
    tl_container_change_item(handle, column + 2, row, data);
}

void tl_filecontainer_change_file(HWND handle, int row, const char* filename, HPOINTER icon) {
    on_owner_void(handle, [&] {
        if (RECORDCORE* r = inserted_row(handle, row)) {
            store_value(handle, r, 0, &icon);
            store_value(handle, r, 1, &filename);
            redraw_record(handle, r);
        }
    });
}

// The former title is simply dropped, because it belongs to the caller.
void tl_container_change_row_title(HWND handle, int row, const char* title) {
    on_owner_void(handle, [&] {
        if (RECORDCORE* r = inserted_row(handle, row)) {
            set_title(r, title);
            redraw_record(handle, r);
        }
    });
}

ULONG tl_container_get_column_type(HWND handle, int column) {
    return on_owner(handle, ULONG{0}, [&] {
        Columns cols = columns_of(handle);
        // 0 stands both for an untyped column and for a number out of range.
        return cols && column >= 0 && column < cols.count ? type_of(cols.flags[column]) : ULONG{0};
    });
}

ULONG tl_filecontainer_get_column_type(HWND handle, int column) { return tl_container_get_column_type(handle, column + 2); }

void tl_container_clear(HWND handle, int redraw) {
    on_owner_void(handle, [&] { clear_rows(handle, redraw); });
}

// Removes rows from the front. They are collected before any is released, as the walk needs live
// records; a count of 0 or less removes nothing.
void tl_container_delete(HWND handle, int rows) {
    on_owner_void(handle, [&] {
        std::vector<RECORDCORE*> recs;
        for (RECORDCORE* r = first_record(handle); r && static_cast<int>(recs.size()) < rows; r = next_record(handle, r))
            recs.push_back(r);
        if (recs.empty()) return;
        forget_records(handle);
        for (RECORDCORE* r : recs) release_row(handle, r);
        remove_records(handle, recs);
    });
}

// Removes one row even when several share the title: the first that row_titled finds.
void tl_container_delete_row(HWND handle, const char* title) {
    on_owner_void(handle, [&] {
        std::vector<RECORDCORE*> recs;
        if (RECORDCORE* r = row_titled(handle, title)) recs.push_back(r);
        if (recs.empty()) return;
        forget_records(handle);
        release_row(handle, recs[0]);
        remove_records(handle, recs);
    });
}

// Handles 2 and 3 only; any other direction is returned unchanged. The amounts are far larger than
// a usual list, so the view runs to its end.
int tl_container_scroll(HWND handle, int direction) {
    if (direction != 2 && direction != 3) return direction;
    LONG amount = direction == 2 ? -10000000 : 10000000;
    WinSendMsg(handle, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG(static_cast<ULONG>(amount)));
    return 0;
}

char* tl_container_query_first(HWND handle, ULONG flags) {
    return on_owner(handle, static_cast<char*>(nullptr), [&] { return query(handle, flags, false); });
}

char* tl_container_query_next(HWND handle, ULONG flags) {
    return on_owner(handle, static_cast<char*>(nullptr), [&] { return query(handle, flags, true); });
}

int tl_container_set_cursor(HWND handle, const char* title) {
    return on_owner(handle, 0, [&] { return set_cursor(handle, title); });
}

int tl_container_fit_splitbar(HWND handle) {
    return on_owner(handle, 0, [&] { return fit_splitbar(handle); });
}
