// The table of import formats of the laser edition: every row's extensions,
// content check and wildcard, the order of recognition, the file dialog's
// wildcard, and the rows whose readers this build does not have yet.

#include "importTestSupport.h"

#include "exchange/importDriver.h"
#include "exchange/importFormats.h"
#include "model/resultCodes.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// One expected row of the format table. The reader is the key by which the tests look up the real
// row, and the other fields say what that row must answer. An empty list of extensions means the
// name alone must not be relied on for that row, as with raster images, so the loop over
// extensions does not run for it.
struct formatRow {
    importReader reader;
    std::string name;
    std::vector<std::string> choosingExtensions; // lower case, without the dot
    std::string wildcard;
    std::string accepted; // lower-cased text the content check takes; empty: the row has no check
    // Two things are asked of this text: the row's own check returns false for it, and recognition
    // over the whole table does not end at this row. Another row may still take it.
    std::string refused; // text close to it that the check refuses
};

// The order of the rows is itself an expectation, because it is compared with the real table
// position by position. Moving a row here without moving it there fails the order test, even if
// its contents are right.
const std::vector<formatRow> &laserRows()
{
    static const std::vector<formatRow> rows = {
        {IMPORT_READER_RASTER,
         "Raster Images",
         {},
         "Raster Images|*.bmp;*.BMP;*.gif;*.GIF;*.ico;*.ICO;*.iff;*.IFF;*.ilbm;*.ILBM;*.jpg;*.JPG;*.jpeg;*.JPEG;"
         "*.pcx;*.PCX;*.png;*.PNG;*.pnm;*.PNM;*.tga;*.TGA;*.tif;*.TIF;*.tiff;*.TIFF;*.xpm;*.XPM",
         "",
         ""},
        {IMPORT_READER_RWX,
         "RenderWare(tm) RWX",
         {"rwx"},
         "RenderWare(tm) RWX|*.rwx;*.RWX",
         "modelbegin\nclumpbegin\nclumpend\nmodelend\n",
         "modelbegin\nprotobegin\nmodelend\n"},
        {IMPORT_READER_STL,
         "Surface Tesselation Language (STL)",
         {"stl"},
         "Surface Tesselation Language (STL)|*.stl;*.STL",
         "\xef\xbb\xbf \r\nsolid cube\nendsolid cube\n",
         "# solid cube\n"},
        {IMPORT_READER_CLI,
         "Common Layer Interface CLI",
         {"cli"},
         "Common Layer Interface CLI|*.cli;*.CLI",
         "$$headerstart\n$$binary\n$$headerend\n",
         "$$headerstart\n$$units/1\n$$headerend\n"},
        {IMPORT_READER_SVG,
         "Scalable Vector Graphics (SVG)",
         {"svg"},
         "Scalable Vector Graphics (SVG)|*.svg;*.SVG",
         "\xef\xbb\xbf <svg width=\"1\"></svg>",
         "<html><svg></svg></html>"},
        {IMPORT_READER_DXF,
         "DXF",
         {"dxf"},
         "DXF|*.dxf;*.DXF",
         "0\nsection\n2\nheader\n0\nendsec\n",
         "0\nsection\n2\nentities\n0\nendsec\n"},
        {IMPORT_READER_HPGL,
         "HPGL",
         {"plt", "hpgl"},
         "HPGL|*.plt;*.PLT;*.hpgl;*.HPGL",
         "in;sp1;pu0,0;pd10,0;",
         "in;sp1;pu0,0;pa10,0;"},
        {IMPORT_READER_CSV, "Comma Separated Values CSV", {"csv"}, "Comma Separated Values CSV|*.csv;*.CSV", "", ""},
        {IMPORT_READER_XYZ, "XYZ", {"xyz"}, "XYZ|*.xyz;*.XYZ", "", ""},
    };
    return rows;
}

class formatsTest : public importTest {
protected:
    // Writes the contents to a file and imports it, giving the bare name and the full path
    // separately. The fixture's project and ui are used for every call, so what one import leaves
    // in them is still there at the next.
    int import(const std::string &name, const std::string &contents, importReader *reader = nullptr)
    {
        const std::string path = writeFile(name, contents);
        return importFileWith(wxString::FromUTF8(name), wxString::FromUTF8(path), &project, ui, reader);
    }
    // The same with the records of earlier imports cleared; an import that
    // failed leaves nothing else behind to clear.
    int importAfresh(const std::string &name, const std::string &contents, importReader &reader)
    {
        hostCalls.clearErrors();
        hostCalls.tree.clear();
        ui.calls.clear();
        ui.messages.clear();
        // Reset so that a reader reported by an earlier import cannot satisfy the check of this
        // one.
        reader = IMPORT_READER_NONE;
        return import(name, contents, &reader);
    }
};

} // namespace

TEST(importFormats, RowsInTheOrderOfRecognition)
{
    std::vector<importReader> order;
    for (const importFormat &format : importFormats())
        order.push_back(format.reader);
    std::vector<importReader> expected;
    for (const formatRow &row : laserRows())
        expected.push_back(row.reader);
    // Comparing whole vectors also catches a row that is missing, added or listed twice.
    EXPECT_EQ(order, expected);
    // The raster attempt comes before every content check.
    ASSERT_NE(importImageFormat(), nullptr);
    EXPECT_EQ(importImageFormat()->reader, IMPORT_READER_RASTER);
    EXPECT_EQ(importFormatFor(IMPORT_READER_NONE), nullptr);
}

TEST(importFormats, EveryRowsExtensionsContentAndWildcard)
{
    for (const formatRow &row : laserRows()) {
        SCOPED_TRACE(row.name);
        const importFormat *format = importFormatFor(row.reader);
        // The pointer is dereferenced right below, so a missing row has to end the test here
        // instead of only being recorded.
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->name, row.name);
        EXPECT_EQ(importFormatWildcard(*format), row.wildcard);
        ASSERT_NE(format->read, nullptr);
        // For "rwx" the names tried are "/some/dir/name.rwx" and "NAME.RWX", which must choose the
        // row, then "name.rwx.txt" and "namerwx", which must choose none.
        for (const std::string &extension : row.choosingExtensions) {
            std::string upper = extension;
            // This shift is right for lower-case letters only, which is why the table's extensions
            // must be in lower case. A digit would turn into another character: '3' (51) would
            // become 19.
            for (char &c : upper)
                c = static_cast<char>(c - 'a' + 'A');
            EXPECT_EQ(readerForExtension("/some/dir/name." + extension), row.reader) << extension;
            EXPECT_EQ(readerForExtension("NAME." + upper), row.reader) << upper;
            // The extension must stand at the end, after a dot.
            EXPECT_EQ(readerForExtension("name." + extension + ".txt"), IMPORT_READER_NONE) << extension;
            EXPECT_EQ(readerForExtension("name" + extension), IMPORT_READER_NONE) << extension;
        }
        // A row without a sample must have no check at all, so giving a format a content check
        // means adding both texts to its row here.
        if (row.accepted.empty()) {
            EXPECT_EQ(format->content, nullptr);
        } else {
            ASSERT_NE(format->content, nullptr);
            EXPECT_TRUE(format->content(row.accepted.data(), row.accepted.size()));
            EXPECT_FALSE(format->content(row.refused.data(), row.refused.size())) << row.refused;
            // Passing the row's own check is not enough: no row that is tried earlier may claim
            // the text either.
            EXPECT_EQ(readerForContent(row.accepted.data(), row.accepted.size()), row.reader);
            EXPECT_NE(readerForContent(row.refused.data(), row.refused.size()), row.reader);
        }
    }
    // Image files are recognised by loading them, never by their name.
    EXPECT_EQ(readerForExtension("photo.png"), IMPORT_READER_NONE);
    EXPECT_EQ(readerForExtension("photo.JPG"), IMPORT_READER_NONE);
    EXPECT_EQ(readerForContent(nullptr, 0), IMPORT_READER_NONE);
}

TEST(importFormats, TheFileDialogsWildcard)
{
    // The entries after "All files" are sorted by name, not by order of recognition: raster images
    // lead the table but come between HPGL and RenderWare here. Each entry is a name and its
    // patterns, joined by a bar.
    EXPECT_EQ(importWildcard(),
              "All files|*|Comma Separated Values CSV|*.csv;*.CSV|Common Layer Interface CLI|*.cli;*.CLI|"
              "DXF|*.dxf;*.DXF|HPGL|*.plt;*.PLT;*.hpgl;*.HPGL|"
              "Raster Images|*.bmp;*.BMP;*.gif;*.GIF;*.ico;*.ICO;*.iff;*.IFF;*.ilbm;*.ILBM;*.jpg;*.JPG;*.jpeg;*.JPEG;"
              "*.pcx;*.PCX;*.png;*.PNG;*.pnm;*.PNM;*.tga;*.TGA;*.tif;*.TIF;*.tiff;*.TIFF;*.xpm;*.XPM|"
              "RenderWare(tm) RWX|*.rwx;*.RWX|Scalable Vector Graphics (SVG)|*.svg;*.SVG|"
              "Surface Tesselation Language (STL)|*.stl;*.STL|XYZ|*.xyz;*.XYZ");
}

TEST(importFormats, TheEarlierCheckWinsWhereSeveralMatch)
{
    struct overlap {
        std::string text;
        importReader reader;
    };
    // Each text carries the marks of two formats, and the expected reader is the one that stands
    // earlier in the table. The first begins like an STL file but also holds the RWX words, so RWX
    // wins.
    const overlap cases[] = {
        {"solid\nmodelbegin clumpbegin\n", IMPORT_READER_RWX},
        {"solid\n$$headerstart $$ascii\n", IMPORT_READER_STL},
        {"$$headerstart $$ascii\nsection header\n", IMPORT_READER_CLI},
        {"<svg><desc>section header</desc></svg>", IMPORT_READER_SVG},
        {"sp1;pu;pd;section;header;", IMPORT_READER_DXF},
    };
    for (const overlap &c : cases)
        EXPECT_EQ(readerForContent(c.text.data(), c.text.size()), c.reader) << c.text;
}

// A reader that needs the text fails without it, before its dialog asks
// anything; a reader with a dialog asks it first.
TEST_F(formatsTest, RunningARowAsksItsDialogThenReads)
{
    startList();
    importJob job;
    job.project = &project;
    job.list = &list;
    job.ui = &ui;
    // The job has no text yet, so this run must fail, and the count below shows that the user was
    // not asked for settings in vain.
    EXPECT_EQ(runImportFormat(*importFormatFor(IMPORT_READER_HPGL), job), RESULT_READ_FAILED);
    EXPECT_EQ(ui.count("askHPGL"), 0);

    char text[] = "in;sp1;pu100,100;pd200,100;pu;\0\0\0\0\0\0\0\0\0\0";
    job.text = text;
    // The length stops at the first zero byte, giving 30; the zeros behind the commands belong to
    // the array but not to the text.
    job.length = std::strlen(text);
    // With 0.1 per unit, the coordinates 100 and 200 in the text become the 10 and 20 expected
    // below.
    ui.hpgl.unitSize = 0.1;
    EXPECT_EQ(runImportFormat(*importFormatFor(IMPORT_READER_HPGL), job), RESULT_OK);
    EXPECT_EQ(ui.count("askHPGL"), 1);
    expectPoints(pointsOf(list.front()), {{10, 10, 0, false}, {20, 10, 0, true}}, "hpgl");
}

// An import that brings in no point adds nothing and says that the file
// holds nothing that can be imported, whatever reader took it.
TEST_F(formatsTest, AnImportWithoutPointsAddsNothing)
{
    struct emptyCase {
        std::string name;
        std::string contents;
        importReader reader;
        size_t askedDialogs;
    };
    const emptyCase cases[] = {
        {"empty.plt", "", IMPORT_READER_HPGL, 1},
        {"empty.hpgl", "", IMPORT_READER_HPGL, 1},
        {"empty.csv", "", IMPORT_READER_CSV, 1},
        {"empty.xyz", "", IMPORT_READER_XYZ, 1},
        {"header.csv", "X;Y;ON\n---;---;---\n", IMPORT_READER_CSV, 1},
        {"moves.plt", "IN;SP1;PU100,100;PU200,200;", IMPORT_READER_HPGL, 1},
        {"second.plt", "IN;SP2;PU100,100;", IMPORT_READER_HPGL, 1}, // a pen of its own, no point
        {"nothing.dxf", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n", IMPORT_READER_DXF, 1},
    };
    for (const emptyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Needs no value here, since importAfresh sets it before the import starts.
        importReader reader;
        // The result is the one for an unknown format although a reader did take the file; only
        // the reported reader, checked next, tells the two apart.
        EXPECT_EQ(importAfresh(c.name, c.contents, reader), RESULT_UNKNOWN_FORMAT);
        EXPECT_EQ(reader, c.reader);
        // What remains after taking away the pen removals and error messages is the number of
        // dialogs asked: three calls with one of each leave 1.
        EXPECT_EQ(ui.calls.size() - static_cast<size_t>(ui.count("pensRemoved") + ui.count("showErrorText")),
                  c.askedDialogs);
        EXPECT_TRUE(hostCalls.errors.empty());
        // Comparing the whole list requires exactly one message, which begins with the path of the
        // file.
        EXPECT_EQ(ui.messages, std::vector<std::string>{folder + "/" + c.name +
                                                        ":\nFile holds nothing that can be imported, loading failed!"});
        EXPECT_EQ(project.rootGroup->getChildCount(), 0);
        // The project is shared by all cases, so a pen left behind by one, such as the case that
        // selects pen 2, would also show in those after it.
        EXPECT_EQ(project.pens.size(), 2u);
        EXPECT_TRUE(hostCalls.added().empty());
        // A failed import must not mark the project as changed.
        EXPECT_TRUE(project.projectSaved);
        EXPECT_TRUE(project.projectEmpty);
    }
}
