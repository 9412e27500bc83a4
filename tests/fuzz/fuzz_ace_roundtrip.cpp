// Whatever the writer packs, the reader gets back: entries cut from the input,
// written solid or not, stored or packed, must decode to the same bytes.
#include <cstring>
#include <string>
#include <vector>

#include "ace/writer.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    AceWriterOptions o;
    // Bit 0 of the first byte picks stored over packed, bit 1 solid, bits 2 and 3 one to four
    // entries: 0x0E gives four packed entries in a solid archive.
    o.method = (data[0] & 1) ? 0 : 1;
    o.solid = data[0] & 2;
    o.creation_time = 0x21;
    const int pieces = 1 + ((data[0] >> 2) & 3);
    ++data;
    --size;
    std::vector<AceWriterEntry> entries;
    for (int i = 0; i < pieces; ++i) {
        AceWriterEntry e;
        e.name = "f" + std::to_string(i);
        // Neighbouring pieces share their bound, so no byte is lost or doubled: 10 bytes in 4
        // pieces are cut at 0, 2, 5, 7 and 10. With fewer bytes than pieces some entries are
        // empty.
        size_t from = size * i / pieces, to = size * (i + 1) / pieces;
        e.bytes.assign(data + from, data + to);
        entries.push_back(std::move(e));
    }
    std::vector<unsigned char> archive;
    if (ace_write_archive_memory(archive, entries, o) != ACE_WRITE_OK) __builtin_trap();

    // These bytes come from the writer, not from the fuzzer, so failing to open them is a finding
    // and traps.
    FuzzArchive in(archive.data(), archive.size());
    if (!in.ok() || !ace_engine_start() || !archive_open()) __builtin_trap();
    size_t index = 0;
    while (read_next_header()) {
        if (index >= entries.size()) __builtin_trap();
        start_entry();
        std::vector<unsigned char> got;
        size_t n;
        while ((n = decode_block(ace_buffers.output, ACE_OUTPUT_BLOCK)) > 0)
            got.insert(got.end(), ace_buffers.output, ace_buffers.output + n);
        if (extract_error || got != entries[index].bytes || ace_entry_crc() != ace_header.file_crc) __builtin_trap();
        ++index;
    }
    if (index != entries.size()) __builtin_trap();
    return 0;
}
