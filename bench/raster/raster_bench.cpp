// Raster benchmark. Prints millions of pixels per second for each stage of
// the raster import:
//   raster FILE        any picture the loader reads
//   raster             generated pictures of 4000 x 3000 and 8000 x 6000
// Stages: load (decode, file only), adjust (colour adjustment), grey,
// quantise (Floyd-Steinberg), dots (the dither mode's elements: one dot per
// black pixel), dither (the whole dither conversion at one dot per pixel),
// bitmap (a scanner bitmap element with its prepared, dithered image).

#include "app/startup/processHeap.h"
#include "bench/threadClock.h"
#include "exchange/importImage.h"
#include "exchange/importUi.h"
#include "exchange/rasterImageLoader.h"
#include "model/entityPrimary.h"
#include "model/entityScannerBitmap.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/rasterFilters.h"
#include "model/resultCodes.h"

#include <wx/image.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// Wall time and the thread's processor time: on a shared, busy machine
// the second tells what the code costs.
struct stamp {
    std::chrono::steady_clock::time_point wall;
    double cpu;
};

using clockType = stamp;
stamp now()
{
    return {std::chrono::steady_clock::now(), threadCpuSeconds()};
}

stamp elapsed(const stamp &start)
{
    return {std::chrono::steady_clock::time_point() + (std::chrono::steady_clock::now() - start.wall),
            threadCpuSeconds() - start.cpu};
}

void report(const char *stage, double pixels, const stamp &time)
{
    const double wall = std::chrono::duration<double>(time.wall.time_since_epoch()).count();
    std::printf("  %-9s wall %8.3f s %8.1f Mpx/s   cpu %8.3f s %8.1f Mpx/s\n", stage, wall, pixels / wall / 1e6,
                time.cpu, pixels / time.cpu / 1e6);
}

wxImage generated(int width, int height)
{
    wxImage image(width, height, false);
    unsigned char *p = image.GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = static_cast<unsigned char>((x * 255) / width);
            p[1] = static_cast<unsigned char>((y * 255) / height);
            p[2] = static_cast<unsigned char>(((x ^ y) & 0xFF));
        }
    return image;
}

void measure(const wxImage &source, projectData &project)
{
    const int w = source.GetWidth(), h = source.GetHeight();
    const double pixels = static_cast<double>(w) * h;
    std::printf("%d x %d (%.1f Mpx)\n", w, h, pixels / 1e6);

    wxImage work = source.Copy();
    auto start = now();
    adjustImageColours(work.GetData(), work.GetData(), w, h, 10, 20, 5, 0, 0, 0);
    report("adjust", pixels, elapsed(start));

    start = now();
    convertToGrey(&work);
    report("grey", pixels, elapsed(start));

    // In place, as the dither mode quantises its scaled picture.
    start = now();
    quantiseImageInPlace(&work);
    report("quantise", pixels, elapsed(start));

    // The dither mode's elements: a dot for every black pixel.
    {
        entityPrimary element(&project, nullptr);
        start = now();
        const unsigned char *p = work.GetData();
        const double pitch = 0.05;
        size_t dots = 0;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c, p += 3)
                if (p[0] < 128) {
                    appendDot(&element, (c - w / 2) * pitch, (h - r - h / 2) * pitch, 0, false, &project);
                    ++dots;
                }
        report("dots", pixels, elapsed(start));
        std::printf("            %zu dots\n", dots);
    }

    // The whole dither conversion, one dot per source pixel.
    {
        project.pens[0]->spotSize = 500;
        rasterImportSettings settings;
        settings.flags = IMAGE_MODE_DITHER;
        settings.width = w * 0.05;
        settings.height = h * 0.05;
        settings.penIndex = 0;
        importList list;
        list.push_back(new entityPrimary(&project, nullptr));
        importUi quiet;
        entityBase *delivered = nullptr;
        wxImage copy = source.Copy();
        start = now();
        const int result = convertImage(&project, &copy, list, &delivered, "bench", settings, quiet);
        report("dither", pixels, elapsed(start));
        if (result != RESULT_OK)
            std::printf("            result 0x%x\n", result);
        destroyImportList(list);
    }

    // A scanner bitmap prepared at one pixel per spot, dithered.
    {
        project.pens[0]->spotSize = 500;
        entityScannerBitmap bitmap(&project, nullptr);
        bitmap.resolution = 200;
        bitmap.bitmapMode = 1;
        start = now();
        bitmap.setImage(new wxImage(source.Copy()));
        bitmap.updateGeometry(true);
        report("bitmap", pixels, elapsed(start));
        if (!bitmap.displayImage)
            std::printf("            no prepared image\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    preferHugePageHeap(argv);
    wxInitializer init;
    wxInitAllImageHandlers();
    projectData project;
    setProjectDefaults(&project);
    if (argc > 1) {
        wxImage image;
        const auto start = now();
        if (!loadRasterImageInto(wxString::FromUTF8(argv[1]), image)) {
            std::fprintf(stderr, "%s: not a picture the loader reads\n", argv[1]);
            return 1;
        }
        const stamp time = elapsed(start);
        std::printf("%s\n", argv[1]);
        report("load", static_cast<double>(image.GetWidth()) * image.GetHeight(), time);
        measure(image, project);
        return 0;
    }
    for (const auto &size : {std::make_pair(4000, 3000), std::make_pair(8000, 6000)})
        measure(generated(size.first, size.second), project);
    return 0;
}
