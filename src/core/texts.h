// Every text the program shows, as the Windows-1252 bytes it is shown in
// (0xE9 is e acute, 0xE8 e grave). Hex escapes are split from a following
// letter that is a hex digit, so "\xE9" "crire" stays two tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace texts {

inline constexpr std::string_view caption = "Quenholt's Carrelune";
inline constexpr std::string_view goodbye = "Bye ! :)";
inline constexpr std::string_view success = "Fichiers cr\xE9\xE9s avec succ\xE8s ! :)";
inline constexpr std::string_view file_type_description = "Fichiers Image (*.bmp;*.png)";
inline constexpr std::string_view file_type_pattern = "*.bmp;*.png;";

inline constexpr std::string_view cannot_open = "Impossible d'ouvrir ce fichier.";
inline constexpr std::string_view not_a_bmp = "Ce fichier n'est pas une image BMP valide.";
inline constexpr std::string_view not_a_png = "Ce fichier n'est pas une image PNG valide.";
inline constexpr std::string_view too_large = "Image trop grande : 999 x 999 pixels au plus.";
inline constexpr std::string_view depth_4 = "Image BMP 4 bits  : pas support\xE9 : essayez en noir et blanc.";
inline constexpr std::string_view depth_8 = "Image BMP 8 bits  : pas support\xE9 : essayez en noir et blanc.";
inline constexpr std::string_view depth_16 = "Image BMP 16 bits  : pas support\xE9 : essayez en noir et blanc.";
inline constexpr std::string_view depth_32 = "Image BMP 32 bits : pas support\xE9 : essayez en noir et blanc.";
inline constexpr std::string_view depth_unknown =
    "Image BMP inconnue : pas support\xE9 : essayez en noir et blanc.";
inline constexpr std::string_view invert_question =
    "Cette image contient plus de blanc que de noir, inverser les couleurs ?";
inline constexpr std::string_view out_of_memory = "M\xE9moire insuffisante.";

// What the command line takes: on Linux printed for --help and after a
// wrong command line, on Windows shown in a box after a wrong one.
inline constexpr std::string_view usage =
    "Usage : carrelune [IMAGE]\n"
    "        carrelune --check [--invert] [--json] IMAGE...\n"
    "        carrelune --export non|xml|pattern [--invert] IMAGE\n"
    "        carrelune --help | --version\n"
    "Fait d'une image noir et blanc (BMP ou PNG) un nonogramme : la grille out.bmp, sa\n"
    "solution solution.bmp et la page out.html, \xE9" "crits dans le dossier courant.\n"
    "Sans IMAGE, le programme demande l'image \xE0 ouvrir.\n"
    "--check dit de chaque image si la logique seule r\xE9sout son puzzle, et sinon combien\n"
    "de cases noircies d'avance y suffiraient (--json : une ligne JSON par image) ; sortie\n"
    "0 si la logique seule les r\xE9sout toutes, 1 sinon, 2 pour une image illisible.\n"
    "--export \xE9" "crit le puzzle sur la sortie standard : non (format .non), xml (XML de\n"
    "webpbn) ou pattern (identifiant de Pattern, des Puzzles de Simon Tatham).\n"
    "--invert \xE9" "change les cases noires et blanches. Ces deux modes n'\xE9" "crivent aucun fichier.\n"
    "Exemples : carrelune --check --json dessins/*.bmp\n"
    "           carrelune --export pattern chat.bmp\n";
inline constexpr std::string_view usage_windows =
    "Usage : carrelune.exe [IMAGE]\n"
    "        carrelune.exe --check [--invert] [--json] IMAGE...\n"
    "        carrelune.exe --export non|xml|pattern [--invert] IMAGE\n\n"
    "Fait d'une image noir et blanc (BMP ou PNG) un nonogramme : la grille out.bmp, sa solution "
    "solution.bmp et la page out.html, \xE9" "crits dans le dossier de l'image.\n\n"
    "Sans IMAGE, le programme demande l'image \xE0 ouvrir.\n\n"
    "--check dit de chaque image si la logique seule r\xE9sout son puzzle, et sinon combien de cases "
    "noircies d'avance y suffiraient (--json : une ligne JSON par image) ; sortie 0 si la logique seule "
    "les r\xE9sout toutes, 1 sinon, 2 pour une image illisible. --export \xE9" "crit le puzzle sur la "
    "sortie standard : non (format .non), xml (XML de webpbn) ou pattern (identifiant de Pattern, des "
    "Puzzles de Simon Tatham). --invert \xE9" "change les cases noires et blanches. Ces deux modes "
    "\xE9" "crivent dans la console qui les lance, et n'\xE9" "crivent aucun fichier.\n\n"
    "Exemples : carrelune.exe --check --json dessins\\chat.bmp dessins\\chien.bmp\n"
    "                 carrelune.exe --export pattern chat.bmp > chat.txt";

// What is wrong with a command line, said before the usage. The argument at
// fault follows the first texts as it was given.
inline constexpr std::string_view unknown_option = "Option inconnue : ";
inline constexpr std::string_view unknown_format = "Format inconnu (non, xml ou pattern) : ";
inline constexpr std::string_view no_format = "--export : il manque le format (non, xml ou pattern).";
inline constexpr std::string_view no_picture = "Il manque l'image.";
inline constexpr std::string_view one_picture_only = "--export : une seule image \xE0 la fois.";
inline constexpr std::string_view two_modes = "--check ou --export : l'un ou l'autre.";
inline constexpr std::string_view json_without_check = "--json : seulement avec --check.";
inline constexpr std::string_view invert_without_mode = "--invert : seulement avec --check ou --export.";

// The report of --check, one paragraph a picture, and the export's refusal.
// "La logique seule suffit : puzzle moyen (4,4).": the level's name and the
// score in tenths, written with a decimal comma.
inline std::string logic_suffices_at_level(std::string_view level, std::int32_t score_tenths)
{
    return std::string("La logique seule suffit : puzzle ")
        .append(level)
        .append(" (")
        .append(std::to_string(score_tenths / 10))
        .append(",")
        .append(std::to_string(score_tenths % 10))
        .append(").");
}
inline constexpr std::string_view is_a_folder = "C'est un dossier, pas une image.";
inline constexpr std::string_view pattern_too_small = "Pattern ne prend pas de grille de 1 x 1.";

inline std::string picture_size(std::int32_t width, std::int32_t height)
{
    return std::to_string(width).append(" x ").append(std::to_string(height));
}

// count (at least 1) givens; not irreducible: the search stopped at its
// bound, so a few may be spared.
inline std::string givens_suffice(std::size_t count, bool irreducible)
{
    const bool one = count == 1;
    return std::string("Avec ")
        .append(std::to_string(count))
        .append(one ? " case noircie" : " cases noircies")
        .append(" d'avance, la logique seule suffit")
        .append(irreducible ? "." : " (peut-\xEAtre une ou deux de trop : leur recherche a atteint sa borne).");
}

// The last line of a report on several pictures.
inline std::string check_summary(std::size_t pictures, std::size_t logic, std::size_t unreadable)
{
    const std::size_t others = pictures - logic - unreadable;
    std::string text = std::to_string(pictures).append(" images : ").append(std::to_string(logic));
    text.append(logic > 1 ? " r\xE9solues" : " r\xE9solue").append(" par la logique seule, ");
    text.append(std::to_string(others)).append(" \xE0 revoir");
    if (unreadable > 0)
        text.append(", ").append(std::to_string(unreadable)).append(unreadable > 1 ? " illisibles" : " illisible");
    return text.append(".");
}

inline std::string cannot_write(std::string_view file_name)
{
    return std::string("Impossible d'\xE9" "crire le fichier ").append(file_name).append(".");
}

// The verdicts of the puzzle check. row and column are the cell's numbers
// as the sheet counts them: from 1, rows from the top, columns from the left.
inline std::string with_cell(std::string_view before, std::int32_t row, std::int32_t column,
                             std::string_view after)
{
    return std::string(before)
        .append(std::to_string(row))
        .append(", colonne ")
        .append(std::to_string(column))
        .append(after);
}

inline std::string needs_guessing(std::int32_t row, std::int32_t column)
{
    return with_cell("Ce puzzle n'a qu'une solution, mais la logique seule ne suffit pas : il faudra faire des "
                     "essais, \xE0 partir de la ligne ",
                     row, column, ".");
}

inline std::string several_solutions(std::int32_t row, std::int32_t column)
{
    return with_cell("Attention : ce puzzle a plusieurs solutions. La case de la ligne ", row, column,
                     " peut \xEAtre noire ou blanche.");
}

inline std::string too_hard_to_check(std::int32_t row, std::int32_t column)
{
    return with_cell("Attention : ce puzzle est trop difficile pour v\xE9rifier qu'il n'a qu'une solution. "
                     "La logique seule bloque \xE0 la ligne ",
                     row, column, ".");
}

// The levels of difficulty of a puzzle that line logic solves, easiest
// first, as the check's report names them (the same words in its JSON).
inline constexpr std::string_view level_facile = "facile";
inline constexpr std::string_view level_moyen = "moyen";
inline constexpr std::string_view level_difficile = "difficile";
inline constexpr std::string_view level_expert = "expert";

// The offer of givens, shown after a verdict, one space after it: count
// (at least 1) cells that Carrelune can black in beforehand on the puzzle
// sheet. One case for one cell, the plural from two.
inline std::string givens_offer(std::size_t count)
{
    const bool one = count == 1;
    return std::string("Carrelune peut noircir d'avance ")
        .append(std::to_string(count))
        .append(one ? " case" : " cases")
        .append(" de la grille pour que la logique seule suffise. Refaire out.bmp avec ")
        .append(one ? "cette case noircie ?" : "ces cases noircies ?");
}

// In place of the offer when the givens would be more than a quarter of the
// picture's filled cells: a puzzle sheet with so many cells printed is
// nearly the solution sheet. count cells as givens_offer counts them (one
// is possible: a picture of two or three filled cells).
inline std::string givens_too_many(std::size_t count)
{
    return std::string("Il faudrait noircir d'avance ")
        .append(std::to_string(count))
        .append(count == 1 ? " case" : " cases")
        .append(", plus du quart des cases noires de l'image : mieux vaut simplifier l'image.");
}

} // namespace texts
