// Pictures made to hurt the reader: sizes at the edges of what it accepts,
// files cut short or with one bit changed anywhere, and the inputs that once
// crashed a fuzz target (tests/regressions). Whatever the file, a run ends
// with its message and leaves either both sheets or none.
#include <gtest/gtest.h>

#include <algorithm>

#include "bmp/bmp_reader.h"
#include "core/run.h"
#include "core/texts.h"
#include "seeds.h"
#include "test_support.h"

using fixture::Bytes;
using fixture::Picture;
using scripted::Style;

namespace {

class HostileInputTest : public ProgramTest {
protected:
    // The only box shown by the reader for bytes ("" when none).
    std::string load(const Bytes& bytes)
    {
        release(nonogram_);
        nonogram_ = Nonogram{};
        scripted::reset();
        load_bmp_picture(nonogram_, picture_file(bytes).c_str());
        const auto boxes = shown_boxes();
        EXPECT_LE(boxes.size(), 1u);
        return boxes.empty() ? "" : boxes[0].second;
    }

    // One whole run on bytes in a folder of its own. Either the picture was
    // read, then both sheets exist and the last box is the success message
    // or the puzzle check's verdict (with the offer of givens, answered like
    // every question) right after it, or one refusal was shown and no sheet
    // was written. The page is written either way. Returns the boxes shown.
    std::vector<std::pair<Style, std::string>> run_on(const Bytes& bytes, bool yes)
    {
        fixture::ScratchFolder folder;
        scripted::reset();
        scripted::set_default_answer(yes);
        cell_width = cell_height = 10;
        fixture::write_file("picture.bmp", bytes);
        scripted::queue_file((folder.path() / "picture.bmp").string());
        EXPECT_EQ(run(), 0);
        const auto boxes = shown_boxes();
        EXPECT_FALSE(boxes.empty());
        if (boxes.empty())
            return boxes;
        const bool sheets = std::filesystem::exists("solution.bmp");
        EXPECT_EQ(std::filesystem::exists("out.bmp"), sheets);
        EXPECT_EQ(fixture::read_file("out.html").size(), 104u);
        if (sheets) {
            const std::size_t verdicts = is_verdict(boxes.back()) ? 1 : 0;
            if (boxes.size() < 1 + verdicts) {
                ADD_FAILURE() << "a verdict without the success message";
                return boxes;
            }
            EXPECT_EQ(boxes[boxes.size() - 1 - verdicts], (std::pair{Style::ok, std::string(texts::success)}));
            EXPECT_LE(boxes.size(), 2u + verdicts);
        } else {
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].first, Style::ok);
            EXPECT_TRUE(is_refusal(boxes[0].second)) << boxes[0].second;
        }
        return boxes;
    }

    // A verdict comes with the offer of givens, in a Yes/No box, or with
    // the reason there is none (more than a quarter of the filled cells),
    // in an OK box.
    static bool is_verdict(const std::pair<Style, std::string>& box)
    {
        const std::string_view text = box.second;
        const bool offer = box.first == Style::yes_no &&
                           text.find(". Carrelune peut noircir d'avance ") != std::string_view::npos;
        const bool no_offer = box.first == Style::ok &&
                              text.find(". Il faudrait noircir d'avance ") != std::string_view::npos &&
                              text.ends_with(" plus du quart des cases noires de l'image : mieux vaut simplifier l'image.");
        return (text.starts_with("Ce puzzle n'a qu'une solution, mais la logique seule ne suffit pas") ||
                text.starts_with("Attention : ce puzzle a plusieurs solutions.") ||
                text.starts_with("Attention : ce puzzle est trop difficile")) &&
               (offer || no_offer);
    }

    static bool is_refusal(std::string_view text)
    {
        for (std::string_view refusal : {texts::cannot_open, texts::not_a_bmp, texts::too_large, texts::depth_4,
                                         texts::depth_8, texts::depth_16, texts::depth_32, texts::depth_unknown})
            if (text == refusal)
                return true;
        return false;
    }

    void TearDown() override
    {
        release(nonogram_);
        ProgramTest::TearDown();
    }

    Nonogram nonogram_;
};

Bytes with_le32(Bytes bytes, std::size_t offset, std::uint32_t value)
{
    fixture::put_le32(bytes, offset, value);
    return bytes;
}

// The pictures cut and flipped below: a 1-bit picture with a partial last
// group and a white-first table, a 24-bit one with row padding, and a core
// header. The inversion question comes up for none of them, so any box
// other than success means the change was noticed.
const Picture mostly_filled = {"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX.XX", "X.XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
                               "XX.XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"};
const Picture small_rgb = {"XX.XX", "X.XXX", "XXXXX"};

struct NamedFile {
    std::string name;
    Bytes bytes;
};

std::vector<NamedFile> pictures_to_damage()
{
    return {
        {"1 bit, white first", fixture::mono_bmp(mostly_filled, {.white_first = true})},
        {"24 bits", fixture::rgb_bmp(small_rgb)},
        {"1 bit, core header", fixture::mono_bmp({"XX.", "X.X"}, {.info_size = 12})},
    };
}

} // namespace

// Edges that the reader's own rule tests leave out.
TEST_F(HostileInputTest, FilesWithTheirHeadersAndNothingMore)
{
    const struct {
        const char* name;
        Bytes file;
        std::string_view message;
    } cases[] = {
        {"14 bytes: the file header alone", [] {
             Bytes bytes = fixture::header_only(3, 2, 1);
             bytes.resize(14);
             return bytes;
         }(),
         texts::not_a_bmp},
        {"54 bytes, 1 bit: headers, no rows", fixture::header_only(3, 2, 1), texts::not_a_bmp},
        {"54 bytes, 24 bits: headers, no rows", fixture::header_only(3, 2, 24), texts::not_a_bmp},
        {"54 bytes, 8 bits: the depth is enough to refuse", fixture::header_only(3, 2, 8), texts::depth_8},
        {"54 bytes, 999 x 999: rows of 1 GB would be past the end", fixture::header_only(999, 999, 24),
         texts::not_a_bmp},
        {"rows at 4 GiB - 1, 999 x 999", with_le32(fixture::header_only(999, 999, 1), 10, 0xFFFFFFFFu),
         texts::not_a_bmp},
        {"core header, 1000 wide", fixture::mono_bmp({std::string(1000, 'X')}, {.info_size = 12}), texts::too_large},
        {"core header, 65535 x 65535", [] {
             Bytes bytes = fixture::mono_bmp({"X"}, {.info_size = 12});
             fixture::put_le32(bytes, 18, 0xFFFFFFFFu);
             return bytes;
         }(),
         texts::too_large},
        {"core header, height 0", [] {
             Bytes bytes = fixture::mono_bmp({"X"}, {.info_size = 12});
             fixture::put_le16(bytes, 20, 0);
             return bytes;
         }(),
         texts::not_a_bmp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.file), c.message);
        EXPECT_EQ(nonogram_.width, 0);
        EXPECT_EQ(nonogram_.cells, nullptr);
    }
}

TEST_F(HostileInputTest, TheLargestPicturesAreReadCellForCell)
{
    const Picture picture = random_picture(999, 999, 5, 60);
    for (const auto& [name, bytes] :
         {NamedFile{"1 bit", fixture::mono_bmp(picture)}, NamedFile{"24 bits, top-down", fixture::rgb_bmp(picture, {.top_down = true})},
          NamedFile{"24 bits, 999 x 1", fixture::rgb_bmp({picture[0]})}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(load(bytes), "");
        const Picture cells = cells_of(nonogram_);
        ASSERT_FALSE(cells.empty());
        EXPECT_TRUE(std::equal(cells.begin(), cells.end(), picture.begin()));
        EXPECT_EQ(cell_width, 12);
    }
}

// The largest sheet: 999 x 999 cells at 12 pixels comes out whole, within
// the 65535 pixels a side that the 16-bit canvas sizes hold.
TEST_F(HostileInputTest, TheLargestPictureGivesWholeSheets)
{
    Picture picture = random_picture(999, 999, 9, 60);
    picture[0] = std::string(999, 'X');   // a clue of 999, three digits
    scripted::queue_file(picture_file(fixture::mono_bmp(picture)));
    EXPECT_EQ(run(), 0);
    // Random cells give a puzzle with several solutions: two diagonal cells
    // that can trade places. The search for givens spends its bound and
    // keeps every filled cell line logic left open, far more than a quarter
    // of the filled cells, so the verdict's box offers none and says so.
    const auto boxes = shown_boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], (std::pair{Style::ok, std::string(texts::success)}));
    const std::string verdict = texts::several_solutions(26, 841);
    EXPECT_EQ(boxes[1].first, Style::ok);
    const std::size_t count_at = boxes[1].second.find("avance ") + 7;
    ASSERT_LT(count_at, boxes[1].second.size());
    const std::size_t count = std::stoul(boxes[1].second.substr(count_at));
    std::size_t filled = 0;
    for (const std::string& row : picture)
        filled += std::size_t(std::count(row.begin(), row.end(), 'X'));
    EXPECT_GT(count * 4, filled);
    EXPECT_EQ(boxes[1].second, verdict + " " + texts::givens_too_many(count));
    for (const char* name : {"solution.bmp", "out.bmp"}) {
        SCOPED_TRACE(name);
        const Bytes sheet = fixture::read_file(name);
        const std::uint32_t width = fixture::le32(sheet, 18);
        const std::uint32_t height = fixture::le32(sheet, 22);
        // At least the grid: 13 pixels a cell.
        EXPECT_GT(width, 13u * 999);
        EXPECT_GT(height, 13u * 999);
        EXPECT_LT(width, 65536u);
        EXPECT_LT(height, 65536u);
        EXPECT_EQ(sheet.size(), 62 + std::size_t{(width + 31) / 32 * 4} * height);
        EXPECT_EQ(fixture::le32(sheet, 2), sheet.size());
    }
}

TEST_F(HostileInputTest, AFileCutAtAnyLengthIsRefusedAsInvalid)
{
    for (const auto& [name, bytes] : pictures_to_damage()) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run_on(bytes, false).back().second, texts::success);
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            SCOPED_TRACE(testing::Message() << "cut at " << length);
            const auto boxes = run_on(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)), false);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].second, texts::not_a_bmp);
        }
    }
}

// Any single bit changed anywhere: the run still ends with a message, and
// leaves both sheets or none (run_on checks that). Changed pixel bits are
// read, changed header bits mostly refused; both must happen, or the loop
// would not be exercising what it claims to.
TEST_F(HostileInputTest, AFileWithAnyOneBitFlippedStillEndsCleanly)
{
    for (const auto& [name, bytes] : pictures_to_damage()) {
        SCOPED_TRACE(name);
        std::size_t read = 0;
        std::size_t refused = 0;
        for (std::size_t bit = 0; bit < bytes.size() * 8; ++bit) {
            SCOPED_TRACE(testing::Message() << "byte " << bit / 8 << " bit " << bit % 8);
            Bytes flipped = bytes;
            flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            const auto boxes = run_on(flipped, bit % 2 == 0);
            if (HasFailure())
                return;
            const bool sheets = std::find(boxes.begin(), boxes.end(), std::pair{Style::ok, std::string(texts::success)}) != boxes.end();
            (sheets ? read : refused) += 1;
        }
        EXPECT_GT(read, 0u);
        EXPECT_GT(refused, 0u);
    }
}

// The fuzz targets' seed pictures and every input that once made a fuzz
// target fail (tests/regressions), through the whole run: the seeds make
// the test check something even while tests/regressions holds nothing.
TEST_F(HostileInputTest, SeedsAndInputsThatOnceCrashedEndCleanly)
{
    std::vector<NamedFile> inputs;
    for (auto& [name, bytes] : fuzz::seed_pictures())
        inputs.push_back({name, std::move(bytes)});
    const std::filesystem::path folder = std::filesystem::path(CARRELUNE_SOURCE_DIR) / "tests" / "regressions";
    std::vector<std::filesystem::path> regressions;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".bmp")
            regressions.push_back(entry.path());
    std::sort(regressions.begin(), regressions.end());
    for (const auto& path : regressions)
        inputs.push_back({path.filename().string(), fixture::read_file(path)});
    ASSERT_GT(inputs.size(), regressions.size());
    std::size_t read = 0;
    for (const NamedFile& input : inputs) {
        SCOPED_TRACE(input.name);
        for (bool yes : {false, true}) {
            const auto boxes = run_on(input.bytes, yes);
            read += std::find(boxes.begin(), boxes.end(), std::pair{Style::ok, std::string(texts::success)}) !=
                    boxes.end();
        }
    }
    // The seeds are pictures the reader takes, but for one refused depth.
    EXPECT_GE(read, 2 * (inputs.size() - regressions.size() - 1));
}
