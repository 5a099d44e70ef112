// The check's search against a plain search written here, apart from the
// program: line logic from a dynamic programme of its own, then a
// depth-first search on the first unknown cell in reading order, filled
// first, stopping at two solutions. Whatever that search settles, the check
// must settle too, with the same verdict and cell: diagonal stripes of every
// period and width, block checkerboards and random pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "solve/board.h"
#include "solve/check.h"
#include "solve/clause_search.h"
#include "solve/search.h"
#include "test_support.h"

namespace {

using Clue = std::vector<std::int32_t>;
using Grid = std::vector<int>;   // -1 unknown, 0 empty, 1 filled

struct Picture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> cells;
};

template <typename Filled>
Picture picture_of(std::string name, int width, int height, Filled filled)
{
    Picture picture{std::move(name), width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.cells.push_back(filled(x, y) ? 1 : 0);
    return picture;
}

// (x + y) mod period < width, or (x - y) mod period < width.
Picture stripes(int w, int h, bool rising, int period, int width)
{
    const std::string name = std::to_string(w) + "x" + std::to_string(h) + (rising ? " (x-y)" : " (x+y)") +
                             " mod " + std::to_string(period) + " < " + std::to_string(width);
    return picture_of(name, w, h, [=](int x, int y) {
        const int value = rising ? ((x - y) % period + period) % period : (x + y) % period;
        return value < width;
    });
}

Picture blocks(int w, int h, int side)
{
    return picture_of(std::to_string(w) + "x" + std::to_string(h) + " blocks of " + std::to_string(side), w, h,
                      [=](int x, int y) { return (x / side + y / side) % 2 == 0; });
}

struct Puzzle {
    int width = 0;
    int height = 0;
    std::vector<Clue> columns;
    std::vector<Clue> rows;

    int line_length(int line) const { return line < height ? width : height; }
    const Clue& clue(int line) const { return line < height ? rows[std::size_t(line)] : columns[std::size_t(line - height)]; }
    std::size_t cell(int line, int i) const
    {
        return line < height ? std::size_t(line * width + i) : std::size_t(i * width + line - height);
    }
};

Puzzle puzzle_of(const Picture& picture)
{
    Puzzle puzzle;
    puzzle.width = picture.width;
    puzzle.height = picture.height;
    for (int line = 0; line < picture.width + picture.height; ++line) {
        std::vector<int> cells;
        for (int i = 0; i < puzzle.line_length(line); ++i)
            cells.push_back(picture.cells[puzzle.cell(line, i)]);
        (line < picture.height ? puzzle.rows : puzzle.columns).push_back(runs_of(cells));
    }
    return puzzle;
}

// The values each cell of a line can take over every arrangement of the
// clue that agrees with the known cells (bit 0 empty, bit 1 filled), by
// reachability from the left and from the right. The line gets an empty
// cell at its end so that every run is followed by one. Empty when no
// arrangement agrees.
std::vector<int> possible_values(const std::vector<int>& known, const Clue& clue)
{
    std::vector<int> line = known;
    line.push_back(0);
    const int n = static_cast<int>(line.size());
    const int k = static_cast<int>(clue.size());
    auto fits_run = [&](int at, int run) {
        if (at + run >= n || line[std::size_t(at + run)] == 1)
            return false;
        for (int i = at; i < at + run; ++i)
            if (line[std::size_t(i)] == 0)
                return false;
        return true;
    };
    // from_left[i][j]: cells before i hold runs before j, ending on a gap.
    // from_right[i][j]: cells from i on hold runs from j on.
    std::vector<std::vector<char>> from_left(std::size_t(n + 1), std::vector<char>(std::size_t(k + 1), 0));
    std::vector<std::vector<char>> from_right = from_left;
    from_left[0][0] = 1;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= k; ++j) {
            if (!from_left[std::size_t(i)][std::size_t(j)])
                continue;
            if (line[std::size_t(i)] != 1)
                from_left[std::size_t(i + 1)][std::size_t(j)] = 1;
            if (j < k && fits_run(i, clue[std::size_t(j)]))
                from_left[std::size_t(i + clue[std::size_t(j)] + 1)][std::size_t(j + 1)] = 1;
        }
    if (!from_left[std::size_t(n)][std::size_t(k)])
        return {};
    from_right[std::size_t(n)][std::size_t(k)] = 1;
    for (int i = n - 1; i >= 0; --i)
        for (int j = k; j >= 0; --j) {
            bool reach = line[std::size_t(i)] != 1 && from_right[std::size_t(i + 1)][std::size_t(j)];
            if (j < k && fits_run(i, clue[std::size_t(j)]))
                reach = reach || from_right[std::size_t(i + clue[std::size_t(j)] + 1)][std::size_t(j + 1)];
            from_right[std::size_t(i)][std::size_t(j)] = reach;
        }
    std::vector<int> values(std::size_t(n - 1), 0);
    auto mark = [&](int i, int bit) {
        if (i < n - 1)
            values[std::size_t(i)] |= bit;
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= k; ++j) {
            if (!from_left[std::size_t(i)][std::size_t(j)])
                continue;
            if (line[std::size_t(i)] != 1 && from_right[std::size_t(i + 1)][std::size_t(j)])
                mark(i, 1);
            if (j < k && fits_run(i, clue[std::size_t(j)]) &&
                from_right[std::size_t(i + clue[std::size_t(j)] + 1)][std::size_t(j + 1)]) {
                for (int c = i; c < i + clue[std::size_t(j)]; ++c)
                    mark(c, 2);
                mark(i + clue[std::size_t(j)], 1);
            }
        }
    return values;
}

// Line logic to its fixed point from every line (changed_cell -1) or from
// the two lines of the cell just set, lines solved again while any of their
// cells changed; false on a contradiction.
bool line_logic(const Puzzle& puzzle, Grid& grid, int changed_cell = -1)
{
    const int lines = puzzle.width + puzzle.height;
    std::vector<char> dirty(std::size_t(lines), changed_cell < 0);
    if (changed_cell >= 0) {
        dirty[std::size_t(changed_cell / puzzle.width)] = 1;
        dirty[std::size_t(puzzle.height + changed_cell % puzzle.width)] = 1;
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (int line = 0; line < lines; ++line) {
            if (!dirty[std::size_t(line)])
                continue;
            dirty[std::size_t(line)] = 0;
            std::vector<int> known;
            for (int i = 0; i < puzzle.line_length(line); ++i)
                known.push_back(grid[puzzle.cell(line, i)]);
            const std::vector<int> values = possible_values(known, puzzle.clue(line));
            if (values.empty())
                return false;
            for (int i = 0; i < puzzle.line_length(line); ++i) {
                if (known[std::size_t(i)] >= 0)
                    continue;
                if (values[std::size_t(i)] == 3)
                    continue;
                grid[puzzle.cell(line, i)] = values[std::size_t(i)] == 2;
                changed = true;
                // The crossing line has a new known cell.
                dirty[std::size_t(line < puzzle.height ? puzzle.height + i : i)] = 1;
            }
        }
    }
    return true;
}

struct PlainResult {
    Grid root;                     // line logic's fixed point
    std::vector<Grid> solutions;   // at most two
};

void search(const Puzzle& puzzle, const Grid& grid, std::vector<Grid>& solutions)
{
    std::size_t cell = 0;
    while (cell < grid.size() && grid[cell] >= 0)
        ++cell;
    if (cell == grid.size()) {
        solutions.push_back(grid);
        return;
    }
    for (int value : {1, 0}) {
        Grid next = grid;
        next[cell] = value;
        if (line_logic(puzzle, next, static_cast<int>(cell)))
            search(puzzle, next, solutions);
        if (solutions.size() == 2)
            return;
    }
}

PlainResult plain_search(const Puzzle& puzzle)
{
    PlainResult result;
    result.root.assign(std::size_t(puzzle.width * puzzle.height), -1);
    if (line_logic(puzzle, result.root))
        search(puzzle, result.root, result.solutions);
    return result;
}

bool has_clues(const Puzzle& puzzle, const std::vector<std::uint8_t>& cells)
{
    if (cells.size() != std::size_t(puzzle.width * puzzle.height))
        return false;
    for (int line = 0; line < puzzle.width + puzzle.height; ++line) {
        std::vector<int> values;
        for (int i = 0; i < puzzle.line_length(line); ++i)
            values.push_back(cells[puzzle.cell(line, i)]);
        if (runs_of(values) != puzzle.clue(line))
            return false;
    }
    return true;
}

// A "several" verdict whose second grid has the clues, beside the picture,
// naming the first cell where the two differ.
void expect_second_solution(const Puzzle& puzzle, const Picture& picture, const solve::CheckResult& result)
{
    ASSERT_EQ(result.verdict, solve::Verdict::several);
    EXPECT_EQ(result.first, picture.cells);
    EXPECT_TRUE(has_clues(puzzle, result.second));
    const std::size_t named = std::size_t(result.row * puzzle.width + result.column);
    ASSERT_LT(named, result.second.size());
    EXPECT_NE(result.first[named], result.second[named]);
    for (std::size_t i = 0; i < named; ++i)
        ASSERT_EQ(result.first[i], result.second[i]) << "cell " << i << " differs before the named one";
}

// The check's verdict and cell on picture's clues, against the plain search.
void expect_plain_verdict(const Picture& picture)
{
    SCOPED_TRACE(picture.name);
    const Puzzle puzzle = puzzle_of(picture);
    const PlainResult plain = plain_search(puzzle);
    ASSERT_FALSE(plain.solutions.empty());
    const solve::CheckResult result =
        solve::check_clues(puzzle.width, puzzle.height, puzzle.columns, puzzle.rows, picture.cells.data());
    if (plain.solutions.size() == 2) {
        expect_second_solution(puzzle, picture, result);
        return;
    }
    EXPECT_EQ(result.first, picture.cells);
    std::size_t open = 0;
    while (open < plain.root.size() && plain.root[open] >= 0)
        ++open;
    if (open == plain.root.size()) {
        EXPECT_EQ(result.verdict, solve::Verdict::logic);
        EXPECT_EQ(result.row, -1);
    } else {
        ASSERT_EQ(result.verdict, solve::Verdict::guessing);
        EXPECT_EQ(result.row, static_cast<int>(open) / puzzle.width);
        EXPECT_EQ(result.column, static_cast<int>(open) % puzzle.width);
    }
}

// The probing search alone from the root that line logic leaves, with the
// picture as its guide and no bound, in turns of a few hundred steps, as
// the check runs it. What it ends with: found or exhausted, the grid it
// found, its path of decisions and the cells it proved at the root.
struct ProbingRun {
    solve::Search search = solve::Search::out_of_steps;
    std::vector<std::uint8_t> grid;
    std::vector<std::int32_t> path;   // cell and value of each decision
    std::vector<std::uint8_t> root;
};

// A board with the picture as its guide and no bound, after line logic.
void propagated_root(const Puzzle& puzzle, const Picture& picture, solve::Board& root)
{
    solve::prepare_board(root, puzzle.width, puzzle.height, puzzle.columns, puzzle.rows, picture.cells.data(),
                         std::numeric_limits<std::int64_t>::max());
    for (int line = 0; line < puzzle.width + puzzle.height; ++line)
        solve::enqueue(root, line);
    EXPECT_EQ(solve::propagate(root), solve::Flow::ok);
}

ProbingRun run_probing(const Puzzle& puzzle, const Picture& picture, bool by_most_fixed, bool keep_probes)
{
    ProbingRun run;
    solve::Board root;
    propagated_root(puzzle, picture, root);
    if (root.unknown_count == 0)
        return run;
    solve::ProbingSearch probing;
    probing.by_most_fixed = by_most_fixed;
    if (!keep_probes)
        probing.largest_kept_words = 0;
    while (run.search == solve::Search::out_of_steps)
        run.search = solve::continue_probing_search(root, probing, root.steps + 300, run.grid);
    for (const solve::Level& level : probing.path) {
        run.path.push_back(level.cell);
        run.path.push_back(level.other_tried ? level.other : solve::opposite(level.other));
    }
    run.root = root.cells;
    return run;
}

// The probing search under one branching rule against the plain search, and
// with its probes kept against running every probe every time: a kept probe
// finds what running it would, so both take the same decisions, prove the
// same cells and end with the same grid.
void expect_probing_verdict(const Picture& picture, bool by_most_fixed)
{
    SCOPED_TRACE(picture.name + (by_most_fixed ? ", most fixed" : ", product"));
    const Puzzle puzzle = puzzle_of(picture);
    const ProbingRun kept = run_probing(puzzle, picture, by_most_fixed, true);
    if (kept.search == solve::Search::out_of_steps)
        return;   // line logic solves it
    const PlainResult plain = plain_search(puzzle);
    if (plain.solutions.size() == 2) {
        ASSERT_EQ(kept.search, solve::Search::found);
        EXPECT_TRUE(has_clues(puzzle, kept.grid));
        EXPECT_NE(kept.grid, picture.cells);
    } else {
        ASSERT_EQ(kept.search, solve::Search::exhausted);
    }
    const ProbingRun every = run_probing(puzzle, picture, by_most_fixed, false);
    EXPECT_EQ(kept.search, every.search);
    EXPECT_EQ(kept.grid, every.grid);
    EXPECT_EQ(kept.path, every.path);
    EXPECT_EQ(kept.root, every.root);
}

// The clause search alone from the root that line logic leaves, with the
// picture as its guide and no bound, in turns of a few hundred steps: a
// second solution when the plain search finds two, none when it finds one.
// Half way, the cells of the only solution, or those both solutions share
// (which leaves a second solution), are set at the root, as the other
// searches set the cells they prove.
void expect_clause_verdict(const Picture& picture)
{
    SCOPED_TRACE(picture.name);
    const Puzzle puzzle = puzzle_of(picture);
    solve::Board root;
    propagated_root(puzzle, picture, root);
    if (root.unknown_count == 0)
        return;
    const PlainResult plain = plain_search(puzzle);
    solve::ClauseSearch clauses;
    std::vector<std::uint8_t> grid;
    solve::Search search = solve::Search::out_of_steps;
    for (int turn = 0; search == solve::Search::out_of_steps; ++turn) {
        if (turn == 3)
            for (std::size_t cell = 0; cell < root.cells.size(); ++cell)
                if (root.cells[cell] == solve::unknown &&
                    plain.solutions.front()[cell] == plain.solutions.back()[cell])
                    solve::set_cell(root, cell, plain.solutions.front()[cell] != 0 ? solve::filled : solve::empty);
        search = solve::continue_clause_search(root, clauses, root.steps + 300, grid);
    }
    if (plain.solutions.size() == 2) {
        ASSERT_EQ(search, solve::Search::found);
        EXPECT_TRUE(has_clues(puzzle, grid));
        EXPECT_NE(grid, picture.cells);
    } else {
        EXPECT_EQ(search, solve::Search::exhausted);
    }
}

} // namespace

namespace {

// Stripes of each period and width up to 10 x 10, both diagonals, and two
// larger; block checkerboards; random pictures.
std::vector<Picture> searched_pictures()
{
    std::vector<Picture> pictures;
    for (int h = 4; h <= 10; h += 2)
        for (int w = 4; w <= 10; ++w) {
            for (int period = 2; period <= 8; ++period)
                for (int width = 1; width < period; ++width)
                    for (bool rising : {false, true})
                        pictures.push_back(stripes(w, h, rising, period, width));
            for (int side = 1; side <= 3; ++side)
                pictures.push_back(blocks(w, h, side));
        }
    // Deeper trees, where a probe kept from before a backtrack would be
    // taken again wrongly if the cells taken back did not count as changes.
    pictures.push_back(stripes(13, 14, false, 6, 2));
    pictures.push_back(stripes(13, 14, false, 8, 2));
    std::mt19937 random(29);
    for (int trial = 0; trial < 200; ++trial) {
        const int w = 5 + int(random() % 6);
        const int h = 5 + int(random() % 6);
        const unsigned density = 20 + random() % 61;
        pictures.push_back(
            picture_of("random " + std::to_string(trial), w, h, [&](int, int) { return random() % 100 < density; }));
    }
    return pictures;
}

} // namespace

// The probing search under each branching rule.
TEST(SolveSearch, ProbingSearchSettlesAsThePlainSearch)
{
    const std::vector<Picture> pictures = searched_pictures();
    for (const Picture& picture : pictures)
        for (bool by_most_fixed : {false, true}) {
            expect_probing_verdict(picture, by_most_fixed);
            if (HasFatalFailure())
                return;
        }
}

// The test's own line logic against every arrangement, so that the plain
// search it drives can be trusted.
TEST(SolveSearch, OwnLineLogicMatchesEveryArrangement)
{
    std::mt19937 random(5);
    for (int trial = 0; trial < 3000; ++trial) {
        const int length = 1 + int(random() % 10);
        std::vector<int> picture(static_cast<std::size_t>(length));
        for (int& cell : picture)
            cell = int(random() % 2);
        const Clue clue = trial % 5 == 0 ? Clue{1 + int(random() % 3)} : runs_of(picture);
        std::vector<int> known(static_cast<std::size_t>(length));
        for (int& cell : known)
            cell = random() % 3 == 0 ? int(random() % 2) : -1;
        std::vector<int> expected(std::size_t(length), 0);
        bool any = false;
        for (unsigned mask = 0; mask < (1u << length); ++mask) {
            std::vector<int> full(static_cast<std::size_t>(length));
            bool agrees = true;
            for (int i = 0; i < length; ++i) {
                full[std::size_t(i)] = mask >> i & 1u;
                agrees = agrees && (known[std::size_t(i)] < 0 || known[std::size_t(i)] == full[std::size_t(i)]);
            }
            if (!agrees || runs_of(full) != clue)
                continue;
            any = true;
            for (int i = 0; i < length; ++i)
                expected[std::size_t(i)] |= 1 << full[std::size_t(i)];
        }
        const std::vector<int> values = possible_values(known, clue);
        if (!any) {
            EXPECT_TRUE(values.empty());
        } else {
            EXPECT_EQ(values, expected);
        }
    }
}

// Every member of the families up to 12 x 12: stripes of each period up to
// 8 and each width, both diagonals; block checkerboards; random pictures.
TEST(SolveSearch, SmallFamiliesGetThePlainSearchVerdict)
{
    for (int h = 3; h <= 12; ++h)
        for (int w = 3; w <= 12; ++w) {
            for (int period = 2; period <= 8; ++period)
                for (int width = 1; width < period; ++width)
                    for (bool rising : {false, true}) {
                        expect_plain_verdict(stripes(w, h, rising, period, width));
                        if (HasFatalFailure())
                            return;
                    }
            for (int side = 1; side <= 4; ++side)
                expect_plain_verdict(blocks(w, h, side));
        }
    std::mt19937 random(13);
    for (int trial = 0; trial < 300; ++trial) {
        const int w = 5 + int(random() % 8);
        const int h = 5 + int(random() % 8);
        const unsigned density = 20 + random() % 61;
        expect_plain_verdict(
            picture_of("random " + std::to_string(trial), w, h, [&](int, int) { return random() % 100 < density; }));
        if (HasFatalFailure())
            return;
    }
}

// Pictures that every cell's guided search left too difficult, although
// the plain search settles them well inside the bound: it now gets its
// share of the bound and keeps its place between turns.
TEST(SolveSearch, PicturesThePlainSearchSettlesAreSettled)
{
    const Picture pictures[] = {
        stripes(13, 14, false, 6, 2),   // one solution, needs guessing
        stripes(31, 31, false, 4, 2),   // one solution
        stripes(24, 27, true, 4, 2),    // one solution
        stripes(16, 17, false, 5, 2),   // several
        blocks(31, 31, 2),              // several
        stripes(32, 32, true, 6, 3),    // one solution
        stripes(24, 24, true, 7, 3),    // several
        stripes(20, 16, true, 5, 2),    // several
    };
    for (const Picture& picture : pictures)
        expect_plain_verdict(picture);
}

// Stripes on which line logic fixes no cell and neither the plain search
// nor the guided searches settle within the bound, but which have a second
// solution a few dozen cells away from the picture: the probing search
// finds it. The test checks that grid itself. The plain search of the test
// is too slow here (it does not settle them in a billion steps).
TEST(SolveSearch, ProbingFindsFarSecondSolutions)
{
    const Picture pictures[] = {
        stripes(20, 12, false, 6, 2),
        stripes(28, 12, false, 8, 2),
        stripes(24, 16, true, 6, 2),
        stripes(24, 24, false, 6, 2),
        // Line logic fixes no cell, so the probing search branches on the
        // probe that fixed most; it finds these within the bound, the last
        // three with little of it to spare.
        stripes(32, 24, true, 7, 2),
        stripes(28, 32, true, 8, 2),
        stripes(24, 28, false, 7, 2),
        stripes(28, 24, false, 7, 2),
        stripes(32, 20, false, 7, 2),
    };
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const Puzzle puzzle = puzzle_of(picture);
        const solve::CheckResult result =
            solve::check_clues(puzzle.width, puzzle.height, puzzle.columns, puzzle.rows, picture.cells.data());
        expect_second_solution(puzzle, picture, result);
    }
}

// The clause search on the same pictures.
TEST(SolveSearch, ClauseSearchSettlesAsThePlainSearch)
{
    for (const Picture& picture : searched_pictures()) {
        expect_clause_verdict(picture);
        if (HasFatalFailure())
            return;
    }
}

// Stripes on which line logic fixes no cell and the other searches need
// ten to twenty times the bound; the clause search settles them within it.
// The second solutions differ from the picture in most cells (their grids
// are checked here); that the guessing ones have only the picture was also
// found by the probing search alone, given twenty times the bound. The
// second six it settles only by going back to the picture's values at
// each restart (kept, its last values lead it to second solutions that
// differ from the picture in about 300 cells, which it needs billions of
// steps to reach) and with most of the bound; that 28 x 24 (x + y) mod 8
// < 3 has only the picture the clause search alone also proves keeping
// its last values, in about 100 million steps.
TEST(SolveSearch, ClauseSearchSettlesFarStripes)
{
    struct Case {
        Picture picture;
        solve::Verdict verdict;
    };
    const Case cases[] = {
        {stripes(24, 20, false, 6, 2), solve::Verdict::several},
        {stripes(20, 24, true, 6, 2), solve::Verdict::several},
        {stripes(32, 28, false, 8, 3), solve::Verdict::several},
        {stripes(20, 32, false, 8, 3), solve::Verdict::guessing},
        {stripes(28, 32, false, 7, 3), solve::Verdict::guessing},
        {stripes(24, 32, false, 6, 2), solve::Verdict::several},
        {stripes(28, 28, false, 6, 2), solve::Verdict::several},
        {stripes(32, 24, false, 6, 2), solve::Verdict::several},
        {stripes(32, 24, true, 6, 2), solve::Verdict::several},
        {stripes(28, 32, false, 8, 3), solve::Verdict::several},
        {stripes(28, 24, false, 8, 3), solve::Verdict::guessing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture.name);
        const Puzzle puzzle = puzzle_of(c.picture);
        const solve::CheckResult result =
            solve::check_clues(puzzle.width, puzzle.height, puzzle.columns, puzzle.rows, c.picture.cells.data());
        if (c.verdict == solve::Verdict::several) {
            expect_second_solution(puzzle, c.picture, result);
        } else {
            EXPECT_EQ(result.verdict, c.verdict);
            EXPECT_EQ(result.first, c.picture.cells);
            // Line logic fixes no cell, so the first open cell is the first.
            EXPECT_EQ(result.row, 0);
            EXPECT_EQ(result.column, 0);
        }
    }
}

// A puzzle whose clauses would be too large is left to the other searches:
// each turn returns at once and costs nothing, and the board is untouched.
TEST(SolveSearch, ClauseSearchLeavesTooLargePuzzles)
{
    const Picture picture = stripes(13, 14, false, 6, 2);
    const Puzzle puzzle = puzzle_of(picture);
    solve::Board root;
    propagated_root(puzzle, picture, root);
    ASSERT_GT(root.unknown_count, 0);
    solve::ClauseSearch clauses;
    clauses.largest_literals = solve::clause_literals(root) - 1;
    const std::vector<std::uint8_t> cells = root.cells;
    const std::int64_t steps = root.steps;
    std::vector<std::uint8_t> grid;
    for (int turn = 0; turn < 3; ++turn)
        EXPECT_EQ(solve::continue_clause_search(root, clauses, root.steps + 1'000'000, grid), solve::Search::out_of_steps);
    EXPECT_TRUE(clauses.too_large);
    EXPECT_EQ(clauses.spent, 0);
    EXPECT_EQ(root.steps, steps);
    EXPECT_EQ(root.cells, cells);
    // With room for them, the same search settles it: one solution.
    solve::ClauseSearch roomy;
    roomy.largest_literals = solve::clause_literals(root);
    solve::Search search = solve::Search::out_of_steps;
    while (search == solve::Search::out_of_steps)
        search = solve::continue_clause_search(root, roomy, root.steps + 1'000'000, grid);
    EXPECT_EQ(search, solve::Search::exhausted);
}
