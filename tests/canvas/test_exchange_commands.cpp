// Project > Import and the CSV and HPGL exports through the real main window,
// with the file and parameter dialogs answered by the toolkit's test hooks.
#include "commandsTestSupport.h"

#include "app/MainApp.h"
#include "exchange/importImage.h"
#include "exchange/ui/DlgImportCSV.h"
#include "exchange/ui/DlgImportHPGL.h"
#include "exchange/ui/DlgImportIMG.h"
#include "exchange/ui/DlgImportSliceable.h"
#include "model/entityScannerBitmap.h"
#include "model/entitySliceGroup.h"
#include "model/penData.h"

#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/toolbar.h>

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

TEST_F(ExchangeCommands, ExportAsCliFollowsTheWholeSelection)
{
    // The export takes a slice group from anywhere in the selection, so the
    // item is on whenever one is selected, whatever was selected last.
    entityPrimary *line = addLine("line", 0, 0, 10, 0);
    auto *slices = new entitySliceGroup(mainProject, mainProject->rootGroup);
    mainProject->rootGroup->addChild(slices, slices->descriptor, true, false);
    auto offered = [this]() { return mainWindow->GetMenuBar()->IsEnabled(ID_MENU_EXPORT_CLI); };

    canvas->SelectElement(slices, true);
    EXPECT_TRUE(offered());
    canvas->SelectElement(line, true);
    EXPECT_TRUE(offered()) << "slice group first, line last";
    canvas->DeselectElement(slices);
    EXPECT_FALSE(offered()) << "the line alone";
    canvas->SelectElement(slices, true);
    EXPECT_TRUE(offered()) << "line first, slice group last";
    canvas->SelectElement(nullptr, false);
    EXPECT_FALSE(offered());
}

TEST_F(ExchangeCommands, ZoomSelectedBringsAnImportedMeshIntoViewBesideTheViewIcons)
{
    // A 100 mm mesh at the default scale 10 lies far outside the working
    // area; "Zoom selected entity" brings all of it into view, clear of the
    // strip of view icons on the left.
    writeText(dir.file("block.stl"), "solid block\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                                     "vertex 100 0 0\nvertex 0 100 100\nendloop\nendfacet\nendsolid\n");
    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("block.stl")),
                  wxExpectDismissableModal<DlgImportSliceable>(wxID_OK));
    ASSERT_EQ(elementCount(), 1);
    entityBase *mesh = mainProject->rootGroup->children.front();
    canvas->SelectElement(nullptr, false);
    canvas->SelectElement(mesh, true);
    ASSERT_TRUE(mainToolBar->GetToolEnabled(ID_TOOL_ZOOM_SELECTION));
    ASSERT_TRUE(canvas->IsIconStripShown());

    wxCommandEvent zoom(wxEVT_MENU, ID_TOOL_ZOOM_SELECTION);
    mainWindow->GetEventHandler()->ProcessEvent(zoom);
    int w = 0, h = 0;
    canvas->GetClientSize(&w, &h);
    mesh->computeBounds();
    const int left = canvas->MmToPixelX(mesh->topLeft.x), right = canvas->MmToPixelX(mesh->bottomRight.x);
    const int top = canvas->MmToPixelY(mesh->topLeft.y), bottom = canvas->MmToPixelY(mesh->bottomRight.y);
    EXPECT_GE(left, 34) << "under the view icons";
    EXPECT_LE(right, w);
    EXPECT_GE(bottom, 0);
    EXPECT_LE(top, h);
    EXPECT_GT(right - left, w / 2) << "fitted, not merely moved";
}

TEST_F(ExchangeCommands, ZoomSelectedKeepsAnElementClearOfTheViewIcons)
{
    entityPrimary *line = addLine("line", 0, 0, 100, 0);
    canvas->SelectElement(line, true);
    ASSERT_TRUE(canvas->IsIconStripShown());
    wxCommandEvent zoom(wxEVT_MENU, ID_TOOL_ZOOM_SELECTION);
    mainWindow->GetEventHandler()->ProcessEvent(zoom);
    int w = 0, h = 0;
    canvas->GetClientSize(&w, &h);
    EXPECT_GE(canvas->MmToPixelX(0), 34);
    EXPECT_LE(canvas->MmToPixelX(100), w);
    // The box's centre lies in the middle of what the strip leaves (the
    // pen's spot margin moves it by a pixel or two).
    EXPECT_NEAR(canvas->MmToPixelX(50), 34 + (w - 34) / 2, 3);
}
