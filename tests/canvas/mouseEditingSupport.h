#pragma once

// The set-up of the mouse editing tests: the real main window
// (test_selection_support.h) at a known scale, mouse gestures sent through
// a canvas's mouse dispatch in view pixels, the handle positions around a
// selection box, and element builders.
//
// A view pixel (h, v) has h growing to the right and v upwards; the event
// carries the window position (h, parentHeight - v).

#include "test_selection_support.h"

#include "canvas/coordinateGridTable.h"

#include <wx/grid.h>

#include <array>
#include <cmath>
#include <vector>

struct viewPx {
    int h = 0;
    int v = 0;
};

enum : int { BUTTON_LEFT = 1, BUTTON_RIGHT = 2, BUTTON_MIDDLE = 4 };

// Places around the selection box where the pointer may hover.
enum handlePlace : int {
    PLACE_MOVE, // on the frame above the box, clear of every other handle
    PLACE_FRAME_EDGE, // 10 pixels above the box (last pixel of the frame)
    PLACE_BEYOND_FRAME, // 11 pixels above the box
    PLACE_TOP_RIGHT,
    PLACE_BOTTOM_LEFT,
    PLACE_BOTTOM_RIGHT,
    PLACE_BOTTOM_SIDE,
    PLACE_RIGHT_SIDE,
    PLACE_TOP_LEFT,
    PLACE_TOP_SIDE,
    PLACE_LEFT_SIDE,
    PLACE_INSIDE,
    PLACE_FAR_AWAY,
    PLACE_COUNT
};

inline const char *placeName(int place)
{
    static const char *const names[PLACE_COUNT] = {
        "move",       "frame edge", "beyond frame", "top right", "bottom left", "bottom right", "bottom side",
        "right side", "top left",   "top side",     "left side", "inside",      "far away"};
    return place >= 0 && place < PLACE_COUNT ? names[place] : "?";
}

// A model box (min and max per axis).
struct mmBox {
    double min[3];
    double max[3];
};

// The selection box in the pixels of one view: horizontal and vertical
// ranges and the half extents that go with them.
struct pixelBox {
    int hMin, hMax, vMin, vMax, hHalf, vHalf;
};

// The mode a hover at the place is expected to give, its cursor and its
// status text (none for no handle).
inline wxStockCursor cursorOfMode(int mode, int place)
{
    switch (mode) {
    case EDIT_MODE_MOVE:
    case EDIT_MODE_DRAG_DOTS:
        return wxCURSOR_HAND;
    case EDIT_MODE_SCALE_TOP_RIGHT:
    case EDIT_MODE_SCALE_BOTTOM_LEFT:
        return wxCURSOR_SIZENESW;
    case EDIT_MODE_SCALE_ASPECT:
        return wxCURSOR_SIZENWSE;
    case EDIT_MODE_RESIZE_BOTTOM:
        return wxCURSOR_SIZENS;
    case EDIT_MODE_RESIZE_RIGHT:
        return wxCURSOR_SIZEWE;
    case EDIT_MODE_ROTATE_RIGHT_VIEW:
    case EDIT_MODE_ROTATE_FRONT_VIEW:
    case EDIT_MODE_ROTATE_TOP_VIEW:
        return wxCURSOR_RIGHT_ARROW;
    case EDIT_MODE_SLANT_X:
    case EDIT_MODE_SLANT_Y:
    case EDIT_MODE_SLANT_Z:
        // The top side's slant moves sideways, the left side's up and down.
        return place == PLACE_TOP_SIDE ? wxCURSOR_SIZEWE : wxCURSOR_SIZENS;
    default:
        return wxCURSOR_ARROW;
    }
}

inline const char *statusOfMode(int mode)
{
    switch (mode) {
    case EDIT_MODE_MOVE:
        return "Change position";
    case EDIT_MODE_SCALE_TOP_RIGHT:
    case EDIT_MODE_SCALE_BOTTOM_LEFT:
        return "Scale freely";
    case EDIT_MODE_SCALE_ASPECT:
        return "Scale and keep aspect ratio";
    case EDIT_MODE_RESIZE_BOTTOM:
    case EDIT_MODE_RESIZE_RIGHT:
        return "Resize with single side";
    case EDIT_MODE_DRAG_DOTS:
        return "Drag single dot(s)";
    case EDIT_MODE_ROTATE_RIGHT_VIEW:
    case EDIT_MODE_ROTATE_FRONT_VIEW:
    case EDIT_MODE_ROTATE_TOP_VIEW:
        return "Rotate element";
    case EDIT_MODE_SLANT_X:
    case EDIT_MODE_SLANT_Y:
    case EDIT_MODE_SLANT_Z:
        return "Slant element";
    default:
        return nullptr;
    }
}

class mouseEditingTest : public selectionTest {
protected:
    void SetUp() override
    {
        selectionTest::SetUp();
        prepare(canvas);
    }

    void TearDown() override
    {
        if (coordinatesGrid())
            coordinatesGrid()->ClearSelection();
#if !QV_EDITION_TOOL
        if (canvasSwitcher())
            canvasSwitcher()->SetViewMode(VIEW_TOP);
#endif
        selectionTest::TearDown();
    }

    // A known scale (4 pixels per mm, model 0 at pixel 200) and no handle
    // (the pointer far from everything). The point tolerance comes from
    // the first paint after the elements were made (paintView).
    static void prepare(DrawCanvasBase *view)
    {
        placeView(view);
        hover(view, {-1000, -1000});
        EXPECT_EQ(view->EditMode(), EDIT_MODE_NONE);
    }

#if !QV_EDITION_TOOL
    // The canvas of a side view, shown alone and prepared.
    static DrawCanvasBase *showView(int mode)
    {
        if (mode == VIEW_TOP)
            canvasSwitcher()->SetViewMode(VIEW_TOP);
        else
            canvasSwitcher()->SetViewMode(mode);
        DrawCanvasBase *view = canvasSwitcher()->GetCurrentCanvas();
        EXPECT_NE(view, nullptr);
        if (view) {
            EXPECT_EQ(view->ViewKind(), mode);
            prepare(view);
        }
        return view;
    }
#endif

    // The view pixel of a model point.
    static viewPx pixelOf(const DrawCanvasBase *view, double x, double y, double z)
    {
        switch (view->ViewKind()) {
        case VIEW_RIGHT:
            return {view->MmToPixelY(y), view->MmToPixelZ(z)};
        case VIEW_FRONT:
            return {view->MmToPixelX(x), view->MmToPixelZ(z)};
        default:
            return {view->MmToPixelX(x), view->MmToPixelY(y)};
        }
    }

    // The box's pixels in the view: top (x, y), right (y, z), front (x, z).
    static pixelBox boxInView(const DrawCanvasBase *view, const mmBox &box)
    {
        const viewPx low = pixelOf(view, box.min[0], box.min[1], box.min[2]);
        const viewPx high = pixelOf(view, box.max[0], box.max[1], box.max[2]);
        const int horizontal = view->ViewKind() == VIEW_RIGHT ? 1 : 0;
        const int vertical = view->ViewKind() == VIEW_TOP ? 1 : 2;
        const auto half = [&](int axis) {
            return static_cast<int>(std::lround(view->GetViewState().zoom / 2 * (box.max[axis] - box.min[axis])));
        };
        return {low.h, high.h, low.v, high.v, half(horizontal), half(vertical)};
    }

    static viewPx placeOf(const pixelBox &b, int place)
    {
        const int midH = b.hMin + b.hHalf;
        const int midV = b.vMax - b.vHalf;
        switch (place) {
        case PLACE_MOVE:
            return {b.hMin + 10, b.vMax + 5};
        case PLACE_FRAME_EDGE:
            return {b.hMin + 10, b.vMax + 10};
        case PLACE_BEYOND_FRAME:
            return {b.hMin + 10, b.vMax + 11};
        case PLACE_TOP_RIGHT:
            return {b.hMax + 5, b.vMax + 5};
        case PLACE_BOTTOM_LEFT:
            return {b.hMin - 5, b.vMin - 5};
        case PLACE_BOTTOM_RIGHT:
            return {b.hMax + 5, b.vMin - 5};
        case PLACE_BOTTOM_SIDE:
            return {midH, b.vMin - 5};
        case PLACE_RIGHT_SIDE:
            return {b.hMax + 5, midV};
        case PLACE_TOP_LEFT:
            return {b.hMin - 5, b.vMax + 5};
        case PLACE_TOP_SIDE:
            return {midH, b.vMax + 5};
        case PLACE_LEFT_SIDE:
            return {b.hMin - 5, midV};
        case PLACE_INSIDE:
            return {midH, b.vMin + b.vHalf};
        default:
            return {b.hMax + 30, b.vMax + 30};
        }
    }

    // A hover at another place of the box whose mode and cursor both differ
    // from those expected at `place` (modes: the expected mode per place),
    // so that the next hover at `place` has to set them.
    static void hoverElsewhere(DrawCanvasBase *view, const pixelBox &box, const int *modes, int place)
    {
        for (int other = 0; other < PLACE_COUNT; ++other) {
            if (modes[other] != modes[place] &&
                cursorOfMode(modes[other], other) != cursorOfMode(modes[place], place)) {
                hover(view, placeOf(box, other));
                ASSERT_EQ(view->EditMode(), modes[other]) << "at " << placeName(other);
                return;
            }
        }
        ADD_FAILURE() << "every place offers what " << placeName(place) << " offers";
    }

    // One mouse event at the view pixel with the buttons held.
    static void send(DrawCanvasBase *view, wxEventType type, viewPx at, int held)
    {
        wxMouseEvent event(type);
        event.m_x = at.h;
        event.m_y = view->ParentHeight() - at.v;
        event.m_leftDown = (held & BUTTON_LEFT) != 0;
        event.m_rightDown = (held & BUTTON_RIGHT) != 0;
        event.m_middleDown = (held & BUTTON_MIDDLE) != 0;
        event.SetEventObject(view);
        view->OnMouseEvent(event);
    }

    static void hover(DrawCanvasBase *view, viewPx at)
    {
        send(view, wxEVT_MOTION, at, 0);
    }

    static void press(DrawCanvasBase *view, viewPx at, int button = BUTTON_LEFT)
    {
        const wxEventType type = button == BUTTON_RIGHT    ? wxEVT_RIGHT_DOWN
                                 : button == BUTTON_MIDDLE ? wxEVT_MIDDLE_DOWN
                                                           : wxEVT_LEFT_DOWN;
        send(view, type, at, button);
    }

    static void release(DrawCanvasBase *view, viewPx at, int button = BUTTON_LEFT)
    {
        const wxEventType type = button == BUTTON_RIGHT    ? wxEVT_RIGHT_UP
                                 : button == BUTTON_MIDDLE ? wxEVT_MIDDLE_UP
                                                           : wxEVT_LEFT_UP;
        send(view, type, at, 0);
    }

    // Press at `from`, move by (dh, dv) pixels in `steps` motion events with
    // the button held (no paint in between); no release.
    static viewPx pressAndDrag(DrawCanvasBase *view, viewPx from, int dh, int dv, int steps = 1,
                               int button = BUTTON_LEFT)
    {
        press(view, from, button);
        viewPx at = from;
        for (int i = 1; i <= steps; ++i) {
            at.h = from.h + static_cast<int>(std::lround(static_cast<double>(dh) * i / steps));
            at.v = from.v + static_cast<int>(std::lround(static_cast<double>(dv) * i / steps));
            send(view, wxEVT_MOTION, at, button);
        }
        return at;
    }

    // The whole gesture: hover at `from`, press, drag, release.
    static void gesture(DrawCanvasBase *view, viewPx from, int dh, int dv, int steps = 1, int button = BUTTON_LEFT)
    {
        hover(view, from);
        const viewPx end = pressAndDrag(view, from, dh, dv, steps, button);
        release(view, end, button);
    }

    // A primary element with these points, in the root group with a tree
    // item.
    entityPrimary *addShape(const char *name, const std::vector<std::array<double, 3>> &corners)
    {
        static entityDescriptor shapeKind(0);
        *shapeKind.name = "Line";
        auto *element = new entityPrimary(testProject(), testProject()->rootGroup);
        element->name = name;
        element->pen = testProject()->pens.empty() ? nullptr : testProject()->pens[0];
        fill(element, corners);
        testProject()->rootGroup->addChild(element, &shapeKind, true, false);
        testProject()->projectEmpty = false;
        return element;
    }

    static void fill(entityBase *element, const std::vector<std::array<double, 3>> &corners)
    {
        element->points = vado_geom_realloc(element->points, static_cast<int>(corners.size()));
        for (size_t i = 0; i < corners.size(); ++i) {
            element->points[i] = geometryPoint{};
            element->points[i].x = corners[i][0];
            element->points[i].y = corners[i][1];
            element->points[i].z = corners[i][2];
        }
        element->pointCount = static_cast<uint32_t>(corners.size());
        element->updateGeometry(true);
    }

    // The closed outline of a flat rectangle in the z = 0 plane.
    entityPrimary *addRectangle(const char *name, double x0, double y0, double x1, double y1)
    {
        return addShape(name, {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}});
    }

    // The corners of the block x 0..20, y 0..10, z 0..5.
    entityPrimary *addBlock(const char *name)
    {
        return addShape(
            name, {{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}, {0, 10, 5}, {20, 10, 5}, {20, 0, 5}, {0, 0, 5}});
    }

    static mmBox blockBox()
    {
        return {{0, 0, 0}, {20, 10, 5}};
    }

    // A group in the root group holding primary members with these points.
    entityGroup *addGroup(const std::vector<std::vector<std::array<double, 3>>> &members)
    {
        auto *group = new entityGroup(testProject(), testProject()->rootGroup);
        for (const auto &corners : members) {
            auto *member = new entityPrimary(testProject(), group);
            member->pen = testProject()->pens.empty() ? nullptr : testProject()->pens[0];
            fill(member, corners);
            group->addChild(member, nullptr, false, false);
        }
        testProject()->rootGroup->addChild(group, group->descriptor, true, false);
        testProject()->projectEmpty = false;
        return group;
    }

    static void selectOnly(entityBase *element)
    {
        mainCanvas()->SelectElement(nullptr, false);
        mainCanvas()->SelectElement(element, true);
    }

    static DrawCanvas *mainCanvas()
    {
        return canvasSwitcher()->GetMainCanvas();
    }

    static void expectBox(const entityBase *e, const mmBox &want, double tolerance = 1e-3)
    {
        EXPECT_NEAR(e->topLeft.x, want.min[0], tolerance);
        EXPECT_NEAR(e->bottomRight.x, want.max[0], tolerance);
        EXPECT_NEAR(e->bottomRight.y, want.min[1], tolerance);
        EXPECT_NEAR(e->topLeft.y, want.max[1], tolerance);
        EXPECT_NEAR(e->bottomRight.z, want.min[2], tolerance);
        EXPECT_NEAR(e->topLeft.z, want.max[2], tolerance);
    }

    static void expectPoint(const geometryPoint &p, double x, double y, double z, double tolerance = 1e-3)
    {
        EXPECT_NEAR(p.x, x, tolerance);
        EXPECT_NEAR(p.y, y, tolerance);
        EXPECT_NEAR(p.z, z, tolerance);
    }

    static wxString statusText()
    {
        return windowStatusBar()->GetStatusText(1);
    }

    // The toolbar's "Point drag mode" tool clicked on or off.
    void clickPointDragTool(bool on)
    {
        windowToolBar()->ToggleTool(ID_TOOL_POINT_DRAG, on);
        wxCommandEvent click(wxEVT_MENU, ID_TOOL_POINT_DRAG);
        click.SetInt(on ? 1 : 0);
        testWindow()->GetEventHandler()->ProcessEvent(click);
    }
};

// A group whose recalculation is counted (the release after an edit
// recalculates the root group, which passes it on to its groups).
class countingGroup : public entityGroup {
public:
    explicit countingGroup(projectData *project) : entityGroup(project, project->rootGroup) {}
    void recalculate(bool force) override
    {
        ++recalculations;
        entityGroup::recalculate(force);
    }
    int recalculations = 0;
};
