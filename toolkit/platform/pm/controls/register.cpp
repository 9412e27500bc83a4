// Registers the standard control classes with the window manager at start-up, and the
// colour wheel when its module is loaded.
#include "toolkit/platform/pm/controls/classes.h"
#include <cctype>
#include <cstring>
#include <string>

void pm_register_system_controls(HAB hab) {
    ctl::register_static(hab);
    ctl::register_button(hab);
    ctl::register_entryfield(hab);
    ctl::register_listbox(hab);
    ctl::register_scrollbar(hab);
    ctl::register_mle(hab);
    ctl::register_dialog_frame(hab);
    ctl::register_menu(hab);
    ctl::register_combobox(hab);
    ctl::register_spinbutton(hab);
    ctl::register_slider(hab);
    ctl::register_notebook(hab);
    ctl::register_container(hab);
}

bool pm_load_builtin_module(const char* name) {
    if (!name) return false;
    // Accept "WPCONFIG", "wpconfig" and a path or extension around it.
    std::string n;
    for (const char* p = name; *p; ++p) n += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    size_t slash = n.find_last_of("\\/:");
    if (slash != std::string::npos) n = n.substr(slash + 1);
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".DLL") == 0) n.resize(n.size() - 4);
    if (n != "WPCONFIG") return false;
    ctl::register_colorwheel(0);
    return true;
}
