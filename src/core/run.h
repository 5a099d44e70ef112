// The run sequence: one picture in, two sheets and a page out.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/nonogram.h"
#include "solve/check.h"

// The whole program: dialog, reading, clues, sheets, files, then the puzzle
// check and, where line logic does not solve the puzzle, the offer to draw
// the puzzle sheet again with givens. Always returns 0.
// A picture given here (from the command line) is used as if it had been
// chosen in the dialog, which is then not shown.
int run(const std::optional<std::filesystem::path>& picture = std::nullopt);

// The text of the verdict box for a check's result (cells named from 1, as
// on the sheet); nothing when line logic alone solves the puzzle.
std::optional<std::string> verdict_text(const solve::CheckResult& result);

// Shows the open-file dialog for BMP pictures; the chosen path, or nothing.
std::optional<std::filesystem::path> choose_picture_file();

// Clues and both canvases, for a record that holds a picture.
void build_puzzle(Nonogram& nonogram);

// Writes solution_canvas, then puzzle_canvas, and reports success only when
// both files were written. Shows a message for a file it could not write.
// True when the success message was shown.
bool write_sheets(Nonogram& nonogram, const char* puzzle_file_name, const char* solution_file_name);

// Writes the fixed page out.html that shows out.bmp.
void write_html_page();
