// Fuzz target: arbitrary bytes as the picture file, through the reader as
// the program opens it. The last input byte chooses the answer to the
// inversion question.
#include <cstddef>
#include <cstdint>

#include "bmp/bmp_reader.h"
#include "fuzz_support.h"
#include "scripted_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::write_picture(data, size);
    scripted::reset();
    scripted::set_default_answer(size > 0 && (data[size - 1] & 1) != 0);
    fuzz::reset_cell_sizes();
    Nonogram nonogram;
    load_bmp_picture(nonogram, path.c_str());
    fuzz::check_loaded(nonogram);
    release(nonogram);
    return 0;
}
