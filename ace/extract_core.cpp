#include "ace/extract_core.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "ace/decoder.h"
#include "ace/engine.h"
#include "ace/stream.h"

bool newer_files_all = false;

namespace {

volatile std::sig_atomic_t interrupted = 0;

// A message box from signal context could deadlock the process; the walk reports instead.
extern "C" void on_interrupt(int) { interrupted = 1; }

// Holds the interrupt handler for the length of one walk.
class InterruptGuard {
public:
    InterruptGuard() {
        interrupted = 0;
        struct sigaction sa {};
        sa.sa_handler = on_interrupt;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &previous_);
    }
    ~InterruptGuard() { sigaction(SIGINT, &previous_, nullptr); }

private:
    struct sigaction previous_ {};
};

// True once an interruption was seen; it is reported once.
bool check_interrupt() {
    if (!interrupted) return false;
    interrupted = 0;
    if (extract_error != ACE_ERROR_CANCELLED) {
        extract_error = ACE_ERROR_CANCELLED;
        ace_report("\nUser break\n");
    }
    return true;
}

bool dos_to_calendar(uint32_t stamp, std::time_t& out) {
    unsigned date = stamp >> 16, time = stamp & 0xFFFF;
    std::tm t{};
    t.tm_year = static_cast<int>(80 + ((date >> 9) & 0x7F));
    t.tm_mon = static_cast<int>(((date >> 5) & 0x0F)) - 1;
    t.tm_mday = static_cast<int>(date & 0x1F);
    t.tm_hour = static_cast<int>((time >> 11) & 0x1F);
    t.tm_min = static_cast<int>((time >> 5) & 0x3F);
    t.tm_sec = static_cast<int>((time & 0x1F) * 2);
    t.tm_isdst = -1;
    out = std::mktime(&t);
    return out != static_cast<std::time_t>(-1);
}

bool is_directory_entry(const AceHeader& h) { return (h.attributes & ACE_ATTR_DIRECTORY) != 0; }

// Decides whether a wanted file entry gets an output, asking the newer-file question on the
// way. Null when the entry is skipped or the walk was cancelled.
void* open_output(const AceExtractCallbacks* cb, const char* path) {
    if (cb->inspect) {
        uint32_t stamp = 0;
        AceExisting existing = cb->inspect(cb->data, path, &stamp);
        if (existing != ACE_EXISTING_NONE) {
            if (!newer_files_all && ace_existing_is_newer(stamp, ace_header.file_time)) {
                AceAnswer answer = cb->ask_newer ? cb->ask_newer(cb->data, path) : ACE_ANSWER_YES;
                if (answer == ACE_ANSWER_NO) return nullptr;
                if (answer == ACE_ANSWER_CANCEL) {
                    extract_error = ACE_ERROR_CANCELLED;
                    return nullptr;
                }
                if (answer == ACE_ANSWER_ALL) newer_files_all = true;
            }
            if (cb->replace && !cb->replace(cb->data, path, existing)) return nullptr;
        }
    }
    return cb->open ? cb->open(cb->data, path, &ace_header) : nullptr;
}

// Decodes the current entry into `out`, or into nothing when it is null (a skipped entry of
// a solid archive, whose bytes later entries refer back to). True when the bytes are whole.
bool decode_entry(const AceExtractCallbacks* cb, void* out) {
    size_t n;
    while (!extract_error && (n = decode_block(ace_buffers.output, ACE_OUTPUT_BLOCK)) > 0) {
        if (check_interrupt()) break;
        if (out && !cb->write(cb->data, out, ace_buffers.output, n)) {
            ace_report("\nWrite error\n");
            extract_error = ACE_ERROR_WRITE;
        }
    }
    if (check_interrupt() || extract_error) return false;
    if (ace_entry_crc() != ace_header.file_crc) {
        if (cb->crc_error)
            cb->crc_error(cb->data);
        else
            ace_report("CRC error reading archive!");
        return false;
    }
    return true;
}

void entry_loop(const AceExtractCallbacks* cb, const char* only) {
    while (!extract_error && read_next_header()) {
        if (ace_header.header_type != ACE_FILE_HEADER) continue;
        if (check_interrupt()) break;
        if (cb->proceed && !cb->proceed(cb->data)) break;
        if (cb->entry_seen) cb->entry_seen(cb->data);

        char path[ACE_PATH_BUFFER] = "";
        bool wanted = cb->entry_path && cb->entry_path(cb->data, &ace_header, path) != 0;
        if (wanted && only && strcasecmp(path, only) != 0) wanted = false;
        bool directory = is_directory_entry(ace_header);
        // A directory entry carries no data (some archivers even give it a method we do
        // not decode); a file entry is prepared before anything is created for it.
        if (!directory && (wanted || ace_archive.solid)) {
            start_entry();
            if (extract_error) break;
        }
        if (wanted && cb->prepare && !cb->prepare(cb->data, path, &ace_header)) wanted = false;
        if (directory) {
            if (wanted && cb->make_directory) {
                uint32_t stamp = 0;
                AceExisting existing = cb->inspect ? cb->inspect(cb->data, path, &stamp) : ACE_EXISTING_NONE;
                cb->make_directory(cb->data, path, &ace_header, existing);
            }
            continue;
        }
        void* out = wanted ? open_output(cb, path) : nullptr;
        if (extract_error) break;
        if (!out && !ace_archive.solid) continue;
        bool whole = decode_entry(cb, out);
        if (out && cb->close) cb->close(cb->data, out, &ace_header, whole);
    }
}

}  // namespace

bool ace_existing_is_newer(uint32_t existing_dos_time, uint32_t entry_dos_time) {
    std::time_t existing, entry;
    if (!dos_to_calendar(existing_dos_time, existing) || !dos_to_calendar(entry_dos_time, entry)) return true;
    return existing > entry;
}

bool ace_dos_to_local(uint32_t dos_time, std::time_t* out) { return dos_to_calendar(dos_time, *out); }

void ace_extract_interrupt() { interrupted = 1; }

int ace_extract_run(const AceExtractCallbacks* cb, const char* only) {
    InterruptGuard guard;
    extract_error = ACE_ERROR_NONE;
    if (ace_engine_start()) {
        if (archive_open() && ace_archive.volume_number == 0) entry_loop(cb, only);
        ace_stream_close();
    }
    ace_engine_end();
    return extract_error;
}
