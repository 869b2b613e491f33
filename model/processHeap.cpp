#include "model/processHeap.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

void preferHugePageHeap(char **argv)
{
    static const char setting[] = "glibc.malloc.hugetlb";
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    // A setting of the user's (or of our own earlier start) is left as it is,
    // which also keeps this from restarting more than once.
    if (tunables && std::strstr(tunables, setting))
        return;
    std::string value = tunables && *tunables ? std::string(tunables) + ":" : std::string();
    value += setting;
    value += "=1";
    // Heaps grow 64 MiB ahead of need (address space only: pages are still
    // touched as used). Without it the heap of a worker thread grows, and
    // faults, one small page at a time.
    if (!tunables || !std::strstr(tunables, "glibc.malloc.top_pad"))
        value += ":glibc.malloc.top_pad=67108864";
    if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Still here: the restart failed; nothing else has changed.
}
