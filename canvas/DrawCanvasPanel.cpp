// The main canvas's property panel: which controls the selection allows,
// the values it shows (box, size, scale, rotation, the coordinates grid,
// the statistics of one element) and the edits typed into it.
//
// A field the user left as it was never changes anything: before a typed
// value is read (and clamped to the field's range) the field's text is
// compared with the text the current geometry would show. So a mirrored
// selection (negative scale) stays mirrored and a selection wider than a
// field's range is not shrunk by tabbing through the panel.

#include "canvas/DrawCanvas.h"

#include "canvas/DrawCanvasSwitcher.h"
#include "canvas/canvasShellPort.h"
#include "canvas/coordinateGridTable.h"
#include "canvas/editMaths.h"
#include "model/elementGeometry.h"
#include "model/elementWalk.h"
#include "model/entityAdditional.h"
#include "model/entityGroup.h"
#include "model/entityMoveGroup.h"
#include "model/entityPrimary.h"
#include "model/entitySliceGroup.h"
#include "model/entitySplitGroup.h"
#include "model/hostCapabilities.h"
#include "model/hostServices.h"
#include "model/motionSteps.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/vadoExternalIOLib.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Grid rows of an element this large are not rewritten on every mouse move
// of a drag.
constexpr uint32_t LARGE_ELEMENT_POINTS = 500;

struct fieldRange {
    double min, max;
};
constexpr fieldRange POSITION_RANGE = {-2000.0, 2000.0};
constexpr fieldRange SIZE_RANGE = {0.001, 500.0};
constexpr fieldRange SCALE_RANGE = {0.001, 500.0};
constexpr fieldRange ROTATION_RANGE = {-360.0, 360.0};
constexpr fieldRange DISTANCE_RANGE = {-2000.0, 2000.0};

// True while the field still shows the text the value would be shown with:
// the user did not type anything else.
bool showsValue(tovaFloatCtrl *field, double value)
{
    return field->wxTextCtrl::GetValue() == tovaFloatCtrl::FormatValue(value, field->GetDigits());
}

// The value the user typed, or false when the field still shows `current`.
// Only a typed value is read with the field's range (clamped and written
// back when out of range).
bool typedValue(tovaFloatCtrl *field, double current, const fieldRange &range, double *value)
{
    if (showsValue(field, current))
        return false;
    *value = field->GetValue(range.min, range.max);
    return true;
}

int indexOf(wxWindow *const *controls, int id)
{
    for (int axis = 0; axis < 3; ++axis)
        if (controls[axis] && controls[axis]->GetId() == id)
            return axis;
    return -1;
}

template <typename T> int axisOf(T *const (&controls)[3], int id)
{
    wxWindow *windows[3] = {controls[0], controls[1], controls[2]};
    return indexOf(windows, id);
}

void enable(wxWindow *control, bool on)
{
    if (control)
        control->Enable(on);
}

bool isSliceGroup(const entityBase *element)
{
    return element && element->type == ENTITY_TYPE_SLICE_GROUP;
}

// The rotation the rotation fields show: the negated angles of the matrix.
// An angle that the four decimals show as zero is shown as 0.0000, never
// as "-0.0000" (the negated zero of an unturned element, or what is left of
// a turn and its inverse).
void shownRotation(const double *matrix, double shown[3])
{
    double angles[3] = {0.0, 0.0, 0.0};
    vado_matrix_get_rotation(matrix, &angles[0], &angles[1], &angles[2]);
    for (int axis = 0; axis < 3; ++axis)
        shown[axis] = std::fabs(angles[axis]) < 0.00005 ? 0.0 : -angles[axis];
}

} // namespace

// ---------------------------------------------------------------------------
// Display and enabling

bool DrawCanvas::PanelAlive() const
{
    // The pages go with the notebook, which may go before this canvas.
    return panel.built() && PanelParts().geometryPage == panel.geometryPage && panel.geometryPage != nullptr &&
           !IsBeingDeleted();
}

const char *DrawCanvas::TypeName(uint32_t type)
{
    switch (type) {
    case ENTITY_TYPE_PRIMARY:
        return "Primary Element";
    case ENTITY_TYPE_ADDITIONAL:
        return "Additional Geometry";
    case ENTITY_TYPE_POSTPROC:
        return "Postprocessing Tool";
    case ENTITY_TYPE_GROUP:
        return "Element Group";
    case ENTITY_TYPE_INPUT:
        return "Data Input";
    case ENTITY_TYPE_IMAGE:
        return "Light-Table Image";
    case ENTITY_TYPE_SCANNER_BITMAP:
        return "Scanner Bitmap";
    case ENTITY_TYPE_SPLIT_GROUP:
        return "Active Split Group";
    case ENTITY_TYPE_MOVE_GROUP:
        return "Active Move Group";
#if !QV_EDITION_TOOL
    case ENTITY_TYPE_SLICE_GROUP:
        return "Sliced 3D Mesh";
#endif
    default:
        return "unknown";
    }
}

void DrawCanvas::UpdateElementPanel()
{
#if QV_EDITION_TOOL
    threeD = false;
#else
    threeD = is3DAvailable(project);
#endif
    if (!PanelAlive())
        return;

    // The predicates of the selection.
    selectionGroup.updateBoundingBox(nullptr);
    const int n = selectionGroup.getChildCount();
    const bool single = n == 1;
    entityBase *subject = nullptr;
    bool editable = true;
    for (entityBase *child : selectionGroup.children) {
        if (child->type == ENTITY_TYPE_POSTPROC || child->type == ENTITY_TYPE_INPUT) {
            if (child->flags & ENTITY_FLAG_OUTPUT_BY_GROUP)
                editable = false;
            continue;
        }
        subject = child;
        break;
    }
    const bool ownGeometry =
        subject && !(subject->descriptor && (subject->descriptor->flags & DESCRIPTOR_FLAG_NO_GEOMETRY));
    const bool withGeometry =
        ownGeometry && (subject->type < ENTITY_TYPE_SPLIT_GROUP || subject->type > ENTITY_TYPE_SLICE_GROUP);
    entityBase *only = single ? selectionGroup.getChild(true) : nullptr;
    bool outsideSlice = true;
    if (only && only->parent && (isSliceGroup(only->parent) || isSliceGroup(only->parent->parent)))
        outsideSlice = false;
        // A sliced mesh whose mesh is drawn can be sized in z even on a card
        // without the 3D features.
#if QV_EDITION_TOOL
    const bool meshShown = false;
#else
    const bool meshShown =
        isSliceGroup(only) && (static_cast<const entitySliceGroup *>(only)->params.displayFlags & DISPLAY_SHOW_MESH);
#endif
    const bool manyPoints = selectionGroup.pointCount > 1;
    // Before the switcher exists the main canvas is the top view.
    const int V = Switcher() ? Switcher()->GetViewMode() : VIEW_TOP;
    const bool z3 = threeD || meshShown;

    const bool base = single && withGeometry && editable;
    const bool geo = withGeometry && editable;
    const bool sized = subject && manyPoints && editable;
    const bool element = base && outsideSlice;

    propertyPanel &p = panel;
    enable(p.mirrorLabel, base);
    enable(p.mirrorButtons[0], base && V != VIEW_RIGHT);
    enable(p.mirrorButtons[1], base && V != VIEW_FRONT);
    enable(p.mirrorButtons[2], base && z3 && V != VIEW_TOP);
    enable(p.centerLabel, geo);
    enable(p.centerButtons[0], geo && V != VIEW_RIGHT);
    enable(p.centerButtons[1], geo && V != VIEW_FRONT);
    enable(p.centerButtons[2], geo && z3 && V != VIEW_TOP);
    for (wxWindow *w : {static_cast<wxWindow *>(p.scaleLabel), static_cast<wxWindow *>(p.sizeLabel),
                        static_cast<wxWindow *>(p.rotationLabel), static_cast<wxWindow *>(p.rotationUnit),
                        static_cast<wxWindow *>(p.sizeUnit), static_cast<wxWindow *>(p.scaleFields[0]),
                        static_cast<wxWindow *>(p.scaleFields[1]), static_cast<wxWindow *>(p.sizeFields[0]),
                        static_cast<wxWindow *>(p.sizeFields[1])})
        enable(w, sized);
    enable(p.scaleFields[2], sized && z3);
    enable(p.sizeFields[2], sized && z3);
    enable(p.rotationFields[0], sized && threeD && (V == VIEW_RIGHT || V == VIEW_3D || V == VIEW_SPLIT));
    enable(p.rotationFields[1], sized && threeD && (V == VIEW_FRONT || V == VIEW_3D || V == VIEW_SPLIT));
    enable(p.rotationFields[2], sized && (V == VIEW_TOP || V == VIEW_3D || V == VIEW_SPLIT));
    for (wxWindow *w :
         {static_cast<wxWindow *>(p.topLeftLabel), static_cast<wxWindow *>(p.bottomRightLabel),
          static_cast<wxWindow *>(p.topLeftUnit), static_cast<wxWindow *>(p.bottomRightUnit),
          static_cast<wxWindow *>(p.topLeftFields[0]), static_cast<wxWindow *>(p.topLeftFields[1]),
          static_cast<wxWindow *>(p.bottomRightFields[0]), static_cast<wxWindow *>(p.bottomRightFields[1])})
        enable(w, geo);
    enable(p.topLeftFields[2], geo && threeD);
    enable(p.bottomRightFields[2], geo && threeD);
    const bool gridOn = base && !isSliceGroup(subject);
    enable(p.coordinatesLabel, gridOn);
    enable(p.grid, gridOn);
    enable(p.typeLabel, single && editable);
    enable(p.typeText, single && editable);
    enable(p.nameLabel, single && editable && outsideSlice);
    enable(p.nameText, single && editable && outsideSlice);
    for (wxWindow *w : {static_cast<wxWindow *>(p.layerLabel), static_cast<wxWindow *>(p.penLabel),
                        static_cast<wxWindow *>(p.countLabel), static_cast<wxWindow *>(p.distanceLabel),
                        static_cast<wxWindow *>(p.referenceCopiesLabel), static_cast<wxWindow *>(p.distanceUnit),
                        static_cast<wxWindow *>(p.layerChoice), static_cast<wxWindow *>(p.penChoice),
                        static_cast<wxWindow *>(p.editButton), static_cast<wxWindow *>(p.processGeometryBox),
                        static_cast<wxWindow *>(p.countSpins[0]), static_cast<wxWindow *>(p.countSpins[1]),
                        static_cast<wxWindow *>(p.distanceFields[0]), static_cast<wxWindow *>(p.distanceFields[1])})
        enable(w, element);
    enable(p.copyColumnLabels[0], geo && outsideSlice);
    enable(p.copyColumnLabels[1], geo && outsideSlice);
    enable(p.copyColumnLabels[2], geo && threeD);
    enable(p.countSpins[2], base && threeD);
    enable(p.distanceFields[2], base && threeD);
    for (wxWindow *w : {static_cast<wxWindow *>(p.vectorsLabel), static_cast<wxWindow *>(p.lineLengthLabel),
                        static_cast<wxWindow *>(p.processTimeLabel), static_cast<wxWindow *>(p.lineLengthUnit),
                        static_cast<wxWindow *>(p.processTimeUnit), static_cast<wxWindow *>(p.vectorsText),
                        static_cast<wxWindow *>(p.lineLengthField), static_cast<wxWindow *>(p.processTimeField)})
        enable(w, base);

    FillElementPage();

    if (subject || single) {
        FillCoordinateGrid(true);
    } else {
        // The reset values; the corner fields keep what they showed (the
        // page's controls are all disabled now).
        for (int axis = 0; axis < 3; ++axis) {
            if (p.scaleFields[axis])
                p.scaleFields[axis]->SetValue(1.0);
            if (p.sizeFields[axis])
                p.sizeFields[axis]->SetValue(0.0);
            if (p.rotationFields[axis])
                p.rotationFields[axis]->SetValue(0.0);
        }
        p.typeText->ChangeValue(wxString());
        p.nameText->ChangeValue(wxString());
        p.processGeometryBox->SetValue(true);
        p.vectorsText->ChangeValue("0");
        p.lineLengthField->SetValue(0.0);
        p.processTimeField->SetValue(0.0);
    }

    UpdateToolbarTools(subject, single, editable, V);
}

void DrawCanvas::UpdateToolbarTools(entityBase *subject, bool single, bool editable, int V)
{
    hostServices &shell = Shell();
    const uint32_t subjectFlags = subject && subject->descriptor ? subject->descriptor->flags : 0;
    const uint32_t subjectInterface = subject && subject->descriptor ? subject->descriptor->interfaceBits : 0;
    const bool takesAttachments = subject && single && editable &&
                                  (subject->type == ENTITY_TYPE_PRIMARY || subject->type == ENTITY_TYPE_GROUP ||
                                   subject->type == ENTITY_TYPE_SLICE_GROUP);
    const bool switcherOffSideViews = Switcher() && V != VIEW_TOP && V != VIEW_3D;
    auto forEach = [](vadoExternalIOLibs *list, auto action) {
        if (list)
            for (vadoExternalIOLib *lib : list->libs)
                if (lib)
                    action(lib);
    };
    forEach(additionalPluginLibs, [&](vadoExternalIOLib *lib) {
        bool on = takesAttachments && !(subjectFlags & DESCRIPTOR_FLAG_NO_ADDITIONAL);
        if (switcherOffSideViews && !(lib->descriptor.interfaceBits & DESCRIPTOR_IF_SIDE_VIEWS))
            on = false;
        shell.enableTool(lib->toolId, on);
    });
    forEach(postprocPluginLibs, [&](vadoExternalIOLib *lib) {
        bool on = takesAttachments && !(subjectFlags & DESCRIPTOR_FLAG_NO_POSTPROC);
        if (switcherOffSideViews && !(lib->descriptor.interfaceBits & DESCRIPTOR_IF_SIDE_VIEWS))
            on = false;
        shell.enableTool(lib->toolId, on);
    });
    const entityPrimary *primary =
        subject && subject->type == ENTITY_TYPE_PRIMARY ? dynamic_cast<entityPrimary *>(subject) : nullptr;
    const bool takesInput = primary && single && editable && (subjectInterface & DESCRIPTOR_IF_TAKES_INPUT) &&
                            !primary->input && !(subjectFlags & DESCRIPTOR_FLAG_NO_INPUT);
    forEach(inputPluginLibs, [&](vadoExternalIOLib *lib) { shell.enableTool(lib->toolId, takesInput); });
    shell.enableTool(ID_TOOL_ZOOM_SELECTION, subject != nullptr);
    shell.enableTool(ID_TOOL_POINT_DRAG, (!Switcher() || V != VIEW_3D) && subject &&
                                             subject->type != ENTITY_TYPE_IMAGE &&
                                             subject->type != ENTITY_TYPE_SCANNER_BITMAP);
    forEach(primaryPluginLibs, [&](vadoExternalIOLib *lib) {
        if (lib->descriptor.flags & DESCRIPTOR_FLAG_NO_GEOMETRY)
            return;
        // The tool in use (armed or creating) stays shown as switched on.
        shell.toggleTool(lib->toolId, lib == Document()->creation().interactivePlugin);
        const bool sideViews = (lib->descriptor.interfaceBits & DESCRIPTOR_IF_SIDE_VIEWS) != 0;
        shell.enableTool(lib->toolId, V != VIEW_3D && (sideViews || V == VIEW_TOP));
    });
}

void DrawCanvas::FillElementPage()
{
    if (!PanelAlive() || selectionGroup.getChildCount() != 1)
        return;
    entityBase *element = selectionGroup.getChild(true);
    if (!element)
        return;
    propertyPanel &p = panel;
    p.typeText->ChangeValue(translate(TypeName(element->type)));
    p.nameText->ChangeValue(element->name);
    if (element->type == ENTITY_TYPE_POSTPROC) {
        // A tool has no copies: the counts show 0, below the range a count
        // can be given (the controls are disabled meanwhile).
        for (wxSpinCtrl *spin : p.countSpins)
            if (spin) {
                spin->SetRange(0, 100);
                spin->SetValue(0);
            }
        for (tovaFloatCtrl *field : p.distanceFields)
            if (field)
                field->SetValue(0.0);
        p.processGeometryBox->SetValue(false);
        p.layerChoice->SetSelection(wxNOT_FOUND);
        return;
    }
    const uint32_t copies[3] = {element->copiesX, element->copiesY, element->copiesZ};
    const int32_t distances[3] = {element->copyDistanceX, element->copyDistanceY, element->copyDistanceZ};
    for (int axis = 0; axis < 3; ++axis) {
        if (p.countSpins[axis]) {
            p.countSpins[axis]->SetRange(1, 100);
            p.countSpins[axis]->SetValue(static_cast<int>(std::min<uint32_t>(copies[axis], INT32_MAX)));
        }
        if (p.distanceFields[axis])
            p.distanceFields[axis]->SetValue(distances[axis] * 0.0001);
    }
    p.processGeometryBox->SetValue(!(element->flags & ENTITY_FLAG_NOT_PROCESSED));
    if (element->layer < 0)
        element->layer = 0;
    else if (element->layer >= LAYER_COUNT)
        element->layer = LAYER_COUNT - 1;
    if (static_cast<unsigned>(element->layer) < p.layerChoice->GetCount())
        p.layerChoice->SetSelection(element->layer);
    if (project && element->pen && p.penChoice->IsEnabled()) {
        for (size_t i = 0; i < project->pens.size(); ++i) {
            if (project->pens[i] == element->pen) {
                if (i < p.penChoice->GetCount())
                    p.penChoice->SetSelection(static_cast<int>(i));
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Values, grid and statistics

double DrawCanvas::EstimateProcessTime(const entityBase *element)
{
    if (!element)
        return 0.0;
    // The panel's figure for one element, not a walk: its stored lengths
    // and delay sums times its X and Y copy counts as stored (a count of 0
    // gives 0, Z copies do not count), without lead-ins, attachments or
    // group contents. Simulate's estimate (estimateProcessTime) walks the
    // job instead (model/elementWalk.h: every copy on all three axes, 0
    // counting as 1, additional geometry, lead-in jumps). The two answer
    // different questions and are kept apart on purpose.
    // A speed of 0 (or a damaged negative one) moves nothing in finite
    // time: it contributes nothing instead of dividing by zero.
    double seconds = 0.0;
    if (element->pen) {
        const int64_t jumpSpeed = element->pen->jumpSpeed;
        const int64_t markSpeed = element->pen->markSpeed;
        if (jumpSpeed > 0)
            seconds += element->jumpLength / static_cast<double>(jumpSpeed);
        if (markSpeed > 0)
            seconds += element->markLength / static_cast<double>(markSpeed);
    }
    seconds += (element->jumpToMarkDelaySum + element->markToJumpDelaySum + element->cornerDelaySum) * 1e-9;
    // The copy counts multiply as 64-bit values: no 32-bit product wraps.
    const double copies = static_cast<double>(static_cast<uint64_t>(element->copiesY) * element->copiesX);
    const double total = seconds * copies * 1000.0;
    return std::isfinite(total) ? total : 0.0;
}

void DrawCanvas::FillCoordinateGrid(bool force)
{
    selectionGroup.updateBoundingBox(nullptr);
    // One element selected: the page shows that element's own matrix, as
    // selecting it afresh (after Open, say) does. An edit that changes the
    // element's matrix and not the selection's (Mirror) would otherwise
    // leave the page showing a scale and rotation that the element no
    // longer has and that Open would not show.
    if (selectionGroup.getChildCount() == 1) {
        const entityBase *element = selectionGroup.getChild(true);
        if (element->matrix && selectionGroup.matrix)
            vado_matrix_copy(selectionGroup.matrix, element->matrix);
    }
    if (!PanelAlive())
        return;
    propertyPanel &p = panel;
    entityBase *element = selectionGroup.getChildCount() == 1 ? selectionGroup.getChild(true) : nullptr;

    if (element && element->transformedPoints && p.gridTable) {
        const bool busy = !force && element->pointCount >= LARGE_ELEMENT_POINTS && editMode != 0;
        if (!busy)
            FillGridRows(element, force);
    }

    if (selectionGroup.pointCount > 0) {
        double shown[3];
        shownRotation(selectionGroup.matrix, shown);
        double scale[3] = {1.0, 1.0, 1.0};
        vado_matrix_get_scaling(selectionGroup.matrix, &scale[0], &scale[1], &scale[2]);
        const geometryPoint &tl = selectionGroup.topLeft;
        const geometryPoint &br = selectionGroup.bottomRight;
        const double topLeft[3] = {tl.x, tl.y, tl.z};
        const double bottomRight[3] = {br.x, br.y, br.z};
        const double size[3] = {br.x - tl.x, tl.y - br.y, tl.z - br.z};
        for (int axis = 0; axis < 3; ++axis) {
            if (p.rotationFields[axis])
                p.rotationFields[axis]->SetValue(shown[axis]);
            if (p.topLeftFields[axis])
                p.topLeftFields[axis]->SetValue(topLeft[axis]);
            if (p.bottomRightFields[axis])
                p.bottomRightFields[axis]->SetValue(bottomRight[axis]);
            if (p.sizeFields[axis])
                p.sizeFields[axis]->SetValue(size[axis]);
            if (p.scaleFields[axis])
                p.scaleFields[axis]->SetValue(scale[axis]);
        }
    }

    if (element) {
        p.vectorsText->ChangeValue(wxString() << element->pointCount);
        p.lineLengthField->SetValue(element->markLength);
        p.processTimeField->SetValue(EstimateProcessTime(element));
    }
}

void DrawCanvas::FillGridRows(entityBase *element, bool force)
{
    propertyPanel &p = panel;
    p.gridTable->show(element, threeD);
    const int rows = p.grid->GetNumberRows();
    const int wanted = static_cast<int>(std::min<uint32_t>(element->pointCount, INT32_MAX));
    if (force || rows != wanted) {
        if (rows > 0)
            p.grid->DeleteRows(0, rows);
        if (wanted > 0)
            p.grid->AppendRows(wanted);
    }
    p.grid->ForceRefresh();
}

void DrawCanvas::FollowGridToSelection()
{
    if (!PanelAlive() || !panel.gridTable || selectionGroup.getChildCount() != 1)
        return;
    // Rows of an element no longer selected would let the point commands
    // act on the selected element's points at the rows chosen there.
    entityBase *element = selectionGroup.getChild(true);
    if (element && element->transformedPoints && panel.gridTable->shownElement() != element)
        FillGridRows(element, true);
}

void DrawCanvas::InvalidateSelection()
{
    // The update may reach the panel and the selection; walk a copy.
    const std::vector<entityBase *> selected(selectionGroup.children.begin(), selectionGroup.children.end());
    for (entityBase *element : selected) {
        element->geometryValid = 0;
        if (element->type == ENTITY_TYPE_ADDITIONAL)
            if (auto *additional = dynamic_cast<entityAdditional *>(element))
                additional->upToDate = 0;
        if (project && project->rootGroup)
            project->rootGroup->updateGeometriesAndRefresh(project, element, false, nullptr);
    }
    FillCoordinateGrid(false);
}

void DrawCanvas::RefreshAllViews()
{
    if (Switcher())
        Switcher()->Refresh(true, nullptr);
    else
        Refresh(true, nullptr);
}

bool DrawCanvas::PointEditable(const entityBase *element, int index) const
{
    // A remembered element may have been deleted since: it is looked at
    // only when point drag mode would still find it below a selected
    // element (the element, a group's member, an attachment).
    if (!element || index < 0)
        return false;
    bool reachable = false;
    for (entityBase *selected : selectionGroup.children)
        if (findDotElement(selected, [element](entityBase *candidate) { return candidate == element; })) {
            reachable = true;
            break;
        }
    if (!reachable)
        return false;
    return static_cast<uint32_t>(index) < element->pointCount && element->points && element->transformedPoints;
}

void DrawCanvas::OnGridCellChange(wxGridEvent &event)
{
    const int row = event.GetRow();
    const int col = event.GetCol();
    if (!PanelAlive())
        return;
    entityBase *element = selectionGroup.getChildCount() == 1 ? selectionGroup.getChild(true) : nullptr;
    // Only a point that exists now, of the element the grid shows, is
    // written.
    if (!element || panel.gridTable->shownElement() != element || !PointEditable(element, row) || col < 0 ||
        col >= panel.grid->GetNumberCols())
        return;
    wxString text;
    if (!panel.gridTable->takeTypedValue(row, col, &text))
        text = panel.grid->GetCellValue(row, col);
    double value = 0.0;
    // Read as the cell editor reads it: '.' or ',' whatever the locale.
    if (coordinateGridTable::readNumber(text, &value)) {
        double inverse[16];
        std::copy(element->matrix, element->matrix + 16, inverse);
        if (vado_matrix_invert(inverse)) {
            geometryPoint point = element->transformedPoints[row];
            if (col == 0)
                point.x = value;
            else if (col == 1)
                point.y = value;
            else
                point.z = value;
            vado_matrix_multiply_point(inverse, &point, &element->points[row]);
            element->geometryValid = 0;
            if (project && project->rootGroup)
                project->rootGroup->updateGeometries(project, element, false, nullptr);
            markProjectChanged(project);
        }
        RefreshAllViews();
    }
    event.Skip();
}

void DrawCanvas::OnGridCellLeftClick(wxGridEvent &event)
{
    RefreshAllViews();
    event.Skip();
}

// ---------------------------------------------------------------------------
// Edits

bool DrawCanvas::ValuesDiffer(double a, double b)
{
    // Four decimals, halves away from zero, compared as 64-bit integers so
    // that no value of a field's range (or beyond) wraps.
    auto rounded = [](double v) {
        const double scaled = v * 10000.0 + (v < 0 ? -0.5 : 0.5);
        if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18)
            return static_cast<int64_t>(scaled < 0 ? INT64_MIN : INT64_MAX);
        return static_cast<int64_t>(scaled);
    };
    return rounded(a) != rounded(b);
}

namespace {

// Calls set on every element the property panel's pen or layer reaches
// from element (walkRules::properties).
template <typename Set> void setOnTree(entityBase *element, Set set)
{
    struct setter : elementVisitor {
        Set &set;
        explicit setter(Set &set) : set(set) {}
        int enterGroup(entityBase *group, const walkOffset &)
        {
            set(group);
            return RESULT_OK;
        }
        int element(entityBase *element, const walkOffset &)
        {
            set(element);
            return RESULT_OK;
        }
    } visitor(set);
    walkElements(element, walkRules::properties(), visitor);
}

} // namespace

void DrawCanvas::SetPenRecursive(entityBase *element, penData *pen)
{
    setOnTree(element, [pen](entityBase *e) {
        e->pen = pen;
        e->geometryValid = 0;
        // A scanner bitmap's pitch comes from its pen's spot: its marking
        // image is prepared anew for the new pen.
        if (e->type == ENTITY_TYPE_SCANNER_BITMAP)
            e->updateDisplayImage();
    });
}

void DrawCanvas::SetLayerRecursive(entityBase *element, short layer)
{
    setOnTree(element, [layer](entityBase *e) { e->layer = layer; });
}

void DrawCanvas::ApplySelectionChange()
{
    // The selected elements' transformed geometry follows their matrices
    // at once, so that the box, the grid and the drawing agree.
    const std::vector<entityBase *> selected(selectionGroup.children.begin(), selectionGroup.children.end());
    if (project && project->rootGroup) {
        for (entityBase *element : selected)
            project->rootGroup->updateGeometries(project, element, true, nullptr);
        project->rootGroup->recalculate(true);
    }
    markProjectChanged(project);
    FillCoordinateGrid(false);
}

bool DrawCanvas::ApplyGeometryField(int id)
{
    propertyPanel &p = panel;
    selectionGroup.updateBoundingBox(nullptr);
    const geometryPoint tl = selectionGroup.topLeft;
    const geometryPoint br = selectionGroup.bottomRight;
    const double topLeft[3] = {tl.x, tl.y, tl.z};
    const double bottomRight[3] = {br.x, br.y, br.z};
    const double extent[3] = {br.x - tl.x, tl.y - br.y, tl.z - br.z};

    // Each operation runs under the selection lock.
    auto locked = [this](auto operation) {
        if (selectionLock)
            tova_thread_mutex_lock(selectionLock);
        operation();
        if (selectionLock)
            tova_thread_mutex_unlock(selectionLock);
        ApplySelectionChange();
    };
    double v = 0.0;
    int axis;

    if ((axis = axisOf(p.topLeftFields, id)) >= 0 || (axis = axisOf(p.bottomRightFields, id)) >= 0) {
        const bool isTopLeft = axisOf(p.topLeftFields, id) >= 0;
        tovaFloatCtrl *field = isTopLeft ? p.topLeftFields[axis] : p.bottomRightFields[axis];
        const double current = isTopLeft ? topLeft[axis] : bottomRight[axis];
        if (typedValue(field, current, POSITION_RANGE, &v) && ValuesDiffer(current, v)) {
            double d[3] = {0.0, 0.0, 0.0};
            d[axis] = v - current;
            locked([&] { selectionGroup.translate(d[0], d[1], d[2], true); });
        }
        return true;
    }
    if ((axis = axisOf(p.sizeFields, id)) >= 0) {
        // A flat selection cannot be stretched to a size: nothing changes.
        if (typedValue(p.sizeFields[axis], extent[axis], SIZE_RANGE, &v) && ValuesDiffer(extent[axis], v) &&
            extent[axis] > 0.0) {
            double s[3] = {1.0, 1.0, 1.0};
            s[axis] = v / extent[axis];
            if (std::isfinite(s[axis]))
                locked([&] { selectionGroup.scale(s[0], s[1], s[2]); });
        }
        return true;
    }
    if ((axis = axisOf(p.scaleFields, id)) >= 0) {
        double scale[3] = {1.0, 1.0, 1.0};
        vado_matrix_get_scaling(selectionGroup.matrix, &scale[0], &scale[1], &scale[2]);
        const double current = scale[axis];
        if (typedValue(p.scaleFields[axis], current, SCALE_RANGE, &v) && ValuesDiffer(std::fabs(current), v) &&
            current != 0.0) {
            // The typed factor is the size; a mirrored selection stays
            // mirrored.
            double s[3] = {1.0, 1.0, 1.0};
            s[axis] = v / std::fabs(current);
            if (std::isfinite(s[axis]))
                locked([&] { selectionGroup.scale(s[0], s[1], s[2]); });
        }
        return true;
    }
    if ((axis = axisOf(p.rotationFields, id)) >= 0) {
        double shown[3];
        shownRotation(selectionGroup.matrix, shown);
        // The field shows the negated matrix angle: turning by
        // (shown - typed) makes it show what was typed, on every axis.
        if (typedValue(p.rotationFields[axis], shown[axis], ROTATION_RANGE, &v) && ValuesDiffer(0.0, shown[axis] - v)) {
            double a[3] = {0.0, 0.0, 0.0};
            a[axis] = shown[axis] - v;
            locked([&] { selectionGroup.rotate(a[0], a[1], a[2]); });
        }
        return true;
    }
    if ((axis = axisOf(p.centerButtons, id)) >= 0) {
        if (selectionGroup.getChildCount() > 0) {
            const double centre[3] = {selectionGroup.centre.x, selectionGroup.centre.y, selectionGroup.centre.z};
            locked([&] { moveElementTo(&selectionGroup, project, axis == 0, axis == 1, axis == 2, centre, true); });
        }
        return true;
    }
    return false;
}

namespace {

// The results of the last builds of the split and move groups the element
// lies in, innermost first.
std::vector<int> enclosingBuildResults(const entityBase *element)
{
    std::vector<int> results;
    int depth = 0;
    for (const entityBase *up = element ? element->parent : nullptr; up && depth <= WALK_MAX_DEPTH;
         up = up->parent, ++depth) {
        if (up->type == ENTITY_TYPE_SPLIT_GROUP)
            results.push_back(static_cast<const entitySplitGroup *>(up)->lastResult());
        else if (up->type == ENTITY_TYPE_MOVE_GROUP)
            results.push_back(static_cast<const entityMoveGroup *>(up)->lastResult());
    }
    return results;
}

// Whether a group that built before refuses to build now.
bool newlyRefused(const std::vector<int> &before, const std::vector<int> &after)
{
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] == RESULT_OK && after[i] != RESULT_OK)
            return true;
    return false;
}

// Whether a split or move group the element lies in refused its last build
// and told the user so. A group inside or around another active group
// builds nothing and says nothing: its refusal is no answer to a count.
bool refusedAloudAround(const entityBase *element)
{
    int depth = 0;
    for (const entityBase *up = element ? element->parent : nullptr; up && depth <= WALK_MAX_DEPTH;
         up = up->parent, ++depth) {
        int result = RESULT_OK;
        if (up->type == ENTITY_TYPE_SPLIT_GROUP)
            result = static_cast<const entitySplitGroup *>(up)->lastResult();
        else if (up->type == ENTITY_TYPE_MOVE_GROUP)
            result = static_cast<const entityMoveGroup *>(up)->lastResult();
        if (result != RESULT_OK && !insideActiveGroup(up) && !holdsActiveGroup(up, up->serial))
            return true;
    }
    return false;
}

} // namespace

bool DrawCanvas::ApplyElementControl(int id, entityBase *element)
{
    propertyPanel &p = panel;
    int axis;
    double v = 0.0;

    if ((axis = axisOf(p.mirrorButtons, id)) >= 0) {
        if (!element->matrix)
            return false;
        double s[3] = {1.0, 1.0, 1.0};
        s[axis] = -1.0;
        const geometryPoint c = element->centre;
        vado_matrix_translate(element->matrix, -c.x, -c.y, -c.z);
        vado_matrix_scale(element->matrix, s[0], s[1], s[2]);
        vado_matrix_translate(element->matrix, c.x, c.y, c.z);
        element->geometryValid = 0;
        if (project && project->rootGroup)
            project->rootGroup->updateGeometries(project, element, true, nullptr);
        return true;
    }
    if ((axis = axisOf(p.countSpins, id)) >= 0) {
        uint32_t *copies[3] = {&element->copiesX, &element->copiesY, &element->copiesZ};
        const int value = std::max(1, std::min(100, p.countSpins[axis]->GetValue()));
        // The count the element has already (Enter, then the focus leaving):
        // nothing to rebuild, and nothing to report again.
        if (*copies[axis] == static_cast<uint32_t>(value))
            return false;
        entityGroup *root = project ? project->rootGroup : nullptr;
        const uint64_t before = walkNestedCopies(root);
        const uint32_t previous = *copies[axis];
        *copies[axis] = static_cast<uint32_t>(value);
        if (refuseNestedCopies(root, before)) {
            *copies[axis] = previous;
            p.countSpins[axis]->SetValue(static_cast<int>(std::min<uint32_t>(previous, INT32_MAX)));
            return false;
        }
        // A split or move group around the element that cannot build from
        // the new count says so (its one box) and refuses the count: the
        // element and the group go back to what they were. That holds as
        // well for a group that was refused already: its box for this count
        // is the one the rebuild here showed.
        const std::vector<int> built = enclosingBuildResults(element);
        if (built.empty() || !root)
            return true;
        root->recalculate(true);
        const bool newly = newlyRefused(built, enclosingBuildResults(element));
        if (newly || refusedAloudAround(element)) {
            *copies[axis] = previous;
            // A group that built before builds its pieces again from the
            // old count; one refused before stays as its refusal left it,
            // without a second box.
            if (newly)
                root->recalculate(true);
            p.countSpins[axis]->SetValue(static_cast<int>(std::min<uint32_t>(previous, INT32_MAX)));
            return false;
        }
        // Taken, and the groups are built from it already: the common end
        // would only rebuild them again.
        markProjectChanged(project);
        return false;
    }
    if ((axis = axisOf(p.distanceFields, id)) >= 0) {
        int32_t *distances[3] = {&element->copyDistanceX, &element->copyDistanceY, &element->copyDistanceZ};
        // Truncated towards zero; a product within a millionth of a whole
        // unit is that unit (0.3 mm is 2999.9999… units in binary).
        if (typedValue(p.distanceFields[axis], *distances[axis] * 0.0001, DISTANCE_RANGE, &v)) {
            *distances[axis] = canvasTruncate(v * 10000.0);
            // The field shows what was stored, not what was typed.
            p.distanceFields[axis]->SetValue(*distances[axis] * 0.0001);
        }
        return true;
    }
    if (id == p.nameText->GetId()) {
        element->name = p.nameText->GetValue();
        Shell().updateEntity(element, false);
        return true;
    }
    if (id == p.layerChoice->GetId()) {
        const int layer = p.layerChoice->GetSelection();
        if (layer < 0 || layer >= LAYER_COUNT)
            return false;
        SetLayerRecursive(element, static_cast<short>(layer));
        return true;
    }
    if (id == p.processGeometryBox->GetId()) {
        if (p.processGeometryBox->GetValue())
            element->flags &= ~ENTITY_FLAG_NOT_PROCESSED;
        else
            element->flags |= ENTITY_FLAG_NOT_PROCESSED;
        return true;
    }
    if (id == p.penChoice->GetId()) {
        const int index = p.penChoice->GetSelection();
        if (!project || index < 0 || static_cast<size_t>(index) >= project->pens.size())
            return false;
        SetPenRecursive(element, project->pens[static_cast<size_t>(index)]);
        if (project->rootGroup)
            project->rootGroup->updateGeometries(project, element, true, nullptr);
        FillCoordinateGrid(true);
        return true;
    }
    if (id == p.editButton->GetId()) {
        // The dialog closes on a second press.
        Shell().togglePenSettingsDialog(p.penChoice->GetSelection());
        return true;
    }
    for (int layer = 0; layer < LAYER_COUNT; ++layer) {
        if (p.layerNameFields[layer] && id == p.layerNameFields[layer]->GetId()) {
            const wxString name = p.layerNameFields[layer]->GetValue();
            if (static_cast<unsigned>(layer) >= p.layerChoice->GetCount())
                return false;
            if (p.layerChoice->GetString(layer) == name)
                return true;
            if (projectDocument *document = Document())
                document->setLayerName(layer, name);
            const int selected = p.layerChoice->GetSelection();
            p.layerChoice->SetString(layer, name);
            if (selected == layer) {
                // The toolkit shows an item's new text only when the item
                // is chosen again.
                p.layerChoice->SetSelection(wxNOT_FOUND);
                p.layerChoice->SetSelection(layer);
            }
            return true;
        }
    }
    // A layer visibility box, the All layers box: nothing of the element
    // changes, but they end as every element control does.
    return true;
}

void DrawCanvas::OnPanelCommand(wxCommandEvent &event)
{
    if (!PanelAlive())
        return;
    const int id = event.GetId();
    propertyPanel &p = panel;
    if (id == p.allLayersBox->GetId())
        for (int layer = 1; layer < LAYER_COUNT; ++layer)
            if (PanelParts().layerVisibleBoxes[layer])
                PanelParts().layerVisibleBoxes[layer]->SetValue(p.allLayersBox->GetValue());

    entityBase *element = selectionGroup.getChildCount() == 1 ? selectionGroup.getChild(true) : nullptr;
    if (ApplyGeometryField(id) || !element) {
        RefreshAllViews();
        return;
    }
    if (ApplyElementControl(id, element)) {
        if (project && project->rootGroup)
            project->rootGroup->recalculate(true);
        markProjectChanged(project);
    }
    RefreshAllViews();
}

void DrawCanvas::OnPanelKillFocus(wxFocusEvent &event)
{
    // Leaving a field applies it like Enter; the event is not passed on.
    wxCommandEvent command(wxEVT_NULL, event.GetId());
    OnPanelCommand(command);
}

void DrawCanvas::OnPanelSpinCtrl(wxSpinEvent &event)
{
    wxCommandEvent command(wxEVT_NULL, event.GetId());
    OnPanelCommand(command);
}
