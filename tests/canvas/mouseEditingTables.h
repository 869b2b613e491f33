// Mouse editing written once for both editions and run by both editions'
// programs: the handles a hover finds around a single selected element and
// panning, tables over the views (the laser edition shows the top, right
// and front views; the tool edition only the top view and skips the others,
// saying why); the drags on the handles, one table of both editions' rows;
// dragging grid-selected points and points in point drag mode.
#pragma once

#include "mouseEditingSupport.h"
#include "tableTestSupport.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct handleViewRow {
    const char *name;
    int view;
    int rotate, slantTop, slantLeft;
};

const handleViewRow handleViewRows[] = {
    {"top", VIEW_TOP, EDIT_MODE_ROTATE_TOP_VIEW, EDIT_MODE_SLANT_X, EDIT_MODE_SLANT_Y},
    {"right", VIEW_RIGHT, EDIT_MODE_ROTATE_RIGHT_VIEW, EDIT_MODE_SLANT_Y, EDIT_MODE_SLANT_Z},
    {"front", VIEW_FRONT, EDIT_MODE_ROTATE_FRONT_VIEW, EDIT_MODE_SLANT_X, EDIT_MODE_SLANT_Z},
};

// A row in the test's messages: its name.
inline void PrintTo(const handleViewRow &row, std::ostream *out)
{
    *out << row.name;
}

// A table over the views on the mouse editing fixture.
template <typename Row> class mouseViewTable : public viewTableTest<mouseEditingTest, Row> {
protected:
    void SetUp() override
    {
        viewTableTest<mouseEditingTest, Row>::SetUp();
#if !QV_EDITION_TOOL
        ASSERT_TRUE(is3DAvailable(testProject()));
#endif
    }
    // The canvas of the row's view, shown and prepared.
    DrawCanvasBase *rowsView()
    {
#if QV_EDITION_TOOL
        return this->canvas;
#else
        return this->showView(this->GetParam().view);
#endif
    }
};

class handlesInEachView : public mouseViewTable<handleViewRow> {};

INSTANTIATE_TEST_SUITE_P(Views, handlesInEachView, ::testing::ValuesIn(handleViewRows), rowName());

TEST_P(handlesInEachView, EveryHandleOfASingleElement)
{
    const handleViewRow &vc = GetParam();
#if QV_EDITION_TOOL
    // The tool edition's elements are flat.
    entityPrimary *shape = addRectangle("r", 0, 0, 20, 10);
    const mmBox shapeBox = {{0, 0, 0}, {20, 10, 0}};
#else
    entityPrimary *shape = addBlock("block");
    const mmBox shapeBox = blockBox();
#endif
    entityPrimary *other = addRectangle("other", 5, 2, 15, 8);
    DrawCanvasBase *view = rowsView();
    ASSERT_NE(view, nullptr);
    selectOnly(shape);
    const pixelBox box = boxInView(view, shapeBox);
    const int expected[PLACE_COUNT] = {EDIT_MODE_MOVE,
                                       EDIT_MODE_MOVE,
                                       EDIT_MODE_NONE,
                                       EDIT_MODE_SCALE_TOP_RIGHT,
                                       EDIT_MODE_SCALE_BOTTOM_LEFT,
                                       EDIT_MODE_SCALE_ASPECT,
                                       EDIT_MODE_RESIZE_BOTTOM,
                                       EDIT_MODE_RESIZE_RIGHT,
                                       vc.rotate,
                                       vc.slantTop,
                                       vc.slantLeft,
                                       EDIT_MODE_NONE,
                                       EDIT_MODE_NONE};
    for (int place = 0; place < PLACE_COUNT; ++place) {
        SCOPED_TRACE(placeName(place));
        // Start from something else, so that every hover has to set it.
        hoverElsewhere(view, box, expected, place);
        testWindow()->ShowStatusText("", false);
        hover(view, placeOf(box, place));
        EXPECT_EQ(view->EditMode(), expected[place]);
        EXPECT_EQ(view->CursorKind(), cursorOfMode(expected[place], place));
        if (const char *text = statusOfMode(expected[place])) {
            EXPECT_EQ(statusText(), text);
        }
    }

    if (vc.view == VIEW_TOP) {
        // Two elements: no slant handle, the rest as before.
        mainCanvas()->SelectElement(other, true);
        ASSERT_EQ(windowSelection().getChildCount(), 2);
        hover(view, placeOf(box, PLACE_TOP_SIDE));
        EXPECT_EQ(view->EditMode(), EDIT_MODE_MOVE);
        hover(view, placeOf(box, PLACE_TOP_RIGHT));
        EXPECT_EQ(view->EditMode(), EDIT_MODE_SCALE_TOP_RIGHT);
    }
}

struct panRow {
    const char *name;
    int view;
    int dh, dv; // pixels
    int offsetX, offsetY, offsetZ;
};

inline void PrintTo(const panRow &row, std::ostream *out)
{
    *out << row.name;
}

// The views start at offset 200 on every axis.
const panRow panRows[] = {
    {"top", VIEW_TOP, 8, -4, 208, 196, 200},
    {"topBack", VIEW_TOP, -6, 10, 194, 210, 200},
    {"right", VIEW_RIGHT, 8, -4, 200, 208, 196},
    {"front", VIEW_FRONT, 8, -4, 208, 200, 196},
};

class panInEachView : public mouseViewTable<panRow> {};

INSTANTIATE_TEST_SUITE_P(Views, panInEachView, ::testing::ValuesIn(panRows), rowName());

TEST_P(panInEachView, PanMovesTheOffsetsOfTheViewAndChangesNoProjectFlag)
{
    const panRow &row = GetParam();
    DrawCanvasBase *view = rowsView();
    ASSERT_NE(view, nullptr);
    entityPrimary *r = addRectangle("r", 0, 0, 20, 10);
    selectOnly(r);
    testProject()->projectSaved = true;
    // On the element itself, where no handle is.
    const viewPx on = row.view == VIEW_RIGHT ? pixelOf(view, 0, 3, 0) : pixelOf(view, 5, 0, 0);
    hover(view, on);
    ASSERT_EQ(view->EditMode(), EDIT_MODE_NONE);
    const viewPx end = pressAndDrag(view, on, row.dh, row.dv, 2);
    release(view, end);
    EXPECT_EQ(view->GetViewState().offsetX, row.offsetX);
    EXPECT_EQ(view->GetViewState().offsetY, row.offsetY);
    EXPECT_EQ(view->GetViewState().offsetZ, row.offsetZ);
    EXPECT_TRUE(testProject()->projectSaved);
    expectBox(r, {{0, 0, 0}, {20, 10, 0}});
    EXPECT_EQ(selected(), std::vector<entityBase *>({r}));
}

TEST_F(mouseEditingTest, AnEditStepMarksTheProjectChangedBeforeTheRelease)
{
    entityPrimary *r = addRectangle("r", 0, 0, 20, 10);
    selectOnly(r);
    testProject()->projectSaved = true;
    const viewPx at = placeOf(boxInView(canvas, {{0, 0, 0}, {20, 10, 0}}), PLACE_MOVE);
    hover(canvas, at);
    pressAndDrag(canvas, at, 4, 0);
    EXPECT_FALSE(testProject()->projectSaved);
    release(canvas, {at.h + 4, at.v});
}

// Points selected in the coordinates grid are dragged on the canvas, and
// no others: a selected point takes the place of the handle it lies on.
TEST_F(mouseEditingTest, GridSelectedPointsAreDraggedAndNoOthers)
{
    struct gridDragCase {
        std::vector<int> rows;
        double x, y; // the point grabbed
        viewPx nudge; // pixels off the point where the grab is
        int dh, dv, steps;
        int moved; // the grid row that is looked at
        const char *cellX, *cellY;
        double points[5][2];
        mmBox box;
    };
    const gridDragCase cases[] = {
        // Even on the scale corner.
        {{1, 2},
         20,
         10,
         {2, -PAINTED_DOT_TOLERANCE}, // at the edge of the point tolerance
         8,
         12,
         3,
         2,
         "22.000000",
         "13.000000",
         {{0, 0}, {22, 3}, {22, 13}, {0, 10}, {0, 0}},
         {{0, 0, 0}, {22, 13, 0}}},
        // Even on the rotate corner.
        {{3},
         0,
         10,
         {0, 0},
         -8,
         4,
         2,
         3,
         "-2.000000",
         "11.000000",
         {{0, 0}, {20, 0}, {20, 10}, {-2, 11}, {0, 0}},
         {{-2, 0, 0}, {20, 11, 0}}},
    };
    for (const gridDragCase &c : cases) {
        SCOPED_TRACE(std::string("row ") + std::to_string(c.moved));
        entityPrimary *r = addRectangle("r", 0, 0, 20, 10);
        selectOnly(r);
        ASSERT_EQ(coordinatesGrid()->GetNumberRows(), 5);
#if QV_EDITION_TOOL
        ASSERT_EQ(coordinatesGrid()->GetNumberCols(), 2);
#endif
        testProject()->projectSaved = true;
        for (int row : c.rows)
            coordinatesGrid()->SelectRow(row, true);
        // The point tolerance is the one the paint gives at this scale.
        paintView(canvas);
        ASSERT_EQ(canvas->DotTolerance(), PAINTED_DOT_TOLERANCE);

        if (c.moved != 3) {
            // A point that is not selected in the grid offers no point
            // handle: this corner is the rotate handle's.
            hover(canvas, pixelOf(canvas, 0, 10, 0));
            EXPECT_EQ(canvas->EditMode(), EDIT_MODE_ROTATE_TOP_VIEW);
        }

        const viewPx point = pixelOf(canvas, c.x, c.y, 0);
        const viewPx grab = {point.h + c.nudge.h, point.v + c.nudge.v};
        hover(canvas, grab);
        ASSERT_EQ(canvas->EditMode(), EDIT_MODE_DRAG_DOTS);
        EXPECT_EQ(canvas->CursorKind(), wxCURSOR_HAND);
        EXPECT_EQ(statusText(), "Drag single dot(s)");

        const viewPx end = pressAndDrag(canvas, grab, c.dh, c.dv, c.steps);
        // The grid shows the moved point at once.
        EXPECT_EQ(coordinatesGrid()->GetCellValue(c.moved, 0), c.cellX);
        EXPECT_EQ(coordinatesGrid()->GetCellValue(c.moved, 1), c.cellY);
        release(canvas, end);

        for (int i = 0; i < 5; ++i)
            expectPoint(r->transformedPoints[i], c.points[i][0], c.points[i][1], 0);
        // The sources follow, and the release brought the boxes up to date.
        expectPoint(r->points[c.moved], c.points[c.moved][0], c.points[c.moved][1], 0);
        expectBox(r, c.box);
        expectBox(&windowSelection(), c.box);
        EXPECT_FALSE(testProject()->projectSaved);

        coordinatesGrid()->ClearSelection();
        mainCanvas()->SelectElement(nullptr, false);
        testProject()->rootGroup->removeChild(r, true);
    }
}

// The toolbar's point drag tool: a point of the selection under the pointer
// is dragged, of a single element as of a group's member.
TEST_F(mouseEditingTest, PointDragModeDragsAPointOfAnElementOrAGroupMember)
{
    entityPrimary *r = addRectangle("r", 0, 0, 20, 10);
    selectOnly(r);
    clickPointDragTool(true);
    ASSERT_TRUE(windowCreation().pointDragMode);
    // The point tolerance is the one the paint gives at this scale.
    paintView(canvas);
    ASSERT_EQ(canvas->DotTolerance(), PAINTED_DOT_TOLERANCE);
    const viewPx corner = pixelOf(canvas, 20, 0, 0);
    hover(canvas, corner);
    ASSERT_EQ(canvas->EditMode(), EDIT_MODE_DRAG_DOTS);
    EXPECT_EQ(canvas->DragElement(), r);
    EXPECT_EQ(canvas->DragIndex(), 1);
    release(canvas, pressAndDrag(canvas, corner, 4, -4));
    expectPoint(r->transformedPoints[1], 21, -1, 0);
    expectBox(r, {{0, -1, 0}, {21, 10, 0}});
    mainCanvas()->SelectElement(nullptr, false);
    testProject()->rootGroup->removeChild(r, true);

    entityGroup *group = addGroup({{{0, 0, 0}, {10, 10, 0}}, {{10, 10, 0}, {20, 0, 0}}});
    entityBase *first = group->children.front();
    entityBase *second = group->children.back();
    selectOnly(group);
    clickPointDragTool(true);
    ASSERT_TRUE(windowCreation().pointDragMode);
    paintView(canvas);
    ASSERT_EQ(canvas->DotTolerance(), PAINTED_DOT_TOLERANCE);

    const viewPx point = pixelOf(canvas, 20, 0, 0);
    hover(canvas, {point.h - 2, point.v + 1});
    EXPECT_EQ(canvas->EditMode(), EDIT_MODE_DRAG_DOTS);
    EXPECT_EQ(canvas->CursorKind(), wxCURSOR_HAND);
    EXPECT_EQ(statusText(), "Drag single dot(s)");
    EXPECT_EQ(canvas->DragElement(), second);
    EXPECT_EQ(canvas->DragIndex(), 1);

    const viewPx end = pressAndDrag(canvas, {point.h - 2, point.v + 1}, 8, 4, 2);
    release(canvas, end);
    expectPoint(second->transformedPoints[1], 22, 1, 0);
    expectPoint(second->transformedPoints[0], 10, 10, 0);
    expectPoint(first->transformedPoints[1], 10, 10, 0);
    // The release brought the member's box up to date.
    expectBox(second, {{10, 1, 0}, {22, 10, 0}});
    EXPECT_TRUE(windowCreation().pointDragMode);

    // Where both members have a point, the first member's is found.
    hover(canvas, pixelOf(canvas, 10, 10, 0));
    EXPECT_EQ(canvas->DragElement(), first);
    EXPECT_EQ(canvas->DragIndex(), 1);

    // Away from every point: arrow and no handle, and a drag pans.
    const viewPx away = pixelOf(canvas, 17, 8, 0);
    hover(canvas, away);
    EXPECT_EQ(canvas->EditMode(), EDIT_MODE_NONE);
    EXPECT_EQ(canvas->CursorKind(), wxCURSOR_ARROW);
    const int offsetX = canvas->GetViewState().offsetX;
    release(canvas, pressAndDrag(canvas, away, 12, 0));
    EXPECT_EQ(canvas->GetViewState().offsetX, offsetX + 12);

    // The tool clicked off ends the mode.
    clickPointDragTool(false);
    EXPECT_FALSE(windowCreation().pointDragMode);
}

// The element dragged on one handle, one table over both editions (each
// edition's program runs its own rows): the laser edition's block (x 0..20,
// y 0..10, z 0..5) in its three views, the tool edition's flat rectangle
// (x 0..20, y 0..10) in its top view. h and v are millimetres along the
// view's horizontal and vertical axes.
struct dragCase {
    int view;
    int place;
    int mode;
    double h, v;
    mmBox expected;
    // Several small steps (4) give the same box as the first count.
    bool stepsAgree;
    int steps = 1;
    // The turn about z afterwards, in degrees.
    double angle = 0;
    bool toolEdition = false;
};

const dragCase DRAG_CASES[] = {
    // Top view: x right, y up; the pointer's z is 0, so z never scales.
    {VIEW_TOP, PLACE_MOVE, EDIT_MODE_MOVE, 3, -2, {{3, -2, 0}, {23, 8, 5}}, true},
    {VIEW_TOP, PLACE_TOP_RIGHT, EDIT_MODE_SCALE_TOP_RIGHT, 2, 1, {{0, 0, 0}, {22, 11, 5}}, true},
    {VIEW_TOP, PLACE_BOTTOM_LEFT, EDIT_MODE_SCALE_BOTTOM_LEFT, -2, -1, {{-2, -1, 0}, {20, 10, 5}}, true},
    // 24 / 20 in all three axes about the top-left corner (x 0, y 10, z 5).
    {VIEW_TOP, PLACE_BOTTOM_RIGHT, EDIT_MODE_SCALE_ASPECT, 4, -5, {{0, -2, -1}, {24, 10, 5}}, true},
    {VIEW_TOP, PLACE_BOTTOM_SIDE, EDIT_MODE_RESIZE_BOTTOM, 1, -2, {{0, -2, 0}, {20, 10, 5}}, true},
    {VIEW_TOP, PLACE_RIGHT_SIDE, EDIT_MODE_RESIZE_RIGHT, 5, 1, {{0, 0, 0}, {25, 10, 5}}, true},
    // Right view: y right, z up; the pointer's x is 0.
    {VIEW_RIGHT, PLACE_MOVE, EDIT_MODE_MOVE, 3, -2, {{0, 3, -2}, {20, 13, 3}}, true},
    {VIEW_RIGHT, PLACE_TOP_RIGHT, EDIT_MODE_SCALE_TOP_RIGHT, 1, 0.5, {{0, 0, 0}, {20, 11, 5.5}}, true},
    {VIEW_RIGHT, PLACE_BOTTOM_LEFT, EDIT_MODE_SCALE_BOTTOM_LEFT, -1, -0.5, {{0, -1, -0.5}, {20, 10, 5}}, true},
    // 11 / 10 about the side of least y and the top (z 5).
    {VIEW_RIGHT, PLACE_BOTTOM_RIGHT, EDIT_MODE_SCALE_ASPECT, 1, -1, {{0, 0, -0.5}, {22, 11, 5}}, true},
    {VIEW_RIGHT, PLACE_BOTTOM_SIDE, EDIT_MODE_RESIZE_BOTTOM, 1, -1, {{0, 0, -1}, {20, 10, 5}}, true},
    // H / (H + dyR) = 10 / 8; steps of this factor do not add up.
    {VIEW_RIGHT, PLACE_RIGHT_SIDE, EDIT_MODE_RESIZE_RIGHT, 2, 0, {{0, 0, 0}, {20, 12.5, 5}}, false},
    // Front view: x right, z up; the pointer's y is 0.
    {VIEW_FRONT, PLACE_MOVE, EDIT_MODE_MOVE, 3, -2, {{3, 0, -2}, {23, 10, 3}}, true},
    {VIEW_FRONT, PLACE_TOP_RIGHT, EDIT_MODE_SCALE_TOP_RIGHT, 2, 0.5, {{0, 0, 0}, {22, 10, 5.5}}, true},
    {VIEW_FRONT, PLACE_BOTTOM_LEFT, EDIT_MODE_SCALE_BOTTOM_LEFT, -2, -0.5, {{-2, 0, -0.5}, {20, 10, 5}}, true},
    {VIEW_FRONT, PLACE_BOTTOM_RIGHT, EDIT_MODE_SCALE_ASPECT, 2, -1, {{0, -1, -0.5}, {22, 10, 5}}, true},
    {VIEW_FRONT, PLACE_BOTTOM_SIDE, EDIT_MODE_RESIZE_BOTTOM, 1, -1, {{0, 0, -1}, {20, 10, 5}}, true},
    {VIEW_FRONT, PLACE_RIGHT_SIDE, EDIT_MODE_RESIZE_RIGHT, 5, 1, {{0, 0, 0}, {25, 10, 5}}, true},
    // The tool edition's rectangle in its top view.
    {VIEW_TOP, PLACE_MOVE, EDIT_MODE_MOVE, 3, -2, {{3, -2, 0}, {23, 8, 0}}, false, 2, 0, true},
    {VIEW_TOP, PLACE_TOP_RIGHT, EDIT_MODE_SCALE_TOP_RIGHT, 2, 1, {{0, 0, 0}, {22, 11, 0}}, true, 1, 0, true},
    {VIEW_TOP, PLACE_BOTTOM_LEFT, EDIT_MODE_SCALE_BOTTOM_LEFT, -2, -1, {{-2, -1, 0}, {20, 10, 0}}, false, 2, 0, true},
    {VIEW_TOP, PLACE_RIGHT_SIDE, EDIT_MODE_RESIZE_RIGHT, 5, 0, {{0, 0, 0}, {25, 10, 0}}, false, 1, 0, true},
    // 90 degrees: the 20 x 10 box stands upright about its centre.
    {VIEW_TOP, PLACE_TOP_LEFT, EDIT_MODE_ROTATE_TOP_VIEW, 0, 22.5, {{5, -5, 0}, {15, 15, 0}}, false, 3, 90, true},
};

TEST_F(mouseEditingTest, EachHandleDragInEachViewChangesTheBoxAsExpected)
{
#if QV_EDITION_TOOL
    const mmBox shapeBox = {{0, 0, 0}, {20, 10, 0}};
#else
    ASSERT_TRUE(is3DAvailable(testProject()));
    const mmBox shapeBox = blockBox();
#endif
    for (const dragCase &c : DRAG_CASES) {
        if (c.toolEdition != bool(QV_EDITION_TOOL))
            continue; // the other edition's program runs it
        std::vector<int> stepCounts{c.steps};
        if (c.stepsAgree && c.steps != 4)
            stepCounts.push_back(4);
        for (int steps : stepCounts) {
            SCOPED_TRACE(std::string("view ") + std::to_string(c.view) + ", " + placeName(c.place) + ", " +
                         std::to_string(steps) + " steps");
#if QV_EDITION_TOOL
            entityPrimary *shape = addRectangle("r", 0, 0, 20, 10);
            DrawCanvasBase *view = canvas;
#else
            entityPrimary *shape = addBlock("block");
            DrawCanvasBase *view = showView(c.view);
#endif
            ASSERT_NE(view, nullptr);
            selectOnly(shape);
            testProject()->projectSaved = true;
            const viewPx at = placeOf(boxInView(view, shapeBox), c.place);
            hover(view, at);
            ASSERT_EQ(view->EditMode(), c.mode);
            const int dh = static_cast<int>(std::lround(c.h * view->GetViewState().zoom));
            const int dv = static_cast<int>(std::lround(c.v * view->GetViewState().zoom));
            const viewPx end = pressAndDrag(view, at, dh, dv, steps);
            // Each step is followed at once: the element and the selection
            // box are where the drag put them before any release or paint.
            expectBox(shape, c.expected);
            expectBox(&windowSelection(), c.expected);
            release(view, end);
            expectBox(shape, c.expected);
            EXPECT_EQ(selected(), std::vector<entityBase *>({shape}));
            double az = 0;
            vado_matrix_get_rotation(shape->matrix, nullptr, nullptr, &az);
            EXPECT_NEAR(az, c.angle, 1e-6);
            EXPECT_FALSE(testProject()->projectSaved);
            mainCanvas()->SelectElement(nullptr, false);
            testProject()->rootGroup->removeChild(shape, true);
        }
    }
}

} // namespace
