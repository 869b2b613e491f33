#pragma once

// The laser edition's modeless pen editor. Every control writes its pen
// field at once (Enter, focus loss, slider movement, click), so there is no
// Cancel; OK checks the delays first, the close box does not.

#if !QV_EDITION_TOOL

#include "app/penRules.h"

#include <wx/dialog.h>

#include <cstdint>
#include <vector>

class MainWin;
class DrawCanvasSwitcher;
class projectData;
class tovaFloatCtrl;
class vadoPenComboBox;
class wxButton;
class wxCheckBox;
class wxCloseEvent;
class wxFocusEvent;
class wxScrollEvent;
class wxSlider;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

class DlgPenSettings : public wxDialog {
public:
    // The pen settings dialog of the window, over the parent (the window
    // itself, or its canvas), placed at the parent's right edge.
    DlgPenSettings(MainWin &owner, wxWindow *parent, const wxString &title, projectData *project, int pen);

    void ShowPen(int index);
    void UpdateEnables();
    bool CheckDelays();
    bool ConfirmToAllPens();

    void OnCommand(wxCommandEvent &event);
    void OnKillFocus(wxFocusEvent &event);
    void OnSpinCtrl(wxSpinEvent &event);
    void OnScroll(wxScrollEvent &event);
    void OnClose(wxCloseEvent &event);

    // A number field bound to one int32 pen field.
    enum class enableRule { always, notPilot, laserKind2, laserKind12, laserKind3 };
    struct numberRow {
        wxString label;
        int32_t penData::*member;
        double lo, hi, scale;
        bool nearest; // else truncated
        enableRule rule;
        wxStaticText *labelText = nullptr;
        tovaFloatCtrl *field = nullptr;
        wxStaticText *unitText = nullptr;
        wxButton *toAll = nullptr;
    };
    struct spinRow {
        wxString label;
        int32_t penData::*member;
        enableRule rule;
        wxStaticText *labelText = nullptr;
        wxSpinCtrl *spin = nullptr;
        wxStaticText *unitText = nullptr;
        wxButton *toAll = nullptr;
    };
    // Mark and jump speed: a slider over the limit pair and a number field.
    struct speedColumn {
        int32_t penData::*member;
        penLimitPair limits;
        sliderScale scale;
        wxStaticText *caption = nullptr;
        wxStaticText *unitText = nullptr;
        wxSlider *slider = nullptr;
        tovaFloatCtrl *field = nullptr;
        wxButton *toAll = nullptr;
    };

    int currentPen = 0;
    bool speedsChanged = false;
    bool laserKind[4] = {false, false, false, false}; // index 1 to 3

    projectData *project;
    DrawCanvasSwitcher *views;
    vadoPenComboBox *penBox;
    wxTextCtrl *nameField;
    wxStaticText *powerCaption, *powerUnit;
    wxSlider *powerSlider;
    tovaFloatCtrl *powerField;
    wxStaticText *frequencyCaption, *frequencyUnit;
    wxSlider *frequencySlider;
    wxSpinCtrl *frequencySpin;
    penLimitPair frequencyLimits;
    sliderScale frequencyScale;
    speedColumn markSpeed;
    speedColumn jumpSpeed;
    std::vector<numberRow> numbers; // spot size first, then the scanner and laser rows
    std::vector<spinRow> spins;
    wxCheckBox *offMovesBox, *defaultBox, *pilotBox;
    wxButton *offMovesToAll;
    wxButton *onColourButton, *offColourButton, *offColourToAll;
    wxStaticText *offColourLabel;
    wxButton *calculateDelaysButton, *bitmapDefaultsButton;

private:
    penData *Pen();
    numberRow *FindNumberRow(int id);
    spinRow *FindSpinRow(int id);
    bool CommitNumber(numberRow &row);
    void CommitSpeed(speedColumn &column, bool fromSlider);
    void ShowSpeed(speedColumn &column);
    bool HandleToAll(int id);
    void ChooseColour(bool onColour);
    void CalculateDelays();
    void SetBitmapDefaults();
    bool RowEnabled(enableRule rule) const;
    void Finish(bool checked);
    // Whether the window still has this dialog (or any) open: a dialog
    // that has finished ignores the events still under way.
    bool Open() const;

    MainWin &owner;
};

// The dialog the window's TogglePenSettingsDialog opens, on the pen.
wxDialog *makePenSettingsDialog(MainWin &window, wxWindow *parent, projectData *project, int pen);

#endif // !QV_EDITION_TOOL
