#include "script/close_handler.h"

#include "installer/settings.h"
#include "script/script_host.h"
#include "toolkit/trellis.h"

namespace {

int close_page(HWND, void*) {
    deregister_script_functions();
    installer_exit(0);
}

}  // namespace

void connect_page_close(HWND window) {
    if (window) tl_signal_connect(window, "delete_event", TL_SIGNAL_FUNC(close_page), nullptr);
}
