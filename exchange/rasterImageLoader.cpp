/*
 * Decides from a picture's header whether its size may be loaded, and only then lets wxImage
 * decode it. The file's first 4096 bytes are buffered, readRasterHeader picks a parser by
 * signature, and parsers that need bytes farther in fetch them through readBytes. The declared
 * size is checked against rasterSizeAllowed before decoding and the real one again afterwards,
 * which also covers formats whose header is not parsed here.
 */
#include "exchange/rasterImageLoader.h"

#include "model/byteOrder.h"

#include <wx/ffile.h>
#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// BMP, GIF and PCX store numbers low byte first; building them from bytes works on any host order
// and alignment. Bytes 0x80 0x02 give 640.
uint32_t le16(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}
uint32_t le32(const unsigned char *p)
{
    return le16(p) | (le16(p + 2) << 16);
}

// Reads n bytes at offset, from the buffered start or through the source.
bool readBytes(const rasterByteSource &s, uint64_t offset, unsigned char *out, size_t n)
{
    // The whole range must lie inside the file, or nothing is read. A range crossing the buffer's
    // end goes entirely to the source: with 4096 bytes buffered, 9 bytes at 4090 end at 4099 and
    // are read from the file.
    if (offset + n > s.fileSize)
        return false;
    if (offset + n <= s.length) {
        std::memcpy(out, s.data + offset, n);
        return true;
    }
    return s.readAt && s.readAt(s.context, offset, out, n) == n;
}

rasterHeaderResult png(const rasterByteSource &s, uint64_t *w, uint64_t *h)
{
    // Offset 8 skips the PNG signature. The 16 bytes are the chunk's length, its type, then width
    // and height, four bytes each.
    unsigned char ihdr[16];
    if (!readBytes(s, 8, ihdr, sizeof(ihdr)) || std::memcmp(ihdr + 4, "IHDR", 4) != 0)
        return RASTER_HEADER_BROKEN;
    *w = loadU32(ihdr + 8);
    *h = loadU32(ihdr + 12);
    return RASTER_HEADER_SIZE;
}

bool isJpegFrame(unsigned m)
{
    // C0 to CF are frame headers carrying a size, except C4 (Huffman tables), C8 (reserved) and CC
    // (arithmetic coding conditions).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

rasterHeaderResult jpeg(const rasterByteSource &s, uint64_t *w, uint64_t *h)
{
    uint64_t at = 2;
    // Every marker segment takes at least two bytes, so the walk ends.
    for (int guard = 0; guard < 1000000; ++guard) {
        unsigned char b[2];
        if (!readBytes(s, at, b, 1))
            return RASTER_HEADER_BROKEN;
        if (b[0] != 0xFF) {
            ++at; // stray bytes between segments
            continue;
        }
        unsigned marker = 0xFF;
        // Any number of FF fill bytes may precede the marker code, so the first byte that is not
        // FF is the marker.
        while (marker == 0xFF) {
            if (!readBytes(s, ++at, b, 1))
                return RASTER_HEADER_BROKEN;
            marker = b[0];
        }
        ++at;
        // These markers stand alone, with no length field behind them; reading one would misplace
        // the walk.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        if (marker == 0xD9 || marker == 0xDA)
            return RASTER_HEADER_BROKEN; // image data or its end before any frame
        if (!readBytes(s, at, b, 2))
            return RASTER_HEADER_BROKEN;
        // The length counts its own two bytes, so a value below 2 is malformed and could leave the
        // walk on the same spot.
        const uint32_t length = loadU16(b);
        if (length < 2)
            return RASTER_HEADER_BROKEN;
        if (isJpegFrame(marker)) {
            unsigned char frame[5];
            // Seven is two bytes of length, one of sample precision and two each of height and
            // width. The height comes first.
            if (length < 7 || !readBytes(s, at + 2, frame, sizeof(frame)))
                return RASTER_HEADER_BROKEN;
            *h = loadU16(frame + 1);
            *w = loadU16(frame + 3);
            return RASTER_HEADER_SIZE;
        }
        // The position still points at the length field, so adding the length lands just behind
        // the segment.
        at += length;
    }
    return RASTER_HEADER_BROKEN;
}

rasterHeaderResult bmp(const rasterByteSource &s, uint64_t *w, uint64_t *h)
{
    unsigned char head[26];
    if (!readBytes(s, 0, head, 18))
        return RASTER_HEADER_BROKEN;
    const uint32_t infoSize = le32(head + 14);
    // The 12-byte info header holds 16-bit sizes; the longer ones hold signed 32-bit sizes at the
    // same offset 18.
    if (infoSize == 12) {
        if (!readBytes(s, 0, head, 22))
            return RASTER_HEADER_BROKEN;
        *w = le16(head + 18);
        *h = le16(head + 20);
        return RASTER_HEADER_SIZE;
    }
    if (infoSize < 16 || !readBytes(s, 0, head, 26))
        return RASTER_HEADER_BROKEN;
    // The values are widened to 64 bits before they are negated, so even -2147483648 has a valid
    // magnitude, 2147483648, which rasterSizeAllowed then refuses.
    const int32_t width = static_cast<int32_t>(le32(head + 18));
    const int32_t height = static_cast<int32_t>(le32(head + 22));
    // A negative height is a picture stored from the top.
    *w = width < 0 ? uint64_t(-int64_t(width)) : uint64_t(width);
    *h = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    return RASTER_HEADER_SIZE;
}

// The logical screen and every frame: the decoder reads all frames.
rasterHeaderResult gif(const rasterByteSource &s, uint64_t *w, uint64_t *h)
{
    unsigned char head[13];
    if (!readBytes(s, 0, head, sizeof(head)))
        return RASTER_HEADER_BROKEN;
    *w = le16(head + 6);
    *h = le16(head + 8);
    uint64_t at = 13;
    // The low three bits n stand for 2^(n+1) colours of three bytes: n = 7 gives 2 << 7 = 256
    // colours, so 768 bytes are skipped. Frames with a colour table of their own use the same
    // rule.
    if (head[10] & 0x80)
        at += 3u * (2u << (head[10] & 7));
    uint64_t framePixels = 0;
    int frames = 0;
    // Data comes in blocks led by a length byte, and a zero length ends the chain. False means the
    // file ended first.
    auto skipSubBlocks = [&]() {
        for (;;) {
            unsigned char n;
            if (!readBytes(s, at, &n, 1))
                return false;
            at += 1 + n;
            if (n == 0)
                return true;
        }
    };
    for (;;) {
        unsigned char kind;
        // A file that stops after at least one complete frame keeps the size already found;
        // without a frame it counts as broken.
        if (!readBytes(s, at, &kind, 1))
            return frames > 0 ? RASTER_HEADER_SIZE : RASTER_HEADER_BROKEN;
        ++at;
        if (kind == 0x3B)
            return frames > 0 ? RASTER_HEADER_SIZE : RASTER_HEADER_BROKEN;
        if (kind == 0x21) {
            ++at; // the label
            if (!skipSubBlocks())
                return frames > 0 ? RASTER_HEADER_SIZE : RASTER_HEADER_BROKEN;
            continue;
        }
        if (kind != 0x2C)
            return frames > 0 ? RASTER_HEADER_SIZE : RASTER_HEADER_BROKEN;
        unsigned char frame[9];
        if (!readBytes(s, at, frame, sizeof(frame)))
            return RASTER_HEADER_BROKEN;
        const uint64_t fw = le16(frame + 4), fh = le16(frame + 6);
        // Frames are checked together: many large frames count as one
        // large picture.
        framePixels += fw * fh;
        // When the frames are too large together, a size is made up that the caller's check must
        // refuse. Seventeen frames of 2000 x 3000 sum to 102000000 pixels, so the result is 2000 x
        // 51001, above the limit. An empty side counts as 1, so that it does not trigger this by
        // itself.
        if (!rasterSizeAllowed(std::max<uint64_t>(fw, 1), std::max<uint64_t>(fh, 1)) ||
            framePixels > MAX_RASTER_PIXELS) {
            *w = fw ? fw : 1;
            *h = framePixels / *w + 1;
            return RASTER_HEADER_SIZE;
        }
        ++frames;
        at += 9;
        if (frame[8] & 0x80)
            at += 3u * (2u << (frame[8] & 7));
        ++at; // the LZW code size
        if (!skipSubBlocks())
            return RASTER_HEADER_SIZE;
    }
}

// PNM: magic, then width and height as decimal text among blanks and
// comments.
rasterHeaderResult pnm(const rasterByteSource &s, uint64_t *w, uint64_t *h)
{
    // Only the buffered start is searched, so a header whose numbers begin beyond it, after long
    // comments, is reported as broken.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(s.length, s.fileSize));
    size_t i = 2;
    uint64_t values[2] = {0, 0};
    for (int v = 0; v < 2; ++v) {
        for (;;) {
            while (i < n && (s.data[i] == ' ' || s.data[i] == '\t' || s.data[i] == '\r' || s.data[i] == '\n'))
                ++i;
            if (i < n && s.data[i] == '#') {
                while (i < n && s.data[i] != '\n')
                    ++i;
                continue;
            }
            break;
        }
        if (i >= n || s.data[i] < '0' || s.data[i] > '9')
            return RASTER_HEADER_BROKEN;
        while (i < n && s.data[i] >= '0' && s.data[i] <= '9') {
            values[v] = values[v] * 10 + (s.data[i] - '0');
            // Capping after each digit keeps the next multiplication by 10 within 64 bits, however
            // long the number is.
            if (values[v] > 0xFFFFFFFFull)
                values[v] = 0xFFFFFFFFull; // far beyond any allowed size
            ++i;
        }
    }
    *w = values[0];
    *h = values[1];
    return RASTER_HEADER_SIZE;
}

rasterHeaderResult pcx(const rasterByteSource &s, uint64_t *w, uint64_t *h)
{
    unsigned char head[12];
    if (!readBytes(s, 0, head, sizeof(head)))
        return RASTER_HEADER_BROKEN;
    // The corners are inclusive: xmin 0 and xmax 639 give a width of 640. Reversed corners give 0,
    // which is refused later as a picture of no pixels.
    const uint32_t xmin = le16(head + 4), ymin = le16(head + 6), xmax = le16(head + 8), ymax = le16(head + 10);
    *w = xmax >= xmin ? xmax - xmin + 1 : 0;
    *h = ymax >= ymin ? ymax - ymin + 1 : 0;
    return RASTER_HEADER_SIZE;
}

size_t readFileAt(void *context, uint64_t offset, unsigned char *buffer, size_t n)
{
    auto *file = static_cast<wxFFile *>(context);
    // A failed seek returns 0 bytes, which readBytes sees as a short read and reports as failure.
    if (!file->Seek(static_cast<wxFileOffset>(offset)))
        return 0;
    return file->Read(buffer, n);
}

} // namespace

bool rasterSizeAllowed(uint64_t width, uint64_t height)
{
    // The limits on each side are tested before the product, which therefore stays below 2^62 and
    // cannot overflow. A picture of 10000 x 10000 just passes.
    return width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX && width * height <= MAX_RASTER_PIXELS;
}

rasterHeaderResult readRasterHeader(const rasterByteSource &s, uint64_t *width, uint64_t *height)
{
    *width = *height = 0;
    // Each length test comes before the bytes it guards are read, so a very short file falls
    // through to RASTER_HEADER_UNKNOWN.
    const unsigned char *d = s.data;
    const size_t n = s.length;
    static const unsigned char pngMagic[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n >= 8 && std::memcmp(d, pngMagic, 8) == 0)
        return png(s, width, height);
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return jpeg(s, width, height);
    if (n >= 2 && d[0] == 'B' && d[1] == 'M')
        return bmp(s, width, height);
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0))
        return gif(s, width, height);
    if (n >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' &&
        (d[2] == ' ' || d[2] == '\t' || d[2] == '\r' || d[2] == '\n' || d[2] == '#'))
        return pnm(s, width, height);
    if (n >= 4 && d[0] == 0x0A && d[1] <= 5 && d[2] == 1)
        return pcx(s, width, height);
    return RASTER_HEADER_UNKNOWN;
}

rasterHeaderResult readRasterFileHeader(const wxString &fileName, uint64_t *width, uint64_t *height)
{
    // Silences wxWidgets' log messages until the function returns, as a failure here is told by
    // the result alone.
    wxLogNull quiet;
    *width = *height = 0;
    wxFFile file;
    if (!file.Open(fileName, "rb"))
        return RASTER_HEADER_BROKEN;
    const wxFileOffset size = file.Length();
    if (size <= 0)
        return RASTER_HEADER_BROKEN;
    unsigned char head[4096];
    // Short files fill only part of the buffer; the count read, not the buffer's size, becomes the
    // source's length.
    const size_t got = file.Read(head, sizeof(head));
    rasterByteSource source;
    source.data = head;
    source.length = got;
    source.fileSize = static_cast<uint64_t>(size);
    source.readAt = readFileAt;
    // The source points at the local buffer and file, so it must not outlive this call.
    source.context = &file;
    return readRasterHeader(source, width, height);
}

bool rasterPictureTooLarge(const wxString &fileName, uint64_t *width, uint64_t *height)
{
    // A declared size of zero is refused by the loader too, but is not reported as too large.
    return readRasterFileHeader(fileName, width, height) == RASTER_HEADER_SIZE && *width > 0 && *height > 0 &&
           !rasterSizeAllowed(*width, *height);
}

bool loadRasterImageInto(const wxString &fileName, wxImage &image)
{
    wxLogNull quiet;
    // Emptying the image first means that every early return leaves it without a picture, not with
    // the former one.
    image.Destroy();
    uint64_t width = 0, height = 0;
    const rasterHeaderResult header = readRasterFileHeader(fileName, &width, &height);
    // An unknown header is let through here; its size is checked after decoding instead.
    if (header == RASTER_HEADER_BROKEN)
        return false;
    if (header == RASTER_HEADER_SIZE && !rasterSizeAllowed(width, height))
        return false;
    // Asking the handlers first reads a few header bytes only, so that text
    // files are not decoded.
    if (!wxImage::CanRead(fileName))
        return false;
    if (!image.LoadFile(fileName, wxBITMAP_TYPE_ANY, -1) || !image.IsOk()) {
        image.Destroy();
        return false;
    }
    if (!rasterSizeAllowed(static_cast<uint64_t>(image.GetWidth()), static_cast<uint64_t>(image.GetHeight()))) {
        image.Destroy();
        return false;
    }
    // The filters work on RGB bytes only.
    if (image.HasAlpha())
        image.ClearAlpha();
    return true;
}

wxImage *loadRasterImage(const wxString &fileName)
{
    // The load's result is dropped on purpose of the contract: callers ask the returned object
    // whether it holds an image.
    wxImage *image = new (std::nothrow) wxImage();
    if (image)
        loadRasterImageInto(fileName, *image);
    return image;
}
