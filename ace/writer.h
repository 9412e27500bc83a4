// Writing ACE archives: the payload writer, the packer and `trellis-ace a` build
// archives through this one call, so every archive we ship is decodable by our reader.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One archive entry. Its contents come from `bytes`, or from the host file
// `host_path` when that is not empty (read in pieces, never held whole).
struct AceWriterEntry {
    std::string name;                  // relative archive path, backslashes ("dir\\file.txt")
    std::vector<unsigned char> bytes;  // contents when host_path is empty
    std::string host_path;             // host file to read the contents from
    uint32_t dos_time = 0;             // DOS date in the high 16 bits, DOS time in the low 16
    uint32_t attributes = 0;           // OS/2 attribute bits; 0x10 is added for directories
    bool is_directory = false;         // a directory entry carries no data
};

// Method 0 stores, method 1 packs with LZ77 over a 1 MiB window and Huffman codes.
// A solid archive lets each entry refer back into the bytes of the entries before it.
struct AceWriterOptions {
    int method = 1;
    bool solid = true;
    uint32_t creation_time = 0;        // DOS date/time of the main header; 0 takes the current time
    // Called now and then with the bytes consumed so far and the total; may be null.
    void (*progress)(uint64_t done, uint64_t total, void* data) = nullptr;
    void* progress_data = nullptr;
};

enum AceWriteResult {
    ACE_WRITE_OK = 0,
    ACE_WRITE_BAD_ENTRY = 1,   // empty, absolute, over-long or drive-qualified name; bad method
    ACE_WRITE_READ_ERROR = 2,  // a host_path could not be read
    ACE_WRITE_WRITE_ERROR = 3, // the output could not be written
    ACE_WRITE_TOO_LARGE = 4,   // an entry or the archive does not fit ACE's 32-bit sizes
};

// Writes the archive at the current position of `out`, which must be seekable (each
// file header is patched once its entry's packed size is known). Returns an AceWriteResult.
int ace_write_archive_stream(FILE* out, const std::vector<AceWriterEntry>& entries,
                             const AceWriterOptions& options);
// Creates (or truncates) the host file `path` and writes the archive into it.
int ace_write_archive_file(const char* path, const std::vector<AceWriterEntry>& entries,
                           const AceWriterOptions& options);
// Replaces `out` with the archive's bytes.
int ace_write_archive_memory(std::vector<unsigned char>& out,
                             const std::vector<AceWriterEntry>& entries,
                             const AceWriterOptions& options);

// A readable text for an AceWriteResult.
const char* ace_write_result_text(int result);
// DOS date/time (local time) of a Unix time; times before 1980 give 1980-01-01 00:00.
uint32_t ace_dos_time_from_unix(int64_t unix_time);
