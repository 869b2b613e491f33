// Path order: a post-processing tool that shortens the jumps of its parent
// (a primary element, or every primary element below a group). It reorders
// the strokes of each element's transformed points so that each next stroke
// is the one whose start (or, when reversing is allowed, either end) lies
// nearest to the end of the stroke before; the first stroke stays first.
// Strokes end at jumps only, so no drawn segment is ever cut. The number
// of points never changes. Elements with more strokes than
// MAX_STROKES are left as they are.

#include "common/pluginSupport.h"

#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <cmath>
#include <limits>

using namespace qvplugin;

namespace {

constexpr size_t MAX_STROKES = 5000;

struct orderState {
    bool allowReverse = true;
    std::vector<uint8_t> saved;
};

instanceTable<orderState> instances;

panelPageRef panelPage;
wxCheckBox *reverseBox = nullptr;
entityBase *current = nullptr;

double distance2(const geometryPoint &a, const geometryPoint &b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Reorders the points in place; false when they stay as they were.
bool orderStrokes(geometryPoint *p, uint32_t n, bool allowReverse)
{
    struct stroke {
        uint32_t first, last; // inclusive
    };
    std::vector<stroke> strokes;
    uint32_t start = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if ((p[i].flags & VADO_PT_JUMP) || i + 1 == n) {
            strokes.push_back({start, i});
            start = i + 1;
            if (strokes.size() > MAX_STROKES)
                return false;
        }
    }
    if (strokes.size() < 3)
        return false;

    std::vector<geometryPoint> out;
    out.reserve(n);
    std::vector<bool> used(strokes.size(), false);
    auto append = [&](const stroke &s, bool reversed) {
        const size_t from = out.size();
        if (!reversed) {
            out.insert(out.end(), p + s.first, p + s.last + 1);
        } else {
            for (uint32_t k = s.last + 1; k-- > s.first;)
                out.push_back(p[k]);
            // Flags of a stroke's end belong to its end; hatch marks swap.
            const unsigned char endFlags = p[s.last].flags & (VADO_PT_JUMP | VADO_PT_CONTOUR_END);
            for (size_t k = from; k < out.size(); ++k) {
                unsigned char f = out[k].flags & ~(VADO_PT_JUMP | VADO_PT_CONTOUR_END);
                const bool start = f & VADO_PT_HATCH_START, end = f & VADO_PT_HATCH_END;
                f &= ~(VADO_PT_HATCH_START | VADO_PT_HATCH_END);
                if (start)
                    f |= VADO_PT_HATCH_END;
                if (end)
                    f |= VADO_PT_HATCH_START;
                out[k].flags = f;
            }
            out.back().flags |= endFlags;
        }
        // Every stroke but the last ends with a jump.
        out.back().flags |= VADO_PT_JUMP;
    };

    append(strokes[0], false);
    used[0] = true;
    for (size_t placed = 1; placed < strokes.size(); ++placed) {
        const geometryPoint &end = out.back();
        double best = std::numeric_limits<double>::infinity();
        size_t bestIndex = 0;
        bool bestReversed = false;
        for (size_t i = 1; i < strokes.size(); ++i) {
            if (used[i])
                continue;
            const double d = distance2(end, p[strokes[i].first]);
            if (d < best) {
                best = d;
                bestIndex = i;
                bestReversed = false;
            }
            if (allowReverse) {
                const double r = distance2(end, p[strokes[i].last]);
                if (r < best) {
                    best = r;
                    bestIndex = i;
                    bestReversed = true;
                }
            }
        }
        used[bestIndex] = true;
        append(strokes[bestIndex], bestReversed);
    }
    // The last point keeps the jump flag the original last point had.
    out.back().flags = (out.back().flags & ~VADO_PT_JUMP) | (p[n - 1].flags & VADO_PT_JUMP);
    std::copy(out.begin(), out.end(), p);
    return true;
}

// depth: the element's below the root group; what the host does not mark
// is left as it is.
void process(entityBase *element, bool allowReverse, int depth)
{
    if (!element || vado_beyond_walk_depth(depth))
        return;
    const uint32_t type = elementType(element);
    if (isGroupType(type)) {
        for (entityBase *child : childrenOf(element))
            process(child, allowReverse, depth + 1);
        return;
    }
    if (type != ENTITY_TYPE_PRIMARY)
        return;
    std::vector<geometryPoint> points = transformedPointsOf(element);
    if (!points.empty() && orderStrokes(points.data(), static_cast<uint32_t>(points.size()), allowReverse))
        setTransformedPoints(element, points);
}

void showValues(entityBase *element)
{
    if (!panelShows(panelPage, element))
        return;
    instances.with(element, [](orderState &s) { reverseBox->SetValue(s.allowReverse); });
}

void buildPanel(wxWindow *page)
{
    if (!claimPanelPage(panelPage, page))
        return;
    auto *column = new wxBoxSizer(wxVERTICAL);
    reverseBox = new wxCheckBox(page, wxID_ANY, translate("Reverse strokes where shorter"), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "reverse");
    column->Add(reverseBox, 0, wxALL, 3);
    reverseBox->Bind(wxEVT_CHECKBOX, [](wxCommandEvent &event) {
        const bool on = event.IsChecked();
        if (current && instances.with(current, [&](orderState &s) { s.allowReverse = on; }))
            notifyChanged(current);
    });
    page->SetSizer(column);
}

} // namespace

QV_PANEL_ELEMENT_ENTRY_POINTS(instances, current, nullptr, buildPanel, showValues)

extern "C" {

int vado_get_ui_parameters(entityDescriptor *descriptor, uint32_t capabilities)
{
    logCall("get_ui_parameters(%u)", capabilities);
    fillDescriptor(descriptor, "Path order", "Orders the strokes for shorter jumps", 0, 0,
                   [](wxImage &image, int size) {
                       drawLine(image, size * 0.15, size * 0.25, size * 0.85, size * 0.25);
                       drawLine(image, size * 0.85, size * 0.5, size * 0.15, size * 0.5);
                       drawLine(image, size * 0.15, size * 0.75, size * 0.85, size * 0.75);
                   });
    return 0;
}

void vado_recalculate(entityBase *element)
{
    logCall("recalculate(%u)", idOf(element));
    bool allowReverse = true;
    if (!instances.with(element, [&](orderState &s) { allowReverse = s.allowReverse; }))
        return;
    entityBase *owner = parentOf(element);
    process(owner, allowReverse, depthOf(owner));
}

const void *vado_get_save_data(entityBase *element, uint32_t *length)
{
    return saveData(instances, element, length, [](orderState &s) {
        dataWriter out("PORD", 1);
        out.u32(s.allowReverse ? 1 : 0);
        return std::move(out.bytes);
    });
}

int vado_set_loaded_data(entityBase *element, uint32_t length, const void *data)
{
    if (int failure = loadedDataCall(element, length))
        return failure;
    dataReader in(data, length, "PORD");
    const uint32_t allowReverse = in.u32();
    if (!in.complete() || in.version != 1 || allowReverse > 1)
        return 0x1003;
    if (!instances.with(element, [&](orderState &s) { s.allowReverse = allowReverse != 0; }))
        return 0x1FFF;
    return 0;
}

} // extern "C"
