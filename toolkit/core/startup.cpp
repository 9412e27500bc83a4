// Toolkit start-up and shutdown: window classes, version, default font, the hidden data
// window, the tray server conversation and the optional modules.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "toolkit/core/internal.h"

namespace tl {

Globals g;

// Compares the major version first: 20.40 passes, 20.30 does not, and a major above 20 passes with
// any minor.
bool warp4_or_later() { return g.ver_major > 20 || (g.ver_major == 20 && g.ver_minor >= 40); }

}  // namespace tl

using namespace tl;

int tl_init(int newthread, int argc, char* argv[]) {
    // With newthread 0 no anchor block or queue is made, and g.hab is used as it stands.
    if (newthread) {
        g.hab = WinInitialize(0);
        g.hmq = WinCreateMsgQueue(g.hab, 0);
    }
    // The 32 extra bytes give windows of these classes room for window word 0, where the record
    // pointer is kept.
    WinRegisterClass(g.hab, WC_TL_CLIENT, client_proc, CS_CLIPCHILDREN | CS_SIZEREDRAW, 32);
    WinRegisterClass(g.hab, WC_TL_SPLITBAR, splitbar_proc, 0, 32);
    BOOL rc = WinRegisterClass(g.hab, WC_TL_SCROLL, scroll_proc, 0, 32);

    ULONG ver[4] = {0, 0, 0, 0};
    // The query returns a run of consecutive values, so the array needs four slots though only two
    // are used.
    DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_MS_COUNT, ver, sizeof ver);
    g.ver_major = ver[0];
    g.ver_minor = ver[1];

    g.desktop = WinQueryDesktopWindow(g.hab, 0);
    // Needs the version read above; a font that is already set is kept.
    if (!g.default_font) g.default_font = strdup(warp4_or_later() ? "9.WarpSans" : "8.Helv");

    g.hidden = tl_window_new(HWND_OBJECT, "", 0);

    CONVCONTEXT ctx{};
    // The hidden window is the client of this conversation, so it must exist by now.
    WinDdeInitiate(g.hidden, "SystrayServer", "TRAY", &ctx);

    HMODULE mod = 0;
    char failed[300] = {0};
    // Both modules are optional: if one fails to load, start-up simply goes on.
    if (DosLoadModule(failed, sizeof failed, "WPCONFIG", &mod) == NO_ERROR) g.wpconfig = mod;
    mod = 0;
    if (DosLoadModule(failed, sizeof failed, "PMPRINTF", &mod) == NO_ERROR) {
        g.pmprintf = mod;
        PFN fn = nullptr;
        if (DosQueryProcAddr(mod, 0, "PmPrintfString", &fn) == NO_ERROR)
            g.pmprintf_string = reinterpret_cast<void (*)(const char*)>(reinterpret_cast<void (*)(void)>(fn));
    }
    return (int)rc;
}

void tl_exit(int exitcode) {
    tl_window_destroy(g.hidden);
    g.hidden = 0;
    // Comes after the hidden window is destroyed, so the handlers are still connected during that
    // step.
    clear_handler_list();
    if (g.wpconfig) DosFreeModule(g.wpconfig);
    g.wpconfig = 0;
    DosExit(EXIT_PROCESS, static_cast<ULONG>(exitcode));
    std::abort();  // ending the process cannot fail
}

void tl_debug(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // Output beyond 1023 characters is cut off.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g.pmprintf_string)
        g.pmprintf_string(text);
    else
        std::fprintf(stderr, "%s", text);
}

HWND tl_hidden_window(void) { return g.hidden; }
