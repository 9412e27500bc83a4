// l, t and x: one walk over the archive's headers, decoding where asked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ace/ace.h"
#include "ace/entry_name.h"
#include "tools/trellis-ace/output.h"
#include "tools/trellis-ace/session.h"
#include "tools/trellis-ace/tool.h"

namespace {

// Gives path the same access and modification time, taken from a packed DOS date and time.
// AT_SYMLINK_NOFOLLOW makes a symbolic link at path take the times itself instead of the file it
// points to. The result is not checked, so a failure here changes neither the messages nor the
// exit status.
void set_times(const std::string& path, uint32_t dos) {
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = static_cast<time_t>(unix_time_of_dos(dos));
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

// Five fixed columns, one per DOS attribute bit, so the list stays aligned. 0x21 has the read-only
// and archive bits set and gives ".R..A"; bits not tested here leave no trace.
std::string attr_text(uint32_t a) {
    std::string s = ".....";
    if (a & 0x10) s[0] = 'D';
    if (a & 0x01) s[1] = 'R';
    if (a & 0x02) s[2] = 'H';
    if (a & 0x04) s[3] = 'S';
    if (a & 0x20) s[4] = 'A';
    return s;
}

// Methods other than 0 and 1 are shown by number, so 2 gives "m2"; snprintf cuts the text to fit
// the buffer.
std::string method_text(int m) {
    if (m == 0) return "store";
    if (m == 1) return "lz77";
    char text[8];
    snprintf(text, sizeof text, "m%d", m);
    return text;
}

std::string entries_text(uint64_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

// Whole percent, rounded down: 2 packed bytes out of 3 give 66. A size of 0 gives 0, which also
// avoids a division by zero.
unsigned ratio_of(uint64_t packed, uint64_t size) { return size ? static_cast<unsigned>(packed * 100 / size) : 0; }

// The destination's directories, made as real directories only (a symbolic link could lead
// outside). Each one that cannot be made is reported once; entries below it are skipped.
class Directories {
public:
    explicit Directories(std::string dest) : dest_(std::move(dest)) {}
    // Makes dest/parts[0..count); false when it cannot be, reported once per directory.
    bool make(const std::vector<std::string>& parts, size_t count, std::string& path, Status& status) {
        // Each call starts again at the destination and grows path by one component at a time.
        // With "out" as destination, parts {a, b, c.txt} and count 2 it checks out/a, then
        // out/a/b, and leaves path as "out/a/b". A count of 0 gives the destination itself. On
        // false, path names the directory that failed.
        path = dest_;
        for (size_t i = 0; i < count; ++i) {
            path += "/" + parts[i];
            // fail() reported this directory for an earlier entry, so this one gives up without a
            // message.
            if (failed_.count(path)) return false;
            struct stat st;
            // lstat, not stat: a symbolic link to a directory has to show up as a link, so that it
            // is refused below instead of followed.
            if (lstat(path.c_str(), &st) == 0) {
                if (S_ISDIR(st.st_mode)) continue;
                return fail(path, "something other than a directory is in its place", status);
            }
            if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return fail(path, strerror(errno), status);
        }
        return true;
    }

private:
    // Remembers the path so that make() stays silent about it from then on, and returns false for
    // make() to pass straight back.
    bool fail(const std::string& path, const char* why, Status& status) {
        fprintf(stderr, "trellis-ace: could not create directory %s: %s; what belongs in it is skipped\n",
                ace_printable_name(path).c_str(), why);
        failed_.insert(path);
        status.raise(EXIT_CREATE);
        return false;
    }
    std::string dest_;
    std::set<std::string> failed_;
};

// Outcomes of the entries that match, for the closing summary; entries that were not asked for are
// not counted.
struct Counts {
    uint64_t ok = 0, failed = 0, skipped = 0, not_tried = 0;
};

// One pass over an archive that tests or extracts the matching entries. run() reads the headers,
// entry() decides what happens to the current one and hands file data to tested(), extracted() or
// discard_for_solid(). The current header lives in the global ace_header, so an entry must be
// finished before read_next_header() is called again. In these four methods false means that the
// walk must stop; a failure that concerns one entry alone is counted, raised in status_ and
// answered with true.
class Walk {
public:
    Walk(const ToolOptions& o, bool extract, const std::vector<std::string>& patterns)
        : o_(o), extract_(extract), match_(patterns), dirs_(o.dest), policy_(o.overwrite), progress_(!o.quiet) {}

    int run(const std::string& archive) {
        Session s;
        if (!s.open(archive, status_)) return status_.code();
        // Device and inode of the open archive, which extracted() compares with those of an
        // existing target.
        archive_ = s.file_status();
        std::error_code ec;
        // Comes after the archive has opened, so a wrong archive name leaves no new folder behind.
        if (extract_ && !std::filesystem::is_directory(o_.dest) && !std::filesystem::create_directories(o_.dest, ec)) {
            fprintf(stderr, "trellis-ace: cannot create %s: %s\n", ace_printable_name(o_.dest).c_str(),
                    ec.message().c_str());
            return EXIT_CREATE;
        }
        if (extract_) install_interrupt_cleanup();
        total_ = static_cast<uint64_t>(ace_stream_length());
        int64_t next_header = 0;
        bool stopped = false;
        // The comma expression notes where the next header should begin, before read_next_header()
        // moves the stream: at position 1000 with 500 bytes of entry data left, that is 1500. When
        // the loop ends, next_header therefore holds the offset at which no further header was
        // read.
        while ((next_header = ace_stream_tell() + ace_remaining_data, read_next_header())) {
            if (ace_header.header_type != ACE_FILE_HEADER) continue;
            if (stopped) {
                // After a fatal error the rest is only counted, so the summary says what was never tried.
                if (match_.matches(ace_header.entry_name)) ++counts_.not_tried;
                continue;
            }
            stopped = !entry();
        }
        set_current_entry("");
        progress_.clear();
        // Asked only when entry() did not stop the walk: a stop has its own cause, and the headers
        // after it were read just for counting.
        if (!stopped && walk_ended_early(next_header)) {
            fprintf(stderr, "trellis-ace: %s: damaged or truncated header at offset %lld; later entries are lost\n",
                    ace_printable_name(archive).c_str(), static_cast<long long>(next_header));
            status_.raise(EXIT_FATAL);
        }
        // Directory times last: creating their files changed them.
        for (auto it = dir_times_.rbegin(); it != dir_times_.rend(); ++it) set_times(it->first, it->second);
        // matched_ is set as soon as a name matches, whatever becomes of the entry, so a named
        // entry that fails does not bring up this message as well.
        if (!matched_ && !match_.empty()) {
            fprintf(stderr, "trellis-ace: no entry matches the names given\n");
            status_.raise(EXIT_NO_MATCH);
        }
        // Counts of zero are left out, apart from the first: "3 entries extracted, 1 failed".
        if (!o_.quiet) {
            printf("%s %s", entries_text(counts_.ok).c_str(), extract_ ? "extracted" : "tested");
            if (counts_.failed) printf(", %llu failed", static_cast<unsigned long long>(counts_.failed));
            if (counts_.skipped) printf(", %llu skipped", static_cast<unsigned long long>(counts_.skipped));
            if (counts_.not_tried) printf(", %llu not tried", static_cast<unsigned long long>(counts_.not_tried));
            printf("\n");
        }
        return status_.code();
    }

private:
    // Handles the current entry; false when the walk must stop.
    bool entry() {
        // The raw name serves the matching and the path checks; shown is the form used in
        // messages.
        const std::string name = ace_header.entry_name;
        const std::string shown = name.empty() ? "(entry without a name)" : ace_printable_name(name);
        set_current_entry(name.empty() ? "(entry without a name)" : name);
        const bool wanted = match_.matches(name);
        if (wanted) matched_ = true;
        const bool dir = is_directory_entry();
        // Checked before any decoding. A wanted entry with its data cut off ends the walk, while
        // an unwanted one is passed over without a message here.
        if (!dir && !entry_data_fits()) {
            if (!wanted) return true;
            progress_.clear();
            fprintf(stderr, "trellis-ace: %s: entry data runs past the end of the archive\n", shown.c_str());
            ++counts_.failed;
            status_.raise(EXIT_DATA);
            return false;
        }
        // A directory has no data to decode, so the short circuit leaves discard_for_solid() out
        // for it.
        if (!wanted) return dir || discard_for_solid();
        if (ace_header.header_flags & ACE_FLAG_CONTINUED) {
            progress_.clear();
            fprintf(stderr,
                    "trellis-ace: %s: continues in the next volume; multi-volume archives are not supported\n",
                    shown.c_str());
            ++counts_.failed;
            status_.raise(EXIT_FATAL);
            return true;
        }
        std::vector<std::string> parts;
        if (extract_) {
            // Names are checked only when extracting, since a test creates nothing from them. A
            // name that is cut off is refused without looking at the part that is there.
            const char* problem = ace_header.name_complete ? ace_entry_name_problem(name, false) : "the name is cut off";
            if (problem) {
                progress_.clear();
                fprintf(stderr, "trellis-ace: %s: refused: %s\n", shown.c_str(), problem);
                ++counts_.failed;
                status_.raise(EXIT_WARNING);
                return dir || discard_for_solid();
            }
            parts = ace_entry_name_components(name);
        }
        if (dir) {
            if (!extract_) {
                ++counts_.ok;
                return true;
            }
            std::string path;
            // Here all components are directories; extracted() leaves out the last one, which is
            // the file name.
            if (dirs_.make(parts, parts.size(), path, status_)) {
                dir_times_.emplace_back(path, ace_header.file_time);
                ++counts_.ok;
            } else {
                ++counts_.failed;
            }
            return true;
        }
        if (!extract_) return tested(shown);
        return extracted(parts, shown);
    }

    // An entry left out of a solid archive is decoded all the same: later ones refer into it.
    bool discard_for_solid() {
        // Without solid compression no later entry depends on this one, so its data can be passed
        // over. Encrypted data is not decoded in either case.
        if (!ace_archive.solid || (ace_header.header_flags & ACE_FLAG_ENCRYPTED)) return true;
        return decode_current(-1, nullptr, total_, nullptr) != Outcome::fatal;
    }

    bool tested(const std::string& shown) {
        // Descriptor -1 stands for no output file. A data error is counted and the walk goes on to
        // the next entry; only a fatal outcome returns false.
        Outcome r = decode_current(-1, &progress_, total_, nullptr);
        if (r == Outcome::ok) {
            ++counts_.ok;
            if (!o_.quiet) {
                progress_.clear();
                printf("OK      %s\n", shown.c_str());
            }
            return true;
        }
        ++counts_.failed;
        status_.raise(r == Outcome::fatal ? EXIT_FATAL : EXIT_DATA);
        return r != Outcome::fatal;
    }

    // Works in a fixed order: directories, a look at what already stands at the target, the
    // pending file, decoding, and commit last. Past the encryption check, each exit that skips the
    // decoding but lets the walk go on returns through discard_for_solid(), so that later entries
    // of a solid archive can still be decoded. parts must hold at least one component: with none,
    // parts.size() - 1 would wrap around and parts.back() would be undefined.
    bool extracted(const std::vector<std::string>& parts, const std::string& shown) {
        if (ace_header.header_flags & ACE_FLAG_ENCRYPTED) {
            start_entry();  // reports the encrypted entry; nothing gets created
            extract_error = 0;
            ++counts_.failed;
            status_.raise(EXIT_DATA);
            return true;
        }
        std::string dir;
        if (!dirs_.make(parts, parts.size() - 1, dir, status_)) {
            ++counts_.skipped;
            return discard_for_solid();
        }
        const std::string target = dir + "/" + parts.back();
        struct stat st;
        // lstat also finds a dangling symbolic link, so that is put to the overwrite policy too
        // instead of passing for a free name. If nothing is there, no question is asked.
        if (lstat(target.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                progress_.clear();
                fprintf(stderr, "trellis-ace: %s: not extracted: a directory is in its place\n", shown.c_str());
                ++counts_.failed;
                status_.raise(EXIT_CREATE);
                return discard_for_solid();
            }
            // Device and inode identify a file whatever path leads to it, so a hard link to the
            // archive is caught as well.
            if (st.st_dev == archive_.st_dev && st.st_ino == archive_.st_ino) {
                progress_.clear();
                fprintf(stderr, "trellis-ace: %s: not extracted: it would overwrite the archive being read\n",
                        shown.c_str());
                ++counts_.skipped;
                status_.raise(EXIT_WARNING);
                return discard_for_solid();
            }
            progress_.clear();
            Answer a = policy_.decide(shown, status_);
            // Nothing is decoded on quitting, not even for a solid archive, because later entries
            // are then only counted.
            if (a == Answer::quit) return false;
            if (a == Answer::no) {
                ++counts_.skipped;
                return discard_for_solid();
            }
        }
        PendingFile file;
        // Created in the target's own directory, so that putting it in place is a rename within
        // one file system.
        if (!file.create(dir, parts.back())) {
            progress_.clear();
            fprintf(stderr, "trellis-ace: %s: cannot create a file in %s: %s\n", shown.c_str(),
                    ace_printable_name(dir).c_str(), strerror(errno));
            ++counts_.failed;
            status_.raise(EXIT_CREATE);
            return discard_for_solid();
        }
        std::string write_error;
        Outcome r = decode_current(file.fd(), &progress_, total_, &write_error);
        // A write error such as a full disk would probably hit the next entries too, so the walk
        // stops and they are counted as not tried.
        if (r == Outcome::write_failed) {
            progress_.clear();
            fprintf(stderr, "trellis-ace: %s: write error: %s\n", shown.c_str(), write_error.c_str());
            ++counts_.failed;
            status_.raise(EXIT_WRITE);
            return false;
        }
        // Leaving before commit() keeps whatever stood at target as it was.
        if (r != Outcome::ok) {
            ++counts_.failed;
            status_.raise(r == Outcome::fatal ? EXIT_FATAL : EXIT_DATA);
            return r != Outcome::fatal;
        }
        if (!file.commit(target, unix_time_of_dos(ace_header.file_time))) {
            progress_.clear();
            fprintf(stderr, "trellis-ace: %s: cannot put the file in place: %s\n", shown.c_str(), strerror(errno));
            ++counts_.failed;
            status_.raise(errno == ENOSPC ? EXIT_WRITE : EXIT_CREATE);
            return errno != ENOSPC;
        }
        ++counts_.ok;
        return true;
    }

    // Held by reference, so the options must outlive the Walk. They do: the two functions that
    // build one run it in the same expression.
    const ToolOptions& o_;
    bool extract_;
    NameMatcher match_;
    Directories dirs_;
    OverwritePolicy policy_;
    Progress progress_;
    Status status_;
    Counts counts_;
    bool matched_ = false;
    uint64_t total_ = 0;
    struct stat archive_ {};
    // Path and packed DOS time of the directories made, in archive order.
    std::vector<std::pair<std::string, uint32_t>> dir_times_;
};

}  // namespace

// Prints its rows from header fields alone and decodes nothing, so no CRC is checked. Quiet drops
// the heading and the totals but keeps the rows.
int list_archive(const std::string& archive, const ToolOptions& o) {
    Status status;
    Session s;
    if (!s.open(archive, status)) return status.code();
    if (!o.quiet)
        printf("Archive %s%s\n\n%-19s %-5s %10s %10s %5s %-5s %-8s %s\n", ace_printable_name(archive).c_str(),
               ace_archive.solid ? " (solid)" : "", "Date       Time", "Attr", "Size", "Packed", "Ratio",
               "Meth", "CRC32", "Name");
    uint64_t files = 0, size = 0, packed = 0;
    int64_t next_header = 0;
    while ((next_header = ace_stream_tell() + ace_remaining_data, read_next_header())) {
        if (ace_header.header_type != ACE_FILE_HEADER) continue;
        uint32_t t = ace_header.file_time;
        char when[32];
        // Unpacks the DOS date and time, which counts years from 1980 and seconds in steps of two:
        // 0x5A21645C gives 2025-01-01 12:34:56. Fields are not checked for range, so a zero month
        // or day prints as 00.
        snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u", ((t >> 25) & 0x7F) + 1980, (t >> 21) & 0x0F,
                 (t >> 16) & 0x1F, (t >> 11) & 0x1F, (t >> 5) & 0x3F, (t & 0x1F) * 2);
        // One note is shown at most; encryption wins if both flags are set.
        const char* note = (ace_header.header_flags & ACE_FLAG_ENCRYPTED)   ? " (encrypted)"
                           : (ace_header.header_flags & ACE_FLAG_CONTINUED) ? " (continues in the next volume)"
                                                                             : "";
        // The CRC is printed as the complement of the header's value, so 0 there shows as
        // FFFFFFFF.
        printf("%-19s %-5s %10u %10u %4u%% %-5s %08X %s%s\n", when, attr_text(ace_header.attributes).c_str(),
               ace_header.unpacked_size, ace_header.packed_size,
               ratio_of(ace_header.packed_size, ace_header.unpacked_size), method_text(ace_header.method).c_str(),
               ~ace_header.file_crc, ace_printable_name(ace_header.entry_name).c_str(), note);
        ++files;
        size += ace_header.unpacked_size;
        packed += ace_header.packed_size;
    }
    // The ratio comes from the sums, not from the rows: 10 of 100 and 900 of 900 bytes give 910 of
    // 1000, so 91%, not the average of 55%.
    if (!o.quiet)
        printf("\n%s, %llu bytes, %llu packed, ratio %u%%\n", entries_text(files).c_str(),
               static_cast<unsigned long long>(size), static_cast<unsigned long long>(packed), ratio_of(packed, size));
    // The rows and totals read so far are already printed by now; the exit status tells that the
    // list is incomplete.
    if (walk_ended_early(next_header)) {
        fprintf(stderr, "trellis-ace: %s: damaged or truncated header at offset %lld\n",
                ace_printable_name(archive).c_str(), static_cast<long long>(next_header));
        return EXIT_FATAL;
    }
    return EXIT_ALL_OK;
}

int test_archive(const std::string& archive, const std::vector<std::string>& patterns, const ToolOptions& o) {
    return Walk(o, false, patterns).run(archive);
}

int extract_archive(const std::string& archive, const std::vector<std::string>& patterns, const ToolOptions& o) {
    return Walk(o, true, patterns).run(archive);
}
