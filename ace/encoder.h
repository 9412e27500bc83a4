// LZ77 + Huffman coding of entry data in the form the decoder reads: blocks of at
// most 32767 symbols, each behind its two transmitted codes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ace/bit_writer.h"
#include "ace/format.h"
#include "ace/match_finder.h"

struct AceEncoderTuning {
    int chain_depth = 16;   // hash-chain candidates looked at per position
    int nice_length = 160;  // a match this long is taken at once
    int lazy_steps = 2;     // positions looked ahead before taking a match
    int lazy_length = 48;   // a match this long is taken without looking ahead
    int good_length = 16;   // looking ahead from a match this long searches a quarter as deep
};

class AceEncoder {
public:
    explicit AceEncoder(const AceEncoderTuning& tuning = {});
    // Starts an entry. With keep_history false it may not refer to earlier entries.
    void begin_entry(bool keep_history);
    void feed(const unsigned char* data, size_t n);
    // Codes what is left and pads the entry's data to a whole word.
    void finish_entry();
    // Adds bytes to the history without coding them: a stored entry of a solid archive,
    // which the decoder also puts into its window.
    void add_history(const unsigned char* data, size_t n, bool keep_history);
    // Packed bytes produced so far; the caller takes them out as it likes.
    std::vector<unsigned char>& output() { return bits_.bytes(); }

private:
    struct Token {
        uint16_t main;
        uint8_t length;  // length symbol, for matches
        uint8_t extra_bits;
        uint32_t extra;
    };
    struct Match {
        int len = 0;
        int rep = -1;        // recent-distance number, or -1 for a new distance
        uint32_t dist = 0;   // distance value (copy distance - 1)
        int score = 0;
    };

    void parse(bool final);
    Match find(int32_t pos, int32_t end, int depth);
    void insert_upto(int32_t pos);
    void emit_literal(unsigned char c);
    void emit_match(const Match& m);
    void flush_block();
    void write_lengths(const uint8_t* lengths, int symbols);
    void push(const unsigned char* data, size_t n);

    AceEncoderTuning tuning_;
    std::unique_ptr<AceMatchFinder> mf_;
    AceBitWriter bits_;
    int32_t pos_ = 0;     // next byte to code
    int32_t hashed_ = 0;  // positions below this are in the hash chains
    uint32_t recent_[ACE_RECENT_DISTANCES] = {0, 0, 0, 0};
    int newest_ = 0;
    int misses_ = 0;  // positions in a row without a match
    std::vector<Token> tokens_;
    uint32_t main_freq_[ACE_MAIN_SYMBOLS];
    uint32_t len_freq_[ACE_LENGTH_SYMBOLS];
};
