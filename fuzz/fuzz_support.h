// Shared pieces of the fuzz targets: a scratch place on disk and the checks
// that hold for every run of the reader, whatever the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/nonogram.h"

namespace fuzz {

// A folder of this process's own, made on first use and reused by every
// input (the program reads pictures from files and writes its sheets into
// the current folder, so the targets go through the disk as it does).
const std::filesystem::path& scratch_folder();

// Writes the input where the reader will open it; returns that path.
std::string write_picture(const std::uint8_t* data, std::size_t size);

// Stops the process with a message when a condition that must hold is false;
// libFuzzer and the replay main both report the abort with the input.
void require(bool condition, const char* what);

// True for the refusal texts the reader may show.
bool is_refusal(std::string_view text);

// Puts the process-wide cell sizes back to their start values, so that one
// input does not change what the next one does.
void reset_cell_sizes();

// After load_bmp_picture: either a picture of 1 to 999 cells a side whose
// cells are all 0 or 1 and no message, or the empty record and exactly one
// refusal. No canvas either way. Returns true when a picture was read.
bool check_loaded(const Nonogram& nonogram);

} // namespace fuzz
