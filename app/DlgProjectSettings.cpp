/*
 * Edits the settings of one projectData record in a four-page dialog. The constructor copies the
 * record into the controls, scaling stored integers to shown decimals, and ApplyOk converts them
 * back when OK is pressed. Button, choice, Enter, spin and focus events all end in OnCommand,
 * which refreshes the enabled states and then acts on the id of the control. The pilot port list
 * depends on project->cardConfig, so RefillPortList sets up the shown card before it rebuilds the
 * list, and RefillBitList then follows the chosen port. A list position has meaning only together
 * with the ports the card currently offers, which is why PortIndexToId and PortIdToIndex do the
 * conversion.
 */
#include "app/DlgProjectSettings.h"

#if !QV_EDITION_TOOL

#include "app/deviceConfiguration.h"
#include "app/penRules.h"
#include "document/projectDocument.h"
#include "model/projectData.h"
#include "model/textFields.h"
#include "output/ExternalIOLib.h"
#include "output/deviceSetup.h"
#include "plugins/pluginInterface.h"
#include "widgets/recordColours.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/gbsizer.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <cstring>

namespace {

// One selectable output port. The id is a single bit, so it can be tested against the card's
// outputPorts mask, and width is the number of entries RefillBitList offers for it.
struct outputPort {
    uint32_t id;
    const char *label;
    int width;
};

// The row order is the order of the port list. RefillPortList, PortIndexToId and PortIdToIndex all
// walk this table from the top and skip ports that are not offered, so reordering rows is harmless
// only because the three share it. The record stores the id, not the position.
const outputPort OUTPUT_PORTS[] = {
    {0x1, "Laserport 1 (8 Bit)", 8},  {0x2, "Laserport 2 (8 Bit)", 8},    {0x2000, "Digital 1 (8 Bit)", 8},
    {0x4000, "Digital 2 (8 Bit)", 8}, {0x8000, "Digital 1 (16 Bit)", 16}, {0x10000, "Digital 2 (16 Bit)", 16},
};

// Leaves the other bits of the word alone, so flags that this dialog doesn't show survive an OK.
void setBit(uint32_t *word, uint32_t bit, bool on)
{
    if (on)
        *word |= bit;
    else
        *word &= ~bit;
}

// The colon is added after translation, so the lookup uses the bare text.
wxString projectColonLabel(const wxString &text)
{
    return translate(text) + ":";
}

// Null and hidden entries are left out, and a null libs gives an empty list. Positions in the
// result therefore match the choice entries, not positions in libs->libs. The pointers are
// borrowed from libs.
std::vector<ExternalIOLib *> listedLibs(const ExternalIOLibs *libs)
{
    std::vector<ExternalIOLib *> listed;
    if (libs)
        for (ExternalIOLib *lib : libs->libs)
            if (lib && !lib->isHidden())
                listed.push_back(lib);
    return listed;
}

// Returns -1 for a path that is not listed, which equals wxNOT_FOUND, so the result can go
// straight to SetSelection and then clears the selection. The first match wins.
int listPosition(const std::vector<ExternalIOLib *> &list, const wxString &path)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->libraryPath == path)
            return static_cast<int>(i);
    return -1;
}

} // namespace

// Builds all pages from the record. The order matters on the hardware page: the card must be
// selected before RefillPortList runs, and the port list must be filled before the stored pilot
// port can be looked up in it. The events are bound last, when every control that OnCommand
// touches exists.
DlgProjectSettings::DlgProjectSettings(wxWindow *parent, const wxString &title, projectData *settingsProject,
                                       wxColourDialog *colours)
    : wxDialog(parent, wxID_ANY, title), project(settingsProject), sharedColours(colours)
{
    // Windows created here belong to their parent window and sizers to the window they are set on,
    // so nothing is deleted by hand and the member pointers stay valid as long as the dialog.
    wxBoxSizer *top = new wxBoxSizer(wxVERTICAL);
    wxNotebook *notebook = new wxNotebook(this, wxID_ANY);
    top->Add(notebook, 1, wxEXPAND);
    auto text = [](wxWindow *page, const wxString &label) { return new wxStaticText(page, wxID_ANY, label); };
    // Makes a decimal field with the given number of digits. The wxTE_PROCESS_ENTER style is what
    // makes a text control send wxEVT_TEXT_ENTER, which is bound to OnCommand below.
    auto number = [](wxWindow *page, double value, int digits) {
        tovaFloatCtrl *field =
            new tovaFloatCtrl(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER, value);
        field->SetDigits(digits);
        field->SetValue(value);
        return field;
    };
    const long centre = wxALIGN_CENTER_VERTICAL;

    // "Drawing Area"
    wxPanel *area = new wxPanel(notebook);
    wxGridBagSizer *grid = new wxGridBagSizer(4, 4);
    grid->Add(text(area, projectColonLabel("Visual Grid Size")), wxGBPosition(0, 0), wxDefaultSpan, centre);
    // The record holds lengths as integer thousandths of a millimetre: a stored 2500 is shown as
    // 2.5, and ApplyOk multiplies by 1000 and rounds to get 2500 back.
    gridField[0] = number(area, project->gridX / 1000.0, 4);
    gridField[1] = number(area, project->gridY / 1000.0, 4);
    grid->Add(gridField[0], wxGBPosition(0, 1), wxDefaultSpan, wxEXPAND);
    grid->Add(gridField[1], wxGBPosition(0, 2), wxDefaultSpan, wxEXPAND);
    grid->Add(text(area, "mm"), wxGBPosition(0, 3), wxDefaultSpan, centre);
    snapBox = new wxCheckBox(area, wxID_ANY, translate("Snap To Grid"));
    snapBox->SetValue((project->projectFlags & PROJECT_FLAG_SNAP_TO_GRID) != 0);
    grid->Add(snapBox, wxGBPosition(1, 1));
    grid->Add(text(area, projectColonLabel("Background Colour")), wxGBPosition(2, 0), wxDefaultSpan, centre);
    backgroundButton = new wxButton(area, wxID_ANY, wxString());
    // The button's background is the only place where the edited colour is kept. ChooseColour
    // changes it and ApplyOk reads it back, so it must not be restyled for other purposes.
    backgroundButton->SetBackgroundColour(colourFromRecord(project->backgroundColour));
    grid->Add(backgroundButton, wxGBPosition(2, 1), wxGBSpan(1, 3), wxEXPAND);
    grid->Add(text(area, projectColonLabel("Working Area Border")), wxGBPosition(3, 0), wxDefaultSpan, centre);
    borderButton = new wxButton(area, wxID_ANY, wxString());
    borderButton->SetBackgroundColour(colourFromRecord(project->borderColour));
    grid->Add(borderButton, wxGBPosition(3, 1), wxGBSpan(1, 3), wxEXPAND);
    area->SetSizer(grid);

    // "Custom Dot"
    const vado_dot_settings &dot = project->customDot;
    wxPanel *dotPage = new wxPanel(notebook);
    // Reusing the variable is fine, since the previous grid already belongs to its panel through
    // SetSizer.
    grid = new wxGridBagSizer(4, 4);
    grid->Add(text(dotPage, projectColonLabel("Custom Dot Style")), wxGBPosition(0, 0), wxDefaultSpan, centre);
    dotStyleChoice = new wxChoice(dotPage, wxID_ANY);
    dotStyleChoice->Append(translate("Polygon"));
    dotStyleChoice->Append(translate("Spiral"));
    // The positions are the stored values, 0 for polygon and 1 for spiral, so the two Append calls
    // must keep their order. A stored style above 1 is shown as polygon.
    dotStyleChoice->SetSelection(dot.dotStyle <= 1 ? dot.dotStyle : 0);
    grid->Add(dotStyleChoice, wxGBPosition(0, 1), wxGBSpan(1, 3), wxEXPAND);
    grid->Add(text(dotPage, projectColonLabel("Edges/Segments")), wxGBPosition(1, 0), wxDefaultSpan, centre);
    dotEdgesSpin =
        new wxSpinCtrl(dotPage, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 3, 32, 3);
    dotEdgesSpin->SetValue(dot.dotEdges);
    grid->Add(dotEdgesSpin, wxGBPosition(1, 1), wxGBSpan(1, 2), wxEXPAND);
    grid->Add(text(dotPage, projectColonLabel("Outer Radius")), wxGBPosition(2, 0), wxDefaultSpan, centre);
    outerField = number(dotPage, dot.dotOuterRadius / 1000.0, 4);
    grid->Add(outerField, wxGBPosition(2, 1), wxGBSpan(1, 2), wxEXPAND);
    grid->Add(text(dotPage, "mm"), wxGBPosition(2, 3), wxDefaultSpan, centre);
    wxStaticText *innerLabel = text(dotPage, projectColonLabel("Inner Radius"));
    innerField = number(dotPage, dot.dotInnerRadius / 1000.0, 4);
    wxStaticText *innerUnit = text(dotPage, "mm");
    grid->Add(innerLabel, wxGBPosition(3, 0), wxDefaultSpan, centre);
    grid->Add(innerField, wxGBPosition(3, 1), wxGBSpan(1, 2), wxEXPAND);
    grid->Add(innerUnit, wxGBPosition(3, 3), wxDefaultSpan, centre);
    wxStaticText *slopeLabel = text(dotPage, projectColonLabel("Slope"));
    slopeField = number(dotPage, dot.dotSlope / 1000.0, 4);
    wxStaticText *slopeUnit = text(dotPage, translate("mm/rot"));
    grid->Add(slopeLabel, wxGBPosition(4, 0), wxDefaultSpan, centre);
    grid->Add(slopeField, wxGBPosition(4, 1), wxGBSpan(1, 2), wxEXPAND);
    grid->Add(slopeUnit, wxGBPosition(4, 3), wxDefaultSpan, centre);
    // These check boxes keep their English labels in every language.
    ccwBox = new wxCheckBox(dotPage, wxID_ANY, "Draw CCW");
    ccwBox->SetValue((dot.dotFlags & VADO_DOT_CCW) != 0);
    insideOutBox = new wxCheckBox(dotPage, wxID_ANY, "Inside To Outside");
    insideOutBox->SetValue((dot.dotFlags & VADO_DOT_INSIDE_OUT) != 0);
    grid->Add(ccwBox, wxGBPosition(5, 0), wxGBSpan(1, 3));
    grid->Add(insideOutBox, wxGBPosition(6, 0), wxGBSpan(1, 3));
    // These apply to the spiral only and are greyed for a polygon by UpdateControlStates. The
    // edges, the outer radius and the CCW box are not in the list and stay usable for both styles.
    spiralControls = {innerLabel, innerField, innerUnit, slopeLabel, slopeField, slopeUnit, insideOutBox};
    dotPage->SetSizer(grid);

    // "Hardware"
    wxPanel *hardware = new wxPanel(notebook);
    grid = new wxGridBagSizer(4, 4);
    // Both lists are taken once and kept for the dialog's lifetime, because each later lookup uses
    // a choice position as an index into them.
    cardList = listedLibs(cardLibs);
    motionList = listedLibs(motionLibs);
    grid->Add(text(hardware, projectColonLabel("Scanner Card")), wxGBPosition(0, 0), wxDefaultSpan, centre);
    cardChoice = new wxChoice(hardware, wxID_ANY);
    for (ExternalIOLib *lib : cardList)
        cardChoice->Append(lib->displayName);
    // A stored path that matches no listed plug-in gives -1: the choice then shows nothing, and
    // GetChosenCardPath returns an empty string.
    cardPosition = listPosition(cardList, utf16beToString(project->scannerCardPath, DEVICE_PATH_FIELD_SIZE));
    cardChoice->SetSelection(cardPosition);
    cardConfigure = new wxButton(hardware, wxID_ANY, translate("Configure"));
    grid->Add(cardChoice, wxGBPosition(0, 1), wxGBSpan(1, 2), wxEXPAND);
    grid->Add(cardConfigure, wxGBPosition(0, 3));
    const uint8_t *motionPaths[2] = {project->motionController1Path, project->motionController2Path};
    for (int i = 0; i < 2; ++i) {
        grid->Add(text(hardware, translate("Motion Controller") + wxString::Format(" (OUT%d)", i + 2) + ":"),
                  wxGBPosition(1 + i, 0), wxDefaultSpan, centre);
        motionChoice[i] = new wxChoice(hardware, wxID_ANY);
        for (ExternalIOLib *lib : motionList)
            motionChoice[i]->Append(lib->displayName);
        // "None" comes after the plug-ins, so its position equals motionList.size().
        // GetChosenMotionPath and ConfigureChosen recognise it by that being out of range for the
        // list.
        motionChoice[i]->Append(translate("None"));
        motionPosition[i] = listPosition(motionList, utf16beToString(motionPaths[i], DEVICE_PATH_FIELD_SIZE));
        motionChoice[i]->SetSelection(motionPosition[i]);
        motionConfigure[i] = new wxButton(hardware, wxID_ANY, translate("Configure"));
        grid->Add(motionChoice[i], wxGBPosition(1 + i, 1), wxGBSpan(1, 2), wxEXPAND);
        grid->Add(motionConfigure[i], wxGBPosition(1 + i, 3));
    }
    grid->Add(new wxStaticLine(hardware), wxGBPosition(3, 0), wxGBSpan(1, 4), wxEXPAND);
    wxStaticText *pilotHeading = text(hardware, translate("Pilot Laser"));
    grid->Add(pilotHeading, wxGBPosition(4, 0), wxGBSpan(1, 4), wxALIGN_CENTER_HORIZONTAL);
    wxStaticText *portLabel = text(hardware, projectColonLabel("Output Port"));
    portChoice = new wxChoice(hardware, wxID_ANY);
    wxStaticText *bitLabel = text(hardware, projectColonLabel("Output Number"));
    bitChoice = new wxChoice(hardware, wxID_ANY);
    grid->Add(portLabel, wxGBPosition(5, 0), wxDefaultSpan, centre);
    grid->Add(portChoice, wxGBPosition(5, 1), wxGBSpan(1, 2), wxEXPAND);
    grid->Add(bitLabel, wxGBPosition(6, 0), wxDefaultSpan, centre);
    grid->Add(bitChoice, wxGBPosition(6, 1), wxGBSpan(1, 2), wxEXPAND);
    // The port and bit choices need only a card, while the controls in pilotControls also need a
    // chosen port and bit.
    cardControls = {cardConfigure, portLabel, portChoice, bitLabel, bitChoice, pilotHeading};
    invertBox = new wxCheckBox(hardware, wxID_ANY, "Invert Output Logic");
    invertBox->SetValue((project->pilotInvert & 1) != 0);
    grid->Add(invertBox, wxGBPosition(7, 1), wxGBSpan(1, 3));
    wxStaticText *xHeading = text(hardware, "X");
    wxStaticText *yHeading = text(hardware, "Y");
    grid->Add(xHeading, wxGBPosition(8, 1), wxDefaultSpan, wxALIGN_CENTER_HORIZONTAL);
    grid->Add(yHeading, wxGBPosition(8, 2), wxDefaultSpan, wxALIGN_CENTER_HORIZONTAL);
    wxStaticText *factorLabel = text(hardware, projectColonLabel("Correction Factor"));
    wxStaticText *offsetLabel = text(hardware, projectColonLabel("Correction Offset"));
    wxStaticText *offsetUnit = text(hardware, "mm");
    // Factors are stored in millionths and offsets in thousandths of a millimetre, which the 6 and
    // 3 digits match: a stored 1250000 is shown as 1.250000, and a stored -1500 as -1.500.
    factorField[0] = number(hardware, project->pilotFactorX / 1000000.0, 6);
    factorField[1] = number(hardware, project->pilotFactorY / 1000000.0, 6);
    offsetField[0] = number(hardware, project->pilotOffsetX / 1000.0, 3);
    offsetField[1] = number(hardware, project->pilotOffsetY / 1000.0, 3);
    grid->Add(factorLabel, wxGBPosition(9, 0), wxDefaultSpan, centre);
    grid->Add(factorField[0], wxGBPosition(9, 1), wxDefaultSpan, wxEXPAND);
    grid->Add(factorField[1], wxGBPosition(9, 2), wxDefaultSpan, wxEXPAND);
    grid->Add(offsetLabel, wxGBPosition(10, 0), wxDefaultSpan, centre);
    grid->Add(offsetField[0], wxGBPosition(10, 1), wxDefaultSpan, wxEXPAND);
    grid->Add(offsetField[1], wxGBPosition(10, 2), wxDefaultSpan, wxEXPAND);
    grid->Add(offsetUnit, wxGBPosition(10, 3), wxDefaultSpan, centre);
    pilotControls = {invertBox,      xHeading,    yHeading,       factorLabel,    factorField[0],
                     factorField[1], offsetLabel, offsetField[0], offsetField[1], offsetUnit};
    hardware->SetSizer(grid);
    // Sets up the shown card and fills the port list. PortIdToIndex below relies on both, as its
    // result is a position in this list.
    RefillPortList();
    // A pilotPort of 0 means that no pilot output is configured. In that case nothing is selected
    // and no warning appears.
    if (project->pilotPort != 0) {
        // Only the stored port itself is selected: another port could be
        // one that drives the laser.
        const int position = PortIdToIndex(project->pilotPort);
        // A position of -1 clears the selection, so RefillBitList then leaves the bit list empty.
        // Otherwise the bit list has the port's width, and the stored bit is selected only if it
        // lies inside it: bit 12 fits a 16 bit port but is left unselected on an 8 bit one.
        portChoice->SetSelection(position);
        RefillBitList();
        if (position < 0)
            wxMessageBox(translate("The output configured to control the pilot laser is not offered by the scanner "
                                   "controller card! Please choose an other one."),
                         translate("Warning"), wxOK | wxICON_EXCLAMATION, this);
        else if (project->pilotBit >= 0 && static_cast<unsigned>(project->pilotBit) < bitChoice->GetCount())
            bitChoice->SetSelection(project->pilotBit);
    }

    // "Limits"
    wxPanel *limits = new wxPanel(notebook);
    grid = new wxGridBagSizer(4, 4);
    grid->Add(text(limits, translate("Minimum")), wxGBPosition(0, 1));
    grid->Add(text(limits, translate("Maximum")), wxGBPosition(0, 2));
    grid->Add(text(limits, translate("Logarithmic")), wxGBPosition(0, 3));
    // Captures by reference, which is fine because the lambda is used only inside the constructor.
    auto spin = [&](int lo, int hi, int initial, int value) {
        wxSpinCtrl *control = new wxSpinCtrl(limits, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                             wxSP_ARROW_KEYS, lo, hi, initial);
        control->SetValue(value);
        return control;
    };
    // Places one row of the table. The flag is the projectFlags bit behind the row's logarithmic
    // box, and ApplyOk must write the same bit from the same box.
    auto limitRow = [&](int row, const char *label, wxSpinCtrl *lo, wxSpinCtrl *hi, wxCheckBox *box, uint32_t flag) {
        grid->Add(text(limits, translate(label)), wxGBPosition(row, 0), wxDefaultSpan, centre);
        grid->Add(lo, wxGBPosition(row, 1), wxDefaultSpan, wxEXPAND);
        grid->Add(hi, wxGBPosition(row, 2), wxDefaultSpan, wxEXPAND);
        box->SetValue((project->projectFlags & flag) != 0);
        grid->Add(box, wxGBPosition(row, 3), wxDefaultSpan, wxALIGN_CENTER_HORIZONTAL);
    };
    // The lower limit stays below the upper one.
    frequencyMin = spin(PEN_FREQUENCY_MIN, PEN_FREQUENCY_MAX - 1, PEN_FREQUENCY_MIN, project->frequencyMin);
    frequencyMax = spin(PEN_FREQUENCY_MIN + 1, PEN_FREQUENCY_MAX, PEN_FREQUENCY_MAX, project->frequencyMax);
    logFrequency = new wxCheckBox(limits, wxID_ANY, wxString());
    limitRow(1, "Pen Frequency", frequencyMin, frequencyMax, logFrequency, PROJECT_FLAG_LOG_FREQUENCY);
    // The two ranges are shifted by one, so that any lower value leaves room for a larger upper
    // one: 99999 as the minimum still allows 100000 as the maximum.
    jumpMin = spin(1, 99999, 1, project->jumpSpeedMin);
    jumpMax = spin(2, 100000, 100000, project->jumpSpeedMax);
    logJump = new wxCheckBox(limits, wxID_ANY, wxString());
    limitRow(2, "Jump Speed", jumpMin, jumpMax, logJump, PROJECT_FLAG_LOG_JUMP_SPEED);
    markMin = spin(1, 99999, 1, project->markSpeedMin);
    markMax = spin(2, 100000, 100000, project->markSpeedMax);
    logMark = new wxCheckBox(limits, wxID_ANY, wxString());
    limitRow(3, "Mark Speed", markMin, markMax, logMark, PROJECT_FLAG_LOG_MARK_SPEED);
    limits->SetSizer(grid);

    notebook->AddPage(area, translate("Drawing Area"));
    notebook->AddPage(dotPage, translate("Custom Dot"));
    notebook->AddPage(hardware, translate("Hardware"));
    notebook->AddPage(limits, translate("Limits"));
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    // Fitting comes after all pages have been added, so that the notebook's size takes each of
    // them into account.
    SetSizerAndFit(top);

    // Handlers bound to the dialog object run before wxDialog's own event table, and OnCommand
    // doesn't skip the event. The standard OK and Cancel handling is therefore not reached, and
    // OnCommand has to close the dialog itself through Finish.
    Bind(wxEVT_BUTTON, &DlgProjectSettings::OnCommand, this);
    Bind(wxEVT_CHOICE, &DlgProjectSettings::OnCommand, this);
    Bind(wxEVT_TEXT_ENTER, &DlgProjectSettings::OnCommand, this);
    Bind(wxEVT_SPINCTRL, &DlgProjectSettings::OnSpin, this);
    // Focus events don't propagate to the parent window, so each field needs its own binding. A
    // typed value is thus handled when the user leaves the field, even without Enter.
    for (wxWindow *field : std::initializer_list<wxWindow *>{
             gridField[0], gridField[1], outerField, innerField, slopeField, factorField[0], factorField[1],
             offsetField[0], offsetField[1], frequencyMin, frequencyMax, jumpMin, jumpMax, markMin, markMax})
        field->Bind(wxEVT_KILL_FOCUS, &DlgProjectSettings::OnKillFocus, this);

    RefillPortList();
    UpdateControlStates();
}

// Derives every enabled state from the current selections alone, so it can be called at any time
// and in any order with other changes. It changes no values.
void DlgProjectSettings::UpdateControlStates()
{
    const bool spiral = dotStyleChoice->GetSelection() == 1;
    for (wxWindow *window : spiralControls)
        window->Enable(spiral);
    const bool card = cardChoice->GetSelection() != wxNOT_FOUND;
    for (wxWindow *window : cardControls)
        window->Enable(card);
    // The correction values and the inversion have a meaning only for a complete pilot output,
    // hence all three selections are required.
    const bool pilot = card && portChoice->GetSelection() != wxNOT_FOUND && bitChoice->GetSelection() != wxNOT_FOUND;
    for (wxWindow *window : pilotControls)
        window->Enable(pilot);
    const bool configurable = deviceConfigurationAvailable();
    // Must follow the cardControls loop, which also enables this button: here it is narrowed to
    // the case where a configuration dialog can be shown.
    cardConfigure->Enable(card && configurable);
    for (int i = 0; i < 2; ++i)
        motionConfigure[i]->Enable(configurable && motionChoice[i]->GetSelection() != wxNOT_FOUND);
}

// Skip lets the control do its own focus handling, which native text fields need. The event is
// then recast as a command with the field's id, so OnCommand treats leaving a field like any other
// change.
void DlgProjectSettings::OnKillFocus(wxFocusEvent &event)
{
    event.Skip();
    wxCommandEvent command(wxEVT_NULL, event.GetId());
    command.SetEventObject(event.GetEventObject());
    OnCommand(command);
}

// OnCommand takes a wxCommandEvent and looks only at the id, so a fresh event carrying the id is
// enough. It is passed by direct call and never dispatched, which is why wxEVT_NULL will do as its
// type.
void DlgProjectSettings::OnSpin(wxSpinEvent &event)
{
    wxCommandEvent command(wxEVT_NULL, event.GetId());
    command.SetEventObject(event.GetEventObject());
    OnCommand(command);
}

// Returns an empty string when no card is chosen. Callers write that into the record as an empty
// path.
wxString DlgProjectSettings::GetChosenCardPath() const
{
    const int position = cardChoice->GetSelection();
    if (position < 0 || static_cast<size_t>(position) >= cardList.size())
        return wxString();
    return cardList[static_cast<size_t>(position)]->libraryPath;
}

// The index is 0 or 1. "None" and no selection both give an empty string, the first because its
// position lies just past the end of motionList.
wxString DlgProjectSettings::GetChosenMotionPath(int index) const
{
    const int position = motionChoice[index]->GetSelection();
    if (position < 0 || static_cast<size_t>(position) >= motionList.size())
        return wxString();
    return motionList[static_cast<size_t>(position)]->libraryPath;
}

// Puts the shown card's path into the record for the time of the setup calls, restores the stored
// path, and then rebuilds the port list from cardConfig. Call it after whatever may change the
// offered ports, such as another card or a new configuration.
void DlgProjectSettings::RefillPortList()
{
    // The devices are set up for the shown card; the record's own path
    // changes only with OK.
    uint8_t storedPath[DEVICE_PATH_FIELD_SIZE];
    std::memcpy(storedPath, project->scannerCardPath, sizeof storedPath);
    // Cleared before writing, so that no tail of a longer earlier path can remain in the
    // fixed-size field.
    std::memset(project->scannerCardPath, 0, sizeof storedPath);
    stringToUtf16be(GetChosenCardPath(), project->scannerCardPath, DEVICE_PATH_FIELD_SIZE);
    setupScannerCard(project);
    setupMotionControllers(project);
    std::memcpy(project->scannerCardPath, storedPath, sizeof storedPath);

    const uint32_t shownPort = PortIndexToId(portChoice->GetSelection());
    // Without a scanner card the mask is 0 and the list stays empty. PortIndexToId and
    // PortIdToIndex compute the same mask, and all three must agree or positions would refer to
    // the wrong port.
    const uint32_t offered =
        project->cardConfig.deviceKind == DEVICE_KIND_SCANNER_CARD ? project->cardConfig.outputPorts : 0;
    portChoice->Clear();
    for (const outputPort &port : OUTPUT_PORTS)
        if (offered & port.id)
            portChoice->Append(translate(port.label));
    // The same port stays chosen when the new card offers it; never
    // another one in its place.
    const int position = shownPort ? PortIdToIndex(shownPort) : -1;
    portChoice->SetSelection(position);
    RefillBitList();
}

// Rebuilds the bit list for the chosen port and keeps the chosen bit where it fits. The selection
// has to be read before Clear, which drops it. An entry's position is the bit number itself, and
// ApplyOk stores it as such.
void DlgProjectSettings::RefillBitList()
{
    const int remembered = bitChoice->GetSelection();
    bitChoice->Clear();
    const uint32_t id = PortIndexToId(portChoice->GetSelection());
    int bits = 0;
    for (const outputPort &port : OUTPUT_PORTS)
        if (port.id == id)
            bits = port.width;
    for (int bit = 0; bit < bits; ++bit)
        bitChoice->Append(wxString::Format("Bit %d", bit));
    // No port is chosen or it is unknown, so the list stays empty with no selection.
    if (bits == 0)
        return;
    // Going from a 16 bit to an 8 bit port, bit 12 falls back to 0 while bit 5 is kept. A
    // remembered -1 is below the width and passes through, so a bit that was never chosen stays
    // unchosen.
    bitChoice->SetSelection(remembered >= bits ? 0 : remembered);
}

// Counts only offered ports. With a mask of 0x4001, position 0 gives 0x1 and position 1 gives
// 0x4000, because the rows between them are skipped. No selection, or a position past the offered
// ports, gives 0, which is no port's id.
uint32_t DlgProjectSettings::PortIndexToId(int position) const
{
    if (position < 0)
        return 0;
    const uint32_t offered =
        project->cardConfig.deviceKind == DEVICE_KIND_SCANNER_CARD ? project->cardConfig.outputPorts : 0;
    int counter = 0;
    for (const outputPort &port : OUTPUT_PORTS) {
        if (!(offered & port.id))
            continue;
        if (counter == position)
            return port.id;
        ++counter;
    }
    return 0;
}

// The inverse of PortIndexToId. With a mask of 0x4001, id 0x4000 gives 1, and id 0x2 gives -1
// because the card doesn't offer it.
int DlgProjectSettings::PortIdToIndex(uint32_t id) const
{
    const uint32_t offered =
        project->cardConfig.deviceKind == DEVICE_KIND_SCANNER_CARD ? project->cardConfig.outputPorts : 0;
    // Starts at -1 since the counter is raised before the id is compared: the first offered port
    // must come out as 0.
    int counter = -1;
    for (const outputPort &port : OUTPUT_PORTS) {
        if (offered & port.id)
            ++counter;
        if (port.id == id)
            return (offered & port.id) ? counter : -1;
    }
    return -1;
}

// The mask holds the wanted bit, not its number. If the card's configuration has the same port
// with mask 0x06, bit 2 (mask 0x04) overlaps and is taken, while bit 3 (mask 0x08) is free.
bool DlgProjectSettings::IsOutputFree(uint32_t portId, uint32_t mask) const
{
    for (int k = 0; k < 4; ++k)
        if (project->cardConfig.portIds[k] == portId && (project->cardConfig.portMasks[k] & mask))
            return false;
    return true;
}

// The returned values are dropped here; the calls are made for what GetValue does to the fields
// with these bounds. The bounds repeat those in ApplyOk and have to be changed together with them.
void DlgProjectSettings::ReadBackNumbers()
{
    gridField[0]->GetValue(0.01, 1000);
    gridField[1]->GetValue(0.01, 1000);
    outerField->GetValue(0.001, 100);
    innerField->GetValue(0.001, 100);
    slopeField->GetValue(0.001, 100);
    for (int i = 0; i < 2; ++i) {
        offsetField[i]->GetValue(-1000, 1000);
        factorField[i]->GetValue(0.001, 100);
    }
}

// Starts from the button's present colour and writes the pick back to the button only on OK. The
// record is not touched before ApplyOk.
void DlgProjectSettings::ChooseColour(wxButton *button, const wxString &title)
{
    // The window's one colour dialog, so that custom colours last the run.
    wxColourDialog local(this);
    wxColourDialog *dialog = sharedColours ? sharedColours : &local;
    dialog->GetColourData().SetColour(button->GetBackgroundColour());
    dialog->SetTitle(title);
    dialog->Centre(wxBOTH);
    if (dialog->ShowModal() == wxID_OK)
        button->SetBackgroundColour(dialog->GetColourData().GetColour());
}

// Device 0 is the card, 1 and 2 are the motion controllers, whose arrays start at 0, hence device
// - 1. Unlike the plain choices, this writes the plug-in's path to the record before the
// configuration dialog opens. For a motion controller that also makes ApplyOk find an unchanged
// path, so it keeps the block just configured.
void DlgProjectSettings::ConfigureChosen(int device)
{
    wxChoice *choice = device == 0 ? cardChoice : motionChoice[device - 1];
    int *remembered = device == 0 ? &cardPosition : &motionPosition[device - 1];
    storedConfigBlock *block = device == 0   ? &project->cardBlock
                               : device == 1 ? &project->motion1Block
                                             : &project->motion2Block;
    const std::vector<ExternalIOLib *> &list = device == 0 ? cardList : motionList;
    const int position = choice->GetSelection();
    if (position < 0)
        return;
    // The block holds settings of the plug-in that was chosen before, so it is emptied when the
    // selection has moved. For the card, OnCommand has usually done this already; a motion choice
    // is only compared here and in ApplyOk.
    if (position != *remembered) {
        *remembered = position;
        block->clear();
    }
    // The only position outside the list is "None", which just the motion choices have.
    if (static_cast<size_t>(position) < list.size()) {
        static const int callbackIds[3] = {10, 2, 3};
        uint8_t *paths[3] = {project->scannerCardPath, project->motionController1Path, project->motionController2Path};
        std::memset(paths[device], 0, DEVICE_PATH_FIELD_SIZE);
        stringToUtf16be(list[static_cast<size_t>(position)]->libraryPath, paths[device], DEVICE_PATH_FIELD_SIZE);
        configureDevice(this, list[static_cast<size_t>(position)], callbackIds[device], block, project, sharedColours);
    } else if (device > 0) {
        // "None": the controller is no device any more.
        (device == 1 ? project->motionConfig1 : project->motionConfig2).deviceKind = DEVICE_KIND_NONE;
    }
}

// Writes the controls to the record and returns false if the pilot output collides with one the
// card uses, in which case the dialog stays open for another choice. The device steps come first
// because the port and collision checks read the cardConfig of the card just set up. A failed card
// setup is only a warning, and the remaining settings are still stored.
bool DlgProjectSettings::ApplyOk()
{
    // Device steps: card path and setup, pilot output, motion controllers.
    std::memset(project->scannerCardPath, 0, DEVICE_PATH_FIELD_SIZE);
    stringToUtf16be(GetChosenCardPath(), project->scannerCardPath, DEVICE_PATH_FIELD_SIZE);
    if (!setupScannerCard(project)) {
        project->pilotPort = 0;
        project->pilotBit = -1;
        wxMessageBox(translate("No scanner controller card was configured for use from within the application, "
                               "direct marking operations will not be possible!"),
                     translate("Warning"), wxOK | wxICON_EXCLAMATION, this);
    } else {
        project->pilotPort = PortIndexToId(portChoice->GetSelection());
        // After these lines pilotBit is -1 whenever no port or no bit is chosen, and otherwise the
        // chosen bit number.
        project->pilotBit = project->pilotPort ? bitChoice->GetSelection() : -1;
        if (project->pilotBit < 0)
            project->pilotBit = -1;
        // The check below 32 keeps the shift defined, since 1u << 32 is undefined for a 32 bit
        // value.
        if (project->pilotPort != 0 && project->pilotBit >= 0 && project->pilotBit < 32 &&
            !IsOutputFree(project->pilotPort, 1u << project->pilotBit)) {
            wxMessageBox(translate("The output configured to control the pilot laser is already in user by the "
                                   "scanner controller card! Please choose an other one for proper operation."),
                         translate("Error"), wxOK | wxICON_ERROR, this);
            return false;
        }
    }
    uint8_t *motionPaths[2] = {project->motionController1Path, project->motionController2Path};
    storedConfigBlock *motionBlocks[2] = {&project->motion1Block, &project->motion2Block};
    for (int i = 0; i < 2; ++i) {
        // The comparison needs the old path, so it has to come before the path field is
        // overwritten below.
        const wxString chosen = GetChosenMotionPath(i);
        // A stored block belongs to the plug-in that wrote it.
        if (chosen != utf16beToString(motionPaths[i], DEVICE_PATH_FIELD_SIZE))
            motionBlocks[i]->clear();
        std::memset(motionPaths[i], 0, DEVICE_PATH_FIELD_SIZE);
        stringToUtf16be(chosen, motionPaths[i], DEVICE_PATH_FIELD_SIZE);
    }
    // Called once, after both paths and blocks are in their final state.
    setupMotionControllers(project);

    // Back to the stored integers, rounded to the nearest: an offset of 1.5 mm becomes 1500 and a
    // factor of 1.25 becomes 1250000. The scales must mirror the divisions in the constructor.
    project->pilotOffsetX = nearestInt(offsetField[0]->GetValue(-1000, 1000) * 1000);
    project->pilotOffsetY = nearestInt(offsetField[1]->GetValue(-1000, 1000) * 1000);
    project->pilotFactorX = nearestInt(factorField[0]->GetValue(0.001, 100) * 1000000);
    project->pilotFactorY = nearestInt(factorField[1]->GetValue(0.001, 100) * 1000000);
    // Only the lowest bit of pilotInvert is used here, the same one the constructor tests.
    setBit(&project->pilotInvert, 1, invertBox->GetValue());

    project->frequencyMin = frequencyMin->GetValue();
    project->frequencyMax = frequencyMax->GetValue();
    setBit(&project->projectFlags, PROJECT_FLAG_LOG_FREQUENCY, logFrequency->GetValue());
    project->jumpSpeedMin = jumpMin->GetValue();
    project->jumpSpeedMax = jumpMax->GetValue();
    setBit(&project->projectFlags, PROJECT_FLAG_LOG_JUMP_SPEED, logJump->GetValue());
    project->markSpeedMin = markMin->GetValue();
    project->markSpeedMax = markMax->GetValue();
    setBit(&project->projectFlags, PROJECT_FLAG_LOG_MARK_SPEED, logMark->GetValue());

    project->gridX = nearestInt(gridField[0]->GetValue(0.01, 1000) * 1000);
    project->gridY = nearestInt(gridField[1]->GetValue(0.01, 1000) * 1000);
    vado_dot_settings &dot = project->customDot;
    // Anything but the spiral entry is stored as 0, a missing selection included.
    dot.dotStyle = static_cast<unsigned short>(dotStyleChoice->GetSelection() == 1 ? 1 : 0);
    dot.dotOuterRadius = nearestInt(outerField->GetValue(0.001, 100) * 1000);
    dot.dotInnerRadius = nearestInt(innerField->GetValue(0.001, 100) * 1000);
    dot.dotSlope = nearestInt(slopeField->GetValue(0.001, 100) * 1000);
    dot.dotEdges = dotEdgesSpin->GetValue();
    setBit(&dot.dotFlags, VADO_DOT_CCW, ccwBox->GetValue());
    setBit(&dot.dotFlags, VADO_DOT_INSIDE_OUT, insideOutBox->GetValue());
    project->backgroundColour = colourToRecord(backgroundButton->GetBackgroundColour());
    project->borderColour = colourToRecord(borderButton->GetBackgroundColour());
    setBit(&project->projectFlags, PROJECT_FLAG_SNAP_TO_GRID, snapBox->GetValue());
    // Reached only when nothing was rejected, so a refused OK doesn't get this far.
    markProjectChanged(project);
    return true;
}

// The common handler for all controls. OnKillFocus and OnSpin call it directly, so it must cope
// with an event whose only useful content is the id. Controls created with wxID_ANY get ids of
// their own, which makes the comparison unambiguous.
void DlgProjectSettings::OnCommand(wxCommandEvent &event)
{
    UpdateControlStates();
    const int id = event.GetId();
    if (id == backgroundButton->GetId()) {
        ChooseColour(backgroundButton, translate("Choose the background colour"));
    } else if (id == borderButton->GetId()) {
        ChooseColour(borderButton, translate("Choose the working area border colour"));
    } else if (id == frequencyMin->GetId()) {
        // The field just edited gives way, not the other one: with a maximum of 100, a minimum of
        // 120 becomes 99. The result stays in range, because the maximum's own range starts one
        // above PEN_FREQUENCY_MIN.
        if (frequencyMin->GetValue() >= frequencyMax->GetValue())
            frequencyMin->SetValue(frequencyMax->GetValue() - 1);
    } else if (id == frequencyMax->GetId()) {
        // The mirror case: with a minimum of 100, a maximum of 80 becomes 101.
        if (frequencyMax->GetValue() <= frequencyMin->GetValue())
            frequencyMax->SetValue(frequencyMin->GetValue() + 1);
    } else if (id == cardChoice->GetId()) {
        const int position = cardChoice->GetSelection();
        if (position < 0)
            return;
        // Picking the same card again keeps its stored configuration; another card must not
        // inherit it.
        if (position != cardPosition) {
            cardPosition = position;
            project->cardBlock.clear();
        }
        RefillPortList();
    } else if (id == portChoice->GetId()) {
        RefillBitList();
    } else if (id == cardConfigure->GetId()) {
        if (cardChoice->GetSelection() < 0)
            return;
        ConfigureChosen(0);
        // The configuration may have changed which ports the card offers, so the list is built
        // anew.
        RefillPortList();
    } else if (id == wxID_OK) {
        // On false the dialog stays open with the user's entries still in the controls.
        if (ApplyOk())
            Finish(wxID_OK);
    } else if (id == wxID_CANCEL) {
        Finish(wxID_CANCEL);
    } else {
        // Handles the rest: the decimal fields, choices without a branch of their own and the two
        // motion "Configure" buttons, which map to devices 1 and 2.
        ReadBackNumbers();
        for (int i = 0; i < 2; ++i)
            if (id == motionConfigure[i]->GetId())
                ConfigureChosen(i + 1);
    }
}

// EndModal may be called only while ShowModal is running; otherwise the return code is set and the
// window hidden, which gives the caller the same result to read.
void DlgProjectSettings::Finish(int code)
{
    // Also when shown without a modal loop (the window tests drive it so).
    if (IsModal())
        EndModal(code);
    else {
        SetReturnCode(code);
        Hide();
    }
}

// Does nothing when the document has no project. The result of ShowModal isn't needed, as ApplyOk
// has already written the record and marked it changed by the time the dialog closes with OK.
void showProjectSettings(wxWindow *parent, projectDocument &document, wxColourDialog *sharedColours)
{
    projectData *project = document.project();
    if (!project)
        return;
    DlgProjectSettings dialog(parent, translate("Project Settings"), project, sharedColours);
    dialog.ShowModal();
}

#endif // !QV_EDITION_TOOL
