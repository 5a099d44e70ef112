// The record's own operations.
#include <gtest/gtest.h>

#include <cstring>

#include "core/nonogram.h"

namespace {

Nonogram record_with_canvases(std::uint16_t width, std::uint16_t height)
{
    Nonogram nonogram;
    nonogram.canvas_width = width;
    nonogram.canvas_height = height;
    const std::size_t size = std::size_t{width} * height;
    nonogram.puzzle_canvas = std::make_unique<std::uint8_t[]>(size + 1);
    nonogram.solution_canvas = std::make_unique<std::uint8_t[]>(size + 1);
    std::memset(nonogram.puzzle_canvas.get(), 1, size + 1);
    std::memset(nonogram.solution_canvas.get(), 1, size + 1);
    return nonogram;
}

int black_pixels(const std::uint8_t* canvas, std::size_t size)
{
    int count = 0;
    for (std::size_t i = 0; i < size; ++i)
        count += canvas[i] == 0;
    return count;
}

} // namespace

TEST(PaintBlack, DropsEveryPixelOutsideTheCanvas)
{
    Nonogram nonogram = record_with_canvases(4, 3);
    const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {-2147483647 - 1, 1}, {2147483647, 1}};
    for (auto [x, y] : outside)
        paint_black(nonogram, x, y, nonogram.puzzle_canvas.get());
    // The extra byte past the canvas also stays white.
    EXPECT_EQ(black_pixels(nonogram.puzzle_canvas.get(), 13), 0);
}

TEST(PaintBlack, PaintsOneByteOfTheChosenCanvasOnly)
{
    Nonogram nonogram = record_with_canvases(4, 3);
    paint_black(nonogram, 3, 2, nonogram.puzzle_canvas.get());
    paint_black(nonogram, 3, 2, nonogram.puzzle_canvas.get());
    EXPECT_EQ(nonogram.puzzle_canvas[11], 0);
    EXPECT_EQ(black_pixels(nonogram.puzzle_canvas.get(), 13), 1);
    EXPECT_EQ(black_pixels(nonogram.solution_canvas.get(), 13), 0);

    paint_black(nonogram, 1, 0, nonogram.solution_canvas.get());
    EXPECT_EQ(nonogram.solution_canvas[1], 0);
    EXPECT_EQ(black_pixels(nonogram.puzzle_canvas.get(), 13), 1);
}

TEST(PaintBlack, NeverWritesOnAZeroSizedCanvas)
{
    for (auto [width, height] : {std::pair<std::uint16_t, std::uint16_t>{0, 5}, {5, 0}}) {
        Nonogram nonogram = record_with_canvases(width, height);
        paint_black(nonogram, 0, 0, nonogram.puzzle_canvas.get());
        EXPECT_EQ(nonogram.puzzle_canvas[0], 1);
    }
}

TEST(PaintBlack, TakesTheFullUnsignedSizes)
{
    Nonogram nonogram = record_with_canvases(40000, 1);
    paint_black(nonogram, 39999, 0, nonogram.puzzle_canvas.get());
    EXPECT_EQ(nonogram.puzzle_canvas[39999], 0);
}

TEST(CellAt, ReadsRowByRowTopFirst)
{
    Nonogram nonogram;
    nonogram.width = 3;
    nonogram.height = 2;
    nonogram.cells = std::make_unique<std::uint8_t[]>(6);
    const std::uint8_t cells[] = {1, 0, 0, 0, 1, 1};
    std::memcpy(nonogram.cells.get(), cells, 6);
    EXPECT_EQ(cell_at(nonogram, 0, 0), 1);
    EXPECT_EQ(cell_at(nonogram, 1, 0), 0);
    EXPECT_EQ(cell_at(nonogram, 0, 1), 0);
    EXPECT_EQ(cell_at(nonogram, 2, 1), 1);
}

TEST(Release, FreesWhateverIsThereAndKeepsTheSizes)
{
    Nonogram empty;
    release(empty);
    EXPECT_EQ(empty.cells, nullptr);

    Nonogram nonogram = record_with_canvases(4, 3);
    nonogram.width = 2;
    nonogram.cells = std::make_unique<std::uint8_t[]>(2);
    release(nonogram);
    EXPECT_EQ(nonogram.cells, nullptr);
    EXPECT_EQ(nonogram.puzzle_canvas, nullptr);
    EXPECT_EQ(nonogram.solution_canvas, nullptr);
    EXPECT_EQ(nonogram.canvas_width, 4);
    EXPECT_EQ(nonogram.width, 2);
}
