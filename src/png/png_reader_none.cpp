// PNG pictures on Linux: not decoded in this build yet. Every PNG is
// refused as not a valid PNG; the libspng reader takes this file's place.
#include "png/png_reader.h"

#include "core/texts.h"

std::string_view read_png_picture(Nonogram& nonogram, const std::filesystem::path&)
{
    release(nonogram);
    nonogram = Nonogram{};
    return texts::not_a_png;
}
