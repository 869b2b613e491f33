#pragma once

// What the canvas draws against what a pass marks (the laser edition's
// job) or goes over (the tool edition's estimate), for every kind of group:
// the marked lines the canvas hands its painter, in model mm; a table of
// projects, one per group kind; the pieces of split groups put back by the
// motions before them and keystone corrections undone; and the comparison
// of two sets of lines within the canvas's resolution.

#include "canvas/DrawCanvasBase.h"
#if !QV_EDITION_TOOL
#include "canvas/DrawCanvas3D.h"
#endif
#include "canvas/elementPainter.h"
#include "document/projectDocument.h"
#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/entityMoveGroup.h"
#include "model/entityPrimary.h"
#include "model/entityReferenceGroup.h"
#include "model/entitySplitGroup.h"
#include "model/penData.h"
#include "model/pluginServices.h"
#include "model/projectData.h"
#include "model/segmentDistance.h"

#include <gtest/gtest.h>

#include <wx/window.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace drawnAndMarked {

// The block the motion plug-in holds for a motion element, read as it keeps
// it for the file: ten big-endian words. All zero, and ok false, when it
// holds none of that size.
inline motionParams savedMotionBlock(entityBase *element, bool *ok = nullptr)
{
    uint32_t length = 0;
    const auto *data = static_cast<const uint8_t *>(plugins().getSaveData(element, &length));
    motionParams block{};
    const bool whole = data && length == sizeof block;
    if (ok)
        *ok = whole;
    if (!whole)
        return block;
    uint32_t words[10];
    static_assert(sizeof words == sizeof block, "a motion block is ten words");
    for (int i = 0; i < 10; ++i)
        words[i] = (uint32_t(data[4 * i]) << 24) | (uint32_t(data[4 * i + 1]) << 16) |
                   (uint32_t(data[4 * i + 2]) << 8) | uint32_t(data[4 * i + 3]);
    std::memcpy(&block, words, sizeof block);
    return block;
}

// Pixels per mm of the canvas: 0.01 mm per pixel.
constexpr double ZOOM = 100;
constexpr int HEIGHT = 60000;
// What truncating to pixels on both ends of a line may cost, mm.
constexpr double TOLERANCE = 0.03;
// The on colour of the pens the rows draw with.
constexpr uint32_t MARK = 0x0000FF;

struct stroke {
    double x0, y0, x1, y1; // mm; a dot has both ends equal
};

// Keeps the marked lines and dots the canvas draws, in model mm.
class strokePainter : public canvasPainter {
public:
    strokePainter() { visible = wxRect(-10000, -10000, 100000, 100000); }
    void setPen(uint32_t c, int) override { pen = c; }
    void setSolidBrush(uint32_t) override {}
    void setTransparentBrush() override {}
    void line(int u1, int v1, int u2, int v2) override
    {
        if (pen == MARK)
            strokes.push_back({mmX(u1), mmY(v1), mmX(u2), mmY(v2)});
    }
    void disc(int u, int v, int) override { strokes.push_back({mmX(u), mmY(v), mmX(u), mmY(v)}); }
    void pixel(int u, int v) override { strokes.push_back({mmX(u), mmY(v), mmX(u), mmY(v)}); }
    void rectangle(int, int, int, int) override {}
    void bitmap(const wxBitmap &, int, int, bool) override {}

    static double mmX(int u) { return u / ZOOM; }
    static double mmY(int v) { return (HEIGHT - v) / ZOOM; }

    uint32_t pen = 0;
    std::vector<stroke> strokes;
};

// The marked lines of the project as the top view draws them.
inline std::vector<stroke> drawnStrokes(wxWindow *parent, projectData &project)
{
    projectDocument document(&project);
    DrawCanvasBase canvas(parent, document, VIEW_TOP);
    canvas.SetParentHeight(HEIGHT);
    {
        canvasViewState shown = canvas.GetViewState();
        shown.zoom = ZOOM;
        shown.offsetX = shown.offsetY = shown.offsetZ = 0;
        canvas.SetViewState(shown);
    }
    strokePainter painter;
    canvas.DrawElements(painter);
    return painter.strokes;
}

#if !QV_EDITION_TOOL
// The marked lines of the project as the 3D view draws them, looking
// straight down at the same scale as the top view: view mm are 25 model mm
// (y turned up), at the view's 4 pixels per view mm.
inline std::vector<stroke> drawn3DStrokes(wxWindow *parent, projectData &project)
{
    projectDocument document(&project);
    DrawCanvas3D canvas(parent, document, VIEW_3D);
    view3DState state;
    for (double &m : state.matrix)
        m = 0;
    state.matrix[0] = ZOOM / state.zoom;
    state.matrix[5] = -ZOOM / state.zoom;
    state.matrix[10] = ZOOM / state.zoom;
    state.matrix[15] = 1;
    state.offsetX = 0;
    state.offsetY = HEIGHT;
    canvas.SetView3DState(state);
    strokePainter painter;
    canvas.DrawElements(painter);
    return painter.strokes;
}
#endif

// The lines marking the element's points leaves, at the offset.
inline void appendMarkedStrokes(const entityBase *element, double dx, double dy, std::vector<stroke> &out)
{
    const geometryPoint *p = element->transformedPoints;
    forEachMarkedPiece(
        p, element->pointCount,
        [&](unsigned from, unsigned to) {
            out.push_back({p[from].x + dx, p[from].y + dy, p[to].x + dx, p[to].y + dy});
        },
        [&](unsigned i) {
            out.push_back({p[i].x + dx, p[i].y + dy, p[i].x + dx, p[i].y + dy});
        });
}

// Every point of every stroke of `these` (sampled every 0.05 mm) lies within
// the tolerance of some stroke of `those`; the first that does not, or "".
inline std::string uncovered(const std::vector<stroke> &these, const std::vector<stroke> &those)
{
    for (const stroke &s : these) {
        const double length = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
        const int samples = std::max(1, static_cast<int>(length / 0.05));
        for (int k = 0; k <= samples; ++k) {
            const double x = s.x0 + (s.x1 - s.x0) * k / samples, y = s.y0 + (s.y1 - s.y0) * k / samples;
            double best = 1e9;
            for (const stroke &o : those)
                best = std::min(best, distanceToSegment(x, y, o.x0, o.y0, o.x1, o.y1));
            if (best > TOLERANCE) {
                std::ostringstream out;
                out << "(" << x << ", " << y << ") of " << s.x0 << "," << s.y0 << " - " << s.x1 << "," << s.y1 << " is "
                    << best << " mm away";
                return out.str();
            }
        }
    }
    return "";
}

// Undoes a radial keystone correction (factor f, horizontal or not, full at
// the top/left edge or not) of a point in field coordinates.
inline void undoKeystone(double &x, double &y, double f, bool horizontal, bool topLeft, double left, double top,
                         double right, double bottom, double cx, double cy)
{
    // Horizontal steps scale x by the height of the point, vertical ones y
    // by its place from left to right; the weight is full at the chosen edge.
    double t = horizontal ? (y - bottom) / (top - bottom) : (x - left) / (right - left);
    if (horizontal != topLeft)
        t = 1 - t;
    double &along = horizontal ? x : y;
    const double centre = horizontal ? cx : cy;
    along = centre + (along - centre) / (1 + t * (f - 1));
}

inline int32_t roleMove(const motionParams &block, uint8_t selector)
{
    const uint32_t output = selector <= 2 ? 1 : 2;
    const int axis = (selector == 0 || selector == 3) ? 0 : (selector == 1 || selector == 4) ? 1 : 2;
    return block.output == output ? block.position[axis] : 0;
}

// ---- the projects ------------------------------------------------------------------------------

struct xyj {
    double x, y;
    bool jump;
};

inline void setStrokes(entityBase *element, penData *pen, std::initializer_list<xyj> points)
{
    element->points = vado_geom_realloc(element->points, static_cast<int>(points.size()));
    int i = 0;
    for (const xyj &p : points) {
        geometryPoint g{};
        g.x = p.x;
        g.y = p.y;
        g.flags = p.jump ? VADO_PT_JUMP : 0;
        element->points[i++] = g;
    }
    element->pointCount = static_cast<uint32_t>(points.size());
    element->pen = pen;
    element->updateGeometry(true);
}

inline entityPrimary *addStrokes(projectData &project, entityGroup *group, penData *pen,
                                 std::initializer_list<xyj> points)
{
    auto *element = new entityPrimary(&project, group);
    setStrokes(element, pen, points);
    group->addChild(element, nullptr, false, false);
    return element;
}

// Additional geometry of a primary element or a group.
inline entityBase *attachStrokes(projectData &project, entityBase *owner, penData *pen,
                                 std::initializer_list<xyj> points)
{
    auto *primary = static_cast<entityPrimary *>(owner);
    if (!primary->attachments)
        primary->attachments = new entityGroup(&project, nullptr);
    auto *attachment = new entityBase(&project, owner);
    attachment->type = ENTITY_TYPE_ADDITIONAL;
    setStrokes(attachment, pen, points);
    primary->attachments->addChild(attachment, nullptr, false, false);
    return attachment;
}

// A frame 70 x 50 mm, a cross of strokes and the lone point a jump leads to
// after the last stroke.
inline void addDrawing(projectData &project, entityGroup *group, penData *pen)
{
    addStrokes(project, group, pen, {{0, 0, false}, {70, 0, false}, {70, 50, false}, {0, 50, false}, {0, 0, true}});
    addStrokes(project, group, pen, {{3, 2, false}, {67, 47, true}, {10, 40, false}, {60, 5, true}, {35, 25, false}});
}

using builder = std::function<void(projectData &, entityGroup *, penData *)>;

struct drawnRow {
    const char *name;
    builder build;
};

// An active group of the kind with the last settings but for the mode,
// options and keystone, holding the drawing, not yet built.
template <typename Group>
Group *addActiveGroup(projectData &project, entityGroup *root, penData *pen, uint32_t mode, uint32_t options,
                      uint32_t keystone)
{
    auto *group = new Group(&project, root);
    group->params.mode = mode;
    group->params.options = options;
    group->params.keystone = keystone;
    root->addChild(group, nullptr, false, false);
    addDrawing(project, group, pen);
    return group;
}

inline builder split(uint32_t mode, uint32_t options, uint32_t keystone = 100000)
{
    return [=](projectData &p, entityGroup *root, penData *pen) {
        addActiveGroup<entitySplitGroup>(p, root, pen, mode, options, keystone)->recalculate(true);
    };
}

inline builder move(uint32_t mode, uint32_t options, uint32_t keystone = 100000)
{
    return [=](projectData &p, entityGroup *root, penData *pen) {
        auto *group = addActiveGroup<entityMoveGroup>(p, root, pen, mode, options, keystone);
        group->params.stepsX = group->params.stepsY = 2;
        group->recalculate(true);
    };
}

// A primary element of the group, first in its list, whose additional
// geometry has copies of its own reaching beyond the rest: drawn at every
// one of them, so marked at every one (a split group cuts them into its
// pieces).
inline entityPrimary *addStrokeWithCopiedExtra(projectData &p, entityGroup *group, penData *pen)
{
    entityPrimary *stroke = addStrokes(p, group, pen, {{0, 60, false}, {60, 60, true}});
    group->children.remove(stroke);
    group->children.push_front(stroke);
    entityBase *extra = attachStrokes(p, stroke, pen, {{50, 62, false}, {70, 62, true}});
    extra->copiesX = 3;
    extra->copyDistanceX = 500000;
    extra->copiesY = 2;
    extra->copyDistanceY = 40000;
    return stroke;
}

// Additional geometry of the contents: a group child's with copies of its
// own and, where `primary`, a primary element's with copies of its own.
inline builder withAttachments(builder build, bool primary)
{
    return [=](projectData &p, entityGroup *root, penData *pen) {
        build(p, root, pen);
        auto *group = static_cast<entityGroup *>(root->children.back());
        auto *nested = new entityGroup(&p, group);
        addStrokes(p, nested, pen, {{10, 10, false}, {20, 10, true}});
        entityBase *hatch = attachStrokes(p, nested, pen, {{10, 12, false}, {20, 12, true}});
        hatch->copiesY = 2;
        hatch->copyDistanceY = 30000;
        group->children.push_front(nested);
        if (primary)
            addStrokeWithCopiedExtra(p, group, pen);
        group->recalculate(true);
    };
}

// A plain group holding the drawing, with two copies along X.
inline void addPlainGroup(projectData &p, entityGroup *root, penData *pen)
{
    auto *group = new entityGroup(&p, root);
    root->addChild(group, nullptr, false, false);
    addDrawing(p, group, pen);
    group->copiesX = 2;
    group->copyDistanceX = 800000;
}

// A plain group holding the drawing and a reference group with two copies
// along Y referring to its first element (with `extra`, one whose
// additional geometry has copies of its own).
inline builder reference(bool extra)
{
    return [=](projectData &p, entityGroup *root, penData *pen) {
        auto *group = new entityGroup(&p, root);
        root->addChild(group, nullptr, false, false);
        addDrawing(p, group, pen);
        if (extra)
            addStrokeWithCopiedExtra(p, group, pen);
        auto *reference = new entityReferenceGroup(&p, root);
        root->addChild(reference, nullptr, false, false);
        reference->addChild(group->children.front(), nullptr, false, false);
        reference->copiesY = 2;
        reference->copyDistanceY = 700000;
    };
}

// The rows both editions have.
inline std::vector<drawnRow> commonRows()
{
    return {
        {"plain group with copies", addPlainGroup},
        {"plain group with copies, additional geometry with copies of its own", withAttachments(addPlainGroup, true)},
        {"reference group", reference(false)},
        {"reference group, additional geometry with copies of its own", reference(true)},
        {"split along X", split(SPLIT_MODE_X, SPLIT_OPTION_LEFT_TO_RIGHT)},
        {"split along Y", split(SPLIT_MODE_Y, 0x2A20)},
        {"split grid, zig-zag", split(SPLIT_MODE_GRID, SPLIT_OPTION_ZIGZAG_LEFT | SPLIT_OPTION_TOP_TO_BOTTOM)},
        {"split radial", split(SPLIT_MODE_RADIAL, SPLIT_OPTION_LEFT_TO_RIGHT | SPLIT_OPTION_RADIAL_HORIZONTAL)},
        {"split along X with attachments", withAttachments(split(SPLIT_MODE_X, SPLIT_OPTION_LEFT_TO_RIGHT), true)},
        {"split along Y with attachments", withAttachments(split(SPLIT_MODE_Y, 0x2A20), true)},
        {"move along X", move(MOVE_MODE_X, MOVE_OPTION_LEFT_TO_RIGHT)},
        {"move along Y", move(MOVE_MODE_Y, 0x2A20)},
        {"move grid", move(MOVE_MODE_GRID, MOVE_OPTION_LEFT_TO_RIGHT)},
        {"move along X with keystone set", move(MOVE_MODE_X, MOVE_OPTION_LEFT_TO_RIGHT, 150000)},
        {"move radial", move(MOVE_MODE_RADIAL, MOVE_OPTION_LEFT_TO_RIGHT | MOVE_OPTION_RADIAL_HORIZONTAL)},
        {"move with attachments", withAttachments(move(MOVE_MODE_Y, 0x2A20), false)},
        {"move with additional geometry with copies of its own", withAttachments(move(MOVE_MODE_Y, 0x2A20), true)},
    };
}

// The working area the rows use: its centre is the origin.
inline void centreWorkingArea(projectData &project)
{
    project.workingAreaLeft = -60000;
    project.workingAreaTop = 60000;
    project.workingAreaWidth = 120000;
    project.workingAreaHeight = 120000;
}

// Puts the chunks of marks of the top element back where the canvas shows
// them into `marked`: chunk k holds what was marked after k motion
// elements. A split group's pieces were moved from their box to the
// field's centre, and the motions lead from box to box; a move group's
// repetitions all lie where the contents lie (the displacement is the
// controller's); a radial keystone correction is undone. Anything marked
// outside the pieces and repetitions is a failure.
inline void putBack(entityBase *top, std::vector<std::vector<stroke>> &chunks,
                    const std::function<const motionParams &(entityBase *)> &motionOf, std::vector<stroke> &marked)
{
    if (top->type != ENTITY_TYPE_SPLIT_GROUP && top->type != ENTITY_TYPE_MOVE_GROUP) {
        for (const std::vector<stroke> &c : chunks)
            marked.insert(marked.end(), c.begin(), c.end());
        return;
    }
    auto *group = static_cast<entityGroup *>(top);
    const bool isSplit = top->type == ENTITY_TYPE_SPLIT_GROUP;
    auto *s = isSplit ? static_cast<entitySplitGroup *>(top) : nullptr;
    auto *m = isSplit ? nullptr : static_cast<entityMoveGroup *>(top);
    const uint32_t mode = isSplit ? s->params.mode & 7 : m->params.mode & 7;
    const uint32_t options = isSplit ? s->params.options : m->params.options;
    const uint32_t keystone = isSplit ? s->params.keystone : m->params.keystone;
    const uint32_t diameter = isSplit ? s->params.diameter : m->params.diameter;
    const uint8_t axisX = isSplit ? s->params.axisX : m->params.axisX;
    const uint8_t axisY = isSplit ? s->params.axisY : m->params.axisY;
    const uint8_t axisRadial = isSplit ? s->params.axisRadial : m->params.axisRadial;
    const bool radial = mode == 4, radialX = radial && (options & 0x0800);
    const double left = isSplit ? s->contentLeft : m->contentBox.left;
    const double topEdge = isSplit ? s->contentTop : m->contentBox.top;
    const double right = isSplit ? s->contentRight : m->contentBox.right;
    const double bottom = isSplit ? s->contentBottom : m->contentBox.bottom;
    double baseX = 0, baseY = 0;
    if (isSplit) {
        ASSERT_FALSE(s->pieceBoxes.empty());
        const geometryPair &first = s->pieceBoxes.front();
        const bool moveX = mode == 1 || mode == 3 || radialX;
        const bool moveY = mode == 2 || mode == 3 || (radial && !radialX);
        baseX = moveX ? (first.x0 + first.x1) / 2 : 0;
        baseY = moveY ? (first.y0 + first.y1) / 2 : 0;
    }
    const double circumference = diameter * 0.001 * 3.1415927410125732;
#if QV_EDITION_TOOL
    const bool corrected = false; // the tool edition corrects no keystone
#else
    const bool corrected = radial && keystone != 100000;
#endif
    const double f = keystone * 0.00001;
    double tx = 0, ty = 0;
    size_t chunk = 0;
    for (entityBase *child : group->children) {
        if (child->serial != group->serial)
            continue;
        if (!isGroupElement(child)) {
            const motionParams &block = motionOf(child);
            if (isSplit) {
                if (radial) {
                    double degrees = roleMove(block, axisRadial) * 0.001;
                    if (options & SPLIT_OPTION_INVERT)
                        degrees = -degrees;
                    (radialX ? tx : ty) += degrees / 360.0 * circumference;
                } else {
                    tx += roleMove(block, axisX) * 0.001;
                    ty += roleMove(block, axisY) * 0.001;
                }
            }
            ++chunk;
            continue;
        }
        ASSERT_LT(chunk, chunks.size());
        for (stroke st : chunks[chunk]) {
            if (corrected) {
                undoKeystone(st.x0, st.y0, f, radialX, options & 0x2000, left, topEdge, right, bottom, 0, 0);
                undoKeystone(st.x1, st.y1, f, radialX, options & 0x2000, left, topEdge, right, bottom, 0, 0);
            }
            marked.push_back({st.x0 + baseX + tx, st.y0 + baseY + ty, st.x1 + baseX + tx, st.y1 + baseY + ty});
        }
        chunks[chunk].clear();
    }
    // Nothing else marked: the contents go only through the group.
    for (const std::vector<stroke> &rest : chunks)
        EXPECT_TRUE(rest.empty()) << rest.size() << " strokes outside the pieces";
}

// The comparison of one row.
inline void expectSameGeometry(const std::vector<stroke> &onCanvas, const std::vector<stroke> &marked)
{
    ASSERT_FALSE(marked.empty());
    ASSERT_FALSE(onCanvas.empty());
    EXPECT_EQ(uncovered(marked, onCanvas), "") << "marked but not drawn";
    EXPECT_EQ(uncovered(onCanvas, marked), "") << "drawn but not marked";
}

} // namespace drawnAndMarked
