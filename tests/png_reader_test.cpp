// PNG pictures: the light rule at its edges, what libspng hands the reader
// at each depth, small pictures of every kind read through the reader, and
// damaged files through a whole run. The PNG Suite and pictures saved by
// other programs are in tests/interop/png_test.py.
#include <gtest/gtest.h>

#include <spng.h>

#include <algorithm>
#include <memory>

#include "bmp/bmp_reader.h"
#include "core/run.h"
#include "core/texts.h"
#include "png/png_reader.h"
#include "png_fixture.h"
#include "test_support.h"

using fixture::Bytes;
using fixture::PngHeader;
using fixture::Picture;
using fixture::png_chunk;
using fixture::png_file;
using fixture::scanline;

namespace {

struct RuleCase {
    const char* name;
    std::uint32_t red, green, blue, alpha, max;
    bool light;
};

// On white paper a channel c with alpha a of maximum M is
// (c * a + M * (M - a)) / M; light above 128 of 255.
const RuleCase rule_cases[] = {
    {"8-bit 128 is dark", 128, 128, 128, 255, 255, false},
    {"8-bit 129 is light", 129, 129, 129, 255, 255, true},
    {"one dark channel makes a dark pixel", 255, 255, 128, 255, 255, false},
    {"black at alpha 0 is white paper", 0, 0, 0, 0, 255, true},
    {"black at alpha 1 is 254", 0, 0, 0, 1, 255, true},
    {"black at alpha 126 is 129", 0, 0, 0, 126, 255, true},
    {"black at alpha 127 is 128", 0, 0, 0, 127, 255, false},
    {"black at alpha 254 is 1", 0, 0, 0, 254, 255, false},
    {"white at alpha 254 stays light", 255, 255, 255, 254, 255, true},
    {"129 at alpha 255", 129, 129, 129, 255, 255, true},
    {"129 at alpha 254 on white is above 129", 129, 129, 129, 254, 255, true},
    {"16-bit 32896 is just under 128.5 of 255", 32896, 32896, 32896, 65535, 65535, false},
    {"16-bit 32897 is just over", 32897, 32897, 32897, 65535, 65535, true},
    {"16-bit 32896 would round to 128 in 8 bits, 32897 too", 32897, 32897, 32897, 65535, 65535, true},
    {"16-bit black at alpha 32638", 0, 0, 0, 32638, 65535, true},
    {"16-bit black at alpha 32639", 0, 0, 0, 32639, 65535, false},
    {"1-bit 0", 0, 0, 0, 1, 1, false},
    {"1-bit 1", 1, 1, 1, 1, 1, true},
    {"2-bit 1 is 85 of 255", 1, 1, 1, 3, 3, false},
    {"2-bit 2 is 170 of 255", 2, 2, 2, 3, 3, true},
    {"4-bit 8 is 136 of 255", 8, 8, 8, 15, 15, true},
    {"4-bit 7 is 119 of 255", 7, 7, 7, 15, 15, false},
};

TEST(PngRule, EdgesOfTheLightRule)
{
    for (const RuleCase& c : rule_cases)
        EXPECT_EQ(is_light_png_pixel(c.red, c.green, c.blue, c.alpha, c.max), c.light) << c.name;
}

// The reader applies the rule to the stored samples; the PNG fuzz target
// checks it against libspng's whole-image decoding to 16-bit RGBA, with the
// rule at maximum 65535. The two agree only if libspng widens a d-bit sample
// v to exactly v * 65535 / (2^d - 1), and palette entries and their tRNS
// alpha to v * 257 (the rule is the same after scaling every value and the
// maximum by one factor): checked here for every value of every depth.
std::vector<std::uint16_t> decoded_rgba16(const Bytes& png)
{
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> context(spng_ctx_new(0), spng_ctx_free);
    EXPECT_EQ(spng_set_png_buffer(context.get(), png.data(), png.size()), 0);
    std::size_t size = 0;
    EXPECT_EQ(spng_decoded_image_size(context.get(), SPNG_FMT_RGBA16, &size), 0);
    std::vector<std::uint16_t> pixels(size / 2);
    EXPECT_EQ(spng_decode_image(context.get(), pixels.data(), size, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS), 0);
    return pixels;
}

TEST(PngRule, LibspngWidensEverySampleByOneWholeFactor)
{
    for (std::uint8_t depth : {1, 2, 4, 8, 16}) {
        const std::uint32_t max = (1u << depth) - 1;
        std::vector<std::uint32_t> values;
        for (std::uint32_t v = 0; v <= max; v += depth == 16 ? 257 : 1)
            values.push_back(v);
        const auto width = static_cast<std::uint32_t>(values.size());
        // Grey, and grey with a tRNS value (the second one) at depth 8.
        const std::vector<Bytes> trns = depth == 8 ? std::vector<Bytes>{png_chunk("tRNS", {0, 1})}
                                                   : std::vector<Bytes>{};
        const auto pixels = decoded_rgba16(png_file({width, 1, depth, 0}, scanline(values, depth), trns));
        ASSERT_EQ(pixels.size(), 4u * width);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t expected = values[x] * (65535 / max);
            EXPECT_EQ(pixels[4 * x], expected) << "depth " << int(depth) << " value " << values[x];
            EXPECT_EQ(pixels[4 * x + 1], expected);
            EXPECT_EQ(pixels[4 * x + 2], expected);
            EXPECT_EQ(pixels[4 * x + 3], depth == 8 && values[x] == 1 ? 0 : 65535);
        }
    }
    // A palette of every 8-bit value, the first 256 alphas from tRNS.
    Bytes plte;
    Bytes alphas;
    std::vector<std::uint32_t> indices;
    for (std::uint32_t i = 0; i < 256; ++i) {
        plte.insert(plte.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                 static_cast<std::uint8_t>(i / 2)});
        alphas.push_back(static_cast<std::uint8_t>(255 - i));
        indices.push_back(i);
    }
    const auto pixels = decoded_rgba16(
        png_file({256, 1, 8, 3}, scanline(indices, 8), {png_chunk("PLTE", plte), png_chunk("tRNS", alphas)}));
    ASSERT_EQ(pixels.size(), 4u * 256);
    for (std::uint32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(pixels[4 * i], i * 257);
        EXPECT_EQ(pixels[4 * i + 1], (255 - i) * 257);
        EXPECT_EQ(pixels[4 * i + 2], i / 2 * 257);
        EXPECT_EQ(pixels[4 * i + 3], (255 - i) * 257);
    }
}

class PngReaderTest : public ProgramTest {};

struct ReadCase {
    const char* name;
    Bytes file;
    Picture cells;   // empty: refused with message
    std::string_view message;
};

Bytes rows_of(const std::vector<std::vector<std::uint32_t>>& rows, std::uint8_t depth)
{
    Bytes data;
    for (const auto& row : rows) {
        const Bytes line = scanline(row, depth);
        data.insert(data.end(), line.begin(), line.end());
    }
    return data;
}

TEST_F(PngReaderTest, PicturesOfEveryKindGiveTheCellsOfTheRule)
{
    const Bytes damaged_signature = [] {
        Bytes file = fixture::grey_png({"X."});
        file[4] = 0x0D;   // a text-mode transfer: CR LF became CR CR LF
        file.insert(file.begin() + 5, 0x0D);
        return file;
    }();
    const ReadCase cases[] = {
        {"grey 2-bit, each value", png_file({4, 1, 2, 0}, rows_of({{0, 1, 2, 3}}, 2)), {"XX.."}, {}},
        {"grey 8-bit, the tRNS value is transparent",
         png_file({3, 1, 8, 0}, rows_of({{50, 51, 200}}, 8), {png_chunk("tRNS", {0, 50})}), {".X."}, {}},
        {"RGB 16-bit, tRNS black and values beside the threshold",
         png_file({3, 1, 16, 2}, rows_of({{0, 0, 0, 0, 0, 1, 32897, 65535, 32897}}, 16),
                  {png_chunk("tRNS", {0, 0, 0, 0, 0, 0})}),
         {".X."}, {}},
        {"RGB 16-bit, 32896 in one channel",
         png_file({2, 1, 16, 2}, rows_of({{65535, 32896, 65535, 32897, 32897, 32897}}, 16)), {"X."}, {}},
        {"palette, tRNS shorter than the palette",
         png_file({3, 1, 8, 3}, rows_of({{0, 1, 2}}, 8),
                  {png_chunk("PLTE", {0, 0, 0, 0, 0, 0, 255, 255, 255}), png_chunk("tRNS", {0})}),
         {".X."}, {}},
        {"grey and alpha 16-bit, black at the alpha edge",
         png_file({2, 1, 16, 4}, rows_of({{0, 32638, 0, 32639}}, 16)), {".X"}, {}},
        {"RGBA 8-bit", png_file({2, 2, 8, 6}, rows_of({{0, 0, 0, 127, 0, 0, 0, 126}, {9, 9, 9, 0, 255, 255, 128, 255}}, 8)),
         {"X.", ".X"}, {}},
        {"interlaced 9 x 9, every pass",
         png_file({9, 9, 1, 0, 1}, [] {
             // Adam7 passes of a 9 x 9 picture whose only dark pixels are
             // the main diagonal: each pass's rows hold its own pixels.
             Bytes data;
             const std::uint32_t first_x[7] = {0, 4, 0, 2, 0, 1, 0}, step_x[7] = {8, 8, 4, 4, 2, 2, 1};
             const std::uint32_t first_y[7] = {0, 0, 4, 0, 2, 0, 1}, step_y[7] = {8, 8, 8, 4, 4, 2, 2};
             for (int p = 0; p < 7; ++p)
                 for (std::uint32_t y = first_y[p]; y < 9; y += step_y[p]) {
                     std::vector<std::uint32_t> row;
                     for (std::uint32_t x = first_x[p]; x < 9; x += step_x[p])
                         row.push_back(x == y ? 0 : 1);
                     if (!row.empty()) {
                         const Bytes line = scanline(row, 1);
                         data.insert(data.end(), line.begin(), line.end());
                     }
                 }
             return data;
         }()),
         {"X........", ".X.......", "..X......", "...X.....", "....X....", ".....X...", "......X..", ".......X.",
          "........X"},
         {}},
        {"a palette index past the palette",
         png_file({3, 1, 8, 3}, rows_of({{0, 1, 2}}, 8), {png_chunk("PLTE", {0, 0, 0, 255, 255, 255})}), {},
         texts::not_a_png},
        {"signature damaged after its first four bytes", damaged_signature, {}, texts::not_a_png},
        {"the first four bytes alone", {0x89, 'P', 'N', 'G'}, {}, texts::not_a_png},
        {"the signature alone", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, {}, texts::not_a_png},
    };
    for (const ReadCase& c : cases) {
        Nonogram nonogram;
        EXPECT_EQ(read_picture_file(nonogram, picture_file(c.file, "picture.png")), c.message) << c.name;
        EXPECT_EQ(cells_of(nonogram), c.cells) << c.name;
        release(nonogram);
    }
}

TEST_F(PngReaderTest, AnyNameAndCellSizesAsForBmp)
{
    Nonogram nonogram;
    EXPECT_EQ(read_picture_file(nonogram, picture_file(fixture::grey_png({"X.X"}), "drawing.bmp")), "");
    EXPECT_EQ(cells_of(nonogram), (Picture{"X.X"}));
    EXPECT_EQ(cell_width, 10);
    const Picture wide{std::string(100, 'X')};
    EXPECT_EQ(read_picture_file(nonogram, picture_file(fixture::grey_png(wide), "wide")), "");
    EXPECT_EQ(cells_of(nonogram), wide);
    EXPECT_EQ(cell_width, 12);
    EXPECT_EQ(cell_height, 12);
    release(nonogram);
}

// Damaged files through a whole run, with allocations of 2 MiB or more
// failing (a 999 x 999 picture needs less than 1 MiB of cells): each gives
// its one message, leaves the earlier sheets as they were, writes out.html
// alone, and never asks for much memory.
struct DamageCase {
    const char* name;
    Bytes file;
    std::string_view message;
};

Bytes cut(Bytes file, std::size_t size)
{
    file.resize(size);
    return file;
}

Bytes flipped(Bytes file, std::size_t at)
{
    file[at] ^= 0x01;
    return file;
}

// The position of the first chunk of this type in file.
std::size_t chunk_at(const Bytes& file, std::string_view type)
{
    return static_cast<std::size_t>(std::search(file.begin(), file.end(), type.begin(), type.end()) - file.begin()) - 4;
}

Bytes with_header(const PngHeader& header, const Bytes& rest_of = fixture::grey_png({"X."}))
{
    Bytes file(rest_of.begin(), rest_of.begin() + 8);
    const Bytes ihdr = png_chunk("IHDR", fixture::ihdr_data(header));
    file.insert(file.end(), ihdr.begin(), ihdr.end());
    file.insert(file.end(), rest_of.begin() + 33, rest_of.end());
    return file;
}

// Just the signature and IHDR, then a chunk of the given type whose length
// field says length, followed by 16 bytes.
Bytes claimed_chunk(std::string_view type, std::uint32_t length)
{
    Bytes file = cut(fixture::grey_png({"X."}), 33);
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<std::uint8_t>(length >> shift));
    file.insert(file.end(), type.begin(), type.end());
    file.insert(file.end(), 16, 0);
    return file;
}

// file with one byte of its IDAT data flipped and the chunk's CRC made right again.
Bytes with_idat_byte_flipped(const Bytes& file, std::size_t at)
{
    const std::size_t idat = chunk_at(file, "IDAT");
    const std::size_t length = std::size_t{file[idat]} << 24 | std::size_t{file[idat + 1]} << 16 |
                               std::size_t{file[idat + 2]} << 8 | file[idat + 3];
    Bytes data(file.begin() + static_cast<std::ptrdiff_t>(idat + 8),
               file.begin() + static_cast<std::ptrdiff_t>(idat + 8 + length));
    data[at] ^= 0x01;
    Bytes damaged(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(idat));
    const Bytes chunk = png_chunk("IDAT", data);
    damaged.insert(damaged.end(), chunk.begin(), chunk.end());
    damaged.insert(damaged.end(), file.begin() + static_cast<std::ptrdiff_t>(idat + 12 + length), file.end());
    return damaged;
}

class PngDamageTest : public ProgramTest {
protected:
    void TearDown() override
    {
        allocation::failing_size = static_cast<std::size_t>(-1);
        ProgramTest::TearDown();
    }
};

TEST_F(PngDamageTest, DamagedFilesAreRefusedAndTouchNothing)
{
    const Picture picture{"X.X.XX.", ".XX..X.", "XXXXXXX", "X.....X", ".X.X.X."};
    const Bytes good = fixture::grey_png(picture);
    const std::size_t idat = chunk_at(good, "IDAT");
    const std::size_t iend = chunk_at(good, "IEND");
    // A stored deflate block claiming 65535 bytes, holding 2 of the 4 the
    // picture needs.
    const Bytes stored_claims_more{0x78, 0x01, 0x01, 0xFF, 0xFF, 0x00, 0x00, 0, 255};
    const DamageCase cases[] = {
        {"cut after the signature", cut(good, 8), texts::not_a_png},
        {"cut inside IHDR", cut(good, 20), texts::not_a_png},
        {"cut after IHDR", cut(good, 33), texts::not_a_png},
        {"cut inside IDAT", cut(good, idat + 8 + (iend - idat - 12) / 2), texts::not_a_png},
        {"cut before the CRC of IDAT", cut(good, iend - 4), texts::not_a_png},
        {"IEND missing", cut(good, iend), texts::not_a_png},
        {"IEND cut", cut(good, iend + 6), texts::not_a_png},
        {"CRC of IHDR flipped", flipped(good, 32), texts::not_a_png},
        {"width flipped, CRC kept", flipped(good, 19), texts::not_a_png},
        {"CRC of IDAT flipped", flipped(good, iend - 1), texts::not_a_png},
        {"CRC of IEND flipped", flipped(good, iend + 11), texts::not_a_png},
        {"the zlib header damaged, CRC recomputed", with_idat_byte_flipped(good, 0), texts::not_a_png},
        {"the zlib checksum damaged, CRC recomputed", with_idat_byte_flipped(good, iend - idat - 13),
         texts::not_a_png},
        {"a zlib stream claiming more than it holds",
         [&] {
             Bytes file = cut(with_header({3, 1}), 33);
             for (const Bytes& chunk : {png_chunk("IDAT", stored_claims_more), png_chunk("IEND", {})})
                 file.insert(file.end(), chunk.begin(), chunk.end());
             return file;
         }(),
         texts::not_a_png},
        {"too few rows", png_file({7, 6}, rows_of({{0, 0, 0, 0, 0, 0, 0}}, 8)), texts::not_a_png},
        {"no IDAT", [&] {
             Bytes file = cut(good, 33);
             const Bytes end = png_chunk("IEND", {});
             file.insert(file.end(), end.begin(), end.end());
             return file;
         }(),
         texts::not_a_png},
        {"width 0", with_header({0, 5}), texts::not_a_png},
        {"height 0", with_header({7, 0}), texts::not_a_png},
        {"width 2^31", with_header({0x80000000u, 1}), texts::not_a_png},
        {"2^31 - 1 x 2^31 - 1", with_header({0x7FFFFFFF, 0x7FFFFFFF}), texts::too_large},
        {"1000 x 1", with_header({1000, 1}), texts::too_large},
        {"1 x 1000", with_header({1, 1000}), texts::too_large},
        {"999 x 999 with the data of 7 x 5", with_header({999, 999}, good), texts::not_a_png},
        {"bit depth 3", with_header({7, 5, 3}), texts::not_a_png},
        {"IDAT claiming 2^31 - 1 bytes", claimed_chunk("IDAT", 0x7FFFFFFF), texts::not_a_png},
        {"tEXt claiming 2^31 - 1 bytes", claimed_chunk("tEXt", 0x7FFFFFFF), texts::not_a_png},
        {"a length of 2^32 - 1", claimed_chunk("tEXt", 0xFFFFFFFF), texts::not_a_png},
        {"tEXt of 5 MiB", [&] {
             Bytes text{'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
             text.resize(5 * 1024 * 1024, 'a');
             return png_file({7, 5}, rows_of({{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0},
                                             {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}}, 8),
                             {png_chunk("tEXt", text)});
         }(),
         texts::not_a_png},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::ScratchFolder folder;
        fixture::write_file("solution.bmp", {'o', 'l', 'd', 1});
        fixture::write_file("out.bmp", {'o', 'l', 'd', 2});
        fixture::write_file("picture.png", c.file);
        scripted::reset();
        allocation::failing_size = 2 * 1024 * 1024;
        EXPECT_EQ(run(folder.path() / "picture.png"), 0);
        allocation::failing_size = static_cast<std::size_t>(-1);
        EXPECT_EQ(shown_boxes(), (std::vector<std::pair<scripted::Style, std::string>>{
                                     {scripted::Style::ok, std::string(c.message)}}));
        EXPECT_EQ(fixture::read_file("solution.bmp"), (Bytes{'o', 'l', 'd', 1}));
        EXPECT_EQ(fixture::read_file("out.bmp"), (Bytes{'o', 'l', 'd', 2}));
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"out.bmp", "out.html", "picture.png", "solution.bmp"}));
    }
}

// The reverse side of the table: the same limits read a whole picture, even
// one whose zlib stream goes on far beyond the image (it is not inflated
// further), one with the largest size, and one whose ancillary chunk is just
// under the cap.
TEST_F(PngDamageTest, TheLimitsStillReadWholePictures)
{
    const Picture picture{"X.X", ".X."};
    Bytes long_stream = rows_of({{0, 255, 0}, {255, 0, 255}}, 8);
    long_stream.resize(64 * 1024 * 1024, 0);
    Bytes text{'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    text.resize(3 * 1024 * 1024, 'a');
    const Picture largest(999, std::string(999, '.'));
    const struct {
        const char* name;
        Bytes file;
        Picture cells;
    } cases[] = {
        {"64 MiB of image data for 2 rows", png_file({3, 2}, long_stream), picture},
        {"a tEXt chunk of 3 MiB", png_file({3, 2}, rows_of({{0, 255, 0}, {255, 0, 255}}, 8), {png_chunk("tEXt", text)}),
         picture},
        {"999 x 999", fixture::grey_png(largest), largest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Nonogram nonogram;
        const std::string path = picture_file(c.file, "picture.png");
        // The tEXt chunk is kept by libspng: its size is allowed for.
        allocation::failing_size = 4 * 1024 * 1024 + 64 * 1024;
        EXPECT_EQ(read_picture_file(nonogram, path), "");
        allocation::failing_size = static_cast<std::size_t>(-1);
        EXPECT_EQ(cells_of(nonogram), c.cells);
        release(nonogram);
    }
}

TEST_F(PngReaderTest, RunningOutOfMemoryInTheDecoderIsSaidAsSuch)
{
    const std::string path = picture_file(fixture::grey_png({"X.X"}), "picture.png");
    const std::string bmp = picture_file(fixture::mono_bmp({"X.X"}), "picture.bmp");
    // libspng's inflate window (32 KiB) cannot be had; the BMP reader needs
    // nothing that large.
    for (const auto& [file, box] : {std::pair{bmp, texts::success}, std::pair{path, texts::out_of_memory}}) {
        scripted::reset();
        allocation::failing_size = 16 * 1024;
        EXPECT_EQ(run(std::filesystem::path(file)), 0);
        allocation::failing_size = static_cast<std::size_t>(-1);
        const auto boxes = shown_boxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), (std::pair{scripted::Style::ok, std::string(box)})) << file;
    }
}

} // namespace
