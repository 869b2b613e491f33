/*
 * Advances one shared 32-bit state per draw and returns its bits 16 to 30.
 */
#include "model/randomNumbers.h"

namespace {
uint32_t state = 1;
}

int randomNumber()
{
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state / 65536u) % 32768u);
}

void seedRandomNumbers(uint32_t seed)
{
    state = seed;
}
