#pragma once

// The program's own pseudo-random sequence: 15-bit values (0 to 32767) from
// the linear congruential generator of the C standard's example, so every
// platform yields the same sequence. It starts from seed 1 and the program
// never reseeds it, so every run draws the same values.

#include <cstdint>

constexpr int RANDOM_NUMBER_MAX = 32767;

// The next value of the sequence, 0..RANDOM_NUMBER_MAX.
int randomNumber();
// Restarts the sequence from a seed (the program starts from 1).
void seedRandomNumbers(uint32_t seed);
