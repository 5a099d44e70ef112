// Reads a 1- or 24-bit BMP picture into the record's cells.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "core/nonogram.h"

// Largest accepted picture side. Runs then stay below 1000 (three digits in
// the font) and a sheet stays below 65536 pixels a side.
inline constexpr std::int32_t max_picture_side = 999;

// Empties the record, then reads the picture at path into it, or shows the
// reason for refusing it and leaves the record empty. May set both cell
// sizes to 12 and may offer to swap filled and empty cells.
void load_bmp_picture(Nonogram& nonogram, const std::filesystem::path& path);

// The reading alone, for callers that show nothing: empties the record, then
// reads the picture at path into it and returns an empty view, or leaves the
// record empty and returns the text of the refusal (the same text the box
// of load_bmp_picture shows). Asks nothing; may set both cell sizes to 12.
std::string_view read_picture_file(Nonogram& nonogram, const std::filesystem::path& path);

// Row readers: the file is open, its header checked; the rows start at
// pixel_offset and the file holds all of them. height is the number of rows
// (positive); top_down tells that the first row in the file is the top row.
// For 1 bit per pixel, cell_of_index gives the cell value of each palette
// index. They return false when a read fails, leaving the record empty.
bool read_mono_rows(Nonogram& nonogram, std::FILE* file, std::uint32_t pixel_offset, std::int32_t width,
                    std::int32_t height, bool top_down, const std::uint8_t cell_of_index[2]);
bool read_rgb_rows(Nonogram& nonogram, std::FILE* file, std::uint32_t pixel_offset, std::int32_t width,
                   std::int32_t height, bool top_down);

// A pixel is light when each of its channels is above 128; all three weigh alike.
inline bool is_light_pixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return red > 128 && green > 128 && blue > 128;
}

// Asks whether to swap filled and empty cells when empty cells are strictly
// in the majority, and swaps them on Yes.
void offer_inversion(Nonogram& nonogram);

// Swaps filled and empty cells, as a Yes to that question does.
void invert_cells(Nonogram& nonogram);
