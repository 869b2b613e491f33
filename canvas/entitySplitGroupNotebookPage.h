#pragma once

// The split group's parameter page: every change is written into the shown
// group's parameters, copied into the defaults of new split groups and
// followed by a forced rebuild of the group.

#include "canvas/motionGroupNotebookPage.h"

class entitySplitGroup;
class wxGridBagSizer;

class entitySplitGroupNotebookPage
    : public elementNotebookPage<entitySplitGroup, ENTITY_TYPE_SPLIT_GROUP, motionGroupNotebookPage> {
public:
    explicit entitySplitGroupNotebookPage(wxWindow *notebook);

    void SetEntity(entityBase *element) override;
    // Enables the controls that the split kind uses and shows the options.
    void UpdateControls();
    void ApplyChange(int id) override;

    wxCheckBox *splitX, *splitY, *splitRadial, *invert, *gaps;
    tovaFloatCtrl *overlap;
    wxRadioButton *axes[3][6]; // role (X, Y, rotation), selector

private:
    wxRadioButton *axisButton(int role, int selector) const override { return axes[role][selector]; }
    tovaFloatCtrl *numberRow(wxGridBagSizer *grid, int row, const char *text, const char *unit, wxStaticText **labelOut,
                             wxStaticText **unitOut);
};

// Makes the page in the host's parameter notebook (none headless); the
// split group asks the host, whose main window makes it once.
wxWindow *makeSplitGroupPage();
