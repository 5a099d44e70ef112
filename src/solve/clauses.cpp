// The clause solver: unit propagation with two watched literals per clause,
// the first unique implication point of each conflict learnt as a clause
// (shortened by dropping literals its other literals imply), decisions on
// the most active open variable with its last value, restarts after a
// Luby sequence of conflicts, and every so often the learnt clauses of
// most decision levels forgotten, the better half kept.
//
// Each restart also puts back the values the caller chose to try first.
// The clause search chooses a known solution's, and the solution it looks
// for is another one: keeping the last values instead lets the search
// drift away from the known solution, towards second solutions that
// differ from it in hundreds of cells and take it many times longer to
// reach on striped pictures than the ones near it.
//
// Activities are doubles that are only added to and scaled, never fused
// into a multiply-add, so a search takes the same decisions on every
// machine; sorting for forgetting breaks ties by offset for the same reason.
#include "solve/clauses.h"

#include <algorithm>
#include <cassert>

namespace solve {

namespace {

constexpr Literal no_literal = 0xFFFFFFFFu;
constexpr std::uint32_t learnt_flag = 1;
constexpr std::uint32_t restart_unit = 150;   // conflicts per step of the Luby sequence
constexpr double activity_decay = 0.95;

std::uint32_t variable_of(Literal literal)
{
    return literal >> 1;
}

std::uint32_t current_level(const ClauseSolver& solver)
{
    return static_cast<std::uint32_t>(solver.level_starts.size());
}

std::uint32_t* literals_of(ClauseSolver& solver, std::uint32_t clause)
{
    return solver.arena.data() + clause + 2;
}

std::uint32_t size_of(const ClauseSolver& solver, std::uint32_t clause)
{
    return solver.arena[clause];
}

std::uint32_t glue_of(const ClauseSolver& solver, std::uint32_t clause)
{
    return solver.arena[clause + 1] >> 1;
}

// 1, 1, 2, 1, 1, 2, 4, 1, 1, 2, 1, 1, 2, 4, 8, ... for index 0, 1, 2, ...
std::uint64_t luby(std::uint32_t index)
{
    std::uint64_t size = 1;
    std::uint32_t sequence = 0;
    while (size < std::uint64_t(index) + 1) {
        ++sequence;
        size = 2 * size + 1;
    }
    std::uint64_t at = index;
    while (size - 1 != at) {
        size = (size - 1) >> 1;
        --sequence;
        at %= size;
    }
    return std::uint64_t(1) << sequence;
}

bool more_active(const ClauseSolver& solver, std::uint32_t a, std::uint32_t b)
{
    return solver.activity[a] > solver.activity[b] || (solver.activity[a] == solver.activity[b] && a < b);
}

void heap_up(ClauseSolver& solver, std::size_t at)
{
    const std::uint32_t variable = solver.heap[at];
    while (at > 0) {
        const std::size_t parent = (at - 1) / 2;
        if (!more_active(solver, variable, solver.heap[parent]))
            break;
        solver.heap[at] = solver.heap[parent];
        solver.heap_index[solver.heap[at]] = static_cast<std::int32_t>(at);
        at = parent;
    }
    solver.heap[at] = variable;
    solver.heap_index[variable] = static_cast<std::int32_t>(at);
}

void heap_down(ClauseSolver& solver, std::size_t at)
{
    const std::uint32_t variable = solver.heap[at];
    const std::size_t count = solver.heap.size();
    for (;;) {
        std::size_t child = 2 * at + 1;
        if (child >= count)
            break;
        if (child + 1 < count && more_active(solver, solver.heap[child + 1], solver.heap[child]))
            ++child;
        if (!more_active(solver, solver.heap[child], variable))
            break;
        solver.heap[at] = solver.heap[child];
        solver.heap_index[solver.heap[at]] = static_cast<std::int32_t>(at);
        at = child;
    }
    solver.heap[at] = variable;
    solver.heap_index[variable] = static_cast<std::int32_t>(at);
}

void heap_insert(ClauseSolver& solver, std::uint32_t variable)
{
    if (solver.heap_index[variable] >= 0)
        return;
    solver.heap.push_back(variable);
    heap_up(solver, solver.heap.size() - 1);
}

std::uint32_t heap_pop(ClauseSolver& solver)
{
    const std::uint32_t top = solver.heap[0];
    const std::uint32_t last = solver.heap.back();
    solver.heap.pop_back();
    solver.heap_index[top] = -1;
    if (!solver.heap.empty()) {
        solver.heap[0] = last;
        heap_down(solver, 0);
    }
    return top;
}

void bump_variable(ClauseSolver& solver, std::uint32_t variable)
{
    solver.activity[variable] += solver.bump;
    if (solver.activity[variable] > 1e100) {
        for (double& activity : solver.activity)
            activity *= 1e-100;
        solver.bump *= 1e-100;
    }
    if (solver.heap_index[variable] >= 0)
        heap_up(solver, std::size_t(solver.heap_index[variable]));
}

void assign(ClauseSolver& solver, Literal literal, std::uint32_t reason)
{
    const std::uint32_t variable = variable_of(literal);
    assert(solver.value[literal] == 0);
    solver.value[literal] = 1;
    solver.value[negation(literal)] = -1;
    solver.level[variable] = current_level(solver);
    solver.reason[variable] = reason;
    solver.trail.push_back(literal);
}

// Takes back every level above target; returns how many variables it
// opened again.
std::size_t backtrack(ClauseSolver& solver, std::uint32_t target)
{
    if (current_level(solver) <= target)
        return 0;
    const std::size_t keep = solver.level_starts[target];
    const std::size_t opened = solver.trail.size() - keep;
    for (std::size_t i = solver.trail.size(); i-- > keep;) {
        const Literal literal = solver.trail[i];
        const std::uint32_t variable = variable_of(literal);
        solver.value[literal] = 0;
        solver.value[negation(literal)] = 0;
        solver.phase[variable] = (literal & 1u) == 0;
        solver.reason[variable] = no_reason;
        heap_insert(solver, variable);
    }
    solver.trail.resize(keep);
    solver.level_starts.resize(target);
    solver.propagated = keep;
    return opened;
}

void attach(ClauseSolver& solver, std::uint32_t clause)
{
    const std::uint32_t* const literals = literals_of(solver, clause);
    // A clause of two literals is read from its watches alone.
    const std::uint32_t flag = size_of(solver, clause) == 2 ? binary_watch : 0;
    solver.watches[literals[0]].push_back(Watch{clause | flag, literals[1]});
    solver.watches[literals[1]].push_back(Watch{clause | flag, literals[0]});
}

// Watches every clause of the arena afresh, after clauses moved.
void watch_every_clause(ClauseSolver& solver)
{
    for (std::vector<Watch>& watching : solver.watches)
        watching.clear();
    for (std::size_t clause = 0; clause < solver.arena.size(); clause += 2 + std::size_t(solver.arena[clause]))
        attach(solver, static_cast<std::uint32_t>(clause));
}

// At level 0: reasons there are never read again, so clauses may move.
void forget_level_zero_reasons(ClauseSolver& solver)
{
    assert(current_level(solver) == 0);
    for (const Literal literal : solver.trail)
        solver.reason[variable_of(literal)] = no_reason;
}

std::uint32_t store_clause(ClauseSolver& solver, const Literal* literals, std::size_t count, bool learnt,
                           std::uint32_t glue)
{
    assert(count >= 2);
    assert(solver.arena.size() + 2 + count < binary_watch);
    const std::uint32_t clause = static_cast<std::uint32_t>(solver.arena.size());
    solver.arena.push_back(static_cast<std::uint32_t>(count));
    solver.arena.push_back((glue << 1) | (learnt ? learnt_flag : 0));
    solver.arena.insert(solver.arena.end(), literals, literals + count);
    attach(solver, clause);
    return clause;
}

// Propagates every assignment not yet propagated; returns a clause whose
// literals are all false, or no_reason.
std::uint32_t propagate(ClauseSolver& solver, std::int64_t& steps)
{
    while (solver.propagated < solver.trail.size()) {
        const Literal now_false = negation(solver.trail[solver.propagated++]);
        std::vector<Watch>& watching = solver.watches[now_false];
        std::size_t kept = 0;
        std::size_t i = 0;
        const std::size_t count = watching.size();
        steps += 1;
        while (i < count) {
            const Watch watch = watching[i++];
            steps += 1;
            const std::int8_t blocker_value = solver.value[watch.blocker];
            if (blocker_value > 0) {
                watching[kept++] = watch;
                continue;
            }
            if (watch.clause & binary_watch) {
                watching[kept++] = watch;
                const std::uint32_t clause = watch.clause & ~binary_watch;
                if (blocker_value < 0) {
                    while (i < count)
                        watching[kept++] = watching[i++];
                    watching.resize(kept);
                    return clause;
                }
                assign(solver, watch.blocker, clause);
                continue;
            }
            std::uint32_t* const literals = literals_of(solver, watch.clause);
            if (literals[0] == now_false)
                std::swap(literals[0], literals[1]);
            const Literal first = literals[0];
            if (first != watch.blocker && solver.value[first] > 0) {
                watching[kept++] = Watch{watch.clause, first};
                continue;
            }
            const std::uint32_t size = size_of(solver, watch.clause);
            bool moved = false;
            for (std::uint32_t k = 2; k < size; ++k) {
                if (solver.value[literals[k]] >= 0) {
                    std::swap(literals[1], literals[k]);
                    solver.watches[literals[1]].push_back(Watch{watch.clause, first});
                    moved = true;
                    steps += k - 1;
                    break;
                }
            }
            if (moved)
                continue;
            steps += size - 2;
            watching[kept++] = Watch{watch.clause, first};
            if (solver.value[first] < 0) {
                while (i < count)
                    watching[kept++] = watching[i++];
                watching.resize(kept);
                return watch.clause;
            }
            assign(solver, first, watch.clause);
        }
        watching.resize(kept);
    }
    return no_reason;
}

// Whether literal of the clause being learnt follows from its other
// literals (marked seen 1) through the reasons; variables found to follow
// are marked 1 as well, one found not to 2, all cleared with to_clear.
bool implied_by_clause(ClauseSolver& solver, Literal literal, std::uint32_t stamp, std::int64_t& steps)
{
    std::vector<std::uint32_t>& stack = solver.stack;
    stack.clear();
    stack.push_back(variable_of(literal));
    const std::size_t top = solver.to_clear.size();
    while (!stack.empty()) {
        const std::uint32_t own = stack.back();
        stack.pop_back();
        const std::uint32_t reason = solver.reason[own];
        const std::uint32_t* const literals = literals_of(solver, reason);
        const std::uint32_t size = size_of(solver, reason);
        steps += size;
        for (std::uint32_t k = 0; k < size; ++k) {
            const std::uint32_t variable = variable_of(literals[k]);
            if (variable == own || solver.seen[variable] == 1 || solver.level[variable] == 0)
                continue;
            if (solver.seen[variable] == 2 || solver.reason[variable] == no_reason ||
                solver.level_in_clause[solver.level[variable]] != stamp) {
                for (std::size_t i = top; i < solver.to_clear.size(); ++i)
                    solver.seen[solver.to_clear[i]] = 0;
                solver.to_clear.resize(top);
                if (solver.seen[variable] == 0) {
                    solver.seen[variable] = 2;
                    solver.to_clear.push_back(variable);
                }
                return false;
            }
            solver.seen[variable] = 1;
            solver.to_clear.push_back(variable);
            stack.push_back(variable);
        }
    }
    return true;
}

// Learns from conflict: solver.learning gets the clause (its asserted
// literal first, one of the next level second); returns the level to go
// back to and sets glue.
std::uint32_t analyze(ClauseSolver& solver, std::uint32_t conflict, std::int64_t& steps, std::uint32_t& glue)
{
    std::vector<Literal>& learning = solver.learning;
    learning.clear();
    learning.push_back(no_literal);
    const std::uint32_t level_now = current_level(solver);
    std::uint32_t paths = 0;
    Literal resolved = no_literal;
    std::size_t index = solver.trail.size();
    std::uint32_t clause = conflict;
    for (;;) {
        assert(clause != no_reason);
        const std::uint32_t* const literals = literals_of(solver, clause);
        const std::uint32_t size = size_of(solver, clause);
        steps += size;
        // A reason holds the literal it implied, the one resolved: skipped.
        for (std::uint32_t k = 0; k < size; ++k) {
            const Literal literal = literals[k];
            const std::uint32_t variable = variable_of(literal);
            if (solver.seen[variable] || solver.level[variable] == 0 || literal == resolved)
                continue;
            solver.seen[variable] = 1;
            solver.to_clear.push_back(variable);
            bump_variable(solver, variable);
            steps += 2;
            if (solver.level[variable] >= level_now)
                ++paths;
            else
                learning.push_back(literal);
        }
        do
            --index;
        while (!solver.seen[variable_of(solver.trail[index])]);
        resolved = solver.trail[index];
        solver.seen[variable_of(resolved)] = 0;
        if (--paths == 0)
            break;
        clause = solver.reason[variable_of(resolved)];
    }
    learning[0] = negation(resolved);

    // A literal is left out when its reason's other literals are each in
    // the clause, hold at level 0, or are left out by the same rule in
    // turn; only literals of the clause's own levels can be.
    const std::uint32_t stamp = static_cast<std::uint32_t>(solver.conflicts);
    for (std::size_t i = 1; i < learning.size(); ++i)
        solver.level_in_clause[solver.level[variable_of(learning[i])]] = stamp;
    std::size_t kept = 1;
    for (std::size_t i = 1; i < learning.size(); ++i)
        if (solver.reason[variable_of(learning[i])] == no_reason || !implied_by_clause(solver, learning[i], stamp, steps))
            learning[kept++] = learning[i];
    learning.resize(kept);
    for (const std::uint32_t variable : solver.to_clear)
        solver.seen[variable] = 0;
    solver.to_clear.clear();

    std::uint32_t back = 0;
    glue = 1;
    for (std::size_t i = 1; i < learning.size(); ++i) {
        const std::uint32_t level = solver.level[variable_of(learning[i])];
        if (solver.level_seen[level] != solver.conflicts) {
            solver.level_seen[level] = static_cast<std::uint32_t>(solver.conflicts);
            ++glue;
        }
        if (level > back) {
            back = level;
            std::swap(learning[1], learning[i]);
        }
    }
    return back;
}

// At level 0: forgets the worse half of the learnt clauses (those that
// joined at most two decision levels are kept), packs the arena and
// watches every clause again.
void forget_learnt(ClauseSolver& solver, std::int64_t& steps)
{
    assert(current_level(solver) == 0);
    forget_level_zero_reasons(solver);
    std::vector<std::uint32_t>& learnt = solver.learnt;
    std::sort(learnt.begin(), learnt.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::uint32_t glue_a = glue_of(solver, a);
        const std::uint32_t glue_b = glue_of(solver, b);
        if (glue_a != glue_b)
            return glue_a < glue_b;
        if (size_of(solver, a) != size_of(solver, b))
            return size_of(solver, a) < size_of(solver, b);
        return a < b;
    });
    std::size_t keep = learnt.size() / 2;
    while (keep < learnt.size() && glue_of(solver, learnt[keep]) <= 2)
        ++keep;
    learnt.resize(keep);
    std::sort(learnt.begin(), learnt.end());
    std::vector<std::uint32_t>& arena = solver.arena;
    std::size_t to = solver.original_words;
    for (std::uint32_t& clause : learnt) {
        const std::size_t words = 2 + std::size_t(size_of(solver, clause));
        std::copy(arena.begin() + clause, arena.begin() + std::ptrdiff_t(clause + words), arena.begin() + std::ptrdiff_t(to));
        clause = static_cast<std::uint32_t>(to);
        to += words;
    }
    arena.resize(to);
    steps += static_cast<std::int64_t>(to);
    watch_every_clause(solver);
    solver.learnt_limit += solver.learnt_limit / 10;
}

} // namespace

void init_clause_solver(ClauseSolver& solver, std::uint32_t variables)
{
    solver = ClauseSolver{};
    solver.variables = variables;
    solver.watches.assign(2 * std::size_t(variables), {});
    solver.value.assign(2 * std::size_t(variables), 0);
    solver.level.assign(variables, 0);
    solver.reason.assign(variables, no_reason);
    solver.phase.assign(variables, 0);
    solver.first_phase.assign(variables, 0);
    solver.activity.assign(variables, 0.0);
    solver.heap_index.assign(variables, -1);
    solver.heap.reserve(variables);
    for (std::uint32_t variable = 0; variable < variables; ++variable) {
        solver.heap_index[variable] = static_cast<std::int32_t>(variable);
        solver.heap.push_back(variable);
    }
    solver.seen.assign(variables, 0);
    solver.level_seen.assign(std::size_t(variables) + 1, 0xFFFFFFFFu);
    solver.level_in_clause.assign(std::size_t(variables) + 1, 0xFFFFFFFFu);
    solver.restart_at = restart_unit;
}

bool add_clause(ClauseSolver& solver, const Literal* literals, std::size_t count)
{
    backtrack(solver, 0);
    if (solver.inconsistent)
        return false;
    std::vector<Literal>& clause = solver.learning;
    clause.assign(literals, literals + count);
    std::sort(clause.begin(), clause.end());
    clause.erase(std::unique(clause.begin(), clause.end()), clause.end());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < clause.size(); ++i) {
        assert(variable_of(clause[i]) < solver.variables);
        if (i + 1 < clause.size() && clause[i + 1] == negation(clause[i]))
            return true;   // always true
        if (solver.value[clause[i]] > 0)
            return true;   // true at level 0
        if (solver.value[clause[i]] == 0)
            clause[kept++] = clause[i];
    }
    clause.resize(kept);
    if (clause.empty()) {
        solver.inconsistent = true;
        return false;
    }
    if (clause.size() == 1) {
        assign(solver, clause[0], no_reason);
        std::int64_t steps = 0;
        if (propagate(solver, steps) != no_reason)
            solver.inconsistent = true;
        return !solver.inconsistent;
    }
    store_clause(solver, clause.data(), clause.size(), false, 0);
    const std::size_t words = 2 + clause.size();
    if (!solver.learnt.empty()) {
        // Clauses given after learning began go before the learnt ones, so
        // that forgetting keeps them.
        forget_level_zero_reasons(solver);
        std::rotate(solver.arena.begin() + std::ptrdiff_t(solver.original_words),
                    solver.arena.end() - std::ptrdiff_t(words), solver.arena.end());
        for (std::uint32_t& learnt : solver.learnt)
            learnt += static_cast<std::uint32_t>(words);
        watch_every_clause(solver);
    }
    solver.original_words += words;
    solver.learnt_limit = std::max<std::size_t>(solver.learnt_limit, 4000);
    return true;
}

void set_phase(ClauseSolver& solver, std::uint32_t variable, bool value)
{
    solver.phase[variable] = value ? 1 : 0;
    solver.first_phase[variable] = value ? 1 : 0;
}

Sat solve_clauses(ClauseSolver& solver, std::int64_t& steps, std::int64_t stop)
{
    if (solver.inconsistent)
        return Sat::unsatisfiable;
    for (;;) {
        const std::uint32_t conflict = propagate(solver, steps);
        if (conflict != no_reason) {
            ++solver.conflicts;
            if (current_level(solver) == 0) {
                solver.inconsistent = true;
                return Sat::unsatisfiable;
            }
            std::uint32_t glue = 0;
            const std::uint32_t back = analyze(solver, conflict, steps, glue);
            steps += 2 * static_cast<std::int64_t>(backtrack(solver, back));
            if (solver.learning.size() == 1) {
                assign(solver, solver.learning[0], no_reason);
            } else {
                const std::uint32_t clause =
                    store_clause(solver, solver.learning.data(), solver.learning.size(), true, glue);
                solver.learnt.push_back(clause);
                assign(solver, solver.learning[0], clause);
            }
            solver.bump *= 1.0 / activity_decay;
            continue;
        }
        if (steps > stop)
            return Sat::out_of_steps;
        if (solver.conflicts >= solver.restart_at) {
            steps += 2 * static_cast<std::int64_t>(backtrack(solver, 0));
            // A copy of a byte per variable: a step reads sixteen.
            std::copy(solver.first_phase.begin(), solver.first_phase.end(), solver.phase.begin());
            steps += static_cast<std::int64_t>(solver.variables / 16) + 1;
            solver.restart_at = solver.conflicts + restart_unit * luby(++solver.luby_index);
            if (solver.learnt.size() >= solver.learnt_limit)
                forget_learnt(solver, steps);
            continue;
        }
        std::uint32_t variable = no_reason;
        while (!solver.heap.empty()) {
            steps += 4;
            const std::uint32_t top = heap_pop(solver);
            if (solver.value[literal_of(top, true)] == 0) {
                variable = top;
                break;
            }
        }
        if (variable == no_reason)
            return Sat::satisfiable;
        solver.level_starts.push_back(static_cast<std::uint32_t>(solver.trail.size()));
        assign(solver, literal_of(variable, solver.phase[variable] != 0), no_reason);
    }
}

std::size_t clause_solver_bytes(const ClauseSolver& solver)
{
    std::size_t bytes = solver.arena.capacity() * sizeof(std::uint32_t) +
                        solver.learnt.capacity() * sizeof(std::uint32_t) +
                        solver.watches.capacity() * sizeof(std::vector<Watch>) + solver.value.capacity() +
                        (solver.level.capacity() + solver.reason.capacity() + solver.heap.capacity() +
                         solver.level_starts.capacity() + solver.level_seen.capacity() + solver.level_in_clause.capacity() +
                         solver.stack.capacity() + solver.to_clear.capacity()) *
                            sizeof(std::uint32_t) +
                        solver.phase.capacity() + solver.first_phase.capacity() + solver.seen.capacity() +
                        (solver.trail.capacity() + solver.learning.capacity()) * sizeof(Literal) +
                        solver.activity.capacity() * sizeof(double) +
                        solver.heap_index.capacity() * sizeof(std::int32_t);
    for (const std::vector<Watch>& watching : solver.watches)
        bytes += watching.capacity() * sizeof(Watch);
    return bytes;
}

} // namespace solve
