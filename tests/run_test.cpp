// The whole run with the scripted platform: which boxes appear, in which
// order and with which texts, and which files exist afterwards.
#include <gtest/gtest.h>

#include <new>

#include "bmp/bmp_reader.h"
#include "core/run.h"
#include "core/texts.h"
#include "test_support.h"

using fixture::Bytes;
using scripted::Style;

namespace {

using Boxes = std::vector<std::pair<Style, std::string>>;

const Bytes page = [] {
    const std::string text =
        "<HTML><BODY><CENTER>Quenholt creation...<P><br><br><IMG SRC=\"out.bmp\" width=100%></CENTER></BODY></HTML>";
    return Bytes(text.begin(), text.end());
}();

std::pair<Style, std::string> ok(std::string_view text)
{
    return {Style::ok, std::string(text)};
}

class RunTest : public ProgramTest {
protected:
    // Files of an earlier run, to see what a run replaces.
    void earlier_files()
    {
        fixture::write_file("solution.bmp", {'o', 'l', 'd', 1});
        fixture::write_file("out.bmp", {'o', 'l', 'd', 2});
        fixture::write_file("out.html", {'o', 'l', 'd', 3});
    }

    void expect_earlier_sheets()
    {
        EXPECT_EQ(fixture::read_file("solution.bmp"), (Bytes{'o', 'l', 'd', 1}));
        EXPECT_EQ(fixture::read_file("out.bmp"), (Bytes{'o', 'l', 'd', 2}));
    }

    // The files in the folder besides the picture.
    std::vector<std::string> outputs()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            if (entry.path().filename() != "picture.bmp")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    const std::vector<std::string> all_three = {"out.bmp", "out.html", "solution.bmp"};
};

// Sheets made from the same picture with the stages called directly.
std::pair<Bytes, Bytes> sheets_of(const fixture::Picture& picture)
{
    fixture::ScratchFolder elsewhere;
    Nonogram nonogram;
    fixture::write_file("p.bmp", fixture::mono_bmp(picture));
    load_bmp_picture(nonogram, "p.bmp");
    build_puzzle(nonogram);
    write_sheets(nonogram, "out.bmp", "solution.bmp");
    return {fixture::read_file("solution.bmp"), fixture::read_file("out.bmp")};
}

} // namespace

TEST_F(RunTest, CancelSaysGoodbyeAndWritesNothing)
{
    earlier_files();
    scripted::queue_file(std::nullopt);
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(scripted::calls().size(), 2u);
    EXPECT_EQ(scripted::calls()[0],
              (scripted::Call{Style::open_file, "Fichiers Image (*.bmp;*.png)", "*.bmp;*.png;"}));
    EXPECT_EQ(shown_boxes(), Boxes{ok("Bye ! :)")});
    expect_earlier_sheets();
    EXPECT_EQ(fixture::read_file("out.html"), (Bytes{'o', 'l', 'd', 3}));
}

TEST_F(RunTest, APictureGivesBothSheetsThenSuccessThenThePage)
{
    const fixture::Picture picture = {"X.X", "X.."};
    scripted::queue_file(picture_file(fixture::mono_bmp(picture)));
    std::vector<std::string> files_at_success;
    scripted::set_box_hook([&](const scripted::Call&) { files_at_success = outputs(); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(shown_boxes(), Boxes{ok("Fichiers cr\xE9\xE9s avec succ\xE8s ! :)")});
    // Both sheets are in place when success is announced; the page follows.
    EXPECT_EQ(files_at_success, (std::vector<std::string>{"out.bmp", "solution.bmp"}));
    EXPECT_EQ(outputs(), all_three);
    EXPECT_EQ(fixture::read_file("out.html"), page);
    const auto [solution, puzzle] = sheets_of(picture);
    EXPECT_EQ(fixture::read_file("solution.bmp"), solution);
    EXPECT_EQ(fixture::read_file("out.bmp"), puzzle);
    EXPECT_EQ(puzzle.size(), 62u + 8u * 32u);   // the 49 x 32 sheet
}

TEST_F(RunTest, ARefusedOrMissingPictureKeepsTheEarlierSheets)
{
    struct Case {
        const char* name;
        std::optional<Bytes> file;   // nothing: the file is gone by the time it is read
        std::string_view message;
    };
    const Case cases[] = {
        {"8 bits", fixture::header_only(3, 2, 8), texts::depth_8},
        {"not a BMP", Bytes{'h', 'e', 'l', 'l', 'o'}, texts::not_a_bmp},
        {"disappeared", std::nullopt, texts::cannot_open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        earlier_files();
        scripted::queue_file(c.file ? picture_file(*c.file) : (folder_.path() / "gone.bmp").string());
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(shown_boxes(), Boxes{ok(c.message)});   // and no success
        expect_earlier_sheets();
        EXPECT_EQ(fixture::read_file("out.html"), page);
    }
}

TEST_F(RunTest, TheInversionAnswerDecidesTheSheets)
{
    const fixture::Picture mostly_white = {"X....", ".X...", "....."};
    const fixture::Picture inverted = {".XXXX", "X.XXX", "XXXXX"};
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        SetUp();
        scripted::queue_file(picture_file(fixture::mono_bmp(mostly_white)));
        scripted::queue_answer(yes);
        EXPECT_EQ(run(), 0);
        Boxes boxes = {{Style::yes_no, std::string(texts::invert_question)}, ok(texts::success)};
        // The two diagonal cells left as they are can trade places with the
        // other diagonal, so a verdict comes; its one given would be half
        // of the two filled cells, so it offers none. Once swapped, line
        // logic solves the puzzle.
        if (!yes)
            boxes.emplace_back(Style::ok, texts::several_solutions(1, 1) + " " + texts::givens_too_many(1));
        EXPECT_EQ(shown_boxes(), boxes);
        const auto [solution, puzzle] = sheets_of(yes ? inverted : mostly_white);
        EXPECT_EQ(fixture::read_file("solution.bmp"), solution);
        EXPECT_EQ(fixture::read_file("out.bmp"), puzzle);
    }
}

TEST_F(RunTest, AFileThatCannotBeWrittenIsNamedAndNothingIsLost)
{
    struct Case {
        const char* blocked;   // made a folder, so that it cannot be replaced
        Boxes boxes;
        bool solution_replaced, puzzle_replaced;
    };
    const Case cases[] = {
        {"solution.bmp", {ok("Impossible d'\xE9" "crire le fichier solution.bmp.")}, false, false},
        {"out.bmp", {ok("Impossible d'\xE9" "crire le fichier out.bmp.")}, false, false},
        {"out.html", {ok(texts::success), ok("Impossible d'\xE9" "crire le fichier out.html.")}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        SetUp();
        earlier_files();
        std::filesystem::remove(c.blocked);
        std::filesystem::create_directory(c.blocked);
        scripted::queue_file(picture_file(fixture::mono_bmp({"XX", "X."})));
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(shown_boxes(), c.boxes);
        for (auto [name, replaced] : {std::pair{"solution.bmp", c.solution_replaced}, {"out.bmp", c.puzzle_replaced}}) {
            if (name == std::string_view(c.blocked))
                continue;
            const Bytes bytes = fixture::read_file(name);
            EXPECT_EQ(bytes.size() > 62, replaced) << name;
        }
        if (std::string_view(c.blocked) != "out.html") {
            EXPECT_EQ(fixture::read_file("out.html"), page);
        }
        EXPECT_TRUE(std::filesystem::is_directory(c.blocked));
        for (const std::string& name : outputs())
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        std::filesystem::remove_all(c.blocked);
    }
}

TEST_F(RunTest, ASecondRunReplacesAllThreeFiles)
{
    scripted::queue_file(picture_file(fixture::mono_bmp({"X"})));
    run();
    const Bytes first = fixture::read_file("out.bmp");
    scripted::queue_file(picture_file(fixture::mono_bmp({"XX.XX"})));
    run();
    EXPECT_NE(fixture::read_file("out.bmp"), first);
    EXPECT_EQ(fixture::read_file("out.bmp"), sheets_of({"XX.XX"}).second);
    EXPECT_EQ(outputs(), all_three);
}

TEST_F(RunTest, RunningOutOfMemoryIsSaidAndTouchesNoFile)
{
    earlier_files();
    scripted::queue_file(picture_file(fixture::mono_bmp({"X....", "....."})));
    // Memory runs out while the question is open, after the picture was read.
    scripted::set_box_hook([](const scripted::Call& call) {
        if (call.style == Style::yes_no)
            throw std::bad_alloc();
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(shown_boxes(), (Boxes{{Style::yes_no, std::string(texts::invert_question)}, ok(texts::out_of_memory)}));
    expect_earlier_sheets();
    EXPECT_EQ(fixture::read_file("out.html"), (Bytes{'o', 'l', 'd', 3}));
}
