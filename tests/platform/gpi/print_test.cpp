// Printer device contexts: a page-sized presentation space whose pages go to the print sink.
#include <cstdlib>
#include <cstring>

#include "tests/platform/gpi/canvas.h"
#include "toolkit/platform/display/png.h"
#include "tests/support/test_support.h"

namespace {

// Record of what the capture sink receives. Each delivered page appends one entry to jobs and one
// to first_pixel, so equal indexes describe the same page, while w and h hold only the size of the
// latest page.
struct Captured {
    std::vector<std::string> jobs;
    std::vector<ULONG> first_pixel;
    LONG w = 0, h = 0;
};

bool capture(const PrintedPage& p, void* data) {
    auto* c = static_cast<Captured*>(data);
    c->jobs.push_back(std::string(p.queue) + "/" + p.job + "#" + std::to_string(p.page));
    // Page rows are stored top first, so the last row, at index (height - 1) * width, is y = 0 in
    // presentation space coordinates.
    c->first_pixel.push_back(p.pixels[static_cast<size_t>(p.height - 1) * p.width]);  // bottom-left pixel
    c->w = p.width;
    c->h = p.height;
    return true;
}

// The queue name travels in pszLogAddress. The count of 4 tells DevOpenDC how many leading
// DEVOPENSTRUC fields to read, and pszDataType is the fourth.
HDC open_printer(const char* queue) {
    DEVOPENSTRUC dop{};
    dop.pszLogAddress = queue;
    dop.pszDriverName = "IBMNULL";
    dop.pszDataType = "PM_Q_STD";
    return DevOpenDC(0, OD_QUEUED, "*", 4, &dop, 0);
}

TEST(Printing, PagesGoToTheSinkAndStartBlank) {
    Captured cap;
    gpi_set_print_sink(capture, &cap);
    HDC dc = open_printer("LPT1Q");
    ASSERT_NE(dc, 0u);
    // A zero page size asks for the device's own page, which GpiQueryPS then reports.
    SIZEL page{0, 0};
    HPS ps = GpiCreatePS(0, dc, &page, PU_PELS | GPIA_ASSOC);
    ASSERT_NE(ps, 0u);
    SIZEL got{};
    GpiQueryPS(ps, &got);
    EXPECT_GT(got.cx, 0);
    EXPECT_GT(got.cy, got.cx) << "portrait page";
    EXPECT_EQ(DevEscape(dc, DEVESC_NEWFRAME, 0, nullptr, nullptr, nullptr), DEVESC_ERROR) << "no document started";
    const char name[] = "Report";
    // sizeof counts the terminator, 7 bytes for "Report", yet the expected job name ends at the t.
    ASSERT_EQ(DevEscape(dc, DEVESC_STARTDOC, sizeof name, reinterpret_cast<const BYTE*>(name), nullptr, nullptr), DEV_OK);
    POINTL p{0, 0};
    GpiSetColor(ps, CLR_RED);
    GpiSetPel(ps, &p);
    // The first frame ships the page with the red pixel at (0, 0). The second ships an untouched
    // page, and DEVESC_ENDDOC adds none, hence two jobs.
    EXPECT_EQ(DevEscape(dc, DEVESC_NEWFRAME, 0, nullptr, nullptr, nullptr), DEV_OK);
    EXPECT_EQ(DevEscape(dc, DEVESC_NEWFRAME, 0, nullptr, nullptr, nullptr), DEV_OK);
    EXPECT_EQ(DevEscape(dc, DEVESC_ENDDOC, 0, nullptr, nullptr, nullptr), DEV_OK);
    ASSERT_EQ(cap.jobs.size(), 2u);
    EXPECT_EQ(cap.jobs[0], "LPT1Q/Report#1");
    EXPECT_EQ(cap.jobs[1], "LPT1Q/Report#2");
    EXPECT_EQ(cap.first_pixel[0], 0xFF0000u);
    EXPECT_EQ(cap.first_pixel[1], 0xFFFFFFu) << "the second page started blank";
    EXPECT_EQ(cap.w, got.cx);
    GpiDestroyPS(ps);
    DevCloseDC(dc);
    // The sink holds a pointer to cap, a local, so it must be unhooked before the test returns.
    gpi_set_print_sink(nullptr, nullptr);
}

TEST(Printing, DefaultSinkWritesPngPagesAndNeedsAQueue) {
    trellis_test::ScratchDir dir;
    setenv("TRELLIS_PRINT_DIR", dir.path().c_str(), 1);
    HDC dc = open_printer("Office Printer");
    SIZEL page{0, 0};
    HPS ps = GpiCreatePS(0, dc, &page, PU_PELS | GPIA_ASSOC);
    // In the expected file name the leading dots are gone and each slash has become an underscore.
    // The space in the queue name is replaced likewise to form the folder.
    const char name[] = "../../etc/passwd";
    DevEscape(dc, DEVESC_STARTDOC, sizeof name, reinterpret_cast<const BYTE*>(name), nullptr, nullptr);
    ASSERT_EQ(DevEscape(dc, DEVESC_NEWFRAME, 0, nullptr, nullptr, nullptr), DEV_OK);
    DevEscape(dc, DEVESC_ENDDOC, 0, nullptr, nullptr, nullptr);
    LONG w = 0, h = 0;
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(png_read_file((dir.path() / "Office_Printer" / "_.._etc_passwd-1.png").string(), &w, &h, &px))
        << "job names cannot climb out of the print folder";
    EXPECT_GT(w, 0);
    GpiDestroyPS(ps);
    DevCloseDC(dc);
    // A zeroed structure names no queue, so opening a queued context must give a null handle.
    DEVOPENSTRUC none{};
    EXPECT_EQ(DevOpenDC(0, OD_QUEUED, "*", 4, &none, 0), 0u);
    HDC mem = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
    EXPECT_EQ(DevEscape(mem, DEVESC_STARTDOC, 0, nullptr, nullptr, nullptr), DEVESC_NOTIMPLEMENTED);
    DevCloseDC(mem);
}

}  // namespace
