// How the work of a road grows with its input, measured so that a loaded
// or slow machine gives the same answer as a fast idle one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <ctime>

namespace workGrowth {

// Processor time of the calling thread (CLOCK_THREAD_CPUTIME_ID) or of the
// whole process (CLOCK_PROCESS_CPUTIME_ID, for a road that works on
// threads of its own): other programs on the machine do not add to it.
inline double processorSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// How many times the processor time of run(4 * n) is that of run(n): about
// 4 for a road that does a fixed amount of work per item, 16 for one whose
// work grows with the square of its input. The least of a few tries at
// each size, so that a preemption or a cold cache in one try does not count.
template <typename Run> double fromNToFourN(size_t n, Run run, clockid_t clock = CLOCK_THREAD_CPUTIME_ID, int tries = 3)
{
    auto timed = [&](size_t size) {
        double least = 0;
        for (int i = 0; i < tries; ++i) {
            const double start = processorSeconds(clock);
            run(size);
            const double seconds = processorSeconds(clock) - start;
            least = i == 0 ? seconds : std::min(least, seconds);
        }
        return least;
    };
    const double small = timed(n);
    const double large = timed(4 * n);
    return large / std::max(small, 1e-6);
}

// Above what a road linear in its input shows (4, a little more with the
// logarithm of a sort or a tree), below what a quadratic one shows (16).
constexpr double linearBound = 10.0;

} // namespace workGrowth
