// Project > Import and the CSV and HPGL exports through the real main window,
// with the file and parameter dialogs answered by the toolkit's test hooks.
#include "commandsTestSupport.h"
#include "failedImportTests.h"
#include "gtkNotebookSupport.h"

#include "app/EntityPanel.h"
#include "app/MainApp.h"
#include "app/guiHostServices.h"
#include "canvas/entitySliceGroupNotebookPage.h"
#include "canvas/scannerBitmapNotebookPage.h"
#include "exchange/importImage.h"
#include "exchange/ui/DlgImportCSV.h"
#include "exchange/ui/DlgImportHPGL.h"
#include "exchange/ui/DlgImportIMG.h"
#include "exchange/ui/DlgImportSVG.h"
#include "exchange/ui/DlgImportSliceable.h"
#include "model/elementGeometry.h"
#include "model/entityScannerBitmap.h"
#include "model/entitySliceGroup.h"
#include "model/penData.h"
#include "model/resultCodes.h"
#include "widgets/builtinImages.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/toolbar.h>

#include <cstring>
#include <fstream>
#include <functional>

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

// Reads the brightness the raster dialog starts from, then chooses a
// light-table image and confirms.
class lightTableImageImport : public wxExpectModalBase<DlgImportIMG, lightTableImageImport> {
public:
    explicit lightTableImageImport(double *shownBrightness) : shownBrightness(shownBrightness) {}

protected:
    int OnInvoked(DlgImportIMG *dialog) const override
    {
        *shownBrightness = tovaFloatCtrl::ParseText(dialog->adjustFields[0]->wxTextCtrl::GetValue());
        dialog->lightTableButton->SetValue(true);
        wxCommandEvent choose(wxEVT_RADIOBUTTON, dialog->lightTableButton->GetId());
        dialog->OnCommand(choose);
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        dialog->OnCommand(click);
        return wxID_OK;
    }
    double *shownBrightness;
};

// A cube of edge 1 as a text STL: 12 facets.
std::string cubeStl()
{
    const int corners[12][3][3] = {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 1, 1}, {1, 0, 1}},
        {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}}, {{0, 0, 0}, {1, 0, 1}, {1, 0, 0}}, {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}},
        {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}}, {{0, 1, 0}, {1, 1, 1}, {0, 1, 1}}, {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}},
        {{0, 0, 0}, {0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 1, 1}, {1, 1, 0}}, {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}}};
    std::string text = "solid cube\n";
    for (const auto &facet : corners) {
        text += " facet normal 0 0 0\n  outer loop\n";
        for (const auto &v : facet)
            text +=
                "   vertex " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + "\n";
        text += "  endloop\n endfacet\n";
    }
    return text + "endsolid cube\n";
}

// The window tests' host, noting every progress dialog the model opens as
// the window shows it: "title / message (maximum)" while it is on screen.
class progressWatch : public guiTestHost {
public:
    std::vector<std::string> shown;
    std::unique_ptr<progressCallback> beginProgress(const wxString &title, const wxString &message, int maximum,
                                                    bool hideAtEnd) override
    {
        std::unique_ptr<progressCallback> callback = guiHostServices::beginProgress(title, message, maximum, hideAtEnd);
        for (wxWindow *window : wxTopLevelWindows)
            if (auto *dialog = dynamic_cast<wxProgressDialog *>(window))
                if (dialog->IsShown() && dialog->GetTitle() == title && dialog->GetMessage() == message)
                    shown.push_back(wxString::Format("%s / %s (%d)", title, message, maximum).utf8_string());
        return callback;
    }
};

} // namespace

class ExchangeCommands : public windowCommandsTest {
protected:
    void TearDown() override
    {
        setHostServices(&windowTestHost());
        windowCommandsTest::TearDown();
    }
};

TEST_F(ExchangeCommands, ImportAddsTheFilesElementsAndMarksTheProjectChanged)
{
    writeText(dir.file("square.plt"), "IN;SP1;PU0,0;PD1000,0,1000,1000,0,1000,0,0;PU;");
    ASSERT_EQ(elementCount(), 0);

    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("square.plt")),
                  wxExpectDismissableModal<DlgImportHPGL>(wxID_OK));

    EXPECT_EQ(elementCount(), 1);
    EXPECT_FALSE(testProject()->projectEmpty);
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_EQ(testWindow()->importFileName, "square.plt");
    EXPECT_EQ(testWindow()->importDir, folder());
}

// An import of nested groups: the tree shows every element under its
// parent's item in list order, the groups expanded and nothing selected
// (what was selected before is not any more), and after the first paint no
// group is left stale.
TEST_F(ExchangeCommands, NestedGroupsOfAnImportAppearInTheTreeAndAreDrawnUpToDate)
{
    entityPrimary *before = addLine("before", 0, 0, 10, 0);
    windowTree()->SelectEntityItem(before->treeItem);
    ASSERT_TRUE(windowTree()->IsSelected(before->treeItem));
    writeText(dir.file("nested.svg"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\">"
              "<g><path d=\"M0 0 L10 10\"/><g><path d=\"M20 20 L30 30\"/><path d=\"M40 40 L50 50\"/>"
              "<g><path d=\"M5 5 L6 9\"/></g></g></g><g><path d=\"M60 60 L70 70\"/></g></svg>");

    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("nested.svg")),
                  wxExpectDismissableModal<DlgImportSVG>(wxID_OK));
    ASSERT_EQ(elementCount(), 2);
    // The first paint, as the paint handler does it (under a loaded X server
    // the toolkit may deliver the real one later).
    {
        wxBitmap target(400, 300);
        wxMemoryDC dc(target);
        canvas->PreparePaintDC(dc);
        canvas->Draw(dc);
    }

    int groups = 0, strokes = 0;
    std::function<void(entityBase *)> check = [&](entityBase *element) {
        ASSERT_TRUE(element->treeItem.IsOk()) << element->name;
        EXPECT_EQ(windowTree()->GetItemText(element->treeItem), element->name);
        EXPECT_FALSE(windowTree()->IsSelected(element->treeItem)) << element->name;
        EXPECT_EQ(element->geometryValid, 1) << element->name;
        if (!isGroupElement(element)) {
            ++strokes;
            return;
        }
        ++groups;
        EXPECT_TRUE(windowTree()->IsExpanded(element->treeItem)) << element->name;
        wxTreeItemIdValue cookie;
        wxTreeItemId item = windowTree()->GetFirstChild(element->treeItem, cookie);
        for (entityBase *child : static_cast<entityGroup *>(element)->children) {
            ASSERT_TRUE(item.IsOk()) << child->name;
            EXPECT_EQ(item, child->treeItem) << child->name;
            check(child);
            item = windowTree()->GetNextChild(element->treeItem, cookie);
        }
        EXPECT_FALSE(item.IsOk());
    };
    entityBase *imported = testProject()->rootGroup->children.back();
    ASSERT_NE(imported, before);
    EXPECT_EQ(windowTree()->GetItemParent(imported->treeItem), windowTree()->rootItem);
    check(imported);
    EXPECT_GE(groups, 4);
    EXPECT_GT(strokes, 0);
    EXPECT_FALSE(windowTree()->IsSelected(before->treeItem));
}

TEST_F(ExchangeCommands, CancelledImportChangesNothing)
{
    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>("", wxID_CANCEL));
    EXPECT_EQ(elementCount(), 0);
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_TRUE(testWindow()->importFileName.empty());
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
    EXPECT_EQ(testWindow()->exportFileName, "out.csv");
}

TEST_F(ExchangeCommands, ARasterImageBecomesAScannerBitmapWithItsPage)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    testWindow()->Document().imageImportSettings() = rasterImportSettings();
    testProject()->pens[0]->spotSize = 500; // 0.05 mm
    wxImage picture(200, 100);
    std::memset(picture.GetData(), 90, 200 * 100 * 3);
    ASSERT_TRUE(picture.SaveFile(dir.wx("photo.png"), wxBITMAP_TYPE_PNG));

    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("photo.png")),
                  answerImageImport(wxID_CANCEL));
    EXPECT_EQ(elementCount(), 0) << "cancelled";

    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("photo.png")),
                  answerImageImport(wxID_OK));
    ASSERT_EQ(elementCount(), 1);
    entityBase *element = testProject()->rootGroup->getChild(true);
    ASSERT_EQ(element->type, ENTITY_TYPE_SCANNER_BITMAP);
    EXPECT_NEAR(element->bottomRight.x - element->topLeft.x, 10.0, 1e-6);
    EXPECT_FALSE(testProject()->projectSaved);
    // Selecting it shows the scanner bitmap page in front.
    canvas->SelectElement(element, false);
    canvas->UpdateElementPanel();
    ASSERT_NE(element->page, nullptr);
    EXPECT_EQ(parameterNotebook()->GetPage(0), element->page);
    EXPECT_EQ(parameterNotebook()->GetPageText(0), "Scanner Bitmap");
    EXPECT_TRUE(notebookShowsPage(parameterNotebook(), element->page));
    testWindow()->Document().imageImportSettings() = rasterImportSettings();
}

// The scanner bitmap page answers whatever road made it: the import, whose
// progress dialog has the main window disabled while the page is made, and
// the opening of a saved project in a fresh window. Every control is
// usable, and "Black and White" and "Invert" change the bitmap.
TEST_F(ExchangeCommands, TheScannerBitmapPageAnswersAfterAnImportAndAfterOpening)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    testWindow()->Document().imageImportSettings() = rasterImportSettings();
    testProject()->pens[0]->spotSize = 500;
    wxImage picture(40, 20);
    for (int i = 0; i < 40 * 20 * 3; ++i)
        picture.GetData()[i] = static_cast<unsigned char>(i * 7);
    ASSERT_TRUE(picture.SaveFile(dir.wx("photo.png"), wxBITMAP_TYPE_PNG));
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "opened from a file" : "imported");
        if (fromFile) {
            ASSERT_EQ(vadoProject().save(dir.wx("photo.zizer"), testProject(), false), RESULT_OK);
            openWindow(oemTexts());
            ASSERT_TRUE(testWindow()->LoadProjectOnCanvas(dir.wx("photo.zizer")));
        } else {
            wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("photo.png")),
                          answerImageImport(wxID_OK));
        }
        ASSERT_EQ(elementCount(), 1);
        auto *bitmap = static_cast<entityScannerBitmap *>(testProject()->rootGroup->getChild(true));
        ASSERT_EQ(bitmap->type, ENTITY_TYPE_SCANNER_BITMAP);
        runToolkitEvents();
        windowTree()->SelectEntityItem(bitmap->treeItem);
        auto *page = dynamic_cast<scannerBitmapNotebookPage *>(bitmap->page);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(parameterNotebook()->GetPage(0), page);
        EXPECT_TRUE(notebookShowsPage(parameterNotebook(), page));
        EXPECT_TRUE(controlsAnswer(page));

        page->blackWhite->SetValue(true);
        wxCommandEvent choose(wxEVT_RADIOBUTTON, page->blackWhite->GetId());
        choose.SetEventObject(page->blackWhite);
        page->blackWhite->GetEventHandler()->ProcessEvent(choose);
        EXPECT_EQ(bitmap->bitmapMode & 0x0F, 2u);
        const wxImage source = bitmap->sourceImage->Copy();
        wxCommandEvent invert(wxEVT_BUTTON, page->invert->GetId());
        invert.SetEventObject(page->invert);
        page->invert->GetEventHandler()->ProcessEvent(invert);
        EXPECT_EQ(bitmap->sourceImage->GetData()[1], 255 - source.GetData()[1]) << "the picture is inverted";
    }
    testWindow()->Document().imageImportSettings() = rasterImportSettings();
}

// The raster dialog of Project > Import starts from the document's settings
// and leaves its choice there for the next import.
TEST_F(ExchangeCommands, TheRasterDialogStartsFromAndKeepsTheDocumentsSettings)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    rasterImportSettings &settings = testWindow()->Document().imageImportSettings();
    settings = rasterImportSettings();
    settings.brightness = 40;
    wxImage picture(20, 10);
    std::memset(picture.GetData(), 90, 20 * 10 * 3);
    ASSERT_TRUE(picture.SaveFile(dir.wx("photo.png"), wxBITMAP_TYPE_PNG));

    double shownBrightness = 0;
    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("photo.png")),
                  lightTableImageImport(&shownBrightness));
    EXPECT_DOUBLE_EQ(shownBrightness, 40.0);
    EXPECT_EQ(settings.mode(), uint32_t(IMAGE_MODE_LIGHT_TABLE));
    EXPECT_EQ(settings.brightness, 40);
    ASSERT_EQ(elementCount(), 1);
    EXPECT_EQ(testProject()->rootGroup->getChild(true)->type, ENTITY_TYPE_IMAGE);
    settings = rasterImportSettings();
}

// As a user meets it: an STL imported through Project > Import, chosen in
// the element tree, shows its slice page; a layer is chosen on it, and a new
// distance slices the mesh again under its progress dialogs. The toolkit
// warns of nothing on the page.
TEST_F(ExchangeCommands, AnImportedMeshShowsItsSlicePageAndReslicesWithProgress)
{
    writeText(dir.file("cube.stl"), cubeStl());
    progressWatch watch;
    // It serves the test's window in place of the test host.
    watch.serve(testWindow());
    setHostServices(&watch);

    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("cube.stl")),
                  wxExpectDismissableModal<DlgImportSliceable>(wxID_OK));
    ASSERT_EQ(elementCount(), 1);
    auto *mesh = static_cast<entitySliceGroup *>(testProject()->rootGroup->getChild(true));
    ASSERT_EQ(mesh->type, ENTITY_TYPE_SLICE_GROUP);
    // Scale 10: a 10 mm cube, 1 mm apart from 0.25 mm below the top.
    ASSERT_EQ(mesh->params.layerCount, 10u);
    EXPECT_EQ(watch.shown, std::vector<std::string>({"Slice 3D Mesh / Slicing 3D Mesh to 2D Layers (11)"}));
    runToolkitEvents();

    toolkitWarnings warnings;
    windowTree()->SelectEntityItem(mesh->treeItem);
    auto *page = dynamic_cast<entitySliceGroupNotebookPage *>(mesh->page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(parameterNotebook()->GetPage(0), page);
    EXPECT_EQ(parameterNotebook()->GetPageText(0), "Sliced 3D Mesh");
    EXPECT_TRUE(notebookShowsPage(parameterNotebook(), page));

    // Layer 4 alone, chosen with the slice spin control.
    page->sliceSpin->SetValue(4);
    wxSpinEvent spin(wxEVT_SPINCTRL, page->sliceSpin->GetId());
    spin.SetEventObject(page->sliceSpin);
    spin.SetPosition(4);
    page->sliceSpin->GetEventHandler()->ProcessEvent(spin);
    EXPECT_EQ(mesh->currentSlice, 4u);
    EXPECT_FALSE(mesh->layerAt(4)->flags & ENTITY_FLAG_NO_BOUNDS);
    EXPECT_TRUE(mesh->layerAt(3)->flags & ENTITY_FLAG_NO_BOUNDS);

    // Half the distance: 20 layers, the old ones removed first.
    watch.shown.clear();
    page->distance->ChangeValue("0.5");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, page->distance->GetId());
    enter.SetEventObject(page->distance);
    page->distance->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(mesh->params.layerCount, 20u);
    EXPECT_EQ(watch.shown, std::vector<std::string>({"Modify Slice Group / Removing old elements from slice group (10)",
                                                     "Slice 3D Mesh / Slicing 3D Mesh to 2D Layers (21)"}));
    EXPECT_TRUE(notebookShowsPage(parameterNotebook(), page));
    runToolkitEvents();
    EXPECT_EQ(warnings.messages, std::vector<std::string>());
}

// Selecting each kind of element with a page of its own, and going from
// one to the other: GTK warns of nothing (a page laid out narrower than its
// controls, or drawn where the notebook does not hold it, makes it
// complain).
TEST_F(ExchangeCommands, PagesShowWithoutToolkitWarnings)
{
    writeText(dir.file("cube.stl"), cubeStl());
    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("cube.stl")),
                  wxExpectDismissableModal<DlgImportSliceable>(wxID_OK));
    testWindow()->Document().imageImportSettings() = rasterImportSettings();
    wxImage picture(20, 10);
    std::memset(picture.GetData(), 90, 20 * 10 * 3);
    ASSERT_TRUE(picture.SaveFile(dir.wx("photo.png"), wxBITMAP_TYPE_PNG));
    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("photo.png")),
                  answerImageImport(wxID_OK));
    ASSERT_EQ(elementCount(), 2);
    runToolkitEvents();

    toolkitWarnings warnings;
    for (int round = 0; round < 2; ++round)
        for (entityBase *element : testProject()->rootGroup->children) {
            canvas->SelectElement(nullptr, false);
            windowTree()->SelectEntityItem(element->treeItem);
            EXPECT_TRUE(notebookShowsPage(parameterNotebook(), element->page)) << element->type;
        }
    runToolkitEvents();
    EXPECT_EQ(warnings.messages, std::vector<std::string>());
    testWindow()->Document().imageImportSettings() = rasterImportSettings();
}

// The hatches of a CLI import show the hatch icon in the element tree.
TEST_F(ExchangeCommands, CliHatchesShowTheirOwnTreeIcon)
{
    writeText(dir.file("layers.cli"), "$$HEADERSTART\r\n$$ASCII\r\n$$UNITS/1\r\n$$HEADEREND\r\n"
                                      "$$GEOMETRYSTART\r\n$$LAYER/0.5\r\n$$POLYLINE/1,0,3,0,0,10,0,10,10\r\n"
                                      "$$HATCHES/1,1,0,0,10,10\r\n$$GEOMETRYEND\r\n");
    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("layers.cli")));
    ASSERT_EQ(elementCount(), 1);
    auto *slices = dynamic_cast<entitySliceGroup *>(testProject()->rootGroup->getChild(true));
    ASSERT_NE(slices, nullptr);
    ASSERT_EQ(slices->getChildCount(), 1);
    auto *polyline = dynamic_cast<entityPrimary *>(slices->getChild(true));
    ASSERT_NE(polyline, nullptr);
    ASSERT_NE(polyline->attachments, nullptr);
    ASSERT_EQ(polyline->attachments->getChildCount(), 1);
    entityBase *hatch = polyline->attachments->getChild(true);
    ASSERT_TRUE(hatch->treeItem.IsOk());
    EXPECT_EQ(windowTree()->GetItemText(hatch->treeItem).BeforeFirst(' '), "Hatch");

    const int image = windowTree()->GetItemImage(hatch->treeItem);
    ASSERT_GE(image, 0);
    const wxImage shown = windowTree()->GetImageList()->GetBitmap(image).ConvertToImage();
    const wxImage hatchIcon = builtinBitmap(IMAGE_TREE_HATCH).ConvertToImage();
    ASSERT_EQ(shown.GetSize(), wxSize(15, 15));
    ASSERT_EQ(hatchIcon.GetSize(), wxSize(15, 15));
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            ASSERT_EQ(wxColour(shown.GetRed(x, y), shown.GetGreen(x, y), shown.GetBlue(x, y)),
                      wxColour(hatchIcon.GetRed(x, y), hatchIcon.GetGreen(x, y), hatchIcon.GetBlue(x, y)))
                << x << "," << y;
    // The polyline itself shows its own kind's icon, not the hatch's.
    EXPECT_NE(windowTree()->GetItemImage(polyline->treeItem), image);
}

TEST_F(ExchangeCommands, ExportAsCliFollowsTheElementSelectedLast)
{
    // Each selecting call sets the item for its own element, also when
    // that element is selected already; a Shift or Ctrl click that takes
    // one out leaves the item alone.
    entityPrimary *line = addLine("line", 0, 0, 10, 0);
    auto *slices = new entitySliceGroup(testProject(), testProject()->rootGroup);
    testProject()->rootGroup->addChild(slices, slices->descriptor, true, false);
    auto offered = [this]() { return testWindow()->GetMenuBar()->IsEnabled(ID_MENU_EXPORT_CLI); };

    // (Without the tree, which would select its items again in its order.)
    canvas->SelectElement(slices, false);
    EXPECT_TRUE(offered());
    canvas->SelectElement(line, false);
    EXPECT_FALSE(offered()) << "slice group first, line last";
    canvas->SelectElement(slices, false);
    EXPECT_TRUE(offered()) << "the slice group asked for again";
    canvas->DeselectElement(slices);
    EXPECT_TRUE(offered()) << "taken out by a Ctrl click";
    canvas->SelectElement(nullptr, false);
    EXPECT_FALSE(offered());
    // Many at once end as one call after another.
    canvas->SelectElements({slices, line});
    EXPECT_FALSE(offered());
    canvas->SelectElements({line, slices});
    EXPECT_TRUE(offered()) << "the slice group, selected already, asked for last";
    canvas->SelectElement(nullptr, false);
}

TEST_F(ExchangeCommands, ZoomSelectedLeavesTheViewForASelectionWithoutABox)
{
    // An imported mesh shows its layers, generated pieces that no box of a
    // group takes in: the selection has no box, and "Zoom selected entity"
    // changes no view.
    writeText(dir.file("block.stl"), "solid block\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                                     "vertex 100 0 0\nvertex 0 100 100\nendloop\nendfacet\nendsolid\n");
    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("block.stl")),
                  wxExpectDismissableModal<DlgImportSliceable>(wxID_OK));
    ASSERT_EQ(elementCount(), 1);
    entityBase *mesh = testProject()->rootGroup->children.front();
    canvas->SelectElement(nullptr, false);
    canvas->SelectElement(mesh, true);
    ASSERT_TRUE(windowToolBar()->GetToolEnabled(ID_TOOL_ZOOM_SELECTION));
    const canvasViewState before = canvas->GetViewState();
    wxCommandEvent zoom(wxEVT_MENU, ID_TOOL_ZOOM_SELECTION);
    testWindow()->GetEventHandler()->ProcessEvent(zoom);
    const canvasViewState after = canvas->GetViewState();
    EXPECT_EQ(after.zoom, before.zoom);
    EXPECT_EQ(after.offsetX, before.offsetX);
    EXPECT_EQ(after.offsetY, before.offsetY);
}

TEST_F(ExchangeCommands, ZoomSelectedCentresTheSelectionInTheWholeView)
{
    entityPrimary *line = addLine("line", 0, 0, 100, 0);
    canvas->SelectElement(line, true);
    ASSERT_TRUE(canvas->IsIconStripShown());
    wxCommandEvent zoom(wxEVT_MENU, ID_TOOL_ZOOM_SELECTION);
    testWindow()->GetEventHandler()->ProcessEvent(zoom);
    int w = 0, h = 0;
    canvas->GetClientSize(&w, &h);
    EXPECT_GE(canvas->MmToPixelX(0), 0);
    EXPECT_LE(canvas->MmToPixelX(100), w);
    // The box's centre lies in the middle of the window, view icons or not
    // (the pen's spot margin moves it by a pixel or two), and the box takes
    // 0.975 of the width.
    EXPECT_NEAR(canvas->MmToPixelX(50), w / 2, 3);
    EXPECT_NEAR(canvas->MmToPixelX(100) - canvas->MmToPixelX(0), 0.975 * w, 3);
}
