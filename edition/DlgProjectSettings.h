#pragma once

// The tool edition's project settings: the working area (upper-left corner
// and the side of the square), the visual grid and colours, the custom-dot
// style, and the names and units of the five custom pen parameters. Modal,
// made for one use; OK stores everything into the project record and marks
// the project changed, Cancel stores nothing.
//
// Changing the working area sets both of the record's extents to the side
// of the square, so that the split and move group pages, which take the
// second extent as the limit of their Y distances, follow it.

#include "model/projectData.h"

#include <wx/dialog.h>

#include <vector>

class projectDocument;
class tovaFloatCtrl;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxColourDialog;
class wxNotebook;
class wxPanel;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

#if QV_EDITION_TOOL

class DlgProjectSettings : public wxDialog {
public:
    enum {
        ID_AREA_LEFT = 2001,
        ID_AREA_TOP,
        ID_AREA_SIZE,
        ID_GRID_X,
        ID_GRID_Y,
        ID_SNAP,
        ID_BACKGROUND,
        ID_BORDER,
        ID_DOT_STYLE,
        ID_DOT_EDGES,
        ID_DOT_OUTER,
        ID_DOT_INNER,
        ID_DOT_SLOPE,
        ID_DOT_CCW,
        ID_DOT_INSIDE_OUT,
        ID_PARAM_NAME_FIRST = 2100, // five name fields, then five unit fields
        ID_PARAM_UNIT_FIRST = 2110
    };

    // sharedColours: the window's colour dialog, shared so that custom
    // colours last the run; null: one of the dialog's own.
    DlgProjectSettings(wxWindow *parent, const wxString &title, projectData *project, wxColourDialog *sharedColours);

    // Inner radius, slope and "Inside To Outside" (with their labels and
    // units) are enabled exactly while the style list shows "Spiral".
    void EnableCustomDotControls();
    // Buttons, the style list, text-enter events and the number fields'
    // focus losses.
    void OnCommand(wxCommandEvent &event);

    projectData *project;
    wxNotebook *notebook;
    tovaFloatCtrl *areaLeft;
    tovaFloatCtrl *areaTop;
    tovaFloatCtrl *areaSize;
    tovaFloatCtrl *gridX;
    tovaFloatCtrl *gridY;
    wxCheckBox *snapToGrid;
    wxButton *backgroundButton;
    wxButton *borderButton;
    wxChoice *dotStyle;
    wxSpinCtrl *dotEdges;
    tovaFloatCtrl *dotOuter;
    tovaFloatCtrl *dotInner;
    tovaFloatCtrl *dotSlope;
    wxCheckBox *drawCcw;
    wxCheckBox *insideOut;
    wxTextCtrl *paramNames[CUSTOM_PARAM_COUNT];
    wxTextCtrl *paramUnits[CUSTOM_PARAM_COUNT];

private:
    void BuildWorkingAreaPage(wxPanel *page);
    void BuildCustomDotPage(wxPanel *page);
    void BuildParameterPage(wxPanel *page);
    tovaFloatCtrl *AddNumberField(wxWindow *page, int id, double value);
    void ChooseColour(wxButton *button, const wxString &title);
    // Reads every number field once with its range, so that what is shown
    // is what OK would store.
    void ClampFields();
    void Store();
    // Ends the modal loop with the code (or only records the code when the
    // dialog is not shown modally).
    void Finish(int code);

    // The labels and units that go with the spiral-only fields.
    std::vector<wxWindow *> spiralOnly;
    wxColourDialog *sharedColours;
};

// Project > Project settings: the dialog, modal, titled "Project Settings";
// then the plug-in of the single selected element hears of it (the working
// area may have moved) and the views are refreshed.
void showProjectSettings(wxWindow *parent, projectDocument &document, wxColourDialog *sharedColours);

#endif // QV_EDITION_TOOL
