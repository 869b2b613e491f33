// libFuzzer target: the input is a picture file's bytes. Its header is read
// as the loader reads it before decoding, from a short first block and on
// through reads at offsets, never past the end; a size the header gives
// must be what the loader would then check. The first bytes also make a
// small picture that goes through the filters.
#include "exchange/rasterImageLoader.h"
#include "model/rasterFilters.h"

#include <wx/image.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct buffer {
    const uint8_t *data;
    size_t size;
};

size_t readAt(void *context, uint64_t offset, unsigned char *out, size_t n)
{
    const buffer *b = static_cast<const buffer *>(context);
    if (offset >= b->size)
        return 0;
    const size_t available = static_cast<size_t>(b->size - offset);
    const size_t count = n < available ? n : available;
    std::memcpy(out, b->data + offset, count);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Exactly the input's bytes, so that a read past the end is caught.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    std::memcpy(copy.get(), data, size);
    buffer whole{copy.get(), size};
    rasterByteSource source;
    source.data = copy.get();
    source.length = size < 64 ? size : 64; // the rest only through readAt
    source.fileSize = size;
    source.readAt = readAt;
    source.context = &whole;
    uint64_t width = 0, height = 0;
    const rasterHeaderResult result = readRasterHeader(source, &width, &height);
    if (result == RASTER_HEADER_UNKNOWN && (width != 0 || height != 0))
        std::abort();
    rasterSizeAllowed(width, height);

    // The filters on a picture of up to 16 x 16 pixels.
    if (size >= 8) {
        const int w = 1 + data[0] % 16, h = 1 + data[1] % 16;
        wxImage picture(w, h, false);
        unsigned char *p = picture.GetData();
        for (int i = 0; i < w * h * 3; ++i)
            p[i] = data[i % size];
        const int b = static_cast<int8_t>(data[2]) % 101, c = static_cast<int8_t>(data[3]) % 101;
        const int g = static_cast<int8_t>(data[4]) % 101;
        adjustImageColours(p, p, w, h, b, c, g, static_cast<int8_t>(data[5]) % 101, 0, 0);
        convertToGrey(&picture);
        invertImage(&picture);
        std::unique_ptr<wxImage> out(quantiseImage(&picture));
        if (!out)
            std::abort();
        const unsigned char *q = out->GetData();
        for (int i = 0; i < w * h * 3; ++i)
            if (q[i] != 0 && q[i] != 255)
                std::abort();
    }
    return 0;
}
