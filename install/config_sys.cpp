#include "install/config_sys.h"

#include "install/drive_file.h"
#include "install/install_log.h"
#include "install/request_list.h"
#include "installer/install_state.h"
#include "installer/markers.h"
#include "installer/placeholders.h"
#include "installer/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

void (*config_sys_disk_step_hook)(int step) = nullptr;

namespace {

constexpr char END_OF_FILE = 26;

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

// The non-blank characters of line from position `from` until `count` are collected;
// *after is the position behind the last one looked at.
std::string collect_without_spaces(const std::string& line, std::size_t from, std::size_t count, std::size_t* after) {
    std::string out;
    std::size_t i = from;
    for (; i < line.size() && out.size() < count; ++i)
        if (line[i] != ' ') out += line[i];
    if (after) *after = i;
    return out;
}

struct Edit {
    std::vector<std::string> table;
    std::string log;         // the records, written once the new file is safe on the disk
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
        char* e = expand_placeholders(text.c_str());
        if (!e) {
            refused = "an entry is longer than 4095 characters once its placeholders are replaced";
            return false;
        }
        out = e;
        std::free(e);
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
            if (!iequal(collect_without_spaces(line, set + 4, key.size(), nullptr), key)) continue;
            if (parse_decimal(mode.data(), mode.size()) == 1) {
                record("<CFRemLine>", line);
                line = wanted;
                record("<CFAddLine>", line);
            }
            return true;  // any other mode: the existing setting wins
        }
        return append(wanted);
    }

    bool add_to_path(const std::string& name, const std::string& raw_value) {
        std::string value;
        if (!expand(raw_value, value)) return false;
        std::string key = name + "=";
        for (auto& line : table) {
            if (line.size() < key.size()) continue;
            std::size_t after = 0;
            if (!iequal(collect_without_spaces(line, 0, key.size(), &after), key)) continue;
            if (uppercase(line.substr(after)).find(uppercase(value)) != std::string::npos) return true;
            record("<CFRemLine>", line);
            if (line.empty() || line.back() != ';') line += ';';
            line += value + ";";
            record("<CFAddLine>", line);
            return true;
        }
        return append(key + value + ";");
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

int disk_step = 0;
void before_disk_step() {
    if (config_sys_disk_step_hook) config_sys_disk_step_hook(++disk_step);
}

bool write_flushed(const std::string& host, const std::string& bytes) {
    before_disk_step();
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    constexpr std::size_t PIECE = 4096;
    for (std::size_t done = 0; done < bytes.size();) {
        std::size_t n = std::min(PIECE, bytes.size() - done);
        before_disk_step();
        ssize_t w = ::write(fd, bytes.data() + done, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    before_disk_step();
    bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

void sync_folder_of(const std::string& host) {
    std::string folder = host.substr(0, host.rfind('/') + 1);
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// CONFIG.NST receives the old file itself: a second name for it, or a flushed copy where
// the drive cannot give a file two names.
bool keep_backup(const std::string& sys, const std::string& nst, const std::string& old_bytes) {
    before_disk_step();
    if (::unlink(nst.c_str()) != 0 && errno != ENOENT) return false;
    before_disk_step();
    if (::link(sys.c_str(), nst.c_str()) == 0) return true;
    return write_flushed(nst, old_bytes);
}

void refuse(const char* why) {
    show_message("The entries for CONFIG.SYS were not added: %s. CONFIG.SYS was left unchanged.", why);
}

}  // namespace

void edit_config_sys() {
    disk_step = 0;
    std::string sys_host, nst_host, old_bytes;
    if (!drive_host_path(config_sys_path, sys_host) || !read_host_file(sys_host, old_bytes)) return;
    drive_host_path(config_nst_path, nst_host);

    const char* lists[] = {installer_settings.config_lines, installer_settings.config_set_entries,
                           installer_settings.config_path_entries};
    for (const char* list : lists) {
        if (list && std::strlen(list) > CONFIG_LIST_MAX) {
            refuse("a list of entries is longer than 4999 characters");
            return;
        }
    }

    std::string text = old_bytes;
    bool end_of_file_mark = !text.empty() && text.back() == END_OF_FILE;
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

    std::string new_bytes;
    for (const auto& line : edit.table) new_bytes += line + "\r\n";
    if (end_of_file_mark) new_bytes += END_OF_FILE;

    // Beside CONFIG.SYS, so that putting it in place is one rename on the same drive.
    std::string temp_host = sys_host.substr(0, sys_host.rfind('/') + 1) + "CONFIG.$$$";
    if (!write_flushed(temp_host, new_bytes)) {
        int err = errno;  // before the clean-up, whose own failure would overwrite it
        ::unlink(temp_host.c_str());
        show_message("Could not write the new CONFIG.SYS (%s). CONFIG.SYS was left unchanged.", std::strerror(err));
        return;
    }
    if (nst_host.empty() || !keep_backup(sys_host, nst_host, old_bytes)) {
        ::unlink(temp_host.c_str());
        show_message("Could not keep the old CONFIG.SYS as %s. CONFIG.SYS was left unchanged.", config_nst_path);
        return;
    }
    install_log_append(edit.log);
    before_disk_step();
    if (::rename(temp_host.c_str(), sys_host.c_str()) != 0) {
        int err = errno;
        ::unlink(temp_host.c_str());
        show_message("Could not put the new CONFIG.SYS in place (%s). The old CONFIG.SYS is still in use.",
                     std::strerror(err));
        return;
    }
    sync_folder_of(sys_host);
}
