// The tool edition's import and export: its recognition without the mesh
// and layer formats, and its CSV pen columns with the custom parameters.

#include "importTestSupport.h"

#include "exchange/exportCSV.h"
#include "exchange/importCSV.h"
#include "exchange/importDriver.h"
#include "exchange/importImage.h"
#include "model/entityPrimary.h"
#include "model/resultCodes.h"

#include <wx/image.h>

#include <algorithm>
#include <string>
#include <vector>

// Checks what a build with QV_EDITION_TOOL set to 1 recognises, exports and imports; with another
// value the expected tables would not fit, so compiling stops here. The tests share the fixture's
// project, folder and ui, and mostly send a written file through importFileWith, then read the
// outcome from the root group and the pen list. Imports append their pens, so the CSV tests note
// the list's size beforehand and count from there.
static_assert(QV_EDITION_TOOL == 1, "built for the tool edition");

namespace {

class toolTest : public importTest {};

// A row with n separators has n + 1 columns. The cast makes the signed result of std::count
// comparable with the unsigned numbers in the tests.
size_t countOf(const std::string &text, char c)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

} // namespace

TEST_F(toolTest, NoMeshOrLayerFormats)
{
    // Each text holds just the opening words of its format. The DXF one must still be found, which
    // shows that recognition by content works at all and that the other three are really absent.
    const std::string stl = "solid x\nendsolid\n";
    const std::string rwx = "modelbegin clumpbegin";
    const std::string cli = "$$headerstart $$ascii";
    const std::string dxf = "section header";
    EXPECT_EQ(readerForContent(stl.data(), stl.size()), IMPORT_READER_NONE);
    EXPECT_EQ(readerForContent(rwx.data(), rwx.size()), IMPORT_READER_NONE);
    EXPECT_EQ(readerForContent(cli.data(), cli.size()), IMPORT_READER_NONE);
    EXPECT_EQ(readerForContent(dxf.data(), dxf.size()), IMPORT_READER_DXF);
    EXPECT_EQ(readerForExtension("a.stl"), IMPORT_READER_NONE);
    EXPECT_EQ(readerForExtension("a.rwx"), IMPORT_READER_NONE);
    EXPECT_EQ(readerForExtension("a.cli"), IMPORT_READER_NONE);
    EXPECT_EQ(readerForExtension("a.xyz"), IMPORT_READER_XYZ);
    const std::string path = writeFile("mesh.stl", stl);
    // Neither the content nor the extension leads to a reader, so the import gives up with this
    // code.
    EXPECT_EQ(importFileWith("mesh.stl", wxString::FromUTF8(path), &project, ui), RESULT_UNKNOWN_FORMAT);
}

// The tool edition's table: the same rows without the mesh and layer
// formats, in the same order, and the file dialog's wildcard made from them.
TEST_F(toolTest, FormatTableAndWildcard)
{
    std::vector<importReader> order;
    for (const importFormat &format : importFormats())
        order.push_back(format.reader);
    EXPECT_EQ(order, (std::vector<importReader>{IMPORT_READER_RASTER, IMPORT_READER_SVG, IMPORT_READER_DXF,
                                                IMPORT_READER_HPGL, IMPORT_READER_CSV, IMPORT_READER_XYZ}));
    // A lookup of an absent format gives null, so a caller has to check before using the row.
    for (importReader absent : {IMPORT_READER_RWX, IMPORT_READER_STL, IMPORT_READER_CLI})
        EXPECT_EQ(importFormatFor(absent), nullptr) << absent;
    // After "All files" the entries are sorted by label, not in table order: the table begins with
    // the raster formats, the wildcard with CSV. Each extension stands in lower and upper case,
    // for file systems that tell them apart.
    EXPECT_EQ(importWildcard(),
              "All files|*|Comma Separated Values CSV|*.csv;*.CSV|DXF|*.dxf;*.DXF|HPGL|*.plt;*.PLT;*.hpgl;*.HPGL|"
              "Raster Images|*.bmp;*.BMP;*.gif;*.GIF;*.ico;*.ICO;*.iff;*.IFF;*.ilbm;*.ILBM;*.jpg;*.JPG;*.jpeg;*.JPEG;"
              "*.pcx;*.PCX;*.png;*.PNG;*.pnm;*.PNM;*.tga;*.TGA;*.tif;*.TIF;*.tiff;*.TIFF;*.xpm;*.XPM|"
              "Scalable Vector Graphics (SVG)|*.svg;*.SVG|XYZ|*.xyz;*.XYZ");
}

TEST_F(toolTest, CsvColumnsWithCustomParametersRoundTrip)
{
    penData &pen = *project.pens[0];
    // Gives 11, 22, 33, 44, 55: all different, so swapped or shifted columns would show.
    for (int i = 0; i < PEN_CUSTOM_PARAM_COUNT; ++i)
        pen.customParams[i] = 11 * (i + 1);
    // A negative value, to see that the sign survives writing and reading.
    pen.toolOffDelay = -7;
    auto *element = new entityPrimary(&project, project.rootGroup);
    element->points = vado_geom_realloc(nullptr, 2);
    element->points[0] = geometryPoint{1, 2, 0, 0, {}};
    element->points[1] = geometryPoint{3, 4, 0, static_cast<unsigned char>(VADO_PT_JUMP), {}};
    element->pointCount = 2;
    element->pen = &pen;
    // The points were filled in by hand, so the transformed geometry has to be brought up to date
    // once the points and their count are set.
    element->updateGeometry(true);
    project.rootGroup->addChild(element, nullptr, false, false);

    const std::string path = folder + "/tool.csv";
    ASSERT_EQ(exportCSV(path.c_str(), 0, ';', &project), RESULT_OK);
    const std::string text = readFileText(path);
    const std::string header = text.substr(0, text.find("\r\n"));
    EXPECT_EQ(countOf(header, ';'), 16u); // 17 columns
    EXPECT_NE(header.find("\"OffSpeed [um/s]\";\"OnSpeed [um/s]\";\"ToolOffDelay [usec]\""), std::string::npos);
    EXPECT_NE(header.find("\"reserved\";\"reserved\";\"PolyDelay [usec]\";\"Cust 1\""), std::string::npos);
    EXPECT_NE(text.find("\r\n;;;;;;;;;;;\r\n"), std::string::npos); // eleven separators
    EXPECT_NE(text.find(";-7;300000;0;0;250000;11;22;33;44;55\r\n"), std::string::npos) << text;
    // Every row has fourteen separators after the coordinates.
    size_t start = text.find("\r\n", text.find("\r\n") + 2) + 2;
    // The start is already past the header and the second line, whose eleven separators would fail
    // the check below.
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        EXPECT_EQ(countOf(text.substr(start, end - start), ';'), 16u);
        start = end + 2;
    }

    project.rootGroup->removeAll(true);
    // The reset comes before the import and the pen count after the reset, so the pen checked
    // below is the one read from the file.
    setProjectDefaults(&project);
    const size_t pensBefore = project.pens.size();
    ASSERT_EQ(importFileWith("tool.csv", wxString::FromUTF8(path), &project, ui), RESULT_OK);
    // Both points carry the same pen values, so they share one new pen.
    ASSERT_EQ(project.pens.size(), pensBefore + 1);
    const penData &found = *project.pens.back();
    for (int i = 0; i < PEN_CUSTOM_PARAM_COUNT; ++i)
        EXPECT_EQ(found.customParams[i], 11 * (i + 1));
    EXPECT_EQ(found.toolOffDelay, -7);
}

TEST_F(toolTest, CustomColumnsChoosePensReservedColumnsDoNot)
{
    // The first two rows differ, apart from the position, only in the tenth and eleventh columns,
    // the reserved ones (9;9 and 8;8). The third row differs from the second in its fifteenth
    // column, the third custom parameter, 99 instead of 3. So three rows make two pens.
    std::string rows = "0;0;1;75;50000;1;2;3;4;9;9;5;1;2;3;4;5\n"
                       "1000;0;1;75;50000;1;2;3;4;8;8;5;1;2;3;4;5\n"
                       "2000;0;1;75;50000;1;2;3;4;8;8;5;1;2;99;4;5\n";
    startList();
    const size_t pensBefore = project.pens.size();
    ASSERT_EQ(importCSVText(&project, rows.data(), rows.size(), list, csvImportSettings()), RESULT_OK);
    ASSERT_EQ(project.pens.size(), pensBefore + 2);
    EXPECT_EQ(project.pens[pensBefore]->customParams[2], 3);
    EXPECT_EQ(project.pens[pensBefore + 1]->customParams[2], 99);
    // Both rows of the first pen land in one element, one point each.
    EXPECT_EQ(elementOfPen(list, project, static_cast<int>(pensBefore))->pointCount, 2u);
}

// The tool edition has no scanner bitmap: a raster import in any mode but
// vectorising and dithering makes a light-table image.
TEST_F(toolTest, RasterImagesWithoutScannerBitmaps)
{
    // The settings start in vectorising mode, so the loop below has to set its mode explicitly.
    EXPECT_EQ(ui.imageSettings().mode(), uint32_t(IMAGE_MODE_VECTORISE));
    // Saving and reading the PNG need its handler; the check avoids registering the handlers again
    // when another test has done so.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    wxImage image(20, 10);
    const std::string path = folder + "/picture.png";
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    for (uint32_t mode : {uint32_t(IMAGE_MODE_SCANNER_BITMAP), uint32_t(IMAGE_MODE_LIGHT_TABLE)}) {
        // Fresh settings in each round, so nothing the previous import changed carries over.
        ui.imageSettings() = rasterImportSettings();
        ui.imageSettings().flags = mode;
        ASSERT_EQ(importFileWith("picture.png", wxString::FromUTF8(path), &project, ui), RESULT_OK);
        ASSERT_EQ(project.rootGroup->getChildCount(), 1);
        EXPECT_EQ(project.rootGroup->getChild(true)->type, ENTITY_TYPE_IMAGE);
        // Empties the group so that the next round's single child is its own image.
        project.rootGroup->removeAll(true);
    }
}

// The DXF import of the tool edition draws on pen 7 and says which entities
// it left out, as the laser edition's does.
TEST_F(toolTest, DxfImportTellsWhatItLeftOut)
{
    // DXF text alternates a group code with its value. The ellipse has its centre at 0,0, a long
    // half axis of 4 and a ratio of 0.5; the line runs from 0,0 to 5,5 on layer RED with colour 1.
    const std::string text = "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                             "0\nELLIPSE\n8\n0\n10\n0\n20\n0\n11\n4\n21\n0\n40\n0.5\n"
                             "0\nLINE\n8\nRED\n62\n1\n10\n0\n20\n0\n11\n5\n21\n5\n0\nENDSEC\n0\nEOF\n";
    const std::string path = writeFile("drawing.dxf", text);
    // Leaving an entity out does not make the import fail: the result is still OK, and the host's
    // warning carries the news.
    ASSERT_EQ(importFileWith("drawing.dxf", wxString::FromUTF8(path), &project, ui), RESULT_OK);
    EXPECT_EQ(hostCalls.warnings, std::vector<std::string>{
                                      "The DXF import draws no ellipses and splines; these were left out: 1 ELLIPSE."});
    EXPECT_TRUE(ui.messages.empty());
    // The default pen's element stays empty and goes: one group with the line.
    ASSERT_EQ(project.rootGroup->getChildCount(), 1);
    // Collects the elements below the groups, so the check does not depend on how deep the line
    // lies.
    const std::vector<entityBase *> leaves = leavesOf(project.rootGroup);
    ASSERT_EQ(leaves.size(), 1u);
    entityBase *line = leaves.front();
    ASSERT_EQ(line->pointCount, 2u);
    // Pen 7 is the eighth entry, so the list must hold more than seven before it is read.
    ASSERT_GT(project.pens.size(), 7u);
    EXPECT_EQ(line->pen, project.pens[7]);
}
