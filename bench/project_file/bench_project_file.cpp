// Times saving and loading the project file for two shapes of project:
// 10^6 points in 10^3 elements, and 10^5 elements of one point each. Prints
// the throughput of each and its ratio to copying the same file with cp
// (the save includes the flush to disk and the rename that make it safe).
//   project_file --write ELEMENTS POINTS OUT   writes a project of ELEMENTS
//                                              elements of POINTS points
//   project_file FILE                          times loading FILE once, as a
//                                              program just started does

#include "app/startup/processHeap.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/projectData.h"
#include "model/vadoProject.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using clockType = std::chrono::steady_clock;

double secondsSince(clockType::time_point start)
{
    return std::chrono::duration<double>(clockType::now() - start).count();
}

// Builds the elements straight into the root group, without an importer. Each one gets its own
// point array, and pointCount must match the length asked for in the line above it. The callers
// pass counts of at least 1 and have run setProjectDefaults on the project beforehand.
void fill(projectData &project, int elements, int pointsEach)
{
    for (int e = 0; e < elements; ++e) {
        auto *element = new entityPrimary(&project, project.rootGroup);
        element->name = wxString::Format("Element %d", e);
        element->points = vado_geom_realloc(nullptr, pointsEach);
        element->pointCount = static_cast<uint32_t>(pointsEach);
        for (int p = 0; p < pointsEach; ++p) {
            // Elements start 0.5 apart in x and their points step by 0.01, so for e = 2 and p = 3
            // the point is (1.03, -0.06). With 1000 points an element spans 9.99 in x and overlaps
            // its neighbours.
            element->points[p].x = (e * 0.5 + p * 0.01);
            element->points[p].y = -p * 0.02;
            element->points[p].z = 0;
            // Sets the flag on the points with p = 49, 99, 149 and so on: 20 of them in an element
            // of 1000 points, none in an element of one point.
            element->points[p].flags = (p % 50 == 49) ? VADO_PT_JUMP : 0;
        }
        project.rootGroup->addChild(element, nullptr, false, false);
    }
}

// Decimal megabytes (10^6 bytes). A failed stat gives 0, which makes the printed throughput 0 as
// well.
double fileMegabytes(const std::string &path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_size / 1e6 : 0;
}

// Each round saves, loads and copies in that order, because the load and the copy both read the
// file the save has just written. The best of the three rounds counts for each step. The project
// is filled once, before any clock starts.
void run(const char *label, int elements, int pointsEach, const std::string &folder)
{
    const std::string path = folder + "/bench.zizer";
    const std::string copyPath = folder + "/copy.zizer";
    projectData project;
    setProjectDefaults(&project);
    fill(project, elements, pointsEach);

    const int rounds = 3;
    // Larger than any real time, so the first round replaces it.
    double bestSave = 1e9, bestLoad = 1e9, bestCopy = 1e9;
    for (int round = 0; round < rounds; ++round) {
        auto start = clockType::now();
        if (vadoProject().save(path, &project, false) != 0) {
            std::printf("%s: save failed\n", label);
            return;
        }
        bestSave = std::min(bestSave, secondsSince(start));

        // A new project for each round, so that the child count checked below comes from this load
        // alone. Its construction and defaults stay outside the timing.
        projectData loaded;
        setProjectDefaults(&loaded);
        start = clockType::now();
        vadoProject reader;
        // A load that dropped elements would look faster than it is, so only a complete one is
        // timed.
        if (reader.load(path, &loaded, false) != PROJECT_LOAD_OK || reader.droppedElements() != 0 ||
            loaded.rootGroup->getChildCount() != elements) {
            std::printf("%s: load failed\n", label);
            return;
        }
        bestLoad = std::min(bestLoad, secondsSince(start));

        start = clockType::now();
        // The time includes starting the shell and cp, which weighs more the smaller the file is.
        // The quotes keep each path one argument.
        if (std::system(("cp '" + path + "' '" + copyPath + "'").c_str()) != 0) {
            std::printf("%s: cp failed\n", label);
            return;
        }
        bestCopy = std::min(bestCopy, secondsSince(start));
    }
    const double megabytes = fileMegabytes(path);
    std::printf("%s: %.1f MB file\n", label, megabytes);
    // The ratio compares times, not speeds: a save of 0.5 s against a copy of 0.2 s prints 2.50x,
    // so above 1 means slower than cp.
    std::printf("  save %8.3f s %8.1f MB/s  (%.2fx cp)\n", bestSave, megabytes / bestSave, bestSave / bestCopy);
    std::printf("  load %8.3f s %8.1f MB/s  (%.2fx cp)\n", bestLoad, megabytes / bestLoad, bestLoad / bestCopy);
    std::printf("  cp   %8.3f s %8.1f MB/s\n", bestCopy, megabytes / bestCopy);
    // main's rmdir only removes an empty folder, so both files have to go first.
    std::remove(path.c_str());
    std::remove(copyPath.c_str());
}

int writeShape(int elements, int pointsEach, const char *path)
{
    // atoi returns 0 for text that is not a number, so this catches such arguments too.
    if (elements < 1 || pointsEach < 1) {
        std::fprintf(stderr, "project_file: ELEMENTS and POINTS must be above 0\n");
        return 2;
    }
    projectData project;
    setProjectDefaults(&project);
    fill(project, elements, pointsEach);
    if (vadoProject().save(wxString::FromUTF8(path), &project, false) != 0) {
        std::fprintf(stderr, "project_file: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

int loadOnce(const char *path)
{
    projectData loaded;
    setProjectDefaults(&loaded);
    const auto start = clockType::now();
    vadoProject reader;
    const int result = reader.load(wxString::FromUTF8(path), &loaded, false);
    // Read before the result check and the point count below, so neither adds to the load time.
    const double seconds = secondsSince(start);
    if (result != PROJECT_LOAD_OK) {
        std::printf("%s: load failed (%d)\n", path, result);
        return 1;
    }
    // 64 bits, since the sum of many 32-bit point counts can exceed 32 bits.
    uint64_t points = 0;
    entityGroup::iterator it;
    for (entityBase *child = loaded.rootGroup->getChild(true, &it); child;
         child = loaded.rootGroup->getChild(false, &it))
        points += child->pointCount;
    const double megabytes = fileMegabytes(path);
    std::printf("%s: %.1f MB, %d elements, %llu points, load %.3f s, %.1f MB/s\n", path, megabytes,
                loaded.rootGroup->getChildCount(), static_cast<unsigned long long>(points), seconds,
                megabytes / seconds);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    preferHugePageHeap(argv);
    if (argc == 5 && std::string(argv[1]) == "--write")
        return writeShape(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (argc == 2)
        return loadOnce(argv[1]);
    if (argc != 1) {
        std::fprintf(stderr, "usage: project_file\n       project_file --write ELEMENTS POINTS OUT\n"
                             "       project_file FILE\n");
        return 2;
    }
    // mkdtemp writes the folder's name over the X's, so this must be a writable array, and folder
    // points into it.
    char pattern[] = "/tmp/qv_bench_project_XXXXXX";
    const char *folder = mkdtemp(pattern);
    if (!folder) {
        std::printf("no temporary folder\n");
        return 1;
    }
    // Both shapes go through the same steps: the first is dominated by points, the second by the
    // cost per element.
    run("10^6 points in 10^3 elements", 1000, 1000, folder);
    run("10^5 elements of one point", 100000, 1, folder);
    rmdir(folder);
    return 0;
}
