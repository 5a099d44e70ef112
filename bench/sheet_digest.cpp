// Runs the whole program on a fixed set of pictures and prints one line per
// picture: its name, the sheet size and checksums of solution.bmp and
// out.bmp. Each sheet is also compared with the plain reference rendering.
//
//   carrelune_sheet_digest              print the lines
//   carrelune_sheet_digest FILE         also compare them with FILE, saved
//                                       from an earlier build
//
// Exit status 1 when a sheet differs from the reference or from FILE.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "core/nonogram.h"
#include "core/run.h"
#include "pictures.h"
#include "reference.h"
#include "scripted_platform.h"

namespace {

// One picture of the fixed set, with the answer its run is given. The flag steers both sides of
// the comparison: the scripted answer to the program and the picture handed to the reference.
struct Case {
    bench::Picture picture;
    bool invert = false;   // the picture is mostly empty and the user says Yes
};

// The order and the names are part of the output: main prints one line per entry and compares the
// whole list with the saved one, so adding, renaming or moving an entry makes an older FILE
// differ.
std::vector<Case> cases()
{
    using bench::Picture;
    std::vector<Case> all;
    auto add = [&](Picture picture, bool invert = false) { all.push_back({std::move(picture), invert}); };
    auto full = [](std::int32_t, std::int32_t) { return true; };
    add(bench::shaped_picture("filled_1x1", 1, 1, full));
    add(bench::shaped_picture("empty_1x1", 1, 1, [](std::int32_t, std::int32_t) { return false; }));
    // Small enough to check by hand: the top row is filled, empty, filled and the bottom row
    // filled, empty, empty. The row clues are 1 1 and 1, the column clues 2, none and 1.
    add(bench::shaped_picture("worked_3x2", 3, 2, [](std::int32_t x, std::int32_t y) {
        return y == 0 ? x != 1 : x == 0;
    }));
    add(bench::random_picture("random_5x5", 5, 5, 5));
    add(bench::random_picture("random_6x6", 6, 6, 6));
    add(bench::random_picture("random_10x10", 10, 10, 10));
    add(bench::random_picture("random_11x7", 11, 7, 11));
    add(bench::random_picture("random_33x17", 33, 17, 33));
    add(bench::random_picture("random_40x30", 40, 30, 40));
    // This and the next two straddle the change of cell size: 99 cells on a side still gives 10,
    // 100 gives 12. Further down, 200x3 and 3x250 pass the limit on one side only.
    add(bench::random_picture("random_99x99", 99, 99, 99));
    add(bench::alternating_picture("alternating_99x98", 99, 98));
    add(bench::random_picture("random_100x100", 100, 100, 100));
    add(bench::random_picture("random_127x64", 127, 64, 127, 70));
    // About 20 % filled, and the only entry answered Yes, so its sheets must show the inverted
    // picture.
    add(bench::random_picture("sparse_60x45_inverted", 60, 45, 60, 20), true);
    add(bench::shaped_picture("filled_100x100", 100, 100, full));
    add(bench::shaped_picture("filled_200x3", 200, 3, full));
    add(bench::shaped_picture("filled_3x250", 3, 250, full));
    // Long runs of every length from 1 to 149 along the rows, crossed by
    // stripes: clue values of one, two and three digits side by side.
    add(bench::shaped_picture("ramps_150x120", 150, 120, [](std::int32_t x, std::int32_t y) {
        // Row 0 fills x from 0 to 29, a run of 30, then single cells at 31, 38 and so on. In row 1
        // the ramp ends at 30 and joins the stripe at 31, giving 32. Row 119 ends at 148, a run of
        // 149.
        return x <= y + 29 || (x % 7 == 3);
    }));
    add(bench::random_picture("random_999x1", 999, 1, 9991, 90));
    add(bench::shaped_picture("filled_1x999", 1, 999, full));
    add(bench::random_picture("random_321x123", 321, 123, 321));
    add(bench::random_picture("random_999x999", 999, 999, 999));
    add(bench::alternating_picture("alternating_999x999", 999, 999));
    return all;
}

// Works on its own copy, so the case keeps the picture as drawn. Cells must be 0 or 1, since 1 -
// cell would turn a 2 into 255.
bench::Picture inverted(bench::Picture picture)
{
    for (std::uint8_t& cell : picture.cells)
        cell = static_cast<std::uint8_t>(1 - cell);
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> expected;
    if (argc > 1) {
        std::ifstream saved(argv[1]);
        if (!saved) {
            std::cerr << "cannot read " << argv[1] << "\n";
            return 1;
        }
        // Blank lines and lines starting with # are skipped, so a saved file may carry notes.
        for (std::string line; std::getline(saved, line);)
            if (!line.empty() && line[0] != '#')
                expected.push_back(line);
    }

    bool all_good = true;
    std::vector<std::string> lines;
    for (const Case& c : cases()) {
        // A new folder for each picture keeps the sheets of one run from being read as those of
        // the next. The bare file names below rely on this folder being the current one while it
        // lives.
        fixture::ScratchFolder folder;
        fixture::write_file("picture.bmp", bench::to_mono_bmp(c.picture));
        // The cell size is global and outlasts a run, so it is put back before each one; a result
        // then does not depend on the picture before it.
        cell_width = 10;
        cell_height = 10;
        scripted::reset();
        scripted::queue_file((folder.path() / "picture.bmp").string());
        scripted::set_default_answer(c.invert);
        run();
        const fixture::Bytes solution = fixture::read_file("solution.bmp");
        const fixture::Bytes puzzle = fixture::read_file("out.bmp");

        const bench::ReferenceSheets reference = reference_sheets(c.invert ? inverted(c.picture) : c.picture);
        // Whole files are compared, header included, so a wrong size field or row padding counts
        // as a difference just as a wrong pixel does.
        const bool matches =
            solution == bench::reference_mono_bmp(reference.solution, reference.canvas_width,
                                                  reference.canvas_height) &&
            puzzle == bench::reference_mono_bmp(reference.puzzle, reference.canvas_width, reference.canvas_height);
        if (!matches) {
            std::cerr << c.picture.name << ": the sheets differ from the reference rendering\n";
            all_good = false;
        }
        std::ostringstream line;
        // The size is written before std::hex takes effect, so it stays decimal while both
        // checksums are hexadecimal. It comes from the reference, the checksums from the files the
        // program wrote.
        line << c.picture.name << ' ' << reference.canvas_width << 'x' << reference.canvas_height << std::hex
             << " solution=" << bench::fnv1a(solution) << " puzzle=" << bench::fnv1a(puzzle);
        lines.push_back(line.str());
        std::cout << line.str() << std::endl;
    }
    // Beyond the saved set: many small pictures of every shape and density,
    // each only compared with the reference.
    int differing = 0;
    for (std::uint64_t n = 0; n < 300; ++n) {
        // The multipliers share no factor with the moduli, so 300 steps reach every width from 1
        // to 61, every height from 1 to 47 and every percentage from 0 to 100, and no size comes
        // twice. For n = 2 this gives 14 x 13 at 58 %.
        const std::int32_t width = 1 + static_cast<std::int32_t>((n * 37) % 61);
        const std::int32_t height = 1 + static_cast<std::int32_t>((n * 53) % 47);
        const int percent = static_cast<int>((n * 29) % 101);
        const bench::Picture picture = bench::random_picture("small", width, height, 1000 + n, percent);
        fixture::ScratchFolder folder;
        fixture::write_file("picture.bmp", bench::to_mono_bmp(picture));
        cell_width = 10;
        cell_height = 10;
        // No answer is set after this reset, and the reference below takes the picture uninverted,
        // so the sparse pictures match only while the answer in force after a reset leaves them as
        // they are.
        scripted::reset();
        scripted::queue_file((folder.path() / "picture.bmp").string());
        run();
        const bench::ReferenceSheets reference = reference_sheets(picture);
        if (fixture::read_file("solution.bmp") !=
                bench::reference_mono_bmp(reference.solution, reference.canvas_width, reference.canvas_height) ||
            fixture::read_file("out.bmp") !=
                bench::reference_mono_bmp(reference.puzzle, reference.canvas_width, reference.canvas_height)) {
            std::cerr << "small picture " << n << " (" << width << "x" << height << ", " << percent
                      << "% filled): the sheets differ from the reference rendering\n";
            ++differing;
        }
    }
    if (differing > 0)
        all_good = false;
    else
        std::cout << "300 small pictures match the reference rendering\n";

    if (argc > 1) {
        // Compares text, order and number of lines, so a FILE with one line too few or too many
        // fails as well.
        if (lines != expected) {
            std::cerr << "the sheets differ from those saved in " << argv[1] << "\n";
            all_good = false;
        } else {
            std::cout << "all " << lines.size() << " pictures give the saved sheets\n";
        }
    }
    return all_good ? 0 : 1;
}
