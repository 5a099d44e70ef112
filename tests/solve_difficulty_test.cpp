// The difficulty count: small puzzles worked out by hand, the level cuts and
// the rounding at their edges, and the count against one made here with a
// line solver by enumeration and a queue of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "puzzle/clues.h"
#include "solve/check.h"
#include "solve/difficulty.h"
#include "test_support.h"

namespace {

using Grid = std::vector<std::vector<int>>;   // 0 unknown, 1 empty, 2 filled

// Every arrangement of clue over the line's cells, tried against the known
// ones: a cell that takes one value in all that agree is fixed. False when
// none agrees.
bool enumerate_line(const ClueList& clue, std::vector<int>& line)
{
    const std::size_t n = line.size();
    std::vector<int> arrangement(n, 1);
    bool any = false;
    std::vector<int> seen(n, 0);   // bit 0: seen empty, bit 1: seen filled
    auto place = [&](auto&& self, std::size_t run, std::size_t from) -> void {
        if (run == clue.size()) {
            for (std::size_t i = 0; i < n; ++i)
                if (line[i] != 0 && line[i] != arrangement[i])
                    return;
            any = true;
            for (std::size_t i = 0; i < n; ++i)
                seen[i] |= arrangement[i];
            return;
        }
        const std::size_t length = std::size_t(clue[run]);
        for (std::size_t start = from; start + length <= n; ++start) {
            std::fill(arrangement.begin() + std::ptrdiff_t(start), arrangement.begin() + std::ptrdiff_t(start + length), 2);
            self(self, run + 1, start + length + 1);
            std::fill(arrangement.begin() + std::ptrdiff_t(start), arrangement.begin() + std::ptrdiff_t(start + length), 1);
        }
    };
    place(place, 0, 0);
    if (!any)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (seen[i] == 1 || seen[i] == 2)
            line[i] = seen[i];
    return true;
}

// The procedure counted afresh: rows then columns queued, a solve for each
// line taken, the crossing line of every cell it fixed queued at the end.
solve::Difficulty count_by_enumeration(const fixture::Picture& picture)
{
    const int height = int(picture.size());
    const int width = height == 0 ? 0 : int(picture[0].size());
    auto clue = [&](int line) {
        std::vector<int> cells;
        for (int i = 0; i < (line < height ? width : height); ++i)
            cells.push_back(line < height ? picture[std::size_t(line)][std::size_t(i)] == 'X'
                                          : picture[std::size_t(i)][std::size_t(line - height)] == 'X');
        return runs_of(cells);
    };
    Grid grid(std::size_t(height), std::vector<int>(std::size_t(width), 0));
    std::deque<int> queue;
    for (int line = 0; line < width + height; ++line)
        queue.push_back(line);
    solve::Difficulty count;
    count.lines = width + height;
    while (!queue.empty()) {
        const int line = queue.front();
        queue.pop_front();
        ++count.solves;
        const bool row = line < height;
        std::vector<int> cells;
        for (int i = 0; i < (row ? width : height); ++i)
            cells.push_back(row ? grid[std::size_t(line)][std::size_t(i)] : grid[std::size_t(i)][std::size_t(line - height)]);
        const std::vector<int> before = cells;
        EXPECT_TRUE(enumerate_line(clue(line), cells));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i] == before[i])
                continue;
            (row ? grid[std::size_t(line)][i] : grid[i][std::size_t(line - height)]) = cells[i];
            const int crossing = row ? height + int(i) : int(i);
            if (std::find(queue.begin(), queue.end(), crossing) == queue.end())
                queue.push_back(crossing);
        }
    }
    count.solved = true;
    for (const std::vector<int>& row : grid)
        count.solved = count.solved && std::find(row.begin(), row.end(), 0) == row.end();
    return count;
}

void expect_same(const solve::Difficulty& expected, const solve::Difficulty& rated, const std::string& what)
{
    EXPECT_EQ(rated.solves, expected.solves) << what;
    EXPECT_EQ(rated.lines, expected.lines) << what;
    EXPECT_EQ(rated.solved, expected.solved) << what;
}

TEST(Difficulty, SmallPuzzlesWorkedOutByHand)
{
    struct Case {
        const char* what;
        fixture::Picture picture;
        std::int64_t solves;
        bool solved;
    };
    const Case cases[] = {
        // Each row fixes its cells; each column then only reads its own.
        {"full square", {"XX", "XX"}, 4, true},
        {"rows with no slack", {"XXX", "X.X"}, 5, true},
        // Row 1 fills; the columns fix rows 0 and 2, which are read once more.
        {"plus", {".X.", "XXX", ".X."}, 8, true},
        // Column 0 fills the cell of row 0, column 1 empties the other.
        {"corner", {"X.", "XX"}, 5, true},
        // Column 2 empties two cells; row 2 then has one place for its run
        // and queues columns 0, 1 and 3, which settle row 1 on its third solve.
        {"third pass", {"....", "...X", "XX.."}, 13, true},
        // Two solutions: no solve fixes anything.
        {"diagonal", {"X.", ".X"}, 4, false},
    };
    for (const Case& c : cases) {
        const solve::Difficulty rated = solve::rate_puzzle(record_of(c.picture));
        expect_same({c.solves, std::int32_t(c.picture.size() + c.picture[0].size()), c.solved}, rated, c.what);
    }
    EXPECT_EQ(solve::score_tenths(solve::rate_puzzle(record_of({"XX", "XX"}))), 10);
    EXPECT_EQ(solve::score_tenths(solve::rate_puzzle(record_of({"....", "...X", "XX.."}))), 19);   // 13 / 7
}

TEST(Difficulty, CluesNoGridFitsStopAtTheSolveThatFindsIt)
{
    // The row fills both cells, then the first column, which must be empty,
    // has no arrangement.
    const solve::Difficulty contradiction = solve::rate_clues(2, 1, {{}, {}}, {{2}});
    expect_same({2, 3, false}, contradiction, "row against columns");
    // A clue entry below 1 fits nothing, on the first solve.
    expect_same({1, 3, false}, solve::rate_clues(2, 1, {{1}, {}}, {{0}}), "entry 0");
    // No cells at all: nothing to solve, and a level all the same.
    const solve::Difficulty none = solve::rate_clues(0, 0, {}, {});
    expect_same({0, 0, true}, none, "no lines");
    EXPECT_EQ(solve::level_of(none), solve::DifficultyLevel::facile);
    EXPECT_EQ(solve::score_tenths(none), 0);
}

TEST(Difficulty, LevelCutsAndRoundingAtTheirEdges)
{
    using solve::DifficultyLevel;
    struct Case {
        std::int64_t solves;
        std::int32_t lines;
        DifficultyLevel level;
        std::int32_t tenths;
    };
    const Case cases[] = {
        {20, 20, DifficultyLevel::facile, 10},       // 1
        {589, 200, DifficultyLevel::facile, 29},     // 2.945, below the half
        {59, 20, DifficultyLevel::facile, 30},       // 2.95 shows 3.0 and stays facile
        {2999, 1000, DifficultyLevel::facile, 30},   // 2.999
        {60, 20, DifficultyLevel::moyen, 30},        // 3
        {109, 20, DifficultyLevel::moyen, 55},       // 5.45
        {5499, 1000, DifficultyLevel::moyen, 55},    // 5.499
        {110, 20, DifficultyLevel::difficile, 55},   // 5.5
        {11, 2, DifficultyLevel::difficile, 55},     // 5.5 over two lines
        {179, 20, DifficultyLevel::difficile, 90},   // 8.95
        {8999, 1000, DifficultyLevel::difficile, 90},
        {180, 20, DifficultyLevel::expert, 90},      // 9
        {9001, 1000, DifficultyLevel::expert, 90},
        {1000, 3, DifficultyLevel::expert, 3333},    // 333.33...
        {2, 3, DifficultyLevel::facile, 7},          // 0.666...
    };
    for (const Case& c : cases) {
        const solve::Difficulty d{c.solves, c.lines, true};
        EXPECT_EQ(solve::level_of(d), c.level) << c.solves << " / " << c.lines;
        EXPECT_EQ(solve::score_tenths(d), c.tenths) << c.solves << " / " << c.lines;
    }
    EXPECT_EQ(solve::level_name(DifficultyLevel::facile), "facile");
    EXPECT_EQ(solve::level_name(DifficultyLevel::moyen), "moyen");
    EXPECT_EQ(solve::level_name(DifficultyLevel::difficile), "difficile");
    EXPECT_EQ(solve::level_name(DifficultyLevel::expert), "expert");
}

// Drawings of the kind published puzzles show, small enough to enumerate.
std::vector<std::pair<std::string, fixture::Picture>> drawings()
{
    auto draw = [](int width, int height, auto filled) {
        fixture::Picture rows(std::size_t(height), std::string(std::size_t(width), '.'));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (filled(x, y))
                    rows[std::size_t(y)][std::size_t(x)] = 'X';
        return rows;
    };
    std::vector<std::pair<std::string, fixture::Picture>> all;
    all.emplace_back("disc", draw(15, 15, [](int x, int y) { return (x - 7) * (x - 7) + (y - 7) * (y - 7) <= 40; }));
    all.emplace_back("ring", draw(16, 14, [](int x, int y) {
        const int d = (2 * x - 15) * (2 * x - 15) + (2 * y - 13) * (2 * y - 13) * 16 / 13;
        return d <= 200 && d >= 80;
    }));
    all.emplace_back("staircase", draw(12, 12, [](int x, int y) { return x <= y; }));
    all.emplace_back("frame and cross", draw(18, 16, [](int x, int y) {
        return x == 0 || y == 0 || x == 17 || y == 15 || (x >= 7 && x <= 9) || (y >= 7 && y <= 8);
    }));
    all.emplace_back("house", draw(15, 15, [](int x, int y) {
        const bool roof = y <= 6 && x >= 7 - y && x <= 7 + y;
        const bool walls = y > 6 && y < 14 && x >= 2 && x <= 12;
        const bool door = y >= 10 && x >= 6 && x <= 8;
        const bool window = y >= 8 && y <= 9 && ((x >= 3 && x <= 4) || (x >= 10 && x <= 11));
        return (roof || walls || y == 14) && !door && !window;
    }));
    all.emplace_back("letter E", draw(10, 15, [](int x, int y) {
        return (x >= 1 && x <= 2 && y >= 1 && y <= 13) || ((y == 1 || y == 2 || y == 7 || y == 12 || y == 13) && x >= 1 && x <= 8);
    }));
    return all;
}

TEST(Difficulty, SameCountAsEnumerationOnRandomPuzzlesAndDrawings)
{
    int solved = 0;
    int open = 0;
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        const std::int32_t width = 1 + std::int32_t(seed % 9);
        const std::int32_t height = 1 + std::int32_t(seed / 9 % 8);
        const fixture::Picture picture = random_picture(width, height, seed, 25 + seed % 5 * 12);
        const Nonogram record = record_of(picture);
        const solve::Difficulty rated = solve::rate_puzzle(record);
        const std::string what = "random " + std::to_string(width) + "x" + std::to_string(height) + " seed " +
                                 std::to_string(seed);
        expect_same(count_by_enumeration(picture), rated, what);
        // Line logic's fixed point does not depend on the order: the check
        // says "logic" exactly when the count fixed every cell.
        EXPECT_EQ(rated.solved, solve::check_puzzle(record).verdict == solve::Verdict::logic) << what;
        (rated.solved ? solved : open) += 1;
    }
    // The sample holds both kinds.
    EXPECT_GT(solved, 50);
    EXPECT_GT(open, 50);
    for (const auto& [name, picture] : drawings()) {
        const solve::Difficulty rated = solve::rate_puzzle(record_of(picture));
        expect_same(count_by_enumeration(picture), rated, name);
        EXPECT_GT(rated.solves, rated.lines) << name;
    }
}

} // namespace
