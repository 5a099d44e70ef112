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
// reachable from the left and its right split from the right.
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
    scratch.backward.assign(static_cast<std::size_t>(most), 0);
    scratch.empties.assign(static_cast<std::size_t>(n + 2), 0);
    scratch.starts.assign(static_cast<std::size_t>(n / 2 + 2), 0);
    scratch.cover.assign(static_cast<std::size_t>(n + 2), 0);
    scratch.can_be_empty.assign(static_cast<std::size_t>(n + 1), 0);
    scratch.max_length = max_length;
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
    steps += std::int64_t(k + 1) * window * 4 + n;

    std::int32_t* const empties = scratch.empties.data();   // empties[i]: known-empty cells in [0, i)
    empties[0] = 0;
    for (std::int32_t i = 0; i < n; ++i)
        empties[i + 1] = empties[i] + (cells[i] == empty);
    // cell n is the extra empty cell; it is never inside a run.
    auto may_empty = [&](std::int32_t i) { return i == n || cells[i] != filled; };
    auto may_fill = [&](std::int32_t from, std::int32_t to) { return empties[to] == empties[from]; };

    std::int32_t* const lo = scratch.starts.data();
    lo[0] = 0;
    for (std::int32_t j = 0; j < k; ++j)
        lo[j + 1] = lo[j] + clue[j] + 1;

    std::uint8_t* const forward = scratch.forward.data();
    std::uint8_t* const backward = scratch.backward.data();
    auto at = [window](std::int32_t j, std::int32_t d) { return std::size_t(j) * std::size_t(window) + std::size_t(d); };

    // From the left: forward[j][d] for the split at prefix length lo[j] + d,
    // whose last cell i - 1 is the empty cell after run j - 1 or a free one.
    forward[at(0, 0)] = 1;
    for (std::int32_t d = 1; d < window; ++d)
        forward[at(0, d)] = forward[at(0, d - 1)] && may_empty(d - 1);
    for (std::int32_t j = 1; j <= k; ++j) {
        const std::int32_t run = clue[j - 1];
        for (std::int32_t d = 0; d < window; ++d) {
            const std::int32_t i = lo[j] + d;
            bool reach = false;
            if (may_empty(i - 1)) {
                reach = (d > 0 && forward[at(j, d - 1)]) ||
                        (forward[at(j - 1, d)] && may_fill(i - 1 - run, i - 1));
            }
            forward[at(j, d)] = reach;
        }
    }
    if (!forward[at(k, window - 1)])
        return false;

    // From the right: backward[j][d] for the suffix from lo[j] + d.
    backward[at(k, window - 1)] = 1;
    for (std::int32_t d = window - 2; d >= 0; --d)
        backward[at(k, d)] = backward[at(k, d + 1)] && may_empty(lo[k] + d);
    for (std::int32_t j = k - 1; j >= 0; --j) {
        const std::int32_t run = clue[j];
        for (std::int32_t d = window - 1; d >= 0; --d) {
            const std::int32_t i = lo[j] + d;
            bool reach = d + 1 < window && backward[at(j, d + 1)] && may_empty(i);
            if (!reach)
                reach = backward[at(j + 1, d)] && may_fill(i, i + run) && may_empty(i + run);
            backward[at(j, d)] = reach;
        }
    }

    // Which values each cell can take.
    std::int32_t* const cover = scratch.cover.data();
    std::fill(cover, cover + n + 1, 0);
    std::uint8_t* const can_be_empty = scratch.can_be_empty.data();
    std::fill(can_be_empty, can_be_empty + n, 0);
    for (std::int32_t j = 0; j <= k; ++j) {
        for (std::int32_t d = 0; d < window; ++d) {
            if (!forward[at(j, d)])
                continue;
            const std::int32_t i = lo[j] + d;
            if (i >= 1 && i <= n && backward[at(j, d)])
                can_be_empty[i - 1] = 1;
            if (j < k) {
                const std::int32_t run = clue[j];
                if (backward[at(j + 1, d)] && may_fill(i, i + run) && may_empty(i + run)) {
                    ++cover[i];
                    --cover[i + run];
                }
            }
        }
    }
    std::int32_t covered = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        covered += cover[i];
        if (cells[i] != unknown)
            continue;
        const bool can_fill = covered > 0;
        assert(can_fill || can_be_empty[i]);
        if (can_fill && !can_be_empty[i])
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
