// Device contexts and presentation spaces: memory devices that draw into a selected bitmap,
// the screen device behind every window, and queued (printer) devices that draw into a page.
#include <cstring>

#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/gpi/gpi_internal.h"

namespace gpi {

// Hands out handles for bitmaps, device contexts and presentation spaces, and keeps the links
// between them. The three tables are allocated on first use and have no static destructor, so code
// running at exit can still look handles up. A device and its space name each other by handle
// (associated and hdc), and creating, associating, destroying and closing must update both ends.
// Window spaces differ: they name the shared screen device, but it does not name them back, so
// many can exist at once. Handles are looked up again on each call, and a failed lookup gives the
// call's error result.
HandleTable<Bitmap>& bitmaps() {
    static auto* t = new HandleTable<Bitmap>(0x83000000u);
    return *t;
}
HandleTable<DeviceContext>& devices() {
    static auto* t = new HandleTable<DeviceContext>(0x82000000u);
    return *t;
}
HandleTable<PresentationSpace>& spaces() {
    static auto* t = new HandleTable<PresentationSpace>(0x81000000u);
    return *t;
}

}  // namespace gpi

using namespace gpi;

namespace {

// One device context stands for the screen; every window's PS reports it.
HDC screen_dc() {
    static HDC h = [] {
        auto dc = std::make_unique<DeviceContext>();
        dc->type = OD_DIRECT;
        dc->screen = true;
        return devices().add(std::move(dc));
    }();
    return h;
}

// Window spaces and GpiCreatePS spaces both start here, so either kind has its colour table reset
// before anything else is set.
std::unique_ptr<PresentationSpace> new_space() {
    auto ps = std::make_unique<PresentationSpace>();
    reset_color_table(*ps);
    return ps;
}

}  // namespace

HDC DevOpenDC(HAB, LONG type, PCSZ, LONG count, const void* data, HDC) {
    if (type != OD_MEMORY && type != OD_QUEUED && type != OD_DIRECT && type != OD_INFO) return DEV_ERROR_HDC;
    auto dc = std::make_unique<DeviceContext>();
    dc->type = type;
    if (type == OD_QUEUED || type == OD_DIRECT) {
        // A printer page: A4 at 96 dots per inch. Without a queue name there is nothing to print to.
        const auto* d = static_cast<const DEVOPENSTRUC*>(data);
        if (!d || count < 1 || !d->pszLogAddress || !*d->pszLogAddress) return DEV_ERROR_HDC;
        dc->queue = d->pszLogAddress;
        // count is the number of leading fields the caller filled in; with count 1 the driver name
        // is not read.
        if (count >= 2 && d->pszDriverName) dc->driver = d->pszDriverName;
        // A4 is 210 mm wide: 210 / 25.4 * 96 = 793.7, rounded to 794; 297 mm gives 1122.5, rounded
        // to 1123.
        dc->page = SIZEL{794, 1123};
    }
    return devices().add(std::move(dc));
}

HMF DevCloseDC(HDC hdc) {
    // The screen device is shared by all windows, so closing it reports success but leaves it in
    // the table.
    if (hdc == screen_dc()) return 1;
    DeviceContext* dc = devices().get(hdc);
    if (!dc) return 0;
    // Unlink the space while the device can still be read; otherwise its hdc would name a device
    // that is gone.
    if (PresentationSpace* ps = spaces().get(dc->associated)) ps->hdc = 0;
    devices().take(hdc);
    return 1;
}

BOOL DevQueryCaps(HDC hdc, LONG start, LONG count, LONG* values) {
    DeviceContext* dc = devices().get(hdc);
    if (!dc || !values || start < 0 || count < 0 || start + count > CAPS_COUNT) return FALSE;
    SIZEL s = dc->type == OD_QUEUED || dc->type == OD_DIRECT ? dc->page : screen_size();
    // The screen device has type OD_DIRECT too, so the line above picked its page, which is not
    // set.
    if (dc->screen) s = screen_size();
    // Capabilities not filled in below are reported as 0, CAPS_IO_CAPS for example.
    LONG caps[CAPS_COUNT] = {};
    caps[CAPS_FAMILY] = dc->type;
    caps[CAPS_TECHNOLOGY] = dc->screen ? 2 : 1;
    caps[CAPS_WIDTH] = s.cx;
    caps[CAPS_HEIGHT] = s.cy;
    // One metre holds 96 / 0.0254 = 3779.5 dots, rounded to 3780.
    caps[CAPS_HORIZONTAL_RESOLUTION] = 3780;  // 96 dots per inch, in pixels per metre
    caps[CAPS_VERTICAL_RESOLUTION] = 3780;
    caps[CAPS_CHAR_WIDTH] = 7;
    caps[CAPS_CHAR_HEIGHT] = 16;
    caps[CAPS_COLORS] = 1 << 24;
    caps[CAPS_COLOR_PLANES] = 1;
    caps[CAPS_COLOR_BITCOUNT] = 24;
    caps[CAPS_COLOR_TABLE_SUPPORT] = 256;
    caps[CAPS_HORIZONTAL_FONT_RES] = 96;
    caps[CAPS_VERTICAL_FONT_RES] = 96;
    for (LONG i = 0; i < count; ++i) values[i] = caps[start + i];
    return TRUE;
}

HDC WinOpenWindowDC(HWND) { return screen_dc(); }

HPS GpiCreatePS(HAB, HDC hdc, const SIZEL* page, ULONG options) {
    auto ps = new_space();
    ps->options = options;
    if (page) ps->page = *page;
    // Without GPIA_ASSOC the hdc is ignored and the space starts with no device.
    if (hdc && (options & GPIA_ASSOC)) {
        DeviceContext* dc = devices().get(hdc);
        // A device serves one space at a time. Nothing is registered yet, so returning here simply
        // frees the new space.
        if (!dc || dc->associated) return 0;
        ps->hdc = hdc;
        if (dc->type == OD_QUEUED || dc->type == OD_DIRECT) {
            // Printer pages are drawn into a bitmap of the page's size.
            if (ps->page.cx == 0 || ps->page.cy == 0) ps->page = dc->page;
            auto bm = std::make_unique<Bitmap>();
            bm->cx = dc->page.cx;
            bm->cy = dc->page.cy;
            // The page starts white. Widening cx first makes the multiplication run in size_t
            // rather than LONG.
            bm->px.assign(static_cast<size_t>(bm->cx) * bm->cy, 0xFFFFFFu);
            ps->bitmap = bitmaps().add(std::move(bm));
        }
        HPS h = spaces().add(std::move(ps));
        dc->associated = h;
        // The bitmap can only be marked now, because the space's handle did not exist before add.
        // GpiDestroyPS relies on this mark to find the bitmap it has to free.
        if (PresentationSpace* p = spaces().get(h); p && p->bitmap) bitmaps().get(p->bitmap)->selected_in = h;
        return h;
    }
    return spaces().add(std::move(ps));
}

BOOL GpiDestroyPS(HPS hps) {
    auto ps = spaces().take(hps);
    if (!ps) return FALSE;
    // The comparison matters for window spaces, which carry the screen's hdc without being its
    // associated space.
    if (DeviceContext* dc = devices().get(ps->hdc); dc && dc->associated == hps) dc->associated = 0;
    // A bitmap selected into a memory space is only deselected; it stays in the table under its
    // own handle.
    if (Bitmap* bm = bitmaps().get(ps->bitmap); bm && bm->selected_in == hps) {
        bm->selected_in = 0;
        // A printer page's bitmap belongs to the PS.
        DeviceContext* dc = devices().get(ps->hdc);
        if (dc && (dc->type == OD_QUEUED || dc->type == OD_DIRECT)) bitmaps().take(ps->bitmap);
    }
    return TRUE;
}

BOOL GpiAssociate(HPS hps, HDC hdc) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || ps->window) return FALSE;
    if (hdc == 0) {
        if (DeviceContext* dc = devices().get(ps->hdc); dc && dc->associated == hps) dc->associated = 0;
        ps->hdc = 0;
        return TRUE;
    }
    DeviceContext* dc = devices().get(hdc);
    // A space must first be disassociated with hdc 0; while ps->hdc is set, even naming the same
    // device again returns FALSE.
    if (!dc || (dc->associated && dc->associated != hps) || ps->hdc) return FALSE;
    dc->associated = hps;
    ps->hdc = hdc;
    return TRUE;
}

HDC GpiQueryDevice(HPS hps) {
    PresentationSpace* ps = spaces().get(hps);
    // An unknown space gives 0xFFFFFFFF, because 0 already means a space without a device.
    if (!ps) return HDC(0xFFFFFFFFu);
    return ps->window ? screen_dc() : ps->hdc;
}

ULONG GpiQueryPS(HPS hps, SIZEL* page) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps) return GPI_ERROR;
    if (page) *page = ps->page;
    return ps->options;
}

HPS gpi_create_window_ps(HWND hwnd, POINTL origin_on_screen, const Region& clip_on_screen) {
    display_start();  // the first window to paint brings up the screen's back end
    auto ps = new_space();
    ps->window = true;
    ps->hwnd = hwnd;
    ps->hdc = screen_dc();
    ps->options = PU_PELS | GPIT_MICRO | GPIA_ASSOC;
    ps->origin = origin_on_screen;
    ps->clip = clip_on_screen;
    return spaces().add(std::move(ps));
}

void gpi_destroy_window_ps(HPS hps) {
    PresentationSpace* ps = spaces().get(hps);
    // The window test leaves spaces made by GpiCreatePS alone; those go through GpiDestroyPS,
    // which also undoes their links.
    if (ps && ps->window) spaces().take(hps);
}

BOOL gpi_set_window_ps_clip(HPS hps, POINTL origin_on_screen, const Region& clip_on_screen) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !ps->window) return FALSE;
    ps->origin = origin_on_screen;
    ps->clip = clip_on_screen;
    // An explicit clip ends any following set up by gpi_follow_window, so that a layout change
    // cannot replace it.
    ps->layout = nullptr;
    ps->follow = nullptr;
    return TRUE;
}

BOOL gpi_follow_window(HPS hps, const std::atomic<unsigned>* layout, unsigned made_at, WindowPsFollow follow) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !ps->window || !layout || !follow) return FALSE;
    // Only the pointer is kept, so the counter must outlive the space or its following. If the
    // layout has already moved past made_at, the two values simply differ at the next check.
    ps->layout = layout;
    ps->clip_made_at = made_at;
    ps->follow = std::move(follow);
    return TRUE;
}

BOOL gpi_set_ps_font_name(HPS hps, PCSZ font_name_size) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !font_name_size || !*font_name_size) return FALSE;
    // The name is stored without being parsed, so TRUE does not mean that a font was found for it.
    ps->font_name = font_name_size;
    return TRUE;
}

HWND gpi_window_of_ps(HPS hps) {
    PresentationSpace* ps = spaces().get(hps);
    return ps && ps->window ? ps->hwnd : 0;
}
