// Writes the tool edition's project target's seeds (fuzz/projectSeeds.h).
//   fuzz_toolproject_seed CORPUS_FOLDER
#include "fuzz/projectSeeds.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    return projectSeeds::writeSeeds(argv[1]) ? 0 : 1;
}
