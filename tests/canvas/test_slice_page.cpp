// The slice group's page and the range dialog, in the main window: the page
// shows a selected slice group, each control writes only its own value,
// moving through the slices never slices again, a refused slicing leaves
// group and page as they were; the range dialog returns a confirmed range
// and nothing else; a plug-in element is placed into a range of slices from
// its tool; deleting one element of a placement deletes the placement; an
// edit of another element keeps the placements; a shown mesh can be sized
// in z.

#include "groupPageSupport.h"
#include "gtkNotebookSupport.h"
#include "wholeControls.h"

#include "app/EntityPanel.h"
#include "canvas/DlgRange.h"
#include "canvas/entitySliceGroupNotebookPage.h"
#include "model/entitySliceGroup.h"
#include "model/meshBuilders.h"
#include "model/penData.h"
#include "model/pluginServices.h"
#include "support/guiTestHost.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/testing.h>

#include <cmath>
#include <cstring>

namespace {

class SlicePage : public groupPageTest<sliceKind> {
protected:
    void command(wxWindow *control)
    {
        wxCommandEvent event(wxEVT_COMMAND_TEXT_ENTER, control->GetId());
        event.SetEventObject(control);
        page->OnCommand(event);
    }
    void click(wxCheckBox *box, bool checked)
    {
        box->SetValue(checked);
        command(box);
    }
    void radio(wxRadioButton *button)
    {
        button->SetValue(true);
        command(button);
    }
    void moveSlider(int position)
    {
        page->slider->SetValue(position);
        wxScrollEvent scroll(wxEVT_SCROLL_CHANGED, page->slider->GetId(), position);
        scroll.SetEventObject(page->slider);
        page->OnScroll(scroll);
    }
    void spinTo(wxSpinCtrl *spin, int value)
    {
        spin->SetValue(value);
        wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
        event.SetEventObject(spin);
        event.SetPosition(value);
        page->OnSpinCtrl(event);
    }
    // Puts a mark of the test on each layer and returns the marks: a layer
    // sliced again does not carry it, even at the address of the one it
    // replaced (which an allocator may hand out again), and serials do not
    // tell, since the layers carry their group's.
    std::vector<wxString> markLayers()
    {
        static int marked = 0;
        for (entityBase *child : group->children)
            child->name = wxString::Format("seen by the test %d", ++marked);
        return children();
    }
    std::vector<wxString> children() const
    {
        std::vector<wxString> names;
        for (const entityBase *child : group->children)
            names.push_back(child->name);
        return names;
    }
};

TEST_F(SlicePage, SliderRunsFromWhereSlicingStartsAndNeverReslices)
{
    const auto before = markLayers();
    spinTo(page->sliceSpin, 3);
    EXPECT_EQ(group->currentSlice, 3u);
    EXPECT_EQ(page->slider->GetValue(), 8) << "bottom up: layer 3 sits at position 8";
    moveSlider(8);
    EXPECT_EQ(group->currentSlice, 3u);
    moveSlider(1);
    EXPECT_EQ(group->currentSlice, 10u);
    EXPECT_EQ(page->sliceSpin->GetValue(), 10);
    // The page's own settings raised no guard that swallows the next user
    // change.
    spinTo(page->sliceSpin, 4);
    EXPECT_EQ(group->currentSlice, 4u);
    moveSlider(2);
    EXPECT_EQ(group->currentSlice, 9u);
    EXPECT_EQ(children(), before) << "moving through the slices never slices again";
    EXPECT_FALSE(group->layerAt(9)->flags & ENTITY_FLAG_NO_BOUNDS);
    EXPECT_TRUE(group->layerAt(4)->flags & ENTITY_FLAG_NO_BOUNDS);
}

TEST_F(SlicePage, DistanceReslicesAndDropsTheCopies)
{
    entityBase *copy = new entityPrimary(testProject(), group);
    copy->name = "copy";
    copy->sliceCopyId = 1;
    group->insertIntoSlice(2, copy, false);
    typeAndLeave(page->distance, "0.5");
    EXPECT_EQ(group->params.sliceDistance, 500);
    EXPECT_EQ(group->layers().size(), 20u);
    EXPECT_EQ(group->children.size(), 20u) << "the copy went with the old layers";
    EXPECT_EQ(page->slider->GetMax(), 20);
    EXPECT_EQ(testProject()->sliceDefaults->sliceDistance, 500) << "new groups start with it";
}

TEST_F(SlicePage, RefusedOffsetLeavesGroupAndPageAsTheyWere)
{
    const auto before = markLayers();
    wxTEST_DIALOG(typeAndLeave(page->offset, "150"), wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_EQ(group->params.sliceOffset, 0u);
    EXPECT_DOUBLE_EQ(shownNumber(page->offset), 0.0);
    EXPECT_EQ(children(), before);
    EXPECT_EQ(testProject()->sliceDefaults->sliceOffset, savedDefaults.sliceOffset);
    typeAndLeave(page->offset, "2");
    EXPECT_EQ(group->params.sliceOffset, 2000u);
    EXPECT_EQ(group->layers().size(), 8u);
}

// What the distance field showed while the refusal was on the screen.
double distanceAtBox = -1;
entitySliceGroupNotebookPage *boxPage = nullptr;
void noteDistanceAtBox()
{
    distanceAtBox = boxPage ? shownNumber(boxPage->distance) : -1;
}

TEST_F(SlicePage, TooManyLayersAreRefusedInWordsBeforeAnythingChanges)
{
    // 0 typed as the distance is corrected to 0.001 mm: over a million
    // layers of a mesh 1001 mm tall.
    entitySliceGroup *tall = addMeshGroup(boxMesh(0, 0, 0, 20, 10, 1001), false);
    select(tall);
    page = dynamic_cast<page_type *>(tall->page);
    ASSERT_NE(page, nullptr);
    const std::vector<entityBase *> before(tall->children.begin(), tall->children.end());
    ASSERT_EQ(tall->layers().size(), 1001u);
    const sliceParams paramsBefore = tall->params;
    messageRecord refusal;
    boxPage = page;
    wxTEST_DIALOG(typeAndLeave(page->distance, "0"), recordedMessageBox(wxID_OK, &refusal, noteDistanceAtBox));
    boxPage = nullptr;
    EXPECT_EQ(refusal.shown, 1);
    EXPECT_EQ(refusal.message,
              wxString::Format("Slicing the mesh every 0.001 mm would make 1001000 layers, but at most "
                               "%u are possible. Choose a larger slice distance.",
                               SLICE_MAX_LAYERS));
    EXPECT_DOUBLE_EQ(distanceAtBox, 0.001) << "the corrected value shows before anything is worked out";
    EXPECT_EQ(std::vector<entityBase *>(tall->children.begin(), tall->children.end()), before);
    EXPECT_EQ(std::memcmp(&tall->params, &paramsBefore, sizeof paramsBefore), 0);
    EXPECT_DOUBLE_EQ(shownNumber(page->distance), 1.0) << "the page shows the group's own distance again";
    EXPECT_EQ(testProject()->sliceDefaults->sliceDistance, savedDefaults.sliceDistance);
    // A distance within the limit slices again.
    typeAndLeave(page->distance, "2");
    EXPECT_EQ(tall->layers().size(), 501u);
}

TEST_F(SlicePage, WithoutThe3DFeaturesAnotherChangeKeepsTheModeAndTheLayers)
{
    testProject()->cardConfig.deviceKind = DEVICE_KIND_SCANNER_CARD;
    testProject()->cardConfig.dimensions = 2;
    // Layers made in the real 3D mode (a group stored so).
    group->params.sliceFlags |= SLICE_REAL_3D;
    group->recalculate(true);
    select(group);
    EXPECT_TRUE(page->flat->GetValue());
    EXPECT_FALSE(page->real3D->IsEnabled());
    const auto before = markLayers();
    spinTo(page->sliceSpin, 5);
    click(page->showAll, true);
    EXPECT_TRUE(group->params.sliceFlags & SLICE_REAL_3D) << "a greyed-out control is never read";
    EXPECT_EQ(children(), before);
    // Choosing the flat mode on purpose does change it.
    radio(page->flat);
    EXPECT_FALSE(group->params.sliceFlags & SLICE_REAL_3D);
    EXPECT_NE(children(), before);
    testProject()->cardConfig.deviceKind = DEVICE_KIND_NONE;
}

TEST_F(SlicePage, ShowAllAndPenRowsEnableTheirControls)
{
    click(page->showAll, true);
    EXPECT_FALSE(page->slider->IsEnabled());
    EXPECT_FALSE(page->sliceSpin->IsEnabled());
    EXPECT_TRUE(page->reduceSpin->IsEnabled());
    spinTo(page->reduceSpin, 3);
    EXPECT_EQ(group->params.reduceInterval, 3u);
    EXPECT_FALSE(group->layerAt(3)->flags & ENTITY_FLAG_NO_BOUNDS);
    EXPECT_TRUE(group->layerAt(4)->flags & ENTITY_FLAG_NO_BOUNDS);

    ASSERT_GE(testProject()->pens.size(), 2u);
    group->params.firstContourPen = 1;
    click(page->rowChecks[0], true);
    EXPECT_TRUE(page->contourPens[0]->IsEnabled());
    EXPECT_EQ(page->contourPens[0]->GetSelection(), 1);
    EXPECT_EQ(group->layerAt(1)->pen, testProject()->pens[1]);
    click(page->rowChecks[0], false);
    EXPECT_FALSE(page->contourPens[0]->IsEnabled());
    EXPECT_FALSE(page->hatchPens[0]->IsEnabled());
    EXPECT_EQ(group->layerAt(1)->pen, testProject()->pens[0]);
}

TEST_F(SlicePage, GroupWithoutMeshGreysOutTheSlicing)
{
    entitySliceGroup *layersOnly = addMeshGroup({}, false);
    auto *layer = new entityPrimary(testProject(), layersOnly);
    layersOnly->addChild(layer, nullptr, true, false);
    layersOnly->recalculate(false);
    select(layersOnly);
    EXPECT_EQ(page->entity, layersOnly);
    EXPECT_FALSE(page->distance->IsEnabled());
    EXPECT_FALSE(page->offset->IsEnabled());
    EXPECT_FALSE(page->fromTop->IsEnabled());
    EXPECT_FALSE(page->showMesh->IsEnabled());
    EXPECT_TRUE(page->showAll->IsEnabled());
    EXPECT_TRUE(page->contourPens[1]->IsEnabled());
}

TEST_F(SlicePage, ShowMeshSelectsTheGroupAlone)
{
    addLine("other", 0, 0, 5, 5);
    click(page->showMesh, true);
    EXPECT_TRUE(group->params.displayFlags & DISPLAY_SHOW_MESH);
    EXPECT_FALSE(group->flags & ENTITY_FLAG_NO_BOUNDS);
    ASSERT_EQ(windowSelection().getChildCount(), 1);
    EXPECT_EQ(windowSelection().getChild(true), group);
}

TEST_F(SlicePage, AShownMeshCanBeSizedInZWithoutThe3DFeatures)
{
    testProject()->cardConfig.deviceKind = DEVICE_KIND_SCANNER_CARD;
    testProject()->cardConfig.dimensions = 2;
    select(group);
    const propertyPanel &panel = canvas->Panel();
    EXPECT_FALSE(panel.scaleFields[2]->IsEnabled());
    EXPECT_FALSE(panel.sizeFields[2]->IsEnabled());
    click(page->showMesh, true);
    ASSERT_EQ(windowSelection().getChild(true), group);
    EXPECT_TRUE(panel.scaleFields[2]->IsEnabled());
    EXPECT_TRUE(panel.sizeFields[2]->IsEnabled());
    EXPECT_TRUE(panel.scaleFields[0]->IsEnabled());
    // A group has no geometry of its own to mirror or centre.
    EXPECT_FALSE(panel.mirrorButtons[2]->IsEnabled());
    EXPECT_FALSE(panel.centerButtons[2]->IsEnabled());
    click(page->showMesh, false);
    EXPECT_FALSE(panel.scaleFields[2]->IsEnabled());
    EXPECT_FALSE(panel.sizeFields[2]->IsEnabled());
    testProject()->cardConfig.deviceKind = DEVICE_KIND_NONE;
}

// ---- range dialog ----

TEST_F(SlicePage, RangeDialogReturnsOnlyAConfirmedRangeAsChosen)
{
    int start = 5, end = 99;
    {
        DlgRange dialog(testWindow(), "Add element to slices", &start, &end, 1, 12);
        EXPECT_EQ(dialog.startCtrl->GetValue(), 5);
        EXPECT_EQ(dialog.endCtrl->GetValue(), 12);
        EXPECT_NE(dialog.lastButtonId, wxID_OK) << "unconfirmed until a button closes it";
        // The frame of the canvas's edit dialogs: the fields on a panel whose
        // grid keeps 4 pixels between them, the buttons below.
        auto *grid = dynamic_cast<wxGridBagSizer *>(dialog.startCtrl->GetParent()->GetSizer());
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetVGap(), 4);
        EXPECT_EQ(grid->GetHGap(), 4);
        EXPECT_EQ(grid->GetItemPosition(dialog.endCtrl), wxGBPosition(1, 2));
        dialog.startCtrl->SetValue(7);
        dialog.endCtrl->SetValue(3);
        auto *ok = dynamic_cast<wxButton *>(dialog.FindWindow(wxID_OK));
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->IsEnabled()) << "a start after the end is a choice too";
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        dialog.OnButton(press);
        EXPECT_EQ(dialog.lastButtonId, wxID_OK);
        EXPECT_EQ(start, 7);
        EXPECT_EQ(end, 3);
    }
    {
        DlgRange dialog(testWindow(), "Add element to slices", &start, &end, 1, 12);
        dialog.startCtrl->SetValue(2);
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        dialog.OnButton(cancel);
        EXPECT_EQ(dialog.lastButtonId, wxID_CANCEL);
        EXPECT_EQ(start, 7);
        EXPECT_EQ(end, 3);
    }
}

// The range dialog as the slice group asks for it, shown for real at the
// size it opens with; what it cuts off or hides is collected.
class shownRange : public wxExpectModalBase<DlgRange> {
public:
    shownRange(std::vector<std::string> *notWhole, wxSize *size) : notWhole(notWhole), size(size) {}

protected:
    int OnInvoked(DlgRange *dialog) const override
    {
        showAndPlace(dialog);
        *size = dialog->GetSize();
        *notWhole = controlsNotWhole(dialog);
        dialog->Hide();
        return wxID_CANCEL;
    }

private:
    std::vector<std::string> *notWhole;
    wxSize *size;
};

TEST_F(SlicePage, RangeDialogShowsItsControlsWholeInEnglishAndGerman)
{
    inEnglishAndGerman([&](bool german) {
        int start = 3, end = 9;
        std::vector<std::string> notWhole;
        wxSize size;
        wxTEST_DIALOG(EXPECT_FALSE(askSliceRange(host().translate("Add element to slices"), &start, &end, 1, 12)),
                      shownRange(&notWhole, &size));
        EXPECT_GE(size.x, 400);
        for (const std::string &line : notWhole)
            ADD_FAILURE() << line;
        EXPECT_EQ(start, 3);
        EXPECT_EQ(end, 9);
    });
}

// ---- placing plug-in elements ----

class pickRange : public wxExpectModalBase<DlgRange> {
public:
    pickRange(int s, int e) : first(s), last(e) {}

protected:
    int OnInvoked(DlgRange *dialog) const override
    {
        dialog->startCtrl->SetValue(first);
        dialog->endCtrl->SetValue(last);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog->OnButton(ok);
        return wxID_OK;
    }

private:
    int first, last;
};

TEST_F(SlicePage, AToolWithoutGeometryPlacesItsElementIntoARangeOfSlices)
{
    vadoExternalIOLib *motion = need(primaryPluginLibs, "libaxisdrive.so");
    ASSERT_NE(motion, nullptr);
    select(group);
    const int rootBefore = testProject()->rootGroup->getChildCount();
    wxTEST_DIALOG(clickTool(motion, true), wxExpectModal<wxMessageDialog>(wxID_YES), pickRange(3, 5));
    EXPECT_EQ(testProject()->rootGroup->getChildCount(), rootBefore) << "nothing at the end of the project";
    std::vector<entityBase *> placed;
    for (entityBase *child : group->children)
        if (child->plugin)
            placed.push_back(child);
    ASSERT_EQ(placed.size(), 3u);
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i]->sequenceNumber, i + 3);
        EXPECT_EQ(placed[i]->sliceCopyId, placed[0]->sliceCopyId);
        EXPECT_EQ(placed[i]->name, placed[0]->name);
        // Right after its layer.
        auto at = std::find(group->children.begin(), group->children.end(), placed[i]);
        ASSERT_NE(at, group->children.begin());
        EXPECT_EQ(*std::prev(at), group->layerAt(static_cast<uint32_t>(i + 3)));
    }
    EXPECT_NE(placed[0]->sliceCopyId, 0);

    // A range the wrong way round places nothing, neither in the slices
    // nor at the end of the project.
    const size_t childrenBefore = group->children.size();
    wxTEST_DIALOG(clickTool(motion, true), wxExpectModal<wxMessageDialog>(wxID_YES), pickRange(5, 3));
    EXPECT_EQ(group->children.size(), childrenBefore);
    EXPECT_EQ(testProject()->rootGroup->getChildCount(), rootBefore);

    // Answering No puts the element at the end of the project instead.
    select(group->layerAt(2));
    wxTEST_DIALOG(clickTool(motion, true), wxExpectModal<wxMessageDialog>(wxID_NO));
    EXPECT_EQ(testProject()->rootGroup->getChildCount(), rootBefore + 1);
}

TEST_F(SlicePage, HatchOnALayerGoesIntoTheChosenSlices)
{
    vadoExternalIOLib *hatch = need(additionalPluginLibs, "libhatch.so");
    ASSERT_NE(hatch, nullptr);
    select(group->layerAt(4));
    wxTEST_DIALOG(clickTool(hatch, false), pickRange(4, 6));
    uint8_t id = 0;
    for (uint32_t slice = 4; slice <= 6; ++slice) {
        auto *layer = static_cast<entityPrimary *>(group->layerAt(slice));
        ASSERT_NE(layer->attachments, nullptr) << slice;
        ASSERT_EQ(layer->attachments->children.size(), 1u) << slice;
        entityBase *copy = layer->attachments->children.front();
        if (!id)
            id = copy->sliceCopyId;
        EXPECT_EQ(copy->sliceCopyId, id);
        EXPECT_EQ(copy->parent, layer);
    }
    EXPECT_NE(id, 0);
    EXPECT_EQ(group->copiesWithId(id).size(), 3u);

    // The hatch page came through the range and progress dialogs: it shows
    // for a placed copy with every control usable, and a changed spacing
    // reaches every copy of the placement.
    entityBase *copy = static_cast<entityPrimary *>(group->layerAt(5))->attachments->children.front();
    select(copy);
    ASSERT_NE(copy->page, nullptr);
    EXPECT_EQ(parameterNotebook()->GetPage(0), copy->page);
    EXPECT_TRUE(notebookShowsPage(parameterNotebook(), copy->page));
    EXPECT_TRUE(controlsAnswer(copy->page));
    auto *spacing = dynamic_cast<wxSpinCtrlDouble *>(wxWindow::FindWindowByName("spacing", copy->page));
    ASSERT_NE(spacing, nullptr);
    const auto saved = [](entityBase *element) {
        uint32_t length = 0;
        const auto *data = static_cast<const uint8_t *>(plugins().getSaveData(element, &length));
        return data ? std::vector<uint8_t>(data, data + length) : std::vector<uint8_t>();
    };
    const std::vector<uint8_t> before = saved(group->copiesWithId(id).front());
    spacing->SetValue(spacing->GetValue() + 0.5);
    wxSpinDoubleEvent changed(wxEVT_SPINCTRLDOUBLE, spacing->GetId(), spacing->GetValue());
    changed.SetEventObject(spacing);
    spacing->GetEventHandler()->ProcessEvent(changed);
    for (entityBase *placed : group->copiesWithId(id))
        EXPECT_NE(saved(placed), before) << placed->sequenceNumber;

    // A range the wrong way round: no slice takes the new hatch, which
    // stays in the group as an ordinary child.
    select(group->layerAt(6));
    wxTEST_DIALOG(clickTool(hatch, false), pickRange(6, 4));
    entityBase *last = group->children.back();
    EXPECT_EQ(last->type, static_cast<uint32_t>(ENTITY_TYPE_ADDITIONAL));
    EXPECT_EQ(last->sliceCopyId, 0);
    EXPECT_EQ(static_cast<entityPrimary *>(group->layerAt(6))->attachments->children.size(), 1u);
}

} // namespace

namespace {

TEST_F(SlicePage, DeletingOneCopyDeletesItsWholePlacement)
{
    vadoExternalIOLib *hatch = need(additionalPluginLibs, "libhatch.so");
    ASSERT_NE(hatch, nullptr);
    select(group->layerAt(4));
    wxTEST_DIALOG(clickTool(hatch, false), pickRange(4, 6));
    select(group->layerAt(2));
    wxTEST_DIALOG(clickTool(hatch, false), pickRange(2, 3));
    auto attachedTo = [this](uint32_t slice) -> std::vector<entityBase *> {
        auto *layer = static_cast<entityPrimary *>(group->layerAt(slice));
        if (!layer->attachments)
            return {};
        return {layer->attachments->children.begin(), layer->attachments->children.end()};
    };
    ASSERT_EQ(attachedTo(5).size(), 1u);
    entityBase *middle = attachedTo(5).front();
    const uint8_t id = middle->sliceCopyId;
    const uint8_t other = attachedTo(2).at(0)->sliceCopyId;
    ASSERT_NE(id, other);

    // The hatch of slice 5 with the canvas's Delete command.
    select(middle);
    windowTestHost().popupAnswer = [](wxWindow *, wxMenu &) { return static_cast<int>(CANVAS_CMD_DELETE_ELEMENTS); };
    canvas->ShowContextMenu(false);
    windowTestHost().popupAnswer = nullptr;

    EXPECT_TRUE(group->copiesWithId(id).empty()) << "the copies on slices 4 and 6 went with it";
    for (uint32_t slice : {4u, 5u, 6u})
        EXPECT_TRUE(attachedTo(slice).empty()) << slice;
    EXPECT_EQ(group->copiesWithId(other).size(), 2u) << "another placement stays";
    EXPECT_EQ(group->layers().size(), 10u);
    EXPECT_EQ(windowSelection().getChildCount(), 0);
    // Their tree items are gone with them: the layer items hold none.
    for (uint32_t slice : {4u, 5u, 6u})
        EXPECT_FALSE(windowTree()->ItemHasChildren(group->layerAt(slice)->treeItem)) << slice;
}

// Every edit in the window rebuilds the project's active groups: an edit of
// another element leaves the slice group's layers and the copies placed
// into them as they are; a changed slice distance slices it again.
TEST_F(SlicePage, AnEditOfAnotherElementKeepsTheCopiesPlacedIntoTheSlices)
{
    vadoExternalIOLib *hatch = need(additionalPluginLibs, "libhatch.so");
    ASSERT_NE(hatch, nullptr);
    entityPrimary *other = line("other", 0, 0, 10, 0);
    select(group->layerAt(4));
    wxTEST_DIALOG(clickTool(hatch, false), pickRange(4, 6));
    auto *layer5 = static_cast<entityPrimary *>(group->layerAt(5));
    ASSERT_TRUE(layer5->attachments && !layer5->attachments->children.empty());
    const uint8_t id = layer5->attachments->children.front()->sliceCopyId;
    ASSERT_NE(id, 0);
    ASSERT_EQ(group->copiesWithId(id).size(), 3u);
    const auto before = markLayers();

    select(other);
    const propertyPanel &panel = canvas->Panel();
    auto typeInPanel = [this](wxTextCtrl *field, const wxString &text) {
        field->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
        canvas->OnPanelCommand(enter);
    };
    typeInPanel(panel.nameText, "renamed");
    EXPECT_EQ(other->name, "renamed");
    typeInPanel(panel.topLeftFields[0], "25");
    EXPECT_NEAR(other->topLeft.x, 25.0, 1e-6);
    EXPECT_EQ(children(), before) << "the layers stay";
    EXPECT_EQ(group->copiesWithId(id).size(), 3u) << "and the copies placed into them";

    select(group);
    typeAndLeave(page->distance, "0.5");
    EXPECT_EQ(group->layers().size(), 20u);
    EXPECT_TRUE(group->copiesWithId(id).empty()) << "a new slicing drops the copies";
}

// Every control of the page that edits the group marks the project
// changed; moving through the layers (slider, slice spin box) edits
// nothing that is stored and leaves the project saved.
TEST_F(SlicePage, EveryEditMarksTheProjectChanged)
{
    wxString name;
    while (testProject()->pens.size() < 2)
        ASSERT_TRUE(addPen(name, testProject()));
    using P = entitySliceGroupNotebookPage *;
    auto showAll = [](groupPageTest<sliceKind> &t) { t.group->params.displayFlags |= DISPLAY_SHOW_ALL; };
    auto oneLayer = [](groupPageTest<sliceKind> &t) { t.group->params.displayFlags &= ~uint32_t(DISPLAY_SHOW_ALL); };
    std::vector<editRow> rows = {
        {"Slice Distance", nullptr, [](P p) { return p->distance; }},
        {"Slice Offset", nullptr, [](P p) { return p->offset; }},
        {"Slice Direction", nullptr,
         [](P p) { return static_cast<wxWindow *>(p->fromTop->GetValue() ? p->fromBottom : p->fromTop); }},
        {"the row First", nullptr, [](P p) { return p->rowChecks[entitySliceGroupNotebookPage::PEN_ROW_FIRST]; }},
        {"the row 2.", nullptr, [](P p) { return p->rowChecks[2]; }},
        {"the row Last", nullptr, [](P p) { return p->rowChecks[entitySliceGroupNotebookPage::PEN_ROW_LAST]; }},
        {"the contour pen of 1.", nullptr, [](P p) { return p->contourPens[1]; }},
        {"the hatch pen of 1.", nullptr, [](P p) { return p->hatchPens[1]; }},
        {"Show All Slices", nullptr, [](P p) { return p->showAll; }},
        {"Show 3D Mesh", oneLayer, [](P p) { return p->showMesh; }},
        {"Display reduced", showAll, [](P p) { return p->reduceSpin; }},
    };
    if (page->real3D->IsEnabled())
        rows.push_back({"Slice Mode", nullptr,
                        [](P p) { return static_cast<wxWindow *>(p->real3D->GetValue() ? p->flat : p->real3D); }});
    expectEditsMarkTheProject(rows);

    group->params.displayFlags &= ~uint32_t(DISPLAY_SHOW_ALL);
    page->SetEntity(group);
    ASSERT_GT(group->params.layerCount, 2u);
    testProject()->projectSaved = true;
    const uint32_t shownBefore = group->currentSlice;
    changeAsUser(page->sliceSpin);
    changeAsUser(page->slider);
    EXPECT_NE(group->currentSlice, shownBefore) << "the page moved through the layers";
    EXPECT_TRUE(testProject()->projectSaved) << "the layer shown is not stored";

    // Slice Distance 1 -> 2 as the report has it, and a value stored
    // rounded is shown as stored.
    typeAndLeave(page->distance, "2");
    EXPECT_EQ(group->params.sliceDistance, 2000);
    EXPECT_FALSE(testProject()->projectSaved);
    typeAndLeave(page->distance, "1.23456");
    EXPECT_EQ(group->params.sliceDistance, 1235);
    EXPECT_EQ(page->distance->wxTextCtrl::GetValue(), "1.235");
}

} // namespace
