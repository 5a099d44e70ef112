// The clause solver against every assignment: random clause sets around the
// hard ratio of clauses to variables, solved in one call and in many short
// turns, with clauses added between turns; and a pigeonhole set, which
// needs real learning to refute.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "solve/clauses.h"

namespace {

using Clause = std::vector<solve::Literal>;

bool satisfied(const Clause& clause, std::uint32_t assignment)
{
    for (const solve::Literal literal : clause) {
        const bool value = (assignment >> (literal >> 1)) & 1u;
        if (value == ((literal & 1u) == 0))
            return true;
    }
    return false;
}

bool brute_force_satisfiable(const std::vector<Clause>& clauses, std::uint32_t variables)
{
    for (std::uint32_t assignment = 0; assignment < (1u << variables); ++assignment) {
        bool all = true;
        for (const Clause& clause : clauses)
            all = all && satisfied(clause, assignment);
        if (all)
            return true;
    }
    return false;
}

std::vector<Clause> random_clauses(std::mt19937& random, std::uint32_t variables, std::size_t count)
{
    std::vector<Clause> clauses;
    for (std::size_t c = 0; c < count; ++c) {
        Clause clause;
        const std::size_t size = 1 + random() % 4 + (random() % 8 == 0 ? 0 : 1);   // mostly 2 to 5
        for (std::size_t i = 0; i < size; ++i)
            clause.push_back(solve::literal_of(random() % variables, random() % 2 == 0));
        clauses.push_back(clause);
    }
    return clauses;
}

// Gives clauses to a fresh solver and solves them, in turns of turn steps
// (or at once when turn is 0); adds late to it after a first solve.
solve::Sat solve_all(solve::ClauseSolver& solver, std::uint32_t variables, const std::vector<Clause>& clauses,
                     std::int64_t turn)
{
    solve::init_clause_solver(solver, variables);
    for (const Clause& clause : clauses)
        solve::add_clause(solver, clause.data(), clause.size());
    std::int64_t steps = 0;
    for (;;) {
        const std::int64_t stop = turn == 0 ? std::numeric_limits<std::int64_t>::max() : steps + turn;
        const solve::Sat sat = solve::solve_clauses(solver, steps, stop);
        if (sat != solve::Sat::out_of_steps)
            return sat;
    }
}

void expect_model(const solve::ClauseSolver& solver, const std::vector<Clause>& clauses)
{
    for (const Clause& clause : clauses) {
        bool any = false;
        for (const solve::Literal literal : clause)
            any = any || solve::model_value(solver, literal >> 1) == ((literal & 1u) == 0);
        ASSERT_TRUE(any) << "a clause the model breaks";
    }
}

} // namespace

TEST(SolveClauses, AgreesWithEveryAssignment)
{
    std::mt19937 random(41);
    int satisfiable = 0;
    int unsatisfiable = 0;
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::uint32_t variables = 4 + random() % 11;
        const std::size_t count = variables * (2 + random() % 5);
        const std::vector<Clause> clauses = random_clauses(random, variables, count);
        const bool expected = brute_force_satisfiable(clauses, variables);
        (expected ? satisfiable : unsatisfiable) += 1;
        for (const std::int64_t turn : {std::int64_t(0), std::int64_t(7)}) {
            solve::ClauseSolver solver;
            const solve::Sat sat = solve_all(solver, variables, clauses, turn);
            ASSERT_EQ(sat, expected ? solve::Sat::satisfiable : solve::Sat::unsatisfiable);
            if (expected)
                expect_model(solver, clauses);
        }
    }
    // The ratios were chosen so that both answers are common.
    EXPECT_GT(satisfiable, 50);
    EXPECT_GT(unsatisfiable, 50);
}

// Clauses added after a model was found, one at a time, each time ruling
// out the model found, until none is left: the number of models found is
// the number of assignments that satisfy the clauses.
TEST(SolveClauses, CountsModelsByRulingEachOut)
{
    std::mt19937 random(7);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::uint32_t variables = 4 + random() % 7;
        const std::vector<Clause> clauses = random_clauses(random, variables, variables * 2);
        std::uint32_t expected = 0;
        for (std::uint32_t assignment = 0; assignment < (1u << variables); ++assignment) {
            bool all = true;
            for (const Clause& clause : clauses)
                all = all && satisfied(clause, assignment);
            expected += all ? 1 : 0;
        }
        solve::ClauseSolver solver;
        solve::init_clause_solver(solver, variables);
        for (const Clause& clause : clauses)
            solve::add_clause(solver, clause.data(), clause.size());
        std::uint32_t found = 0;
        std::int64_t steps = 0;
        while (solve::solve_clauses(solver, steps, std::numeric_limits<std::int64_t>::max()) == solve::Sat::satisfiable) {
            expect_model(solver, clauses);
            ++found;
            ASSERT_LE(found, expected);
            Clause other;
            for (std::uint32_t variable = 0; variable < variables; ++variable)
                other.push_back(solve::literal_of(variable, !solve::model_value(solver, variable)));
            solve::add_clause(solver, other.data(), other.size());
        }
        EXPECT_EQ(found, expected);
    }
}

// Seven pigeons in six holes: every pigeon in some hole, no two in one.
TEST(SolveClauses, RefutesPigeonhole)
{
    constexpr std::uint32_t pigeons = 7;
    constexpr std::uint32_t holes = 6;
    std::vector<Clause> clauses;
    auto in = [](std::uint32_t pigeon, std::uint32_t hole) { return pigeon * holes + hole; };
    for (std::uint32_t pigeon = 0; pigeon < pigeons; ++pigeon) {
        Clause some;
        for (std::uint32_t hole = 0; hole < holes; ++hole)
            some.push_back(solve::literal_of(in(pigeon, hole), true));
        clauses.push_back(some);
    }
    for (std::uint32_t hole = 0; hole < holes; ++hole)
        for (std::uint32_t a = 0; a < pigeons; ++a)
            for (std::uint32_t b = a + 1; b < pigeons; ++b)
                clauses.push_back({solve::literal_of(in(a, hole), false), solve::literal_of(in(b, hole), false)});
    solve::ClauseSolver solver;
    EXPECT_EQ(solve_all(solver, pigeons * holes, clauses, 1000), solve::Sat::unsatisfiable);
    // With one pigeon fewer, they fit.
    clauses.erase(clauses.begin() + (pigeons - 1));
    std::vector<Clause> fewer;
    for (const Clause& clause : clauses) {
        bool last_pigeon = false;
        for (const solve::Literal literal : clause)
            last_pigeon = last_pigeon || (literal >> 1) / holes == pigeons - 1;
        if (!last_pigeon)
            fewer.push_back(clause);
    }
    EXPECT_EQ(solve_all(solver, pigeons * holes, fewer, 1000), solve::Sat::satisfiable);
    expect_model(solver, fewer);
}
