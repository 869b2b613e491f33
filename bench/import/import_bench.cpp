// Imports files through the import driver with every reader's default
// settings and no dialogs, and prints one line per file: bytes, elements,
// points, seconds, MB/s, million points per second, the peak resident
// memory the import added (and the points' own 32 bytes each beside it), the
// process's peak resident memory so far and the result code; then a total line. SVG files
// are also imported by the SVG reader's core alone (file reading, parsing
// and the walk into elements, with the dialog's start values): a "core"
// line before the driver's.
//
//   import [--verbose] [--repeat N] [--export] FILE...
//                                          each file N times (default 1):
//                                          the first run pays for fresh
//                                          memory, later ones reuse it;
//                                          --export also exports each
//                                          imported project as CSV and HPGL
//                                          (to /dev/null) and prints the
//                                          export times
//   import --generate hpgl|csv|dxf N OUT   writes a test file of N commands,
//                                          rows or entities
//   import --generate svg MB OUT           writes an SVG file of about MB
//                                          megabytes: paths in nested groups
//                                          with transforms
//   import --generate stl|stl-text N OUT   writes a closed mesh of about N
//                                          facets (a sphere), as a binary or
//                                          text STL file
//
// STL files are also read by the STL reader's core alone (the file read
// and the mesh built, with the dialog's start values, not sliced): a "core"
// line with facets per second before the driver's, whose time includes the
// slicing of the mesh.
//
// The readers' own diagnostics are silenced while a file is imported
// (--verbose keeps them). Every input is imported whatever it holds; the
// program exits 0 unless its arguments are wrong.
#include "exchange/exportCSV.h"
#include "exchange/exportHPGL.h"
#include "exchange/importDriver.h"
#include "exchange/importHelpers.h"
#include "exchange/importSTL.h"
#include "exchange/importSVG.h"
#include "exchange/importUi.h"
#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/entitySliceGroup.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include "app/startup/processHeap.h"
#include "bench/processMemory.h"
#include "dxf_generate.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// Paths (lines, curves, closed subpaths), rectangles and circles in groups
// of groups, each level with its own transform, strokes and fills from a
// few colours, until the file holds about megabytes * 10^6 bytes.
bool generateSvg(long long megabytes, const char *path)
{
    FILE *out = std::fopen(path, "w");
    if (!out)
        return false;
    unsigned seed = 3;
    const char *const colours[] = {"#ff0000", "#00ff00", "#0000ff", "black", "rgb(255,128,0)", "teal"};
    const long long target = megabytes * 1000000;
    long long written =
        std::fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"1000\">\n");
    for (long long layer = 0; written < target; ++layer) {
        written += std::fprintf(out, "<g id=\"layer%lld\" transform=\"translate(%u,%u) rotate(%u)\">\n", layer,
                                next(seed) % 500, next(seed) % 500, next(seed) % 90);
        for (int inner = 0; inner < 4 && written < target; ++inner) {
            written += std::fprintf(out, "  <g transform=\"scale(1.%u) matrix(1,0,0,1,%u,%u)\">\n", next(seed) % 10,
                                    next(seed) % 50, next(seed) % 50);
            for (int shape = 0; shape < 8; ++shape) {
                const char *colour = colours[next(seed) % 6];
                const unsigned kind = next(seed) % 8;
                if (kind == 0) {
                    written += std::fprintf(
                        out, "    <rect x=\"%u\" y=\"%u\" width=\"%u\" height=\"%u\" stroke=\"%s\"/>\n",
                        next(seed) % 400, next(seed) % 400, 1 + next(seed) % 100, 1 + next(seed) % 100, colour);
                } else if (kind == 1) {
                    written += std::fprintf(
                        out, "    <circle cx=\"%u\" cy=\"%u\" r=\"%u.%u\" style=\"fill:none;stroke:%s\"/>\n",
                        next(seed) % 400, next(seed) % 400, 1 + next(seed) % 50, next(seed) % 10, colour);
                } else {
                    written += std::fprintf(out, "    <path fill=\"none\" stroke=\"%s\" d=\"M%u.%u,%u.%u", colour,
                                            next(seed) % 500, next(seed) % 100, next(seed) % 500, next(seed) % 100);
                    for (unsigned k = 3 + next(seed) % 6; k > 0; --k)
                        written +=
                            std::fprintf(out, " l%d.%u,%d.%u", static_cast<int>(next(seed) % 100) - 50,
                                         next(seed) % 100, static_cast<int>(next(seed) % 100) - 50, next(seed) % 100);
                    written += std::fprintf(out, " c10,%u %u,20 %u,-%u", next(seed) % 40, next(seed) % 40,
                                            next(seed) % 40, next(seed) % 40);
                    written += std::fprintf(out, " %s\"/>\n", kind == 2 ? "Z" : "H10.5 V3e1");
                }
            }
            written += std::fprintf(out, "  </g>\n");
        }
        written += std::fprintf(out, "</g>\n");
    }
    std::fputs("</svg>\n", out);
    return std::fclose(out) == 0;
}

// A sphere of radius 5 about (5, 5, 5) with about `facets` triangles
// (2 * slices * (stacks - 1)), as binary or text STL.
bool generateStl(long long facets, const char *path, bool text)
{
    FILE *out = std::fopen(path, text ? "w" : "wb");
    if (!out)
        return false;
    long long slices = 8;
    while (slices * slices < facets)
        ++slices;
    const long long stacks = slices / 2 + 1 < 3 ? 3 : slices / 2 + 1;
    const double pi = std::acos(-1.0);
    auto vertex = [&](long long i, long long j, float *v) {
        const double phi = pi * static_cast<double>(i) / static_cast<double>(stacks);
        const double theta = 2 * pi * static_cast<double>(j % slices) / static_cast<double>(slices);
        v[0] = static_cast<float>(5 + 5 * std::sin(phi) * std::cos(theta));
        v[1] = static_cast<float>(5 + 5 * std::sin(phi) * std::sin(theta));
        v[2] = static_cast<float>(5 + 5 * std::cos(phi));
    };
    std::vector<float> triangles; // 9 floats each
    for (long long i = 0; i < stacks; ++i)
        for (long long j = 0; j < slices; ++j) {
            float a[3], b[3], c[3], d[3];
            vertex(i, j, a);
            vertex(i + 1, j, b);
            vertex(i + 1, j + 1, c);
            vertex(i, j + 1, d);
            if (i != stacks - 1)
                triangles.insert(triangles.end(), {a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]});
            if (i != 0)
                triangles.insert(triangles.end(), {a[0], a[1], a[2], c[0], c[1], c[2], d[0], d[1], d[2]});
        }
    const size_t count = triangles.size() / 9;
    bool ok = true;
    if (text) {
        ok = std::fputs("solid sphere\n", out) >= 0;
        for (size_t t = 0; t < count && ok; ++t) {
            const float *v = &triangles[9 * t];
            ok = std::fprintf(out,
                              "  facet normal 0.000000e+00 0.000000e+00 1.000000e+00\n    outer loop\n"
                              "      vertex %e %e %e\n      vertex %e %e %e\n      vertex %e %e %e\n"
                              "    endloop\n  endfacet\n",
                              v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]) > 0;
        }
        ok = ok && std::fputs("endsolid sphere\n", out) >= 0;
    } else {
        char header[80] = "binary sphere";
        ok = std::fwrite(header, 1, 80, out) == 80;
        const uint32_t n = static_cast<uint32_t>(count);
        unsigned char countBytes[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                       static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
        ok = ok && std::fwrite(countBytes, 1, 4, out) == 4;
        // Host order is little-endian on the machines the benchmark runs on.
        unsigned char record[50] = {};
        for (size_t t = 0; t < count && ok; ++t) {
            std::memcpy(record + 12, &triangles[9 * t], 36);
            ok = std::fwrite(record, 1, 50, out) == 50;
        }
    }
    return std::fclose(out) == 0 && ok;
}

bool isStlPath(const char *path)
{
    const size_t n = std::strlen(path);
    return n >= 4 && strcasecmp(path + n - 4, ".stl") == 0;
}

// The STL reader's core on the file: the read and the mesh, not sliced.
// Returns the result code; facets and seconds are filled.
int importStlCore(const char *path, long long &facets, double &seconds)
{
    projectData project;
    setProjectDefaults(&project);
    importList list;
    const auto start = std::chrono::steady_clock::now();
    const int result = importSTLFile(&project, path, list, sliceableImportSettings());
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    facets = list.size() == 1 && list[0] ? list[0]->pointCount / 4 : 0;
    destroyImportList(list);
    return result;
}

bool isSvgPath(const char *path)
{
    const size_t n = std::strlen(path);
    return n >= 4 && strcasecmp(path + n - 4, ".svg") == 0;
}

// The SVG reader's core on the file: reading, parsing and the walk into
// elements with the dialog's start values. Fills the tally and the seconds
// of the import alone (not the project's set-up and tear-down); returns the
// result code.
int importSvgCore(const char *path, tally &t, double &seconds, bool verbose)
{
    projectData project;
    setProjectDefaults(&project);
    importList list;
    createEntityForPen(list, -1, &project);
    fileText text;
    uint64_t length = 0;
    int result = 0;
    {
        quietStreams quiet(!verbose);
        const auto start = std::chrono::steady_clock::now();
        result = readWholeFile(path, text, length);
        if (result == RESULT_OK)
            result = importSVGText(&project, text.data(), static_cast<size_t>(length), list, svgImportSettings(),
                                   "bench.svg");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    for (entityBase *element : list) {
        if (element && isGroupElement(element))
            count(static_cast<entityGroup *>(element), t);
    }
    destroyImportList(list);
    return result;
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
    // The heap on huge pages where the system has them (the programs start
    // on the ordinary one; bench/compare_heaps.py sets the two side by side).
    preferHugePageHeap(argv);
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
        else if (std::strcmp(argv[2], "svg") == 0)
            written = generateSvg(n, argv[4]);
        else if (std::strcmp(argv[2], "stl") == 0 || std::strcmp(argv[2], "stl-text") == 0)
            written = generateStl(n, argv[4], argv[2][3] != 0);
        else {
            std::fprintf(stderr, "import: unknown kind '%s' (hpgl, csv, dxf, svg, stl or stl-text)\n", argv[2]);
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
    int repeat = 1;
    bool exports = false;
    for (;;) {
        if (argc > first && std::strcmp(argv[first], "--verbose") == 0) {
            verbose = true;
            ++first;
        } else if (argc > first && std::strcmp(argv[first], "--export") == 0) {
            exports = true;
            ++first;
        } else if (argc > first + 1 && std::strcmp(argv[first], "--repeat") == 0) {
            repeat = std::atoi(argv[first + 1]);
            if (repeat < 1)
                repeat = 1;
            first += 2;
        } else {
            break;
        }
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: import [--verbose] [--repeat N] [--export] FILE...\n"
                             "       import --generate hpgl|csv|dxf N OUT\n       import --generate svg MB OUT\n"
                             "       import --generate stl|stl-text N OUT\n");
        return 2;
    }

    wxInitializer initializer;
    wxInitAllImageHandlers();

    long long totalBytes = 0, totalElements = 0, totalPoints = 0;
    double totalSeconds = 0;
    int files = 0;
    for (int run = 0; run < repeat * (argc - first); ++run) {
        const int a = first + run % (argc - first);
        const wxString path = wxString::FromUTF8(argv[a]);
        const wxString name = wxFileName(path).GetFullName();
        long long bytes = 0;
        struct stat info {};
        if (stat(argv[a], &info) == 0 && S_ISREG(info.st_mode))
            bytes = static_cast<long long>(info.st_size);

        if (isSvgPath(argv[a])) {
            tally core;
            int coreResult = 0;
            const peakMemory corePeak;
            double coreSeconds = 0;
            coreResult = importSvgCore(argv[a], core, coreSeconds, verbose);
            std::printf("%s (core): %lld bytes, %lld elements, %lld points, %.3f s, %.1f MB/s, %.2f Mpoints/s, "
                        "peak +%.1f MB, result 0x%04X\n",
                        argv[a], bytes, core.elements, core.points, coreSeconds, megabytesPerSecond(bytes, coreSeconds),
                        coreSeconds > 0 ? core.points / coreSeconds / 1e6 : 0.0, corePeak.addedMegabytes(), coreResult);
        }

        if (isStlPath(argv[a])) {
            long long facets = 0;
            double coreSeconds = 0;
            int coreResult = 0;
            {
                quietStreams quiet(!verbose);
                coreResult = importStlCore(argv[a], facets, coreSeconds);
            }
            std::printf("%s (core): %lld bytes, %lld facets, %.3f s, %.2f M facets/s, %.1f MB/s, result 0x%04X\n",
                        argv[a], bytes, facets, coreSeconds, coreSeconds > 0 ? facets / coreSeconds / 1e6 : 0.0,
                        megabytesPerSecond(bytes, coreSeconds), coreResult);
        }

        projectData project;
        setProjectDefaults(&project);
        importUi ui;
        int result = 0;
        const peakMemory peak;
        const auto start = std::chrono::steady_clock::now();
        {
            quietStreams quiet(!verbose);
            result = importFileWith(name, path, &project, ui);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        tally t;
        count(project.rootGroup, t);
        // Peak memory of the process so far: with one file per run, the
        // import's own peak beside the time.
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%s: %lld bytes, %lld elements, %lld points, %.3f s, %.1f MB/s, %.2f Mpoints/s, peak +%.1f MB "
                    "(points %.1f MB), peak RSS %.1f MB, result 0x%04X\n",
                    argv[a], bytes, t.elements, t.points, seconds, megabytesPerSecond(bytes, seconds),
                    seconds > 0 ? t.points / seconds / 1e6 : 0.0, peak.addedMegabytes(), t.points * 32.0 / 1048576.0,
                    static_cast<double>(usage.ru_maxrss) / 1024.0, result);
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
