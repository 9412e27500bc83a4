// The decoder over arbitrary packed data: the first bytes choose the entry's facts,
// the rest is its data block, decoded twice as two entries of one archive.
#include <string>
#include <vector>

#include "ace/crc32.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Appends one header in the layout the reader expects: the low 16 bits of the CRC over body, the
// length of body, then body itself. Both prefixes go low byte first and stay outside the CRC, so
// the 27-byte main header becomes 31 bytes: two CRC bytes, 1B 00, then the body.
void seal(std::vector<uint8_t>& out, const std::vector<uint8_t>& body) {
    put16(out, crc32_update(0xFFFFFFFFu, body.data(), body.size()) & 0xFFFF);
    put16(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // The low four bits of data[2] complete a 20-bit size, while bits 4 and 5 choose solid and
    // stored: 34 12 25 gives 0x51234 bytes, not solid, method 0.
    const uint32_t unpacked = (data[0] | (data[1] << 8) | ((data[2] & 0x0F) << 16));  // up to 1 MiB
    const bool solid = data[2] & 0x10;
    const uint8_t method = (data[2] & 0x20) ? 0 : 1;
    const uint16_t parameter = data[3] & 0x0F;
    data += 4;
    size -= 4;

    std::vector<uint8_t> a, body;
    body = {0};
    put16(body, solid ? 0x8000 : 0);
    for (char c : std::string("**ACE**")) body.push_back(static_cast<uint8_t>(c));
    body.insert(body.end(), {20, 20, 1, 0});
    put32(body, 0);
    put16(body, 0);
    put16(body, 0);
    put32(body, 0);
    body.push_back(0);
    seal(a, body);
    for (int entry = 0; entry < 2; ++entry) {
        body = {1};
        put16(body, 1);
        put32(body, static_cast<uint32_t>(size));
        put32(body, unpacked);
        put32(body, 0);
        put32(body, 0x20);
        put32(body, 0);
        body.push_back(method);
        body.push_back(0);
        put16(body, parameter);
        put16(body, 0);
        put16(body, 1);
        body.push_back('e');
        seal(a, body);
        a.insert(a.end(), data, data + size);
    }

    FuzzArchive archive(a.data(), a.size());
    if (!archive.ok() || !ace_engine_start() || !archive_open()) return 0;
    while (read_next_header()) {
        start_entry();
        size_t total = 0, n;
        while (!extract_error && (n = decode_block(ace_buffers.output, ACE_OUTPUT_BLOCK)) > 0) {
            if (n > ACE_OUTPUT_BLOCK) __builtin_trap();
            total += n;
        }
        // One block of overshoot is tolerated; more means that decoding did not stop at the size
        // the header declares.
        if (total > unpacked + ACE_OUTPUT_BLOCK) __builtin_trap();
        // Cleared so that an error in the first entry does not keep the inner loop from decoding
        // the second.
        extract_error = 0;
    }
    return 0;
}
