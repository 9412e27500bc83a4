// The ACE archive format as the reader, the decoder, the writer and the encoder share it:
// header layout, flags, methods, and the symbol alphabet and bit widths of packed data.
#pragma once
#include <cstdint>

// ---- Headers ----
// Offsets count from a header's first byte (its CRC). The size field counts the bytes
// from ACE_HEADER_TYPE on, and the CRC covers the same bytes.
constexpr int ACE_HEADER_CRC = 0;         // 16 bits: low half of the CRC-32 register
constexpr int ACE_HEADER_SIZE = 2;        // 16 bits
constexpr int ACE_HEADER_PREFIX = 4;      // bytes before the counted part
constexpr int ACE_HEADER_TYPE = 4;
constexpr int ACE_HEADER_FLAGS = 5;       // 16 bits
constexpr int ACE_HEADER_DATA_SIZE = 7;   // 32 bits, with ACE_FLAG_DATA_SIZE

// Main header.
constexpr int ACE_MAIN_SIGNATURE = 7;
constexpr int ACE_MAIN_EXTRACT_VERSION = 14;
constexpr int ACE_MAIN_CREATOR_VERSION = 15;
constexpr int ACE_MAIN_HOST_OS = 16;
constexpr int ACE_MAIN_VOLUME_NUMBER = 17;
constexpr int ACE_MAIN_CREATION_TIME = 18;  // 32 bits, DOS date and time
constexpr int ACE_MAIN_AV_LENGTH = 30;
constexpr int ACE_MAIN_AV_TEXT = 31;        // also the size of a main header without one

constexpr char ACE_SIGNATURE[] = "**ACE**";
constexpr int ACE_SIGNATURE_LENGTH = 7;

// File header. The packed size is the header's data size.
constexpr int ACE_FILE_PACKED_SIZE = ACE_HEADER_DATA_SIZE;
constexpr int ACE_FILE_UNPACKED_SIZE = 11;
constexpr int ACE_FILE_TIME = 15;
constexpr int ACE_FILE_ATTRIBUTES = 19;
constexpr int ACE_FILE_CRC = 23;
constexpr int ACE_FILE_METHOD = 27;
constexpr int ACE_FILE_QUALITY = 28;
constexpr int ACE_FILE_PARAMETER = 29;    // 16 bits; its low 4 bits + 10 are the dictionary's exponent
constexpr int ACE_FILE_NAME_LENGTH = 33;  // 16 bits
constexpr int ACE_FILE_NAME = 35;         // also the size of a file header with an empty name

enum AceHeaderType { ACE_MAIN_HEADER = 0, ACE_FILE_HEADER = 1 };

enum AceHeaderFlags : uint16_t {
    ACE_FLAG_DATA_SIZE = 0x0001,
    ACE_FLAG_COMMENT = 0x0002,
    ACE_FLAG_MULTI_VOLUME = 0x0800,   // main header
    ACE_FLAG_AV = 0x1000,             // main header
    ACE_FLAG_CONTINUED = 0x2000,      // file header: continues in the next volume
    ACE_FLAG_ENCRYPTED = 0x4000,      // file header
    ACE_FLAG_SOLID = 0x8000,          // main header
};

constexpr uint32_t ACE_ATTR_DIRECTORY = 0x10;

enum AceMethod { ACE_METHOD_STORED = 0, ACE_METHOD_LZ77 = 1 };

constexpr int ACE_DICTIONARY_BASE_BITS = 10;
constexpr int ACE_DICTIONARY_PARAMETER_MASK = 15;

// ---- Packed data ----
// The main alphabet: literals, then a reuse of one of the recent distances, then a new
// distance of each bit-width class.
constexpr int ACE_LITERALS = 256;
constexpr int ACE_RECENT_DISTANCES = 4;
constexpr int ACE_FIRST_RECENT = ACE_LITERALS;                               // 256
constexpr int ACE_FIRST_DISTANCE = ACE_FIRST_RECENT + ACE_RECENT_DISTANCES;  // 260
constexpr int ACE_DISTANCE_CLASSES = 23;
constexpr int ACE_MAIN_SYMBOLS = ACE_FIRST_DISTANCE + ACE_DISTANCE_CLASSES;  // 283
constexpr int ACE_LENGTH_SYMBOLS = 256;
static_assert(ACE_MAIN_SYMBOLS == 283);

constexpr int ACE_TABLE_BITS = 11;        // longest code of either alphabet
constexpr int ACE_CODE_LENGTH_BITS = 7;   // longest code of the code-length code
constexpr int ACE_MAX_WINDOW_BITS = 20;

// A block: both alphabets' code lengths, then the count of symbols it holds.
constexpr int ACE_SYMBOL_COUNT_BITS = 9;     // highest symbol with a length
constexpr int ACE_LENGTH_BASE_BITS = 4;      // `low`, added to every non-zero length
constexpr int ACE_LENGTH_MODULUS_BITS = 4;   // `high`: the run symbol and the modulus
constexpr int ACE_CODE_LENGTH_LENGTH_BITS = 3;
constexpr int ACE_ZERO_RUN_BITS = 4;
constexpr int ACE_ZERO_RUN_MIN = 4;
constexpr int ACE_ZERO_RUN_MAX = ACE_ZERO_RUN_MIN + (1 << ACE_ZERO_RUN_BITS) - 1;  // 19
constexpr int ACE_BLOCK_COUNT_BITS = 15;
constexpr int ACE_BLOCK_SYMBOLS_MAX = (1 << ACE_BLOCK_COUNT_BITS) - 1;

// The length symbol plus what the distance adds gives a match's length.
constexpr int ACE_MAX_MATCH = ACE_LENGTH_SYMBOLS - 1 + 4;  // 259
// A new distance's matches are at least 2 long, 3 past 255, 4 past 8191.
constexpr int ace_new_distance_extra(uint32_t distance) { return 2 + (distance > 255) + (distance > 8191); }
// Reusing the newest two recent distances adds 2, the older two 3.
constexpr int ace_recent_extra(int k) { return k <= 1 ? 2 : 3; }
static_assert(ACE_MAX_MATCH == ACE_LENGTH_SYMBOLS - 1 + ace_new_distance_extra(8192));
