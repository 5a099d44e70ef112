// The puzzle as clauses.
//
// A variable per cell (true: filled), and per line and run j a ladder of
// variables "run j starts at or before p" for each start p the run may
// take; below its least start the ladder is false, from its greatest on
// true, so those need no variable. Per line:
//   - the ladder climbs: starts at or before p implies at or before p + 1;
//   - the runs keep their order with a gap: run j + 1 at or before q
//     implies run j at or before q - length(j) - 1;
//   - a run covers its cells: run j at or before i and not at or before
//     i - length(j) implies cell i filled;
//   - a filled cell is covered: with runs 0..j at or before i and run
//     j + 1 not, run j is not at or before i - length(j) (and some run is
//     at or before i).
// Each run's start is then the first rung of its ladder that is true, and
// the filled cells of the line are exactly its runs, in order. One more
// clause says some cell open at the root differs from the guide, so a
// model is a second solution and no model proves the guide the only one.
//
// The solver tries the guide's values first, like the other searches.
// Cells proved at the root become unit clauses at the start of each turn.
#include "solve/clause_search.h"

#include <algorithm>
#include <cassert>

namespace solve {

namespace {

// What one step of the clause solver costs, in the check's steps (which
// cost about a nanosecond each).
constexpr std::int64_t clause_step_weight = 6;

// A ladder variable, or a constant where the ladder has none.
constexpr std::int64_t always = -2;
constexpr std::int64_t never = -1;

struct Ladder {
    std::uint32_t first_variable = 0;   // of run 0, rung lo(0)
    std::int32_t slack = 0;
    const ClueList* clue = nullptr;
    std::vector<std::int32_t> lo;        // least start of each run
};

// "Run j starts at or before p", as a literal or a constant.
std::int64_t at_or_before(const Ladder& ladder, std::int32_t j, std::int32_t p)
{
    if (j >= static_cast<std::int32_t>(ladder.lo.size()))
        return never;
    const std::int32_t lo = ladder.lo[std::size_t(j)];
    if (p < lo)
        return never;
    if (p >= lo + ladder.slack)
        return always;
    return std::int64_t(literal_of(ladder.first_variable + std::uint32_t(j) * std::uint32_t(ladder.slack) +
                                       std::uint32_t(p - lo),
                                   true));
}

std::int64_t negated(std::int64_t literal)
{
    if (literal == always)
        return never;
    if (literal == never)
        return always;
    return std::int64_t(negation(Literal(literal)));
}

struct Builder {
    ClauseSolver& solver;
    std::vector<Literal> clause;
    std::int64_t literals = 0;

    // Adds the clause of these literals, leaving out constant false ones and
    // dropping it when one is constant true.
    void add(std::initializer_list<std::int64_t> parts)
    {
        clause.clear();
        for (const std::int64_t part : parts) {
            if (part == always)
                return;
            if (part != never)
                clause.push_back(Literal(part));
        }
        literals += static_cast<std::int64_t>(clause.size());
        add_clause(solver, clause.data(), clause.size());
    }
};

// The slack of a line: the cells left over when its runs are packed.
std::int32_t slack_of(const ClueList& clue, std::int32_t length)
{
    std::int32_t room = -1;
    for (const std::int32_t run : clue)
        room += run + 1;
    return clue.empty() ? length : length - room;
}

void encode_line(const Board& board, std::int32_t line, Ladder& ladder, Builder& builder)
{
    std::size_t first = 0;
    std::size_t stride = 0;
    std::int32_t length = 0;
    line_shape(board, line, first, stride, length);
    const ClueList& clue = *ladder.clue;
    const std::int32_t k = static_cast<std::int32_t>(clue.size());
    auto cell = [&](std::int32_t i) {
        return std::int64_t(literal_of(static_cast<std::uint32_t>(first + std::size_t(i) * stride), true));
    };
    if (k == 0) {
        for (std::int32_t i = 0; i < length; ++i)
            builder.add({negated(cell(i))});
        return;
    }
    const std::int32_t slack = ladder.slack;
    for (std::int32_t j = 0; j < k; ++j) {
        const std::int32_t lo = ladder.lo[std::size_t(j)];
        const std::int32_t run = clue[std::size_t(j)];
        for (std::int32_t p = lo; p + 1 < lo + slack; ++p)
            builder.add({negated(at_or_before(ladder, j, p)), at_or_before(ladder, j, p + 1)});
        if (j + 1 < k)
            for (std::int32_t q = ladder.lo[std::size_t(j) + 1]; q < ladder.lo[std::size_t(j) + 1] + slack; ++q)
                builder.add({negated(at_or_before(ladder, j + 1, q)), at_or_before(ladder, j, q - run - 1)});
        for (std::int32_t i = lo; i < lo + slack + run; ++i)
            builder.add({negated(at_or_before(ladder, j, i)), at_or_before(ladder, j, i - run), cell(i)});
        const std::int32_t next_lo = j + 1 < k ? ladder.lo[std::size_t(j) + 1] : length;
        for (std::int32_t i = lo + run; i < std::min(next_lo + slack, length); ++i)
            builder.add({negated(cell(i)), negated(at_or_before(ladder, j, i)), at_or_before(ladder, j + 1, i),
                         negated(at_or_before(ladder, j, i - run))});
    }
    for (std::int32_t i = 0; i < length; ++i)
        builder.add({negated(cell(i)), at_or_before(ladder, 0, i)});
    // The guide's run starts, tried first.
    std::int32_t j = 0;
    for (std::int32_t i = 0; i < length; ++i) {
        const bool starts = board.guide[first + std::size_t(i) * stride] == filled &&
                            (i == 0 || board.guide[first + std::size_t(i - 1) * stride] != filled);
        if (!starts)
            continue;
        assert(j < k);
        const std::int32_t lo = ladder.lo[std::size_t(j)];
        for (std::int32_t p = lo; p < lo + slack; ++p)
            set_phase(builder.solver, ladder.first_variable + std::uint32_t(j) * std::uint32_t(slack) + std::uint32_t(p - lo),
                      p >= i);
        ++j;
    }
}

// The ladders of every line, numbered after the cells; returns the
// variables they take with the cells.
std::uint32_t lay_ladders(const Board& board, std::vector<Ladder>& ladders)
{
    ladders.assign(std::size_t(line_count(board)), Ladder{});
    std::uint32_t next = static_cast<std::uint32_t>(board.cells.size());
    for (std::int32_t line = 0; line < line_count(board); ++line) {
        std::size_t first = 0;
        std::size_t stride = 0;
        std::int32_t length = 0;
        line_shape(board, line, first, stride, length);
        Ladder& ladder = ladders[std::size_t(line)];
        ladder.clue = &clue_of(board, line);
        ladder.slack = slack_of(*ladder.clue, length);
        ladder.first_variable = next;
        std::int32_t lo = 0;
        for (const std::int32_t run : *ladder.clue) {
            ladder.lo.push_back(lo);
            lo += run + 1;
        }
        next += static_cast<std::uint32_t>(ladder.clue->size()) * static_cast<std::uint32_t>(std::max(ladder.slack, 0));
    }
    return next;
}

// Writes the clauses; returns the steps that took (none when they would be
// too large: the estimate reads each clue once, as preparing the board did).
std::int64_t start_clause_search(const Board& root, ClauseSearch& search)
{
    search.started = true;
    if (clause_literals(root) > search.largest_literals) {
        search.too_large = true;
        return 0;
    }
    std::vector<Ladder> ladders;
    const std::uint32_t variables = lay_ladders(root, ladders);
    init_clause_solver(search.solver, variables);
    Builder builder{search.solver, {}, 0};
    for (std::size_t cell = 0; cell < root.cells.size(); ++cell)
        set_phase(search.solver, static_cast<std::uint32_t>(cell), root.guide[cell] == filled);
    for (std::int32_t line = 0; line < line_count(root); ++line)
        encode_line(root, line, ladders[std::size_t(line)], builder);
    // Some cell open at the root differs from the guide.
    std::vector<Literal> differ;
    for (std::size_t cell = 0; cell < root.cells.size(); ++cell)
        if (root.cells[cell] == unknown)
            differ.push_back(literal_of(static_cast<std::uint32_t>(cell), root.guide[cell] != filled));
    add_clause(search.solver, differ.data(), differ.size());
    search.given.assign(root.cells.size(), 0);
    return builder.literals + static_cast<std::int64_t>(variables);
}

} // namespace

std::size_t clause_literals(const Board& board)
{
    std::size_t literals = 0;
    for (std::int32_t line = 0; line < line_count(board); ++line) {
        std::size_t first = 0;
        std::size_t stride = 0;
        std::int32_t length = 0;
        line_shape(board, line, first, stride, length);
        const ClueList& clue = clue_of(board, line);
        const std::size_t slack = std::size_t(std::max(slack_of(clue, length), 0));
        literals += clue.size() * (11 * slack + 6) + 5 * std::size_t(length);
    }
    return literals;
}

Search continue_clause_search(Board& root, ClauseSearch& search, std::int64_t until, std::vector<std::uint8_t>& grid)
{
    assert(root.guide_solves);
    const std::int64_t start = root.steps;
    if (!search.started)
        root.steps += start_clause_search(root, search);
    if (search.too_large)
        return Search::out_of_steps;
    root.steps += static_cast<std::int64_t>(root.cells.size());
    for (std::size_t cell = 0; cell < root.cells.size(); ++cell) {
        if (search.given[cell] || root.cells[cell] == unknown)
            continue;
        search.given[cell] = 1;
        const Literal unit = literal_of(static_cast<std::uint32_t>(cell), root.cells[cell] == filled);
        add_clause(search.solver, &unit, 1);
    }
    // The solver counts a step per clause watch or literal it reads, which
    // costs it several times what a step of the line solver does.
    const std::int64_t stop = std::min(until, root.bound);
    std::int64_t solver_steps = 0;
    const Sat sat = solve_clauses(search.solver, solver_steps,
                                  stop > root.steps ? (stop - root.steps) / clause_step_weight : 0);
    root.steps += solver_steps * clause_step_weight;
    search.spent += root.steps - start;
    if (sat == Sat::unsatisfiable)
        return Search::exhausted;
    if (sat == Sat::out_of_steps)
        return Search::out_of_steps;
    grid.assign(root.cells.size(), 0);
    for (std::size_t cell = 0; cell < root.cells.size(); ++cell)
        grid[cell] = model_value(search.solver, static_cast<std::uint32_t>(cell)) ? 1 : 0;
    root.steps += static_cast<std::int64_t>(root.cells.size());
    assert(grid_fits_clues(root.width, root.height, *root.column_clues, *root.row_clues, grid.data()));
    assert([&] {
        for (std::size_t cell = 0; cell < grid.size(); ++cell)
            if ((grid[cell] != 0) != (root.guide[cell] == filled))
                return true;
        return false;
    }());
    return Search::found;
}

std::size_t clause_search_bytes(const ClauseSearch& search)
{
    return clause_solver_bytes(search.solver) + search.given.capacity();
}

} // namespace solve
