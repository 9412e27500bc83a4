// Packs bits the way the reader takes them: most significant bit first within
// little-endian 32-bit words, so an entry's data is always a whole number of words.
#pragma once
#include <cstdint>
#include <vector>

class AceBitWriter {
public:
    // Appends the low n bits of value (n from 0 to 32), first bit the most significant.
    void put(uint32_t value, int n) {
        if (n == 0) return;
        acc_ = (acc_ << n) | (value & (n == 32 ? 0xFFFFFFFFu : ((1u << n) - 1)));
        count_ += n;
        if (count_ >= 32) {
            count_ -= 32;
            emit(static_cast<uint32_t>(acc_ >> count_));
            acc_ &= (uint64_t{1} << count_) - 1;
        }
    }
    // Pads the last word with zero bits.
    void flush_word();
    std::vector<unsigned char>& bytes() { return out_; }
    uint64_t bits_written() const { return out_.size() * 8ull + static_cast<uint64_t>(count_); }

private:
    void emit(uint32_t word) {
        out_.push_back(static_cast<unsigned char>(word));
        out_.push_back(static_cast<unsigned char>(word >> 8));
        out_.push_back(static_cast<unsigned char>(word >> 16));
        out_.push_back(static_cast<unsigned char>(word >> 24));
    }
    uint64_t acc_ = 0;
    int count_ = 0;
    std::vector<unsigned char> out_;
};
