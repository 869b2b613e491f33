#include "app/startup/processHeap.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

const char *const HEAP_RESTART_MARKER = "QV_HEAP_RESTART";

namespace {

const char HUGE_PAGE_SETTING[] = "glibc.malloc.hugetlb";

// True when the file mapped at this function's own code is the file that
// /proc/self/exe names: not so when the dynamic loader was started with the
// program as an argument, or a tool loaded it into its own process.
bool runningOwnImage()
{
    struct stat exe;
    if (stat("/proc/self/exe", &exe) != 0)
        return false;
    const auto here = reinterpret_cast<std::uintptr_t>(&runningOwnImage);
    FILE *maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    bool own = false;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        std::uintptr_t start = 0, end = 0;
        unsigned major = 0, minor = 0;
        std::uintmax_t inode = 0;
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %*s %*s %x:%x %ju", &start, &end, &major, &minor, &inode) != 5)
            continue;
        if (here < start || here >= end)
            continue;
        own = inode == exe.st_ino && makedev(major, minor) == exe.st_dev;
        break;
    }
    std::fclose(maps);
    return own;
}

// Puts the user's GLIBC_TUNABLES back as the marker recorded it and drops
// the marker.
void restoreUserTunables()
{
    const char *marker = std::getenv(HEAP_RESTART_MARKER);
    if (!marker)
        return;
    if (marker[0] == '=')
        setenv("GLIBC_TUNABLES", marker + 1, 1);
    else
        unsetenv("GLIBC_TUNABLES");
    unsetenv(HEAP_RESTART_MARKER);
}

} // namespace

bool heapRestartWanted(const char *tunables, const char *marker, bool secure, bool ownImage)
{
    // The marker says this is the restarted start, whatever the C library
    // made of the variable (in secure mode it drops it, which without the
    // marker would restart the program for ever).
    if (marker || secure || !ownImage)
        return false;
    // A setting of the user's is left as it is.
    return !(tunables && std::strstr(tunables, HUGE_PAGE_SETTING));
}

std::string heapRestartTunables(const char *tunables)
{
    std::string value = tunables && *tunables ? std::string(tunables) + ":" : std::string();
    value += HUGE_PAGE_SETTING;
    value += "=1";
    // Heaps grow 64 MiB ahead of need (address space only: pages are still
    // touched as used). Without it the heap of a worker thread grows, and
    // faults, one small page at a time.
    if (!tunables || !std::strstr(tunables, "glibc.malloc.top_pad"))
        value += ":glibc.malloc.top_pad=67108864";
    return value;
}

void preferHugePageHeap(char **argv)
{
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    const char *marker = std::getenv(HEAP_RESTART_MARKER);
    if (!heapRestartWanted(tunables, marker, getauxval(AT_SECURE) != 0, marker ? false : runningOwnImage())) {
        // The restarted start (or one that never restarts): the allocator
        // has read its settings, so children get the user's own again.
        restoreUserTunables();
        return;
    }
    const std::string userValue = tunables ? std::string("=") + tunables : std::string("-");
    const std::string value = heapRestartTunables(tunables);
    if (setenv(HEAP_RESTART_MARKER, userValue.c_str(), 1) != 0 || setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) {
        restoreUserTunables();
        return;
    }
    execv("/proc/self/exe", argv);
    // Still here: the restart failed; the environment is the user's again.
    restoreUserTunables();
}
