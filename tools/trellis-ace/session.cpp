/*
 * Opens an archive in the engine, decodes its current entry and turns engine errors into messages
 * and outcomes. The engine keeps its state in globals such as ace_header and extract_error, so
 * only one Session can be in use at a time. open must succeed before the entry functions are
 * called, and set_current_entry comes before decoding so that messages and progress carry the
 * right name.
 */
#include "tools/trellis-ace/session.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "ace/ace.h"
#include "ace/entry_name.h"

namespace {

// Empty while no entry is being handled; messages then carry no entry name.
std::string g_entry;
bool g_silent = false;

void print_report(const char* text, void*) {
    if (g_silent) return;
    // The engine's texts come framed in line feeds; one line each reads better here.
    std::string t = text;
    // "\nCRC error\n" gives first 1 and last 9, so nine characters are kept. A text of line feeds
    // alone becomes an empty string.
    size_t first = t.find_first_not_of("\r\n");
    size_t last = t.find_last_not_of("\r\n");
    t = first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
    if (g_entry.empty())
        fprintf(stderr, "trellis-ace: %s\n", t.c_str());
    else
        fprintf(stderr, "trellis-ace: %s: %s\n", ace_printable_name(g_entry).c_str(), t.c_str());
}

}  // namespace

void set_current_entry(const std::string& name) { g_entry = name; }

// Each failure prints its reason, raises a code and returns at once; what was acquired so far is
// left to the destructor.
bool Session::open(const std::string& path, Status& status) {
    ace_set_error_reporter(print_report, nullptr);
    const std::string shown = ace_printable_name(path);
    if (stat(path.c_str(), &st_) != 0) {
        fprintf(stderr, "trellis-ace: cannot open %s: %s\n", shown.c_str(), strerror(errno));
        status.raise(EXIT_OPEN);
        return false;
    }
    if (S_ISDIR(st_.st_mode)) {
        fprintf(stderr, "trellis-ace: %s is a directory, not an archive\n", shown.c_str());
        status.raise(EXIT_OPEN);
        return false;
    }
    f_ = fopen(path.c_str(), "rb");
    if (!f_) {
        fprintf(stderr, "trellis-ace: cannot open %s: %s\n", shown.c_str(), strerror(errno));
        status.raise(EXIT_OPEN);
        return false;
    }
    if (st_.st_size == 0) {
        fprintf(stderr, "trellis-ace: %s is empty, not an archive\n", shown.c_str());
        status.raise(EXIT_FATAL);
        return false;
    }
    fseeko(f_, 0, SEEK_END);
    ace_select_archive(f_, 0, ftello(f_));
    if (!ace_engine_start()) {
        fprintf(stderr, "trellis-ace: out of memory\n");
        status.raise(EXIT_MEMORY);
        return false;
    }
    // The engine's own wording is the installer's; here the file and the reason are named.
    g_silent = true;
    const bool opened = archive_open();
    // Switched back before the result is looked at, or every later engine error would go
    // unprinted.
    g_silent = false;
    if (!opened) {
        fprintf(stderr, "trellis-ace: %s is not an ACE archive (no archive header in its first 64 KiB)\n",
                shown.c_str());
        status.raise(EXIT_FATAL);
        return false;
    }
    // Volumes count from 0 in the header and from 1 in the message: a stored 1 is shown as volume
    // 2.
    if (ace_archive.volume_number != 0) {
        fprintf(stderr, "trellis-ace: %s is volume %u of a multi-volume archive; multi-volume archives are not supported\n",
                shown.c_str(), ace_archive.volume_number + 1u);
        status.raise(EXIT_FATAL);
        return false;
    }
    return true;
}

// Also runs after a failed open, when f_ may be null. The engine lets go of the stream before
// fclose, so it is not left with a closed FILE.
Session::~Session() {
    g_entry.clear();
    ace_engine_end();
    ace_stream_close();
    ace_select_archive(nullptr, 0, 0);
    if (f_) fclose(f_);
}

bool is_directory_entry() {
    return (ace_header.attributes & ACE_ATTR_DIRECTORY) && ace_header.unpacked_size == 0 &&
           !(ace_header.header_flags & ACE_FLAG_ENCRYPTED);
}

// Expects the stream to stand at the start of the entry's data. The size is widened so the sum
// cannot wrap at 32 bits; data ending exactly at the archive's end fits.
bool entry_data_fits() { return ace_stream_tell() + int64_t{ace_header.packed_size} <= ace_stream_length(); }

// In an archive of 1000 bytes, a next header at 997 to 1000 is a normal end. At 996 four bytes are
// unread, and at 1001 the last entry ran past the end; both count as early.
bool walk_ended_early(int64_t next_header) {
    // A few bytes of padding behind the last entry are tolerated.
    return next_header + 4 <= ace_stream_length() || next_header > ace_stream_length();
}

// Each return after an engine error resets extract_error, so one bad entry does not make the next
// look failed. A read error is fatal to the run, other errors only to this entry.
Outcome decode_current(int fd, Progress* progress, uint64_t total, std::string* write_error) {
    start_entry();
    if (extract_error) {
        Outcome o = extract_error == ACE_ERROR_READ ? Outcome::fatal : Outcome::failed;
        extract_error = 0;
        return o;
    }
    unsigned char* out = ace_buffers.output;
    size_t n;
    // decode_block returns 0 at the end of the data and also on an error, so extract_error has to
    // be tested after the loop.
    while ((n = decode_block(out, ACE_OUTPUT_BLOCK)) > 0) {
        if (fd >= 0) {
            size_t off = 0;
            // write may take only part of the block, so the rest is offered again from `off`.
            while (off < n) {
                ssize_t w = write(fd, out + off, n - off);
                if (w <= 0) {
                    // A write that returns 0 sets no errno, so a full disk is reported.
                    if (write_error) *write_error = strerror(w < 0 ? errno : ENOSPC);
                    extract_error = 0;
                    return Outcome::write_failed;
                }
                off += static_cast<size_t>(w);
            }
        }
        // How far through the archive's bytes the walk is tells the share done.
        if (progress) progress->update(static_cast<uint64_t>(ace_stream_tell()), total, g_entry);
    }
    if (extract_error) {
        Outcome o = extract_error == ACE_ERROR_READ ? Outcome::fatal : Outcome::failed;
        extract_error = 0;
        return o;
    }
    // The bytes are already in fd by now, so the caller must drop the file on any outcome but ok.
    if (ace_entry_crc() != ace_header.file_crc) {
        ace_report("CRC error reading archive!");
        return Outcome::failed;
    }
    return Outcome::ok;
}

// The DOS year counts from 1980 and tm_year from 1900: 44 becomes 124, which is 2024. Months drop
// from 1-based to 0-based, and seconds are stored in twos, so 29 means 58. mktime reads the fields
// as local time, works out daylight saving itself because of the -1, and normalizes values out of
// range, such as month 0.
int64_t unix_time_of_dos(uint32_t dos) {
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
