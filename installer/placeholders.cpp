/*
 * Expands placeholders with one left-to-right pass for each, and keeps the last component of a
 * path in folder_name. Each pass works on the text of the one before and frees it, so a
 * %BOOTDRIVE% inside the install path is expanded too.
 */
#include "installer/placeholders.h"

#include "installer/settings.h"

#include <cstdlib>
#include <cstring>
#include <string>

char* folder_name = nullptr;

char* replace_all(const char* text, const char* pattern, const char* replacement) {
    std::size_t plen = std::strlen(pattern);
    std::size_t rlen = std::strlen(replacement);
    std::string out;
    for (const char* p = text; *p;) {
        // An empty pattern must not match, as p would then stop advancing.
        if (plen && std::strncmp(p, pattern, plen) == 0) {
            out.append(replacement, rlen);
            p += plen;
        } else {
            out += *p++;
        }
        if (out.size() > EXPANSION_MAX) return nullptr;
    }
    return strdup(out.c_str());
}

char* expand_placeholders(const char* text) {
    const char boot[2] = {boot_drive, '\0'};
    const char* const steps[][2] = {
        {"%INSTALLPATH%", install_path},
        {"%BOOTDRIVE%", boot},
        {"%ANYSTRING%", ""},
        {"%USERPATH%", user_path},
        {"%VERSION%", ""},
    };
    char* current = strdup(text);
    for (const auto& step : steps) {
        if (!current) return nullptr;
        char* next = replace_all(current, step[0], step[1]);
        std::free(current);
        current = next;
    }
    return current;
}

void set_folder_name(const char* path) {
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') last = p;
    // "C:\APPS\TOOL" gives "TOOL"; "C:\APPS\" ends in a separator and keeps the earlier name. The
    // copy is made before the old name is freed, so running out of memory also keeps it.
    if (last && last[1]) {
        if (char* copy = strdup(last + 1)) {
            std::free(folder_name);
            folder_name = copy;
        }
    }
    if (!folder_name) folder_name = strdup("path");
}
