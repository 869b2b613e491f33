#pragma once

// Loading raster image files for the import. Before an image handler
// decodes a file, its header is read here for the formats whose header
// gives the picture's size (PNG, JPEG, BMP, GIF, PNM, TGA, PCX): a picture
// of no pixels, or of more than MAX_RASTER_PIXELS, is refused there, so
// that a small file cannot make the program allocate gigabytes. Other
// formats go to their handlers as they are and are checked once decoded.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class wxImage;

constexpr uint64_t MAX_RASTER_PIXELS = 100000000;

enum rasterHeaderResult : int {
    RASTER_HEADER_UNKNOWN = 0, // not a format whose size is read here
    RASTER_HEADER_SIZE, // width and height were read
    RASTER_HEADER_BROKEN // the format is recognised but its header is cut short or malformed
};

// Reads the picture size from the start of a file of fileSize bytes, at
// most the first `length` bytes of which are in data. Formats whose size
// can lie farther in (JPEG, GIF) read on through `more`, which fills data
// with bytes from the given offset and returns how many it gave.
struct rasterByteSource {
    const unsigned char *data = nullptr;
    size_t length = 0;
    uint64_t fileSize = 0;
    // Reads up to n bytes at offset into buffer; the count read.
    size_t (*readAt)(void *context, uint64_t offset, unsigned char *buffer, size_t n) = nullptr;
    void *context = nullptr;
};
rasterHeaderResult readRasterHeader(const rasterByteSource &source, uint64_t *width, uint64_t *height);

// Whether a decoded or declared size may be loaded.
bool rasterSizeAllowed(uint64_t width, uint64_t height);

// readRasterHeader on the start of a file; RASTER_HEADER_BROKEN when it
// cannot be read or is empty.
rasterHeaderResult readRasterFileHeader(const wxString &fileName, uint64_t *width, uint64_t *height);
// True when the file's header declares a picture of some pixels but more
// than may be loaded (width and height are the declared ones then): a
// picture that is refused for its size, not a file of an unknown format.
bool rasterPictureTooLarge(const wxString &fileName, uint64_t *width, uint64_t *height);

// A new image object read from the file with automatic format detection;
// it holds no image when the file cannot be read or decoded, or when its
// size is refused. Null only when the object cannot be allocated. The
// caller owns the result.
wxImage *loadRasterImage(const wxString &fileName);
// The same into an existing object; true when it holds a valid image.
bool loadRasterImageInto(const wxString &fileName, wxImage &image);
