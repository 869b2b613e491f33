#pragma once

// The laser edition's project settings: grid and colours, the custom dot,
// the device plug-ins with the pilot-laser output, and the pen limits. The
// controls hold the edited state; OK writes the record. Device choices take
// effect at once (the devices are set up again for the shown card), which
// Cancel does not undo.

#if !QV_EDITION_TOOL

#include <wx/dialog.h>

#include <cstdint>
#include <vector>

class ExternalIOLib;
class projectData;
class wxColourDialog;
class projectDocument;
class tovaFloatCtrl;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxFocusEvent;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;

class DlgProjectSettings : public wxDialog {
public:
    // sharedColours: the window's colour dialog, shared so that custom
    // colours last the run; null: one of the dialog's own.
    DlgProjectSettings(wxWindow *parent, const wxString &title, projectData *project, wxColourDialog *sharedColours);

    void UpdateControlStates();
    void OnCommand(wxCommandEvent &event);
    void OnKillFocus(wxFocusEvent &event);
    void OnSpin(wxSpinEvent &event);

    wxString GetChosenCardPath() const;
    wxString GetChosenMotionPath(int index) const;
    void RefillPortList();
    void RefillBitList();
    uint32_t PortIndexToId(int position) const;
    int PortIdToIndex(uint32_t id) const;
    bool IsOutputFree(uint32_t portId, uint32_t mask) const;

    projectData *project;
    // "Drawing Area"
    tovaFloatCtrl *gridField[2];
    wxCheckBox *snapBox;
    wxButton *backgroundButton, *borderButton;
    // "Custom Dot"
    wxChoice *dotStyleChoice;
    wxSpinCtrl *dotEdgesSpin;
    tovaFloatCtrl *outerField, *innerField, *slopeField;
    std::vector<wxWindow *> spiralControls;
    wxCheckBox *ccwBox, *insideOutBox;
    // "Hardware"
    std::vector<ExternalIOLib *> cardList;
    std::vector<ExternalIOLib *> motionList;
    wxChoice *cardChoice;
    wxButton *cardConfigure;
    wxChoice *motionChoice[2];
    wxButton *motionConfigure[2];
    int cardPosition = -1;
    int motionPosition[2] = {-1, -1};
    std::vector<wxWindow *> cardControls; // enabled with a card
    std::vector<wxWindow *> pilotControls; // enabled with card, port and bit
    wxChoice *portChoice, *bitChoice;
    wxCheckBox *invertBox;
    tovaFloatCtrl *factorField[2], *offsetField[2];
    // "Limits"
    wxSpinCtrl *frequencyMin, *frequencyMax, *jumpMin, *jumpMax, *markMin, *markMax;
    wxCheckBox *logFrequency, *logJump, *logMark;

private:
    void ReadBackNumbers();
    void ChooseColour(wxButton *button, const wxString &title);
    bool ApplyOk();
    void ConfigureChosen(int device);
    void Finish(int code);
    wxColourDialog *sharedColours;
};

// The main window's "Project settings" command: runs the dialog modally.
void showProjectSettings(wxWindow *parent, projectDocument &document, wxColourDialog *sharedColours);

#endif // !QV_EDITION_TOOL
