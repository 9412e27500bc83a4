// Content operations of MLEs, list boxes, percent bars and scroll bars on real controls.
#include <dirent.h>
#include <string>
#include <vector>
#include "tests/toolkit/fixture.h"

using namespace tltest;

namespace {

// Runs toolkit calls on real controls and compares their results with what the control then holds.
// Text goes in by import and comes back by export; positions are read with window messages or from
// values the toolkit keeps on the window, such as "_tl_percent_value". The percent bar test also
// counts the process's threads, because its animation runs on one of its own. Changes that take
// time are awaited by pumping messages on the test's thread.
class Lists : public Toolkit {
protected:
    void SetUp() override {
        Toolkit::SetUp();
    }
};

// 200,000 characters in lines of 99 letters and a line feed.
std::string long_text() {
    std::string s;
    for (int i = 0; s.size() < 200000; ++i) {
        s.append(99, (char)('a' + i % 26));
        s += '\n';
    }
    s.resize(200000);
    return s;
}

std::string exported(HWND mle, int start, int length, char fill = '#') {
    // Four spare fill characters make untouched bytes visible: a length of 3 gives a buffer of 7,
    // and "one####" shows that neither a terminator nor more text was written.
    std::string buf((size_t)length + 4, fill);
    tl_mle_export(mle, buf.data(), start, length);
    return buf;
}

int threads_of_process() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

}  // namespace

TEST_F(Lists, MleImportsInChunksAndExportsWhatItHolds) {
    HWND mle = tl_mle_new(0);
    const std::string text = long_text();
    EXPECT_EQ(tl_mle_import(mle, text.c_str(), -1), 200000) << "a negative start imports at 0";
    ULONG bytes = 0, lines = 0;
    tl_mle_get_size(mle, &bytes, &lines);
    EXPECT_EQ(bytes, 200000u);
    EXPECT_EQ(lines, 2001u);
    std::string back(200000, '\0');
    tl_mle_export(mle, back.data(), 0, 200000);
    EXPECT_EQ(back, text) << "across the 65535-character chunks";

    // Export edge cases: past the end, a length beyond the text, nothing asked for.
    struct Case { int start, length; std::string expect; };
    tl_mle_clear(mle);
    EXPECT_EQ(tl_mle_import(mle, "one\r\ntwo\r\n", 0), 8) << "carriage returns are dropped";
    // Eight characters are held. From 6 only the "o" and its line feed are left of the 10 asked
    // for, so 12 of the 14 bytes stay '#'; from 100 nothing is written.
    const Case cases[] = {{0, 3, "one####"}, {4, 3, "two####"}, {6, 10, "o\n" + std::string(12, '#')}, {100, 3, "#######"},
                          {0, 0, "####"}};
    for (const Case& c : cases) EXPECT_EQ(exported(mle, c.start, c.length), c.expect) << c.start << "+" << c.length;
    EXPECT_EQ(tl_mle_export(mle, nullptr, 0, 5), 0);
    EXPECT_EQ(tl_mle_import(mle, nullptr, 3), 3);
}

TEST_F(Lists, MleSearchAnswersThePointAfterTheMatch) {
    HWND mle = tl_mle_new(0);
    tl_mle_import(mle, "alpha beta\nGamma beta\n", 0);
    struct Case { const char* text; int from; ULONG flags; int expect; };
    // The first "beta" starts at 6 and ends before 10. From 7 that match has been passed, so the
    // one at 17 answers 21. 0 stands for no match, also from 21: the search does not wrap to the
    // start.
    const Case cases[] = {{"beta", 0, 0, 10}, {"beta", 7, 0, 21}, {"gamma", 0, 0, 16},
                          {"gamma", 0, MLFSEARCH_CASESENSITIVE, 0}, {"delta", 0, 0, 0}, {"beta", 21, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(tl_mle_search(mle, c.text, c.from, c.flags), c.expect) << c.text << " from " << c.from;
    EXPECT_EQ(tl_mle_search(mle, nullptr, 0, 0), 0);
}

TEST_F(Lists, SelectedNextWalksTheSelection) {
    HWND list = tl_listbox_new(0, 1);
    for (const char* t : {"a", "b", "c", "d", "e", "f"}) tl_listbox_append(list, t);
    EXPECT_EQ(tl_listbox_selected_next(list, LIT_FIRST), -1) << "nothing selected";
    for (int i : {1, 3, 4}) tl_listbox_select(list, i, 1);
    std::vector<int> walk;
    // Each index found is the starting point for the next query, and a negative answer ends the
    // walk. The cap inside stops the test from hanging if the answers never run out.
    for (int at = tl_listbox_selected_next(list, LIT_FIRST); at >= 0; at = tl_listbox_selected_next(list, at)) {
        walk.push_back(at);
        if (walk.size() > 6) break;
    }
    EXPECT_EQ(walk, (std::vector<int>{1, 3, 4}));
    tl_listbox_select(list, 3, 0);
    EXPECT_EQ(tl_listbox_selected_next(list, 1), 4);
}

TEST_F(Lists, IndeterminatePercentAnimatesOnceAndStops) {
    HWND f = window(300, 60);
    HWND bar = tl_percent_new(0);
    tl_box_pack_start(f, bar, 200, 30, 0, 0, 0);
    // One pixel taller than the window was made, so the size really changes and the bar is laid
    // out before its range is read.
    size_client(f, 300, 61);
    pump(20);
    ULONG shaft = tl::slider_pixel_range(bar);
    ASSERT_GT(shaft, 0u);
    const int before = threads_of_process();
    tl_percent_set_pos(bar, -1);
    ASSERT_TRUE(pump_until([&] { return threads_of_process() == before + 1; }));
    tl_percent_set_pos(bar, -1);
    pump(50);
    EXPECT_EQ(threads_of_process(), before + 1) << "a second -1 starts no second animation";
    // The animation moves the arm.
    const long first = (long)(intptr_t)tl_window_get_data(bar, "_tl_percent_value");
    EXPECT_TRUE(pump_until([&] { return (long)(intptr_t)tl_window_get_data(bar, "_tl_percent_value") != first; }));

    tl_percent_set_pos(bar, 50);
    ASSERT_TRUE(pump_until([&] { return threads_of_process() == before; })) << "the animation ends";
    const long half = (long)(intptr_t)tl_window_get_data(bar, "_tl_percent_value");
    // The value is the arm's place in thousandths of the shaft, after rounding down to a whole
    // pixel. With a shaft of 185, half is pixel 92, which gives 497 and not 500.
    EXPECT_EQ(half, (long)((float)(ULONG)(0.5f * (float)shaft) / (float)shaft * 1000.0f));

    // Below 0 (other than -1) is 0, above 100 is 100.
    struct Case { int pos, as; };
    // The value left by the limit itself is the yardstick for the value outside it. -2 lies right
    // beside -1 and must still count as 0, not start the animation.
    for (Case c : {Case{-2, 0}, Case{-100000, 0}, Case{250, 100}}) {
        tl_percent_set_pos(bar, c.pos);
        tl_percent_set_pos(bar, c.as);
        const long want = (long)(intptr_t)tl_window_get_data(bar, "_tl_percent_value");
        tl_percent_set_pos(bar, c.pos);
        EXPECT_EQ((long)(intptr_t)tl_window_get_data(bar, "_tl_percent_value"), want) << c.pos;
        EXPECT_LE(SHORT1FROMMR(WinSendMsg(bar, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 0)), shaft);
    }
    EXPECT_EQ(threads_of_process(), before);
}

TEST_F(Lists, ScrollBarRangeLeavesOnePageAtTheEnd) {
    HWND bar = tl_scrollbar_new(1, 0);
    tl_scrollbar_set_pos(bar, 30);
    tl_scrollbar_set_range(bar, 100, 10);
    MRESULT range = WinSendMsg(bar, SBM_QUERYRANGE, 0, 0);
    EXPECT_EQ(SHORT1FROMMR(range), 0);
    // 90 is the last position at which a page of 10 still fits into 100.
    EXPECT_EQ(SHORT2FROMMR(range), 90);
    EXPECT_EQ(tl_scrollbar_get_pos(bar), 30u) << "the recorded position is kept";
    EXPECT_EQ((long)(intptr_t)tl_window_get_data(bar, "_tl_scrollbar_visible"), 10);
    tl_scrollbar_set_range(bar, 50, 50);
    range = WinSendMsg(bar, SBM_QUERYRANGE, 0, 0);
    EXPECT_EQ(SHORT2FROMMR(range), 0) << "everything visible";
}
