// The encoder's history: the bytes of the last window, hash chains over 4-byte
// prefixes, and longest-match search within a distance limit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class AceMatchFinder {
public:
    static constexpr int kWindowBits = 20;
    static constexpr int32_t kWindow = 1 << kWindowBits;
    static constexpr int32_t kMaxDistance = kWindow - 1;  // copy distance
    static constexpr int32_t kChunk = 1 << 16;           // most bytes one append may add
    static constexpr int kHashBits = 18;

    AceMatchFinder();
    // Adds up to kChunk bytes behind the end. When the buffer is full the history
    // first slides down by one window; the shift (0 or kWindow) is returned so the
    // caller can move its own positions, which must all lie within the last window.
    int32_t append(const unsigned char* data, size_t n);
    // Forgets everything (a fresh stream).
    void clear();

    const unsigned char* data() const { return buf_.data(); }
    int32_t end() const { return end_; }
    // Matches may not reach before this position (the start of the entry in a
    // non-solid archive, the start of the stream in a solid one).
    void set_floor(int32_t floor) { floor_ = floor; }
    int32_t floor() const { return floor_; }

    void insert(int32_t pos) {
        if (pos + 4 > end_) return;
        // The head table is far larger than the caches; ask for the slot a few positions early.
        if (pos + 12 <= end_) __builtin_prefetch(&head_[hash(pos + 8)], 1);
        uint32_t h = hash(pos);
        prev_[pos & (kWindow - 1)] = head_[h];
        head_[h] = pos;
    }
    // Common prefix length of the bytes at a and b, at most max.
    int match_length(int32_t a, int32_t b, int max) const;

    // Visits the chain of pos (nearest first) for at most `depth` candidates.
    template <typename Fn>
    void for_each_candidate(int32_t pos, int depth, Fn&& fn) const {
        if (pos + 4 > end_) return;
        int32_t lowest = pos - kMaxDistance;
        if (lowest < floor_) lowest = floor_;
        int32_t c = head_[hash(pos)];
        while (c >= lowest && c < pos && depth-- > 0) {
            if (!fn(c)) return;
            int32_t next = prev_[c & (kWindow - 1)];
            if (next >= c) return;
            c = next;
        }
    }

private:
    uint32_t hash(int32_t pos) const {
        uint32_t v;
        __builtin_memcpy(&v, buf_.data() + pos, 4);
        return (v * 2654435761u) >> (32 - kHashBits);
    }
    void slide();

    std::vector<unsigned char> buf_;
    std::vector<int32_t> head_;
    std::vector<int32_t> prev_;
    int32_t end_ = 0;
    int32_t floor_ = 0;
};
