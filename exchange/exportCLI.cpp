#include "exchange/exportCLI.h"

#include "exchange/exportFile.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/entitySliceGroup.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "vado.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The title in the file's first line.
constexpr const char *CLI_EXPORT_TITLE = "Quorvex ";

class cliBinaryOut {
public:
    void u16(unsigned value)
    {
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
    }
    void i32(int32_t value)
    {
        const auto v = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
    void f32(double value)
    {
        // Nothing is written as a value it is not: what no float holds
        // spoils the export.
        if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(FLT_MAX))
            unwritable = true;
        const float f = static_cast<float>(value);
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        i32(static_cast<int32_t>(bits));
    }
    std::string bytes;
    bool unwritable = false;
};

// The points of the element, transformed and up to date.
const geometryPoint *cliTransformed(entityBase *element)
{
    if (!element->geometryValid || !element->transformedPoints)
        element->updateGeometry(true);
    return element->transformedPoints;
}

// The hatch lines that the marks of the points make: a start, then an end;
// two starts in a row or an end without a start spoil the element (none).
// A start without its end at the close is left out.
std::vector<const geometryPoint *> cliHatchEnds(const geometryPoint *points, uint32_t count)
{
    std::vector<const geometryPoint *> ends;
    bool expectEnd = false;
    for (uint32_t i = 0; i < count; ++i) {
        const geometryPoint &p = points[i];
        if (p.flags & VADO_PT_HATCH_START) {
            if (expectEnd)
                return {};
            ends.push_back(&p);
            expectEnd = true;
        }
        if (p.flags & VADO_PT_HATCH_END) {
            if (!expectEnd)
                return {};
            ends.push_back(&p);
            expectEnd = false;
        }
    }
    if (expectEnd)
        ends.pop_back();
    return ends;
}

void cliLayerElement(cliBinaryOut &out, entityBase *element, double unit)
{
    const geometryPoint *points = cliTransformed(element);
    const uint32_t count = element->pointCount;
    if (!points || count == 0)
        return;
    out.u16(127);
    out.f32(points[0].z / unit);
    // One polyline per stroke: a stroke ends at a jump mark or at the last
    // point.
    uint32_t first = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!(points[i].flags & VADO_PT_JUMP) && i + 1 < count)
            continue;
        const uint32_t n = i + 1 - first;
        out.u16(130);
        out.i32(0);
        out.i32(0);
        out.i32(static_cast<int32_t>(n));
        for (uint32_t k = first; k <= i; ++k) {
            out.f32(points[k].x / unit);
            out.f32(points[k].y / unit);
        }
        first = i + 1;
    }
    auto *owner = static_cast<entityPrimary *>(element);
    if (!owner->attachments)
        return;
    for (entityBase *attachment : owner->attachments->children) {
        if (attachment->type != ENTITY_TYPE_ADDITIONAL || attachment->pointCount == 0)
            continue;
        const geometryPoint *hatchPoints = cliTransformed(attachment);
        if (!hatchPoints)
            continue;
        const std::vector<const geometryPoint *> ends = cliHatchEnds(hatchPoints, attachment->pointCount);
        if (ends.size() < 2)
            continue;
        out.u16(132);
        out.i32(0);
        out.i32(static_cast<int32_t>(ends.size() / 2));
        for (const geometryPoint *p : ends) {
            out.f32(p->x / unit);
            out.f32(p->y / unit);
        }
    }
}

} // namespace

bool appendCLINumber(std::string &text, double value)
{
    if (text.length() > 100)
        return false;
    // Six decimals, with '.' whatever the locale; what has no decimals
    // (infinity, not a number) cannot be written.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (written.ec != std::errc())
        return false;
    const std::string number(buffer, written.ptr);
    const size_t separator = number.find('.');
    if (separator == std::string::npos || separator + 1 == number.size())
        return false;
    if (!text.empty())
        text += ',';
    text += number;
    return true;
}

int exportCLI(const char *path, entityBase *sliceGroup, projectData *project)
{
    if (!sliceGroup || sliceGroup->type != ENTITY_TYPE_SLICE_GROUP || !project)
        return RESULT_NOT_FOUND;
    auto *group = static_cast<entitySliceGroup *>(sliceGroup);

    // The unit as written and read back: the coordinates are divided by
    // exactly what a reader multiplies by, not by the unrounded 22 / W,
    // so the file reads back in millimetres whatever the width.
    std::string unitText;
    const double width = project->workingAreaWidth * 0.001;
    const double wanted = width > 0 ? 22.0 / width : 0.0;
    double unit = 0;
    if (!(wanted > 0) || !appendCLINumber(unitText, wanted) ||
        std::from_chars(unitText.data(), unitText.data() + unitText.size(), unit).ec != std::errc() || !(unit > 0))
        return RESULT_WRITE_FAILED;

    exportFile file;
    if (const int opened = file.open(path))
        return opened;
    std::string header = "// ";
    header += CLI_EXPORT_TITLE;
    header += "//\r\n$$HEADERSTART\r\n$$BINARY\r\n$$UNITS/" + unitText + ",\r\n$$LAYERS/" +
              std::to_string(group->params.layerCount) + ",\r\n$$HEADEREND";
    if (!writeText(file.stream(), header)) {
        file.abort();
        return RESULT_WRITE_FAILED;
    }
    cliBinaryOut out;
    for (entityBase *child : group->children) {
        if (child->type != ENTITY_TYPE_PRIMARY || child->pointCount == 0)
            continue;
        out.bytes.clear();
        cliLayerElement(out, child, unit);
        if (out.unwritable) {
            file.abort();
            return RESULT_INVALID_DATA;
        }
        if (!writeText(file.stream(), out.bytes)) {
            file.abort();
            return RESULT_WRITE_FAILED;
        }
    }
    return file.commit();
}
