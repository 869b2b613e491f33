// Project > Import and the CSV and HPGL exports through the real main window,
// with the file and parameter dialogs answered by the toolkit's test hooks.
#include "commandsTestSupport.h"

#include "app/MainApp.h"
#include "exchange/ui/DlgImportCSV.h"
#include "exchange/ui/DlgImportHPGL.h"

#include <fstream>

namespace {

void writeText(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace

class ExchangeCommands : public windowCommandsTest {};

TEST_F(ExchangeCommands, ImportAddsTheFilesElementsAndMarksTheProjectChanged)
{
    writeText(dir.file("square.plt"), "IN;SP1;PU0,0;PD1000,0,1000,1000,0,1000,0,0;PU;");
    ASSERT_EQ(elementCount(), 0);

    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("square.plt")),
                  wxExpectDismissableModal<DlgImportHPGL>(wxID_OK));

    EXPECT_EQ(elementCount(), 1);
    EXPECT_FALSE(projectEmpty);
    EXPECT_FALSE(projectSaved);
    EXPECT_EQ(mainWindow->importFileName, "square.plt");
    EXPECT_EQ(mainWindow->importDir, folder());
}

TEST_F(ExchangeCommands, CancelledImportChangesNothing)
{
    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>("", wxID_CANCEL));
    EXPECT_EQ(elementCount(), 0);
    EXPECT_TRUE(projectSaved);
    EXPECT_TRUE(mainWindow->importFileName.empty());
}

TEST_F(ExchangeCommands, ExportsWriteTheProjectsStrokes)
{
    addLine("line", 0, 0, 10, 20);

    wxTEST_DIALOG(runMenu(ID_MENU_EXPORT_HPGL), wxExpectModal<wxFileDialog>(dir.wx("out.plt")),
                  wxExpectDismissableModal<DlgImportHPGL>(wxID_OK));
    const std::string hpgl = readFile(dir.file("out.plt"));
    EXPECT_NE(hpgl.find("PD"), std::string::npos) << hpgl;
    EXPECT_NE(hpgl.find("PU"), std::string::npos) << hpgl;

    wxTEST_DIALOG(runMenu(ID_MENU_EXPORT_CSV), wxExpectModal<wxFileDialog>(dir.wx("out.csv")),
                  wxExpectDismissableModal<DlgImportCSV>(wxID_OK));
    const std::string csv = readFile(dir.file("out.csv"));
    EXPECT_NE(csv.find("10"), std::string::npos) << csv;
    EXPECT_NE(csv.find("20"), std::string::npos) << csv;
    EXPECT_EQ(mainWindow->exportFileName, "out.csv");
}
