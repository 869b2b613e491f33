// LWPOLYLINE: elevation (38), constant width (43), flags (70, 1 = closed),
// vertex count (90) and per vertex x (10), y (20), start and end width (40,
// 41) and bulge (42). A vertex is complete when one of its codes repeats.
//
// Values beyond the announced count, and values before any count, are
// dropped. Only the vertices that the file gives are kept: an announced
// count never sizes memory by itself, and vertices that never come are not
// invented.
#ifndef DXFR_LW_POLYLINE_H
#define DXFR_LW_POLYLINE_H

#include <vector>

#include "dxf/dxfrExtrusionEntity.h"

class dxfrLwPolyline : public dxfrExtrusionEntity {
public:
    int32_t kind() const override { return dxfrKindLwPolyline; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindLwPolyline || dxfrExtrusionEntity::isKindOf(k); }
    const char *dxfName() const override { return "LWPOLYLINE"; }
    bool takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool) override;
    // Per-vertex codes (10, 20, 40, 41, 42) by vertex index.
    bool findValue(int32_t code, dxfrValue &out, int index = 0) const override;

    int16_t polylineFlags() const { return polylineFlags_; }
    bool isClosed() const { return (polylineFlags_ & 1) != 0; }
    // Vertices given by the file, at most the announced count.
    int vertexCount() const;
    double x(int i) const { return x_[i]; }
    double y(int i) const { return y_[i]; }
    double bulge(int i) const { return bulge_[i]; }
    // Width arrays exist only when the constant width was 0 at the first
    // vertex value.
    bool hasWidths() const { return widths_; }

    int64_t estimatedPoints() const override;

protected:
    bool writeOwnFields(dxfrOutput &out) const override;
    int tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &indices, dxfrVec3 &extrusion,
                       double &thickness) const override;
    bool tessellateAppends() const override { return true; }

private:
    void takeVertexValue(int32_t code, double v);

    double elevation_ = 0;
    double constantWidth_ = 0;
    int16_t polylineFlags_ = 0;
    int32_t count_ = 0;
    bool arrays_ = false;
    bool widths_ = false;
    int index_ = 0;
    unsigned mask_ = 0;
    size_t filled_ = 0; // vertices touched so far
    std::vector<double> x_, y_, bulge_, startWidth_, endWidth_;
};

#endif
