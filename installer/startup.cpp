/*
 * Start-up is one fixed chain. The own file is opened so that the header can be read from it, the
 * header's texts are checked before a script can see them, and the default path is stored before
 * the boot drive's letter is put into it. Then the process either installs without pages or runs
 * the first page script and stays in the main loop.
 */
#include "installer/startup.h"

#include "installer/install_state.h"
#include "installer/placeholders.h"
#include "installer/settings.h"
#include "installer/unattended.h"
#include "script/script_host.h"
#include "toolkit/platform/platform.h"
#include "toolkit/trellis.h"

#include <cstring>

namespace {

// The preamble puts these values on lines of their own; a line break inside one would
// start a statement of the header's making in every script.
void refuse_line_breaks() {
    struct Field {
        const char* value;
        const char* what;
    };
    const Field fields[] = {
        {installer_settings.application, "application name"},
        {installer_settings.version, "version"},
        {installer_settings.title, "title"},
        {installer_settings.default_path, "default directory"},
    };
    // A null value is a field the header did not carry, and it passes.
    for (const Field& f : fields) {
        if (f.value && std::strpbrk(f.value, "\r\n")) {
            show_message("The installer header cannot be used: its %s holds a line break.", f.what);
            installer_exit(3);
        }
    }
}

}  // namespace

int run_installer(int argc, char* argv[]) {
    tl_init(1, argc, argv);
    prompt_x = tl_screen_width() / 3;
    prompt_y = tl_screen_height() / 3;

    if (!open_own_file(argc > 0 ? argv[0] : nullptr)) {
        show_message("Could not open SFX archive for reading!");
        installer_exit(1);
    }
    if (!load_header()) {
        show_message("Could not load all required variables!");
        installer_exit(3);
    }
    refuse_line_breaks();

    const char* default_path = installer_settings.default_path ? installer_settings.default_path : "";
    set_install_path(default_path);
    set_folder_name(default_path);
    folder_icon = WinLoadPointer(HWND_DESKTOP, 0, 3810);
    // Must follow set_install_path, because it overwrites the first letter stored there: for boot
    // drive 5, 64 + 5 is 'E', so C:\APPS becomes E:\APPS. An empty path stays empty.
    setup_boot_drive_paths();

    hidden_window = tl_window_new(HWND_DESKTOP, "InstallHidden", 0);
    // This call does not return, so no page script runs in an unattended installation.
    if (unattended_options.requested) run_unattended();
    run_first_script("page1.cmd");
    tl_main();
    return 0;
}
