// VERTEX of a POLYLINE: a location (10/20/30), flags (70) and, for a
// polyface face record, up to four one-based vertex indices (71-74; a
// negative index marks an invisible edge). Other values (bulge 42, widths)
// are kept as records.
#ifndef DXFR_VERTEX_H
#define DXFR_VERTEX_H

#include "dxf/dxfrEntity.h"

class dxfrPolyline;

class dxfrVertex : public dxfrEntity {
public:
    enum VertexFlags : int16_t {
        splineFrameControlPoint = 16,
        polygonMeshVertex = 64,
        polyfaceVertex = 128,
    };

    int32_t kind() const override { return dxfrKindVertex; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindVertex || dxfrEntity::isKindOf(k); }
    const char *dxfName() const override { return "VERTEX"; }
    bool takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool) override;
    bool findValue(int32_t code, dxfrValue &out, int index = 0) const override;

    const dxfrVec3 &location() const { return location_; }
    int16_t vertexFlags() const { return vertexFlags_; }
    int16_t faceIndex(int i) const { return i >= 0 && i < 4 ? indices_[i] : 0; }
    // A polyface face record: flag 128 without 64, and a first index.
    bool isFaceRecord() const;
    // Non-zero indices from 71 on, stopping at the first 0 (at most 4).
    int faceIndexCount() const;
    // The bulge kept with the vertex (group code 42), 0 without one.
    double bulge() const;

    dxfrPolyline *polyline() const { return polyline_; }
    void setPolyline(dxfrPolyline *polyline) { polyline_ = polyline; }

protected:
    bool writeFields(dxfrOutput &out) const override;
    // An erased VERTEX writes nothing.
    bool writesEntity() const override { return !isErased(); }

private:
    dxfrVec3 location_{0, 0, 0};
    int16_t vertexFlags_ = 0;
    int16_t indices_[4] = {0, 0, 0, 0};
    dxfrPolyline *polyline_ = nullptr;
};

#endif
