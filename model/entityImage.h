#pragma once

// A light-table image (type 6): a raster picture placed on the working area,
// for instance as a template to trace over. It keeps the source picture as
// loaded or imported and a display copy scaled to the size the element
// covers; its geometry is the diagonal from the upper-left corner (0, 0, 0)
// to (width / resolution, -height / resolution, 0), placed by the matrix.
// The scanner bitmap derives from it.
//
// In the project file it is an element chunk (id LTIM, a scanner bitmap's
// SCBM) followed by an image block: a sub-header, a 32-byte image header and
// the RGB pixels as a ZIP archive with one entry (or raw when the archive
// could not be made).

#include "model/entityBase.h"

#include <wx/bitmap.h>

#include <cstdint>

class wxImage;
class entityImage;

// An image element's display image, which the element owns. Reading it
// (as a pointer) gives the image as it stands, made first when its element
// left the making for later (entityImage::prepareWhenRead): the views, the
// job and a split group cutting pieces read it when they need it. Assigning
// a pointer sets the image and ends the wait.
class displayImageSlot {
public:
    explicit displayImageSlot(entityImage &owner) : owner(owner) {}
    displayImageSlot(const displayImageSlot &) = delete;
    displayImageSlot &operator=(const displayImageSlot &) = delete;

    operator wxImage *() const { return get(); }
    wxImage *operator->() const { return get(); }
    wxImage *get() const;
    displayImageSlot &operator=(wxImage *image)
    {
        held = image;
        waiting = false;
        return *this;
    }
    // The image as it stands, never made first.
    wxImage *current() const { return held; }
    // Whether the image is due but not made yet.
    bool pending() const { return waiting; }

private:
    friend class entityImage;
    entityImage &owner;
    wxImage *held = nullptr;
    bool waiting = false;
};

class entityImage : public entityBase {
public:
    entityImage(projectData *project, entityBase *parent);
    // Removes the tree item, then deletes the pictures and the tree icon.
    ~entityImage() override;

    // The element chunk with id LTIM (or chunkId when given) and the image
    // block; the source picture is stored, never the display image.
    wxFileOffset save(projectData *project, chunkWriter *out, const char *chunkId) override;
    // Brings displayImage to the element's current transformed size at
    // `resolution` pixels per millimetre (at most MAX_DISPLAY_PIXELS and
    // MAX_DISPLAY_SIDE on either side, the aspect kept as far as a side of
    // one pixel allows). RESULT_NO_MEMORY when it cannot be made.
    int updateDisplayImage() override;

    // Takes ownership of the picture as sourceImage, drops the display
    // image, resets the matrix and sets the two corner points from the
    // picture's size. RESULT_NO_MEMORY when the points cannot be allocated.
    int setImage(wxImage *image);
    // A tree icon of at most 15 x 15 pixels from sourceImage, given to the
    // element's own descriptor (not to a shared one); the element owns it.
    // RESULT_NOT_FOUND without a picture, RESULT_NO_MEMORY when it cannot
    // be made.
    int makeTreeIcon();
    // Gives destination a copy of the source's picture and image settings
    // (destination's matrix is reset); a source whose display image waits
    // for its first read makes a destination that waits too. False when the
    // copy cannot be made; destination is unchanged then.
    static bool copyImageFrom(entityImage *destination, entityImage *source);

    // Leaves the making of the display image's pixels to the first read of
    // displayImage; the sizes, the resolution and the refusals of
    // updateDisplayImage stay immediate. A project's reader asks this of
    // every image it reads: opening a file then costs no preparation (a few
    // bytes of picture can stand for 2^25 dithered pixels each), and what
    // is never drawn or marked is never prepared. Ends at that first read.
    void prepareWhenRead();
    // Makes every display image left for later at or below the element
    // (group members, not reference copies): what a thread that reads them
    // needs done first, on the GUI thread, so that no two threads make one.
    static void prepareLeftImages(entityBase *element);
    // Pixels of display images made so far by all image elements (their
    // scaling, corrections and reduction): the work preparation has cost.
    static uint64_t preparedPixels();

    wxImage *sourceImage; // owned; 3 bytes per pixel, rows from the top
    displayImageSlot displayImage; // owned; sourceImage scaled to the element's size
    wxBitmap viewBitmap; // the views' cache of the display image
    // What viewBitmap was made for: the display image, the full size it is
    // drawn at and the part of that which the bitmap holds. It lives and
    // dies with the element, so that no element drawn later (even one made
    // where a deleted one was) ever takes another's bitmap for its own.
    struct viewBitmapKey {
        const wxImage *display = nullptr;
        int displayW = 0, displayH = 0;
        int fullW = 0, fullH = 0;
        wxRect part;

        bool operator==(const viewBitmapKey &o) const
        {
            return display == o.display && displayW == o.displayW && displayH == o.displayH && fullW == o.fullW &&
                   fullH == o.fullH && part == o.part;
        }
    };
    viewBitmapKey viewBitmapMadeFor;
    double resolution; // pixels per millimetre of sourceImage
    uint32_t bitmapMode; // scanner bitmap mode and flags; kept for images too
    int32_t brightness; // -100..100
    int32_t contrast;
    int32_t gamma;

    // Display images larger than this many pixels are made smaller.
    static constexpr uint64_t MAX_DISPLAY_PIXELS = 1u << 24;
    // Nor is either side of a display image longer than this: a picture of
    // a few pixels stretched into a thin strip costs its length in scaling.
    static constexpr int MAX_DISPLAY_SIDE = 32768;
    // The largest picture an image or scanner bitmap element keeps: the
    // import refuses larger ones, saving fails on them and a project's
    // reader does not take them, so whatever is saved opens again. 2^28
    // bytes of 3 per pixel.
    static constexpr uint64_t MAX_PICTURE_PIXELS = (uint64_t(1) << 28) / 3;
    // Whether a picture of that size is within MAX_PICTURE_PIXELS (and has
    // pixels at all).
    static bool pictureFits(uint64_t width, uint64_t height)
    {
        return width > 0 && height > 0 && width <= MAX_PICTURE_PIXELS && width * height <= MAX_PICTURE_PIXELS;
    }

protected:
    // For updateDisplayImage once the size of the display image is known:
    // true when its pixels are left for the first read (the slot waits).
    bool leftForFirstRead();
    // Deletes the display image; one left for later is not made first.
    void dropDisplayImage();
    // Counts what a preparation made.
    static void countPrepared(uint64_t pixels);

    // The image block that follows the element chunk's body.
    void saveImageBlock(chunkWriter *out);
    bool loadImageBlock(chunkReader *in);
    // load (of an LTIM or SCBM chunk) reads the image block after the
    // element body. The picture must be 24 bits per pixel and its size must
    // agree with the data that holds it; anything else leaves load's *ok
    // false.
    bool loadKindBlocks(chunkReader *in) override;

private:
    friend class displayImageSlot;
    // The first read of a display image left for it.
    void prepareLeftImage();

    wxBitmap *treeIconBitmap; // what makeTreeIcon made; owned
    bool makeOnRead = false; // prepareWhenRead until the first read
};
