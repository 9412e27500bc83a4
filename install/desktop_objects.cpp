#include "install/desktop_objects.h"

#include "install/install_log.h"
#include "install/request_list.h"
#include "installer/install_state.h"
#include "installer/placeholders.h"
#include "installer/settings.h"
#include "toolkit/platform/wps/wps.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum class Kind { Folder, Program, Shadow, Other };

struct ListKind {
    Kind kind;
    std::size_t fields;  // the package number included
    const char* tag;
};

std::string setup_string(Kind kind, const std::vector<std::string>& e) {
    std::string s;
    switch (kind) {
        case Kind::Folder:  // title, icon, location, id, extra
            if (!e[2].empty()) s += "ICONFILE=" + e[2];
            if (!e[4].empty()) s += ";OBJECTID=" + e[4];
            if (!e[5].empty()) s += ";" + e[5];
            break;
        case Kind::Program:  // title, program, icon, location, id, extra
            s = "EXENAME=" + e[2];
            if (!e[3].empty()) s += ";ICONFILE=" + e[3];
            if (!e[5].empty()) s += ";OBJECTID=" + e[5];
            if (!e[6].empty()) s += ";" + e[6];
            break;
        case Kind::Shadow:  // title, target, location, id
            s = "SHADOWID=" + e[2];
            if (!e[4].empty()) s += ";OBJECTID=" + e[4];
            s += ";";
            break;
        case Kind::Other:  // title, class, location, id, extra
            if (!e[4].empty()) s = "OBJECTID=" + e[4];
            if (!e[5].empty()) s += (e[4].empty() ? "" : ";") + e[5];
            break;
    }
    return s;
}

// The title as a message shows it, on one line.
std::string shown(std::string title) {
    for (char& c : title)
        if (c == '\r' || c == '\n') c = ' ';
    return title;
}

// False when a record could not be written: the objects after it are not made either.
bool create_from_list(const char* list, const ListKind& k) {
    if (!list || !*list) return true;
    if (std::strlen(list) > DESKTOP_LIST_MAX) {
        show_message("Some desktop objects were not created: their list is longer than %zu characters.",
                     DESKTOP_LIST_MAX);
        return true;
    }
    // Fields are split before their placeholders are replaced: a destination the user chose
    // may hold commas, and must not push its text into the fields after it.
    for (auto e : split_request_list(list, k.fields)) {
        std::string package;
        if (!expand_request_text(e[0], package) || !request_package_selected(package)) continue;
        bool expanded = true, line_break = false;
        for (std::size_t i = 1; i < k.fields && expanded; ++i) {
            expanded = expand_request_text(e[i], e[i]);
            line_break = line_break || e[i].find_first_of("\r\n") != std::string::npos;
        }
        if (!expanded) {
            show_message("The desktop object \"%s\" was not created: it is longer than %zu characters once its "
                         "placeholders are replaced.",
                         shown(e[1]).c_str(), EXPANSION_MAX);
            continue;
        }
        // A line break (from a path the user typed) would end the install log's record early
        // and let the rest pass for records of its own.
        if (line_break) {
            show_message("The desktop object \"%s\" was not created: one of its fields would put a line break "
                         "into the install log.",
                         shown(e[1]).c_str());
            continue;
        }
        std::string setup = setup_string(k.kind, e);
        std::size_t limit = k.kind == Kind::Shadow ? DESKTOP_SHADOW_SETUP_MAX : DESKTOP_SETUP_MAX;
        if (setup.size() > limit) {
            show_message("The desktop object \"%s\" was not created: its settings are longer than %zu characters.",
                         e[1].c_str(), limit);
            continue;
        }
        const std::string& title = e[1];
        std::string record = k.tag;
        for (std::size_t i = 1; i < k.fields; ++i) record += "," + e[i];
        record += ",\r\n";
        // Recorded before it is asked for: an object the uninstaller is not told of would
        // outlive it.
        if (!install_log_append(record)) {
            show_message("The desktop object \"%s\" and those after it were not created: they could not be recorded "
                         "in the install log %s.",
                         e[1].c_str(), install_log_path);
            return false;
        }
        switch (k.kind) {
            case Kind::Folder: WinCreateObject("WPFolder", title.c_str(), setup.c_str(), e[3].c_str(), CO_UPDATEIFEXISTS); break;
            case Kind::Program: WinCreateObject("WPProgram", title.c_str(), setup.c_str(), e[4].c_str(), CO_UPDATEIFEXISTS); break;
            case Kind::Shadow: WinCreateObject("WPShadow", title.c_str(), setup.c_str(), e[3].c_str(), CO_UPDATEIFEXISTS); break;
            case Kind::Other:
                // An entry without a class asks for nothing, but is recorded all the same.
                if (!e[2].empty()) WinCreateObject(e[2].c_str(), title.c_str(), setup.c_str(), e[3].c_str(), CO_UPDATEIFEXISTS);
                break;
        }
    }
    return true;
}

}  // namespace

void create_desktop_objects() {
    const InstallerSettings& s = installer_settings;
    const std::pair<const char*, ListKind> lists[] = {
        {s.desktop_folders, {Kind::Folder, 6, "<WPSFolderAdd>"}},
        {s.desktop_programs, {Kind::Program, 7, "<WPSProgramAdd>"}},
        {s.desktop_shadows, {Kind::Shadow, 5, "<WPSShadowAdd>"}},
        {s.desktop_objects, {Kind::Other, 6, "<WPSObjectAdd>"}},
    };
    for (const auto& [list, kind] : lists)
        if (!create_from_list(list, kind)) return;
}

void create_uninstall_objects() {
    WinCreateObject("WPFolder", "Remove Programs", "OBJECTID=<MORVEX_UNINSTALL>", "<WP_CONFIG>", CO_UPDATEIFEXISTS);
    std::string application = installer_settings.application ? installer_settings.application : "";
    std::string version = installer_settings.version ? installer_settings.version : "";
    std::string tag = application;
    for (char& c : tag)
        if (c == ' ') c = '_';
    std::string setup = std::string("EXENAME=") + install_path + "\\mvuninst.exe;OBJECTID=<MVUNINST_" + tag +
                        ">;PARAMETERS=\"" + application + "\" " + version;
    if (setup.size() > UNINSTALL_SETUP_MAX) {
        show_message("The uninstaller's desktop object was not created: its settings are longer than 8095 characters.");
        return;
    }
    WinCreateObject("WPProgram", application.c_str(), setup.c_str(), "<MORVEX_UNINSTALL>", CO_UPDATEIFEXISTS);
}
