// The import driver: recognition by content and extension, the second
// chance, groups named after the file, failures that leave the project as
// it was, and the shared helpers.

#include "importTestSupport.h"
#include "support/mappingFlags.h"

#include "exchange/importDriver.h"
#include "exchange/importImage.h"
#include "model/elementGeometry.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/resultCodes.h"
#include "vado.h"

#include <wx/image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string NOTHING_TO_IMPORT = "File holds nothing that can be imported, loading failed!";

class driverTest : public importTest {
protected:
    int import(const std::string &name, const std::string &contents, importReader *reader = nullptr)
    {
        const std::string path = writeFile(name, contents);
        return importFileWith(wxString::FromUTF8(name), wxString::FromUTF8(path), &project, ui, reader);
    }
    entityGroup *root() { return project.rootGroup; }
};

} // namespace

TEST_F(driverTest, HpglByContentWithCapitalExtension)
{
    importReader reader = IMPORT_READER_NONE;
    ASSERT_EQ(import("PLOT.PLT", "IN;SP1;PU100,100;PD200,100;PU;", &reader), RESULT_OK);
    EXPECT_EQ(reader, IMPORT_READER_HPGL);
    // One element: straight into the root group, named "Imported" with the
    // root group's counter.
    ASSERT_EQ(root()->getChildCount(), 1);
    entityBase *element = root()->getChild(true);
    EXPECT_EQ(element->name.utf8_string(), "Imported 1");
    EXPECT_EQ(element->parent, root());
    EXPECT_EQ(element->pointCount, 2u);
    // The geometry is ready for the views and the exports.
    EXPECT_TRUE(element->geometryValid);
    ASSERT_NE(element->transformedPoints, nullptr);
    EXPECT_NEAR(element->transformedPoints[1].x, 2, 1e-9);
    EXPECT_FALSE(project.projectSaved);
    EXPECT_FALSE(project.projectEmpty);
    EXPECT_EQ(ui.count("clearCanvasSelection"), 1);
    EXPECT_EQ(ui.count("clearTreeSelection"), 1);
    EXPECT_GE(hostCalls.refreshes, 1);
    EXPECT_TRUE(hostCalls.errors.empty());
}

// An import fills its large arrays once, in order: they go on small pages of
// their own (a fresh huge page can cost many times as much to touch first),
// and the thread asks for huge pages again once the import is over, whether
// it succeeded or not.
TEST_F(driverTest, LargeArraysOfAnImportLiveOnSmallPages)
{
    std::string plot = "IN;SP1;PU0,0;PD";
    const int points = 12000;
    for (int i = 1; i < points; ++i)
        plot += std::to_string(i) + "," + std::to_string(i % 7) + (i + 1 < points ? "," : ";PU;");
    ASSERT_EQ(import("long.plt", plot), RESULT_OK);
    entityBase *element = root()->getChild(true);
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->pointCount, uint32_t(points));
    EXPECT_TRUE(keptOffHugePages(element->points)) << mappingFlags(element->points);
    ASSERT_NE(element->transformedPoints, nullptr);
    // Evenly spaced along x, the last as far from the first as the steps say.
    const geometryPoint *drawn = element->transformedPoints;
    EXPECT_NEAR(drawn[points - 1].x - drawn[0].x, (points - 1) * (drawn[1].x - drawn[0].x), 1e-6);
    EXPECT_GT(drawn[1].x, drawn[0].x);
    EXPECT_EQ(vado_geom_small_pages(0), 0);
    EXPECT_NE(import("noise.dat", std::string(4000, '\x01')), RESULT_OK);
    EXPECT_EQ(vado_geom_small_pages(0), 0);
}

TEST_F(driverTest, SeveralPensMakeAGroupNamedAfterTheFile)
{
    ASSERT_EQ(import("pens.hpgl", "IN;SP2;PU0,0;PD100,0;PU;SP3;PD200,0;PU;"), RESULT_OK);
    ASSERT_EQ(root()->getChildCount(), 1);
    auto *group = dynamic_cast<entityGroup *>(root()->getChild(true));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name.utf8_string(), "pens.hpgl 1");
    // The empty default-pen element is dropped; the others keep their
    // place in the list in their names.
    ASSERT_EQ(group->getChildCount(), 2);
    auto it = group->children.begin();
    EXPECT_EQ((*it)->name.utf8_string(), "Imported 2");
    EXPECT_EQ((*it)->parent, group);
    ++it;
    EXPECT_EQ((*it)->name.utf8_string(), "Imported 3");
    EXPECT_EQ(project.pens.size(), 3u);
    ASSERT_EQ(hostCalls.added().size(), 1u);
    EXPECT_EQ(hostCalls.added()[0], "pens.hpgl 1");
}

namespace {

// Whether the element and everything below it are up to date, and every
// group's box and point count are those of its members: what the first
// drawing after an import would otherwise compute again and redraw for.
void expectCompleteGeometry(const entityBase *element, int &groups)
{
    SCOPED_TRACE(element->name.utf8_string());
    EXPECT_EQ(element->geometryValid, 1);
    if (!isGroupElement(element))
        return;
    ++groups;
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    uint32_t points = 0;
    for (const entityBase *child : static_cast<const entityGroup *>(element)->children) {
        expectCompleteGeometry(child, groups);
        minX = std::min(minX, child->topLeft.x);
        maxX = std::max(maxX, child->bottomRight.x);
        minY = std::min(minY, child->bottomRight.y);
        maxY = std::max(maxY, child->topLeft.y);
        points += child->pointCount;
    }
    EXPECT_DOUBLE_EQ(element->topLeft.x, minX);
    EXPECT_DOUBLE_EQ(element->bottomRight.x, maxX);
    EXPECT_DOUBLE_EQ(element->bottomRight.y, minY);
    EXPECT_DOUBLE_EQ(element->topLeft.y, maxY);
    EXPECT_EQ(element->pointCount, points);
}

} // namespace

TEST_F(driverTest, ImportsArriveWithEveryElementAndGroupUpToDate)
{
    struct importCase {
        std::string name;
        std::string contents;
        int groups; // at or below the imported element
    };
    const importCase cases[] = {
        // Nested groups: the reader's group holds "outer", which holds "inner".
        {"nested.svg",
         "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
         "<g id='outer'><path stroke='red' fill='none' d='M0,0 L10,10'/>"
         "<g id='inner'><path stroke='red' fill='none' d='M20,0 L30,5'/>"
         "<path stroke='blue' fill='none' d='M40,0 L50,20'/></g></g>"
         "<path stroke='blue' fill='none' d='M60,60 L70,70'/></svg>",
         3},
        // Several pens: the driver's own group named after the file.
        {"pens.plt", "IN;SP2;PU0,0;PD100,0;PU;SP3;PU0,400;PD200,800;PU;", 1},
    };
    for (const importCase &c : cases) {
        SCOPED_TRACE(c.name);
        root()->removeAll(true);
        ASSERT_EQ(import(c.name, c.contents), RESULT_OK);
        ASSERT_EQ(root()->getChildCount(), 1);
        int groups = 0;
        expectCompleteGeometry(root()->getChild(true), groups);
        EXPECT_EQ(groups, c.groups);
        // The root group took in the finished box.
        const entityBase *imported = root()->getChild(true);
        EXPECT_DOUBLE_EQ(root()->topLeft.x, imported->topLeft.x);
        EXPECT_DOUBLE_EQ(root()->topLeft.y, imported->topLeft.y);
        EXPECT_DOUBLE_EQ(root()->bottomRight.x, imported->bottomRight.x);
        EXPECT_DOUBLE_EQ(root()->bottomRight.y, imported->bottomRight.y);
    }
}

TEST_F(driverTest, ASecondPenOnlyStillMakesAGroup)
{
    ASSERT_EQ(import("second.plt", "SP2;PD;PA10,10;PU;"), RESULT_OK);
    auto *group = dynamic_cast<entityGroup *>(root()->getChild(true));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->getChildCount(), 1);
    EXPECT_EQ(group->getChild(true)->name.utf8_string(), "Imported 2");
}

TEST_F(driverTest, SuccessWithoutPointsAddsNothing)
{
    // The reader succeeds, but an empty element would only hide that the
    // file held nothing it understood.
    ASSERT_EQ(import("nothing.dxf", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n"), RESULT_UNKNOWN_FORMAT);
    EXPECT_EQ(root()->getChildCount(), 0);
    EXPECT_TRUE(hostCalls.errors.empty());
    EXPECT_EQ(ui.messages, std::vector<std::string>{folder + "/nothing.dxf:\n" + NOTHING_TO_IMPORT});
    EXPECT_TRUE(project.projectSaved);
}

// Files that are read well but hold nothing the readers draw (text,
// hatches, an empty drawing) are not "unrecognised": the user is told that
// nothing in them can be imported, and the pens the reader made on the way
// are gone again.
TEST_F(driverTest, FilesWithNothingToDrawSaySo)
{
    const std::string entities = "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    const std::string end = "0\nENDSEC\n0\nEOF\n";
    struct nothingCase {
        std::string name;
        std::string contents;
        importReader reader;
    };
    const nothingCase cases[] = {
        {"mtext.dxf", entities + "0\nMTEXT\n8\n0\n62\n3\n10\n1\n20\n2\n40\n2.5\n1\nhello\n" + end, IMPORT_READER_DXF},
        {"hatch.dxf", entities + "0\nHATCH\n8\n0\n62\n5\n10\n0\n20\n0\n30\n0\n2\nSOLID\n70\n1\n71\n0\n91\n0\n" + end,
         IMPORT_READER_DXF},
        {"empty.dxf", entities + end, IMPORT_READER_DXF},
        {"empty.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'></svg>", IMPORT_READER_SVG},
        {"hidden.svg", "<svg><g style='display:none'><path stroke='red' d='M0,0 L10,10'/></g></svg>",
         IMPORT_READER_SVG},
    };
    for (const nothingCase &c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        ui.pensRemovedFrom = -1;
        hostCalls.clearErrors();
        importReader reader = IMPORT_READER_NONE;
        EXPECT_EQ(import(c.name, c.contents, &reader), RESULT_UNKNOWN_FORMAT);
        EXPECT_EQ(reader, c.reader);
        EXPECT_EQ(ui.messages, std::vector<std::string>{folder + "/" + c.name + ":\n" + NOTHING_TO_IMPORT});
        EXPECT_TRUE(hostCalls.errors.empty());
        EXPECT_EQ(root()->getChildCount(), 0);
        EXPECT_EQ(project.pens.size(), 2u);
        EXPECT_EQ(ui.pensRemovedFrom, 2);
        EXPECT_TRUE(project.projectSaved);
        EXPECT_TRUE(project.projectEmpty);
    }
}

// A DXF file that breaks off early says where, with its line, and the
// driver reports the failed read with the path. A file recognised by its
// content gets its second chance through the extension even when that
// names the same reader: the reader runs (and asks) again.
TEST_F(driverTest, ADamagedDxfIsReportedWithItsLineAndTheFailedRead)
{
    struct damagedCase {
        std::string name;
        std::string contents;
        int runs; // how often the DXF reader ran
    };
    const damagedCase cases[] = {
        {"broken.dxf", "0\nSECTION\n2\nHEADER\nbroken\n", 2}, // recognised by its content
        {"noise.dxf", "\x01\x02\x03 not a drawing\n\xff\n", 1}, // chosen by the extension
    };
    for (const damagedCase &c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        ui.calls.clear();
        hostCalls.clearErrors();
        EXPECT_EQ(import(c.name, c.contents), RESULT_READ_FAILED);
        EXPECT_EQ(ui.count("askDXF"), c.runs);
        ASSERT_EQ(ui.messages.size(), static_cast<size_t>(c.runs));
        for (const std::string &message : ui.messages)
            EXPECT_EQ(message.rfind("Unknown specifier or corrupt data found in line ", 0), 0u) << message;
        ASSERT_EQ(hostCalls.errors.size(), 1u);
        EXPECT_EQ(hostCalls.errors[0], RESULT_READ_FAILED);
        EXPECT_EQ(root()->getChildCount(), 0);
    }
    // Another reader's failure after it is reported as always.
    ui.messages.clear();
    EXPECT_EQ(import("empty.plt", ""), RESULT_UNKNOWN_FORMAT);
    EXPECT_EQ(ui.messages.size(), 1u);
}

// Plotter files whose first commands come without separators are
// recognised whatever those commands are, also without a plotter file's
// extension.
TEST_F(driverTest, HpglCommandsWithoutSeparatorsAreRecognised)
{
    for (const char *text : {"INCA2;SP1;PU0,0;PD1000,0,1000,1000;PU;", "INDF;SP1;PU0,0;PD1000,0,1000,1000;PU;",
                             "INCS0;SP1;PU0,0;PD1000,0,1000,1000;PU;"}) {
        SCOPED_TRACE(text);
        importReader reader = IMPORT_READER_NONE;
        ASSERT_EQ(import("job.prn", text, &reader), RESULT_OK);
        EXPECT_EQ(reader, IMPORT_READER_HPGL);
        ASSERT_EQ(root()->getChildCount(), 1);
        EXPECT_EQ(root()->getChild(true)->pointCount, 3u);
        root()->removeAll(true);
    }
}

TEST_F(driverTest, UnknownFilesAreReportedWithThePath)
{
    EXPECT_EQ(import("notes", "nothing to see"), RESULT_UNKNOWN_FORMAT);
    ASSERT_EQ(hostCalls.errors.size(), 1u);
    EXPECT_EQ(hostCalls.errors[0], RESULT_UNKNOWN_FORMAT);
    EXPECT_EQ(hostCalls.errorNames[0], folder + "/notes");
    EXPECT_EQ(root()->getChildCount(), 0);
    EXPECT_TRUE(project.projectSaved);
    EXPECT_TRUE(project.projectEmpty);
    // A path shorter than an extension matches nothing.
    EXPECT_EQ(readerForExtension(".pl"), IMPORT_READER_NONE);
}

// A file beyond a limit is refused with words that name the limit, not as
// an unknown format or a lack of memory, and the project stays as it was.
TEST_F(driverTest, FilesBeyondALimitSayWhichLimit)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    // A valid PNG whose header declares 20000 x 20000 pixels.
    wxImage small(6, 6);
    const std::string source = folder + "/small.png";
    ASSERT_TRUE(small.SaveFile(wxString::FromUTF8(source), wxBITMAP_TYPE_PNG));
    std::string png;
    {
        std::FILE *in = std::fopen(source.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            png.append(buffer, got);
        std::fclose(in);
    }
    const std::string be20000("\0\0\x4E\x20", 4);
    png.replace(16, 8, be20000 + be20000);
    const std::string picture = writeFile("large.png", png);

    // A file one byte over 1 GiB (sparse: nothing is written).
    const std::string big = writeFile("big.dxf", "");
    ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>((uint64_t(1) << 30) + 1)), 0);

    struct limitCase {
        std::string path;
        std::string message;
    } cases[] = {
        {picture, picture + ":\nThe picture has 20000 x 20000 pixels, more than the 100 million pixels an image "
                            "import takes!"},
        {big, big + ":\nThe file is larger than 1024 MiB, the largest file an import reads!"},
    };
    for (const limitCase &c : cases) {
        ui.messages.clear();
        hostCalls.clearErrors();
        EXPECT_EQ(importFileWith("file", wxString::FromUTF8(c.path), &project, ui), RESULT_NO_MEMORY) << c.path;
        EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(hostCalls.errors.empty()) << c.path;
        EXPECT_EQ(root()->getChildCount(), 0);
        EXPECT_EQ(project.pens.size(), 2u);
        EXPECT_TRUE(project.projectSaved);
    }
}

TEST_F(driverTest, ExtensionsIgnoreCase)
{
    EXPECT_EQ(readerForExtension("a.DXF"), IMPORT_READER_DXF);
    EXPECT_EQ(readerForExtension("a.Plt"), IMPORT_READER_HPGL);
    EXPECT_EQ(readerForExtension("a.hpgl"), IMPORT_READER_HPGL);
    EXPECT_EQ(readerForExtension("a.svg"), IMPORT_READER_SVG);
    EXPECT_EQ(readerForExtension("a.csv"), IMPORT_READER_CSV);
    EXPECT_EQ(readerForExtension("a.XYZ"), IMPORT_READER_XYZ);
    EXPECT_EQ(readerForExtension("a.rwx"), IMPORT_READER_RWX);
    EXPECT_EQ(readerForExtension("a.STL"), IMPORT_READER_STL);
    EXPECT_EQ(readerForExtension("a.cli"), IMPORT_READER_CLI);
    EXPECT_EQ(readerForExtension("a.txt"), IMPORT_READER_NONE);
}

TEST_F(driverTest, ContentChecksInOrder)
{
    struct contentCase {
        std::string text;
        importReader reader;
    };
    const contentCase cases[] = {
        {"modelbegin clumpbegin section header", IMPORT_READER_RWX},
        {"solid cube\nfacet", IMPORT_READER_STL},
        {"$$headerstart\n$$ascii\n", IMPORT_READER_CLI},
        {"<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>", IMPORT_READER_SVG},
        {"<html><body>section header</body></html>", IMPORT_READER_DXF},
        {"in;sp1;pu;pd;", IMPORT_READER_HPGL},
        {"1;2;3\n", IMPORT_READER_NONE},
    };
    for (const contentCase &c : cases)
        EXPECT_EQ(readerForContent(c.text.data(), c.text.size()), c.reader) << c.text;
}

TEST_F(driverTest, RasterImagesGoFirstWhateverTheExtension)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    ui.imageSettings().flags = IMAGE_MODE_LIGHT_TABLE;
    wxImage image(4, 4);
    const std::string path = folder + "/picture.dxf";
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    importReader reader = IMPORT_READER_NONE;
    EXPECT_EQ(importFileWith("picture.dxf", wxString::FromUTF8(path), &project, ui, &reader), RESULT_OK);
    EXPECT_EQ(reader, IMPORT_READER_RASTER);
    EXPECT_EQ(ui.count("askDXF"), 0);
    ASSERT_EQ(root()->getChildCount(), 1);
    EXPECT_EQ(root()->getChild(true)->type, ENTITY_TYPE_IMAGE);
}

TEST_F(driverTest, SecondChanceDropsTheFailedAttempt)
{
    // A CSV file whose text mentions "section" and "header" goes to the DXF
    // reader first; that fails, and the extension reaches the CSV reader.
    importReader reader = IMPORT_READER_NONE;
    ASSERT_EQ(import("table.csv", "section;header\n1000;2000;1\n3000;4000;0\n", &reader), RESULT_OK);
    EXPECT_EQ(reader, IMPORT_READER_CSV);
    EXPECT_EQ(ui.count("askDXF"), 1);
    EXPECT_EQ(ui.count("askCSV"), 1);
    ASSERT_EQ(root()->getChildCount(), 1);
    expectPoints(pointsOf(root()->getChild(true)), {{1, 2, 0, false}, {3, 4, 0, true}}, "csv");
    EXPECT_EQ(project.pens.size(), 2u);
}

TEST_F(driverTest, AFailedImportRemovesThePensItAdded)
{
    // Every row names a pen of its own; past the import's pen limit the
    // reader fails, and everything it made goes.
    std::string text;
    for (int i = 0; i <= IMPORT_PEN_INDEX_LIMIT + 10; ++i)
        text += std::to_string(i) + ";0;1;" + std::to_string(i) + "\n";
    EXPECT_EQ(import("many.csv", text), RESULT_NO_MEMORY);
    EXPECT_EQ(project.pens.size(), 2u);
    EXPECT_EQ(ui.pensRemovedFrom, 2);
    EXPECT_EQ(root()->getChildCount(), 0);
    EXPECT_TRUE(project.projectSaved);
    EXPECT_TRUE(project.projectEmpty);
}

TEST_F(driverTest, LongPathsAreReadWhole)
{
    std::string dir = folder;
    for (int i = 0; i < 6; ++i) {
        dir += "/" + std::string(60, 'd' + i);
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    }
    const std::string name = std::string(100, 'n') + ".csv";
    const std::string path = dir + "/" + name;
    ASSERT_GT(path.size(), 400u);
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("0;0;1\n1000;0;0\n", f);
    std::fclose(f);
    ASSERT_EQ(importFileWith(wxString::FromUTF8(name), wxString::FromUTF8(path), &project, ui), RESULT_OK);
    EXPECT_EQ(root()->getChildCount(), 1);
}

// From a pipe the size is not known ahead: the buffer grows as the text
// comes, past the size where it moves to small pages of its own, and holds
// the text whole.
TEST(importHelpers, ReadWholeFileFromAPipe)
{
    for (const size_t size : {size_t(100000), size_t(3) << 20}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::string text(size, 'x');
        for (size_t i = 0; i < size; i += 997)
            text[i] = static_cast<char>('a' + i % 26);
        // The pipe's buffer is smaller than the text: write from a child.
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            size_t done = 0;
            while (done < text.size()) {
                const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
                if (n <= 0)
                    _exit(1);
                done += static_cast<size_t>(n);
            }
            _exit(0);
        }
        close(fds[1]);
        FILE *in = fdopen(fds[0], "rb");
        fileText data;
        uint64_t length = 0;
        EXPECT_EQ(readWholeFile(in, data, length), RESULT_OK);
        std::fclose(in);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(length, text.size());
        ASSERT_EQ(data.size(), text.size() + IMPORT_TEXT_PADDING);
        EXPECT_TRUE(std::string(data.data(), length) == text) << size;
        if (size > (size_t(256) << 10)) {
            EXPECT_TRUE(keptOffHugePages(data.data())) << mappingFlags(data.data());
        }
        for (size_t i = 0; i < IMPORT_TEXT_PADDING; ++i)
            EXPECT_EQ(data[length + i], '\0');
    }
}

TEST(importHelpers, ReadWholeFileEmptyAndDirectory)
{
    fileText data;
    uint64_t length = 99;
    FILE *empty = tmpfile();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(readWholeFile(empty, data, length), RESULT_OK);
    std::fclose(empty);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(data.size(), IMPORT_TEXT_PADDING);
    bool openFailed = false;
    EXPECT_EQ(readWholeFile("/", data, length, &openFailed), RESULT_READ_FAILED);
    EXPECT_FALSE(openFailed);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(readWholeFile("/nonexistent/file", data, length, &openFailed), RESULT_READ_FAILED);
    EXPECT_TRUE(openFailed);
}

TEST(importHelpers, NumbersWithoutTheLocale)
{
    struct numberCase {
        const char *text;
        bool read;
        double value;
        size_t used;
    };
    const numberCase cases[] = {
        {"1.5", true, 1.5, 3}, {"-2e3x", true, -2000, 4}, {".5", true, 0.5, 2}, {"5.", true, 5, 2},
        {"1e", true, 1, 1},    {"1e+", true, 1, 1},       {"+7", true, 7, 2},   {"1,5", true, 1, 1},
        {"0x10", true, 0, 1},  {"inf", false, 0, 0},      {"nan", false, 0, 0}, {"1e999", false, 0, 0},
        {"-", false, 0, 0},    {".", false, 0, 0},        {"e5", false, 0, 0},  {"1e-999", true, 0, 6},
    };
    for (const numberCase &c : cases) {
        const char *end = c.text + std::char_traits<char>::length(c.text);
        double value = -1;
        const char *next = nullptr;
        EXPECT_EQ(scanNumber(c.text, end, value, &next), c.read) << c.text;
        if (c.read) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
            EXPECT_EQ(static_cast<size_t>(next - c.text), c.used) << c.text;
        }
    }
    EXPECT_EQ(roundToInt32(2.5), 3);
    EXPECT_EQ(roundToInt32(-2.5), -3);
    EXPECT_EQ(roundToInt32(1e20), INT32_MAX);
    EXPECT_EQ(roundToInt32(-1e20), INT32_MIN);
    EXPECT_EQ(roundToInt32(std::nan("")), 0);
    int64_t integer = 0;
    const std::string big(30, '9');
    EXPECT_TRUE(scanInteger(big.data(), big.data() + big.size(), integer, nullptr));
    EXPECT_EQ(integer, INT64_MAX);
}

TEST_F(driverTest, OutputElementsPerPen)
{
    startList();
    entityBase *fifth = entityForPen(list, 5, &project);
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(project.pens.size(), 6u);
    EXPECT_EQ(fifth->pen, project.pens[5]);
    EXPECT_EQ(entityForPen(list, 5, &project), fifth);
    EXPECT_EQ(entityForPen(list, -1, &project), list.front());
    EXPECT_EQ(entityForPen(list, IMPORT_PEN_INDEX_LIMIT + 1, &project), nullptr);
    // Moves with the pen up and points that are not finite add nothing.
    EXPECT_TRUE(appendPoint(fifth, 1, 2, 3, false));
    EXPECT_TRUE(appendPoint(fifth, std::nan(""), 2, 3, true));
    EXPECT_EQ(fifth->pointCount, 0u);
    EXPECT_TRUE(appendPoint(fifth, 1, 2, 3, true));
    EXPECT_EQ(fifth->pointCount, 1u);
}

TEST(importHelpers, LowerCasingNotesWhatToRestore)
{
    std::string bytes;
    for (int round = 0; round < 3; ++round)
        for (int c = 0; c < 256; ++c)
            bytes += static_cast<char>(c);
    for (size_t length : {size_t(0), size_t(1), size_t(64), size_t(65), size_t(767), bytes.size()}) {
        std::string text = bytes.substr(0, length);
        std::vector<uint64_t> upper;
        lowerCaseAsciiNoting(&text[0], text.size(), upper);
        std::string lowered = bytes.substr(0, length);
        lowerCaseAscii(&lowered[0], lowered.size());
        EXPECT_EQ(text, lowered) << length;
        restoreUpperCase(&text[0], text.size(), upper);
        EXPECT_EQ(text, bytes.substr(0, length)) << length;
    }
}

TEST_F(driverTest, DxfReadsTheRecognisedTextWithItsOwnBytes)
{
    // A binary drawing read from the driver's one read of the file: the
    // double 100.0 holds the byte 'Y', which lower-casing alone would turn
    // into 400.0.
    const std::string file = binaryDxfLine(100);
    importReader reader = IMPORT_READER_NONE;
    ASSERT_EQ(import("binary.dxf", file, &reader), RESULT_OK);
    EXPECT_EQ(reader, IMPORT_READER_DXF);
    std::vector<pointRecord> points;
    for (entityBase *leaf : leavesOf(root())) {
        const auto more = pointsOf(leaf);
        points.insert(points.end(), more.begin(), more.end());
    }
    expectPoints(points, {{0, 0, 0, false}, {100, 0, 0, true}}, "binary line");
}
