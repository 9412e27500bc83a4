// a and d: the archive is written anew beside itself and renamed into place, so a failure
// leaves the old one as it was. Entries kept from it are decoded into a private folder first.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ace/ace.h"
#include "ace/entry_name.h"
#include "ace/writer.h"
#include "tools/trellis-ace/session.h"
#include "tools/trellis-ace/tool.h"

namespace fs = std::filesystem;

namespace {

// Builds the next state of an ACE archive as a list of writer entries and has that list written
// out in full. Both commands list the old entries with read_existing, clear keep on those that go,
// and let save_kept decode the others into a Scratch folder, where the writer reads them like
// other host files. A position in the existing list ties the two passes together, so both must
// count headers alike. The decoder works through shared globals such as ace_header, which change
// with each header read. Scratch has to live until write_replacing returns, and Status carries the
// exit code throughout.
uint32_t attributes_of(const struct stat& st) {
    uint32_t a = S_ISDIR(st.st_mode) ? 0x10u : 0x20u;
    // A file its owner cannot write gets 0x20 | 0x01 = 0x21, and a folder like that gets 0x11.
    if (!(st.st_mode & S_IWUSR)) a |= 0x01u;
    return a;
}

// Gathers the host files and folders to add. The archive being written may sit among its
// own inputs; it is left out.
class Collector {
public:
    Collector(const struct stat* archive, Status& status) : archive_(archive), status_(status) {}

    void add(const std::string& host, const std::string& name) {
        struct stat st;
        // Uses lstat so that a symbolic link is seen as itself: it then fails the regular file
        // test below and is left out instead of being followed.
        if (lstat(host.c_str(), &st) != 0) {
            fprintf(stderr, "trellis-ace: cannot read %s: %s\n", ace_printable_name(host).c_str(), strerror(errno));
            status_.raise(EXIT_OPEN);
            return;
        }
        // Device and inode identify the archive whatever path led to it.
        if (archive_ && st.st_dev == archive_->st_dev && st.st_ino == archive_->st_ino) return;
        // A refused folder takes its contents with it, since the walk below is not reached. An
        // empty name passes, as it may belong to a folder of which only the contents are stored.
        if (!name.empty() && !storable(host, name, st)) return;
        AceWriterEntry e;
        e.name = name;
        e.dos_time = ace_dos_time_from_unix(st.st_mtime);
        e.attributes = attributes_of(st);
        if (S_ISDIR(st.st_mode)) {
            e.is_directory = true;
            if (!name.empty()) entries.push_back(e);
            DIR* d = opendir(host.c_str());
            if (!d) {
                fprintf(stderr, "trellis-ace: cannot read folder %s: %s\n", ace_printable_name(host).c_str(),
                        strerror(errno));
                status_.raise(EXIT_OPEN);
                return;
            }
            // The names are all read and the folder closed before going deeper, so nesting does
            // not keep one directory open per level. Sorting replaces the arbitrary order of
            // readdir, so the same folder gives the same sequence each time.
            std::vector<std::string> kids;
            while (dirent* de = readdir(d)) {
                std::string n = de->d_name;
                if (n != "." && n != "..") kids.push_back(n);
            }
            closedir(d);
            std::sort(kids.begin(), kids.end());
            // Under the name "docs" a child "a" is stored as "docs\a"; under an empty name it is
            // stored as plain "a", at the top of the archive.
            for (const auto& k : kids) add(host + "/" + k, name.empty() ? k : name + "\\" + k);
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            fprintf(stderr, "trellis-ace: %s: not a regular file, left out\n", ace_printable_name(host).c_str());
            status_.raise(EXIT_WARNING);
            return;
        }
        if (name.empty()) {
            fprintf(stderr, "trellis-ace: %s: no name to store it under\n", ace_printable_name(host).c_str());
            status_.raise(EXIT_WARNING);
            return;
        }
        // Tested already here, while create_archive can still stop before it writes anything.
        if (access(host.c_str(), R_OK) != 0) {
            fprintf(stderr, "trellis-ace: cannot read %s: %s\n", ace_printable_name(host).c_str(), strerror(errno));
            status_.raise(EXIT_OPEN);
            return;
        }
        e.host_path = host;
        entries.push_back(e);
    }

    std::vector<AceWriterEntry> entries;

private:
    // What `x` would refuse is never stored; nor is a file ACE's 32-bit sizes cannot hold.
    bool storable(const std::string& host, const std::string& name, const struct stat& st) {
        if (const char* problem = ace_entry_name_problem(name, true)) {
            fprintf(stderr, "trellis-ace: %s: left out: %s\n", ace_printable_name(host).c_str(), problem);
            status_.raise(EXIT_WARNING);
            return false;
        }
        // A file of 4294967295 bytes still fits; one byte more does not.
        if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > 0xFFFFFFFFull) {
            fprintf(stderr, "trellis-ace: %s: left out: %llu bytes, more than an entry can hold (4 GiB - 1)\n",
                    ace_printable_name(host).c_str(), static_cast<unsigned long long>(st.st_size));
            status_.raise(EXIT_WARNING);
            return false;
        }
        return true;
    }
    // Null when there is no archive yet. Otherwise it points at the caller's own struct, which
    // must outlive the collector.
    const struct stat* archive_;
    Status& status_;
};

// An entry of the existing archive, with where its bytes were put.
struct Existing {
    AceWriterEntry entry;
    // Cleared when the entry is replaced or deleted; its bytes are then not saved.
    bool keep = true;
};

// A private folder beside the archive that holds the kept entries' bytes while it is rewritten.
class Scratch {
public:
    bool create(const std::string& archive) {
        std::string dir = fs::path(archive).parent_path().string();
        if (dir.empty()) dir = ".";
        std::string templ = dir + "/.trellis-ace-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so it needs a writable buffer that ends in
        // a null.
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) return false;
        path = buf.data();
        return true;
    }
    ~Scratch() {
        // The path stays empty when create failed or was not called, and nothing is removed then.
        // The error code keeps remove_all from throwing out of the destructor.
        if (!path.empty()) {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    }
    std::string path;
};

// Reads the existing archive's entries; with `scratch`, decodes the kept files into it.
// `keep` says which entries stay.
bool read_existing(const std::string& archive, std::vector<Existing>& out, bool& solid, Status& status) {
    Session s;
    if (!s.open(archive, status)) return false;
    solid = ace_archive.solid;
    int64_t next_header = 0;
    // The place where the next header should begin is worked out before the read, because the read
    // changes the globals it comes from. After the loop that offset lets walk_ended_early tell a
    // proper end from damage, so that an archive with unreadable entries is not rewritten without
    // them.
    while ((next_header = ace_stream_tell() + ace_remaining_data, read_next_header())) {
        if (ace_header.header_type != ACE_FILE_HEADER) continue;
        Existing e;
        e.entry.name = ace_header.entry_name;
        e.entry.dos_time = ace_header.file_time;
        // The folder bit is dropped here because is_directory carries that fact.
        e.entry.attributes = ace_header.attributes & ~ACE_ATTR_DIRECTORY;
        e.entry.is_directory = is_directory_entry();
        out.push_back(e);
    }
    if (walk_ended_early(next_header)) {
        fprintf(stderr, "trellis-ace: %s: damaged or truncated header at offset %lld; left unchanged\n",
                ace_printable_name(archive).c_str(), static_cast<long long>(next_header));
        status.raise(EXIT_FATAL);
        return false;
    }
    return true;
}

bool save_kept(const std::string& archive, std::vector<Existing>& existing, const std::string& folder, Status& status) {
    Session s;
    if (!s.open(archive, status)) return false;
    size_t i = 0;
    while (read_next_header()) {
        if (ace_header.header_type != ACE_FILE_HEADER) continue;
        if (i >= existing.size()) break;
        // Counts file headers exactly as read_existing did, folders included, so i finds the same
        // entry; a filter added to one loop must go into the other as well.
        Existing& e = existing[i++];
        if (e.entry.is_directory) continue;
        const bool wanted = e.keep;
        // A solid archive's later entries need the bytes of the ones before them.
        if (!wanted && !ace_archive.solid) continue;
        set_current_entry(e.entry.name);
        int fd = -1;
        if (wanted) {
            // Files are named by number, starting at 1 because i has already moved on. Equal entry
            // names therefore cannot collide, and no stored name is used as a host path. The
            // writer later reads the bytes through this host_path.
            e.entry.host_path = folder + "/" + std::to_string(i);
            fd = open(e.entry.host_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                fprintf(stderr, "trellis-ace: cannot write into %s: %s\n", folder.c_str(), strerror(errno));
                status.raise(EXIT_CREATE);
                return false;
            }
        }
        std::string write_error;
        // An unwanted entry of a solid archive is decoded with fd -1, just to bring the decoder to
        // the next one. Damage in it is ignored below, since only the wanted entries have to come
        // out whole.
        Outcome r = decode_current(fd, nullptr, 0, &write_error);
        if (fd >= 0) close(fd);
        if (r == Outcome::write_failed) {
            fprintf(stderr, "trellis-ace: write error while keeping %s: %s\n", ace_printable_name(e.entry.name).c_str(),
                    write_error.c_str());
            status.raise(EXIT_WRITE);
            return false;
        }
        if (r != Outcome::ok && wanted) {
            fprintf(stderr, "trellis-ace: %s: cannot be kept (damaged); the archive is left unchanged\n",
                    ace_printable_name(e.entry.name).c_str());
            status.raise(EXIT_DATA);
            return false;
        }
    }
    set_current_entry("");
    return true;
}

// The progress line names the entry whose bytes are being packed.
struct ProgressData {
    Progress* progress;
    std::vector<uint64_t> ends;  // cumulative sizes
    const std::vector<AceWriterEntry>* entries;
};

void on_progress(uint64_t done, uint64_t total, void* data) {
    auto* pd = static_cast<ProgressData*>(data);
    // Finds the first entry whose end lies beyond done. Sizes 10, 0 and 5 give the ends 10, 10 and
    // 15: done 0 picks entry 0, and done 10 picks entry 2, passing over the empty one. At 15 the
    // search runs off the end, so the next line goes back to the last entry.
    size_t i = static_cast<size_t>(std::upper_bound(pd->ends.begin(), pd->ends.end(), done) - pd->ends.begin());
    if (i >= pd->entries->size()) i = pd->entries->empty() ? 0 : pd->entries->size() - 1;
    pd->progress->update(done, total, pd->entries->empty() ? "" : (*pd->entries)[i].name);
}

int write_result_code(int r) {
    switch (r) {
        case ACE_WRITE_READ_ERROR: return EXIT_OPEN;
        case ACE_WRITE_WRITE_ERROR: return EXIT_WRITE;
        default: return EXIT_FATAL;
    }
}

// Writes `entries` to a temporary file beside `archive` and renames it into place.
bool write_replacing(const std::string& archive, const std::vector<AceWriterEntry>& entries, const ToolOptions& o,
                     bool solid, Status& status) {
    // A temporary file in the same folder lies on the same file system, which rename needs in
    // order to swap it in as one step.
    std::string templ = archive + ".tmp-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0) {
        fprintf(stderr, "trellis-ace: cannot create a file beside %s: %s\n", ace_printable_name(archive).c_str(),
                strerror(errno));
        status.raise(EXIT_CREATE);
        return false;
    }
    // Only the reserved name is needed; the writer is given the path, not this descriptor.
    close(fd);
    const std::string temp = buf.data();
    Progress progress(!o.quiet);
    ProgressData pd{&progress, {}, &entries};
    uint64_t sum = 0;
    for (const auto& e : entries) {
        std::error_code ec;
        // Folders add no bytes but still get an end below, which keeps ends and entries matched
        // index for index.
        if (!e.host_path.empty()) sum += fs::file_size(e.host_path, ec);
        pd.ends.push_back(sum);
    }
    AceWriterOptions w;
    w.method = o.method;
    w.solid = solid;
    w.progress = on_progress;
    // The callback reaches progress and entries through this local, so the pointer holds only
    // while this function runs.
    w.progress_data = &pd;
    int r = ace_write_archive_file(temp.c_str(), entries, w);
    progress.clear();
    if (r != ACE_WRITE_OK) {
        const int e = errno;
        fprintf(stderr, "trellis-ace: %s: %s%s%s; the archive is left unchanged\n", ace_printable_name(archive).c_str(),
                ace_write_result_text(r), r == ACE_WRITE_WRITE_ERROR || r == ACE_WRITE_READ_ERROR ? ": " : "",
                r == ACE_WRITE_WRITE_ERROR || r == ACE_WRITE_READ_ERROR ? strerror(e) : "");
        unlink(temp.c_str());
        status.raise(write_result_code(r));
        return false;
    }
    struct stat st;
    // mkstemp makes the file with mode 0600, so the old archive's permissions are copied onto it.
    // A new archive gets what a plain new file would: with a umask of 022, 0666 & ~022 = 0644.
    if (stat(archive.c_str(), &st) == 0) chmod(temp.c_str(), st.st_mode & 07777);
    else {
        // The umask can be read only by setting it, hence the immediate restore.
        mode_t mask = umask(0);
        umask(mask);
        chmod(temp.c_str(), 0666 & ~mask);
    }
    if (rename(temp.c_str(), archive.c_str()) != 0) {
        fprintf(stderr, "trellis-ace: cannot put %s in place: %s\n", ace_printable_name(archive).c_str(), strerror(errno));
        unlink(temp.c_str());
        status.raise(EXIT_CREATE);
        return false;
    }
    return true;
}

std::string count_text(size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

}  // namespace

int create_archive(const std::string& archive, const std::vector<std::string>& paths, const ToolOptions& o) {
    Status status;
    struct stat ast;
    const bool exists = stat(archive.c_str(), &ast) == 0;
    if (exists && !S_ISREG(ast.st_mode)) {
        fprintf(stderr, "trellis-ace: %s is not a regular file\n", ace_printable_name(archive).c_str());
        return EXIT_OPEN;
    }
    Collector c(exists ? &ast : nullptr, status);
    for (const auto& p : paths) c.add(p, archive_name_for(p));
    // An unreadable input ends the run before the old archive is opened; inputs left out with a
    // mere warning do not.
    if (status.code() == EXIT_OPEN) {
        fprintf(stderr, "trellis-ace: nothing written: an input cannot be read\n");
        return status.code();
    }
    std::vector<Existing> existing;
    bool solid = o.solid;
    if (exists && !read_existing(archive, existing, solid, status)) return status.code();
    // read_existing has just put the old archive's setting here. Adding goes by the options
    // instead, whereas delete_entries keeps the old setting.
    solid = o.solid;

    std::map<std::string, size_t> by_name;
    // When old entries share a key the later position overwrites the earlier, so a new file
    // replaces the last of them and the others stay.
    for (size_t i = 0; i < existing.size(); ++i) by_name[name_key(existing[i].entry.name)] = i;
    // Each new entry either takes an existing one's place or goes at the end.
    std::vector<AceWriterEntry> added;
    // Keyed by position in existing. The pointers lead into c.entries, which must not be changed
    // from here on.
    std::map<size_t, const AceWriterEntry*> replacing;
    for (const auto& e : c.entries) {
        auto it = by_name.find(name_key(e.name));
        if (it == by_name.end()) {
            // Freshening only updates names the archive already holds, so unknown ones are
            // dropped.
            if (!o.freshen) added.push_back(e);
            continue;
        }
        Existing& old = existing[it->second];
        // Only a strictly newer file counts: an equal time is taken as unchanged, and folders are
        // passed over.
        if (o.freshen && (e.is_directory || e.dos_time <= old.entry.dos_time)) continue;
        old.keep = false;
        // If two inputs share a key with an old entry, the later one wins.
        replacing[it->second] = &e;
    }
    if (o.freshen && replacing.empty()) {
        if (!o.quiet) printf("nothing to freshen in %s\n", ace_printable_name(archive).c_str());
        return status.code();
    }
    Scratch scratch;
    size_t kept = 0;
    // Folders have no bytes to save, so when nothing else is kept the working folder and the
    // second pass are skipped.
    for (const auto& e : existing) kept += e.keep && !e.entry.is_directory;
    if (kept) {
        if (!scratch.create(archive)) {
            fprintf(stderr, "trellis-ace: cannot make a working folder beside %s: %s\n",
                    ace_printable_name(archive).c_str(), strerror(errno));
            return EXIT_CREATE;
        }
        if (!save_kept(archive, existing, scratch.path, status)) return status.code();
    }
    std::vector<AceWriterEntry> all;
    for (size_t i = 0; i < existing.size(); ++i) {
        auto r = replacing.find(i);
        // A replacement takes the old entry's position, so the archive's order is preserved. Kept
        // files carry the host_path that save_kept gave them.
        all.push_back(r != replacing.end() ? *r->second : existing[i].entry);
    }
    all.insert(all.end(), added.begin(), added.end());
    if (!write_replacing(archive, all, o, solid, status)) return status.code();
    // The kept figure covers every old entry not replaced, folders included: 5 old entries with 2
    // replaced print 3 kept.
    if (!o.quiet)
        printf("%s added, %zu replaced, %zu kept in %s\n", count_text(added.size()).c_str(), replacing.size(),
               existing.size() - replacing.size(), ace_printable_name(archive).c_str());
    return status.code();
}

int delete_entries(const std::string& archive, const std::vector<std::string>& patterns, const ToolOptions& o) {
    Status status;
    std::vector<Existing> existing;
    bool solid = true;
    if (!read_existing(archive, existing, solid, status)) return status.code();
    NameMatcher match(patterns);
    size_t deleted = 0;
    for (auto& e : existing)
        if (match.matches(e.entry.name)) {
            e.keep = false;
            ++deleted;
        }
    // Returns before a working folder or temporary file is made.
    if (!deleted) {
        fprintf(stderr, "trellis-ace: no entry matches the names given; %s is unchanged\n",
                ace_printable_name(archive).c_str());
        return EXIT_NO_MATCH;
    }
    Scratch scratch;
    if (!scratch.create(archive)) {
        fprintf(stderr, "trellis-ace: cannot make a working folder beside %s: %s\n", ace_printable_name(archive).c_str(),
                strerror(errno));
        return EXIT_CREATE;
    }
    // Damage in an entry that stays ends the deletion here, while damage in one being deleted does
    // not.
    if (!save_kept(archive, existing, scratch.path, status)) return status.code();
    std::vector<AceWriterEntry> all;
    for (const auto& e : existing)
        if (e.keep) all.push_back(e.entry);
    // The caller's options are const, so the method is set in a copy; the writer gets 1 whatever
    // was asked for.
    ToolOptions w = o;
    w.method = 1;
    if (!write_replacing(archive, all, w, solid, status)) return status.code();
    if (!o.quiet) printf("%s deleted from %s\n", count_text(deleted).c_str(), ace_printable_name(archive).c_str());
    return status.code();
}
