// Writes the seed pictures of the fuzz corpus (seeds.cpp) into the folder
// given, one .bmp file each.
#include <cstdio>
#include <filesystem>

#include "seeds.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : fuzz::seed_pictures())
        fixture::write_file(folder / (name + ".bmp"), bytes);
    return 0;
}
