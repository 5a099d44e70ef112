// Clue lists and clue band sizes.
#include <gtest/gtest.h>

#include <numeric>

#include "puzzle/clues.h"
#include "test_support.h"

namespace {

using Clues = std::vector<ClueList>;

} // namespace

TEST(ComputeClues, ListsRunsOfEveryColumnAndRow)
{
    struct Case {
        const char* name;
        fixture::Picture picture;
        Clues columns, rows;
        // Each band is 1 plus 6 per unit of its longest list: digits for rows, entries for
        // columns. The row {12, 3} has three digits, so 1 + 6 * 3 = 19.
        std::int32_t row_band, column_band;
    };
    // The row X.XX must give {1, 2}: the edge ends its second run, with no empty cell after it. A
    // blank line gives an empty list, not {0}.
    const Case cases[] = {
        {"runs split by gaps, runs reaching the end", {"XX.X", "....", "X.XX"},
         {{1, 1}, {1}, {1}, {1, 1}}, {{2, 1}, {}, {1, 2}}, 13, 13},
        {"all filled", {"XXX", "XXX"}, {{2}, {2}, {2}}, {{3}, {3}}, 7, 7},
        {"nothing filled", {"...", "..."}, {{}, {}, {}}, {{}, {}}, 1, 1},
        {"one cell", {"X"}, {{1}}, {{1}}, 7, 7},
        {"alternating", {"X.X.X", ".X.X."}, {{1}, {1}, {1}, {1}, {1}}, {{1, 1, 1}, {1, 1}}, 19, 7},
        {"two-digit runs", {std::string(12, 'X') + "." + std::string(3, 'X')},
         [] {
             // Column 12 is the gap between the runs of 12 and 3; the other fifteen each hold one
             // filled cell.
             Clues columns(16, ClueList{1});
             columns[12].clear();
             return columns;
         }(),
         {{12, 3}}, 19, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Nonogram nonogram = record_of(c.picture);
        Clues columns, rows;
        compute_clues(nonogram, columns, rows);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(rows, c.rows);
        // Even empty lists give a band of 1, so an output left at -1 fails.
        std::int32_t row_band = -1, column_band = -1;
        measure_clue_bands(nonogram, columns, rows, row_band, column_band);
        EXPECT_EQ(row_band, c.row_band);
        EXPECT_EQ(column_band, c.column_band);
    }
}

TEST(ComputeClues, ZeroHeightGivesEmptyColumnsAndNoRows)
{
    Nonogram nonogram;
    nonogram.width = 3;
    nonogram.height = 0;
    Clues columns, rows;
    compute_clues(nonogram, columns, rows);
    // Three empty lists, one per column, not an empty outer vector.
    EXPECT_EQ(columns, Clues(3));
    EXPECT_TRUE(rows.empty());
    std::int32_t row_band = -1, column_band = -1;
    measure_clue_bands(nonogram, columns, rows, row_band, column_band);
    EXPECT_EQ(row_band, 1);
    EXPECT_EQ(column_band, 1);
}

TEST(ComputeClues, RandomPicturesKeepTheRunInvariants)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        // Seeds 1 to 20 reach widths 1 to 9 and heights 1 to 7, including a single row (seed 7: 8
        // x 1) and a single column (seed 9: 1 x 3).
        const auto width = static_cast<std::int32_t>(seed % 9 + 1), height = static_cast<std::int32_t>(seed % 7 + 1);
        const fixture::Picture picture = random_picture(width, height, seed);
        Nonogram nonogram = record_of(picture);
        Clues columns, rows;
        compute_clues(nonogram, columns, rows);
        // Counted from the picture's text, so the totals are checked against something
        // compute_clues did not produce.
        long filled = 0;
        for (const auto& row : picture)
            filled += std::count(row.begin(), row.end(), 'X');
        long column_total = 0, row_total = 0;
        for (const ClueList& list : columns) {
            column_total += std::accumulate(list.begin(), list.end(), 0L);
            if (!list.empty()) {
                // Runs need at least one empty cell between them: {2, 1} takes 2 + 1 + 1 = 4
                // cells.
                EXPECT_LE(std::accumulate(list.begin(), list.end(), 0L) + long(list.size()) - 1, height);
            }
            for (std::int32_t v : list) {
                // A stray 0 would leave the totals below unchanged, so it is looked for here.
                EXPECT_GE(v, 1);
            }
        }
        for (const ClueList& list : rows) {
            row_total += std::accumulate(list.begin(), list.end(), 0L);
            if (!list.empty()) {
                EXPECT_LE(std::accumulate(list.begin(), list.end(), 0L) + long(list.size()) - 1, width);
            }
        }
        // A filled cell belongs to exactly one column run and one row run, hence the same total
        // both ways.
        EXPECT_EQ(column_total, filled);
        EXPECT_EQ(row_total, filled);
    }
}

TEST(MeasureClueBands, CountsDigitsOfRowsAndEntriesOfColumns)
{
    const Clues rows = {{3, 12}, {105}, {}};
    const Clues columns = {{1}, {1, 1, 1, 1}, {2, 2}};
    std::int32_t row_band = 0, column_band = 0;
    measure_clue_bands(Nonogram{}, columns, rows, row_band, column_band);
    // {3, 12} and {105} tie at three digits, though one has two entries.
    EXPECT_EQ(row_band, 19);
    EXPECT_EQ(column_band, 25);
}

TEST(DigitCount, Boundaries)
{
    // Negative values count 0 digits, zero counts 1, and the result stops at 6 even for the ten
    // digits of 2147483647. The lowest value is written as a subtraction because 2147483648 does
    // not fit the type.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {-1, 0},   {-2147483647 - 1, 0}, {0, 1},     {9, 1},      {10, 2},      {99, 2},
        {100, 3},  {999, 3},             {1000, 4},  {9999, 4},   {10000, 5},   {99999, 5},
        {100000, 6}, {2147483647, 6},
    };
    for (auto [value, digits] : cases)
        EXPECT_EQ(digit_count(value), digits) << value;
}
