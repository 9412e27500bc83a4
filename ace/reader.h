// Walking the headers of an ACE archive and handing out each entry's data block.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ace/format.h"

// The header read last. Fields a header is too short to hold read as 0.
struct AceHeader {
    uint16_t header_crc;
    uint16_t header_size;
    uint8_t header_type;
    uint16_t header_flags;
    uint32_t data_size;
    // main header
    uint8_t extract_version;
    uint8_t creator_version;
    uint8_t host_os;
    uint8_t volume_number;
    uint32_t creation_time;
    uint8_t av_length;
    char av_text[256];        // NUL-terminated, as far as the kept bytes reach
    // file header
    uint32_t packed_size;
    uint32_t unpacked_size;
    uint32_t file_time;
    uint32_t attributes;
    uint32_t file_crc;
    uint8_t method;
    uint8_t quality;
    uint16_t method_parameter;
    uint16_t name_length;     // as stored
    char entry_name[2048];    // NUL-terminated; shorter than name_length when cut off
    bool name_complete;       // false when the name runs past the kept header bytes
};
extern AceHeader ace_header;

// Facts of the archive taken from its main header by archive_open.
struct AceArchiveFacts {
    bool solid;
    bool multi_volume;
    uint8_t volume_number;
    uint32_t creation_time;
};
extern AceArchiveFacts ace_archive;

// Bytes of the current data block not yet consumed.
extern uint32_t ace_remaining_data;

// Finds the main header within the first 64 KiB of the selected archive. On failure
// reports "Invalid embedded archive file.", closes the stream and returns false.
bool archive_open();
// Reads the next header after skipping what is left of the previous data block.
// False at the end, on a short read or on a wrong header CRC (quietly).
bool read_next_header();
// Delivers at most count bytes of the current data block; 0 once it is used up.
size_t read_entry_data(void* buffer, size_t count);

// Resets the walk (remaining data, current header) without touching the selection.
void ace_reader_reset();
