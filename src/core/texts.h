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
    "Usage : carrelune [IMAGE.bmp]\n"
    "        carrelune --help | --version\n"
    "Fait d'une image BMP noir et blanc un nonogramme : la grille out.bmp, sa solution\n"
    "solution.bmp et la page out.html, \xE9" "crits dans le dossier courant.\n"
    "Sans IMAGE, le programme demande l'image \xE0 ouvrir.\n";
inline constexpr std::string_view usage_windows =
    "Usage : carrelune.exe [IMAGE.bmp]\n\n"
    "Fait d'une image BMP noir et blanc un nonogramme : la grille out.bmp, sa solution "
    "solution.bmp et la page out.html, \xE9" "crits dans le dossier de l'image.\n\n"
    "Sans IMAGE, le programme demande l'image \xE0 ouvrir.";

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

} // namespace texts
