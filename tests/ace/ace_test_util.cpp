/*
 * Builds ACE archives byte by byte in memory and runs the decoder over them. Header builders
 * collect a body in little-endian order and pass it to sealed_header; the entry builders then
 * append the data, so a test makes an archive by joining main_header with entries. decode_all puts
 * the bytes into a temporary file and walks it through the engine's global state (ace_header,
 * ace_buffers, extract_error), so two walks must not overlap. write_block_head produces the start
 * of a compressed block for tests that write their own bit stream.
 */
#include "tests/ace/ace_test_util.h"

#include <algorithm>

#include "ace/ace.h"
#include "ace/huffman.h"

namespace ace_test {

Bytes to_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Low byte first, and bits above 16 are dropped: 0x1234 is stored as 34 12.
void put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Starts from all ones and uses what crc32_update returns without inverting it. The starting value
// is also the default crc in FileFields.
uint32_t crc_register(const Bytes& data) { return crc32_update(0xFFFFFFFFu, data.data(), data.size()); }

// The CRC keeps only its low 16 bits and covers the body alone; the size likewise leaves out the
// four bytes in front. A 27-byte body gives a 31-byte header.
Bytes sealed_header(const Bytes& body) {
    Bytes h;
    put16(h, crc_register(body) & 0xFFFF);
    put16(h, static_cast<uint32_t>(body.size()));
    h.insert(h.end(), body.begin(), body.end());
    return h;
}

// The signature must land at offset 7 of the finished header: two bytes of CRC, two of size, one
// of type and two of flags come before it.
Bytes main_header(uint16_t flags, uint32_t creation, const Bytes& tail) {
    Bytes b;
    b.push_back(0);
    put16(b, flags);
    for (char c : std::string("**ACE**")) b.push_back(static_cast<unsigned char>(c));
    b.push_back(20);
    b.push_back(20);
    b.push_back(1);
    b.push_back(0);
    put32(b, creation);
    put16(b, 0);
    put16(b, 0);
    put32(b, 0);
    b.push_back(0);
    b.insert(b.end(), tail.begin(), tail.end());
    return sealed_header(b);
}

// The fixed fields take 31 bytes, so the default name "file.txt" gives a size field of 39. The
// name has a length in front and no terminator; the tail follows it and is covered by the header
// CRC.
Bytes file_header(const FileFields& f) {
    Bytes b;
    b.push_back(1);
    put16(b, f.flags);
    put32(b, f.packed);
    put32(b, f.unpacked);
    put32(b, f.time);
    put32(b, f.attributes);
    put32(b, f.crc);
    b.push_back(f.method);
    b.push_back(0);
    put16(b, f.parameter);
    put16(b, 0);
    put16(b, static_cast<uint32_t>(f.name.size()));
    b.insert(b.end(), f.name.begin(), f.name.end());
    b.insert(b.end(), f.tail.begin(), f.tail.end());
    return sealed_header(b);
}

Bytes stored_entry(const std::string& name, const Bytes& data) {
    FileFields f;
    f.name = name;
    f.packed = f.unpacked = static_cast<uint32_t>(data.size());
    f.crc = crc_register(data);
    Bytes out = file_header(f);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes packed_entry(const std::string& name, const Bytes& packed, const Bytes& plain, uint16_t parameter) {
    FileFields f;
    f.name = name;
    f.method = 1;
    f.parameter = parameter;
    f.packed = static_cast<uint32_t>(packed.size());
    f.unpacked = static_cast<uint32_t>(plain.size());
    // Taken over the plain bytes, because the decoder's output is what gets compared, while
    // f.packed counts the compressed ones.
    f.crc = crc_register(plain);
    Bytes out = file_header(f);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

// If tmpfile fails, f_ stays null and the other members cope with that. The flush makes the bytes
// visible to a reader that bypasses this stream's buffer.
TempFile::TempFile(const Bytes& bytes) : f_(tmpfile()) {
    if (f_ && !bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f_);
    if (f_) fflush(f_);
}
TempFile::~TempFile() {
    if (f_) fclose(f_);
}

namespace {
void collect_report(const char* text, void* data) {
    static_cast<std::vector<std::string>*>(data)->push_back(text);
}
}  // namespace

Decoded decode_all(const Bytes& file, int64_t start, int64_t length) {
    Decoded d;
    TempFile tf(file);
    ace_set_error_reporter(collect_report, &d.reports);
    // A negative length means up to the end: for a 100-byte file and start 20 it becomes 80.
    ace_select_archive(tf.get(), start, length < 0 ? static_cast<int64_t>(file.size()) - start : length);
    extract_error = 0;
    if (!ace_engine_start()) return d;
    d.opened = archive_open();
    if (d.opened) {
        while (read_next_header()) {
            if (ace_header.header_type != ACE_FILE_HEADER) continue;
            // A directory is skipped only when it has no data; an entry with the attribute and a
            // size is decoded like a file.
            if ((ace_header.attributes & ACE_ATTR_DIRECTORY) && ace_header.unpacked_size == 0) continue;
            DecodedEntry e;
            e.name = ace_header.entry_name;
            start_entry();
            size_t n;
            // The error is tested before each further block, so bytes returned together with an
            // error are still kept in e.data.
            while (!extract_error && (n = decode_block(ace_buffers.output, ACE_OUTPUT_BLOCK)) > 0)
                e.data.insert(e.data.end(), ace_buffers.output, ace_buffers.output + n);
            e.error = extract_error;
            e.crc_ok = !extract_error && ace_entry_crc() == ace_header.file_crc;
            d.entries.push_back(e);
            // The entry is already recorded here. A read error ends the walk; other errors are
            // cleared below so that the next entry starts fresh.
            if (extract_error == ACE_ERROR_READ) break;
            extract_error = 0;
        }
    }
    ace_engine_end();
    ace_stream_close();
    // The selection is dropped while tf is still alive, since its destructor closes the FILE the
    // engine was given.
    ace_select_archive(nullptr, 0, 0);
    ace_set_error_reporter(nullptr, nullptr);
    return d;
}

namespace {

// Transmits lengths with low 0, high 15: each value is its own difference symbol.
std::vector<uint16_t> write_lengths_plain(AceBitWriter& w, const std::vector<uint8_t>& lengths) {
    // Index of the last used symbol. If all lengths are zero it stays 0 and one length is still
    // sent.
    int last = 0;
    for (int i = 0; i < static_cast<int>(lengths.size()); ++i)
        if (lengths[i]) last = i;
    w.put(static_cast<uint32_t>(last), 9);
    w.put(0, 4);
    w.put(15, 4);
    uint8_t cl[16];
    // Sixteen codes of 4 bits fill the code space exactly (16/16), so every symbol can be written
    // with 4 bits.
    std::fill(cl, cl + 16, 4);
    for (int i = 0; i <= 15; ++i) w.put(cl[i], 3);
    uint16_t cl_code[16];
    ace_assign_codes(cl, 15, 7, cl_code);
    int prev = 0;
    for (int i = 0; i <= last; ++i) {
        // The difference is taken modulo 15 and made non-negative, as % keeps the sign in C++:
        // from 8 to 3 is -5, sent as 10, and (8 + 10) % 15 gives 3 again. Lengths must stay below
        // 15.
        int d = ((lengths[i] - prev) % 15 + 15) % 15;
        prev = lengths[i];
        w.put(cl_code[d], 4);
    }
    std::vector<uint16_t> codes(lengths.size(), 0);
    ace_assign_codes(lengths.data(), last, 11, codes.data());
    return codes;
}

}  // namespace

BlockCodes write_block_head(AceBitWriter& w, const std::vector<uint8_t>& main_len,
                            const std::vector<uint8_t>& len_len, uint32_t symbols) {
    BlockCodes c;
    c.main_len = main_len;
    c.len_len = len_len;
    // Short lists are padded with zero lengths, meaning unused symbols, so callers need to fill
    // only the part they use.
    c.main_len.resize(283, 0);
    c.len_len.resize(256, 0);
    // The order is part of the format: main code, length code, then the symbol count in 15 bits,
    // which limits a block to 32767 symbols.
    c.main_code = write_lengths_plain(w, c.main_len);
    c.len_code = write_lengths_plain(w, c.len_len);
    w.put(symbols, 15);
    return c;
}

}  // namespace ace_test
