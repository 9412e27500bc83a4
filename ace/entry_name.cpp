/*
 * Judges, splits and displays entry names. The splitter runs the lenient check before cutting, so
 * a refused name never yields components.
 */
#include "ace/entry_name.h"

#include <cstdio>

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

const char* ace_entry_name_problem(std::string_view name, bool strict) {
    if (name.empty()) return "the name is empty";
    if (is_separator(name[0])) return "the name is absolute";
    if (strict && name.size() > ACE_MAX_ENTRY_NAME) return "the name is too long";
    // Reading bytes as unsigned keeps those from 0x80 up from counting as negative and so as
    // control characters.
    for (unsigned char c : name) {
        if (c == ':') return "the name holds a ':' (a drive letter or a name other systems cannot create)";
        if (is_control(c)) return "the name holds a control character";
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < name.size() && !is_separator(name[end])) ++end;
        std::string_view part = name.substr(start, end - start);
        // Whole components are compared: "a/../b" is refused, while "..a" passes.
        if (part == "..") return "the name climbs out of the destination with ..";
        if (strict && (part.empty() || part == ".")) return "the name has an empty or \".\" component";
        if (end == name.size()) break;
        start = end + 1;
    }
    return nullptr;
}

std::vector<std::string> ace_entry_name_components(std::string_view name) {
    std::vector<std::string> parts;
    // An empty list doesn't prove refusal: "." passes the check but leaves no components either.
    if (ace_entry_name_problem(name, false)) return parts;
    std::size_t start = 0;
    // For "a/b" the parts start at 0 and 2, then start becomes 4 and ends the loop. After a
    // trailing separator start equals the size, which substr still accepts, and the empty part is
    // dropped.
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !is_separator(name[end])) ++end;
        std::string_view part = name.substr(start, end - start);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

std::string ace_printable_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name) {
        if (is_control(c)) {
            // Room for four characters and the terminator, as in \x0A for a line feed.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
