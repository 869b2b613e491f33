// Reads DXF files with the reader, tessellates every entity (exploding block
// inserts as the importer does) and prints one line per file with the bytes,
// the entities by kind, the points produced, the seconds and the MB/s; then
// writes the model back as ASCII DXF to a temporary file and prints the
// bytes, seconds and MB/s of the write; then a total line.
//
//   dxf_read FILE...
//   dxf_read --generate N OUT   writes a mixed-entity ASCII drawing
//
// Exits 1 only when the reader breaks a promise the importer relies on
// (points that are not finite, face indices outside the vertices); a file
// that the reader rejects is reported and is not a failure.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/startup/processHeap.h"
#include "dxf/dxfrEntity.h"
#include "dxf/dxfrInput.h"
#include "dxf/dxfrModel.h"
#include "dxf/dxfrOutput.h"
#include "dxf_generate.h"

namespace {

struct Tally {
    int64_t byKind[64] = {};
    std::map<std::string, int64_t> rawKinds; // entities the reader keeps raw, by name
    int64_t entities = 0;
    int64_t points = 0;
    int64_t broken = 0;
    dxfrVec3Array vertices;
    std::vector<int32_t> indices;
    std::map<std::string, int64_t> kinds() const
    {
        std::map<std::string, int64_t> all = rawKinds;
        for (int k = 0; k < 64; ++k)
            if (byKind[k])
                all[names[k]] += byKind[k];
        return all;
    }
    const char *names[64] = {};
};

bool tessellateOne(dxfrVisitState &, dxfrEntity &entity, void *data)
{
    Tally &t = *static_cast<Tally *>(data);
    ++t.entities;
    int32_t kind = entity.kind();
    if (kind == dxfrKindRawEntity)
        ++t.rawKinds[entity.dxfName()];
    else if (kind >= 0 && kind < 64 && t.byKind[kind]++ == 0)
        t.names[kind] = entity.dxfName();
    dxfrVec3 extrusion;
    double thickness = 0;
    entity.tessellate(t.vertices, t.indices, extrusion, thickness);
    t.points += static_cast<int64_t>(t.vertices.size());
    for (const dxfrVec3 &p : t.vertices)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            ++t.broken;
            break;
        }
    for (int32_t i : t.indices)
        if (i < -1 || i >= static_cast<int32_t>(t.vertices.size())) {
            ++t.broken;
            break;
        }
    return true;
}

double megabytesPerSecond(int64_t bytes, double seconds)
{
    return seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0;
}

struct WriteFigure {
    bool ok = false;
    int64_t bytes = 0;
    double seconds = 0;
};

// Writes the model to a temporary file (closed, so the figure includes
// handing every byte to the system) and removes it.
WriteFigure timeWrite(const dxfrModel &model)
{
    WriteFigure figure;
    const char *folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/dxf_write-XXXXXX";
    int fd = mkstemp(&path[0]);
    if (fd < 0)
        return figure;
    ::close(fd);
    auto start = std::chrono::steady_clock::now();
    dxfrOutput out;
    bool wrote = out.open(path.c_str()) && model.write(out);
    figure.ok = out.close() && wrote;
    figure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figure.bytes = out.bytesWritten();
    unlink(path.c_str());
    return figure;
}

} // namespace

int main(int argc, char **argv)
{
    // The heap on huge pages where the system has them (the programs start
    // on the ordinary one; bench/compare_heaps.py sets the two side by side).
    preferHugePageHeap(argv);
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
        char *end = nullptr;
        long long n = std::strtoll(argv[2], &end, 10);
        if (!end || *end || n < 0) {
            std::fprintf(stderr, "dxf_read: bad entity count '%s'\n", argv[2]);
            return 2;
        }
        if (!generateDxf(n, argv[3])) {
            std::fprintf(stderr, "dxf_read: cannot write '%s'\n", argv[3]);
            return 2;
        }
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: dxf_read FILE...\n       dxf_read --generate N OUT\n");
        return 2;
    }

    int64_t totalBytes = 0, totalEntities = 0, totalPoints = 0, broken = 0, totalWritten = 0;
    double totalSeconds = 0, totalWriteSeconds = 0;
    int files = 0;
    for (int a = 1; a < argc; ++a) {
        const char *path = argv[a];
        Tally tally;
        auto start = std::chrono::steady_clock::now();
        dxfrInput input;
        if (!input.open(path)) {
            std::printf("%s: cannot be opened or is empty\n", path);
            continue;
        }
        dxfrModel model(false);
        bool parsed = model.parse(input);
        model.forEachEntity(tessellateOne, &tally, false, true, false);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int64_t bytes = input.fileSize();

        std::string kinds;
        for (const auto &k : tally.kinds()) {
            if (!kinds.empty())
                kinds += ", ";
            kinds += k.first + " " + std::to_string(k.second);
        }
        std::printf("%s: %lld bytes, %lld entities (%s), %lld points, %.3f s, %.1f MB/s%s\n", path,
                    static_cast<long long>(bytes), static_cast<long long>(tally.entities), kinds.c_str(),
                    static_cast<long long>(tally.points), seconds, megabytesPerSecond(bytes, seconds),
                    parsed ? "" : (", parse failed at " + std::to_string(input.position())).c_str());
        WriteFigure written = timeWrite(model);
        std::printf("%s: write %lld bytes, %.3f s, %.1f MB/s%s\n", path, static_cast<long long>(written.bytes),
                    written.seconds, megabytesPerSecond(written.bytes, written.seconds),
                    written.ok ? "" : ", write failed");
        totalWritten += written.bytes;
        totalWriteSeconds += written.seconds;
        if (tally.broken)
            std::printf("%s: %lld entities tessellated into non-finite points or faces outside their vertices\n", path,
                        static_cast<long long>(tally.broken));
        ++files;
        totalBytes += bytes;
        totalEntities += tally.entities;
        totalPoints += tally.points;
        totalSeconds += seconds;
        broken += tally.broken;
    }
    std::printf("total: %d files, %lld bytes, %lld entities, %lld points, %.3f s, %.1f MB/s\n", files,
                static_cast<long long>(totalBytes), static_cast<long long>(totalEntities),
                static_cast<long long>(totalPoints), totalSeconds, megabytesPerSecond(totalBytes, totalSeconds));
    std::printf("total write: %lld bytes, %.3f s, %.1f MB/s\n", static_cast<long long>(totalWritten), totalWriteSeconds,
                megabytesPerSecond(totalWritten, totalWriteSeconds));
    return broken ? 1 : 0;
}
