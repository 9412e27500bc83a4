#include "ace/reader.h"

#include <algorithm>
#include <cstring>

#include "ace/crc32.h"
#include "ace/engine.h"
#include "ace/stream.h"

AceHeader ace_header;
AceArchiveFacts ace_archive;
uint32_t ace_remaining_data = 0;

namespace {

constexpr char kSignature[] = "**ACE**";
constexpr int kSearchLimit = 65536;

uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// `h` holds the header bytes from offset 4 on (index 0 is header offset 4), zero
// beyond what was read, so a short header parses as zeros instead of stale bytes.
void parse_main(const unsigned char* h, int kept) {
    ace_header.extract_version = h[10];
    ace_header.creator_version = h[11];
    ace_header.host_os = h[12];
    ace_header.volume_number = h[13];
    ace_header.creation_time = get32(h + 14);
    ace_header.av_length = h[26];
    int avail = std::max(0, kept - 27);
    int n = std::min<int>(ace_header.av_length, avail);
    std::memcpy(ace_header.av_text, h + 27, static_cast<size_t>(n));
    ace_header.av_text[n] = 0;
}

void parse_file(const unsigned char* h, int kept) {
    ace_header.packed_size = get32(h + 3);
    ace_header.unpacked_size = get32(h + 7);
    ace_header.file_time = get32(h + 11);
    ace_header.attributes = get32(h + 15);
    ace_header.file_crc = get32(h + 19);
    ace_header.method = h[23];
    ace_header.quality = h[24];
    ace_header.method_parameter = get16(h + 25);
    ace_header.name_length = get16(h + 29);
    int avail = std::max(0, kept - 31);
    int n = std::min<int>(ace_header.name_length, avail);
    std::memcpy(ace_header.entry_name, h + 31, static_cast<size_t>(n));
    ace_header.entry_name[n] = 0;
    ace_header.name_complete = n == ace_header.name_length;
}

}  // namespace

void ace_reader_reset() {
    ace_remaining_data = 0;
    std::memset(&ace_header, 0, sizeof ace_header);
}

bool read_next_header() {
    unsigned char* h = ace_buffers.header;
    unsigned char* overflow = ace_buffers.search;
    if (!h || !overflow) return false;
    ace_stream_seek(ace_remaining_data, ACE_SEEK_CUR);
    ace_remaining_data = 0;

    unsigned char head[4];
    if (ace_stream_read(head, 4) < 4) return false;
    uint16_t stored_crc = get16(head);
    uint16_t size = get16(head + 2);

    int kept = std::min<int>(size, ACE_HEADER_KEEP);
    std::memset(h, 0, ACE_HEADER_KEEP);
    if (ace_stream_read(h, static_cast<size_t>(kept)) < static_cast<size_t>(kept)) return false;
    uint32_t reg = crc32_update(0xFFFFFFFFu, h, static_cast<size_t>(kept));
    int rest = size - kept;
    while (rest > 0) {
        int n = std::min(rest, ACE_SEARCH_BUFFER);
        if (ace_stream_read(overflow, static_cast<size_t>(n)) < static_cast<size_t>(n)) return false;
        reg = crc32_update(reg, overflow, static_cast<size_t>(n));
        rest -= n;
    }

    std::memset(&ace_header, 0, sizeof ace_header);
    ace_header.header_crc = stored_crc;
    ace_header.header_size = size;
    ace_header.header_type = h[0];
    ace_header.header_flags = get16(h + 1);
    if (ace_header.header_flags & ACE_FLAG_DATA_SIZE) {
        ace_header.data_size = get32(h + 3);
        ace_remaining_data = ace_header.data_size;
    }
    if ((reg & 0xFFFF) != stored_crc) return false;

    if (ace_header.header_type == ACE_MAIN_HEADER)
        parse_main(h, kept);
    else if (ace_header.header_type == ACE_FILE_HEADER)
        parse_file(h, kept);
    return true;
}

bool archive_open() {
    unsigned char* buf = ace_buffers.search;
    std::memset(&ace_archive, 0, sizeof ace_archive);
    ace_remaining_data = 0;
    if (buf) {
        ace_stream_open();
        std::memset(buf, 0, ACE_SEARCH_BUFFER);
        int64_t count = 0;
        int fill = 0;
        while (ace_stream_tell() < ace_stream_length() && count < kSearchLimit) {
            int64_t previous = count;
            count += static_cast<int64_t>(
                ace_stream_read(buf + fill, static_cast<size_t>(ACE_SEARCH_BUFFER - fill)));
            for (int i = 0; i <= ACE_SEARCH_BUFFER - 7; ++i) {
                if (std::memcmp(buf + i, kSignature, 7) != 0) continue;
                ace_stream_seek(previous + i - fill - 7, ACE_SEEK_SET);
                ace_remaining_data = 0;
                // Only a main header can open the archive; a stray match elsewhere is passed by.
                if (read_next_header() && ace_header.header_type == ACE_MAIN_HEADER) {
                    ace_archive.solid = ace_header.header_flags & ACE_FLAG_SOLID;
                    ace_archive.multi_volume = ace_header.header_flags & ACE_FLAG_MULTI_VOLUME;
                    ace_archive.volume_number = ace_header.volume_number;
                    ace_archive.creation_time = ace_header.creation_time;
                    return true;
                }
            }
            if (count == previous) break;  // nothing more arrives: the host file ended early
            ace_stream_seek(count, ACE_SEEK_SET);
            std::memmove(buf, buf + ACE_SEARCH_BUFFER / 2, ACE_SEARCH_BUFFER / 2);
            fill = ACE_SEARCH_BUFFER / 2;
        }
    }
    ace_report("Invalid embedded archive file.");
    ace_remaining_data = 0;
    ace_stream_close();
    return false;
}

size_t read_entry_data(void* buffer, size_t count) {
    if (extract_error || count == 0 || ace_remaining_data == 0) return 0;
    size_t n = std::min<size_t>(count, ace_remaining_data);
    ace_remaining_data -= static_cast<uint32_t>(n);
    bool failed = false;
    size_t got = ace_stream_read(buffer, n, &failed);
    if (failed) {
        ace_report("\nRead error\n");
        extract_error = ACE_ERROR_READ;
    }
    return got;
}
