// Writes one sheet canvas as an uncompressed 1-bit BMP file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/nonogram.h"

enum class WriteOutcome {
    skipped,   // the canvas has no pixels: no file was touched
    written,   // the file now holds the canvas
    failed,    // nothing usable was written; an earlier file of that name is unchanged
};

// Stores canvas (one of the record's two, canvas_width x canvas_height) in
// file_name, through replace_file: the earlier file is replaced only by the
// complete new one, flushed to the device.
WriteOutcome write_mono_bmp(const Nonogram& nonogram, const char* file_name, const std::uint8_t* canvas);

// Writes the file image of canvas, which must have pixels, to an open
// stream: what write_mono_bmp stores, for writing several files as one
// replacement. False when a write fails.
bool write_mono_bmp_to(const Nonogram& nonogram, const std::uint8_t* canvas, std::FILE* file);
