#pragma once

// The split group's parameter page: every change is written into the shown
// group's parameters, copied into the defaults of new split groups and
// followed by a forced rebuild of the group.

#include "canvas/customNotebookPage.h"

#include <wx/event.h>

class entitySplitGroup;
class tovaFloatCtrl;
class wxCheckBox;
class wxComboBox;
class wxGridBagSizer;
class wxRadioButton;
class wxStaticText;

class entitySplitGroupNotebookPage : public customNotebookPage {
public:
    explicit entitySplitGroupNotebookPage(wxWindow *notebook);

    void SetEntity(entityBase *element) override;
    // Enables the controls that the split kind uses and shows the options.
    void UpdateControls();
    // Takes the controls into the group; the control id says which changed.
    void ApplyChange(int id);

    void OnCommand(wxCommandEvent &event);
    void OnKillFocus(wxFocusEvent &event);

    entitySplitGroup *entity;

    wxCheckBox *splitX, *splitY, *splitRadial, *invert, *gaps;
    tovaFloatCtrl *distanceX, *distanceY, *diameter, *angle, *keystone, *speed, *overlap;
    wxComboBox *direction, *keystoneSide, *order, *vertical;
    wxRadioButton *axes[3][6]; // role (X, Y, rotation), selector

private:
    wxStaticText *label(const wxString &text);
    // Units and spacers are shown as they stand.
    wxStaticText *plainLabel(const wxString &text);
    tovaFloatCtrl *number();
    wxComboBox *choice(std::initializer_list<const char *> entries);
    tovaFloatCtrl *numberRow(wxGridBagSizer *grid, int row, const char *text, const char *unit, wxStaticText **labelOut,
                             wxStaticText **unitOut);

    wxWindow *xControls[4], *yControls[4], *radialControls[12];
    wxStaticText *orderLabel, *headX, *headY, *headRotation;
};

// Makes the page in the host's parameter notebook (none headless); the
// split group asks the host, whose main window makes it once.
wxWindow *makeSplitGroupPage();
