// The terminal dialogs, in process and through the built program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "platform/console.h"
#include "test_support.h"

namespace {

// Runs body with standard input reading input and returns what it printed.
template <typename Body>
std::string with_terminal(const std::string& input, Body body)
{
    // Both string streams outlive the stretch in which std::cin and std::cout point at their
    // buffers: the old buffers go back before the function returns and the locals are destroyed.
    std::istringstream in(input);
    std::ostringstream out;
    std::streambuf* old_in = std::cin.rdbuf(in.rdbuf());
    std::streambuf* old_out = std::cout.rdbuf(out.rdbuf());
    // Inputs such as "" run std::cin to its end, which sets eofbit and failbit, and a stream in
    // that state reads nothing. The flags therefore have to be down before body starts and again
    // once the real buffer is back, or one case would spoil the next.
    std::cin.clear();
    body();
    std::cin.rdbuf(old_in);
    std::cout.rdbuf(old_out);
    std::cin.clear();
    return out.str();
}

// Adds nothing to ProgramTest but a suite name. The plain TESTs in this file use other suite
// names, because GoogleTest does not let TEST and TEST_F share one.
class ConsoleTest : public ProgramTest {};

} // namespace

TEST(ConsoleAnswer, YesNoReadsOneWordInAnyCaseWithSpacesAround)
{
    // Blank text means no, just as the word does, while nullopt is kept for text that is neither.
    // "oui !" and "o o" begin with a valid word and are still unclear, so the whole trimmed answer
    // has to match, not its start.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"o", true},         {"OUI", true},      {"y", true},         {"Yes", true},    {" o", true},
        {"o ", true},        {"\t oUi \r", true}, {"n", false},       {"NON", false},   {"No", false},
        {" n ", false},      {"", false},         {"   ", false},     {"\t", false},    {"oui !", std::nullopt},
        {"yess", std::nullopt}, {"o o", std::nullopt}, {"nn", std::nullopt}, {"0", std::nullopt},
        {"\xC3\xB4", std::nullopt},
    };
    // An optional holding false and an empty optional compare unequal, so a clear no cannot pass
    // for an unclear answer here.
    for (auto [answer, meaning] : cases)
        EXPECT_EQ(console::read_yes_no(answer), meaning) << '"' << answer << '"';
}

TEST_F(ConsoleTest, YesNoAsksAgainAfterAnUnclearAnswer)
{
    // Neither prompt ends in a newline: the user's Enter would supply it on a real terminal, and
    // typed input does not show up in the captured output. Only the giving-up notice ends its own
    // line.
    const std::string question = "[Quenholt's Carrelune] Inverser ? [o/n] ";
    const std::string again = "R\xC3\xA9pondez o (oui) ou n (non) : ";
    const std::string given_up = "R\xC3\xA9ponse pas claire : c'est non.\n";
    // The rows below are written for three repeats, so four unclear lines are what it takes to
    // give up. A change of the constant stops the build here instead of failing rows one by one.
    static_assert(console::unclear_answers_asked_again == 3);
    struct Case {
        const char* input;
        bool yes;
        int asked_again;
        bool gave_up;
        const char* left;   // what the question did not read
    };
    // With a, b, c, OUI the first three lines each bring one repeat and the fourth is still
    // accepted. With d in its place the limit is used up, so the notice is printed and the answer
    // is no. End of input also means no, but without the notice: a, b gives two repeats and
    // nothing more.
    const Case cases[] = {
        {"o\nnext\n", true, 0, false, "next"},
        {"Yes\r\nnext\n", true, 0, false, "next"},
        {"\nnext\n", false, 0, false, "next"},
        {"", false, 0, false, ""},
        {"oui !\n o\nnext\n", true, 1, false, "next"},
        {"?\nmaybe\n\n", false, 2, false, ""},
        {"a\nb\nc\nOUI\nnext\n", true, 3, false, "next"},
        {"a\nb\nc\nd\nnext\n", false, 3, true, "next"},
        {"a\nb", false, 2, false, ""},   // end of input while asking again
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so the check below cannot pass on the
        // initial value.
        bool answer = !c.yes;
        std::string left;
        const std::string printed = with_terminal(c.input, [&] {
            answer = console::message_yes_no("Quenholt's Carrelune", "Inverser ?");
            // Reads on from where the dialog stopped. Getting "next" shows that it consumed its
            // answer lines with their newlines and nothing beyond them.
            std::getline(std::cin, left);
        });
        EXPECT_EQ(answer, c.yes) << c.input;
        std::string expected = question;
        for (int i = 0; i < c.asked_again; ++i)
            expected += again;
        if (c.gave_up)
            expected += given_up;
        EXPECT_EQ(printed, expected) << c.input;
        EXPECT_EQ(left, c.left) << c.input;
    }
}

TEST_F(ConsoleTest, OkBoxPrintsUtf8AndWaitsForALine)
{
    std::string rest;
    const std::string printed = with_terminal("\nnext\n", [&] {
        // The text goes in as Windows-1252, where é is the single byte E9, and is expected back as
        // the UTF-8 pair C3 A9.
        console::message_ok("Quenholt's Carrelune", "Fichiers cr\xE9\xE9s avec succ\xE8s ! :)");
        std::getline(std::cin, rest);
    });
    EXPECT_EQ(printed, "[Quenholt's Carrelune] Fichiers cr\xC3\xA9\xC3\xA9s avec succ\xC3\xA8s ! :)\n");
    EXPECT_EQ(rest, "next");
    // End of input simply continues.
    EXPECT_EQ(with_terminal("", [] { console::message_ok("c", "t"); }), "[c] t\n");
}

TEST_F(ConsoleTest, DialogAsksAgainUntilAnExistingFile)
{
    const std::string existing = picture_file({1, 2, 3});
    std::filesystem::create_directory(folder_.path() / "folder");
    struct Case {
        std::string input;
        std::optional<std::string> chosen;
        // A refused line costs one notice and one more prompt, so prompts is not_found + 1 in each
        // row, including those that end without a file.
        int prompts, not_found;
    };
    // Longer than the 259 characters of the Windows dialog, which is no
    // limit here.
    std::filesystem::path deep = folder_.path();
    // Five folder names of 60 letters, each with a separator, add 305 characters to the path while
    // each name stays below the usual 255-byte limit for a single component.
    for (char letter : std::string("pqrst"))
        deep /= std::string(60, letter);
    std::filesystem::create_directories(deep);
    const std::string long_path = picture_file({1}, (deep / "long.bmp").lexically_relative(folder_.path()).string());
    ASSERT_GT(long_path.size(), 300u);
    // An existing folder is refused like a missing file. The 260-letter row is a single name
    // beyond the usual 255-byte limit, so looking it up fails with an error rather than plain
    // absence, and the same notice is expected.
    const Case cases[] = {
        {existing + "\n", existing, 1, 0},
        {"\n", std::nullopt, 1, 0},
        {"", std::nullopt, 1, 0},
        {"nowhere.bmp\n" + (folder_.path() / "folder").string() + "\n" + existing + "\r\n", existing, 3, 2},
        {"nowhere.bmp\n", std::nullopt, 2, 1},
        {std::string(260, 'a') + "\n" + existing + "\n", existing, 2, 1},
        {long_path + "\n", long_path, 1, 0},
    };
    for (const Case& c : cases) {
        std::optional<std::filesystem::path> chosen;
        const std::string printed = with_terminal(
            c.input, [&] { chosen = console::open_file_dialog("Fichiers Image (*.bmp;*.png)", "*.bmp;*.png;"); });
        EXPECT_EQ(chosen, c.chosen) << c.input.substr(0, 40);
        if (chosen) {
            // Path equality goes by elements, so a//b equals a/b. Comparing the strings also pins
            // the exact spelling.
            EXPECT_EQ(chosen->string(), *c.chosen);
        }
        std::size_t prompts = 0, not_found = 0;
        // The ++at steps past the start of the match just counted; without it find would return
        // the same position forever.
        for (std::size_t at = 0; (at = printed.find("Fichiers Image (*.bmp;*.png) : ", at)) != std::string::npos; ++at)
            ++prompts;
        for (std::size_t at = 0; (at = printed.find("Fichier introuvable.\n", at)) != std::string::npos; ++at)
            ++not_found;
        EXPECT_EQ(prompts, static_cast<std::size_t>(c.prompts)) << printed;
        EXPECT_EQ(not_found, static_cast<std::size_t>(c.not_found)) << printed;
    }
}

// A path dragged into a terminal is pasted quoted or with escaped spaces,
// and with a space after it; a name that exists as typed always wins.
TEST_F(ConsoleTest, DialogTakesAPathAsTerminalsPasteIt)
{
    std::filesystem::create_directory(folder_.path() / "Mes images");
    const std::string chat = picture_file({1}, "Mes images/chat.bmp");
    const std::string dir = folder_.path().string();
    // Names that look like pasted forms of others.
    const std::string quoted_name = picture_file({2}, "'chien.bmp'");
    // Both spellings exist as separate files, here and in the two pairs below. Undoing the quotes
    // or escapes too early would therefore still find a file, but the wrong one.
    picture_file({3}, "chien.bmp");
    const std::string trailing_space = picture_file({4}, "rat.bmp ");
    picture_file({5}, "rat.bmp");
    const std::string backslash_name = picture_file({6}, "a\\ b.bmp");
    picture_file({7}, "a b.bmp");
    struct Case {
        std::string line;
        std::optional<std::string> chosen;
    };
    // Relative lines such as chien.bmp depend on the working directory being folder_. In " ' "
    // trimming leaves one quote, which is first and last character at once and must not count as a
    // pair.
    const Case cases[] = {
        {"'" + chat + "' ", chat},
        {"'" + chat + "'", chat},
        {"\"" + chat + "\"", chat},
        {"  \t" + chat + " \t", chat},
        {dir + "/Mes\\ images/chat.bmp", chat},
        {dir + "/Mes\\ images/chat.bmp ", chat},
        {"\"" + dir + "/Mes\\ images/chat.bmp\"", std::nullopt},   // quotes or escapes, not both
        {"'" + chat + "\"", std::nullopt},                            // quotes that do not pair
        {"'" + chat, std::nullopt},
        {" ' ", std::nullopt},
        {"'chien.bmp'", quoted_name},
        {"chien.bmp", folder_.path() / "chien.bmp"},
        {"rat.bmp ", trailing_space},
        {"a\\ b.bmp", backslash_name},
    };
    for (const Case& c : cases) {
        std::optional<std::filesystem::path> chosen;
        const std::string printed = with_terminal(
            c.line + "\n", [&] { chosen = console::open_file_dialog("Fichiers Image (*.bmp;*.png)", "*.bmp;*.png;"); });
        // Has to be an ASSERT, since the branch below dereferences both optionals.
        ASSERT_EQ(chosen.has_value(), c.chosen.has_value()) << c.line;
        if (chosen) {
            // Compares the files themselves, not the spelling: the dialog may return a relative
            // path where the table holds an absolute one.
            EXPECT_TRUE(std::filesystem::equivalent(*chosen, *c.chosen)) << c.line << " -> " << *chosen;
            EXPECT_EQ(printed, "Fichiers Image (*.bmp;*.png) : ");
        } else {
            // The input holds one line only, so after the refusal the second prompt meets end of
            // input and the dialog returns nothing.
            EXPECT_EQ(printed, "Fichiers Image (*.bmp;*.png) : Fichier introuvable.\nFichiers Image (*.bmp;*.png) : ");
        }
    }
}

TEST(ConsoleText, ConvertsWindows1252ToUtf8)
{
    // Byte 80 tells Windows-1252 from Latin-1: here it is the euro sign, E2 82 AC, while Latin-1
    // would make it a control character, C2 80.
    EXPECT_EQ(console::to_utf8("M\xE9moire \xE8 \x80"), "M\xC3\xA9moire \xC3\xA8 \xE2\x82\xAC");
    EXPECT_EQ(console::to_utf8("plain"), "plain");
}

// The built program in a fresh folder, answered on standard input.
TEST_F(ConsoleTest, TheProgramTurnsAPictureIntoThreeFiles)
{
    const fixture::Picture picture = {"X....", ".X...", "..XX."};   // mostly empty: the question comes
    const std::string path = picture_file(fixture::mono_bmp(picture));
    // One line each for the file dialog, the question and the success box. The temporary stream is
    // destroyed at the end of the statement, so the answers are on disk before the shell reads
    // them.
    std::ofstream(folder_.path() / "answers.txt") << path << "\no\n\n";
    // The program starts inside folder_, where its sheets are read back below, and without the
    // display variables, so its dialogs run on the redirected streams.
    const std::string command = "cd '" + folder_.path().string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY '" CARRELUNE_EXE
                                "' < answers.txt > printed.txt 2> errors.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const fixture::Bytes printed = fixture::read_file(folder_.path() / "printed.txt");
    EXPECT_EQ(std::string(printed.begin(), printed.end()),
              "Fichiers Image (*.bmp;*.png) : "
              "[Quenholt's Carrelune] Cette image contient plus de blanc que de noir, inverser les couleurs ? [o/n] "
              "[Quenholt's Carrelune] Fichiers cr\xC3\xA9\xC3\xA9s avec succ\xC3\xA8s ! :)\n");
    EXPECT_TRUE(fixture::read_file(folder_.path() / "errors.txt").empty());

    // The sheets are those of the inverted picture, and the page is the fixed one.
    const fixture::Picture sheet = fixture::decode_mono_sheet(fixture::read_file(folder_.path() / "out.bmp"));
    const fixture::Picture solution = fixture::decode_mono_sheet(fixture::read_file(folder_.path() / "solution.bmp"));
    // The loops index both sheets with the same y, so a difference in height has to end the test
    // first.
    ASSERT_EQ(sheet.size(), solution.size());
    // Inverted: 11 filled cells of 15, each an 8 x 8 square more on the solution.
    std::size_t extra = 0;
    for (std::size_t y = 0; y < sheet.size(); ++y)
        for (std::size_t x = 0; x < sheet[y].size(); ++x)
            extra += sheet[y][x] != solution[y][x];
    EXPECT_EQ(extra, 11u * 64u);
    EXPECT_EQ(fixture::read_file(folder_.path() / "out.html").size(), 104u);
}

// The question through the built program: the answer as typed or pasted,
// and what the sheets then hold. Both ways round the picture is one that
// line logic solves, so no verdict box follows the success message.
TEST_F(ConsoleTest, TheProgramReadsTheAnswerToTheQuestionAsTyped)
{
    const fixture::Picture picture = {"XXX..", ".....", "....."};
    const std::string path = picture_file(fixture::mono_bmp(picture));
    const std::string question =
        "[Quenholt's Carrelune] Cette image contient plus de blanc que de noir, inverser les couleurs ? [o/n] ";
    const std::string again = "R\xC3\xA9pondez o (oui) ou n (non) : ";
    const std::string success = "[Quenholt's Carrelune] Fichiers cr\xC3\xA9\xC3\xA9s avec succ\xC3\xA8s ! :)\n";
    struct Case {
        const char* answers;   // the lines after the picture's path
        bool inverted;
        int asked_again;
        bool gave_up;
    };
    // The last blank line answers the success box; rows without one rely on end of input there.
    // After 1, 2, 3, 4 the question has given up, so the o that follows goes to the box and the
    // picture stays as drawn.
    const Case cases[] = {
        {" o\n\n", true, 0, false},
        {"o \n\n", true, 0, false},
        {"OUI\n\n", true, 0, false},
        {" Yes\t\n\n", true, 0, false},
        {"N\n\n", false, 0, false},
        {" non \n\n", false, 0, false},
        {"  \n\n", false, 0, false},
        {"ok\no\n\n", true, 1, false},
        {"oui!\nsi\nnope\nY\n\n", true, 3, false},
        {"1\n2\n3\n4\no\n", false, 3, true},
        {"peut-\xC3\xAAtre\n", false, 1, false},   // then end of input
        {"", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        const std::filesystem::path run = folder_.path() / "run";
        // A fresh folder for each row keeps sheets from the previous run from being read as this
        // one's. The redirected files sit one level up, outside it.
        std::filesystem::remove_all(run);
        std::filesystem::create_directory(run);
        std::ofstream(folder_.path() / "answers.txt") << path << '\n' << c.answers;
        const std::string command = "cd '" + run.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" CARRELUNE_EXE
                                    "' < ../answers.txt > ../printed.txt 2> ../errors.txt";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::string expected = "Fichiers Image (*.bmp;*.png) : " + question;
        for (int i = 0; i < c.asked_again; ++i)
            expected += again;
        if (c.gave_up)
            expected += "R\xC3\xA9ponse pas claire : c'est non.\n";
        expected += success;
        const fixture::Bytes printed = fixture::read_file(folder_.path() / "printed.txt");
        EXPECT_EQ(std::string(printed.begin(), printed.end()), expected);
        EXPECT_TRUE(fixture::read_file(folder_.path() / "errors.txt").empty());
        // The solution sheet has one 8 x 8 square more per filled cell: 3 as
        // drawn, 12 inverted.
        const fixture::Picture sheet = fixture::decode_mono_sheet(fixture::read_file(run / "out.bmp"));
        const fixture::Picture solution = fixture::decode_mono_sheet(fixture::read_file(run / "solution.bmp"));
        ASSERT_EQ(sheet.size(), solution.size());
        std::size_t extra = 0;
        for (std::size_t y = 0; y < sheet.size(); ++y)
            for (std::size_t x = 0; x < sheet[y].size(); ++x)
                extra += sheet[y][x] != solution[y][x];
        // Each differing pixel counts once: 12 x 64 = 768 when inverted, 3 x 64 = 192 as drawn.
        EXPECT_EQ(extra, (c.inverted ? 12u : 3u) * 64u);
    }
}

TEST_F(ConsoleTest, TheProgramSaysGoodbyeOnAnEmptyAnswer)
{
    const std::string command = "cd '" + folder_.path().string() +
                                "' && printf '\\n' | env -u DISPLAY -u WAYLAND_DISPLAY '" CARRELUNE_EXE
                                "' > printed.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const fixture::Bytes printed = fixture::read_file(folder_.path() / "printed.txt");
    EXPECT_EQ(std::string(printed.begin(), printed.end()), "Fichiers Image (*.bmp;*.png) : [Quenholt's Carrelune] Bye ! :)\n");
    // The one entry is printed.txt, which the shell creates for the redirection, so the program
    // itself left no file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);
}
