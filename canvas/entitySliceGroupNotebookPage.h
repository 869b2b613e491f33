#pragma once

// The slice group's parameter page: which layer is shown (slider and spin
// control), the slicing parameters, the pen table and the display options.
// A change writes the value of the control that changed, and only that one,
// into the shown group and into the defaults of new slice groups; a change
// of distance, offset, direction or mode slices the group again, any other
// only applies the settings. A slicing that is refused leaves the group and
// the page as they were.
//
// The layer shown (slider and slice spin control) is not stored: moving
// through the layers changes nothing of the project.

#include "canvas/customNotebookPage.h"

#include <wx/event.h>

#include <cstdint>

class entitySliceGroup;
class tovaFloatCtrl;
class vadoPenComboBox;
class DrawCanvasSwitcher;
class wxCheckBox;
class wxRadioButton;
class wxScrollEvent;
class wxSlider;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;

class entitySliceGroupNotebookPage : public elementNotebookPage<entitySliceGroup, ENTITY_TYPE_SLICE_GROUP> {
public:
    // Rows of the pen table: "First", "1." to "5.", "Last".
    enum { PEN_ROW_FIRST = 0, PEN_ROW_LAST = 6, PEN_ROWS = 7 };

    // views: the canvases whose selection "Show mesh" renews (null: none).
    entitySliceGroupNotebookPage(wxWindow *notebook, DrawCanvasSwitcher *views);

    void SetEntity(entityBase *element) override;
    // Enables the controls and shows the stored pens of the enabled rows.
    void UpdateControls();
    // Takes the value of the control with this id into the shown group.
    void ApplyChange(int id);

    void OnCommand(wxCommandEvent &event);
    void OnKillFocus(wxFocusEvent &event);
    void OnSpinCtrl(wxSpinEvent &event);
    void OnScroll(wxScrollEvent &event);

    // The slider position of a layer and the layer of a position (the
    // slider runs from the starting end of the slicing).
    int positionOfLayer(uint32_t layer) const;
    uint32_t layerOfPosition(int position) const;

    // Set while the page itself moves the slider or the slice spin control:
    // whatever event the toolkit raises for it then is not a user's change.
    uint8_t sliderGuard;
    uint8_t spinGuard;

    wxSlider *slider;
    tovaFloatCtrl *distance, *offset;
    wxStaticText *distanceLabel, *distanceUnit, *offsetLabel, *offsetUnit;
    wxRadioButton *fromTop, *fromBottom, *real3D, *flat;
    wxCheckBox *rowChecks[PEN_ROWS];
    vadoPenComboBox *contourPens[PEN_ROWS];
    vadoPenComboBox *hatchPens[PEN_ROWS];
    wxCheckBox *showAll, *showMesh;
    wxSpinCtrl *sliceSpin, *reduceSpin;
    wxStaticText *reduceLabel;

private:
    DrawCanvasSwitcher *views;

    void showSlicePosition();
    uint32_t rowBit(int row) const;
    uint16_t *contourField(int row);
    uint16_t *hatchField(int row);
};

// Makes the page in the host's parameter notebook (none headless) for the
// canvases of views; the slice group asks the host, whose main window makes
// it once.
wxWindow *makeSliceGroupPage(DrawCanvasSwitcher *views);
