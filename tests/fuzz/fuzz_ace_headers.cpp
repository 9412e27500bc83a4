// The header walk over arbitrary bytes: signature search, header CRCs, data skipping.
#include <cstring>

#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzArchive archive(data, size);
    if (!archive.ok() || !ace_engine_start()) return 0;
    if (!archive_open()) return 0;
    unsigned char buf[700];
    int headers = 0;
    while (read_next_header() && ++headers < 100000) {
        // Consume part of some data blocks so the next header is found by skipping the rest.
        if (ace_header.header_type == ACE_FILE_HEADER && (headers & 1)) read_entry_data(buf, sizeof buf);
        if (strlen(ace_header.entry_name) > sizeof ace_header.entry_name - 1) __builtin_trap();
    }
    return 0;
}
