/*
 * Builds and runs the parameter page of a slice group. SetEntity fills the controls from the shown
 * group's parameters, and UpdateControls then decides which of them are usable. User events arrive
 * through OnCommand, OnKillFocus, OnSpinCtrl or OnScroll, and all lead to ApplyChange with the id
 * of one control. ApplyChange writes that value into the group, then slices it again, only
 * reapplies the settings, or puts the old state back after a refusal. Lengths are shown in
 * millimetres but stored as whole micrometres. Two guard flags keep the page's own moves of the
 * slider and spin controls from coming back as user changes.
 */
#include "canvas/entitySliceGroupNotebookPage.h"

#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "model/entitySliceGroup.h"
#include "model/hostCapabilities.h"
#include "model/hostServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Raised for as long as the page sets a control itself.
struct guardScope {
    // Held by reference, so the flag must outlive the scope. The destructor sets it to 0 rather
    // than to its earlier value, so two scopes on the same flag must not be nested: the inner one
    // would lower it too early.
    uint8_t &flag;
    explicit guardScope(uint8_t &f) : flag(f) { flag = 1; }
    ~guardScope() { flag = 0; }
};

// Millimetres to whole micrometres, halves away from zero.
uint32_t micrometres(double mm)
{
    // Adding a half before the floor rounds to the nearest step: 0.1234 mm becomes 123.4, then
    // 123.9, and is stored as 123. The result is unsigned, so callers must pass a value that is
    // not negative.
    return static_cast<uint32_t>(std::floor(mm * 1000.0 + 0.5));
}

} // namespace

// Only creates and lays out the controls; the ranges and values set here are provisional until
// SetEntity shows a group.
entitySliceGroupNotebookPage::entitySliceGroupNotebookPage(wxWindow *notebook, DrawCanvasSwitcher *canvases)
    : elementNotebookPage(notebook), sliderGuard(0), spinGuard(0), views(canvases)
{
    auto label = [this](wxWindow *parent, const wxString &text) { return new wxStaticText(parent, wxID_ANY, text); };
    auto *grid = new wxGridBagSizer(2, 2);
    // The range 0 to 1000 is a placeholder; showSlicePosition replaces it with 1 to the layer
    // count.
    slider = new wxSlider(this, wxID_ANY, 0, 0, 1000, wxDefaultPosition, wxSize(-1, 100), wxSL_VERTICAL);
    // Beside the fields and choices above the pen table: spanning the whole
    // page it would be taller than the room the notebook gives the page, so
    // that no scrolling ever shows all of it.
    grid->Add(slider, wxGBPosition(0, 0), wxGBSpan(6, 1), wxEXPAND);
    bindScrollEdit(slider, &entitySliceGroupNotebookPage::OnScroll);

    // Three decimals of a millimetre match the stored whole micrometres. Both Enter and leaving
    // the field commit, so a typed value is not lost when the user simply clicks elsewhere.
    auto number = [this]() {
        auto *field = new tovaFloatCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER, 0.1);
        field->SetDigits(3);
        field->SetValue(0.1);
        bindEdit(field, wxEVT_TEXT_ENTER, &entitySliceGroupNotebookPage::OnCommand);
        bindEdit(field, wxEVT_KILL_FOCUS, &entitySliceGroupNotebookPage::OnKillFocus);
        return field;
    };
    distanceLabel = label(this, host().translate("Slice Distance"));
    distance = number();
    distanceUnit = label(this, host().translate("mm"));
    grid->Add(distanceLabel, wxGBPosition(0, 1), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    grid->Add(distance, wxGBPosition(0, 2), wxDefaultSpan, wxEXPAND);
    grid->Add(distanceUnit, wxGBPosition(0, 3), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    offsetLabel = label(this, host().translate("Slice Offset"));
    offset = number();
    offsetUnit = label(this, host().translate("mm"));
    grid->Add(offsetLabel, wxGBPosition(1, 1), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    grid->Add(offset, wxGBPosition(1, 2), wxDefaultSpan, wxEXPAND);
    grid->Add(offsetUnit, wxGBPosition(1, 3), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);

    // wxRB_GROUP on the first button starts a new exclusive set, and the buttons made after it
    // join that set. The creation order therefore matters: each pair must be made together, first
    // button first, or direction and mode would clear each other.
    auto radio = [this](const wxString &text, bool first) {
        auto *button =
            new wxRadioButton(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
        bindEdit(button, wxEVT_RADIOBUTTON, &entitySliceGroupNotebookPage::OnCommand);
        return button;
    };
    grid->Add(label(this, host().translate("Slice Direction")), wxGBPosition(2, 1), wxDefaultSpan,
              wxALIGN_CENTER_VERTICAL);
    fromTop = radio(host().translate("Top To Bottom"), true);
    fromBottom = radio(host().translate("Bottom To Top"), false);
    grid->Add(fromTop, wxGBPosition(2, 2), wxGBSpan(1, 2), wxEXPAND);
    grid->Add(fromBottom, wxGBPosition(3, 2), wxGBSpan(1, 2), wxEXPAND);
    grid->Add(label(this, host().translate("Slice Mode")), wxGBPosition(4, 1), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    real3D = radio(host().translate("Real 3D"), true);
    flat = radio(host().translate("Flat (custom Z)"), false);
    grid->Add(real3D, wxGBPosition(4, 2), wxGBSpan(1, 2), wxEXPAND);
    grid->Add(flat, wxGBPosition(5, 2), wxGBSpan(1, 2), wxEXPAND);

    // The pen table on a panel of its own.
    auto *panel = new wxPanel(this);
    auto *pens = new wxGridBagSizer(2, 2);
    const wxString heads[3] = {host().translate("Slice"), host().translate("Contour"), host().translate("Hatch")};
    for (int c = 0; c < 3; ++c)
        pens->Add(label(panel, heads[c]), wxGBPosition(0, c), wxDefaultSpan, wxALIGN_CENTER);
    // The boxes list the pens of the project of the group shown (SetEntity).
    projectData *project = nullptr;
    // ...and belong to the window's pen boxes.
    const std::shared_ptr<penBoxGroup> penBoxes = views ? views->PanelParts().penBoxes : nullptr;
    // Row 0 is "First", rows 1 to 5 are numbered and row 6 is "Last". Each goes one grid row lower
    // than its index, because the headings take grid row 0.
    for (int row = 0; row < PEN_ROWS; ++row) {
        wxString text = row == PEN_ROW_FIRST  ? host().translate("First")
                        : row == PEN_ROW_LAST ? host().translate("Last")
                                              : wxString::Format("%d.", row);
        rowChecks[row] = new wxCheckBox(panel, wxID_ANY, text);
        bindEdit(rowChecks[row], wxEVT_CHECKBOX, &entitySliceGroupNotebookPage::OnCommand);
        contourPens[row] = new vadoPenComboBox(panel, wxID_ANY, wxCB_READONLY, project, penBoxes);
        hatchPens[row] = new vadoPenComboBox(panel, wxID_ANY, wxCB_READONLY, project, penBoxes);
        // Boxes start disabled because they have no project yet; UpdateControls enables those of
        // the checked rows once SetEntity has supplied it.
        for (vadoPenComboBox *box : {contourPens[row], hatchPens[row]}) {
            box->Enable(false);
            bindEdit(box, wxEVT_COMBOBOX, &entitySliceGroupNotebookPage::OnCommand);
        }
        pens->Add(rowChecks[row], wxGBPosition(row + 1, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
        pens->Add(contourPens[row], wxGBPosition(row + 1, 1), wxDefaultSpan, wxEXPAND);
        pens->Add(hatchPens[row], wxGBPosition(row + 1, 2), wxDefaultSpan, wxEXPAND);
    }
    // Row 1 is always in use.
    rowChecks[1]->Enable(false);
    pens->AddGrowableCol(1);
    pens->AddGrowableCol(2);
    panel->SetSizer(pens);
    // Below the slider, the table takes the page's whole width: its boxes
    // need it to show a pen's swatch and name whole.
    grid->Add(panel, wxGBPosition(6, 0), wxGBSpan(1, 4), wxEXPAND);
    grid->Add(new wxStaticLine(this), wxGBPosition(7, 1), wxGBSpan(1, 4), wxEXPAND);

    auto check = [this](const wxString &text) {
        auto *box = new wxCheckBox(this, wxID_ANY, text);
        bindEdit(box, wxEVT_CHECKBOX, &entitySliceGroupNotebookPage::OnCommand);
        return box;
    };
    showAll = check(host().translate("Show All Slices"));
    showMesh = check(host().translate("Show 3D Mesh"));
    grid->Add(showAll, wxGBPosition(8, 1), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL);
    grid->Add(showMesh, wxGBPosition(9, 1), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL);

    auto spin = [this](int minimum, int maximum, int value) {
        auto *control = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(50, -1),
                                       wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, minimum, maximum, value);
        // 50 pixels, or what the toolkit's spin control needs for its
        // buttons: narrower, GTK lays it out with negative sizes.
        control->SetInitialSize(wxSize(std::max(50, control->GetBestSize().GetWidth()), -1));
        // Typing with Enter, the arrows and loss of focus each raise a different event, so all
        // three are bound; OnSpinCtrl turns the arrow event into the same command as Enter.
        bindEdit(control, wxEVT_TEXT_ENTER, &entitySliceGroupNotebookPage::OnCommand);
        bindEdit(control, wxEVT_SPINCTRL, &entitySliceGroupNotebookPage::OnSpinCtrl);
        bindEdit(control, wxEVT_KILL_FOCUS, &entitySliceGroupNotebookPage::OnKillFocus);
        return control;
    };
    sliceSpin = spin(0, 100, 0);
    // These limits match the 1 to 100 clamp used in SetEntity and ApplyChange.
    reduceSpin = spin(1, 100, 5);
    reduceLabel = label(this, host().translate("Display reduced:"));
    grid->Add(sliceSpin, wxGBPosition(10, 0), wxDefaultSpan, wxEXPAND);
    grid->Add(reduceLabel, wxGBPosition(10, 1), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    grid->Add(reduceSpin, wxGBPosition(10, 2), wxDefaultSpan, wxEXPAND);
    // The slider keeps its own width: what the page has to spare goes to the
    // fields and the pen table, whose pen names would be cut off otherwise.
    grid->AddGrowableCol(2);
    SetSizer(grid);
}

// Maps a table row to its bit in rowEnables. Numbered rows count from bit 0: row 1 gives 1, row 3
// gives 4 and row 5 gives 16, while the first and last rows have named bits.
uint32_t entitySliceGroupNotebookPage::rowBit(int row) const
{
    if (row == PEN_ROW_FIRST)
        return ROW_FIRST;
    if (row == PEN_ROW_LAST)
        return ROW_LAST;
    return 1u << (row - 1);
}

// Returns a pointer into the shown group's parameters, so the same lookup serves reading in
// UpdateControls and writing in ApplyChange. A group must be shown. Rows 1 to 5 use array entries
// 0 to 4.
uint16_t *entitySliceGroupNotebookPage::contourField(int row)
{
    sliceParams &p = entity->params;
    if (row == PEN_ROW_FIRST)
        return &p.firstContourPen;
    if (row == PEN_ROW_LAST)
        return &p.lastContourPen;
    return &p.rowContourPens[row - 1];
}

// The hatch counterpart of contourField, with the same row mapping and the same need for a shown
// group.
uint16_t *entitySliceGroupNotebookPage::hatchField(int row)
{
    sliceParams &p = entity->params;
    if (row == PEN_ROW_FIRST)
        return &p.firstHatchPen;
    if (row == PEN_ROW_LAST)
        return &p.lastHatchPen;
    return &p.rowHatchPens[row - 1];
}

// Sliced from the top, layer and position are equal; otherwise they mirror each other. With 10
// layers from the bottom, layer 3 is at position 10 + 1 - 3 = 8, and layer 1 at position 10.
int entitySliceGroupNotebookPage::positionOfLayer(uint32_t layer) const
{
    if (!entity)
        return 1;
    // A group without layers counts as having one, which keeps the clamp range valid and the
    // result at 1.
    const uint32_t n = std::max<uint32_t>(entity->params.layerCount, 1);
    layer = std::clamp<uint32_t>(layer, 1, n);
    return static_cast<int>((entity->params.sliceFlags & SLICE_FROM_TOP) ? layer : n + 1 - layer);
}

// The inverse of positionOfLayer: with 10 layers from the bottom, position 8 gives back layer 3.
// The two must change together, or the slider and the spin control would disagree about the layer.
uint32_t entitySliceGroupNotebookPage::layerOfPosition(int position) const
{
    if (!entity)
        return 1;
    const int n = static_cast<int>(std::max<uint32_t>(entity->params.layerCount, 1));
    position = std::clamp(position, 1, n);
    return static_cast<uint32_t>((entity->params.sliceFlags & SLICE_FROM_TOP) ? position : n + 1 - position);
}

// Slider and slice spin control show the current slice; the page's own
// setting raises no change.
void entitySliceGroupNotebookPage::showSlicePosition()
{
    // At least 1, so that both controls get a valid range even without layers. The caller must
    // have made sure that a group is shown.
    const int n = static_cast<int>(std::max<uint32_t>(entity->params.layerCount, 1));
    {
        guardScope guard(sliderGuard);
        // The range comes before the value, since a value outside the old range would be cut to
        // it. The slider takes a position, while the spin control below takes the layer number
        // itself.
        slider->SetRange(1, n);
        slider->SetValue(positionOfLayer(entity->currentSlice));
    }
    {
        guardScope guard(spinGuard);
        sliceSpin->SetRange(1, n);
        sliceSpin->SetValue(static_cast<int>(std::clamp<uint32_t>(entity->currentSlice, 1, n)));
    }
    // GTK widens a spin control for the digits of its range: the size it
    // was made with can be too narrow for many layers.
    sliceSpin->InvalidateBestSize();
    const int wanted = std::max(50, sliceSpin->GetBestSize().GetWidth());
    if (sliceSpin->GetMinSize().GetWidth() < wanted) {
        sliceSpin->SetInitialSize(wxSize(wanted, -1));
        Layout();
    }
}

void entitySliceGroupNotebookPage::SetEntity(entityBase *element)
{
    // Everything below reads entity, so it must not run unless the element was taken.
    if (!takeShown(element))
        return;
    const sliceParams &p = entity->params;
    showAll->SetValue(p.displayFlags & DISPLAY_SHOW_ALL);
    showMesh->SetValue(p.displayFlags & DISPLAY_SHOW_MESH);
    showSlicePosition();
    // Micrometres to millimetres: a stored 250 shows as 0.25.
    distance->SetValue(p.sliceDistance * 0.001);
    offset->SetValue(p.sliceOffset * 0.001);
    {
        guardScope guard(spinGuard);
        // A stored interval outside 1 to 100 is shown as the nearest limit; the group's own value
        // is not changed by showing it.
        reduceSpin->SetValue(static_cast<int>(std::clamp<uint32_t>(p.reduceInterval, 1, 100)));
    }
    // A radio button is chosen by setting it to true, which clears its partner; setting one to
    // false would not select the other.
    if (p.sliceFlags & SLICE_FROM_TOP)
        fromTop->SetValue(true);
    else
        fromBottom->SetValue(true);
    // If the group asks for real 3D but it is not available, the page shows flat and leaves the
    // stored flag as it is.
    const bool threeD = is3DAvailable(entity->project);
    if ((p.sliceFlags & SLICE_REAL_3D) && threeD)
        real3D->SetValue(true);
    else
        flat->SetValue(true);
    for (int row = 0; row < PEN_ROWS; ++row) {
        rowChecks[row]->SetValue(p.rowEnables & rowBit(row));
        // The project must be set before UpdateControls runs, because enabling a box refills it
        // from the pen list.
        contourPens[row]->project = entity->project;
        hatchPens[row]->project = entity->project;
    }
    // This settles the unavailable case: UpdateControls touches the button only when 3D is
    // available, so it stays disabled otherwise.
    real3D->Enable(threeD);
    UpdateControls();
    Layout();
}

void entitySliceGroupNotebookPage::UpdateControls()
{
    if (!entity)
        return;
    const sliceParams &p = entity->params;
    // Single layer and all layers exclude each other: showing all disables the slider and slice
    // number and enables the display reduction instead.
    const bool all = p.displayFlags & DISPLAY_SHOW_ALL;
    const bool layers = p.layerCount > 0;
    slider->Enable(!all && layers);
    sliceSpin->Enable(!all && layers);
    reduceLabel->Enable(all);
    reduceSpin->Enable(all);
    for (int row = 0; row < PEN_ROWS; ++row) {
        const bool on = p.rowEnables & rowBit(row);
        const uint16_t stored[2] = {*contourField(row), *hatchField(row)};
        vadoPenComboBox *boxes[2] = {contourPens[row], hatchPens[row]};
        for (int b = 0; b < 2; ++b) {
            // Enabling refills the box from the pen list; then the stored pen.
            boxes[b]->Enable(on);
            // A stored pen beyond the end of the list leaves the box without a selection.
            // ApplyChange skips such a box, so the stored number survives until the user picks a
            // pen.
            if (on)
                boxes[b]->SetSelection(stored[b] < boxes[b]->GetCount() ? stored[b] : wxNOT_FOUND);
        }
    }
    // Slicing needs the mesh, so without one the distance, offset, direction and mode are greyed
    // out; pens and the display of existing layers stay usable.
    const bool mesh = entity->hasMesh();
    for (wxWindow *w : std::initializer_list<wxWindow *>{distance, offset, distanceLabel, distanceUnit, offsetLabel,
                                                         offsetUnit, showMesh, fromTop, fromBottom, flat})
        w->Enable(mesh);
    if (is3DAvailable(entity->project))
        real3D->Enable(mesh);
}

// Works in three stages: take the one changed value, return if nothing differs, then reslice or
// reapply. The defaults for new groups are updated only when no refusal occurred.
void entitySliceGroupNotebookPage::ApplyChange(int id)
{
    if (!entity)
        return;
    sliceParams &p = entity->params;
    // Serves both to detect what changed and to restore the group after a refusal. The current
    // slice is kept separately because it is not part of the parameters.
    const sliceParams before = p;
    const uint32_t sliceBefore = entity->currentSlice;
    // Only the control that changed is read, and only while it is enabled:
    // a control greyed out (a mode the card cannot do, a field of a group
    // without mesh) never writes its shown value back.
    auto is = [id](wxWindow *w) { return w->GetId() == id && w->IsEnabled(); };
    bool counted = false;
    if (is(showAll)) {
        setBit(p.displayFlags, DISPLAY_SHOW_ALL, showAll->GetValue());
    } else if (is(showMesh)) {
        setBit(p.displayFlags, DISPLAY_SHOW_MESH, showMesh->GetValue());
    } else if (is(distance)) {
        // The limits are stored in micrometres and passed to the field in millimetres. A field
        // value of 0.25 is stored as 250.
        p.sliceDistance = static_cast<int32_t>(
            micrometres(distance->GetValue(SLICE_DISTANCE_MIN * 0.001, SLICE_DISTANCE_MAX * 0.001)));
    } else if (is(offset)) {
        p.sliceOffset = micrometres(offset->GetValue(0.0, SLICE_OFFSET_MAX * 0.001));
    } else if (is(fromTop) || is(fromBottom)) {
        // Either button of the pair may send the event, but reading "top" alone is enough: it is
        // false when "bottom" is chosen.
        setBit(p.sliceFlags, SLICE_FROM_TOP, fromTop->GetValue());
    } else if (is(real3D) || is(flat)) {
        setBit(p.sliceFlags, SLICE_REAL_3D, real3D->GetValue() && real3D->IsEnabled());
    } else if (is(slider)) {
        entity->currentSlice = layerOfPosition(slider->GetValue());
        // Without the guard, setting the partner control could raise its event and enter
        // ApplyChange again. The guard lasts to the end of this branch.
        guardScope guard(spinGuard);
        sliceSpin->SetValue(static_cast<int>(entity->currentSlice));
        // The comparison further down does not look at the current slice, so this marks the change
        // as one to apply; the pen and reduction branches do the same.
        counted = true;
    } else if (is(sliceSpin)) {
        const uint32_t n = std::max<uint32_t>(p.layerCount, 1);
        // Raised to 1 while still signed: a negative number cast to unsigned would become huge and
        // end up at the last layer.
        entity->currentSlice = std::clamp<uint32_t>(static_cast<uint32_t>(std::max(sliceSpin->GetValue(), 1)), 1, n);
        guardScope guard(sliderGuard);
        slider->SetValue(positionOfLayer(entity->currentSlice));
        counted = true;
    } else if (is(reduceSpin)) {
        p.reduceInterval = static_cast<uint32_t>(std::clamp(reduceSpin->GetValue(), 1, 100));
        counted = true;
    } else {
        for (int row = 0; row < PEN_ROWS; ++row) {
            if (is(rowChecks[row]))
                setBit(p.rowEnables, rowBit(row), rowChecks[row]->GetValue());
            for (int b = 0; b < 2; ++b) {
                vadoPenComboBox *box = b ? hatchPens[row] : contourPens[row];
                // A negative selection means no pen is chosen; writing it would store a
                // meaningless pen number.
                if (!is(box) || box->GetSelection() < 0)
                    continue;
                *(b ? hatchField(row) : contourField(row)) = static_cast<uint16_t>(box->GetSelection());
                counted = true;
            }
        }
    }

    // Only these three change the geometry of the layers; everything else can be applied to the
    // layers already there.
    const bool reslice = p.sliceDistance != before.sliceDistance || p.sliceOffset != before.sliceOffset ||
                         p.sliceFlags != before.sliceFlags;
    // Enter or a loss of focus often arrives with the value unchanged; returning here avoids
    // slicing again for nothing.
    if (!reslice && !counted && p.rowEnables == before.rowEnables && p.displayFlags == before.displayFlags)
        return;
    if (reslice) {
        // The field shows what it was corrected to before any work starts.
        Update();
        const wxString refusal = entity->slicingRefusal(p);
        if (!refusal.empty()) {
            // Refused before anything changes: the group keeps its layers,
            // its copies and its settings, and the page shows them again.
            host().showWarning(refusal);
            p = before;
            entity->currentSlice = sliceBefore;
            SetEntity(entity);
            return;
        }
        // The result is known only after slicing, so this second check follows the earlier one,
        // which could refuse before any work.
        entity->recalculate(true);
        if (entity->lastSliceResult != RESULT_OK) {
            // Refused: the group keeps its layers, its copies and the
            // settings they were made with.
            p = before;
            // The old settings must be back before the unforced recalculation, which applies them,
            // and before SetEntity, which shows them.
            entity->currentSlice = sliceBefore;
            entity->recalculate(false);
            SetEntity(entity);
            host().refreshCanvas();
            return;
        }
        // Slicing may have changed the number of layers, so the whole page is shown again,
        // including the ranges of the slider and spin control.
        SetEntity(entity);
    } else {
        entity->recalculate(false);
    }
    // Copies the full parameter set, not just the changed value; both refusals have returned by
    // now, so refused settings never become defaults.
    if (entity->project)
        *entity->project->sliceDefaults = p;
    UpdateControls();
    host().refreshCanvas();
}

// Common end of the button, box, Enter, arrow and slider events.
void entitySliceGroupNotebookPage::OnCommand(wxCommandEvent &event)
{
    if (!entity)
        return;
    ApplyChange(event.GetId());
    // Repeated here because ApplyChange returns early when nothing changed, and the controls
    // should match the group then too.
    UpdateControls();
    // Switching the mesh selects the group anew on the current canvas and refreshes the element
    // panel through the main one; the two are looked up separately and either may be null.
    if (event.GetId() == showMesh->GetId() && views) {
        if (DrawCanvasBase *current = views->GetCurrentCanvas())
            current->SelectOnly(entity);
        if (DrawCanvas *main = views->GetMainCanvas())
            main->UpdateElementPanel();
    }
}

void entitySliceGroupNotebookPage::OnKillFocus(wxFocusEvent &event)
{
    // Skipping lets the toolkit finish its own focus handling, which native text controls rely on.
    event.Skip();
    ApplyChange(event.GetId());
}

// Forwards the change as a command carrying the control's id, since ApplyChange finds the control
// by id alone. Changes made under the guard stop here.
void entitySliceGroupNotebookPage::OnSpinCtrl(wxSpinEvent &event)
{
    if (spinGuard)
        return;
    wxCommandEvent command(wxEVT_COMMAND_TEXT_ENTER, event.GetId());
    command.SetEventObject(event.GetEventObject());
    OnCommand(command);
}

// Like OnSpinCtrl, but with the slider's own guard and id. The position is not taken from the
// event; ApplyChange reads it from the slider.
void entitySliceGroupNotebookPage::OnScroll(wxScrollEvent &event)
{
    if (sliderGuard)
        return;
    wxCommandEvent command(wxEVT_COMMAND_TEXT_ENTER, slider->GetId());
    command.SetEventObject(slider);
    OnCommand(command);
    (void)event;
}

// Returns null when the host has no notebook, so callers must expect that. The notebook is the
// page's parent window and therefore destroys it along with itself.
wxWindow *makeSliceGroupPage(DrawCanvasSwitcher *views)
{
    wxBookCtrlBase *notebook = host().parameterNotebook();
    if (!notebook)
        return nullptr;
    auto *page = new entitySliceGroupNotebookPage(notebook, views);
    // The page waits outside the notebook until a slice group is selected.
    page->Hide();
    return page;
}
