// Writes one sheet canvas as an uncompressed 1-bit BMP file.
#pragma once

#include <cstdint>

#include "core/nonogram.h"

enum class WriteOutcome {
    skipped,   // the canvas has no pixels: no file was touched
    written,   // the file now holds the canvas
    failed,    // nothing usable was written; an earlier file of that name is unchanged
};

// Stores canvas (one of the record's two, canvas_width x canvas_height) in
// file_name. The file is written beside the target under a temporary name and
// moved over it only once every byte is written and the file closed.
WriteOutcome write_mono_bmp(const Nonogram& nonogram, const char* file_name, const std::uint8_t* canvas);
