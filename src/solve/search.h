// The check's searches with undo: one guided by a grid that solves the
// clues, a plain one and a probing one, both kept from turn to turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "solve/board.h"

namespace solve {

enum class Search { found, exhausted, out_of_steps };

// Searches for a solution from the current (propagated, consistent) state,
// trying the guide's values first. On found, grid holds it; on exhausted,
// the state is back where it started.
Search search_solution(Board& board, std::vector<std::uint8_t>& grid);

enum class Root { proved, second_solution, postponed, out_of_steps };

// Tries an unknown cell opposite to the guide at the root: a contradiction or
// an exhausted search proves it equals the guide (and fixes it); a solution
// found is a second one, in grid. A search that spends local_steps is given
// up for now and the cell left unknown.
Root try_cell(Board& board, std::size_t cell, std::int64_t local_steps, std::vector<std::uint8_t>& grid);

// The plain search: branch on the first unknown cell in reading order,
// filled first, line logic after each guess. It runs in turns between the
// other work of the check and keeps its place in between: the path of
// decisions from the root, each decision's mark taken again when the path
// is replayed at the start of a turn.
struct PlainSearch {
    std::vector<Level> path;
    std::int64_t spent = 0;  // steps of every turn so far
};

// Continues the plain search from the current root (propagated, consistent,
// with a guide that solves the clues) until the steps pass until or the
// bound. Cells known at the root since the last turn prune the path. On
// found, grid holds a solution unlike the guide (the board keeps it); on
// exhausted, the guide is the only solution; on out_of_steps, the turn is
// over and the board is back at the root, plus the cells the search has
// proved: a first branch unlike the guide that is exhausted at the top of
// the path proves the cell takes the guide's value.
Search continue_plain_search(Board& board, PlainSearch& search, std::int64_t until, std::vector<std::uint8_t>& grid);

// The probing search: at each node every unknown cell is probed with both
// values; a value that contradicts fixes the other (both contradicting ends
// the node), and once no probe fixes anything the search branches on the
// cell whose two probes fixed most cells (by the product of the two counts,
// or by the larger one), the guide's value first. A probe is not run again
// while no line its propagation read has changed. It works on a board of
// its own, so it stays where it is between turns, in the middle of a node's
// probes too.
struct ProbingSearch {
    // Branch on the cell with the probe that fixed most cells, rather than
    // on the largest product of what the two probes fixed.
    bool by_most_fixed = false;
    Board board;
    bool started = false;
    std::vector<Level> path;
    std::size_t next_cell = 0;       // the next cell of the node's probing pass
    bool pass_fixed = false;         // whether this pass fixed a cell
    std::int64_t best_score = -1;    // the best branching cell of the pass
    std::size_t best_cell = 0;
    std::int64_t spent = 0;          // steps of every turn so far
    // What each probe found, to be taken again while no line it read has
    // changed: per cell and value (filled, then empty) the lines its
    // propagation read, a bit each, the clock when it ran (-1 for never)
    // and the cells it fixed (-1 for a contradiction). Kept only while the
    // line bits take at most largest_kept_words words (8 MB): beyond that
    // every probe runs every time, which finds the same.
    std::size_t largest_kept_words = std::size_t(1) << 20;
    std::size_t line_words = 0;
    std::vector<std::uint64_t> probe_lines;
    std::vector<std::int64_t> probe_time;
    std::vector<std::int64_t> probe_fixed;
    std::vector<std::int64_t> line_changed;  // per line: the clock when a cell of it last changed
    std::int64_t clock = 0;
};

// Bytes of every buffer the probing search holds, its board's included.
std::size_t probing_bytes(const ProbingSearch& search);

// Continues the probing search until the steps pass until or root's bound
// (a turn may run one probe over). Cells known at root since the last turn
// are set on the search's board; cells the search fixes before its first
// decision hold in every solution and are set at root. On found, grid holds
// a solution unlike the guide; on exhausted, the guide is the only solution.
// root must be propagated and consistent, with a guide that solves the clues.
Search continue_probing_search(Board& root, ProbingSearch& search, std::int64_t until, std::vector<std::uint8_t>& grid);

} // namespace solve
