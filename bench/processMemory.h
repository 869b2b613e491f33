#pragma once

// The process's resident memory as Linux reports it, for the benchmarks that
// print what a step adds.

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The process's memory in kB from /proc/self/status ("VmRSS:" now,
// "VmHWM:" the peak); 0 when it cannot be read.
inline long long statusKilobytes(const char *key)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long long value = 0;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, key, n) == 0) {
            value = std::atoll(line + n);
            break;
        }
    std::fclose(status);
    return value;
}

// The peak resident memory added since construction: the peak is reset to
// the present first (Linux's clear_refs), read when asked.
class peakMemory {
public:
    peakMemory()
    {
        if (FILE *reset = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", reset);
            std::fclose(reset);
        }
        before = statusKilobytes("VmRSS:");
    }
    double addedMegabytes() const { return static_cast<double>(statusKilobytes("VmHWM:") - before) / 1024.0; }

private:
    long long before = 0;
};
