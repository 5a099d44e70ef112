// Steve Simpson's .non format, as pbnsolve and the solvers that follow it
// read it:
//
//   title "chat"
//   width 3
//   height 2
//
//   rows
//   1,1
//   0
//
//   columns
//   1
//   0
//   1
//
//   goal "101000"
//
// A keyword a line, a clue a line with its runs separated by commas, 0 for
// an empty line; the goal row by row, 1 filled and 0 empty. Strings have no
// escapes, so a double quote in the title becomes a single one.
#include "export/formats.h"

namespace formats {

namespace {

void add_clues(std::string& text, const char* keyword, const std::vector<ClueList>& clues)
{
    text.append("\n").append(keyword).append("\n");
    for (const ClueList& clue : clues) {
        if (clue.empty())
            text.append("0");
        for (std::size_t i = 0; i < clue.size(); ++i)
            text.append(i == 0 ? "" : ",").append(std::to_string(clue[i]));
        text.append("\n");
    }
}

} // namespace

std::string non(const Puzzle& puzzle)
{
    std::string title;
    for (const char c : puzzle.title)
        title.push_back(c == '"' ? '\'' : static_cast<unsigned char>(c) < 0x20 ? '?' : c);
    std::string text = "title \"" + title + "\"\n";
    text.append("width ").append(std::to_string(puzzle.width)).append("\n");
    text.append("height ").append(std::to_string(puzzle.height)).append("\n");
    add_clues(text, "rows", puzzle.row_clues);
    add_clues(text, "columns", puzzle.column_clues);
    text.append("\ngoal \"");
    for (const std::uint8_t cell : puzzle.cells)
        text.push_back(cell ? '1' : '0');
    return text.append("\"\n");
}

} // namespace formats
