// Sheet drawing: the grid, the clue numbers and the solution squares, pixel
// for pixel.
#include <gtest/gtest.h>

#include <cstring>

#include "core/run.h"
#include "puzzle/clues.h"
#include "render/canvas.h"
#include "render/digits.h"
#include "test_support.h"

using fixture::Picture;

namespace {

// The 3 x 2 picture X.X / X.. drawn at cell size 10, as a printed sheet
// must look ('X' black).
const Picture worked_example_puzzle = {
    ".................................................",
    ".....................XXX........XXX.........X....",
    ".......................X........X.X.........X....",
    ".....................XXX........X.X.........X....",
    ".....................X..........X.X.........X....",
    ".....................XXX........XXX.........X....",
    ".................................................",
    ".............XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
    ".............XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
    ".............XX..........X..........X..........XX",
    "....X.....X..XX..........X..........X..........XX",
    "....X.....X..XX..........X..........X..........XX",
    "....X.....X..XX..........X..........X..........XX",
    "....X.....X..XX..........X..........X..........XX",
    "....X.....X..XX..........X..........X..........XX",
    ".............XX..........X..........X..........XX",
    ".............XX..........X..........X..........XX",
    ".............XX..........X..........X..........XX",
    ".............XX..........X..........X..........XX",
    ".............XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
    ".............XX..........X..........X..........XX",
    "..........X..XX..........X..........X..........XX",
    "..........X..XX..........X..........X..........XX",
    "..........X..XX..........X..........X..........XX",
    "..........X..XX..........X..........X..........XX",
    "..........X..XX..........X..........X..........XX",
    ".............XX..........X..........X..........XX",
    ".............XX..........X..........X..........XX",
    ".............XX..........X..........X..........XX",
    ".............XX..........X..........X..........XX",
    ".............XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
    ".............XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX.",
};

// The font as it should print, row by row, typed from the glyph drawings
// rather than from the packed words the program uses.
const char* const glyphs[10][5] = {
    {"XXX", "X.X", "X.X", "X.X", "XXX"}, {".X.", ".X.", ".X.", ".X.", ".X."},
    {"XXX", "..X", "XXX", "X..", "XXX"}, {"XXX", "..X", "XXX", "..X", "XXX"},
    {"X.X", "X.X", "XXX", "..X", "..X"}, {"XXX", "X..", "XXX", "..X", "XXX"},
    {"X..", "X..", "XXX", "X.X", "XXX"}, {"XXX", "..X", "..X", "..X", "..X"},
    {"XXX", "X.X", "XXX", "X.X", "XXX"}, {"XXX", "X.X", "XXX", "..X", "..X"},
};

Picture canvas_rows(const Nonogram& nonogram, const std::uint8_t* canvas)
{
    Picture rows(nonogram.canvas_height, std::string(nonogram.canvas_width, '.'));
    for (std::size_t y = 0; y < nonogram.canvas_height; ++y)
        for (std::size_t x = 0; x < nonogram.canvas_width; ++x)
            if (canvas[y * nonogram.canvas_width + x] == 0)
                rows[y][x] = 'X';
    return rows;
}

// An independent drawing of a sheet from its geometry: where each cell, line
// and number must stand, computed position by position.
struct Reference {
    Picture puzzle, solution;
    Picture with_givens;   // the puzzle sheet with the givens' squares blacked in
};

std::vector<std::vector<int>> runs(const Picture& picture, bool columns)
{
    const std::size_t lines = columns ? picture[0].size() : picture.size();
    const std::size_t length = columns ? picture.size() : picture[0].size();
    std::vector<std::vector<int>> result(lines);
    for (std::size_t line = 0; line < lines; ++line) {
        int run = 0;
        for (std::size_t i = 0; i <= length; ++i) {
            const bool filled = i < length && (columns ? picture[i][line] : picture[line][i]) == 'X';
            if (filled) {
                ++run;
            } else if (run > 0) {
                result[line].push_back(run);
                run = 0;
            }
        }
    }
    return result;
}

Reference reference_sheets(const Picture& picture, int cell, const std::vector<std::int32_t>& givens = {})
{
    const int width = static_cast<int>(picture[0].size()), height = static_cast<int>(picture.size());
    const auto column_runs = runs(picture, true), row_runs = runs(picture, false);
    int most_entries = 0, most_digits = 0;
    for (const auto& list : column_runs)
        most_entries = std::max(most_entries, static_cast<int>(list.size()));
    for (const auto& list : row_runs) {
        int digits = 0;
        for (int v : list)
            digits += static_cast<int>(std::to_string(v).size());
        most_digits = std::max(most_digits, digits);
    }
    const int left_band = 6 * most_digits + 1, top_band = 6 * most_entries + 1;
    auto cell_x = [&](int i) { return left_band + (cell + 1) * i + i / 5 + 2; };
    auto cell_y = [&](int j) { return top_band + (cell + 1) * j + j / 5 + 2; };
    const int grid_w = (cell + 1) * width + width / 5 + 2, grid_h = (cell + 1) * height + height / 5 + 2;
    const int sheet_w = left_band + grid_w + 1, sheet_h = top_band + grid_h + 1;
    Picture sheet(static_cast<std::size_t>(sheet_h), std::string(static_cast<std::size_t>(sheet_w), '.'));
    auto black = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < sheet_w && y < sheet_h)
            sheet[y][x] = 'X';
    };
    std::vector<int> line_xs, line_ys;
    for (int i = 0; i < width; ++i) {
        line_xs.push_back(cell_x(i) - 1);
        if (i % 5 == 0)
            line_xs.push_back(cell_x(i) - 2);
    }
    line_xs.push_back(cell_x(width - 1) + cell);
    line_xs.push_back(cell_x(width - 1) + cell + 1);
    for (int j = 0; j < height; ++j) {
        line_ys.push_back(cell_y(j) - 1);
        if (j % 5 == 0)
            line_ys.push_back(cell_y(j) - 2);
    }
    line_ys.push_back(cell_y(height - 1) + cell);
    line_ys.push_back(cell_y(height - 1) + cell + 1);
    for (int x : line_xs)
        for (int y = top_band; y < top_band + grid_h; ++y)
            black(x, y);
    for (int y : line_ys)
        for (int x = left_band; x < left_band + grid_w; ++x)
            black(x, y);
    auto stamp = [&](int x, int y, int digit) {
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 3; ++j)
                if (glyphs[digit][i][j] == 'X')
                    black(x + j, y + i);
    };
    // A number's digits 4 pixels apart, its last digit's glyph at ones_x.
    auto number = [&](int ones_x, int y, int value) {
        const std::string text = std::to_string(value);
        for (std::size_t k = 0; k < text.size(); ++k)
            stamp(ones_x - 4 * static_cast<int>(text.size() - 1 - k), y, text[k] - '0');
    };
    for (int i = 0; i < width; ++i) {
        std::vector<int> list = column_runs[i].empty() ? std::vector<int>{0} : column_runs[i];
        for (std::size_t k = 0; k < list.size(); ++k)   // the last run just above the grid
            number(cell_x(i) + cell - 4, top_band - 6 * static_cast<int>(list.size() - k), list[k]);
    }
    for (int j = 0; j < height; ++j) {
        std::vector<int> list = row_runs[j].empty() ? std::vector<int>{0} : row_runs[j];
        int right = left_band;   // numbers packed leftward, 2 pixels between them
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            number(right - 4, cell_y(j) + 1, *it);
            right -= 4 * static_cast<int>(std::to_string(*it).size()) + 2;
        }
    }
    Reference reference{sheet, sheet, sheet};
    auto square = [&](Picture& on, int i, int j) {
        for (int x = cell_x(i) + 1; x <= cell_x(i) + cell - 2; ++x)
            for (int y = cell_y(j) + 1; y <= cell_y(j) + cell - 2; ++y)
                on[y][x] = 'X';
    };
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < height; ++j)
            if (picture[j][i] == 'X')
                square(reference.solution, i, j);
    for (std::int32_t given : givens)
        square(reference.with_givens, given % width, given / width);
    return reference;
}

class RenderTest : public ProgramTest {};

} // namespace

TEST_F(RenderTest, WorkedExampleComesOutPixelForPixel)
{
    Nonogram nonogram = record_of({"X.X", "X.."});
    build_puzzle(nonogram);
    ASSERT_EQ(nonogram.canvas_width, 49);
    ASSERT_EQ(nonogram.canvas_height, 32);
    EXPECT_EQ(canvas_rows(nonogram, nonogram.puzzle_canvas.get()), worked_example_puzzle);

    Picture solution = worked_example_puzzle;
    for (auto [left, top] : {std::pair{16, 10}, {38, 10}, {16, 21}})
        for (int y = top; y < top + 8; ++y)
            for (int x = left; x < left + 8; ++x)
                solution[y][x] = 'X';
    EXPECT_EQ(canvas_rows(nonogram, nonogram.solution_canvas.get()), solution);
}

TEST_F(RenderTest, OneCellSheets)
{
    Nonogram filled = record_of({"X"});
    build_puzzle(filled);
    EXPECT_EQ(filled.canvas_width, 21);
    EXPECT_EQ(filled.canvas_height, 21);
    const Picture puzzle = canvas_rows(filled, filled.puzzle_canvas.get());
    EXPECT_EQ(puzzle[20][20], '.');
    EXPECT_EQ(puzzle[1].substr(15, 3), ".X.");   // the column's 1
    EXPECT_EQ(puzzle[10].substr(3, 3), ".X.");   // the row's 1

    // An empty cell: 1-pixel bands, the zeros fall outside, both sheets equal.
    Nonogram empty = record_of({"."});
    build_puzzle(empty);
    EXPECT_EQ(empty.canvas_width, 15);
    EXPECT_EQ(empty.canvas_height, 15);
    EXPECT_EQ(std::memcmp(empty.puzzle_canvas.get(), empty.solution_canvas.get(), 15 * 15), 0);
    EXPECT_EQ(canvas_rows(empty, empty.puzzle_canvas.get()), reference_sheets({"."}, 10).puzzle);
}

TEST_F(RenderTest, MatchesAnIndependentDrawingForManyPictures)
{
    struct Case {
        std::int32_t width, height;
        unsigned filled_percent;
    };
    // Widths and heights on both sides of multiples of 5, sparse and dense
    // pictures, and empty lines.
    const Case cases[] = {{1, 1, 50}, {5, 5, 60}, {6, 4, 50}, {10, 11, 40}, {4, 10, 70}, {15, 16, 50},
                          {7, 3, 0},  {9, 9, 100}, {23, 17, 30}, {31, 2, 80}};
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        for (int repeat = 0; repeat < 3; ++repeat, ++seed) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " seed " << seed);
            const Picture picture = random_picture(c.width, c.height, seed, c.filled_percent);
            Nonogram nonogram = record_of(picture);
            build_puzzle(nonogram);
            const Reference reference = reference_sheets(picture, 10);
            EXPECT_EQ(canvas_rows(nonogram, nonogram.puzzle_canvas.get()), reference.puzzle);
            EXPECT_EQ(canvas_rows(nonogram, nonogram.solution_canvas.get()), reference.solution);
        }
    }
}

TEST_F(RenderTest, ThreeDigitCluesAtCellSizeTwelve)
{
    // Runs of 100 and more in rows and in a column, as a large picture gives
    // them (the reader sets 12-pixel cells for those).
    cell_width = cell_height = 12;
    Picture picture(105, std::string(3, '.'));
    for (int y = 0; y < 105; ++y)
        picture[y][0] = 'X';
    for (int y = 0; y < 101; ++y)
        picture[y][2] = y != 40 ? 'X' : '.';
    const Picture wide = {std::string(100, 'X') + "." + std::string(120, 'X') + ".X", std::string(223, '.'),
                          std::string(223, 'X')};
    for (const Picture* p : std::initializer_list<const Picture*>{&picture, &wide}) {
        Nonogram nonogram = record_of(*p);
        build_puzzle(nonogram);
        const Reference reference = reference_sheets(*p, 12);
        EXPECT_EQ(canvas_rows(nonogram, nonogram.puzzle_canvas.get()), reference.puzzle);
        EXPECT_EQ(canvas_rows(nonogram, nonogram.solution_canvas.get()), reference.solution);
    }
}

// The puzzle sheet drawn alone, then given cells blacked in: exactly the
// solution sheet's squares for those cells, on exactly the puzzle sheet.
TEST_F(RenderTest, GivensAreBlackedInAsTheSolutionSheetBlacksThem)
{
    struct Case {
        std::int32_t width, height, cell;
        unsigned filled_percent;
    };
    // Partial last groups of five, a single cell, and 12-pixel cells.
    const Case cases[] = {{1, 1, 10, 100}, {7, 6, 10, 50}, {12, 3, 10, 70}, {11, 16, 12, 40}};
    std::uint32_t seed = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.cell);
        cell_width = cell_height = c.cell;
        const Picture picture = random_picture(c.width, c.height, ++seed, c.filled_percent);
        std::vector<std::int32_t> filled;
        std::vector<std::int32_t> every_other;
        for (std::int32_t cell = 0; cell < c.width * c.height; ++cell)
            if (picture[std::size_t(cell / c.width)][std::size_t(cell % c.width)] == 'X') {
                if (filled.size() % 2 == 0)
                    every_other.push_back(cell);
                filled.push_back(cell);
            }
        ASSERT_FALSE(every_other.empty());
        Nonogram sheets = record_of(picture);
        build_puzzle(sheets);
        for (const std::vector<std::int32_t>* givens : {&every_other, &filled}) {
            Nonogram nonogram = record_of(picture);
            std::vector<ClueList> column_clues;
            std::vector<ClueList> row_clues;
            compute_clues(nonogram, column_clues, row_clues);
            std::int32_t row_band_width = 0;
            std::int32_t column_band_height = 0;
            measure_clue_bands(nonogram, column_clues, row_clues, row_band_width, column_band_height);
            build_puzzle_canvas(nonogram, column_clues, row_clues, row_band_width, column_band_height);
            EXPECT_EQ(nonogram.solution_canvas, nullptr);
            ASSERT_EQ(nonogram.canvas_width, sheets.canvas_width);
            ASSERT_EQ(nonogram.canvas_height, sheets.canvas_height);
            const std::size_t size = std::size_t(nonogram.canvas_width) * nonogram.canvas_height;
            EXPECT_EQ(std::memcmp(nonogram.puzzle_canvas.get(), sheets.puzzle_canvas.get(), size), 0);
            black_in_cells(nonogram, row_band_width, column_band_height, *givens);
            EXPECT_EQ(canvas_rows(nonogram, nonogram.puzzle_canvas.get()),
                      reference_sheets(picture, c.cell, *givens).with_givens);
            // Every filled cell blacked in is the solution sheet itself.
            if (givens == &filled) {
                EXPECT_EQ(std::memcmp(nonogram.puzzle_canvas.get(), sheets.solution_canvas.get(), size), 0);
            }
        }
    }
}

TEST_F(RenderTest, EmptyListsGetOneZero)
{
    Nonogram nonogram;
    nonogram.canvas_width = 30;
    nonogram.canvas_height = 20;
    nonogram.puzzle_canvas = std::make_unique<std::uint8_t[]>(600);
    std::memset(nonogram.puzzle_canvas.get(), 1, 600);
    ClueList column, row;
    draw_column_clues(nonogram, 15, 13, column);
    draw_row_clues(nonogram, 10, 13, row);
    EXPECT_EQ(column, ClueList{0});
    EXPECT_EQ(row, ClueList{0});
    const Picture rows = canvas_rows(nonogram, nonogram.puzzle_canvas.get());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows[7 + i].substr(21, 3), glyphs[0][i]);   // column zero at (x + 10 - 4, y - 6)
        EXPECT_EQ(rows[10 + i].substr(9, 3), glyphs[0][i]);   // row zero at (right - 4, y)
    }
}

TEST_F(RenderTest, NumbersArePlacedDigitByDigit)
{
    struct Case {
        const char* name;
        bool column;
        std::int32_t where, edge, cell;
        ClueList clues;
        std::vector<std::tuple<int, int, int>> glyph_positions;   // x, y, digit
    };
    const Case cases[] = {
        {"column 2, 3", true, 15, 13, 10, {2, 3}, {{21, 7, 3}, {21, 1, 2}}},
        {"column 10", true, 15, 13, 10, {10}, {{17, 7, 1}, {21, 7, 0}}},
        {"column 100 at cell size 12", true, 40, 13, 12, {100}, {{40, 7, 1}, {44, 7, 0}, {48, 7, 0}}},
        {"row 1, 1", false, 10, 13, 10, {1, 1}, {{9, 10, 1}, {3, 10, 1}}},
        {"row 12, 3", false, 2, 40, 10, {12, 3}, {{36, 2, 3}, {26, 2, 1}, {30, 2, 2}}},
        {"row 100", false, 2, 50, 10, {100}, {{38, 2, 1}, {42, 2, 0}, {46, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cell_width = c.cell;
        Nonogram nonogram;
        nonogram.canvas_width = 64;
        nonogram.canvas_height = 16;
        nonogram.puzzle_canvas = std::make_unique<std::uint8_t[]>(64 * 16);
        std::memset(nonogram.puzzle_canvas.get(), 1, 64 * 16);
        ClueList clues = c.clues;
        if (c.column)
            draw_column_clues(nonogram, c.where, c.edge, clues);
        else
            draw_row_clues(nonogram, c.where, c.edge, clues);
        Picture expected(16, std::string(64, '.'));
        for (auto [x, y, digit] : c.glyph_positions)
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 3; ++j)
                    if (glyphs[digit][i][j] == 'X')
                        expected[y + i][x + j] = 'X';
        EXPECT_EQ(canvas_rows(nonogram, nonogram.puzzle_canvas.get()), expected);
    }
}

TEST_F(RenderTest, LinesAreClippedAtTheCanvasEdges)
{
    Nonogram nonogram;
    nonogram.canvas_width = 6;
    nonogram.canvas_height = 4;
    nonogram.puzzle_canvas = std::make_unique<std::uint8_t[]>(24);
    std::memset(nonogram.puzzle_canvas.get(), 1, 24);
    draw_vertical_line(nonogram, 1, -3, 100);
    draw_vertical_line(nonogram, 6, 0, 4);    // just outside
    draw_vertical_line(nonogram, 3, 0, 0);    // no length
    draw_horizontal_line(nonogram, 3, -2, 5); // x = -2 .. 2
    draw_horizontal_line(nonogram, -1, 0, 6);
    draw_horizontal_line(nonogram, 0, 4, -5);
    EXPECT_EQ(canvas_rows(nonogram, nonogram.puzzle_canvas.get()), (Picture{".X....", ".X....", ".X....", "XXX..."}));
}

TEST_F(RenderTest, BuildPuzzleLeavesAnEmptyRecordAlone)
{
    Nonogram nonogram;
    build_puzzle(nonogram);
    EXPECT_EQ(nonogram.puzzle_canvas, nullptr);
    EXPECT_EQ(nonogram.solution_canvas, nullptr);
    EXPECT_EQ(nonogram.canvas_width, 0);
    EXPECT_EQ(nonogram.canvas_height, 0);
}
