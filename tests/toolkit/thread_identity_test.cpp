// One number names a thread: the toolkit, the control program's information block and the
// window manager (through the thread's queue) all give the same one.
#include <atomic>
#include "tests/toolkit/fixture.h"

using namespace tltest;

namespace {

struct Numbers {
    TID toolkit = 0, block = 0, window = 0;
};

Numbers numbers_here() {
    Numbers n;
    n.toolkit = tl_thread_id();
    PTIB tib = nullptr;
    PPIB pib = nullptr;
    if (DosGetInfoBlocks(&tib, &pib) == NO_ERROR && tib && tib->tib_ptib2) n.block = tib->tib_ptib2->tib2_ultid;
    HWND w = WinCreateWindow(HWND_OBJECT, WC_STATIC, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
    PID pid = 0;
    if (w && WinQueryWindowProcess(w, &pid, &n.window)) WinDestroyWindow(w);
    return n;
}

Numbers seen_in_thread;
std::atomic<bool> thread_done{false};

void record_numbers(void*) {
    seen_in_thread = numbers_here();
    thread_done = true;
}

class ToolkitThreadIdentity : public Toolkit {};

TEST_F(ToolkitThreadIdentity, ToolkitBlockAndQueueAgreeOnEveryThread) {
    Numbers main = numbers_here();
    EXPECT_NE(main.toolkit, 0u);
    EXPECT_EQ(main.block, main.toolkit);
    EXPECT_EQ(main.window, main.toolkit);

    thread_done = false;
    int started = tl_thread_new(record_numbers, nullptr, 4096);  // a small request gets the floor
    ASSERT_GT(started, 0);
    ASSERT_TRUE(pump_until([] { return thread_done.load(); }));
    EXPECT_EQ(seen_in_thread.toolkit, (TID)started) << "the number the creator was given";
    EXPECT_EQ(seen_in_thread.block, seen_in_thread.toolkit);
    EXPECT_EQ(seen_in_thread.window, seen_in_thread.toolkit);
    EXPECT_NE(seen_in_thread.toolkit, main.toolkit);
}

std::atomic<bool> ran_past_the_end{false};
std::atomic<TID> ending_thread{0};

void end_early(void*) {
    ending_thread = tl_thread_id();
    tl_thread_end();
    ran_past_the_end = true;
}

// A thread that ends itself ends at once, and the control program sees it end under its number.
TEST_F(ToolkitThreadIdentity, AThreadEndedThroughTheToolkitEndsForTheControlProgram) {
    ran_past_the_end = false;
    ending_thread = 0;
    int started = tl_thread_new(end_early, nullptr, 0);
    ASSERT_GT(started, 0);
    TID tid = (TID)started;
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(tid, (TID)started);
    EXPECT_EQ(ending_thread.load(), (TID)started);
    EXPECT_FALSE(ran_past_the_end.load());
}

}  // namespace
