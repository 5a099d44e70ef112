// The seed pictures of the fuzz corpus: small 1- and 24-bit files of the
// shapes the reader has to get right. Written to disk by
// carrelune_seed_pictures for the fuzzers and the replay tests, and run
// through the whole program by the ordinary test suite.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bmp_fixture.h"

namespace fuzz {

// Each picture with its file name, without the .bmp.
std::vector<std::pair<std::string, fixture::Bytes>> seed_pictures();

} // namespace fuzz
