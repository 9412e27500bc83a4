/*
 * Turns entry bytes into LZ77 tokens and writes them as Huffman-coded blocks. feed() appends input
 * to the match finder and parse() chooses literals and matches; their tokens and symbol counts
 * gather until flush_block() derives two codes from the counts, sends the code lengths and then
 * the tokens. The recent-distance list has to change in step with the decoder's. An entry runs
 * through begin_entry(), feed() as often as needed, then finish_entry(); add_history() takes the
 * place of all three for bytes that are not coded.
 */
#include "ace/encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "ace/format.h"
#include "ace/huffman.h"

namespace {

// Input held back while more may follow, so a match at the parse position can reach full length
// before the data ends.
constexpr int32_t kLookahead = ACE_MAX_MATCH + 8;

// The class is the bit width of the distance value: 5 is binary 101, so class 3, sent as base 4
// plus two extra bits holding 1. Values 0 and 1 need no extra bits.
inline int distance_class(uint32_t dv) { return static_cast<int>(std::bit_width(dv)); }

// Rough bit savings of a match against coding its bytes as literals.
inline int score_new(int len, uint32_t dv) {
    int s = distance_class(dv);
    return len * 8 - (12 + (s > 1 ? s - 1 : 0));
}
inline int score_rep(int len, int k) { return len * 8 - (k == 0 ? 8 : 10); }

}  // namespace

AceEncoder::AceEncoder(const AceEncoderTuning& tuning)
    : tuning_(tuning), mf_(std::make_unique<AceMatchFinder>()) {
    tokens_.reserve(ACE_BLOCK_SYMBOLS_MAX);
    std::memset(main_freq_, 0, sizeof main_freq_);
    std::memset(len_freq_, 0, sizeof len_freq_);
}

void AceEncoder::begin_entry(bool keep_history) {
    if (!keep_history) mf_->set_floor(mf_->end());
    // The decoder clears its recent distances at every entry, solid or not, so they restart here
    // even when history is kept.
    std::fill(std::begin(recent_), std::end(recent_), 0u);
    newest_ = 0;
    misses_ = 0;
    tokens_.clear();
    std::memset(main_freq_, 0, sizeof main_freq_);
    std::memset(len_freq_, 0, sizeof len_freq_);
}

void AceEncoder::push(const unsigned char* data, size_t n) {
    // Positions are buffer offsets, so whatever append() shifts the data by comes off both.
    // hashed_ can lag behind pos_ and is held at zero if its bytes have gone.
    int32_t shift = mf_->append(data, n);
    pos_ -= shift;
    hashed_ = std::max(hashed_ - shift, 0);
}

void AceEncoder::feed(const unsigned char* data, size_t n) {
    while (n > 0) {
        size_t chunk = std::min<size_t>(n, AceMatchFinder::kChunk);
        push(data, chunk);
        parse(false);
        data += chunk;
        n -= chunk;
    }
}

void AceEncoder::add_history(const unsigned char* data, size_t n, bool keep_history) {
    if (!keep_history) mf_->set_floor(mf_->end());
    while (n > 0) {
        size_t chunk = std::min<size_t>(n, AceMatchFinder::kChunk);
        push(data, chunk);
        // Jumping to the end keeps parse() from coding these bytes. Input still held back from
        // feed() would be skipped as well, so an open entry must be finished first.
        pos_ = mf_->end();
        insert_upto(pos_);
        data += chunk;
        n -= chunk;
    }
}

void AceEncoder::finish_entry() {
    // The order matters: the held-back tail becomes tokens, the tokens become bits, and only then
    // is the word padded. Padding sooner would put stray zero bits before the last block.
    parse(true);
    flush_block();
    bits_.flush_word();
}

void AceEncoder::insert_upto(int32_t pos) {
    int32_t limit = std::min(pos, mf_->end() - 3);
    while (hashed_ < limit) mf_->insert(hashed_++);
}

AceEncoder::Match AceEncoder::find(int32_t pos, int32_t end, int depth) {
    insert_upto(pos);
    Match best;
    const int maxlen = std::min<int>(ACE_MAX_MATCH, end - pos);
    if (maxlen < 2) return best;
    const unsigned char* buf = mf_->data();
    const int32_t floor = mf_->floor();
    for (int k = 0; k < ACE_RECENT_DISTANCES; ++k) {
        uint32_t dv = recent_[(newest_ - k) & 3];
        int32_t c = pos - static_cast<int32_t>(dv) - 1;
        if (c < floor || dv >= static_cast<uint32_t>(AceMatchFinder::kMaxDistance)) continue;
        int e = ace_recent_extra(k);
        // The length symbol is the match length minus e, so only lengths from e to
        // ACE_LENGTH_SYMBOLS - 1 + e can be sent.
        int len = mf_->match_length(c, pos, std::min(maxlen, ACE_LENGTH_SYMBOLS - 1 + e));
        if (len < e) continue;
        int sc = score_rep(len, k);
        // The best score starts at 0, so a match that saves nothing is not taken; len then stays
        // 0, which parse() reads as a literal.
        if (sc > best.score) best = Match{len, k, dv, sc};
    }
    if (best.len >= tuning_.nice_length) return best;
    int longest = best.len;
    mf_->for_each_candidate(pos, depth, [&](int32_t c) {
        // A longer match must also agree at offset longest, so one byte compare rules out
        // candidates cheaply. At maxlen the test is skipped, since that offset may lie past the
        // data.
        if (longest < maxlen && buf[c + longest] != buf[pos + longest]) return true;
        int len = mf_->match_length(c, pos, maxlen);
        if (len <= longest) return true;
        uint32_t dv = static_cast<uint32_t>(pos - c - 1);
        int e = ace_new_distance_extra(dv);
        if (len < e) return true;
        len = std::min(len, ACE_LENGTH_SYMBOLS - 1 + e);
        longest = len;
        for (uint32_t r : recent_)
            if (r == dv) return true;  // the recent-distance pass scored this one already
        int sc = score_new(len, dv);
        if (sc > best.score) best = Match{len, -1, dv, sc};
        return len < tuning_.nice_length;
    });
    return best;
}

void AceEncoder::parse(bool final) {
    const int32_t end = mf_->end();
    const int32_t stop = final ? end : end - kLookahead;
    const unsigned char* buf = mf_->data();
    while (pos_ < stop) {
        Match m = find(pos_, end, tuning_.chain_depth);
        if (m.len == 0) {
            emit_literal(buf[pos_++]);
            // Data that keeps failing to match is searched ever more sparsely, so
            // incompressible files cost little; the first match brings back full search.
            if (++misses_ > 64) {
                // misses_ counts failed searches, not literals. At 96 the step is 2, adding one
                // unsearched literal; from 544 on it is 16, adding up to fifteen.
                int step = std::min(1 + ((misses_ - 64) >> 5), 16);
                for (int k = 1; k < step && pos_ < stop; ++k) emit_literal(buf[pos_++]);
                hashed_ = std::max(hashed_, pos_);
            }
            continue;
        }
        misses_ = 0;
        for (int step = 0; step < tuning_.lazy_steps && m.len < tuning_.lazy_length && pos_ + 1 < stop;
             ++step) {
            // A good match in hand only needs a shallow look for a better one.
            int depth = m.len >= tuning_.good_length ? tuning_.chain_depth / 4 : tuning_.chain_depth;
            Match next = find(pos_ + 1, end, depth);
            // Starting a byte later costs a literal first, so the later match must win by more
            // than 4: against a score of 30, 34 loses and 35 wins.
            if (next.len == 0 || next.score <= m.score + 4) break;
            emit_literal(buf[pos_++]);
            m = next;
        }
        emit_match(m);
        pos_ += m.len;
        // Inside a long match only its tail goes into the chains: the positions in
        // between would mostly find this same match again.
        if (m.len >= tuning_.nice_length / 2) hashed_ = std::max(hashed_, pos_ - 16);
    }
}

void AceEncoder::emit_literal(unsigned char c) {
    tokens_.push_back(Token{c, 0, 0, 0});
    ++main_freq_[c];
    if (tokens_.size() == ACE_BLOCK_SYMBOLS_MAX) flush_block();
}

void AceEncoder::emit_match(const Match& m) {
    Token t{};
    if (m.rep >= 0) {
        // The reused distance moves to the newest place, exactly as the decoder moves it.
        const int k = m.rep;
        uint32_t d = recent_[(newest_ - k) & 3];
        // With newest_ 3 and k 2, slot 1 is saved in d, slots 2 and 3 move down to 1 and 2, and d
        // lands in slot 3. The copy made at i = 0 is overwritten just below.
        for (int i = k; i >= 0; --i) recent_[(newest_ - i) & 3] = recent_[(newest_ - i + 1) & 3];
        recent_[newest_] = d;
        t.main = static_cast<uint16_t>(ACE_FIRST_RECENT + k);
        t.length = static_cast<uint8_t>(m.len - ace_recent_extra(k));
    } else {
        int s = distance_class(m.dist);
        t.main = static_cast<uint16_t>(ACE_FIRST_DISTANCE + s);
        if (s >= 2) {
            t.extra_bits = static_cast<uint8_t>(s - 1);
            t.extra = m.dist - (1u << (s - 1));
        }
        newest_ = (newest_ + 1) & 3;
        recent_[newest_] = m.dist;
        t.length = static_cast<uint8_t>(m.len - ace_new_distance_extra(m.dist));
    }
    tokens_.push_back(t);
    ++main_freq_[t.main];
    ++len_freq_[t.length];
    if (tokens_.size() == ACE_BLOCK_SYMBOLS_MAX) flush_block();
}

void AceEncoder::write_lengths(const uint8_t* lengths, int symbols) {
    int last = -1;
    int min_len = 99, max_len = 0;
    for (int i = 0; i < symbols; ++i)
        if (lengths[i]) {
            last = i;
            min_len = std::min<int>(min_len, lengths[i]);
            max_len = std::max<int>(max_len, lengths[i]);
        }
    if (last < 0) {
        // No symbol used: one code-length symbol, the zero run, says so.
        bits_.put(0, ACE_SYMBOL_COUNT_BITS);
        bits_.put(0, ACE_LENGTH_BASE_BITS);
        bits_.put(0, ACE_LENGTH_MODULUS_BITS);
        bits_.put(0, ACE_CODE_LENGTH_LENGTH_BITS);
        bits_.put(0, 1);  // the one code-length code, 1 bit long
        bits_.put(0, ACE_ZERO_RUN_BITS);
        return;
    }
    // Lengths travel as differences modulo `high` of their values above `low`;
    // symbol `high` is a run of zero differences.
    const int low = min_len - 1;
    const int high = max_len - min_len + 2;
    std::vector<uint8_t> sym;   // code-length symbols
    std::vector<uint8_t> run;   // run length for each run symbol
    sym.reserve(static_cast<size_t>(last) + 1);
    std::vector<int> diff(static_cast<size_t>(last) + 1);
    int prev = 0;
    for (int i = 0; i <= last; ++i) {
        int v = lengths[i] ? lengths[i] - low : 0;
        // The remainder can be negative, hence the added high. With high 6, going from 5 to 1
        // gives -4, sent as 2; the reader computes (5 + 2) % 6 = 1.
        diff[i] = ((v - prev) % high + high) % high;
        prev = v;
    }
    uint32_t freq[16] = {0};
    for (int i = 0; i <= last;) {
        if (diff[i] == 0) {
            int r = 0;
            while (i + r <= last && diff[i + r] == 0) ++r;
            while (r >= ACE_ZERO_RUN_MIN) {
                int c = std::min(r, ACE_ZERO_RUN_MAX);
                sym.push_back(static_cast<uint8_t>(high));
                run.push_back(static_cast<uint8_t>(c));
                ++freq[high];
                r -= c;
                i += c;
            }
            // Zeros too few for a run go out singly, because the run field holds the length less
            // ACE_ZERO_RUN_MIN.
            for (; r > 0; --r, ++i) {
                sym.push_back(0);
                ++freq[0];
            }
        } else {
            sym.push_back(static_cast<uint8_t>(diff[i]));
            ++freq[diff[i]];
            ++i;
        }
    }
    uint8_t cl[16];
    ace_huffman_lengths(freq, high + 1, ACE_CODE_LENGTH_BITS, cl);
    uint16_t codes[16];
    ace_assign_codes(cl, high, ACE_CODE_LENGTH_BITS, codes);
    bits_.put(static_cast<uint32_t>(last), ACE_SYMBOL_COUNT_BITS);
    bits_.put(static_cast<uint32_t>(low), ACE_LENGTH_BASE_BITS);
    bits_.put(static_cast<uint32_t>(high), ACE_LENGTH_MODULUS_BITS);
    for (int i = 0; i <= high; ++i) bits_.put(cl[i], ACE_CODE_LENGTH_LENGTH_BITS);
    size_t r = 0;
    for (uint8_t s : sym) {
        bits_.put(codes[s], cl[s]);
        if (s == high) bits_.put(static_cast<uint32_t>(run[r++] - ACE_ZERO_RUN_MIN), ACE_ZERO_RUN_BITS);
    }
}

void AceEncoder::flush_block() {
    // An empty block must not be written: the decoder reads a symbol right after the header and
    // then decrements its 16-bit count, which would wrap from 0.
    if (tokens_.empty()) return;
    uint8_t main_len[ACE_MAIN_SYMBOLS];
    uint8_t len_len[ACE_LENGTH_SYMBOLS];
    ace_huffman_lengths(main_freq_, ACE_MAIN_SYMBOLS, ACE_TABLE_BITS, main_len);
    ace_huffman_lengths(len_freq_, ACE_LENGTH_SYMBOLS, ACE_TABLE_BITS, len_len);
    write_lengths(main_len, ACE_MAIN_SYMBOLS);
    write_lengths(len_len, ACE_LENGTH_SYMBOLS);
    bits_.put(static_cast<uint32_t>(tokens_.size()), ACE_BLOCK_COUNT_BITS);

    uint16_t main_code[ACE_MAIN_SYMBOLS];
    uint16_t len_code[ACE_LENGTH_SYMBOLS];
    int main_last = 0, len_last = 0;
    for (int i = 0; i < ACE_MAIN_SYMBOLS; ++i)
        if (main_len[i]) main_last = i;
    for (int i = 0; i < ACE_LENGTH_SYMBOLS; ++i)
        if (len_len[i]) len_last = i;
    // The reader sorts only symbols 0 to the last used one, and the range sorted can change the
    // order of equal lengths, so the codes are assigned over that same range.
    ace_assign_codes(main_len, main_last, ACE_TABLE_BITS, main_code);
    ace_assign_codes(len_len, len_last, ACE_TABLE_BITS, len_code);
    for (const Token& t : tokens_) {
        bits_.put(main_code[t.main], main_len[t.main]);
        if (t.main < ACE_LITERALS) continue;
        bits_.put(t.extra, t.extra_bits);
        bits_.put(len_code[t.length], len_len[t.length]);
    }
    tokens_.clear();
    std::memset(main_freq_, 0, sizeof main_freq_);
    std::memset(len_freq_, 0, sizeof len_freq_);
}
