// The givens against a line-logic fixed point and a brute-force count of
// solutions written here apart from the program: every picture up to 4 x 4
// and random pictures up to 8 x 8 get a set that line logic with it solves,
// from which no given can be spared, and that is empty exactly when line
// logic needs none; in total they are never more than the plain greedy
// method (also written here) chooses.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "solve/givens.h"
#include "test_support.h"

namespace {

using Clue = std::vector<std::int32_t>;

Clue runs_of_mask(unsigned mask, int length)
{
    Clue clue;
    int run = 0;
    for (int i = 0; i <= length; ++i) {
        if (i < length && (mask >> i & 1u)) {
            ++run;
        } else if (run != 0) {
            clue.push_back(run);
            run = 0;
        }
    }
    return clue;
}

// Every line of length cells with clue, as bit masks (bit i = cell i filled).
const std::vector<unsigned>& arrangements(const Clue& clue, int length)
{
    static std::map<std::pair<int, Clue>, std::vector<unsigned>> known;
    auto [entry, added] = known.try_emplace({length, clue});
    if (added)
        for (unsigned mask = 0; mask < (1u << length); ++mask)
            if (runs_of_mask(mask, length) == clue)
                entry->second.push_back(mask);
    return entry->second;
}

// A picture with its clues; grids are row by row, -1 unknown, 0 empty, 1
// filled.
struct Puzzle {
    int width = 0;
    int height = 0;
    std::vector<int> picture;
    std::vector<Clue> rows;
    std::vector<Clue> columns;

    int& at(std::vector<int>& grid, int line, int i) const
    {
        return line < height ? grid[std::size_t(line * width + i)] : grid[std::size_t(i * width + line - height)];
    }

    // Plain line logic: each line's unknown cells take the value every
    // arrangement agreeing with its known cells gives them, until no line
    // changes.
    void fixed_point(std::vector<int>& grid) const
    {
        for (bool changed = true; changed;) {
            changed = false;
            for (int line = 0; line < width + height; ++line) {
                const int length = line < height ? width : height;
                unsigned known_filled = 0;
                unsigned known_empty = 0;
                for (int i = 0; i < length; ++i) {
                    known_filled |= unsigned(at(grid, line, i) == 1) << i;
                    known_empty |= unsigned(at(grid, line, i) == 0) << i;
                }
                unsigned always = ~0u;
                unsigned ever = 0;
                const Clue& clue = line < height ? rows[std::size_t(line)] : columns[std::size_t(line - height)];
                for (unsigned mask : arrangements(clue, length))
                    if ((mask & known_filled) == known_filled && (mask & known_empty) == 0) {
                        always &= mask;
                        ever |= mask;
                    }
                ASSERT_NE(ever | ~always, 0u) << "no arrangement agrees";
                for (int i = 0; i < length; ++i)
                    if (at(grid, line, i) < 0 && ((always >> i & 1u) || !(ever >> i & 1u))) {
                        at(grid, line, i) = always >> i & 1u;
                        changed = true;
                    }
            }
        }
    }

    // Line logic's fixed point with the cells of givens known filled.
    std::vector<int> logic_with(const std::vector<std::int32_t>& givens) const
    {
        std::vector<int> grid(picture.size(), -1);
        for (std::int32_t cell : givens)
            grid[std::size_t(cell)] = 1;
        fixed_point(grid);
        return grid;
    }

    bool solved_by(const std::vector<std::int32_t>& givens) const
    {
        const std::vector<int> grid = logic_with(givens);
        return std::find(grid.begin(), grid.end(), -1) == grid.end();
    }

    // Solutions of the clues with every cell of givens filled, counted up to 2:
    // rows laid down one by one from their arrangements, each column's cells
    // so far kept a beginning of one of its own.
    int count_solutions(const std::vector<std::int32_t>& givens) const
    {
        std::vector<unsigned> must(std::size_t(height), 0);
        for (std::int32_t cell : givens)
            must[std::size_t(cell / width)] |= 1u << (cell % width);
        std::vector<unsigned> grid_rows(std::size_t(height), 0);
        int count = 0;
        auto column_fits = [&](int x, int depth) {
            unsigned prefix = 0;
            for (int y = 0; y < depth; ++y)
                prefix |= (grid_rows[std::size_t(y)] >> x & 1u) << y;
            const unsigned low = (1u << depth) - 1;
            for (unsigned mask : arrangements(columns[std::size_t(x)], height))
                if ((mask & low) == prefix)
                    return true;
            return false;
        };
        auto place = [&](auto& self, int depth) -> void {
            if (depth == height) {
                ++count;
                return;
            }
            for (unsigned mask : arrangements(rows[std::size_t(depth)], width)) {
                if ((mask & must[std::size_t(depth)]) != must[std::size_t(depth)])
                    continue;
                grid_rows[std::size_t(depth)] = mask;
                bool fits = true;
                for (int x = 0; x < width && fits; ++x)
                    fits = column_fits(x, depth + 1);
                if (fits)
                    self(self, depth + 1);
                if (count >= 2)
                    return;
            }
        };
        place(place, 0);
        return count;
    }
};

Puzzle puzzle_of(const fixture::Picture& picture)
{
    Puzzle puzzle;
    puzzle.height = static_cast<int>(picture.size());
    puzzle.width = static_cast<int>(picture[0].size());
    for (const std::string& row : picture)
        for (char c : row)
            puzzle.picture.push_back(c == 'X');
    for (int y = 0; y < puzzle.height; ++y) {
        unsigned mask = 0;
        for (int x = 0; x < puzzle.width; ++x)
            mask |= unsigned(puzzle.picture[std::size_t(y * puzzle.width + x)]) << x;
        puzzle.rows.push_back(runs_of_mask(mask, puzzle.width));
    }
    for (int x = 0; x < puzzle.width; ++x) {
        unsigned mask = 0;
        for (int y = 0; y < puzzle.height; ++y)
            mask |= unsigned(puzzle.picture[std::size_t(y * puzzle.width + x)]) << y;
        puzzle.columns.push_back(runs_of_mask(mask, puzzle.height));
    }
    return puzzle;
}

// The reference method: from line logic's fixed point, while a cell is
// unknown, add the unknown filled cell whose addition leaves the fewest
// unknown cells (the first in reading order on a tie); then, in reading
// order, drop each one whose removal still lets line logic fix every cell.
std::vector<std::int32_t> reference_givens(const Puzzle& puzzle)
{
    std::vector<std::int32_t> chosen;
    std::vector<int> grid = puzzle.logic_with(chosen);
    while (std::find(grid.begin(), grid.end(), -1) != grid.end()) {
        std::int32_t best = -1;
        std::ptrdiff_t best_left = 0;
        for (std::size_t cell = 0; cell < grid.size(); ++cell) {
            if (grid[cell] >= 0 || !puzzle.picture[cell])
                continue;
            std::vector<int> trial = grid;
            trial[cell] = 1;
            puzzle.fixed_point(trial);
            const std::ptrdiff_t left = std::count(trial.begin(), trial.end(), -1);
            if (best < 0 || left < best_left) {
                best = static_cast<std::int32_t>(cell);
                best_left = left;
            }
        }
        chosen.push_back(best);
        grid[std::size_t(best)] = 1;
        puzzle.fixed_point(grid);
    }
    std::sort(chosen.begin(), chosen.end());
    for (std::size_t i = 0; i < chosen.size();) {
        std::vector<std::int32_t> fewer = chosen;
        fewer.erase(fewer.begin() + std::ptrdiff_t(i));
        if (puzzle.solved_by(fewer))
            chosen = fewer;
        else
            ++i;
    }
    return chosen;
}

std::string describe(const fixture::Picture& picture)
{
    std::string text;
    for (const std::string& row : picture)
        text += row + "/";
    return text;
}

// Checks the program's givens for picture against the definition; with
// count_solutions, also that the picture is the only solution with them and
// that none are given when the clues alone have one solution that line
// logic reaches. Returns the number of givens.
std::size_t expect_true_givens(const fixture::Picture& picture, bool count_solutions)
{
    SCOPED_TRACE(describe(picture));
    const Puzzle puzzle = puzzle_of(picture);
    const solve::Givens givens = solve::find_givens(record_of(picture));
    const std::vector<std::int32_t>& cells = givens.cells;
    EXPECT_TRUE(givens.irreducible);
    EXPECT_FALSE(givens.bound_spent);
    EXPECT_TRUE(std::is_sorted(cells.begin(), cells.end()));
    EXPECT_EQ(std::adjacent_find(cells.begin(), cells.end()), cells.end());
    for (std::int32_t cell : cells) {
        EXPECT_GE(cell, 0);
        EXPECT_LT(std::size_t(cell), puzzle.picture.size());
        if (cell < 0 || std::size_t(cell) >= puzzle.picture.size())
            return cells.size();
        EXPECT_EQ(puzzle.picture[std::size_t(cell)], 1) << "cell " << cell;
    }
    EXPECT_EQ(puzzle.logic_with(cells), puzzle.picture);
    EXPECT_EQ(cells.empty(), puzzle.solved_by({}));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::vector<std::int32_t> fewer = cells;
        fewer.erase(fewer.begin() + std::ptrdiff_t(i));
        EXPECT_FALSE(puzzle.solved_by(fewer)) << "cell " << cells[i] << " can be spared";
    }
    if (count_solutions) {
        EXPECT_EQ(puzzle.count_solutions(cells), 1);
        if (puzzle.count_solutions({}) >= 2) {
            EXPECT_FALSE(cells.empty());
        }
    }
    return cells.size();
}

fixture::Picture picture_of_bits(int width, int height, std::uint64_t bits)
{
    fixture::Picture picture(std::size_t(height), std::string(std::size_t(width), '.'));
    for (int i = 0; i < width * height; ++i)
        if (bits >> i & 1u)
            picture[std::size_t(i / width)][std::size_t(i % width)] = 'X';
    return picture;
}

} // namespace

TEST(SolveGivens, EveryPictureUpTo4x4)
{
    std::map<std::size_t, int> sizes;
    for (int width = 1; width <= 4; ++width)
        for (int height = 1; height <= 4; ++height)
            for (std::uint64_t bits = 0; bits < (1u << (width * height)); ++bits) {
                ++sizes[expect_true_givens(picture_of_bits(width, height, bits), true)];
                if (HasFailure())
                    return;
            }
    // Pictures that need no given, one, and more than one all occur.
    EXPECT_GT(sizes[0], 0);
    EXPECT_GT(sizes[1], 0);
    EXPECT_GT(sizes.rbegin()->first, 1u);
}

// Random pictures from 3 x 3 to 8 x 8, of every density, against the
// definition and the reference method; the program's count must not exceed
// the reference's on any of them.
TEST(SolveGivens, RandomPicturesUpTo8x8BeatTheReference)
{
    std::mt19937 random(1414);
    std::size_t program = 0;
    std::size_t reference = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const int width = 3 + int(random() % 6);
        const int height = 3 + int(random() % 6);
        const unsigned density = 20 + random() % 60;
        fixture::Picture picture(std::size_t(height), std::string(std::size_t(width), '.'));
        for (std::string& row : picture)
            for (char& c : row)
                c = random() % 100 < density ? 'X' : '.';
        const std::size_t mine = expect_true_givens(picture, width * height <= 36);
        const std::size_t plain = reference_givens(puzzle_of(picture)).size();
        // Never more on any one picture (the bound is not spent here).
        EXPECT_LE(mine, plain) << describe(picture);
        program += mine;
        reference += plain;
        if (HasFailure())
            return;
    }
    EXPECT_LE(program, reference);
    EXPECT_GT(reference, 500u);
}

// Pictures larger than the first squares in which the thinning judges a
// given alone (5 x 5 and 11 x 11 cells around it): the givens it keeps on
// the strength of a square must still be needed against line logic on the
// whole picture, checked by the fixed point written here. (A square that
// also opened the other givens would keep a given that can be spared here.)
TEST(SolveGivens, RandomPicturesUpTo16x16AreTrueAndIrreducible)
{
    std::size_t total = 0;
    for (std::uint32_t seed = 0; seed < 24; ++seed) {
        const int width = 9 + int(seed % 8);
        const int height = 16 - int(seed % 5);
        total += expect_true_givens(random_picture(width, height, 1600 + seed, 30 + (seed * 7) % 41), false);
        if (HasFailure())
            return;
    }
    EXPECT_GT(total, 40u);
}

// With no steps to spend, every filled cell that line logic leaves open is
// given: still a true set, said to be perhaps reducible, and the same on
// every call. A picture that line logic solves needs no step at all.
TEST(SolveGivens, TheBoundSpentGivesEveryOpenFilledCell)
{
    const fixture::Picture open = random_picture(10, 7, 1);
    const Puzzle puzzle = puzzle_of(open);
    const std::vector<int> logic = puzzle.logic_with({});
    std::vector<std::int32_t> every_open;
    for (std::size_t cell = 0; cell < logic.size(); ++cell)
        if (logic[cell] < 0 && puzzle.picture[cell])
            every_open.push_back(static_cast<std::int32_t>(cell));
    ASSERT_FALSE(every_open.empty());
    const solve::Givens spent = solve::find_givens(record_of(open), 0);
    EXPECT_FALSE(spent.irreducible);
    EXPECT_EQ(spent.cells, every_open);
    EXPECT_EQ(puzzle.logic_with(spent.cells), puzzle.picture);

    const solve::Givens full = solve::find_givens(record_of(open));
    EXPECT_TRUE(full.irreducible);
    EXPECT_LT(full.cells.size(), spent.cells.size());
    EXPECT_EQ(solve::find_givens(record_of(open)).cells, full.cells);
    EXPECT_GT(full.memory_bytes, 0u);

    const solve::Givens none = solve::find_givens(record_of({"XXX", "X..", "XXX"}), 0);
    EXPECT_TRUE(none.cells.empty());
    EXPECT_TRUE(none.irreducible);
}

// Pictures where the greedy choice needs one given more than the best: the
// program finds the smaller set by trading two givens for one cell, and
// no smaller set exists (no single filled cell, nor none, is enough).
TEST(SolveGivens, TradesBeatTheGreedyChoice)
{
    struct Case {
        fixture::Picture picture;
        std::size_t program;
        std::size_t reference;
    };
    const Case cases[] = {
        {{"..X..X", ".X..X.", "...X.."}, 2, 3},
        {{"XX.", "...", "..X", ".X.", "..X", "X.."}, 2, 3},
        {{"X...X", "X..X.", ".X.X.", "..X..", "..X.X"}, 2, 3},
        {{"X...XX", ".X.X..", "..X.X.", "X...X.", ".X...."}, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.picture));
        const Puzzle puzzle = puzzle_of(c.picture);
        EXPECT_EQ(reference_givens(puzzle).size(), c.reference);
        EXPECT_EQ(expect_true_givens(c.picture, true), c.program);
        // One given less than the program's never suffices.
        std::vector<std::int32_t> filled;
        for (std::size_t cell = 0; cell < puzzle.picture.size(); ++cell)
            if (puzzle.picture[cell])
                filled.push_back(static_cast<std::int32_t>(cell));
        const std::size_t fewer = c.program - 1;
        std::vector<bool> pick(filled.size(), false);
        std::fill(pick.begin(), pick.begin() + std::ptrdiff_t(fewer), true);
        do {
            std::vector<std::int32_t> subset;
            for (std::size_t i = 0; i < filled.size(); ++i)
                if (pick[i])
                    subset.push_back(filled[i]);
            EXPECT_FALSE(puzzle.solved_by(subset)) << subset.size() << " givens suffice";
        } while (std::prev_permutation(pick.begin(), pick.end()));
    }
}

// Bounds from none to the default, so that the exact choices stop after
// some of them, the lazy ones finish, and the exact ones go on from there
// when the bound leaves room: wherever the program says its bound was not
// spent, it gives no more givens than the reference on that picture, and
// every set is true (irreducible where it says so).
TEST(SolveGivens, NeverMoreThanTheReferenceWhereTheBoundIsNotSpent)
{
    int unspent = 0;
    int spent = 0;
    for (std::uint32_t seed = 0; seed < 6; ++seed) {
        const fixture::Picture picture = random_picture(16, 16, 2400 + seed, 35 + seed * 3);
        SCOPED_TRACE(describe(picture));
        const Puzzle puzzle = puzzle_of(picture);
        const std::size_t reference = reference_givens(puzzle).size();
        for (std::int64_t bound = 0; bound <= solve::least_givens_bound; bound = bound * 2 + 20'000) {
            const solve::Givens givens = solve::find_givens(record_of(picture), bound);
            EXPECT_EQ(puzzle.logic_with(givens.cells), puzzle.picture) << "bound " << bound;
            EXPECT_TRUE(givens.irreducible || givens.bound_spent) << "bound " << bound;
            if (givens.irreducible)
                for (std::size_t i = 0; i < givens.cells.size(); ++i) {
                    std::vector<std::int32_t> fewer = givens.cells;
                    fewer.erase(fewer.begin() + std::ptrdiff_t(i));
                    EXPECT_FALSE(puzzle.solved_by(fewer)) << "bound " << bound << ", cell " << givens.cells[i];
                }
            if (givens.bound_spent) {
                ++spent;
            } else {
                ++unspent;
                EXPECT_LE(givens.cells.size(), reference) << "bound " << bound;
            }
        }
    }
    // The sweep meets both outcomes.
    EXPECT_GT(unspent, 0);
    EXPECT_GT(spent, 0);
}
