// The Workplace Shell objects an installation creates: the packages' folders, programs,
// shadows and other objects, and the uninstaller's program object.
#pragma once
#include <cstddef>

constexpr std::size_t DESKTOP_SETUP_MAX = 199;         // setup strings of folders, programs, others
constexpr std::size_t DESKTOP_SHADOW_SETUP_MAX = 399;
constexpr std::size_t UNINSTALL_SETUP_MAX = 8095;
constexpr std::size_t DESKTOP_LIST_MAX = 4999;         // characters per list

// Creates (or updates, by object id) the objects that the selected packages list, and
// records each in the install log, the record written before the object is asked for.
// Placeholders are replaced in each field after the list is split. An object whose setup
// string would pass its limit, whose field is too long once its placeholders are replaced
// or would hold a line break, or a list too long, is not created and is reported. When a
// record cannot be written, neither that object nor any after it is created (reported).
void create_desktop_objects();

// The "Remove Programs" folder in the system setup folder, and in it the program object
// that starts the uninstaller for this application. Not recorded in the install log.
void create_uninstall_objects();
