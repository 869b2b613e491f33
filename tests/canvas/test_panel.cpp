// The main canvas's property panel as the main window shows it (laser
// edition): the three pages, where each control sits, their state before
// anything is selected, and the layer names.
#include "commandsTestSupport.h"

#include "app/EntityPanel.h"
#include "widgets/toolkitLayout.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <vector>

namespace {

// One expected cell of a page's grid bag sizer: row and col are compared with the item's position,
// rows and cols with its span. The text in what plays no part in the comparison; it names the
// entry in a failure message.
struct placement {
    const char *what;
    wxWindow *control;
    int row, col, rows, cols;
};

// Checks the controls listed, not that the page holds nothing else. The page passed in has to be
// the window that owns the sizer and is the parent of the controls, which for a scrolledPage is
// its content(), not the notebook page. A failed ASSERT leaves just this helper, so the calling
// test goes on after it.
void expectPlacements(wxWindow *page, const std::vector<placement> &table)
{
    // The cast gives null for a page without a sizer as well as for one with another kind of
    // sizer, and the check after it stops before the gaps are read through a null pointer.
    auto *sizer = dynamic_cast<wxGridBagSizer *>(page->GetSizer());
    ASSERT_NE(sizer, nullptr);
    EXPECT_EQ(sizer->GetVGap(), 4);
    EXPECT_EQ(sizer->GetHGap(), 4);
    for (const placement &p : table) {
        SCOPED_TRACE(p.what);
        ASSERT_NE(p.control, nullptr);
        EXPECT_EQ(p.control->GetParent(), page);
        EXPECT_EQ(sizer->GetItemPosition(p.control), wxGBPosition(p.row, p.col));
        EXPECT_EQ(sizer->GetItemSpan(p.control), wxGBSpan(p.rows, p.cols));
    }
}

// The text a number field shows.
wxString shown(tovaFloatCtrl *field)
{
    // The qualified call reads the plain string of the text control, past whatever GetValue()
    // tovaFloatCtrl has itself, so that a test can tell "1.0000" from "1" or "0.0000" from
    // "-0.0000".
    return field->wxTextCtrl::GetValue();
}

// A null window gives a text that none of the expected labels match, so a control that was not
// created fails its comparison instead of crashing the test.
wxString labelOf(wxWindow *window)
{
    return window ? window->GetLabel() : wxString("(none)");
}

} // namespace

class PropertyPanel : public windowCommandsTest {};

TEST_F(PropertyPanel, PagesFollowTheElementPageWithFixedTitles)
{
    // Page 0 is the empty parameter page, so the three titled pages begin at index 1. The count is
    // asserted because the checks after it index pages up to 3.
    ASSERT_EQ(parameterNotebook()->GetPageCount(), 4u);
    EXPECT_EQ(parameterNotebook()->GetPage(0), emptyParameterPage());
    EXPECT_EQ(parameterNotebook()->GetPage(1), geometryPage());
    EXPECT_EQ(parameterNotebook()->GetPage(2), canvas->Panel().elementPage);
    EXPECT_EQ(parameterNotebook()->GetPage(3), canvas->Panel().layerPage);
    EXPECT_EQ(parameterNotebook()->GetPageText(1), "Geometry");
    EXPECT_EQ(parameterNotebook()->GetPageText(2), "Element");
    EXPECT_EQ(parameterNotebook()->GetPageText(3), "Layer");
    EXPECT_EQ(canvas->Panel().layerPage->GetSize().GetWidth() > 0, true);

    // In German the labels change, the three titles do not.
    testWindow()->Destroy();
    // Destroy() on a top-level window in wxWidgets queues the deletion for later, so the queue is
    // emptied here, before another main window is built.
    flushPendingDeletes();
    // The catalogues are loaded ahead of newMainWindow(), as the labels take their language when
    // the window is built. The object is a local of the test and so outlives the checks below.
    installedTranslations german(loadedTranslations("de_DE", {"translations/corvane", "translations/common"}));
    newMainWindow();
    ASSERT_EQ(parameterNotebook()->GetPageCount(), 4u);
    // "Keine" proves that the German catalogue is in effect. Without this check the three
    // unchanged titles would also pass with no translation loaded.
    EXPECT_EQ(parameterNotebook()->GetPageText(0), "Keine");
    EXPECT_EQ(parameterNotebook()->GetPageText(1), "Geometry");
    EXPECT_EQ(parameterNotebook()->GetPageText(2), "Element");
    EXPECT_EQ(parameterNotebook()->GetPageText(3), "Layer");
}

// Column 0 holds the labels, columns 1 to 3 the X, Y and Z controls and column 4 the units. The
// table samples the rows instead of listing each control. The grid starts at row 8, column 1 and
// spans 10 by 4 cells, so it covers rows 8 to 17 and columns 1 to 4.
TEST_F(PropertyPanel, GeometryPageLayout)
{
    const propertyPanel &p = canvas->Panel();
    expectPlacements(static_cast<scrolledPage *>(geometryPage())->content(),
                     {
                         {"Mirror", p.mirrorLabel, 0, 0, 1, 1},
                         {"Mirror X", p.mirrorButtons[0], 0, 1, 1, 1},
                         {"Mirror Z", p.mirrorButtons[2], 0, 3, 1, 1},
                         {"Center", p.centerLabel, 1, 0, 1, 1},
                         {"Center Y", p.centerButtons[1], 1, 2, 1, 1},
                         {"Scale X", p.scaleFields[0], 2, 1, 1, 1},
                         {"Scale Z", p.scaleFields[2], 2, 3, 1, 1},
                         {"Top Left Y", p.topLeftFields[1], 3, 2, 1, 1},
                         {"Top Left mm", p.topLeftUnit, 3, 4, 1, 1},
                         {"Bottom Right Z", p.bottomRightFields[2], 4, 3, 1, 1},
                         {"Bottom Right mm", p.bottomRightUnit, 4, 4, 1, 1},
                         {"Size X", p.sizeFields[0], 5, 1, 1, 1},
                         {"Size mm", p.sizeUnit, 5, 4, 1, 1},
                         {"Rotation", p.rotationLabel, 7, 0, 1, 1},
                         {"Rotation X", p.rotationFields[0], 7, 1, 1, 1},
                         {"Rotation Z", p.rotationFields[2], 7, 3, 1, 1},
                         {"deg", p.rotationUnit, 7, 4, 1, 1},
                         {"Coordinates", p.coordinatesLabel, 8, 0, 1, 1},
                         {"grid", coordinatesGrid(), 8, 1, 10, 4},
                     });
    EXPECT_EQ(labelOf(p.mirrorLabel), "Mirror");
    EXPECT_EQ(labelOf(p.centerButtons[2]), "Z");
    EXPECT_EQ(labelOf(p.rotationUnit), "deg");
    EXPECT_TRUE(p.mirrorButtons[0]->HasFlag(wxBU_EXACTFIT));
    EXPECT_TRUE(p.scaleFields[0]->HasFlag(wxTE_PROCESS_ENTER));
    EXPECT_EQ(p.scaleFields[0]->GetDigits(), 4);
    // The label of the grid sits at the top of its row.
    auto *sizer = static_cast<wxGridBagSizer *>(static_cast<scrolledPage *>(geometryPage())->content()->GetSizer());
    // wxALIGN_TOP is 0 in wxWidgets and leaves no bit to look for, so top alignment shows as the
    // absence of the centring bit.
    EXPECT_EQ(sizer->FindItem(p.coordinatesLabel)->GetFlag() & wxALIGN_CENTER_VERTICAL, 0);
    // The three axis columns share extra width, and row 8, the first one the grid covers, takes
    // extra height, so a larger panel widens the fields and lengthens the grid.
    EXPECT_TRUE(sizer->IsColGrowable(1) && sizer->IsColGrowable(2) && sizer->IsColGrowable(3));
    EXPECT_TRUE(sizer->IsRowGrowable(8));

    // The grid: one empty row, x, y and z, no labels, whole rows selected.
    ASSERT_NE(coordinatesGrid(), nullptr);
    EXPECT_EQ(coordinatesGrid()->GetNumberRows(), 1);
    EXPECT_EQ(coordinatesGrid()->GetNumberCols(), 3);
    EXPECT_EQ(coordinatesGrid()->GetRowLabelSize(), 0);
    EXPECT_EQ(coordinatesGrid()->GetColLabelSize(), 0);
    EXPECT_EQ(coordinatesGrid()->GetSelectionMode(), wxGrid::wxGridSelectRows);
    EXPECT_TRUE(coordinatesGrid()->GetCellValue(0, 0).empty());
}

// The type, name and layer controls span columns 1 to 3, while the pen choice stops at column 2 to
// leave column 3 for the Edit button. The statistics have their values in column 2 and the units
// beside them in column 3, not in column 4 as the copy distances do.
TEST_F(PropertyPanel, ElementPageLayout)
{
    const propertyPanel &p = canvas->Panel();
    expectPlacements(static_cast<scrolledPage *>(p.elementPage)->content(),
                     {
                         {"Type", p.typeLabel, 0, 0, 1, 1},
                         {"Type text", p.typeText, 0, 1, 1, 3},
                         {"Name text", p.nameText, 1, 1, 1, 3},
                         {"Layer choice", p.layerChoice, 2, 1, 1, 3},
                         {"Pen", p.penLabel, 3, 0, 1, 1},
                         {"Pen choice", p.penChoice, 3, 1, 1, 2},
                         {"Edit", p.editButton, 3, 3, 1, 1},
                         {"Process geometry", p.processGeometryBox, 4, 0, 1, 5},
                         {"Reference copies", p.referenceCopiesLabel, 5, 0, 1, 5},
                         {"column Z", p.copyColumnLabels[2], 6, 3, 1, 1},
                         {"Count", p.countLabel, 7, 0, 1, 1},
                         {"Count Y", p.countSpins[1], 7, 2, 1, 1},
                         {"Distance X", p.distanceFields[0], 8, 1, 1, 1},
                         {"Distance mm", p.distanceUnit, 8, 4, 1, 1},
                         {"Number of vectors", p.vectorsLabel, 9, 0, 1, 2},
                         {"vectors", p.vectorsText, 9, 2, 1, 1},
                         {"line length", p.lineLengthField, 10, 2, 1, 1},
                         {"line length mm", p.lineLengthUnit, 10, 3, 1, 1},
                         {"process time", p.processTimeField, 11, 2, 1, 1},
                         {"sec", p.processTimeUnit, 11, 3, 1, 1},
                     });
    EXPECT_EQ(labelOf(p.referenceCopiesLabel), "Reference copies:");
    EXPECT_EQ(labelOf(p.processGeometryBox), "Process geometry");
    EXPECT_TRUE(p.typeText->HasFlag(wxTE_READONLY));
    EXPECT_TRUE(p.lineLengthField->HasFlag(wxTE_READONLY));
    EXPECT_TRUE(p.layerChoice->HasFlag(wxCB_READONLY));
    // The pointers are compared: the pen choice has to refer to the window's own project object,
    // and an equal copy would fail.
    EXPECT_EQ(p.penChoice->project, testProject());
    EXPECT_EQ(p.countSpins[0]->GetMin(), 1);
    EXPECT_EQ(p.countSpins[0]->GetMax(), 100);
    EXPECT_EQ(p.countSpins[0]->GetValue(), 1);
    // This is the name wxWidgets gives a spin control by default, so the check fails when another
    // one is passed at creation.
    EXPECT_EQ(p.countSpins[0]->GetName(), "wxSpinCtrl");
}

// Nothing has been selected yet in this test, so it sees the state the panel is built with, not
// the one it returns to after a selection.
TEST_F(PropertyPanel, NothingSelectedDisablesTheTwoPagesWithResetValues)
{
    const propertyPanel &p = canvas->Panel();
    const std::vector<wxWindow *> controls = p.geometryAndElementControls();
    // Every control of both pages is in the list, the grid included.
    size_t onPages = 0;
    // A window's child list in wxWidgets also holds the dialogs it owns, so top-level children are
    // not counted. A control that is added to a page but not to geometryAndElementControls() makes
    // the two totals differ.
    for (wxWindow *page : {static_cast<scrolledPage *>(geometryPage())->content(),
                           static_cast<scrolledPage *>(p.elementPage)->content()})
        for (wxWindow *child : page->GetChildren())
            if (child->GetParent() == page && child->IsTopLevel() == false)
                ++onPages;
    EXPECT_EQ(controls.size(), onPages);
    for (wxWindow *control : controls) {
        SCOPED_TRACE(control->GetLabel().utf8_string());
        EXPECT_FALSE(control->IsEnabled());
    }
    // The neutral values differ: a scale of 1 changes nothing, while size and rotation rest at 0.
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(shown(p.scaleFields[axis]), "1.0000");
        EXPECT_EQ(shown(p.sizeFields[axis]), "0.0000");
        EXPECT_EQ(shown(p.rotationFields[axis]), "0.0000");
    }
    EXPECT_TRUE(p.typeText->GetValue().empty());
    EXPECT_TRUE(p.nameText->GetValue().empty());
    EXPECT_TRUE(p.processGeometryBox->GetValue());
    EXPECT_EQ(p.vectorsText->GetValue(), "0");
    EXPECT_EQ(shown(p.processTimeField), "0.0000");
}

// Row 0 belongs to the box for all layers, so layer n sits in row n + 1: layer 9 is found in row
// 10.
TEST_F(PropertyPanel, LayerPageRowsNamesAndVisibility)
{
    const propertyPanel &p = canvas->Panel();
    std::vector<placement> table = {{"All layers", p.allLayersBox, 0, 0, 1, 2}};
    for (int layer = 0; layer < LAYER_COUNT; ++layer) {
        table.push_back({"box", layerVisibleBox(layer), layer + 1, 0, 1, 1});
        table.push_back({"name", p.layerNameFields[layer], layer + 1, 1, 1, 1});
    }
    expectPlacements(static_cast<scrolledPage *>(p.layerPage)->content(), table);
    EXPECT_EQ(labelOf(p.allLayersBox), "All layers");
    // One box for all layers plus a box and a name field for each of ten layers make 1 + 2 × 10 =
    // 21 children, so a further control on the page would be noticed here.
    EXPECT_EQ(static_cast<scrolledPage *>(p.layerPage)->content()->GetChildren().GetCount(), 21u);

    // The list is indexed by layer number, and the digit in a default name lags behind it by one:
    // layer 4 is "Layer 3", the name expected again after the reset below.
    const std::vector<wxString> names = {"Default layer", "Top layer", "Layer 1", "Layer 2", "Layer 3",
                                         "Layer 4",       "Layer 5",   "Layer 6", "Layer 7", "Bottom Layer"};
    ASSERT_EQ(p.layerChoice->GetCount(), 10u);
    for (int layer = 0; layer < LAYER_COUNT; ++layer) {
        SCOPED_TRACE(layer);
        EXPECT_EQ(p.layerNameFields[layer]->GetValue(), names[layer]);
        EXPECT_EQ(p.layerChoice->GetString(layer), names[layer]);
        EXPECT_TRUE(layerVisibleBox(layer)->GetValue());
        EXPECT_EQ(layerVisibleBox(layer)->IsEnabled(), layer != 0); // layer 0 is always shown
    }
    EXPECT_TRUE(p.allLayersBox->GetValue());

    // A renamed layer is listed under its new name; a reset brings back the
    // default name and shows every layer again.
    p.layerNameFields[4]->ChangeValue("Engrave");
    layerVisibleBox(4)->SetValue(false);
    p.allLayersBox->SetValue(false);
    // ChangeValue() and a check box's SetValue() send no events in wxWidgets, so the Layer choice
    // learns the new name through this call. The entry is replaced in place: the count stays at 10
    // and the index still equals the layer number.
    canvas->UpdateLayerChoice();
    EXPECT_EQ(p.layerChoice->GetString(4), "Engrave");
    EXPECT_EQ(p.layerChoice->GetCount(), 10u);
    canvas->ResetProject(testProject());
    EXPECT_EQ(p.layerChoice->GetString(4), "Layer 3");
    EXPECT_TRUE(layerVisibleBox(4)->GetValue());
    EXPECT_TRUE(p.allLayersBox->GetValue());
}

// One of the two elements is selected when the reset comes. A tree item or a selection that
// outlived its element would refer to a destroyed object, so the tree and the selection are
// checked along with the element count.
TEST_F(PropertyPanel, ResetProjectDestroysTheElementsAndTheirTreeItems)
{
    addLine("a", 0, 0, 1, 1);
    addLine("b", 0, 0, 2, 2);
    canvas->SelectElement(testProject()->rootGroup->getChild(true), false);
    ASSERT_EQ(windowTree()->GetCount(), 2u);
    canvas->ResetProject(testProject());
    EXPECT_EQ(elementCount(), 0);
    EXPECT_EQ(windowTree()->GetCount(), 0u);
    EXPECT_EQ(windowSelection().getChildCount(), 0);
    EXPECT_TRUE(testProject()->projectEmpty);
}

TEST_F(PropertyPanel, CancelElementCreationDropsOnlyThePendingCreation)
{
    canvas->CancelElementCreation(); // nothing pending: nothing changes
    EXPECT_FALSE(windowCreation().creationPending);
    EXPECT_EQ(windowCreation().interactivePlugin, nullptr);

    entityPrimary *line = addLine("line", 0, 0, 1, 1);
    windowCreation().creationPending = true;
    // The pending state is set by hand, with an element that already belongs to the project.
    // Cancelling clears the pending flag but neither drops this pointer nor removes the element.
    windowCreation().interactiveElement = line;
    canvas->CancelElementCreation();
    EXPECT_FALSE(windowCreation().creationPending);
    EXPECT_EQ(windowCreation().interactivePlugin, nullptr);
    EXPECT_EQ(windowCreation().interactiveElement, line);
    EXPECT_EQ(elementCount(), 1);
    // CancelElementCreation() left the pointer set above in place, so the test takes it out itself
    // before the fixture is torn down.
    windowCreation().interactiveElement = nullptr;
}

TEST_F(PropertyPanel, ZoomToolsReachTheViews)
{
    const double before = canvas->GetViewState().zoom;
    wxCommandEvent zoomIn(wxEVT_MENU, ID_TOOL_ZOOM_IN);
    // AddElement() is called directly with an event that carries the tool's id. Its result tells
    // whether the plug-in tools are to be unchecked: true for zooming in and for the selection,
    // false for the zoom area tool.
    EXPECT_TRUE(canvas->AddElement(zoomIn)); // the plug-in tools are unchecked
    EXPECT_GT(canvas->GetViewState().zoom, before);
    wxCommandEvent area(wxEVT_MENU, ID_TOOL_ZOOM_AREA);
    EXPECT_FALSE(canvas->AddElement(area));
    // Nothing selected: nothing to fit, the plug-in tools are unchecked.
    wxCommandEvent selection(wxEVT_MENU, ID_TOOL_ZOOM_SELECTION);
    EXPECT_TRUE(canvas->AddElement(selection));
}
