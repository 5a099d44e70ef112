// The public BMP Suite (Jason Summers' bmpsuite, its g/ q/ and b/ folders),
// kept beside the project at ../shared/bmpsuite: every file through the
// reader, each with the outcome it must have. The expected cells of the
// files that are read come from the files' own bytes, decoded here without
// the reader's code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "bmp/bmp_reader.h"
#include "core/texts.h"
#include "test_support.h"

using fixture::Bytes;
using fixture::Picture;

namespace {

const std::filesystem::path suite = std::filesystem::path(CARRELUNE_SOURCE_DIR) / ".." / "shared" / "bmpsuite";

// An empty message: the file is read.
struct Expected {
    const char* file;
    std::string_view message;
};

constexpr std::string_view is_read{};
using namespace texts;

// 1- and 24-bit uncompressed files with a known header size are read,
// whatever their bfSize, biSizeImage, densities or plane count say; every
// other file is refused by the first rule that applies to it.
const Expected expectations[] = {
    {"g/pal1.bmp", is_read},
    {"g/pal1bg.bmp", is_read},
    {"g/pal1wb.bmp", is_read},
    {"g/pal4.bmp", depth_4},
    {"g/pal4gs.bmp", depth_4},
    {"g/pal4rle.bmp", depth_4},
    {"g/pal8-0.bmp", depth_8},
    {"g/pal8.bmp", depth_8},
    {"g/pal8gs.bmp", depth_8},
    {"g/pal8nonsquare.bmp", depth_8},
    {"g/pal8os2.bmp", depth_8},   // 12-byte header: a misread one gives depth 0
    {"g/pal8rle.bmp", depth_8},
    {"g/pal8topdown.bmp", depth_8},
    {"g/pal8v4.bmp", depth_8},
    {"g/pal8v5.bmp", depth_8},
    {"g/pal8w124.bmp", depth_8},
    {"g/pal8w125.bmp", depth_8},
    {"g/pal8w126.bmp", depth_8},
    {"g/rgb16-565.bmp", depth_16},
    {"g/rgb16-565pal.bmp", depth_16},
    {"g/rgb16.bmp", depth_16},
    {"g/rgb16bfdef.bmp", depth_16},
    {"g/rgb24.bmp", is_read},
    {"g/rgb24pal.bmp", is_read},   // 256 unused palette entries: rows at 1078
    {"g/rgb32.bmp", depth_32},
    {"g/rgb32bf.bmp", depth_32},
    {"g/rgb32bfdef.bmp", depth_32},

    {"q/pal1huffmsb.bmp", not_a_bmp},   // compression 3
    {"q/pal1p1.bmp", is_read},             // one palette entry: the usual colours
    {"q/pal2.bmp", depth_unknown},
    {"q/pal2color.bmp", depth_unknown},
    {"q/pal4rlecut.bmp", depth_4},
    {"q/pal4rletrns.bmp", depth_4},
    {"q/pal8offs.bmp", depth_8},
    {"q/pal8os2-hs.bmp", depth_8},
    {"q/pal8os2-sz.bmp", depth_8},
    {"q/pal8os2sp.bmp", depth_8},
    {"q/pal8os2v2-16.bmp", not_a_bmp},   // 16-byte header
    {"q/pal8os2v2-40sz.bmp", depth_8},
    {"q/pal8os2v2-sz.bmp", depth_8},
    {"q/pal8os2v2.bmp", depth_8},
    {"q/pal8oversizepal.bmp", depth_8},
    {"q/pal8rlecut.bmp", depth_8},
    {"q/pal8rletrns.bmp", depth_8},
    {"q/rgb16-231.bmp", depth_16},
    {"q/rgb16-3103.bmp", depth_16},
    {"q/rgb16faketrns.bmp", depth_16},
    {"q/rgb24jpeg.bmp", depth_unknown},   // bit count 0: the depth rule comes first
    {"q/rgb24largepal.bmp", is_read},
    {"q/rgb24lprof.bmp", is_read},   // names a profile file, which is never opened
    {"q/rgb24png.bmp", depth_unknown},
    {"q/rgb24prof.bmp", is_read},
    {"q/rgb24prof2.bmp", is_read},
    {"q/rgb24rle24.bmp", not_a_bmp},   // compression 4, and shorter than its rows
    {"q/rgb32-111110.bmp", depth_32},
    {"q/rgb32-7187.bmp", depth_32},
    {"q/rgb32-xbgr.bmp", depth_32},
    {"q/rgb32fakealpha.bmp", depth_32},
    {"q/rgb32h52.bmp", depth_32},
    {"q/rgba16-1924.bmp", depth_16},
    {"q/rgba16-4444.bmp", depth_16},
    {"q/rgba16-5551.bmp", depth_16},
    {"q/rgba32-1.bmp", depth_32},
    {"q/rgba32-1010102.bmp", depth_32},
    {"q/rgba32-2.bmp", depth_32},
    {"q/rgba32-61754.bmp", depth_32},
    {"q/rgba32-81284.bmp", depth_32},
    {"q/rgba32abf.bmp", depth_32},
    {"q/rgba32h56.bmp", depth_32},
    {"q/rgba64.bmp", depth_unknown},

    {"b/badbitcount.bmp", depth_unknown},   // 30000 bits
    {"b/badbitssize.bmp", is_read},            // biSizeImage is never used
    {"b/baddens1.bmp", is_read},
    {"b/baddens2.bmp", is_read},
    {"b/badfilesize.bmp", is_read},           // bfSize is never used
    {"b/badheadersize.bmp", not_a_bmp},    // 66-byte header
    {"b/badpalettesize.bmp", depth_8},
    {"b/badplanes.bmp", is_read},
    {"b/badrle.bmp", depth_8},
    {"b/badrle4.bmp", depth_4},
    {"b/badrle4bis.bmp", depth_4},
    {"b/badrle4ter.bmp", depth_4},
    {"b/badrlebis.bmp", depth_8},
    {"b/badrleter.bmp", depth_8},
    {"b/badwidth.bmp", not_a_bmp},   // width -127
    {"b/pal8badindex.bmp", depth_8},
    {"b/reallybig.bmp", too_large},   // 3000000 x 2000000 in a 24630-byte file
    {"b/rgb16-880.bmp", depth_16},
    {"b/rletopdown.bmp", depth_8},
    {"b/shortfile.bmp", not_a_bmp},   // cut in the middle of its rows
};

// Files the reader refuses before it looks at the picture's size, which
// therefore leave the cell size alone. Every other file is at least 100
// pixels wide and sets it to 12.
const std::set<std::string> refused_by_header_size = {"q/pal8os2v2-16.bmp", "b/badheadersize.bmp"};

std::uint32_t le32(const Bytes& bytes, std::size_t offset)
{
    return fixture::le32(bytes, offset);
}

// Cells of an uncompressed 1- or 24-bit file with a 40-byte or longer header
// and a positive height (all the suite's readable files): rows bottom-up at
// bfOffBits; 24 bits: a pixel is empty when all three channels exceed 128;
// 1 bit: a palette index is empty when its table entry is, when both entries
// are there and only one is light; of two light or two dark entries the one
// of lower 299 R + 587 G + 114 B is filled (index 0 on a tie); index 1 is
// empty without a full table.
Picture decode(const Bytes& bytes)
{
    const std::size_t offset = le32(bytes, 10);
    const std::size_t header_end = 14 + le32(bytes, 14);
    const auto width = static_cast<std::size_t>(le32(bytes, 18));
    const auto height = static_cast<std::size_t>(le32(bytes, 22));
    const unsigned depth = bytes.at(28);
    const auto light = [](const std::uint8_t* bgr) { return bgr[0] > 128 && bgr[1] > 128 && bgr[2] > 128; };
    Picture rows(height, std::string(width, '?'));
    const std::size_t row_length = depth == 24 ? (width * 3 + 3) / 4 * 4 : (width + 31) / 32 * 4;
    bool index_empty[2] = {false, true};
    if (depth == 1 && header_end + 8 <= offset) {
        const std::uint8_t* entries[2] = {&bytes.at(header_end), &bytes.at(header_end + 4)};
        if (light(entries[0]) != light(entries[1])) {
            for (std::size_t i = 0; i < 2; ++i)
                index_empty[i] = light(entries[i]);
        } else {
            const auto luma = [](const std::uint8_t* bgr) { return 299 * bgr[2] + 587 * bgr[1] + 114 * bgr[0]; };
            index_empty[0] = luma(entries[1]) < luma(entries[0]);
            index_empty[1] = !index_empty[0];
        }
    }
    for (std::size_t r = 0; r < height; ++r) {
        const std::size_t row = offset + r * row_length;
        std::string& cells = rows[height - 1 - r];
        for (std::size_t x = 0; x < width; ++x) {
            const bool empty = depth == 24 ? light(&bytes.at(row + 3 * x))
                                           : index_empty[(bytes.at(row + x / 8) >> (7 - x % 8)) & 1];
            cells[x] = empty ? '.' : 'X';
        }
    }
    return rows;
}

class BmpSuiteTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!std::filesystem::is_directory(suite)) {
            if (std::getenv("CI"))
                FAIL() << "the BMP Suite is missing at " << suite << "; CI must have it";
            GTEST_SKIP() << "the BMP Suite is not at " << suite
                         << " (it lives outside the project, beside it); these checks did not run";
        }
    }
};

} // namespace

TEST_F(BmpSuiteTest, TheTableNamesEveryFileOfTheSuite)
{
    std::set<std::string> on_disk;
    for (const char* folder : {"g", "q", "b"})
        for (const auto& entry : std::filesystem::directory_iterator(suite / folder))
            if (entry.path().extension() == ".bmp")
                on_disk.insert(std::string(folder) + "/" + entry.path().filename().string());
    std::set<std::string> in_table;
    for (const Expected& e : expectations)
        EXPECT_TRUE(in_table.insert(e.file).second) << e.file << " twice";
    EXPECT_EQ(in_table, on_disk);
    EXPECT_EQ(on_disk.size(), 90u);
}

TEST_F(BmpSuiteTest, EveryFileIsReadOrRefusedWithItsMessage)
{
    std::map<std::string, Picture> read_cells;
    for (const Expected& e : expectations) {
        SCOPED_TRACE(e.file);
        SetUp();
        const Bytes bytes = fixture::read_file(suite / e.file);
        Nonogram nonogram;
        load_bmp_picture(nonogram, (suite / e.file).string().c_str());
        const auto boxes = shown_boxes();
        const std::int32_t cell_size = refused_by_header_size.count(e.file) ? 10 : 12;
        EXPECT_EQ(cell_width, cell_size);
        EXPECT_EQ(cell_height, cell_size);
        if (e.message.empty()) {
            // Every readable picture of the suite is mostly dark: no question.
            EXPECT_TRUE(boxes.empty()) << boxes.front().second;
            ASSERT_EQ(nonogram.width, 127);
            ASSERT_EQ(nonogram.height, 64);
            EXPECT_EQ(cells_of(nonogram), decode(bytes));
            read_cells[e.file] = cells_of(nonogram);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].first, scripted::Style::ok);
            EXPECT_EQ(boxes[0].second, e.message);
            EXPECT_EQ(nonogram.width, 0);
            EXPECT_EQ(nonogram.height, 0);
            EXPECT_EQ(nonogram.cells, nullptr);
        }
        release(nonogram);
    }

    // The same picture in other containers gives the same cells: reversed
    // palette, broken fields that are not used, other header versions, large
    // or unneeded palettes, profiles (prof2 swaps red and green, which the
    // light rule does not see).
    const Picture& pal1 = read_cells["g/pal1.bmp"];
    for (const char* same : {"g/pal1wb.bmp", "b/badbitssize.bmp", "b/badfilesize.bmp", "b/baddens1.bmp",
                             "b/baddens2.bmp", "b/badplanes.bmp"})
        EXPECT_EQ(read_cells[same], pal1) << same;
    const Picture& rgb24 = read_cells["g/rgb24.bmp"];
    for (const char* same :
         {"g/rgb24pal.bmp", "q/rgb24largepal.bmp", "q/rgb24prof.bmp", "q/rgb24prof2.bmp", "q/rgb24lprof.bmp"})
        EXPECT_EQ(read_cells[same], rgb24) << same;
    // Both entries of pal1bg's table (blue, green) are dark by the light
    // rule: the darker, blue, gives the filled cells, and the drawing is
    // pal1's. pal1p1's only pixel value is index 0: every cell filled.
    EXPECT_EQ(read_cells["g/pal1bg.bmp"], pal1);
    const Picture all_filled(64, std::string(127, 'X'));
    EXPECT_EQ(read_cells["q/pal1p1.bmp"], all_filled);
    // The pictures are not trivially uniform, so the comparisons above mean something.
    EXPECT_NE(pal1, all_filled);
    EXPECT_NE(rgb24, all_filled);
}
