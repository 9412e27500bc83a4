/*
 * Cuts comma-separated lists into entries of a fixed width, tests an entry's package number
 * against the selection, and expands the placeholders in a field. The functions keep no state
 * between calls: the selection and the replacement values are read from the installer's settings
 * each time.
 */
#include "install/request_list.h"

#include "installer/markers.h"
#include "installer/placeholders.h"
#include "installer/settings.h"

#include <cstdlib>
#include <cstring>

// With 2 fields, "a,b,c" gives {a, b} and {c, empty}. A comma after a full entry starts another
// one, so "a,b," ends with an entry of empty fields, and an empty list gives one such entry.
std::vector<std::vector<std::string>> split_request_list(const char* list, std::size_t fields) {
    std::vector<std::vector<std::string>> entries;
    std::vector<std::string> entry;
    std::string field;
    for (const char* p = list;; ++p) {
        if (*p == ',' || *p == '\0') {
            entry.push_back(field);
            field.clear();
            if (entry.size() == fields || *p == '\0') {
                entry.resize(fields);
                entries.push_back(entry);
                entry.clear();
            }
            if (*p == '\0') break;
        } else {
            field += *p;
        }
    }
    return entries;
}

bool request_package_selected(const std::string& field) {
    long k = parse_decimal(field.data(), field.size());
    // Package numbers count from 1 and the array from 0; the range test has to come before the
    // index.
    return k >= 1 && k <= MAX_PACKAGES - 1 && package_selected[k - 1] == 1;
}

bool expand_request_text(const std::string& text, std::string& out) {
    if (text.size() <= EXPANSION_MAX) {
        if (char* e = expand_placeholders(text.c_str())) {
            out = e;
            std::free(e);
            return true;
        }
    }
    // expand_placeholders refuses as soon as a step passes the limit, though a later step
    // (a removed %VERSION%, a one-letter %BOOTDRIVE%) may bring the text back within it.
    const char boot[2] = {boot_drive, '\0'};
    // Each step scans the whole result of the step before, so a %USERPATH% inside install_path is
    // still replaced.
    const std::pair<const char*, const char*> steps[] = {
        {"%INSTALLPATH%", install_path}, {"%BOOTDRIVE%", boot}, {"%ANYSTRING%", ""},
        {"%USERPATH%", user_path},       {"%VERSION%", ""},
    };
    constexpr std::size_t kGrowthMax = 1 << 20;  // no step's text is kept beyond this
    std::string current = text;
    for (const auto& [pattern, value] : steps) {
        std::string next;
        const std::size_t length = std::strlen(pattern);
        for (std::size_t i = 0; i < current.size();) {
            if (current.compare(i, length, pattern) == 0) {
                next += value;
                i += length;
            } else {
                next += current[i++];
            }
            if (next.size() > kGrowthMax) return false;
        }
        current = std::move(next);
    }
    if (current.size() > EXPANSION_MAX) return false;
    out = std::move(current);
    return true;
}
