#include "install/request_list.h"

#include "installer/markers.h"
#include "installer/settings.h"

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
    return k >= 1 && k <= MAX_PACKAGES - 1 && package_selected[k - 1] == 1;
}
