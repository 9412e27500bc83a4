// a: collects files and folders recursively and writes them through the archive writer.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ace/writer.h"
#include "tool.h"

namespace {

uint32_t attributes_of(const struct stat& st) {
    uint32_t a = S_ISDIR(st.st_mode) ? 0x10u : 0x20u;
    if (!(st.st_mode & S_IWUSR)) a |= 0x01u;
    return a;
}

// The archive being replaced may sit among its own inputs; it is left out.
struct stat g_archive_stat;
bool g_archive_exists = false;

bool collect(const std::string& host, const std::string& name, std::vector<AceWriterEntry>& out) {
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) {
        fprintf(stderr, "trellis-ace: cannot read %s\n", host.c_str());
        return false;
    }
    if (g_archive_exists && st.st_dev == g_archive_stat.st_dev && st.st_ino == g_archive_stat.st_ino) return true;
    AceWriterEntry e;
    e.name = name;
    e.dos_time = ace_dos_time_from_unix(st.st_mtime);
    e.attributes = attributes_of(st);
    if (S_ISDIR(st.st_mode)) {
        e.is_directory = true;
        if (!name.empty()) out.push_back(e);
        DIR* d = opendir(host.c_str());
        if (!d) {
            fprintf(stderr, "trellis-ace: cannot read folder %s\n", host.c_str());
            return false;
        }
        std::vector<std::string> kids;
        while (dirent* de = readdir(d)) {
            std::string n = de->d_name;
            if (n != "." && n != "..") kids.push_back(n);
        }
        closedir(d);
        std::sort(kids.begin(), kids.end());
        bool ok = true;
        for (const auto& k : kids) ok = collect(host + "/" + k, name.empty() ? k : name + "\\" + k, out) && ok;
        return ok;
    }
    if (!S_ISREG(st.st_mode)) {
        fprintf(stderr, "trellis-ace: %s: not a regular file, left out\n", host.c_str());
        return true;
    }
    if (name.empty()) {
        fprintf(stderr, "trellis-ace: %s: no name to store it under\n", host.c_str());
        return false;
    }
    e.host_path = host;
    out.push_back(e);
    return true;
}

struct ProgressData {
    Progress* progress;
};

void on_progress(uint64_t done, uint64_t total, void* data) {
    static_cast<ProgressData*>(data)->progress->update(done, total, "");
}

}  // namespace

int create_archive(const std::string& archive, const std::vector<std::string>& paths, const ToolOptions& o) {
    std::vector<AceWriterEntry> entries;
    g_archive_exists = stat(archive.c_str(), &g_archive_stat) == 0;
    bool ok = true;
    for (const auto& p : paths) ok = collect(p, archive_name_for(p), entries) && ok;
    if (!ok) return EXIT_ENTRY_FAILED;
    Progress progress(!o.quiet);
    ProgressData pd{&progress};
    AceWriterOptions w;
    w.method = o.method;
    w.solid = o.solid;
    w.progress = on_progress;
    w.progress_data = &pd;
    int r = ace_write_archive_file(archive.c_str(), entries, w);
    progress.clear();
    if (r != ACE_WRITE_OK) {
        fprintf(stderr, "trellis-ace: %s: %s\n", archive.c_str(), ace_write_result_text(r));
        unlink(archive.c_str());
        return EXIT_ENTRY_FAILED;
    }
    if (!o.quiet) printf("%zu entr%s added to %s\n", entries.size(), entries.size() == 1 ? "y" : "ies", archive.c_str());
    return EXIT_ALL_OK;
}
