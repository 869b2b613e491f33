// The scanner bitmap: its prepared image, its SCBM chunk, its copy and its
// keystone correction.

#include "project/projectTestSupport.h"

#include "model/entityMoveGroup.h"
#include "model/entityScannerBitmap.h"
#include "model/penData.h"
#include "model/projectForm.h"
#include "model/rasterFilters.h"

namespace {

class scannerBitmapTest : public projectTest {
protected:
    // A picture of width x height pixels at `resolution` pixels per mm, the
    // default pen's spot set to spotSize (0.0001 mm).
    entityScannerBitmap *makeBitmap(int width, int height, double resolution, int32_t spotSize,
                                    const unsigned char *rgb = nullptr)
    {
        project.pens[0]->spotSize = spotSize;
        auto *bitmap = new entityScannerBitmap(&project, project.rootGroup);
        auto *picture = new wxImage(width, height);
        unsigned char *data = picture->GetData();
        for (int i = 0; i < width * height * 3; ++i)
            data[i] = rgb ? rgb[i] : static_cast<unsigned char>(i * 7);
        bitmap->resolution = resolution;
        EXPECT_EQ(bitmap->setImage(picture), RESULT_OK);
        bitmap->descriptor = new entityDescriptor(1);
        bitmap->pen = project.pens[0];
        return bitmap;
    }
    // The pens and the elements, as a project file holds them.
    static std::vector<uint8_t> fileOf(projectData &from)
    {
        chunkWriter out;
        out.putId("FORM");
        const uint64_t form = out.position();
        out.putU32(0);
        out.putId("QUOR");
        for (const penData *pen : from.pens) {
            const uint64_t chunk = out.beginChunk("LPEN");
            uint8_t record[sizeof(penData)];
            projectForm::encodePen(*pen, record);
            out.write(record, sizeof(record));
            out.endChunk(chunk);
        }
        vadoProject::writeEntities(&from, &out);
        out.endChunk(form);
        EXPECT_FALSE(out.failed());
        return out.memory();
    }
    // A dithered bitmap of 2 x 2 pixels over 1 mm at a spot of 0.0002 mm:
    // 5000 x 5000 pixels to prepare; its pitch set, its image not made.
    entityScannerBitmap *addHostileBitmap(entityGroup *group, double x)
    {
        entityScannerBitmap *bitmap = makeBitmap(2, 2, 2, 2);
        bitmap->bitmapMode = 1;
        bitmap->name = "Scanner Bitmap"; // as read
        vado_matrix_translate(bitmap->matrix, x, 0, 0);
        bitmap->prepareWhenRead();
        EXPECT_EQ(bitmap->updateGeometry(true), RESULT_OK);
        EXPECT_DOUBLE_EQ(bitmap->resolution, 5000.0);
        group->addChild(bitmap, bitmap->descriptor, false, false);
        return bitmap;
    }
    std::vector<uint8_t> pixels(const wxImage *image)
    {
        return image ? std::vector<uint8_t>(image->GetData(),
                                            image->GetData() + size_t(image->GetWidth()) * image->GetHeight() * 3)
                     : std::vector<uint8_t>();
    }
};

TEST_F(scannerBitmapTest, TheCardsLaserKindChoosesTheStartMode)
{
    project.cardConfig.laserKind = 1;
    EXPECT_EQ(entityScannerBitmap(&project, nullptr).bitmapMode, 1u);
    project.cardConfig.laserKind = 0x101; // the whole word counts
    EXPECT_EQ(entityScannerBitmap(&project, nullptr).bitmapMode, 3u);
    project.cardConfig.laserKind = 0;
    EXPECT_EQ(entityScannerBitmap(&project, nullptr).bitmapMode, 3u);
    EXPECT_EQ(entityScannerBitmap(&project, nullptr).type, ENTITY_TYPE_SCANNER_BITMAP);
}

TEST_F(scannerBitmapTest, OnePixelPerSpotOfThePen)
{
    // 200 x 100 pixels at 10 per mm: 20 x 10 mm; a spot of 0.01 mm gives
    // 100 pixels per mm.
    std::unique_ptr<entityScannerBitmap> bitmap(makeBitmap(200, 100, 10, 100));
    bitmap->bitmapMode = 3;
    ASSERT_EQ(bitmap->updateGeometry(true), RESULT_OK);
    EXPECT_DOUBLE_EQ(bitmap->resolution, 100.0);
    ASSERT_TRUE(bitmap->displayImage);
    EXPECT_EQ(bitmap->displayImage->GetWidth(), 2000);
    EXPECT_EQ(bitmap->displayImage->GetHeight(), 1000);
    // Neutral settings in grey mode: exactly the scaled source.
    wxImage scaled = bitmap->sourceImage->Scale(2000, 1000, wxIMAGE_QUALITY_HIGH);
    EXPECT_EQ(pixels(bitmap->displayImage), pixels(&scaled));
}

// The prepared image has one pixel per spot wherever the element lies: the
// difference of its corners (multiples of 0.0001 mm) carries the binary
// fractions' error (3.4 - 3.0 is just below 0.4), which must not cost a
// pixel and so change the pitch the card marks at.
TEST_F(scannerBitmapTest, ThePixelCountDoesNotDependOnWhereTheBitmapLies)
{
    const double places[][2] = {{0, 0}, {3.0, 0.2}, {123.4567, -7.7}, {-7.7, 3.0}, {0.1, 0.7}};
    for (const auto &at : places) {
        SCOPED_TRACE(std::to_string(at[0]) + ", " + std::to_string(at[1]));
        // 40 x 20 pixels at 100 per mm: 0.4 x 0.2 mm; a spot of 0.01 mm.
        std::unique_ptr<entityScannerBitmap> bitmap(makeBitmap(40, 20, 100, 100));
        bitmap->bitmapMode = 3;
        vado_matrix_translate(bitmap->matrix, at[0], at[1], 0);
        ASSERT_EQ(bitmap->updateGeometry(true), RESULT_OK);
        ASSERT_NE(bitmap->displayImage, nullptr);
        EXPECT_EQ(bitmap->displayImage->GetWidth(), 40);
        EXPECT_EQ(bitmap->displayImage->GetHeight(), 20);
    }
}

TEST_F(scannerBitmapTest, ModesAndCorrections)
{
    const unsigned char pixel[3] = {128, 129, 200};
    struct row {
        const char *what;
        uint32_t mode;
        int brightness, contrast, gamma;
        std::vector<uint8_t> expected;
    } rows[] = {
        {"threshold compares each byte", 0x32, 0, 0, 0, {0, 255, 255}},
        {"grey keeps the bytes", 3, 0, 0, 0, {128, 129, 200}},
        {"an unknown mode keeps the corrected bytes", 7, 0, 0, 0, {128, 129, 200}},
        {"contrast -100 makes 127", 3, 0, -100, 0, {127, 127, 127}},
        {"dithered pixel", 1, 0, 0, 0, {255, 255, 255}},
    };
    for (const row &r : rows) {
        // One pixel at 10 per mm with a spot of 0.1 mm: a 1 x 1 prepared image.
        std::unique_ptr<entityScannerBitmap> bitmap(makeBitmap(1, 1, 10, 1000, pixel));
        bitmap->bitmapMode = r.mode;
        bitmap->brightness = r.brightness;
        bitmap->contrast = r.contrast;
        bitmap->gamma = r.gamma;
        ASSERT_EQ(bitmap->updateGeometry(true), RESULT_OK) << r.what;
        EXPECT_EQ(pixels(bitmap->displayImage), r.expected) << r.what;
        EXPECT_EQ(pixels(bitmap->sourceImage), std::vector<uint8_t>(pixel, pixel + 3)) << "source kept: " << r.what;
    }
}

TEST_F(scannerBitmapTest, UnusableSpotsAndHugeResultsAreRefused)
{
    std::unique_ptr<entityScannerBitmap> bitmap(makeBitmap(20, 10, 10, 0));
    // A spot of 0 cannot set the pitch: the last resolution stays.
    ASSERT_EQ(bitmap->updateGeometry(true), RESULT_OK);
    EXPECT_DOUBLE_EQ(bitmap->resolution, 10.0);
    ASSERT_TRUE(bitmap->displayImage);
    EXPECT_EQ(bitmap->displayImage->GetWidth(), 20);
    bitmap->pen = nullptr;
    EXPECT_EQ(bitmap->updateDisplayImage(), RESULT_OK);
    // 2 x 1 mm at 10,000 pixels per mm is 200 M pixels: refused, not shrunk.
    bitmap->pen = project.pens[0];
    project.pens[0]->spotSize = 1;
    EXPECT_EQ(bitmap->updateDisplayImage(), RESULT_NO_MEMORY);
    EXPECT_EQ(bitmap->displayImage, nullptr);
}

// A strip 4 mm long and 0.01 mm high at a spot of 0.0001 mm: 40000 x 100
// pixels, few in all, but a side beyond the bound. Every pixel must stay
// one spot, so it is refused, not shrunk.
TEST_F(scannerBitmapTest, PreparedImageIsBoundedOnEitherSide)
{
    std::unique_ptr<entityScannerBitmap> bitmap(makeBitmap(400, 1, 100, 1));
    EXPECT_EQ(bitmap->updateGeometry(true), RESULT_OK);
    EXPECT_EQ(bitmap->updateDisplayImage(), RESULT_NO_MEMORY);
    EXPECT_EQ(bitmap->displayImage, nullptr);
    project.pens[0]->spotSize = 10; // 4000 x 10
    EXPECT_EQ(bitmap->updateDisplayImage(), RESULT_OK);
    ASSERT_NE(bitmap->displayImage, nullptr);
    EXPECT_EQ(bitmap->displayImage->GetWidth(), 4000);

    // A square of 0.6 mm at 0.0001 mm: 6000 x 6000, within either side's
    // bound, but 36 M pixels in all.
    std::unique_ptr<entityScannerBitmap> square(makeBitmap(60, 60, 100, 1));
    EXPECT_EQ(square->updateGeometry(true), RESULT_OK);
    EXPECT_EQ(square->updateDisplayImage(), RESULT_NO_MEMORY);
    EXPECT_EQ(square->displayImage, nullptr);
}

// The pitch is the pen's spot, whatever its size: one prepared pixel per
// spot. A spot of 0 (or below) gives no pitch and the last one stays; a
// spot wider than the element leaves it without a prepared image.
TEST_F(scannerBitmapTest, EverySpotAboveZeroSetsThePitch)
{
    struct spotCase {
        int32_t spotSize;
        double resolution; // pixels per mm afterwards
        int width; // of the prepared image, 0 for none
    } cases[] = {
        {100, 100.0, 2000}, // 0.01 mm: 20 mm wide, 2000 pixels
        {50, 200.0, 4000},     {1000, 10.0, 200},  {10000000, 0.001, 0}, // 1000 mm: less than a pixel over 20 mm
        {20000000, 0.0005, 0}, // beyond what the pen dialog offers, all the same
        {0, 0.0005, 0}, // no pitch: the last one stays
        {-5, 0.0005, 0},       {100, 100.0, 2000},
    };
    // 20 x 10 mm: 200 x 100 pixels at 10 pixels per mm.
    std::unique_ptr<entityScannerBitmap> bitmap(makeBitmap(200, 100, 10, 1000));
    ASSERT_EQ(bitmap->updateGeometry(true), RESULT_OK);
    for (const spotCase &c : cases) {
        SCOPED_TRACE(c.spotSize);
        project.pens[0]->spotSize = c.spotSize;
        EXPECT_EQ(bitmap->updateDisplayImage(), RESULT_OK);
        EXPECT_DOUBLE_EQ(bitmap->resolution, c.resolution);
        if (c.width == 0) {
            EXPECT_EQ(bitmap->displayImage, nullptr);
        } else {
            ASSERT_NE(bitmap->displayImage, nullptr);
            EXPECT_EQ(bitmap->displayImage->GetWidth(), c.width);
            EXPECT_EQ(bitmap->displayImage->GetHeight(), c.width / 2);
        }
    }
}

// What one scanner bitmap may cost when a project is read: a prepared image
// beyond the bounds is not made (the bitmap stays, without one, as when its
// pen changes), and corrections the page does not offer refuse the element,
// so that the user is told.
TEST_F(scannerBitmapTest, ProjectReadBoundsWhatABitmapCosts)
{
    struct variant {
        const char *what;
        int32_t spotSize;
        int brightness;
        bool kept;
        bool prepared;
    } variants[] = {
        {"within the bounds", 10, 0, true, true},
        {"a side beyond the bound", 1, 0, true, false},
        {"brightness the page does not offer", 10, 127, false, false},
    };
    for (const variant &v : variants) {
        SCOPED_TRACE(v.what);
        projectData source;
        setProjectDefaults(&source);
        source.pens[0]->spotSize = v.spotSize;
        auto *bitmap = new entityScannerBitmap(&source, source.rootGroup);
        auto *picture = new wxImage(400, 1);
        bitmap->resolution = 100;
        ASSERT_EQ(bitmap->setImage(picture), RESULT_OK);
        bitmap->descriptor = new entityDescriptor(1);
        bitmap->pen = source.pens[0];
        bitmap->brightness = v.brightness;
        source.rootGroup->addChild(bitmap, bitmap->descriptor, false, false);
        chunkWriter out;
        out.putId("FORM");
        const uint64_t form = out.position();
        out.putU32(0);
        out.putId("QUOR");
        const uint64_t pen = out.beginChunk("LPEN");
        uint8_t record[sizeof(penData)];
        projectForm::encodePen(*source.pens[0], record);
        out.write(record, sizeof(record));
        out.endChunk(pen);
        vadoProject::writeEntities(&source, &out);
        out.endChunk(form);
        ASSERT_FALSE(out.failed());

        projectData loaded;
        setProjectDefaults(&loaded);
        unsigned dropped = 0;
        ASSERT_EQ(loadBytes(out.memory(), &loaded, false, &dropped), PROJECT_LOAD_OK);
        ASSERT_EQ(loaded.rootGroup->getChildCount(), v.kept ? 1 : 0);
        EXPECT_EQ(dropped, v.kept ? 0u : 1u);
        if (v.kept) {
            const auto *back = static_cast<const entityScannerBitmap *>(loaded.rootGroup->getChild(true));
            EXPECT_EQ(back->displayImage != nullptr, v.prepared);
        }
        loaded.rootGroup->removeAll(true);
        source.rootGroup->removeAll(true);
    }
}

// A hostile project: eight dithered bitmaps of a few bytes each, every one
// within the prepared image's bound (1 mm at a spot of 0.0002 mm: 5000 x
// 5000 pixels) but together 200 M pixels to dither at every Open. Reading
// the project prepares none of them; a bitmap is prepared when it is first
// needed, exactly as it would have been, and only that one; the project is
// saved as it was read.
TEST_F(scannerBitmapTest, OpeningPreparesNoImageUntilItIsNeeded)
{
    project.pens[1]->spotSize = 1000; // 0.1 mm: 10 pixels per mm
    for (int i = 0; i < 8; ++i)
        addHostileBitmap(project.rootGroup, i);
    // 4 x 2 mm: 40 x 20 dithered pixels.
    entityScannerBitmap *small = makeBitmap(4, 2, 1, 2);
    small->pen = project.pens[1];
    small->bitmapMode = 1;
    small->brightness = 30;
    small->name = "Scanner Bitmap";
    vado_matrix_translate(small->matrix, 10, 5, 0);
    project.rootGroup->addChild(small, small->descriptor, false, false);
    // A light-table image of 3 x 3 pixels stretched over 3 m: 9 M pixels to
    // scale.
    auto *light = new entityImage(&project, project.rootGroup);
    light->resolution = 1;
    ASSERT_EQ(light->setImage(new wxImage(3, 3)), RESULT_OK);
    vado_matrix_scale(light->matrix, 1000, 1000, 1);
    light->name = "Template";
    light->descriptor = new entityDescriptor(1);
    project.rootGroup->addChild(light, light->descriptor, false, false);
    ASSERT_EQ(small->updateGeometry(true), RESULT_OK);
    const std::vector<uint8_t> eager = pixels(small->displayImage);
    ASSERT_EQ(eager.size(), 40u * 20u * 3u);

    const std::vector<uint8_t> file = fileOf(project);

    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merged" : "opened");
        projectData loaded;
        setProjectDefaults(&loaded);
        const uint64_t before = entityImage::preparedPixels();
        unsigned dropped = 0;
        ASSERT_EQ(loadBytes(file, &loaded, merge, &dropped), PROJECT_LOAD_OK);
        EXPECT_EQ(dropped, 0u);
        EXPECT_EQ(entityImage::preparedPixels() - before, 0u) << "pixels prepared while reading";
        ASSERT_EQ(loaded.rootGroup->getChildCount(), 10);

        // Needed: drawn or marked.
        auto *back = static_cast<entityScannerBitmap *>(*std::next(loaded.rootGroup->children.begin(), 8));
        EXPECT_EQ(pixels(back->displayImage), eager);
        EXPECT_EQ(entityImage::preparedPixels() - before, 40u * 20u);
        EXPECT_DOUBLE_EQ(back->resolution, 10.0);

        // What was opened is what is written, prepared or not.
        if (!merge)
            expectSameProjectFiles(file, fileOf(loaded));
        loaded.rootGroup->removeAll(true);
    }
}

// A move group repeating such a bitmap: its repetitions, copies of a bitmap
// not needed yet, are not prepared while the file is read either.
TEST_F(scannerBitmapTest, RepetitionsOfABitmapReadFromAFileWaitToo)
{
    auto *group = new entityMoveGroup(&project, project.rootGroup);
    group->name = "move";
    project.rootGroup->addChild(group, nullptr, false, false);
    addHostileBitmap(group, 0);
    group->params.mode = MOVE_MODE_GRID;
    group->params.stepsX = 3;
    group->params.stepsY = 2;
    group->recalculate(true);
    const std::vector<uint8_t> file = fileOf(project);

    projectData loaded;
    setProjectDefaults(&loaded);
    const uint64_t before = entityImage::preparedPixels();
    ASSERT_EQ(loadBytes(file, &loaded, false), PROJECT_LOAD_OK);
    EXPECT_EQ(entityImage::preparedPixels() - before, 0u) << "pixels prepared while reading";
    ASSERT_EQ(loaded.rootGroup->getChildCount(), 1);
    auto *back = static_cast<entityGroup *>(loaded.rootGroup->getChild(true));
    size_t bitmaps = 0;
    for (entityBase *child : back->children)
        if (child->type == ENTITY_TYPE_SCANNER_BITMAP) {
            ++bitmaps;
            EXPECT_TRUE(static_cast<entityScannerBitmap *>(child)->displayImage.pending());
        } else if (isGroupElement(child)) {
            for (entityBase *copy : static_cast<entityGroup *>(child)->children)
                if (copy->type == ENTITY_TYPE_SCANNER_BITMAP) {
                    ++bitmaps;
                    EXPECT_TRUE(static_cast<entityScannerBitmap *>(copy)->displayImage.pending());
                }
        }
    EXPECT_GE(bitmaps, 6u) << "the bitmap and its repetitions";
    loaded.rootGroup->removeAll(true);
}

TEST_F(scannerBitmapTest, ReprocessStartsFromTheSource)
{
    std::unique_ptr<entityScannerBitmap> bitmap(makeBitmap(4, 4, 10, 1000));
    bitmap->bitmapMode = 3;
    bitmap->brightness = 20;
    ASSERT_EQ(bitmap->updateGeometry(true), RESULT_OK);
    const std::vector<uint8_t> first = pixels(bitmap->displayImage);
    bitmap->reprocess();
    EXPECT_EQ(pixels(bitmap->displayImage), first) << "the correction does not pile up";
    vado_matrix_translate(bitmap->matrix, 3, 1, 0);
    bitmap->geometryValid = 0;
    ASSERT_EQ(bitmap->updateGeometry(true), RESULT_OK);
    EXPECT_EQ(pixels(bitmap->displayImage), first) << "moving keeps the prepared image as it is";
    const std::vector<uint8_t> source = pixels(bitmap->sourceImage);
    invertImage(bitmap->sourceImage);
    bitmap->reprocess();
    EXPECT_NE(pixels(bitmap->displayImage), first);
    invertImage(bitmap->sourceImage);
    bitmap->reprocess();
    EXPECT_EQ(pixels(bitmap->sourceImage), source);
    EXPECT_EQ(pixels(bitmap->displayImage), first);
    EXPECT_GE(hostCalls.refreshes, 3);
}

TEST_F(scannerBitmapTest, ChunkRoundTripAndCopy)
{
    entityScannerBitmap *bitmap = makeBitmap(6, 4, 10, 1000);
    bitmap->bitmapMode = 0x51;
    bitmap->brightness = -5;
    bitmap->contrast = 40;
    bitmap->gamma = -100;
    bitmap->name = "photo";
    project.rootGroup->addChild(bitmap, bitmap->descriptor, false, false);
    ASSERT_EQ(bitmap->updateGeometry(true), RESULT_OK);

    chunkWriter out;
    bitmap->save(&project, &out, "LTIM");
    ASSERT_FALSE(out.failed());
    ASSERT_GE(out.memory().size(), 4u);
    EXPECT_EQ(std::string(out.memory().begin(), out.memory().begin() + 4), "SCBM");

    tempFolder folder;
    ASSERT_EQ(vadoProject().save(folder.file("bitmap.zizer"), &project, false), RESULT_OK);
    projectData loaded;
    setProjectDefaults(&loaded);
    loaded.pens[0]->spotSize = 1000;
    ASSERT_EQ(vadoProject().load(folder.file("bitmap.zizer"), &loaded, false), PROJECT_LOAD_OK);
    ASSERT_EQ(loaded.rootGroup->getChildCount(), 1);
    auto *back = static_cast<entityScannerBitmap *>(loaded.rootGroup->getChild(true));
    ASSERT_EQ(back->type, ENTITY_TYPE_SCANNER_BITMAP);
    EXPECT_EQ(back->bitmapMode, 0x51u);
    EXPECT_EQ(back->brightness, -5);
    EXPECT_EQ(back->contrast, 40);
    EXPECT_EQ(back->gamma, -100);
    EXPECT_EQ(pixels(back->sourceImage), pixels(bitmap->sourceImage));
    ASSERT_TRUE(back->descriptor);
    EXPECT_EQ(*back->descriptor->name, "Scanner Bitmap");
    ASSERT_TRUE(back->displayImage);
    EXPECT_EQ(back->displayImage->GetWidth(), 6);
    // The second save is the same file.
    ASSERT_EQ(vadoProject().save(folder.file("again.zizer"), &loaded, false), RESULT_OK);
    expectSameProjectFiles(readFile(folder.file("bitmap.zizer")), readFile(folder.file("again.zizer")));

    std::unique_ptr<entityBase> copy(back->clone());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->type, ENTITY_TYPE_SCANNER_BITMAP);
    auto *twin = static_cast<entityScannerBitmap *>(copy.get());
    EXPECT_NE(twin->sourceImage, back->sourceImage);
    EXPECT_EQ(pixels(twin->sourceImage), pixels(back->sourceImage));
    EXPECT_EQ(twin->bitmapMode, 0x51u);
    EXPECT_EQ(twin->gamma, -100);
    EXPECT_EQ(twin->page, back->page);
    EXPECT_EQ(twin->pen, back->pen);
    ASSERT_EQ(twin->updateGeometry(true), RESULT_OK);
    EXPECT_EQ(pixels(twin->displayImage), pixels(back->displayImage));
    loaded.rootGroup->removeAll(true);
}

TEST_F(scannerBitmapTest, AShortChunkIsLeftOutAndTheRestLoads)
{
    entityScannerBitmap *bitmap = makeBitmap(6, 4, 10, 1000);
    project.rootGroup->addChild(bitmap, bitmap->descriptor, false, false);
    tempFolder folder;
    ASSERT_EQ(vadoProject().save(folder.file("bitmap.zizer"), &project, false), RESULT_OK);
    std::vector<uint8_t> bytes = readFile(folder.file("bitmap.zizer"));
    // Cut the pixel data short: the chunk's length shrinks with the file.
    const size_t at = std::search(bytes.begin(), bytes.end(), std::begin("SCBM"), std::end("SCBM") - 1) - bytes.begin();
    ASSERT_LT(at, bytes.size());
    const uint32_t length = (uint32_t(bytes[at + 4]) << 24) | (uint32_t(bytes[at + 5]) << 16) |
                            (uint32_t(bytes[at + 6]) << 8) | bytes[at + 7];
    const uint32_t cut = 40;
    const uint32_t shorter = length - cut;
    bytes[at + 4] = uint8_t(shorter >> 24);
    bytes[at + 5] = uint8_t(shorter >> 16);
    bytes[at + 6] = uint8_t(shorter >> 8);
    bytes[at + 7] = uint8_t(shorter);
    bytes.erase(bytes.begin() + at + 8 + shorter, bytes.begin() + at + 8 + length);
    const uint32_t formLength = uint32_t(bytes.size() - 8);
    bytes[4] = uint8_t(formLength >> 24);
    bytes[5] = uint8_t(formLength >> 16);
    bytes[6] = uint8_t(formLength >> 8);
    bytes[7] = uint8_t(formLength);
    projectData loaded;
    setProjectDefaults(&loaded);
    unsigned dropped = 0;
    EXPECT_EQ(loadBytes(bytes, &loaded, false, &dropped), PROJECT_LOAD_OK);
    EXPECT_EQ(dropped, 1u);
    EXPECT_EQ(loaded.rootGroup->getChildCount(), 0);
}

TEST_F(scannerBitmapTest, KeystoneFactorsAndWidening)
{
    // Working area 100 x 100 mm from (0, 100): centre (50, 50).
    project.workingAreaLeft = 0;
    project.workingAreaTop = 100000;
    project.workingAreaWidth = 100000;
    project.workingAreaHeight = 100000;
    auto place = [&](entityScannerBitmap *bitmap) {
        // 10 x 5 mm with its right edge on the centre line.
        vado_matrix_translate(bitmap->matrix, 40, 60, 0);
        ASSERT_EQ(bitmap->updateGeometry(true), RESULT_OK);
    };
    std::unique_ptr<entityScannerBitmap> bitmap(makeBitmap(100, 50, 10, 1000));
    bitmap->bitmapMode = 3;
    place(bitmap.get());
    ASSERT_TRUE(bitmap->displayImage);
    const double box[6] = {40, 60, 0, 50, 55, 0}; // the element's own extents
    const std::vector<uint8_t> before = pixels(bitmap->sourceImage);
    EXPECT_EQ(bitmap->keystoneBitmap(&project, box, true, false, 1.00004), RESULT_OK);
    EXPECT_EQ(pixels(bitmap->sourceImage), before) << "rounds to 1.0000";
    EXPECT_EQ(bitmap->keystoneBitmap(&project, box, true, false, 1.0001), RESULT_OK);
    EXPECT_NE(pixels(bitmap->sourceImage), before);

    std::unique_ptr<entityScannerBitmap> wide(makeBitmap(100, 50, 10, 1000));
    wide->bitmapMode = 3;
    std::memset(wide->sourceImage->GetData(), 200, 100 * 50 * 3);
    place(wide.get());
    ASSERT_EQ(wide->keystoneBitmap(&project, box, true, false, 2.0), RESULT_OK);
    ASSERT_TRUE(wide->sourceImage);
    EXPECT_EQ(wide->sourceImage->GetWidth(), 2 * 100 + 2);
    EXPECT_EQ(wide->sourceImage->GetHeight(), 50);
    EXPECT_NEAR(wide->matrix[3], 30.0, 1e-9) << "the left edge moves 10 mm left";
    EXPECT_NEAR(wide->matrix[7], 60.0, 1e-9);
    auto litPixels = [&](int row) {
        int n = 0;
        for (int x = 0; x < wide->sourceImage->GetWidth(); ++x)
            n += wide->sourceImage->GetData()[(row * wide->sourceImage->GetWidth() + x) * 3] > 0;
        return n;
    };
    EXPECT_GT(litPixels(49), litPixels(0)) << "the row nearest the lower edge is the widest";
    EXPECT_GE(litPixels(49), 195);
}

// Vertical keystone: columns change their height about the working area's
// horizontal centre line. An element 5 x 10 mm whose lower edge lies on the
// centre line and that fills its box, f = 2: the new top is 10 mm higher,
// the new height H x 2 + 2 pixels; t runs from the element's left edge,
// reversed when topLeft, so the tallest column is the right one without
// topLeft and the left one with it. Each column starts where its stretch
// puts its upper edge.
TEST_F(scannerBitmapTest, VerticalKeystoneStretchesColumnsAboutTheCentreLine)
{
    project.workingAreaLeft = 0;
    project.workingAreaTop = 100000;
    project.workingAreaWidth = 100000;
    project.workingAreaHeight = 100000; // centre (50, 50)
    struct verticalCase {
        bool topLeft;
        int firstRow[2]; // of the lit pixels in the left and the right column
        int lit[2]; // their counts
    } cases[] = {
        // left column: t = 0, 100 pixels from row 100; right: t = 0.98,
        // 198 pixels from row round(10 x 0.02 / 0.1) = 2.
        {false, {100, 2}, {100, 198}},
        // left: t = 1, 200 pixels from row 0; right: t = 0.02, 102 pixels
        // from row 98.
        {true, {0, 98}, {200, 102}},
    };
    for (const verticalCase &c : cases) {
        SCOPED_TRACE(c.topLeft ? "topLeft" : "bottom right");
        std::unique_ptr<entityScannerBitmap> bitmap(makeBitmap(50, 100, 10, 1000));
        bitmap->bitmapMode = 3;
        std::memset(bitmap->sourceImage->GetData(), 200, 50 * 100 * 3);
        vado_matrix_translate(bitmap->matrix, 40, 60, 0);
        ASSERT_EQ(bitmap->updateGeometry(true), RESULT_OK);
        const double box[6] = {40, 60, 0, 45, 50, 0};
        ASSERT_EQ(bitmap->keystoneBitmap(&project, box, false, c.topLeft, 2.0), RESULT_OK);
        const wxImage *picture = bitmap->sourceImage;
        ASSERT_EQ(picture->GetWidth(), 50);
        ASSERT_EQ(picture->GetHeight(), 2 * 100 + 2);
        EXPECT_NEAR(bitmap->matrix[3], 40.0, 1e-9);
        EXPECT_NEAR(bitmap->matrix[7], 70.0, 1e-9) << "the top moves 10 mm up";
        const int columns[2] = {0, 49};
        for (int i = 0; i < 2; ++i) {
            int first = -1, lit = 0;
            for (int y = 0; y < picture->GetHeight(); ++y)
                if (picture->GetData()[(y * 50 + columns[i]) * 3] > 0) {
                    if (first < 0)
                        first = y;
                    ++lit;
                }
            EXPECT_EQ(first, c.firstRow[i]) << "column " << columns[i];
            EXPECT_EQ(lit, c.lit[i]) << "column " << columns[i];
        }
    }
}

} // namespace
