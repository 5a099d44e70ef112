// The puzzle check in the whole run, with the scripted platform: which box
// follows the success message, its exact bytes, and that the files are all
// complete before it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "core/run.h"
#include "core/texts.h"
#include "solve/check.h"
#include "solve/givens.h"
#include "test_support.h"
#include "verdict_pictures.h"

using scripted::Style;

std::atomic<std::size_t> allocation::failing_size{static_cast<std::size_t>(-1)};
std::atomic<std::int64_t> allocation::spared_large{0};

namespace {

using allocation::failing_size;
using allocation::spared_large;

void* allocate(std::size_t size)
{
    if (size >= failing_size.load() && spared_large.fetch_sub(1) <= 0)
        throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
// The forms that return null rather than throw, so that every allocation
// goes through the same replacement (a library's operator new(nothrow)
// paired with this file's delete is a mismatch to AddressSanitizer).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

using Boxes = std::vector<std::pair<Style, std::string>>;

class SolveRunTest : public ProgramTest {
protected:
    void TearDown() override
    {
        failing_size = static_cast<std::size_t>(-1);
        spared_large = 0;
        ProgramTest::TearDown();
    }
};

const std::string success = "Fichiers cr\xE9\xE9s avec succ\xE8s ! :)";

} // namespace

TEST_F(SolveRunTest, EachVerdictFollowsTheSuccessMessage)
{
    struct Case {
        const char* name;
        fixture::Picture picture;
        std::optional<std::string> verdict;   // nothing: no box after success
        bool offered = false;                  // givens offered, not more than a quarter of the filled cells
    };
    // One that line logic solves, two whose givens would be more than a
    // quarter of their filled cells, then the table of those it does not
    // solve, whose givens are offered.
    std::vector<Case> cases = {
        {"line logic solves it", {"XX", "X."}, std::nullopt},
        {"two diagonal cells that can swap", {"X.", ".X"}, verdict_pictures::several_at_1_1, false},
        {"two corners of a larger square", {"....", ".X..", "....", "...X"},
         "Attention : ce puzzle a plusieurs solutions. La case de la ligne 2, colonne 2 peut \xEAtre noire ou "
         "blanche.",
         false},
    };
    for (const verdict_pictures::Case& c : verdict_pictures::cases)
        cases.push_back({c.name, c.picture, c.verdict, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        scripted::queue_file(picture_file(fixture::mono_bmp(c.picture)));
        // Every file of the run is complete when the verdict shows.
        std::vector<std::size_t> sizes_at_verdict;
        scripted::set_box_hook([&](const scripted::Call& call) {
            if (call.text == success || call.text == texts::invert_question)
                return;
            for (const char* name : {"solution.bmp", "out.bmp", "out.html"})
                sizes_at_verdict.push_back(std::filesystem::exists(name) ? fixture::read_file(name).size() : 0);
        });
        EXPECT_EQ(run(), 0);
        // Mostly empty pictures are kept as drawn (the question answers No).
        Boxes expected;
        std::size_t filled = 0;
        for (const std::string& row : c.picture)
            filled += std::size_t(std::count(row.begin(), row.end(), 'X'));
        if (2 * filled < c.picture.size() * c.picture[0].size())
            expected.emplace_back(Style::yes_no, std::string(texts::invert_question));
        expected.emplace_back(Style::ok, success);
        // The verdict comes with the offer of givens, in a Yes/No box (the
        // question answers No), or with the reason there is none, in an OK
        // box.
        if (c.verdict) {
            const std::size_t givens = solve::find_givens(record_of(c.picture)).cells.size();
            if (c.offered)
                expected.emplace_back(Style::yes_no, *c.verdict + " " + texts::givens_offer(givens));
            else
                expected.emplace_back(Style::ok, *c.verdict + " " + texts::givens_too_many(givens));
        }
        EXPECT_EQ(shown_boxes(), expected);
        if (c.verdict) {
            ASSERT_EQ(sizes_at_verdict.size(), 3u);
            EXPECT_EQ(sizes_at_verdict[0], fixture::read_file("solution.bmp").size());
            EXPECT_EQ(sizes_at_verdict[1], fixture::read_file("out.bmp").size());
            EXPECT_EQ(sizes_at_verdict[2], 104u);
        }
    }
}

TEST_F(SolveRunTest, NoCheckAfterAFailedWrite)
{
    std::filesystem::create_directory("out.bmp");
    scripted::queue_file(picture_file(fixture::mono_bmp({"X.", ".X"})));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(shown_boxes(), (Boxes{{Style::ok, "Impossible d'\xE9" "crire le fichier out.bmp."}}));
}

TEST_F(SolveRunTest, RunningOutOfMemoryInTheCheckIsSaidAndChangesNoFile)
{
    const fixture::Picture picture = random_picture(300, 300, 4);
    scripted::queue_file(picture_file(fixture::mono_bmp(picture)));
    std::vector<fixture::Bytes> files;
    // Once success is shown, the page is written with small buffers; the
    // check's first large buffer then fails.
    scripted::set_box_hook([&](const scripted::Call& call) {
        if (call.text == success)
            failing_size = 64 * 1024;
    });
    EXPECT_EQ(run(), 0);
    failing_size = static_cast<std::size_t>(-1);
    EXPECT_EQ(shown_boxes(), (Boxes{{Style::ok, success}, {Style::ok, std::string(texts::out_of_memory)}}));
    for (const char* name : {"solution.bmp", "out.bmp", "out.html"})
        EXPECT_TRUE(std::filesystem::exists(name)) << name;
    EXPECT_EQ(fixture::read_file("out.html").size(), 104u);
    EXPECT_GT(fixture::read_file("out.bmp").size(), 300u * 300u / 8);
}

// Memory runs out while the givens are worked out, right after the check,
// or while the sheet is drawn again with them: the box says so, nothing
// follows it, and every file stays as the run had written it.
TEST_F(SolveRunTest, RunningOutOfMemoryForTheGivensIsSaidAndChangesNoFile)
{
    const fixture::Picture picture = random_picture(300, 300, 4);
    const std::size_t large = 64 * 1024;
    // The check's own large buffers, counted on a check of the same picture:
    // the first one after them belongs to the search for givens.
    failing_size = large;
    spared_large = std::int64_t{1} << 40;
    const Nonogram record = record_of(picture);
    ASSERT_EQ(solve::check_puzzle(record).verdict, solve::Verdict::several);
    const std::int64_t check_buffers = (std::int64_t{1} << 40) - spared_large;
    failing_size = static_cast<std::size_t>(-1);
    spared_large = 0;
    ASSERT_GT(check_buffers, 0);

    for (bool in_redraw : {false, true}) {
        SCOPED_TRACE(in_redraw ? "drawing the sheet again" : "working out the givens");
        SetUp();
        scripted::queue_file(picture_file(fixture::mono_bmp(picture)));
        scripted::queue_answer(true);
        std::vector<fixture::Bytes> files_at_success;
        scripted::set_box_hook([&](const scripted::Call& call) {
            if (call.text == success) {
                for (const char* name : {"solution.bmp", "out.bmp"})
                    files_at_success.push_back(fixture::read_file(name));
                if (!in_redraw) {
                    // The page is written with small buffers, then the check
                    // runs with all of its own.
                    failing_size = large;
                    spared_large = check_buffers;
                }
            } else if (call.style == Style::yes_no && in_redraw) {
                failing_size = large;   // answered Yes
            }
        });
        EXPECT_EQ(run(), 0);
        failing_size = static_cast<std::size_t>(-1);
        spared_large = 0;
        const Boxes boxes = shown_boxes();
        ASSERT_EQ(boxes.size(), in_redraw ? 3u : 2u);
        EXPECT_EQ(boxes.front(), (std::pair{Style::ok, success}));
        if (in_redraw) {
            EXPECT_EQ(boxes[1].first, Style::yes_no);
            EXPECT_TRUE(boxes[1].second.starts_with(
                "Attention : ce puzzle a plusieurs solutions. La case de la ligne "))
                << boxes[1].second;
            EXPECT_NE(boxes[1].second.find(" Carrelune peut noircir d'avance "), std::string::npos);
        }
        EXPECT_EQ(boxes.back(), (std::pair{Style::ok, std::string(texts::out_of_memory)}));
        ASSERT_EQ(files_at_success.size(), 2u);
        EXPECT_EQ(fixture::read_file("solution.bmp"), files_at_success[0]);
        EXPECT_EQ(fixture::read_file("out.bmp"), files_at_success[1]);
        EXPECT_EQ(fixture::read_file("out.html").size(), 104u);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"out.bmp", "out.html", "picture.bmp", "solution.bmp"}));
    }
}
