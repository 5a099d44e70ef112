// What --check says about one picture, and the two forms it says it in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/nonogram.h"
#include "solve/check.h"
#include "solve/difficulty.h"

namespace maker {

struct Report {
    // The reader's refusal (Windows-1252, as its box shows it); empty when
    // the picture was read and checked.
    std::string_view refusal;
    std::int32_t width = 0;
    std::int32_t height = 0;
    solve::Verdict verdict = solve::Verdict::logic;
    // The cell the verdict names, as the verdict box names it: from 1, rows
    // from the top, columns from the left; 0 for logic.
    std::int32_t row = 0;
    std::int32_t column = 0;
    // The givens the run would offer (row * width + column), increasing;
    // empty for logic.
    std::vector<std::int32_t> givens;
    bool irreducible = true;
    // The verdict box's text, Windows-1252; empty for logic.
    std::string verdict_text;
    // For logic only: the line solves of the grading procedure, which give
    // the level and the score.
    solve::Difficulty difficulty;
};

// The report on the picture the record holds (which it must): the check
// and the givens exactly as the run works them out. Throws std::bad_alloc
// when memory runs out.
Report check_record(const Nonogram& nonogram);

// One JSON line (with its line end), name being the picture as given:
// {"file": NAME, "width": W, "height": H, "verdict": ..., "row": L,
//  "column": C, "givens": [[L1, C1], ...], "irreducible": true|false},
// without row and column for logic, which has "difficulty": {"level":
// NAME, "score": T} last instead; {"file": NAME, "error": MESSAGE} for a
// refusal.
std::string json_line(std::string_view name, const Report& report);

// The same in French for a reader: the name and size, then the verdict (for
// logic with the level and score) and what the givens would do, indented.
std::string paragraph(std::string_view name, const Report& report);

// A JSON string, quotes included, of UTF-8 text.
std::string json_string(std::string_view text);

} // namespace maker
