/*
 * Reports on the payload from the command line, without opening a window. Each of the three
 * commands first goes through open_payload, which redirects messages, opens the program's own file
 * and loads the settings, then walks the packages by number. Listing reads archive headers through
 * open_archive and close_archive, while checking hands a set of callbacks to the extraction core
 * and counts what they see. All of them depend on locate_archive, which fills the shared archive
 * position, length and entry count for one package at a time.
 */
#include "installer/payload_report.h"

#include "ace/engine.h"
#include "ace/extract_core.h"
#include "ace/reader.h"
#include "ace/stream.h"
#include "installer/install_state.h"
#include "installer/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Run from a terminal or a script, before any window exists: every message the payload's
// readers have goes to standard error instead of a message box.
int message_to_stderr(const char*, ULONG, const char* text, void*) {
    std::fprintf(stderr, "trellis-setup: %s\n", text);
    return 0;
}

// Newlines at both ends are stripped so that the text follows the prefix directly; a null text
// prints as empty.
void error_to_stderr(const char* text, void*) {
    std::string t = text ? text : "";
    while (!t.empty() && t.front() == '\n') t.erase(t.begin());
    while (!t.empty() && t.back() == '\n') t.pop_back();
    std::fprintf(stderr, "trellis-setup: %s\n", t.c_str());
}

// Opens the own file and loads the header; 0, or the exit code the installer itself would end
// with (a missing header ends the process inside load_header, as at start-up).
int open_payload(const char* argv0) {
    // Both handlers go in before anything is read, because load_header reports a missing marker
    // through show_message and then ends the process.
    set_installer_message_handler(message_to_stderr, nullptr);
    ace_set_error_reporter(error_to_stderr, nullptr);
    if (!open_own_file(argv0)) {
        std::fprintf(stderr, "trellis-setup: cannot read its own file\n");
        return 1;
    }
    if (!load_header()) {
        std::fprintf(stderr, "trellis-setup: the installer header is incomplete\n");
        return 3;
    }
    return 0;
}

const char* text(const char* field) { return field ? field : ""; }

const char* description(int k) {
    return k < MAX_PACKAGES ? text(installer_settings.package_descriptions[k]) : "";
}

// Unpacks a DOS timestamp: the date is in the high half, with years counted from 1980, and the
// time in the low half, with seconds stored in steps of two. A low half of 0x6C0F gives 13:32:30,
// its last five bits being 15.
std::string dos_time_text(uint32_t t) {
    unsigned d = t >> 16, h = t & 0xFFFF;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (d >> 9), (d >> 5) & 15, d & 31, h >> 11,
                  (h >> 5) & 63, (h & 31) * 2);
    return buf;
}

// Field names of the header's records after the package number, by list, as the packer's
// manifest names them.
struct RecordList {
    const char* kind;
    // Points at the settings field rather than its text, so the text is looked up when the records
    // are printed.
    const char* const* list;
    std::vector<const char*> fields;
};

// Splits the list at its commas, keeping empty items so that later values stay in their columns,
// then prints groups of one package number plus the named fields. A null or empty list prints
// nothing.
void print_records(const RecordList& r) {
    const char* list = *r.list;
    if (!list || !*list) return;
    std::vector<std::string> values;
    for (const char* p = list;; ++p) {
        const char* comma = std::strchr(p, ',');
        values.emplace_back(p, comma ? comma : p + std::strlen(p));
        if (!comma) break;
        p = comma;
    }
    // The extra one is the package number. With three fields an entry takes 4 values: "1,A,B,0,"
    // splits into 5, and the empty fifth is dropped, but "1,A,B," splits into exactly 4, so its
    // empty last field stays.
    const std::size_t per_entry = r.fields.size() + 1;
    // A list may end with a comma; what follows it is no record.
    if (values.size() % per_entry == 1 && values.back().empty()) values.pop_back();
    for (std::size_t i = 0; i < values.size(); i += per_entry) {
        std::printf("  package %-3s %-12s", values[i].c_str(), r.kind);
        for (std::size_t f = 0; f < r.fields.size(); ++f) {
            // A last record with too few values prints the absent ones as empty instead of reading
            // past the vector.
            const std::string& v = i + 1 + f < values.size() ? values[i + 1 + f] : std::string();
            std::printf(" %s=\"%s\"", r.fields[f], v.c_str());
        }
        std::printf("\n");
    }
}

// The archive of package k, opened for the reader; false when it cannot be read.
bool open_archive(int k) {
    // This must come first, since it sets the start and length passed on in the next line. It ends
    // the process if the package's marker is absent, so false means that the engine or the archive
    // failed to open.
    locate_archive(k);
    ace_select_archive(own_file, archive_start, archive_length);
    extract_error = 0;
    if (ace_engine_start() && archive_open()) return true;
    // Cleans up here after a partial start, so callers use close_archive only after a true result.
    ace_stream_close();
    ace_engine_end();
    return false;
}

void close_archive() {
    ace_stream_close();
    ace_engine_end();
}

// --check's walk: every entry decoded into nothing, its CRC compared by the core.
struct Check {
    long entries = 0;
    long damaged = 0;
    // Kept from check_entry_path for check_crc_error, which is given no entry of its own.
    std::string name;
};

int check_entry_path(void* data, const AceHeader* entry, char* path) {
    static_cast<Check*>(data)->name = entry->entry_name;
    std::size_t n = std::min(std::strlen(entry->entry_name), ACE_PATH_BUFFER - 1);  // nothing is written there
    std::memcpy(path, entry->entry_name, n);
    path[n] = '\0';
    return 1;
}
void check_seen(void* data) { ++static_cast<Check*>(data)->entries; }
// Creates no file: the non-null Check pointer is returned in place of an output handle, and
// check_write accepts the bytes without storing them.
void* check_open(void* data, const char*, const AceHeader*) { return data; }
int check_write(void*, void*, const unsigned char*, std::size_t) { return 1; }
void check_close(void* data, void*, const AceHeader*, int whole) {
    if (!whole) ++static_cast<Check*>(data)->damaged;
}
void check_crc_error(void* data) {
    auto* c = static_cast<Check*>(data);
    std::fprintf(stderr, "trellis-setup: CRC error in %s\n", c->name.c_str());
}

}  // namespace

// Prints settings, packages and records from the header and the locators alone; no archive is
// opened, so damaged archive data goes unnoticed here.
int payload_print_info(const char* argv0) {
    if (int code = open_payload(argv0)) return code;
    const InstallerSettings& s = installer_settings;
    const std::pair<const char*, const char*> settings[] = {
        {"application", s.application}, {"version", s.version},         {"title", s.title},
        {"default_path", s.default_path}, {"ask_overwrite", s.ask_overwrite}, {"ask_desktop", s.ask_desktop},
        {"ask_config", s.ask_config},
    };
    for (const auto& [name, value] : settings) std::printf("%-14s %s\n", name, text(value));
    // The count includes package 0, so 5 packages print as 4 installable; a count of 0 stays 0
    // instead of becoming -1.
    std::printf("packages       %ld installable, and archive 0 with the installer's pages\n",
                s.package_count > 0 ? s.package_count - 1 : 0);
    for (int k = 0; k < s.package_count && k < MAX_PACKAGES; ++k) {
        locate_archive(k);
        std::printf("  %2d  %-40s %6ld entries %10ld bytes\n", k, description(k), archive_file_count, archive_length);
    }
    std::printf("records\n");
    const RecordList lists[] = {
        {"folder", &s.desktop_folders, {"title", "icon", "location", "object_id", "setup"}},
        {"program", &s.desktop_programs, {"title", "program", "icon", "location", "object_id", "setup"}},
        {"shadow", &s.desktop_shadows, {"title", "target", "location", "object_id"}},
        {"object", &s.desktop_objects, {"title", "class", "location", "object_id", "setup"}},
        {"config_line", &s.config_lines, {"line"}},
        {"config_set", &s.config_set_entries, {"name", "value", "mode"}},
        {"config_path", &s.config_path_entries, {"name", "value"}},
    };
    for (const RecordList& r : lists) print_records(r);
    return 0;
}

int payload_print_list(const char* argv0) {
    if (int code = open_payload(argv0)) return code;
    int failed = 0;
    for (int k = 0; k < installer_settings.package_count && k < MAX_PACKAGES; ++k) {
        std::printf("package %d: %s\n", k, description(k));
        if (!open_archive(k)) {
            // An archive that cannot be opened makes the exit code 1, but the remaining packages
            // are still listed.
            failed = 1;
            continue;
        }
        while (read_next_header()) {
            if (ace_header.header_type != ACE_FILE_HEADER) continue;
            // Bit 0x10 marks a folder, which is shown with a blank size, a D and a trailing
            // backslash.
            bool folder = ace_header.attributes & 0x10;
            char size[24] = "";
            if (!folder) std::snprintf(size, sizeof size, "%u", ace_header.unpacked_size);
            std::printf("  %10s  %s  %c%c  %s%s\n", size, dos_time_text(ace_header.file_time).c_str(),
                        folder ? 'D' : '-', ace_header.attributes & 0x01 ? 'R' : '-', ace_header.entry_name,
                        folder ? "\\" : "");
        }
        close_archive();
    }
    return failed;
}

int payload_check(const char* argv0) {
    if (int code = open_payload(argv0)) return code;
    int bad = 0;
    for (int k = 0; k < installer_settings.package_count && k < MAX_PACKAGES; ++k) {
        locate_archive(k);
        ace_select_archive(own_file, archive_start, archive_length);
        // A fresh Check for each package keeps one archive's counts out of the next one's verdict.
        Check c;
        AceExtractCallbacks cb{};
        cb.data = &c;
        cb.entry_seen = check_seen;
        cb.entry_path = check_entry_path;
        cb.open = check_open;
        cb.write = check_write;
        cb.close = check_close;
        cb.crc_error = check_crc_error;
        int error = ace_extract_run(&cb, nullptr);
        // The count comparison catches an archive that ends early without an error: 11 good
        // entries where the locator promises 12 still count as damaged.
        bool whole = error == 0 && c.damaged == 0 && c.entries == archive_file_count;
        if (whole) std::printf("package %d: %ld entries, all whole\n", k, c.entries);
        else std::printf("package %d: damaged (%ld of %ld entries read, %ld failed their check)\n", k, c.entries,
                         archive_file_count, c.damaged);
        bad += whole ? 0 : 1;
    }
    if (bad) std::printf("%d of %ld archives are damaged\n", bad, installer_settings.package_count);
    else std::printf("all %ld archives are whole\n", installer_settings.package_count);
    return bad ? 1 : 0;
}
