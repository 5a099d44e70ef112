/*
 * Defines the shared cell size and frees a record's buffers.
 */
#include "core/nonogram.h"

std::int32_t cell_width = 10;
std::int32_t cell_height = 10;

void release(Nonogram& nonogram)
{
    // Buffers already null are fine here.
    nonogram.cells.reset();
    nonogram.puzzle_canvas.reset();
    nonogram.solution_canvas.reset();
}
