// Containers: columns and their value slots, rows allocated, filled and inserted in batches,
// changes, removal, look-ups by title, selection walks, the cursor rule and the split bar,
// driven through real windows with clicks and keys.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#include "tests/toolkit/fixture.h"

using namespace tltest;

namespace {

// A details row is a RECORDCORE followed directly by pointer-sized slots, one for each column that
// has a value type. The tests therefore find a value at kBase + n * kSlot, whatever the real size
// of its type.
constexpr size_t kBase = sizeof(RECORDCORE);
constexpr size_t kSlot = sizeof(void*);

// Walks the rows with CM_QUERYRECORD, asking for the first and then for the one after the record
// in hand, until a null record ends the list. The pointers are the container's own records, so the
// vector is stale once rows are removed.
std::vector<RECORDCORE*> rows_of(HWND cnr) {
    std::vector<RECORDCORE*> out;
    auto* r = static_cast<RECORDCORE*>(PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORD, 0, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
    for (; r; r = static_cast<RECORDCORE*>(PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)))))
        out.push_back(r);
    return out;
}

// Same walk as rows_of, over the column descriptions. The position in the result is the column
// number that the tests pass to the toolkit calls.
std::vector<FIELDINFO*> columns_of(HWND cnr) {
    std::vector<FIELDINFO*> out;
    auto* f = static_cast<FIELDINFO*>(PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, 0, MPFROMSHORT(CMA_FIRST))));
    for (; f; f = static_cast<FIELDINFO*>(PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, MPFROMP(f), MPFROMSHORT(CMA_NEXT)))))
        out.push_back(f);
    return out;
}

CNRINFO info_of(HWND cnr) {
    CNRINFO info{};
    WinSendMsg(cnr, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMLONG(sizeof info));
    return info;
}

// Reads the pointer stored in a slot, not the text itself; memcpy lifts the bytes out without
// treating the raw row memory as a char* object. The result is null when the slot holds no string,
// so callers check for that before building a std::string.
const char* string_at(RECORDCORE* r, size_t off) {
    const char* s;
    std::memcpy(&s, reinterpret_cast<char*>(r) + off, sizeof s);
    return s;
}

// Reads only the first sizeof(ULONG) bytes of a slot, which is where the tests expect an icon
// handle or a number to lie.
ULONG word_at(RECORDCORE* r, size_t off) {
    ULONG v;
    std::memcpy(&v, reinterpret_cast<char*>(r) + off, sizeof v);
    return v;
}

// Turns a null title into the text "(null)", since a std::string cannot be built from a null
// pointer.
std::vector<std::string> titles_of(HWND cnr) {
    std::vector<std::string> out;
    for (RECORDCORE* r : rows_of(cnr)) out.push_back(r->pszIcon ? r->pszIcon : "(null)");
    return out;
}

// Row names that live as long as the test: the texts and the pointers handed to the rows.
struct Names {
    std::vector<std::string> text;
    std::vector<const char*> ptrs;
    // The two loops must stay separate. Growing the text vector moves its strings, and a short
    // string carries its characters inside itself, so a c_str() taken while names are still being
    // added could dangle. For the same reason a copied Names would have ptrs that still point into
    // the source object.
    Names(const std::string& prefix, int count) {
        for (int i = 0; i < count; ++i) text.push_back(prefix + std::to_string(i));
        for (auto& t : text) ptrs.push_back(t.c_str());
    }
};

struct Selected {
    HWND window;
    std::string title;
};
// The signal handlers are plain functions without a fixture pointer, so what they see goes into
// these namespace-level vectors. SetUp empties them, so that one test never counts the signals of
// another.
std::vector<Selected> selections;
int on_select(HWND w, void*, char* title, void*, void*) {
    selections.push_back({w, title ? title : ""});
    return 0;
}
std::vector<std::string> opened;
int on_open(HWND, char* title, void*) {
    opened.push_back(title ? title : "");
    return 0;
}

class Containers : public Toolkit {
protected:
    void SetUp() override {
        // The base fixture is set up first, before its window() helper is used to create the
        // frame.
        Toolkit::SetUp();
        selections.clear();
        opened.clear();
        frame = window(400, 300);
    }
    // Packs a new container into the one frame of the test and gives the client area a fixed size,
    // on which the scrolling and cursor tests rely. It may be called several times in a test; the
    // table-driven ones destroy each container before making the next.
    HWND container(int multi = 0) {
        HWND cnr = tl_container_new(0, multi);
        tl_box_pack_start(frame, cnr, 1, 1, 1, 1, 0);
        tl_window_show(frame);
        size_client(frame, 400, 300);
        return cnr;
    }
    // A file container with one number column right of the split bar.
    HWND sized_container() {
        HWND cnr = container();
        static const ULONG flags[] = {CFA_ULONG};
        static const char* titles[] = {"Size"};
        tl_filecontainer_setup(cnr, flags, titles, 1);
        return cnr;
    }
    // Keys go to the focus window, which a click on the control makes it.
    void keys(HWND cnr, std::initializer_list<const char*> names) {
        click(cnr);
        // A key pressed before the focus has arrived would go to another window, so this waits for
        // it. The click may itself land on a row, which is why callers start with Home or End to
        // reach a known cursor position.
        EXPECT_TRUE(pump_until([&] { return WinQueryFocus(HWND_DESKTOP) == cnr; }));
        for (const char* k : names) {
            press(k);
            pump(5);
        }
    }
    // The destination chooser's way: allocate, set icon, name and title, insert, fit.
    void* fill(HWND cnr, const std::vector<const char*>& names, HPOINTER icon = 0x1234) {
        // The allocation stays detached from the container until tl_container_insert, so
        // everything set before that call is invisible to rows_of.
        void* a = tl_container_alloc(cnr, (int)names.size());
        EXPECT_NE(a, nullptr);
        // Row numbers go on from the rows already in the container, so the count must be read
        // before the insertion. With three rows present, a batch of two is numbered 3 and 4.
        int first = (int)info_of(cnr).cRecords;
        for (size_t i = 0; i < names.size(); ++i) {
            tl_filecontainer_set_file(cnr, a, first + (int)i, names[i], icon);
            // The title is kept as the pointer given, while the file name is copied. The strings
            // passed to fill must therefore outlive the rows, which is why large batches come from
            // a Names object.
            tl_container_set_row_title(a, first + (int)i, names[i]);
        }
        void* cursor = tl_container_insert(cnr, a, (int)names.size());
        tl_container_fit_splitbar(cnr);
        return cursor;
    }
    HWND frame = 0;
};

TEST_F(Containers, FileContainerHasTheIconAndFileNameColumnsAndNoSplitBar) {
    HWND cnr = container();
    EXPECT_EQ(tl_filecontainer_setup(cnr, nullptr, nullptr, 0), 0);
    auto cols = columns_of(cnr);
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_STREQ(static_cast<const char*>(cols[0]->pTitleData), "Icon");
    // The comparison covers the whole flag word, so a separator or alignment flag that is added or
    // lost also fails here. The toolkit supplies both columns itself, as the set-up was given
    // none.
    EXPECT_EQ(cols[0]->flData, CFA_BITMAPORICON | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_CENTER);
    EXPECT_STREQ(static_cast<const char*>(cols[1]->pTitleData), "Filename");
    EXPECT_EQ(cols[1]->flData, CFA_STRING | CFA_HORZSEPARATOR | CFA_LEFT);
    for (FIELDINFO* f : cols) EXPECT_EQ(f->flTitle, CFA_FITITLEREADONLY);
    EXPECT_EQ(cols[0]->offStruct, kBase);
    EXPECT_EQ(cols[1]->offStruct, kBase + kSlot);
    CNRINFO info = info_of(cnr);
    EXPECT_EQ(info.flWindowAttr, CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES);
    EXPECT_EQ(info.slBitmapOrIcon.cx, 16);
    EXPECT_EQ(info.slBitmapOrIcon.cy, 16);
    // No last left-pane column and a split bar position of 0 together mean that the details view
    // is not divided.
    EXPECT_EQ(info.pFieldInfoLast, nullptr);
    EXPECT_EQ(info.xVertSplitbar, 0);
    EXPECT_EQ(tl_container_get_column_type(cnr, 0), CFA_BITMAPORICON);
    EXPECT_EQ(tl_container_get_column_type(cnr, 1), CFA_STRING);
    EXPECT_EQ(tl_container_get_column_type(cnr, 2), 0u);
    // Rows carry the two slots: icon, then the name's pointer.
    void* a = tl_container_alloc(cnr, 1);
    tl_filecontainer_set_file(cnr, a, 0, "README", 0x4321);
    tl_container_insert(cnr, a, 1);
    auto rows = rows_of(cnr);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->cb, kBase + 2 * kSlot);
    EXPECT_EQ(word_at(rows[0], kBase), 0x4321u);
    EXPECT_STREQ(string_at(rows[0], kBase + kSlot), "README");
}

TEST_F(Containers, FurtherFileColumnsSitRightOfTheSplitBar) {
    HWND cnr = container();
    const ULONG flags[] = {CFA_ULONG | CFA_RIGHT, CFA_DATE};
    const char* titles[] = {"Size", "Date"};
    ASSERT_EQ(tl_filecontainer_setup(cnr, flags, titles, 2), 0);
    auto cols = columns_of(cnr);
    ASSERT_EQ(cols.size(), 4u);
    EXPECT_STREQ(static_cast<const char*>(cols[2]->pTitleData), "Size");
    CNRINFO info = info_of(cnr);
    EXPECT_EQ(info.pFieldInfoLast, cols[1]) << "the file name ends the left pane";
    EXPECT_EQ(info.xVertSplitbar, 150);
    // The tl_filecontainer calls number columns after the two built-in ones, so file column 0 is
    // container column 2. Index 2 lies past the two columns added here and yields 0.
    EXPECT_EQ(tl_filecontainer_get_column_type(cnr, 0), CFA_ULONG);
    EXPECT_EQ(tl_filecontainer_get_column_type(cnr, 1), CFA_DATE);
    EXPECT_EQ(tl_filecontainer_get_column_type(cnr, 2), 0u);
}

// A column without a value type takes no room, but its offset is still set to the next free slot,
// so it shares that offset with the typed column after it. In the first case the string takes slot
// 0, the CFA_LEFT column is given offset 1 without using it, and the number takes slot 1: offsets
// 0, 1, 1 and two slots in all.
TEST_F(Containers, TypedColumnsGetSlotsInOrderAndUntypedOnesNone) {
    struct Case {
        std::vector<ULONG> flags;
        std::vector<ULONG> types;
        std::vector<size_t> slots;  // in slot units after the record
        size_t bytes;               // slot bytes of a row
    };
    const Case cases[] = {
        {{CFA_STRING | CFA_LEFT, CFA_LEFT, CFA_ULONG}, {CFA_STRING, 0, CFA_ULONG}, {0, 1, 1}, 2},
        // A column without any flag must not end the column list early.
        {{CFA_STRING, 0, CFA_ULONG, CFA_TIME}, {CFA_STRING, 0, CFA_ULONG, CFA_TIME}, {0, 1, 1, 2}, 3},
        // The first type present in the order icon, string, number, date, time wins.
        {{CFA_STRING | CFA_ULONG, CFA_DATE | CFA_TIME, CFA_BITMAPORICON | CFA_STRING}, {CFA_STRING, CFA_DATE, CFA_BITMAPORICON}, {0, 1, 2}, 3},
        {{CFA_LEFT, CFA_CENTER}, {0, 0}, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        HWND cnr = container();
        std::vector<const char*> titles(c.flags.size(), "t");
        ASSERT_EQ(tl_container_setup(cnr, c.flags.data(), titles.data(), (int)c.flags.size(), 0), 0);
        auto cols = columns_of(cnr);
        ASSERT_EQ(cols.size(), c.flags.size());
        for (size_t i = 0; i < cols.size(); ++i) {
            EXPECT_EQ(cols[i]->offStruct, kBase + kSlot * c.slots[i]) << "column " << i;
            EXPECT_EQ(tl_container_get_column_type(cnr, (int)i), c.types[i]) << "column " << i;
        }
        // One index below the range and one just past it both answer 0, the same as for an untyped
        // column. A result of 0 therefore does not tell whether the column exists.
        EXPECT_EQ(tl_container_get_column_type(cnr, -1), 0u);
        EXPECT_EQ(tl_container_get_column_type(cnr, (int)c.flags.size()), 0u);
        void* a = tl_container_alloc(cnr, 2);
        ASSERT_NE(a, nullptr);
        tl_container_insert(cnr, a, 2);
        // cb is the size the container recorded for the row. It has to cover exactly the typed
        // slots, down to a bare RECORDCORE when no column has a type.
        for (RECORDCORE* r : rows_of(cnr)) EXPECT_EQ(r->cb, kBase + kSlot * c.bytes);
        tl_window_destroy(cnr);
    }
}

// Rows are allocated for the columns of their time. Here two-slot rows meet a new three-column
// layout whose third slot they do not have, so the set-up has to drop them together with the old
// columns.
TEST_F(Containers, SetUpReplacesColumnsAndTheRowsLaidOutForThem) {
    HWND cnr = container();
    tl_filecontainer_setup(cnr, nullptr, nullptr, 0);
    fill(cnr, {"a", "b"});
    const ULONG flags[] = {CFA_STRING, CFA_STRING, CFA_STRING};
    const char* titles[] = {"x", "y", "z"};
    ASSERT_EQ(tl_container_setup(cnr, flags, titles, 3, 0), 0);
    EXPECT_EQ(columns_of(cnr).size(), 3u);
    EXPECT_TRUE(rows_of(cnr).empty()) << "rows of the old layout would be read past their end";
    // Set-ups that cannot make columns say so and change nothing.
    EXPECT_EQ(tl_container_setup(cnr, nullptr, titles, 3, 0), 1);
    EXPECT_EQ(tl_container_setup(cnr, flags, titles, 0, 0), 1);
    EXPECT_EQ(tl_container_setup(0x1234, flags, titles, 3, 0), 1);
    EXPECT_EQ(columns_of(cnr).size(), 3u);
}

TEST_F(Containers, AllocationNeedsColumnsAndRows) {
    HWND cnr = container();
    EXPECT_EQ(tl_container_alloc(cnr, 3), nullptr) << "no column set-up";
    tl_filecontainer_setup(cnr, nullptr, nullptr, 0);
    EXPECT_EQ(tl_container_alloc(cnr, 0), nullptr);
    EXPECT_EQ(tl_container_alloc(cnr, -5), nullptr);
    EXPECT_EQ(tl_container_alloc(0, 3), nullptr);
    // Operations on a missing allocation do nothing.
    const char* s = "x";
    tl_container_set_item(cnr, nullptr, 1, 0, &s);
    tl_container_set_row_title(nullptr, 0, "x");
    // A null allocation can come straight from a failed tl_container_alloc, so inserting it has to
    // return null and leave the container empty, even though the row count passed is 1.
    EXPECT_EQ(tl_container_insert(cnr, nullptr, 1), nullptr);
    EXPECT_TRUE(rows_of(cnr).empty());
}

TEST_F(Containers, RowsAreFilledAndInsertedAsTheDestinationChooserDoes) {
    HWND cnr = container();
    tl_filecontainer_setup(cnr, nullptr, nullptr, 0);
    tl_container_clear(cnr, 1);
    const char* names[] = {"OS2", "APPS", "PROGRAMS AND DATA"};
    // Fresh rows do not carry the cursor by themselves, so the insertion has no cursor row to
    // return.
    EXPECT_EQ(fill(cnr, {names[0], names[1], names[2]}, 0x3810), nullptr) << "no row holds the cursor";
    auto rows = rows_of(cnr);
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // EXPECT_EQ on char pointers compares addresses and EXPECT_STREQ compares text. The mix
        // shows that the three title fields share the caller's pointer, while the name slot has
        // equal text at another address.
        EXPECT_EQ(rows[i]->pszIcon, names[i]) << "titles are the caller's strings";
        EXPECT_EQ(rows[i]->pszText, names[i]);
        EXPECT_EQ(rows[i]->pszName, names[i]);
        EXPECT_STREQ(string_at(rows[i], kBase + kSlot), names[i]);
        EXPECT_NE(string_at(rows[i], kBase + kSlot), names[i]) << "file names are copies";
        EXPECT_EQ(word_at(rows[i], kBase), 0x3810u);
    }
    EXPECT_EQ(info_of(cnr).cRecords, 3u);
}

TEST_F(Containers, RowNumbersCountTheRowsAlreadyShown) {
    HWND cnr = container();
    tl_filecontainer_setup(cnr, nullptr, nullptr, 0);
    fill(cnr, {"one", "two", "three"});
    void* a = tl_container_alloc(cnr, 2);
    // Three rows are already shown, so the new batch covers rows 3 and 4: row 4 is its second
    // record and row 3 its first. Filling them in reverse shows that the number picks the record,
    // not the order of the calls.
    tl_filecontainer_set_file(cnr, a, 4, "five", 0);
    tl_filecontainer_set_file(cnr, a, 3, "four", 0);
    tl_container_set_row_title(a, 3, "four");
    tl_container_set_row_title(a, 4, "five");
    tl_container_insert(cnr, a, 2);
    EXPECT_EQ(titles_of(cnr), (std::vector<std::string>{"one", "two", "three", "four", "five"}));
    auto rows = rows_of(cnr);
    EXPECT_STREQ(string_at(rows[3], kBase + kSlot), "four");
    EXPECT_STREQ(string_at(rows[4], kBase + kSlot), "five");
}

TEST_F(Containers, RowsPastTheEndOfAnAllocationChangeNothing) {
    HWND cnr = container();
    tl_filecontainer_setup(cnr, nullptr, nullptr, 0);
    void* a = tl_container_alloc(cnr, 2);
    // Past the chain: the walk stops at its end instead of following a null link.
    tl_filecontainer_set_file(cnr, a, 2, "beyond", 0);
    tl_filecontainer_set_file(cnr, a, 1000, "far beyond", 0);
    tl_container_set_row_title(a, 7, "beyond");
    tl_filecontainer_set_file(cnr, a, 1, "last", 0);
    tl_container_insert(cnr, a, 2);
    auto rows = rows_of(cnr);
    ASSERT_EQ(rows.size(), 2u);
    // Row 0 was never filled, and its slot reads as null. Rows thus start out with empty slots,
    // and the calls past the end did not spill into the first record.
    EXPECT_EQ(string_at(rows[0], kBase + kSlot), nullptr);
    EXPECT_STREQ(string_at(rows[1], kBase + kSlot), "last");
    for (RECORDCORE* r : rows) EXPECT_EQ(r->pszIcon, nullptr);
}

TEST_F(Containers, ValuesOfEveryTypeAreCopiedIntoTheirSlots) {
    HWND cnr = container();
    const ULONG flags[] = {CFA_BITMAPORICON, CFA_STRING, CFA_ULONG, CFA_DATE, CFA_TIME, CFA_LEFT};
    const char* titles[] = {"i", "s", "n", "d", "t", "u"};
    tl_container_setup(cnr, flags, titles, 6, 0);
    HPOINTER icon = 0x8001;
    // This value is above 2147483647, the largest signed 32-bit number, so a detour through a
    // signed type that changed it would show up.
    ULONG number = 4000000000u;
    CDATE date{24, 12, 2026};
    CTIME time{17, 45, 30, 0};
    std::string text = "value";
    const char* ptr = text.c_str();
    void* a = tl_container_alloc(cnr, 1);
    tl_container_set_item(cnr, a, 0, 0, &icon);
    // Each value is passed by address, so for a string column that means the address of the char
    // pointer, not the pointer itself.
    tl_container_set_item(cnr, a, 1, 0, &ptr);
    tl_container_set_item(cnr, a, 2, 0, &number);
    tl_container_set_item(cnr, a, 3, 0, &date);
    tl_container_set_item(cnr, a, 4, 0, &time);
    tl_container_set_item(cnr, a, 5, 0, &number);  // untyped: nothing
    tl_container_set_item(cnr, a, 6, 0, &number);  // no such column
    tl_container_insert(cnr, a, 1);
    text = "changed";  // the row keeps its own copy
    // One record pointer serves for the rest of the test, because changing an item rewrites the
    // slot of the existing row instead of replacing the row.
    RECORDCORE* r = rows_of(cnr).at(0);
    // Six columns but five slots, as the CFA_LEFT column takes none.
    EXPECT_EQ(r->cb, kBase + 5 * kSlot);
    EXPECT_EQ(word_at(r, kBase), icon);
    EXPECT_STREQ(string_at(r, kBase + kSlot), "value");
    EXPECT_EQ(word_at(r, kBase + 2 * kSlot), number);
    CDATE d;
    std::memcpy(&d, reinterpret_cast<char*>(r) + kBase + 3 * kSlot, sizeof d);
    EXPECT_EQ(d.day, 24);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.year, 2026);
    CTIME t;
    std::memcpy(&t, reinterpret_cast<char*>(r) + kBase + 4 * kSlot, sizeof t);
    EXPECT_EQ(t.hours, 17);
    EXPECT_EQ(t.minutes, 45);
    EXPECT_EQ(t.seconds, 30);

    // Changing an inserted row: a string replaced twice keeps only the last copy; a missing
    // string stores none.
    const char* first = "first";
    const char* second = "second";
    tl_container_change_item(cnr, 1, 0, &first);
    tl_container_change_item(cnr, 1, 0, &second);
    EXPECT_STREQ(string_at(r, kBase + kSlot), "second");
    const char* none = nullptr;
    tl_container_change_item(cnr, 1, 0, &none);
    EXPECT_EQ(string_at(r, kBase + kSlot), nullptr);
    // The string is put back first so that the next call has something to clear. A null data
    // pointer must have the same effect as a pointer to a null string, tested just above.
    tl_container_change_item(cnr, 1, 0, &second);
    tl_container_change_item(cnr, 1, 0, nullptr);
    EXPECT_EQ(string_at(r, kBase + kSlot), nullptr);
    ULONG other = 7;
    tl_container_change_item(cnr, 2, 0, &other);
    tl_container_change_item(cnr, 2, 1, &number);  // no row 1
    EXPECT_EQ(word_at(r, kBase + 2 * kSlot), 7u);
}

TEST_F(Containers, InsertedRowsChangeByRowNumber) {
    HWND cnr = sized_container();
    fill(cnr, {"a", "b", "c"});
    // This changes the icon and the file name but not the title: the list at the end still shows
    // "b" for this row.
    tl_filecontainer_change_file(cnr, 1, "B.TXT", 0x9);
    ULONG size = 512;
    // File column 0 is the Size column, which lies in slot 2 after the icon and the name. The row
    // number comes after the column number.
    tl_filecontainer_change_item(cnr, 0, 2, &size);
    const char* title = "see";
    tl_container_change_row_title(cnr, 2, title);
    tl_container_change_row_title(cnr, 3, "nobody");  // past the end
    tl_filecontainer_change_file(cnr, -1, "nobody", 0);
    auto rows = rows_of(cnr);
    EXPECT_STREQ(string_at(rows[1], kBase + kSlot), "B.TXT");
    EXPECT_EQ(word_at(rows[1], kBase), 0x9u);
    EXPECT_EQ(word_at(rows[2], kBase + 2 * kSlot), 512u);
    EXPECT_EQ(rows[2]->pszIcon, title);
    EXPECT_EQ(rows[2]->pszName, title);
    EXPECT_EQ(titles_of(cnr), (std::vector<std::string>{"a", "b", "see"}));
}

// A query leaves its position in the window data "_tl_pcore", which is a pointer to a record. Each
// way of removing rows has to clear it, or the next step of the walk would start from a freed
// record.
TEST_F(Containers, RemovingRowsForgetsWhereTheLastQueryStopped) {
    struct Case {
        const char* name;
        void (*remove)(HWND cnr, const char* title);
    };
    const Case cases[] = {
        {"clear", [](HWND cnr, const char*) { tl_container_clear(cnr, 1); }},
        {"delete", [](HWND cnr, const char*) { tl_container_delete(cnr, 1); }},
        {"delete row", [](HWND cnr, const char* title) { tl_container_delete_row(cnr, title); }},
    };
    for (const Case& c : cases) {
        HWND cnr = container();
        tl_filecontainer_setup(cnr, nullptr, nullptr, 0);
        // Held in a variable because titles are matched by address: delete_row must receive the
        // very pointer that fill handed to the row.
        const char* a = "alpha";
        fill(cnr, {a, "beta"});
        EXPECT_EQ(tl_container_query_first(cnr, 0), a);
        EXPECT_NE(tl_window_get_data(cnr, "_tl_pcore"), nullptr);
        c.remove(cnr, a);
        EXPECT_EQ(tl_window_get_data(cnr, "_tl_pcore"), nullptr) << c.name;
        // After the two delete cases "beta" is still in the container, yet the walk gives null. A
        // forgotten position ends the walk; it does not start it again from the top.
        EXPECT_EQ(tl_container_query_next(cnr, 0), nullptr) << c.name;
        tl_window_destroy(cnr);
    }
}

TEST_F(Containers, DeleteRemovesLeadingRowsAsFarAsThereAreAny) {
    HWND cnr = container();
    tl_filecontainer_setup(cnr, nullptr, nullptr, 0);
    // Asks for more rows than there are, here three of none. Further down, five of the two left
    // simply empties the container.
    tl_container_delete(cnr, 3);  // empty: nothing
    fill(cnr, {"a", "b", "c"});
    tl_container_delete(cnr, 1);
    EXPECT_EQ(titles_of(cnr), (std::vector<std::string>{"b", "c"}));
    // Counts of zero and below remove nothing, so a negative count is not taken as a request for
    // all rows.
    tl_container_delete(cnr, 0);
    tl_container_delete(cnr, -2);
    EXPECT_EQ(rows_of(cnr).size(), 2u);
    tl_container_delete(cnr, 5);
    EXPECT_TRUE(rows_of(cnr).empty());
}

TEST_F(Containers, RowsAreFoundByTitleAddressUnlessTextIsCompared) {
    HWND cnr = container();
    tl_filecontainer_setup(cnr, nullptr, nullptr, 0);
    // Two named arrays are distinct objects with distinct addresses, whereas two equal string
    // literals may be merged into one by the compiler. The assertion below makes sure the test
    // really has equal texts at different places.
    static const char stored[] = "same";
    static const char other[] = "same";
    ASSERT_NE((const void*)stored, (const void*)other);
    fill(cnr, {"first", stored, "last"});
    tl_container_delete_row(cnr, other);
    EXPECT_EQ(rows_of(cnr).size(), 3u) << "an equal text elsewhere is another title";
    tl_container_delete_row(cnr, nullptr);
    EXPECT_EQ(rows_of(cnr).size(), 3u);
    // Setting "_tl_textcomp" on the window switches the title look-up from comparing addresses to
    // comparing text, so the same call that found nothing above now removes the row.
    tl_window_set_data(cnr, "_tl_textcomp", (void*)1);
    tl_container_delete_row(cnr, other);
    EXPECT_EQ(titles_of(cnr), (std::vector<std::string>{"first", "last"}));
    tl_window_set_data(cnr, "_tl_textcomp", nullptr);
    tl_container_delete_row(cnr, stored);  // gone already
    EXPECT_EQ(rows_of(cnr).size(), 2u);
}

TEST_F(Containers, SelectionWalkReturnsTheSelectedTitlesInDisplayOrder) {
    HWND cnr = container(1);
    tl_filecontainer_setup(cnr, nullptr, nullptr, 0);
    fill(cnr, {"r0", "r1", "r2", "r3", "r4"});
    EXPECT_EQ(tl_container_query_first(cnr, CRA_SELECTED), nullptr) << "nothing selected yet";
    // Home puts the cursor on r0, Down moves it and the selection to r1, and each Shift+Down
    // extends the selection by one row, to r2 and then r3. r3 ends up holding the cursor, which
    // the last check uses.
    keys(cnr, {"Home", "Down", "Shift+Down", "Shift+Down"});
    std::vector<std::string> walked;
    for (char* t = tl_container_query_first(cnr, CRA_SELECTED); t; t = tl_container_query_next(cnr, CRA_SELECTED))
        walked.push_back(t);
    EXPECT_EQ(walked, (std::vector<std::string>{"r1", "r2", "r3"}));
    EXPECT_EQ(tl_container_query_next(cnr, CRA_SELECTED), nullptr) << "the walk stays at its end";
    // Flags 0 walks every row; the cursor is a flag like any other.
    std::vector<std::string> all;
    for (char* t = tl_container_query_first(cnr, 0); t; t = tl_container_query_next(cnr, 0)) all.push_back(t);
    EXPECT_EQ(all.size(), 5u);
    EXPECT_STREQ(tl_container_query_first(cnr, CRA_CURSORED), "r3");
}

TEST_F(Containers, EnterOnARowReportsItsTitle) {
    HWND cnr = container();
    tl_filecontainer_setup(cnr, nullptr, nullptr, 0);
    fill(cnr, {"OS2", "APPS"});
    tl_signal_connect(cnr, "container-select", TL_SIGNAL_FUNC(on_open), nullptr);
    keys(cnr, {"Home", "Down", "Enter"});
    EXPECT_EQ(opened, (std::vector<std::string>{"APPS"}));
}

TEST_F(Containers, InsertionReportsTheRowThatHoldsTheCursorOnce) {
    HWND cnr = container();
    tl_filecontainer_setup(cnr, nullptr, nullptr, 0);
    tl_signal_connect(cnr, "tree-select", TL_SIGNAL_FUNC(on_select), nullptr);
    EXPECT_EQ(fill(cnr, {"a", "b"}), nullptr);
    EXPECT_TRUE(selections.empty()) << "no row holds the cursor, no signal";
    keys(cnr, {"End"});  // the user puts the cursor on "b"
    // Moving the cursor with the keys can send the same signal, so what has been recorded is
    // dropped here. The count of one below then belongs to the insertion alone.
    selections.clear();
    void* cursor = fill(cnr, {"c", "d"});
    ASSERT_NE(cursor, nullptr);
    // The returned record is the old row "b", not one of the two just inserted: the insertion
    // looks for the cursor over the whole container.
    EXPECT_STREQ(static_cast<RECORDCORE*>(cursor)->pszIcon, "b");
    EXPECT_TRUE(static_cast<RECORDCORE*>(cursor)->flRecordAttr & CRA_CURSORED);
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].window, cnr);
    EXPECT_EQ(selections[0].title, "b");
}

TEST_F(Containers, CursorGoesToTheTitledRowAtTheMiddleOfTheView) {
    HWND cnr = container();
    tl_filecontainer_setup(cnr, nullptr, nullptr, 0);
    Names names("row ", 100);
    const std::vector<const char*>& ptrs = names.ptrs;
    fill(cnr, ptrs);
    auto rows = rows_of(cnr);
    // Gives the distance from the top of the view down to the top of the row, and half the height
    // of the view. Y grows upwards in this coordinate system, so the row's top is subtracted from
    // the view's.
    auto top_gap = [&](RECORDCORE* r) {
        RECTL view{}, rect{};
        WinSendMsg(cnr, CM_QUERYVIEWPORTRECT, MPFROMP(&view), MPFROM2SHORT(CMA_WORKSPACE, FALSE));
        QUERYRECORDRECT q{sizeof q, r, FALSE, CMA_TEXT};
        WinSendMsg(cnr, CM_QUERYRECORDRECT, MPFROMP(&rect), MPFROMP(&q));
        return std::pair<LONG, LONG>{view.yTop - rect.yTop, (view.yTop - view.yBottom) / 2};
    };
    // Row 60 of 100 has plenty of rows above and 39 below, so neither end of the list keeps it
    // from reaching the middle.
    tl_container_set_cursor(cnr, ptrs[60]);
    EXPECT_TRUE(rows[60]->flRecordAttr & CRA_CURSORED);
    auto [gap, half] = top_gap(rows[60]);
    EXPECT_EQ(gap, half) << "the row's top edge is at the middle";
    // A title that matches no row, or an equal text elsewhere, changes nothing.
    std::string copy = names.text[10];
    tl_container_set_cursor(cnr, copy.c_str());
    tl_container_set_cursor(cnr, "nowhere");
    EXPECT_TRUE(rows[60]->flRecordAttr & CRA_CURSORED);
    EXPECT_FALSE(rows[10]->flRecordAttr & CRA_CURSORED);
    EXPECT_EQ(top_gap(rows[60]).first, half);
    tl_window_set_data(cnr, "_tl_textcomp", (void*)1);
    tl_container_set_cursor(cnr, copy.c_str());
    EXPECT_TRUE(rows[10]->flRecordAttr & CRA_CURSORED);
}

TEST_F(Containers, ScrollingGoesToTheTopOrTheBottom) {
    HWND cnr = container();
    tl_filecontainer_setup(cnr, nullptr, nullptr, 0);
    Names names("r", 60);
    const std::vector<const char*>& ptrs = names.ptrs;
    fill(cnr, ptrs);
    auto view_top = [&] {
        RECTL view{};
        WinSendMsg(cnr, CM_QUERYVIEWPORTRECT, MPFROMP(&view), MPFROM2SHORT(CMA_WORKSPACE, FALSE));
        return view;
    };
    LONG top = view_top().yTop;
    // Direction 3 goes to the bottom and 2 to the top, both returning 0. Other values, such as 1
    // and 7, come straight back as the result and leave the view where it is.
    EXPECT_EQ(tl_container_scroll(cnr, 3), 0);
    EXPECT_EQ(view_top().yBottom, 0) << "the last row is in view";
    EXPECT_EQ(tl_container_scroll(cnr, 1), 1);
    EXPECT_EQ(tl_container_scroll(cnr, 7), 7);
    EXPECT_EQ(view_top().yBottom, 0);
    EXPECT_EQ(tl_container_scroll(cnr, 2), 0);
    EXPECT_EQ(view_top().yTop, top) << "the first row is in view";
}

TEST_F(Containers, SplitBarMovesToTheWidestRowTitle) {
    HWND cnr = sized_container();
    fill(cnr, {"a", "a much longer directory name", "bb"});
    LONG widest = 0;
    for (RECORDCORE* r : rows_of(cnr)) {
        RECTL rect{};
        QUERYRECORDRECT q{sizeof q, r, FALSE, CMA_TEXT};
        WinSendMsg(cnr, CM_QUERYRECORDRECT, MPFROMP(&rect), MPFROMP(&q));
        widest = std::max(widest, rect.xRight - rect.xLeft);
    }
    // 150 is where set-up places the split bar, so a wider row proves that the equality below
    // comes from the fitting and not from the starting position.
    EXPECT_GT(widest, 150);
    EXPECT_EQ(info_of(cnr).xVertSplitbar, widest);
    // Without a split bar there is nothing to fit.
    HWND plain = container();
    tl_filecontainer_setup(plain, nullptr, nullptr, 0);
    fill(plain, {"a much longer directory name"});
    EXPECT_EQ(info_of(plain).xVertSplitbar, 0);
}

TEST_F(Containers, ThousandsOfRowsGoInComeOutAndGoInAgain) {
    HWND cnr = container();
    tl_filecontainer_setup(cnr, nullptr, nullptr, 0);
    Names names("directory ", 10000);
    const std::vector<const char*>& ptrs = names.ptrs;
    for (int round = 0; round < 2; ++round) {
        fill(cnr, ptrs);
        auto rows = rows_of(cnr);
        ASSERT_EQ(rows.size(), 10000u);
        EXPECT_STREQ(string_at(rows[9999], kBase + kSlot), "directory 9999");
        // Removing the first 4000 of 10000 rows leaves 6000, and the new front row is number 4000,
        // since numbering starts at 0.
        tl_container_delete(cnr, 4000);
        EXPECT_EQ(info_of(cnr).cRecords, 6000u);
        EXPECT_STREQ(rows_of(cnr).front()->pszIcon, "directory 4000");
        // The round number doubles as the second argument, so the container is cleared once with 0
        // and once with 1. Both have to leave it empty for the next fill, whose row numbers start
        // from the current count.
        tl_container_clear(cnr, round);
        EXPECT_TRUE(rows_of(cnr).empty());
    }
    fill(cnr, ptrs);
    EXPECT_EQ(info_of(cnr).cRecords, 10000u);  // destroyed with the window, strings and all
}

TEST_F(Containers, LongAndMissingTitlesAndNames) {
    HWND cnr = container();
    const ULONG flags[] = {CFA_STRING};
    const char* titles[] = {"Note"};
    tl_filecontainer_setup(cnr, flags, titles, 1);
    std::string huge(10000, 'x');
    void* a = tl_container_alloc(cnr, 3);
    tl_filecontainer_set_file(cnr, a, 0, huge.c_str(), 0);
    tl_container_set_row_title(a, 0, huge.c_str());
    // A null name and a null title have to pass through filling, fitting and painting. Row 2 gets
    // neither and only a note, so it has an empty name slot as well.
    tl_filecontainer_set_file(cnr, a, 1, nullptr, 0);
    tl_container_set_row_title(a, 1, nullptr);
    const char* note = huge.c_str();
    tl_filecontainer_set_item(cnr, a, 0, 2, &note);
    tl_container_insert(cnr, a, 3);
    tl_container_fit_splitbar(cnr);
    // Redrawing and then pumping messages makes the container paint the oversized and the missing
    // strings, not just store them.
    tl_window_redraw(frame);
    pump();
    auto rows = rows_of(cnr);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::string(string_at(rows[0], kBase + kSlot)), huge);
    EXPECT_EQ(string_at(rows[1], kBase + kSlot), nullptr);
    EXPECT_EQ(std::string(string_at(rows[2], kBase + 2 * kSlot)), huge);
    EXPECT_GT(info_of(cnr).xVertSplitbar, 1000);
    std::vector<std::string> walked;
    // A null title looks like the end of the walk, so the loop goes on through nulls until it has
    // taken three steps. Row 0 gives "title", rows 1 and 2 give "none", and the fourth query
    // returns null with three entries stored, which ends it. The break stops a walk that fails to
    // end.
    for (char* t = tl_container_query_first(cnr, 0); t || walked.size() < 3; t = tl_container_query_next(cnr, 0)) {
        walked.push_back(t ? "title" : "none");
        if (walked.size() > 3) break;
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"title", "none", "none"}));
}

// Another thread walks the rows while the container's own thread removes and re-inserts
// them: the walk runs on the container's thread, so it never meets a freed row.
struct Walker {
    HWND cnr;
    // Both threads use the flags and counters at the same time, so they are atomic. cnr is a plain
    // field because it is set before the thread starts and not changed afterwards.
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<int> walks{0};
    std::atomic<int> bad{0};
};

void walk_rows(void* arg) {
    auto* w = static_cast<Walker*>(arg);
    // stop is read only between walks, so a walk under way is finished first. done is set as the
    // thread's last use of the Walker.
    while (!w->stop) {
        for (char* t = tl_container_query_first(w->cnr, 0); t; t = tl_container_query_next(w->cnr, 0))
            if (std::strncmp(t, "row", 3) != 0) ++w->bad;
        ++w->walks;
    }
    w->done = true;
}

TEST_F(Containers, RowsRemovedWhileAnotherThreadQueries) {
    HWND cnr = container();
    tl_filecontainer_setup(cnr, nullptr, nullptr, 0);
    Names names("row ", 50);
    const std::vector<const char*>& ptrs = names.ptrs;
    Walker w;
    w.cnr = cnr;
    fill(cnr, ptrs);
    ASSERT_GT(tl_thread_new(walk_rows, &w, 0), 0);
    // Runs at least 200 rounds and goes on until the other thread has completed 20 walks, so that
    // the two really overlap. The limit past 5000 rounds keeps a stuck walker from hanging the
    // test.
    for (int round = 0; round < 200 || w.walks < 20; ++round) {
        tl_container_delete(cnr, 10);
        // Pumping between the steps lets queries from the other thread run at each stage: after a
        // partial removal, on an empty container and after the refill.
        pump(0);
        tl_container_clear(cnr, 1);
        pump(0);
        fill(cnr, ptrs);
        pump(1);
        if (round > 5000) break;
    }
    w.stop = true;
    // The walker's queries are carried out on this thread, so it has to keep handling messages
    // while it waits; simply blocking could leave both threads waiting for each other. The wait
    // also matters because w and names live on this stack frame, and the thread uses them until
    // done is set.
    EXPECT_TRUE(pump_until([&] { return w.done.load(); }));
    EXPECT_GT(w.walks, 0);
    EXPECT_EQ(w.bad, 0);
}

}  // namespace
