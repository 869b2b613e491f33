// Imports files through the import driver with every reader's default
// settings and no dialogs, and prints one line per file: bytes, elements,
// points, seconds, MB/s and the result code; then a total line.
//
//   import FILE...
//   import --export FILE...                also exports each imported project
//                                          as CSV and HPGL (to /dev/null) and
//                                          prints the export times
//   import --generate hpgl|csv|dxf N OUT   writes a test file of N commands,
//                                          rows or entities
//
// The readers' own diagnostics are silenced while a file is imported
// (--verbose keeps them). Every input is imported whatever it holds; the
// program exits 0 unless its arguments are wrong.
#include "exchange/exportCSV.h"
#include "exchange/exportHPGL.h"
#include "exchange/importDriver.h"
#include "exchange/importUi.h"
#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/projectData.h"

#include "dxf_generate.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct tally {
    long long elements = 0;
    long long points = 0;
};

void count(entityGroup *group, tally &t)
{
    for (entityBase *child : group->children) {
        if (isGroupElement(child)) {
            count(static_cast<entityGroup *>(child), t);
        } else {
            ++t.elements;
            t.points += child->pointCount;
        }
    }
}

// Sends the standard output and error streams to /dev/null while alive.
class quietStreams {
public:
    explicit quietStreams(bool active)
    {
        if (!active)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull < 0)
            return;
        savedOut = dup(1);
        savedErr = dup(2);
        dup2(devnull, 1);
        dup2(devnull, 2);
        close(devnull);
    }
    ~quietStreams()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        if (savedOut >= 0) {
            dup2(savedOut, 1);
            close(savedOut);
        }
        if (savedErr >= 0) {
            dup2(savedErr, 2);
            close(savedErr);
        }
    }

private:
    int savedOut = -1;
    int savedErr = -1;
};

// A pseudo-random sequence that is the same on every run.
unsigned next(unsigned &state)
{
    state = state * 1103515245u + 12345u;
    return (state >> 8) & 0xFFFF;
}

bool generateHpgl(long long commands, const char *path)
{
    FILE *out = std::fopen(path, "w");
    if (!out)
        return false;
    unsigned seed = 1;
    std::fputs("IN;SP1;PU0,0;\n", out);
    for (long long i = 0; i < commands; ++i) {
        const unsigned kind = next(seed) % 16;
        if (kind == 0)
            std::fprintf(out, "SP%u;", 1 + next(seed) % 8);
        else if (kind == 1)
            std::fprintf(out, "CI%u;", 10 + next(seed) % 500);
        else if (kind < 6)
            std::fprintf(out, "PU%u,%u;", next(seed) % 40000, next(seed) % 40000);
        else {
            std::fprintf(out, "PD%u,%u", next(seed) % 40000, next(seed) % 40000);
            for (unsigned k = next(seed) % 6; k > 0; --k)
                std::fprintf(out, ",%u,%u", next(seed) % 40000, next(seed) % 40000);
            std::fputs(";", out);
        }
        if (i % 8 == 7)
            std::fputs("\n", out);
    }
    std::fputs("PU;SP0;\n", out);
    return std::fclose(out) == 0;
}

bool generateCsv(long long rows, const char *path)
{
    FILE *out = std::fopen(path, "w");
    if (!out)
        return false;
    unsigned seed = 2;
    std::fputs("\"X [um]\";\"Y [um]\";\"ON\";\"Power [%]\";\"Frequency [Hz]\";\"JumpSpeed [um/s]\";"
               "\"MarkSpeed [um/s]\";\"LaserOffDelay [usec]\";\"LaserOnDelay [usec]\";\"JumpDelay [usec]\";"
               "\"MarkDelay [usec]\";\"PolyDelay [usec]\"\r\n;;;;;;\r\n",
               out);
    for (long long i = 0; i < rows; ++i) {
        const int x = static_cast<int>(next(seed) % 100000) - 50000;
        const int y = static_cast<int>(next(seed) % 100000) - 50000;
        const unsigned on = next(seed) % 8 == 0 ? 0 : (next(seed) % 64 == 0 ? 2 : 1);
        if (i % 5000 == 0)
            std::fprintf(out, "%d;%d;%u;%u.%06u;%u;50000000;2500000;450;300;500;2500;2500\r\n", x, y, on,
                         10 + next(seed) % 8 * 10, next(seed) % 1000000, 20000 + next(seed) % 4 * 1000);
        else
            std::fprintf(out, "%d;%d;%u;;;;;;;;;\r\n", x, y, on);
    }
    return std::fclose(out) == 0;
}

double megabytesPerSecond(long long bytes, double seconds)
{
    return seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0;
}

int writeCSVTo(const char *path, projectData *project)
{
    std::FILE *out = std::fopen(path, "wb");
    if (!out)
        return -1;
    const int result = writeCSV(out, 0, ';', project);
    std::fclose(out);
    return result;
}

int writeHPGLTo(const char *path, projectData *project)
{
    std::FILE *out = std::fopen(path, "wb");
    if (!out)
        return -1;
    const int result = writeHPGL(out, 0.01f, project);
    std::fclose(out);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--generate") == 0) {
        char *end = nullptr;
        const long long n = std::strtoll(argv[3], &end, 10);
        if (!end || *end || n < 0) {
            std::fprintf(stderr, "import: bad count '%s'\n", argv[3]);
            return 2;
        }
        bool written = false;
        if (std::strcmp(argv[2], "hpgl") == 0)
            written = generateHpgl(n, argv[4]);
        else if (std::strcmp(argv[2], "csv") == 0)
            written = generateCsv(n, argv[4]);
        else if (std::strcmp(argv[2], "dxf") == 0)
            written = generateDxf(n, argv[4]);
        else {
            std::fprintf(stderr, "import: unknown kind '%s' (hpgl, csv or dxf)\n", argv[2]);
            return 2;
        }
        if (!written) {
            std::fprintf(stderr, "import: cannot write '%s'\n", argv[4]);
            return 2;
        }
        return 0;
    }
    int first = 1;
    bool verbose = false;
    bool exports = false;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--verbose") == 0)
            verbose = true;
        else if (std::strcmp(argv[first], "--export") == 0)
            exports = true;
        else
            break;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: import [--verbose] FILE...\n       import --generate hpgl|csv|dxf N OUT\n");
        return 2;
    }

    wxInitializer initializer;
    wxInitAllImageHandlers();

    long long totalBytes = 0, totalElements = 0, totalPoints = 0;
    double totalSeconds = 0;
    int files = 0;
    for (int a = first; a < argc; ++a) {
        const wxString path = wxString::FromUTF8(argv[a]);
        const wxString name = wxFileName(path).GetFullName();
        long long bytes = 0;
        struct stat info {};
        if (stat(argv[a], &info) == 0 && S_ISREG(info.st_mode))
            bytes = static_cast<long long>(info.st_size);

        projectData project;
        setProjectDefaults(&project);
        importUi ui;
        int result = 0;
        const auto start = std::chrono::steady_clock::now();
        {
            quietStreams quiet(!verbose);
            result = importFileWith(name, path, &project, ui);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        tally t;
        count(project.rootGroup, t);
        std::printf("%s: %lld bytes, %lld elements, %lld points, %.3f s, %.1f MB/s, result 0x%04X\n", argv[a],
                    bytes, t.elements, t.points, seconds, megabytesPerSecond(bytes, seconds), result);
        if (exports) {
            // The exports write into the null device: what is measured is
            // the walk and the formatting, not the disk.
            auto timed = [](auto write) {
                const auto begin = std::chrono::steady_clock::now();
                const int code = write();
                const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
                return std::make_pair(code, took.count());
            };
            const auto csv = timed([&] { return writeCSVTo("/dev/null", &project); });
            const auto hpgl = timed([&] { return writeHPGLTo("/dev/null", &project); });
            std::printf("  export %s: CSV %.3f s (0x%04X), HPGL %.3f s (0x%04X)\n", argv[a], csv.second, csv.first,
                        hpgl.second, hpgl.first);
        }
        std::fflush(stdout);
        ++files;
        totalBytes += bytes;
        totalElements += t.elements;
        totalPoints += t.points;
        totalSeconds += seconds;
    }
    std::printf("total: %d files, %lld bytes, %lld elements, %lld points, %.3f s, %.1f MB/s\n", files, totalBytes,
                totalElements, totalPoints, totalSeconds, megabytesPerSecond(totalBytes, totalSeconds));
    return 0;
}
