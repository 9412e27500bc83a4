#include "script/close_handler.h"

#include "install/install_run.h"
#include "installer/install_state.h"
#include "installer/settings.h"
#include "script/script_host.h"
#include "toolkit/trellis.h"

namespace {

int close_page(HWND, void*) {
    // Ending here in the middle of a run would leave the install log's section open and
    // report success; the run ends the installer itself when it is done.
    if (installation_in_progress()) {
        show_message("The installation is still running. The installer ends when it has finished.");
        return 0;
    }
    deregister_script_functions();
    installer_exit(0);
}

}  // namespace

void connect_page_close(HWND window) {
    if (window) tl_signal_connect(window, "delete_event", TL_SIGNAL_FUNC(close_page), nullptr);
}
