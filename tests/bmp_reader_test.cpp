// Reading pictures: which files are read, which are refused and why, and the
// cells that come out of the ones that are read.
#include <gtest/gtest.h>

#include "bmp/bmp_reader.h"
#include "core/texts.h"
#include "test_support.h"

using fixture::Bytes;
using fixture::Picture;
using scripted::Style;

namespace {

// Holds the record that the reader fills. The tests that loop over cases call SetUp again before
// each one, because GoogleTest itself runs it only once per test.
class ReaderTest : public ProgramTest {
protected:
    // Loads bytes and returns the only box shown ("" when none).
    std::string load(const Bytes& bytes)
    {
        // The temporary that picture_file returns lives until the end of this statement, so the
        // pointer from c_str() stays valid throughout the load.
        load_bmp_picture(nonogram_, picture_file(bytes).c_str());
        const auto boxes = shown_boxes();
        // An ASSERT macro returns nothing and so cannot be used in a function with a result; with
        // several boxes the check fails, but the first text is still returned.
        EXPECT_LE(boxes.size(), 1u);
        return boxes.empty() ? "" : boxes[0].second;
    }

    void expect_empty_record() const
    {
        EXPECT_EQ(nonogram_.width, 0);
        EXPECT_EQ(nonogram_.height, 0);
        EXPECT_EQ(nonogram_.cells, nullptr);
    }

    Nonogram nonogram_;
};

// Works on its own copy, so one base file serves many cases and calls can be nested to patch two
// fields.
Bytes with_le32(Bytes bytes, std::size_t offset, std::uint32_t value)
{
    fixture::put_le32(bytes, offset, value);
    return bytes;
}

// Cuts the bytes but leaves the header fields alone, so the header goes on describing the longer
// file.
Bytes truncated(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

const Picture small = {"X.X", "X.."};

// cell_size_after is the expected width and height of a cell once the load is over: 10 when the
// reader left them alone, 12 when it had already changed them for a large picture before refusing.
struct Refusal {
    const char* name;
    Bytes file;
    std::string_view message;
    std::int32_t cell_size_after;
};

} // namespace

// One row per decision, in the order the reader applies them: the first
// rule that applies gives the message.
TEST_F(ReaderTest, RefusesFilesWithTheFirstRuleThatApplies)
{
    // 70 bytes: 54 of headers, 8 of colour table and two rows of 4. The cases patch its pixel
    // offset at 10, info header size at 14, width at 18, height at 22 and compression at 30.
    const Bytes mono = fixture::mono_bmp(small);
    const Bytes large_8bit = fixture::header_only(150, 150, 8);
    // The 32-bit write clears the low half of the size field along with the signature; the next
    // two lines then put in a wrong signature.
    Bytes not_bm = with_le32(fixture::header_only(150, 150, 8), 0, 0);
    not_bm[0] = 'B';
    not_bm[1] = 'A';
    // Cases with two faults pin the order of the rules: a compressed picture 1000 wide is called
    // no BMP, yet its cell size is already 12. Height -2147483648 has no positive counterpart in
    // 32 bits, so plain negation would overflow. The last case keeps 77 of 78 bytes, one short of
    // the second 12-byte row.
    const Refusal cases[] = {
        {"empty file", {}, texts::not_a_bmp, 10},
        {"13 bytes", truncated(mono, 13), texts::not_a_bmp, 10},
        {"signature BA, large: no cell size change", not_bm, texts::not_a_bmp, 10},
        {"unknown info header size", with_le32(mono, 14, 41), texts::not_a_bmp, 10},
        {"file ends inside the info header", truncated(fixture::header_only(150, 150, 1), 53), texts::not_a_bmp, 10},
        {"8 bits, 150 x 150: cell size changes first", large_8bit, texts::depth_8, 12},
        {"4 bits", fixture::header_only(3, 2, 4), texts::depth_4, 10},
        {"16 bits", fixture::header_only(3, 2, 16), texts::depth_16, 10},
        {"32 bits", fixture::header_only(3, 2, 32), texts::depth_32, 10},
        {"0 bits", fixture::header_only(3, 2, 0), texts::depth_unknown, 10},
        {"2 bits", fixture::header_only(3, 2, 2), texts::depth_unknown, 10},
        {"15 bits", fixture::header_only(3, 2, 15), texts::depth_unknown, 10},
        {"33 bits", fixture::header_only(3, 2, 33), texts::depth_unknown, 10},
        {"depth comes before a zero width", fixture::header_only(0, 2, 8), texts::depth_8, 10},
        {"width 0", with_le32(mono, 18, 0), texts::not_a_bmp, 10},
        {"negative width", with_le32(mono, 18, static_cast<std::uint32_t>(-3)), texts::not_a_bmp, 10},
        {"height 0", with_le32(mono, 22, 0), texts::not_a_bmp, 10},
        {"compressed", with_le32(mono, 30, 1), texts::not_a_bmp, 10},
        {"compressed comes before too large", with_le32(with_le32(mono, 30, 1), 18, 1000), texts::not_a_bmp, 12},
        {"pixels start inside the headers", with_le32(mono, 10, 53), texts::not_a_bmp, 10},
        {"pixels start at 0", with_le32(mono, 10, 0), texts::not_a_bmp, 10},
        {"1000 wide", with_le32(mono, 18, 1000), texts::too_large, 12},
        {"1000 high", with_le32(mono, 22, 1000), texts::too_large, 12},
        {"1000 high, top-down", with_le32(mono, 22, static_cast<std::uint32_t>(-1000)), texts::too_large, 12},
        {"height -2147483648", with_le32(mono, 22, 0x80000000u), texts::too_large, 12},
        {"last row one byte short", truncated(mono, mono.size() - 1), texts::not_a_bmp, 10},
        {"pixels start past the end", with_le32(mono, 10, static_cast<std::uint32_t>(mono.size())), texts::not_a_bmp,
         10},
        {"pixel offset near 4 GiB", with_le32(mono, 10, 0xFFFFFFF0u), texts::not_a_bmp, 10},
        {"24 bits, last row short", truncated(fixture::rgb_bmp(small), 54 + 12 + 11), texts::not_a_bmp, 10},
    };
    for (const Refusal& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        // A case that ends at cell size 12 can be followed by one that expects 10, so the sizes
        // have to be back at 10 before each load.
        SetUp();
        EXPECT_EQ(load(refusal.file), refusal.message);
        expect_empty_record();
        EXPECT_EQ(cell_width, refusal.cell_size_after);
        EXPECT_EQ(cell_height, refusal.cell_size_after);
    }
}

TEST_F(ReaderTest, AFileThatCannotBeOpenedIsSaidSo)
{
    load_bmp_picture(nonogram_, (folder_.path() / "missing.bmp").string().c_str());
    // Comparing whole lists also checks that there is exactly one box. The outer parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(shown_boxes(), (decltype(shown_boxes()){{Style::ok, std::string(texts::cannot_open)}}));
    expect_empty_record();
    EXPECT_EQ(cell_width, 10);
}

TEST_F(ReaderTest, ReadsOneBitRowsOfEveryWidthBottomUpAndTopDown)
{
    // The widths lie around the padding steps: rows of 1 to 32 pixels take 4 bytes, 33 and 64 take
    // 8, and 65 takes 12. Widths 1 and 7 end inside the first byte.
    for (std::int32_t width : {1, 7, 31, 32, 33, 64, 65}) {
        for (bool top_down : {false, true}) {
            SCOPED_TRACE(testing::Message() << "width " << width << (top_down ? " top-down" : " bottom-up"));
            SetUp();
            // Fewer filled than empty cells would bring the question; keep
            // the picture mostly filled.
            const Picture picture = random_picture(width, 3, static_cast<std::uint32_t>(width), 70);
            fixture::MonoOptions options;
            options.top_down = top_down;
            // Starts from an empty record, so that the cells compared below come from this load.
            nonogram_ = Nonogram{};
            EXPECT_EQ(load(fixture::mono_bmp(picture, options)), "");
            EXPECT_EQ(cells_of(nonogram_), picture);
        }
    }
}

TEST_F(ReaderTest, IgnoresTheFillBitsAfterTheLastPixelOfARow)
{
    // A 33-pixel row takes 8 bytes: column 32 is the top bit of byte 4, the
    // other 31 bits are fill. Set them all: nothing may change.
    const Picture picture = {std::string(33, 'X')};
    Bytes bytes = fixture::mono_bmp(picture);
    ASSERT_EQ(bytes.size(), 62u + 8u);
    // Byte 66 is byte 4 of the row, which starts at 62. 0x7F keeps the top bit clear, so column 32
    // still has index 0, black, while the seven bits after it are set.
    bytes[66] = 0x7F;
    bytes[67] = bytes[68] = bytes[69] = 0xFF;
    EXPECT_EQ(load(bytes), "");
    EXPECT_EQ(cells_of(nonogram_), picture);
}

TEST_F(ReaderTest, TakesTheDarkIndexFromTheColourTable)
{
    // Nine of the twelve cells are filled, so no question comes up and an empty message means a
    // plain load.
    const Picture picture = {"XX.X", "X..X", "XXXX"};
    struct Case {
        const char* name;
        fixture::MonoOptions options;
    };
    fixture::MonoOptions white_first;
    white_first.white_first = true;
    fixture::MonoOptions no_table;
    no_table.palette = false;
    fixture::MonoOptions core;
    core.info_size = 12;
    fixture::MonoOptions core_white_first = core;
    core_white_first.white_first = true;
    // With 124 bytes the colour table starts at 138 and the pixels at 146, so a reader that
    // assumed a 40-byte header would look in the wrong place.
    fixture::MonoOptions v5;
    v5.info_size = 124;
    const Case cases[] = {
        {"black first", {}},     {"white first", white_first},           {"no table: index 0 is filled", no_table},
        {"core header", core}, {"core header, white first", core_white_first}, {"124-byte header", v5},
    };
    // The expected picture is the same for each case although the stored bits differ: with
    // white_first the fixture flips the index of every pixel along with the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        nonogram_ = Nonogram{};
        EXPECT_EQ(load(fixture::mono_bmp(picture, c.options)), "");
        EXPECT_EQ(cells_of(nonogram_), picture);
    }
}

// Two table entries on different sides of the light rule are each judged by
// it; on the same side, the darker by 299 R + 587 G + 114 B gives the filled
// cells, index 0 on a tie.
TEST_F(ReaderTest, TheColourTableDecidesWhichIndexIsFilled)
{
    struct Case {
        const char* name;
        fixture::Rgb entry0, entry1;
        bool index0_filled;
        std::uint32_t info_size = 40;
    };
    // Worked sums for pairs on one side: white 255000 against light grey 200000, yellow 225930
    // against black 0, red 76245 against blue 29070. The colour named dark has a channel at 250,
    // but its 128 and 10 are not above 128, so the light rule makes it dark.
    const fixture::Rgb black{0, 0, 0}, white{255, 255, 255}, yellow{255, 255, 0}, light_grey{200, 200, 200},
        dark{250, 128, 10}, red{255, 0, 0}, blue{0, 0, 255}, grey{90, 90, 90};
    const Case cases[] = {
        {"black, white", black, white, true},
        {"white, black", white, black, false},
        {"black, yellow: both dark by the light rule", black, yellow, true},
        {"yellow, black", yellow, black, false},
        {"white, light grey: both light", white, light_grey, false},
        {"light grey, white", light_grey, white, true},
        {"light grey, a dark colour with one channel above 128", light_grey, dark, false},
        {"red, blue: equal sums, blue darker to the eye", red, blue, false},
        {"two equal dark entries", grey, grey, true},
        {"two equal light entries", white, white, true},
        {"core header: white, light grey", white, light_grey, false, 12},
        {"core header: yellow, black", yellow, black, false, 12},
    };
    // Half the cells filled: neither the picture nor its inverse brings the
    // question.
    const Picture picture = {"XX..", "X.X."};
    // The bits in the file stay the same for all cases; when index 1 is the filled one, the same
    // bits read as this picture.
    const Picture inverse = {"..XX", ".X.X"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        nonogram_ = Nonogram{};
        fixture::MonoOptions options;
        options.info_size = c.info_size;
        // The fixture stores index 0 for 'X'.
        Bytes bytes = fixture::mono_bmp(picture, options);
        // The table starts right after the info header: at 54 for 40 bytes, at 26 for the core
        // header.
        const std::size_t table = 14 + c.info_size;
        const std::size_t entry_size = c.info_size == 12 ? 3 : 4;
        // Replaces the three colour bytes of each entry, stored blue first; the fourth byte of the
        // longer entries stays 0.
        for (const auto& [index, colour] : {std::pair{0u, c.entry0}, std::pair{1u, c.entry1}}) {
            bytes.at(table + index * entry_size) = colour.blue;
            bytes.at(table + index * entry_size + 1) = colour.green;
            bytes.at(table + index * entry_size + 2) = colour.red;
        }
        EXPECT_EQ(load(bytes), "");
        EXPECT_EQ(cells_of(nonogram_), c.index0_filled ? picture : inverse);
    }
}

TEST_F(ReaderTest, AOneEntryTableFallsBackToTheUsualColours)
{
    // bfOffBits leaves room for one entry only: the pixels that follow must
    // not be taken for entry 1.
    Bytes bytes = fixture::mono_bmp({"X..X"}, {});
    // Removes entry 1, so the row now starts at 58. Its first byte is 0x60, from the two empty
    // cells in the middle; taken as entry 1 it would give a dark blue next to the white entry 0,
    // and the picture would come out as .XX. instead.
    bytes.erase(bytes.begin() + 58, bytes.begin() + 62);
    fixture::put_le32(bytes, 10, 58);
    std::fill(bytes.begin() + 54, bytes.begin() + 58, 0xFF);   // a white entry 0
    EXPECT_EQ(load(bytes), "");
    EXPECT_EQ(cells_of(nonogram_), (Picture{"X..X"}));
}

TEST_F(ReaderTest, ReadsTwentyFourBitRowsWithTheirPadding)
{
    // Covers each possible padding: widths 1 and 5 need one byte, 2 and 42 two, 3 needs three and
    // 4 none.
    for (std::int32_t width : {1, 2, 3, 4, 5, 42}) {
        for (bool top_down : {false, true}) {
            SCOPED_TRACE(testing::Message() << "width " << width << (top_down ? " top-down" : " bottom-up"));
            SetUp();
            nonogram_ = Nonogram{};
            const Picture picture = random_picture(width, 4, static_cast<std::uint32_t>(width) + 7, 70);
            fixture::RgbOptions options;
            options.top_down = top_down;
            const Bytes bytes = fixture::rgb_bmp(picture, options);
            // Checks the fixture's own row padding first, so that a failure below points to the
            // reader.
            ASSERT_EQ(bytes.size(), 54 + 4 * ((static_cast<std::size_t>(width) * 3 + 3) / 4 * 4));
            EXPECT_EQ(load(bytes), "");
            EXPECT_EQ(cells_of(nonogram_), picture);
        }
    }
}

TEST_F(ReaderTest, ReadsTheCoreHeaderFields)
{
    // 12-byte header: 16-bit width and height, no compression field; the
    // bytes after it are pixels, not header fields.
    fixture::RgbOptions core;
    // Pixels start at 14 + 12 = 26. Bytes 18 to 21 hold both sizes; read as one 32-bit width they
    // would give 4 + 2 * 65536 = 131076.
    core.info_size = 12;
    const Picture picture = {"X.XX", "XXX."};
    EXPECT_EQ(load(fixture::rgb_bmp(picture, core)), "");
    EXPECT_EQ(cells_of(nonogram_), picture);
}

TEST(IsLightPixel, EveryChannelMustBeAbove128)
{
    struct Case {
        std::uint8_t red, green, blue;
        bool light;
    };
    // The first case is the lowest light grey, and three others hold a single channel at 128 with
    // the rest at 255, so a test that skipped a channel or accepted 128 would fail.
    const Case cases[] = {
        {129, 129, 129, true}, {255, 255, 255, true}, {128, 255, 255, false},
        {255, 128, 255, false}, {255, 255, 128, false}, {0, 0, 0, false}, {200, 0, 200, false},
    };
    // The casts to int make a failure print numbers; a std::uint8_t would be printed as a
    // character.
    for (const Case& c : cases)
        EXPECT_EQ(is_light_pixel(c.red, c.green, c.blue), c.light) << int(c.red) << ' ' << int(c.green) << ' '
                                                                    << int(c.blue);
}

TEST_F(ReaderTest, TwentyFourBitCellsFollowTheLightRule)
{
    // Each pixel of a 3 x 2 picture tests one side of the threshold.
    const fixture::Rgb colours[2][3] = {{{129, 129, 129}, {128, 255, 255}, {255, 255, 128}},
                                        {{255, 128, 255}, {255, 255, 255}, {0, 0, 0}}};
    // The table is indexed by row first, top row first. The two rows give different cells, so a
    // picture read upside down would fail too.
    const Bytes bytes = fixture::rgb_bmp(3, 2, [&](std::int32_t x, std::int32_t y) { return colours[y][x]; });
    EXPECT_EQ(load(bytes), "");
    EXPECT_EQ(cells_of(nonogram_), (Picture{".XX", "X.X"}));
}

TEST_F(ReaderTest, LargePicturesGetTwelvePixelCells)
{
    struct Case {
        std::int32_t width, height, cell_size;
    };
    // One side of 100 is enough for 12, while 99 on both keeps 10. 999 is the largest side that
    // loads here, next to the 1000 refused above. Fully filled pictures keep the question away.
    for (const Case& c : {Case{100, 1, 12}, Case{1, 100, 12}, Case{99, 99, 10}, Case{999, 999, 12}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        SetUp();
        nonogram_ = Nonogram{};
        const Picture picture(static_cast<std::size_t>(c.height), std::string(static_cast<std::size_t>(c.width), 'X'));
        EXPECT_EQ(load(fixture::mono_bmp(picture)), "");
        EXPECT_EQ(nonogram_.width, c.width);
        EXPECT_EQ(nonogram_.height, c.height);
        EXPECT_EQ(cell_width, c.cell_size);
        EXPECT_EQ(cell_height, c.cell_size);
    }
}

TEST_F(ReaderTest, OffersToSwapOnlyWhenEmptyCellsAreTheMajority)
{
    // 100 cells: n filled, the rest empty.
    auto picture_with_filled = [](int filled) {
        Picture picture(10, std::string(10, '.'));
        // Fills in reading order: 49 gives four full rows and nine cells of the fifth.
        for (int i = 0; i < filled; ++i)
            picture[i / 10][i % 10] = 'X';
        return picture;
    };
    // Takes the picture by value, so the original is still there to compare with.
    auto swapped = [](Picture picture) {
        for (auto& row : picture)
            for (auto& c : row)
                c = c == 'X' ? '.' : 'X';
        return picture;
    };
    struct Case {
        int filled;
        std::optional<bool> answer;   // nothing: no question expected
        bool swap;
    };
    // The limit lies between 50 and 49 filled: at 50 to 50 nothing is asked, at 49 to 51 the
    // question appears. Both answers are tried at 49, since only yes may change the cells.
    for (const Case& c : {Case{50, std::nullopt, false}, Case{51, std::nullopt, false}, Case{49, false, false},
                          Case{49, true, true}, Case{0, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.filled << " filled");
        SetUp();
        nonogram_ = Nonogram{};
        // The answer has to be waiting before the load, because the question comes up during it.
        if (c.answer)
            scripted::queue_answer(*c.answer);
        const Picture picture = picture_with_filled(c.filled);
        // Calls the reader directly instead of through load, which drops the style of the box that
        // is checked below.
        load_bmp_picture(nonogram_, picture_file(fixture::mono_bmp(picture)).c_str());
        const auto boxes = shown_boxes();
        if (c.answer) {
            // ASSERT ends the test here when no box was shown, before boxes[0] would read past the
            // end of an empty list.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], std::make_pair(Style::yes_no, std::string(texts::invert_question)));
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(cells_of(nonogram_), c.swap ? swapped(picture) : picture);
    }
}
