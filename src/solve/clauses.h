// A small clause solver (conflict-driven clause learning): the search that
// keeps what each dead end taught it, as clauses. It decides whether a set
// of clauses over boolean variables has a model, counting its work in
// steps, and can stop when they run out and go on later where it stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace solve {

// A literal is 2 x variable, plus 1 when negated.
using Literal = std::uint32_t;

inline Literal literal_of(std::uint32_t variable, bool value)
{
    return 2 * variable + (value ? 0u : 1u);
}

inline Literal negation(Literal literal)
{
    return literal ^ 1u;
}

enum class Sat { satisfiable, unsatisfiable, out_of_steps };

struct Watch {
    std::uint32_t clause;   // its offset in the arena, with binary_watch set for a clause of two literals
    Literal blocker;        // another literal of it (the other one of two): while true, the clause need not be read
};

inline constexpr std::uint32_t binary_watch = 0x80000000u;

struct ClauseSolver {
    std::uint32_t variables = 0;
    // Clauses one after another: size, then learnt flag and glue (the
    // decision levels of a learnt clause when it was learnt), then the
    // literals, the two watched ones first.
    std::vector<std::uint32_t> arena;
    std::size_t original_words = 0;        // the arena's clauses given, before any learnt one
    std::vector<std::uint32_t> learnt;     // offsets of the learnt clauses
    std::vector<std::vector<Watch>> watches;   // per literal: clauses watching it
    std::vector<std::int8_t> value;        // per literal: 1 true, -1 false, 0 open
    std::vector<std::uint32_t> level;      // per variable
    std::vector<std::uint32_t> reason;     // per variable: the clause that implied it, or none
    std::vector<std::uint8_t> phase;       // per variable: the value to try first
    std::vector<std::uint8_t> first_phase; // per variable: the value set_phase gave, tried first again after each restart
    std::vector<Literal> trail;
    std::vector<std::uint32_t> level_starts;   // the trail's length at each decision
    std::size_t propagated = 0;
    bool inconsistent = false;             // the empty clause follows
    // Variables by activity, a binary heap; activity grows for variables in
    // recent conflicts.
    std::vector<double> activity;
    double bump = 1.0;
    std::vector<std::uint32_t> heap;
    std::vector<std::int32_t> heap_index;  // per variable, -1 when not in the heap
    // Conflict analysis.
    std::vector<std::uint8_t> seen;
    std::vector<std::uint32_t> level_seen;   // per level: the conflict that last counted it
    std::vector<Literal> learning;
    std::vector<std::uint32_t> to_clear;
    std::vector<std::uint32_t> level_in_clause;   // per level: the conflict whose learnt clause has a literal of it
    std::vector<std::uint32_t> stack;             // variables still to look at when shortening a learnt clause
    // Restarts (Luby sequence) and forgetting learnt clauses.
    std::uint64_t conflicts = 0;
    std::uint64_t restart_at = 0;
    std::uint32_t luby_index = 0;
    std::size_t learnt_limit = 0;
};

inline constexpr std::uint32_t no_reason = 0xFFFFFFFFu;

// Starts with variables variables and no clause.
void init_clause_solver(ClauseSolver& solver, std::uint32_t variables);

// Adds a clause (duplicate literals allowed), undoing every decision first.
// Returns false when the clauses now have no model.
bool add_clause(ClauseSolver& solver, const Literal* literals, std::size_t count);

// The value tried first for variable, at the start and again after each
// restart (in between, the value it last had).
void set_phase(ClauseSolver& solver, std::uint32_t variable, bool value);

// Searches for a model until steps passes stop; it goes on from where the
// last call stopped. On satisfiable every variable has a value (read with
// model_value) until the next call changes the clauses.
Sat solve_clauses(ClauseSolver& solver, std::int64_t& steps, std::int64_t stop);

inline bool model_value(const ClauseSolver& solver, std::uint32_t variable)
{
    return solver.value[literal_of(variable, true)] > 0;
}

// Bytes the solver holds.
std::size_t clause_solver_bytes(const ClauseSolver& solver);

} // namespace solve
