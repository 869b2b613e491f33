/*
 * Builds the pen settings dialog and keeps its controls and the current pen's record in step.
 * ShowPen copies a pen into the controls; on the way back, Enter, focus loss, spin and click
 * events go to OnCommand, which picks the action by control id, while slider movements go to
 * OnScroll. Both handlers first test that the dialog is still open and that a pen exists, and the
 * private helpers they call rely on that. UpdateEnables must follow a change of pen or flags,
 * because the pilot flag and the laser kind decide which rows can be edited. Finish ends the
 * dialog by both routes, OK and the close box.
 */
#include "app/DlgPenSettings.h"

#if !QV_EDITION_TOOL

#include "app/MainWin.h"
#include "app/penEdit.h"
#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/textFields.h"
#include "plugins/pluginInterface.h"
#include "widgets/recordColours.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/gbsizer.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <string>

namespace {

// A vertical slider has its minimum at the top; the inverse style turns it so that larger values
// are higher up.
constexpr long SLIDER_STYLE = wxSL_VERTICAL | wxSL_INVERSE;

void redrawViews(DrawCanvasSwitcher *views)
{
    if (views)
        views->Refresh();
}

// Both the switcher and its main canvas may be null; the call then does nothing.
void invalidateSelection(DrawCanvasSwitcher *views)
{
    if (views)
        if (DrawCanvas *canvas = views->GetMainCanvas())
            canvas->InvalidateSelection();
}

// The colon is added after the lookup, so the translation key is the bare label.
wxString colonLabel(const wxString &text)
{
    return translate(text) + ":";
}

} // namespace

// The project and the parent must not be null, since the body dereferences both. The {1, 2} ranges
// in the initialiser list merely give the scales a valid start; the real limits replace them
// before a slider is built.
DlgPenSettings::DlgPenSettings(MainWin &window, wxWindow *parent, const wxString &title, projectData *penProject,
                               int pen)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      project(penProject), views(window.CanvasSwitcher()),
      frequencyScale({1, 2}, false), markSpeed{&penData::markSpeed, {1, 2}, sliderScale({1, 2}, false)},
      jumpSpeed{&penData::jumpSpeed, {1, 2}, sliderScale({1, 2}, false)}, owner(window)
{
    const penLimits limits = usablePenLimits(*project);
    frequencyLimits = limits.frequency;
    // The project flags choose between a logarithmic and a linear scale, separately for the
    // frequency and the two speeds. The scale is fixed here for the life of the dialog.
    frequencyScale = sliderScale(limits.frequency, (project->projectFlags & PROJECT_FLAG_LOG_FREQUENCY) != 0);
    markSpeed.limits = limits.markSpeed;
    markSpeed.scale = sliderScale(limits.markSpeed, (project->projectFlags & PROJECT_FLAG_LOG_MARK_SPEED) != 0);
    jumpSpeed.limits = limits.jumpSpeed;
    jumpSpeed.scale = sliderScale(limits.jumpSpeed, (project->projectFlags & PROJECT_FLAG_LOG_JUMP_SPEED) != 0);

    wxBoxSizer *top = new wxBoxSizer(wxVERTICAL);
    penBox = new vadoPenComboBox(this, wxID_ANY, wxCB_READONLY, project, window.PenBoxes());
    // The command entry is no pen. ShowPen takes an index past the end of the pen list as the wish
    // for a new pen.
    penBox->AppendCommand(translate("Append new pen") + "...", 0xFFFFFFFFu);
    top->Add(penBox, 0, wxEXPAND | wxALL, 5);
    wxNotebook *notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_MULTILINE);
    top->Add(notebook, 1, wxEXPAND | wxALL, 5);

    auto text = [](wxWindow *page, const wxString &label) { return new wxStaticText(page, wxID_ANY, label); };
    auto toAllButton = [](wxWindow *page) { return new wxButton(page, wxID_ANY, translate("To All Pens")); };
    // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER, and Enter would not
    // commit the value.
    auto numberField = [](wxWindow *page) {
        return new tovaFloatCtrl(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER, 0.0);
    };
    // The row arrives by value with its label, member, bounds, scale and rule set. The lambda
    // creates the four controls, lays them over an eight-column grid (label 0 to 2, field 3 and 4,
    // unit 5, button 6 and 7) and stores the finished copy, which the handlers search later.
    auto addNumberRow = [&](wxWindow *page, wxGridBagSizer *grid, int row, numberRow entry, const wxString &unit) {
        entry.labelText = text(page, colonLabel(entry.label));
        entry.field = numberField(page);
        entry.unitText = text(page, unit);
        entry.toAll = toAllButton(page);
        grid->Add(entry.labelText, wxGBPosition(row, 0), wxGBSpan(1, 3), wxALIGN_CENTER_VERTICAL);
        grid->Add(entry.field, wxGBPosition(row, 3), wxGBSpan(1, 2), wxEXPAND);
        grid->Add(entry.unitText, wxGBPosition(row, 5), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL);
        grid->Add(entry.toAll, wxGBPosition(row, 6), wxGBSpan(1, 2), wxEXPAND);
        numbers.push_back(entry);
    };
    // Same layout as a number row, but the value is a plain integer without a scale. The low bound
    // also serves as the starting value until ShowPen fills in the pen's own.
    auto addSpinRow = [&](wxWindow *page, wxGridBagSizer *grid, int row, spinRow entry, const wxString &unit, int lo,
                          int hi) {
        entry.labelText = text(page, colonLabel(entry.label));
        entry.spin = new wxSpinCtrl(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, lo, hi, lo);
        entry.unitText = text(page, unit);
        entry.toAll = toAllButton(page);
        grid->Add(entry.labelText, wxGBPosition(row, 0), wxGBSpan(1, 3), wxALIGN_CENTER_VERTICAL);
        grid->Add(entry.spin, wxGBPosition(row, 3), wxGBSpan(1, 2), wxEXPAND);
        grid->Add(entry.unitText, wxGBPosition(row, 5), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL);
        grid->Add(entry.toAll, wxGBPosition(row, 6), wxGBSpan(1, 2), wxEXPAND);
        spins.push_back(entry);
    };
    auto separator = [&](wxWindow *page, wxGridBagSizer *grid, int row) {
        grid->Add(new wxStaticLine(page), wxGBPosition(row, 0), wxGBSpan(1, 8), wxEXPAND);
    };

    // "General"
    wxPanel *general = new wxPanel(notebook);
    wxGridBagSizer *grid = new wxGridBagSizer(4, 4);
    grid->Add(text(general, colonLabel("Pen Name")), wxGBPosition(0, 0), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL);
    nameField = new wxTextCtrl(general, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    nameField->SetMaxLength(PEN_NAME_MAX_CHARS);
    grid->Add(static_cast<wxTextCtrl *>(nameField), wxGBPosition(0, 2), wxGBSpan(1, 6), wxEXPAND);
    powerCaption = text(general, translate("Power"));
    powerUnit = text(general, "[%]");
    // The slider counts tenths of a percent and the pen stores thousandths: position 1000 is 100
    // %, stored as 100000.
    powerSlider = new wxSlider(general, wxID_ANY, 0, 0, 1000, wxDefaultPosition, wxSize(-1, 150), SLIDER_STYLE);
    powerField = numberField(general);
    frequencyCaption = text(general, translate("Freqency"));
    frequencyUnit = text(general, "[Hz]");
    // The slider's range is the pair of limits even on a logarithmic scale. Position and frequency
    // then differ, so go through frequencyScale to convert one into the other.
    frequencySlider = new wxSlider(general, wxID_ANY, frequencyLimits.lo, frequencyLimits.lo, frequencyLimits.hi,
                                   wxDefaultPosition, wxSize(-1, 150), SLIDER_STYLE);
    frequencySpin = new wxSpinCtrl(general, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, frequencyLimits.lo, frequencyLimits.hi,
                                   frequencyLimits.lo);
    grid->Add(powerCaption, wxGBPosition(1, 0), wxGBSpan(1, 2), wxALIGN_CENTER_HORIZONTAL);
    grid->Add(powerUnit, wxGBPosition(2, 0), wxGBSpan(1, 2), wxALIGN_CENTER_HORIZONTAL);
    grid->Add(powerSlider, wxGBPosition(3, 0), wxGBSpan(9, 2), wxEXPAND);
    grid->Add(powerField, wxGBPosition(12, 0), wxGBSpan(1, 2), wxEXPAND);
    grid->Add(frequencyCaption, wxGBPosition(1, 2), wxGBSpan(1, 2), wxALIGN_CENTER_HORIZONTAL);
    grid->Add(frequencyUnit, wxGBPosition(2, 2), wxGBSpan(1, 2), wxALIGN_CENTER_HORIZONTAL);
    grid->Add(frequencySlider, wxGBPosition(3, 2), wxGBSpan(9, 2), wxEXPAND);
    grid->Add(frequencySpin, wxGBPosition(12, 2), wxGBSpan(1, 2), wxEXPAND);
    // Power and frequency fill columns 0 to 3, so the speeds start at 4 and 6, each two columns
    // wide.
    int column = 4;
    for (speedColumn *speed : {&markSpeed, &jumpSpeed}) {
        speed->caption = text(general, translate(speed == &markSpeed ? "Mark Speed" : "Jump Speed"));
        speed->unitText = text(general, "[mm/sec]");
        speed->slider = new wxSlider(general, wxID_ANY, speed->limits.lo, speed->limits.lo, speed->limits.hi,
                                     wxDefaultPosition, wxSize(-1, 150), SLIDER_STYLE);
        speed->field = numberField(general);
        speed->toAll = toAllButton(general);
        grid->Add(speed->caption, wxGBPosition(1, column), wxGBSpan(1, 2), wxALIGN_CENTER_HORIZONTAL);
        grid->Add(speed->unitText, wxGBPosition(2, column), wxGBSpan(1, 2), wxALIGN_CENTER_HORIZONTAL);
        grid->Add(speed->slider, wxGBPosition(3, column), wxGBSpan(9, 2), wxEXPAND);
        grid->Add(speed->field, wxGBPosition(12, column), wxGBSpan(1, 2), wxEXPAND);
        grid->Add(speed->toAll, wxGBPosition(13, column), wxGBSpan(1, 2), wxEXPAND);
        column += 2;
    }
    separator(general, grid, 14);
    // The initialiser gives label, member, low bound, high bound, stored units per shown unit,
    // rounding and enable rule. Here 1 mm is stored as 10000, so the range ends at 10000000. Keep
    // the high bound times the scale within int32 when you change a row.
    addNumberRow(general, grid, 15, {"Spot Size", &penData::spotSize, 0.0001, 1000, 10000, false, enableRule::notPilot},
                 translate("mm"));
    separator(general, grid, 16);
    offMovesBox = new wxCheckBox(general, wxID_ANY, translate("Draw Off-Movements"));
    offMovesToAll = toAllButton(general);
    grid->Add(offMovesBox, wxGBPosition(17, 0), wxGBSpan(1, 6));
    grid->Add(offMovesToAll, wxGBPosition(17, 6), wxGBSpan(1, 2), wxEXPAND);
    defaultBox = new wxCheckBox(general, wxID_ANY, translate("Use As Default Pen"));
    pilotBox = new wxCheckBox(general, wxID_ANY, translate("Use For Pilot-Laser"));
    grid->Add(defaultBox, wxGBPosition(18, 0), wxGBSpan(1, 8));
    grid->Add(pilotBox, wxGBPosition(19, 0), wxGBSpan(1, 8));
    grid->Add(text(general, colonLabel("Pen On-Colour")), wxGBPosition(20, 0), wxGBSpan(1, 3), wxALIGN_CENTER_VERTICAL);
    onColourButton = new wxButton(general, wxID_ANY, wxString());
    grid->Add(onColourButton, wxGBPosition(20, 3), wxGBSpan(1, 3), wxEXPAND);
    offColourLabel = text(general, colonLabel("Pen Off-Colour"));
    offColourButton = new wxButton(general, wxID_ANY, wxString());
    offColourToAll = toAllButton(general);
    grid->Add(offColourLabel, wxGBPosition(21, 0), wxGBSpan(1, 3), wxALIGN_CENTER_VERTICAL);
    grid->Add(offColourButton, wxGBPosition(21, 3), wxGBSpan(1, 3), wxEXPAND);
    grid->Add(offColourToAll, wxGBPosition(21, 6), wxGBSpan(1, 2), wxEXPAND);
    // Row 3 is the first of the nine rows the sliders span, so spare height on the page makes the
    // sliders longer.
    grid->AddGrowableRow(3);
    general->SetSizer(grid);

    // "Scanner"
    wxPanel *scanner = new wxPanel(notebook);
    grid = new wxGridBagSizer(4, 4);
    const wxString msec = translate("msec");
    // The two laser delays may be negative, unlike the jump, mark and in-polygon delays below,
    // which start at 0. With 1000 stored units per msec, -1.5 is kept as -1500.
    addNumberRow(scanner, grid, 0,
                 {"Laser On Delay", &penData::laserOnDelay, -100000, 100000, 1000, false, enableRule::notPilot}, msec);
    addNumberRow(scanner, grid, 1,
                 {"Laser Off Delay", &penData::laserOffDelay, -100000, 100000, 1000, false, enableRule::notPilot},
                 msec);
    addNumberRow(scanner, grid, 2, {"Jump Delay", &penData::jumpDelay, 0, 100000, 1000, false, enableRule::notPilot},
                 msec);
    addNumberRow(scanner, grid, 3, {"Mark Delay", &penData::markDelay, 0, 100000, 1000, false, enableRule::always},
                 msec);
    addNumberRow(scanner, grid, 4,
                 {"In-Polygon Delay", &penData::inPolygonDelay, 0, 100000, 1000, false, enableRule::always}, msec);
    calculateDelaysButton = new wxButton(scanner, wxID_ANY, translate("Calculate Delays"));
    bitmapDefaultsButton = new wxButton(scanner, wxID_ANY, translate("Set Defaults for Bitmap Marking"));
    grid->Add(calculateDelaysButton, wxGBPosition(5, 3), wxGBSpan(1, 4), wxEXPAND);
    grid->Add(bitmapDefaultsButton, wxGBPosition(6, 3), wxGBSpan(1, 4), wxEXPAND);
    separator(scanner, grid, 7);
    // The two wobble rows are rounded to the nearest stored unit; the other number rows are
    // truncated.
    addNumberRow(scanner, grid, 8,
                 {"Wobble Frequency", &penData::wobbleFrequency, 0, 10000, 1000, true, enableRule::notPilot},
                 translate("Hz"));
    addNumberRow(scanner, grid, 9,
                 {"Wobble Amplitude", &penData::wobbleAmplitude, 0, 100, 1000, true, enableRule::notPilot},
                 translate("mm"));
    grid->AddGrowableCol(3);
    scanner->SetSizer(grid);

    // "Laser"
    wxPanel *laser = new wxPanel(notebook);
    grid = new wxGridBagSizer(4, 4);
    const wxString usec = translate("usec");
    // The rows of this page depend on the laser kind as well as on the pilot flag. Without a kind
    // of 1 to 3 they are all disabled.
    addNumberRow(laser, grid, 0,
                 {"Pulse Length", &penData::pulseLength, 0.001, 100000, 1000, false, enableRule::laserKind2}, msec);
    addNumberRow(laser, grid, 1,
                 {"First Pulse", &penData::firstPulse, 0.001, 100000, 1000, false, enableRule::laserKind2}, usec);
    addNumberRow(laser, grid, 2,
                 {"Half Period", &penData::halfPeriod, 0.001, 100000, 1000, false, enableRule::laserKind2}, msec);
    addNumberRow(
        laser, grid, 3,
        {"Stand-By Pulse Width", &penData::standbyPulseWidth, 0.001, 100000, 1000, false, enableRule::laserKind12},
        usec);
    addSpinRow(laser, grid, 4, {"Stand-By Frequency", &penData::standbyFrequency, enableRule::laserKind12},
               translate("Hz"), 1, 100000000);
    addSpinRow(laser, grid, 5, {"Waveform", &penData::waveform, enableRule::laserKind3}, wxString(), 0, 29);
    laser->SetSizer(grid);

    // The laser kind comes from the card's record; none without a card.
    if (project->cardConfig.deviceKind == DEVICE_KIND_SCANNER_CARD) {
        // Just the low four bits count, so 0x12 gives kind 2. At most one flag is set, and a value
        // outside 1 to 3 sets none.
        const uint32_t kind = project->cardConfig.laserKind & 0xF;
        if (kind >= 1 && kind <= 3)
            laserKind[kind] = true;
    }

    // Commits: Enter and focus loss of every field, spin arrows, clicks.
    penBox->Bind(wxEVT_COMBOBOX, &DlgPenSettings::OnCommand, this);
    std::vector<wxWindow *> fields = {static_cast<wxTextCtrl *>(nameField), powerField, markSpeed.field,
                                      jumpSpeed.field, frequencySpin};
    for (numberRow &row : numbers)
        fields.push_back(row.field);
    for (spinRow &row : spins)
        fields.push_back(row.spin);
    // Focus events do not travel up to the parent window, so the handler has to be bound to the
    // fields themselves.
    for (wxWindow *field : fields) {
        field->Bind(wxEVT_TEXT_ENTER, &DlgPenSettings::OnCommand, this);
        field->Bind(wxEVT_KILL_FOCUS, &DlgPenSettings::OnKillFocus, this);
    }
    frequencySpin->Bind(wxEVT_SPINCTRL, &DlgPenSettings::OnSpinCtrl, this);
    for (spinRow &row : spins)
        row.spin->Bind(wxEVT_SPINCTRL, &DlgPenSettings::OnSpinCtrl, this);
    for (wxCheckBox *box : {offMovesBox, defaultBox, pilotBox})
        box->Bind(wxEVT_CHECKBOX, &DlgPenSettings::OnCommand, this);
    // Button clicks are command events and do travel up, so this one binding serves all the
    // buttons, OK and those for all pens included.
    Bind(wxEVT_BUTTON, &DlgPenSettings::OnCommand, this);
    // One drag can reach OnScroll several times. Each call writes the slider's present position,
    // so a repeat stores the same value again.
    for (wxSlider *slider : {powerSlider, frequencySlider, markSpeed.slider, jumpSpeed.slider})
        slider->Bind(wxEVT_SCROLL_CHANGED, &DlgPenSettings::OnScroll, this);
    // wxEVT_SCROLL_* of every kind reach the handler through the slider's
    // generic event; thumb tracking included.
    for (wxSlider *slider : {powerSlider, frequencySlider, markSpeed.slider, jumpSpeed.slider})
        for (const auto &type : std::initializer_list<wxEventTypeTag<wxScrollEvent>>{
                 wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
                 wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE})
            slider->Bind(type, &DlgPenSettings::OnScroll, this);
    Bind(wxEVT_CLOSE_WINDOW, &DlgPenSettings::OnClose, this);

    // Pen 0 is shown first, as the fallback for an index that fails the test further down. If the
    // project has no pens, ShowPen tries to add one here.
    penBox->SetSelection(0);
    ShowPen(0);
    UpdateEnables();
    notebook->AddPage(general, translate("General"));
    notebook->AddPage(scanner, "Scanner");
    notebook->AddPage(laser, "Laser");
    top->Add(CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(top);
    {
        // The parent's position and size as it reports them.
        const wxPoint at = parent->GetPosition();
        const wxSize size = parent->GetSize();
        // GetSize has to come after SetSizerAndFit, which sets the final width. With the parent at
        // x 100 and 1000 wide, a dialog 400 wide goes to x 700, so that the right edges meet.
        Move(at.x + size.x - GetSize().x, at.y + 70);
    }
    // An index outside the list, such as -1, leaves pen 0 on show.
    if (pen >= 0 && static_cast<size_t>(pen) < project->pens.size()) {
        penBox->SetSelection(pen);
        ShowPen(pen);
    }
    UpdateEnables();
}

// Returns null just when the project has no pens. An index out of range falls back to 0, and that
// change stays in currentPen, so a mere read can switch the current pen.
penData *DlgPenSettings::Pen()
{
    // The list may have been replaced while the dialog was open.
    if (currentPen < 0 || static_cast<size_t>(currentPen) >= project->pens.size())
        currentPen = 0;
    return project->pens.empty() ? nullptr : project->pens[static_cast<size_t>(currentPen)];
}

// Makes the index current and fills the controls from that pen. An index outside the list asks
// addPen for a new pen: if the list then holds four pens, currentPen becomes 3. If addPen fails,
// pen 0 is taken.
void DlgPenSettings::ShowPen(int index)
{
    currentPen = index;
    if (project->pens.empty() || index < 0 || static_cast<size_t>(index) >= project->pens.size()) {
        wxString name;
        if (addPen(name, project))
            currentPen = static_cast<int>(project->pens.size()) - 1;
        else
            currentPen = 0;
        // Moves the box off the command entry, so that it names the pen whose values are shown.
        if (!project->pens.empty())
            penBox->SetSelection(currentPen);
    }
    const penData *pen = Pen();
    if (!pen)
        return;
    nameField->ChangeValue(utf16beToString(pen->penName, PEN_NAME_TEXT_SIZE));
    powerField->SetValue(pen->power * 0.001);
    // A power of 45678 shows as 45.678 and puts the slider at 456. A power of 250000 would give
    // 2500 and is held at the slider's end, 1000.
    powerSlider->SetValue(std::clamp(truncInt(pen->power * 0.01), powerSlider->GetMin(), powerSlider->GetMax()));
    frequencySpin->SetValue(pen->frequency);
    frequencySlider->SetValue(frequencyScale.positionOf(pen->frequency));
    ShowSpeed(markSpeed);
    ShowSpeed(jumpSpeed);
    // The scale is a double, so the division keeps the fraction: -1500 with scale 1000 shows as
    // -1.5.
    for (numberRow &row : numbers)
        row.field->SetValue(pen->*row.member / row.scale);
    for (spinRow &row : spins)
        row.spin->SetValue(pen->*row.member);
    // The button's background is the colour display, and ChooseColour reads it back as the colour
    // to start from.
    onColourButton->SetBackgroundColour(colourFromRecord(pen->onColour));
    offColourButton->SetBackgroundColour(colourFromRecord(pen->offColour));
    offMovesBox->SetValue((pen->penFlags & PEN_FLAG_OFF_MOVES) != 0);
    defaultBox->SetValue((pen->penFlags & PEN_FLAG_DEFAULT) != 0);
    pilotBox->SetValue((pen->penFlags & PEN_FLAG_PILOT) != 0);
}

// Speeds are stored in thousandths of a mm/sec: 1500750 shows as 1500.75. A linear scale gets the
// whole number 1500 for the slider position, a logarithmic one the full value. A pen must exist,
// since Pen() is used unchecked.
void DlgPenSettings::ShowSpeed(speedColumn &column)
{
    const double mmPerSecond = Pen()->*column.member * 0.001;
    column.field->SetValue(mmPerSecond);
    column.slider->SetValue(
        column.scale.positionOf(column.scale.isLogarithmic() ? mmPerSecond : std::trunc(mmPerSecond)));
}

// Being const, this cannot call Pen(), which may correct currentPen. It indexes the list directly,
// so Pen() must have run since the list last changed. Without pens, just the rule "always" gives
// true.
bool DlgPenSettings::RowEnabled(enableRule rule) const
{
    const penData *pen = project->pens.empty() ? nullptr : project->pens[static_cast<size_t>(currentPen)];
    const bool notPilot = pen && !(pen->penFlags & PEN_FLAG_PILOT);
    switch (rule) {
    case enableRule::always:
        return true;
    case enableRule::notPilot:
        return notPilot;
    case enableRule::laserKind2:
        return notPilot && laserKind[2];
    case enableRule::laserKind12:
        return notPilot && (laserKind[1] || laserKind[2]);
    case enableRule::laserKind3:
        return notPilot && laserKind[3];
    }
    return true;
}

// Derives the state of the controls from the check boxes, the current pen's flags and the laser
// kind. It stores nothing in the pen, so it can be called as often as needed.
void DlgPenSettings::UpdateEnables()
{
    const bool offMoves = offMovesBox->GetValue();
    offColourLabel->Enable(offMoves);
    offColourButton->Enable(offMoves);
    offColourToAll->Enable(offMoves);
    // A set box is disabled, so a click can set the default or pilot flag but not clear it. The
    // flag moves on when the box is set for a different pen.
    defaultBox->Enable(!defaultBox->GetValue());
    pilotBox->Enable(!pilotBox->GetValue());
    const bool notPilot = RowEnabled(enableRule::notPilot);
    // The mark speed column is missing from this list on purpose of the rules: it stays editable
    // for the pilot pen, as do the mark delay and the in-polygon delay.
    for (wxWindow *window : std::initializer_list<wxWindow *>{
             powerCaption, powerUnit, powerSlider, powerField, frequencyCaption, frequencyUnit, frequencySlider,
             frequencySpin, jumpSpeed.caption, jumpSpeed.unitText, jumpSpeed.slider, jumpSpeed.field, jumpSpeed.toAll})
        window->Enable(notPilot);
    for (numberRow &row : numbers)
        for (wxWindow *window : std::initializer_list<wxWindow *>{row.labelText, row.field, row.unitText, row.toAll})
            window->Enable(RowEnabled(row.rule));
    for (spinRow &row : spins)
        for (wxWindow *window : std::initializer_list<wxWindow *>{row.labelText, row.spin, row.unitText, row.toAll})
            window->Enable(RowEnabled(row.rule));
}

// Returns whether the current pen's delays are consistent, and shows the message for the rule that
// failed. OK and a change of pen both wait for true. With no pen there is nothing to check and the
// answer is true.
bool DlgPenSettings::CheckDelays()
{
    const penData *pen = Pen();
    if (!pen)
        return true;
    switch (checkPenDelays(*pen)) {
    case delayCheckResult::passed:
        return true;
    case delayCheckResult::offNotAfterOn:
        wxMessageBox(
            translate("The Laser Off delay must be longer than the Laser On delay to avoid faults in laser control!"),
            translate("Error"), wxOK | wxICON_ERROR, this);
        return false;
    case delayCheckResult::markTooShort:
        wxMessageBox(translate("The mark delay must be longer than the difference between the Laser Off delay and "
                               "the Laser On delay!"),
                     translate("Error"), wxOK | wxICON_ERROR, this);
        return false;
    }
    return true;
}

// Any answer but Yes counts as a refusal.
bool DlgPenSettings::ConfirmToAllPens()
{
    // The two sentences are parted by CR LF. A translation line cannot hold
    // a CR, so the text is looked up with a line feed and the CR added after.
    wxString question = translate("Do you really want to set this value to all pens?\nThis operation can't be "
                                  "reverted!");
    question.Replace("\n", "\r\n");
    return wxMessageBox(question, translate("Question"), wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

// Matches the field's id alone; the row's button is looked up in HandleToAll. The pointer leads
// into the vector, which must therefore not grow while it is in use.
DlgPenSettings::numberRow *DlgPenSettings::FindNumberRow(int id)
{
    for (numberRow &row : numbers)
        if (row.field->GetId() == id)
            return &row;
    return nullptr;
}

DlgPenSettings::spinRow *DlgPenSettings::FindSpinRow(int id)
{
    for (spinRow &row : spins)
        if (row.spin->GetId() == id)
            return &row;
    return nullptr;
}

// Writes the field's value into the pen, then lets the rule for that delay look at the pen as a
// whole. The caller must have made sure that a pen exists.
bool DlgPenSettings::CommitNumber(numberRow &row)
{
    penData *pen = Pen();
    const double value = row.field->GetValue(row.lo, row.hi);
    // With scale 1000, a typed 0.0129 is 12.9 units: a nearest row stores 13, a truncating row 12.
    // This has to come before the rules, which are handed the pen and not the typed value.
    pen->*row.member = row.nearest ? nearestInt(value * row.scale) : truncTyped(value, row.scale);
    bool ruled = false;
    if (row.member == &penData::laserOnDelay)
        ruled = applyLaserOnDelayRule(pen);
    else if (row.member == &penData::laserOffDelay)
        ruled = applyLaserOffDelayRule(pen);
    else if (row.member == &penData::markDelay)
        ruled = applyMarkDelayRule(pen);
    // When a rule reports true, the field is filled again from the pen, so that it shows what is
    // really stored.
    if (ruled)
        row.field->SetValue(pen->*row.member / row.scale);
    return true;
}

// Both routes meet in the field: a slider movement is first written there, and the value is then
// read back with the column's limits and stored. So slider and keyboard share one path to the pen.
void DlgPenSettings::CommitSpeed(speedColumn &column, bool fromSlider)
{
    if (fromSlider)
        column.field->SetValue(column.scale.valueAt(column.slider->GetValue()));
    const double clamped = column.field->GetValue(column.limits.lo, column.limits.hi);
    Pen()->*column.member = truncTyped(clamped, 1000.0);
    // The slider is moved just for typed values. After a slider movement it already stands where
    // the user put it, and a converted position might differ from that.
    if (!fromSlider)
        column.slider->SetValue(column.scale.positionOf(column.scale.isLogarithmic() ? clamped : std::trunc(clamped)));
    // Set on every commit, even if the value is the same, so leaving a speed field is enough.
    // Finish reads it when OK ends the dialog.
    speedsChanged = true;
}

void DlgPenSettings::OnKillFocus(wxFocusEvent &event)
{
    // The control still needs the event for its own focus handling, so it is passed on.
    event.Skip();
    // OnCommand goes by the id and not by the event type, so a null type is enough to forward the
    // commit.
    wxCommandEvent command(wxEVT_NULL, event.GetId());
    command.SetEventObject(event.GetEventObject());
    OnCommand(command);
}

void DlgPenSettings::OnSpinCtrl(wxSpinEvent &event)
{
    wxCommandEvent command(wxEVT_NULL, event.GetId());
    command.SetEventObject(event.GetEventObject());
    OnCommand(command);
}

// Takes the value from the slider, shows it in the matching field and stores it. UpdateEnables is
// not needed, as no enable rule depends on these values.
void DlgPenSettings::OnScroll(wxScrollEvent &event)
{
    if (!Open() || !Pen())
        return;
    // Lives until the handler returns and so spans the pen writes below; keep it ahead of them.
    const penEdit edit(project);
    penData *pen = Pen();
    const int id = event.GetId();
    if (id == powerSlider->GetId()) {
        powerField->SetValue(powerSlider->GetValue() * 0.1);
        // Position 456 shows as 45.6 and is stored as 45600.
        pen->power = powerSlider->GetValue() * 100;
    } else if (id == frequencySlider->GetId()) {
        const int32_t value = frequencyScale.valueAt(frequencySlider->GetValue());
        frequencySpin->SetValue(value);
        // Read back from the spin control, so that the pen holds the same number the control
        // shows.
        pen->frequency = frequencySpin->GetValue();
    } else if (id == markSpeed.slider->GetId()) {
        CommitSpeed(markSpeed, true);
    } else if (id == jumpSpeed.slider->GetId()) {
        CommitSpeed(jumpSpeed, true);
    }
}

// The argument is true when OK has passed the delay check; just then are changed speeds followed
// by an invalidated selection.
void DlgPenSettings::Finish(bool checked)
{
    if (checked && speedsChanged)
        invalidateSelection(views);
    // The window must forget the dialog before Destroy. A dialog is deleted with a delay, and late
    // events, such as a field losing focus, then find Open() false and store nothing.
    owner.ForgetPenSettingsDialog(this);
    Destroy();
}

void DlgPenSettings::OnClose(wxCloseEvent &)
{
    Finish(false);
}

// Carries out the commit or action that belongs to the control's id. The OK branch comes before
// the penEdit object, marks the project as changed by itself and returns, since the dialog may be
// finished by then.
void DlgPenSettings::OnCommand(wxCommandEvent &event)
{
    if (!Open() || !Pen())
        return;
    const int id = event.GetId();
    if (id == wxID_OK) {
        // Confirming the pens counts as a change of the project, as the
        // other settings dialogs' OK does.
        if (CheckDelays()) {
            markProjectChanged(project);
            Finish(true);
        }
        return;
    }
    const penEdit edit(project);
    penData *pen = Pen();
    if (id == penBox->GetId()) {
        // The pen being left must pass its delay check first. If it fails, the box jumps back to
        // it and the fields stay as they are.
        if (!CheckDelays())
            penBox->SetSelection(currentPen);
        else
            ShowPen(penBox->GetSelection());
    } else if (id == nameField->GetId()) {
        stringToUtf16be(nameField->GetValue(), pen->penName, PEN_NAME_TEXT_SIZE);
        // The pen's name also appears in the other pen boxes, so they are renamed along with the
        // record.
        penBox->RenamePenInAll(static_cast<unsigned>(currentPen), nameField->GetValue());
    } else if (id == powerField->GetId()) {
        // The field takes up to 1000 %; the slider ends at 100 % and stays
        // at its end for a larger power, which is stored as typed.
        const double percent = powerField->GetValue(0, 1000);
        // A typed 250 stores 250000; the slider's 2500 is cut to its maximum of 1000.
        pen->power = truncTyped(percent, 1000);
        powerSlider->SetValue(std::min(truncTyped(percent, 10), powerSlider->GetMax()));
    } else if (id == frequencySpin->GetId()) {
        pen->frequency = frequencySpin->GetValue();
        frequencySlider->SetValue(frequencyScale.positionOf(pen->frequency));
    } else if (id == markSpeed.field->GetId()) {
        CommitSpeed(markSpeed, false);
    } else if (id == jumpSpeed.field->GetId()) {
        CommitSpeed(jumpSpeed, false);
    } else if (numberRow *row = FindNumberRow(id)) {
        CommitNumber(*row);
        if (row->member == &penData::spotSize) {
            invalidateSelection(views);
            // The selection has just been invalidated, so a speed change made earlier no longer
            // needs it on OK.
            speedsChanged = false;
            redrawViews(views);
        }
    } else if (spinRow *spin = FindSpinRow(id)) {
        pen->*spin->member = spin->spin->GetValue();
    } else if (id == offMovesBox->GetId()) {
        if (offMovesBox->GetValue())
            pen->penFlags |= PEN_FLAG_OFF_MOVES;
        else
            pen->penFlags &= ~PEN_FLAG_OFF_MOVES;
        redrawViews(views);
    } else if (id == defaultBox->GetId() || id == pilotBox->GetId()) {
        const uint32_t flag = id == defaultBox->GetId() ? PEN_FLAG_DEFAULT : PEN_FLAG_PILOT;
        // The flag is taken from all pens before the current one gets it, so that one pen holds it
        // afterwards.
        for (penData *other : project->pens)
            other->penFlags &= ~flag;
        pen->penFlags |= flag;
    } else if (id == onColourButton->GetId() || id == offColourButton->GetId()) {
        ChooseColour(id == onColourButton->GetId());
    } else if (id == calculateDelaysButton->GetId()) {
        CalculateDelays();
    } else if (id == bitmapDefaultsButton->GetId()) {
        SetBitmapDefaults();
    } else {
        HandleToAll(id);
    }
    UpdateEnables();
}

// Copies one setting of the shown pen to all pens. Returns false if the id belongs to none of the
// buttons for all pens, and true if it does, even when the user refuses.
bool DlgPenSettings::HandleToAll(int id)
{
    // Speeds, number rows and spin rows all end in an int32 pen field, so one member pointer
    // covers them. The off-colour and the off-movement flag are handled apart.
    int32_t penData::*member = nullptr;
    if (id == markSpeed.toAll->GetId())
        member = &penData::markSpeed;
    else if (id == jumpSpeed.toAll->GetId())
        member = &penData::jumpSpeed;
    for (numberRow &row : numbers)
        if (id == row.toAll->GetId())
            member = row.member;
    for (spinRow &row : spins)
        if (id == row.toAll->GetId())
            member = row.member;
    const bool flags = id == offMovesToAll->GetId();
    const bool offColour = id == offColourToAll->GetId();
    if (!member && !flags && !offColour)
        return false;
    if (!ConfirmToAllPens())
        return true;
    // Copied after the question has been answered, because the loop also writes to the shown pen
    // itself.
    const penData shown = *Pen();
    for (penData *pen : project->pens) {
        if (member)
            pen->*member = shown.*member;
        else if (offColour)
            pen->offColour = shown.offColour;
        else if (offMovesBox->GetValue())
            pen->penFlags |= PEN_FLAG_OFF_MOVES;
        else
            pen->penFlags &= ~PEN_FLAG_OFF_MOVES;
    }
    if (member == &penData::spotSize)
        redrawViews(views);
    return true;
}

void DlgPenSettings::ChooseColour(bool onColour)
{
    wxButton *button = onColour ? onColourButton : offColourButton;
    // The window's one colour dialog, so that custom colours last the run.
    wxColourDialog local(this);
    // The local dialog stands in when the window has none; custom colours chosen in it are lost
    // when this method returns.
    wxColourDialog *dialog = owner.ColourDialog() ? owner.ColourDialog() : &local;
    dialog->GetColourData().SetChooseFull(true);
    dialog->GetColourData().SetColour(button->GetBackgroundColour());
    dialog->SetTitle(translate(onColour ? "Choose the pens on drawing colour" : "Choose the pens off drawing colour"));
    dialog->CentreOnScreen(wxBOTH);
    if (dialog->ShowModal() != wxID_OK)
        return;
    const wxColour chosen = dialog->GetColourData().GetColour();
    button->SetBackgroundColour(chosen);
    if (onColour) {
        Pen()->onColour = colourToRecord(chosen);
        // The on-colour is passed to the pen boxes too; the off-colour goes into the record alone.
        penBox->SetPenColourInAll(static_cast<unsigned>(currentPen), Pen()->onColour);
    } else {
        Pen()->offColour = colourToRecord(chosen);
    }
    redrawViews(views);
}

void DlgPenSettings::CalculateDelays()
{
    // The proposal has a point whatever the locale: the answer is read so.
    const wxString proposal = wxString::FromCDouble(0.3, 6);
    const wxString answer = wxGetTextFromUser(translate("Please enter the scanners time lag value in unit msec"),
                                              translate("Time Lag Delay"), proposal, this);
    double lag = 0.0;
    // Cancel gives an empty text. That, or a text that cannot be read as a time lag, leaves the
    // pen as it is.
    if (answer.empty() || !parseTimeLag(answer.utf8_string().c_str(), &lag))
        return;
    switch (calculateDelays(Pen(), lag)) {
    case timeLagResult::changed:
        // The calculation changed the pen directly, so the controls are filled again from it. The
        // other two results leave the controls alone.
        ShowPen(currentPen);
        break;
    case timeLagResult::ignored:
        break;
    case timeLagResult::tooLong:
        wxMessageBox(translate("The time lag is too long: the delays calculated from it do not fit into the delay "
                               "fields!"),
                     translate("Error"), wxOK | wxICON_ERROR, this);
        break;
    }
}

void DlgPenSettings::SetBitmapDefaults()
{
    if (wxMessageBox(translate("This operation will modify the current pen settings! Really continue?"),
                     translate("Question"), wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return;
    setBitmapDefaults(Pen(), project->workingAreaWidth);
    // The defaults go straight into the pen, so the controls have to be loaded again.
    ShowPen(currentPen);
}

bool DlgPenSettings::Open() const
{
    return owner.PenSettingsDialog() != nullptr;
}

// A null parent is replaced by the window, as the constructor needs one to place the dialog. The
// caller must not delete the result: the dialog destroys itself in Finish.
wxDialog *makePenSettingsDialog(MainWin &window, wxWindow *parent, projectData *project, int pen)
{
    return new DlgPenSettings(window, parent ? parent : &window, translate("Pen Settings"), project, pen);
}

#endif // !QV_EDITION_TOOL
