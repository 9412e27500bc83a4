/*
 * Finds the archive inside its host stream, steps from header to header, and hands out the packed
 * bytes of the current entry. archive_open must succeed first; it leaves the stream just behind
 * the main header. Each read_next_header then skips what is left of the previous entry's data and
 * refills ace_header, and read_entry_data draws on the data that follows. The two share
 * ace_remaining_data, which must match the stream position for the next header to be found.
 */
#include "ace/reader.h"

#include <algorithm>
#include <cstring>

#include "ace/crc32.h"
#include "ace/engine.h"
#include "ace/stream.h"

AceHeader ace_header;
AceArchiveFacts ace_archive;
// Bytes of the current header's data not yet requested; the next header starts right behind them.
uint32_t ace_remaining_data = 0;

namespace {

constexpr int kSearchLimit = 65536;

// Fields are stored low byte first: 34 12 reads as 0x1234, whatever the host's byte order.
uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The kept header bytes start at ACE_HEADER_TYPE (what the size field counts): these
// give the place of a field, named by its offset from the header's first byte.
const unsigned char* at(const unsigned char* h, int offset) { return h + (offset - ACE_HEADER_PREFIX); }
// How many kept bytes lie from a field on, never negative. With 40 kept, the name at offset 35 has
// 40 - 31 = 9; with 20 kept it has none.
int kept_from(int kept, int offset) { return std::max(0, kept - (offset - ACE_HEADER_PREFIX)); }

// `h` is zero beyond what was read, so a short header parses as zeros instead of stale bytes.
void parse_main(const unsigned char* h, int kept) {
    ace_header.extract_version = *at(h, ACE_MAIN_EXTRACT_VERSION);
    ace_header.creator_version = *at(h, ACE_MAIN_CREATOR_VERSION);
    ace_header.host_os = *at(h, ACE_MAIN_HOST_OS);
    ace_header.volume_number = *at(h, ACE_MAIN_VOLUME_NUMBER);
    ace_header.creation_time = get32(at(h, ACE_MAIN_CREATION_TIME));
    ace_header.av_length = *at(h, ACE_MAIN_AV_LENGTH);
    // The declared length is capped by the bytes that were kept, so the copy stays inside the
    // header.
    int n = std::min<int>(ace_header.av_length, kept_from(kept, ACE_MAIN_AV_TEXT));
    std::memcpy(ace_header.av_text, at(h, ACE_MAIN_AV_TEXT), static_cast<size_t>(n));
    ace_header.av_text[n] = 0;
}

void parse_file(const unsigned char* h, int kept) {
    ace_header.packed_size = get32(at(h, ACE_FILE_PACKED_SIZE));
    ace_header.unpacked_size = get32(at(h, ACE_FILE_UNPACKED_SIZE));
    ace_header.file_time = get32(at(h, ACE_FILE_TIME));
    ace_header.attributes = get32(at(h, ACE_FILE_ATTRIBUTES));
    ace_header.file_crc = get32(at(h, ACE_FILE_CRC));
    ace_header.method = *at(h, ACE_FILE_METHOD);
    ace_header.quality = *at(h, ACE_FILE_QUALITY);
    ace_header.method_parameter = get16(at(h, ACE_FILE_PARAMETER));
    ace_header.name_length = get16(at(h, ACE_FILE_NAME_LENGTH));
    int n = std::min<int>(ace_header.name_length, kept_from(kept, ACE_FILE_NAME));
    std::memcpy(ace_header.entry_name, at(h, ACE_FILE_NAME), static_cast<size_t>(n));
    ace_header.entry_name[n] = 0;
    // False when the header ended or was cut before the whole name: a declared length of 20 with 9
    // bytes kept yields a 9-character name marked incomplete.
    ace_header.name_complete = n == ace_header.name_length;
}

}  // namespace

void ace_reader_reset() {
    ace_remaining_data = 0;
    std::memset(&ace_header, 0, sizeof ace_header);
}

// Returns false alike for the end of the stream, a header cut short and a CRC mismatch, so a
// caller's loop simply ends. The fields particular to a main or file header are filled only after
// the CRC has matched.
bool read_next_header() {
    unsigned char* h = ace_buffers.header;
    unsigned char* overflow = ace_buffers.search;
    if (!h || !overflow) return false;
    // Skips data the caller left unread, such as that of an entry it did not want.
    ace_stream_seek(ace_remaining_data, ACE_SEEK_CUR);
    ace_remaining_data = 0;

    unsigned char head[ACE_HEADER_PREFIX];
    if (ace_stream_read(head, ACE_HEADER_PREFIX) < ACE_HEADER_PREFIX) return false;
    uint16_t stored_crc = get16(head + ACE_HEADER_CRC);
    uint16_t size = get16(head + ACE_HEADER_SIZE);

    int kept = std::min<int>(size, ACE_HEADER_KEEP);
    std::memset(h, 0, ACE_HEADER_KEEP);
    if (ace_stream_read(h, static_cast<size_t>(kept)) < static_cast<size_t>(kept)) return false;
    uint32_t reg = crc32_update(0xFFFFFFFFu, h, static_cast<size_t>(kept));
    int rest = size - kept;
    // The part beyond the kept bytes is read only because the CRC covers it; its contents are not
    // parsed.
    while (rest > 0) {
        int n = std::min(rest, ACE_SEARCH_BUFFER);
        if (ace_stream_read(overflow, static_cast<size_t>(n)) < static_cast<size_t>(n)) return false;
        reg = crc32_update(reg, overflow, static_cast<size_t>(n));
        rest -= n;
    }

    std::memset(&ace_header, 0, sizeof ace_header);
    ace_header.header_crc = stored_crc;
    ace_header.header_size = size;
    ace_header.header_type = *at(h, ACE_HEADER_TYPE);
    ace_header.header_flags = get16(at(h, ACE_HEADER_FLAGS));
    // Without this flag no data follows, and the next header begins directly after this one.
    if (ace_header.header_flags & ACE_FLAG_DATA_SIZE) {
        ace_header.data_size = get32(at(h, ACE_HEADER_DATA_SIZE));
        ace_remaining_data = ace_header.data_size;
    }
    // The register is compared without a final inversion, and only its low 16 bits are stored. By
    // now ace_header and ace_remaining_data are already set, even when the check fails.
    if ((reg & 0xFFFF) != stored_crc) return false;

    if (ace_header.header_type == ACE_MAIN_HEADER)
        parse_main(h, kept);
    else if (ace_header.header_type == ACE_FILE_HEADER)
        parse_file(h, kept);
    return true;
}

// Scans for the signature and tries each match as a main header. On success the stream stays open
// for the caller to close; on failure it is closed here and the error reported.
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
            // The bound keeps the 7-byte comparison within the buffer.
            for (int i = 0; i <= ACE_SEARCH_BUFFER - ACE_SIGNATURE_LENGTH; ++i) {
                if (std::memcmp(buf + i, ACE_SIGNATURE, ACE_SIGNATURE_LENGTH) != 0) continue;
                // buf[0] stands for stream offset previous - fill, and the signature sits 7 bytes
                // into its header. In the first pass a match at i = 107 puts the header at 100.
                ace_stream_seek(previous + i - fill - ACE_MAIN_SIGNATURE, ACE_SEEK_SET);
                // A rejected candidate may have left a data size here, which read_next_header
                // would skip before reading.
                ace_remaining_data = 0;
                // Only a main header can open the archive; a stray match elsewhere is passed by.
                if (read_next_header() && ace_header.header_type == ACE_MAIN_HEADER) {
                    // Copied out because ace_header is overwritten by each later header, while the
                    // solid flag matters for the whole walk.
                    ace_archive.solid = ace_header.header_flags & ACE_FLAG_SOLID;
                    ace_archive.multi_volume = ace_header.header_flags & ACE_FLAG_MULTI_VOLUME;
                    ace_archive.volume_number = ace_header.volume_number;
                    ace_archive.creation_time = ace_header.creation_time;
                    return true;
                }
            }
            if (count == previous) break;  // nothing more arrives: the host file ended early
            // Trying a candidate moved the stream, so return to where the scan stopped reading.
            ace_stream_seek(count, ACE_SEEK_SET);
            // Keeping the upper half lets a signature split between two reads be found: its first
            // 3 bytes at the buffer's end move to just before the middle, where the next read
            // continues.
            std::memmove(buf, buf + ACE_SEARCH_BUFFER / 2, ACE_SEARCH_BUFFER / 2);
            fill = ACE_SEARCH_BUFFER / 2;
        }
    }
    ace_report("Invalid embedded archive file.");
    ace_remaining_data = 0;
    ace_stream_close();
    return false;
}

// Never reads past the entry's data: with 100 bytes left, a request for 4096 gets at most 100 and
// the next call returns 0. It also returns 0 once extract_error is set, which stops the decoder's
// input.
size_t read_entry_data(void* buffer, size_t count) {
    if (extract_error || count == 0 || ace_remaining_data == 0) return 0;
    size_t n = std::min<size_t>(count, ace_remaining_data);
    ace_remaining_data -= static_cast<uint32_t>(n);
    bool failed = false;
    size_t got = ace_stream_read(buffer, n, &failed);
    // A short read alone is passed on through the count; only a reported failure sets the error.
    if (failed) {
        ace_report("\nRead error\n");
        extract_error = ACE_ERROR_READ;
    }
    return got;
}
