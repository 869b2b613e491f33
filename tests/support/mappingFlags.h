#pragma once

// What the kernel says of the memory mapping that holds an address, for
// tests of where large blocks live.

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

// The flags the kernel shows for the mapping that holds the address, as in
// /proc/self/smaps ("nh": no huge pages); empty when there is none.
inline std::string mappingFlags(const void *address)
{
    std::FILE *maps = std::fopen("/proc/self/smaps", "r");
    if (!maps)
        return {};
    const auto at = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    std::string flags;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        uintptr_t start = 0, end = 0;
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " ", &start, &end) == 2)
            inside = at >= start && at < end;
        else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
            flags = line + 8;
            break;
        }
    }
    std::fclose(maps);
    return flags;
}

// Whether the memory at the address is kept off huge pages; true where the
// kernel has no huge pages at all, as there is no flag to see then.
inline bool keptOffHugePages(const void *address)
{
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0)
        return true;
    return mappingFlags(address).find(" nh") != std::string::npos;
}
