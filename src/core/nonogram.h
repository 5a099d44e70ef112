// The one record of a run: the picture cells and the two sheets drawn from them.
#pragma once

#include <cstdint>
#include <memory>

// Cell bytes: 1 = filled (a dark pixel), 0 = empty. Canvas bytes: 1 = white,
// 0 = black. Both are stored row by row, top row first, left to right.
struct Nonogram {
    std::unique_ptr<std::uint8_t[]> cells;
    std::int32_t width = 0;   // 0 means the record holds no picture
    std::int32_t height = 0;
    std::unique_ptr<std::uint8_t[]> puzzle_canvas;
    std::unique_ptr<std::uint8_t[]> solution_canvas;
    std::uint16_t canvas_width = 0;   // one size for both canvases
    std::uint16_t canvas_height = 0;
};

// Interior size of a grid cell in sheet pixels: 10, or 12 once a picture
// more than 99 pixels wide or high has been read. Process-wide, never reset
// by the program itself.
extern std::int32_t cell_width;
extern std::int32_t cell_height;

// Value of the cell in column x, row y. Callers keep 0 <= x < width and
// 0 <= y < height.
inline int cell_at(const Nonogram& nonogram, std::int32_t x, std::int32_t y)
{
    return nonogram.cells[static_cast<std::size_t>(y) * static_cast<std::uint32_t>(nonogram.width) +
                          static_cast<std::size_t>(x)];
}

// Blackens pixel (x, y) of canvas (one of the record's two) when it lies
// inside the canvas; silently drops it otherwise. Every drawing step goes
// through here, so no drawing code can write outside a canvas.
inline void paint_black(Nonogram& nonogram, std::int32_t x, std::int32_t y, std::uint8_t* canvas)
{
    if (x < 0 || y < 0 || x >= nonogram.canvas_width || y >= nonogram.canvas_height)
        return;
    canvas[static_cast<std::size_t>(y) * nonogram.canvas_width + static_cast<std::size_t>(x)] = 0;
}

// Frees the record's buffers; the sizes stay as they were.
void release(Nonogram& nonogram);
