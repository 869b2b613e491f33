// The property panel at work (laser edition): which controls the selection
// and the view allow, the values it shows, the statistics, the coordinates
// grid of a large element and the edits typed into the panel.
#include "commandsTestSupport.h"

#include "app/EntityPanel.h"

#include "canvas/coordinateGridTable.h"
#include "model/entityPostproc.h"
#include "model/hostCapabilities.h"
#include "model/resultCodes.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

// Parses the text on display, so the result is already rounded to the field's decimals. That is
// why the tests can compare it exactly with numbers such as 1.2345.
double shownNumber(tovaFloatCtrl *field)
{
    return tovaFloatCtrl::ParseText(field->wxTextCtrl::GetValue());
}

// A copy of an element's geometry to tell "nothing changed" exactly.
struct geometrySnapshot {
    // Both the matrix and the points it yields are kept, because an edit may change one and leave
    // the other for a later update.
    std::vector<double> matrix;
    std::vector<double> transformed;
    // Copies the values at once, so the element may be edited, or its point array reallocated,
    // afterwards. The element must not be null, and its transformed points have to be up to date
    // for pointCount entries.
    explicit geometrySnapshot(const entityBase *e)
    {
        matrix.assign(e->matrix, e->matrix + 16);
        for (uint32_t i = 0; i < e->pointCount; ++i) {
            transformed.push_back(e->transformedPoints[i].x);
            transformed.push_back(e->transformedPoints[i].y);
            transformed.push_back(e->transformedPoints[i].z);
        }
    }
    // Compares without a tolerance: a value written back after rounding to four decimals counts as
    // a change even when the panel would show the same text. A different number of points is
    // unequal as well.
    bool operator==(const geometrySnapshot &o) const { return matrix == o.matrix && transformed == o.transformed; }
};

} // namespace

// Drives the panel by calling the canvas's handlers directly. The helpers set a control without
// sending an event and then pass an event that carries the control's id, so the effect is complete
// when the helper returns and no event loop is needed.
class PanelBehaviour : public windowCommandsTest {
protected:
    // Selecting nullptr clears the previous selection, so an empty list means that nothing is
    // selected. The elements are then added one by one, and the panel is refreshed once at the
    // end, with the whole selection in place.
    void select(std::initializer_list<entityBase *> elements)
    {
        canvas->SelectElement(nullptr, false);
        for (entityBase *e : elements)
            canvas->SelectElement(e, false);
        canvas->UpdateElementPanel();
    }
    // Types the text and presses Enter.
    void type(wxTextCtrl *field, const wxString &text)
    {
        // ChangeValue() sends no text event, unlike SetValue(), so the handler runs once, for the
        // Enter that follows.
        field->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
        canvas->OnPanelCommand(enter);
    }
    // Reports the loss of focus without touching the text, so whatever changes afterwards comes
    // from the panel reading its own display back.
    void leave(wxWindow *control)
    {
        wxFocusEvent focus(wxEVT_KILL_FOCUS, control->GetId());
        canvas->OnPanelKillFocus(focus);
    }
    void command(wxWindow *control)
    {
        // The event type says nothing here; the handler has the id to tell which control is meant.
        // Text fields go through type() instead, which sends a real Enter event.
        wxCommandEvent event(wxEVT_NULL, control->GetId());
        canvas->OnPanelCommand(event);
    }
    // A primary element of n points on a line from (0, 0) to (n - 1, (n - 1) / 2).
    entityPrimary *addPoints(uint32_t n)
    {
        entityPrimary *e = addLine("many", 0, 0, 1, 0);
        // The array of the two-point line is resized, so a pointer taken from it earlier may be
        // stale. The added slots hold no defined values until the loop resets them, one whole
        // point at a time, before x and y are set.
        e->points = vado_geom_realloc(e->points, n);
        for (uint32_t i = 0; i < n; ++i) {
            e->points[i] = geometryPoint{};
            e->points[i].x = i;
            e->points[i].y = i / 2.0;
        }
        // The count is raised after the points are filled and before updateGeometry(), which
        // derives the transformed points and the bounds from them.
        e->pointCount = n;
        e->updateGeometry(true);
        return e;
    }
    const propertyPanel &p() { return canvas->Panel(); }
};

// Selects an element first and then nothing, so the fields have held real values and the reset has
// something to undo.
TEST_F(PanelBehaviour, NothingSelectedDisablesAllAndShowsResetValues)
{
    entityPrimary *line = addLine("a", 0, 0, 10, 5);
    select({line});
    select({});
    for (wxWindow *control : p().geometryAndElementControls())
        EXPECT_FALSE(control->IsEnabled()) << control->GetLabel();
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(shownNumber(p().scaleFields[axis]), 1.0);
    EXPECT_TRUE(p().typeText->GetValue().empty());
    EXPECT_TRUE(p().nameText->GetValue().empty());
    EXPECT_TRUE(p().processGeometryBox->GetValue());
    EXPECT_EQ(p().vectorsText->GetValue(), "0");
    ASSERT_NE(windowToolBar(), nullptr);
    EXPECT_FALSE(windowToolBar()->GetToolEnabled(ID_TOOL_ZOOM_SELECTION));
    EXPECT_FALSE(windowToolBar()->GetToolEnabled(ID_TOOL_POINT_DRAG));
}

// A flat view locks the axis it looks along. Seen from the top that is Z: Mirror Z (2) and Center
// Z (5) are off, and so are the rotations about X (6) and Y (7), which would tilt the element out
// of the view, while the rotation about Z stays. The right view does the same for X, the front
// view for Y; the 3D and split views lock nothing.
TEST_F(PanelBehaviour, EnableMapFollowsTheView)
{
    entityPrimary *line = addLine("a", 0, 0, 10, 5);
    ASSERT_TRUE(is3DAvailable(testProject()));
    struct row {
        int view;
        std::vector<int> off; // indices into the table of axis controls below
    };
    // 0..2 Mirror X Y Z, 3..5 Center X Y Z, 6..8 Rotation X Y Z.
    const std::vector<row> table = {
        {VIEW_TOP, {2, 5, 6, 7}}, {VIEW_RIGHT, {0, 3, 7, 8}}, {VIEW_FRONT, {1, 4, 6, 8}}, {VIEW_3D, {}},
        {VIEW_SPLIT, {}},
    };
    for (const row &r : table) {
        SCOPED_TRACE(r.view);
        // The view is switched before the selection is made, because select() ends with the panel
        // update that applies the rules of the current view.
        canvasSwitcher()->SetViewMode(r.view);
        select({line});
        wxWindow *axisControls[9] = {p().mirrorButtons[0],  p().mirrorButtons[1],  p().mirrorButtons[2],
                                     p().centerButtons[0],  p().centerButtons[1],  p().centerButtons[2],
                                     p().rotationFields[0], p().rotationFields[1], p().rotationFields[2]};
        for (int i = 0; i < 9; ++i) {
            const bool off = std::find(r.off.begin(), r.off.end(), i) != r.off.end();
            EXPECT_EQ(axisControls[i]->IsEnabled(), !off) << "control " << i;
        }
        // Everything else of the two pages is enabled for one element.
        for (wxWindow *control : p().geometryAndElementControls()) {
            if (std::find(std::begin(axisControls), std::end(axisControls), control) != std::end(axisControls))
                continue;
            EXPECT_TRUE(control->IsEnabled()) << control->GetLabel();
        }
        EXPECT_TRUE(windowToolBar()->GetToolEnabled(ID_TOOL_ZOOM_SELECTION));
        // Dragging points is off in the 3D view alone; the split view keeps it.
        EXPECT_EQ(windowToolBar()->GetToolEnabled(ID_TOOL_POINT_DRAG), r.view != VIEW_3D);
    }
    canvasSwitcher()->SetViewMode(VIEW_TOP);
}

TEST_F(PanelBehaviour, TwoElementsShowTheWholeBoxWithTheElementPageDisabled)
{
    entityPrimary *a = addLine("a", 0, 0, 10, 5);
    entityPrimary *b = addLine("b", -4, -3, 2, 20);
    select({a});
    EXPECT_EQ(p().typeText->GetValue(), "Primary Element");
    EXPECT_EQ(p().nameText->GetValue(), "a");
    select({a, b});
    EXPECT_FALSE(p().typeText->IsEnabled());
    EXPECT_FALSE(p().nameText->IsEnabled());
    EXPECT_FALSE(p().grid->IsEnabled());
    // Mirroring is off for two elements although moving, centring and resizing them together stay
    // available, so the geometry page is not enabled or disabled as a whole.
    EXPECT_FALSE(p().mirrorButtons[0]->IsEnabled());
    EXPECT_TRUE(p().centerButtons[0]->IsEnabled());
    EXPECT_TRUE(p().sizeFields[0]->IsEnabled());
    // The fields kept the last element's texts.
    EXPECT_EQ(p().nameText->GetValue(), "a");
    // The box is the union of both lines: x runs from -4 (b) to 10 (a) and y from -3 to 20 (both
    // b), which gives 14 by 23. The y axis points up, so the top left corner has the larger y.
    EXPECT_EQ(shownNumber(p().topLeftFields[0]), -4.0);
    EXPECT_EQ(shownNumber(p().topLeftFields[1]), 20.0);
    EXPECT_EQ(shownNumber(p().bottomRightFields[0]), 10.0);
    EXPECT_EQ(shownNumber(p().bottomRightFields[1]), -3.0);
    EXPECT_EQ(shownNumber(p().sizeFields[0]), 14.0);
    EXPECT_EQ(shownNumber(p().sizeFields[1]), 23.0);
}

TEST_F(PanelBehaviour, ElementPageShowsTypeCopiesAndForcesTheLayer)
{
    entityPrimary *line = addLine("a", 0, 0, 10, 5);
    line->copiesX = 3;
    // Copy distances are stored as whole units of 0.1 µm and shown in millimetres: 12345 units
    // appear as 1.2345.
    line->copyDistanceX = 12345;
    // The flag has the opposite sense of the box: once it is set, "Process geometry" is unchecked.
    line->flags |= ENTITY_FLAG_NOT_PROCESSED;
    line->layer = 12;
    select({line});
    EXPECT_EQ(p().countSpins[0]->GetValue(), 3);
    EXPECT_EQ(shownNumber(p().distanceFields[0]), 1.2345);
    EXPECT_FALSE(p().processGeometryBox->GetValue());
    // Filling the panel writes to the element: a layer outside 0 to 9 is replaced by the nearest
    // valid one, 12 by 9 and -1 by 0. The choice and the element thus agree afterwards.
    EXPECT_EQ(line->layer, 9);
    EXPECT_EQ(p().layerChoice->GetSelection(), 9);
    line->layer = -1;
    select({line});
    EXPECT_EQ(line->layer, 0);
    EXPECT_EQ(p().layerChoice->GetSelection(), 0);
    EXPECT_EQ(p().penChoice->GetSelection(), 0);

    // Type numbers are looked up one by one, not as a range: 10 lies between two known types and
    // is still "unknown", as are 0 and 99.
    const std::map<uint32_t, const char *> names = {
        {1, "Primary Element"}, {2, "Additional Geometry"}, {3, "Postprocessing Tool"},
        {4, "Element Group"},   {5, "Data Input"},          {6, "Light-Table Image"},
        {7, "Scanner Bitmap"},  {8, "Active Split Group"},  {9, "Active Move Group"},
        {10, "unknown"},        {11, "Sliced 3D Mesh"},     {0, "unknown"},
        {99, "unknown"}};
    for (const auto &[type, name] : names)
        EXPECT_STREQ(DrawCanvas::TypeName(type), name) << type;
}

TEST_F(PanelBehaviour, ProcessTimeEstimate)
{
    entityPrimary *line = addLine("a", 0, 0, 10, 0);
    ASSERT_NE(line->pen, nullptr);
    line->pen->markSpeed = 1000;
    line->pen->jumpSpeed = 5000;
    line->markLength = 10.0;
    line->jumpLength = 0.0;
    // With the three delay sums at zero the estimate rests on the lengths and speeds alone.
    line->jumpToMarkDelaySum = line->markToJumpDelaySum = line->cornerDelaySum = 0.0;
    line->copiesX = 2;
    line->copiesY = 3;
    line->copiesZ = 5;
    // Length over speed is scaled by 1000 and multiplied by the copies in X and Y: 10 / 1000 ×
    // 1000 × 2 × 3 = 60. The five copies in Z do not enter; with them the result would be 300.
    EXPECT_NEAR(DrawCanvas::EstimateProcessTime(line), 60.0, 1e-9);

    // A speed of 0 contributes nothing instead of dividing by zero.
    line->pen->markSpeed = 0;
    line->jumpLength = 50.0;
    // The mark length is still 10, but its speed is 0, so that term drops out and the jump term
    // remains: 50 / 5000 × 1000 × 6 = 60.
    EXPECT_NEAR(DrawCanvas::EstimateProcessTime(line), 50.0 / 5000 * 6 * 1000, 1e-9);
    line->pen->jumpSpeed = 0;
    EXPECT_EQ(DrawCanvas::EstimateProcessTime(line), 0.0);
    // Delays in microseconds.
    line->cornerDelaySum = 1e6;
    // The delays are multiplied by the same six copies: 1,000,000 × 0.000001 × 6 = 6.
    EXPECT_NEAR(DrawCanvas::EstimateProcessTime(line), 6.0, 1e-9);
    // Copy counts whose 32-bit product would wrap.
    line->copiesX = line->copiesY = 100000;
    // 100,000 × 100,000 is 10,000,000,000, more than the 4,294,967,295 that 32 bits can hold, so
    // the counts have to be widened before they are multiplied. The tolerance is larger here
    // because the expected result is 10,000.
    line->cornerDelaySum = 1.0;
    EXPECT_NEAR(DrawCanvas::EstimateProcessTime(line), 1e10 * 1e-6, 1e-3);

    // The panel shows it.
    line->copiesX = 2;
    line->copiesY = 3;
    line->cornerDelaySum = 0.0;
    line->pen->markSpeed = 1000;
    line->jumpLength = 0.0;
    select({line});
    line->markLength = 10.0;
    // The length was set directly on the element after the panel had been filled. This call renews
    // the statistics as well as the grid rows, so the time and the vector count below follow from
    // it.
    canvas->FillCoordinateGrid(true);
    EXPECT_EQ(shownNumber(p().processTimeField), 60.0);
    EXPECT_EQ(p().vectorsText->GetValue(), "2");
}

TEST_F(PanelBehaviour, PositionSizeAndClampedEdits)
{
    entityPrimary *line = addLine("a", 10, 0, 20, 5);
    select({line});
    testProject()->projectSaved = true;
    // The typed text equals the one on display. It must neither move the element nor mark the
    // project as changed.
    type(p().topLeftFields[0], "10.0000");
    EXPECT_EQ(line->topLeft.x, 10.0);
    EXPECT_TRUE(testProject()->projectSaved);
    // The same position written without decimals: the number decides, not the spelling.
    type(p().topLeftFields[0], "10");
    EXPECT_EQ(line->topLeft.x, 10.0);
    // A typed corner moves the element and does not stretch it. The line is 10 wide, so a left
    // edge at 20 puts the right edge at 30.
    type(p().topLeftFields[0], "20");
    EXPECT_NEAR(line->topLeft.x, 20.0, 1e-9);
    EXPECT_NEAR(line->bottomRight.x, 30.0, 1e-9);
    EXPECT_FALSE(testProject()->projectSaved);

    // A position above the limit is cut to 2000, and both the field and the element take the cut
    // value, so that display and geometry do not drift apart.
    type(p().topLeftFields[0], "3000");
    EXPECT_EQ(p().topLeftFields[0]->wxTextCtrl::GetValue(), "2000.0000");
    EXPECT_NEAR(line->topLeft.x, 2000.0, 1e-9);

    type(p().bottomRightFields[1], "-7");
    // Moving the lower edge to -7 carries the upper one along at the unchanged height of 5, to -2.
    EXPECT_NEAR(line->bottomRight.y, -7.0, 1e-9);
    EXPECT_NEAR(line->topLeft.y, -2.0, 1e-9);

    // A size of 0 would flatten the element for good, as no factor brings it back, so the entry is
    // raised to 0.001.
    type(p().sizeFields[0], "0");
    EXPECT_EQ(p().sizeFields[0]->wxTextCtrl::GetValue(), "0.0010");
    EXPECT_NEAR(line->bottomRight.x - line->topLeft.x, 0.001, 1e-9);

    type(p().sizeFields[1], "25");
    EXPECT_NEAR(line->topLeft.y - line->bottomRight.y, 25.0, 1e-9);

    // A flat selection cannot be given a size: nothing changes.
    const geometrySnapshot before(line);
    // The line has no extent in Z, so no factor could turn its 0 into 5. The exact comparison also
    // shows that no infinite or undefined number reached the matrix.
    type(p().sizeFields[2], "5");
    EXPECT_TRUE(geometrySnapshot(line) == before);
}

TEST_F(PanelBehaviour, ScaleKeepsAMirroredSelectionMirrored)
{
    entityPrimary *line = addLine("a", 0, 0, 10, 5);
    select({line});
    type(p().scaleFields[0], "2");
    EXPECT_NEAR(line->bottomRight.x - line->topLeft.x, 20.0, 1e-9);
    EXPECT_EQ(shownNumber(p().scaleFields[0]), 2.0);

    // Mirrored: the field shows -2 (the element's scale 2, mirrored);
    // leaving it keeps the mirror, typing a size keeps it too.
    select({});
    select({line});
    // The mirror is applied to the selection directly, not through the panel, so the geometry has
    // to be updated and the fields refilled by the two calls that follow.
    windowSelection().scale(-1.0, 1.0, 1.0);
    testProject()->rootGroup->updateGeometries(testProject(), line, true, nullptr);
    canvas->FillCoordinateGrid(true);
    EXPECT_EQ(shownNumber(p().scaleFields[0]), -2.0);
    const geometrySnapshot mirrored(line);
    testProject()->projectSaved = true;
    leave(p().scaleFields[0]);
    EXPECT_TRUE(geometrySnapshot(line) == mirrored);
    EXPECT_TRUE(testProject()->projectSaved);
    // The 3 is typed without a sign and is an absolute scale, not a factor on the present 2. The
    // element keeps its mirror, so the matrix holds -3, and the width becomes 10 × 3 = 30.
    type(p().scaleFields[0], "3");
    double sx = 0;
    vado_matrix_get_scaling(windowSelection().matrix, &sx, nullptr, nullptr);
    EXPECT_NEAR(sx, -3.0, 1e-9);
    EXPECT_NEAR(line->bottomRight.x - line->topLeft.x, 30.0, 1e-6);
}

// What the scale and rotation fields show after an edit is what they show
// for the same element after Save and Open: Mirror X, then a typed scale
// X of 2, shows -2.0000. An unturned element shows 0.0000, not "-0.0000".
TEST_F(PanelBehaviour, AnEditShowsTheScaleAndRotationThatOpenShows)
{
    // Collects the texts axis by axis, scale before rotation, so entry 0 is scale X and entry 1
    // rotation X. Strings are compared and not numbers, because -0.0 equals 0.0 while "-0.0000"
    // does not equal "0.0000".
    const auto fields = [&] {
        std::vector<std::string> texts;
        for (int axis = 0; axis < 3; ++axis)
            for (tovaFloatCtrl *field : {p().scaleFields[axis], p().rotationFields[axis]})
                texts.push_back(field ? field->wxTextCtrl::GetValue().ToStdString() : "(none)");
        return texts;
    };
    const std::vector<std::string> unturned = {"1.0000", "0.0000", "1.0000", "0.0000", "1.0000", "0.0000"};
    entityPrimary *line = addLine("a", 0, 0, 10, 5);
    select({line});
    EXPECT_EQ(fields(), unturned);

    testProject()->projectSaved = true;
    command(p().mirrorButtons[0]);
    EXPECT_FALSE(testProject()->projectSaved);
    type(p().scaleFields[0], "2");
    EXPECT_NEAR(line->bottomRight.x - line->topLeft.x, 20.0, 1e-9);
    // Taken before saving. Opening the file replaces the elements, so line must not be used after
    // that and the texts are what is left to compare with.
    const std::vector<std::string> edited = fields();
    EXPECT_EQ(edited[0], "-2.0000") << "mirrored, twice as wide";
    // Leaving the field as shown changes nothing.
    const geometrySnapshot before(line);
    leave(p().scaleFields[0]);
    EXPECT_TRUE(geometrySnapshot(line) == before);

    const wxString file = dir.wx("mirrored.zizer");
    ASSERT_EQ(vadoProject().save(file, testProject(), false), RESULT_OK);
    ASSERT_TRUE(testWindow()->LoadProjectOnCanvas(file));
    ASSERT_EQ(elementCount(), 1);
    // The reopened project has a new element object, which is fetched from the root group again
    // before it is selected.
    select({testProject()->rootGroup->getChild(true)});
    EXPECT_EQ(fields(), edited) << "after Open";

    // A fresh element, never turned, after Open as well.
    select({});
    testProject()->projectSaved = true;
    testWindow()->ResetProjectOnCanvas();
    select({addLine("b", 0, 0, 10, 5)});
    EXPECT_EQ(fields(), unturned);
    ASSERT_EQ(vadoProject().save(file, testProject(), false), RESULT_OK);
    ASSERT_TRUE(testWindow()->LoadProjectOnCanvas(file));
    select({testProject()->rootGroup->getChild(true)});
    EXPECT_EQ(fields(), unturned) << "after Open";
}

// The coordinates lie where writing a display back would do harm: -2500 and -3000 are outside the
// 2000 that position fields accept, 0.0005 needs the last decimal, and a turn by 17 degrees leaves
// more digits than four decimals can show. Leaving a field therefore has to recognise its own text
// and skip the edit.
TEST_F(PanelBehaviour, LeavingEveryFieldOfAWideSelectionChangesNothing)
{
    entityPrimary *line = addLine("a", -2500, -3000, 2500, 0.0005);
    line->copyDistanceX = 123;
    select({line});
    windowSelection().rotate(0, 0, 17.0);
    testProject()->rootGroup->updateGeometries(testProject(), line, true, nullptr);
    canvas->FillCoordinateGrid(true);
    const geometrySnapshot before(line);
    // The geometry page leaves the project's saved state alone; every
    // field of the element and layer pages ends as an element edit does
    // and marks the project changed, but the values stay as they were.
    const std::vector<wxWindow *> elementFields = {p().nameText, p().distanceFields[0], p().distanceFields[1],
                                                   p().distanceFields[2]};
    testProject()->projectSaved = true;
    // Picks the editable number fields of the geometry page: read-only statistics are left out by
    // their flag, the copy distances by the list above.
    for (wxWindow *control : p().geometryAndElementControls())
        if (dynamic_cast<tovaFloatCtrl *>(control) && !control->HasFlag(wxTE_READONLY) &&
            std::find(elementFields.begin(), elementFields.end(), control) == elementFields.end())
            leave(control);
    EXPECT_TRUE(geometrySnapshot(line) == before);
    EXPECT_TRUE(testProject()->projectSaved);
    std::vector<wxWindow *> others = elementFields;
    for (wxTextCtrl *name : p().layerNameFields)
        others.push_back(name);
    for (wxWindow *control : others) {
        // The flag is set again for each field, so one field that marks the project cannot stand
        // in for another that does not.
        testProject()->projectSaved = true;
        leave(control);
        EXPECT_FALSE(testProject()->projectSaved) << control->GetName();
    }
    EXPECT_TRUE(geometrySnapshot(line) == before);
    EXPECT_EQ(line->copyDistanceX, 123);
    EXPECT_EQ(line->name, "a");
    for (int layer = 0; layer < 10; ++layer)
        EXPECT_EQ(p().layerChoice->GetString(layer), p().layerNameFields[layer]->GetValue());
}

// Rotations are absolute, like scales: -45 typed after 30 shows -45 and not -15. A new line for
// each axis keeps the turns from combining, as angles about several axes would influence each
// other.
TEST_F(PanelBehaviour, TypedRotationShowsWhatWasTypedOnEveryAxis)
{
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        entityPrimary *line = addLine("a", 0, 0, 10, 5);
        select({line});
        tovaFloatCtrl *field = p().rotationFields[axis];
        type(field, "30");
        EXPECT_NEAR(shownNumber(field), 30.0, 1e-4);
        // The matrix angle is the negated shown one.
        double angles[3] = {0, 0, 0};
        vado_matrix_get_rotation(windowSelection().matrix, &angles[0], &angles[1], &angles[2]);
        // The field's sign is opposite to that of the matrix, so 30 on display is -30 in the
        // matrix on the axis concerned.
        EXPECT_NEAR(angles[axis], -30.0, 1e-6);

        // Typing the shown value again, or leaving the field, turns nothing.
        const geometrySnapshot turned(line);
        // The displayed text, then the plain "30", then leaving the field: each could add a tiny
        // turn through rounding, which the exact comparison would reveal.
        type(field, field->wxTextCtrl::GetValue());
        type(field, "30");
        leave(field);
        EXPECT_TRUE(geometrySnapshot(line) == turned);

        type(field, "-45");
        EXPECT_NEAR(shownNumber(field), -45.0, 1e-4);
        // The order matters: the selection lets go of the line, then the root group detaches it,
        // and after that the test owns and deletes it. Deleting it earlier would leave pointers to
        // freed memory in both.
        select({});
        testProject()->rootGroup->detachChild(line, true);
        delete line;
    }
}

TEST_F(PanelBehaviour, CenterMovesToTheWorkingAreaCentre)
{
    // The working area is given in thousandths of a millimetre: half of 100,000 is 50 mm. Its top
    // lies at 100,000 with the area below it, so the centre in Y is 100 - 50 = 50 mm.
    testProject()->workingAreaLeft = 0;
    testProject()->workingAreaTop = 100000;
    testProject()->workingAreaWidth = 100000;
    testProject()->workingAreaHeight = 100000;
    entityPrimary *line = addLine("a", 0, 0, 10, 4);
    select({line});
    command(p().centerButtons[0]);
    EXPECT_NEAR(line->centre.x, 50.0, 1e-9);
    // Each button moves along its own axis, so y is still at the middle of 0 and 4 after centring
    // in X.
    EXPECT_NEAR(line->centre.y, 2.0, 1e-9);
    command(p().centerButtons[1]);
    EXPECT_NEAR(line->centre.y, 50.0, 1e-9);
    EXPECT_FALSE(testProject()->projectSaved);
}

// A copy count that would take the copies multiplied through nested
// groups past what one pass may visit is refused where it is entered: the
// user is told the count and the limit, the field shows the count kept,
// and the project is not changed. Counts within the bound are taken.
TEST_F(PanelBehaviour, CopyCountsThatMultiplyPastThePassBoundAreRefused)
{
    auto *outer = new entityGroup(testProject(), testProject()->rootGroup);
    outer->copiesX = outer->copiesY = 100;
    testProject()->rootGroup->addChild(outer, nullptr, false, false);
    auto *frame = new entityPrimary(testProject(), outer);
    frame->pen = testProject()->pens[0];
    // Starting from a null pointer, the call allocates a new array. The slots are set to default
    // points before use, so that z and the other members have defined values.
    frame->points = vado_geom_realloc(nullptr, 2);
    frame->points[0] = geometryPoint{};
    frame->points[1] = geometryPoint{};
    frame->points[1].x = 20;
    frame->points[1].y = 10;
    frame->pointCount = 2;
    frame->updateGeometry(true);
    outer->addChild(frame, nullptr, false, false);
    testProject()->projectEmpty = false;
    frame->copiesX = 10;
    testProject()->projectSaved = true;
    select({frame});

    messageRecord warning;
    // SetValue() sends no event, so the refused count already stands in the field when the handler
    // runs. The handler has to put the old count back into it.
    p().countSpins[1]->SetValue(100);
    wxTEST_DIALOG(command(p().countSpins[1]), recordedMessageBox(wxID_OK, &warning));
    // The group stands for 100 × 100 = 10,000 copies and the frame for 10 × 100 in each of them,
    // 10,000,000 altogether. The figure in the message equals 9,999 + 9,999,999, one less than the
    // product at both levels.
    EXPECT_EQ(warning.message, "The copies would multiply through nested groups to 10,009,998, more than the limit "
                               "of 1,000,000: the change is refused.");
    EXPECT_EQ(frame->copiesY, 1u);
    EXPECT_EQ(p().countSpins[1]->GetValue(), 1);
    EXPECT_TRUE(testProject()->projectSaved);

    // With 9 the frame reaches 10 × 9 × 10,000 = 900,000 copies; with the 9,999 of the group that
    // stays below the limit of 1,000,000.
    p().countSpins[1]->SetValue(9);
    command(p().countSpins[1]); // within the bound: no box
    EXPECT_EQ(frame->copiesY, 9u);
    EXPECT_FALSE(testProject()->projectSaved);
}

TEST_F(PanelBehaviour, ElementEditsChangeTheElementAndMarkTheProject)
{
    entityPrimary *line = addLine("a", 0, 0, 10, 5);
    select({line});

    // One edit: act performs it through the panel, and applied then looks at the element itself,
    // not at the field. The lambdas refer to the same line and run in table order, so the effects
    // of earlier steps remain in place for later ones.
    struct step {
        const char *what;
        std::function<void()> act;
        std::function<bool()> applied;
    };
    const std::vector<step> steps = {
        {"name", [&] { type(p().nameText, "renamed"); }, [&] { return line->name == "renamed"; }},
        {"count",
         [&] {
             p().countSpins[1]->SetValue(4);
             command(p().countSpins[1]);
         },
         [&] { return line->copiesY == 4; }},
        // Stored in 0.1 µm, truncated towards zero.
        {"distance", [&] { type(p().distanceFields[0], "0.00019"); }, [&] { return line->copyDistanceX == 1; }},
        {"negative distance", [&] { type(p().distanceFields[1], "-0.00019"); },
         [&] { return line->copyDistanceY == -1; }},
        {"layer",
         [&] {
             p().layerChoice->SetSelection(4);
             command(p().layerChoice);
         },
         [&] { return line->layer == 4; }},
        {"pen",
         [&] {
             p().penChoice->SetSelection(1);
             command(p().penChoice);
         },
         [&] { return line->pen == testProject()->pens[1]; }},
        {"process box",
         [&] {
             p().processGeometryBox->SetValue(false);
             command(p().processGeometryBox);
         },
         [&] { return (line->flags & ENTITY_FLAG_NOT_PROCESSED) != 0; }},
        {"mirror",
         [&] {
             // Brings the transformed points up to date before the mirror. The line runs from x =
             // 0 to 10 and is mirrored about its centre at 5, so the two ends swap their x values
             // exactly.
             line->updateGeometry(true);
             command(p().mirrorButtons[0]);
         },
         [&] { return line->transformedPoints[0].x == 10.0 && line->transformedPoints[1].x == 0.0; }},
    };
    // The pen step selects index 1 and compares with pens[1], so two pens are a condition of the
    // whole table.
    ASSERT_GE(testProject()->pens.size(), 2u);
    for (const step &s : steps) {
        SCOPED_TRACE(s.what);
        testProject()->projectSaved = true;
        s.act();
        EXPECT_TRUE(s.applied());
        EXPECT_FALSE(testProject()->projectSaved);
    }
}

TEST_F(PanelBehaviour, LayerNamesAndAllLayers)
{
    entityPrimary *line = addLine("a", 0, 0, 10, 5);
    line->layer = 5;
    select({line});
    p().layerNameFields[3]->ChangeValue("Three");
    command(p().layerNameFields[3]);
    EXPECT_EQ(p().layerChoice->GetString(3), "Three");
    // Layer 3 was renamed while layer 5 was chosen. Rebuilding the list must not lose the choice
    // or move it to the renamed entry.
    EXPECT_EQ(p().layerChoice->GetSelection(), 5);
    p().layerNameFields[5]->ChangeValue("Five");
    command(p().layerNameFields[5]);
    EXPECT_EQ(p().layerChoice->GetString(5), "Five");
    EXPECT_EQ(p().layerChoice->GetSelection(), 5);
    // The entry renamed here is the chosen one, so the text on display has to change along with
    // the list.
    EXPECT_EQ(p().layerChoice->GetValue(), "Five");

    testProject()->projectSaved = true;
    p().allLayersBox->SetValue(false);
    command(p().allLayersBox);
    // Unchecking the box for all layers leaves layer 0 visible, so the loop starts at 1.
    EXPECT_TRUE(layerVisibleBox(0)->GetValue());
    for (int layer = 1; layer < 10; ++layer)
        EXPECT_FALSE(layerVisibleBox(layer)->GetValue());
    // With an element selected the boxes end as an element edit does.
    EXPECT_FALSE(testProject()->projectSaved);

    // Without one, neither the boxes nor a rename mark the project, and a
    // rename leaves the Layer choice as it is.
    select({});
    testProject()->projectSaved = true;
    p().allLayersBox->SetValue(true);
    command(p().allLayersBox);
    for (int layer = 0; layer < 10; ++layer)
        EXPECT_TRUE(layerVisibleBox(layer)->GetValue());
    command(layerVisibleBox(4));
    p().layerNameFields[3]->ChangeValue("Drei");
    command(p().layerNameFields[3]);
    // The name field now reads "Drei" while the choice still lists "Three": with nothing selected
    // the rename does not reach the list.
    EXPECT_EQ(p().layerChoice->GetString(3), "Three");
    EXPECT_TRUE(testProject()->projectSaved);
}

TEST_F(PanelBehaviour, GridShowsAMillionPointsVirtually)
{
    entityPrimary *big = addPoints(1000000);
    select({big});
    // The grid reads its cells from the element as they are shown: it
    // holds no table of strings that a million rows would fill.
    EXPECT_EQ(dynamic_cast<wxGridStringTable *>(coordinatesGrid()->GetTable()), nullptr);
    ASSERT_EQ(coordinatesGrid()->GetNumberRows(), 1000000);
    // Row r holds point r, with y being half of x: 999,999 / 2 = 499,999.5. The last row shows
    // that the index reaches the far end of the element.
    EXPECT_EQ(coordinatesGrid()->GetCellValue(999999, 0), "999999.000000");
    EXPECT_EQ(coordinatesGrid()->GetCellValue(999999, 1), "499999.500000");
    EXPECT_EQ(coordinatesGrid()->GetCellValue(999999, 2), "0.000000");
    EXPECT_EQ(p().vectorsText->GetValue(), "1000000");

    // Once the element is no longer selected its points are not read.
    select({});
    // The grid may still ask for a row it has shown before. The table has to answer with an empty
    // text and not follow a pointer to an element that may be deleted next.
    EXPECT_TRUE(coordinatesGrid()->GetCellValue(999999, 0).empty());
}

// The limit is 500 points. An element grown from 490 to 497 is still refreshed during the edit;
// one grown from 500 to 507 keeps its 500 rows until the edit is over and then shows 507.
TEST_F(PanelBehaviour, GridLeavesLargeElementsAloneDuringMouseEdits)
{
    // The point count during the edit decides.
    for (uint32_t n : {490u, 500u}) {
        SCOPED_TRACE(n);
        entityPrimary *e = addPoints(n);
        select({e});
        ASSERT_EQ(coordinatesGrid()->GetNumberRows(), static_cast<int>(n));
        // Adds seven points behind the panel's back, so the number of grid rows tells whether the
        // next fill took place. The array may move in memory, and the added slots are reset before
        // the geometry is updated from them.
        e->points = vado_geom_realloc(e->points, n + 7);
        for (uint32_t i = n; i < n + 7; ++i)
            e->points[i] = geometryPoint{};
        e->pointCount = n + 7;
        e->updateGeometry(true);
        // The pointer on the frame above the selection (the move handle)
        // starts an edit; far away from it the edit has ended.
        mouseAtPixel(canvas, wxEVT_MOTION, canvas->MmToPixelX(e->topLeft.x) + 10, canvas->MmToPixelY(e->topLeft.y) + 5);
        ASSERT_EQ(canvas->EditMode(), EDIT_MODE_MOVE);
        canvas->FillCoordinateGrid(false);
        EXPECT_EQ(coordinatesGrid()->GetNumberRows(), static_cast<int>(n < 500 ? n + 7 : n));
        mouseAtPixel(canvas, wxEVT_MOTION, canvas->MmToPixelX(e->topLeft.x) - 100,
                     canvas->MmToPixelY(e->topLeft.y) + 100);
        ASSERT_EQ(canvas->EditMode(), EDIT_MODE_NONE);
        // The argument is the same as in the call during the edit; what lets the refill through
        // this time is that no edit mode is active.
        canvas->FillCoordinateGrid(false);
        EXPECT_EQ(coordinatesGrid()->GetNumberRows(), static_cast<int>(n + 7));
    }
}

TEST_F(PanelBehaviour, TypedCoordinateMovesThePointWhateverTheMatrix)
{
    entityPrimary *e = addPoints(5);
    // The element gets a matrix that is not the identity, so the points it stores and the points
    // it shows differ.
    vado_matrix_scale(e->matrix, 2.0, 1.0, 1.0);
    vado_matrix_translate(e->matrix, 5.0, 1.0, 0.0);
    e->updateGeometry(true);
    select({e});
    auto edit = [&](int row, int col, const wxString &text) {
        coordinatesGrid()->SetCellValue(row, col, text);
        // SetCellValue() changes the cell without a cell event, so the event that follows a user's
        // edit is built by hand and passed to the handler.
        wxGridEvent changed(coordinatesGrid()->GetId(), wxEVT_GRID_CELL_CHANGED, coordinatesGrid(), row, col);
        canvas->OnGridCellChange(changed);
    };
    testProject()->projectSaved = true;
    edit(3, 0, "12.5");
    // The typed number is the transformed coordinate, so it has to be taken back through the
    // matrix before it is stored. The y of point 3 stays at 3 / 2 + 1 = 2.5.
    EXPECT_NEAR(e->transformedPoints[3].x, 12.5, 1e-9);
    EXPECT_NEAR(e->transformedPoints[3].y, 2.5, 1e-9);
    EXPECT_EQ(coordinatesGrid()->GetCellValue(3, 0), "12.500000");
    EXPECT_FALSE(testProject()->projectSaved);

    const geometrySnapshot before(e);
    testProject()->projectSaved = true;
    // "abc" is no number, and 1e999 exceeds the range of a double. Both are refused without a
    // change to the point or to the project's saved state.
    edit(2, 1, "abc");
    edit(4, 2, "1e999");
    EXPECT_TRUE(geometrySnapshot(e) == before);
    EXPECT_TRUE(testProject()->projectSaved);
    // A row that is no point of the element now is not written.
    wxGridEvent beyond(coordinatesGrid()->GetId(), wxEVT_GRID_CELL_CHANGED, coordinatesGrid(), 5, 0);
    canvas->OnGridCellChange(beyond);
    // The count is lowered while the grid still has five rows, which makes row 4 stale. It is
    // restored before the comparison, as a snapshot covers pointCount points.
    e->pointCount = 3;
    edit(4, 0, "7");
    e->pointCount = 5;
    EXPECT_TRUE(geometrySnapshot(e) == before);

    edit(1, 2, "-3.25");
    EXPECT_NEAR(e->transformedPoints[1].z, -3.25, 1e-9);
}

// Both values are rounded to whole ten-thousandths and then compared: 1.00004 gives 10,000 like
// 1.0, while 1.00005 gives 10,001. Negative values round the same way.
TEST_F(PanelBehaviour, ValuesDifferComparesFourDecimals)
{
    EXPECT_FALSE(DrawCanvas::ValuesDiffer(1.00004, 1.0));
    EXPECT_TRUE(DrawCanvas::ValuesDiffer(1.00005, 1.0));
    EXPECT_FALSE(DrawCanvas::ValuesDiffer(-2.00004, -2.0));
    EXPECT_TRUE(DrawCanvas::ValuesDiffer(-2.00006, -2.0));
    // Beyond the 32-bit range of value x 10000.
    EXPECT_TRUE(DrawCanvas::ValuesDiffer(300000.0, 300000.001));
    EXPECT_FALSE(DrawCanvas::ValuesDiffer(5e8, 5e8));
}

TEST_F(PanelBehaviour, NumbersShowAsPrintfShowsThemOnTheGeometryPageAndInTheGrid)
{
    // A line whose first point lies a hair below zero and that was turned
    // there and back: the page shows "%.4f" of each value and the grid "%f",
    // a negative value that rounds to zero with its sign.
    const auto printed = [](const char *format, double value) {
        char text[64];
        std::snprintf(text, sizeof text, format, value);
        return wxString(text);
    };
    // At four decimals -1e-9 prints as "-0.0000". The two opposite turns may leave small rounding
    // residues as well, so the expected texts are printed from the actual values and not written
    // out.
    entityPrimary *a = addLine("a", -1e-9, 0, 10, 5);
    vado_matrix_rotate(a->matrix, &a->centre, 0, 0, 30);
    vado_matrix_rotate(a->matrix, &a->centre, 0, 0, -30);
    a->updateGeometry(true);
    select({a});
    const geometryPoint &topLeft = windowSelection().topLeft;
    const double corner[3] = {topLeft.x, topLeft.y, topLeft.z};
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(p().topLeftFields[axis]->GetLineText(0), printed("%.4f", corner[axis])) << axis;
    EXPECT_EQ(coordinatesGrid()->GetCellValue(0, 0), printed("%f", a->transformedPoints[0].x));
    EXPECT_EQ(coordinatesGrid()->GetCellValue(0, 1), printed("%f", a->transformedPoints[0].y));
    select({});
}

TEST_F(PanelBehaviour, TheGeometryPageShowsTheResetValuesForAnElementDeletedOrReplacedElsewhere)
{
    // Deleted from the tree's menu, or merged away by a command: the page
    // shows its reset values (scale 1, size and rotation 0) with every
    // control disabled; the corner fields are not reset.
    for (bool fromTree : {true, false}) {
        SCOPED_TRACE(fromTree ? "tree" : "command");
        entityPrimary *a = addLine("a", 5, 5, 15, 10);
        select({a});
        ASSERT_EQ(p().topLeftFields[0]->GetLineText(0), "5.0000");
        // From here on a may have been deleted by either route, so the checks below look at the
        // panel and not at the element.
        if (fromTree) {
            windowTree()->UnselectAll();
            windowTree()->SelectEntityItem(a->treeItem);
            windowTree()->RunMenuCommand(TREE_CMD_DELETE);
        } else {
            wxCommandEvent merge(wxEVT_MENU, ID_MENU_MERGE);
            testWindow()->OnMenu(merge);
        }
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(p().sizeFields[axis]->GetLineText(0), "0.0000");
            EXPECT_EQ(p().scaleFields[axis]->GetLineText(0), "1.0000");
            EXPECT_EQ(p().rotationFields[axis]->GetLineText(0), "0.0000");
            EXPECT_FALSE(p().topLeftFields[axis]->IsEnabled());
            EXPECT_FALSE(p().sizeFields[axis]->IsEnabled());
        }
        EXPECT_EQ(p().topLeftFields[0]->GetLineText(0), "5.0000");
        // Removes what the command left under the root group, so the second round starts without
        // elements from the first.
        testProject()->rootGroup->removeAll(true);
    }
}

// The line has two points, so 1 is the last valid index and 2 the first invalid one. A negative
// index, an element that is not selected and a null element are refused too, and the answer for a
// changes as soon as it is deselected.
TEST_F(PanelBehaviour, PointEditableOnlyForSelectedElementsAndExistingPoints)
{
    entityPrimary *a = addLine("a", 0, 0, 10, 5);
    entityPrimary *b = addLine("b", 0, 0, 10, 5);
    select({a});
    EXPECT_TRUE(canvas->PointEditable(a, 0));
    EXPECT_TRUE(canvas->PointEditable(a, 1));
    EXPECT_FALSE(canvas->PointEditable(a, 2));
    EXPECT_FALSE(canvas->PointEditable(a, -1));
    EXPECT_FALSE(canvas->PointEditable(b, 0));
    EXPECT_FALSE(canvas->PointEditable(nullptr, 0));
    select({});
    EXPECT_FALSE(canvas->PointEditable(a, 0));
}

TEST_F(PanelBehaviour, PostprocessingToolAloneEnablesOnlyTypeAndName)
{
    entityPrimary *line = addLine("a", 0, 0, 10, 5);
    entityPostproc tool(testProject(), line);
    tool.name = "tool";
    select({&tool});
    EXPECT_EQ(p().typeText->GetValue(), "Postprocessing Tool");
    EXPECT_EQ(p().nameText->GetValue(), "tool");
    EXPECT_EQ(p().layerChoice->GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(p().processGeometryBox->GetValue());
    // A tool has no copies, so the spin controls show 0, which lies below the range of 1 to 100
    // used for elements. The range therefore has to change with the selection.
    for (wxSpinCtrl *count : p().countSpins) {
        EXPECT_EQ(count->GetValue(), 0);
        EXPECT_EQ(count->GetTextValue(), "0");
    }
    for (tovaFloatCtrl *distance : p().distanceFields)
        EXPECT_EQ(distance->wxTextCtrl::GetValue(), "0.0000");
    // The list is exact in both directions: the four controls must be enabled and the rest of both
    // pages disabled.
    const std::vector<wxWindow *> on = {p().typeLabel, p().typeText, p().nameLabel, p().nameText};
    for (wxWindow *control : p().geometryAndElementControls())
        EXPECT_EQ(control->IsEnabled(), std::find(on.begin(), on.end(), control) != on.end()) << control->GetLabel();
    EXPECT_FALSE(windowToolBar()->GetToolEnabled(ID_TOOL_ZOOM_SELECTION));

    // The element it belongs to shows its own counts again, within 1 to 100.
    line->copiesX = 3;
    select({line});
    EXPECT_EQ(p().countSpins[0]->GetValue(), 3);
    EXPECT_EQ(p().countSpins[1]->GetValue(), 1);
    // The control itself corrects 0 to 1, which proves that the lower limit of 1 is back and not
    // merely that a valid count is shown.
    p().countSpins[0]->SetValue(0);
    EXPECT_EQ(p().countSpins[0]->GetValue(), 1);
    select({});
}

TEST_F(PanelBehaviour, ElementInsideASlicedMeshKeepsItsNameAndCopies)
{
    // The mesh and the slice are locals that are not added to the project; the slice merely names
    // the mesh as its parent.
    entityGroup mesh(testProject(), nullptr);
    mesh.type = ENTITY_TYPE_SLICE_GROUP;
    entityGroup slice(testProject(), &mesh);
    entityPrimary *line = addLine("a", 0, 0, 10, 5);
    entityBase *owner = line->parent;
    // Two rounds: the line directly below the mesh, and one level deeper inside a slice. In the
    // second the parent is an ordinary group, so the mesh has to be found further up the chain.
    for (entityBase *parent : {static_cast<entityBase *>(&mesh), static_cast<entityBase *>(&slice)}) {
        line->parent = parent;
        select({line});
        EXPECT_FALSE(p().nameText->IsEnabled());
        EXPECT_FALSE(p().layerChoice->IsEnabled());
        EXPECT_FALSE(p().penChoice->IsEnabled());
        EXPECT_FALSE(p().countSpins[0]->IsEnabled());
        EXPECT_FALSE(p().copyColumnLabels[0]->IsEnabled());
        // Copies along Z stay editable inside a mesh while those along X are locked, so the count,
        // distance and column label are handled per axis.
        EXPECT_TRUE(p().countSpins[2]->IsEnabled());
        EXPECT_TRUE(p().distanceFields[2]->IsEnabled());
        EXPECT_TRUE(p().copyColumnLabels[2]->IsEnabled());
        EXPECT_TRUE(p().typeText->IsEnabled());
        EXPECT_TRUE(p().grid->IsEnabled());
    }
    // Only the parent pointer was redirected; the line stayed in its real group's list. The
    // pointer goes back before the two local groups are destroyed, which would otherwise leave it
    // dangling.
    line->parent = owner;
    select({});
}

TEST_F(PanelBehaviour, PenOfAGroupReachesItsMembersButNotThoseOfASplitGroup)
{
    ASSERT_GE(testProject()->pens.size(), 2u);
    penData *pen = testProject()->pens[1];
    for (uint32_t kind : {ENTITY_TYPE_GROUP, ENTITY_TYPE_SPLIT_GROUP}) {
        SCOPED_TRACE(kind);
        // The group names the root group as its parent but is not added to it as a child, so the
        // test deletes it itself. The inner element is added to the group and goes with it.
        auto *group = new entityGroup(testProject(), testProject()->rootGroup);
        group->type = kind;
        auto *inner = new entityPrimary(testProject(), group);
        inner->pen = testProject()->pens[0];
        group->addChild(inner, nullptr, false, false);
        group->pen = testProject()->pens[0];
        canvas->SetPenRecursive(group, pen);
        EXPECT_EQ(group->pen, pen);
        // The group takes the pen in both rounds, but the member of a split group keeps its own.
        // The layer follows the same rule below.
        EXPECT_EQ(inner->pen == pen, kind == ENTITY_TYPE_GROUP);
        canvas->SetLayerRecursive(group, 3);
        EXPECT_EQ(group->layer, 3);
        EXPECT_EQ(inner->layer == 3, kind == ENTITY_TYPE_GROUP);
        // The type goes back to the ordinary group before the delete, so both rounds end the same
        // way.
        group->type = ENTITY_TYPE_GROUP;
        delete group;
    }
}

TEST_F(PanelBehaviour, InvalidateSelectionFollowsAPenChange)
{
    entityPrimary *line = addLine("a", 0, 0, 10, 0);
    ASSERT_NE(line->pen, nullptr);
    line->pen->markSpeed = 1000;
    line->pen->jumpSpeed = 1000;
    select({line});
    const double before = shownNumber(p().processTimeField);
    ASSERT_GT(before, 0.0);
    // The pen is changed directly, without word to the panel, so the old time stays on display
    // until InvalidateSelection() is called. Both speeds double, so the time halves however it is
    // divided between marking and jumping.
    line->pen->markSpeed = 2000;
    line->pen->jumpSpeed = 2000;
    canvas->InvalidateSelection();
    EXPECT_NEAR(shownNumber(p().processTimeField), before / 2, 1e-3);
    // The geometry must be valid again when the call returns, not just marked for a later update;
    // the grid still shows the end point at x = 10.
    EXPECT_NE(line->geometryValid, 0);
    EXPECT_EQ(coordinatesGrid()->GetCellValue(1, 0), "10.000000");
}

// Typed copy distances are stored in 0.1 µm truncated towards zero, but
// 0.29 mm times 10,000 is 2899.9999… in binary floating point and must not
// become 0.2899 mm: a product within a millionth of a whole unit is that
// unit.
TEST_F(PanelBehaviour, TypedCopyDistancesTruncateToTheStoredUnitAsTyped)
{
    entityPrimary *line = addLine("a", 0, 0, 10, 5);
    line->copiesX = 2;
    select({line});
    // The small values show that the result is cut and not rounded: 0.00009 mm is 0.9 units and
    // becomes 0, and 0.00019 mm is 1.9 units and becomes 1, with the sign mirrored for -0.00019.
    const struct {
        const char *typed;
        int32_t stored;
    } cases[] = {{"0.29", 2900}, {"-1.13", -11300}, {"-10", -100000}, {"0.3", 3000},
                 {"0.00019", 1}, {"-0.00019", -1},  {"0.00009", 0}};
    for (const auto &c : cases) {
        type(p().distanceFields[0], c.typed);
        EXPECT_EQ(line->copyDistanceX, c.stored) << c.typed;
        // The field shows what was stored, at once, not what was typed.
        EXPECT_EQ(p().distanceFields[0]->wxTextCtrl::GetValue(),
                  tovaFloatCtrl::FormatValue(c.stored * 0.0001, p().distanceFields[0]->GetDigits()))
            << c.typed;
    }
    // More decimals than are stored, and a text not written as the field
    // writes it: left, both show the stored value.
    type(p().distanceFields[1], "12.34567");
    // 12.34567 mm is 123,456.7 units and is cut to 123,456. The field then reads 12.3456; rounding
    // the typed number for display would give 12.3457 and disagree with what is stored.
    EXPECT_EQ(line->copyDistanceY, 123456);
    EXPECT_EQ(p().distanceFields[1]->wxTextCtrl::GetValue(), "12.3456");
    // Leaving reads the rewritten text back. It must yield the same 123,456 units, or a distance
    // would shrink a little each time the focus passes through the field.
    leave(p().distanceFields[1]);
    EXPECT_EQ(line->copyDistanceY, 123456);
    type(p().distanceFields[1], "-7.5");
    EXPECT_EQ(line->copyDistanceY, -75000);
    EXPECT_EQ(p().distanceFields[1]->wxTextCtrl::GetValue(), "-7.5000");
}
