// PNG pictures on Windows, through the Windows Imaging Component.
//
// Not written yet: every PNG is refused as not a valid PNG, so that the
// Windows program builds and behaves as before for every other file.
#include "png/png_reader.h"

#include "core/texts.h"

std::string_view read_png_picture(Nonogram& nonogram, const std::filesystem::path&)
{
    nonogram = Nonogram{};
    return texts::not_a_png;
}
