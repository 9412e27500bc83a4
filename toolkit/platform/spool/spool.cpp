// The spooler's printer list, read from the profile each time it is asked for.
#include "toolkit/platform/spool/spool.h"

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/platform/profile/profile.h"

namespace {

// Turns the profile's printer entries into PRINTERINFO records in a buffer the caller owns.
// SplEnumPrinter checks its arguments, gathers the list through printers(), works out the space
// needed and then either reports that size or fills the buffer. No list is kept between calls, so
// a sizing call and the filling call after it each read the profile afresh.
struct Printer {
    std::string name, queue;
};

std::vector<Printer> printers() {
    std::vector<Printer> out;
    ULONG size = 0;
    if (!PrfQueryProfileSize(HINI_PROFILE, "PM_SPOOLER_PRINTER", nullptr, &size) || size < 2) return out;
    // One spare zero byte keeps the list terminated, so the walk below stops at an empty name.
    std::vector<char> keys(size + 1, '\0');
    PrfQueryProfileString(HINI_PROFILE, "PM_SPOOLER_PRINTER", nullptr, "", keys.data(), size);
    for (const char* k = keys.data(); *k; k += std::strlen(k) + 1) {
        char value[256] = {};
        PrfQueryProfileString(HINI_PROFILE, "PM_SPOOLER_PRINTER", k, "", value, sizeof value);
        std::string v = value;
        // The queue is the third field; an entry without one prints nowhere.
        size_t a = v.find(';');
        // The a == npos test matters because npos + 1 wraps to 0 and would restart the search. For
        // "P1;D.m;Q1;" a is 2, b is 6 and c is 9, which gives the queue "Q1".
        size_t b = a == std::string::npos ? a : v.find(';', a + 1);
        if (b == std::string::npos) continue;
        size_t c = v.find(';', b + 1);
        std::string queue = v.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1);
        if (!queue.empty()) out.push_back({k, queue});
    }
    return out;
}

}  // namespace

SPLERR SplEnumPrinter(PCSZ computer, ULONG level, ULONG type, PVOID buffer, ULONG size, PULONG returned,
                      PULONG total, PULONG needed, PVOID) {
    if (computer && *computer) return NERR_InvalidComputer;
    if (level != 0) return ERROR_INVALID_LEVEL;
    if (!returned || !total || !needed) return ERROR_INVALID_PARAMETER;
    std::vector<Printer> list = (type & SPL_PR_QUEUE) ? printers() : std::vector<Printer>{};
    ULONG need = 0;
    // This sum must match what put() writes below: one record plus both strings with their NULs.
    for (const Printer& p : list) need += sizeof(PRINTERINFO) + p.name.size() + 1 + p.queue.size() + 1;
    *total = (ULONG)list.size();
    *needed = need;
    *returned = 0;
    // The counts are already set here, so a caller can pass no buffer, read *needed and call
    // again. An empty list needs 0 bytes and succeeds even without a buffer.
    if (!buffer || size < need) return list.empty() ? NO_ERROR : ERROR_MORE_DATA;
    auto* entries = static_cast<PRINTERINFO*>(buffer);
    char* strings = static_cast<char*>(buffer) + sizeof(PRINTERINFO) * list.size();
    auto put = [&](const std::string& s) {
        std::memcpy(strings, s.c_str(), s.size() + 1);
        char* at = strings;
        strings += s.size() + 1;
        return at;
    };
    for (const Printer& p : list) {
        PRINTERINFO& e = entries[(*returned)++];
        e.flType = SPL_PR_QUEUE;
        e.pszComputerName = nullptr;
        e.pszPrintDestinationName = put(p.name);
        e.pszDescription = e.pszPrintDestinationName;
        e.pszLocalName = put(p.queue);
    }
    return NO_ERROR;
}
