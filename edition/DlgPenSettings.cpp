/*
 * Edits the pens of a project in place: a change in a control goes straight into the pen at
 * penIndex, with no buffered copy to discard. Commands and scroll events rise from the notebook
 * pages to the dialog, where OnCommand and OnScroll pick the work by control id, clamp and scale
 * the value, and keep field and slider in step. ShowPen goes the other way and fills the controls
 * from a pen, so it has to run before EnableOffColour, which reads the check boxes. CloseDialog
 * serves both OK and the close box, and speedChanged tells it whether the canvas selection needs
 * invalidating.
 */
#include "edition/DlgPenSettings.h"

#if QV_EDITION_TOOL

#include "app/MainApp.h"
#include "app/MainWin.h"
#include "app/penEdit.h"
#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "model/hostServices.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/textFields.h"
#include "widgets/recordColours.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <string>

namespace {

// Ranges of the fields, in the units they show.
constexpr double POWER_MAX = 1000; // %
// The largest stored speed is 100000 x 1000 = 100000000, which still fits the int32_t that
// truncated returns.
constexpr double SPEED_MIN = 1, SPEED_MAX = 100000; // mm/s
// The lower limit is one stored unit: 0.0001 mm x 10000 = 1, so a tool size typed here cannot
// become 0.
constexpr double TOOL_SIZE_MIN = 0.0001, TOOL_SIZE_MAX = 1000;
// Applied with both signs to the on and off delays, but from 0 upward to the in-polygon delay.
constexpr double DELAY_LIMIT = 100000; // ms
// Used with both signs; it stays inside the 32-bit int range, which ends at 2147483647.
constexpr int CUSTOM_LIMIT = 2000000000;

// value x factor, truncated toward zero; the product is taken to six
// decimals first so that binary noise below them cannot take a unit off.
int32_t truncated(double value, double factor)
{
    // 12.3456 mm/s with factor 1000 gives 12345.6 and is stored as 12345; a delay of -0.0015 ms
    // gives -1.5 and is stored as -1. Callers clamp the value first, which keeps the cast within
    // int32_t.
    const double product = std::round(value * factor * 1e6) / 1e6;
    return static_cast<int32_t>(std::trunc(product));
}

wxSlider *verticalSlider(wxWindow *parent, int id, int min, int max)
{
    // wxSL_INVERSE puts the minimum at the bottom, so dragging up raises the value.
    return new wxSlider(parent, id, min, min, max, wxDefaultPosition, wxSize(-1, 150), wxSL_VERTICAL | wxSL_INVERSE);
}

void refreshViews()
{
    host().refreshCanvas();
}

} // namespace

// The controls are built before the handlers are bound, and ShowPen comes last because it writes
// to those controls. The handlers sit on the dialog itself: command events from the pages
// propagate up to it, so one function per event kind can serve the whole notebook.
DlgPenSettings::DlgPenSettings(MainWin &window, const wxString &title, projectData *projectRecord)
    : wxDialog(&window, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      project(projectRecord), views(window.CanvasSwitcher()), penIndex(0), speedChanged(false), owner(window)
{
    Build();
    Bind(wxEVT_BUTTON, &DlgPenSettings::OnCommand, this);
    Bind(wxEVT_CHECKBOX, &DlgPenSettings::OnCommand, this);
    Bind(wxEVT_COMBOBOX, &DlgPenSettings::OnCommand, this);
    Bind(wxEVT_TEXT_ENTER, &DlgPenSettings::OnCommand, this);
    Bind(wxEVT_SPINCTRL, &DlgPenSettings::OnCommand, this);
    // Thumb tracking updates the pen while the slider is being dragged; the changed event also
    // covers moves that finish without a drag, such as those by keyboard.
    Bind(wxEVT_SCROLL_THUMBTRACK, &DlgPenSettings::OnScroll, this);
    Bind(wxEVT_SCROLL_CHANGED, &DlgPenSettings::OnScroll, this);
    Bind(wxEVT_CLOSE_WINDOW, &DlgPenSettings::OnClose, this);
    penList->SetSelection(0);
    ShowPen(0);
    EnableOffColour();
}

// Covers destruction by another route than CloseDialog, for example along with the parent window.
// After OK or the close box the owner has already had this call, so it must accept it twice for
// the same dialog.
DlgPenSettings::~DlgPenSettings()
{
    owner.ForgetPenSettingsDialog(this);
}

void DlgPenSettings::ForwardFocusLoss(wxWindow *control, wxEventType kind)
{
    // Leaving a control applies it, as its own command does.
    const int id = control->GetId();
    // The id and event kind are captured by value because the handler outlives this call. Leaving
    // a field stores it even when nothing was typed.
    control->Bind(wxEVT_KILL_FOCUS, [this, id, kind](wxFocusEvent &focus) {
        // The control needs the focus event for its own handling, so it is passed on before
        // anything else happens.
        focus.Skip();
        // Focus can also be lost while the dialog is being torn down, when neither the pen nor the
        // sibling controls may be touched.
        if (IsBeingDeleted())
            return;
        // The command carries no value or event object. That is enough, because OnCommand goes by
        // the id and reads the control directly.
        wxCommandEvent command(kind, id);
        OnCommand(command);
    });
}

// wxTE_PROCESS_ENTER makes the Enter key arrive as wxEVT_TEXT_ENTER instead of pressing the
// default button. The initial 0 is a placeholder until ShowPen fills the field.
tovaFloatCtrl *DlgPenSettings::NumberField(wxWindow *parent, int id)
{
    auto *field = new tovaFloatCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER, 0);
    ForwardFocusLoss(field, wxEVT_TEXT_ENTER);
    return field;
}

// Starts at min, which is in range by definition; ShowPen replaces it with the pen's value.
// Leaving the control is forwarded as wxEVT_SPINCTRL, the same kind its arrows send.
wxSpinCtrl *DlgPenSettings::SpinField(wxWindow *parent, int id, int min, int max)
{
    auto *spin = new wxSpinCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, min, max, min);
    ForwardFocusLoss(spin, wxEVT_SPINCTRL);
    return spin;
}

// Creates the controls without any pen values. The flex grids fill row by row in the order of the
// Add calls, so an empty cell needs a spacer; leaving one out shifts everything after it.
void DlgPenSettings::Build()
{
    wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
    penList = new vadoPenComboBox(this, ID_PEN_LIST, wxCB_READONLY, project, owner.PenBoxes());
    // This entry follows the pens in the list, so choosing it gives the index just past the last
    // pen, which ShowPen takes as the request to append one.
    penList->AppendCommand(translate("Append new pen") + "...");
    sizer->Add(penList, 0, wxEXPAND | wxALL, 5);

    notebook = new wxNotebook(this, wxID_ANY);
    auto toAll = [](wxWindow *parent, int id) { return new wxButton(parent, id, translate("To All Pens")); };

    // General.
    wxPanel *general = new wxPanel(notebook);
    wxBoxSizer *generalSizer = new wxBoxSizer(wxVERTICAL);
    wxFlexGridSizer *columns = new wxFlexGridSizer(4, 5, 10);
    power = NumberField(general, ID_POWER);
    // The slider works in tenths of a percent: 455 stands for 45.5 %, and its top for 100 %. The
    // typed field accepts values up to POWER_MAX.
    powerSlider = verticalSlider(general, ID_POWER_SLIDER, 0, 1000);
    frequency = SpinField(general, ID_FREQUENCY, PEN_FREQUENCY_MIN, PEN_FREQUENCY_MAX);
    frequencySlider = verticalSlider(general, ID_FREQUENCY_SLIDER, PEN_FREQUENCY_MIN, PEN_FREQUENCY_MAX);
    onSpeed = NumberField(general, ID_ON_SPEED);
    onSpeedSlider = verticalSlider(general, ID_ON_SPEED_SLIDER, int(SPEED_MIN), int(SPEED_MAX));
    offSpeed = NumberField(general, ID_OFF_SPEED);
    offSpeedSlider = verticalSlider(general, ID_OFF_SPEED_SLIDER, int(SPEED_MIN), int(SPEED_MAX));
    for (const char *heading : {"Power", "Freqency", "On Speed", "Off Speed"})
        columns->Add(new wxStaticText(general, wxID_ANY, translate(heading)));
    columns->Add(power);
    columns->Add(frequency);
    columns->Add(onSpeed);
    columns->Add(offSpeed);
    for (wxSlider *slider : {powerSlider, frequencySlider, onSpeedSlider, offSpeedSlider})
        columns->Add(slider, 0, wxALIGN_CENTRE);
    for (const char *unit : {"[%]", "[Hz]", "[mm/sec]", "[mm/sec]"})
        columns->Add(new wxStaticText(general, wxID_ANY, unit));
    // Power and frequency have no button for all pens; the two spacers keep the buttons under the
    // speed columns.
    columns->AddSpacer(0);
    columns->AddSpacer(0);
    columns->Add(toAll(general, ID_ALL_ON_SPEED));
    columns->Add(toAll(general, ID_ALL_OFF_SPEED));
    generalSizer->Add(columns, 0, wxALL, 5);

    wxFlexGridSizer *rows = new wxFlexGridSizer(4, 5, 5);
    name = new wxTextCtrl(general, ID_NAME, wxString(), wxDefaultPosition, wxSize(200, -1), wxTE_PROCESS_ENTER);
    // Limits typing to what a pen's name field takes; OnCommand still checks the converted text
    // before storing it.
    name->SetMaxLength(PEN_NAME_MAX_CHARS);
    ForwardFocusLoss(name, wxEVT_TEXT_ENTER);
    rows->Add(new wxStaticText(general, wxID_ANY, translate("Pen Name") + ":"));
    rows->Add(name);
    rows->AddSpacer(0);
    rows->AddSpacer(0);
    toolSize = NumberField(general, ID_TOOL_SIZE);
    rows->Add(new wxStaticText(general, wxID_ANY, translate("Tool Size") + ":"));
    rows->Add(toolSize);
    rows->Add(new wxStaticText(general, wxID_ANY, "mm"));
    rows->Add(toAll(general, ID_ALL_TOOL_SIZE));
    drawOffMoves = new wxCheckBox(general, ID_DRAW_OFF_MOVES, translate("Draw Off-Movements"));
    rows->Add(drawOffMoves);
    rows->AddSpacer(0);
    rows->AddSpacer(0);
    rows->Add(toAll(general, ID_ALL_DRAW_OFF_MOVES));
    defaultPen = new wxCheckBox(general, ID_DEFAULT_PEN, translate("Use As Default Pen"));
    rows->Add(defaultPen);
    rows->AddSpacer(0);
    rows->AddSpacer(0);
    rows->AddSpacer(0);
    // The button's background is where the dialog keeps the colour shown: ShowPen sets it and
    // ChooseColour starts from it.
    onColour = new wxButton(general, ID_ON_COLOUR, wxString(), wxDefaultPosition, wxSize(60, -1));
    rows->Add(new wxStaticText(general, wxID_ANY, translate("Pen On-Colour") + ":"));
    rows->Add(onColour);
    rows->AddSpacer(0);
    rows->AddSpacer(0);
    offColourLabel = new wxStaticText(general, wxID_ANY, translate("Pen Off-Colour") + ":");
    offColour = new wxButton(general, ID_OFF_COLOUR, wxString(), wxDefaultPosition, wxSize(60, -1));
    // Kept as a member, unlike the other buttons of its kind, because EnableOffColour greys it.
    offColourToAll = toAll(general, ID_ALL_OFF_COLOUR);
    rows->Add(offColourLabel);
    rows->Add(offColour);
    rows->AddSpacer(0);
    rows->Add(offColourToAll);
    generalSizer->Add(rows, 0, wxALL, 5);
    general->SetSizer(generalSizer);

    // Miscellaneous.
    wxPanel *misc = new wxPanel(notebook);
    wxFlexGridSizer *delays = new wxFlexGridSizer(4, 5, 5);
    // Adds one complete row of four cells and returns the field, so that ShowPen and OnCommand can
    // reach it later.
    auto delayRow = [&](const char *text, int id, int allId) {
        tovaFloatCtrl *field = NumberField(misc, id);
        delays->Add(new wxStaticText(misc, wxID_ANY, translate(text) + ":"));
        delays->Add(field);
        // The unit as the laser edition's delays show it, in German too.
        delays->Add(new wxStaticText(misc, wxID_ANY, translate("msec")));
        delays->Add(toAll(misc, allId));
        return field;
    };
    onDelay = delayRow("Tool On Delay", ID_ON_DELAY, ID_ALL_ON_DELAY);
    offDelay = delayRow("Tool Off Delay", ID_OFF_DELAY, ID_ALL_OFF_DELAY);
    polygonDelay = delayRow("In-Polygon Delay", ID_POLYGON_DELAY, ID_ALL_POLYGON_DELAY);
    misc->SetSizer(delays);

    // Custom: the project's names and units, as they are stored.
    wxPanel *customPage = new wxPanel(notebook);
    wxFlexGridSizer *customRows = new wxFlexGridSizer(4, 5, 5);
    // The loop index is added to both id bases, and OnCommand and ToAllPens subtract the base
    // again to find the parameter: 2242 and 2282 both mean index 2. The two id ranges must
    // therefore stay contiguous and in the same order as customParams.
    for (int i = 0; i < PEN_CUSTOM_PARAM_COUNT; ++i) {
        customLabels[i] = new wxStaticText(customPage, wxID_ANY,
                                           utf16beToString(project->customParamNames[i], CUSTOM_NAME_TEXT_SIZE));
        custom[i] = SpinField(customPage, ID_CUSTOM_FIRST + i, -CUSTOM_LIMIT, CUSTOM_LIMIT);
        customUnits[i] = new wxStaticText(customPage, wxID_ANY,
                                          utf16beToString(project->customParamUnits[i], CUSTOM_UNIT_TEXT_SIZE));
        customRows->Add(customLabels[i]);
        customRows->Add(custom[i]);
        customRows->Add(customUnits[i]);
        customRows->Add(toAll(customPage, ID_ALL_CUSTOM_FIRST + i));
    }
    customPage->SetSizer(customRows);

    notebook->AddPage(general, translate("General"));
    notebook->AddPage(misc, translate("Miscellaneous"));
    notebook->AddPage(customPage, translate("Custom"));
    sizer->Add(notebook, 1, wxEXPAND | wxALL, 5);
    sizer->Add(new wxButton(this, wxID_OK), 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizerAndFit(sizer);
}

// Looks the pen up afresh on each call instead of keeping a pointer, since the pen list can change
// while this modeless dialog is open. An index outside the list gives null, which callers must
// check.
penData *DlgPenSettings::CurrentPen() const
{
    if (!project || penIndex < 0 || static_cast<size_t>(penIndex) >= project->pens.size())
        return nullptr;
    return project->pens[static_cast<size_t>(penIndex)];
}

void DlgPenSettings::ShowPen(int index)
{
    // A list without a selection reports a negative index; the pen shown then stays.
    if (index < 0)
        return;
    if (static_cast<size_t>(index) >= project->pens.size()) {
        wxString added;
        if (!addPen(added, project)) {
            // No pen was added, so the list goes back to the pen still shown; penIndex has not
            // been touched yet.
            penList->SetSelection(penIndex);
            return;
        }
        // The new pen is the last one, whatever larger index was passed in, and the list has to
        // point at it rather than at the command entry.
        index = static_cast<int>(project->pens.size()) - 1;
        penList->SetSelection(index);
    }
    penIndex = index;
    const penData &pen = *project->pens[static_cast<size_t>(index)];
    // ChangeValue, unlike SetValue on a text control, sends no text event, so filling the field
    // does not look like typing.
    name->ChangeValue(utf16beToString(pen.penName, PEN_NAME_TEXT_SIZE));
    frequency->SetValue(pen.frequency);
    frequencySlider->SetValue(pen.frequency);
    // Power is stored in thousandths of a percent: 45500 shows as 45.5 in the field and as 455 on
    // the slider.
    power->SetValue(pen.power * 0.001);
    powerSlider->SetValue(static_cast<int>(pen.power * 0.01));
    // Speeds are stored in thousandths of a mm/s: 1500000 shows as 1500 in both the field and the
    // slider, which drops any fraction.
    onSpeed->SetValue(pen.markSpeed * 0.001);
    onSpeedSlider->SetValue(static_cast<int>(pen.markSpeed * 0.001));
    offSpeed->SetValue(pen.jumpSpeed * 0.001);
    offSpeedSlider->SetValue(static_cast<int>(pen.jumpSpeed * 0.001));
    onDelay->SetValue(pen.toolOnDelay * 0.001);
    offDelay->SetValue(pen.toolOffDelay * 0.001);
    polygonDelay->SetValue(pen.inPolygonDelay * 0.001);
    // The tool size has a finer unit than the other values, a ten-thousandth of a millimetre: 2500
    // shows as 0.25 mm.
    toolSize->SetValue(pen.toolSize * 0.0001);
    onColour->SetBackgroundColour(colourFromRecord(pen.onColour));
    offColour->SetBackgroundColour(colourFromRecord(pen.offColour));
    drawOffMoves->SetValue(pen.penFlags & PEN_FLAG_OFF_MOVES);
    defaultPen->SetValue(pen.penFlags & PEN_FLAG_DEFAULT);
    for (int i = 0; i < PEN_CUSTOM_PARAM_COUNT; ++i)
        custom[i]->SetValue(pen.customParams[i]);
}

// Works from the check boxes, not from the pen, so they must already show the current state.
void DlgPenSettings::EnableOffColour()
{
    const bool offMoves = drawOffMoves->GetValue();
    offColourLabel->Enable(offMoves);
    offColour->Enable(offMoves);
    offColourToAll->Enable(offMoves);
    // Once checked, the box is disabled. The flag leaves this pen when the box is checked for
    // another one.
    defaultPen->Enable(!defaultPen->GetValue());
}

// Mirrors a slider into its field and stores the value in the pen. Other ids fall through to the
// default branch and change nothing.
void DlgPenSettings::OnScroll(wxScrollEvent &event)
{
    // Created before the pen is looked up and alive until the handler returns, so the changes
    // below all happen within its lifetime.
    const penEdit edit(project);
    penData *pen = CurrentPen();
    if (!pen)
        return;
    switch (event.GetId()) {
    case ID_POWER_SLIDER:
        power->SetValue(powerSlider->GetValue() * 0.1);
        // Both results come from the whole slider position, so no rounding is needed: 455 shows as
        // 45.5 and is stored as 45500.
        pen->power = powerSlider->GetValue() * 100;
        break;
    case ID_FREQUENCY_SLIDER:
        frequency->SetValue(frequencySlider->GetValue());
        pen->frequency = frequencySlider->GetValue();
        break;
    case ID_ON_SPEED_SLIDER:
        onSpeed->SetValue(onSpeedSlider->GetValue());
        // Reads the value back through the field, so a dragged speed gets the same limits and
        // scaling as a typed one.
        pen->markSpeed = truncated(onSpeed->GetValue(SPEED_MIN, SPEED_MAX), 1000);
        speedChanged = true;
        break;
    case ID_OFF_SPEED_SLIDER:
        offSpeed->SetValue(offSpeedSlider->GetValue());
        pen->jumpSpeed = truncated(offSpeed->GetValue(SPEED_MIN, SPEED_MAX), 1000);
        speedChanged = true;
        break;
    default:
        break;
    }
}

// Returns false on Cancel, leaving the button and *chosen unchanged, so the caller stores a colour
// only after true.
bool DlgPenSettings::ChooseColour(wxButton *button, const wxString &title, uint32_t *chosen)
{
    wxColourDialog local(this);
    // Prefers the main window's dialog. The local one is declared in the same scope so that the
    // pointer stays valid through ShowModal and the reading of the result.
    wxColourDialog *dialog = owner.ColourDialog() ? owner.ColourDialog() : &local;
    dialog->GetColourData().SetColour(button->GetBackgroundColour());
    dialog->SetTitle(title);
    dialog->Centre();
    if (dialog->ShowModal() != wxID_OK)
        return false;
    const wxColour colour = dialog->GetColourData().GetColour();
    button->SetBackgroundColour(colour);
    *chosen = colourToRecord(colour);
    return true;
}

// Copies one value, chosen by the button's id, from the pen shown to the whole list once the user
// has agreed.
void DlgPenSettings::ToAllPens(int id)
{
    // The two sentences are parted by CR LF. A translation line cannot hold
    // a CR, so the text is looked up with a line feed and the CR added after.
    wxString question =
        translate("Do you really want to set this value to all pens?\nThis operation can't be reverted!");
    question.Replace("\n", "\r\n");
    const int answer = wxMessageBox(question, translate("Question"), wxYES_NO | wxICON_QUESTION, this);
    // Looked up after the message box has closed, so no pen pointer is held while it runs.
    const penData *shown = CurrentPen();
    if (answer != wxYES || !shown)
        return;
    // A copy, because the loop also writes to the pen shown; the source stays fixed throughout.
    const penData source = *shown;
    for (penData *pen : project->pens) {
        switch (id) {
        case ID_ALL_ON_SPEED:
            pen->markSpeed = source.markSpeed;
            break;
        case ID_ALL_OFF_SPEED:
            pen->jumpSpeed = source.jumpSpeed;
            break;
        case ID_ALL_TOOL_SIZE:
            pen->toolSize = source.toolSize;
            break;
        case ID_ALL_DRAW_OFF_MOVES:
            // Changes just this one bit, so which pen is the default is not affected. The state
            // comes from the check box, not from source.
            pen->penFlags =
                drawOffMoves->GetValue() ? pen->penFlags | PEN_FLAG_OFF_MOVES : pen->penFlags & ~PEN_FLAG_OFF_MOVES;
            break;
        case ID_ALL_OFF_COLOUR:
            pen->offColour = source.offColour;
            break;
        case ID_ALL_ON_DELAY:
            pen->toolOnDelay = source.toolOnDelay;
            break;
        case ID_ALL_OFF_DELAY:
            pen->toolOffDelay = source.toolOffDelay;
            break;
        case ID_ALL_POLYGON_DELAY:
            pen->inPolygonDelay = source.inPolygonDelay;
            break;
        default:
            // The id is checked against the parameter range before it becomes an array index.
            if (id >= ID_ALL_CUSTOM_FIRST && id < ID_ALL_CUSTOM_FIRST + PEN_CUSTOM_PARAM_COUNT)
                pen->customParams[id - ID_ALL_CUSTOM_FIRST] = source.customParams[id - ID_ALL_CUSTOM_FIRST];
            break;
        }
    }
    if (id == ID_ALL_TOOL_SIZE)
        refreshViews();
}

// recompute is true for OK and false for the close box. The selection is invalidated only if a
// speed has been stored since the flag was last cleared, and only if there is a main canvas.
void DlgPenSettings::CloseDialog(bool recompute)
{
    if (recompute && speedChanged && views)
        if (DrawCanvas *canvas = views->GetMainCanvas())
            canvas->InvalidateSelection();
    // The owner drops its pointer before destruction starts. Destroy defers the deletion of a
    // top-level window, so the event handler that led here can still return normally.
    owner.ForgetPenSettingsDialog(this);
    Destroy();
}

// The edits are already in the pens, so closing undoes nothing. Unlike OK, this path neither marks
// the project changed here nor invalidates the selection.
void DlgPenSettings::OnClose(wxCloseEvent &)
{
    CloseDialog(false);
}

// Handles buttons, check boxes, the pen list, Enter, spin changes and the commands made by
// ForwardFocusLoss. It relies on the id alone, since those forwarded commands carry nothing else.
void DlgPenSettings::OnCommand(wxCommandEvent &event)
{
    const int id = event.GetId();
    if (id == wxID_OK) {
        // Confirming the pens counts as a change of the project, as the
        // other settings dialogs' OK does.
        markProjectChanged(project);
        CloseDialog(true);
        return;
    }
    const penEdit edit(project);
    penData *pen = CurrentPen();
    // Handled before the null check, so a pen can still be chosen or added when penIndex no longer
    // points at one.
    if (id == ID_PEN_LIST) {
        ShowPen(penList->GetSelection());
        EnableOffColour();
        return;
    }
    if (!pen) {
        EnableOffColour();
        return;
    }
    uint32_t colour = 0;
    switch (id) {
    case ID_POWER: {
        const double value = power->GetValue(0, POWER_MAX);
        // The slider loses what is finer than a tenth of a percent, the pen does not: 45.57 puts
        // the slider at 455 and is stored as 45570.
        powerSlider->SetValue(static_cast<int>(value * 10));
        pen->power = truncated(value, 1000);
        break;
    }
    case ID_FREQUENCY:
        frequencySlider->SetValue(frequency->GetValue());
        pen->frequency = frequency->GetValue();
        break;
    case ID_ON_SPEED: {
        const double value = onSpeed->GetValue(SPEED_MIN, SPEED_MAX);
        onSpeedSlider->SetValue(static_cast<int>(value));
        pen->markSpeed = truncated(value, 1000);
        // Set whenever a speed is stored, whether or not it differs from the old one.
        speedChanged = true;
        break;
    }
    case ID_OFF_SPEED: {
        const double value = offSpeed->GetValue(SPEED_MIN, SPEED_MAX);
        offSpeedSlider->SetValue(static_cast<int>(value));
        pen->jumpSpeed = truncated(value, 1000);
        speedChanged = true;
        break;
    }
    case ID_ON_DELAY:
        pen->toolOnDelay = truncated(onDelay->GetValue(-DELAY_LIMIT, DELAY_LIMIT), 1000);
        // The tool goes on before it goes off again.
        if (pen->toolOnDelay >= pen->toolOffDelay) {
            // The delay just entered gives way and the other stays. With the off delay at 100 ms
            // (100000), a typed 120 becomes 99999 and the field shows 99.999.
            pen->toolOnDelay = pen->toolOffDelay - 1;
            onDelay->SetValue(pen->toolOnDelay * 0.001);
        }
        break;
    case ID_OFF_DELAY:
        pen->toolOffDelay = truncated(offDelay->GetValue(-DELAY_LIMIT, DELAY_LIMIT), 1000);
        if (pen->toolOffDelay <= pen->toolOnDelay) {
            // The same rule from the other side: with the on delay at 50 ms (50000), a typed 20
            // becomes 50001 and shows as 50.001.
            pen->toolOffDelay = pen->toolOnDelay + 1;
            offDelay->SetValue(pen->toolOffDelay * 0.001);
        }
        break;
    case ID_POLYGON_DELAY:
        pen->inPolygonDelay = truncated(polygonDelay->GetValue(0, DELAY_LIMIT), 1000);
        break;
    case ID_TOOL_SIZE:
        pen->toolSize = truncated(toolSize->GetValue(TOOL_SIZE_MIN, TOOL_SIZE_MAX), 10000);
        if (views)
            if (DrawCanvas *canvas = views->GetMainCanvas())
                canvas->InvalidateSelection();
        // The selection has just been invalidated, which is what the flag would have CloseDialog
        // do, so it need not be done again for earlier speed changes.
        speedChanged = false;
        refreshViews();
        break;
    case ID_ON_COLOUR:
        if (ChooseColour(onColour, translate("Choose the pens on drawing colour"), &colour)) {
            pen->onColour = colour;
            // The pen lists show the on-colour, so they are updated along with the canvas; the
            // off-colour below needs just the canvas.
            penList->SetPenColourInAll(static_cast<unsigned>(penIndex), colour);
            refreshViews();
        }
        break;
    case ID_OFF_COLOUR:
        if (ChooseColour(offColour, translate("Choose the pens off drawing colour"), &colour)) {
            pen->offColour = colour;
            refreshViews();
        }
        break;
    case ID_DEFAULT_PEN:
        // Cleared on the whole list first and then set on the pen shown, which leaves exactly one
        // default pen.
        for (penData *other : project->pens)
            other->penFlags &= ~PEN_FLAG_DEFAULT;
        pen->penFlags |= PEN_FLAG_DEFAULT;
        break;
    case ID_DRAW_OFF_MOVES:
        pen->penFlags =
            drawOffMoves->GetValue() ? pen->penFlags | PEN_FLAG_OFF_MOVES : pen->penFlags & ~PEN_FLAG_OFF_MOVES;
        refreshViews();
        break;
    case ID_NAME: {
        // A name longer than the field holds leaves the stored one as it is.
        const wxString text = name->GetValue();
        // Zeroed and as large as the stored field, so a shorter new name leaves no tail of the old
        // one behind.
        uint8_t field[PEN_NAME_TEXT_SIZE] = {};
        if (stringToUtf16be(text, field, sizeof field)) {
            std::copy(field, field + sizeof field, pen->penName);
            // Renames the list entries only after the name was stored, so lists and pen cannot
            // disagree over a name that did not fit.
            penList->RenamePenInAll(static_cast<unsigned>(penIndex), text);
        }
        break;
    }
    default:
        // The two id ranges are tested here instead of by case labels. A new button for all pens
        // needs an id between ID_ALL_ON_SPEED and the end of the custom range to reach ToAllPens,
        // and a case there.
        if (id >= ID_CUSTOM_FIRST && id < ID_CUSTOM_FIRST + PEN_CUSTOM_PARAM_COUNT)
            pen->customParams[id - ID_CUSTOM_FIRST] = custom[id - ID_CUSTOM_FIRST]->GetValue();
        else if (id >= ID_ALL_ON_SPEED && id < ID_ALL_CUSTOM_FIRST + PEN_CUSTOM_PARAM_COUNT)
            ToAllPens(id);
        break;
    }
    // Any command may have changed a check box, so the enabled states are refreshed at the end of
    // each one that gets this far.
    EnableOffColour();
}

// The parent and pen arguments are ignored; the main window is the parent. The dialog destroys
// itself through CloseDialog, so the caller must not delete it.
wxDialog *makePenSettingsDialog(MainWin &window, wxWindow *, projectData *project, int)
{
    return new DlgPenSettings(window, translate("Pen Settings"), project);
}

#endif // QV_EDITION_TOOL
