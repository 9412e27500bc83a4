// l, t and x: one walk over the archive's headers, decoding where asked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ace/ace.h"
#include "tool.h"

namespace {

std::string g_entry;  // named in error texts

void print_report(const char* text, void*) {
    // The engine's texts come framed in line feeds; one line each reads better here.
    std::string t = text;
    size_t first = t.find_first_not_of("\r\n");
    size_t last = t.find_last_not_of("\r\n");
    t = first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
    if (g_entry.empty())
        fprintf(stderr, "trellis-ace: %s\n", t.c_str());
    else
        fprintf(stderr, "trellis-ace: %s: %s\n", g_entry.c_str(), t.c_str());
}

// Owns the archive file and the engine for one command.
class Session {
public:
    bool open(const std::string& path) {
        ace_set_error_reporter(print_report, nullptr);
        f_ = fopen(path.c_str(), "rb");
        if (!f_) {
            fprintf(stderr, "trellis-ace: cannot open %s: %s\n", path.c_str(), strerror(errno));
            return false;
        }
        fseeko(f_, 0, SEEK_END);
        ace_select_archive(f_, 0, ftello(f_));
        if (!ace_engine_start()) {
            fprintf(stderr, "trellis-ace: out of memory\n");
            return false;
        }
        if (!archive_open()) return false;
        if (ace_archive.volume_number != 0) {
            fprintf(stderr, "trellis-ace: %s is a continuation volume; multi-volume archives are not supported\n",
                    path.c_str());
            return false;
        }
        return true;
    }
    ~Session() {
        ace_engine_end();
        ace_stream_close();
        ace_select_archive(nullptr, 0, 0);
        if (f_) fclose(f_);
    }

private:
    FILE* f_ = nullptr;
};

// A directory entry carries no data; one that claims data is decoded like a file,
// so whatever is wrong with it gets reported.
bool is_directory_entry() {
    return (ace_header.attributes & ACE_ATTR_DIRECTORY) && ace_header.unpacked_size == 0 &&
           !(ace_header.header_flags & ACE_FLAG_ENCRYPTED);
}

bool data_fits() { return ace_stream_tell() + int64_t{ace_header.packed_size} <= ace_stream_length(); }

// A walk that stopped early leaves a header's worth of bytes or more unread (a few
// bytes of padding behind the last entry are tolerated), or ran past the end.
bool ended_early(int64_t next_header) {
    return next_header + 4 <= ace_stream_length() || next_header > ace_stream_length();
}

time_t dos_to_unix(uint32_t dos) {
    struct tm tm {};
    tm.tm_year = static_cast<int>((dos >> 25) & 0x7F) + 80;
    tm.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
    tm.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
    tm.tm_min = static_cast<int>((dos >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>(dos & 0x1F) * 2;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

void set_times(const std::string& path, uint32_t dos) {
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = dos_to_unix(dos);
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

enum class Outcome { ok, failed, fatal };

// Decodes the current entry into fd (or nowhere when fd < 0) and checks its CRC.
Outcome decode_current(int fd, Progress& progress, uint64_t total) {
    start_entry();
    if (extract_error) {
        Outcome o = extract_error == ACE_ERROR_READ ? Outcome::fatal : Outcome::failed;
        extract_error = 0;
        return o;
    }
    unsigned char* out = ace_buffers.output;
    size_t n;
    while ((n = decode_block(out, ACE_OUTPUT_BLOCK)) > 0) {
        if (fd >= 0) {
            size_t off = 0;
            while (off < n) {
                ssize_t w = write(fd, out + off, n - off);
                if (w <= 0) {
                    ace_report("\nWrite error\n");
                    extract_error = ACE_ERROR_WRITE;
                    break;
                }
                off += static_cast<size_t>(w);
            }
        }
        if (extract_error) break;
        // How far through the archive's bytes the walk is tells the share done.
        progress.update(static_cast<uint64_t>(ace_stream_tell()), total, g_entry);
    }
    if (extract_error) {
        Outcome o = extract_error == ACE_ERROR_READ || extract_error == ACE_ERROR_WRITE ? Outcome::fatal
                                                                                       : Outcome::failed;
        extract_error = 0;
        return o;
    }
    if (ace_entry_crc() != ace_header.file_crc) {
        ace_report("CRC error reading archive!");
        return Outcome::failed;
    }
    return Outcome::ok;
}

std::string attr_text(uint32_t a) {
    std::string s = ".....";
    if (a & 0x10) s[0] = 'D';
    if (a & 0x01) s[1] = 'R';
    if (a & 0x02) s[2] = 'H';
    if (a & 0x04) s[3] = 'S';
    if (a & 0x20) s[4] = 'A';
    return s;
}

std::string method_text(int m) {
    if (m == 0) return "store";
    if (m == 1) return "lz77";
    char text[8];
    snprintf(text, sizeof text, "m%d", m);
    return text;
}

// Makes dest/parts[0]/.../parts[count-1] as real directories, refusing to pass through
// anything else (a symbolic link could lead outside the destination).
bool make_dirs(const std::string& dest, const std::vector<std::string>& parts, size_t count, std::string& path) {
    path = dest;
    for (size_t i = 0; i < count; ++i) {
        path += "/" + parts[i];
        struct stat st;
        if (lstat(path.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
            continue;
        }
        if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace

int list_archive(const std::string& archive, const ToolOptions& o) {
    Session s;
    if (!s.open(archive)) return EXIT_ENTRY_FAILED;
    if (!o.quiet)
        printf("Archive %s%s\n\n%-19s %-5s %10s %10s %5s %-5s %-8s %s\n", archive.c_str(),
               ace_archive.solid ? " (solid)" : "", "Date       Time", "Attr", "Size", "Packed", "Ratio",
               "Meth", "CRC32", "Name");
    uint64_t files = 0, size = 0, packed = 0;
    int64_t next_header = 0;
    while ((next_header = ace_stream_tell() + ace_remaining_data, read_next_header())) {
        if (ace_header.header_type != ACE_FILE_HEADER) continue;
        uint32_t t = ace_header.file_time;
        char when[32];
        snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u", ((t >> 25) & 0x7F) + 1980, (t >> 21) & 0x0F,
                 (t >> 16) & 0x1F, (t >> 11) & 0x1F, (t >> 5) & 0x3F, (t & 0x1F) * 2);
        unsigned ratio = ace_header.unpacked_size
                             ? static_cast<unsigned>(uint64_t{ace_header.packed_size} * 100 / ace_header.unpacked_size)
                             : 0;
        printf("%-19s %-5s %10u %10u %4u%% %-5s %08X %s%s\n", when, attr_text(ace_header.attributes).c_str(),
               ace_header.unpacked_size, ace_header.packed_size, ratio, method_text(ace_header.method).c_str(),
               ~ace_header.file_crc, ace_header.entry_name,
               (ace_header.header_flags & ACE_FLAG_ENCRYPTED) ? " (encrypted)" : "");
        ++files;
        size += ace_header.unpacked_size;
        packed += ace_header.packed_size;
    }
    if (!o.quiet)
        printf("\n%llu entries, %llu bytes, %llu packed\n", static_cast<unsigned long long>(files),
               static_cast<unsigned long long>(size), static_cast<unsigned long long>(packed));
    if (ended_early(next_header)) {
        fprintf(stderr, "trellis-ace: %s: damaged or truncated header at offset %lld\n", archive.c_str(),
                static_cast<long long>(next_header));
        return EXIT_ENTRY_FAILED;
    }
    return EXIT_ALL_OK;
}

namespace {

// Walks every file entry; `extract` writes them below o.dest, otherwise they are only tested.
int walk(const std::string& archive, const ToolOptions& o, bool extract) {
    Session s;
    if (!s.open(archive)) return EXIT_ENTRY_FAILED;
    std::error_code ec;
    if (extract && !std::filesystem::is_directory(o.dest) && !std::filesystem::create_directories(o.dest, ec)) {
        fprintf(stderr, "trellis-ace: cannot create %s: %s\n", o.dest.c_str(), ec.message().c_str());
        return EXIT_ENTRY_FAILED;
    }
    const uint64_t total = static_cast<uint64_t>(ace_stream_length());
    Progress progress(!o.quiet);
    int failed = 0, ok = 0;
    std::vector<std::pair<std::string, uint32_t>> dir_times;
    int64_t next_header = 0;
    while ((next_header = ace_stream_tell() + ace_remaining_data, read_next_header())) {
        if (ace_header.header_type != ACE_FILE_HEADER) continue;
        g_entry = ace_header.entry_name[0] ? ace_header.entry_name : "(entry without a name)";
        const bool dir = is_directory_entry();
        if (!dir && !data_fits()) {
            progress.clear();
            fprintf(stderr, "trellis-ace: %s: entry data runs past the end of the archive\n", g_entry.c_str());
            ++failed;
            break;
        }
        std::vector<std::string> parts;
        bool refused = false;
        if (extract && (!ace_header.name_complete || !safe_entry_components(ace_header.entry_name, parts))) {
            progress.clear();
            fprintf(stderr, "trellis-ace: %s: refused: the name leaves the destination folder\n", g_entry.c_str());
            refused = true;
            ++failed;
        }
        if (dir) {
            if (extract && !refused) {
                std::string path;
                if (make_dirs(o.dest, parts, parts.size(), path)) {
                    dir_times.emplace_back(path, ace_header.file_time);
                    ++ok;
                } else {
                    fprintf(stderr, "trellis-ace: %s: could not create directory\n", g_entry.c_str());
                    ++failed;
                }
            } else if (!refused) {
                ++ok;
            }
            continue;
        }
        // A refused entry of a solid archive is still decoded: later entries refer into it.
        if (refused && !ace_archive.solid) continue;
        int fd = -1;
        std::string path;
        if (extract && !refused) {
            if (ace_header.header_flags & ACE_FLAG_ENCRYPTED) {
                start_entry();  // reports the encrypted entry; nothing gets created
                extract_error = 0;
                ++failed;
                continue;
            }
            if (!make_dirs(o.dest, parts, parts.size() - 1, path)) {
                progress.clear();
                fprintf(stderr, "trellis-ace: %s: could not create its directory\n", g_entry.c_str());
                ++failed;
                if (!ace_archive.solid) continue;
            } else {
                path += "/" + parts.back();
                fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
                if (fd < 0) {
                    progress.clear();
                    fprintf(stderr, "trellis-ace: %s: cannot create %s: %s\n", g_entry.c_str(), path.c_str(),
                            strerror(errno));
                    ++failed;
                    if (!ace_archive.solid) continue;
                }
            }
        }
        const bool wanted = !extract || fd >= 0;
        Outcome r = decode_current(fd, progress, total);
        if (fd >= 0) {
            if (close(fd) != 0 && r == Outcome::ok) r = Outcome::failed;
            if (r == Outcome::ok)
                set_times(path, ace_header.file_time);
            else
                unlink(path.c_str());  // a damaged file is not left behind looking whole
        }
        if (!wanted) {
            if (r == Outcome::fatal) break;
            continue;
        }
        if (r == Outcome::ok) {
            ++ok;
            if (!o.quiet && !extract) {
                progress.clear();
                printf("OK      %s\n", g_entry.c_str());
            }
        } else {
            ++failed;
        }
        if (r == Outcome::fatal) break;
    }
    g_entry.clear();
    progress.clear();
    if (ended_early(next_header) && failed == 0) {
        fprintf(stderr, "trellis-ace: %s: damaged or truncated header at offset %lld; later entries are lost\n",
                archive.c_str(), static_cast<long long>(next_header));
        ++failed;
    }
    // Directory times last: creating their files changed them.
    for (auto it = dir_times.rbegin(); it != dir_times.rend(); ++it) set_times(it->first, it->second);
    if (!o.quiet) printf("%d entr%s %s, %d failed\n", ok, ok == 1 ? "y" : "ies", extract ? "extracted" : "tested", failed);
    return failed ? EXIT_ENTRY_FAILED : EXIT_ALL_OK;
}

}  // namespace

int test_archive(const std::string& archive, const ToolOptions& o) { return walk(archive, o, false); }
int extract_archive(const std::string& archive, const ToolOptions& o) { return walk(archive, o, true); }
