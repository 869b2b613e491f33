// A program that starts as the benchmarks that use it do (preferHugePageHeap
// first thing in main) and prints what it saw: one "start" line per start, with
// GLIBC_TUNABLES and the restart marker as they were then, and one "run"
// line with the environment its children would get. It counts its own
// starts in HEAP_PROBE_STARTS and gives up after five, so that a restart
// loop ends the test instead of hanging it.
#include "app/startup/processHeap.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/auxv.h>

namespace {
const char *shown(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "(unset)";
}
} // namespace

int main(int argc, char **argv)
{
    const char *counted = std::getenv("HEAP_PROBE_STARTS");
    const int starts = (counted ? std::atoi(counted) : 0) + 1;
    std::printf("start %d secure=%lu GLIBC_TUNABLES=%s %s=%s\n", starts, getauxval(AT_SECURE), shown("GLIBC_TUNABLES"),
                HEAP_RESTART_MARKER, shown(HEAP_RESTART_MARKER));
    std::fflush(stdout);
    if (starts > 5) {
        std::printf("restart loop\n");
        return 3;
    }
    setenv("HEAP_PROBE_STARTS", std::to_string(starts).c_str(), 1);
    preferHugePageHeap(argv);
    unsetenv("HEAP_PROBE_STARTS");
    std::printf("run GLIBC_TUNABLES=%s %s=%s args=%d\n", shown("GLIBC_TUNABLES"), HEAP_RESTART_MARKER,
                shown(HEAP_RESTART_MARKER), argc - 1);
    return 0;
}
