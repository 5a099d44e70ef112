// webpbn's PBN XML (version 0.3 of Jan Wolter's format), as webpbn and
// pbnsolve read it:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <puzzleset>
//   <puzzle type="grid" defaultcolor="black" backgroundcolor="white">
//   <title>chat</title>
//   <color name="white" char=".">fff</color>
//   <color name="black" char="X">000</color>
//   <clues type="columns">
//   <line><count>1</count></line>      (an empty line: <line></line>)
//   </clues>
//   <clues type="rows"> ... </clues>
//   <solution type="goal">
//   <image>
//   |X.X|
//   |...|
//   </image>
//   </solution>
//   </puzzle>
//   </puzzleset>
//
// The colours and the attributes that a DTD would default are written out,
// so no reader needs the DTD, and none is named: a reader that loads the
// DTD it names would reach for the network. The counts of a line touch,
// since pbnsolve numbers a line's children, white space among them.
#include "export/formats.h"

namespace formats {

namespace {

// The title as XML character data: the markup characters escaped, and the
// control characters XML 1.0 forbids replaced.
std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        default:
            out.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
        }
    }
    return out;
}

void add_clues(std::string& text, const char* type, const std::vector<ClueList>& clues)
{
    text.append("<clues type=\"").append(type).append("\">\n");
    for (const ClueList& clue : clues) {
        text.append("<line>");
        for (const std::int32_t run : clue)
            text.append("<count>").append(std::to_string(run)).append("</count>");
        text.append("</line>\n");
    }
    text.append("</clues>\n");
}

} // namespace

std::string xml(const Puzzle& puzzle)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<puzzleset>\n";
    text.append("<puzzle type=\"grid\" defaultcolor=\"black\" backgroundcolor=\"white\">\n");
    text.append("<title>").append(escaped(puzzle.title)).append("</title>\n");
    text.append("<color name=\"white\" char=\".\">fff</color>\n");
    text.append("<color name=\"black\" char=\"X\">000</color>\n");
    add_clues(text, "columns", puzzle.column_clues);
    add_clues(text, "rows", puzzle.row_clues);
    text.append("<solution type=\"goal\">\n<image>\n");
    for (std::int32_t y = 0; y < puzzle.height; ++y) {
        text.push_back('|');
        for (std::int32_t x = 0; x < puzzle.width; ++x)
            text.push_back(puzzle.cells[std::size_t(y) * std::size_t(puzzle.width) + std::size_t(x)] ? 'X' : '.');
        text.append("|\n");
    }
    return text.append("</image>\n</solution>\n</puzzle>\n</puzzleset>\n");
}

} // namespace formats
