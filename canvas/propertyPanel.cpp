/*
 * Creates the controls of three scrolled pages, for the geometry of the selection, its other
 * properties and the layers, and wires them to one DrawCanvas. build runs the three page builders
 * and then passes the grid and the layer boxes on through canvasPanelParts. The builders share
 * small helpers that make a control, place it in the page's wxGridBagSizer and bind it. Edits are
 * not applied here: the handlers belong to the canvas, and the panel keeps the pointers to the
 * controls, some of which stay null in the tool edition.
 */
#include "canvas/propertyPanel.h"

#include "canvas/DrawCanvas.h"
#include "canvas/coordinateGridTable.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "widgets/toolkitLayout.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"
#include "widgets/tovaTextCtrl.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/grid.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

#if QV_EDITION_TOOL
// The rows of fields put their unit label in the column after this many axes. Array slots for the
// third axis stay null in this edition, apart from rotationFields[2].
constexpr int AXES = 2; // no Z controls
#else
constexpr int AXES = 3;
#endif

const char *const axisNames[3] = {"X", "Y", "Z"};
// The height of -1 leaves it to the toolkit, so the fields follow the font of the platform.
const wxSize fieldSize(70, -1);
// Number fields and grid cells share this precision, so that a coordinate reads the same in both.
constexpr int DECIMALS = 4;

wxGridBagSizer *newPageSizer()
{
    return new wxGridBagSizer(4, 4);
}

// A label: default style, centred vertically, no border.
wxStaticText *addLabel(wxWindow *page, wxGridBagSizer *sizer, const wxString &text, int row, int col, int colSpan = 1,
                       int flags = wxALIGN_CENTER_VERTICAL)
{
    wxStaticText *label = new wxStaticText(page, wxID_ANY, text);
    // wxGridBagSizer does not accept two items on one cell, so a new control needs a position that
    // is free in both editions.
    sizer->Add(label, wxGBPosition(row, col), wxGBSpan(1, colSpan), flags, 0);
    return label;
}

wxButton *addButton(wxWindow *page, wxGridBagSizer *sizer, const wxString &text, int row, int col)
{
    // The exact fit makes the text alone set the least width; wxEXPAND then stretches the button
    // with its column.
    wxButton *button = new wxButton(page, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    sizer->Add(button, wxGBPosition(row, col), wxGBSpan(1, 1), wxEXPAND, 0);
    return button;
}

tovaFloatCtrl *newField(wxWindow *page, long style, double value)
{
    tovaFloatCtrl *field = new tovaFloatCtrl(page, wxID_ANY, wxDefaultPosition, fieldSize, style, value);
    field->SetDigits(DECIMALS);
    // The constructor got the value before the digits were set, so it is set once more with the
    // precision in place.
    field->SetValue(value);
    return field;
}

// What the geometry and element pages stand for: the canvas's selection.
shownSubject selectionOf(DrawCanvas *canvas)
{
    // The selection is read when the returned function is called, not when the field is built. The
    // lambda holds the bare canvas pointer, so the canvas must outlive each field bound with it.
    return [canvas] {
        std::vector<const void *> shown;
        // Plain addresses are enough to compare one selection with another; with nothing selected
        // the list is empty.
        for (entityBase *element : canvas->Selection().children)
            shown.push_back(element);
        return shown;
    };
}

// Leaving the field applies it like Enter, once, for the selection it was
// typed for. Fields that belong to no element pass an empty subject. Bound
// after the field's other handlers, so that it sees Enter and a spin first
// (the handlers bound last run first).
void bindPanelLeave(wxWindow *field, DrawCanvas *canvas, const shownSubject &subject)
{
    bindLeave(field, subject, [canvas](wxFocusEvent &event) { canvas->OnPanelKillFocus(event); });
}

// A number field that applies on Enter and when it loses the focus.
tovaFloatCtrl *addEditField(wxWindow *page, wxGridBagSizer *sizer, int row, int col, double value, DrawCanvas *canvas)
{
    tovaFloatCtrl *field = newField(page, wxTE_PROCESS_ENTER, value);
    sizer->Add(field, wxGBPosition(row, col), wxGBSpan(1, 1), wxEXPAND, 0);
    field->Bind(wxEVT_TEXT_ENTER, &DrawCanvas::OnPanelCommand, canvas);
    bindPanelLeave(field, canvas, selectionOf(canvas));
    return field;
}

// Label, one field per axis and an optional unit label after the last axis.
void addFieldRow(wxWindow *page, wxGridBagSizer *sizer, int row, const char *text, double value, const char *unit,
                 wxStaticText *&label, tovaFloatCtrl *(&fields)[3], wxStaticText **unitLabel, DrawCanvas *canvas)
{
    label = addLabel(page, sizer, translate(text), row, 0);
    // Column 0 holds the label, so axis 0 stands in column 1. With three axes the unit lands in
    // column 4, with two in column 3, and fields[2] is then left untouched.
    for (int axis = 0; axis < AXES; ++axis)
        fields[axis] = addEditField(page, sizer, row, axis + 1, value, canvas);
    // A caller without a unit passes null for the pointer, as the scale row does, and the column
    // stays free.
    if (unitLabel)
        *unitLabel = unit ? addLabel(page, sizer, translate(unit), row, AXES + 1) : nullptr;
}

} // namespace

// Every control pointer starts as null, the arrays through their empty initialisers.
// geometryAndElementControls relies on this to leave out what an edition does not make, and gives
// an empty list before build has run.
propertyPanel::propertyPanel()
    : geometryPage(nullptr), mirrorLabel(nullptr), mirrorButtons(), centerLabel(nullptr), centerButtons(),
      scaleLabel(nullptr), scaleFields(), topLeftLabel(nullptr), topLeftFields(), topLeftUnit(nullptr),
      bottomRightLabel(nullptr), bottomRightFields(), bottomRightUnit(nullptr), sizeLabel(nullptr), sizeFields(),
      sizeUnit(nullptr), rotationLabel(nullptr), rotationFields(), rotationUnit(nullptr), coordinatesLabel(nullptr),
      grid(nullptr), gridTable(nullptr), elementPage(nullptr), typeLabel(nullptr), typeText(nullptr),
      nameLabel(nullptr), nameText(nullptr), layerLabel(nullptr), layerChoice(nullptr), penLabel(nullptr),
      penChoice(nullptr), editButton(nullptr), processGeometryBox(nullptr), referenceCopiesLabel(nullptr),
      copyColumnLabels(), countLabel(nullptr), countSpins(), distanceLabel(nullptr), distanceFields(),
      distanceUnit(nullptr), vectorsLabel(nullptr), vectorsText(nullptr), lineLengthLabel(nullptr),
      lineLengthField(nullptr), lineLengthUnit(nullptr), processTimeLabel(nullptr), processTimeField(nullptr),
      processTimeUnit(nullptr), layerPage(nullptr), allLayersBox(nullptr), layerVisibleBoxes(), layerNameFields()
{}

void propertyPanel::build(wxWindow *parent, projectData *project, DrawCanvas *canvas, canvasPanelParts &parts)
{
    // The builders fill in the members that setPropertyPanel takes by value or as an array, so
    // they have to run before it; earlier it would receive null pointers.
    buildGeometryPage(parent, canvas);
    buildElementPage(parent, project, canvas, parts);
    buildLayerPage(parent, canvas);
    // The drawing of every canvas of the window reads the grid and the
    // boxes.
    parts.setPropertyPanel(geometryPage, grid, layerPage, layerVisibleBoxes);
}

void propertyPanel::buildGeometryPage(wxWindow *parent, DrawCanvas *canvas)
{
    // Each page scrolls to what a narrow or low notebook cannot show.
    auto *holder = new scrolledPage(parent);
    geometryPage = holder;
    // The member keeps the outer scrolled window, while the controls and the sizer belong to this
    // inner one. A control made with the outer window as its parent would not be laid out by the
    // sizer.
    wxWindow *page = holder->makeContent();
    wxGridBagSizer *sizer = newPageSizer();
    page->SetSizer(sizer);

    mirrorLabel = addLabel(page, sizer, translate("Mirror"), 0, 0);
    for (int axis = 0; axis < AXES; ++axis) {
        mirrorButtons[axis] = addButton(page, sizer, translate(axisNames[axis]), 0, axis + 1);
        // The buttons get generated ids from wxID_ANY and share one handler, so the handler has to
        // tell them apart by those ids or by the event's source, not by fixed numbers.
        mirrorButtons[axis]->Bind(wxEVT_BUTTON, &DrawCanvas::OnPanelCommand, canvas);
    }
    centerLabel = addLabel(page, sizer, translate("Center"), 1, 0);
    for (int axis = 0; axis < AXES; ++axis) {
        centerButtons[axis] = addButton(page, sizer, translate(axisNames[axis]), 1, axis + 1);
        centerButtons[axis]->Bind(wxEVT_BUTTON, &DrawCanvas::OnPanelCommand, canvas);
    }
    // A scale is a bare factor, so this row has neither a unit text nor a unit label.
    addFieldRow(page, sizer, 2, "Scale", 0.0, nullptr, scaleLabel, scaleFields, nullptr, canvas);
    addFieldRow(page, sizer, 3, "Top Left", 1.0, "mm", topLeftLabel, topLeftFields, &topLeftUnit, canvas);
    addFieldRow(page, sizer, 4, "Bottom Right", 1.0, "mm", bottomRightLabel, bottomRightFields, &bottomRightUnit,
                canvas);
    addFieldRow(page, sizer, 5, "Size", 0.0, "mm", sizeLabel, sizeFields, &sizeUnit, canvas);

    // Row 6 stays empty.
    rotationLabel = addLabel(page, sizer, translate("Rotation"), 7, 0);
#if QV_EDITION_TOOL
    // Only the rotation about z, in the first column.
    rotationFields[2] = addEditField(page, sizer, 7, 1, 0.0, canvas);
    // With a single field in the row the unit follows in column 2, not in column AXES + 1 as in
    // the rows above.
    rotationUnit = addLabel(page, sizer, translate("deg"), 7, 2);
#else
    for (int axis = 0; axis < 3; ++axis)
        rotationFields[axis] = addEditField(page, sizer, 7, axis + 1, 0.0, canvas);
    rotationUnit = addLabel(page, sizer, translate("deg"), 7, 4);
#endif

    // Flags of 0 keep the label at the top of row 8. That row takes the spare height of the page,
    // and the usual centring would let the label drift down as it grows.
    coordinatesLabel = addLabel(page, sizer, translate("Coordinates"), 8, 0, 1, 0);
    // wxWANTS_CHARS gives the grid keys such as Tab and Enter, which would otherwise serve to move
    // between the controls of the page.
    grid = new wxGrid(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    // The rows come from the selected element on demand (the table is
    // owned by the grid).
    gridTable = new coordinateGridTable(AXES, canvas->Selection());
    // The true hands the table to the grid, so gridTable is a borrowed pointer from here on: it
    // must not be deleted separately or used after the grid is gone. Whole rows are selected,
    // which matches one point per row.
    grid->SetTable(gridTable, true, wxGrid::wxGridSelectRows);
    // A size of 0 hides the row and column headings, so the coordinates alone are shown.
    grid->SetRowLabelSize(0);
    grid->SetColLabelSize(0);
    // However low the page, the grid keeps room for a few rows beside its
    // scroll bars (which GTK cannot draw in less); the page scrolls to it.
    grid->SetMinSize(wxSize(AXES * 40, 4 * grid->GetDefaultRowSize()));
    // Every cell reads typed text as the number fields do: the float
    // columns take their editor from the grid's float type, any other cell
    // the default one.
    grid->RegisterDataType(wxGRID_VALUE_FLOAT, new wxGridCellFloatRenderer(-1, DECIMALS),
                           new coordinateCellEditor(DECIMALS));
    grid->SetDefaultEditor(new coordinateCellEditor(DECIMALS));
    // This comes after SetTable, because the columns have to exist, and after RegisterDataType,
    // because the float format takes its renderer and editor from the types registered by then.
    for (int col = 0; col < AXES; ++col)
        grid->SetColFormatFloat(col, -1, DECIMALS);
    // The grid covers rows 8 to 17 and reaches over the unit column as well: columns 1 to 4 with
    // three axes, 1 to 3 with two.
    sizer->Add(grid, wxGBPosition(8, 1), wxGBSpan(10, AXES + 1), wxEXPAND, 0);
    // A value typed into a cell goes only to the element it was typed for:
    // a commit that comes when the grid has gone on to another element
    // (GTK's late focus-out after a click elsewhere) is refused.
    grid->Bind(wxEVT_GRID_EDITOR_SHOWN, [table = gridTable](wxGridEvent &event) {
        // Marks the start of an edit, against which editStillFor is asked at the commit below. The
        // lambdas copy the table pointer, so they do not need the panel object itself.
        table->editStarted();
        event.Skip();
    });
    grid->Bind(wxEVT_GRID_CELL_CHANGING, [table = gridTable](wxGridEvent &event) {
        // A veto here keeps the typed value out of the cell, and wxGrid then sends no changed
        // event, so OnGridCellChange does not run for the wrong element.
        if (table->editStillFor())
            event.Skip();
        else
            event.Veto();
    });
    grid->Bind(wxEVT_GRID_CELL_CHANGED, &DrawCanvas::OnGridCellChange, canvas);
    grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &DrawCanvas::OnGridCellLeftClick, canvas);
    grid->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &DrawCanvas::OnGridCellRightClick, canvas);

    // The axis columns share spare width equally, while the label column and the unit column keep
    // their natural width.
    for (int col = 1; col <= AXES; ++col)
        sizer->AddGrowableCol(col);
    // Of the rows the grid covers, this one alone grows, so spare height goes to the grid and the
    // rows of fields above stay compact.
    sizer->AddGrowableRow(8);
}

void propertyPanel::buildElementPage(wxWindow *parent, projectData *project, DrawCanvas *canvas,
                                     canvasPanelParts &parts)
{
    auto *holder = new scrolledPage(parent);
    elementPage = holder;
    wxWindow *page = holder->makeContent();
    wxGridBagSizer *sizer = newPageSizer();
    page->SetSizer(sizer);

    typeLabel = addLabel(page, sizer, translate("Type"), 0, 0);
    // The type is for display, so it gets no handler, unlike the name below.
    typeText = new wxTextCtrl(page, wxID_ANY, wxString(), wxDefaultPosition, fieldSize, wxTE_READONLY);
    sizer->Add(typeText, wxGBPosition(0, 1), wxGBSpan(1, 3), wxEXPAND, 0);

    nameLabel = addLabel(page, sizer, translate("Name"), 1, 0);
    // Without wxTE_PROCESS_ENTER the control would send no wxEVT_TEXT_ENTER, and the handler bound
    // below would not see Enter.
    nameText = new tovaTextCtrl(page, wxID_ANY, wxString(), wxDefaultPosition, fieldSize, wxTE_PROCESS_ENTER);
    sizer->Add(nameText, wxGBPosition(1, 1), wxGBSpan(1, 3), wxEXPAND, 0);
    nameText->Bind(wxEVT_TEXT_ENTER, &DrawCanvas::OnPanelCommand, canvas);
    bindPanelLeave(nameText, canvas, selectionOf(canvas));

    layerLabel = addLabel(page, sizer, translate("Layer"), 2, 0);
    // The box is made without entries, and wxCB_READONLY limits the user to the list, so a layer
    // can be chosen once the list has been filled.
    layerChoice = new wxComboBox(page, wxID_ANY, wxString(), wxDefaultPosition, fieldSize, 0, nullptr,
                                 wxCB_READONLY | wxCB_DROPDOWN);
    sizer->Add(layerChoice, wxGBPosition(2, 1), wxGBSpan(1, 3), wxEXPAND, 0);
    layerChoice->Bind(wxEVT_COMBOBOX, &DrawCanvas::OnPanelCommand, canvas);

    penLabel = addLabel(page, sizer, translate("Pen"), 3, 0);
    // This box is the reason why the method takes the project and the parts; the other controls of
    // the page need the canvas at most.
    penChoice = new vadoPenComboBox(page, wxID_ANY, wxCB_READONLY | wxCB_DROPDOWN, project, parts.penBoxes);
    // A span of two columns, not three as in the rows above, leaves column 3 to the Edit button.
    sizer->Add(penChoice, wxGBPosition(3, 1), wxGBSpan(1, 2), wxEXPAND, 0);
    penChoice->Bind(wxEVT_COMBOBOX, &DrawCanvas::OnPanelCommand, canvas);
    editButton = addButton(page, sizer, translate("Edit"), 3, 3);
    editButton->Bind(wxEVT_BUTTON, &DrawCanvas::OnPanelCommand, canvas);

    processGeometryBox =
        new wxCheckBox(page, wxID_ANY, translate("Process geometry"), wxDefaultPosition, wxDefaultSize, 0);
    sizer->Add(processGeometryBox, wxGBPosition(4, 0), wxGBSpan(1, 5), wxEXPAND, 0);
    processGeometryBox->Bind(wxEVT_CHECKBOX, &DrawCanvas::OnPanelCommand, canvas);

    // The colon is added after the translation, so the text that is looked up has none.
    referenceCopiesLabel = addLabel(page, sizer, translate("Reference copies") + ":", 5, 0, 5);
    for (int axis = 0; axis < AXES; ++axis)
        copyColumnLabels[axis] = addLabel(page, sizer, translate(axisNames[axis]), 6, axis + 1, 1,
                                          wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL);

    countLabel = addLabel(page, sizer, translate("Count"), 7, 0);
    for (int axis = 0; axis < AXES; ++axis) {
        // GTK's spin buttons need more than the 70 pixels of the other
        // fields (entry and two buttons): they keep their natural width.
        wxSpinCtrl *spin = new wxSpinCtrl(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                          1, 100, 1, "wxSpinCtrl");
        // The control is limited to 1 to 100 and starts at 1, so a count of zero cannot be set
        // with it.
        countSpins[axis] = spin;
        sizer->Add(spin, wxGBPosition(7, axis + 1), wxGBSpan(1, 1), wxEXPAND, 0);
        spin->Bind(wxEVT_TEXT_ENTER, &DrawCanvas::OnPanelCommand, canvas);
        // Steps of the arrows go to a handler of their own, apart from the one that takes Enter
        // and the buttons.
        spin->Bind(wxEVT_SPINCTRL, &DrawCanvas::OnPanelSpinCtrl, canvas);
        // Keep this bind last: handlers bound later run first, and the leave handling has to see
        // an event before the two above.
        bindPanelLeave(spin, canvas, selectionOf(canvas));
    }
    addFieldRow(page, sizer, 8, "Distance", 0.0, "mm", distanceLabel, distanceFields, &distanceUnit, canvas);

    // The long labels of the last three rows span two columns, which puts their values in column 2
    // and their units in column 3.
    vectorsLabel = addLabel(page, sizer, translate("Number of vectors"), 9, 0, 2);
    vectorsText = new wxTextCtrl(page, wxID_ANY, wxString(), wxDefaultPosition, fieldSize, wxTE_READONLY);
    sizer->Add(vectorsText, wxGBPosition(9, 2), wxGBSpan(1, 1), wxEXPAND, 0);

    lineLengthLabel = addLabel(page, sizer, translate("Total line length"), 10, 0, 2);
    // Made with newField and not addEditField: a read-only result needs neither the Enter nor the
    // leave handler.
    lineLengthField = newField(page, wxTE_READONLY, 0.0);
    sizer->Add(lineLengthField, wxGBPosition(10, 2), wxGBSpan(1, 1), wxEXPAND, 0);
    lineLengthUnit = addLabel(page, sizer, translate("mm"), 10, 3);

    processTimeLabel = addLabel(page, sizer, translate("Process time"), 11, 0, 2);
    processTimeField = newField(page, wxTE_READONLY, 0.0);
    sizer->Add(processTimeField, wxGBPosition(11, 2), wxGBSpan(1, 1), wxEXPAND, 0);
    processTimeUnit = addLabel(page, sizer, translate("sec"), 11, 3);

    // Three columns grow in both editions, because type, name and layer span columns 1 to 3
    // whatever the number of axes.
    for (int col = 1; col <= 3; ++col)
        sizer->AddGrowableCol(col);
}

void propertyPanel::buildLayerPage(wxWindow *parent, DrawCanvas *canvas)
{
    auto *holder = new scrolledPage(parent);
    holder->SetSize(280, 600);
    layerPage = holder;
    wxWindow *page = holder->makeContent();
    wxGridBagSizer *sizer = newPageSizer();
    page->SetSizer(sizer);

    allLayersBox = new wxCheckBox(page, wxID_ANY, translate("All layers"), wxDefaultPosition, wxDefaultSize, 0);
    sizer->Add(allLayersBox, wxGBPosition(0, 0), wxGBSpan(1, 2), wxEXPAND, 0);
    allLayersBox->Bind(wxEVT_CHECKBOX, &DrawCanvas::OnPanelCommand, canvas);

    // Row 0 belongs to the box for all layers, so layer 5, for example, stands in row 6. The
    // arrays are indexed by the layer number itself, without that shift.
    for (int layer = 0; layer < LAYER_COUNT; ++layer) {
        // The box has no text of its own, because the editable name beside it serves as its label.
        wxCheckBox *box = new wxCheckBox(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0);
        layerVisibleBoxes[layer] = box;
        sizer->Add(box, wxGBPosition(layer + 1, 0), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL, 0);
        box->Bind(wxEVT_CHECKBOX, &DrawCanvas::OnPanelCommand, canvas);

        wxTextCtrl *name =
            new tovaTextCtrl(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
        layerNameFields[layer] = name;
        sizer->Add(name, wxGBPosition(layer + 1, 1), wxGBSpan(1, 1), wxEXPAND, 0);
        name->Bind(wxEVT_TEXT_ENTER, &DrawCanvas::OnPanelCommand, canvas);
        // A layer's name does not depend on what is selected, so the subject is empty instead of
        // selectionOf(canvas).
        bindPanelLeave(name, canvas, shownSubject());
    }
    // The default layer is always shown.
    layerVisibleBoxes[0]->Enable(false);
    // The names take the spare width; the column of boxes stays as narrow as the boxes.
    sizer->AddGrowableCol(1);
}

std::vector<wxWindow *> propertyPanel::geometryAndElementControls() const
{
    // Gathers the controls of the first two pages, without the layer page and the page windows
    // themselves. The list is kept by hand: a control added to either page has to be added here
    // too, or callers will miss it. The windows still belong to their wxWidgets parents, so the
    // caller must not delete them.
    std::vector<wxWindow *> all;
    auto add = [&all](wxWindow *window) {
        // Drops what the edition did not build, so callers can use the entries without a null
        // check.
        if (window)
            all.push_back(window);
    };
    // The casts give the braced list one element type; with different pointer classes in it the
    // loop would not compile.
    for (wxWindow *w : {static_cast<wxWindow *>(mirrorLabel), static_cast<wxWindow *>(centerLabel),
                        static_cast<wxWindow *>(scaleLabel), static_cast<wxWindow *>(topLeftLabel),
                        static_cast<wxWindow *>(topLeftUnit), static_cast<wxWindow *>(bottomRightLabel),
                        static_cast<wxWindow *>(bottomRightUnit), static_cast<wxWindow *>(sizeLabel),
                        static_cast<wxWindow *>(sizeUnit), static_cast<wxWindow *>(rotationLabel),
                        static_cast<wxWindow *>(rotationUnit), static_cast<wxWindow *>(coordinatesLabel)})
        add(w);
    // Runs over three slots, not AXES, because the tool edition keeps its one rotation field in
    // slot 2. There that turn adds the rotation field and skips the six null entries beside it.
    for (int axis = 0; axis < 3; ++axis) {
        add(mirrorButtons[axis]);
        add(centerButtons[axis]);
        add(scaleFields[axis]);
        add(topLeftFields[axis]);
        add(bottomRightFields[axis]);
        add(sizeFields[axis]);
        add(rotationFields[axis]);
    }
    add(grid);
    for (wxWindow *w : {static_cast<wxWindow *>(typeLabel),
                        static_cast<wxWindow *>(typeText),
                        static_cast<wxWindow *>(nameLabel),
                        static_cast<wxWindow *>(nameText),
                        static_cast<wxWindow *>(layerLabel),
                        static_cast<wxWindow *>(layerChoice),
                        static_cast<wxWindow *>(penLabel),
                        static_cast<wxWindow *>(penChoice),
                        static_cast<wxWindow *>(editButton),
                        static_cast<wxWindow *>(processGeometryBox),
                        static_cast<wxWindow *>(referenceCopiesLabel),
                        static_cast<wxWindow *>(countLabel),
                        static_cast<wxWindow *>(distanceLabel),
                        static_cast<wxWindow *>(distanceUnit),
                        static_cast<wxWindow *>(vectorsLabel),
                        static_cast<wxWindow *>(vectorsText),
                        static_cast<wxWindow *>(lineLengthLabel),
                        static_cast<wxWindow *>(lineLengthField),
                        static_cast<wxWindow *>(lineLengthUnit),
                        static_cast<wxWindow *>(processTimeLabel),
                        static_cast<wxWindow *>(processTimeField),
                        static_cast<wxWindow *>(processTimeUnit)})
        add(w);
    // In the tool edition the turn for axis 2 adds nothing, since its title, spin and distance
    // field were not made.
    for (int axis = 0; axis < 3; ++axis) {
        add(copyColumnLabels[axis]);
        add(countSpins[axis]);
        add(distanceFields[axis]);
    }
    return all;
}
