// Imports and exports read and write '.' as the decimal point whatever the
// process locale: under a locale with a decimal comma the same files give
// the same points and the same text.

#include "importTestSupport.h"

#include "exchange/exportCSV.h"
#include "exchange/importCSV.h"
#include "exchange/importDXF.h"
#include "exchange/importHPGL.h"
#include "model/entityPrimary.h"
#include "model/resultCodes.h"

#include <clocale>
#include <string>

namespace {

// Switches to the first installed locale whose decimal point is ','; the
// empty name when there is none.
std::string useDecimalCommaLocale()
{
    // Names for the same locale differ between systems, so several spellings are listed; the first
    // one that passes the check below is used.
    const char *candidates[] = {"de_DE.UTF-8", "de_DE.utf8",  "de_DE",       "de_AT.UTF-8", "de_CH.UTF-8",
                                "fr_FR.UTF-8", "fr_FR.utf8",  "nl_NL.UTF-8", "it_IT.UTF-8", "es_ES.UTF-8",
                                "pt_BR.UTF-8", "ru_RU.UTF-8", "pl_PL.UTF-8", "da_DK.UTF-8", "sv_SE.UTF-8"};
    for (const char *name : candidates) {
        // setlocale returns null for a name that is not installed and leaves the locale as it was.
        // A name that is accepted is already active when its decimal point is looked at, so a
        // locale without the comma stays set until the next successful call.
        if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',')
            return name;
    }
    // A rejected candidate may still be active here, so the plain locale is put back before the
    // caller gets the empty name.
    std::setlocale(LC_ALL, "C");
    return std::string();
}

class localeTest : public importTest {
protected:
    // The points of every element of the three readers on fixed inputs.
    std::vector<std::vector<pointRecord>> readAll()
    {
        std::vector<std::vector<pointRecord>> result;
        // Point, comma and exponent stand side by side: with ';' between the columns, 3,75 must
        // read as 3.75 and 4.5e-1 as 0.45 under both locales.
        std::string csvText = "1.25;2.5\n3,75;4.5e-1\n";
        csvImportSettings csvSettings;
        csvSettings.format = CSV_FORMAT_XY_GEOMETRY;
        startList();
        EXPECT_EQ(importCSVText(&project, csvText.data(), csvText.size(), list, csvSettings), RESULT_OK);
        result.push_back(pointsOf(list.front()));

        std::string rows = "1500;2500;1;12.5;1000\n";
        startList();
        EXPECT_EQ(importCSVText(&project, rows.data(), rows.size(), list, csvImportSettings()), RESULT_OK);
        // This loop and the one after the DXF import together add four entries; with one each from
        // the first CSV text and the HPGL text the result holds six.
        for (entityBase *element : list)
            result.push_back(pointsOf(element));

        const std::string hpglText = "IN;SP1;PA1.5,2.5;PD;PA10.25,-3.5;PU;";
        hpglImportSettings hpglSettings;
        hpglSettings.unitSize = 0.5;
        startList();
        EXPECT_EQ(importHPGLText(&project, hpglText.data(), hpglText.size(), list, hpglSettings), RESULT_OK);
        result.push_back(pointsOf(list.front()));

        const std::string dxf = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n1.5\n20\n2.25\n30\n0\n11\n3.125\n21\n"
                                "-4.5\n31\n0.5\n0\nENDSEC\n0\nEOF\n";
        startList();
        EXPECT_EQ(importDXFData(&project, dxf.data(), dxf.size(), list, dxfImportSettings()), RESULT_OK);
        for (entityBase *element : list)
            result.push_back(pointsOf(element));
        return result;
    }
};

} // namespace

TEST_F(localeTest, DecimalCommaLocaleReadsAndWritesTheSame)
{
    std::setlocale(LC_ALL, "C");
    const auto expected = readAll();
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_NEAR(expected[0][1].x, 3.75, 1e-12);
    EXPECT_NEAR(expected[0][1].y, 0.45, 1e-12);

    auto *element = new entityPrimary(&project, project.rootGroup);
    element->points = vado_geom_realloc(nullptr, 1);
    element->points[0] = geometryPoint{1.5, 2.5, 0, static_cast<unsigned char>(VADO_PT_JUMP), {}};
    element->pointCount = 1;
    element->pen = project.pens[0];
    // Exported as 12.500000, a thousandth of the stored number, so the text holds a decimal point
    // that a comma locale could change.
    project.pens[0]->power = 12500;
    element->updateGeometry(true);
    project.rootGroup->addChild(element, nullptr, false, false);
    const std::string path = folder + "/out.csv";
    ASSERT_EQ(exportCSV(path.c_str(), 0, ';', &project), RESULT_OK);
    // The second export overwrites the same path, so the first text has to be read into memory
    // now.
    const std::string exported = readFileText(path);

    const std::string name = useDecimalCommaLocale();
    if (name.empty())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const auto actual = readAll();
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        expectPoints(actual[i], expected[i], name.c_str());
    ASSERT_EQ(exportCSV(path.c_str(), 0, ';', &project), RESULT_OK);
    EXPECT_EQ(readFileText(path), exported);
    EXPECT_NE(exported.find(";12.500000;"), std::string::npos);
    // setlocale acts on the whole process; without this the tests that follow would run under the
    // comma locale.
    std::setlocale(LC_ALL, "C");
}
