/*
 * Holds a raster picture as a model element, keeps a scaled copy for display and moves the picture
 * to and from the project file. setImage and loadImageBlock install the source picture and drop
 * the display copy, which updateDisplayImage rebuilds from the transformed corners. After
 * prepareWhenRead that work waits: updateDisplayImage only marks the slot, and the first read
 * through displayImageSlot::get runs it. Code here therefore looks at the slot with current() or
 * pending(), since a plain read would start the scaling. An archive size in the saved header tells
 * loading whether the pixels are packed or raw.
 */
#include "model/entityImage.h"

#include "model/chunkReader.h"
#include "model/chunkWriter.h"
#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/resultCodes.h"

#include <wx/datetime.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr uint32_t IMAGE_BLOCK_VERSION = 1;
constexpr size_t IMAGE_HEADER_SIZE = 32;
constexpr uint32_t BITS_PER_PIXEL = 24;
// Deflate cannot expand its input more than about 1032 times; an archive
// that claims more pixels than that is not believed.
constexpr uint64_t MAX_DEFLATE_RATIO = 1032;
// Flat allowance on top of the ratio, so that very small archives are not refused by it.
constexpr uint64_t ARCHIVE_SLACK = 4096;

// The pixels as a ZIP archive with one entry "i" at level 9; empty when the
// archive could not be made.
std::vector<uint8_t> zipPixels(const unsigned char *pixels, size_t size)
{
    wxLogNull quiet;
    wxMemoryOutputStream memory;
    {
        // The inner scope ends the ZIP stream before the memory is measured. Close is called and
        // checked explicitly because the destructor could not report a failure.
        wxZipOutputStream zip(memory, 9, wxConvLocal);
        if (!zip.PutNextEntry("i", wxDateTime::Now()))
            return {};
        if (size && !zip.WriteAll(pixels, size))
            return {};
        if (!zip.CloseEntry() || !zip.Close())
            return {};
    }
    const wxFileOffset length = memory.GetLength();
    // The header keeps the size in 32 bits and loadImageBlock reads it as signed, so a longer
    // archive would be taken for raw pixels.
    if (length <= 0 || static_cast<uint64_t>(length) > INT32_MAX)
        return {};
    std::vector<uint8_t> archive;
    try {
        archive.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc &) {
        return {};
    }
    if (memory.CopyTo(archive.data(), archive.size()) != archive.size())
        return {};
    return archive;
}

// Reads the archive's first entry, whatever its name, into the pixel
// buffer: at most `size` bytes; a shorter entry leaves the rest as it was.
// exact: the entry held exactly size bytes (not fewer, not more).
bool unzipFirstEntry(const std::vector<uint8_t> &archive, unsigned char *pixels, size_t size, bool &exact)
{
    exact = false;
    wxLogNull quiet;
    wxMemoryInputStream source(archive.data(), archive.size());
    wxZipInputStream zip(source, wxConvLocal);
    // GetNextEntry hands the entry over to the caller, hence the unique_ptr.
    std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
    if (!entry || !zip.CanRead())
        return false;
    size_t got = 0;
    // One Read may deliver less than was asked for, so the loop goes on until the buffer is full
    // or a read brings nothing.
    while (got < size) {
        zip.Read(pixels + got, size - got);
        const size_t n = zip.LastRead();
        if (n == 0)
            break;
        got += n;
    }
    if (got == size) {
        // One more byte lets the stream reach its end and check the CRC.
        unsigned char extra;
        zip.Read(&extra, 1);
        exact = zip.LastRead() == 0;
    }
    // Reaching the end of the entry is no failure: a short entry returns true with exact still
    // false, and the caller decides what that means.
    return zip.GetLastError() != wxSTREAM_READ_ERROR;
}

std::atomic<uint64_t> pixelsPrepared{0};

} // namespace

// May still return null after the making, when the element is scaled to nothing or memory ran out.
wxImage *displayImageSlot::get() const
{
    if (waiting)
        owner.prepareLeftImage();
    return held;
}

entityImage::entityImage(projectData *projectRecord, entityBase *parentElement)
    : entityBase(projectRecord, parentElement), sourceImage(nullptr), displayImage(*this), resolution(30.0),
      bitmapMode(0), brightness(0), contrast(0), gamma(0), treeIconBitmap(nullptr)
{
    type = ENTITY_TYPE_IMAGE;
    pointCount = 2;
}

entityImage::~entityImage()
{
    removeTreeItem();
    delete sourceImage;
    dropDisplayImage();
    // The descriptor may point at this bitmap, so the pointer is cleared before the bitmap goes.
    // An icon from elsewhere is left alone.
    if (descriptor && descriptor->treeIcon == treeIconBitmap)
        descriptor->treeIcon = nullptr;
    delete treeIconBitmap;
}

// The picture belongs to the element from the second statement on, even when RESULT_NO_MEMORY is
// returned, so the caller must not delete it. It must not be the picture already held, which is
// deleted first. Transformed points are not renewed here; loadKindBlocks does that after loading.
int entityImage::setImage(wxImage *image)
{
    delete sourceImage;
    sourceImage = image;
    dropDisplayImage();
    viewBitmap = wxNullBitmap;
    vado_matrix_unify(matrix);
    // The result goes into a separate variable so that a failure does not overwrite points with
    // null.
    geometryPoint *corners = vado_geom_realloc(points, 2);
    if (!corners)
        return RESULT_NO_MEMORY;
    points = corners;
    pointCount = 2;
    std::memset(points, 0, 2 * sizeof(geometryPoint));
    const int width = sourceImage && sourceImage->IsOk() ? sourceImage->GetWidth() : 0;
    const int height = sourceImage && sourceImage->IsOk() ? sourceImage->GetHeight() : 0;
    // A picture of 300 x 150 pixels at 30 pixels per millimetre gets its second corner at (10,
    // -5). Without a valid picture both corners stay at the origin.
    points[1].x = static_cast<double>(width) / resolution;
    points[1].y = -static_cast<double>(height) / resolution;
    return RESULT_OK;
}

int entityImage::updateDisplayImage()
{
    if (!sourceImage || !sourceImage->IsOk() || !points || pointCount < 2)
        return RESULT_OK;
    if (!transformedPoints) {
        // The geometry update comes back here once the corners exist.
        updateGeometry(true);
        if (!transformedPoints || pointCount < 2)
            return RESULT_NO_MEMORY;
    }
    // Only the distance between the corners counts, so a mirrored element gets the same size as an
    // upright one.
    double width = std::trunc(std::fabs(transformedPoints[1].x - transformedPoints[0].x) * resolution);
    double height = std::trunc(std::fabs(transformedPoints[0].y - transformedPoints[1].y) * resolution);
    // Written as a negation so that a NaN from the geometry ends here too and never reaches the
    // casts to int.
    if (!(width >= 1 && height >= 1)) {
        // Scaled to nothing: nothing to show.
        dropDisplayImage();
        return RESULT_OK;
    }
    if (width * height > static_cast<double>(MAX_DISPLAY_PIXELS)) {
        // The root spreads the reduction over both sides: 8192 x 8192 is four times the limit, the
        // factor is 0.5 and the result 4096 x 4096.
        const double factor = std::sqrt(static_cast<double>(MAX_DISPLAY_PIXELS) / (width * height));
        width = std::max(1.0, std::trunc(width * factor));
        height = std::max(1.0, std::trunc(height * factor));
    }
    const double longest = std::max(width, height);
    if (longest > MAX_DISPLAY_SIDE) {
        // The pixel limit alone lets thin strips through: 65536 x 10 passes it, then is halved
        // here to 32768 x 5. The clamp keeps a very short side at one pixel.
        const double factor = MAX_DISPLAY_SIDE / longest;
        width = std::clamp(std::trunc(width * factor), 1.0, static_cast<double>(MAX_DISPLAY_SIDE));
        height = std::clamp(std::trunc(height * factor), 1.0, static_cast<double>(MAX_DISPLAY_SIDE));
    }
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // current() is needed here: a read through the slot while it waits would call
    // prepareLeftImage, which calls this method again.
    const wxImage *shown = displayImage.current();
    if (shown && shown->IsOk() && shown->GetWidth() == w && shown->GetHeight() == h)
        return RESULT_OK;
    // Must come before leftForFirstRead, because dropping the image also clears the waiting flag
    // that leftForFirstRead sets.
    dropDisplayImage();
    if (leftForFirstRead())
        return RESULT_OK;
    wxImage scaled = sourceImage->Scale(w, h, wxIMAGE_QUALITY_HIGH);
    if (!scaled.IsOk())
        return RESULT_NO_MEMORY;
    displayImage = new (std::nothrow) wxImage(scaled);
    if (!displayImage.current())
        return RESULT_NO_MEMORY;
    countPrepared(static_cast<uint64_t>(w) * static_cast<uint64_t>(h));
    return RESULT_OK;
}

// Only sets the flag; the slot starts to wait when updateDisplayImage next finds that a new image
// is due.
void entityImage::prepareWhenRead()
{
    makeOnRead = true;
}

bool entityImage::leftForFirstRead()
{
    if (!makeOnRead)
        return false;
    displayImage.waiting = true;
    return true;
}

void entityImage::prepareLeftImage()
{
    // Made now, as it would have been then; later changes prepare at once
    // again, as for any element in use.
    makeOnRead = false;
    // Both flags must be down before the call. With makeOnRead still set, updateDisplayImage would
    // put the slot back to waiting and the read would get null.
    displayImage.waiting = false;
    updateDisplayImage();
}

void entityImage::prepareLeftImages(entityBase *element)
{
    if (!element)
        return;
    if (isImageElement(element)) {
        auto *image = static_cast<entityImage *>(element);
        if (image->displayImage.pending())
            image->prepareLeftImage();
        return;
    }
    // Reference groups are passed over because they list elements that belong to another group, as
    // a move group's later repetitions do.
    if (isGroupElement(element) && element->type != ENTITY_TYPE_REFERENCE_GROUP)
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            prepareLeftImages(child);
}

void entityImage::dropDisplayImage()
{
    // Assigning null afterwards also ends a pending wait, so a dropped image is not made by a
    // later read unless updateDisplayImage asks for it again.
    delete displayImage.current();
    displayImage = nullptr;
}

void entityImage::countPrepared(uint64_t pixels)
{
    // Relaxed order is enough for a running total that no other data depends on.
    pixelsPrepared.fetch_add(pixels, std::memory_order_relaxed);
}

uint64_t entityImage::preparedPixels()
{
    return pixelsPrepared.load(std::memory_order_relaxed);
}

int entityImage::makeTreeIcon()
{
    if (!sourceImage || !sourceImage->IsOk())
        return RESULT_NOT_FOUND;
    const int width = sourceImage->GetWidth();
    const int height = sourceImage->GetHeight();
    // Small pictures are not enlarged. 300 x 150 gives the factor 0.05 and an icon of 15 x 7; 600
    // x 20 would give a height of 0, which the lower bound raises to 1.
    const double factor = width <= 15 && height <= 15 ? 1.0 : 15.0 / std::max(width, height);
    const int iconWidth = std::max(1, static_cast<int>(width * factor));
    const int iconHeight = std::max(1, static_cast<int>(height * factor));

    const bool ownDescriptor = descriptor && descriptor->owned;
    // The old icon is taken out of the descriptor before it is deleted. If the new one then fails,
    // the element is left without an icon rather than with a dangling pointer.
    if (descriptor && descriptor->treeIcon == treeIconBitmap)
        descriptor->treeIcon = nullptr;
    delete treeIconBitmap;
    treeIconBitmap = nullptr;

    wxImage small = sourceImage->Scale(iconWidth, iconHeight, wxIMAGE_QUALITY_HIGH);
    if (small.IsOk())
        treeIconBitmap = new (std::nothrow) wxBitmap(small);
    if (!treeIconBitmap || !treeIconBitmap->IsOk()) {
        delete treeIconBitmap;
        treeIconBitmap = nullptr;
        return RESULT_NO_MEMORY;
    }
    // A shared descriptor keeps its own icon.
    if (ownDescriptor)
        descriptor->treeIcon = treeIconBitmap;
    return RESULT_OK;
}

bool entityImage::copyImageFrom(entityImage *destination, entityImage *source)
{
    if (!destination || !source || !source->sourceImage || !source->sourceImage->IsOk())
        return false;
    // Copy() duplicates the pixels; the plain wxImage copy constructor would share them between
    // both elements.
    wxImage *copy = new (std::nothrow) wxImage(source->sourceImage->Copy());
    if (!copy || !copy->IsOk()) {
        delete copy;
        return false;
    }
    // The resolution has to be set before setImage, which divides by it to place the corner.
    destination->resolution = source->resolution;
    destination->bitmapMode = source->bitmapMode;
    destination->brightness = source->brightness;
    destination->contrast = source->contrast;
    destination->gamma = source->gamma;
    // A copy of an image not needed yet (a move group's repetitions of one
    // just read) is not needed yet either.
    destination->makeOnRead = source->makeOnRead;
    return destination->setImage(copy) == RESULT_OK;
}

wxFileOffset entityImage::save(projectData *projectRecord, chunkWriter *out, const char *chunkId)
{
    if (!out)
        return wxInvalidOffset;
    const uint64_t lengthField = out->beginChunk(chunkId ? chunkId : "LTIM");
    saveElementBody(projectRecord, out);
    // Written before endChunk, so the block counts towards the chunk's length; loading relies on
    // the pixels being the last bytes in it.
    saveImageBlock(out);
    out->endChunk(lengthField);
    return out->failed() ? wxInvalidOffset : static_cast<wxFileOffset>(out->position());
}

void entityImage::saveImageBlock(chunkWriter *out)
{
    if (out->failed())
        return;
    const bool hasPicture = sourceImage && sourceImage->IsOk();
    const uint32_t width = hasPicture ? static_cast<uint32_t>(sourceImage->GetWidth()) : 0;
    const uint32_t height = hasPicture ? static_cast<uint32_t>(sourceImage->GetHeight()) : 0;
    // Widened before multiplying, as the product of two 32-bit sides could wrap and slip past the
    // check below.
    const uint64_t rawSize = static_cast<uint64_t>(width) * height * 3;
    if ((hasPicture && !pictureFits(width, height)) || rawSize + IMAGE_HEADER_SIZE > INT32_MAX) {
        out->fail(RESULT_INVALID_DATA, name);
        return;
    }
    const unsigned char *pixels = hasPicture ? sourceImage->GetData() : nullptr;
    const std::vector<uint8_t> archive =
        rawSize ? zipPixels(pixels, static_cast<size_t>(rawSize)) : std::vector<uint8_t>();

    out->putU32(IMAGE_BLOCK_VERSION);
    // This is the unpacked size plus the header, also when an archive follows. The archive's own
    // size stands in the header.
    out->putU32(static_cast<uint32_t>(rawSize + IMAGE_HEADER_SIZE));
    out->putU32(0);
    out->putU32(0);

    uint8_t header[IMAGE_HEADER_SIZE] = {};
    storeU32(header, width);
    storeU32(header + 4, height);
    storeU32(header + 8, BITS_PER_PIXEL);
    storeU32(header + 12, bitmapMode);
    // Negative settings survive the single byte: -100 is stored as 156, and the int8_t cast in
    // loadImageBlock turns it back into -100.
    header[16] = static_cast<uint8_t>(brightness);
    header[17] = static_cast<uint8_t>(contrast);
    header[21] = static_cast<uint8_t>(gamma);
    // Zero here announces raw pixels to loadImageBlock.
    storeU32(header + 24, static_cast<uint32_t>(archive.size()));
    out->write(header, sizeof(header));
    // Without an archive the pixels go uncompressed, so the chunk is always
    // complete.
    if (!archive.empty())
        out->write(archive.data(), archive.size());
    else
        out->write(pixels, static_cast<size_t>(rawSize));
}

bool entityImage::loadKindBlocks(chunkReader *in)
{
    // The corners may come from the picture: the geometry follows them.
    return loadImageBlock(in) && updateGeometry(true) == RESULT_OK;
}

// The present picture is replaced only once the new one is complete, so a refusal before that
// keeps it. The mode, brightness, contrast and gamma are taken from the header earlier and change
// even then.
bool entityImage::loadImageBlock(chunkReader *in)
{
    // Read only to get past it; the sizes used below come from the image header and the chunk
    // itself.
    uint8_t subHeader[16];
    uint8_t header[IMAGE_HEADER_SIZE];
    if (!in->read(subHeader, sizeof(subHeader)) || !in->read(header, sizeof(header)))
        return false;
    const uint32_t width = loadU32(header);
    const uint32_t height = loadU32(header + 4);
    const uint32_t bits = loadU32(header + 8);
    bitmapMode = loadU32(header + 12);
    brightness = static_cast<int8_t>(header[16]);
    contrast = static_cast<int8_t>(header[17]);
    gamma = static_cast<int8_t>(header[21]);
    const int32_t archiveSize = static_cast<int32_t>(loadU32(header + 24));

    if (bits != BITS_PER_PIXEL || width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
        return false;
    if (!pictureFits(width, height))
        return false;
    const uint64_t rawSize = static_cast<uint64_t>(width) * height * 3;

    unsigned char *pixels = nullptr;
    if (archiveSize <= 0) {
        // Checked before allocating, so a header that claims more than the chunk holds costs no
        // memory.
        if (rawSize > in->remaining())
            return false;
        // wxImage releases the pixels it takes over with free, so they must come from malloc or
        // calloc, not from new.
        pixels = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(rawSize)));
        if (!pixels)
            return false;
        if (!in->read(pixels, static_cast<size_t>(rawSize))) {
            std::free(pixels);
            return false;
        }
    } else {
        const uint64_t packed = static_cast<uint64_t>(archiveSize);
        // An archive of 1000 bytes may stand for at most 1000 * 1032 + 4096 = 1036096 bytes of
        // pixels.
        if (packed > in->remaining() || rawSize > packed * MAX_DEFLATE_RATIO + ARCHIVE_SLACK)
            return false;
        std::vector<uint8_t> archive;
        try {
            archive.resize(static_cast<size_t>(packed));
        } catch (const std::bad_alloc &) {
            return false;
        }
        if (!in->read(archive.data(), archive.size()))
            return false;
        // Zeroed because a short entry fills only the start; the rows it lacks come out black.
        pixels = static_cast<unsigned char *>(std::calloc(static_cast<size_t>(rawSize), 1));
        if (!pixels)
            return false;
        bool exact = false;
        if (!unzipFirstEntry(archive, pixels, static_cast<size_t>(rawSize), exact)) {
            std::free(pixels);
            return false;
        }
        // A width or height that is not the picture's cuts or pads it.
        if (!exact)
            in->noteDamage();
    }
    // The pixels end the chunk: bytes behind them say that the header's
    // size (or its compressed size) is not the picture's.
    if (in->remaining() != 0)
        in->noteDamage();

    // The image takes the malloc'ed pixels over.
    std::unique_ptr<wxImage> picture(new (std::nothrow)
                                         wxImage(static_cast<int>(width), static_cast<int>(height), pixels, false));
    // If the allocation failed, no wxImage took the pixels and they are still to be freed here.
    // Past this point they go with the picture.
    if (!picture) {
        std::free(pixels);
        return false;
    }
    if (!picture->IsOk())
        return false;
    delete sourceImage;
    sourceImage = picture.release();
    dropDisplayImage();
    viewBitmap = wxNullBitmap;

    // The corners come from the point block, so the element keeps the size
    // it was saved at; a block without two corners gets them from the
    // picture.
    if (!points || pointCount != 2) {
        const wxImage *keep = sourceImage;
        // setImage deletes sourceImage first, so the member is emptied to keep the picture being
        // passed in alive.
        sourceImage = nullptr;
        // setImage resets the matrix, which already holds the element's loaded placement; it is
        // kept aside and put back, also when setImage fails.
        const double saved[16] = {matrix[0],  matrix[1],  matrix[2],  matrix[3], matrix[4],  matrix[5],
                                  matrix[6],  matrix[7],  matrix[8],  matrix[9], matrix[10], matrix[11],
                                  matrix[12], matrix[13], matrix[14], matrix[15]};
        const int result = setImage(const_cast<wxImage *>(keep));
        vado_matrix_copy(matrix, saved);
        if (result != RESULT_OK)
            return false;
    }
    return true;
}
