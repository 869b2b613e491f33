// What the canvas draws is what the job marks, for every kind of group: the
// marked lines the canvas hands its painter, and the lines the job sends to
// the simulated card (each piece of a split group put back by the motions
// before it, a keystone correction undone), cover the same geometry within
// the canvas's resolution. No line is marked that is not drawn, none drawn
// that is not marked.

#include "job/jobTestSupport.h"
#include "model/scannerBitmapSupport.h"
#include "model/segmentDistance.h"
#include "output/scannerBitmapOutput.h"

#include "canvas/DrawCanvasBase.h"
#include "canvas/elementPainter.h"
#include "model/entityMoveGroup.h"
#include "model/entityReferenceGroup.h"
#include "model/entityScannerBitmap.h"
#include "model/entitySliceGroup.h"
#include "model/meshBuilders.h"
#include "model/entitySplitGroup.h"

#include <wx/frame.h>
#include <wx/image.h>

#include <cmath>
#include <functional>
#include <sstream>

namespace {

// Pixels per mm of the canvas: 0.01 mm per pixel.
constexpr double ZOOM = 100;
constexpr int HEIGHT = 60000;
// What truncating to pixels on both ends of a line may cost, mm.
constexpr double TOLERANCE = 0.03;

struct stroke {
    double x0, y0, x1, y1;  // mm; a dot has both ends equal
};

// Keeps the marked lines and dots the canvas draws, in model mm.
class strokePainter : public canvasPainter {
public:
    explicit strokePainter(uint32_t markColour) : colour(markColour) { visible = wxRect(-10000, -10000, 100000, 100000); }
    void setPen(uint32_t c, int) override { pen = c; }
    void setSolidBrush(uint32_t) override {}
    void setTransparentBrush() override {}
    void line(int u1, int v1, int u2, int v2) override
    {
        if (pen == colour)
            strokes.push_back({mmX(u1), mmY(v1), mmX(u2), mmY(v2)});
    }
    void disc(int u, int v, int) override { strokes.push_back({mmX(u), mmY(v), mmX(u), mmY(v)}); }
    void pixel(int u, int v) override { strokes.push_back({mmX(u), mmY(v), mmX(u), mmY(v)}); }
    void rectangle(int, int, int, int) override {}
    void bitmap(const wxBitmap &, int, int, bool) override {}

    static double mmX(int u) { return u / ZOOM; }
    static double mmY(int v) { return (HEIGHT - v) / ZOOM; }

    uint32_t colour;
    uint32_t pen = 0;
    std::vector<stroke> strokes;
};

double distanceToStroke(double px, double py, const stroke &s) { return distanceToSegment(px, py, s.x0, s.y0, s.x1, s.y1); }

// Every point of every stroke of `these` (sampled every 0.05 mm) lies within
// the tolerance of some stroke of `those`; the first that does not, or "".
std::string uncovered(const std::vector<stroke> &these, const std::vector<stroke> &those)
{
    for (const stroke &s : these) {
        const double length = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
        const int samples = std::max(1, static_cast<int>(length / 0.05));
        for (int k = 0; k <= samples; ++k) {
            const double x = s.x0 + (s.x1 - s.x0) * k / samples, y = s.y0 + (s.y1 - s.y0) * k / samples;
            double best = 1e9;
            for (const stroke &o : those)
                best = std::min(best, distanceToStroke(x, y, o));
            if (best > TOLERANCE) {
                std::ostringstream out;
                out << "(" << x << ", " << y << ") of " << s.x0 << "," << s.y0 << " - " << s.x1 << "," << s.y1
                    << " is " << best << " mm away";
                return out.str();
            }
        }
    }
    return "";
}

// One row: the project it builds into the root group, and how it puts
// the marks of the chunk after `motions` motion elements back.
struct drawnRow {
    const char *name;
    std::function<void(projectData &, entityGroup *, penData *)> build;
};

class drawnIsMarkedTest : public jobTest {
protected:
    void SetUp() override
    {
        jobTest::SetUp();
        if (HasFatalFailure())
            return;
        setPluginServices(&plugins);
        penA->onColour = MARK;
        penA->penFlags &= ~PEN_FLAG_OFF_MOVES;
        penA->spotSize = 0;
        penB->onColour = MARK;
        penB->penFlags &= ~PEN_FLAG_OFF_MOVES;
        frame = new wxFrame(nullptr, wxID_ANY, "drawn");
    }
    void TearDown() override
    {
        frame->Destroy();
        jobTest::TearDown();
    }

    std::vector<stroke> drawn()
    {
        DrawCanvasBase canvas(frame, &project, VIEW_TOP);
        canvas.parentHeight = HEIGHT;
        canvas.zoom = ZOOM;
        canvas.offsetX = canvas.offsetY = canvas.offsetZ = 0;
        strokePainter painter(MARK);
        canvas.DrawElements(painter);
        return painter.strokes;
    }

    // The card's marked lines, chunk by chunk: a chunk ends with each
    // execute (one goes before the data of every motion element, one at
    // the end of the job).
    std::vector<std::vector<stroke>> markedChunks()
    {
        std::vector<std::vector<stroke>> chunks(1);
        double lastX = 0, lastY = 0;
        for (const std::string &block : cardBlocks()) {
            if (block == "exec") {
                chunks.emplace_back();
                continue;
            }
            const bool start = block.rfind("mark s1", 0) == 0;
            if (!start && block.rfind("mark s0", 0) != 0)
                continue;
            std::istringstream in(block);
            std::string word;
            bool first = true;
            while (in >> word) {
                int x, y;
                char comma;
                std::istringstream point(word);
                if (!(point >> x >> comma >> y) || comma != ',')
                    continue;
                const double mx = x * 0.001, my = y * 0.001;
                // The first point of a run is jumped to; every later one,
                // and the run's end point, is marked to.
                if (!(start && first))
                    chunks.back().push_back({lastX, lastY, mx, my});
                lastX = mx;
                lastY = my;
                first = false;
            }
        }
        return chunks;
    }

    static constexpr uint32_t MARK = 0x0000FF;
    motionStandIn plugins;
    wxFrame *frame = nullptr;
};

// Undoes a radial keystone correction (factor f, horizontal or not, full at
// the top/left edge or not) of a point in field coordinates.
void undoKeystone(double &x, double &y, double f, bool horizontal, bool topLeft, double left, double top, double right,
                  double bottom, double cx, double cy)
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

int32_t roleMove(const motionParams &block, uint8_t selector)
{
    const uint32_t output = selector <= 2 ? 1 : 2;
    const int axis = (selector == 0 || selector == 3) ? 0 : (selector == 1 || selector == 4) ? 1 : 2;
    return block.output == output ? block.position[axis] : 0;
}

// A frame 70 x 50 mm with a diagonal, a cross of lone points and a stroke
// whose last point a jump leads to (a lone dot the job marks).
void addDrawing(projectData &project, entityGroup *group, penData *pen)
{
    addElement(group, project, {pt(0, 0), pt(70, 0), pt(70, 50), pt(0, 50), pt(0, 0, true)}, pen);
    addElement(group, project, {pt(3, 2), pt(67, 47, true), pt(10, 40), pt(60, 5, true), pt(35, 25)}, pen);
}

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

} // namespace

TEST_F(drawnIsMarkedTest, EveryGroupKindMarksWhatTheCanvasDraws)
{
    // The working area's centre is the origin.
    project.workingAreaLeft = -60000;
    project.workingAreaTop = 60000;
    project.workingAreaWidth = 120000;
    project.workingAreaHeight = 120000;
    auto split = [](uint32_t mode, uint32_t options, uint32_t keystone = 100000) {
        return [=](projectData &p, entityGroup *root, penData *pen) {
            addActiveGroup<entitySplitGroup>(p, root, pen, mode, options, keystone)->recalculate(true);
        };
    };
    auto move = [](uint32_t mode, uint32_t options, uint32_t keystone = 100000) {
        return [=](projectData &p, entityGroup *root, penData *pen) {
            auto *group = addActiveGroup<entityMoveGroup>(p, root, pen, mode, options, keystone);
            group->params.stepsX = group->params.stepsY = 2;
            group->recalculate(true);
        };
    };
    // Additional geometry of the contents: a group child's with copies of
    // its own and, for a split group, a primary element's copies reaching
    // beyond the rest.
    auto withAttachments = [](std::function<void(projectData &, entityGroup *, penData *)> build, bool primary) {
        return [=](projectData &p, entityGroup *root, penData *pen) {
            build(p, root, pen);
            auto *group = static_cast<entityGroup *>(root->children.back());
            auto *nested = new entityGroup(&p, group);
            addElement(nested, p, {pt(10, 10), pt(20, 10, true)}, pen);
            addAttachment(nested, p, {pt(10, 12), pt(20, 12, true)})->copiesY = 2;
            nested->attachments->children.front()->copyDistanceY = 30000;
            nested->attachments->children.front()->pen = pen;
            group->children.push_front(nested);
            if (!primary) {
                group->recalculate(true);
                return;
            }
            entityPrimary *stroke = addElement(group, p, {pt(0, 60), pt(60, 60, true)}, pen);
            group->children.remove(stroke);
            group->children.push_front(stroke);
            entityAdditional *extra = addAttachment(stroke, p, {pt(50, 62), pt(70, 62, true)});
            extra->pen = pen;
            extra->copiesX = 3;
            extra->copyDistanceX = 500000;
            group->recalculate(true);
        };
    };
    // A scanner bitmap among the contents, 20 x 10 mm; the job must send it
    // (its pieces, or its corrected copy) and still mark the vectors as drawn.
    auto withBitmap = [](std::function<void(projectData &, entityGroup *, penData *)> build) {
        return [=](projectData &p, entityGroup *root, penData *pen) {
            build(p, root, pen);
            auto *group = static_cast<entityGroup *>(root->children.back());
            entityScannerBitmap *bitmap = makeGreyBitmap(p, group, 200, 100, 90, 5, 45);
            bitmap->pen = pen;
            bitmap->updateGeometry(true);
            group->children.push_front(bitmap);
            group->recalculate(true);
        };
    };
    const drawnRow rows[] = {
        {"plain group with copies",
         [](projectData &p, entityGroup *root, penData *pen) {
             entityGroup *group = addGroup(root, p);
             addDrawing(p, group, pen);
             group->copiesX = 2;
             group->copyDistanceX = 800000;
         }},
        {"reference group",
         [](projectData &p, entityGroup *root, penData *pen) {
             entityGroup *group = addGroup(root, p);
             addDrawing(p, group, pen);
             auto *reference = new entityReferenceGroup(&p, root);
             root->addChild(reference, nullptr, false, false);
             reference->addChild(group->children.front(), nullptr, false, false);
             reference->copiesY = 2;
             reference->copyDistanceY = 700000;
         }},
        {"slice group, every layer shown",
         [](projectData &p, entityGroup *root, penData *) {
             const auto mesh = boxMesh(0, 0, 0, 10, 10, 2);
             auto *group = new entitySliceGroup(&p, root);
             group->points = vado_geom_realloc(nullptr, static_cast<int>(mesh.size()));
             std::memcpy(group->points, mesh.data(), mesh.size() * sizeof(geometryPoint));
             group->pointCount = static_cast<uint32_t>(mesh.size());
             group->params.sliceDistance = 1000;
             group->params.displayFlags = DISPLAY_SHOW_ALL;
             group->params.rowEnables = 0x1;
             group->params.rowContourPens[0] = 0;
             root->addChild(group, nullptr, false, false);
             group->recalculate(true);
         }},
        {"split along X", split(SPLIT_MODE_X, SPLIT_OPTION_LEFT_TO_RIGHT)},
        {"split along Y", split(SPLIT_MODE_Y, 0x2A20)},
        {"split grid, zig-zag", split(SPLIT_MODE_GRID, SPLIT_OPTION_ZIGZAG_LEFT | SPLIT_OPTION_TOP_TO_BOTTOM)},
        {"split radial", split(SPLIT_MODE_RADIAL, SPLIT_OPTION_LEFT_TO_RIGHT | SPLIT_OPTION_RADIAL_HORIZONTAL)},
        {"split radial with keystone",
         split(SPLIT_MODE_RADIAL, SPLIT_OPTION_LEFT_TO_RIGHT | SPLIT_OPTION_RADIAL_HORIZONTAL, 120000)},
        {"split along X with attachments", withAttachments(split(SPLIT_MODE_X, SPLIT_OPTION_LEFT_TO_RIGHT), true)},
        {"split along Y with attachments", withAttachments(split(SPLIT_MODE_Y, 0x2A20), true)},
        {"move along X", move(MOVE_MODE_X, MOVE_OPTION_LEFT_TO_RIGHT)},
        {"move along Y", move(MOVE_MODE_Y, 0x2A20)},
        {"move grid", move(MOVE_MODE_GRID, MOVE_OPTION_LEFT_TO_RIGHT)},
        {"move along X with keystone set", move(MOVE_MODE_X, MOVE_OPTION_LEFT_TO_RIGHT, 150000)},
        {"move radial", move(MOVE_MODE_RADIAL, MOVE_OPTION_LEFT_TO_RIGHT | MOVE_OPTION_RADIAL_HORIZONTAL)},
        {"move radial with keystone",
         move(MOVE_MODE_RADIAL, MOVE_OPTION_LEFT_TO_RIGHT | MOVE_OPTION_RADIAL_HORIZONTAL | 0x2000, 150000)},
        {"move with attachments", withAttachments(move(MOVE_MODE_Y, 0x2A20), false)},
        {"split along X with a scanner bitmap", withBitmap(split(SPLIT_MODE_X, SPLIT_OPTION_LEFT_TO_RIGHT))},
        {"split radial with keystone and a scanner bitmap",
         withBitmap(split(SPLIT_MODE_RADIAL, SPLIT_OPTION_LEFT_TO_RIGHT | SPLIT_OPTION_RADIAL_HORIZONTAL, 120000))},
        {"move along Y with a scanner bitmap", withBitmap(move(MOVE_MODE_Y, 0x2A20))},
        {"move radial with keystone and a scanner bitmap",
         withBitmap(move(MOVE_MODE_RADIAL, MOVE_OPTION_LEFT_TO_RIGHT | MOVE_OPTION_RADIAL_HORIZONTAL | 0x2000, 150000))},
    };
    const double centreX = 0, centreY = 0;
    ASSERT_TRUE(openDevices({}, true));
    installScannerBitmapOutput();
    for (const drawnRow &row : rows) {
        SCOPED_TRACE(row.name);
        root->removeAll(true);
        plugins.pushed.clear();
        row.build(project, root, penA);
        const std::vector<stroke> onCanvas = drawn();
        clearTranscript(card);
        ASSERT_EQ(runJob(), RESULT_OK);
        std::vector<std::vector<stroke>> chunks = markedChunks();

        // Put every chunk back where the canvas shows it.
        std::vector<stroke> marked;
        entityBase *top = root->children.back();
        if (top->type == ENTITY_TYPE_SPLIT_GROUP || top->type == ENTITY_TYPE_MOVE_GROUP) {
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
            const double top = isSplit ? s->contentTop : m->contentBox.top;
            const double right = isSplit ? s->contentRight : m->contentBox.right;
            const double bottom = isSplit ? s->contentBottom : m->contentBox.bottom;
            // A split group's pieces were moved from their box to the field's
            // centre, and the motions lead from box to box; a move group's
            // repetitions all lie where the contents lie (the displacement is
            // the controller's).
            double baseX = 0, baseY = 0;
            if (isSplit) {
                ASSERT_FALSE(s->pieceBoxes.empty());
                const geometryPair &first = s->pieceBoxes.front();
                const bool moveX = mode == 1 || mode == 3 || radialX;
                const bool moveY = mode == 2 || mode == 3 || (radial && !radialX);
                baseX = moveX ? (first.x0 + first.x1) / 2 - centreX : 0;
                baseY = moveY ? (first.y0 + first.y1) / 2 - centreY : 0;
            }
            const double circumference = diameter * 0.001 * 3.1415927410125732;
            double tx = 0, ty = 0;
            size_t chunk = 0;
            // A split group corrects every piece, a move group its first
            // repetition, to which the others refer.
            const bool corrected = radial && keystone != 100000;
            const double f = keystone * 0.00001;
            for (entityBase *child : group->children) {
                if (child->serial != group->serial)
                    continue;
                if (!isGroupElement(child)) {
                    const motionParams &block = plugins.pushed.at(child);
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
                        undoKeystone(st.x0, st.y0, f, radialX, options & 0x2000, left, top, right, bottom, centreX,
                                     centreY);
                        undoKeystone(st.x1, st.y1, f, radialX, options & 0x2000, left, top, right, bottom, centreX,
                                     centreY);
                    }
                    marked.push_back({st.x0 + baseX + tx, st.y0 + baseY + ty, st.x1 + baseX + tx, st.y1 + baseY + ty});
                }
                chunks[chunk].clear();
            }
            // Nothing else marked: the contents go only through the group.
            for (const std::vector<stroke> &rest : chunks)
                EXPECT_TRUE(rest.empty()) << rest.size() << " strokes outside the pieces";
        } else {
            for (const std::vector<stroke> &c : chunks)
                marked.insert(marked.end(), c.begin(), c.end());
        }
        ASSERT_FALSE(marked.empty());
        ASSERT_FALSE(onCanvas.empty());
        EXPECT_EQ(uncovered(marked, onCanvas), "") << "marked but not drawn";
        EXPECT_EQ(uncovered(onCanvas, marked), "") << "drawn but not marked";
        if (std::string(row.name).find("bitmap") != std::string::npos) {
            size_t images = 0;
            for (const std::string &block : cardBlocks())
                images += block.rfind("image ", 0) == 0;
            EXPECT_GT(images, 0u) << "the bitmap is marked";
        }
    }
    setScannerBitmapReader(nullptr);
}
