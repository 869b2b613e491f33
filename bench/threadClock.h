#pragma once

// The processor time of the calling thread, in seconds: what single-threaded
// code costs, which other loads on a shared machine hardly change (unlike
// the wall-clock time, which grows by whatever runs meanwhile).

#include <ctime>

inline double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
