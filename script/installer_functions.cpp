#include "script/installer_functions.h"

#include "ace/extract.h"
#include "dialogs/dir_chooser.h"
#include "dialogs/package_dialog.h"
#include "install/install_run.h"
#include "install/system_services.h"
#include "installer/install_state.h"
#include "installer/placeholders.h"
#include "installer/settings.h"
#include "installer/variables.h"
#include "script/file_viewer.h"
#include "script/script_host.h"
#include "toolkit/platform/dos/dos.h"
#include "toolkit/trellis.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

SavedPosition saved_position = {0, 0, 0, 0};

namespace {

HWND window_argument(const ScriptArg& arg) { return static_cast<HWND>(script_number(arg)); }

// A path that does not fit its buffer is refused whole: a shortened destination would
// install somewhere the user never chose.
bool path_fits(const char* path, std::size_t limit) {
    std::size_t length = std::strlen(path);
    if (length <= limit) return true;
    show_message("The path is too long (%zu characters); the installer can use at most %zu.", length, limit);
    return false;
}

}  // namespace

SCRIPT_FUNCTION(script_inst_grabfile) {
    if (argc < 1) return SCRIPT_CALL_INCORRECT;
    extract_file_to_temp(script_text(argv[0]));
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_inst_viewfile) {
    if (argc < 1) return SCRIPT_CALL_INCORRECT;
    const char* file = script_text(argv[0]);
    tl_window_call(hidden_window, [](void* name) { open_file_viewer(static_cast<const char*>(name)); },
                   const_cast<char*>(file));
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_inst_mleview) {
    if (argc < 2) return SCRIPT_CALL_INCORRECT;
    HWND mle = window_argument(argv[1]);
    std::size_t length = 0;
    if (char* text = extract_file_to_memory(script_text(argv[0]), nullptr, &length)) {
        tl_mle_import(mle, text, 0);
        tl_mle_set_cursor(mle, 0);
        std::free(text);
    }
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_inst_setdircontainer) {
    if (argc < 3) return SCRIPT_CALL_INCORRECT;
    setup_directory_chooser(window_argument(argv[0]), window_argument(argv[1]), window_argument(argv[2]));
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_inst_setwindow) {
    if (argc < 1) return SCRIPT_CALL_INCORRECT;
    page_window = window_argument(argv[0]);
    return script_result_none_set(result);
}

namespace {

// The script names that buttons are bound to. They live as long as the process, since every
// later click needs its name; the list keeps them reachable.
struct BoundScript {
    BoundScript* next;
    char name[1];
};
BoundScript* bound_scripts = nullptr;
std::mutex bound_scripts_lock;

const char* keep_script_name(const char* name) {
    std::size_t length = std::strlen(name);
    auto* bound = static_cast<BoundScript*>(std::malloc(sizeof(BoundScript) + length));
    if (!bound) return nullptr;
    std::memcpy(bound->name, name, length + 1);
    std::lock_guard<std::mutex> hold(bound_scripts_lock);
    bound->next = bound_scripts;
    bound_scripts = bound;
    return bound->name;
}

void run_bound_script(void* name) { run_script(static_cast<const char*>(name)); }

// A click starts the bound script on a thread of its own and does not wait for it; the
// script lock makes the scripts of several clicks run one after another.
int start_bound_script(HWND, void* name) {
    if (!name) return 0;
    return tl_thread_new(run_bound_script, name, 32768);
}

}  // namespace

SCRIPT_FUNCTION(script_inst_setbutton) {
    if (argc < 2) return SCRIPT_CALL_INCORRECT;
    HWND button = window_argument(argv[0]);
    if (button) {
        if (const char* name = keep_script_name(script_text(argv[1])))
            tl_signal_connect(button, "clicked", TL_SIGNAL_FUNC(start_bound_script), const_cast<char*>(name));
    }
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_inst_setslider) {
    if (argc < 2) return SCRIPT_CALL_INCORRECT;
    progress_bar = window_argument(argv[0]);
    progress_text = window_argument(argv[1]);
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_inst_start) {
    if (argc < 1) return SCRIPT_CALL_INCORRECT;
    // The run refuses, and says why, a name too long for next_script and a second run
    // while one is in progress.
    start_installation(script_text(argv[0]));
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_inst_packages) {
    return script_result_text(result, choose_packages() ? "1" : "0", 1);
}

SCRIPT_FUNCTION(script_inst_updateentry) {
    if (argc < 1) return SCRIPT_CALL_INCORRECT;
    const char* path = script_text(argv[0]);
    // The path becomes install_path too, the smaller of the two buffers.
    if (path_fits(path, PATH_MAX_CHARS) && set_user_path(path) && set_install_path(user_path))
        set_folder_name(user_path);
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_inst_savevar) {
    if (argc < 2) return SCRIPT_CALL_INCORRECT;
    const char* variable = script_text(argv[0]);
    std::size_t length = script_length(argv[1]);
    // A value the store cannot take is reported: the next page would otherwise find it
    // missing with no hint why.
    if (length > 0xFFFFFFFEu || !save_variable(variable, static_cast<ULONG>(length), script_text(argv[1])))
        show_message("Not enough memory to keep the installer variable \"%.64s\".", variable);
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_inst_removevar) {
    if (argc < 1) return SCRIPT_CALL_INCORRECT;
    remove_variable(script_text(argv[0]));
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_inst_findvar) {
    if (argc < 1) return SCRIPT_CALL_INCORRECT;
    const Variable* v = find_variable(script_text(argv[0]));
    if (!v) return script_result_empty(result);
    return script_result_text(result, v->value, v->length);
}

SCRIPT_FUNCTION(script_inst_mesg) {
    if (argc < 1) return SCRIPT_CALL_INCORRECT;
    show_message("%s", script_text(argv[0]));
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_inst_querycheck) {
    if (argc < 1) return SCRIPT_CALL_INCORRECT;
    return script_result_text(result, tl_checkbox_get(window_argument(argv[0])) != 0 ? "1" : "0", 1);
}

SCRIPT_FUNCTION(script_inst_setdir) {
    if (argc != 1) return SCRIPT_CALL_INCORRECT;
    const char* path = script_text(argv[0]);
    if (path_fits(path, sizeof user_path - 1) && set_user_path(path)) set_folder_name(user_path);
    return script_result_no_value(result);
}

SCRIPT_FUNCTION(script_inst_querytext) {
    if (argc != 1) return SCRIPT_CALL_INCORRECT;
    char* text = tl_window_get_text(window_argument(argv[0]));
    script_result_text(result, text ? text : "", text ? std::strlen(text) : 0);
    std::free(text);
    return SCRIPT_CALL_OK;
}

SCRIPT_FUNCTION(script_inst_bitor) {
    ULONG combined = 0;
    for (unsigned long i = 0; i < argc; ++i) combined |= script_number(argv[i]);
    return script_result_unsigned(result, combined);
}

SCRIPT_FUNCTION(script_inst_reboot) {
    // Returns only when the restart could not be asked for; the script goes on then.
    reboot_system();
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_inst_exit) {
    deregister_script_functions();
    installer_exit(0);
}

SCRIPT_FUNCTION(script_inst_save_pos) {
    if (argc != 1) return SCRIPT_CALL_INCORRECT;
    SavedPosition& p = saved_position;
    tl_window_get_pos_size(window_argument(argv[0]), &p.x, &p.y, &p.width, &p.height);
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_inst_restore_pos) {
    if (argc != 1) return SCRIPT_CALL_INCORRECT;
    const SavedPosition p = saved_position;
    tl_window_set_pos_size(window_argument(argv[0]), p.x, p.y, p.width, p.height);
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_inst_chdir) {
    if (argc != 1) return SCRIPT_CALL_INCORRECT;
    const char* path = script_text(argv[0]);
    if (path[0] && path[1] == ':') {
        char letter = path[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
        DosSetDefaultDisk(static_cast<ULONG>(static_cast<unsigned char>(letter)) - 64);
    }
    DosSetCurrentDir(path);
    return script_result_empty(result);
}
