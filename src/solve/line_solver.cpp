// Exact line solving by dynamic programming over run positions.
//
// The line gets one extra empty cell at its end, so that every run can be
// read as "the run, then one empty cell". A split point i (0 <= i <= n + 1)
// after j runs is reachable from the left when cells [0, i) can hold runs
// 0..j-1, each followed by an empty cell, and from the right when cells
// [i, n + 1) can hold runs j..k-1 the same way. Run j can only split at
// prefix lengths lo(j) .. lo(j) + slack, where lo(j) is the room the first j
// runs need, so each run count keeps a window of slack + 1 entries and the
// work is O(k x slack) rather than O(k x n): long clues on short slack are
// cheap.
//
// A cell can be empty when some split point just after it is reachable from
// both sides with the same run count (the cell is then a gap cell); it can
// be filled when some placement of a run covering it has its left split
// reachable from the left and its right split from the right. Both are
// gathered while the right-hand table is filled in, so that table needs
// only two windows and each entry is visited twice in all. Whether a run
// fits at a place is one comparison with the count of cells that may be
// filled there, taken once per cell.
//
// A line whose unknown part holds no known cell needs no table: there,
// exactly the cells where the left-most and right-most placements of one
// run overlap are fixed (every cell can be filled, since the runs' ranges
// overlap once there is any slack, and every cell outside those overlaps
// can be empty), which costs one pass over the line.
#include "solve/line_solver.h"

#include <algorithm>
#include <cassert>

namespace solve {

void reserve_line_scratch(LineScratch& scratch, std::int32_t max_length)
{
    assert(max_length >= 0);
    if (scratch.max_length >= max_length)
        return;
    // A clue that fits has k <= (n + 1) / 2 runs and windows of at most
    // n + 2 - 2k entries; (k + 1) windows of them.
    const std::int64_t n = max_length;
    std::int64_t most = 0;
    for (std::int64_t k = 0; 2 * k <= n + 1; ++k)
        most = std::max(most, (k + 1) * (n + 2 - 2 * k));
    scratch.forward.assign(static_cast<std::size_t>(most), 0);
    scratch.backward.assign(static_cast<std::size_t>(2 * (n + 2)), 0);
    scratch.gap.assign(static_cast<std::size_t>(n + 2), 0);
    scratch.filled_before.assign(static_cast<std::size_t>(n + 2), 0);
    scratch.filled_from.assign(static_cast<std::size_t>(n + 2), 0);
    scratch.starts.assign(static_cast<std::size_t>(n / 2 + 2), 0);
    scratch.cover.assign(static_cast<std::size_t>(n + 2), 0);
    scratch.can_be_empty.assign(static_cast<std::size_t>(n + 2), 0);
    scratch.max_length = max_length;
}

std::size_t line_scratch_bytes(const LineScratch& scratch)
{
    return scratch.forward.capacity() + scratch.backward.capacity() + scratch.gap.capacity() +
           sizeof(std::int32_t) * (scratch.filled_before.capacity() + scratch.filled_from.capacity() +
                                   scratch.starts.capacity() + scratch.cover.capacity()) +
           scratch.can_be_empty.capacity();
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

} // namespace

namespace {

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

// The exact deduction on a line whose known cells leave no known prefix or
// suffix to take off.
bool solve_middle(const std::int32_t* clue, std::int32_t clue_count, std::uint8_t* cells, std::int32_t length,
                  LineScratch& scratch, std::int64_t& steps)
{
    const std::int32_t n = length;
    const std::int32_t k = clue_count;

    // Room the clue needs, each run with its trailing empty cell.
    std::int64_t need = 0;
    for (std::int32_t j = 0; j < k; ++j) {
        need += std::int64_t(clue[j]) + 1;
        if (need > std::int64_t(n) + 1)
            return false;
    }
    const std::int32_t total = n + 1;   // with the extra empty cell
    const std::int32_t window = total - static_cast<std::int32_t>(need) + 1;

    std::int32_t known = 0;
    for (std::int32_t i = 0; i < n; ++i)
        known += cells[i] != unknown;
    if (known == 0) {
        steps += n + k;
        solve_blank(clue, k, cells, n, window - 1);
        return true;
    }
    steps += std::int64_t(k + 1) * window * 2 + 4 * std::int64_t(n);

    // Per split point i: whether cell i may be empty (the extra cell n
    // always), and how many cells that may be filled end just before it and
    // start at it. Cell i - 1 .. i - r can hold a run of r when
    // filled_before[i] >= r.
    std::uint8_t* const gap = scratch.gap.data();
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
    std::uint8_t* const forward = scratch.forward.data();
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
    std::uint8_t* const empty_before = scratch.can_be_empty.data();
    std::fill(empty_before, empty_before + n + 2, 0);
    std::uint8_t* after = scratch.backward.data();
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
