/*
 * Orders code lengths by recursive in-place partitioning around the rightmost length of the range,
 * swapping each symbol along with its length.
 */
#include "ace/code_order.h"

#include <utility>

void ace_sort_range(uint8_t* lengths, uint16_t* symbols, int left, int right) {
    int l = left;
    int r = right;
    const uint8_t pivot = lengths[right];
    auto swap_at = [&](int a, int b) {
        std::swap(lengths[a], lengths[b]);
        std::swap(symbols[a], symbols[b]);
    };
    // Strict comparisons stop both scans at lengths equal to the pivot, which keeps them inside
    // the range but also swaps equal entries.
    do {
        while (lengths[l] > pivot) ++l;
        while (lengths[r] < pivot) --r;
        if (l <= r) {
            swap_at(l, r);
            ++l;
            --r;
        }
    } while (l < r);
    if (left < r) {
        if (left < r - 1)
            ace_sort_range(lengths, symbols, left, r);
        else if (lengths[left] < lengths[r])
            swap_at(left, r);
    }
    if (right > l) {
        if (l < right - 1)
            ace_sort_range(lengths, symbols, l, right);
        else if (lengths[l] < lengths[right])
            swap_at(l, right);
    }
}
