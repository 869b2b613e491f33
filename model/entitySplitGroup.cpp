/*
 * Cuts a group's contents into pieces along X, along Y, as a grid or round a ring, and generates
 * motion elements that bring the pieces in turn to the centre of the working area. A recalculation
 * removes the old pieces, measures the contents, lays out lines (pairs) and boxes (pieceBoxes),
 * then clips the contents into the boxes. Generated children carry the group's serial; that tells
 * them from the contents, which stay in the group and are flagged as output through it. Placed
 * lines travel as signed steps in stepsX and stepsY, which the next recalculation uses up.
 */
#include "model/entitySplitGroup.h"

#include "model/entityScannerBitmap.h"

#include "model/chunkReader.h"
#include "model/chunkWriter.h"
#include "model/elementGeometry.h"
#include "model/elementWalk.h"
#include "model/hostServices.h"
#include "model/pluginServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include <wx/image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

// Stands in when a group is made without a project; otherwise the constructor copies the project's
// defaults. Distances, diameter and angle in splitParams are whole thousandths of a millimetre or
// degree, hence the factor 0.001 wherever they are used.
const splitParams builtinSplitDefaults = {SPLIT_MODE_Y, 0x2A20, 120000, 15000, 24000, 24000, 20000, 0,
                                          100000,       0,      0,      1,     2,     0,     {}};

namespace {

constexpr double PI_SINGLE = 3.1415927410125732; // the ring's pi, as the file's figures were made with it
// Extents begin inverted, the low side at +2000 and the high side at -2000, so the first
// coordinate within that range replaces both.
constexpr double EXTENT_START = 2000.0;
// Added on each side of the measured extents. It gives flat contents, such as one horizontal line,
// a height above zero so that they can be split at all. It also counts in the division: contents
// exactly 48 mm wide cut every 24 mm give 3 pieces, because 48.0000002 / 24 is rounded up.
constexpr double EXTENT_PAD = 1e-7;
constexpr double BOX_MARGIN = 100.0; // boxes reach this far beyond the extents across the cut
// Must stay smaller than EXTENT_PAD: the last box may end just at the padded border, and trimming
// it by this much still leaves the contents' own edge inside.
constexpr double SHARED_EDGE = 1e-9;
// Nine 32-bit values in bytes 0 to 35, the three axis bytes at 40 to 42, zeros in the rest. The
// reader and the writer both rely on these offsets.
constexpr uint32_t SPLT_PAYLOAD = 60;
// The 16 bytes in front are the header writeSplitParams() puts out: four 16-bit numbers and eight
// zero bytes.
constexpr uint32_t SPLT_LENGTH = 16 + SPLT_PAYLOAD;

// The contents are output directly again: a scanner bitmap that stood
// behind its pieces counts in the boxes again as well.
void releaseContents(entityBase *element)
{
    std::vector<entityBase *> held;
    collectFlagged(element, ENTITY_FLAG_OUTPUT_BY_GROUP, held);
    for (entityBase *e : held) {
        // clipBitmap() sets this flag on a source once a piece of it exists. Leaving it set after
        // the pieces are gone would keep the bitmap out of the group's bounds.
        if (e->type == ENTITY_TYPE_SCANNER_BITMAP)
            e->flags &= ~ENTITY_FLAG_NO_BOUNDS;
        e->flags &= ~ENTITY_FLAG_OUTPUT_BY_GROUP;
    }
}

// Callers index transformedPoints right after this check, so it has to rule out groups, a null
// array and a count of zero together.
bool hasTransformedGeometry(const entityBase *element)
{
    return !isGroupElement(element) && element->transformedPoints && element->pointCount > 0;
}

} // namespace

// ---- construction ------------------------------------------------------------------------------

entitySplitGroup::entitySplitGroup(projectData *projectRecord, entityBase *parentElement)
    : entityGroup(projectRecord, parentElement), explicitLines(0),
      params(projectRecord ? *projectRecord->splitDefaults : builtinSplitDefaults), columnCount(0), haveStepsX(false),
      haveStepsY(false), contentLeft(EXTENT_START), contentTop(-EXTENT_START), contentRight(-EXTENT_START),
      contentBottom(EXTENT_START), missingMotion(false), motionReported(false), tooManyCopies(false), result(RESULT_OK),
      boundsLeft(0), boundsTop(0), boundsRight(0), boundsBottom(0)
{
    // The content extents initialised above are inverted (left +2000, right -2000), so they read
    // as empty until a recalculation has measured something.
    type = ENTITY_TYPE_SPLIT_GROUP;
    if (descriptor)
        *descriptor->name = host().translate("Active Splits");
    page = host().sharedPage(sharedPageKind::splitGroup);
}

// The line array comes from the vado allocator and is owned by this group, so it has to go back
// through that library's release call.
entitySplitGroup::~entitySplitGroup()
{
    releaseLayout();
}

// Drops lines and boxes together, so one is not left describing a layout the other has lost. The
// pointer and counts are reset as well, which makes a second call harmless and lets
// stepsFromLines() see that no layout exists. splitLines() and splitGrid() allocate afresh without
// looking at the old array, so this must run before them.
void entitySplitGroup::releaseLayout()
{
    pieceBoxes.clear();
    if (pairs)
        vado_geom_pair_release(pairs);
    pairs = nullptr;
    pairCount = 0;
    columnCount = 0;
}

// Among the children with the group's serial, groups are pieces and the others are motion
// elements; motionCount() counts that other half with the opposite test.
int entitySplitGroup::pieceCount() const
{
    int n = 0;
    for (const entityBase *child : children)
        n += child->serial == serial && isGroupElement(child);
    return n;
}

int entitySplitGroup::motionCount() const
{
    int n = 0;
    for (const entityBase *child : children)
        n += child->serial == serial && !isGroupElement(child);
    return n;
}

// Looks at just the values the chosen mode uses, so a zero distance left over from another mode
// does no harm. A mode outside the four cases passes as well: it is no error, it simply splits
// nothing.
int entitySplitGroup::checkParams(const splitParams &p)
{
    switch (p.mode & 7) {
    case SPLIT_MODE_X:
        if (p.distanceX == 0)
            return RESULT_INVALID_DATA;
        break;
    case SPLIT_MODE_Y:
        if (p.distanceY == 0)
            return RESULT_INVALID_DATA;
        break;
    case SPLIT_MODE_GRID:
        // A grid needs both distances and, in addition, two axes that gridAxesClash() accepts side
        // by side.
        if (p.distanceX == 0 || p.distanceY == 0 || gridAxesClash(p.mode, p.axisX, p.axisY))
            return RESULT_INVALID_DATA;
        break;
    case SPLIT_MODE_RADIAL:
        if (p.diameter == 0 || p.angle == 0)
            return RESULT_INVALID_DATA;
        break;
    default:
        break;
    }
    return RESULT_OK;
}

// Foretells from the settings and the measured contents whether the split would give too many
// pieces, and words the reason. An empty string means no objection of this kind, not that the
// split will succeed: invalid settings, empty contents and contents beyond the limits also return
// it, and recalculate() deals with those itself.
wxString entitySplitGroup::splittingRefusal(const splitParams &p)
{
    if (checkParams(p) != RESULT_OK)
        return wxString();
    const contentExtent extent = measureContent(this);
    if (extent.beyondLimits || extent.empty())
        return wxString();
    // The extents the recalculation cuts, padded as it pads them.
    const double width = extent.right - extent.left + 2 * EXTENT_PAD;
    const double height = extent.top - extent.bottom + 2 * EXTENT_PAD;
    const uint32_t mode = p.mode & 7;
    bool alongX = mode == SPLIT_MODE_X || mode == SPLIT_MODE_GRID;
    bool alongY = mode == SPLIT_MODE_Y || mode == SPLIT_MODE_GRID;
    double stepX = p.distanceX * 0.001, stepY = p.distanceY * 0.001;
    const bool radial = mode == SPLIT_MODE_RADIAL;
    if (radial) {
        // The arc between two cuts on the ring. A diameter of 120000 and an angle of 15000 give
        // 120 * 3.14159 / 360 * 15, about 15.708 mm.
        const double step = p.diameter * 0.001 * PI_SINGLE / 360.0 * p.angle * 0.001;
        ((p.options & SPLIT_OPTION_RADIAL_HORIZONTAL) ? alongX : alongY) = true;
        // Both steps are set, but a ring is cut along one axis, so the other value goes unused.
        stepX = stepY = step;
    }
    const auto pieces = [](double side, double step) {
        // A zero step or an endless side yields HUGE_VAL, which exceeds each limit below and so
        // ends in a refusal instead of a division by zero.
        return step > 0 && std::isfinite(side) ? std::ceil(side / step) : HUGE_VAL;
    };
    // An axis that is not cut counts as one piece.
    const double nx = alongX ? pieces(width, stepX) : 1, ny = alongY ? pieces(height, stepY) : 1;
    const auto number = [](double value) { return wxString::Format("%.0f", value); };
    const auto millimetres = [](double value) { return wxString::Format("%.3f", value); };
    // X is tested first, so when both axes are over the limit the message speaks of X.
    for (const bool x : {true, false}) {
        if (!(x ? alongX : alongY) || (x ? nx : ny) <= static_cast<double>(SPLIT_MAX_PIECES_PER_AXIS))
            continue;
        if (radial)
            return wxString::Format(host().translate("Splitting the ring every %s degrees (%s mm of its circumference) "
                                                     "would make %s pieces, but at most %s are possible. Choose a "
                                                     "larger split angle."),
                                    wxString::Format("%.3f", p.angle * 0.001), millimetres(stepX), number(nx),
                                    number(SPLIT_MAX_PIECES_PER_AXIS));
        return wxString::Format(host().translate("Splitting the contents every %s mm along %s would make %s pieces, "
                                                 "but at most %s are possible. Choose a larger split distance."),
                                millimetres(x ? stepX : stepY), x ? "X" : "Y", number(x ? nx : ny),
                                number(SPLIT_MAX_PIECES_PER_AXIS));
    }
    // Each axis may be within its own limit while the product is not. The product is formed in
    // doubles, so it cannot overflow. Only the grid cuts along both axes.
    if (alongX && alongY && nx * ny > static_cast<double>(SPLIT_MAX_PIECES))
        return wxString::Format(host().translate("Splitting the contents every %s mm along X and every %s mm along Y "
                                                 "would make %s pieces, but at most %s are possible. Choose larger "
                                                 "split distances."),
                                millimetres(stepX), millimetres(stepY), number(nx * ny), number(SPLIT_MAX_PIECES));
    return wxString();
}

// The zigzag that begins on the left implies this direction. With neither option the columns run
// from right to left, and their steps are negative.
bool entitySplitGroup::forwardX() const
{
    return (params.options & (SPLIT_OPTION_LEFT_TO_RIGHT | SPLIT_OPTION_ZIGZAG_LEFT)) != 0;
}

// Y grows upwards here, so a downward split has negative Y steps. Without the option the rows run
// from bottom to top.
bool entitySplitGroup::downwardY() const
{
    return (params.options & SPLIT_OPTION_TOP_TO_BOTTOM) != 0;
}

// In millimetres; a diameter of 120000 gives about 376.99.
double entitySplitGroup::circumference() const
{
    return params.diameter * 0.001 * PI_SINGLE;
}

// Gives 1 for a vertical line, which cuts along X, 2 for a horizontal one, which cuts along Y, and
// 0 when the mode has no lines. The index matters in a grid alone; the other modes have lines of
// one kind.
int entitySplitGroup::splitKind(int index) const
{
    switch (params.mode & 7) {
    case SPLIT_MODE_X:
        return 1;
    case SPLIT_MODE_Y:
        return 2;
    case SPLIT_MODE_RADIAL:
        return (params.options & SPLIT_OPTION_RADIAL_HORIZONTAL) ? 1 : 2;
    case SPLIT_MODE_GRID:
        // In a grid the vertical lines come first, one more than there are columns. With 3
        // columns, indices 0 to 3 are vertical and 4 onwards horizontal.
        return static_cast<uint32_t>(index) < columnCount + 1 ? 1 : 2;
    default:
        return 0;
    }
}

// ---- generated children ------------------------------------------------------------------------

void entitySplitGroup::removeGeneratedChildren()
{
    // One pass over the list: removing the pieces one by one would cost
    // the square of their number.
    std::vector<entityBase *> generated;
    children.remove_if([&](entityBase *child) {
        if (child->serial != serial)
            return false;
        generated.push_back(child);
        return true;
    });
    // The pieces are destroyed after the list has been cleared of them, so the list holds no
    // pointer to a freed child while this runs.
    for (entityBase *child : generated)
        destroyChild(child);
    // The contents are output directly again until new pieces exist.
    for (entityBase *child : children)
        releaseContents(child);
    // Comes after the flags were released, since bitmaps that stood behind their pieces count in
    // the bounds again from that point.
    updateBoundingBox(nullptr);
    applyRemovalMatrixRule();
}

void entitySplitGroup::detachChild(entityBase *child, bool removeTreeItem)
{
    // An element leaving the group is no longer represented by pieces, so it must lose the group's
    // output flag before it goes, or it would stay marked as output by a group it is not in.
    if (child)
        releaseContents(child);
    entityGroup::detachChild(child, removeTreeItem);
}

// ---- layout ------------------------------------------------------------------------------------

int entitySplitGroup::setLine(uint32_t index, double x0, double y0, double x1, double y1, uint8_t dragIndex)
{
    // Covers a null array too, because pairCount is 0 whenever pairs is null. Callers therefore
    // have to set pairCount before they place lines.
    if (index >= pairCount)
        return RESULT_INVALID_DATA;
    geometryPair &line = pairs[index];
    std::memset(&line, 0, sizeof line);
    line.x0 = x0;
    line.y0 = y0;
    line.x1 = x1;
    line.y1 = y1;
    line.kind = 1;
    // 0 marks an outer line, which cannot be dragged, 1 an inner vertical line and 2 an inner
    // horizontal one. pairMoved() turns away the zeros, and recalculate() sorts kept positions
    // into X and Y by this value.
    line.index = dragIndex;
    return RESULT_OK;
}

namespace {

// The number of pieces for an extent: 0 when there is nothing to split,
// -1 when the distance cannot split it within the limits.
int64_t pieceCountFor(double extent, double distance)
{
    // The comparison is negated so that NaN lands here as well.
    if (!(extent > 0) || !std::isfinite(extent))
        return 0;
    if (!(distance > 0) || !std::isfinite(distance))
        return -1;
    // Rounded up, so the remainder gets a piece of its own: 50 mm at 24 mm gives 3.
    const double n = std::ceil(extent / distance);
    // Compared as a double before the cast, because a tiny distance can give a quotient no int64_t
    // holds.
    if (!(n <= static_cast<double>(SPLIT_MAX_PIECES_PER_AXIS)))
        return -1;
    return static_cast<int64_t>(n);
}

// Steps from start to end through the kept line positions that lie between
// them in order; what lies beyond the last one is split by the distance.
std::vector<double> stepsThrough(double start, double end, const std::vector<double> &inner, double distance)
{
    std::vector<double> steps;
    // Everything below is measured in the running direction: with the sign applied, a positive
    // difference means further along, whichever way the split runs.
    const double sign = end >= start ? 1.0 : -1.0;
    std::vector<double> cuts;
    double from = start;
    // Keeps a position only if it lies strictly beyond the last kept one and before the end. Lines
    // outside contents that have shrunk drop out here, and no step of zero length arises.
    for (double p : inner)
        if ((p - from) * sign > 0 && (end - p) * sign > 0) {
            cuts.push_back(p);
            from = p;
        }
    cuts.push_back(end);
    from = start;
    // Every interval is split further where it is longer than the distance,
    // so no piece outgrows the field when the contents grew.
    for (double to : cuts) {
        // From 0 to 50 with lines at 10 and 60 and a distance of 24, the cuts are 10 and 50 and
        // the steps become 10, 24 and 16.
        double d = (to - from) * sign;
        while (d > 0 && static_cast<int64_t>(steps.size()) < SPLIT_MAX_PIECES_PER_AXIS) {
            // The tolerance keeps an interval whole when it exceeds the distance merely by the
            // padding or by rounding; otherwise a sliver of a piece would follow. Without a usable
            // distance the interval is one step.
            const double step = distance > 0 && d > distance + 1e-6 ? distance : d;
            steps.push_back(step * sign);
            d -= step;
        }
        from = to;
    }
    return steps;
}

} // namespace

// Lays out n boxes and n + 1 lines along one axis, from explicit steps if there are any and
// otherwise from the distance. Failures may leave a partly made layout behind; recalculate()
// releases it when the result is not RESULT_OK.
int entitySplitGroup::splitLines(bool alongX, double distance)
{
    const std::vector<double> &steps = alongX ? stepsX : stepsY;
    const bool explicitSteps = alongX ? haveStepsX : haveStepsY;
    int64_t n;
    // Explicit steps carry their own sign and are used as they stand, so they must have been made
    // for the current running direction. Their sum need not match the extent.
    if (explicitSteps) {
        n = static_cast<int64_t>(steps.size());
        if (n > SPLIT_MAX_PIECES_PER_AXIS)
            return RESULT_INVALID_DATA;
    } else {
        n = pieceCountFor(alongX ? contentRight - contentLeft : contentTop - contentBottom, distance);
        if (n < 0)
            return RESULT_INVALID_DATA;
    }
    // Nothing to split is a success without lines or boxes; the caller then builds no pieces.
    if (n == 0)
        return RESULT_OK;
    pairs = vado_geom_pair_realloc(nullptr, static_cast<int>(n + 1));
    if (!pairs)
        return RESULT_NO_MEMORY;
    // Has to precede the setLine() calls, which refuse an index at or beyond this count.
    pairCount = static_cast<uint32_t>(n + 1);
    try {
        // With the room reserved here, the push_back calls in the loops below need no memory and
        // cannot throw.
        pieceBoxes.reserve(static_cast<size_t>(n));
    } catch (const std::bad_alloc &) {
        return RESULT_NO_MEMORY;
    }
    if (alongX) {
        // Counts lines here, whereas splitGrid() stores the number of columns. splitKind() reads
        // the field in grid mode only, so the two uses do not meet.
        columnCount = static_cast<uint32_t>(n + 1);
        double x = forwardX() ? contentLeft : contentRight;
        const double regular = forwardX() ? distance : -distance;
        setLine(0, x, contentTop, x, contentBottom, 0);
        for (int64_t i = 0; i < n; ++i) {
            const double step = explicitSteps ? steps[static_cast<size_t>(i)] : regular;
            // Box corners follow the running direction, so x + step may lie left of x;
            // recalculate() puts the corners in order later. A regular last box may reach past the
            // contents: 50 mm at 24 mm ends 72 mm from the start.
            pieceBoxes.push_back(motionStepBox(x, contentTop + BOX_MARGIN, x + step, contentBottom - BOX_MARGIN));
            x += step;
            // The last line closes the layout and gets 0, like the first, so neither can be
            // dragged.
            setLine(static_cast<uint32_t>(i + 1), x, contentTop, x, contentBottom, i + 1 < n ? 1 : 0);
        }
    } else {
        columnCount = 0;
        double y = downwardY() ? contentTop : contentBottom;
        const double regular = downwardY() ? -distance : distance;
        setLine(0, contentLeft, y, contentRight, y, 0);
        for (int64_t i = 0; i < n; ++i) {
            const double step = explicitSteps ? steps[static_cast<size_t>(i)] : regular;
            // The same scheme turned by a quarter: the cut limits Y, and X is left wide open by
            // the margin.
            pieceBoxes.push_back(motionStepBox(contentLeft - BOX_MARGIN, y, contentRight + BOX_MARGIN, y + step));
            y += step;
            setLine(static_cast<uint32_t>(i + 1), contentLeft, y, contentRight, y, i + 1 < n ? 2 : 0);
        }
    }
    return RESULT_OK;
}

// Fills pieceBoxes in the order the pieces are worked, row by row, and pairs with the nx + 1
// vertical lines followed by the ny + 1 horizontal ones. Explicit steps are used only if both axes
// have them; with one axis alone, both fall back to their distances.
int entitySplitGroup::splitGrid()
{
    int64_t nx, ny;
    if (haveStepsX && haveStepsY) {
        nx = static_cast<int64_t>(stepsX.size());
        ny = static_cast<int64_t>(stepsY.size());
        if (nx > SPLIT_MAX_PIECES_PER_AXIS || ny > SPLIT_MAX_PIECES_PER_AXIS)
            return RESULT_INVALID_DATA;
    } else {
        nx = pieceCountFor(contentRight - contentLeft, params.distanceX * 0.001);
        ny = pieceCountFor(contentTop - contentBottom, params.distanceY * 0.001);
        if (nx < 0 || ny < 0)
            return RESULT_INVALID_DATA;
    }
    if (nx == 0 || ny == 0)
        return RESULT_OK;
    // Both factors are already within the limit per axis, so this product is small enough for
    // int64_t.
    if (nx * ny > SPLIT_MAX_PIECES)
        return RESULT_INVALID_DATA;
    const bool explicitSteps = haveStepsX && haveStepsY;
    // 3 columns and 2 rows need 7 lines: 4 vertical at indices 0 to 3 and 3 horizontal at 4 to 6.
    pairs = vado_geom_pair_realloc(nullptr, static_cast<int>(nx + ny + 2));
    if (!pairs)
        return RESULT_NO_MEMORY;
    pairCount = static_cast<uint32_t>(nx + ny + 2);
    columnCount = static_cast<uint32_t>(nx);
    try {
        pieceBoxes.reserve(static_cast<size_t>(nx * ny));
    } catch (const std::bad_alloc &) {
        return RESULT_NO_MEMORY;
    }
    const bool zigzag = (params.options & (SPLIT_OPTION_ZIGZAG_LEFT | SPLIT_OPTION_ZIGZAG_RIGHT)) != 0;
    const double startX = forwardX() ? contentLeft : contentRight;
    double x = startX;
    double sxRegular = forwardX() ? params.distanceX * 0.001 : -(params.distanceX * 0.001);
    double y = downwardY() ? contentTop : contentBottom;
    const double syRegular = downwardY() ? -(params.distanceY * 0.001) : params.distanceY * 0.001;
    setLine(0, x, contentTop, x, contentBottom, 0);
    // The first horizontal line sits right behind the nx + 1 vertical ones.
    setLine(static_cast<uint32_t>(nx + 1), contentLeft, y, contentRight, y, 0);
    bool reversed = false;
    for (int64_t r = 0; r < ny; ++r) {
        const double sy = explicitSteps ? stepsY[static_cast<size_t>(r)] : syRegular;
        for (int64_t c = 0; c < nx; ++c) {
            double sx = sxRegular;
            // On a way back the same columns are passed in opposite order, so the steps are read
            // from the end and negated: 10, 24, 16 becomes -16, -24, -10. Without this the cuts of
            // odd rows would not line up with the vertical lines.
            if (explicitSteps)
                sx = reversed ? -stepsX[static_cast<size_t>(nx - 1 - c)] : stepsX[static_cast<size_t>(c)];
            pieceBoxes.push_back(motionStepBox(x, y, x + sx, y + sy));
            x += sx;
            // The first row passes each column once and in order, so it places the vertical lines;
            // later rows would repeat the same positions.
            if (r == 0)
                setLine(static_cast<uint32_t>(c + 1), x, contentTop, x, contentBottom, c + 1 < nx ? 1 : 0);
        }
        // In a zigzag x stays where the row ended and the next row runs back from there, so the
        // change of row needs no X move. Otherwise each row starts again at startX.
        if (zigzag) {
            reversed = !reversed;
            if (!explicitSteps)
                sxRegular = -sxRegular;
        } else {
            x = startX;
        }
        y += sy;
        setLine(static_cast<uint32_t>(nx + 2 + r), contentLeft, y, contentRight, y, r + 1 < ny ? 2 : 0);
    }
    return RESULT_OK;
}

namespace {

// The gaps between the open contours of one element copy along an axis:
// the middle of each gap between a contour's extent and the one before it.
void gapsOf(const entityBase *element, bool alongX, double dx, double dy, std::vector<double> &candidates)
{
    double lo = EXTENT_START, hi = -EXTENT_START; // left/right or bottom/top of the open contour box
    bool havePrevious = false;
    double previousLo = 0, previousHi = 0;
    for (uint32_t k = 0; k < element->pointCount; ++k) {
        const geometryPoint &p = element->transformedPoints[k];
        // The copy's offset is added point by point, so the candidates are in the group's
        // coordinates and can be compared between copies.
        const double v = alongX ? p.x + dx : p.y + dy;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        // A contour's extent is known only at its last point; until then the loop just widens it.
        if (!(p.flags & VADO_PT_CONTOUR_END))
            continue;
        if (havePrevious) {
            bool found = false;
            double candidate = 0;
            // Contours from 0 to 10 and then 14 to 20 give 12. The second test covers the later
            // contour lying on the lower side. At most one of the two can hold, and overlapping or
            // touching contours give no candidate.
            if (previousHi < lo) {
                candidate = (previousHi + lo) / 2;
                found = true;
            }
            if (previousLo > hi) {
                candidate = (hi + previousLo) / 2;
                found = true;
            }
            if (found)
                candidates.push_back(candidate);
        }
        havePrevious = true;
        previousLo = lo;
        previousHi = hi;
        // Inverted again for the next contour, or its extent would include this one's.
        lo = EXTENT_START;
        hi = -EXTENT_START;
    }
}

} // namespace

// Appends candidates from the contents alone, not from generated children. They come unsorted and
// may repeat, since copies can share a gap; positionsFromGaps() sorts them and gets no step from a
// repeated one.
void entitySplitGroup::findGaps(bool alongX, std::vector<double> &candidates)
{
    struct gapVisitor : elementVisitor {
        bool alongX;
        std::vector<double> &candidates;
        gapVisitor(bool alongX, std::vector<double> &candidates) : alongX(alongX), candidates(candidates) {}
        int element(entityBase *element, const walkOffset &at)
        {
            if (hasTransformedGeometry(element))
                gapsOf(element, alongX, at.x, at.y, candidates);
            return RESULT_OK;
        }
    } visitor(alongX, candidates);
    walkElements(this, walkRules::contents(serial), visitor);
}

// Turns the gaps into explicit steps, so that splitLines() cuts between contours where it can.
// When it leaves both have flags false, the split falls back to the regular distance; that is the
// outcome for no gaps, no usable limit or too many pieces.
void entitySplitGroup::positionsFromGaps(double limitX, double limitY)
{
    stepsX.clear();
    stepsY.clear();
    haveStepsX = haveStepsY = false;
    const uint32_t mode = params.mode & 7;
    const bool alongX =
        mode == SPLIT_MODE_X || (mode == SPLIT_MODE_RADIAL && (params.options & SPLIT_OPTION_RADIAL_HORIZONTAL));
    std::vector<double> candidates;
    findGaps(alongX, candidates);
    if (candidates.empty())
        return;
    const bool ascending = alongX ? forwardX() : !downwardY();
    // The candidates have to follow the running direction, as each step is measured from the
    // position before it.
    std::sort(candidates.begin(), candidates.end());
    if (!ascending)
        std::reverse(candidates.begin(), candidates.end());
    const double start = alongX ? (ascending ? boundsLeft : boundsRight) : (ascending ? boundsBottom : boundsTop);
    const double end = alongX ? (ascending ? boundsRight : boundsLeft) : (ascending ? boundsTop : boundsBottom);
    const double limit = alongX ? limitX : limitY;
    // checkParams() does not ask for these distances in ring mode, so the limit can be 0 there;
    // the gaps are then left unused.
    if (!(limit > 0))
        return;
    const double sign = ascending ? 1.0 : -1.0;
    std::vector<double> &steps = alongX ? stepsX : stepsY;
    double from = start;
    // The far edge is added as a last cut, so the stretch behind the last gap is covered too.
    candidates.push_back(end);
    // With bounds from 0 to 50, gaps at 12 and 40 and a limit of 24, the steps are 12, 24, 4 and
    // 10: each gap is cut, and the 28 mm between them is divided once more.
    for (double to : candidates) {
        double d = (to - from) * sign;
        from = to;
        while (d > 0) {
            if (static_cast<int64_t>(steps.size()) >= SPLIT_MAX_PIECES_PER_AXIS) {
                // Clearing keeps a half-finished list from being taken for a layout; the have flag
                // is still false at this point.
                steps.clear();
                return;
            }
            const double step = std::min(d, limit);
            steps.push_back(step * sign);
            d -= step;
        }
    }
    if (!steps.empty())
        (alongX ? haveStepsX : haveStepsY) = true;
}

void entitySplitGroup::applyOverlap()
{
    if (params.overlap == 0)
        return;
    // The overlap is in thousandths of a percent. 10000 gives a factor of 1.1, so a 24 mm box
    // becomes 26.4 mm, 1.2 mm more on each side. Box centres do not move, and with them the motion
    // targets stay as they were.
    const double f = params.overlap * 0.001 * 0.01 + 1;
    for (geometryPair &box : pieceBoxes) {
        const double w = box.x1 - box.x0, h = box.y0 - box.y1;
        box.x0 -= (w * f - w) / 2;
        box.x1 += (w * f - w) / 2;
        box.y0 += (h * f - h) / 2;
        box.y1 -= (h * f - h) / 2;
    }
}

// Reads the layout back as signed distances between neighbouring lines, the form recalculate(),
// clone() and the file writer share. Without a layout it hands out the steps held from a refused
// build, so the user's lines survive saving and copying even while they cannot be built.
void entitySplitGroup::stepsFromLines(std::vector<double> &columns, std::vector<double> &rows) const
{
    columns.clear();
    rows.clear();
    if (!pairs || pairCount < 2) {
        columns = heldStepsX;
        rows = heldStepsY;
        return;
    }
    const uint32_t mode = params.mode & 7;
    if (mode == SPLIT_MODE_GRID) {
        // Guards the indices below: the columns need columnCount + 1 vertical lines, and at least
        // one horizontal line must follow.
        if (columnCount + 2 > pairCount)
            return;
        for (uint32_t i = 0; i < columnCount; ++i)
            columns.push_back(pairs[i + 1].x0 - pairs[i].x0);
        // Starts at the first horizontal line. The pair formed by the last vertical and first
        // horizontal line is skipped, as its difference is no step.
        for (uint32_t i = columnCount + 1; i + 1 < pairCount; ++i)
            rows.push_back(pairs[i + 1].y0 - pairs[i].y0);
        return;
    }
    const int kind = splitKind(0);
    if (kind == 0)
        return;
    for (uint32_t i = 0; i + 1 < pairCount; ++i)
        (kind == 1 ? columns : rows)
            .push_back(kind == 1 ? pairs[i + 1].x0 - pairs[i].x0 : pairs[i + 1].y0 - pairs[i].y0);
}

// Called with the dragged position already in the line. It forces the line back between its
// neighbours if needed, turns all lines into steps and rebuilds the pieces from them.
void entitySplitGroup::pairMoved(int pairIndex)
{
    // The first and last line are turned away, so both neighbours exist below.
    if (pairIndex <= 0 || static_cast<uint32_t>(pairIndex) + 1 >= pairCount || !pairs)
        return;
    const int kind = splitKind(pairIndex);
    // In a grid the last vertical and first horizontal line are also outer lines with index 0. An
    // inner line's neighbours are therefore of its own kind, and comparing with them makes sense.
    if (kind == 0 || pairs[pairIndex].index == 0)
        return;
    geometryPair &line = pairs[pairIndex];
    const geometryPair &before = pairs[pairIndex - 1];
    const geometryPair &after = pairs[pairIndex + 1];
    if (kind == 1) {
        const double p = before.x0, q = after.x0, x = line.x0;
        // Strictly between the neighbours, in the running direction; equality would give a piece
        // without width.
        const bool valid = forwardX() ? (p < x && x < q) : (p > x && x > q);
        // A line between neighbours at 24 and 72 that was dropped at 80 goes to 48.
        if (!valid || !std::isfinite(x))
            line.x0 = (p + q) / 2;
        // Both ends move together, so the line stays vertical.
        line.x1 = line.x0;
    } else {
        const double p = before.y0, q = after.y0, y = line.y0;
        const bool valid = downwardY() ? (p > y && y > q) : (p < y && y < q);
        if (!valid || !std::isfinite(y))
            line.y0 = (p + q) / 2;
        line.y1 = line.y0;
    }
    try {
        // Must happen before the rebuild, which releases the lines these steps are read from.
        stepsFromLines(stepsX, stepsY);
    } catch (const std::bad_alloc &) {
        host().showError(RESULT_NO_MEMORY, name);
        return;
    }
    haveStepsX = !stepsX.empty();
    haveStepsY = !stepsY.empty();
    recalculate(true);
}

// ---- pieces ------------------------------------------------------------------------------------

#if !QV_EDITION_TOOL
namespace {

// The part of a scanner bitmap's prepared image that lies in the box, as a
// bitmap piece in the piece group. The bitmap's copies lie where the canvas
// and the job show them: the copy offset (ox, oy) moves the bitmap's corner.
// False only when memory runs out; what was made for the piece is freed.
bool clipBitmap(entityGroup *piece, entityScannerBitmap *source, const geometryPair &box, double ox, double oy,
                double oz, uint32_t serial)
{
    source->flags |= ENTITY_FLAG_OUTPUT_BY_GROUP;
    // An unprocessed bitmap gives no piece, and that counts as success, so the split goes on with
    // the other elements.
    if (source->flags & ENTITY_FLAG_NOT_PROCESSED)
        return true;
    // The prepared image is made on demand. Running out of memory is the one failure passed on; a
    // bitmap that still has no image afterwards is skipped.
    if (!source->displayImage || !source->displayImage->IsOk()) {
        const int prepared = source->updateDisplayImage();
        if (prepared == RESULT_NO_MEMORY)
            return false;
        if (!source->displayImage || !source->displayImage->IsOk())
            return true;
    }
    const wxImage &image = *source->displayImage;
    const double r = source->resolution;
    const double left = source->topLeft.x + ox;
    const double top = source->topLeft.y + oy;
    // Millimetres from the bitmap's corner times the resolution give pixels. Image rows run
    // downwards while Y runs upwards, so the row is counted from the top edge. At 10 pixels per
    // mm, a box starting 5 mm right of the corner starts at column 50.
    const double fx = std::trunc((box.x0 - left) * r), fy = std::trunc((top - box.y0) * r);
    const double fw = std::trunc((box.x1 - box.x0) * r), fh = std::trunc((box.y0 - box.y1) * r);
    const int W = image.GetWidth(), H = image.GetHeight();
    // Clipped to the image in doubles first: a box far off the bitmap gives
    // values no int holds.
    const double x0 = std::max(0.0, fx), y0 = std::max(0.0, fy);
    const double x1 = std::min(static_cast<double>(W), fx + fw), y1 = std::min(static_cast<double>(H), fy + fh);
    // Less than one pixel of overlap leaves nothing to cut. The negated form sends NaN this way
    // too, before the casts to int.
    if (!(x1 - x0 >= 1) || !(y1 - y0 >= 1))
        return true;
    const wxRect cut(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
    wxImage *part = new (std::nothrow) wxImage(image.GetSubImage(cut));
    if (!part || !part->IsOk()) {
        delete part;
        return false;
    }
    entityScannerBitmap *bitmapPiece = new (std::nothrow) entityScannerBitmap(source->project, piece);
    if (!bitmapPiece) {
        delete part;
        return false;
    }
    bitmapPiece->resolution = source->resolution;
    // The cut is prepared already: its mode (which leaves black and white or
    // grey pixels as they are) and flags come along, the corrections do not,
    // or the piece would be corrected twice.
    bitmapPiece->bitmapMode = source->bitmapMode;
    bitmapPiece->brightness = bitmapPiece->contrast = bitmapPiece->gamma = 0;
    if (bitmapPiece->setImage(part) != RESULT_OK) {
        delete bitmapPiece;
        return false;
    }
    // A box that starts left of or above the bitmap was cut at the bitmap's edge, so the piece is
    // placed at that edge and not at the box's corner.
    vado_matrix_translate(bitmapPiece->matrix, std::max(box.x0, left), std::min(box.y0, top), oz);
    // The group's serial marks the bitmap as generated; keystoneElement() would pass over it
    // otherwise.
    bitmapPiece->serial = serial;
    bitmapPiece->pen = source->pen;
    bitmapPiece->copiesZ = source->copiesZ;
    bitmapPiece->copyDistanceZ = source->copyDistanceZ;
    piece->addChild(bitmapPiece, nullptr, false, false);
    // From here the piece stands for the bitmap in the bounds, and counting both would be double.
    // releaseContents() takes the flag back.
    source->flags |= ENTITY_FLAG_NO_BOUNDS;
    bitmapPiece->updateGeometry(true);
    return true;
}

} // namespace
#endif

// Lists each content element once per copy offset, so the same source can appear several times.
// Running out of memory while the list grows is thrown as bad_alloc, which buildPieces() catches.
bool entitySplitGroup::collectPlacements(std::vector<placement> &out)
{
    // The contents as they are measured and drawn; everything the pieces
    // stand for is marked as output through the group, so the job takes
    // the pieces instead.
    struct placementVisitor : elementVisitor {
        entitySplitGroup &group;
        std::vector<placement> &out;
        placementVisitor(entitySplitGroup &group, std::vector<placement> &out) : group(group), out(out) {}
        int enterGroup(entityBase *element, const walkOffset &)
        {
            // The walk enters this group as well, and its own output must stay on, since the
            // pieces are output through it.
            if (element != &group)
                element->flags |= ENTITY_FLAG_OUTPUT_BY_GROUP;
            return RESULT_OK;
        }
        int element(entityBase *source, const walkOffset &at)
        {
#if !QV_EDITION_TOOL
            // A scanner bitmap is cut into bitmap pieces box by box.
            if (source->type == ENTITY_TYPE_SCANNER_BITMAP) {
                // No check of the points here: a bitmap is cut from its image, not from its
                // outline.
                out.push_back({source, at.x, at.y, at.z});
                source->flags |= ENTITY_FLAG_OUTPUT_BY_GROUP;
                return RESULT_OK;
            }
#endif
            // What cannot be clipped is skipped without the flag, so it is not marked as replaced
            // by pieces.
            if (!hasTransformedGeometry(source) || source->type == ENTITY_TYPE_IMAGE ||
                source->type == ENTITY_TYPE_SCANNER_BITMAP)
                return RESULT_OK;
            // The clipping call takes the point count as an int, hence the upper bound.
            // Unprocessed elements give no placement but are flagged all the same.
            if (!(source->flags & ENTITY_FLAG_NOT_PROCESSED) && source->pointCount <= INT_MAX)
                out.push_back({source, at.x, at.y, at.z});
            source->flags |= ENTITY_FLAG_OUTPUT_BY_GROUP;
            return RESULT_OK;
        }
    } visitor(*this, out);
    return walkElements(this, walkRules::contents(serial), visitor) == RESULT_OK;
}

namespace {

// Whether the element's box at the placement's offset misses the piece's box.
bool missesBox(const entityBase *source, double ox, double oy, const geometryPair &box)
{
    // y0 is the top and y1 the bottom of a box. The comparisons are strict, so boxes that just
    // touch count as meeting, and clipping decides what really lies inside.
    return source->bottomRight.x + ox < box.x0 || source->topLeft.x + ox > box.x1 || source->topLeft.y + oy < box.y1 ||
           source->bottomRight.y + oy > box.y0;
}

// For every piece box, the placements (indices, in their order) whose
// element box meets it. Boxes are registered in a uniform grid of cells
// about the size of a typical box, so each placement looks at the few boxes
// near it instead of all of them, and a split costs little per piece.
template <typename Placement>
// More than `most` pairs of a box and a placement that meets it: none are
// listed and tooMany is set.
std::vector<std::vector<uint32_t>> placementsPerBox(const std::vector<geometryPair> &boxes,
                                                    const std::vector<Placement> &placements, uint64_t most,
                                                    bool &tooMany)
{
    tooMany = false;
    uint64_t listed = 0;
    std::vector<std::vector<uint32_t>> perBox(boxes.size());
    if (boxes.empty() || placements.empty())
        return perBox;
    double left = boxes[0].x0, right = boxes[0].x1, bottom = boxes[0].y1, top = boxes[0].y0;
    std::vector<double> widths, heights;
    widths.reserve(boxes.size());
    heights.reserve(boxes.size());
    for (const geometryPair &b : boxes) {
        left = std::min(left, b.x0);
        right = std::max(right, b.x1);
        bottom = std::min(bottom, b.y1);
        top = std::max(top, b.y0);
        widths.push_back(b.x1 - b.x0);
        heights.push_back(b.y0 - b.y1);
    }
    // The middle value, found without a full sort, serves as the typical size, so a few very
    // narrow or wide boxes do not distort the cells.
    const size_t middle = boxes.size() / 2;
    std::nth_element(widths.begin(), widths.begin() + static_cast<long>(middle), widths.end());
    std::nth_element(heights.begin(), heights.begin() + static_cast<long>(middle), heights.end());
    // At most about four cells per box along each axis, and never a cell
    // count that would outgrow the boxes themselves.
    const double limit = std::max<double>(4.0, 2.0 * std::sqrt(static_cast<double>(boxes.size())) + 4.0);
    // With 100 boxes the limit is 2 * 10 + 4 = 24 cells per axis: a single row of 100 equal boxes
    // would ask for 100 columns and gets 24. A side without extent falls back to one cell.
    auto cellsAlong = [&](double extent, double typical) {
        if (!(extent > 0) || !(typical > 0) || !std::isfinite(extent / typical))
            return 1.0;
        return std::max(1.0, std::min(limit, std::floor(extent / typical)));
    };
    const int columns = static_cast<int>(cellsAlong(right - left, widths[middle]));
    const int rows = static_cast<int>(cellsAlong(top - bottom, heights[middle]));
    const double cellWidth = (right - left) / columns, cellHeight = (top - bottom) / rows;
    auto column = [&](double x) {
        if (!(cellWidth > 0))
            return 0;
        const double c = std::floor((x - left) / cellWidth);
        // Clamped on both sides while still a double. A coordinate on the far edge computes to the
        // index columns, one past the end, and belongs in the last cell.
        return c < 0 ? 0 : c >= columns ? columns - 1 : static_cast<int>(c);
    };
    auto row = [&](double y) {
        if (!(cellHeight > 0))
            return 0;
        const double r = std::floor((y - bottom) / cellHeight);
        return r < 0 ? 0 : r >= rows ? rows - 1 : static_cast<int>(r);
    };
    std::vector<std::vector<uint32_t>> cells(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (uint32_t i = 0; i < boxes.size(); ++i) {
        const geometryPair &b = boxes[i];
        // A box is entered in each cell it reaches, so a placement finds it from whichever of them
        // it visits first.
        for (int r = row(b.y1), r1 = row(b.y0); r <= r1; ++r)
            for (int c = column(b.x0), c1 = column(b.x1); c <= c1; ++c)
                cells[static_cast<size_t>(r) * columns + c].push_back(i);
    }
    // Remembers for each box the last placement that was listed for it. A box and an element can
    // share several cells and would otherwise be listed repeatedly. UINT32_MAX can mean none
    // because buildPieces() refuses that many placements.
    std::vector<uint32_t> stamp(boxes.size(), UINT32_MAX);
    // With the placements in the outer loop, each box's list comes out ascending, so a piece keeps
    // the order of the contents.
    for (uint32_t k = 0; k < placements.size(); ++k) {
        const Placement &p = placements[k];
        const entityBase *e = p.source;
        const double x0 = e->topLeft.x + p.ox, x1 = e->bottomRight.x + p.ox;
        const double y0 = e->bottomRight.y + p.oy, y1 = e->topLeft.y + p.oy;
        if (x1 < left || x0 > right || y1 < bottom || y0 > top)
            continue;
        for (int r = row(y0), r1 = row(y1); r <= r1; ++r)
            for (int c = column(x0), c1 = column(x1); c <= c1; ++c)
                for (uint32_t i : cells[static_cast<size_t>(r) * columns + c]) {
                    if (stamp[i] == k || missesBox(e, p.ox, p.oy, boxes[i]))
                        continue;
                    stamp[i] = k;
                    if (++listed > most) {
                        tooMany = true;
                        // The result is empty here, without even an entry per box, so the caller
                        // must look at tooMany before it indexes it.
                        return {};
                    }
                    perBox[i].push_back(k);
                }
    }
    return perBox;
}

} // namespace

// Clips one element copy to one box and adds what lies inside to the piece. An element with
// nothing inside is a success without a new child; false stands for a lack of memory, upon which
// buildPieces() drops the piece.
bool entitySplitGroup::clipPlacement(entityGroup *piece, const placement &at, const geometryPair &box)
{
    entityBase *source = at.source;
#if !QV_EDITION_TOOL
    if (source->type == ENTITY_TYPE_SCANNER_BITMAP)
        return clipBitmap(piece, static_cast<entityScannerBitmap *>(source), box, at.ox, at.oy, at.oz, serial);
#endif
    int count = 0;
    // The call takes the lower corner first, hence y1 (bottom) before y0 (top).
    geometryPoint *inside = vado_geom_get_inner_part(source->transformedPoints, static_cast<int>(source->pointCount),
                                                     box.x0, box.y1, box.x1, box.y0, at.ox, at.oy, at.oz, &count);
    if (!inside)
        return true;
    if (count <= 0) {
        vado_geom_release(inside);
        return true;
    }
    entityPrimary *vectors = new (std::nothrow) entityPrimary(project, piece);
    if (!vectors) {
        vado_geom_release(inside);
        return false;
    }
    vectors->serial = serial;
    // The source goes on counting in the bounds, so its clipped copy must not. Bitmaps do it the
    // other way round.
    vectors->flags |= ENTITY_FLAG_NO_BOUNDS;
    vectors->pen = source->pen;
    vectors->copiesZ = source->copiesZ;
    vectors->copyDistanceZ = source->copyDistanceZ;
    // The new element gets an array of its own, so the clipped points are released on both the
    // good and the failing path.
    geometryPoint *appended = vado_geom_append(nullptr, 0, inside, count, 0, 0, 0);
    vado_geom_release(inside);
    if (!appended) {
        delete vectors;
        return false;
    }
    vectors->points = appended;
    vectors->pointCount = static_cast<uint32_t>(count);
    piece->addChild(vectors, nullptr, false, false);
    // Needed after the points were set by hand, since the element's derived geometry does not know
    // of them yet.
    vectors->updateGeometry(true);
    return true;
}

// Builds one child group per box that holds something and, between boxes, the motion elements that
// lead to the next piece. Each piece is moved to the centre of the working area, and the motion
// makes up for that shift. On failure, pieces already added remain; recalculate() removes them.
int entitySplitGroup::buildPieces()
{
    const uint32_t mode = params.mode & 7;
    if (mode == 0 || pieceBoxes.empty())
        return RESULT_OK;
    const bool radial = mode == SPLIT_MODE_RADIAL;
    const bool radialX = radial && (params.options & SPLIT_OPTION_RADIAL_HORIZONTAL);
    const bool hasX = mode == SPLIT_MODE_X || mode == SPLIT_MODE_GRID;
    const bool hasY = mode == SPLIT_MODE_Y || mode == SPLIT_MODE_GRID;
    // When both axes lie below 3 or both at 3 and above, one motion element carries the X and the
    // Y move: axes 0 and 1 share one, 0 and 3 get two.
    const bool shared = mode == SPLIT_MODE_GRID && ((params.axisX < 3) == (params.axisY < 3));
    const double circ = circumference();
    const double centreX = (project->workingAreaLeft + project->workingAreaWidth / 2.0) * 0.001;
    // The top edge minus half the height, as Y grows upwards; the working area is stored in
    // thousandths too.
    const double centreY = (project->workingAreaTop - project->workingAreaHeight / 2.0) * 0.001;

    // Targets of the motion roles: how far box i's centre lies from box 0's
    // (mm, or degrees for the rotation), in absolute terms so that rounding
    // never accumulates.
    const geometryPair &first = pieceBoxes.front();
    const double firstX = (first.x0 + first.x1) / 2, firstY = (first.y0 + first.y1) / 2;
    auto targetX = [&](size_t i) {
        const geometryPair &b = pieceBoxes[i];
        const double d = (b.x0 + b.x1) / 2 - firstX;
        // On the ring a distance along the circumference becomes an angle: 15.708 mm of 376.99 mm
        // is 15 degrees.
        return radial ? d / circ * 360.0 : d;
    };
    auto targetY = [&](size_t i) {
        const geometryPair &b = pieceBoxes[i];
        const double d = (b.y0 + b.y1) / 2 - firstY;
        return radial ? d / circ * 360.0 : d;
    };
    auto rotation = [&](size_t i) {
        const double t = radialX ? targetX(i) : targetY(i);
        return (params.options & SPLIT_OPTION_INVERT) ? -t : t;
    };

    // Every element copy that can give vectors, once, with the boxes each
    // one meets: the pieces then look only at what lies in them.
    std::vector<placement> placements;
    std::vector<geometryPair> clipBoxes;
    std::vector<std::vector<uint32_t>> perBox;
    try {
        if (!collectPlacements(placements) || placements.size() >= UINT32_MAX)
            return RESULT_NO_MEMORY;
        clipBoxes.reserve(pieceBoxes.size());
        for (const geometryPair &box : pieceBoxes) {
            // Neighbouring boxes share an edge; it belongs to the box on its
            // lower side only, so contents lying on a cut go into one piece.
            geometryPair clipBox = box;
            clipBox.x1 -= SHARED_EDGE;
            clipBox.y0 -= SHARED_EDGE;
            clipBoxes.push_back(clipBox);
        }
        // Every element a field meets becomes a copy of its own: refused
        // before any is made, or even listed, when they would be too many.
        bool tooMany = false;
        perBox = placementsPerBox(clipBoxes, placements, SPLIT_MAX_CUT_COPIES, tooMany);
        if (tooMany)
            return RESULT_INVALID_DATA;
    } catch (const std::bad_alloc &) {
        return RESULT_NO_MEMORY;
    }

    // The motion plug-in's panel goes into the notebook once for all the
    // motion elements below.
    const motionPageHold pageHeld;
    // The motion elements under way since the last built piece. They live on across empty boxes
    // and are set anew each time: with boxes every 24 mm and the second one empty, the element
    // first gets 24 mm and is then raised to 48, so one move skips the gap.
    entityBase *motionA = nullptr, *motionB = nullptr;
    motionParams blockA{}, blockB{};
    // The rounded targets of the last piece that was built.
    int32_t baseA = 0, baseShared = 0, baseB = 0;
    const size_t count = pieceBoxes.size();
    for (size_t i = 0; i < count; ++i) {
        const geometryPair &box = pieceBoxes[i];
        // A box that nothing meets gives no piece; it is not even made.
        entityGroup *piece = nullptr;
        if (!perBox[i].empty()) {
            piece = new (std::nothrow) entityGroup(project, this);
            if (!piece)
                return RESULT_NO_MEMORY;
            // A piece is hidden in the tree and does without a descriptor. It is deleted just when
            // the piece owns it, as a shared one is still in use elsewhere.
            if (piece->descriptor && piece->descriptor->owned)
                delete piece->descriptor;
            piece->descriptor = nullptr;
            piece->serial = serial;
            piece->flags |= ENTITY_FLAG_HIDDEN_IN_TREE;
        }
        bool clipped = true;
        // Without a piece the list is empty, so the null pointer is not passed on.
        for (uint32_t k : perBox[i])
            if (!clipPlacement(piece, placements[k], clipBoxes[i])) {
                clipped = false;
                break;
            }
        // Swapping with an empty vector really gives the memory back, which clear() would not,
        // while the copies made here take up more and more.
        std::vector<uint32_t>().swap(perBox[i]);
        // An element's box can meet the piece's box although no part of its geometry lies inside,
        // so a piece may still turn out empty. It is not added to the group yet and has to be
        // deleted here.
        if (piece && (!clipped || piece->children.empty())) {
            delete piece;
            piece = nullptr;
            if (!clipped)
                return RESULT_NO_MEMORY;
        }
        if (piece) {
            addChild(piece, nullptr, false, false);
            const double bx = (box.x0 + box.x1) / 2, by = (box.y0 + box.y1) / 2;
            // A piece moves only along the axes that are cut; along the other one the contents
            // keep their place.
            const bool moveX = hasX || radialX;
            const bool moveY = hasY || (radial && !radialX);
            piece->translate(moveX ? centreX - bx : 0, moveY ? centreY - by : 0, 0, false);
            // The children's transformed points depend on the group's position and are stale after
            // the shift; the bounding box below is formed from them.
            for (entityBase *child : piece->children)
                child->updateGeometry(true);
            piece->updateBoundingBox(nullptr);
            // A new piece ends the move that led to it: the next motion gets new elements, and its
            // distances count from this piece's targets.
            motionA = motionB = nullptr;
            blockA = motionParams{};
            blockB = motionParams{};
            baseA = roundThousandths(radial ? rotation(i) : targetX(i));
            baseShared = roundThousandths(targetY(i));
            baseB = roundThousandths(targetY(i));
        }
        // The last box has no successor to move to.
        if (i + 1 == count)
            break;
        const double stepX = targetX(i + 1) - targetX(i);
        const double stepY = targetY(i + 1) - targetY(i);
        // X gets no element where the target does not change, as at the row change of a zigzag. A
        // shared element is made regardless, since it has to carry the Y move.
        if (!motionA && (radial || (hasX && (stepX != 0 || shared)))) {
            motionA = makeMotionElement(project, this);
            missingMotion = missingMotion || !motionA;
        }
        if (!motionB && hasY && stepY != 0 && !shared) {
            motionB = makeMotionElement(project, this);
            missingMotion = missingMotion || !motionB;
        }
        if (motionA) {
            if (radial) {
                // Rounded targets are subtracted, not distances rounded. Targets of 33333, 66667
                // and 100000 give moves of 33333, 33334 and 33333, which add up exactly.
                setMotionAxis(blockA, params.axisRadial, roundThousandths(rotation(i + 1)) - baseA, params.speed);
            } else {
                setMotionAxis(blockA, params.axisX, roundThousandths(targetX(i + 1)) - baseA, params.speed);
                if (shared) {
                    // The X part first, then the block with both moves, as
                    // the move group hands its combined steps over.
                    plugins().setMotionParameters(motionA, blockA);
                    // blockA still holds the X part, so this adds the Y axis to it.
                    setMotionAxis(blockA, params.axisY, roundThousandths(targetY(i + 1)) - baseShared, params.speed);
                }
            }
            plugins().setMotionParameters(motionA, blockA);
        }
        if (!shared && motionB && hasY) {
            setMotionAxis(blockB, params.axisY, roundThousandths(targetY(i + 1)) - baseB, params.speed);
            plugins().setMotionParameters(motionB, blockB);
        }
    }
    return RESULT_OK;
}

// Scales each point's distance from the working area's centre by a factor that grows from 1 at one
// edge of the contents to f at the other. Groups are passed through to their children, and
// elements without the group's serial stay untouched, so the contents themselves are not
// distorted.
void entitySplitGroup::keystoneElement(entityBase *element, double f)
{
    if (isGroupElement(element)) {
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            keystoneElement(child, f);
        return;
    }
    if (element->serial != serial || !element->points || element->pointCount == 0)
        return;
    const bool horizontal = (params.options & SPLIT_OPTION_RADIAL_HORIZONTAL) != 0;
    const bool topLeft = (params.options & SPLIT_OPTION_KEYSTONE_TOP_LEFT) != 0;
    const double height = contentTop - contentBottom, width = contentRight - contentLeft;
    // Both serve as divisors below.
    if (!(height > 0) || !(width > 0))
        return;
#if !QV_EDITION_TOOL
    if (element->type == ENTITY_TYPE_SCANNER_BITMAP) {
        // A bitmap piece is resampled row by row (or column by column).
        const double box[6] = {contentLeft, contentTop, 0, contentRight, contentBottom, 0};
        auto *bitmap = static_cast<entityScannerBitmap *>(element);
        // This result is a local one: a bitmap that cannot be resampled is reported, and the
        // group's own result stays as it was.
        const int result = bitmap->keystoneBitmap(project, box, horizontal, topLeft, f);
        if (result != RESULT_OK)
            host().showError(result, name);
        bitmap->updateGeometry(true);
        return;
    }
#endif
    const double cx = (project->workingAreaLeft + project->workingAreaWidth / 2.0) * 0.001;
    const double cy = (project->workingAreaTop - project->workingAreaHeight / 2.0) * 0.001;
    for (uint32_t k = 0; k < element->pointCount; ++k) {
        geometryPoint &p = element->points[k];
        if (horizontal) {
            // 0 at the bottom and 1 at the top; without the top-left option it is turned round, so
            // the bottom edge gets the full effect.
            double t = (p.y - contentBottom) / height;
            if (!topLeft)
                t = 1 - t;
            // With f = 1.1 and the centre at 0, a point at x = 10 halfway up (t = 0.5) moves by
            // (11 - 10) * 0.5 to 10.5.
            p.x += ((p.x - cx) * f - (p.x - cx)) * t;
        } else {
            // For a ring cut along Y the effect grows sideways; here the top-left option puts the
            // full effect on the left edge.
            double t = (p.x - contentLeft) / width;
            if (topLeft)
                t = 1 - t;
            p.y += ((p.y - cy) * f - (p.y - cy)) * t;
        }
    }
    element->updateGeometry(true);
}

void entitySplitGroup::applyKeystone()
{
    // 100000 stands for a factor of exactly 1, which would leave the points where they are.
    if (params.keystone == 100000)
        return;
#if QV_EDITION_TOOL
    return;
#else
    const double f = params.keystone * 0.00001;
    for (entityBase *child : children)
        if (child->serial == serial)
            keystoneElement(child, f);
#endif
}

// ---- recalculation -----------------------------------------------------------------------------

void entitySplitGroup::recalculate(bool force)
{
    // Dragged lines stay where the user put them while the contents are
    // clipped afresh; contents that grew beyond them get further pieces.
    std::vector<double> keptX, keptY;
    const bool keepLines = explicitLines && !force && !haveStepsX && !haveStepsY && pairs;
    // Lines that a refused build kept are tried again by a rebuild that
    // splits nothing afresh.
    if (explicitLines && !force && !haveStepsX && !haveStepsY && !pairs &&
        (!heldStepsX.empty() || !heldStepsY.empty())) {
        stepsX = heldStepsX;
        stepsY = heldStepsY;
        haveStepsX = !stepsX.empty();
        haveStepsY = !stepsY.empty();
    }
    heldStepsX.clear();
    heldStepsY.clear();
    // Has to run before releaseLayout() below. Only inner lines are taken, as positions and not as
    // steps; the outer ones follow the contents as measured anew.
    if (keepLines)
        for (uint32_t i = 0; i < pairCount; ++i) {
            if (pairs[i].index == 1)
                keptX.push_back(pairs[i].x0);
            else if (pairs[i].index == 2)
                keptY.push_back(pairs[i].y0);
        }
    // The groups inside the contents are brought up to date first (the
    // project reader leaves them to this), but never forced: a slice group
    // inside applies its settings and is sliced only when its own page asks.
    // Slicing it again here, at every edit, would drop the copies placed
    // into its slices.
    for (entityBase *child : children)
        if (child->serial != serial && isGroupElement(child))
            static_cast<entityGroup *>(child)->recalculate(false);

    // Also clears the output flags, so the bounds and extents taken below are those of the
    // contents without pieces.
    removeGeneratedChildren();
    // Steps handed over by a drag, the file or clone() make the layout explicit; kept lines set
    // the mark again further down.
    explicitLines = (haveStepsX || haveStepsY) ? 1 : 0;
    releaseLayout();
    missingMotion = false;
    result = RESULT_OK;

    updateBoundingBox(nullptr);
    boundsLeft = topLeft.x;
    boundsTop = topLeft.y;
    boundsRight = bottomRight.x;
    boundsBottom = bottomRight.y;
    const contentExtent extent = measureContent(this);
    tooManyCopies = extent.beyondLimits;
    contentLeft = extent.left - EXTENT_PAD;
    contentRight = extent.right + EXTENT_PAD;
    contentTop = extent.top + EXTENT_PAD;
    contentBottom = extent.bottom - EXTENT_PAD;

    const uint32_t mode = params.mode & 7;
    if (keepLines && contentLeft < contentRight && contentBottom < contentTop) {
        const double radialStep = circumference() / 360.0 * params.angle * 0.001;
        const bool radial = mode == SPLIT_MODE_RADIAL;
        const int kind = splitKind(0);
        if (mode == SPLIT_MODE_GRID || kind == 1) {
            // The kept positions become steps from the new edge of the contents, since the old
            // steps would shift every line if that edge has moved.
            stepsX = stepsThrough(forwardX() ? contentLeft : contentRight, forwardX() ? contentRight : contentLeft,
                                  keptX, radial ? radialStep : params.distanceX * 0.001);
            haveStepsX = !stepsX.empty();
        }
        if (mode == SPLIT_MODE_GRID || kind == 2) {
            stepsY = stepsThrough(downwardY() ? contentTop : contentBottom, downwardY() ? contentBottom : contentTop,
                                  keptY, radial ? radialStep : params.distanceY * 0.001);
            haveStepsY = !stepsY.empty();
        }
        explicitLines = 1;
    }
    // A split inside another active group, or one holding another, would
    // have its contents marked twice: it builds nothing. No command makes
    // one (makeSplitGroup refuses); one that a file brings says nothing
    // here, where every edit of the project would show the box again.
    const bool nested = insideActiveGroup(this) || holdsActiveGroup(this, serial);
    if (checkParams(params) != RESULT_OK || nested || tooManyCopies)
        result = RESULT_INVALID_DATA;
    // Distances too small for the contents are refused in words, with the
    // limit; dragged lines are kept within it instead.
    bool refusedInWords = false;
    // With explicit steps the distances do not determine the number of pieces, so they are no
    // ground for a refusal.
    if (result == RESULT_OK && !haveStepsX && !haveStepsY) {
        const wxString refusal = splittingRefusal(params);
        if (!refusal.empty()) {
            host().showWarning(refusal);
            result = RESULT_INVALID_DATA;
            refusedInWords = true;
        }
    }

    bool built = false;
    if (result == RESULT_OK && contentLeft < contentRight && contentBottom < contentTop) {
        // Gaps are sought for a fresh split along one axis. If none can be used, the have flags
        // stay false and the regular distance applies.
        if ((params.options & SPLIT_OPTION_GAPS) && !haveStepsX && !haveStepsY && mode != SPLIT_MODE_GRID &&
            mode >= SPLIT_MODE_X && mode <= SPLIT_MODE_RADIAL)
            positionsFromGaps(params.distanceX * 0.001, params.distanceY * 0.001);
        switch (mode) {
        case SPLIT_MODE_X:
            result = splitLines(true, params.distanceX * 0.001);
            break;
        case SPLIT_MODE_Y:
            result = splitLines(false, params.distanceY * 0.001);
            break;
        case SPLIT_MODE_GRID:
            result = splitGrid();
            break;
        case SPLIT_MODE_RADIAL: {
            const double circ = circumference();
            const double step = circ / 360.0 * params.angle * 0.001;
            const bool horizontal = (params.options & SPLIT_OPTION_RADIAL_HORIZONTAL) != 0;
            // Taken from the bounds without the padding, so contents exactly as long as the
            // circumference are still accepted.
            const double extent = horizontal ? boundsRight - boundsLeft : boundsTop - boundsBottom;
            if (extent > circ) {
                // Every edit of the project rebuilds the group: the box comes
                // when the refusal is new, not again for the same contents
                // and ring.
                const ringRefusal refusal{horizontal, extent, circ};
                if (!shownRingRefusal || !(*shownRingRefusal == refusal))
                    host().showErrorMessage(host().translate(
                        horizontal ? "The selected data are too wide for the chosen diameter of the ring, splitting "
                                     "not possible!"
                                   : "The selected data are too high for the chosen diameter of the ring, splitting "
                                     "not possible!"));
                shownRingRefusal = refusal;
                releaseLayout();
                result = RESULT_INVALID_DATA;
                // This path leaves early, past the general error message, so the steps must be put
                // away here as well.
                holdRefusedSteps();
                return;
            }
            result = splitLines(horizontal, step);
            break;
        }
        default:
            break;
        }
        built = result == RESULT_OK;
    }
    // Covers layouts that splitLines() or splitGrid() left half made, so no lines remain that have
    // no pieces.
    if (result != RESULT_OK)
        releaseLayout();
    if (built && !pieceBoxes.empty()) {
        // Leftward and downward or upward steps leave the corners in running order. Clipping and
        // the cell grid need x0 on the left and y0 on top.
        for (geometryPair &box : pieceBoxes) {
            if (box.x1 < box.x0)
                std::swap(box.x0, box.x1);
            if (box.y0 < box.y1)
                std::swap(box.y0, box.y1);
        }
        applyOverlap();
        result = buildPieces();
        // Comes last, because it distorts the points of the finished pieces.
        if (result == RESULT_OK && mode == SPLIT_MODE_RADIAL)
            applyKeystone();
        if (result != RESULT_OK) {
            // Refused or failed: neither pieces nor the lines of a layout
            // that was not built.
            removeGeneratedChildren();
            releaseLayout();
        }
    }
    // Shown only when nobody has told the user yet: nested groups stay silent, and a refusal in
    // words or by the file reader has been reported already.
    if (result != RESULT_OK && !nested && !refusedInWords && !refusalToldByReader)
        host().showError(result, name);
    if (missingMotion) {
        // Told once and then remembered, as each edit rebuilds the group. A later run that misses
        // no motion element resets the mark.
        if (!motionReported)
            reportMissingMotionPlugin();
        motionReported = true;
    } else {
        motionReported = false;
    }
    // Not refused for the ring this time: a later refusal is new.
    shownRingRefusal.reset();
    holdRefusedSteps();
}

// Ends a recalculation: steps of a refused layout are put aside, others are dropped because the
// lines now hold them. Either way the working steps end up empty; left in place, they would be
// taken for newly placed lines next time.
void entitySplitGroup::holdRefusedSteps()
{
    if (result != RESULT_OK && (haveStepsX || haveStepsY)) {
        // The held vectors were cleared at the start of recalculate(), so no older steps come back
        // through the swap.
        heldStepsX.swap(stepsX);
        heldStepsY.swap(stepsY);
        // Still lines of the user's (or the file's) placing.
        explicitLines = 1;
    }
    stepsX.clear();
    stepsY.clear();
    haveStepsX = haveStepsY = false;
}

// ---- project file ------------------------------------------------------------------------------

int entitySplitGroup::writeSplitParams(projectData *, chunkWriter *out)
{
    const uint64_t field = out->beginChunk("SPLT");
    out->putU16(1);
    out->putU16(0);
    out->putU16(SPLT_PAYLOAD);
    out->putU16(0);
    out->putZeros(8);
    // Starts as zeros, so bytes 36 to 39 and 43 to 59, which carry no value, are written as 0.
    uint8_t payload[SPLT_PAYLOAD] = {};
    const uint32_t values[9] = {params.mode,      params.options, params.diameter, params.angle,   params.distanceX,
                                params.distanceY, params.speed,   params.overlap,  params.keystone};
    for (int i = 0; i < 9; ++i)
        storeU32(payload + 4 * i, values[i]);
    payload[40] = params.axisX;
    payload[41] = params.axisY;
    payload[42] = params.axisRadial;
    out->write(payload, sizeof payload);
    out->endChunk(field);
    // Asked once at the end instead of after each call.
    return out->failed() ? RESULT_WRITE_FAILED : RESULT_OK;
}

// Returns the number of bytes read, so the caller knows how far the chunk was consumed; ok tells
// whether any values were taken over.
uint64_t entitySplitGroup::readSplitParams(chunkReader *in, bool *ok)
{
    if (ok)
        *ok = false;
    uint8_t raw[SPLT_LENGTH] = {};
    const size_t got = in->readSome(raw, sizeof raw);
    // With the header alone, or less, there is no payload: ok stays false and the settings are
    // unchanged.
    if (got <= 16)
        return got;
    // A short chunk keeps the current values for the fields it lacks.
    const size_t have = got - 16;
    const uint8_t *payload = raw + 16;
    uint32_t *fields[9] = {&params.mode,      &params.options, &params.diameter, &params.angle,   &params.distanceX,
                           &params.distanceY, &params.speed,   &params.overlap,  &params.keystone};
    // A field is taken only when all four of its bytes are there. 20 payload bytes cover the first
    // five values, up to distanceX.
    for (size_t i = 0; i < 9; ++i)
        if (have >= 4 * i + 4)
            *fields[i] = loadU32(payload + 4 * i);
    if (have > 40)
        params.axisX = payload[40];
    if (have > 41)
        params.axisY = payload[41];
    if (have > 42)
        params.axisRadial = payload[42];
    if (ok)
        *ok = true;
    return got;
}

// Stores the lines as steps in thousandths, preceded by the number of values and a column count.
// readSplitPositions() checks these counts strictly, so both methods must change together.
int entitySplitGroup::writeSplitPositions(projectData *, chunkWriter *out)
{
    const uint32_t mode = params.mode & 7;
    if (mode < SPLIT_MODE_X || mode > SPLIT_MODE_RADIAL)
        return RESULT_NOT_FOUND;
    std::vector<double> columns, rows;
    stepsFromLines(columns, rows);
    // Without lines (contents that give none) there is nothing to place:
    // a chunk of the closing zeros alone would not read back.
    if (columns.empty() && rows.empty())
        return RESULT_OK;
    std::vector<int32_t> values;
    uint32_t c;
    if (mode == SPLIT_MODE_GRID) {
        c = static_cast<uint32_t>(columns.size());
        for (double v : columns)
            values.push_back(roundThousandths(v));
        for (double v : rows)
            values.push_back(roundThousandths(v));
        // 3 columns and 2 rows give 3 + 2 + 2 = 7 values with c = 3, as many values as the grid
        // has lines.
        values.push_back(0);
        values.push_back(0);
    } else {
        const bool alongX = splitKind(0) == 1;
        for (double v : alongX ? columns : rows)
            values.push_back(roundThousandths(v));
        // One closing zero makes as many values as lines: 3 pieces along X are stored as 4 values
        // with c = 4, along Y with c = 0.
        values.push_back(0);
        // One column per line (the reader takes no other count).
        c = alongX ? static_cast<uint32_t>(values.size()) : 0;
    }
    const uint64_t field = out->beginChunk("SPDS");
    const uint64_t start = out->position();
    out->putU32(static_cast<uint32_t>(values.size()));
    out->putU32(c);
    for (int32_t v : values)
        out->putI32(v);
    const uint64_t written = out->position() - start;
    out->endChunk(field);
    // The two counts take 8 bytes and each value 4; another length means the chunk is incomplete.
    if (out->failed() || written != 8 + 4 * values.size())
        return RESULT_WRITE_FAILED;
    return RESULT_OK;
}

uint64_t entitySplitGroup::readSplitPositions(chunkReader *in, bool *ok)
{
    if (ok)
        *ok = false;
    // The mode and options decide how the counts are read, so readSplitParams() has to run before
    // this.
    const uint32_t mode = params.mode & 7;
    if (mode < SPLIT_MODE_X || mode > SPLIT_MODE_RADIAL)
        return 0;
    uint32_t n = 0, c = 0;
    if (!in->readU32(n) || !in->readU32(c))
        return 0;
    uint64_t used = 8;
    // The counts must fit the mode and the chunk; otherwise the chunk is
    // refused and the group splits by its distances.
    if (n > SPLIT_MAX_PIECES_PER_AXIS * 2 + 2 || in->remaining() < 4ull * n)
        return used;
    const bool grid = mode == SPLIT_MODE_GRID;
    const bool alongX =
        mode == SPLIT_MODE_X || (mode == SPLIT_MODE_RADIAL && (params.options & SPLIT_OPTION_RADIAL_HORIZONTAL));
    uint32_t xCount, yCount;
    if (grid) {
        // c > n is tested before n - c is formed, as the unsigned difference would wrap. The 3
        // stand for at least one row and the two closing zeros.
        if (c == 0 || c > n || n - c < 3)
            return used;
        xCount = c;
        yCount = n - c - 2;
    } else {
        // The writer counts the lines as columns for X, none for Y.
        if (n < 2 || c != (alongX ? n : 0))
            return used;
        xCount = alongX ? n - 1 : 0;
        yCount = alongX ? 0 : n - 1;
    }
    if (xCount > SPLIT_MAX_PIECES_PER_AXIS || yCount > SPLIT_MAX_PIECES_PER_AXIS)
        return used;
    std::vector<double> xs, ys;
    try {
        xs.reserve(xCount);
        ys.reserve(yCount);
    } catch (const std::bad_alloc &) {
        return used;
    }
    bool countsHold = true;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t v = 0;
        // The values go into local vectors first, so a read that breaks off here leaves the
        // group's steps as they were.
        if (!in->readI32(v))
            return used;
        used += 4;
        if (i < xCount)
            xs.push_back(v * 0.001);
        else if (i < xCount + yCount)
            ys.push_back(v * 0.001);
        else if (v != 0)
            countsHold = false; // a step where the closing zeros belong
    }
    // A count short of the values the chunk holds would lose lines (the
    // last step read as a closing zero, the rest of the chunk skipped): the
    // lines read are kept, the file is told as damaged.
    if (!countsHold || in->remaining() != 0)
        in->noteDamage();
    // The steps wait here with their have flags set until the next recalculation lays them out.
    stepsX.swap(xs);
    stepsY.swap(ys);
    haveStepsX = !stepsX.empty();
    haveStepsY = !stepsY.empty();
    if (ok)
        *ok = true;
    return used;
}

wxFileOffset entitySplitGroup::save(projectData *projectRecord, chunkWriter *out, const char *)
{
    return saveActiveGroup(
        this, "ENSG", projectRecord, out, [&] { writeSplitParams(projectRecord, out); },
        [&] {
            // Dragged lines are stored only where the user placed them.
            if (explicitLines)
                writeSplitPositions(projectRecord, out);
        });
}

// Copies settings and contents, then lets the copy build pieces and lines of its own. Returns null
// when memory runs out or the body cannot be cloned, with the half-made copy deleted.
entityBase *entitySplitGroup::clone()
{
    entitySplitGroup *copy = new (std::nothrow) entitySplitGroup(project, parent);
    if (!copy)
        return nullptr;
    copy->copyRecordFields(*this);
    copy->params = params;
    copy->pen = pen;
    copy->dotSettings = dotSettings;
    if (!cloneActiveGroupBody(copy, this)) {
        delete copy;
        return nullptr;
    }
    // stepsFromLines() falls back to the held steps, so lines of a refused split reach the copy as
    // well.
    if (explicitLines) {
        // The copy keeps the dragged lines.
        stepsFromLines(copy->stepsX, copy->stepsY);
        copy->haveStepsX = !copy->stepsX.empty();
        copy->haveStepsY = !copy->stepsY.empty();
    }
    // Must come last: it needs the settings, the cloned contents and the steps in place, and it
    // uses the steps up.
    copy->recalculate(true);
    return copy;
}

entitySplitGroup *makeSplitGroup(projectData *project, entityGroup *parent, const std::vector<entityBase *> &selection)
{
    return makeActiveGroup<entitySplitGroup>(project, parent, selection);
}

double splitMotionSpeedLimit(const projectData *project, const splitParams &p)
{
    return motionSpeedLimit(project, p.mode, p.axisX, p.axisY, p.axisRadial);
}
