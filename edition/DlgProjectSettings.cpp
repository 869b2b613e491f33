/*
 * Shows the project's working area, custom dot and pen parameter texts on three pages and writes
 * them back on OK. The constructor copies the project into the controls, which hold the edits
 * until Store reads them, so Cancel has nothing to restore. Events from the pages reach OnCommand,
 * which opens a colour dialog, stores, cancels or, for any other id, clamps the number fields.
 * Lengths are shown in millimetres and kept in the project as whole micrometres.
 */
#include "edition/DlgProjectSettings.h"

#if QV_EDITION_TOOL

#include "app/MainApp.h"
#include "canvas/DrawCanvasBase.h"
#include "document/projectDocument.h"
#include "model/entityGroup.h"
#include "model/hostServices.h"
#include "model/pluginServices.h"
#include "model/textFields.h"
#include "widgets/recordColours.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstring>

namespace {

// Ranges of the fields, in mm.
constexpr double CORNER_LIMIT = 2000, AREA_SIZE_MIN = 0.01, AREA_SIZE_MAX = 2000, GRID_MIN = 0.01, GRID_MAX = 1000,
                 DOT_MIN = 0.001, DOT_MAX = 100;
// Limits given to the spin control, which enforces them itself; this is why Store takes the edge
// count without clamping.
constexpr int EDGES_MIN = 3, EDGES_MAX = 32;

// mm to um, halves away from zero.
int32_t micrometres(double millimetres)
{
    // 12.3456 mm becomes 12345.6 and is stored as 12346, where a plain cast would give 12345. The
    // fields stop at 2000 mm, or 2000000, far inside int32_t.
    return static_cast<int32_t>(std::lround(millimetres * 1000.0));
}

// The text and its zero unit into the first `textSize` bytes of a field; a
// text that does not fit leaves the field as it was, an empty one zeroes
// those bytes.
void storeText(const wxString &text, uint8_t *field, size_t textSize)
{
    // Converting into a zeroed local buffer keeps a failed conversion away from the field. On
    // success all textSize bytes are copied, so the rest of a longer old text is overwritten with
    // zeros.
    uint8_t buffer[CUSTOM_NAME_TEXT_SIZE] = {};
    // The buffer has the size of a name, so a larger field is refused before anything is written.
    if (textSize > sizeof buffer || !stringToUtf16be(text, buffer, textSize))
        return;
    std::memcpy(field, buffer, textSize);
}

wxStaticText *label(wxWindow *parent, const char *text)
{
    // The colon is added after the lookup, so the translation key is the bare text.
    return new wxStaticText(parent, wxID_ANY, translate(text) + ":");
}

} // namespace

// Fills the pages from the project before binding the handlers. A null colour dialog is accepted:
// ChooseColour then uses one of its own.
DlgProjectSettings::DlgProjectSettings(wxWindow *parent, const wxString &title, projectData *projectRecord,
                                       wxColourDialog *colours)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      project(projectRecord), sharedColours(colours)
{
    notebook = new wxNotebook(this, wxID_ANY);
    wxPanel *area = new wxPanel(notebook);
    wxPanel *dot = new wxPanel(notebook);
    wxPanel *params = new wxPanel(notebook);
    BuildWorkingAreaPage(area);
    BuildCustomDotPage(dot);
    BuildParameterPage(params);
    notebook->AddPage(area, translate("Working Area"));
    notebook->AddPage(dot, translate("Custom Dot"));
    notebook->AddPage(params, translate("Pen Parameters"));

    wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook, 1, wxEXPAND | wxALL, 5);
    wxBoxSizer *buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizerAndFit(sizer);

    // OnCommand does not skip OK and Cancel, so wxDialog's own handling of these buttons does not
    // run and the dialog ends through Finish.
    Bind(wxEVT_BUTTON, &DlgProjectSettings::OnCommand, this);
    Bind(wxEVT_CHOICE, &DlgProjectSettings::OnCommand, this);
    Bind(wxEVT_TEXT_ENTER, &DlgProjectSettings::OnCommand, this);
    // Needs dotStyle and the complete spiralOnly list, so it has to follow BuildCustomDotPage.
    EnableCustomDotControls();
}

// Creates a field showing value, in millimetres, that triggers the clamping when the focus leaves
// it.
tovaFloatCtrl *DlgProjectSettings::AddNumberField(wxWindow *page, int id, double value)
{
    auto *field = new tovaFloatCtrl(page, id, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER, value);
    // Leaving a field clamps what was typed, as the dialog's own commands do.
    field->Bind(wxEVT_KILL_FOCUS, [this, id](wxFocusEvent &focus) {
        // Passed on first, because the control needs the focus event for its own handling.
        focus.Skip();
        // During teardown the other fields may already be gone, and ClampFields would read them.
        if (IsBeingDeleted())
            return;
        // The event type has no influence here: OnCommand switches on the id, and a number field's
        // id ends in its default branch.
        wxCommandEvent command(wxEVT_COMMAND_TEXT_UPDATED, id);
        OnCommand(command);
    });
    return field;
}

// Lays the controls out in rows of four cells, with spacers for the empty ones; the last row may
// stay short because nothing follows it.
void DlgProjectSettings::BuildWorkingAreaPage(wxPanel *page)
{
    wxFlexGridSizer *grid = new wxFlexGridSizer(4, 5, 5);
    auto unit = [page](const char *text) { return new wxStaticText(page, wxID_ANY, text); };

    areaLeft = AddNumberField(page, ID_AREA_LEFT, project->workingAreaLeft * 0.001);
    areaTop = AddNumberField(page, ID_AREA_TOP, project->workingAreaTop * 0.001);
    grid->Add(label(page, "Working Area Upper Left"));
    grid->Add(areaLeft);
    grid->Add(areaTop);
    grid->Add(unit("mm"));

    // One field is enough for the size, since Store writes the same value to width and height.
    areaSize = AddNumberField(page, ID_AREA_SIZE, project->workingAreaWidth * 0.001);
    grid->Add(label(page, "Working Area Size"));
    grid->Add(areaSize);
    grid->AddSpacer(0);
    grid->Add(unit("mm"));

    gridX = AddNumberField(page, ID_GRID_X, project->gridX * 0.001);
    gridY = AddNumberField(page, ID_GRID_Y, project->gridY * 0.001);
    grid->Add(label(page, "Visual Grid Size"));
    grid->Add(gridX);
    grid->Add(gridY);
    grid->Add(unit("mm"));

    snapToGrid = new wxCheckBox(page, ID_SNAP, translate("Snap To Grid"));
    snapToGrid->SetValue(project->projectFlags & PROJECT_FLAG_SNAP_TO_GRID);
    grid->AddSpacer(0);
    grid->Add(snapToGrid);
    grid->AddSpacer(0);
    grid->AddSpacer(0);

    backgroundButton = new wxButton(page, ID_BACKGROUND, wxString(), wxDefaultPosition, wxSize(60, -1));
    // The button's background holds the chosen colour until Store reads it, so picking one does
    // not touch the project yet.
    backgroundButton->SetBackgroundColour(colourFromRecord(project->backgroundColour));
    grid->Add(label(page, "Background Colour"));
    grid->Add(backgroundButton);
    grid->AddSpacer(0);
    grid->AddSpacer(0);

    borderButton = new wxButton(page, ID_BORDER, wxString(), wxDefaultPosition, wxSize(60, -1));
    borderButton->SetBackgroundColour(colourFromRecord(project->borderColour));
    grid->Add(label(page, "Working Area Border"));
    grid->Add(borderButton);
    page->SetSizer(grid);
}

void DlgProjectSettings::BuildCustomDotPage(wxPanel *page)
{
    wxFlexGridSizer *grid = new wxFlexGridSizer(3, 5, 5);
    const vado_dot_settings &settings = project->customDot;

    dotStyle = new wxChoice(page, ID_DOT_STYLE);
    dotStyle->Append(translate("Polygon"));
    dotStyle->Append(translate("Spiral"));
    // Any stored style other than 1 is shown as the polygon, and Store then writes it back as 0.
    dotStyle->SetSelection(settings.dotStyle == 1 ? 1 : 0);
    grid->Add(label(page, "Custom Dot Style"));
    grid->Add(dotStyle);
    grid->AddSpacer(0);

    dotEdges = new wxSpinCtrl(page, ID_DOT_EDGES, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                              EDGES_MIN, EDGES_MAX, settings.dotEdges);
    grid->Add(label(page, "Edges/Segments"));
    grid->Add(dotEdges);
    grid->AddSpacer(0);

    // Builds one row of label, field and unit. With spiral set, all three go into spiralOnly, so
    // that the entire row is greyed together.
    auto dotRow = [&](const char *text, int id, double value, const char *unitText, bool spiral) {
        wxStaticText *name = label(page, text);
        tovaFloatCtrl *field = AddNumberField(page, id, value);
        // Units read as the laser edition's do ("mm/rot" in German too).
        wxStaticText *unit = new wxStaticText(page, wxID_ANY, translate(unitText));
        grid->Add(name);
        grid->Add(field);
        grid->Add(unit);
        if (spiral)
            spiralOnly.insert(spiralOnly.end(), {name, field, unit});
        return field;
    };
    dotOuter = dotRow("Outer Radius", ID_DOT_OUTER, settings.dotOuterRadius * 0.001, "mm", false);
    // The inner radius and the slope apply to the spiral; the outer radius is used by both styles
    // and stays enabled.
    dotInner = dotRow("Inner Radius", ID_DOT_INNER, settings.dotInnerRadius * 0.001, "mm", true);
    dotSlope = dotRow("Slope", ID_DOT_SLOPE, settings.dotSlope * 0.001, "mm/rot", true);

    drawCcw = new wxCheckBox(page, ID_DOT_CCW, translate("Draw CCW"));
    // Bit 0 of dotFlags is the direction and bit 1, below, the inside-to-outside order.
    drawCcw->SetValue(settings.dotFlags & 1);
    insideOut = new wxCheckBox(page, ID_DOT_INSIDE_OUT, translate("Inside To Outside"));
    insideOut->SetValue(settings.dotFlags & 2);
    // Joins the spiral rows in being greyed for a polygon, while the direction box remains
    // available for both styles.
    spiralOnly.push_back(insideOut);
    grid->AddSpacer(0);
    grid->Add(drawCcw);
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    grid->Add(insideOut);
    page->SetSizer(grid);
}

void DlgProjectSettings::BuildParameterPage(wxPanel *page)
{
    wxFlexGridSizer *grid = new wxFlexGridSizer(2, 5, 5);
    grid->Add(new wxStaticText(page, wxID_ANY, translate("Custom Pen Parameter Name")));
    grid->Add(new wxStaticText(page, wxID_ANY, translate("Unit")));
    // Row i edits the name and unit of custom parameter i, and Store walks the arrays with the
    // same index.
    for (int i = 0; i < CUSTOM_PARAM_COUNT; ++i) {
        paramNames[i] = new wxTextCtrl(page, ID_PARAM_NAME_FIRST + i,
                                       utf16beToString(project->customParamNames[i], CUSTOM_NAME_TEXT_SIZE),
                                       wxDefaultPosition, wxSize(240, -1));
        paramUnits[i] = new wxTextCtrl(page, ID_PARAM_UNIT_FIRST + i,
                                       utf16beToString(project->customParamUnits[i], CUSTOM_UNIT_TEXT_SIZE));
        grid->Add(paramNames[i]);
        grid->Add(paramUnits[i]);
    }
    page->SetSizer(grid);
}

// Run at construction and at the start of each command, so the spiral controls follow the style as
// soon as it is chosen.
void DlgProjectSettings::EnableCustomDotControls()
{
    const bool spiral = dotStyle->GetSelection() == 1;
    for (wxWindow *window : spiralOnly)
        window->Enable(spiral);
}

// Changes nothing but the button's background, and that only after OK; the project gets the colour
// in Store.
void DlgProjectSettings::ChooseColour(wxButton *button, const wxString &title)
{
    wxColourDialog local(this);
    wxColourDialog *dialog = sharedColours ? sharedColours : &local;
    dialog->GetColourData().SetColour(button->GetBackgroundColour());
    dialog->SetTitle(title);
    dialog->Centre();
    if (dialog->ShowModal() == wxID_OK)
        button->SetBackgroundColour(dialog->GetColourData().GetColour());
}

// The results of GetValue are dropped on purpose: the calls are made for the clamping of the
// fields. Leaving one field clamps the others too.
void DlgProjectSettings::ClampFields()
{
    // A size of 0 or below is no error: it becomes the smallest working
    // area, 0.01 mm, like every other field's out-of-range entry.
    areaLeft->GetValue(-CORNER_LIMIT, CORNER_LIMIT);
    areaTop->GetValue(-CORNER_LIMIT, CORNER_LIMIT);
    areaSize->GetValue(AREA_SIZE_MIN, AREA_SIZE_MAX);
    gridX->GetValue(GRID_MIN, GRID_MAX);
    gridY->GetValue(GRID_MIN, GRID_MAX);
    for (tovaFloatCtrl *field : {dotOuter, dotInner, dotSlope})
        field->GetValue(DOT_MIN, DOT_MAX);
}

// Clamps once more while reading, so it does not depend on ClampFields having run for the field
// last edited. The project is marked changed and the dialog ended after the last value is written.
void DlgProjectSettings::Store()
{
    project->workingAreaLeft = micrometres(areaLeft->GetValue(-CORNER_LIMIT, CORNER_LIMIT));
    project->workingAreaTop = micrometres(areaTop->GetValue(-CORNER_LIMIT, CORNER_LIMIT));
    project->workingAreaWidth = micrometres(areaSize->GetValue(AREA_SIZE_MIN, AREA_SIZE_MAX));
    for (int i = 0; i < CUSTOM_PARAM_COUNT; ++i) {
        // A name or unit that does not fit keeps its stored text, and the remaining values are
        // still saved.
        storeText(paramNames[i]->GetValue(), project->customParamNames[i], CUSTOM_NAME_TEXT_SIZE);
        storeText(paramUnits[i]->GetValue(), project->customParamUnits[i], CUSTOM_UNIT_TEXT_SIZE);
    }
    if (project->workingAreaWidth <= 0) {
        wxMessageBox(translate("Working area size too small!"), translate("Error"), wxOK | wxICON_ERROR, this);
        return;
    }
    // The square's side is both extents: the group pages limit their Y
    // distances by the second one.
    project->workingAreaHeight = project->workingAreaWidth;
    project->gridX = micrometres(gridX->GetValue(GRID_MIN, GRID_MAX));
    project->gridY = micrometres(gridY->GetValue(GRID_MIN, GRID_MAX));
    vado_dot_settings &dot = project->customDot;
    dot.dotStyle = static_cast<unsigned short>(dotStyle->GetSelection() == 1 ? 1 : 0);
    dot.dotOuterRadius = micrometres(dotOuter->GetValue(DOT_MIN, DOT_MAX));
    dot.dotInnerRadius = micrometres(dotInner->GetValue(DOT_MIN, DOT_MAX));
    dot.dotSlope = micrometres(dotSlope->GetValue(DOT_MIN, DOT_MAX));
    dot.dotEdges = dotEdges->GetValue();
    // Replaces the two low bits and keeps the others: flags 6 with the direction box checked and
    // the order box clear become 4 | 1 = 5.
    dot.dotFlags = (dot.dotFlags & ~3u) | (drawCcw->GetValue() ? 1u : 0u) | (insideOut->GetValue() ? 2u : 0u);
    project->backgroundColour = colourToRecord(backgroundButton->GetBackgroundColour());
    project->borderColour = colourToRecord(borderButton->GetBackgroundColour());
    // The same for the snap bit; the project's other flags stay as they were.
    project->projectFlags =
        (project->projectFlags & ~PROJECT_FLAG_SNAP_TO_GRID) | (snapToGrid->GetValue() ? PROJECT_FLAG_SNAP_TO_GRID : 0);
    markProjectChanged(project);
    Finish(wxID_OK);
}

// EndModal may be called only while the dialog runs modally; otherwise just the return code is set
// and the window stays open.
void DlgProjectSettings::Finish(int code)
{
    if (IsModal())
        EndModal(code);
    else
        SetReturnCode(code);
}

// Shared by the buttons, the style choice, Enter in a field and the focus handler of
// AddNumberField.
void DlgProjectSettings::OnCommand(wxCommandEvent &event)
{
    // Comes before the switch because a new dot style has no case of its own: it goes to the
    // default branch, and this call is what greys or enables the spiral controls.
    EnableCustomDotControls();
    switch (event.GetId()) {
    case ID_BACKGROUND:
        ChooseColour(backgroundButton, translate("Choose the background colour"));
        break;
    case ID_BORDER:
        ChooseColour(borderButton, translate("Choose the working area border colour"));
        break;
    case wxID_OK:
        Store();
        break;
    case wxID_CANCEL:
        Finish(wxID_CANCEL);
        break;
    default:
        ClampFields();
        break;
    }
}

// Returns after the dialog has ended, by OK or Cancel, and does not report which. The dialog lives
// on the stack, so it is gone by then, while sharedColours stays with the caller.
void showProjectSettings(wxWindow *parent, projectDocument &document, wxColourDialog *sharedColours)
{
    // The window then tells the selected element's plug-in and redraws.
    DlgProjectSettings dialog(parent, translate("Project Settings"), document.project(), sharedColours);
    dialog.ShowModal();
}

#endif // QV_EDITION_TOOL
