// The light-table image: its chunk, its corners, its display image and its
// tree icon.

#include "project/projectTestSupport.h"

#include "model/entityScannerBitmap.h"

namespace {

using golden::builder;

// Checks light-table images from the picture in memory to the bytes in the file and back.
// makeImage gives an element with a known picture, saveImage turns it into a chunk, and the tests
// compare sizes, bytes and reloaded values. Other tests write the chunk by hand with the golden
// builder, to reach raw pixels, other entry names and archives that are too short. Size limits
// appear on each path: for the display image, for what is read and for what may be saved.
class imageTest : public projectTest {
protected:
    // The caller owns the element, and the tests hold it in a unique_ptr. The picture is handed
    // over to setImage and not freed here.
    entityImage *makeImage(int width, int height)
    {
        auto *image = new entityImage(&project, project.rootGroup);
        auto *picture = new wxImage(width, height);
        unsigned char *data = picture->GetData();
        for (int i = 0; i < width * height * 3; ++i)
            data[i] = static_cast<unsigned char>(i * 13);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(image->setImage(picture), RESULT_OK);
        // makeTreeIcon stores its result in the descriptor, so the element needs one before
        // TreeIconSizes can look at it.
        image->descriptor = new entityDescriptor(1);
        return image;
    }
    std::vector<uint8_t> saveImage(entityImage *image)
    {
        chunkWriter out;
        image->save(&project, &out, nullptr);
        EXPECT_FALSE(out.failed());
        return out.memory();
    }
};

TEST_F(imageTest, CornersFollowThePicture)
{
    std::unique_ptr<entityImage> image(makeImage(60, 30));
    EXPECT_EQ(image->pointCount, 2u);
    EXPECT_DOUBLE_EQ(image->points[0].x, 0.0);
    // 30 pixels make one unit, so 60 x 30 pixels become 2 x 1. The y is negative because the
    // picture extends downwards from its first corner at the origin.
    EXPECT_DOUBLE_EQ(image->points[1].x, 2.0);
    EXPECT_DOUBLE_EQ(image->points[1].y, -1.0);
    EXPECT_DOUBLE_EQ(image->points[1].z, 0.0);

    ASSERT_EQ(image->updateGeometry(true), RESULT_OK);
    ASSERT_NE(image->displayImage, nullptr);
    EXPECT_EQ(image->displayImage->GetWidth(), 60);
    vado_matrix_scale(image->matrix, 2, 2, 1);
    ASSERT_EQ(image->updateGeometry(true), RESULT_OK);
    // The display image follows the scale of the matrix: 60 x 30 doubled is 120 x 60.
    EXPECT_EQ(image->displayImage->GetWidth(), 120);
    EXPECT_EQ(image->displayImage->GetHeight(), 60);
    // Remembers the pointer, not the size, so that a rebuilt image of equal size would be noticed.
    const wxImage *kept = image->displayImage;
    vado_matrix_translate(image->matrix, 5, 5, 0);
    ASSERT_EQ(image->updateGeometry(true), RESULT_OK);
    EXPECT_EQ(image->displayImage, kept) << "moving keeps the display image";
    // Even without the earlier doubling, the width would come to 60 x 100000, or six million
    // pixels.
    vado_matrix_scale(image->matrix, 100000, 100000, 1);
    ASSERT_EQ(image->updateGeometry(true), RESULT_OK);
    ASSERT_NE(image->displayImage, nullptr);
    // The cast applies to the first factor, so the product is computed in 64 bits and cannot
    // overflow an int.
    EXPECT_LE(uint64_t(image->displayImage->GetWidth()) * image->displayImage->GetHeight(),
              entityImage::MAX_DISPLAY_PIXELS)
        << "a huge placement gets a display image of bounded size";
    // The limit must shrink both sides alike, so the 2 to 1 shape of the picture stays.
    EXPECT_EQ(image->displayImage->GetWidth(), 2 * image->displayImage->GetHeight());
}

// A picture of a few pixels stretched into a strip: few pixels in all, but
// one side millions long, which scaling pays for. Both sides are bounded.
TEST_F(imageTest, DisplayImageIsBoundedOnEitherSide)
{
    struct stretch {
        double x, y;
        int width, height; // expected display size
    } cases[] = {
        {100000, 1, entityImage::MAX_DISPLAY_SIDE, 1},
        {1, 100000, 1, entityImage::MAX_DISPLAY_SIDE},
        {1000, 1, 3000, 2},
    };
    for (const stretch &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y));
        std::unique_ptr<entityImage> image(makeImage(3, 2));
        vado_matrix_scale(image->matrix, c.x, c.y, 1);
        ASSERT_EQ(image->updateGeometry(true), RESULT_OK);
        ASSERT_NE(image->displayImage, nullptr);
        EXPECT_EQ(image->displayImage->GetWidth(), c.width);
        EXPECT_EQ(image->displayImage->GetHeight(), c.height);
    }
}

TEST_F(imageTest, TreeIconSizes)
{
    struct {
        int width, height, iconWidth, iconHeight;
    } cases[] = {{16, 4, 15, 3}, {30, 10, 15, 5}, {10, 12, 10, 12}, {1000, 1, 15, 1}};
    for (const auto &c : cases) {
        std::unique_ptr<entityImage> image(makeImage(c.width, c.height));
        ASSERT_EQ(image->makeTreeIcon(), RESULT_OK);
        ASSERT_NE(image->descriptor->treeIcon, nullptr);
        EXPECT_EQ(image->descriptor->treeIcon->GetWidth(), c.iconWidth) << c.width << "x" << c.height;
        EXPECT_EQ(image->descriptor->treeIcon->GetHeight(), c.iconHeight) << c.width << "x" << c.height;
        ASSERT_EQ(image->makeTreeIcon(), RESULT_OK) << "a new icon replaces the old one";
    }
    // An element that was never given a picture reports that there is none instead of making an
    // empty icon.
    entityImage empty(&project, nullptr);
    EXPECT_EQ(empty.makeTreeIcon(), RESULT_NOT_FOUND);
}

TEST_F(imageTest, ChunkLayout)
{
    std::unique_ptr<entityImage> image(makeImage(1, 1));
    image->brightness = -5;
    image->contrast = 100;
    image->gamma = -100;
    image->bitmapMode = 0x41;
    const std::vector<uint8_t> chunk = saveImage(image.get());
    ASSERT_EQ(std::string(chunk.begin(), chunk.begin() + 4), "LTIM");
    EXPECT_EQ(loadU32(chunk.data() + 4), chunk.size() - 8);
    // Steps over the chunk header (8), the record's block header (16), the record (668), the point
    // block's header (16) and two points of 16 bytes each, 740 bytes in all.
    const uint8_t *block = chunk.data() + 8 + 16 + 668 + 16 + 32;
    EXPECT_EQ(loadU32(block), 1u);
    // One pixel of 3 bytes plus the 32-byte image header. The size describes the uncompressed
    // picture, not the archive that is stored.
    EXPECT_EQ(loadU32(block + 4), 35u);
    EXPECT_EQ(loadU32(block + 8), 0u);
    EXPECT_EQ(loadU32(block + 12), 0u);
    const uint8_t *header = block + 16;
    EXPECT_EQ(loadU32(header), 1u);
    EXPECT_EQ(loadU32(header + 4), 1u);
    EXPECT_EQ(loadU32(header + 8), 24u);
    EXPECT_EQ(loadU32(header + 12), 0x41u);
    // The adjustments are single signed bytes: -5 is stored as 256 - 5 = 0xFB, and -100 below as
    // 0x9C.
    EXPECT_EQ(header[16], 0xFB);
    EXPECT_EQ(header[17], 100);
    EXPECT_EQ(header[21], 0x9C);
    EXPECT_EQ(header[18] | header[19] | header[20] | header[22] | header[23], 0);
    // The archive size must cover exactly what is left of the chunk behind the 32-byte header.
    EXPECT_EQ(loadU32(header + 24), chunk.size() - (header + 32 - chunk.data()));
    EXPECT_EQ(loadU32(header + 28), 0u);

    // Read back: the values sign-extended.
    projectData loaded;
    setProjectDefaults(&loaded);
    builder b;
    golden::fileStart(b);
    // The saved bytes already carry their own tag and length, so they go in as they are, without
    // begin and end.
    b.raw(chunk);
    b.end();
    ASSERT_EQ(loadBytes(b.bytes, &loaded), PROJECT_LOAD_OK);
    auto *copy = static_cast<entityImage *>(loaded.rootGroup->getChild(true));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->brightness, -5);
    EXPECT_EQ(copy->contrast, 100);
    EXPECT_EQ(copy->gamma, -100);
    EXPECT_EQ(copy->bitmapMode, 0x41u);
}

TEST_F(imageTest, UncompressedPixelsAndAnyEntryNameLoad)
{
    const std::vector<uint8_t> pixels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // An empty name writes the pixels raw. The other run stores them under a name that differs
    // from the "i" used elsewhere, since the reader must not depend on it.
    for (const std::string &archiveName : {std::string(), std::string("pixels.raw")}) {
        SCOPED_TRACE(archiveName.empty() ? "uncompressed" : "entry " + archiveName);
        builder b;
        golden::fileStart(b);
        b.begin("LTIM");
        golden::record r;
        r.name = u"p";
        r.pointCount = 2;
        // Rounded to the file's 1/10000 units. The y matches half the picture's height, so the
        // saved corners deliberately differ from what 2 x 2 pixels would give.
        const std::vector<golden::filePoint> corners{{0, 0, 0, 0}, {667, -333, 0, 0}};
        golden::elementBody(b, r, {}, &corners);
        golden::imageBlock(b, 2, 2, 24, 0, 0, 0, pixels, archiveName);
        b.end();
        // A light-table image followed by further elements: all are read.
        b.begin("ENTY");
        golden::element(b, "ENTP", r, {}, &corners);
        b.end();
        b.end();
        projectData loaded;
        setProjectDefaults(&loaded);
        unsigned dropped = 0;
        ASSERT_EQ(loadBytes(b.bytes, &loaded, false, &dropped), PROJECT_LOAD_OK);
        EXPECT_EQ(dropped, 0u);
        ASSERT_EQ(loaded.rootGroup->getChildCount(), 2);
        auto *image = static_cast<entityImage *>(loaded.rootGroup->getChild(true));
        ASSERT_EQ(image->type, ENTITY_TYPE_IMAGE);
        EXPECT_EQ(std::vector<uint8_t>(image->sourceImage->GetData(), image->sourceImage->GetData() + 12), pixels);
        // 667 / 10000 is 0.0667, while two pixels at 30 to the unit would give 0.06666. The
        // comparison is fine enough to tell them apart.
        EXPECT_DOUBLE_EQ(image->points[1].x, 0.0667) << "the saved size, not the picture's";
    }
}

TEST_F(imageTest, ShortArchiveEntryLeavesTheRestBlack)
{
    const std::vector<uint8_t> pixels{200, 201, 202};
    builder b;
    golden::fileStart(b);
    b.begin("LTIM");
    golden::record r;
    r.pointCount = 2;
    const std::vector<golden::filePoint> corners{{0, 0, 0, 0}, {667, -333, 0, 0}};
    golden::elementBody(b, r, {}, &corners);
    const std::vector<uint8_t> zip = golden::storedZip("i", pixels);
    // A 2 x 2 picture needs 12 bytes but the entry holds 3, which is the first pixel alone.
    b.subHeader(2 * 2 * 3 + 32);
    b.u32(2);
    b.u32(2);
    b.u32(24);
    b.zeros(12);
    b.u32(static_cast<uint32_t>(zip.size()));
    b.u32(0);
    b.raw(zip);
    b.end();
    b.end();
    ASSERT_EQ(loadBytes(b.bytes, &project), PROJECT_LOAD_OK);
    auto *image = static_cast<entityImage *>(project.rootGroup->getChild(true));
    ASSERT_NE(image, nullptr);
    const unsigned char *data = image->sourceImage->GetData();
    EXPECT_EQ(data[0], 200);
    EXPECT_EQ(data[3], 0);
    // Index 3 is the first byte after the stored pixel and 11 the last of the picture, so both
    // ends of the filled part are checked.
    EXPECT_EQ(data[11], 0);
}

} // namespace

// An archive entry that cannot hold the pixels its header claims (beyond
// what deflate can expand) is not believed: the reader would allocate
// hundreds of megabytes for a few bytes of file. Within the ratio a short
// entry loads, the rest of the picture black.
TEST_F(imageTest, AnArchiveFarTooSmallForItsPictureIsRefused)
{
    struct claim {
        const char *what;
        uint32_t width, height;
        bool kept;
    } claims[] = {
        {"within what deflate expands", 100, 100, true},
        {"8000 x 8000 pixels from a few bytes", 8000, 8000, false},
    };
    for (const claim &c : claims) {
        SCOPED_TRACE(c.what);
        builder b;
        golden::fileStart(b);
        b.begin("LTIM");
        golden::record r;
        r.pointCount = 2;
        const std::vector<golden::filePoint> corners{{0, 0, 0, 0}, {667, -333, 0, 0}};
        golden::elementBody(b, r, {}, &corners);
        const std::vector<uint8_t> zip = golden::storedZip("i", {200, 201, 202});
        // States only the header's 32 bytes and no pixels. The first claim still loads, so the
        // decision does not hang on this number.
        b.subHeader(32);
        b.u32(c.width);
        b.u32(c.height);
        b.u32(24);
        b.zeros(12);
        b.u32(static_cast<uint32_t>(zip.size()));
        b.u32(0);
        b.raw(zip);
        b.end();
        b.end();
        projectData loaded;
        setProjectDefaults(&loaded);
        unsigned dropped = 0;
        loadBytes(b.bytes, &loaded, false, &dropped);
        EXPECT_EQ(loaded.rootGroup->getChildCount(), c.kept ? 1 : 0);
        EXPECT_EQ(dropped, c.kept ? 0u : 1u);
        loaded.rootGroup->removeAll(true);
    }
}

// A picture larger than a project's reader takes cannot be saved: the save
// fails rather than write an element that is lost when the file is opened
// again. The picture's pixels are never touched.
TEST_F(imageTest, APictureTooLargeToOpenAgainFailsTheSave)
{
    for (bool scanner : {false, true}) {
        SCOPED_TRACE(scanner ? "scanner bitmap" : "light-table image");
        std::unique_ptr<entityImage> image(scanner ? new entityScannerBitmap(&project, project.rootGroup)
                                                   : new entityImage(&project, project.rootGroup));
        // Dividing rounds down, and the extra column makes up for it: with 8 rows the product is
        // always above the limit, by 8 pixels at most. Passing false leaves the pixels uncleared.
        // The member is set directly, without going through setImage.
        image->sourceImage = new wxImage(static_cast<int>(entityImage::MAX_PICTURE_PIXELS / 8 + 1), 8, false);
        ASSERT_TRUE(image->sourceImage->IsOk());
        EXPECT_FALSE(entityImage::pictureFits(image->sourceImage->GetWidth(), image->sourceImage->GetHeight()));
        chunkWriter out;
        // The failure shows twice, in the returned offset and in the writer's own state, so a
        // caller that checks only the writer at the end still learns of it.
        EXPECT_EQ(image->save(&project, &out, nullptr), wxInvalidOffset);
        EXPECT_TRUE(out.failed());
    }
}
