#pragma once

// The tool edition's pen settings: a modeless dialog that writes every
// change into the pen shown at once. Pages "General" (power, frequency, on
// and off speeds, name, tool size, drawing flags and colours),
// "Miscellaneous" (the tool delays) and "Custom" (the five custom pen
// parameters, labelled with the project's names and units). There is no
// Cancel: OK or the close box end it, and the main window lets go of it
// then.
//
// Typed values are clamped to the field's range, multiplied by the pen
// unit's factor and truncated toward zero. The product is first taken to
// six decimals, so that a typed 0.3 (0.29999... in binary) is stored as 300
// and not as 299.

#include "model/penData.h"

#include <wx/dialog.h>

class MainWin;
class DrawCanvasSwitcher;
class projectData;
class tovaFloatCtrl;
class vadoPenComboBox;
class wxButton;
class wxCheckBox;
class wxNotebook;
class wxScrollEvent;
class wxSlider;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

#if QV_EDITION_TOOL

class DlgPenSettings : public wxDialog {
public:
    enum {
        ID_PEN_LIST = 2201,
        ID_POWER,
        ID_POWER_SLIDER,
        ID_FREQUENCY,
        ID_FREQUENCY_SLIDER,
        ID_ON_SPEED,
        ID_ON_SPEED_SLIDER,
        ID_OFF_SPEED,
        ID_OFF_SPEED_SLIDER,
        ID_NAME,
        ID_TOOL_SIZE,
        ID_DRAW_OFF_MOVES,
        ID_DEFAULT_PEN,
        ID_ON_COLOUR,
        ID_OFF_COLOUR,
        ID_ON_DELAY,
        ID_OFF_DELAY,
        ID_POLYGON_DELAY,
        ID_CUSTOM_FIRST = 2240, // five spin controls
        ID_ALL_ON_SPEED = 2260, // the "To All Pens" buttons
        ID_ALL_OFF_SPEED,
        ID_ALL_TOOL_SIZE,
        ID_ALL_DRAW_OFF_MOVES,
        ID_ALL_OFF_COLOUR,
        ID_ALL_ON_DELAY,
        ID_ALL_OFF_DELAY,
        ID_ALL_POLYGON_DELAY,
        ID_ALL_CUSTOM_FIRST = 2280 // five, one per custom parameter
    };

    // The pen settings dialog of the window, over it.
    DlgPenSettings(MainWin &owner, const wxString &title, projectData *project);
    ~DlgPenSettings() override;

    // Shows the pen; the index just past the last pen appends a new pen
    // first and selects it.
    void ShowPen(int index);
    // "Pen Off-Colour" with its button and "To All Pens" follow "Draw
    // Off-Movements"; "Use As Default Pen" can only be checked, not unset.
    void EnableOffColour();
    void OnScroll(wxScrollEvent &event);
    void OnCommand(wxCommandEvent &event);
    void OnClose(wxCloseEvent &event);

    penData *CurrentPen() const;

    projectData *project;
    DrawCanvasSwitcher *views;
    int penIndex;
    bool speedChanged;
    vadoPenComboBox *penList;
    wxNotebook *notebook;
    tovaFloatCtrl *power;
    wxSlider *powerSlider;
    wxSpinCtrl *frequency;
    wxSlider *frequencySlider;
    tovaFloatCtrl *onSpeed;
    wxSlider *onSpeedSlider;
    tovaFloatCtrl *offSpeed;
    wxSlider *offSpeedSlider;
    wxTextCtrl *name;
    tovaFloatCtrl *toolSize;
    wxCheckBox *drawOffMoves;
    wxCheckBox *defaultPen;
    wxButton *onColour;
    wxButton *offColour;
    wxStaticText *offColourLabel;
    wxButton *offColourToAll;
    tovaFloatCtrl *onDelay;
    tovaFloatCtrl *offDelay;
    tovaFloatCtrl *polygonDelay;
    wxStaticText *customLabels[PEN_CUSTOM_PARAM_COUNT];
    wxStaticText *customUnits[PEN_CUSTOM_PARAM_COUNT];
    wxSpinCtrl *custom[PEN_CUSTOM_PARAM_COUNT];

private:
    void Build();
    void ForwardFocusLoss(wxWindow *control, wxEventType kind);
    tovaFloatCtrl *NumberField(wxWindow *parent, int id);
    wxSpinCtrl *SpinField(wxWindow *parent, int id, int min, int max);
    bool ChooseColour(wxButton *button, const wxString &title, uint32_t *chosen);
    void ToAllPens(int id);
    void CloseDialog(bool recompute);

    MainWin &owner;
};

// The dialog the window's TogglePenSettingsDialog opens, titled "Pen
// Settings"; it shows the first pen of its list, whatever pen is given.
wxDialog *makePenSettingsDialog(MainWin &window, wxWindow *parent, projectData *project, int pen);

#endif // QV_EDITION_TOOL
