#include "install/config_sys.h"

#include <cstdio>

#include "install/drive_file.h"
#include "install/install_log.h"
#include "install/request_list.h"
#include "installer/install_state.h"
#include "installer/markers.h"
#include "installer/settings.h"
#include "toolkit/platform/dos/dos.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kEndOfFile = 26;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string uppercase(std::string s) {
    for (char& c : s) c = upper(c);
    return s;
}

bool iequal(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// The non-blank characters of line from position `from` until `count` are collected.
std::string collect_without_spaces(const std::string& line, std::size_t from, std::size_t count) {
    std::string out;
    for (std::size_t i = from; i < line.size() && out.size() < count; ++i)
        if (line[i] != ' ') out += line[i];
    return out;
}

// A statement's name as it is compared: blanks around it dropped, runs inside made one.
std::string statement_name(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != ' ') out += c;
        else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

struct Edit {
    std::vector<std::string> table;
    std::string log;         // the records, written once the new file and the backup are on the disk
    const char* refused = nullptr;

    void record(const char* tag, const std::string& line) {
        log += tag;
        log += ',';
        log += config_sys_path;
        log += ',';
        log += line;
        log += "\r\n";
    }

    bool expand(const std::string& text, std::string& out) {
        if (!expand_request_text(text, out)) {
            refused = "an entry is longer than 4095 characters once its placeholders are replaced";
            return false;
        }
        // A line break from a path the user typed would slip whole statements into the
        // boot file, and split the install log's record of the line.
        if (out.find_first_of("\r\n") != std::string::npos) {
            refused = "an entry would put a line break into a line of CONFIG.SYS";
            return false;
        }
        return true;
    }

    bool append(const std::string& line) {
        if (table.size() >= CONFIG_TABLE_MAX) {
            refused = "it would have more than 8196 lines";
            return false;
        }
        table.push_back(line);
        record("<CFAddLine>", line);
        return true;
    }

    bool add_line(const std::string& text) {
        std::string line;
        if (!expand(text, line)) return false;
        std::vector<std::string> kept;
        for (auto& l : table) {
            if (iequal(l, line)) record("<CFRemLine>", l);
            else kept.push_back(std::move(l));
        }
        table = std::move(kept);
        return append(line);
    }

    bool set_variable(const std::string& name, const std::string& raw_value, const std::string& mode) {
        std::string value;
        if (!expand(raw_value, value)) return false;
        std::string key = name + "=";
        std::string wanted = "SET " + name + "=" + value;
        for (auto& line : table) {
            if (line.size() < key.size()) continue;
            std::size_t set = uppercase(line).find("SET ");
            if (set == std::string::npos) continue;
            if (!iequal(collect_without_spaces(line, set + 4, key.size()), key)) continue;
            if (parse_decimal(mode.data(), mode.size()) == 1) {
                record("<CFRemLine>", line);
                line = wanted;
                record("<CFAddLine>", line);
            }
            return true;  // any other mode: the existing setting wins
        }
        return append(wanted);
    }

    // A list statement is found by its name, the text before its "=", without regard to
    // case, blanks around it left out and runs of blanks inside taken as one: "SET PATH"
    // finds "set  path =C:\OS2;", so the system's own PATH is extended, not shadowed.
    bool add_to_path(const std::string& name, const std::string& raw_value) {
        std::string value;
        if (!expand(raw_value, value)) return false;
        const std::string key = statement_name(name);
        for (auto& line : table) {
            std::size_t equals = line.find('=');
            if (equals == std::string::npos || !iequal(statement_name(line.substr(0, equals)), key)) continue;
            if (uppercase(line.substr(equals + 1)).find(uppercase(value)) != std::string::npos) return true;
            record("<CFRemLine>", line);
            if (line.empty() || line.back() != ';') line += ';';
            line += value + ";";
            record("<CFAddLine>", line);
            return true;
        }
        return append(name + "=" + value + ";");
    }
};

// Lines end at CR LF, at LF or at a lone CR; a last line without an end is kept.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find_first_of("\r\n", i);
        if (end == std::string::npos) {
            lines.push_back(text.substr(i));
            break;
        }
        lines.push_back(text.substr(i, end - i));
        i = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// The scratch names beside the real files, in the root with them, so that each is put in
// place by one rename on the same drive.
std::string beside(const char* path, const char* name) {
    std::string p = path;
    return p.substr(0, p.find_last_of("\\/") + 1) + name;
}

constexpr ULONG kKeptAttributes = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

// CONFIG.NST receives the old file itself, under a second name (or as a flushed copy where
// the drive cannot give a file two names), made beside it and renamed over the previous
// backup: at no moment is there no backup.
APIRET keep_backup() {
    std::string temp = beside(config_nst_path, "CONFIG.NS$");
    APIRET rc = dos_link_file(config_sys_path, temp.c_str());
    if (rc == NO_ERROR) rc = dos_replace_file(temp.c_str(), config_nst_path);
    if (rc) dos_discard_file(temp.c_str());
    return rc;
}

void refuse(const char* why) {
    show_message("The entries for CONFIG.SYS were not added: %s. CONFIG.SYS was left unchanged.", why);
}

}  // namespace

void edit_config_sys() {
    std::string old_bytes;
    unsigned long attributes = 0;
    if (!read_drive_file(config_sys_path, old_bytes, &attributes)) return;

    const char* lists[] = {installer_settings.config_lines, installer_settings.config_set_entries,
                           installer_settings.config_path_entries};
    for (const char* list : lists) {
        if (list && std::strlen(list) > CONFIG_LIST_MAX) {
            refuse("a list of entries is longer than 4999 characters");
            return;
        }
    }

    std::string text = old_bytes;
    bool end_of_file_mark = !text.empty() && text.back() == kEndOfFile;
    if (end_of_file_mark) text.pop_back();
    Edit edit;
    edit.table = split_lines(text);
    if (edit.table.size() > CONFIG_TABLE_MAX) {
        refuse("CONFIG.SYS has more than 8196 lines");
        return;
    }

    bool ok = true;
    if (const char* list = lists[0])
        for (const auto& e : split_request_list(list, 2))
            if (ok && request_package_selected(e[0])) ok = edit.add_line(e[1]);
    if (const char* list = lists[1])
        for (const auto& e : split_request_list(list, 4))
            if (ok && request_package_selected(e[0])) ok = edit.set_variable(e[1], e[2], e[3]);
    if (const char* list = lists[2])
        for (const auto& e : split_request_list(list, 3))
            if (ok && request_package_selected(e[0])) ok = edit.add_to_path(e[1], e[2]);
    if (!ok) {
        refuse(edit.refused);
        return;
    }
    // Every change records a line. Without one, rewriting would only normalise the line
    // ends, and replacing CONFIG.NST would throw away the backup of a real change.
    if (edit.log.empty()) return;

    std::string new_bytes;
    for (const auto& line : edit.table) new_bytes += line + "\r\n";
    if (end_of_file_mark) new_bytes += kEndOfFile;

    std::string why;
    if (!config_sys_replace(new_bytes, attributes, edit.log, why)) show_message("%s", why.c_str());

}

bool config_sys_read(std::string& bytes, unsigned long* attributes) {
    return read_drive_file(config_sys_path, bytes, attributes);
}

bool config_sys_replace(const std::string& new_bytes, unsigned long attributes, const std::string& records,
                        std::string& why) {
    char text[2048];
    // The new file keeps what the user set on the old one: read-only, hidden, system.
    const std::string temp = beside(config_sys_path, "CONFIG.$$$");
    if (APIRET rc = dos_write_new_file(temp.c_str(), new_bytes, attributes & kKeptAttributes)) {
        std::snprintf(text, sizeof text, "Could not write the new CONFIG.SYS (%s). CONFIG.SYS was left unchanged.",
                      file_error_text(rc).c_str());
        why = text;
        return false;
    }
    if (APIRET rc = keep_backup()) {
        dos_discard_file(temp.c_str());
        std::snprintf(text, sizeof text, "Could not keep the old CONFIG.SYS as %s (%s). CONFIG.SYS was left unchanged.",
                      config_nst_path, file_error_text(rc).c_str());
        why = text;
        return false;
    }
    // The records are on the disk before the change they describe; a change that cannot be
    // recorded is not made.
    const long before = install_log_length();
    if (!install_log_append(records) || !install_log_sync()) {
        if (before >= 0) install_log_cut_back(before);
        dos_discard_file(temp.c_str());
        std::snprintf(text, sizeof text,
                      "Could not record the changes to CONFIG.SYS in the install log %s. CONFIG.SYS was left unchanged.",
                      install_log_path);
        why = text;
        return false;
    }
    if (APIRET rc = dos_replace_file(temp.c_str(), config_sys_path)) {
        dos_discard_file(temp.c_str());
        // Records of an edit that did not happen would have the uninstaller undo it.
        if (before < 0 || install_log_cut_back(before))
            std::snprintf(text, sizeof text,
                          "Could not put the new CONFIG.SYS in place (%s). The old CONFIG.SYS is still in use; its "
                          "changes were taken out of the install log again.",
                          file_error_text(rc).c_str());
        else
            std::snprintf(text, sizeof text,
                          "Could not put the new CONFIG.SYS in place (%s). The old CONFIG.SYS is still in use, but the "
                          "install log could not be cut back and still lists its changes.",
                          file_error_text(rc).c_str());
        why = text;
        return false;
    }
    return true;
}
