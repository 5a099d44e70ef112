// The puzzle check in the whole run, with the scripted platform: which box
// follows the success message, its exact bytes, and that the files are all
// complete before it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include "core/run.h"
#include "core/texts.h"
#include "test_support.h"

using scripted::Style;

namespace {

// Allocations of at least this many bytes fail while it is below the
// largest size: lets a test run out of memory at a chosen moment.
std::atomic<std::size_t> failing_size{static_cast<std::size_t>(-1)};

void* allocate(std::size_t size)
{
    if (size >= failing_size.load())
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
        ProgramTest::TearDown();
    }
};

const std::string success = "Fichiers cr\xE9\xE9s avec succ\xE8s ! :)";

// A random 70 x 70 picture (the 42nd of a fixed sequence, 58 % filled) whose
// puzzle the check cannot settle within its work bound: found by trying
// pictures of that sequence.
fixture::Picture too_hard_picture()
{
    std::mt19937 random(1);
    fixture::Picture rows;
    for (int picture = 0; picture <= 41; ++picture) {
        const double density = 0.3 + 0.4 * double(random() % 1000) / 1000.0;
        rows.assign(70, std::string(70, '.'));
        for (std::string& row : rows)
            for (char& cell : row)
                if (double(random() % 1000) < density * 1000)
                    cell = 'X';
    }
    return rows;
}

} // namespace

TEST_F(SolveRunTest, EachVerdictFollowsTheSuccessMessage)
{
    struct Case {
        const char* name;
        fixture::Picture picture;
        std::optional<std::string> verdict;   // nothing: no box after success
    };
    const Case cases[] = {
        {"line logic solves it", {"XX", "X."}, std::nullopt},
        {"two diagonal cells that can swap", {"X.", ".X"},
         "Attention : ce puzzle a plusieurs solutions. La case de la ligne 1, colonne 1 peut \xEAtre noire ou "
         "blanche."},
        {"two corners of a larger square", {"....", ".X..", "....", "...X"},
         "Attention : ce puzzle a plusieurs solutions. La case de la ligne 2, colonne 2 peut \xEAtre noire ou "
         "blanche."},
        {"one solution that needs a trial", {"..XX.", "..X.X", "XXXX.", ".X.XX", "X...."},
         "Ce puzzle n'a qu'une solution, mais la logique seule ne suffit pas : il faudra faire des essais, \xE0 "
         "partir de la ligne 1, colonne 3."},
        {"too hard for the work bound", too_hard_picture(),
         "Attention : ce puzzle est trop difficile pour v\xE9rifier qu'il n'a qu'une solution. La logique seule "
         "bloque \xE0 la ligne 1, colonne 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        scripted::queue_file(picture_file(fixture::mono_bmp(c.picture)));
        // Every file of the run is complete when the verdict shows.
        std::vector<std::size_t> sizes_at_verdict;
        scripted::set_box_hook([&](const scripted::Call& call) {
            if (call.style != Style::ok || call.text == success)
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
        if (c.verdict)
            expected.emplace_back(Style::ok, *c.verdict);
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
