// Project > Import and the CSV and HPGL exports through the real main window,
// with the file and parameter dialogs answered by the toolkit's test hooks.
#include "failedImportTests.h"

#include "app/EntityPanel.h"
#include "app/widgets/builtinImages.h"
#include "model/entitySliceGroup.h"

#include "app/MainApp.h"
#include "exchange/importImage.h"
#include "exchange/ui/DlgImportCSV.h"
#include "exchange/ui/DlgImportHPGL.h"
#include "exchange/ui/DlgImportIMG.h"
#include "model/entityScannerBitmap.h"
#include "model/penData.h"

#include <wx/image.h>
#include <wx/notebook.h>

#include <cstring>
#include <fstream>

namespace {

void writeText(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Answers the raster import dialog through its own buttons, so that OK
// stores the settings as a click would.
class answerImageImport : public wxExpectModalBase<DlgImportIMG, answerImageImport> {
public:
    explicit answerImageImport(int button) : button(button) {}

protected:
    int OnInvoked(DlgImportIMG *dialog) const override
    {
        wxCommandEvent click(wxEVT_BUTTON, button);
        dialog->OnCommand(click);
        return button;
    }
    int button;
};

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

TEST_F(ExchangeCommands, ARasterImageBecomesAScannerBitmapWithItsPage)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    imageImportSettings = rasterImportSettings();
    mainProject->pens[0]->spotSize = 500;  // 0.05 mm
    wxImage picture(200, 100);
    std::memset(picture.GetData(), 90, 200 * 100 * 3);
    ASSERT_TRUE(picture.SaveFile(dir.wx("photo.png"), wxBITMAP_TYPE_PNG));

    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("photo.png")),
                  answerImageImport(wxID_CANCEL));
    EXPECT_EQ(elementCount(), 0) << "cancelled";

    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("photo.png")),
                  answerImageImport(wxID_OK));
    ASSERT_EQ(elementCount(), 1);
    entityBase *element = mainProject->rootGroup->getChild(true);
    ASSERT_EQ(element->type, ENTITY_TYPE_SCANNER_BITMAP);
    EXPECT_NEAR(element->bottomRight.x - element->topLeft.x, 10.0, 1e-6);
    EXPECT_FALSE(projectSaved);
    // Selecting it shows the scanner bitmap page in front.
    canvas->SelectElement(element, false);
    canvas->UpdateElementPanel();
    ASSERT_NE(element->page, nullptr);
    EXPECT_EQ(parameterNotebook->GetPage(0), element->page);
    EXPECT_EQ(parameterNotebook->GetPageText(0), "Scanner Bitmap");
    imageImportSettings = rasterImportSettings();
}

// The hatches of a CLI import show the hatch icon in the element tree.
TEST_F(ExchangeCommands, CliHatchesShowTheirOwnTreeIcon)
{
    writeText(dir.file("layers.cli"), "$$HEADERSTART\r\n$$ASCII\r\n$$UNITS/1\r\n$$HEADEREND\r\n"
                                      "$$GEOMETRYSTART\r\n$$LAYER/0.5\r\n$$POLYLINE/1,0,3,0,0,10,0,10,10\r\n"
                                      "$$HATCHES/1,1,0,0,10,10\r\n$$GEOMETRYEND\r\n");
    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("layers.cli")));
    ASSERT_EQ(elementCount(), 1);
    auto *slices = dynamic_cast<entitySliceGroup *>(mainProject->rootGroup->getChild(true));
    ASSERT_NE(slices, nullptr);
    ASSERT_EQ(slices->getChildCount(), 1);
    auto *polyline = dynamic_cast<entityPrimary *>(slices->getChild(true));
    ASSERT_NE(polyline, nullptr);
    ASSERT_NE(polyline->attachments, nullptr);
    ASSERT_EQ(polyline->attachments->getChildCount(), 1);
    entityBase *hatch = polyline->attachments->getChild(true);
    ASSERT_TRUE(hatch->treeItem.IsOk());
    EXPECT_EQ(elementTree->GetItemText(hatch->treeItem).BeforeFirst(' '), "Hatch");

    const int image = elementTree->GetItemImage(hatch->treeItem);
    ASSERT_GE(image, 0);
    const wxImage shown = elementTree->GetImageList()->GetBitmap(image).ConvertToImage();
    const wxImage hatchIcon = builtinBitmap(IMAGE_TREE_HATCH).ConvertToImage();
    ASSERT_EQ(shown.GetSize(), wxSize(15, 15));
    ASSERT_EQ(hatchIcon.GetSize(), wxSize(15, 15));
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            ASSERT_EQ(wxColour(shown.GetRed(x, y), shown.GetGreen(x, y), shown.GetBlue(x, y)),
                      wxColour(hatchIcon.GetRed(x, y), hatchIcon.GetGreen(x, y), hatchIcon.GetBlue(x, y)))
                << x << "," << y;
    // The polyline itself shows its own kind's icon, not the hatch's.
    EXPECT_NE(elementTree->GetItemImage(polyline->treeItem), image);
}
