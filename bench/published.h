// Drawings with the structure of published nonograms, made here from fixed
// recipes so that every machine draws the same ones: figures with outlines
// and solid areas, symmetric shapes, silhouettes, lettering, frames and
// borders, a few thin details, at the usual published sizes from 15 x 15 to
// 100 x 75. Line logic solves some of them and not others.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures.h"

namespace bench {

// About two dozen drawings, each named after what it shows and its size
// (e.g. "castle_100x75"), smallest sizes first.
std::vector<Picture> published_pictures();

// A drawing of the given size from seed: a few filled shapes and outlines,
// strokes, now and then a fence, single-cell details.
Picture drawing(const std::string& name, std::int32_t width, std::int32_t height, std::uint64_t seed);

// Eighty drawings, eight at each published size from 15 x 15 to 100 x 75.
const std::vector<Picture>& published_size_drawings();

} // namespace bench
