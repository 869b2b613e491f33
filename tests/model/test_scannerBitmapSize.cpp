// A scanner bitmap too large to prepare for marking: the user is told why,
// once, when it is made or when the project holding it is opened; never at
// a redraw, an edit or a copy.

#include "modelTestSupport.h"

#include "model/resultCodes.h"
#include "model/vadoProject.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#if !QV_EDITION_TOOL

namespace {

class scannerBitmapSizeTest : public modelTest {
protected:
    // A picture of 20 x 10 pixels at 10 per mm, made as the raster import
    // makes it: 2 x 1 mm (scaled by the matrix), prepared at the spot of
    // the first pen.
    entityScannerBitmap *make(const char *name, double scaleX = 1, double scaleY = 1)
    {
        entityScannerBitmap *bitmap = makeGreyBitmap(project, project.rootGroup, 20, 10, 100, 0, 0);
        bitmap->name = name;
        bitmap->descriptor = new entityDescriptor(1);
        vado_matrix_scale(bitmap->matrix, scaleX, scaleY, 1);
        bitmap->updateGeometry(true);
        project.rootGroup->addChild(bitmap, bitmap->descriptor, false, false);
        return bitmap;
    }
    static std::string warningFor(const std::string &name, const std::string &width, const std::string &height)
    {
        return "The scanner bitmap \"" + name + "\" is too large to prepare for marking: at the spot size of its pen " +
               "it would need " + width + " x " + height +
               " pixels, and a prepared image may have at most 33,554,432 pixels, 32,768 on either side. It is drawn "
               "as its frame only and cannot be marked; make it smaller or give it a pen with a larger spot size.";
    }
};

TEST_F(scannerBitmapSizeTest, ABitmapMadeTooLargeIsToldOnce)
{
    struct sizeCase {
        const char *name;
        int32_t spotSize; // 0.0001 mm
        double scaleX, scaleY;
        const char *width; // of the prepared image refused; null when it fits
        const char *height;
    } cases[] = {
        {"fits", 1000, 1, 1, nullptr, nullptr}, // 20 x 10 pixels
        {"too many pixels", 1, 1, 1, "20,000", "10,000"},
        {"a side too long", 5, 10, 0.1, "40,000", "200"}, // 8 M pixels in all
        {"", 1, 1, 1, "20,000", "10,000"}, // called as the tree calls it
    };
    for (const sizeCase &c : cases) {
        SCOPED_TRACE(c.name);
        hostCalls.warnings.clear();
        project.pens[0]->spotSize = c.spotSize;
        entityScannerBitmap *bitmap = make(c.name, c.scaleX, c.scaleY);
        const std::vector<std::string> expected =
            c.width ? std::vector<std::string>{warningFor(*c.name ? c.name : "Scanner Bitmap", c.width, c.height)}
                    : std::vector<std::string>{};
        EXPECT_EQ(hostCalls.warnings, expected);
        EXPECT_EQ(bitmap->displayImage == nullptr, c.width != nullptr);
        // Redrawn, moved, prepared again, reprocessed: nothing more is said,
        // also when a change makes a bitmap that fitted too large.
        bitmap->geometryValid = 0;
        project.rootGroup->updateGeometriesAndRefresh(&project, bitmap, true, nullptr);
        vado_matrix_translate(bitmap->matrix, 1, 0, 0);
        bitmap->updateGeometry(true);
        bitmap->updateDisplayImage();
        bitmap->reprocess();
        project.pens[0]->spotSize = 1;
        EXPECT_EQ(bitmap->updateDisplayImage(), RESULT_NO_MEMORY);
        EXPECT_EQ(bitmap->displayImage, nullptr);
        EXPECT_EQ(hostCalls.warnings, expected);
        // A copy says nothing either: its source was told.
        entityBase *copy = bitmap->clone();
        ASSERT_NE(copy, nullptr);
        copy->updateGeometry(true);
        EXPECT_EQ(static_cast<entityScannerBitmap *>(copy)->displayImage, nullptr);
        EXPECT_EQ(hostCalls.warnings, expected);
        delete copy;
        project.rootGroup->removeAll(true);
    }
}

// Opening a project tells once for each bitmap too large, and not for the
// one that fits; drawing them afterwards tells nothing more.
TEST_F(scannerBitmapSizeTest, OpeningAProjectTellsOncePerBitmapTooLarge)
{
    project.pens[0]->spotSize = 1000;
    project.pens[1]->spotSize = 1; // 20,000 x 10,000 pixels
    entityScannerBitmap *first = make("first");
    entityScannerBitmap *second = make("second");
    make("fits");
    EXPECT_TRUE(hostCalls.warnings.empty()) << "made while they fitted";
    first->pen = project.pens[1];
    second->pen = project.pens[1];
    const std::string path = testing::TempDir() + "large-bitmaps.zizer";
    ASSERT_EQ(vadoProject().save(path, &project, false), RESULT_OK);
    EXPECT_TRUE(hostCalls.warnings.empty()) << "saved";

    projectData opened;
    setProjectDefaults(&opened);
    ASSERT_EQ(vadoProject().load(path, &opened, false), PROJECT_LOAD_OK);
    std::remove(path.c_str());
    ASSERT_EQ(opened.rootGroup->getChildCount(), 3);
    const std::vector<std::string> expected = {warningFor("first", "20,000", "10,000"),
                                               warningFor("second", "20,000", "10,000")};
    EXPECT_EQ(hostCalls.warnings, expected);
    // Drawn: the one that fits is prepared, the others stay frames.
    for (entityBase *child : opened.rootGroup->children) {
        auto *bitmap = static_cast<entityScannerBitmap *>(child);
        child->geometryValid = 0;
        opened.rootGroup->updateGeometriesAndRefresh(&opened, child, true, nullptr);
        EXPECT_EQ(bitmap->displayImage == nullptr, bitmap->name != "fits") << bitmap->name;
    }
    EXPECT_EQ(hostCalls.warnings, expected);
    opened.rootGroup->removeAll(true);
}

// The German warning groups its numbers as German does.
TEST_F(scannerBitmapSizeTest, TheWarningGroupsItsNumbersAsTheUsersLanguageDoes)
{
    // The German lines the program ships, for the sentence and the grouping.
    std::ifstream lines(QV_SOURCE_DIR "/resources/translations/corvane_de.property");
    const std::string sentence =
        "The scanner bitmap \"%s\" is too large to prepare for marking: at the spot size of its pen it would need "
        "%s x %s pixels, and a prepared image may have at most %s pixels, %s on either side. It is drawn as its "
        "frame only and cannot be marked; make it smaller or give it a pen with a larger spot size.";
    for (std::string line; std::getline(lines, line);) {
        const size_t split = line.find(" = ");
        if (split == std::string::npos)
            continue;
        const std::string key = line.substr(0, split);
        if (key == sentence || key == "1,234,567")
            hostCalls.translations[key] = line.substr(split + 3);
    }
    ASSERT_EQ(hostCalls.translations.size(), 2u) << "the German lines of the warning and of the grouping";
    project.pens[0]->spotSize = 1;
    make("gross");
    ASSERT_EQ(hostCalls.warnings.size(), 1u);
    const std::string &warning = hostCalls.warnings.front();
    EXPECT_NE(warning.find("20.000 x 10.000 Pixel"), std::string::npos) << warning;
    EXPECT_NE(warning.find("33.554.432 Pixel haben, 32.768 auf"), std::string::npos) << warning;
    EXPECT_EQ(warning.find("20,000"), std::string::npos) << warning;
    project.rootGroup->removeAll(true);
}

} // namespace

#endif
