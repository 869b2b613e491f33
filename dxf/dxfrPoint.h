// POINT: its location (10/20/30).
#ifndef DXFR_POINT_H
#define DXFR_POINT_H

#include "dxf/dxfrExtrusionEntity.h"

// An entity made of one location on top of its extrusion base, overriding the hooks for identity,
// reading, lookup, writing and tessellation.
class dxfrPoint : public dxfrExtrusionEntity {
public:
    int32_t kind() const override { return dxfrKindPoint; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindPoint || dxfrExtrusionEntity::isKindOf(k); }
    const char *dxfName() const override { return "POINT"; }
    bool takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool) override;
    bool findValue(int32_t code, dxfrValue &out, int index = 0) const override;

    const dxfrVec3 &location() const { return location_; }

protected:
    bool writeOwnFields(dxfrOutput &out) const override;
    // An erased POINT writes nothing.
    bool writesEntity() const override { return !isErased(); }
    int tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &indices, dxfrVec3 &extrusion,
                       double &thickness) const override;
    // Holds because tessellateInto only adds its vertex at the end and does not clear the array.
    bool tessellateAppends() const override { return true; }

private:
    // A coordinate the file leaves out stays 0.
    dxfrVec3 location_{0, 0, 0};
};

#endif
