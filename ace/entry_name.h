// The one rule for entry names, shared by the writer, trellis-ace and the installer's
// extraction: a name is a relative path of components below the destination.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The longest name the writer stores: the whole header stays within what the reader keeps.
constexpr std::size_t ACE_MAX_ENTRY_NAME = 2009;

// Why `name` cannot be an entry's path, or null when it can. Backslashes and slashes both
// separate components. Refused everywhere: an empty name, a leading separator, a ':'
// anywhere (drive letters, and names no other system can create), a ".." component, and
// control characters (they would forge lines in logs and listings). When `strict` (names
// being written) empty and "." components and names over ACE_MAX_ENTRY_NAME are refused
// too; a reader passes over them.
const char* ace_entry_name_problem(std::string_view name, bool strict);

// The name's components, empty and "." ones left out; empty when the name is refused.
std::vector<std::string> ace_entry_name_components(std::string_view name);

// The name as it may be shown on a terminal: control characters and bytes of 0x7F
// written as \xNN, everything else as it is.
std::string ace_printable_name(std::string_view name);
