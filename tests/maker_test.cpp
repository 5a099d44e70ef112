// The makers' modes through the real program: the report of --check beside
// the run's own box, the same whether the pictures are checked together or
// one at a time, --invert, and what hostile command lines get.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/run.h"
#include "core/texts.h"
#include "platform/console.h"
#include "program_runner.h"
#include "solve/givens.h"
#include "test_support.h"
#include "verdict_pictures.h"

namespace {

class MakerTest : public ProgramTest {
protected:
    // Runs the program in an empty folder of its own, which it must leave
    // empty, with the pictures' folder unchanged.
    Outcome run_modes(const std::vector<std::string>& arguments)
    {
        const std::filesystem::path run_folder = folder_.path() / "run";
        std::filesystem::create_directories(run_folder);
        const std::set<std::string> pictures_before = names_in(pictures());
        const Outcome outcome = run_program(CARRELUNE_EXE, run_folder, arguments, no_terminal);
        EXPECT_TRUE(names_in(run_folder).empty());
        EXPECT_EQ(names_in(pictures()), pictures_before);
        return outcome;
    }

    std::filesystem::path pictures()
    {
        const std::filesystem::path folder = folder_.path() / "pictures";
        std::filesystem::create_directories(folder);
        return folder;
    }

    std::string picture(const std::string& name, const fixture::Picture& cells)
    {
        const std::filesystem::path path = pictures() / name;
        fixture::write_file(path, fixture::mono_bmp(cells));
        return path.string();
    }
};

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The last box of a run on picture, which answers No to every question: the
// verdict and its offer of givens; nothing when line logic solves it.
std::optional<std::string> verdict_box_of_run(const std::string& path, const fixture::Picture& picture)
{
    scripted::reset();
    scripted::queue_file(path);
    std::size_t filled = 0;
    for (const std::string& row : picture)
        filled += std::size_t(std::count(row.begin(), row.end(), 'X'));
    if (2 * filled < picture.size() * picture[0].size())
        scripted::queue_answer(false);
    scripted::queue_answer(false);
    EXPECT_EQ(run(), 0);
    const auto boxes = shown_boxes();
    if (boxes.empty() || boxes.back().first != scripted::Style::yes_no)
        return std::nullopt;
    return boxes.back().second;
}

} // namespace

// Each picture of the verdict table, and one that line logic solves: the
// report names the verdict and the cell of the run's box in its words, and
// as many givens as the box offers, the givens themselves being those the
// run blacks in. Checked together, three times over so that the threads
// take them in every order, or one at a time: the same lines.
TEST_F(MakerTest, TheReportAgreesWithTheRunTogetherOrOneAtATime)
{
    struct Picture {
        std::string path;
        fixture::Picture cells;
    };
    std::vector<Picture> all = {{picture("logic.bmp", {"XX", "X."}), {"XX", "X."}}};
    for (const verdict_pictures::Case& c : verdict_pictures::cases)
        all.push_back({picture(std::to_string(all.size()) + ".bmp", c.picture), c.picture});

    std::vector<std::string> expected_lines, expected_paragraphs;
    for (const Picture& p : all) {
        SCOPED_TRACE(p.path);
        const std::optional<std::string> box = verdict_box_of_run(p.path, p.cells);
        const Nonogram record = record_of(p.cells);
        const std::string size = std::to_string(record.width) + " x " + std::to_string(record.height);
        std::string line = "{\"file\": \"" + p.path + "\", \"width\": " + std::to_string(record.width) +
                           ", \"height\": " + std::to_string(record.height);
        if (!box) {
            // Graded by hand: row 1 fills its two cells; row 2 fixes
            // nothing; column 1 fills row 2's first cell, so row 2 goes back
            // on the queue; column 2 empties its second; row 2 again: five
            // solves over four lines, 1.25, shown rounded half up.
            ASSERT_TRUE(p.path.ends_with("logic.bmp"));
            expected_lines.push_back(line + ", \"verdict\": \"logic\", \"givens\": [], \"irreducible\": true, "
                                            "\"difficulty\": {\"level\": \"facile\", \"score\": 1.3}}");
            expected_paragraphs.push_back(p.path + " : " + size +
                                          "\n  La logique seule suffit : puzzle facile (1,3).\n");
            continue;
        }
        const std::vector<std::int32_t> givens = solve::find_givens(record).cells;
        // The box: the verdict, then one space and the offer of givens.
        const std::string offer = texts::givens_offer(givens.size());
        ASSERT_TRUE(box->ends_with(" " + offer)) << *box;
        const std::string verdict = box->substr(0, box->size() - offer.size() - 1);
        const char* word = verdict.find("plusieurs solutions") != std::string::npos ? "several"
                           : verdict.find("trop difficile") != std::string::npos    ? "undecided"
                                                                                     : "guessing";
        int row = 0, column = 0;
        const std::size_t at = verdict.find("ligne ");
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(std::sscanf(verdict.c_str() + at, "ligne %d, colonne %d", &row, &column), 2);
        line += ", \"verdict\": \"" + std::string(word) + "\", \"row\": " + std::to_string(row) +
                ", \"column\": " + std::to_string(column) + ", \"givens\": [";
        for (std::size_t i = 0; i < givens.size(); ++i)
            line += (i ? ", [" : "[") + std::to_string(givens[i] / record.width + 1) + ", " +
                    std::to_string(givens[i] % record.width + 1) + "]";
        expected_lines.push_back(line + "], \"irreducible\": true}");
        const std::string count = std::to_string(givens.size());
        expected_paragraphs.push_back(p.path + " : " + size + "\n  " + console::to_utf8(verdict) + "\n  Avec " +
                                      count + (givens.size() == 1 ? " case noircie" : " cases noircies") +
                                      " d'avance, la logique seule suffit.\n");
    }

    std::vector<std::string> arguments = {"--check", "--json"};
    for (int round = 0; round < 3; ++round)
        for (const Picture& p : all)
            arguments.push_back(p.path);
    const Outcome together = run_modes(arguments);
    EXPECT_EQ(together.status, 1);
    EXPECT_EQ(together.err, "");
    std::vector<std::string> thrice;
    for (int round = 0; round < 3; ++round)
        thrice.insert(thrice.end(), expected_lines.begin(), expected_lines.end());
    EXPECT_EQ(lines_of(together.out), thrice);

    for (std::size_t i = 0; i < all.size(); ++i) {
        const Outcome alone = run_modes({"--check", "--json", all[i].path});
        EXPECT_EQ(alone.status, i == 0 ? 0 : 1);
        EXPECT_EQ(alone.out, expected_lines[i] + "\n");
        const Outcome human = run_modes({"--check", all[i].path});
        EXPECT_EQ(human.status, alone.status);
        EXPECT_EQ(human.out, expected_paragraphs[i]);
    }

    // The human form of several pictures ends with a count of each kind.
    const Outcome human = run_modes({"--check", all[0].path, all[1].path});
    EXPECT_EQ(human.out, expected_paragraphs[0] + expected_paragraphs[1] +
                             console::to_utf8("\n2 images : 1 r\xE9solue par la logique seule, 1 \xE0 revoir.\n"));
}

// --invert checks and exports each picture as a Yes to the swap question
// would: the same as the picture drawn the other way round.
TEST_F(MakerTest, InvertSwapsFilledAndEmptyCells)
{
    const fixture::Picture drawn = {"X....", ".....", "..X..", "....."};
    fixture::Picture swapped = drawn;
    for (std::string& row : swapped)
        for (char& c : row)
            c = c == 'X' ? '.' : 'X';
    const std::string path = picture("p.bmp", drawn);
    const std::filesystem::path other = folder_.path() / "other";
    std::filesystem::create_directories(other);
    fixture::write_file(other / "p.bmp", fixture::mono_bmp(swapped));
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{"--check", "--json"}, {"--export", "non"}, {"--export", "pattern"}}) {
        SCOPED_TRACE(mode[0] + " " + mode[1]);
        std::vector<std::string> inverted = mode, plain = mode;
        inverted.push_back("--invert");
        inverted.push_back("../pictures/p.bmp");
        plain.push_back("../other/p.bmp");
        const Outcome a = run_modes(inverted), b = run_modes(plain);
        EXPECT_EQ(a.status, b.status);
        EXPECT_FALSE(a.out.empty());
        std::string expected = b.out;
        for (std::size_t at; (at = expected.find("../other/")) != std::string::npos;)
            expected.replace(at, 9, "../pictures/");
        EXPECT_EQ(a.out, expected);
    }
}

// Wrong command lines and pictures that cannot be read: a clear message,
// the status, and the other pictures reported all the same; nothing is
// written in the current folder (run_modes checks that).
TEST_F(MakerTest, HostileInput)
{
    const std::string usage = console::to_utf8(texts::usage);
    const std::string good = picture("good.bmp", {"XX", "X."});
    const std::string accents = picture("\xC3\xA9t\xC3\xA9 \xC3\xA0 la mer.bmp", {"XX", "X."});
    const std::string quotes = picture("a\"b\\c.bmp", {"XX", "X."});
    const std::string not_utf8 = picture("\xFF.bmp", {"XX", "X."});
    const std::string one_cell = picture("one.bmp", {"X"});
    const std::string broken = (pictures() / "broken.bmp").string();
    fixture::write_file(broken, {'B', 'M', 0, 0});
    const std::string folder = (pictures() / "folder.bmp").string();
    std::filesystem::create_directories(folder);
    const std::string missing = (pictures() / "missing.bmp").string();
    const std::string logic_fields = ", \"width\": 2, \"height\": 2, \"verdict\": \"logic\", \"givens\": [], "
                                     "\"irreducible\": true, \"difficulty\": {\"level\": \"facile\", \"score\": 1.3}}\n";
    const std::string not_bmp = console::to_utf8(texts::not_a_bmp);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {"a wrong format name", {"--export", "svg", good}, 2, "", "Format inconnu (non, xml ou pattern) : svg\n" + usage},
        {"no format", {good, "--export"}, 2, "", "--export : il manque le format (non, xml ou pattern).\n" + usage},
        {"a wrong option", {"--check", "--bogus", good}, 2, "", "Option inconnue : --bogus\n" + usage},
        {"no picture to check", {"--check", "--json"}, 2, "", "Il manque l'image.\n" + usage},
        {"no picture to export", {"--export", "xml"}, 2, "", "Il manque l'image.\n" + usage},
        {"two pictures to export", {"--export", "xml", good, good}, 2, "",
         console::to_utf8("--export : une seule image \xE0 la fois.\n") + usage},
        {"a missing picture", {"--check", missing}, 2, missing + "\n  Impossible d'ouvrir ce fichier.\n", ""},
        {"a missing picture to export", {"--export", "non", missing}, 2, "",
         missing + " : Impossible d'ouvrir ce fichier.\n"},
        {"an unreadable picture among good ones", {"--check", "--json", good, broken, good}, 2,
         "{\"file\": \"" + good + "\"" + logic_fields + "{\"file\": \"" + broken + "\", \"error\": \"" + not_bmp +
             "\"}\n{\"file\": \"" + good + "\"" + logic_fields,
         ""},
        {"a folder", {"--check", "--json", folder}, 2,
         "{\"file\": \"" + folder + "\", \"error\": \"C'est un dossier, pas une image.\"}\n", ""},
        {"a folder to export", {"--export", "pattern", folder}, 2, "", folder + " : C'est un dossier, pas une image.\n"},
        {"spaces and letters beyond ASCII", {"--check", "--json", accents}, 0,
         "{\"file\": \"" + accents + "\"" + logic_fields, ""},
        {"quotes and backslashes", {"--check", "--json", quotes}, 0,
         "{\"file\": \"" + (pictures() / "a\\\"b\\\\c.bmp").string() + "\"" + logic_fields, ""},
        {"a name that is not UTF-8", {"--check", "--json", not_utf8}, 0,
         "{\"file\": \"" + (pictures() / "\xEF\xBF\xBD.bmp").string() + "\"" + logic_fields, ""},
        {"a title beyond ASCII", {"--export", "xml", accents}, 0, "", ""},
        {"one cell for Pattern", {"--export", "pattern", one_cell}, 2, "",
         one_cell + " : Pattern ne prend pas de grille de 1 x 1.\n"},
        {"one cell in .non", {"--export", "non", one_cell}, 0,
         "title \"one\"\nwidth 1\nheight 1\n\nrows\n1\n\ncolumns\n1\n\ngoal \"1\"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run_modes(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, c.err);
        if (std::string(c.name) == "a title beyond ASCII")
            EXPECT_NE(outcome.out.find("<title>\xC3\xA9t\xC3\xA9 \xC3\xA0 la mer</title>"), std::string::npos)
                << outcome.out;
        else
            EXPECT_EQ(outcome.out, c.out);
    }
}
