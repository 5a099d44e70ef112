// Exact line solving by dynamic programming over run positions, 64 split
// points a word.
//
// The line gets one extra empty cell at its end, so that every run can be
// read as "the run, then one empty cell". A split point i (0 <= i <= n + 1)
// after j runs is reachable from the left when cells [0, i) can hold runs
// 0..j-1, each followed by an empty cell. Run j can only split at prefix
// lengths lo(j) .. lo(j) + slack, where lo(j) is the room the first j runs
// need, so each run count keeps a window of slack + 1 split points and the
// work is O(k x slack / 64) words: long clues on short slack are cheap.
//
// Window j follows from window j - 1 in two word operations: the splits
// where run j - 1 can end (window j - 1 masked by where a run of its length
// fits and a gap may follow), then those spread upwards through cells that
// may be empty, which is one addition with carry (the carry runs through
// each stretch of may-be-empty bits above a set bit).
//
// The same pass on the reversed line gives reachability from the right:
// its window for the last k - j runs, turned round, lines up bit for bit
// with window j of the line (split i of the line is split n + 1 - i of the
// reversed line, whose own check of cell i - 1 comes with it). A cell can be
// empty when some split just after it is reachable from both sides with the
// same run count; it can be filled when some placement of a run covering it
// has its left split reachable from the left and its right split from the
// right: the placements of run j, widened by the run's length.
//
// A line whose unknown part holds no known cell needs no table: there,
// exactly the cells where the left-most and right-most placements of one
// run overlap are fixed (every cell can be filled, since the runs' ranges
// overlap once there is any slack, and every cell outside those overlaps
// lies in the gap between runs packed left and runs packed right), which
// costs one pass over the line.
//
// A line being solved from its ends inwards holds one long stretch of
// unknown cells between its known parts. There the wide table's windows
// repeat: each is the one before it, closed upwards from the left and
// downwards from the right, so they are taken over instead of computed, and
// each run there adds one range of splits that may be gaps and one of cells
// that may be filled. The cost then follows the runs near known cells.
#include "solve/line_solver.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "solve/cell_bits.h"
#include "solve/short_line.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// A lambda the hot loops call, inlined where the compiler takes the
// attribute.
#if defined(__GNUC__)
#define INLINE_LAMBDA __attribute__((always_inline))
#else
#define INLINE_LAMBDA
#endif

// Loops over a window's few words are unrolled, and those over the few
// powers of two built in one pass.
#if defined(__GNUC__)
#define UNROLL_WORDS _Pragma("GCC unroll 4")
#define UNROLL_POWERS _Pragma("GCC unroll 6")
#else
#define UNROLL_WORDS
#define UNROLL_POWERS
#endif

namespace solve {

namespace {

// bits is never negative: as unsigned, the division is a shift.
std::int32_t words_for(std::int64_t bits)
{
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(bits) + 63) / 64);
}

// Returns call.template operator()<c>() for the constant c of first ..
// last that value is, or last for any other value: a count known only at
// run time handed to code built for each count. The tests, one a constant,
// compile to one jump through a table.
template <std::int32_t first, std::int32_t last, typename Call>
[[gnu::always_inline]] inline decltype(auto) with_constant(std::int32_t value, Call&& call)
{
    if constexpr (first == last) {
        return call.template operator()<first>();
    } else {
        if (value == first)
            return call.template operator()<first>();
        return with_constant<first + 1, last>(value, call);
    }
}

// Returns solve.template operator()<words>() for the words a window of so
// many split points takes, where windows of one to eight words have code
// with their count fixed; wider ones get words 0, the count read as they go.
template <typename Solve>
[[gnu::always_inline]] inline bool with_fixed_words(std::int32_t window, Solve&& solve)
{
    const std::int32_t words = words_for(window);
    return with_constant<0, 8>(words <= 8 ? words : 0, solve);
}

// Powers of two up to max_length: the fit bits kept per side.
std::int32_t levels_for(std::int32_t max_length)
{
    return std::max(1, int(std::bit_width(std::uint32_t(max_length))));
}

// Words of one bit set over a line's split points, with room to read one
// word past the end.
std::int32_t line_words(std::int32_t max_length)
{
    return words_for(std::int64_t(max_length) + 2) + 2;
}

// The helpers over a window's words below are always inlined, so that a
// window of a few words, whose count is a constant there, costs no loop.

// Words of the largest set of windows: (k + 1) windows of at most
// n + 2 - 2k bits.
std::size_t table_words(std::int32_t max_length)
{
    const std::int64_t n = max_length;
    std::int64_t most = 0;
    for (std::int64_t k = 0; 2 * k <= n + 1; ++k)
        most = std::max(most, (k + 1) * words_for(n + 2 - 2 * k));
    return static_cast<std::size_t>(most);
}

constexpr std::int32_t mark_sets = 8;

// Runs up to this long have their fit bits built whole, one set per length,
// so that a window of such a run takes one shifted read of them.
constexpr std::int32_t short_run = 8;

// Windows up to this many split points count the steps of the byte table
// (narrow_steps): one word of the wide table was measured to cost about as
// much as this many bytes. Only the narrowest of them, up to byte_window
// split points, are worked out in the byte table; the others take fewer
// instructions in one word of the wide table, which then counts the byte
// table's steps in place of its own.
constexpr std::int32_t narrow_window = 48;
constexpr std::int32_t byte_window = 8;

// A stretch of unknown cells this long makes the wide table the cheaper one
// even for narrow windows.
constexpr std::int32_t long_stretch = 128;

} // namespace

void reserve_line_scratch(LineScratch& scratch, std::int32_t max_length)
{
    assert(max_length >= 0);
    if (scratch.max_length >= max_length)
        return;
    const std::size_t words = std::size_t(line_words(max_length));
    const std::size_t table = table_words(max_length);
    scratch.forward.assign(table, 0);
    scratch.reverse.assign(table, 0);
    scratch.fits.assign(table, 0);
    scratch.mirrored.assign(table, 0);
    scratch.sides.assign(2 * (1 + std::size_t(levels_for(max_length)) + std::size_t(short_run)) * words, 0);
    scratch.marks.assign(std::size_t(mark_sets) * words, 0);
    scratch.starts.assign(std::size_t(max_length) / 2 + 2, 0);
    const std::size_t splits = std::size_t(max_length) + 2;
    scratch.narrow_forward.assign((std::size_t(max_length) / 2 + 2) * std::size_t(narrow_window), 0);
    scratch.narrow_backward.assign(2 * std::size_t(narrow_window), 0);
    scratch.narrow_gap.assign(splits, 0);
    scratch.narrow_empty.assign(splits, 0);
    scratch.filled_before.assign(splits, 0);
    scratch.filled_from.assign(splits, 0);
    scratch.cover.assign(splits, 0);
    scratch.cell_masks.assign(4 * words, 0);
    scratch.reps.assign(4 * (std::size_t(max_length) / 2 + 2), 0);   // three tables' rows, or a re-solve's rows, then stretches
    scratch.ones.assign(words, 0);
    scratch.clue_starts.assign(std::size_t(max_length) / 2 + 2, 0);
    scratch.short_starts.assign(std::size_t(short_run) * words, 0);
    scratch.changed_cells.assign(std::size_t(max_length) + 1, 0);
    scratch.row_state.assign(std::size_t(max_length) / 2 + 2, 0);
    scratch.rows_touched.assign(std::size_t(max_length) / 2 + 2, 0);
    scratch.max_length = max_length;
}

std::size_t line_scratch_bytes(const LineScratch& scratch)
{
    return sizeof(std::uint64_t) * (scratch.forward.capacity() + scratch.reverse.capacity() +
                                    scratch.fits.capacity() + scratch.mirrored.capacity() +
                                    scratch.sides.capacity() + scratch.marks.capacity() +
                                    scratch.ones.capacity() + scratch.cell_masks.capacity() +
                                    scratch.short_starts.capacity()) +
           scratch.narrow_forward.capacity() + scratch.narrow_backward.capacity() +
           scratch.narrow_gap.capacity() + scratch.narrow_empty.capacity() + scratch.row_state.capacity() +
           sizeof(std::int32_t) * (scratch.starts.capacity() +
                                   scratch.filled_before.capacity() + scratch.filled_from.capacity() +
                                   scratch.cover.capacity() + scratch.reps.capacity() +
                                   scratch.clue_starts.capacity() + scratch.changed_cells.capacity() +
                                   scratch.rows_touched.capacity());
}

namespace {

// A fully known line only needs its runs compared with the clue.
bool known_line_matches(const std::int32_t* clue, std::int32_t clue_count, const std::uint8_t* cells,
                        std::int32_t length)
{
    std::int32_t run = 0;
    std::int32_t next = 0;
    for (std::int32_t i = 0; i <= length; ++i) {
        if (i < length && cells[i] == filled) {
            ++run;
            continue;
        }
        if (run != 0) {
            if (next == clue_count || clue[next] != run)
                return false;
            ++next;
            run = 0;
        }
    }
    return next == clue_count;
}

// The deduction on a line with no known cell: the overlaps of the left-most
// and right-most placements of each run; with no slack at all, every cell.
void solve_blank(const std::int32_t* clue, std::int32_t clue_count, std::uint8_t* cells, std::int32_t length,
                 std::int32_t slack)
{
    if (clue_count == 0) {
        std::fill(cells, cells + length, empty);
        return;
    }
    std::int32_t start = 0;   // of the run in its left-most placement
    for (std::int32_t j = 0; j < clue_count; ++j) {
        for (std::int32_t i = start + slack; i < start + clue[j]; ++i)
            cells[i] = filled;
        if (slack == 0 && j + 1 < clue_count)
            cells[start + clue[j]] = empty;
        start += clue[j] + 1;
    }
}

// The word of a bit set that holds bit at, and the bit within it; at is
// never negative, and read as unsigned it divides by a shift.
[[gnu::always_inline]] inline std::int32_t word_index(std::int32_t at)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(at) / 64);
}

[[gnu::always_inline]] inline int bit_index(std::int32_t at)
{
    return static_cast<int>(static_cast<std::uint32_t>(at) % 64);
}

[[gnu::always_inline]] inline bool bit(const std::uint64_t* bits, std::int32_t at)
{
    return (bits[word_index(at)] >> bit_index(at)) & 1u;
}

[[gnu::always_inline]] inline void clear_above(std::uint64_t* bits, std::int32_t count)
{
    if (bit_index(count) != 0)
        bits[word_index(count)] &= (std::uint64_t(1) << bit_index(count)) - 1;
}

// The same for a set of fixed_words words (when not 0) that count needs
// all of: only its last word is cut, at a constant place, so that a set
// held in registers stays there.
template <std::int32_t fixed_words>
[[gnu::always_inline]] inline void clear_above_in(std::uint64_t* bits, std::int32_t count)
{
    if constexpr (fixed_words > 0)
        bits[fixed_words - 1] &= ~std::uint64_t(0) >> (static_cast<std::uint32_t>(-count) % 64);
    else
        clear_above(bits, count);
}

// out[0, count) = bits[offset, offset + count), the rest of its last word
// cleared. bits must have a word past the last one read.
// fixed_words, when not 0, is words_for(count), known where it is called.
template <std::int32_t fixed_words = 0>
[[gnu::always_inline]] inline void extract(const std::uint64_t* bits, std::int32_t offset, std::int32_t count, std::uint64_t* out)
{
    const std::int32_t words = fixed_words > 0 ? fixed_words : words_for(count);
    const std::uint64_t* const from = bits + word_index(offset);
    const int shift = bit_index(offset);
    if (shift == 0) {
        std::copy(from, from + words, out);
    } else {
        UNROLL_WORDS
        for (std::int32_t w = 0; w < words; ++w)
            out[w] = (from[w] >> shift) | (from[w + 1] << (64 - shift));
    }
    clear_above_in<fixed_words>(out, count);
}

// bits[offset + d] |= in[d] for d < count; in is clear above count.
template <std::int32_t fixed_words = 0>
[[gnu::always_inline]] inline void or_at(std::uint64_t* bits, std::int32_t offset, const std::uint64_t* in, std::int32_t count)
{
    const std::int32_t words = fixed_words > 0 ? fixed_words : words_for(count);
    std::uint64_t* const to = bits + word_index(offset);
    const int shift = bit_index(offset);
    if (shift == 0) {
        UNROLL_WORDS
        for (std::int32_t w = 0; w < words; ++w)
            to[w] |= in[w];
    } else {
        // Each word of bits written once (in is apart from bits).
        std::uint64_t carry = 0;
        UNROLL_WORDS
        for (std::int32_t w = 0; w < words; ++w) {
            const std::uint64_t v = in[w];
            to[w] |= (v << shift) | carry;
            carry = v >> (64 - shift);
        }
        to[words] |= carry;
    }
}

// bits |= bits << by, over words words.
[[gnu::always_inline]] inline void widen(std::uint64_t* bits, std::int32_t words, std::int32_t by)
{
    const std::int32_t whole = by / 64;
    const int shift = by % 64;
    for (std::int32_t w = words - 1; w >= whole; --w) {
        const std::uint64_t high = bits[w - whole];
        const std::uint64_t low = w - whole >= 1 ? bits[w - whole - 1] : 0;
        bits[w] |= shift == 0 ? high : (high << shift) | (low >> (64 - shift));
    }
}

// bits |= bits << 1 | ... | bits << (by - 1): each set bit becomes the
// start of by set bits.
[[gnu::always_inline]] inline void widen_by(std::uint64_t* bits, std::int32_t words, std::int32_t by)
{
    std::int32_t width = 1;
    for (; 2 * width <= by; width *= 2)
        widen(bits, words, width);
    if (width < by)
        widen(bits, words, by - width);
}

// out = in & (in << by), over words words.
void and_shifted(const std::uint64_t* in, std::int32_t words, std::int32_t by, std::uint64_t* out)
{
    const std::int32_t whole = by / 64;
    const int shift = by % 64;
    if (whole == 0 && shift != 0 && words > 0) {
        // A shift within a word, the common case, without a test per word.
        out[0] = in[0] & (in[0] << shift);
        for (std::int32_t w = 1; w < words; ++w)
            out[w] = in[w] & ((in[w] << shift) | (in[w - 1] >> (64 - shift)));
        return;
    }
    UNROLL_WORDS
    for (std::int32_t w = 0; w < words; ++w) {
        const std::uint64_t high = w >= whole ? in[w - whole] : 0;
        const std::uint64_t low = w - whole >= 1 ? in[w - whole - 1] : 0;
        out[w] = in[w] & (shift == 0 ? high : (high << shift) | (low >> (64 - shift)));
    }
}

[[gnu::always_inline]] inline std::uint64_t reverse_bits(std::uint64_t v)
{
    v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
    v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
    return __builtin_bswap64(v);   // the bytes' order, in one instruction
}

// out[d] = in[count - 1 - d]; in is clear above count, spare has
// words_for(count) + 1 words.
template <std::int32_t fixed_words = 0>
[[gnu::always_inline]] inline void turn_round(const std::uint64_t* in, std::int32_t count, std::uint64_t* spare, std::uint64_t* out)
{
    const std::int32_t words = fixed_words > 0 ? fixed_words : words_for(count);
    std::int32_t w = 0;
#if defined(__SSE2__)
    // Two words at a time: the bits of each byte turned round, then the
    // bytes, then the two words swapped.
    const __m128i ones = _mm_set1_epi8(0x55);
    const __m128i pairs = _mm_set1_epi8(0x33);
    const __m128i nibbles = _mm_set1_epi8(0x0F);
    UNROLL_WORDS
    for (; w + 2 <= words; w += 2) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + words - 2 - w));
        v = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 1), ones), _mm_slli_epi16(_mm_and_si128(v, ones), 1));
        v = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 2), pairs), _mm_slli_epi16(_mm_and_si128(v, pairs), 2));
        v = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 4), nibbles), _mm_slli_epi16(_mm_and_si128(v, nibbles), 4));
        v = _mm_or_si128(_mm_srli_epi16(v, 8), _mm_slli_epi16(v, 8));
        v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
        v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
        v = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(spare + w), v);
    }
#endif
    for (; w < words; ++w)
        spare[w] = reverse_bits(in[words - 1 - w]);
    spare[words] = 0;
    const int shift = words * 64 - count;
    if (shift == 0) {
        std::copy(spare, spare + words, out);
    } else {
        UNROLL_WORDS
        for (std::int32_t w = 0; w < words; ++w)
            out[w] = (spare[w] >> shift) | (spare[w + 1] << (64 - shift));
    }
}

// a + b + carry, carry becoming the carry out: one add-with-carry
// instruction where the machine has it as an intrinsic.
#if defined(__x86_64__)
using Carry = unsigned char;

[[gnu::always_inline]] inline std::uint64_t add_with_carry(std::uint64_t a, std::uint64_t b, Carry& carry)
{
    unsigned long long sum = 0;
    carry = _addcarry_u64(carry, a, b, &sum);
    return sum;
}
#else
using Carry = std::uint64_t;

[[gnu::always_inline]] inline std::uint64_t add_with_carry(std::uint64_t a, std::uint64_t b, Carry& carry)
{
    const std::uint64_t partial = a + b;
    const std::uint64_t sum = partial + carry;
    carry = std::uint64_t(partial < a) | std::uint64_t(sum < partial);
    return sum;
}
#endif

// Bit sets of one side (the line or its reversal), over split points:
// gap[i] when cell i - 1 may be empty (split 0 and the extra cell n always);
// powers[p][i] when cells i - 1 - 2^p .. i - 2 may all be filled, so that a
// run of that length can end just before the gap cell i - 1.
struct Side {
    std::uint64_t* gap;
    std::uint64_t* powers;
    std::uint64_t* short_fits;   // per run length r = 1..short_run: a run of r can end before gap cell i - 1
    std::int32_t words;   // of each set
    // Per run length r = 1..short_run the clue has: where a run of r can end,
    // a set of short_fits, or the powers' set itself where r is a power of two.
    // Set by build_side for the lengths the clue has only.
    const std::uint64_t* fits_of[short_run];
};

// Bit c of may_empty and may_fill: cell c can be empty, can be filled;
// 64 cells a word.
void mask_cells(const std::uint8_t* cells, std::int32_t n, std::uint64_t* may_empty, std::uint64_t* may_fill)
{
    // Whole words with their count fixed, so that their reads are unrolled;
    // with SSE2, the four byte masks of each mask word are put together
    // at fixed places.
    std::int32_t start = 0;
#if defined(__SSE2__)
    for (; start + 64 <= n; start += 64) {
        std::uint64_t is_empty = 0;
        std::uint64_t is_filled = 0;
        UNROLL_WORDS
        for (std::int32_t c = 0; c < 64; c += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + start + c));
            is_empty |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_slli_epi16(bytes, 7)))) << c;
            is_filled |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_slli_epi16(bytes, 6)))) << c;
        }
        may_empty[start / 64] = ~is_filled;
        may_fill[start / 64] = ~is_empty;
    }
#endif
    for (; start + 64 <= n; start += 64)
        mask_cell_word(cells + start, 64, may_empty[start / 64], may_fill[start / 64]);
    if (start < n)
        mask_cell_word(cells + start, n - start, may_empty[start / 64], may_fill[start / 64]);
}

// A side's bit sets from its cells' masks, in one pass over the words for
// the powers up to 2^fused: each word of each set is worked out from the
// word of the set below and that set's previous word, all held in
// registers, and written once. The short fits that are no power of two
// (runs of 3, 5, 6 and 7) come from the powers of 2 and 4 in the same pass.
template <std::int32_t fused>
void build_side_fused(const std::uint64_t* may_empty, const std::uint64_t* may_fill, std::int32_t n,
                      std::uint32_t short_lengths, Side& side)
{
    static_assert(fused >= 0 && (std::int32_t(1) << fused) <= 32 && short_run == 8);
    std::uint64_t* const gap = side.gap;
    std::uint64_t* const base = side.powers;
    const std::size_t stride = std::size_t(side.words);
    std::uint64_t* const fits = side.short_fits;
    const bool fit3 = fused >= 1 && (short_lengths & (1u << 2)) != 0;
    const bool fit5 = fused >= 2 && (short_lengths & (1u << 4)) != 0;
    const bool fit6 = fused >= 2 && (short_lengths & (1u << 5)) != 0;
    const bool fit7 = fused >= 2 && (short_lengths & (1u << 6)) != 0;
    std::uint64_t empty_below = 0;
    std::uint64_t fill_below = 0;
    std::uint64_t below[fused + 1] = {};   // each power's previous word
    auto word = [&](std::size_t w, std::uint64_t empty_here, std::uint64_t fill_here) INLINE_LAMBDA {
        gap[w] = (empty_here << 1) | (empty_below >> 63);
        empty_below = empty_here;
        std::uint64_t here[fused + 1];
        here[0] = (fill_here << 2) | (fill_below >> 62);
        fill_below = fill_here;
        UNROLL_POWERS
        for (std::int32_t p = 0; p < fused; ++p) {
            const int by = 1 << p;
            here[p + 1] = here[p] & ((here[p] << by) | (below[p] >> (64 - by)));
        }
        UNROLL_POWERS
        for (std::int32_t p = 0; p <= fused; ++p)
            base[std::size_t(p) * stride + w] = here[p];
        if constexpr (fused >= 1) {
            if (fit3)
                fits[2 * stride + w] = here[1] & ((here[1] << 1) | (below[1] >> 63));
        }
        if constexpr (fused >= 2) {
            if (fit5)
                fits[4 * stride + w] = here[2] & ((here[2] << 1) | (below[2] >> 63));
            if (fit6)
                fits[5 * stride + w] = here[2] & ((here[2] << 2) | (below[2] >> 62));
            if (fit7)
                fits[6 * stride + w] = here[2] & ((here[2] << 3) | (below[2] >> 61));
        }
        UNROLL_POWERS
        for (std::int32_t p = 0; p <= fused; ++p)
            below[p] = here[p];
    };
    // The cells' words, then the words past the line's, of no cell.
    const std::size_t cell_words = std::size_t(words_for(n));
    std::size_t w = 0;
    for (; w < cell_words; ++w)
        word(w, may_empty[w], may_fill[w]);
    for (; w < stride; ++w)
        word(w, 0, 0);
    gap[0] |= 1;
    gap[(n + 1) / 64] |= std::uint64_t(1) << ((n + 1) % 64);
}

// A side's bit sets from its cells' masks: the powers up to 32 in one
// pass, any longer ones after it.
void build_side(const std::uint64_t* may_empty, const std::uint64_t* may_fill, std::int32_t n,
                std::int32_t longest_run, std::uint32_t short_lengths, Side& side)
{
    const std::int32_t top = longest_run > 0 ? std::bit_width(std::uint32_t(longest_run)) - 1 : 0;
    with_constant<0, 5>(top, [&]<std::int32_t fused>() INLINE_LAMBDA {
        build_side_fused<fused>(may_empty, may_fill, n, short_lengths, side);
    });
    std::uint64_t* const base = side.powers;
    for (std::int32_t p = 5; p < top; ++p)
        and_shifted(base + std::size_t(p) * side.words, side.words, std::int32_t(1) << p,
                    base + std::size_t(p + 1) * side.words);
    // A run of r cells, 2^p <= r < 2^(p + 1), is two overlapping pieces of
    // 2^p (or one, for a power of two), built above for the lengths the
    // clue has.
    for (std::uint32_t lengths = short_lengths; lengths != 0; lengths &= lengths - 1) {
        const std::int32_t r = std::countr_zero(lengths) + 1;
        const std::int32_t p = std::bit_width(std::uint32_t(r)) - 1;
        side.fits_of[r - 1] = r == (1 << p) ? base + std::size_t(p) * side.words
                                            : side.short_fits + std::size_t(r - 1) * side.words;
    }
}

// The first known cell at or after from, or n when none is.
[[gnu::always_inline]] inline std::int32_t first_known(const std::uint64_t* may_empty, const std::uint64_t* may_fill,
                                                     std::int32_t from, std::int32_t n)
{
    std::int32_t w = word_index(from);
    if (64 * w >= n)
        return n;
    // The first word from the bit of from on, then whole words.
    std::uint64_t known = ~(may_empty[w] & may_fill[w]) & (~std::uint64_t(0) << bit_index(from));
    while (known == 0) {
        if (64 * ++w >= n)
            return n;
        known = ~(may_empty[w] & may_fill[w]);
    }
    return std::min(n, 64 * w + __builtin_ctzll(known));
}

// Whether a window holds every split from its lowest set one up (or none).
bool closed_upwards(const std::uint64_t* row, std::int32_t window)
{
    const std::int32_t words = words_for(window);
    std::int32_t w = 0;
    while (w < words && row[w] == 0)
        ++w;
    if (w == words)
        return true;
    std::uint64_t want = ~((row[w] & (~row[w] + 1)) - 1);
    for (; w < words; ++w, want = ~std::uint64_t(0)) {
        if (w == words - 1 && window % 64 != 0)
            want &= (std::uint64_t(1) << (window % 64)) - 1;
        if (row[w] != want)
            return false;
    }
    return true;
}

// The runs of a line or of its reversal, read from the clue's starts
// without copying them: run(j) and lo(j), the room runs 0..j-1 take.
template <bool reversed>
struct Runs {
    const std::int32_t* clue;     // the line's runs
    const std::int32_t* starts;   // their starts, offset by starts[0]
    std::int32_t k;

    std::int32_t run(std::int32_t j) const { return reversed ? clue[k - 1 - j] : clue[j]; }
    std::int32_t lo(std::int32_t j) const { return reversed ? starts[k] - starts[k - j] : starts[j] - starts[0]; }
};

// The windows of splits at lo[j] .. lo[j] + window - 1 for j = 0..k, from
// the left, into table (stride words each); when fits is not null, also the
// mask each window was reached through (where run j - 1 can end). work has
// 2 x (stride + 1) words.
//
// Where window j and the cells of run j - 1 before it are all unknown, the
// window is its predecessor spread upwards; a predecessor that is already
// closed upwards comes out unchanged, so the window is not computed, and
// neither is any later one up to the next known cell: rows receives the
// rows computed, in increasing order (row 0 always), and a row not computed
// is held by the last computed one before it. A long stretch of unknown
// cells then costs one search of lo. may_empty and may_fill mask the side's
// n cells. Returns how many rows were computed. The word solve of short
// lines counts the same rows (table_rows in short_line.cpp): a change to
// which rows are computed, here or in solve_wide's last loop, goes there too.
template <bool reversed, std::int32_t fixed_words>
std::int32_t reach_from_left(const Runs<reversed>& runs, std::int32_t window,
                             const Side& side, const std::uint64_t* may_empty, const std::uint64_t* may_fill,
                             std::int32_t n, std::uint64_t* table, std::uint64_t* fits, std::uint64_t* work,
                             std::int32_t* rows)
{
    const std::int32_t k = runs.k;
    // Lines of a few words get the word count as a constant, so that the
    // loops over a window's words are unrolled.
    const std::int32_t words = fixed_words > 0 ? fixed_words : words_for(window);
    const std::size_t stride = std::size_t(words);
    // With the word count fixed, the window's working words are held in
    // registers.
    std::uint64_t held_words[fixed_words > 0 ? 2 * fixed_words : 1];
    std::uint64_t* const open = fixed_words > 0 ? held_words : work;   // may-be-empty bits of the window
    std::uint64_t* const end = fixed_words > 0 ? held_words + fixed_words : work + stride + 1;   // where the last run may end
    std::int32_t computed = 0;
    std::int32_t tested = -1;   // the row last tested for closure, and the answer
    bool tested_closed = false;
    std::int32_t next_known = -1;   // the first known cell from lo(j - 1) on
    for (std::int32_t j = 0; j <= k; ++j) {
        if (j > 0 && next_known < runs.lo(j - 1))
            next_known = first_known(may_empty, may_fill, runs.lo(j - 1), n);
        if (j > 0 && next_known >= std::min(runs.lo(j) + window - 1, n)) {
            const std::int32_t held = rows[computed - 1];
            if (held != tested) {
                tested = held;
                tested_closed = closed_upwards(table + std::size_t(held) * stride, window);
            }
            if (tested_closed) {
                // The rows held with it: up to the last whose window ends
                // by the next known cell, or every row when none is known.
                if (next_known < n) {
                    std::int32_t last = j;   // lo(last) <= next_known - window + 1 < lo(past)
                    std::int32_t past = k + 1;
                    while (past - last > 1) {
                        const std::int32_t middle = last + (past - last) / 2;
                        (runs.lo(middle) <= next_known - window + 1 ? last : past) = middle;
                    }
                    j = last;
                } else {
                    j = k;
                }
                continue;
            }
        }
        rows[computed++] = j;
        const std::int32_t start = runs.lo(j);
        extract<fixed_words>(side.gap, start, window, open);
        std::uint64_t* const row = table + std::size_t(j) * stride;
        if (j == 0) {
            std::fill(end, end + words, 0);
            end[0] = 1;
        } else {
            const std::int32_t run = runs.run(j - 1);
            UNROLL_WORDS
            for (std::int32_t w = 0; w < words; ++w)
                end[w] = open[w];
            if (run <= short_run) {
                const std::uint64_t* const fit = side.fits_of[run - 1];
                const int bit_shift = bit_index(start);
                const std::uint64_t* from = fit + word_index(start);
                if (bit_shift == 0) {
                    UNROLL_WORDS
                    for (std::int32_t w = 0; w < words; ++w)
                        end[w] &= from[w];
                } else {
                    UNROLL_WORDS
                    for (std::int32_t w = 0; w < words; ++w)
                        end[w] &= (from[w] >> bit_shift) | (from[w + 1] << (64 - bit_shift));
                }
            }
            if (run > short_run) {
                // A longer run is two overlapping pieces of its highest
                // power of two: one ending where the run ends, one where it
                // begins.
                const std::int32_t p = std::bit_width(std::uint32_t(run)) - 1;
                const std::uint64_t* const piece = side.powers + std::size_t(p) * side.words;
                const std::int32_t rest = run - (std::int32_t(1) << p);
                const std::uint64_t* const high = piece + word_index(start);
                const std::uint64_t* const low = piece + word_index(start - rest);
                const int high_shift = bit_index(start);
                const int low_shift = bit_index(start - rest);
                UNROLL_WORDS
                for (std::int32_t w = 0; w < words; ++w) {
                    const std::uint64_t ends_here =
                        high_shift == 0 ? high[w] : (high[w] >> high_shift) | (high[w + 1] << (64 - high_shift));
                    const std::uint64_t starts_here =
                        low_shift == 0 ? low[w] : (low[w] >> low_shift) | (low[w + 1] << (64 - low_shift));
                    end[w] &= ends_here & starts_here;
                }
            }
            clear_above_in<fixed_words>(end, window);
            if (fits != nullptr) {
                UNROLL_WORDS
                for (std::int32_t w = 0; w < words; ++w)
                    fits[std::size_t(j) * stride + std::size_t(w)] = end[w];
            }
            const std::uint64_t* const before = table + std::size_t(rows[computed - 2]) * stride;
            UNROLL_WORDS
            for (std::int32_t w = 0; w < words; ++w)
                end[w] &= before[w];
        }
        // Spread each reached split upwards through may-be-empty cells.
        Carry carry = 0;
        UNROLL_WORDS
        for (std::int32_t w = 0; w < words; ++w) {
            const std::uint64_t g = open[w];
            const std::uint64_t t = end[w];
            row[w] = t | ((add_with_carry(g, t, carry) ^ g) & g);
        }
    }
    return computed;
}

// The table one split point a byte, for windows narrow enough that the
// words of the wide table would be mostly empty.
// Steps of a solve by the byte table, and of the word solves that stand in
// for it (on short lines, and on long lines of windows wider than
// byte_window): the same, so that a check counts the same work whichever
// of them ran.
std::int64_t narrow_steps(std::int32_t k, std::int32_t window, std::int32_t n)
{
    return std::int64_t(k + 1) * window * 2 + 4 * std::int64_t(n);
}

bool solve_narrow(const std::int32_t* clue, std::int32_t k, std::uint8_t* cells, std::int32_t n,
                  std::int32_t window, LineScratch& scratch, std::int64_t& steps)
{
    steps += narrow_steps(k, window, n);

    // Per split point i: whether cell i may be empty (the extra cell n
    // always), and how many cells that may be filled end just before it and
    // start at it. Cell i - 1 .. i - r can hold a run of r when
    // filled_before[i] >= r.
    std::uint8_t* const gap = scratch.narrow_gap.data();
    std::int32_t* const filled_before = scratch.filled_before.data();
    std::int32_t* const filled_from = scratch.filled_from.data();
    filled_before[0] = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        gap[i] = cells[i] != filled;
        filled_before[i + 1] = cells[i] == empty ? 0 : filled_before[i] + 1;
    }
    gap[n] = 1;
    filled_from[n] = 0;
    for (std::int32_t i = n - 1; i >= 0; --i)
        filled_from[i] = cells[i] == empty ? 0 : filled_from[i + 1] + 1;

    std::int32_t* const lo = scratch.starts.data();
    lo[0] = 0;
    for (std::int32_t j = 0; j < k; ++j)
        lo[j + 1] = lo[j] + clue[j] + 1;

    // From the left: forward[j][d] for the split at prefix length lo[j] + d,
    // whose last cell i - 1 is the empty cell after run j - 1 or a free one.
    std::uint8_t* const forward = scratch.narrow_forward.data();
    const std::size_t stride = std::size_t(window);
    forward[0] = 1;
    for (std::int32_t d = 1; d < window; ++d)
        forward[d] = forward[d - 1] & gap[d - 1];
    for (std::int32_t j = 1; j <= k; ++j) {
        const std::int32_t run = clue[j - 1];
        const std::uint8_t* const before = forward + std::size_t(j - 1) * stride;
        std::uint8_t* const row = forward + std::size_t(j) * stride;
        const std::uint8_t* const row_gap = gap + lo[j] - 1;
        const std::int32_t* const row_filled = filled_before + lo[j] - 1;
        std::uint8_t reach = 0;
        for (std::int32_t d = 0; d < window; ++d) {
            reach = row_gap[d] & (reach | (before[d] & (row_filled[d] >= run)));
            row[d] = reach;
        }
    }
    if (!forward[std::size_t(k) * stride + stride - 1])
        return false;

    // From the right: backward[j][d] for the suffix from lo[j] + d, two
    // windows in turn; with it, which values each cell can take.
    std::int32_t* const cover = scratch.cover.data();
    std::fill(cover, cover + n + 1, 0);
    // empty_before[i]: cell i - 1 can be empty.
    std::uint8_t* const empty_before = scratch.narrow_empty.data();
    std::fill(empty_before, empty_before + n + 2, 0);
    std::uint8_t* after = scratch.narrow_backward.data();
    std::uint8_t* row = after + stride;
    {
        const std::uint8_t* const ahead = forward + std::size_t(k) * stride;
        std::uint8_t reach = 1;
        for (std::int32_t d = window - 1; d >= 0; --d) {
            const std::int32_t i = lo[k] + d;
            if (d < window - 1)
                reach &= gap[i];
            after[d] = reach;
            // Split i after every run: cell i - 1 is a gap cell.
            empty_before[i] |= reach & ahead[d];
        }
    }
    for (std::int32_t j = k - 1; j >= 0; --j) {
        const std::int32_t run = clue[j];
        const std::uint8_t* const ahead = forward + std::size_t(j) * stride;
        const std::uint8_t* const row_gap = gap + lo[j];
        const std::int32_t* const row_filled = filled_from + lo[j];
        std::int32_t* const row_cover = cover + lo[j];
        std::uint8_t* const row_empty = empty_before + lo[j];
        std::uint8_t reach = 0;
        for (std::int32_t d = window - 1; d >= 0; --d) {
            // Run j placed at i = lo[j] + d, then its empty cell.
            const std::uint8_t place = after[d] & (row_filled[d] >= run) & row_gap[d + run];
            reach = (reach & row_gap[d]) | place;
            row[d] = reach;
            if (place & ahead[d]) {
                ++row_cover[d];
                --row_cover[d + run];
            }
            row_empty[d] |= reach & ahead[d];
        }
        std::swap(after, row);
    }
    std::int32_t covered = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        covered += cover[i];
        if (cells[i] != unknown)
            continue;
        const bool can_fill = covered > 0;
        assert(can_fill || empty_before[i + 1]);
        if (can_fill && !empty_before[i + 1])
            cells[i] = filled;
        else if (!can_fill)
            cells[i] = empty;
    }
    return true;
}

// Sets bits [from, to) of bits.
// The words strictly between the first and the last are set whole, with no
// test each.
void set_range(std::uint64_t* bits, std::int32_t from, std::int32_t to)
{
    if (from >= to)
        return;
    const std::int32_t first = word_index(from);
    const std::int32_t last = word_index(to - 1);
    const std::uint64_t low = ~std::uint64_t(0) << bit_index(from);
    const std::uint64_t high = ~std::uint64_t(0) >> (63 - bit_index(to - 1));
    if (first == last) {
        bits[first] |= low & high;
        return;
    }
    bits[first] |= low;
    std::fill(bits + first + 1, bits + last, ~std::uint64_t(0));
    bits[last] |= high;
}

// Lowest and highest set bit of a window, -1 when none is set.
[[gnu::always_inline]] inline std::int32_t lowest_bit(const std::uint64_t* row, std::int32_t words)
{
    UNROLL_WORDS
    for (std::int32_t w = 0; w < words; ++w)
        if (row[w] != 0)
            return 64 * w + __builtin_ctzll(row[w]);
    return -1;
}

[[gnu::always_inline]] inline std::int32_t highest_bit(const std::uint64_t* row, std::int32_t words)
{
    for (std::int32_t w = words - 1; w >= 0; --w)
        if (row[w] != 0)
            return 64 * w + 63 - __builtin_clzll(row[w]);
    return -1;
}

// Ranges of set bits gathered in increasing order, set in runs.
struct Ranges {
    std::uint64_t* bits;
    std::int32_t from = 0;
    std::int32_t to = 0;   // the pending range [from, to), empty when equal

    void add(std::int32_t start, std::int32_t stop)
    {
        if (start <= to && from < to) {
            to = std::max(to, stop);
            return;
        }
        flush();
        from = start;
        to = stop;
    }

    void flush()
    {
        if (from < to)
            set_range(bits, from, to);
        from = to = 0;
    }
};

// Calls cover.template operator()<length>() for a run of 1 to short_run
// cells, its length fixed.
template <typename Cover>
[[gnu::always_inline]] inline void with_short_run(std::int32_t length, Cover&& cover)
{
    static_assert(short_run == 8);
    with_constant<1, short_run>(length, cover);
}

// into |= starts widened by length (each set bit the start of length set
// bits), over words words, and starts cleared: one pass, the widening done
// in steps of doubling width on each word as it is read, with each step's
// previous word held in a register.
template <std::int32_t length>
void cover_into(std::uint64_t* starts, std::int32_t words, std::uint64_t* into)
{
    constexpr std::int32_t doublings = std::bit_width(std::uint32_t(length)) - 1;
    constexpr std::int32_t rest = length - (1 << doublings);   // a last step, unless 0
    constexpr std::int32_t steps = doublings + (rest != 0);
    std::uint64_t below[steps > 0 ? steps : 1] = {};   // each step's previous word read
    for (std::int32_t w = 0; w < words; ++w) {
        std::uint64_t x = starts[w];
        UNROLL_POWERS
        for (std::int32_t i = 0; i < steps; ++i) {
            const int by = i < doublings ? 1 << i : rest;
            const std::uint64_t widened = x | (x << by) | (below[i] >> (64 - by));
            below[i] = x;
            x = widened;
        }
        into[w] |= x;
        starts[w] = 0;
    }
}

// The table 64 split points a word. The cells' masks are in
// scratch.cell_masks already (mask_cells into its first two sets).
template <std::int32_t fixed_words>
bool solve_wide(const std::int32_t* clue, const std::int32_t* starts, std::int32_t k, std::int32_t longest_run,
                std::uint32_t short_lengths, std::uint8_t* cells, std::int32_t n, std::int32_t window, LineScratch& scratch, std::int64_t& steps)
{
    const std::int32_t words = fixed_words > 0 ? fixed_words : words_for(window);
    const std::size_t stride = std::size_t(words);
    steps += 3 * std::int64_t(n);

    const std::int32_t set_words = line_words(scratch.max_length);   // the buffers' stride
    const std::int32_t live = line_words(n);   // the words this line's bit sets use
    const std::int32_t levels = levels_for(scratch.max_length);
    Side sides[2];
    for (std::int32_t s = 0; s < 2; ++s) {
        std::uint64_t* const base =
            scratch.sides.data() + std::size_t(s) * std::size_t(1 + levels + short_run) * set_words;
        sides[s].gap = base;
        sides[s].powers = base + live;
        sides[s].short_fits = base + std::size_t(1 + levels) * live;
        sides[s].words = live;
    }
    std::uint64_t* const marks = scratch.marks.data();
    std::uint64_t* const can_fill = marks;
    std::uint64_t* const can_gap = marks + set_words;   // bit i: cell i - 1 can be empty
    std::uint64_t* const work = marks + 2 * std::size_t(set_words);
    std::uint64_t* const placed = marks + 4 * std::size_t(set_words);
    std::uint64_t* const spare = marks + 6 * std::size_t(set_words);

    const Runs<false> runs{clue, starts, k};
    const Runs<true> flipped_runs{clue, starts, k};
    // The cells' masks, then the reversed line's as the same bits turned round.
    std::uint64_t* const masks = scratch.cell_masks.data();
    std::uint64_t* const may_empty = masks;
    std::uint64_t* const may_fill = masks + set_words;
    std::uint64_t* const flipped_empty = masks + 2 * std::size_t(set_words);
    std::uint64_t* const flipped_fill = masks + 3 * std::size_t(set_words);
    clear_above(may_empty, n);
    clear_above(may_fill, n);
    turn_round(may_empty, n, spare, flipped_empty);
    turn_round(may_fill, n, spare, flipped_fill);
    const std::size_t rep_stride = std::size_t(scratch.max_length) / 2 + 2;
    std::int32_t* const left_rows = scratch.reps.data();   // rows computed from the left
    std::int32_t* const reverse_rows = left_rows + rep_stride;
    std::int32_t* const right_rows = reverse_rows + rep_stride;   // the same as rows of the line, increasing

    build_side(may_empty, may_fill, n, longest_run, short_lengths, sides[0]);
    std::uint64_t* const forward = scratch.forward.data();
    std::uint64_t* const fits = scratch.fits.data();
    const std::int32_t left_count =
        reach_from_left<false, fixed_words>(runs, window, sides[0], may_empty, may_fill, n, forward, fits, work, left_rows);
    std::int64_t rows = left_count;
    if (!bit(forward + std::size_t(left_rows[left_count - 1]) * stride, window - 1)) {
        steps += rows * words * 6;
        return false;
    }
    build_side(flipped_empty, flipped_fill, n, longest_run, short_lengths, sides[1]);
    std::uint64_t* const reverse = scratch.reverse.data();
    const std::int32_t right_count = reach_from_left<true, fixed_words>(flipped_runs, window, sides[1], flipped_empty, flipped_fill, n,
                                                     reverse, nullptr, work, reverse_rows);
    rows += right_count;

    // mirrored[j]: splits of window j reachable from the right. Row j of the
    // line is row k - j of the reversed line; a row the reversed line did
    // not compute is held by the next computed one of the line.
    std::uint64_t* const mirrored = scratch.mirrored.data();
    for (std::int32_t r = 0; r < right_count; ++r) {
        const std::int32_t j = k - reverse_rows[right_count - 1 - r];
        right_rows[r] = j;
        turn_round<fixed_words>(reverse + std::size_t(k - j) * stride, window, spare, mirrored + std::size_t(j) * stride);
    }
    rows += right_count;
    std::uint64_t* const ones = scratch.ones.data();
    std::fill(ones, ones + words, ~std::uint64_t(0));
    clear_above(ones, window);

    std::fill(can_fill, can_fill + live, 0);
    std::fill(can_gap, can_gap + live, 0);
    // Where runs of each short length may start; kept clear between solves.
    std::uint64_t* const short_starts = scratch.short_starts.data();
    std::uint32_t short_used = 0;
    Ranges gaps{can_gap};
    Ranges fills{can_fill};
    std::int32_t low_row = -1;   // the rows whose lowest and highest bits were last found
    std::int32_t low = -1;
    std::int32_t high_row = -1;
    std::int32_t high = -1;
    // Row j, computed from both sides: the splits that may be gaps, and
    // where run j may start (end: where it may end, after: the row after it
    // from the right; both null for the last row).
    auto place = [&](std::int32_t j, const std::uint64_t* left, const std::uint64_t* right, const std::uint64_t* end,
                     const std::uint64_t* after) INLINE_LAMBDA {
        UNROLL_WORDS
        for (std::int32_t w = 0; w < words; ++w)
            placed[w] = left[w] & right[w];
        or_at<fixed_words>(can_gap, runs.lo(j), placed, window);
        if (j == k)
            return;
        // Run j starting at split runs.lo(j) + d: its end fits, and the split
        // after its gap cell is reachable from the right.
        const std::int32_t run = clue[j];
        const std::int32_t spread = window + run - 1;
        const std::int32_t spread_words = words_for(spread);
        std::uint64_t any = 0;
        UNROLL_WORDS
        for (std::int32_t w = 0; w < words; ++w) {
            placed[w] = left[w] & end[w] & after[w];
            any |= placed[w];
        }
        if (any == 0)
            return;
        if (run <= short_run) {
            // Widened once for all the runs of its length, after the loop.
            or_at<fixed_words>(short_starts + std::size_t(run - 1) * set_words, runs.lo(j), placed, window);
            short_used |= 1u << (run - 1);
            return;
        }
        if (fixed_words == 1 && spread_words == 1) {
            // Widened in a register.
            const std::uint64_t cover = widen_word(placed[0], run);
            or_at<1>(can_fill, runs.lo(j), &cover, spread);
            return;
        }
        std::fill(placed + words, placed + spread_words, 0);
        widen_by(placed, spread_words, run);
        or_at(can_fill, runs.lo(j), placed, spread);
    };
    if (left_count == k + 1 && right_count == k + 1) {
        // Every row computed from both sides: no row is held by another.
        for (std::int32_t j = 0; j <= k; ++j) {
            ++rows;
            const bool last = j == k;
            place(j, forward + std::size_t(j) * stride, mirrored + std::size_t(j) * stride,
                  last ? nullptr : fits + std::size_t(j + 1) * stride,
                  last ? nullptr : mirrored + std::size_t(j + 1) * stride);
        }
    } else {
        std::int32_t li = 0;   // left_rows[li]: the last computed row at or before j
        std::int32_t ri = 0;   // right_rows[ri]: the first at or after j
        for (std::int32_t j = 0; j <= k;) {
            while (li + 1 < left_count && left_rows[li + 1] <= j)
                ++li;
            while (right_rows[ri] < j)
                ++ri;
            const std::int32_t left_row = left_rows[li];
            const std::int32_t right_row = right_rows[ri];
            const std::int32_t next_left = li + 1 < left_count ? left_rows[li + 1] : k + 1;
            const std::uint64_t* const left = forward + std::size_t(left_row) * stride;
            const std::uint64_t* const right = mirrored + std::size_t(right_row) * stride;
            // Inside a stretch of unknown cells the rows were not computed: the
            // left one is closed upwards, the right one downwards, where run j
            // ends anything fits and the right row after it is the same, so run
            // j and the gap before it take one range of splits each. Over a
            // block of such runs the ranges are the same shifted by lo, and
            // where the slack is at least every run's length they join up.
            if (j < k && left_row != j && next_left != j + 1 && right_row != j) {
                const std::int32_t block_end = std::min({next_left - 1, right_row, k});
                if (left_row != low_row) {
                    low_row = left_row;
                    low = lowest_bit(left, words);
                }
                if (right_row != high_row) {
                    high_row = right_row;
                    high = highest_bit(right, words);
                }
                if (low >= 0 && low <= high) {
                    if (high - low >= std::max(longest_run, 1)) {
                        gaps.add(runs.lo(j) + low, runs.lo(block_end - 1) + high + 1);
                        fills.add(runs.lo(j) + low, runs.lo(block_end - 1) + high + clue[block_end - 1]);
                    } else {
                        for (std::int32_t run = j; run < block_end; ++run) {
                            gaps.add(runs.lo(run) + low, runs.lo(run) + high + 1);
                            fills.add(runs.lo(run) + low, runs.lo(run) + high + clue[run]);
                        }
                    }
                }
                ++rows;
                j = block_end;
                continue;
            }
            ++rows;
            if (j == k) {
                place(j, left, right, nullptr, nullptr);
                break;
            }
            const std::uint64_t* const end = next_left == j + 1 ? fits + std::size_t(j + 1) * stride : ones;
            const std::int32_t after_row = right_row == j ? right_rows[ri + 1] : right_row;
            place(j, left, right, end, mirrored + std::size_t(after_row) * stride);
            ++j;
        }
    }
    for (std::int32_t run = 1; short_used != 0; ++run, short_used >>= 1) {
        if (!(short_used & 1u))
            continue;
        std::uint64_t* const starts_of = short_starts + std::size_t(run - 1) * set_words;
        with_short_run(run, [&]<std::int32_t length>() INLINE_LAMBDA {
            cover_into<length>(starts_of, live, can_fill);
        });
    }
    gaps.flush();
    fills.flush();
    steps += rows * words * 6;
    // 64 cells a word: the unknown ones, from the line's masks.
    for (std::int32_t w = 0; 64 * w < n; ++w) {
        const std::uint64_t open = may_empty[w] & may_fill[w];
        const std::uint64_t gap = (can_gap[w] >> 1) | (can_gap[w + 1] << 63);
        assert((open & ~gap & ~can_fill[w]) == 0);
        for (std::uint64_t fill = open & ~gap; fill != 0; fill &= fill - 1)
            cells[64 * w + __builtin_ctzll(fill)] = filled;
        for (std::uint64_t clear = open & gap & ~can_fill[w]; clear != 0; clear &= clear - 1)
            cells[64 * w + __builtin_ctzll(clear)] = empty;
    }
    return true;
}

// Cells are read eight at a time as one word: unknown is 0, so a word of
// unknown cells is 0, and the cells in its lowest bytes come first on a
// little-endian machine (the highest, on a big-endian one).
static_assert(unknown == 0);

std::uint64_t cells_word(const std::uint8_t* cells)
{
    std::uint64_t word = 0;
    std::memcpy(&word, cells, 8);
    return word;
}

// Unknown cells at the start and at the end of a nonzero word.
std::int32_t unknown_first(std::uint64_t word)
{
    return (std::endian::native == std::endian::little ? std::countr_zero(word) : std::countl_zero(word)) / 8;
}

std::int32_t unknown_last(std::uint64_t word)
{
    return (std::endian::native == std::endian::little ? std::countl_zero(word) : std::countr_zero(word)) / 8;
}

// Whether all n cells are unknown: sixty-four cells at a time where the
// machine has SSE2, their bytes or-ed together and compared with zero once.
bool all_unknown(const std::uint8_t* cells, std::int32_t n)
{
    std::int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 64 <= n; i += 64) {
        const auto read = [&](std::int32_t at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i + at));
        };
        const __m128i any = _mm_or_si128(_mm_or_si128(read(0), read(16)), _mm_or_si128(read(32), read(48)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xffff)
            return false;
    }
#endif
    for (; i + 8 <= n; i += 8)
        if (cells_word(cells + i) != 0)
            return false;
    for (; i < n; ++i)
        if (cells[i] != unknown)
            return false;
    return true;
}

// Whether the n cells hold a stretch of at least least unknown cells.
bool has_unknown_stretch(const std::uint8_t* cells, std::int32_t n, std::int32_t least, std::int32_t* start = nullptr)
{
    std::int32_t stretch = 0;
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t word = cells_word(cells + i);
        if (word == 0) {
            stretch += 8;
        } else {
            if (stretch + unknown_first(word) >= least) {
                if (start != nullptr)
                    *start = i - stretch;
                return true;
            }
            stretch = unknown_last(word);
        }
        if (stretch >= least) {
            if (start != nullptr)
                *start = i + 8 - stretch;
            return true;
        }
    }
    for (; i < n; ++i) {
        stretch = cells[i] == unknown ? stretch + 1 : 0;
        if (stretch >= least) {
            if (start != nullptr)
                *start = i + 1 - stretch;
            return true;
        }
    }
    return false;
}

// Whether a line's masks (bits above n clear) hold a stretch of at least
// least unknown cells, a word of cells at a time; least is above 64, so
// that a stretch that long ends or begins in a word of its own.
bool has_unknown_stretch(const std::uint64_t* may_empty, const std::uint64_t* may_fill, std::int32_t n,
                         std::int32_t least)
{
    assert(least > 64);
    std::int32_t stretch = 0;   // of unknown cells up to the word read
    for (std::int32_t w = 0; 64 * w < n; ++w) {
        const std::uint64_t open = may_empty[w] & may_fill[w];
        if (open == ~std::uint64_t(0)) {
            stretch += 64;
            if (stretch >= least)
                return true;
            continue;
        }
        if (stretch + std::countr_one(open) >= least)
            return true;
        stretch = std::countl_one(open);
    }
    return false;
}

// The exact deduction on a line whose known cells leave no known prefix or
// suffix to take off, for runs [first_run, first_run + k) of the clue.
bool solve_middle(const LineClue& clue, std::int32_t first_run, std::int32_t k, std::uint8_t* cells,
                  std::int32_t length, LineScratch& scratch, std::int64_t& steps)
{
    const std::int32_t n = length;
    const std::int32_t* const runs = clue.runs + first_run;
    const std::int32_t* const starts = clue.starts + first_run;

    // Room the runs need, each with its trailing empty cell.
    const std::int32_t need = starts[k] - starts[0];
    if (need > n + 1)
        return false;
    const std::int32_t window = n + 2 - need;

    if (all_unknown(cells, n)) {
        steps += n + k;
        // With at least as much slack as the longest run, no run is sure
        // to cover a cell.
        if (k == 0 || window - 1 < clue.longest)
            solve_blank(runs, k, cells, n, window - 1);
        return true;
    }
    // A short line fits its split points in a word or two, a few word
    // operations a run; its steps are those of the table that would have
    // solved it otherwise.
    static_assert(long_stretch > 126);
    if (n <= short_line_most()) {
        if (window <= narrow_window) {
            steps += narrow_steps(k, window, n);
            return solve_short(runs, k, cells, n);
        }
        std::int32_t rows = 0;
        const bool agrees = solve_short(runs, k, cells, n, &rows);
        steps += 3 * std::int64_t(n) + std::int64_t(rows) * words_for(window) * 6;
        return agrees;
    }
    // The byte table costs every window; the wide one takes windows over
    // inside a long stretch of unknown cells. Without one, a line of narrow
    // windows counts the byte table's steps, whichever table works it out.
    // Where the wide table is the likely one, its masks of the cells are
    // made first, and the stretch is looked for in them.
    const std::int32_t set_words = line_words(scratch.max_length);
    std::uint64_t* const may_empty = scratch.cell_masks.data();
    std::uint64_t* const may_fill = may_empty + set_words;
    if (window <= byte_window) {
        if (!has_unknown_stretch(cells, n, long_stretch))
            return solve_narrow(runs, k, cells, n, window, scratch, steps);
        mask_cells(cells, n, may_empty, may_fill);
    } else {
        mask_cells(cells, n, may_empty, may_fill);
        if (window <= narrow_window && !has_unknown_stretch(may_empty, may_fill, n, long_stretch)) {
            static_assert(narrow_window <= 64);   // one word a window
            std::int64_t word_steps = 0;
            steps += narrow_steps(k, window, n);
            return solve_wide<1>(runs, starts, k, clue.longest, clue.short_lengths, cells, n, window, scratch, word_steps);
        }
    }
    return with_fixed_words(window, [&]<std::int32_t words>() INLINE_LAMBDA {
        return solve_wide<words>(runs, starts, k, clue.longest, clue.short_lengths, cells, n, window, scratch, steps);
    });
}

} // namespace

bool prepare_line_clue(const std::int32_t* runs, std::int32_t count, std::int32_t* starts, LineClue& clue)
{
    assert(count >= 0);
    clue = LineClue{runs, starts, count, 0, 0};
    starts[0] = 0;
    for (std::int32_t j = 0; j < count; ++j) {
        if (runs[j] < 1)
            return false;
        starts[j + 1] = starts[j] + runs[j] + 1;
        clue.longest = std::max(clue.longest, runs[j]);
        if (runs[j] <= short_run)
            clue.short_lengths |= std::uint32_t(1) << (runs[j] - 1);
    }
    return true;
}

bool solve_line(const std::int32_t* clue, std::int32_t clue_count, std::uint8_t* cells, std::int32_t length,
                LineScratch& scratch, std::int64_t& steps)
{
    assert(length >= 0 && length <= scratch.max_length && clue_count >= 0);
    for (std::int32_t j = 0; j < clue_count; ++j)
        if (clue[j] < 1)
            return false;
    // Each run takes at least two cells with its empty one, the last only one.
    if (clue_count > (length + 1) / 2)
        return false;
    LineClue prepared;
    prepare_line_clue(clue, clue_count, scratch.clue_starts.data(), prepared);
    return solve_line(prepared, cells, length, scratch, steps, nullptr);
}

bool solve_line(const LineClue& line_clue, std::uint8_t* cells, std::int32_t length, LineScratch& scratch,
                std::int64_t& steps, LineEnds* ends)
{
    const std::int32_t* const clue = line_clue.runs;
    const std::int32_t clue_count = line_clue.count;
    assert(length >= 0 && length <= scratch.max_length && clue_count >= 0);
    LineEnds read;
    if (ends != nullptr && ends->right >= 0) {
        read = *ends;
        assert(read.left <= read.right && read.right <= length);
    } else {
        read.right = length;
    }

    // A known prefix that ends with an empty cell holds whole runs, which
    // must be the clue's first ones; the same from the right. Only the line
    // between them needs the full deduction, so that a nearly known line
    // costs little more than reading it. Ends read by an earlier solve are
    // not read again.
    std::int32_t left = read.left;             // cells [0, left) are taken off
    std::int32_t left_runs = read.left_runs;   // runs they hold
    std::int32_t run = 0;
    std::int32_t runs = left_runs;
    std::int32_t i = left;
    for (; i < read.right && cells[i] != unknown; ++i) {
        if (cells[i] == filled) {
            ++run;
            continue;
        }
        if (run != 0) {
            if (runs == clue_count || clue[runs] != run)
                return false;
            ++runs;
            run = 0;
        }
        left = i + 1;
        left_runs = runs;
    }
    if (i == read.right) {
        // Every cell is known; the ends read before hold their runs already.
        steps += read.right - read.left + 1;
        return known_line_matches(clue + read.left_runs, clue_count - read.left_runs - read.right_runs,
                                  cells + read.left, read.right - read.left);
    }
    const std::int32_t left_read = i;   // the first unknown cell
    std::int32_t right = read.right;   // cells [right, length) are taken off
    std::int32_t right_runs = read.right_runs;
    run = 0;
    runs = right_runs;
    const std::int32_t right_read = right;
    for (i = right - 1; cells[i] != unknown; --i) {
        if (cells[i] == filled) {
            ++run;
            continue;
        }
        if (run != 0) {
            if (left_runs + runs >= clue_count || clue[clue_count - 1 - runs] != run)
                return false;
            ++runs;
            run = 0;
        }
        right = i;
        right_runs = runs;
    }
    steps += (left_read + 1 - read.left) + (right_read - i) + 1;
    if (left_runs + right_runs > clue_count)
        return false;
    if (ends != nullptr)
        *ends = LineEnds{left, left_runs, right, right_runs};
    return solve_middle(line_clue, left_runs, clue_count - left_runs - right_runs, cells + left, right - left, scratch,
                        steps);
}


// Solving a line again. The windows a line keeps hold, per run count j, the
// splits that lie on some arrangement of the clue agreeing with the known
// cells: the forward and backward windows of a solve, and-ed. Cells that a
// solve fixed hold in every arrangement, so they change none of these.
//
// When cells change (from unknown to known), the arrangements that agree
// with them are some of the old ones, which pass only through kept splits.
// So each window is worked out again from the one before it as a solve
// would, then and-ed with the kept one; a window reads only the cells
// between the lowest kept split of the window before it and the highest of
// its own, and when none of those changed and the window before came out as
// kept, it comes out as kept too without being worked out. The same holds
// from the right. A cell's values can then change only where a window that
// changed reaches, or where a run placed from a window reads a changed
// cell: only those stretches of cells are worked out again, from the windows
// whose kept splits reach them.
//
// Since every split a solve can find again is a kept one, each window is
// worked out only over the splits from its lowest kept one to its highest,
// held from the lowest on: most kept windows span a few splits, so most
// windows take one word whatever the line's slack, and the passes below
// handle those a word at a time. On a first solve a window spans every
// split it could hold.
namespace {

// Bit x of out: bits x .. x + by - 1 of in are all set; in has a word
// past the last one read, and words words are written.
void and_ahead(const std::uint64_t* in, std::int32_t words, std::int32_t by, std::uint64_t* out)
{
    const std::int32_t whole = by / 64;
    const int shift = by % 64;
    UNROLL_WORDS
    for (std::int32_t w = 0; w < words; ++w) {
        const std::uint64_t low = in[w + whole];
        const std::uint64_t ahead = shift == 0 ? low : (low >> shift) | (in[w + whole + 1] << (64 - shift));
        out[w] = in[w] & ahead;
    }
}

// row = every split reached from seeds upwards through splits whose mask
// bit is set (seeds within the mask), over words words.
void spread_up(const std::uint64_t* seeds, const std::uint64_t* mask, std::int32_t words, std::uint64_t* row)
{
    Carry carry = 0;
    UNROLL_WORDS
    for (std::int32_t w = 0; w < words; ++w) {
        const std::uint64_t g = mask[w];
        const std::uint64_t t = seeds[w];
        row[w] = t | ((add_with_carry(g, t, carry) ^ g) & g);
    }
}

// Within one word: the bits of x and those reached from them downwards
// through bits of m, in six doubling steps: after the step of s, a bit is
// reached from x up to 2s above it through bits of m, and m holds where s
// consecutive bits of it begin.
[[gnu::always_inline]] inline std::uint64_t spread_down_word(std::uint64_t x, std::uint64_t m)
{
    x |= (x >> 1) & m;
    m &= m >> 1;
    x |= (x >> 2) & m;
    m &= m >> 2;
    x |= (x >> 4) & m;
    m &= m >> 4;
    x |= (x >> 8) & m;
    m &= m >> 8;
    x |= (x >> 16) & m;
    m &= m >> 16;
    return x | ((x >> 32) & m);
}

// spread_down_word, stopping once no stretch of the mask is long enough
// to carry further: windows of kept splits mostly hold short ones.
[[gnu::always_inline]] inline std::uint64_t spread_down_short(std::uint64_t x, std::uint64_t m)
{
    x |= (x >> 1) & m;
    m &= m >> 1;
    x |= (x >> 2) & m;
    m &= m >> 2;
    if (m == 0)
        return x;
    x |= (x >> 4) & m;
    m &= m >> 4;
    x |= (x >> 8) & m;
    m &= m >> 8;
    x |= (x >> 16) & m;
    m &= m >> 16;
    return x | ((x >> 32) & m);
}

// row[d] = seeds[d] | (mask[d] & row[d + 1]): reached from seeds downwards,
// through the splits whose mask bit is set, a word at a time; the top bit
// of a word takes what reached bit 0 of the word above.
void spread_down(const std::uint64_t* seeds, const std::uint64_t* mask, std::int32_t words, std::uint64_t* row)
{
    std::uint64_t carry = 0;
    for (std::int32_t w = words - 1; w >= 0; --w) {
        const std::uint64_t m = mask[w];
        const std::uint64_t x = spread_down_word(seeds[w] | ((carry & (m >> 63)) << 63), m);
        row[w] = x;
        carry = x & 1;
    }
}

// The bits of a window where a run of length cells, starting at split
// start + d, has every cell able to be filled: two pieces of a power of two
// (powers[p] holds runs of 2^p).
template <std::int32_t fixed_words>
[[gnu::always_inline]] inline void run_fits(const std::uint64_t* powers, std::int32_t set_words, std::int32_t start,
                                            std::int32_t length, std::int32_t window, std::uint64_t* out)
{
    const std::int32_t p = std::bit_width(std::uint32_t(length)) - 1;
    const std::uint64_t* const piece = powers + std::size_t(p) * std::size_t(set_words);
    const std::int32_t rest = length - (std::int32_t(1) << p);
    if (rest == 0) {
        extract<fixed_words>(piece, start, window, out);
        return;
    }
    // Both pieces read in one pass, a word of each at a time (powers have
    // a word past the last one read).
    const std::int32_t words = fixed_words > 0 ? fixed_words : words_for(window);
    const std::uint64_t* const first = piece + word_index(start);
    const std::uint64_t* const second = piece + word_index(start + rest);
    const int first_shift = bit_index(start);
    const int second_shift = bit_index(start + rest);
    UNROLL_WORDS
    for (std::int32_t w = 0; w < words; ++w)
        out[w] = ((first[w] >> first_shift) | ((first[w + 1] << 1) << (63 - first_shift))) &
                 ((second[w] >> second_shift) | ((second[w + 1] << 1) << (63 - second_shift)));
    clear_above(out, window);
}

[[gnu::always_inline]] inline bool same_words(const std::uint64_t* a, const std::uint64_t* b, std::int32_t words)
{
    std::uint64_t differ = 0;
    UNROLL_WORDS
    for (std::int32_t w = 0; w < words; ++w)
        differ |= a[w] ^ b[w];
    return differ == 0;
}

[[gnu::always_inline]] inline bool any_word(const std::uint64_t* a, std::int32_t words)
{
    std::uint64_t any = 0;
    UNROLL_WORDS
    for (std::int32_t w = 0; w < words; ++w)
        any |= a[w];
    return any != 0;
}

constexpr std::uint8_t forward_done = 1;
constexpr std::uint8_t backward_done = 2;
constexpr std::uint8_t row_changed = 4;   // the window differs from the kept one
constexpr std::uint8_t fit_known = 8;     // where run j fits is worked out, in the solve's fit table

// A stretch of cells to work out again, with the windows that reach it.
struct Redo {
    std::int32_t from;
    std::int32_t to;
    std::int32_t low_row;
    std::int32_t high_row;
};

// Bits at .. at + 63 of a line bit set, which has a word past the last
// one read.
[[gnu::always_inline]] inline std::uint64_t word_at(const std::uint64_t* bits, std::int32_t at)
{
    const std::uint64_t* const from = bits + word_index(at);
    const int shift = bit_index(at);
    return (from[0] >> shift) | ((from[1] << 1) << (63 - shift));
}

// The lowest count bits, 1 <= count <= 64.
[[gnu::always_inline]] inline std::uint64_t low_bits(std::int32_t count)
{
    return ~std::uint64_t(0) >> (64 - count);
}

// bits[at, at + 64) |= v.
[[gnu::always_inline]] inline void or_word_at(std::uint64_t* bits, std::int32_t at, std::uint64_t v)
{
    std::uint64_t* const to = bits + word_index(at);
    const int shift = bit_index(at);
    to[0] |= v << shift;
    to[1] |= (v >> 1) >> (63 - shift);
}

// out[0, count) = in[by, by + count): bit d of out is bit d + by of in
// (by may be negative), in having in_words words and nothing outside them;
// out is cleared above count. Moves a window from one lowest split to
// another.
[[gnu::always_inline]] inline void move_bits(const std::uint64_t* in, std::int32_t in_words, std::int32_t by,
                                             std::int32_t count, std::uint64_t* out)
{
    const std::int32_t words = words_for(count);
    const std::int32_t whole = by >> 6;   // rounded down
    const int shift = by & 63;
    // Word w of out reads words w + whole and, when shift is not 0, the one
    // below it, of in: only words first .. last - 1 read any word of it.
    const std::int32_t first = std::clamp(-whole - (shift != 0), 0, words);
    const std::int32_t last = std::clamp(in_words - whole, first, words);
    std::fill(out, out + first, 0);
    if (shift == 0) {
        for (std::int32_t w = first; w < last; ++w)
            out[w] = in[w + whole];
    } else {
        for (std::int32_t w = first; w < last; ++w) {
            const std::int32_t i = w + whole;
            const std::uint64_t low = i >= 0 ? in[i] >> shift : 0;
            const std::uint64_t high = i + 1 < in_words ? in[i + 1] << (64 - shift) : 0;
            out[w] = low | high;
        }
    }
    std::fill(out + last, out + words, 0);
    clear_above(out, count);
}

// Keeps, for the next solve, the windows of rows touched[0, touched_count)
// that changed (row_changed in state), each from its lowest split on: from
// forward's rows into rows, and their lowest and highest splits. Window j
// lies from split lo[j] (window splits) on a first solve, from its kept
// lowest split otherwise. Apart from the solve, whose registers it would
// otherwise share.
template <bool fresh, std::int32_t fixed_words>
[[gnu::noinline]] void keep_changed(const std::int32_t* touched, std::int32_t touched_count, const std::uint8_t* state,
                                    const std::uint64_t* forward, std::size_t stride, const std::int32_t* lo,
                                    std::int32_t window, std::int32_t* splits, std::uint64_t* rows)
{
    for (std::int32_t t = 0; t < touched_count; ++t) {
        const std::int32_t r = touched[t];
        if (!(state[r] & row_changed))
            continue;
        const std::size_t offset = std::size_t(r) * stride;
        const std::uint64_t* const row = forward + offset;
        std::uint64_t* const to = rows + offset;
        const std::int32_t at = fresh ? lo[r] : splits[2 * r];
        const std::int32_t count = fresh ? window : splits[2 * r + 1] - at + 1;
        const std::int32_t words = fixed_words > 0 ? fixed_words : words_for(count);
        if (words == 1) {
            const std::uint64_t bits = row[0];
            const std::int32_t low = __builtin_ctzll(bits);
            to[0] = bits >> low;
            splits[2 * r] = at + low;
            splits[2 * r + 1] = at + 63 - __builtin_clzll(bits);
            continue;
        }
        const std::int32_t low = lowest_bit(row, words);
        const std::int32_t high = highest_bit(row, words);
        const std::int32_t whole = word_index(low);
        const int shift = bit_index(low);
        const std::int32_t last = words - whole - 1;   // the last word written
        if (shift == 0) {
            for (std::int32_t w = 0; w <= last; ++w)
                to[w] = row[w + whole];
        } else {
            for (std::int32_t w = 0; w < last; ++w)
                to[w] = (row[w + whole] >> shift) | (row[w + whole + 1] << (64 - shift));
            to[last] = row[words - 1] >> shift;
        }
        splits[2 * r] = at + low;
        splits[2 * r + 1] = at + high;
    }
}

// fixed_words, when not 0, is the word count of every window: on a first
// solve of a line of a few words, where every window spans the slack.
template <bool fresh, std::int32_t fixed_words>
bool solve_again(const LineClue& clue, std::uint8_t* cells, std::int32_t n, std::int32_t window, LineMemory& memory,
                 LineScratch& scratch, std::int64_t& steps, const std::int32_t* changed,
                 std::int32_t change_count)
{
    const std::int32_t k = clue.count;
    const std::int32_t* const runs = clue.runs;
    const std::int32_t* const lo = clue.starts;
    const std::size_t stride = std::size_t(words_for(window));

    // Bit sets over the line's cells and one extra empty cell at n: may be
    // empty, may be filled, runs of 2^p cells that may all be filled; and
    // over splits, whether the cell before may be empty.
    const std::int32_t set_words = line_words(scratch.max_length);
    const std::int32_t live = line_words(n);
    std::uint64_t* const may_empty = scratch.cell_masks.data();
    std::uint64_t* const may_fill = may_empty + set_words;
    std::fill(may_empty, may_empty + live, 0);
    std::fill(may_fill, may_fill + live, 0);
    mask_cells(cells, n, may_empty, may_fill);
    clear_above(may_empty, n);
    clear_above(may_fill, n);
    may_empty[n / 64] |= std::uint64_t(1) << (n % 64);
    std::uint64_t* const gap = scratch.sides.data();
    std::uint64_t* const powers = gap + set_words;
    gap[0] = (may_empty[0] << 1) | 1;
    for (std::int32_t w = 1; w < live; ++w)
        gap[w] = (may_empty[w] << 1) | (may_empty[w - 1] >> 63);
    std::copy(may_fill, may_fill + live, powers);
    std::int32_t levels = 1;
    for (; (std::int64_t(2) << (levels - 1)) <= clue.longest; ++levels) {
        std::uint64_t* const level = powers + std::size_t(levels) * set_words;
        and_ahead(level - set_words, live - 1, std::int32_t(1) << (levels - 1), level);
        level[live - 1] = 0;
    }
    // Steps as the other solves count them, about a nanosecond each: a
    // word of a window worked out here costs about three times what a word
    // of solve_wide's tables does, with its skipping of rows.
    steps += 6 * std::int64_t(live) * levels + n / 4;
    std::int64_t work = 0;   // words of windows worked out

    std::uint64_t* const marks = scratch.marks.data();
    std::uint64_t* const can_fill = marks;
    std::uint64_t* const can_gap = marks + set_words;   // bit i: cell i - 1 can be empty
    std::uint64_t* const open = marks + 2 * std::size_t(set_words);
    std::uint64_t* const seeds = marks + 3 * std::size_t(set_words);
    std::uint64_t* const placed = marks + 4 * std::size_t(set_words);
    std::uint64_t* const forward = scratch.forward.data();
    std::uint64_t* const backward = scratch.reverse.data();
    std::uint8_t* const state = scratch.row_state.data();
    std::fill(state, state + k + 1, 0);
    // Where run j fits, worked out the first time one of the passes below
    // needs it.
    std::uint64_t* const fit_table = scratch.fits.data();
    // Window j holds the splits from base(j) on, width(j) of them: its kept
    // ones, or on a first solve every split it could hold.
    // The lookups below take their pointers and sizes by value: captured by
    // reference, they are read again from the stack after every byte stored
    // (a byte may alias anything), which the passes do once a row.
    std::int32_t* const splits = memory.splits;
    auto base = [=](std::int32_t j) { return fresh ? lo[j] : splits[2 * j]; };
    auto width = [=](std::int32_t j) { return fresh ? window : splits[2 * j + 1] - splits[2 * j] + 1; };
    auto words_of = [=](std::int32_t count) { return fixed_words > 0 ? fixed_words : words_for(count); };
    auto row_words = [=](std::int32_t j) { return words_of(width(j)); };
    auto fit_of = [=](std::int32_t j) INLINE_LAMBDA -> const std::uint64_t* {
        std::uint64_t* const fits = fit_table + std::size_t(j) * stride;
        if (!(state[j] & fit_known)) {
            const std::int32_t count = width(j);
            if (count <= 64) {
                const std::int32_t p = std::bit_width(std::uint32_t(runs[j])) - 1;
                const std::uint64_t* const piece = powers + std::size_t(p) * std::size_t(set_words);
                const std::int32_t at = base(j);
                const std::int32_t rest = runs[j] - (std::int32_t(1) << p);
                // Bits above the window's are left as they come: every
                // use ands the fits with a window, clear above them.
                fits[0] = word_at(piece, at);
                if (rest != 0)
                    fits[0] &= word_at(piece, at + rest);
            } else {
                run_fits<fixed_words>(powers, set_words, base(j), runs[j], count, fits);
            }
            state[j] |= fit_known;
        }
        return fits;
    };
    std::uint64_t* const kept_rows = memory.rows;
    auto kept = [=](std::int32_t j) { return kept_rows + std::size_t(j) * stride; };
    auto refuse = [&] {
        steps += 18 * work;
        return false;
    };

    // The first j in [from, to] where holds(j), or to + 1: holds turns
    // from false to true once along the rows.
    auto first_row = [](std::int32_t from, std::int32_t to, auto holds) {
        while (from <= to) {
            const std::int32_t middle = from + (to - from) / 2;
            if (holds(middle))
                to = middle - 1;
            else
                from = middle + 1;
        }
        return from;
    };
    // The same, for a row expected near from: steps doubling from it, then
    // a binary search within the last step.
    auto next_row = [&](std::int32_t from, std::int32_t to, auto holds) {
        for (std::int32_t step = 1; from <= to; step *= 2) {
            const std::int32_t probe = std::min(to, from + step - 1);
            if (holds(probe))
                return first_row(from, probe - 1, holds);
            from = probe + 1;
        }
        return from;
    };
    // A window of words words worked out, and-ed with the kept one (the
    // arrangements now are some of those then); differs tells whether it
    // changed. False when no split is left: no arrangement agrees.
    auto keep_within = [&work, kept](std::uint64_t* row, std::int32_t j, std::int32_t words, bool& differs) {
        work += words;
        if (words == 1) {
            if (!fresh) {
                const std::uint64_t old = kept(j)[0];
                row[0] &= old;
                differs = row[0] != old;
            }
            return row[0] != 0;
        }
        if (!fresh) {
            const std::uint64_t* const old = kept(j);
            UNROLL_WORDS
            for (std::int32_t w = 0; w < words; ++w)
                row[w] &= old[w];
            differs = !same_words(row, old, words);
        }
        return any_word(row, words);
    };
    std::int32_t* const touched = scratch.rows_touched.data();   // rows worked out, in increasing order
    std::int32_t touched_count = 0;

    // From the left: the windows that the changed cells can reach, until
    // one comes out as kept past them. Window j reads the cells from the
    // lowest kept split of window j - 1 to the highest of its own; both
    // grow with j, so the rows that read no changed cell are passed over.
    bool differs = false;   // the window before came out unlike the kept one
    std::int32_t next_change = 0;
    for (std::int32_t j = 0; j <= k;) {
        if (!fresh && !differs) {
            const std::int32_t from = j == 0 ? 0 : splits[2 * (j - 1)];
            while (next_change < change_count && changed[next_change] < from)
                ++next_change;
            if (next_change == change_count)
                break;   // every later window comes out as kept
            const std::int32_t cell = changed[next_change];
            if (cell > splits[2 * j + 1] - 1) {
                j = first_row(j + 1, k, [&](std::int32_t r) { return splits[2 * r + 1] - 1 >= cell; });
                continue;
            }
        }
        std::uint64_t* const row = forward + std::size_t(j) * stride;
        const std::int32_t at = base(j);
        const std::int32_t count = width(j);
        const std::int32_t words = words_of(count);
        if (words == 1 && (j == 0 || row_words(j - 1) == 1)) {
            // One word each, the common case once windows are kept.
            const std::uint64_t gaps = word_at(gap, at) & low_bits(count);
            std::uint64_t seed = 1;
            if (j > 0) {
                const std::uint64_t* const before =
                    (state[j - 1] & forward_done) ? forward + std::size_t(j - 1) * stride : kept(j - 1);
                const std::int32_t by = at - (base(j - 1) + runs[j - 1] + 1);
                seed = by < 64 ? ((before[0] & fit_of(j - 1)[0]) >> by) & gaps : 0;
            }
            row[0] = seed | (((gaps + seed) ^ gaps) & gaps);
        } else {
            extract<fixed_words>(gap, at, count, open);
            if (j == 0) {
                assert(at == 0);
                std::fill(seeds, seeds + words, 0);
                seeds[0] = 1;
            } else {
                // Run j - 1 placed at each split of window j - 1, then its
                // empty cell: the split after that, in window j.
                const std::uint64_t* const before =
                    (state[j - 1] & forward_done) ? forward + std::size_t(j - 1) * stride : kept(j - 1);
                const std::uint64_t* const fit = fit_of(j - 1);
                if constexpr (fresh) {
                    // Every window from lo(j): they line up.
                    UNROLL_WORDS
                    for (std::int32_t w = 0; w < words; ++w)
                        seeds[w] = before[w] & fit[w] & open[w];
                } else {
                    const std::int32_t before_words = row_words(j - 1);
                    for (std::int32_t w = 0; w < before_words; ++w)
                        placed[w] = before[w] & fit[w];
                    move_bits(placed, before_words, at - (base(j - 1) + runs[j - 1] + 1), count, seeds);
                    UNROLL_WORDS
                    for (std::int32_t w = 0; w < words; ++w)
                        seeds[w] &= open[w];
                }
            }
            spread_up(seeds, open, words, row);
        }
        if (!keep_within(row, j, words, differs))
            return refuse();
        // A first solve works out every window.
        state[j] |= forward_done | ((fresh || differs) ? row_changed : 0);
        touched[touched_count++] = j;
        ++j;
    }
    if (!bit((state[k] & forward_done) ? forward + std::size_t(k) * stride : kept(k), n + 1 - base(k)))
        return refuse();

    // From the right, the same: window j reads the cells from its lowest
    // kept split to its highest plus run j and the empty cell after it.
    differs = false;
    const std::int32_t forward_count = touched_count;
    std::int32_t last_change = change_count - 1;
    for (std::int32_t j = k; j >= 0;) {
        if (!fresh && !differs) {
            const std::int32_t to = j == k ? n - 1 : splits[2 * j + 1] + runs[j];
            while (last_change >= 0 && changed[last_change] > to)
                --last_change;
            if (last_change < 0)
                break;
            const std::int32_t cell = changed[last_change];
            if (cell < splits[2 * j]) {
                // The last row whose lowest split is at or before the cell
                // (row 0 starts at split 0).
                j = first_row(0, j - 1, [&](std::int32_t r) { return splits[2 * r] > cell; }) - 1;
                continue;
            }
        }
        std::uint64_t* const row = backward + std::size_t(j) * stride;
        const std::int32_t at = base(j);
        const std::int32_t count = width(j);
        const std::int32_t words = words_of(count);
        if (words == 1 && (j == k || row_words(j + 1) == 1)) {
            const std::uint64_t mask = low_bits(count);
            std::uint64_t seed = std::uint64_t(1) << ((n + 1 - at) & 63);
            if (j < k) {
                const std::uint64_t* const after =
                    (state[j + 1] & backward_done) ? backward + std::size_t(j + 1) * stride : kept(j + 1);
                const std::int32_t by = base(j + 1) - (at + runs[j] + 1);
                seed = by < 64 ? (after[0] << by) & fit_of(j)[0] & word_at(may_empty, at + runs[j]) & mask : 0;
            }
            row[0] = spread_down_short(seed, word_at(may_empty, at) & mask);
        } else {
            extract<fixed_words>(may_empty, at, count, open);   // bit d: the cell at split at + d may be empty
            if (j == k) {
                const std::int32_t last = n + 1 - at;
                std::fill(seeds, seeds + words, 0);
                seeds[last / 64] = std::uint64_t(1) << (last % 64);
            } else {
                // Run j placed at each split of window j, its empty cell,
                // then a split of window j + 1.
                const std::uint64_t* const after =
                    (state[j + 1] & backward_done) ? backward + std::size_t(j + 1) * stride : kept(j + 1);
                const std::uint64_t* const fit = fit_of(j);
                extract<fixed_words>(may_empty, at + runs[j], count, placed);   // the empty cell after the run
                if constexpr (fresh) {
                    UNROLL_WORDS
                    for (std::int32_t w = 0; w < words; ++w)
                        seeds[w] = after[w] & fit[w] & placed[w];
                } else {
                    move_bits(after, row_words(j + 1), at + runs[j] + 1 - base(j + 1), count, seeds);
                    UNROLL_WORDS
                    for (std::int32_t w = 0; w < words; ++w)
                        seeds[w] &= fit[w] & placed[w];
                }
            }
            spread_down(seeds, open, words, row);
        }
        if (!keep_within(row, j, words, differs))
            return refuse();
        // The new window, in forward's row: the window from the left and
        // this one, or this one alone (it is within the kept one). It
        // changed when it differs from the kept one.
        std::uint64_t* const now_row = forward + std::size_t(j) * stride;
        if (state[j] & forward_done) {
            if (words == 1) {
                now_row[0] &= row[0];
                assert(now_row[0] != 0);
                if (!fresh && now_row[0] != kept(j)[0])
                    state[j] |= row_changed;
            } else {
                UNROLL_WORDS
                for (std::int32_t w = 0; w < words; ++w)
                    now_row[w] &= row[w];
                assert(any_word(now_row, words));
                if (!fresh && !(state[j] & row_changed) && !same_words(now_row, kept(j), words))
                    state[j] |= row_changed;
            }
        } else {
            touched[touched_count++] = j;
            // A word or a few: copied here, not by a call.
            now_row[0] = row[0];
            for (std::int32_t w = 1; w < words; ++w)
                now_row[w] = row[w];
            if (fresh || differs)
                state[j] |= row_changed;
        }
        state[j] |= backward_done;
        --j;
    }
    // The rows worked out, in increasing order: those from the left, then
    // those only from the right (found in decreasing order), merged from
    // the top down, the second kind set aside in the stretches' buffer
    // (free until the stretches are found; std::inplace_merge would take a
    // buffer from the heap on every solve).
    {
        std::int32_t* const aside = scratch.reps.data();
        const std::int32_t right_only = touched_count - forward_count;
        std::copy(touched + forward_count, touched + touched_count, aside);   // decreasing
        std::int32_t from_left = forward_count - 1;
        std::int32_t out = touched_count - 1;
        for (std::int32_t r = 0; r < right_only; ++r) {
            const std::int32_t row = aside[r];
            while (from_left >= 0 && touched[from_left] > row)
                touched[out--] = touched[from_left--];
            touched[out--] = row;
        }
        assert(out == from_left);
    }

    auto now = [=](std::int32_t j) {
        return (state[j] & (forward_done | backward_done)) ? forward + std::size_t(j) * stride : kept(j);
    };
    // A window as it stands now, where it lies and its size.
    struct RowWindow {
        const std::uint64_t* row;
        std::int32_t at;
        std::int32_t count;
        std::int32_t words;
    };
    auto window_at = [=](std::int32_t j) {
        const std::int32_t count = width(j);
        return RowWindow{now(j), base(j), count, words_of(count)};
    };
    // The cells a window's kept splits and runs reach: the empty cell
    // before each split, the cells of run j placed at each; both grow with j.
    auto reach_low = [=](std::int32_t j) { return std::max(0, (fresh ? lo[j] : splits[2 * j]) - 1); };
    auto reach_high = [=](std::int32_t j) {
        if (j == k)
            return n - 1;
        return std::min(n - 1, (fresh ? lo[j] + window - 1 : splits[2 * j + 1]) + runs[j] - 1);
    };

    // The windows whose cells are worked out again: those that changed and
    // the ones before them (whose runs end in them), in order, merged with
    // those whose runs read a changed cell, a range of rows for each cell;
    // each range of rows with every window reaching its cells, in stretches
    // that share no window.
    Redo* const redo = reinterpret_cast<Redo*>(scratch.reps.data());
    static_assert(sizeof(Redo) == 4 * sizeof(std::int32_t));
    std::int32_t redo_count = 0;
    // Rows first..last (first growing from call to call) affected: their
    // cells join the last stretch when they meet it, or when the windows
    // reaching them meet its windows.
    // Both ends of the cells a window reaches grow with j, and so does the
    // first cell of each new stretch: the rows reaching a stretch are found
    // by walking on from where the last search stopped.
    std::int32_t low_scan = 0;   // no row before it reaches the last stretch begun
    auto last_reaching = [&](std::int32_t from_row, std::int32_t to) {
        return next_row(from_row + 1, k, [&](std::int32_t r) { return reach_low(r) > to; }) - 1;
    };
    auto add_rows = [&](std::int32_t first, std::int32_t last) {
        const std::int32_t from = reach_low(first);
        const std::int32_t to = reach_high(last);
        if (redo_count > 0 && from <= redo[redo_count - 1].to + 1) {
            Redo& stretch = redo[redo_count - 1];
            if (to > stretch.to) {
                stretch.to = to;
                stretch.high_row = last_reaching(std::max(stretch.high_row, last), to);
            }
            return;
        }
        low_scan = next_row(low_scan, first, [&](std::int32_t r) { return reach_high(r) >= from; });
        Redo stretch{from, to, low_scan, last_reaching(last, to)};
        if (redo_count > 0 && stretch.low_row <= redo[redo_count - 1].high_row) {
            Redo& before = redo[redo_count - 1];
            before.to = std::max(before.to, stretch.to);
            before.high_row = std::max(before.high_row, stretch.high_row);
            return;
        }
        redo[redo_count++] = stretch;
    };
    if (fresh) {
        add_rows(0, k);
    } else {
        std::int32_t t = 0;
        std::int32_t c = 0;
        // The rows whose runs read changed[c]: from cell_first, the first
        // whose reach ends at or past it, to cell_last, the last whose lowest
        // split is at or before it; both grow with c.
        std::int32_t cell_first = 0;
        std::int32_t cell_last = 0;
        std::int32_t cell_read = -1;   // the change cell_first and cell_last are for
        while (t < touched_count || c < change_count) {
            while (t < touched_count && !(state[touched[t]] & row_changed))
                ++t;
            std::int32_t first = k + 1;
            std::int32_t last = -1;
            const std::int32_t changed_row = t < touched_count ? touched[t] : k + 1;
            if (c < change_count && cell_read != c) {
                const std::int32_t cell = changed[c];
                cell_first = next_row(cell_first, k, [&](std::int32_t r) { return reach_high(r) + 1 >= cell; });
                cell_last = next_row(cell_last + 1, k, [&](std::int32_t r) { return splits[2 * r] > cell; }) - 1;
                cell_read = c;
            }
            if (changed_row <= k && (c == change_count || std::max(0, changed_row - 1) <= cell_first)) {
                // With the changed rows right after it.
                first = std::max(0, changed_row - 1);
                last = changed_row;
                for (++t; t < touched_count && touched[t] == last + 1 && (state[touched[t]] & row_changed); ++t)
                    ++last;
            } else if (c < change_count) {
                first = cell_first;
                last = cell_last;
                ++c;
            } else {
                break;
            }
            if (first <= last)
                add_rows(first, last);
        }
    }
    for (std::int32_t s = 0; s < redo_count; ++s) {
        const Redo stretch = redo[s];
        if (stretch.to < stretch.from)
            continue;
        const std::int32_t first_word = std::max(0, (lo[stretch.low_row] - 1) / 64);
        const std::int32_t end_word = std::min(
            live, words_for(std::int64_t(lo[stretch.high_row]) + window +
                            (stretch.high_row < k ? runs[stretch.high_row] : 0)) + 2);
        std::fill(can_fill + first_word, can_fill + end_word, 0);
        std::fill(can_gap + first_word, can_gap + end_word, 0);
        // Each row reads the window after it, which the next row takes over.
        RowWindow next = window_at(stretch.low_row);
        for (std::int32_t r = stretch.low_row; r <= stretch.high_row; ++r) {
            const RowWindow here = next;
            if (r < k)
                next = window_at(r + 1);
            const std::uint64_t* const row = here.row;
            const std::int32_t at = here.at;
            const std::int32_t count = here.count;
            const std::int32_t words = here.words;
            if (words == 1 && (r == k || (next.words == 1 && runs[r] <= 64))) {
                or_word_at(can_gap, at, row[0]);
                ++work;
                if (r == k)
                    continue;
                const std::int32_t run = runs[r];
                const std::int32_t by = next.at - (at + run + 1);
                const std::uint64_t starts = by < 64 ? (next.row[0] << by) & row[0] & fit_of(r)[0] : 0;
                if (starts == 0)
                    continue;
                // The run's cells from each start: two words, widened by
                // doubling.
                std::uint64_t low = starts;
                std::uint64_t high = 0;
                std::int32_t covered = 1;
                while (covered < run) {
                    const std::int32_t by_now = std::min(covered, run - covered);
                    high |= (high << by_now) | ((low >> 1) >> (63 - by_now));
                    low |= low << by_now;
                    covered += by_now;
                }
                // Both words or-ed in at once: three words of can_fill.
                std::uint64_t* const to = can_fill + word_index(at);
                const int shift = bit_index(at);
                to[0] |= low << shift;
                to[1] |= ((low >> 1) >> (63 - shift)) | (high << shift);
                to[2] |= (high >> 1) >> (63 - shift);
                continue;
            }
            or_at<fixed_words>(can_gap, at, row, count);
            work += words;
            if (r == k)
                continue;
            const std::uint64_t* const fit = fit_of(r);
            std::uint64_t any = 0;
            if constexpr (fresh) {
                UNROLL_WORDS
                for (std::int32_t w = 0; w < words; ++w) {
                    placed[w] = row[w] & fit[w] & next.row[w];
                    any |= placed[w];
                }
            } else {
                move_bits(next.row, next.words, at + runs[r] + 1 - next.at, count, placed);
                UNROLL_WORDS
                for (std::int32_t w = 0; w < words; ++w) {
                    placed[w] &= row[w] & fit[w];
                    any |= placed[w];
                }
            }
            if (any == 0)
                continue;
            const std::int32_t spread = count + runs[r] - 1;
            const std::int32_t spread_words = words_for(spread);
            for (std::int32_t w = words; w < spread_words; ++w)   // a word or none
                placed[w] = 0;
            widen_by(placed, spread_words, runs[r]);
            or_at(can_fill, at, placed, spread);
            work += spread_words - words;
        }
        for (std::int32_t w = stretch.from / 64; w <= stretch.to / 64; ++w) {
            std::uint64_t open_cells = may_empty[w] & may_fill[w];
            if (w == stretch.from / 64)
                open_cells &= ~std::uint64_t(0) << (stretch.from % 64);
            if (w == stretch.to / 64 && stretch.to % 64 != 63)
                open_cells &= (std::uint64_t(1) << (stretch.to % 64 + 1)) - 1;
            const std::uint64_t empty_ok = (can_gap[w] >> 1) | (can_gap[w + 1] << 63);
            assert((open_cells & ~empty_ok & ~can_fill[w]) == 0);
            for (std::uint64_t fill = open_cells & ~empty_ok; fill != 0; fill &= fill - 1)
                cells[64 * w + __builtin_ctzll(fill)] = filled;
            for (std::uint64_t clear = open_cells & empty_ok & ~can_fill[w]; clear != 0; clear &= clear - 1)
                cells[64 * w + __builtin_ctzll(clear)] = empty;
        }
    }

    // Kept for the next solve.
    keep_changed<fresh, fixed_words>(touched, touched_count, state, forward, stride, lo, window, splits, kept_rows);
    std::copy(cells, cells + n, memory.cells);
    memory.kept = true;
    steps += 18 * work + n / 8 + k + 1;
    return true;
}

} // namespace

bool worth_keeping(const std::uint8_t* line, std::int32_t low, std::int32_t high, std::int32_t& long_unknown_at)
{
    // Cells only become known between two solves of a line, and mostly at
    // the edges of what is unknown, so the middle of the long unknown
    // stretch found last time is most often still unknown: it is read
    // first, before the whole part.
    const std::int32_t at = long_unknown_at;
    if (at >= low && at + long_stretch <= high) {
        std::uint64_t any_known = 0;
        for (std::int32_t i = at; i + 8 <= at + long_stretch; i += 8)
            any_known |= cells_word(line + i);
        if (any_known == 0)
            return false;
    }
    const std::uint8_t* const cells = line + low;
    const std::int32_t length = high - low;
    std::int32_t start = 0;
    if (has_unknown_stretch(cells, length, long_stretch, &start)) {
        std::int32_t end = start + long_stretch;
        while (end < length && cells[end] == unknown)
            ++end;
        long_unknown_at = low + start + (end - start - long_stretch) / 2;
        return false;
    }
    long_unknown_at = -1;
    // Unknown cells are zero bytes, counted eight at a time.
    constexpr std::uint64_t low_seven = 0x7F7F7F7F7F7F7F7Full;
    std::int32_t open = 0;
    std::int32_t i = 0;
    for (; i + 8 <= length; i += 8) {
        const std::uint64_t word = cells_word(cells + i);
        // The top bit of each zero byte, summed byte by byte with one
        // multiplication (x86-64 has no popcount instruction by default).
        const std::uint64_t zero_tops = ~(((word & low_seven) + low_seven) | word | low_seven);
        open += std::int32_t(((zero_tops >> 7) * 0x0101010101010101ull) >> 56);
    }
    for (; i < length; ++i)
        open += cells[i] == unknown;
    return 2 * open >= length;
}

std::size_t line_memory_words(const LineClue& clue, std::int32_t length)
{
    const std::int32_t need = clue.starts[clue.count];
    if (need > length + 1)
        return 0;
    return std::size_t(clue.count + 1) * std::size_t(words_for(length + 2 - need));
}

bool solve_line_again(const LineClue& clue, std::uint8_t* cells, std::int32_t length, LineMemory& memory,
                      LineScratch& scratch, std::int64_t& steps)
{
    const std::int32_t n = length;
    assert(n <= scratch.max_length && clue.starts[0] == 0);
    const std::int32_t need = clue.starts[clue.count];
    const bool fresh = !memory.kept;
    memory.kept = false;   // until this solve has ended well
    if (need > n + 1)
        return false;
    const std::int32_t window = n + 2 - need;

    // The cells changed since the last solve.
    std::int32_t* const changed = scratch.changed_cells.data();
    std::int32_t change_count = 0;
    if (!fresh) {
        const std::uint8_t* const then = memory.cells;
        auto note = [&](std::int32_t i) {
            assert(then[i] == unknown);
            changed[change_count++] = i;
        };
        for_each_change(then, cells, 0, n, note);
        if (change_count == 0) {
            steps += n / 4 + 1;
            memory.kept = true;
            return true;
        }
    }
    if (!fresh)
        steps += n / 4;
    if (!fresh)
        return solve_again<false, 0>(clue, cells, n, window, memory, scratch, steps, changed, change_count);
    return with_fixed_words(window, [&]<std::int32_t words>() INLINE_LAMBDA {
        return solve_again<true, words>(clue, cells, n, window, memory, scratch, steps, changed, change_count);
    });
}

} // namespace solve
