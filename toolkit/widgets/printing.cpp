// Printing: the printer choice dialog that makes a print job, and the page loop that has the
// application draw each page into the printer's presentation space.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "toolkit/widgets/pixmap.h"
#include "toolkit/widgets/widgets.h"

using namespace tl;

// Asks the user for a printer and a page range, then has the application's callback draw the pages
// one at a time. tl_print_new builds the job, blocks in the dialog and returns the job only once a
// queued device context is open; the button handlers fill the job in or dismiss the dialog with
// null. tl_print_run takes that job and frees it, so the handle is dead afterwards. Cancelling
// merely clears the callback, which tl_print_run reads before each page and again before closing
// the document.
struct tl_print {
    HDC hdc = 0;
    // Heap copy of the chosen name, null until Ok is pressed with an entry selected.
    char* printer = nullptr;
    std::atomic<TL_PRINT_FUNC> draw{nullptr};  // cleared by tl_print_cancel from any thread
    void* data = nullptr;
    int flags = 0;
    int first_page = 1, last_page = 1;  // from 1
    // Only the pointer is kept, so the caller's string must stay valid until tl_print_run has
    // started the document.
    const char* jobname = nullptr;
    TL_DIALOG* dialog = nullptr;
    HWND window = 0;
};

namespace {

constexpr size_t kNameSize = 32;  // printer names, as the profile keeps them

// The fields of a "PM_SPOOLER_PRINTER" entry: the queue (third) and the driver (the second
// up to the first ".", ";" or ","). False when the entry has too few fields.
bool printer_entry(const char* name, std::string& queue, std::string& driver) {
    // An entry "LPT1;PSCRIPT.Model;LPT1Q;" gives the driver PSCRIPT and the queue LPT1Q. A missing
    // entry reads as empty, yields a single empty field and fails the count below.
    char entry[256] = {};
    PrfQueryProfileString(HINI_PROFILE, "PM_SPOOLER_PRINTER", name, "", entry, sizeof entry);
    std::vector<std::string> fields;
    std::string cur;
    for (const char* p = entry; *p; ++p) {
        if (*p == ';') {
            fields.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    fields.push_back(cur);
    if (fields.size() < 3 || fields[2].empty()) return false;
    queue = fields[2];
    driver = fields[1].substr(0, fields[1].find_first_of(".;,"));
    return !driver.empty();
}

// Calls the spooler twice: with no buffer to learn the size, then with one of that size. With no
// printers, or on a failure of either call, the list is empty and tl_print_new falls back to the
// profile's default.
std::vector<std::string> print_queues() {
    std::vector<std::string> out;
    ULONG returned = 0, total = 0, needed = 0;
    SPLERR rc = SplEnumPrinter(nullptr, 0, SPL_PR_QUEUE, nullptr, 0, &returned, &total, &needed, nullptr);
    if ((rc != ERROR_MORE_DATA && rc != NERR_BufTooSmall) || !needed) return out;
    PVOID buf = nullptr;
    if (DosAllocMem(&buf, needed, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) return out;
    if (SplEnumPrinter(nullptr, 0, SPL_PR_QUEUE, buf, needed, &returned, &total, &needed, nullptr) == NO_ERROR) {
        const auto* entries = static_cast<const PRINTERINFO*>(buf);
        // The names point into buf, so they are copied into strings before it is freed.
        for (ULONG i = 0; i < returned; ++i)
            if (entries[i].pszPrintDestinationName) out.push_back(entries[i].pszPrintDestinationName);
    }
    DosFreeMem(buf);
    return out;
}

// Runs inside tl_print_new's wait: it copies the choices into the job, then wakes the waiter. The
// controls must be read before the window that holds them is destroyed.
int print_accept(HWND, void* data) {
    auto* job = static_cast<HPRINT>(data);
    HWND list = (HWND)(uintptr_t)tl_window_get_data(job->window, "_tl_list");
    HWND start = (HWND)(uintptr_t)tl_window_get_data(job->window, "_tl_start_spin");
    HWND end = (HWND)(uintptr_t)tl_window_get_data(job->window, "_tl_end_spin");
    int sel = tl_listbox_selected(list);
    if (sel >= 0) {
        char name[kNameSize + 1] = {};
        tl_listbox_get_text(list, (unsigned)sel, name, sizeof name);
        std::free(job->printer);
        job->printer = strdup(name);
    }
    job->first_page = (int)tl_spinbutton_get_pos(start);
    job->last_page = (int)tl_spinbutton_get_pos(end);
    // A reversed range is turned round: 5 to 2 prints pages 2 to 5.
    if (job->last_page < job->first_page) std::swap(job->first_page, job->last_page);
    tl_window_destroy(job->window);
    // With no list entry selected the printer is still null, which the waiter treats just like
    // Cancel.
    tl_dialog_dismiss(job->dialog, job->printer);
    return 0;
}

// Also serves the window's close event, so closing the dialog ends the wait too.
int print_cancel(HWND, void* data) {
    auto* job = static_cast<HPRINT>(data);
    tl_window_destroy(job->window);
    tl_dialog_dismiss(job->dialog, nullptr);
    return 0;
}

HWND page_row(HWND box, const char* label, const char* value, int pages) {
    HWND row = tl_box_new(BOXHORZ, 0);
    tl_box_pack_start(box, row, 0, 0, 1, 0, 0);
    HWND text = tl_text_new(label, 0);
    tl_window_set_style(text, TL_DT_VCENTER, TL_DT_VCENTER);
    tl_box_pack_start(row, text, 70, 20, 0, 0, 3);
    HWND spin = tl_spinbutton_new(value, 0);
    tl_spinbutton_set_limits(spin, pages, 1);
    tl_spinbutton_set_pos(spin, std::atol(value));
    tl_box_pack_start(row, spin, 20, 20, 1, 0, 3);
    return spin;
}

void free_job(HPRINT job) {
    std::free(job->printer);
    delete job;
}

}  // namespace

HPRINT tl_print_new(const char* jobname, int flags, int pages, TL_PRINT_FUNC draw, void* data) {
    char fallback[kNameSize] = {};
    // The returned length counts the terminator: "HP1;" gives 5, so index 3, the separator, is
    // cleared and "HP1" remains.
    ULONG n = PrfQueryProfileString(HINI_PROFILE, "PM_SPOOLER", "PRINTER", "", fallback, sizeof fallback);
    // The value ends in a separator before its terminator.
    if (n > 2)
        fallback[n - 2] = 0;
    else
        fallback[0] = 0;
    if (!draw) return nullptr;
    if (pages < 1) pages = 1;
    auto* job = new tl_print;
    job->draw = draw;
    job->data = data;
    job->flags = flags;
    job->first_page = 1;
    job->last_page = pages;
    job->jobname = jobname ? jobname : "Trellis Print Job";

    std::vector<std::string> queues = print_queues();
    if (queues.empty() && !*fallback) {
        tl_messagebox("Printing", MB_ERROR, "No printers detected.");
        free_job(job);
        return nullptr;
    }

    HWND window = tl_window_new(HWND_DESKTOP, "Choose Printer", 0x4000503);
    job->window = window;
    HWND vbox = tl_box_new(BOXVERT, 5);
    tl_box_pack_start(window, vbox, 0, 0, 1, 1, 0);
    HWND list = tl_listbox_new(0, 0);
    tl_box_pack_start(vbox, list, 1, 1, 1, 1, 0);
    // Entries are appended from last to first; testing before the decrement keeps the unsigned
    // index from wrapping at zero.
    for (size_t i = queues.size(); i-- > 0;) {
        int at = tl_listbox_append(list, queues[i].c_str());
        if (queues[i] == fallback) tl_listbox_select(list, at, 1);
    }
    if (queues.empty()) tl_listbox_select(list, tl_listbox_append(list, fallback), 1);
    tl_window_set_data(window, "_tl_list", (void*)(uintptr_t)list);
    char last[16];
    std::snprintf(last, sizeof last, "%d", pages);
    tl_window_set_data(window, "_tl_start_spin", (void*)(uintptr_t)page_row(vbox, "Start page:", "1", pages));
    tl_window_set_data(window, "_tl_end_spin", (void*)(uintptr_t)page_row(vbox, "End page:", last, pages));

    HWND buttons = tl_box_new(BOXHORZ, 0);
    tl_box_pack_start(vbox, buttons, 0, 0, 1, 0, 0);
    tl_box_pack_start(buttons, tl_box_new(BOXHORZ, 0), 100, 1, 1, 1, 0);
    HWND ok = tl_button_new("Ok", 0);
    tl_box_pack_start(buttons, ok, 50, 30, 1, 0, 3);
    HWND cancel = tl_button_new("Cancel", 0);
    tl_box_pack_start(buttons, cancel, 50, 30, 1, 0, 3);
    tl_signal_connect(ok, "clicked", TL_SIGNAL_FUNC(print_accept), job);
    tl_signal_connect(cancel, "clicked", TL_SIGNAL_FUNC(print_cancel), job);
    tl_signal_connect(window, "delete_event", TL_SIGNAL_FUNC(print_cancel), job);

    // The handlers dismiss job->dialog, so it has to exist before the window is shown and can
    // deliver a click.
    job->dialog = tl_dialog_new(job);
    tl_window_set_size(window, 300, 400);
    tl_window_show(window);
    const char* chosen = static_cast<const char*>(tl_dialog_wait(job->dialog));
    job->dialog = nullptr;
    job->window = 0;

    std::string queue, driver;
    // The chosen name is the job's own string, so the job may be freed only after it has been
    // looked up.
    if (chosen && printer_entry(chosen, queue, driver)) {
        DEVOPENSTRUC dop{};
        dop.pszLogAddress = queue.c_str();
        dop.pszDriverName = driver.c_str();
        dop.pdriv = nullptr;
        dop.pszDataType = "PM_Q_STD";
        // The 4 says how many leading fields of the structure are filled in, up to the data type.
        job->hdc = DevOpenDC(g.hab, OD_QUEUED, "*", 4, &dop, 0);
        if (job->hdc) return job;
    }
    free_job(job);
    return nullptr;
}

// Returns 0 when the document was completed, -1 for a null job or a cancelled one.
int tl_print_run(HPRINT job) {
    if (!job) return -1;
    const LONG len = (LONG)std::strlen(job->jobname);
    DevEscape(job->hdc, DEVESC_STARTDOC, len, reinterpret_cast<const BYTE*>(job->jobname), nullptr, nullptr);
    auto* page = new Pixmap{};
    page->hdc = job->hdc;
    page->transcolor = 16;
    SIZEL size{0, 0};
    // A zero size asks for the device's whole page; the query after it reads back the real extent
    // in pels for the callback to use.
    page->hps = GpiCreatePS(g.hab, job->hdc, &size, PU_PELS | GPIA_ASSOC);
    GpiQueryPS(page->hps, &size);
    page->width = (ULONG)size.cx;
    page->height = (ULONG)size.cy;
    tl_pixmap_set_font(page, g.default_font ? g.default_font : "9.WarpSans");
    // The range counts from 1 but the callback gets numbers from 0: pages 2 to 4 are drawn as 1, 2
    // and 3.
    for (int n = job->first_page - 1; n <= job->last_page - 1; ++n) {
        // Loaded once per page, so a cancel arriving between the test and the call cannot turn the
        // call into one through null.
        TL_PRINT_FUNC draw = job->draw.load();
        if (!draw) break;
        draw(job, page, n, job->data);
        DevEscape(job->hdc, DEVESC_NEWFRAME, 0, nullptr, nullptr, nullptr);
    }
    int result = 0;
    // Read again because a cancel during the last page leaves the loop normally, yet must still
    // discard the document.
    if (job->draw) {
        DevEscape(job->hdc, DEVESC_ENDDOC, 0, nullptr, nullptr, nullptr);
    } else {
        DevEscape(job->hdc, DEVESC_ABORTDOC, 0, nullptr, nullptr, nullptr);
        result = -1;
    }
    pixmap_destroy(page);
    free_job(job);
    return result;
}

// Frees nothing: the job remains tl_print_run's to release, so this may be called only until that
// function returns.
HPRINT tl_print_cancel(HPRINT job) {
    if (job) job->draw = nullptr;
    return job;
}
