// The 1-bit BMP files of the sheets.
#include <gtest/gtest.h>

#include <cstring>

#include "bmp/mono_writer.h"
#include "test_support.h"

using fixture::Bytes;

namespace {

// The sheets are written under relative names, so each test depends on the current folder being
// one of its own that starts empty: the last test lists "." and expects only what it made there.
class WriterTest : public ProgramTest {
protected:
    // A record whose puzzle canvas has the given rows ('X' black).
    Nonogram canvas_record(const fixture::Picture& rows)
    {
        Nonogram nonogram;
        nonogram.canvas_height = static_cast<std::uint16_t>(rows.size());
        // The width comes from the first row alone, so all rows must have its length: a longer one
        // would run into the next row's cells or past the buffer.
        nonogram.canvas_width = static_cast<std::uint16_t>(rows.empty() ? 0 : rows[0].size());
        const std::size_t size = std::size_t{nonogram.canvas_width} * nonogram.canvas_height;
        nonogram.puzzle_canvas = std::make_unique<std::uint8_t[]>(size + 1);
        // The canvas holds one byte per pixel, top row first, 0 for black and 1 for white. These
        // values match the order of the colour table that the header test expects.
        for (std::size_t y = 0; y < rows.size(); ++y)
            for (std::size_t x = 0; x < rows[y].size(); ++x)
                nonogram.puzzle_canvas[y * nonogram.canvas_width + x] = rows[y][x] == 'X' ? 0 : 1;
        return nonogram;
    }

    Bytes write(const Nonogram& nonogram)
    {
        EXPECT_EQ(write_mono_bmp(nonogram, "sheet.bmp", nonogram.puzzle_canvas.get()), WriteOutcome::written);
        return fixture::read_file("sheet.bmp");
    }
};

// The pixels start at byte 62, after the 14-byte file header, the 40-byte info header and two
// 4-byte colours. stored_row counts in file order, so 0 is the picture's bottom row, and
// row_length includes the padding: row 1 of length 4 is bytes 66 to 69.
Bytes row_bytes(const Bytes& file, std::size_t stored_row, std::size_t row_length)
{
    return Bytes(file.begin() + 62 + static_cast<std::ptrdiff_t>(stored_row * row_length),
                 file.begin() + 62 + static_cast<std::ptrdiff_t>((stored_row + 1) * row_length));
}

} // namespace

TEST_F(WriterTest, HeaderOfA40By10Sheet)
{
    const Bytes file = write(canvas_record(fixture::Picture(10, std::string(40, '.'))));
    // 40 pixels take 5 bytes, padded to 8; ten rows make 80, plus 62 gives 142. A shorter file
    // must end the test here, since the header is copied by iterator below.
    ASSERT_EQ(file.size(), 142u);
    const Bytes expected_header = {
        'B', 'M', 142, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,              // file header
        40, 0, 0, 0, 40, 0, 0, 0, 10, 0, 0, 0, 1, 0, 1, 0,            // size, width, height, planes, bits
        0, 0, 0, 0, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // compression, image size, ...
        0, 0, 0, 0,                                                   // colours important
        0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0,                              // black, white
    };
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 62), expected_header);
}

TEST_F(WriterTest, PacksRowsMostSignificantBitFirstWithZeroFill)
{
    struct Case {
        const char* name;
        std::string row;
        Bytes stored;
    };
    // A white pixel is a 1 bit and padding is 0, so only white pixels at the row's end show where
    // the fill begins. Pixel 9, counted from 0, is the second bit of the second byte, hence 0x40;
    // the 33rd white pixel opens a fifth byte as 0x80, and the row grows to 8 bytes.
    const Case cases[] = {
        {"33 white", std::string(33, '.'), {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0}},
        {"only pixel 9 white of 10", "XXXXXXXXX.", {0x00, 0x40, 0, 0}},
        {"1 pixel white", ".", {0x80, 0, 0, 0}},
        {"32 alternating", std::string("X.").append("X.X.X.X.X.X.X.X.X.X.X.X.X.X.X."), {0x55, 0x55, 0x55, 0x55}},
        {"all black", std::string(40, 'X'), Bytes(8, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = write(canvas_record({c.row}));
        EXPECT_EQ(file.size(), 62 + c.stored.size());
        EXPECT_EQ(row_bytes(file, 0, c.stored.size()), c.stored);
    }
}

TEST_F(WriterTest, StoresTheBottomRowFirstAndReadsBackUnchanged)
{
    const fixture::Picture rows = random_picture(70, 9, 3);
    const Bytes file = write(canvas_record(rows));
    // 70 pixels need 9 bytes, the last only partly used, and padding brings each row to 12.
    EXPECT_EQ(file.size(), 62u + 12u * 9u);
    EXPECT_EQ(fixture::decode_mono_sheet(file), rows);
    // The top canvas row is the last one stored.
    const Bytes top = write(canvas_record({"X...", "...."}));
    // X... packs to the bits 0111, then zero fill: 0x70. The white row below it would give 0xF0,
    // so a wrong row order shows.
    EXPECT_EQ(row_bytes(top, 1, 4), (Bytes{0x70, 0, 0, 0}));
}

TEST_F(WriterTest, AnEmptyCanvasTouchesNoFile)
{
    fixture::write_file("sheet.bmp", {1, 2, 3});
    // One zero dimension is enough to skip the write. The canvas passed is null, so the writer has
    // to decide this before it reads any pixel.
    for (auto [width, height] : {std::pair<std::uint16_t, std::uint16_t>{0, 0}, {0, 7}, {7, 0}}) {
        Nonogram nonogram;
        nonogram.canvas_width = width;
        nonogram.canvas_height = height;
        EXPECT_EQ(write_mono_bmp(nonogram, "sheet.bmp", nullptr), WriteOutcome::skipped);
        // The first name exists and the second does not: skipping must neither truncate a file nor
        // create one.
        EXPECT_EQ(write_mono_bmp(nonogram, "other.bmp", nullptr), WriteOutcome::skipped);
    }
    EXPECT_EQ(fixture::read_file("sheet.bmp"), (Bytes{1, 2, 3}));
    EXPECT_FALSE(std::filesystem::exists("other.bmp"));
}

TEST_F(WriterTest, AFailedWriteKeepsTheEarlierFileAndLeavesNoTemporary)
{
    const Nonogram nonogram = canvas_record({"X."});
    // The target is a folder: the rename over it fails.
    std::filesystem::create_directory("folder.bmp");
    EXPECT_EQ(write_mono_bmp(nonogram, "folder.bmp", nonogram.puzzle_canvas.get()), WriteOutcome::failed);
    EXPECT_TRUE(std::filesystem::is_directory("folder.bmp"));
    // The folder to write in does not exist: the temporary file cannot be made.
    EXPECT_EQ(write_mono_bmp(nonogram, "missing/sheet.bmp", nonogram.puzzle_canvas.get()), WriteOutcome::failed);
    // An earlier file is replaced only by a complete one.
    fixture::write_file("sheet.bmp", {9});
    EXPECT_EQ(write_mono_bmp(nonogram, "sheet.bmp", nonogram.puzzle_canvas.get()), WriteOutcome::written);
    // One padded row of 4 bytes after the 62 bytes of headers and colours, in place of the single
    // earlier byte.
    EXPECT_EQ(fixture::read_file("sheet.bmp").size(), 66u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order. This one listing covers the two failed writes and
    // the successful one: a temporary file left by any of them would appear as an extra name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder.bmp", "sheet.bmp"}));
}
