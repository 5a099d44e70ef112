// The exact line deduction with each set of split points in one word (two
// where the compiler has 128-bit integers), for the short lines of
// published puzzles, which make up nearly all the solves of a check or a
// search for givens at those sizes.
//
// Split point i (0 <= i <= n + 1) sits before cell i of the line with one
// extra empty cell at n. From the left, forward[j] holds the splits i where
// cells [0, i) can hold runs 0..j-1, each followed by an empty cell, so that
// cell i - 1 is empty: forward[0] is split 0 spread upwards through cells
// that may be empty, and forward[j + 1] the splits just after run j's empty
// cell, for each start in forward[j] where the run fits, spread upwards
// again. Spreading a set of bits upwards through a mask is one addition:
// the carry runs through each stretch of mask bits above a set bit.
//
// From the right, the same pass runs on the reversed line with the runs in
// reverse order, and each set is turned round to the line's own splits:
// backward[j] holds split i + 1 when cells [i, n) can hold runs j..k-1, each
// after an empty cell, cell i empty. A cell i can be empty when split i + 1
// is in forward[j] and backward[j] for some j; it can be filled when some
// run j covers it starting at a split of forward[j] where it fits, with the
// split after its empty cell in backward[j + 1].
#include "solve/short_line.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "solve/cell_bits.h"

namespace solve {

namespace {

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;
#endif

// Runs a line of up to 126 cells holds, each with the empty cell after it.
constexpr std::int32_t most_runs = 64;
// Run lengths tracked per solve.
constexpr std::int32_t most_length = 128;

// The word turned round: bit b becomes bit width - 1 - b.
std::uint64_t reversed(std::uint64_t x)
{
#if defined(__GNUC__)
    x = __builtin_bswap64(x);
#else
    x = (x >> 32) | (x << 32);
    x = ((x >> 16) & 0x0000ffff0000ffffull) | ((x & 0x0000ffff0000ffffull) << 16);
    x = ((x >> 8) & 0x00ff00ff00ff00ffull) | ((x & 0x00ff00ff00ff00ffull) << 8);
#endif
    x = ((x >> 4) & 0x0f0f0f0f0f0f0f0full) | ((x & 0x0f0f0f0f0f0f0f0full) << 4);
    x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
    x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
    return x;
}

#if defined(__SIZEOF_INT128__)
Wide reversed(Wide x)
{
    return (Wide(reversed(std::uint64_t(x))) << 64) | reversed(std::uint64_t(x >> 64));
}
#endif

template <typename Word>
void mask_line(const std::uint8_t* cells, std::int32_t n, Word& may_empty, Word& may_fill)
{
    std::uint64_t not_filled = 0;
    std::uint64_t not_empty = 0;
    mask_cell_word(cells, std::min(n, 64), not_filled, not_empty);
    may_empty = not_filled;
    may_fill = not_empty;
    if constexpr (sizeof(Word) > 8) {
        if (n > 64) {
            mask_cell_word(cells + 64, n - 64, not_filled, not_empty);
            may_empty |= Word(not_filled) << 64;
            may_fill |= Word(not_empty) << 64;
        }
    }
}

// x with each set bit spread upwards through the set bits of gaps above it.
template <typename Word>
Word spread_up(Word x, Word gaps)
{
    return x | ((gaps + (x & gaps)) ^ gaps);
}

// Where runs fit on one side: at split s when cells s .. s + length - 1
// may be filled and cell s + length may be empty. filled[p] holds split s
// when the 2^p cells from s may all be filled, up to the longest run.
template <typename Word>
struct Fits {
    Word gaps;
    Word filled[8];

    Fits(Word may_fill, Word may_empty, std::int32_t longest) : gaps(may_empty)
    {
        filled[0] = may_fill;
        for (std::int32_t p = 1; (std::int32_t(1) << p) <= longest; ++p)
            filled[p] = filled[p - 1] & (filled[p - 1] >> (std::int32_t(1) << (p - 1)));
    }

    // length >= 1; the lowest bit set tells the compiler so.
    Word of(std::int32_t length) const
    {
        const std::int32_t p = std::bit_width(std::uint32_t(length) | 1u) - 1;
        return filled[p] & (filled[p] >> (length - (std::int32_t(1) << p))) & (gaps >> length);
    }
};

template <typename Word>
void set_cells(std::uint8_t* cells, Word bits, std::uint8_t value)
{
    for (std::int32_t base = 0; base < std::int32_t(sizeof(Word) * 8); base += 64) {
        auto part = std::uint64_t(bits >> base);
        while (part != 0) {
            cells[base + std::countr_zero(part)] = value;
            part &= part - 1;
        }
    }
}

// The lowest set bit of bits at or after from, or n when none is.
template <typename Word>
std::int32_t first_set(Word bits, std::int32_t from, std::int32_t n)
{
    if (from >= n)
        return n;
    const Word above = bits >> from;
    if (above == 0)
        return n;
    const auto low = std::uint64_t(above);
    const std::int32_t at = low != 0 ? std::countr_zero(low) : 64 + std::countr_zero(std::uint64_t(above >> 32 >> 32));
    return std::min(n, from + at);
}

// The rows the wide table works out on one side, for its count of steps,
// by the rule reach_from_left (line_solver.cpp) follows, so that the two
// change together. Row j is the window of split points lo[j] .. lo[j] +
// window - 1 of reach[j]. A row whose window and the run before it lie in
// unknown cells is taken over from the last row worked out when that one
// holds every split from its lowest up, and so are the rows after it up to
// the next known cell.
template <typename Word>
std::int32_t table_rows(const Word* reach, const std::int32_t* lo, std::int32_t k, std::int32_t window, Word known,
                        std::int32_t n, std::int32_t* rows)
{
    constexpr std::int32_t width = std::int32_t(sizeof(Word) * 8);
    const Word all = window == width ? ~Word(0) : (Word(1) << window) - 1;
    std::int32_t computed = 0;
    std::int32_t held = 0;
    std::int32_t tested = -1;
    bool tested_closed = false;
    std::int32_t next_known = -1;
    for (std::int32_t j = 0; j <= k; ++j) {
        if (j > 0 && next_known < lo[j - 1])
            next_known = first_set(known, lo[j - 1], n);
        if (j > 0 && next_known >= std::min(lo[j] + window - 1, n)) {
            if (held != tested) {
                tested = held;
                const Word row = (reach[held] >> lo[held]) & all;
                tested_closed = row == 0 || (row | (row - 1)) == all;
            }
            if (tested_closed) {
                if (next_known < n) {
                    std::int32_t last = j;
                    std::int32_t past = k + 1;
                    while (past - last > 1) {
                        const std::int32_t middle = last + (past - last) / 2;
                        (lo[middle] <= next_known - window + 1 ? last : past) = middle;
                    }
                    j = last;
                } else {
                    j = k;
                }
                continue;
            }
        }
        held = j;
        rows[computed++] = j;
    }
    return computed;
}

// The passes of the wide table's last loop (solve_wide's, to be changed
// together with this one), which gathers the cells' values
// run by run from the rows worked out from the left (left, increasing) and
// from the right (right, the line's own row numbers, increasing): a block
// of runs inside a stretch of unknown cells takes one pass.
std::int32_t gathering_passes(const std::int32_t* left, std::int32_t left_count, const std::int32_t* right,
                              std::int32_t k)
{
    std::int32_t passes = 0;
    std::int32_t li = 0;
    std::int32_t ri = 0;
    for (std::int32_t j = 0; j <= k;) {
        while (li + 1 < left_count && left[li + 1] <= j)
            ++li;
        while (right[ri] < j)
            ++ri;
        const std::int32_t next_left = li + 1 < left_count ? left[li + 1] : k + 1;
        ++passes;
        if (j < k && left[li] != j && next_left != j + 1 && right[ri] != j) {
            j = std::min({next_left - 1, right[ri], k});
            continue;
        }
        if (j == k)
            break;
        ++j;
    }
    return passes;
}

template <typename Word>
bool solve_in(const std::int32_t* runs, std::int32_t k, std::uint8_t* cells, std::int32_t n, std::int32_t* rows)
{
    constexpr std::int32_t width = std::int32_t(sizeof(Word) * 8);
    assert(n >= 1 && n + 2 <= width && k >= 0 && k <= most_runs);
    Word cell_empty = 0;
    Word cell_fill = 0;
    mask_line(cells, n, cell_empty, cell_fill);
    const Word extra = Word(1) << n;
    std::int32_t longest = 0;
    for (std::int32_t j = 0; j < k; ++j)
        longest = std::max(longest, runs[j]);
    const Fits<Word> fits(cell_fill, cell_empty | extra, longest);
    // The reversed line: its cell i is cell n - 1 - i of the line.
    const Word fill_reversed = reversed(cell_fill) >> (width - n);
    const Word empty_reversed = reversed(cell_empty) >> (width - n);
    const Fits<Word> fits_reversed(fill_reversed, empty_reversed | extra, longest);

    // Where a run of each length the clue has fits, worked out once a
    // length: clues repeat their lengths.
    std::uint64_t lengths[most_length / 64] = {};
    Word fit[most_length];
    Word forward[most_runs + 1];
    forward[0] = spread_up(Word(1), fits.gaps);
    for (std::int32_t j = 0; j < k; ++j) {
        const std::int32_t run = runs[j];
        const auto word = std::size_t(run / 64);
        const std::uint64_t bit = std::uint64_t(1) << (run % 64);
        if ((lengths[word] & bit) == 0) {
            lengths[word] |= bit;
            fit[run] = fits.of(run);
        }
        forward[j + 1] = spread_up((forward[j] & fit[run]) << (run + 1), fits.gaps);
    }
    const bool agrees = ((forward[k] >> (n + 1)) & 1) != 0;
    // The room runs 0..j-1 take from the left, and the last j from the right.
    std::int32_t lo[most_runs + 1];
    std::int32_t lo_reversed[most_runs + 1];
    std::int32_t left_rows[most_runs + 1];
    std::int32_t left_count = 0;
    const Word line = (Word(1) << n) - 1;
    if (rows != nullptr) {
        lo[0] = 0;
        for (std::int32_t j = 0; j < k; ++j)
            lo[j + 1] = lo[j] + runs[j] + 1;
        for (std::int32_t j = 0; j <= k; ++j)
            lo_reversed[j] = lo[k] - lo[k - j];
        left_count = table_rows(forward, lo, k, n + 2 - lo[k], ~(cell_empty & cell_fill) & line, n, left_rows);
        *rows = left_count;
    }
    if (!agrees)
        return false;

    // Split s of the reversed line is split n + 1 - s of the line.
    const std::int32_t turn = width - 2 - n;
    Word backward[most_runs + 1];
    Word from_right[most_runs + 1];   // the reversed line's own, for the count of rows
    Word fit_reversed[most_length];
    for (std::size_t word = 0; word < most_length / 64; ++word)
        for (std::uint64_t bits = lengths[word]; bits != 0; bits &= bits - 1) {
            const std::int32_t run = std::int32_t(word * 64) + std::countr_zero(bits);
            fit_reversed[run] = fits_reversed.of(run);
        }
    Word reach = spread_up(Word(1), fits_reversed.gaps);
    from_right[0] = reach;
    backward[k] = reversed(reach) >> turn;
    for (std::int32_t j = k - 1; j >= 0; --j) {
        const std::int32_t run = runs[j];
        reach = spread_up((reach & fit_reversed[run]) << (run + 1), fits_reversed.gaps);
        from_right[k - j] = reach;
        backward[j] = reversed(reach) >> turn;
    }
    if (rows != nullptr) {
        std::int32_t reversed_rows[most_runs + 1];
        const std::int32_t right_count = table_rows(from_right, lo_reversed, k, n + 2 - lo[k],
                                                    ~(empty_reversed & fill_reversed) & line, n,
                                                    reversed_rows);
        std::int32_t right_rows[most_runs + 1];
        for (std::int32_t r = 0; r < right_count; ++r)
            right_rows[r] = k - reversed_rows[right_count - 1 - r];
        // The rows from the right are worked out, then turned round.
        *rows += 2 * right_count + gathering_passes(left_rows, left_count, right_rows, k);
    }

    Word can_gap = 0;   // bit i + 1: cell i can be empty
    for (std::int32_t j = 0; j <= k; ++j)
        can_gap |= forward[j] & backward[j];
    // The starts of the runs' placements on some arrangement, gathered per
    // length so that each length is widened once.
    Word starts[most_length];
    for (std::size_t word = 0; word < most_length / 64; ++word)
        for (std::uint64_t bits = lengths[word]; bits != 0; bits &= bits - 1)
            starts[std::int32_t(word * 64) + std::countr_zero(bits)] = 0;
    for (std::int32_t j = 0; j < k; ++j) {
        const std::int32_t run = runs[j];
        starts[run] |= forward[j] & fit[run] & (backward[j + 1] >> (run + 1));
    }
    Word can_fill = 0;
    for (std::size_t word = 0; word < most_length / 64; ++word)
        for (std::uint64_t bits = lengths[word]; bits != 0; bits &= bits - 1) {
            const std::int32_t run = std::int32_t(word * 64) + std::countr_zero(bits);
            can_fill |= widen_word(starts[run], run);
        }

    const Word open = cell_empty & cell_fill;
    const Word to_fill = open & ~(can_gap >> 1);
    const Word to_empty = open & ~can_fill;
    // An agreeing arrangement gives every cell a value.
    assert((to_fill & to_empty) == 0);
    set_cells(cells, to_fill, filled);
    set_cells(cells, to_empty, empty);
    return true;
}

} // namespace

std::int32_t short_line_most()
{
#if defined(__SIZEOF_INT128__)
    return 126;
#else
    return 62;
#endif
}

bool solve_short(const std::int32_t* runs, std::int32_t k, std::uint8_t* cells, std::int32_t n, std::int32_t* rows)
{
    assert(n >= 0 && n <= short_line_most());
    // A line of no cells is never left to the tables.
    assert(n > 0 || rows == nullptr);
    if (n == 0)
        return k == 0;
    if (n <= 62)
        return solve_in<std::uint64_t>(runs, k, cells, n, rows);
#if defined(__SIZEOF_INT128__)
    return solve_in<Wide>(runs, k, cells, n, rows);
#else
    return false;
#endif
}

} // namespace solve
