#pragma once

// The element passes that every canvas draws, written once for the 2D views
// and the 3D view: the images, the off-movements (jumps) and the marked
// geometry, each walking the element tree through the element walk
// (model/elementWalk.h) with the reference copies of every element and,
// for jumps and geometry, the additional geometry of primary elements and
// groups. Beyond the walk's limits the drawing clamps: it always ends and
// shows what it can.
//
// A view differs only in how it puts model points on the window (its
// projection) and in what it shows besides the marking: how an image looks,
// the line pairs and point markers of the selection, the box of a large
// element while an edit drag runs, and (3D) the extent of what it drew for
// every element. The strokes and dots are those the job marks
// (forEachMarkedPiece), in both.
//
// One elementPasses object is one drawing: the off-movement pass's state
// (the jump from the element drawn last) lives in it, so two canvases, or
// two drawings, never share it.
//
// What a view gives the passes (View):
//   projector at(const walkOffset &) const
//       model mm plus the copy offset to window pixels; the projector has
//       wxPoint operator()(const geometryPoint &) and
//       bool boxOutside(const entityBase *, int margin, const wxRect &)
//       (whether the element's box grown by margin pixels lies wholly
//       outside the rectangle).
//   double zoom() const; int dotTolerance() const; void setDotTolerance(int)
//   bool layerVisible(int layer) const   (the layer visibility boxes)
//   void image(canvasPainter &, entityBase *image, const walkOffset &)
//   void linePairs(canvasPainter &, entityBase *)   (the selected element's)
//   void largeBox(canvasPainter &, entityBase *, const walkOffset &)
//   void pointMarkers(canvasPainter &, entityBase *, const walkOffset &)
//   extent hooks: endRuns(), beginElement(e), elementDrawn(e, projector &),
//   enteringGroup(g), enteredGroup(g), leftGroup(g), memberDrawn(e).
//
// Everything here runs on the GUI thread.

#include "canvas/canvasView.h"
#include "canvas/elementPainter.h"
#include "model/elementGeometry.h"
#include "model/elementWalk.h"
#include "model/entityGroup.h"
#include "model/penData.h"
#include "model/projectData.h"

#include <wx/gdicmn.h>

#include <algorithm>
#include <cstdint>

namespace elementPassLimits {
// Elements with more points than this are shown by their box (or not at
// all) while an edit drag runs.
constexpr uint32_t DRAG_DETAIL_LIMIT = 10000;
// Widths and radii beyond this many pixels look the same on any screen.
constexpr double MAX_PEN_PIXELS = 1 << 15;
} // namespace elementPassLimits

// The spot (laser) or tool diameter of a pen, 0.0001 mm.
inline double penSpotSize(const penData *pen)
{
#if QV_EDITION_TOOL
    return pen->toolSize;
#else
    return pen->spotSize;
#endif
}

// Whether the element's box is up to date and not turned over.
inline bool elementBoxValid(const entityBase *element)
{
    return element->geometryValid && element->topLeft.x <= element->bottomRight.x &&
           element->bottomRight.y <= element->topLeft.y && element->bottomRight.z <= element->topLeft.z;
}

template <typename View> class elementPasses {
public:
    // dragging: an edit drag runs on this canvas (large elements are then
    // shown by their box).
    // selection: the document's selected elements; the drawing reads
    // membership and brings the selection's box up to date.
    // pointDragMode: the document's point drag tool is on.
    elementPasses(View &view, canvasPainter &painter, projectData *project, entityGroup &selection, bool pointDragMode,
                  bool dragging)
        : view(view), painter(painter), project(project), selectionGroup(selection), pointDragMode(pointDragMode),
          dragging(dragging)
    {}

    // The three passes in drawing order from the element (the root group).
    void all(entityBase *start)
    {
        images(start, {});
        offMovements(start, {});
        geometry(start, {});
    }

    void images(entityBase *element, const walkOffset &at)
    {
        if (!element)
            return;
        if (isGroupElement(element)) {
            struct imageVisitor : elementVisitor {
                elementPasses &pass;
                explicit imageVisitor(elementPasses &pass) : pass(pass) {}
                int enterGroup(entityBase *, const walkOffset &)
                {
                    pass.view.endRuns();
                    return RESULT_OK;
                }
                int element(entityBase *element, const walkOffset &at)
                {
                    pass.images(element, at);
                    return RESULT_OK;
                }
            } visitor(*this);
            view.endRuns();
            walkElements(element, walkRules::images(), visitor, at);
            view.endRuns();
            return;
        }
        if (!view.layerVisible(element->layer) ||
            (element->type != ENTITY_TYPE_IMAGE && element->type != ENTITY_TYPE_SCANNER_BITMAP))
            return;
        view.beginElement(element);
        if (!element->geometryValid && project && project->rootGroup)
            project->rootGroup->updateGeometriesAndRefresh(project, element, true, nullptr);
        if (!element->transformedPoints || element->pointCount < 2)
            return;
        view.image(painter, element, at);
    }

    // Continues from the element drawn last in this drawing; restartJumps
    // forgets it.
    void offMovements(entityBase *element, const walkOffset &at)
    {
        if (!element)
            return;
        if (isGroupElement(element)) {
            // Every element of the walk, groups included, is brought up to
            // date before its jumps are drawn (a group before its children).
            struct jumpVisitor : elementVisitor {
                elementPasses &pass;
                explicit jumpVisitor(elementPasses &pass) : pass(pass) {}
                int enterGroup(entityBase *group, const walkOffset &)
                {
                    pass.updateStaleGeometry(group);
                    return RESULT_OK;
                }
                int element(entityBase *element, const walkOffset &at)
                {
                    pass.offMovements(element, at);
                    return RESULT_OK;
                }
            } visitor(*this);
            walkElements(element, walkRules::drawing(false), visitor, at);
            return;
        }
        updateStaleGeometry(element);
        if ((element->flags & ENTITY_FLAG_NO_BOUNDS) || element->type == ENTITY_TYPE_IMAGE ||
            element->type == ENTITY_TYPE_SCANNER_BITMAP || !view.layerVisible(element->layer) ||
            !element->transformedPoints || element->pointCount == 0 ||
            (element->pointCount > elementPassLimits::DRAG_DETAIL_LIMIT && dragging))
            return;

        const geometryPoint *points = element->transformedPoints;
        const uint32_t n = element->pointCount;
        auto project = view.at(at);
        const uint32_t offColour = element->pen ? element->pen->offColour : 0;
        const bool drawsJumps = element->pen && (element->pen->penFlags & PEN_FLAG_OFF_MOVES);

        // The jump from the element drawn before into this one, in that
        // element's off colour.
        const wxPoint start = project(points[0]);
        if (jumpPenDown) {
            painter.setPen(lastJumpColour, 1);
            painter.line(lastJumpPoint.x, lastJumpPoint.y, start.x, start.y);
        }
        lastJumpColour = offColour;
        lastJumpPoint = start;
        jumpPenDown = drawsJumps;

        // The jumps inside the element follow every point with the jump
        // flag; they lie within its box, so an element out of sight has none
        // to show.
        const bool hidden =
            !pointDragMode && elementBoxValid(element) && view.at(at).boxOutside(element, 2, painter.visible);
        if (!drawsJumps || hidden) {
            lastJumpPoint = n > 1 ? project(points[n - 1]) : start;
            return;
        }
        painter.setPen(offColour, 1);
        wxPoint previous = start;
        for (uint32_t i = 1; i < n; ++i) {
            const wxPoint p = project(points[i]);
            if (points[i - 1].flags & VADO_PT_JUMP)
                painter.line(previous.x, previous.y, p.x, p.y);
            previous = p;
        }
        lastJumpPoint = previous;
    }

    void restartJumps() { jumpPenDown = false; }

    void geometry(entityBase *element, const walkOffset &at)
    {
        if (!element)
            return;
        if (!isGroupElement(element)) {
            elementGeometry(element, at, geometryHead(element));
            return;
        }
        struct geometryVisitor : elementVisitor {
            elementPasses &pass;
            explicit geometryVisitor(elementPasses &pass) : pass(pass) {}
            int enterGroup(entityBase *group, const walkOffset &at)
            {
                pass.view.enteringGroup(group);
                const double r = pass.geometryHead(group);
                // A slice group draws its own geometry (its layers) first.
                if (group->type == ENTITY_TYPE_SLICE_GROUP)
                    pass.elementGeometry(group, at, r);
                pass.view.enteredGroup(group);
                return RESULT_OK;
            }
            int leaveGroup(entityBase *group, const walkOffset &)
            {
                pass.view.leftGroup(group);
                return RESULT_OK;
            }
            int element(entityBase *element, const walkOffset &at)
            {
                pass.geometry(element, at);
                pass.view.memberDrawn(element);
                return RESULT_OK;
            }
        } visitor(*this);
        view.endRuns();
        walkElements(element, walkRules::drawing(true), visitor, at);
        view.endRuns();
    }

    // The spot radius in pixels of the element's pen at the view's zoom
    // (1 without a pen), which also sets the view's dot tolerance; for the
    // one selected element, its line pairs.
    double geometryHead(entityBase *element)
    {
        double r = 1.0;
        if (element->pen) {
            r = std::min(penSpotSize(element->pen) * 0.00005 * view.zoom(), elementPassLimits::MAX_PEN_PIXELS);
            if (!(r >= 0.5))
                r = 0.5;
            view.setDotTolerance(canvasTruncate(2 * r + 3));
        }
        if (!pointDragMode && selectionGroup.getChildCount() == 1 && element->pairCount > 0 && element->pairs &&
            selectionGroup.getChild(true) == element)
            view.linePairs(painter, element);
        return r;
    }

    // The marked strokes and dots of one element at the offset; r: spot
    // radius in pixels.
    void elementGeometry(entityBase *element, const walkOffset &at, double r)
    {
        if (!element || (element->flags & ENTITY_FLAG_NO_BOUNDS) || element->type == ENTITY_TYPE_IMAGE ||
            element->type == ENTITY_TYPE_SCANNER_BITMAP || !view.layerVisible(element->layer))
            return;
        const bool large = element->pointCount > elementPassLimits::DRAG_DETAIL_LIMIT && dragging;
        if (large && selectionGroup.contains(element))
            return;
        view.beginElement(element);
        if (!(r >= 0.5))
            r = 0.5;
        r = std::min(r, elementPassLimits::MAX_PEN_PIXELS);
        const geometryPoint *points = element->transformedPoints;
        const uint32_t n = element->pointCount;
        const uint32_t onColour = element->pen ? element->pen->onColour : 0;

        if (points && n > 0) {
            painter.setPen(onColour, 1);
            if (large) {
                painter.setTransparentBrush();
                view.largeBox(painter, element, at);
                return;
            }
            const int radius = static_cast<int>(r);
            const int strokeWidth = static_cast<int>(2 * r);
            // An element wholly out of sight draws nothing (its extent is its
            // box's); while points are dragged its box may be stale, so it is
            // drawn then.
            auto box = view.at(at);
            if (!pointDragMode && elementBoxValid(element) &&
                box.boxOutside(element, radius + strokeWidth + 2, painter.visible)) {
                view.elementDrawn(element, box);
            } else {
                painter.setSolidBrush(onColour);
                auto project = view.at(at);
                auto dot = [&](const wxPoint &p) {
                    if (r >= 1) {
                        painter.setPen(onColour, 1);
                        painter.disc(p.x, p.y, radius);
                    } else {
                        painter.pixel(p.x, p.y);
                    }
                };
                // Strokes and lone dots as the job marks them: also the last
                // point that a jump leads to after a stroke is a dot.
                drawMarkedPieces(painter, points, n, onColour, strokeWidth, project, dot);
                view.elementDrawn(element, project);
            }
        }

        if (pointDragMode && element->type != ENTITY_TYPE_SCANNER_BITMAP && points &&
            selectionGroup.contains(element)) {
            painter.setPen(0xFF0000, 1); // blue, 0x00BBGGRR
            painter.setTransparentBrush();
            view.pointMarkers(painter, element, at);
        }
    }

private:
    // Brought up to date before the element is drawn; a member of the
    // selection also updates the selection's box.
    void updateStaleGeometry(entityBase *element)
    {
        if (!element->geometryValid && project && project->rootGroup) {
            project->rootGroup->updateGeometriesAndRefresh(project, element, true, nullptr);
            if (selectionGroup.contains(element))
                selectionGroup.updateBoundingBox(nullptr);
        }
    }

    View &view;
    canvasPainter &painter;
    projectData *project;
    entityGroup &selectionGroup;
    bool pointDragMode;
    bool dragging;

    // The off-movement pass: the off colour of the element drawn last, the
    // window position of its last point and whether its pen draws
    // off-movements.
    uint32_t lastJumpColour = 0;
    wxPoint lastJumpPoint{0, 0};
    bool jumpPenDown = false;
};

// Which pass a drawing runs: all three from the element (the root group),
// or one of them.
enum class elementPassKind : int { all, images, offMovements, geometry, elementGeometry };

// One drawing of that pass from the element at the copy offset through the
// view; r: the spot radius for elementGeometry.
template <typename View>
void drawElementPass(View &view, canvasPainter &painter, projectData *project, entityGroup &selection,
                     bool pointDragMode, bool dragging, elementPassKind kind, entityBase *element, const walkOffset &at,
                     double r)
{
    elementPasses<View> pass(view, painter, project, selection, pointDragMode, dragging);
    switch (kind) {
    case elementPassKind::all:
        pass.all(element);
        break;
    case elementPassKind::images:
        pass.images(element, at);
        break;
    case elementPassKind::offMovements:
        pass.offMovements(element, at);
        break;
    case elementPassKind::geometry:
        pass.geometry(element, at);
        break;
    case elementPassKind::elementGeometry:
        pass.elementGeometry(element, at, r);
        break;
    }
}

// The extent hooks of a view that keeps none (the 2D views).
struct noExtents {
    void endRuns() {}
    void beginElement(entityBase *) {}
    template <typename Projector> void elementDrawn(entityBase *, Projector &) {}
    void enteringGroup(entityBase *) {}
    void enteredGroup(entityBase *) {}
    void leftGroup(entityBase *) {}
    void memberDrawn(entityBase *) {}
};
