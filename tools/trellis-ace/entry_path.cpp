/*
 * Splits an entry name into path components, refusing absolute names, colons and "..", and in the
 * other direction builds a backslash-separated entry name from a host path.
 */
#include <algorithm>

#include "tool.h"

// On false, parts may still hold what came before the refused component, as "a/../b" leaves {a},
// so the result must be checked first.
bool safe_entry_components(const std::string& name, std::vector<std::string>& parts) {
    parts.clear();
    if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == "..") return false;
        if (part.find(':') != std::string::npos) return false;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return !parts.empty();
}

std::string archive_name_for(const std::string& host_path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= host_path.size()) {
        size_t end = host_path.find('/', start);
        if (end == std::string::npos) end = host_path.size();
        std::string part = host_path.substr(start, end - start);
        if (part == "..")
            parts.clear();  // what lies above the current folder keeps only the rest of the path
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    // Joins with backslashes and no leading one: "./src//a.txt" becomes "src\a.txt".
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += '\\';
        out += p;
    }
    return out;
}
