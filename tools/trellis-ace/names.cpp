/*
 * Ranks exit codes, turns host paths into archive names, and matches entry names against
 * command-line patterns. Patterns and entry names both pass through name_key, so fnmatch compares
 * text in one form: lower case, '/' between components, no trailing separator.
 */
#include <fnmatch.h>

#include <cctype>

#include "tools/trellis-ace/tool.h"

// Rank is the position in `order`, not the numeric value: after EXIT_NO_MATCH (10), EXIT_DATA (3)
// still takes over. A code not in the table ranks 0 and so never replaces anything.
void Status::raise(int code) {
    // Which code wins when several things went wrong: the one a script most needs to see.
    static const int order[] = {EXIT_ALL_OK, EXIT_WARNING, EXIT_NO_MATCH, EXIT_CREATE, EXIT_OPEN, EXIT_DATA,
                                EXIT_FATAL,  EXIT_WRITE,   EXIT_MEMORY,   EXIT_USAGE,  EXIT_USER_BREAK};
    auto rank = [](int c) {
        for (int i = 0; i < static_cast<int>(sizeof order / sizeof order[0]); ++i)
            if (order[i] == c) return i;
        return 0;
    };
    if (rank(code) > rank(code_)) code_ = code;
}

std::string archive_name_for(const std::string& host_path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // `<=` gives an empty path or a trailing '/' one last empty part, which is dropped.
    // "../../lib/./x" becomes "lib\x"; "/" becomes an empty name.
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
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += '\\';
        out += p;
    }
    return out;
}

std::string name_key(const std::string& name) {
    std::string k;
    k.reserve(name.size());
    // The unsigned char matters: tolower is undefined for negative values. Since '\\' becomes '/',
    // a backslash in a pattern cannot act as fnmatch's escape.
    for (unsigned char c : name) k += c == '\\' ? '/' : static_cast<char>(std::tolower(c));
    while (!k.empty() && k.back() == '/') k.pop_back();
    return k;
}

NameMatcher::NameMatcher(const std::vector<std::string>& patterns) {
    for (const auto& p : patterns) patterns_.push_back(name_key(p));
}

bool NameMatcher::matches(const std::string& entry_name) const {
    if (patterns_.empty()) return true;
    const std::string name = name_key(entry_name);
    const size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    // With flags 0, '*' also crosses '/', so "*.txt" matches "docs/a.txt". For "a/b/c" the inner
    // loop tries "a", then "a/b".
    for (const auto& p : patterns_) {
        if (fnmatch(p.c_str(), name.c_str(), 0) == 0) return true;
        if (p.find('/') == std::string::npos && fnmatch(p.c_str(), last.c_str(), 0) == 0) return true;
        // Everything below a directory the pattern names.
        for (size_t s = name.find('/'); s != std::string::npos; s = name.find('/', s + 1))
            if (fnmatch(p.c_str(), name.substr(0, s).c_str(), 0) == 0) return true;
    }
    return false;
}
