// Printer jobs on queued device contexts: pages are drawn into the page bitmap of the
// device's presentation space and handed to the print sink one by one.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <filesystem>
#include <mutex>
#include <string>

#include <cairo-pdf.h>
#include <cairo.h>

#include "toolkit/platform/display/png.h"
#include "toolkit/platform/gpi/gpi_internal.h"

using namespace gpi;

namespace {

// Job names become file names: keep them to a safe alphabet.
std::string safe_name(const std::string& s) {
    // Characters outside the alphabet become '_' before leading dots are stripped, so the result
    // is a single path component and never "." or "..": "../a b" becomes ".._a_b" and then "_a_b".
    // An empty result becomes "job", and long names are cut to 64 characters.
    std::string out;
    for (char c : s) out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
    while (!out.empty() && out[0] == '.') out.erase(0, 1);
    return out.empty() ? "job" : out.substr(0, 64);
}

namespace fs = std::filesystem;

// The print folder of a queue, made when missing.
fs::path print_dir(const char* queue) {
    // An unset variable and an empty one both select the folder under the system's temporary
    // directory.
    const char* root = std::getenv("TRELLIS_PRINT_DIR");
    fs::path dir = root && *root ? fs::path(root) : fs::temp_directory_path() / "trellis-print";
    dir /= safe_name(queue ? queue : "queue");
    std::error_code ec;
    // The error_code overload keeps a failure here from throwing; it shows up later, when a page
    // cannot be written into the folder.
    fs::create_directories(dir, ec);
    return dir;
}

bool png_sink(const PrintedPage& p, void*) {
    const fs::path dir = print_dir(p.queue);
    std::vector<std::uint32_t> px(p.pixels, p.pixels + static_cast<size_t>(p.width) * p.height);
    return png_write_file((dir / (safe_name(p.job ? p.job : "job") + "-" + std::to_string(p.page) + ".png")).string(),
                          p.width, p.height, px);
}

// Guards sink and sink_data as a pair, so a page never reaches one sink with another's data.
// DevEscape takes it while holding jobs_lock; keep that order.
std::mutex sink_lock;
PrintSink sink = png_sink;
void* sink_data = nullptr;

// Jobs printed through the default sink also become one PDF document "<job>.pdf" beside
// their pages, which a person can open or send to a real printer.
struct Job {
    bool open = false;
    std::string name;
    // Raised before each page is handed over, so the first page is number 1. Zero at the end of
    // the document means there is no PDF to keep.
    ULONG pages = 0;
    // Created by the first page, because cairo wants a page size at creation.
    cairo_surface_t* pdf = nullptr;
    std::string pdf_path;
};

// A bitmap 960 pixels wide gives 960 * 0.75 = 720 points, or 10 inches.
constexpr double kPointsPerPixel = 72.0 / 96.0;  // pages are drawn at 96 dots per inch

void pdf_page(Job& job, const Bitmap& bm) {
    if (!job.pdf) {
        job.pdf = cairo_pdf_surface_create(job.pdf_path.c_str(), bm.cx * kPointsPerPixel, bm.cy * kPointsPerPixel);
        // Cairo returns an error surface rather than null, so job.pdf is set even here and pdf_end
        // still releases it.
        if (cairo_surface_status(job.pdf) != CAIRO_STATUS_SUCCESS) return;
    }
    // Later pages may differ in size from the first; cairo needs the new size before anything is
    // drawn on the page.
    cairo_pdf_surface_set_size(job.pdf, bm.cx * kPointsPerPixel, bm.cy * kPointsPerPixel);
    // Rows top first, 0x00RRGGBB: cairo's RGB24 layout on this host.
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(bm.px.data())), CAIRO_FORMAT_RGB24, bm.cx, bm.cy,
        bm.cx * 4);
    cairo_t* cr = cairo_create(job.pdf);
    cairo_scale(cr, kPointsPerPixel, kPointsPerPixel);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    // The image borrows bm.px without owning it, so it is released while the bitmap still holds
    // this page.
    cairo_surface_destroy(image);
}

void pdf_end(Job& job, bool keep) {
    if (job.pdf) {
        // Finishing writes the rest of the document and closes the file, so it comes before the
        // file may be removed.
        cairo_surface_finish(job.pdf);
        cairo_surface_destroy(job.pdf);
        job.pdf = nullptr;
    }
    std::error_code ec;
    if (!keep && !job.pdf_path.empty()) fs::remove(job.pdf_path, ec);
}
std::mutex jobs_lock;
std::map<HDC, Job>& jobs = *new std::map<HDC, Job>;  // outlives static destruction

}  // namespace

// A null sink restores png_sink and drops the data pointer. Sinks run with both locks held, so
// they must not call this function or DevEscape.
void gpi_set_print_sink(PrintSink s, void* data) {
    std::lock_guard<std::mutex> g(sink_lock);
    sink = s ? s : png_sink;
    sink_data = s ? data : nullptr;
}

LONG DevEscape(HDC hdc, LONG code, LONG in_count, const BYTE* in_data, LONG* out_count, BYTE*) {
    DeviceContext* dc = devices().get(hdc);
    if (!dc) return DEVESC_ERROR;
    if (out_count) *out_count = 0;
    if (dc->type != OD_QUEUED && dc->type != OD_DIRECT) return DEVESC_NOTIMPLEMENTED;
    std::lock_guard<std::mutex> g(jobs_lock);
    // Indexing creates a closed entry for a context seen for the first time, so the cases below
    // need only test job.open.
    Job& job = jobs[hdc];
    switch (code) {
        case DEVESC_QUERYESCSUPPORT: return DEV_OK;
        case DEVESC_STARTDOC:
            if (job.open) return DEVESC_ERROR;
            // strnlen stops at a terminator or after in_count bytes, so the name need not be
            // terminated.
            job = Job{true, in_data && in_count > 0 ? std::string(reinterpret_cast<const char*>(in_data), strnlen(reinterpret_cast<const char*>(in_data), in_count)) : "job", 0};
            {
                std::lock_guard<std::mutex> s(sink_lock);
                // The path is settled once, when the document starts. With another sink it stays
                // empty, which turns off the PDF steps for this job.
                if (sink == png_sink) job.pdf_path = (print_dir(dc->queue.c_str()) / (safe_name(job.name) + ".pdf")).string();
            }
            return DEV_OK;
        case DEVESC_NEWFRAME: {
            if (!job.open) return DEVESC_ERROR;
            PresentationSpace* ps = spaces().get(dc->associated);
            Bitmap* bm = ps ? bitmaps().get(ps->bitmap) : nullptr;
            if (!bm) return DEVESC_ERROR;
            // The page only borrows its strings and pixels, which stay valid for the sink call. A
            // page the sink refuses still uses up its number.
            PrintedPage page{dc->queue.c_str(), dc->driver.c_str(), job.name.c_str(), ++job.pages, bm->cx, bm->cy, bm->px.data()};
            bool ok;
            {
                std::lock_guard<std::mutex> s(sink_lock);
                ok = sink(page, sink_data);
            }
            if (ok && !job.pdf_path.empty()) pdf_page(job, *bm);
            // The bitmap goes back to white even when the sink failed, so the next page does not
            // start on top of this one.
            std::fill(bm->px.begin(), bm->px.end(), 0xFFFFFFu);
            return ok ? DEV_OK : DEVESC_ERROR;
        }
        case DEVESC_ENDDOC:
        case DEVESC_ABORTDOC: {
            // Read before the erase below, since job refers into the map.
            bool was_open = job.open;
            pdf_end(job, code == DEVESC_ENDDOC && job.pages > 0);
            jobs.erase(hdc);
            return was_open ? DEV_OK : DEVESC_ERROR;
        }
        default: return DEVESC_NOTIMPLEMENTED;
    }
}
