// The huge-page heap restart, seen from outside: a probe program that
// starts as the programs do is run in a clean environment, and its report
// says how often it started, with which settings, and what its children
// would inherit.
#include "app/startup/processHeap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one run of the probe left behind. The start lines keep their order of output, so starts[1]
// is the state right after the first restart. A status of -1 remains when no process could be
// opened.
struct probeRun {
    std::vector<std::string> starts; // one "start" line per start
    std::string run; // the "run" line, empty when it never ran
    int status = -1;
};

// Runs the command through the shell and sorts its output by the first word; other lines are
// dropped. A restart loop is still noticed: the probe's sixth start gives a sixth "start" line and
// exit code 3, which makes the status 768 (3 * 256).
probeRun runProbe(const std::string &command)
{
    probeRun result;
    FILE *out = popen((command + " 2>&1").c_str(), "r");
    if (!out)
        return result;
    std::array<char, 4096> line{};
    while (std::fgets(line.data(), line.size(), out)) {
        std::string text(line.data());
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        // Searching backwards from position 0 can match only at the start of the text, so this is
        // a prefix test.
        if (text.rfind("start ", 0) == 0)
            result.starts.push_back(text);
        else if (text.rfind("run ", 0) == 0)
            result.run = text;
    }
    // pclose waits for the command and returns its wait status, which is 0 only after a normal
    // exit with code 0.
    result.status = pclose(out);
    return result;
}

const std::string probe = HEAP_PROBE;
// Compared as a whole string, so the order of the two settings counts as well. The padding is 64
// MiB (64 * 1024 * 1024).
const std::string hugePages = "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864";

// The dynamic loader this test program was started by.
std::string dynamicLoader()
{
    Dl_info info{};
    // AT_BASE is the address at which the kernel mapped the loader; dladdr turns it into a file
    // name. Without such an address or name the result is empty, which the caller has to check.
    const unsigned long base = getauxval(AT_BASE);
    if (!base || !dladdr(reinterpret_cast<void *>(base), &info) || !info.dli_fname)
        return {};
    return info.dli_fname;
}

// Checks the decision alone, without starting a process. The refusing rows each bring one reason
// against a restart, so a reason that is no longer honoured fails its own row.
TEST(HeapRestart, decidesOnceAndNeverInSecureModeOrAForeignImage)
{
    struct decision {
        const char *tunables;
        // The marker also carries the user's setting across the restart: "-" for an unset
        // GLIBC_TUNABLES, "=" and the old text for a set one.
        const char *marker;
        bool secure;
        bool ownImage;
        bool restart;
    } cases[] = {
        {nullptr, nullptr, false, true, true},
        {"glibc.malloc.arena_max=2", nullptr, false, true, true},
        {"glibc.malloc.hugetlb=0", nullptr, false, true, false}, // the user's own choice
        {nullptr, "-", false, true, false}, // the restarted start
        {nullptr, "=glibc.malloc.arena_max=2", false, true, false},
        {nullptr, nullptr, true, true, false}, // set-id or capabilities
        {nullptr, nullptr, false, false, false}, // loader, valgrind
    };
    // The rows have no names, so a failure prints the four inputs; a null pointer is shown as "-".
    for (const decision &c : cases)
        EXPECT_EQ(heapRestartWanted(c.tunables, c.marker, c.secure, c.ownImage), c.restart)
            << (c.tunables ? c.tunables : "-") << " " << (c.marker ? c.marker : "-") << " " << c.secure << " "
            << c.ownImage;
    EXPECT_EQ(heapRestartTunables(nullptr), hugePages);
    // A value the user gave is kept, even 0, and only the missing setting is appended after a
    // colon.
    EXPECT_EQ(heapRestartTunables("glibc.malloc.top_pad=0"), "glibc.malloc.top_pad=0:glibc.malloc.hugetlb=1");
}

// Follows the environment through real starts. With arena_max=2 set, the second start sees it
// followed by both heap settings and the marker holding the old text; the run line then shows
// arena_max=2 alone and no marker. "args=2" shows that the arguments survive the restart.
TEST(HeapRestart, restartsOnceAndChildrenGetTheUsersEnvironment)
{
    struct start {
        // Put into a shell command without quotes, so a value must not contain spaces or shell
        // characters.
        const char *environment; // for env -i
        std::vector<std::string> starts;
        const char *run;
    } cases[] = {
        {"",
         {"start 1 secure=0 GLIBC_TUNABLES=(unset) QV_HEAP_RESTART=(unset)",
          "start 2 secure=0 GLIBC_TUNABLES=" + hugePages + " QV_HEAP_RESTART=-"},
         "run GLIBC_TUNABLES=(unset) QV_HEAP_RESTART=(unset) args=2"},
        {"GLIBC_TUNABLES=glibc.malloc.arena_max=2",
         {"start 1 secure=0 GLIBC_TUNABLES=glibc.malloc.arena_max=2 QV_HEAP_RESTART=(unset)",
          "start 2 secure=0 GLIBC_TUNABLES=glibc.malloc.arena_max=2:" + hugePages +
              " QV_HEAP_RESTART==glibc.malloc.arena_max=2"},
         "run GLIBC_TUNABLES=glibc.malloc.arena_max=2 QV_HEAP_RESTART=(unset) args=2"},
        {"GLIBC_TUNABLES=glibc.malloc.hugetlb=0",
         {"start 1 secure=0 GLIBC_TUNABLES=glibc.malloc.hugetlb=0 QV_HEAP_RESTART=(unset)"},
         "run GLIBC_TUNABLES=glibc.malloc.hugetlb=0 QV_HEAP_RESTART=(unset) args=2"},
        // A marker (the C library may have dropped the variable) ends it.
        {"QV_HEAP_RESTART=-",
         {"start 1 secure=0 GLIBC_TUNABLES=(unset) QV_HEAP_RESTART=-"},
         "run GLIBC_TUNABLES=(unset) QV_HEAP_RESTART=(unset) args=2"},
    };
    for (const start &c : cases) {
        const probeRun r = runProbe(std::string("env -i ") + c.environment + " " + probe + " one two");
        // The whole list is compared, so one start too many fails as surely as a wrong setting.
        EXPECT_EQ(r.starts, c.starts) << c.environment;
        EXPECT_EQ(r.run, c.run) << c.environment;
        EXPECT_EQ(r.status, 0) << c.environment;
    }
}

// Here the executed file is the loader and the probe merely its argument, the case of a foreign
// image: one start, no marker, and the program still runs to its end.
TEST(HeapRestart, startedThroughTheDynamicLoaderRunsWithoutRestart)
{
    const std::string loader = dynamicLoader();
    ASSERT_FALSE(loader.empty());
    const probeRun r = runProbe("env -i " + loader + " " + probe + " one two");
    EXPECT_EQ(r.starts, std::vector<std::string>{"start 1 secure=0 GLIBC_TUNABLES=(unset) QV_HEAP_RESTART=(unset)"});
    EXPECT_EQ(r.run, "run GLIBC_TUNABLES=(unset) QV_HEAP_RESTART=(unset) args=2");
    EXPECT_EQ(r.status, 0);
}

// Reports a failure without ending the calling test, so the checks after it still run. The path
// reaches the shell unquoted and must be a plain one.
void removeFolder(const std::string &folder)
{
    if (std::system(("rm -rf " + folder).c_str()) != 0)
        ADD_FAILURE() << "could not remove " << folder;
}

// A program given capabilities runs in secure mode; the restart would be
// useless there and, without the marker, endless.
TEST(HeapRestart, secureModeNeverRestarts)
{
    if (geteuid() != 0 || system("command -v setcap >/dev/null && command -v setpriv >/dev/null") != 0)
        GTEST_SKIP() << "needs root, setcap and setpriv to start a program with capabilities";
    char folder[] = "/tmp/heapProbeXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // mkdtemp makes the folder for its owner alone; the probe runs as user 65534 below and must be
    // able to reach the copy.
    chmod(folder, 0755);
    // The capability goes on a copy, so the probe used by the other tests keeps starting in normal
    // mode.
    const std::string copy = std::string(folder) + "/heap_probe";
    ASSERT_EQ(system(("cp " + probe + " " + copy).c_str()), 0);
    if (system(("setcap cap_net_bind_service+ep " + copy + " 2>/dev/null").c_str()) != 0) {
        removeFolder(folder);
        GTEST_SKIP() << "the file system takes no capabilities";
    }
    // The change of user is needed: for a real user of root, Linux does not turn on secure mode
    // because of file capabilities.
    const probeRun r = runProbe("env -i setpriv --reuid=65534 --regid=65534 --clear-groups " + copy + " one two");
    // The probe has ended by now, and removing the folder before the checks cleans up whatever
    // they find.
    removeFolder(folder);
    EXPECT_EQ(r.starts, std::vector<std::string>{"start 1 secure=1 GLIBC_TUNABLES=(unset) QV_HEAP_RESTART=(unset)"});
    EXPECT_EQ(r.run, "run GLIBC_TUNABLES=(unset) QV_HEAP_RESTART=(unset) args=2");
    EXPECT_EQ(r.status, 0);
}

} // namespace
