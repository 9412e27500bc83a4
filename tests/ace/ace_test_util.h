// Helpers for the archive tests: hand-made headers and data blocks, and a walk
// that decodes every entry of an archive held in memory.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ace/bit_writer.h"

namespace ace_test {

using Bytes = std::vector<unsigned char>;

Bytes to_bytes(const std::string& s);
void put16(Bytes& b, uint32_t v);
void put32(Bytes& b, uint32_t v);

// A header from its bytes after offset 4 (type, flags, ...), with CRC and size in front.
Bytes sealed_header(const Bytes& body);
Bytes main_header(uint16_t flags = 0x8000, uint32_t creation = 0x12345678, const Bytes& tail = {});

struct FileFields {
    uint16_t flags = 0x0001;
    uint32_t packed = 0;
    uint32_t unpacked = 0;
    uint32_t time = 0x30A15C21;
    uint32_t attributes = 0x20;
    uint32_t crc = 0xFFFFFFFFu;
    uint8_t method = 0;
    uint16_t parameter = 10;
    std::string name = "file.txt";
    Bytes tail;  // bytes behind the name (a comment)
};
Bytes file_header(const FileFields& f);
// A file header plus its data; packed size and CRC are filled in from `data` and `plain`.
Bytes stored_entry(const std::string& name, const Bytes& data);
Bytes packed_entry(const std::string& name, const Bytes& packed, const Bytes& plain, uint16_t parameter = 10);

uint32_t crc_register(const Bytes& data);

// An open temporary host file holding the bytes, closed when the object goes away.
class TempFile {
public:
    explicit TempFile(const Bytes& bytes);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    FILE* get() const { return f_; }

private:
    FILE* f_;
};

struct DecodedEntry {
    std::string name;
    Bytes data;
    bool crc_ok = false;
    int error = 0;  // extract_error after the entry
};

struct Decoded {
    bool opened = false;
    std::vector<DecodedEntry> entries;
    std::vector<std::string> reports;
};

// Selects [start, start + length) of `file` (length -1: to its end), opens the archive and
// decodes every file entry that is not a directory. Errors are cleared between entries.
Decoded decode_all(const Bytes& file, int64_t start = 0, int64_t length = -1);

// Writes a block's two codes the plain way (no zero runs, code-length code of all
// 4-bit codes) and returns the codes for the symbols, as the reader will rebuild them.
struct BlockCodes {
    std::vector<uint8_t> main_len, len_len;
    std::vector<uint16_t> main_code, len_code;
};
BlockCodes write_block_head(AceBitWriter& w, const std::vector<uint8_t>& main_len,
                            const std::vector<uint8_t>& len_len, uint32_t symbols);

}  // namespace ace_test
