// Printing as a person does it: a helper thread answers the printer dialog while the test's
// thread waits in tl_print_new; the pages come out as PNG files and one PDF per job.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "tests/toolkit/fixture.h"
#include "tests/support/person.h"
#include "tests/support/test_support.h"
#include "toolkit/platform/automation/automation.h"

using namespace tltest;
namespace fs = std::filesystem;

namespace {

// Each test starts a helper that answers the printer dialog, then calls tl_print_new, which does
// not return until the dialog is gone; started the other way round, the test would wait for ever.
// The helper's future hands back what the dialog showed. tl_print_run then calls draw_page for the
// chosen pages, and the test compares the recorded page numbers with the files in the queue's
// directory under a scratch directory.
struct Answer {
    std::vector<std::string> printers;  // what the list shows
    std::string selected;
    bool seen = false;
};

// Sets the spin buttons (0: leave) and clicks `button` in the "Choose Printer" window.
std::future<Answer> answer_printer_dialog(long start, long end, const std::string& button) {
    // The lambda takes copies, because it runs on after this function has returned and its
    // parameters are gone.
    return trellis_test::person([=] {
        Answer a;
        automation::Query q;
        q.title = "Choose Printer";
        HWND f = automation::wait_for_window(q, 5000);
        // Lets the dialog settle before its list is read. If none appeared within five seconds,
        // the answer goes back with seen still false.
        automation::wait_idle(2000);
        if (!f) return a;
        a.seen = true;
        HWND list = (HWND)(uintptr_t)tl_window_get_data(f, "_tl_list");
        LONG n = (LONG)LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
        for (LONG i = 0; i < n; ++i) {
            char buf[64] = {};
            WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT((USHORT)i, sizeof buf), MPFROMP(buf));
            a.printers.push_back(buf);
        }
        // The cast to a signed short turns the "none" answer 0xFFFF into -1. Without it the value
        // would read as 65535; the range check keeps the index inside the names collected above.
        LONG sel = (SHORT)SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT((USHORT)LIT_CURSOR), 0));
        if (sel >= 0 && sel < n) a.selected = a.printers[sel];
        if (start) WinSendMsg((HWND)(uintptr_t)tl_window_get_data(f, "_tl_start_spin"), SPBM_SETCURRENTVALUE, MPFROMLONG(start), 0);
        if (end) WinSendMsg((HWND)(uintptr_t)tl_window_get_data(f, "_tl_end_spin"), SPBM_SETCURRENTVALUE, MPFROMLONG(end), 0);
        if (button == "close")
            automation::close_frontmost();
        else
            automation::click(child_window(f, WC_BUTTON, button));
        return a;
    });
}

struct Pages {
    std::vector<int> drawn;
    // Pages count from 0, so -1 matches none of them.
    int cancel_after = -1;  // cancel in the routine of this page
};

// data is the Pages object given to tl_print_new, so it must outlive tl_print_run. The number is
// recorded before a cancel, which is why the page that cancels still appears in drawn.
int draw_page(HPRINT job, HPIXMAP page, int number, void* data) {
    auto* p = static_cast<Pages*>(data);
    p->drawn.push_back(number);
    tl_color_foreground_set(TL_RGB(0, 0, 0));
    tl_color_background_set(16);
    tl_draw_rect(0, page, 1, 10, 10, 50 + 10 * number, 20);
    tl_draw_text(0, page, 10, 40, "page");
    if (number == p->cancel_after) tl_print_cancel(job);
    return 0;
}

// Pages of a PDF file: its "/Type /Page" objects (not "/Pages").
int pdf_pages(const fs::path& p) {
    const std::string s = trellis_test::read_file(p);
    int n = 0;
    // The search text also matches the start of "/Type /Pages", the page tree. Comparing 12
    // characters tells them apart, and the comparison's 0 or 1 is added to the count.
    for (size_t at = s.find("/Type /Page"); at != std::string::npos; at = s.find("/Type /Page", at + 1))
        n += s.compare(at, 12, "/Type /Pages") != 0;
    return n;
}

class Printing : public Toolkit {
protected:
    trellis_test::TestDrives drives;
    trellis_test::ScratchDir out;
    void SetUp() override {
        Toolkit::SetUp();
        setenv("TRELLIS_PRINT_DIR", out.path().c_str(), 1);
        // The third field of an entry names the queue, and a job's files land in a directory of
        // that name: INKQ for the default printer set below.
        PrfWriteProfileString(HINI_USERPROFILE, "PM_SPOOLER_PRINTER", "Laser", "LPT1;PSCRIPT.Laser 5;LASERQ;;");
        PrfWriteProfileString(HINI_USERPROFILE, "PM_SPOOLER_PRINTER", "Inkjet", "LPT2;IBMNULL;INKQ;;");
        PrfWriteProfileString(HINI_USERPROFILE, "PM_SPOOLER", "PRINTER", "Inkjet;");
    }
    std::vector<std::string> files(const char* queue, const char* ext) {
        std::vector<std::string> names;
        // With an error code, a queue directory that was never created gives an empty list instead
        // of an exception. The names are sorted because directories are read in no fixed order.
        std::error_code ec;
        for (auto& e : fs::directory_iterator(out.path() / queue, ec))
            if (e.path().extension() == ext) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST_F(Printing, AThreePageJobGivesThreePngPagesAndOnePdf) {
    auto person = answer_printer_dialog(0, 0, "Ok");
    Pages pages;
    HPRINT job = tl_print_new("Report", 0, 3, draw_page, &pages);
    Answer a = person.get();
    ASSERT_TRUE(a.seen);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(a.printers, (std::vector<std::string>{"Inkjet", "Laser"})) << "from the last queue to the first";
    EXPECT_EQ(a.selected, "Inkjet") << "the default printer";
    EXPECT_EQ(tl_print_run(job), 0);
    EXPECT_EQ(pages.drawn, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(files("INKQ", ".png"), (std::vector<std::string>{"Report-1.png", "Report-2.png", "Report-3.png"}));
    ASSERT_EQ(files("INKQ", ".pdf"), (std::vector<std::string>{"Report.pdf"}));
    EXPECT_EQ(pdf_pages(out.path() / "INKQ" / "Report.pdf"), 3);
}

TEST_F(Printing, StartFourEndTwoPrintsPagesTwoToFour) {
    auto person = answer_printer_dialog(4, 2, "Ok");
    Pages pages;
    HPRINT job = tl_print_new(nullptr, 0, 5, draw_page, &pages);
    person.get();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(tl_print_run(job), 0);
    // The dialog counts pages from 1 and the routine from 0, and the reversed range is put in
    // order: 4 and 2 become pages 2 to 4, drawn as 1, 2 and 3.
    EXPECT_EQ(pages.drawn, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(files("INKQ", ".pdf").size(), 1u);
}

TEST_F(Printing, CancellingGivesNoJobOrMinusOne) {
    for (const char* how : {"Cancel", "close"}) {
        auto person = answer_printer_dialog(0, 0, how);
        Pages pages;
        EXPECT_EQ(tl_print_new("Gone", 0, 2, draw_page, &pages), nullptr) << how;
        // Shows that the null job came from dismissing the dialog, not from a dialog that never
        // opened.
        EXPECT_TRUE(person.get().seen);
        EXPECT_TRUE(pages.drawn.empty());
    }

    // Cancelled from the first page's routine: that page, then -1 and no document.
    auto person = answer_printer_dialog(0, 0, "Ok");
    Pages pages;
    pages.cancel_after = 0;
    HPRINT job = tl_print_new("Stopped", 0, 3, draw_page, &pages);
    person.get();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(tl_print_run(job), -1);
    EXPECT_EQ(pages.drawn, (std::vector<int>{0}));
    EXPECT_TRUE(files("INKQ", ".pdf").empty());
    EXPECT_EQ(tl_print_run(nullptr), -1);
    // No helper is started for this call, so it must return before a dialog opens; otherwise the
    // test would hang.
    EXPECT_EQ(tl_print_new("x", 0, 1, nullptr, nullptr), nullptr) << "no drawing routine";
}

TEST_F(Printing, APrinterWhoseEntryIsIncompleteGivesNoJob) {
    // Only the default printer is left, and its entry names no queue.
    PrfWriteProfileString(HINI_USERPROFILE, "PM_SPOOLER_PRINTER", "Laser", nullptr);
    // A null value removes "Laser" above. This entry stops after its second field, so the job has
    // no queue to go to.
    PrfWriteProfileString(HINI_USERPROFILE, "PM_SPOOLER_PRINTER", "Inkjet", "LPT2;IBMNULL");
    auto person = answer_printer_dialog(0, 0, "Ok");
    Pages pages;
    EXPECT_EQ(tl_print_new("Half", 0, 1, draw_page, &pages), nullptr);
    Answer a = person.get();
    EXPECT_EQ(a.printers, (std::vector<std::string>{"Inkjet"})) << "the default printer stands in for the queues";
}
