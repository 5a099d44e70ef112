// The line deduction against every arrangement of short lines.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "solve/line_solver.h"

namespace {

using Clue = std::vector<std::int32_t>;

Clue runs_of(unsigned mask, int length)
{
    Clue clue;
    int run = 0;
    for (int i = 0; i <= length; ++i) {
        if (i < length && (mask >> i & 1u)) {
            ++run;
        } else if (run != 0) {
            clue.push_back(run);
            run = 0;
        }
    }
    return clue;
}

} // namespace

// Every partly known line of up to 8 cells, with every clue that some line
// of that length has and a few that none has: the solver must fix exactly
// the cells on which all agreeing arrangements agree, and refuse (changing
// nothing) when none agrees.
TEST(SolveLine, MatchesEveryArrangementOfShortLines)
{
    solve::LineScratch scratch;
    solve::reserve_line_scratch(scratch, 8);
    std::int64_t steps = 0;
    for (int length = 0; length <= 8; ++length) {
        std::map<Clue, std::vector<unsigned>> arrangements;
        for (unsigned mask = 0; mask < (1u << length); ++mask)
            arrangements[runs_of(mask, length)].push_back(mask);
        arrangements[Clue{length + 1}];
        arrangements[Clue(static_cast<std::size_t>(length / 2 + 1), 1)];
        arrangements[Clue{0}];
        unsigned states = 1;
        for (int i = 0; i < length; ++i)
            states *= 3;
        for (const auto& [clue, lines] : arrangements) {
            for (unsigned state = 0; state < states; ++state) {
                std::vector<std::uint8_t> cells(static_cast<std::size_t>(length));
                for (unsigned s = state, i = 0; i < unsigned(length); ++i, s /= 3)
                    cells[i] = static_cast<std::uint8_t>(s % 3);   // unknown, empty, filled
                // Brute force: what every agreeing arrangement has in each cell.
                std::vector<int> seen(static_cast<std::size_t>(length), 0);   // bit 1 empty, bit 2 filled
                bool any = false;
                for (unsigned line : lines) {
                    bool agrees = true;
                    for (int i = 0; i < length && agrees; ++i) {
                        const std::uint8_t value = (line >> i & 1u) ? solve::filled : solve::empty;
                        agrees = cells[i] == solve::unknown || cells[i] == value;
                    }
                    if (!agrees)
                        continue;
                    any = true;
                    for (int i = 0; i < length; ++i)
                        seen[i] |= (line >> i & 1u) ? 2 : 1;
                }
                std::vector<std::uint8_t> expected = cells;
                if (any)
                    for (int i = 0; i < length; ++i)
                        expected[i] = seen[i] == 3 ? solve::unknown : static_cast<std::uint8_t>(seen[i]);
                std::vector<std::uint8_t> solved = cells;
                const bool ok = solve::solve_line(clue.data(), static_cast<std::int32_t>(clue.size()), solved.data(),
                                                  length, scratch, steps);
                ASSERT_EQ(ok, any) << "length " << length << " state " << state << " clue size " << clue.size();
                ASSERT_EQ(solved, expected) << "length " << length << " state " << state;
            }
        }
    }
    EXPECT_GT(steps, 0);
}

// One scratch sized for long lines serves shorter ones, and long clues with
// no slack at all are fixed entirely.
TEST(SolveLine, LongLinesWithoutSlackAreFixed)
{
    solve::LineScratch scratch;
    solve::reserve_line_scratch(scratch, 999);
    std::int64_t steps = 0;
    const Clue alternate(500, 1);
    std::vector<std::uint8_t> cells(999, solve::unknown);
    ASSERT_TRUE(solve::solve_line(alternate.data(), 500, cells.data(), 999, scratch, steps));
    for (int i = 0; i < 999; ++i)
        ASSERT_EQ(cells[i], i % 2 == 0 ? solve::filled : solve::empty) << i;
    std::vector<std::uint8_t> too_short(998, solve::unknown);
    EXPECT_FALSE(solve::solve_line(alternate.data(), 500, too_short.data(), 998, scratch, steps));
    EXPECT_EQ(too_short, std::vector<std::uint8_t>(998, solve::unknown));
}
