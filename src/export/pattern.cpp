// A game ID of Simon Tatham's Pattern, as Pattern writes and reads it:
//
//   3x2:1//1/1.1/,Af
//
// "WxH:", then one clue a line, the columns from left to right and then the
// rows from top to bottom, separated by '/'; the runs of a clue separated
// by '.', an empty line empty. After a ',' come the known cells in reading
// order: each is one letter, 'a' plus the number of unknown cells before it
// (up to 24), upper case for a filled cell, lower case for an empty one;
// 'z' stands for 25 unknown cells and no known one, and a last letter
// 'a' plus n for the n unknown cells that end the grid. The givens are
// filled known cells, so only upper case and 'z' and that last letter
// appear.
#include "export/formats.h"

#include <cassert>

namespace formats {

std::string pattern(const Puzzle& puzzle)
{
    assert(std::int64_t(puzzle.width) * puzzle.height >= 2);
    std::string text = std::to_string(puzzle.width) + "x" + std::to_string(puzzle.height) + ":";
    bool first = true;
    for (const std::vector<ClueList>* clues : {&puzzle.column_clues, &puzzle.row_clues}) {
        for (const ClueList& clue : *clues) {
            text.append(first ? "" : "/");
            first = false;
            for (std::size_t i = 0; i < clue.size(); ++i)
                text.append(i == 0 ? "" : ".").append(std::to_string(clue[i]));
        }
    }
    if (!puzzle.givens.empty()) {
        text.push_back(',');
        const std::int64_t cells = std::int64_t(puzzle.width) * puzzle.height;
        std::int64_t next = 0;   // the first cell not yet described
        for (const std::int32_t given : puzzle.givens) {
            std::int64_t unknown = given - next;
            for (; unknown >= 25; unknown -= 25)
                text.push_back('z');
            text.push_back(static_cast<char>('A' + unknown));
            next = given + 1;
        }
        std::int64_t unknown = cells - next;
        for (; unknown >= 25; unknown -= 25)
            text.push_back('z');
        if (unknown > 0)
            text.push_back(static_cast<char>('a' + unknown));
    }
    return text.append("\n");
}

} // namespace formats
