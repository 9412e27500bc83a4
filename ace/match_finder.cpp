/*
 * Keeps the encoder's recent bytes in one flat buffer and compares strings inside it. Bytes are
 * appended at the end until the buffer is full; then buffer, hash chains, end and floor all move
 * down by one window together, so positions stay consistent.
 */
#include "ace/match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
// An empty chain slot; being negative, it lies below a floor of 0 and ends a chain walk.
constexpr int32_t kNone = -1;
}

AceMatchFinder::AceMatchFinder()
    : buf_(2 * kWindow + 2 * kChunk + 8, 0), head_(1u << kHashBits, kNone), prev_(kWindow, kNone) {}

void AceMatchFinder::clear() {
    std::fill(head_.begin(), head_.end(), kNone);
    std::fill(prev_.begin(), prev_.end(), kNone);
    end_ = 0;
    floor_ = 0;
}

void AceMatchFinder::slide() {
    // Shifting by exactly one window keeps every chain slot at its index.
    std::memmove(buf_.data(), buf_.data() + kWindow, static_cast<size_t>(end_ - kWindow));
    end_ -= kWindow;
    floor_ = std::max(floor_ - kWindow, 0);
    // Positions in the dropped window become empty. A kept one, say kWindow + 5, becomes 5 and
    // still belongs to slot 5 of prev_.
    for (auto& v : head_) v = v >= kWindow ? v - kWindow : kNone;
    for (auto& v : prev_) v = v >= kWindow ? v - kWindow : kNone;
}

int32_t AceMatchFinder::append(const unsigned char* data, size_t n) {
    int32_t shift = 0;
    if (end_ + static_cast<int32_t>(n) + 8 > static_cast<int32_t>(buf_.size())) {
        slide();
        shift = kWindow;
    }
    std::memcpy(buf_.data() + end_, data, n);
    end_ += static_cast<int32_t>(n);
    // Zero padding lets comparisons read a word past the end without looking at stale bytes.
    std::memset(buf_.data() + end_, 0, 8);
    return shift;
}

int AceMatchFinder::match_length(int32_t a, int32_t b, int max) const {
    const unsigned char* p = buf_.data() + a;
    const unsigned char* q = buf_.data() + b;
    int len = 0;
    while (len + 8 <= max) {
        uint64_t x, y;
        std::memcpy(&x, p + len, 8);
        std::memcpy(&y, q + len, 8);
        if (x != y) {
            // The lowest differing bit names the first differing byte: bit 19 means 2 equal bytes.
            if constexpr (std::endian::native == std::endian::little)
                return len + (__builtin_ctzll(x ^ y) >> 3);
            while (p[len] == q[len]) ++len;
            return len;
        }
        len += 8;
    }
    while (len < max && p[len] == q[len]) ++len;
    return len;
}
