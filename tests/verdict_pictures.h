// Pictures whose puzzle line logic does not solve, with the verdict box
// each gets: the table that the run's givens and the report of --check are
// both tested on.
#pragma once

#include <string>

#include "test_support.h"

namespace verdict_pictures {

// Pictures whose puzzle line logic does not solve, with the verdict each
// gets.
struct Case {
    const char* name;
    fixture::Picture picture;
    std::string verdict;
};

inline const std::string several_at_1_1 =
    "Attention : ce puzzle a plusieurs solutions. La case de la ligne 1, colonne 1 peut \xEAtre noire ou blanche.";

// Each of them needs givens up to a quarter of its filled cells at the
// most, so that the verdict box offers them.
inline const Case cases[] = {
    {"one solution that needs a trial", {"..XX.", "..X.X", "XXXX.", ".X.XX", "X...."},
     "Ce puzzle n'a qu'une solution, mais la logique seule ne suffit pas : il faudra faire des essais, \xE0 "
     "partir de la ligne 1, colonne 3."},
    {"too hard for the work bound", too_hard_picture(),
     "Attention : ce puzzle est trop difficile pour v\xE9rifier qu'il n'a qu'une solution. La logique seule "
     "bloque \xE0 la ligne 1, colonne 1."},
    {"several solutions, one given of four filled cells", {".XXX", "X...", "....", "...."}, several_at_1_1},
    {"several solutions, two givens of eight filled cells", {".XX.", ".XXX", "..XX", "X..."}, several_at_1_1},
};

} // namespace verdict_pictures
