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
#include "solve/line_solver.h"

#include <algorithm>
#include <cassert>

namespace solve {

namespace {

std::int32_t words_for(std::int64_t bits)
{
    return static_cast<std::int32_t>((bits + 63) / 64);
}

// Powers of two up to max_length: the fit bits kept per side.
std::int32_t levels_for(std::int32_t max_length)
{
    std::int32_t levels = 1;
    while ((std::int64_t(1) << levels) <= max_length)
        ++levels;
    return levels;
}

// Words of one bit set over a line's split points, with room to read one
// word past the end.
std::int32_t line_words(std::int32_t max_length)
{
    return words_for(std::int64_t(max_length) + 2) + 2;
}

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

// Windows up to this many split points use the byte table: one word of the
// wide table costs about as much as this many bytes.
constexpr std::int32_t narrow_window = 48;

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
    scratch.sides.assign(2 * (1 + std::size_t(levels_for(max_length))) * words, 0);
    scratch.marks.assign(std::size_t(mark_sets) * words, 0);
    scratch.flipped.assign(std::size_t(max_length), 0);
    scratch.flipped_clue.assign(std::size_t(max_length) / 2 + 1, 0);
    scratch.starts.assign(2 * (std::size_t(max_length) / 2 + 2), 0);
    const std::size_t splits = std::size_t(max_length) + 2;
    scratch.narrow_forward.assign((std::size_t(max_length) / 2 + 2) * std::size_t(narrow_window), 0);
    scratch.narrow_backward.assign(2 * std::size_t(narrow_window), 0);
    scratch.narrow_gap.assign(splits, 0);
    scratch.narrow_empty.assign(splits, 0);
    scratch.filled_before.assign(splits, 0);
    scratch.filled_from.assign(splits, 0);
    scratch.cover.assign(splits, 0);
    scratch.max_length = max_length;
}

std::size_t line_scratch_bytes(const LineScratch& scratch)
{
    return sizeof(std::uint64_t) * (scratch.forward.capacity() + scratch.reverse.capacity() +
                                    scratch.fits.capacity() + scratch.mirrored.capacity() +
                                    scratch.sides.capacity() + scratch.marks.capacity()) +
           scratch.flipped.capacity() + scratch.narrow_forward.capacity() + scratch.narrow_backward.capacity() +
           scratch.narrow_gap.capacity() + scratch.narrow_empty.capacity() +
           sizeof(std::int32_t) * (scratch.flipped_clue.capacity() + scratch.starts.capacity() +
                                   scratch.filled_before.capacity() + scratch.filled_from.capacity() +
                                   scratch.cover.capacity());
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

bool bit(const std::uint64_t* bits, std::int32_t at)
{
    return (bits[at / 64] >> (at % 64)) & 1u;
}

void clear_above(std::uint64_t* bits, std::int32_t count)
{
    if (count % 64 != 0)
        bits[count / 64] &= (std::uint64_t(1) << (count % 64)) - 1;
}

// out[0, count) = bits[offset, offset + count), the rest of its last word
// cleared. bits must have a word past the last one read.
void extract(const std::uint64_t* bits, std::int32_t offset, std::int32_t count, std::uint64_t* out)
{
    const std::int32_t words = words_for(count);
    const std::uint64_t* const from = bits + offset / 64;
    const int shift = offset % 64;
    if (shift == 0) {
        std::copy(from, from + words, out);
    } else {
        for (std::int32_t w = 0; w < words; ++w)
            out[w] = (from[w] >> shift) | (from[w + 1] << (64 - shift));
    }
    clear_above(out, count);
}

// bits[offset + d] |= in[d] for d < count; in is clear above count.
void or_at(std::uint64_t* bits, std::int32_t offset, const std::uint64_t* in, std::int32_t count)
{
    const std::int32_t words = words_for(count);
    std::uint64_t* const to = bits + offset / 64;
    const int shift = offset % 64;
    if (shift == 0) {
        for (std::int32_t w = 0; w < words; ++w)
            to[w] |= in[w];
    } else {
        for (std::int32_t w = 0; w < words; ++w) {
            to[w] |= in[w] << shift;
            to[w + 1] |= in[w] >> (64 - shift);
        }
    }
}

// bits |= bits << by, over words words.
void widen(std::uint64_t* bits, std::int32_t words, std::int32_t by)
{
    const std::int32_t whole = by / 64;
    const int shift = by % 64;
    for (std::int32_t w = words - 1; w >= whole; --w) {
        const std::uint64_t high = bits[w - whole];
        const std::uint64_t low = w - whole >= 1 ? bits[w - whole - 1] : 0;
        bits[w] |= shift == 0 ? high : (high << shift) | (low >> (64 - shift));
    }
}

// out = in & (in << by), over words words.
void and_shifted(const std::uint64_t* in, std::int32_t words, std::int32_t by, std::uint64_t* out)
{
    const std::int32_t whole = by / 64;
    const int shift = by % 64;
    for (std::int32_t w = 0; w < words; ++w) {
        const std::uint64_t high = w >= whole ? in[w - whole] : 0;
        const std::uint64_t low = w - whole >= 1 ? in[w - whole - 1] : 0;
        out[w] = in[w] & (shift == 0 ? high : (high << shift) | (low >> (64 - shift)));
    }
}

std::uint64_t reverse_bits(std::uint64_t v)
{
    v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
    v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
    v = ((v >> 8) & 0x00FF00FF00FF00FFull) | ((v & 0x00FF00FF00FF00FFull) << 8);
    v = ((v >> 16) & 0x0000FFFF0000FFFFull) | ((v & 0x0000FFFF0000FFFFull) << 16);
    return (v >> 32) | (v << 32);
}

// out[d] = in[count - 1 - d]; in is clear above count, spare has
// words_for(count) + 1 words.
void turn_round(const std::uint64_t* in, std::int32_t count, std::uint64_t* spare, std::uint64_t* out)
{
    const std::int32_t words = words_for(count);
    for (std::int32_t w = 0; w < words; ++w)
        spare[w] = reverse_bits(in[words - 1 - w]);
    spare[words] = 0;
    const int shift = words * 64 - count;
    if (shift == 0) {
        std::copy(spare, spare + words, out);
    } else {
        for (std::int32_t w = 0; w < words; ++w)
            out[w] = (spare[w] >> shift) | (spare[w + 1] << (64 - shift));
    }
}

// Bit sets of one side (the line or its reversal), over split points:
// gap[i] when cell i - 1 may be empty (split 0 and the extra cell n always);
// powers[p][i] when cells i - 1 - 2^p .. i - 2 may all be filled, so that a
// run of that length can end just before the gap cell i - 1.
struct Side {
    std::uint64_t* gap;
    std::uint64_t* powers;
    std::int32_t words;   // of each set
};

void build_side(const std::uint8_t* cells, std::int32_t n, std::int32_t longest_run, Side& side)
{
    std::uint64_t* const gap = side.gap;
    std::uint64_t* const base = side.powers;
    std::fill(gap, gap + side.words, 0);
    std::fill(base, base + side.words, 0);
    gap[0] = 1;
    for (std::int32_t i = 0; i < n; ++i) {
        gap[(i + 1) / 64] |= std::uint64_t(cells[i] != filled) << ((i + 1) % 64);
        base[(i + 2) / 64] |= std::uint64_t(cells[i] != empty) << ((i + 2) % 64);
    }
    gap[(n + 1) / 64] |= std::uint64_t(1) << ((n + 1) % 64);
    for (std::int32_t p = 0; (std::int64_t(2) << p) <= longest_run; ++p)
        and_shifted(base + std::size_t(p) * side.words, side.words, std::int32_t(1) << p,
                    base + std::size_t(p + 1) * side.words);
}

// The windows of splits at lo[j] .. lo[j] + window - 1 for j = 0..k, from
// the left, into table (stride words each); when fits is not null, also the
// mask each window was reached through (where run j - 1 can end). work has
// 2 x (stride + 1) words.
void reach_from_left(const std::int32_t* clue, std::int32_t k, const std::int32_t* lo, std::int32_t window,
                     const Side& side, std::uint64_t* table, std::uint64_t* fits, std::uint64_t* work)
{
    const std::int32_t words = words_for(window);
    const std::size_t stride = std::size_t(words);
    std::uint64_t* const open = work;              // may-be-empty bits of the window
    std::uint64_t* const end = work + stride + 1;  // where the last run may end
    for (std::int32_t j = 0; j <= k; ++j) {
        extract(side.gap, lo[j], window, open);
        std::uint64_t* const row = table + std::size_t(j) * stride;
        if (j == 0) {
            std::fill(end, end + words, 0);
            end[0] = 1;
        } else {
            const std::int32_t run = clue[j - 1];
            std::copy(open, open + words, end);
            std::int32_t shift = 0;   // the run is built from power-of-two pieces
            for (std::int32_t p = 0; (std::int64_t(1) << p) <= run; ++p) {
                if (!((run >> p) & 1))
                    continue;
                const std::uint64_t* const piece = side.powers + std::size_t(p) * side.words;
                for (std::int32_t w = 0; w < words; ++w) {
                    const std::int32_t at = lo[j] - shift + 64 * w;
                    const int bit_shift = at % 64;
                    const std::uint64_t* from = piece + at / 64;
                    end[w] &= bit_shift == 0 ? from[0] : (from[0] >> bit_shift) | (from[1] << (64 - bit_shift));
                }
                shift += std::int32_t(1) << p;
            }
            clear_above(end, window);
            if (fits != nullptr)
                std::copy(end, end + words, fits + std::size_t(j) * stride);
            const std::uint64_t* const before = table + std::size_t(j - 1) * stride;
            for (std::int32_t w = 0; w < words; ++w)
                end[w] &= before[w];
        }
        // Spread each reached split upwards through may-be-empty cells.
        std::uint64_t carry = 0;
        for (std::int32_t w = 0; w < words; ++w) {
            const std::uint64_t g = open[w];
            const std::uint64_t t = end[w];
            const std::uint64_t sum = g + t;
            const std::uint64_t total = sum + carry;
            carry = std::uint64_t(sum < g) | std::uint64_t(total < sum);
            row[w] = t | ((total ^ g) & g);
        }
    }
}

// The table one split point a byte, for windows narrow enough that the
// words of the wide table would be mostly empty.
bool solve_narrow(const std::int32_t* clue, std::int32_t k, std::uint8_t* cells, std::int32_t n,
                  std::int32_t window, LineScratch& scratch, std::int64_t& steps)
{
    steps += std::int64_t(k + 1) * window * 2 + 4 * std::int64_t(n);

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
            const std::int32_t used = place & ahead[d];
            row_cover[d] += used;
            row_cover[d + run] -= used;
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

// The table 64 split points a word.
bool solve_wide(const std::int32_t* clue, std::int32_t k, std::int32_t longest_run, std::uint8_t* cells,
                std::int32_t n, std::int32_t window, LineScratch& scratch, std::int64_t& steps)
{
    const std::int32_t words = words_for(window);
    const std::size_t stride = std::size_t(words);
    steps += std::int64_t(k + 1) * words * 24 + 2 * std::int64_t(n);

    const std::int32_t set_words = line_words(scratch.max_length);
    const std::int32_t levels = levels_for(scratch.max_length);
    Side sides[2];
    for (std::int32_t s = 0; s < 2; ++s) {
        std::uint64_t* const base = scratch.sides.data() + std::size_t(s) * std::size_t(1 + levels) * set_words;
        sides[s] = Side{base, base + set_words, set_words};
    }
    std::uint64_t* const marks = scratch.marks.data();
    std::uint64_t* const can_fill = marks;
    std::uint64_t* const can_gap = marks + set_words;   // bit i: cell i - 1 can be empty
    std::uint64_t* const work = marks + 2 * std::size_t(set_words);
    std::uint64_t* const placed = marks + 4 * std::size_t(set_words);
    std::uint64_t* const spare = marks + 6 * std::size_t(set_words);

    std::int32_t* const lo = scratch.starts.data();
    std::int32_t* const lo_flipped = lo + scratch.max_length / 2 + 2;
    std::int32_t* const flipped_clue = scratch.flipped_clue.data();
    std::uint8_t* const flipped = scratch.flipped.data();
    lo[0] = 0;
    lo_flipped[0] = 0;
    for (std::int32_t j = 0; j < k; ++j) {
        lo[j + 1] = lo[j] + clue[j] + 1;
        flipped_clue[j] = clue[k - 1 - j];
        lo_flipped[j + 1] = lo_flipped[j] + flipped_clue[j] + 1;
    }
    std::reverse_copy(cells, cells + n, flipped);

    build_side(cells, n, longest_run, sides[0]);
    std::uint64_t* const forward = scratch.forward.data();
    std::uint64_t* const fits = scratch.fits.data();
    reach_from_left(clue, k, lo, window, sides[0], forward, fits, work);
    if (!bit(forward + std::size_t(k) * stride, window - 1))
        return false;
    build_side(flipped, n, longest_run, sides[1]);
    std::uint64_t* const reverse = scratch.reverse.data();
    reach_from_left(flipped_clue, k, lo_flipped, window, sides[1], reverse, nullptr, work);

    // mirrored[j]: splits of window j reachable from the right.
    std::uint64_t* const mirrored = scratch.mirrored.data();
    for (std::int32_t j = 0; j <= k; ++j)
        turn_round(reverse + std::size_t(k - j) * stride, window, spare, mirrored + std::size_t(j) * stride);

    std::fill(can_fill, can_fill + set_words, 0);
    std::fill(can_gap, can_gap + set_words, 0);
    for (std::int32_t j = 0; j <= k; ++j) {
        const std::uint64_t* const left = forward + std::size_t(j) * stride;
        const std::uint64_t* const right = mirrored + std::size_t(j) * stride;
        for (std::int32_t w = 0; w < words; ++w)
            placed[w] = left[w] & right[w];
        or_at(can_gap, lo[j], placed, window);
        if (j == k)
            continue;
        // Run j starting at split lo[j] + d: its end fits, and the split
        // after its gap cell is reachable from the right.
        const std::int32_t run = clue[j];
        const std::uint64_t* const end = fits + std::size_t(j + 1) * stride;
        const std::uint64_t* const after = mirrored + std::size_t(j + 1) * stride;
        const std::int32_t spread = window + run - 1;
        const std::int32_t spread_words = words_for(spread);
        std::uint64_t any = 0;
        for (std::int32_t w = 0; w < words; ++w) {
            placed[w] = left[w] & end[w] & after[w];
            any |= placed[w];
        }
        if (any == 0)
            continue;
        std::fill(placed + words, placed + spread_words, 0);
        std::int32_t width = 1;
        for (; 2 * width <= run; width *= 2)
            widen(placed, spread_words, width);
        if (width < run)
            widen(placed, spread_words, run - width);
        or_at(can_fill, lo[j], placed, spread);
    }
    for (std::int32_t i = 0; i < n; ++i) {
        if (cells[i] != unknown)
            continue;
        const bool fill = bit(can_fill, i);
        const bool gap = bit(can_gap, i + 1);
        assert(fill || gap);
        if (!gap)
            cells[i] = filled;
        else if (!fill)
            cells[i] = empty;
    }
    return true;
}


// The exact deduction on a line whose known cells leave no known prefix or
// suffix to take off.
bool solve_middle(const std::int32_t* clue, std::int32_t clue_count, std::uint8_t* cells, std::int32_t length,
                  LineScratch& scratch, std::int64_t& steps)
{
    const std::int32_t n = length;
    const std::int32_t k = clue_count;

    // Room the clue needs, each run with its trailing empty cell.
    std::int64_t need = 0;
    std::int32_t longest_run = 0;
    for (std::int32_t j = 0; j < k; ++j) {
        need += std::int64_t(clue[j]) + 1;
        longest_run = std::max(longest_run, clue[j]);
        if (need > std::int64_t(n) + 1)
            return false;
    }
    const std::int32_t window = n + 2 - static_cast<std::int32_t>(need);

    std::int32_t known = 0;
    for (std::int32_t i = 0; i < n; ++i)
        known += cells[i] != unknown;
    if (known == 0) {
        steps += n + k;
        solve_blank(clue, k, cells, n, window - 1);
        return true;
    }
    if (window <= narrow_window)
        return solve_narrow(clue, k, cells, n, window, scratch, steps);
    return solve_wide(clue, k, longest_run, cells, n, window, scratch, steps);
}

} // namespace

bool solve_line(const std::int32_t* clue, std::int32_t clue_count, std::uint8_t* cells, std::int32_t length,
                LineScratch& scratch, std::int64_t& steps)
{
    assert(length >= 0 && length <= scratch.max_length && clue_count >= 0);
    for (std::int32_t j = 0; j < clue_count; ++j)
        if (clue[j] < 1)
            return false;
    steps += length + 1;

    // A known prefix that ends with an empty cell holds whole runs, which
    // must be the clue's first ones; the same from the right. Only the line
    // between them needs the full deduction, so that a nearly known line
    // costs little more than reading it.
    std::int32_t left = 0;         // cells [0, left) are taken off
    std::int32_t left_runs = 0;    // runs they hold
    std::int32_t run = 0;
    std::int32_t runs = 0;
    std::int32_t i = 0;
    for (; i < length && cells[i] != unknown; ++i) {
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
    if (i == length)
        return known_line_matches(clue, clue_count, cells, length);
    std::int32_t right = length;   // cells [right, length) are taken off
    std::int32_t right_runs = 0;
    run = 0;
    runs = 0;
    for (i = length - 1; cells[i] != unknown; --i) {
        if (cells[i] == filled) {
            ++run;
            continue;
        }
        if (run != 0) {
            if (left_runs + runs == clue_count || clue[clue_count - 1 - runs] != run)
                return false;
            ++runs;
            run = 0;
        }
        right = i;
        right_runs = runs;
    }
    if (left_runs + right_runs > clue_count)
        return false;
    return solve_middle(clue + left_runs, clue_count - left_runs - right_runs, cells + left, right - left, scratch,
                        steps);
}

} // namespace solve
