// Fuzz target: the puzzle check on the clues of arbitrary small pictures and
// on arbitrary small clue lists, which may have no solution. Every
// "several" must come with a real second solution that differs from the
// first where the verdict says, and every "logic" with a grid that is the
// solution; nothing may read outside a buffer, whatever the clues. Every
// picture's givens must be filled cells of it with which a line-logic fixed
// point of this file's own reaches the picture, none of which can be spared
// (unless the bound ran out), and none at all exactly when the verdict is
// "logic".
//
// The first byte picks the kind of input and the size; the rest are the
// picture's cells, one bit each, or the clue entries. The work bound is far
// below the program's, so an input takes milliseconds under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "puzzle/clues.h"
#include "solve/check.h"
#include "solve/givens.h"

namespace {

using fuzz::require;

constexpr std::int64_t fuzz_step_bound = 1'000'000;
constexpr std::int64_t fuzz_givens_bound = 3'000'000;

// Reads bytes in order, then zeros.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t next = 0;
    std::uint8_t byte() { return next < size ? data[next++] : 0; }
};

Nonogram record_of(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& cells)
{
    Nonogram nonogram;
    nonogram.width = width;
    nonogram.height = height;
    nonogram.cells = std::make_unique<std::uint8_t[]>(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        nonogram.cells[i] = cells[i];
    return nonogram;
}

bool satisfies(std::int32_t width, std::int32_t height, const std::vector<ClueList>& column_clues,
               const std::vector<ClueList>& row_clues, const std::vector<std::uint8_t>& grid)
{
    if (grid.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return false;
    for (std::uint8_t cell : grid)
        if (cell > 1)
            return false;
    const Nonogram nonogram = record_of(width, height, grid);
    std::vector<ClueList> columns;
    std::vector<ClueList> rows;
    compute_clues(nonogram, columns, rows);
    return columns == column_clues && rows == row_clues;
}

void check_result(std::int32_t width, std::int32_t height, const std::vector<ClueList>& column_clues,
                  const std::vector<ClueList>& row_clues, const std::vector<std::uint8_t>* picture,
                  const solve::CheckResult& result)
{
    const bool named = result.row >= 0 && result.row < height && result.column >= 0 && result.column < width;
    switch (result.verdict) {
    case solve::Verdict::no_solution:
        require(picture == nullptr, "a picture without a solution");
        break;
    case solve::Verdict::logic:
    case solve::Verdict::guessing:
        require(satisfies(width, height, column_clues, row_clues, result.first), "the solution breaks the clues");
        require(picture == nullptr || result.first == *picture, "the only solution is not the picture");
        require(result.verdict == solve::Verdict::logic ? result.row < 0 : named, "the named cell");
        break;
    case solve::Verdict::several: {
        require(satisfies(width, height, column_clues, row_clues, result.first), "first solution breaks the clues");
        require(satisfies(width, height, column_clues, row_clues, result.second), "second solution breaks the clues");
        require(picture == nullptr || result.first == *picture, "first solution is not the picture");
        require(named, "the named cell");
        const std::size_t cell = static_cast<std::size_t>(result.row) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(result.column);
        require(result.first[cell] != result.second[cell], "the named cell is the same in both solutions");
        for (std::size_t i = 0; i < cell; ++i)
            require(result.first[i] == result.second[i], "an earlier cell differs");
        break;
    }
    case solve::Verdict::undecided:
        require(named, "the named cell");
        break;
    }
}

// Whether any grid of this size has the clues, by trying every grid.
bool any_grid_solves(std::int32_t width, std::int32_t height, const std::vector<ClueList>& column_clues,
                     const std::vector<ClueList>& row_clues)
{
    const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> grid(cells);
    for (std::uint32_t bits = 0; bits < (1u << cells); ++bits) {
        for (std::size_t i = 0; i < cells; ++i)
            grid[i] = (bits >> i) & 1u;
        if (satisfies(width, height, column_clues, row_clues, grid))
            return true;
    }
    return false;
}

// The exact deduction on one line, by a plain dynamic programme: a cell can
// be filled (empty) when some arrangement agreeing with the known cells
// fills (leaves) it. cells: -1 unknown, 0 empty, 1 filled. Returns false
// when no arrangement agrees.
bool deduce_line(const ClueList& clue, std::vector<int>& cells)
{
    const std::size_t n = cells.size();
    const std::size_t k = clue.size();
    // fits[j][i]: cells [0, i) can hold runs 0..j-1 and are empty elsewhere;
    // rest[j][i]: cells [i, n) can hold runs j..k-1 and are empty elsewhere.
    std::vector<std::vector<char>> fits(k + 1, std::vector<char>(n + 1, 0));
    std::vector<std::vector<char>> rest(k + 1, std::vector<char>(n + 2, 0));
    auto run_fits = [&](std::size_t start, std::size_t length) {
        if (start + length > n)
            return false;
        for (std::size_t i = start; i < start + length; ++i)
            if (cells[i] == 0)
                return false;
        return start + length == n || cells[start + length] != 1;
    };
    fits[0][0] = 1;
    for (std::size_t j = 0; j <= k; ++j)
        for (std::size_t i = 0; i <= n; ++i) {
            if (!fits[j][i])
                continue;
            if (i < n && cells[i] != 1)
                fits[j][i + 1] = 1;
            if (j < k && run_fits(i, std::size_t(clue[j]))) {
                const std::size_t end = std::min(n, i + std::size_t(clue[j]) + 1);
                fits[j + 1][end] = 1;
            }
        }
    if (!fits[k][n])
        return false;
    rest[k][n] = 1;
    for (std::size_t j = k + 1; j-- > 0;)
        for (std::size_t i = n + 1; i-- > 0;) {
            if (i < n && cells[i] != 1 && rest[j][i + 1])
                rest[j][i] = 1;
            if (j < k && run_fits(i, std::size_t(clue[j])) &&
                rest[j + 1][std::min(n, i + std::size_t(clue[j]) + 1)])
                rest[j][i] = 1;
        }
    std::vector<char> can_fill(n, 0);
    std::vector<char> can_empty(n, 0);
    for (std::size_t j = 0; j <= k; ++j)
        for (std::size_t i = 0; i < n; ++i) {
            if (fits[j][i] && cells[i] != 1 && rest[j][i + 1])
                can_empty[i] = 1;
            if (j < k && fits[j][i] && run_fits(i, std::size_t(clue[j])) &&
                rest[j + 1][std::min(n, i + std::size_t(clue[j]) + 1)]) {
                for (std::size_t c = i; c < i + std::size_t(clue[j]); ++c)
                    can_fill[c] = 1;
                if (i + std::size_t(clue[j]) < n)
                    can_empty[i + std::size_t(clue[j])] = 1;
            }
        }
    for (std::size_t i = 0; i < n; ++i)
        if (cells[i] < 0 && can_fill[i] != can_empty[i])
            cells[i] = can_fill[i];
    return true;
}

// Line logic to its fixed point, every line again until none changes, with
// the givens known filled.
std::vector<int> logic_with(std::int32_t width, std::int32_t height, const std::vector<ClueList>& column_clues,
                            const std::vector<ClueList>& row_clues, const std::vector<std::int32_t>& givens)
{
    std::vector<int> grid(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), -1);
    for (std::int32_t cell : givens)
        grid[static_cast<std::size_t>(cell)] = 1;
    std::vector<int> line;
    for (bool changed = true; changed;) {
        changed = false;
        for (std::int32_t l = 0; l < width + height; ++l) {
            const bool is_row = l < height;
            const std::int32_t length = is_row ? width : height;
            auto at = [&](std::int32_t i) -> int& {
                return is_row ? grid[static_cast<std::size_t>(l) * static_cast<std::size_t>(width) + std::size_t(i)]
                              : grid[static_cast<std::size_t>(i) * static_cast<std::size_t>(width) +
                                     std::size_t(l - height)];
            };
            line.assign(static_cast<std::size_t>(length), -1);
            for (std::int32_t i = 0; i < length; ++i)
                line[std::size_t(i)] = at(i);
            const bool fits = deduce_line(is_row ? row_clues[std::size_t(l)] : column_clues[std::size_t(l - height)], line);
            require(fits, "givens that contradict the clues");
            for (std::int32_t i = 0; i < length; ++i)
                if (line[std::size_t(i)] != at(i)) {
                    at(i) = line[std::size_t(i)];
                    changed = true;
                }
        }
    }
    return grid;
}

void check_givens(const Nonogram& nonogram, const std::vector<ClueList>& column_clues,
                  const std::vector<ClueList>& row_clues, const std::vector<std::uint8_t>& cells,
                  solve::Verdict verdict)
{
    const solve::Givens givens = solve::find_givens(nonogram, fuzz_givens_bound);
    const std::int32_t width = nonogram.width;
    const std::int32_t height = nonogram.height;
    for (std::size_t i = 0; i < givens.cells.size(); ++i) {
        const std::int32_t cell = givens.cells[i];
        require(cell >= 0 && std::size_t(cell) < cells.size(), "a given outside the grid");
        require(cells[std::size_t(cell)] == 1, "a given that is an empty cell");
        require(i == 0 || givens.cells[i - 1] < cell, "givens out of order");
    }
    require(givens.cells.empty() == (verdict == solve::Verdict::logic), "givens exactly when line logic needs them");
    const std::vector<int> grid = logic_with(width, height, column_clues, row_clues, givens.cells);
    for (std::size_t i = 0; i < cells.size(); ++i)
        require(grid[i] == int(cells[i]), "line logic with the givens does not reach the picture");
    if (!givens.irreducible)
        return;
    std::vector<std::int32_t> fewer;
    for (std::size_t i = 0; i < givens.cells.size(); ++i) {
        fewer = givens.cells;
        fewer.erase(fewer.begin() + std::ptrdiff_t(i));
        const std::vector<int> without = logic_with(width, height, column_clues, row_clues, fewer);
        bool open = false;
        for (int value : without)
            open = open || value < 0;
        require(open, "a given that can be spared");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in{data, size};
    const std::uint8_t kind = in.byte();
    if ((kind & 1) == 0) {
        // A picture of up to 24 x 24 cells, and its own clues.
        const std::int32_t width = 1 + in.byte() % 24;
        const std::int32_t height = 1 + in.byte() % 24;
        std::vector<std::uint8_t> cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (std::size_t i = 0; i < cells.size(); i += 8) {
            const std::uint8_t bits = in.byte();
            for (std::size_t b = 0; b < 8 && i + b < cells.size(); ++b)
                cells[i + b] = (bits >> b) & 1u;
        }
        const Nonogram nonogram = record_of(width, height, cells);
        std::vector<ClueList> column_clues;
        std::vector<ClueList> row_clues;
        compute_clues(nonogram, column_clues, row_clues);
        const solve::CheckResult result = solve::check_puzzle(nonogram, fuzz_step_bound);
        check_result(width, height, column_clues, row_clues, &cells, result);
        check_givens(nonogram, column_clues, row_clues, cells, result.verdict);
        return 0;
    }
    // Clue lists of up to 12 x 12 cells, each entry taken as it comes: runs
    // longer than their line, too many runs, anything.
    const std::int32_t width = 1 + (kind >> 1) % 12;
    const std::int32_t height = 1 + (kind >> 5) % 12;
    std::vector<ClueList> column_clues(static_cast<std::size_t>(width));
    std::vector<ClueList> row_clues(static_cast<std::size_t>(height));
    auto read_clue = [&](ClueList& clue, std::int32_t length) {
        const std::int32_t count = in.byte() % (length / 2 + 2);
        for (std::int32_t j = 0; j < count; ++j)
            clue.push_back(1 + in.byte() % (length + 1));
    };
    for (ClueList& clue : column_clues)
        read_clue(clue, height);
    for (ClueList& clue : row_clues)
        read_clue(clue, width);
    const solve::CheckResult result =
        solve::check_clues(width, height, column_clues, row_clues, nullptr, fuzz_step_bound);
    check_result(width, height, column_clues, row_clues, nullptr, result);
    if (result.verdict == solve::Verdict::no_solution && width * height <= 12)
        require(!any_grid_solves(width, height, column_clues, row_clues), "clues with a solution said to have none");
    return 0;
}
