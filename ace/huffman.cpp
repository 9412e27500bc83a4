/*
 * Turns symbol counts into code lengths under a limit, and such lengths into bit patterns. The two
 * steps meet only in the lengths array: the first builds a Huffman tree and shortens codes that
 * lie too deep, the second numbers the codes from their lengths alone. Neither keeps state between
 * calls.
 */
#include "ace/huffman.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "ace/code_order.h"

void ace_huffman_lengths(const uint32_t* freqs, int n, int max_len, uint8_t* lengths) {
    std::memset(lengths, 0, static_cast<size_t>(n));
    std::vector<int> used;
    for (int i = 0; i < n; ++i)
        if (freqs[i]) used.push_back(i);
    if (used.empty()) return;
    if (used.size() == 1) {
        lengths[used[0]] = 1;
        return;
    }
    // Two-queue construction over leaves sorted by weight; parent links give depths.
    std::stable_sort(used.begin(), used.end(), [&](int a, int b) { return freqs[a] < freqs[b]; });
    const int m = static_cast<int>(used.size());
    // Slots 0 to m-1 are leaves and m to 2m-2 merged nodes; 64 bits keep sums of 32-bit counts
    // from wrapping.
    std::vector<uint64_t> weight(2 * m);
    std::vector<int> parent(2 * m, -1);
    for (int i = 0; i < m; ++i) weight[i] = freqs[used[i]];
    int leaf = 0, node = m, next = m;
    // Takes the lighter front of the two queues; merged nodes arise in rising weight, so neither
    // queue needs sorting again.
    auto take = [&]() {
        if (leaf < m && (node >= next || weight[leaf] <= weight[node])) return leaf++;
        return node++;
    };
    for (; next < 2 * m - 1; ++next) {
        int a = take();
        int b = take();
        weight[next] = weight[a] + weight[b];
        parent[a] = parent[b] = next;
    }
    std::vector<int> depth(2 * m, 0);
    // The root, 2m-2, stays at depth 0; a parent's index is above its children's, so its depth is
    // ready first.
    for (int i = 2 * m - 3; i >= 0; --i) depth[i] = depth[parent[i]] + 1;

    // Count codes per length, then push over-long codes up (the JPEG way) until they fit.
    std::vector<int> count(static_cast<size_t>(std::max(max_len, m)) + 2, 0);
    int longest = 0;
    for (int i = 0; i < m; ++i) {
        ++count[depth[i]];
        longest = std::max(longest, depth[i]);
    }
    for (int i = longest; i > max_len; --i) {
        while (count[i] > 0) {
            // One of two codes of length i moves to i-1, the other pairs with a code of length j
            // at j+1, so the code stays complete. With limit 2, depths 3,3,2,1 become 2,2,2,2.
            int j = i - 2;
            while (count[j] == 0) --j;
            count[i] -= 2;
            count[i - 1] += 1;
            count[j + 1] += 2;
            count[j] -= 1;
        }
    }
    // Shortest lengths to the most frequent symbols.
    int sym = m - 1;
    for (int len = 1; len <= max_len; ++len)
        for (int k = 0; k < count[len]; ++k) lengths[used[sym--]] = static_cast<uint8_t>(len);
}

void ace_assign_codes(const uint8_t* lengths, int last, int bits, uint16_t* codes) {
    // The extra zero stops the count below when every symbol has a length.
    std::vector<uint8_t> sort_len(static_cast<size_t>(last) + 2, 0);
    std::vector<uint16_t> sort_sym(static_cast<size_t>(last) + 1);
    for (int i = 0; i <= last; ++i) {
        sort_len[i] = lengths[i];
        sort_sym[i] = static_cast<uint16_t>(i);
        codes[i] = 0;
    }
    if (last > 0) ace_sort_range(sort_len.data(), sort_sym.data(), 0, last);
    int count = 0;
    while (sort_len[count] != 0) ++count;
    // Walks from the shortest code up, each taking 2^(bits-len) table slots. With 11 bits, lengths
    // 1,2,2 start at 0, 1024 and 1536, giving codes 0, 10 and 11.
    uint32_t pos = 0;
    for (int i = count - 1; i >= 0; --i) {
        int len = sort_len[i];
        codes[sort_sym[i]] = static_cast<uint16_t>(pos >> (bits - len));
        pos += 1u << (bits - len);
    }
}
