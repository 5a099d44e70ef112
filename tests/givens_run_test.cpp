// The offer of givens in the whole run, with the scripted platform: the
// box's exact bytes, the puzzle sheet redrawn on Yes pixel for pixel, the
// files a Yes or a No leaves, and a redraw that cannot be written.
//
// Which valid set of givens the search picks is its own affair: the test
// takes the cells it offers, checks them against the definition with a
// plain line-logic fixed point of its own, and works out from those cells
// what the new sheet must be.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

#include "bmp/mono_writer.h"
#include "core/run.h"
#include "core/texts.h"
#include "solve/givens.h"
#include "test_support.h"
#include "verdict_pictures.h"

using fixture::Bytes;
using fixture::Picture;
using scripted::Style;

namespace {

using Boxes = std::vector<std::pair<Style, std::string>>;

// The offer as the issue words it, typed out rather than built by the
// program's helper.
std::string offer(std::size_t count)
{
    if (count == 1)
        return "Carrelune peut noircir d'avance 1 case de la grille pour que la logique seule suffise. Refaire "
               "out.bmp avec cette case noircie ?";
    return "Carrelune peut noircir d'avance " + std::to_string(count) +
           " cases de la grille pour que la logique seule suffise. Refaire out.bmp avec ces cases noircies ?";
}

// --- a plain line-logic fixed point ----------------------------------------

enum : std::uint8_t { open_cell, white, black };

std::vector<int> runs_of(const std::vector<std::uint8_t>& line)
{
    std::vector<int> runs;
    int run = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] == black) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    return runs;
}

// Fixes every open cell of line that takes one value in all placements of
// runs that fit the known cells. reach[i][k]: cells [0, i) can hold runs
// 0..k-1 with cell i free to start the next; rest[i][k]: cells [i, n) can
// hold runs k..m-1 from there. Returns whether a cell changed.
bool settle_line(const std::vector<int>& runs, std::vector<std::uint8_t>& line)
{
    const std::size_t n = line.size();
    const std::size_t m = runs.size();
    // Run k on [start, start + runs[k]) and a white cell after it, or the end.
    auto fits = [&](std::size_t start, std::size_t k) {
        const std::size_t end = start + static_cast<std::size_t>(runs[k]);
        if (end > n)
            return false;
        for (std::size_t i = start; i < end; ++i)
            if (line[i] == white)
                return false;
        return end == n || line[end] != black;
    };
    auto after = [&](std::size_t start, std::size_t k) {
        return std::min(start + static_cast<std::size_t>(runs[k]) + 1, n);
    };
    std::vector<char> reach_table((n + 1) * (m + 1), 0);
    std::vector<char> rest_table((n + 1) * (m + 1), 0);
    auto reach = [&](std::size_t i, std::size_t k) -> char& { return reach_table[i * (m + 1) + k]; };
    auto rest = [&](std::size_t i, std::size_t k) -> char& { return rest_table[i * (m + 1) + k]; };
    reach(0, 0) = 1;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k <= m; ++k) {
            if (!reach(i, k))
                continue;
            if (line[i] != black)
                reach(i + 1, k) = 1;
            if (k < m && fits(i, k))
                reach(after(i, k), k + 1) = 1;
        }
    rest(n, m) = 1;
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t k = 0; k <= m; ++k)
            rest(i, k) = (line[i] != black && rest(i + 1, k)) || (k < m && fits(i, k) && rest(after(i, k), k + 1));
    EXPECT_TRUE(rest(0, 0)) << "a line that no placement fits";
    std::vector<char> can_white(n, 0);
    std::vector<char> can_black(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k <= m; ++k) {
            if (!reach(i, k))
                continue;
            if (line[i] != black && rest(i + 1, k))
                can_white[i] = 1;
            if (k < m && fits(i, k) && rest(after(i, k), k + 1)) {
                const std::size_t end = i + static_cast<std::size_t>(runs[k]);
                for (std::size_t j = i; j < end; ++j)
                    can_black[j] = 1;
                if (end < n)
                    can_white[end] = 1;
            }
        }
    bool changed = false;
    for (std::size_t i = 0; i < n; ++i)
        if (line[i] == open_cell && can_white[i] != can_black[i]) {
            line[i] = can_black[i] ? black : white;
            changed = true;
        }
    return changed;
}

// Line logic from the picture's clues with the cells of givens known black,
// except the one at index skip: every line settled again until none
// changes. Returns the grid, row by row.
std::vector<std::uint8_t> line_logic(const Picture& picture, const std::vector<std::int32_t>& givens,
                                     std::size_t skip = static_cast<std::size_t>(-1))
{
    const std::size_t width = picture[0].size();
    const std::size_t height = picture.size();
    std::vector<std::vector<int>> row_runs;
    std::vector<std::vector<int>> column_runs;
    for (std::size_t y = 0; y < height; ++y) {
        std::vector<std::uint8_t> line(width);
        for (std::size_t x = 0; x < width; ++x)
            line[x] = picture[y][x] == 'X' ? black : white;
        row_runs.push_back(runs_of(line));
    }
    for (std::size_t x = 0; x < width; ++x) {
        std::vector<std::uint8_t> line(height);
        for (std::size_t y = 0; y < height; ++y)
            line[y] = picture[y][x] == 'X' ? black : white;
        column_runs.push_back(runs_of(line));
    }
    std::vector<std::uint8_t> grid(width * height, open_cell);
    for (std::size_t i = 0; i < givens.size(); ++i)
        if (i != skip)
            grid[static_cast<std::size_t>(givens[i])] = black;
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t line_number = 0; line_number < width + height; ++line_number) {
            const bool is_row = line_number < height;
            const std::size_t index = is_row ? line_number : line_number - height;
            const std::size_t length = is_row ? width : height;
            auto cell = [&](std::size_t i) -> std::uint8_t& {
                return is_row ? grid[index * width + i] : grid[i * width + index];
            };
            std::vector<std::uint8_t> line(length);
            for (std::size_t i = 0; i < length; ++i)
                line[i] = cell(i);
            if (settle_line(is_row ? row_runs[index] : column_runs[index], line)) {
                changed = true;
                for (std::size_t i = 0; i < length; ++i)
                    cell(i) = line[i];
            }
        }
    }
    return grid;
}

// The definition of givens: filled cells of the picture, in increasing
// order, with which line logic fixes every cell (to the picture); and, for
// a set said to be irreducible, none that could be spared.
void expect_valid_givens(const Picture& picture, const solve::Givens& givens, bool check_irreducible)
{
    const std::size_t width = picture[0].size();
    ASSERT_FALSE(givens.cells.empty());
    for (std::size_t i = 0; i < givens.cells.size(); ++i) {
        const std::int32_t cell = givens.cells[i];
        ASSERT_TRUE(cell >= 0 && std::size_t(cell) < width * picture.size()) << cell;
        EXPECT_EQ(picture[std::size_t(cell) / width][std::size_t(cell) % width], 'X') << "given " << cell;
        if (i > 0) {
            EXPECT_LT(givens.cells[i - 1], cell);
        }
    }
    const std::vector<std::uint8_t> grid = line_logic(picture, givens.cells);
    for (std::size_t cell = 0; cell < grid.size(); ++cell)
        ASSERT_EQ(grid[cell], picture[cell / width][cell % width] == 'X' ? black : white) << "cell " << cell;
    if (!check_irreducible || !givens.irreducible)
        return;
    for (std::size_t skip = 0; skip < givens.cells.size(); ++skip) {
        const std::vector<std::uint8_t> without = line_logic(picture, givens.cells, skip);
        EXPECT_NE(std::find(without.begin(), without.end(), open_cell), without.end())
            << "given " << givens.cells[skip] << " can be spared";
    }
}

// --- the sheet with givens -------------------------------------------------

// The puzzle sheet that must replace puzzle (a sheet file, as is solution)
// once the givens are blacked in: puzzle, with the square of each given
// cell as solution has it. The squares are found in the two sheets
// themselves: solution is puzzle plus one black square per filled cell,
// and sorted by their top edge, then their left edge, the squares follow
// the filled cells in reading order.
Bytes sheet_with_givens(const Bytes& puzzle, const Bytes& solution, const Picture& picture,
                        const std::vector<std::int32_t>& givens)
{
    const Picture before = fixture::decode_mono_sheet(puzzle);
    const Picture after = fixture::decode_mono_sheet(solution);
    EXPECT_EQ(puzzle.size(), solution.size());
    EXPECT_EQ(Bytes(puzzle.begin(), puzzle.begin() + 62), Bytes(solution.begin(), solution.begin() + 62));
    const std::size_t height = before.size();
    const std::size_t width = before[0].size();
    auto added = [&](std::size_t x, std::size_t y) { return after[y][x] == 'X' && before[y][x] != 'X'; };
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> squares;
    std::vector<std::vector<char>> seen(height, std::vector<char>(width, 0));
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            if (seen[y][x] || !added(x, y))
                continue;
            // Reading order finds each square's top left pixel first.
            std::vector<std::pair<std::size_t, std::size_t>> square;
            std::vector<std::pair<std::size_t, std::size_t>> todo = {{x, y}};
            seen[y][x] = 1;
            while (!todo.empty()) {
                const auto [px, py] = todo.back();
                todo.pop_back();
                square.emplace_back(px, py);
                const std::pair<std::size_t, std::size_t> next[] = {
                    {px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
                for (const auto& [nx, ny] : next)
                    if (nx < width && ny < height && !seen[ny][nx] && added(nx, ny)) {
                        seen[ny][nx] = 1;
                        todo.emplace_back(nx, ny);
                    }
            }
            squares.push_back(std::move(square));
        }
    std::vector<std::size_t> filled_cells;
    for (std::size_t cell = 0; cell < picture.size() * picture[0].size(); ++cell)
        if (picture[cell / picture[0].size()][cell % picture[0].size()] == 'X')
            filled_cells.push_back(cell);
    EXPECT_EQ(squares.size(), filled_cells.size());
    const std::size_t row_length = (width + 31) / 32 * 4;
    Bytes expected = puzzle;
    for (std::int32_t given : givens) {
        const auto at = std::find(filled_cells.begin(), filled_cells.end(), std::size_t(given));
        const std::size_t index = std::size_t(at - filled_cells.begin());
        if (at == filled_cells.end() || index >= squares.size()) {
            ADD_FAILURE() << "no square for given " << given;
            continue;
        }
        for (const auto& [x, y] : squares[index]) {
            const std::size_t byte = 62 + (height - 1 - y) * row_length + x / 8;
            const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
            expected[byte] = static_cast<std::uint8_t>((expected[byte] & ~bit) | (solution[byte] & bit));
        }
    }
    return expected;
}

// --- the runs ----------------------------------------------------------------

// The three files as they stand, with the time each was last written.
struct Files {
    Bytes solution, puzzle, page;
    std::filesystem::file_time_type solution_time, puzzle_time, page_time;
};

Files files_now()
{
    return {fixture::read_file("solution.bmp"),
            fixture::read_file("out.bmp"),
            fixture::read_file("out.html"),
            std::filesystem::last_write_time("solution.bmp"),
            std::filesystem::last_write_time("out.bmp"),
            std::filesystem::last_write_time("out.html")};
}

// The table of pictures whose puzzle line logic does not solve.
using verdict_pictures::Case;
using verdict_pictures::cases;
using verdict_pictures::several_at_1_1;

// The box in place of the offer, typed out as the offer is.
std::string too_many(std::size_t count)
{
    return "Il faudrait noircir d'avance " + std::to_string(count) + (count == 1 ? " case" : " cases") +
           ", plus du quart des cases noires de l'image : mieux vaut simplifier l'image.";
}

bool mostly_white(const Picture& picture)
{
    std::size_t filled = 0;
    for (const std::string& row : picture)
        filled += std::size_t(std::count(row.begin(), row.end(), 'X'));
    return 2 * filled < picture.size() * picture[0].size();
}

class GivensRunTest : public ProgramTest {
protected:
    void TearDown() override
    {
        // A test that stopped half way leaves no file size limit behind.
        lift_file_size_limit();
        ProgramTest::TearDown();
    }

    // Runs the program on picture, answering No to the inversion question
    // and answer to the offer; files_at_offer_ holds the files as the offer
    // shows. Returns the boxes shown.
    Boxes run_answering(const Picture& picture, bool answer)
    {
        scripted::queue_file(picture_file(fixture::mono_bmp(picture)));
        if (mostly_white(picture))
            scripted::queue_answer(false);
        scripted::queue_answer(answer);
        files_at_offer_.reset();
        scripted::set_box_hook([&](const scripted::Call& call) {
            if (call.style == Style::yes_no && call.text != texts::invert_question) {
                files_at_offer_ = files_now();
                if (on_offer_)
                    on_offer_();
            }
        });
        EXPECT_EQ(run(), 0);
        return shown_boxes();
    }

    // The boxes up to the offer of count givens after verdict.
    static Boxes boxes_up_to_offer(const Picture& picture, const std::string& verdict, std::size_t count)
    {
        Boxes boxes;
        if (mostly_white(picture))
            boxes.emplace_back(Style::yes_no, std::string(texts::invert_question));
        boxes.emplace_back(Style::ok, std::string(texts::success));
        boxes.emplace_back(Style::yes_no, verdict + " " + offer(count));
        return boxes;
    }

    // Today's sheets: those the stages draw without any givens.
    static void expect_todays_sheets(const Picture& picture, const Files& now)
    {
        Nonogram nonogram = record_of(picture);
        build_puzzle(nonogram);
        ASSERT_EQ(write_mono_bmp(nonogram, "today.bmp", nonogram.puzzle_canvas.get()), WriteOutcome::written);
        EXPECT_EQ(now.puzzle, fixture::read_file("today.bmp"));
        ASSERT_EQ(write_mono_bmp(nonogram, "today.bmp", nonogram.solution_canvas.get()), WriteOutcome::written);
        EXPECT_EQ(now.solution, fixture::read_file("today.bmp"));
        std::filesystem::remove("today.bmp");
    }

    // No file of the run but the three outputs, and the picture.
    void expect_only_the_outputs()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"out.bmp", "out.html", "picture.bmp", "solution.bmp"}));
    }

    // Lowers the file size limit of this process to bytes, so that a write
    // past it fails (SIGXFSZ ignored); TearDown lifts it.
    void limit_file_size(rlim_t bytes)
    {
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &earlier_limit_), 0);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = earlier_limit_;
        limit.rlim_cur = bytes;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        limited_ = true;
    }

    void lift_file_size_limit()
    {
        if (!limited_)
            return;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &earlier_limit_), 0);
        std::signal(SIGXFSZ, SIG_DFL);
        limited_ = false;
    }

    std::optional<Files> files_at_offer_;
    std::function<void()> on_offer_;
    rlimit earlier_limit_{};
    bool limited_ = false;
};

} // namespace

TEST_F(GivensRunTest, YesRedrawsThePuzzleSheetWithTheGivensAndNothingElse)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const Boxes boxes = run_answering(c.picture, true);
        const solve::Givens givens = solve::find_givens(record_of(c.picture));
        expect_valid_givens(c.picture, givens, c.picture.size() <= 8);
        // No box follows a successful redraw.
        EXPECT_EQ(boxes, boxes_up_to_offer(c.picture, c.verdict, givens.cells.size()));
        ASSERT_TRUE(files_at_offer_.has_value());
        const Files now = files_now();
        EXPECT_EQ(now.puzzle, sheet_with_givens(files_at_offer_->puzzle, files_at_offer_->solution, c.picture,
                                                givens.cells));
        EXPECT_NE(now.puzzle, files_at_offer_->puzzle);
        EXPECT_EQ(now.solution, files_at_offer_->solution);
        EXPECT_EQ(now.solution_time, files_at_offer_->solution_time);
        EXPECT_EQ(now.page, files_at_offer_->page);
        EXPECT_EQ(now.page_time, files_at_offer_->page_time);
        expect_only_the_outputs();
    }
}

TEST_F(GivensRunTest, NoLeavesTodaysFiles)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const Boxes boxes = run_answering(c.picture, false);
        EXPECT_EQ(boxes, boxes_up_to_offer(c.picture, c.verdict, solve::find_givens(record_of(c.picture)).cells.size()));
        ASSERT_TRUE(files_at_offer_.has_value());
        const Files now = files_now();
        EXPECT_EQ(now.puzzle, files_at_offer_->puzzle);
        EXPECT_EQ(now.puzzle_time, files_at_offer_->puzzle_time);
        EXPECT_EQ(now.solution, files_at_offer_->solution);
        EXPECT_EQ(now.page, files_at_offer_->page);
        expect_only_the_outputs();
        expect_todays_sheets(c.picture, now);
    }
}

// The offer's threshold: givens up to a quarter of the picture's filled
// cells are offered, more are not, and the box then is an OK box that says
// how many it would take. Each picture's count of givens and of filled
// cells is checked first, so that a search that picks other givens shows
// here as a fixture to choose again rather than as a wrong box.
TEST_F(GivensRunTest, NoOfferPastAQuarterOfTheFilledCells)
{
    struct Threshold {
        const char* name;
        Picture picture;
        std::string verdict;
        std::size_t givens, filled;
    };
    const Threshold thresholds[] = {
        {cases[2].name, cases[2].picture, cases[2].verdict, 1, 4},
        {"one given of three filled cells", {".XX.", "X...", "....", "...."}, several_at_1_1, 1, 3},
        {cases[3].name, cases[3].picture, cases[3].verdict, 2, 8},
        {"two givens of seven filled cells", {"XXX.", "...X", ".XX.", "X..."}, several_at_1_1, 2, 7},
        {"two diagonal cells that can swap", {"X.", ".X"}, several_at_1_1, 1, 2},
        {"two corners of a larger square", {"....", ".X..", "....", "...X"},
         "Attention : ce puzzle a plusieurs solutions. La case de la ligne 2, colonne 2 peut \xEAtre noire ou "
         "blanche.",
         1, 2},
        {"four cells that can trade places in any order, three givens",
         {"X.....", ".X....", "......", "......", "....X.", ".....X"}, several_at_1_1, 3, 4},
    };
    for (const Threshold& t : thresholds) {
        SCOPED_TRACE(t.name);
        SetUp();
        std::size_t filled = 0;
        for (const std::string& row : t.picture)
            filled += std::size_t(std::count(row.begin(), row.end(), 'X'));
        ASSERT_EQ(filled, t.filled);
        ASSERT_EQ(solve::find_givens(record_of(t.picture)).cells.size(), t.givens);
        const bool offered = t.givens * 4 <= t.filled;

        const Boxes boxes = run_answering(t.picture, false);
        Boxes expected;
        if (mostly_white(t.picture))
            expected.emplace_back(Style::yes_no, std::string(texts::invert_question));
        expected.emplace_back(Style::ok, std::string(texts::success));
        if (offered)
            expected.emplace_back(Style::yes_no, t.verdict + " " + offer(t.givens));
        else
            expected.emplace_back(Style::ok, t.verdict + " " + too_many(t.givens));
        EXPECT_EQ(boxes, expected);
        EXPECT_EQ(files_at_offer_.has_value(), offered);
        expect_todays_sheets(t.picture, files_now());
        expect_only_the_outputs();
    }
}

TEST_F(GivensRunTest, ARedrawThatCannotBeWrittenKeepsTheEarlierSheetWhole)
{
    // The limit comes once the offer is up, so only the new out.bmp meets
    // it, part way through: its 62-byte header fits, its rows do not.
    const Case& c = cases[0];
    on_offer_ = [&] { limit_file_size(100); };
    const Boxes boxes = run_answering(c.picture, true);
    lift_file_size_limit();
    Boxes expected = boxes_up_to_offer(c.picture, c.verdict, solve::find_givens(record_of(c.picture)).cells.size());
    expected.emplace_back(Style::ok, "Impossible d'\xE9" "crire le fichier out.bmp.");
    EXPECT_EQ(boxes, expected);
    ASSERT_TRUE(files_at_offer_.has_value());
    ASSERT_GT(files_at_offer_->puzzle.size(), 100u);
    const Files now = files_now();
    EXPECT_EQ(now.puzzle, files_at_offer_->puzzle);
    EXPECT_EQ(now.solution, files_at_offer_->solution);
    EXPECT_EQ(now.page, files_at_offer_->page);
    expect_only_the_outputs();
}

TEST(GivensOffer, OneCaseOrSeveralInDecimal)
{
    for (std::size_t count : {1u, 2u, 9u, 10u, 100u, 579275u}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(texts::givens_offer(count), offer(count));
        EXPECT_EQ(texts::givens_too_many(count), too_many(count));
    }
}
