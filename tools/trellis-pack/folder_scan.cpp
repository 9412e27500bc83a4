/*
 * Walks a folder tree and lists its files and folders as archive entries, with totals and the
 * newest time. walk reads one folder and calls add for each name in it; add calls walk again for a
 * subfolder. Problems are collected and the walk goes on, so one run reports them all. After a
 * result other than SCAN_OK the list may be incomplete.
 */
#include "tools/trellis-pack/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

struct Scan {
    const ScanOptions& options;
    ScannedFolder& out;
    std::vector<std::string>& errors;
    int result = SCAN_OK;
    std::vector<std::pair<dev_t, ino_t>> open_folders;  // the folders being walked, to stop at a loop

    // The numerically larger code wins, so the order of the SCAN_ values decides what a scan with
    // mixed problems returns.
    void fail(int kind, const std::string& text) {
        errors.push_back(text);
        result = std::max(result, kind);
    }

    // The limit only lowers times: with a limit of 1000, 1500 becomes 1000 and 800 stays.
    std::uint32_t dos_time(const struct stat& st) const {
        std::int64_t t = st.st_mtime;
        if (options.latest_time && t > *options.latest_time) t = *options.latest_time;
        return ace_dos_time_from_unix(t);
    }

    // Compares device and inode rather than paths, so a left-out file is also recognized through a
    // link or another spelling of its path.
    bool left_out(const struct stat& st) const {
        return std::find(options.leave_out.begin(), options.leave_out.end(), std::make_pair(st.st_dev, st.st_ino)) !=
               options.leave_out.end();
    }

    // The entry names become paths on the installer's drives: a backslash would split a name into
    // folders, a colon would name a drive outside the destination, and the rest no drive accepts.
    static const char* name_problem(const std::string& n) {
        // The first offending character decides the text: "a:b\c" reports the colon.
        for (unsigned char c : n) {
            if (c == '\\') return "a backslash";
            if (c == ':') return "a colon";
            if (c < 0x20 || c == 0x7F) return "a control character";
            // strchr would also find the terminating NUL, but the test above has already caught 0.
            // Bytes from 0x80 up pass, so UTF-8 names are accepted.
            if (std::strchr("*?\"<>|", c)) return "one of * ? \" < > |";
        }
        return nullptr;
    }

    static std::string lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    void walk(const std::string& host, const std::string& name) {
        DIR* d = opendir(host.c_str());
        if (!d) return fail(SCAN_IO_ERROR, "cannot read folder " + host + ": " + std::strerror(errno));
        std::vector<std::string> kids;
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") kids.push_back(n);
        }
        // Closed before any subfolder is entered, so a deep tree does not hold one open handle per
        // level.
        closedir(d);
        // readdir gives no fixed order; sorting makes the same tree yield the same entry order.
        std::sort(kids.begin(), kids.end());
        // The installer's drives ignore letter case: two such names would land on one file.
        std::vector<std::pair<std::string, std::string>> folded;
        for (const auto& k : kids) folded.emplace_back(lower(k), k);
        // Sorting puts equal folded names side by side, so comparing neighbours finds every clash.
        // "README" and "ReadMe" both fold to "readme".
        std::sort(folded.begin(), folded.end());
        for (std::size_t i = 1; i < folded.size(); ++i)
            if (folded[i].first == folded[i - 1].first)
                fail(SCAN_BAD_INPUT, host + ": \"" + folded[i - 1].second + "\" and \"" + folded[i].second +
                                         "\" differ only in letter case, and would be one file once installed");
        // Host paths join with '/', entry names with a backslash. The root's name is empty, so its
        // children start without a separator: "sub", then "sub\file".
        for (const auto& k : kids) add(host + "/" + k, name.empty() ? k : name + "\\" + k, k);
    }

    void add(const std::string& host, const std::string& name, const std::string& last) {
        struct stat st;
        // stat follows links, so a link to a file is packed as that file. When stat fails, lstat
        // tells a dangling link from other errors.
        if (stat(host.c_str(), &st) != 0) {
            struct stat lst;
            if (lstat(host.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode))
                return fail(SCAN_BAD_INPUT, host + " is a symbolic link to nothing");
            return fail(SCAN_IO_ERROR, "cannot read " + host + ": " + std::strerror(errno));
        }
        // Comes before the name check, so a file that is left out may have a name the archive
        // could not hold.
        if (left_out(st)) return;
        if (const char* why = name_problem(last))
            return fail(SCAN_BAD_INPUT, host + ": the name holds " + std::string(why) +
                                            ", which an installed file's name cannot");
        AceWriterEntry e;
        e.name = name;
        e.dos_time = dos_time(st);
        e.attributes = S_ISDIR(st.st_mode) ? 0x10u : 0x20u;
        if (!(st.st_mode & S_IWUSR)) e.attributes |= 0x01u;  // read-only stays read-only
        out.newest = std::max(out.newest, e.dos_time);
        if (S_ISDIR(st.st_mode)) {
            auto id = std::make_pair(st.st_dev, st.st_ino);
            // Looks only at the folders above this one. Two links to the same folder side by side
            // are both packed; a link to an ancestor is refused, since walking it would never end.
            if (std::find(open_folders.begin(), open_folders.end(), id) != open_folders.end())
                return fail(SCAN_BAD_INPUT, host + " leads back into a folder that holds it (a symbolic link loop)");
            e.is_directory = true;
            // Added before its contents, so a folder precedes what it holds and an empty one still
            // gets an entry.
            out.entries.push_back(e);
            open_folders.push_back(id);
            walk(host, name);
            // Must match the push above, or a later sibling leading to this folder would be taken
            // for a loop.
            open_folders.pop_back();
            return;
        }
        // Comes before the open below, which would block on a FIFO that has no writer.
        if (!S_ISREG(st.st_mode)) return fail(SCAN_BAD_INPUT, host + " is neither a file nor a folder");
        // Found unreadable now rather than halfway through compressing, when the writer could
        // no longer say which file it was.
        int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return fail(SCAN_IO_ERROR, "cannot read " + host + ": " + std::strerror(errno));
        close(fd);
        e.host_path = host;
        // Counted only once the file has opened, so the totals cover just the files that are
        // listed.
        out.files += 1;
        out.bytes += static_cast<std::uint64_t>(st.st_size);
        out.entries.push_back(e);
    }
};

}  // namespace

int scan_folder(const std::string& root, const ScanOptions& options, ScannedFolder& out,
                std::vector<std::string>& errors) {
    out = ScannedFolder();
    Scan scan{options, out, errors};
    struct stat st;
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        scan.fail(SCAN_BAD_INPUT, root + " is not a folder");
        return scan.result;
    }
    // The root gets no entry of its own but is recorded here, so a link back to it is caught as a
    // loop.
    scan.open_folders.emplace_back(st.st_dev, st.st_ino);
    scan.walk(root, "");
    return scan.result;
}
