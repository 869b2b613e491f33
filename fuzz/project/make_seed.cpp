// Writes the project target's seeds: the golden project of the tests and
// the projects of fuzz/projectSeeds.h, which hold the chunk kinds the
// golden project lacks.
//   fuzz_project_seed CORPUS_FOLDER
#include "fuzz/projectSeeds.h"
#include "project/goldenProject.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> file = golden::goldenFile();
    const std::string path = std::string(argv[1]) + "/golden.zizer";
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    return projectSeeds::writeSeeds(argv[1]) ? 0 : 1;
}
