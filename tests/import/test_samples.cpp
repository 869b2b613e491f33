// The sample files the README offers a new user, one per importable
// format: each is recognised as its format and gives elements through the
// whole driver, with the dialogs' start values.
#include "importTestSupport.h"

#include "exchange/importDriver.h"
#include "model/entityGroup.h"
#include "model/resultCodes.h"

#include <wx/image.h>

#include <string>

namespace {

struct sampleCase {
    const char *file;
    importReader reader;
};

const sampleCase SAMPLES[] = {
    {"plate.dxf", IMPORT_READER_DXF},   {"star.plt", IMPORT_READER_HPGL},  {"square.csv", IMPORT_READER_CSV},
    {"cloud.xyz", IMPORT_READER_XYZ},   {"shapes.svg", IMPORT_READER_SVG}, {"logo.png", IMPORT_READER_RASTER},
    {"pyramid.stl", IMPORT_READER_STL}, {"box.rwx", IMPORT_READER_RWX},    {"tower.cli", IMPORT_READER_CLI},
};

class samplesTest : public importTest {};

// The points of the element and of everything below it.
uint64_t pointsBelow(const entityBase *element)
{
    uint64_t n = element->pointCount;
    if (const auto *group = dynamic_cast<const entityGroup *>(element))
        for (const entityBase *child : group->children)
            n += pointsBelow(child);
    return n;
}

} // namespace

TEST_F(samplesTest, EverySampleImportsAsItsFormat)
{
    wxInitAllImageHandlers();
    for (const sampleCase &sample : SAMPLES) {
        SCOPED_TRACE(sample.file);
        project.rootGroup->removeAll(true);
        const std::string path = std::string(QV_SOURCE_DIR) + "/samples/" + sample.file;
        importReader reader = IMPORT_READER_NONE;
        ui.messages.clear();
        EXPECT_EQ(importFileWith(sample.file, wxString::FromUTF8(path), &project, ui, &reader), RESULT_OK);
        EXPECT_EQ(reader, sample.reader);
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
        EXPECT_TRUE(hostCalls.warnings.empty()) << hostCalls.warnings.front();
        ASSERT_GE(project.rootGroup->getChildCount(), 1);
        EXPECT_GT(pointsBelow(project.rootGroup), 0u);
    }
}
