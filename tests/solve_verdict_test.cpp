// The verdict of the puzzle check against a brute force written apart from
// it: every picture up to 4 x 4, random pictures up to 6 x 6 and random
// clue lists that may have no solution.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "solve/check.h"
#include "test_support.h"

namespace {

using Clue = std::vector<std::int32_t>;

// A puzzle given by its clues, solved by brute force: rows are enumerated
// from every line of the width that has the row's clue, columns checked as
// the rows are laid down.
struct Brute {
    int width = 0;
    int height = 0;
    std::vector<Clue> columns;
    std::vector<Clue> rows;
    std::vector<std::vector<std::vector<int>>> row_lines;   // candidates per row
    std::vector<std::vector<int>> solutions;                // row by row, up to a limit
    std::size_t limit = 0;
    std::size_t count = 0;

    // Whether rows 0..depth-1 of grid can still give column x its clue.
    bool column_can_finish(const std::vector<int>& grid, int depth, int x) const
    {
        std::vector<int> prefix;
        for (int y = 0; y < depth; ++y)
            prefix.push_back(grid[std::size_t(y * width + x)]);
        const Clue& clue = columns[std::size_t(x)];
        std::size_t next = 0;
        int run = 0;
        for (int value : prefix) {
            if (value) {
                ++run;
            } else if (run != 0) {
                if (next == clue.size() || clue[next] != run)
                    return false;
                ++next;
                run = 0;
            }
        }
        if (depth == height) {
            if (run != 0) {
                if (next == clue.size() || clue[next] != run)
                    return false;
                ++next;
            }
            return next == clue.size();
        }
        return run == 0 || (next < clue.size() && run <= clue[next]);
    }

    void place(std::vector<int>& grid, int depth)
    {
        if (depth == height) {
            ++count;
            if (solutions.size() < limit)
                solutions.push_back(grid);
            return;
        }
        for (const std::vector<int>& line : row_lines[std::size_t(depth)]) {
            for (int x = 0; x < width; ++x)
                grid[std::size_t(depth * width + x)] = line[std::size_t(x)];
            bool fits = true;
            for (int x = 0; x < width && fits; ++x)
                fits = column_can_finish(grid, depth + 1, x);
            if (fits)
                place(grid, depth + 1);
        }
    }

    void solve(std::size_t keep)
    {
        limit = keep;
        row_lines.assign(std::size_t(height), {});
        for (unsigned mask = 0; mask < (1u << width); ++mask) {
            std::vector<int> line(static_cast<std::size_t>(width));
            for (int x = 0; x < width; ++x)
                line[std::size_t(x)] = mask >> x & 1u;
            for (int y = 0; y < height; ++y)
                if (runs_of(line) == rows[std::size_t(y)])
                    row_lines[std::size_t(y)].push_back(line);
        }
        std::vector<int> grid(std::size_t(width * height), 0);
        place(grid, 0);
    }

    // Naive line logic: each line's unknown cells fixed where every full line
    // with its clue that agrees with the known cells agrees, until nothing
    // changes. -1 unknown, 0 empty, 1 filled.
    std::vector<int> line_logic() const
    {
        std::vector<int> grid(std::size_t(width * height), -1);
        for (bool changed = true; changed;) {
            changed = false;
            for (int line = 0; line < width + height; ++line) {
                const bool is_row = line < height;
                const int length = is_row ? width : height;
                const Clue& clue = is_row ? rows[std::size_t(line)] : columns[std::size_t(line - height)];
                auto cell = [&](int i) -> int& {
                    return is_row ? grid[std::size_t(line * width + i)] : grid[std::size_t(i * width + line - height)];
                };
                std::vector<int> seen(std::size_t(length), 0);
                for (unsigned mask = 0; mask < (1u << length); ++mask) {
                    std::vector<int> full(static_cast<std::size_t>(length));
                    bool agrees = true;
                    for (int i = 0; i < length; ++i) {
                        full[std::size_t(i)] = mask >> i & 1u;
                        agrees = agrees && (cell(i) < 0 || cell(i) == full[std::size_t(i)]);
                    }
                    if (agrees && runs_of(full) == clue)
                        for (int i = 0; i < length; ++i)
                            seen[std::size_t(i)] |= 1 << full[std::size_t(i)];
                }
                for (int i = 0; i < length; ++i)
                    if (cell(i) < 0 && (seen[std::size_t(i)] == 1 || seen[std::size_t(i)] == 2)) {
                        cell(i) = seen[std::size_t(i)] == 2;
                        changed = true;
                    }
            }
        }
        return grid;
    }

    bool satisfies(const std::vector<std::uint8_t>& grid) const
    {
        if (grid.size() != std::size_t(width * height))
            return false;
        for (int y = 0; y < height; ++y) {
            std::vector<int> line;
            for (int x = 0; x < width; ++x)
                line.push_back(grid[std::size_t(y * width + x)]);
            if (runs_of(line) != rows[std::size_t(y)])
                return false;
        }
        for (int x = 0; x < width; ++x) {
            std::vector<int> line;
            for (int y = 0; y < height; ++y)
                line.push_back(grid[std::size_t(y * width + x)]);
            if (runs_of(line) != columns[std::size_t(x)])
                return false;
        }
        return true;
    }
};

Brute brute_of_picture(const std::vector<int>& picture, int width, int height)
{
    Brute brute;
    brute.width = width;
    brute.height = height;
    for (int y = 0; y < height; ++y)
        brute.rows.push_back(runs_of(std::vector<int>(picture.begin() + y * width, picture.begin() + (y + 1) * width)));
    for (int x = 0; x < width; ++x) {
        std::vector<int> line;
        for (int y = 0; y < height; ++y)
            line.push_back(picture[std::size_t(y * width + x)]);
        brute.columns.push_back(runs_of(line));
    }
    return brute;
}

std::string describe(const std::vector<int>& picture, int width)
{
    std::string text;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        text.push_back(picture[i] ? 'X' : '.');
        if ((i + 1) % std::size_t(width) == 0)
            text.push_back('/');
    }
    return text;
}

// Checks the verdict on picture's clues against the brute force; picture
// null checks the clues alone.
void expect_agrees(Brute& brute, const std::vector<int>* picture)
{
    brute.solve(1000);
    const std::vector<int> logic = brute.line_logic();
    std::vector<std::uint8_t> cells;
    if (picture)
        cells.assign(picture->begin(), picture->end());
    const solve::CheckResult result =
        solve::check_clues(brute.width, brute.height, brute.columns, brute.rows, picture ? cells.data() : nullptr);
    int first_undecided = -1;
    for (std::size_t i = 0; i < logic.size() && first_undecided < 0; ++i)
        if (logic[i] < 0)
            first_undecided = static_cast<int>(i);

    if (brute.count == 0) {
        EXPECT_EQ(result.verdict, solve::Verdict::no_solution);
        return;
    }
    if (brute.count >= 2) {
        ASSERT_EQ(result.verdict, solve::Verdict::several);
        EXPECT_TRUE(brute.satisfies(result.first));
        EXPECT_TRUE(brute.satisfies(result.second));
        if (picture) {
            EXPECT_EQ(result.first, cells);
        }
        // The named cell is the first in reading order where they differ.
        const std::size_t named = std::size_t(result.row * brute.width + result.column);
        ASSERT_LT(named, result.first.size());
        EXPECT_NE(result.first[named], result.second[named]);
        for (std::size_t i = 0; i < named; ++i)
            EXPECT_EQ(result.first[i], result.second[i]);
        return;
    }
    const std::vector<std::uint8_t> only(brute.solutions[0].begin(), brute.solutions[0].end());
    EXPECT_EQ(result.first, only);
    if (first_undecided < 0) {
        EXPECT_EQ(result.verdict, solve::Verdict::logic);
        EXPECT_EQ(result.row, -1);
    } else {
        ASSERT_EQ(result.verdict, solve::Verdict::guessing);
        EXPECT_EQ(result.row, first_undecided / brute.width);
        EXPECT_EQ(result.column, first_undecided % brute.width);
    }
}

} // namespace

TEST(SolveVerdict, EveryPictureUpTo4x4MatchesBruteForce)
{
    std::map<solve::Verdict, int> seen;
    for (int width = 1; width <= 4; ++width)
        for (int height = 1; height <= 4; ++height)
            for (unsigned bits = 0; bits < (1u << (width * height)); ++bits) {
                std::vector<int> picture(static_cast<std::size_t>(width * height));
                for (std::size_t i = 0; i < picture.size(); ++i)
                    picture[i] = bits >> i & 1u;
                SCOPED_TRACE(describe(picture, width));
                Brute brute = brute_of_picture(picture, width, height);
                expect_agrees(brute, &picture);
                const std::vector<std::uint8_t> cells(picture.begin(), picture.end());
                ++seen[solve::check_clues(width, height, brute.columns, brute.rows, cells.data()).verdict];
                if (HasFatalFailure())
                    return;
            }
    // Each verdict a picture can get occurs among them.
    EXPECT_GT(seen[solve::Verdict::logic], 0);
    EXPECT_GT(seen[solve::Verdict::guessing], 0);
    EXPECT_GT(seen[solve::Verdict::several], 0);
    EXPECT_EQ(seen[solve::Verdict::no_solution], 0);
    EXPECT_EQ(seen[solve::Verdict::undecided], 0);
}

TEST(SolveVerdict, RandomPicturesUpTo6x6MatchBruteForce)
{
    std::mt19937 random(2026);
    std::map<solve::Verdict, int> seen;
    for (int trial = 0; trial < 1500; ++trial) {
        const int width = 3 + int(random() % 4);
        const int height = 3 + int(random() % 4);
        const unsigned density = 25 + random() % 50;
        std::vector<int> picture(static_cast<std::size_t>(width * height));
        for (int& cell : picture)
            cell = random() % 100 < density;
        SCOPED_TRACE(describe(picture, width));
        Brute brute = brute_of_picture(picture, width, height);
        expect_agrees(brute, &picture);
        ++seen[brute.count >= 2 ? solve::Verdict::several : solve::Verdict::logic];
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(seen[solve::Verdict::several], 0);
    EXPECT_GT(seen[solve::Verdict::logic], 0);
}

// Clue lists that no picture was drawn from: each line gets the clue of a
// random line, so many have no solution at all.
TEST(SolveVerdict, RandomClueListsMatchBruteForce)
{
    std::mt19937 random(7);
    std::map<std::size_t, int> counts;
    for (int trial = 0; trial < 3000; ++trial) {
        Brute brute;
        brute.width = 2 + int(random() % 4);
        brute.height = 2 + int(random() % 4);
        auto random_clue = [&](int length) {
            std::vector<int> line(static_cast<std::size_t>(length));
            for (int& cell : line)
                cell = random() % 2;
            return runs_of(line);
        };
        for (int x = 0; x < brute.width; ++x)
            brute.columns.push_back(random_clue(brute.height));
        for (int y = 0; y < brute.height; ++y)
            brute.rows.push_back(random_clue(brute.width));
        // Half of them take the columns of a picture whose rows they have,
        // so that solvable sets are common too.
        if (trial % 2 == 0) {
            std::vector<int> picture(static_cast<std::size_t>(brute.width * brute.height));
            for (int& cell : picture)
                cell = random() % 2;
            brute = brute_of_picture(picture, brute.width, brute.height);
            brute.rows[0] = random_clue(brute.width);
        }
        expect_agrees(brute, nullptr);
        ++counts[std::min<std::size_t>(brute.count, 2)];
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(counts[0], 0);
    EXPECT_GT(counts[1], 0);
    EXPECT_GT(counts[2], 0);
}

// The work bound is counted in the check's own steps and applies only to
// what follows line logic, which always runs to its fixed point: with no
// steps at all, a puzzle that line logic solves is still "logic", and any
// other is undecided at the first cell line logic leaves open (or several,
// when the scan before line logic already shows a second solution). The
// same picture gets the same verdict on every call.
TEST(SolveVerdict, LineLogicRunsToItsEndWhateverTheBound)
{
    std::mt19937 random(31);
    std::map<solve::Verdict, int> seen;
    for (int trial = 0; trial < 400; ++trial) {
        const int width = 2 + int(random() % 5);
        const int height = 2 + int(random() % 5);
        std::vector<int> picture(static_cast<std::size_t>(width * height));
        for (int& cell : picture)
            cell = random() % 2;
        SCOPED_TRACE(describe(picture, width));
        Brute brute = brute_of_picture(picture, width, height);
        const std::vector<int> logic = brute.line_logic();
        const std::vector<std::uint8_t> cells(picture.begin(), picture.end());
        const solve::CheckResult result = solve::check_clues(width, height, brute.columns, brute.rows, cells.data(), 0);
        ++seen[result.verdict];
        const auto open = std::find(logic.begin(), logic.end(), -1);
        if (open == logic.end()) {
            EXPECT_EQ(result.verdict, solve::Verdict::logic);
            EXPECT_EQ(result.first, cells);
        } else if (result.verdict != solve::Verdict::several) {
            ASSERT_EQ(result.verdict, solve::Verdict::undecided);
            const int cell = static_cast<int>(open - logic.begin());
            EXPECT_EQ(result.row, cell / width);
            EXPECT_EQ(result.column, cell % width);
        }
    }
    EXPECT_GT(seen[solve::Verdict::logic], 0);
    EXPECT_GT(seen[solve::Verdict::undecided], 0);

    const Nonogram large = record_of(random_picture(60, 60, 11));
    const solve::CheckResult first = solve::check_puzzle(large, 1);
    const solve::CheckResult again = solve::check_puzzle(large, 1);
    EXPECT_EQ(first.verdict, solve::Verdict::undecided);
    EXPECT_EQ(again.verdict, first.verdict);
    EXPECT_EQ(again.row, first.row);
    EXPECT_EQ(again.column, first.column);
}

// The largest bound there is: the growing shares of the search must not
// overflow on the way, and the verdicts are those of the default bound.
TEST(SolveVerdict, TheLargestBoundGivesTheTrueVerdicts)
{
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    for (const fixture::Picture& picture :
         {fixture::Picture{"X..", "...", "..X"}, random_picture(12, 12, 5), random_picture(20, 20, 8)}) {
        const Nonogram record = record_of(picture);
        const solve::CheckResult bounded = solve::check_puzzle(record);
        const solve::CheckResult unbounded = solve::check_puzzle(record, largest);
        ASSERT_NE(bounded.verdict, solve::Verdict::undecided);
        EXPECT_EQ(unbounded.verdict, bounded.verdict);
        EXPECT_EQ(unbounded.row, bounded.row);
        EXPECT_EQ(unbounded.column, bounded.column);
    }
}

// A guide that does not have the clues is no guide: the check answers from
// the clues alone, and never offers a grid that breaks them.
TEST(SolveVerdict, AGuideThatBreaksTheCluesIsIgnored)
{
    // Rows [2] [1] and columns [2] [1]: the clues of XX / X. , whose only
    // solution line logic finds; .X / X. is given as the guide.
    const std::vector<Clue> columns{{2}, {1}};
    const std::vector<Clue> rows{{2}, {1}};
    const std::vector<std::uint8_t> wrong{1, 0, 0, 1};
    const solve::CheckResult result = solve::check_clues(2, 2, columns, rows, wrong.data());
    EXPECT_EQ(result.verdict, solve::Verdict::logic);
    EXPECT_EQ(result.first, (std::vector<std::uint8_t>{1, 1, 1, 0}));

    // The same on random clue lists: every grid the check offers has them.
    std::mt19937 random(99);
    for (int trial = 0; trial < 500; ++trial) {
        std::vector<int> picture(16);
        for (int& cell : picture)
            cell = random() % 2;
        Brute brute = brute_of_picture(picture, 4, 4);
        std::vector<std::uint8_t> guide(16);
        for (std::uint8_t& cell : guide)
            cell = random() % 2;
        const solve::CheckResult checked = solve::check_clues(4, 4, brute.columns, brute.rows, guide.data());
        for (const std::vector<std::uint8_t>* grid : {&checked.first, &checked.second})
            if (!grid->empty()) {
                EXPECT_TRUE(brute.satisfies(*grid)) << describe(picture, 4);
            }
    }
}
