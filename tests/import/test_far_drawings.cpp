// A drawing beyond what a project holds, in every format the import reads:
// the driver refuses it whichever reader made it, adds nothing, and says so
// in one short message whose numbers read back as the distance reached. A
// hostile file's 1e300 must never widen a message box to hundreds of digits
// (its close box with it). The formats come from the driver's own table, so
// a format added there without a file of it here fails this test.

#include "importTestSupport.h"
#include "meshTestFiles.h"

#include "exchange/importDriver.h"
#include "exchange/importFormats.h"
#include "exchange/importSVG.h"
#include "exchange/importSettings.h"
#include "model/resultCodes.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// A number as a text format states it, with every digit that tells the
// double apart.
std::string decimal(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The same without an exponent, for a format whose numbers have none: all
// the digits of the double (up to 309 of them for the largest).
std::string plainDigits(double value)
{
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// The files: every one draws a stroke from the origin to (x, 0) in the
// units it states; the test picks x so that the point lies where it wants
// it in millimetres.

std::string hpglFile(double x)
{
    return "IN;SP1;PU0,0;PD" + decimal(x) + ",0;PU;";
}

std::string csvFile(double x)
{
    // X, Y and ON: the rows of a marked stroke.
    return "0;0;1\n" + decimal(x) + ";0;1\n";
}

std::string xyzFile(double x)
{
    return "0 0 0\n" + decimal(x) + " 0 0\n";
}

std::string dxfAsciiFile(double x)
{
    return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
           "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n" +
           decimal(x) + "\n21\n0\n31\n0\n0\nENDSEC\n0\nEOF\n";
}

std::string svgFile(double x)
{
    return "<svg xmlns='http://www.w3.org/2000/svg'><line x1='0' y1='0' x2='" + decimal(x) +
           "' y2='0' stroke='black'/></svg>";
}

// The meshes: one triangle whose third corner rises to the file's y = 0.1
// (the height the slicer goes through, 1 mm at the import's scale), so that
// a mesh within the range is sliced into one layer.
std::string stlTextFile(double x)
{
    return "solid far\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex " + decimal(x) +
           " 0 0\n   vertex 0 0.1 0\n  endloop\n endfacet\nendsolid far\n";
}

std::string stlBinaryFile(double x)
{
    const float corner = static_cast<float>(x);
    return binaryStl("far binary", {meshTriangle{{{0, 0, 0}, {corner, 0, 0}, {0, 0.1f, 0}}}});
}

std::string rwxFile(double x)
{
    return "ModelBegin\nClumpBegin\nVertex 0 0 0\nVertex " + decimal(x) +
           " 0 0\nVertex 0 0.1 0\nTriangle 1 2 3\nClumpEnd\nModelEnd\n";
}

// Units of one millimetre; the text form's numbers have no exponent.
std::string cliTextFile(double x)
{
    return "$$HEADERSTART\n$$ASCII\n$$UNITS/1\n$$LAYERS/1\n$$HEADEREND\n$$GEOMETRYSTART\n$$LAYER/1\n"
           "$$POLYLINE/1,0,2,0,0," +
           plainDigits(x) + ",0\n$$GEOMETRYEND\n";
}

// Units of one millimetre: a layer at 1 (float) and one polyline of two
// float points.
std::string cliBinaryFile(double x)
{
    std::string file = "$$HEADERSTART\r\n$$BINARY\r\n$$UNITS/1\r\n$$LAYERS/1\r\n$$HEADEREND";
    appendLittleEndian(file, 127, 2);
    appendFloat32(file, 1.0f);
    appendLittleEndian(file, 130, 2);
    appendLittleEndian(file, 7, 4);
    appendLittleEndian(file, 1, 4);
    appendLittleEndian(file, 2, 4);
    for (float v : {0.0f, 0.0f, static_cast<float>(x), 0.0f})
        appendFloat32(file, v);
    return file;
}

// One way a format states coordinates.
struct formatVariant {
    importReader reader;
    const char *name;
    std::string (*write)(double x);
    double unit; // millimetres per unit the file states, with the dialogs' start values
    bool singlePrecision; // the file holds 32-bit floats
};

const std::vector<formatVariant> &variants()
{
    static const std::vector<formatVariant> all = {
        {IMPORT_READER_HPGL, "HPGL", hpglFile, hpglImportSettings().unitSize, false},
        // X, Y and Parameters: micrometres.
        {IMPORT_READER_CSV, "CSV", csvFile, 0.001 * csvImportSettings::defaults(false).scaleFactor, false},
        {IMPORT_READER_XYZ, "XYZ", xyzFile, csvImportSettings::defaults(true).scaleFactor, false},
        {IMPORT_READER_DXF, "DXF text", dxfAsciiFile, 1, false},
        {IMPORT_READER_DXF, "DXF binary", binaryDxfLine, 1, false},
        {IMPORT_READER_SVG, "SVG", svgFile, svgImportSettings().scaleFactor, false},
        {IMPORT_READER_STL, "STL text", stlTextFile, sliceableImportSettings().importScale, false},
        {IMPORT_READER_STL, "STL binary", stlBinaryFile, sliceableImportSettings().importScale, true},
        {IMPORT_READER_RWX, "RWX", rwxFile, sliceableImportSettings().importScale, false},
        {IMPORT_READER_CLI, "CLI text", cliTextFile, 1, false},
        {IMPORT_READER_CLI, "CLI binary", cliBinaryFile, 1, true},
    };
    return all;
}

// Rows of the table for which no file states a coordinate, and why.
struct excusedFormat {
    importReader reader;
    const char *reason;
};
const excusedFormat EXCUSED[] = {
    {IMPORT_READER_RASTER, "a picture states no coordinates: its dialog places it"},
};

// Where a reader answers a hostile number itself before the driver sees
// the drawing: what it says instead. A mesh's corner read as -1.7e308 is
// beyond every double once the import's scale multiplies it; the mesh
// leaves such a triangle out, and with it the only one of the file: the
// STL reader then finds no triangle in a file of facets (a read failure,
// shown with the code's own message), the RWX reader a mesh without points.
struct ownAnswer {
    const char *variant;
    double stated; // the number in the file
    int result;
    const char *words; // the message behind the path; null: the code's own message, through showError
};
const ownAnswer OWN_ANSWERS[] = {
    {"STL text", -1.7e308, RESULT_READ_FAILED, nullptr},
    {"RWX", -1.7e308, RESULT_UNKNOWN_FORMAT, "File holds nothing that can be imported, loading failed!"},
};

const ownAnswer *ownAnswerFor(const formatVariant &variant, double stated)
{
    for (const ownAnswer &answer : OWN_ANSWERS)
        if (std::strcmp(answer.variant, variant.name) == 0 && answer.stated == stated)
            return &answer;
    return nullptr;
}

// The hostile distances, in the numbers the files state; one just beyond
// the range, whose message keeps the fixed form of four decimals; and one
// just inside it. The last two in millimetres.
const double HOSTILE[] = {1e300, -1.7e308, 9.3e18, 2.5e12};
const double BEYOND_MM = 300000;
const double INSIDE_MM = 200000;

// What a format can state of the number: a 32-bit float holds at most
// FLT_MAX, the nearest a file of floats comes to a hostile double.
double statable(const formatVariant &variant, double number)
{
    if (!variant.singlePrecision)
        return number;
    return static_cast<float>(std::fmax(-FLT_MAX, std::fmin(FLT_MAX, number)));
}

std::string firstExtension(const importFormat &format)
{
    const char *end = std::strchr(format.extensions, ' ');
    return end ? std::string(format.extensions, end) : std::string(format.extensions);
}

class farDrawingTest : public importTest {
protected:
    // Every message the import showed, through its ui and through the host.
    size_t messageCount() const
    {
        return ui.messages.size() + hostCalls.errors.size() + hostCalls.errorMessages.size() +
               hostCalls.warnings.size();
    }
    std::string allMessages() const
    {
        std::string text;
        for (const std::string &m : ui.messages)
            text += "[ui] " + m + "\n";
        for (size_t i = 0; i < hostCalls.errors.size(); ++i)
            text += "[error " + std::to_string(hostCalls.errors[i]) + "] " + hostCalls.errorNames[i] + "\n";
        for (const std::string &m : hostCalls.errorMessages)
            text += "[error box] " + m + "\n";
        for (const std::string &m : hostCalls.warnings)
            text += "[warning] " + m + "\n";
        return text;
    }
    void forgetMessages()
    {
        ui.messages.clear();
        hostCalls.clearErrors();
        hostCalls.errorMessages.clear();
        hostCalls.warnings.clear();
    }

    // One import of the variant stating x, at the path the row's extension
    // names; checks everything but the message's words.
    void importFar(const formatVariant &variant, const std::string &name, double stated, double reached)
    {
        char number[64];
        std::snprintf(number, sizeof number, "%.17g", stated);
        SCOPED_TRACE(std::string(variant.name) + " stating " + number);
        const std::string path = writeFile(name, variant.write(stated));
        forgetMessages();
        project.projectSaved = true;
        project.projectEmpty = true;
        const size_t pens = project.pens.size();
        importReader reader = IMPORT_READER_NONE;
        const int result = importFileWith(wxString::FromUTF8(name), wxString::FromUTF8(path), &project, ui, &reader);
        EXPECT_EQ(reader, variant.reader);
        // Nothing is added, whatever answered: no element, no pen, the
        // project as saved; and the user hears of it once.
        EXPECT_EQ(project.rootGroup->getChildCount(), 0);
        EXPECT_EQ(project.pens.size(), pens);
        EXPECT_TRUE(project.projectSaved);
        EXPECT_TRUE(project.projectEmpty);
        ASSERT_EQ(messageCount(), 1u) << result << "\n" << allMessages();
        const ownAnswer *own = ownAnswerFor(variant, stated);
        if (own && !own->words) {
            // The program's fixed message of the code, with the path.
            EXPECT_EQ(result, own->result);
            EXPECT_EQ(hostCalls.errors, std::vector<int>{own->result}) << allMessages();
            EXPECT_EQ(hostCalls.errorNames, std::vector<std::string>{path}) << allMessages();
            return;
        }
        EXPECT_TRUE(hostCalls.errors.empty() && hostCalls.errorMessages.empty() && hostCalls.warnings.empty())
            << result << "\n"
            << allMessages();
        ASSERT_EQ(ui.messages.size(), 1u);
        const std::string &message = ui.messages[0];
        EXPECT_LT(message.size(), path.size() + 120) << message;
        ASSERT_EQ(message.compare(0, path.size() + 2, path + ":\n"), 0) << message;
        if (own) {
            EXPECT_EQ(result, own->result);
            EXPECT_EQ(message.substr(path.size() + 2), own->words);
            return;
        }
        EXPECT_EQ(result, RESULT_INVALID_DATA);
        // The first number is the distance reached, in millimetres; the
        // second the range a project holds.
        const size_t at = message.find("reaches ", path.size());
        ASSERT_NE(at, std::string::npos) << message;
        const char *start = message.c_str() + at + 8;
        char *end = nullptr;
        const double shown = std::strtod(start, &end);
        EXPECT_LE(end - start, 16) << message;
        EXPECT_LE(std::fabs(shown - reached), std::fabs(reached) * 1e-5) << message;
        const size_t range = message.find("beyond the ", at);
        ASSERT_NE(range, std::string::npos) << message;
        EXPECT_EQ(std::strtod(message.c_str() + range + 11, nullptr), 214748.3647) << message;
    }

    // The same variant just inside the range: the import takes it, quietly.
    void importNear(const formatVariant &variant, const std::string &name)
    {
        const double stated = statable(variant, INSIDE_MM / variant.unit);
        SCOPED_TRACE(std::string(variant.name) + " inside the range");
        const std::string path = writeFile(name, variant.write(stated));
        forgetMessages();
        project.projectSaved = true;
        project.projectEmpty = true;
        EXPECT_EQ(importFileWith(wxString::FromUTF8(name), wxString::FromUTF8(path), &project, ui), RESULT_OK);
        EXPECT_EQ(messageCount(), 0u) << allMessages();
        EXPECT_EQ(project.rootGroup->getChildCount(), 1);
        EXPECT_FALSE(project.projectSaved);
        project.rootGroup->removeAll(true);
    }
};

} // namespace

TEST_F(farDrawingTest, EveryFormatRefusesFarDrawingsInReadableNumbers)
{
    std::set<std::string> used;
    for (const importFormat &format : importFormats()) {
        SCOPED_TRACE(format.name);
        bool excused = false;
        for (const excusedFormat &e : EXCUSED)
            excused = excused || e.reader == format.reader;
        bool written = false;
        for (const formatVariant &variant : variants()) {
            if (variant.reader != format.reader)
                continue;
            written = true;
            used.insert(variant.name);
            // The extension the table gives the format: the reader is then
            // reached whether or not its content check knows the file.
            const std::string name = std::string("far.") + firstExtension(format);
            std::vector<double> numbers(std::begin(HOSTILE), std::end(HOSTILE));
            numbers.push_back(BEYOND_MM / variant.unit);
            for (const double number : numbers) {
                const double stated = statable(variant, number);
                importFar(variant, name, stated, stated * variant.unit);
            }
            importNear(variant, name);
        }
        EXPECT_TRUE(written || excused) << format.name << ": a format of the import without a file of it here";
        EXPECT_FALSE(written && excused) << format.name << ": excused, yet written";
    }
#if !QV_EDITION_TOOL
    // Every file here belongs to a format of the table.
    EXPECT_EQ(used.size(), variants().size());
#endif
}
