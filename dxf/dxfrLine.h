// LINE: start point (10/20/30) and end point (11/21/31).
#ifndef DXFR_LINE_H
#define DXFR_LINE_H

#include "dxf/dxfrExtrusionEntity.h"

// A line entity whose points start at the origin, so a coordinate missing from the input stays 0.
class dxfrLine : public dxfrExtrusionEntity {
public:
    int32_t kind() const override { return dxfrKindLine; }
    // Answers for its own kind and, through the base class, for each kind above it.
    bool isKindOf(int32_t k) const override { return k == dxfrKindLine || dxfrExtrusionEntity::isKindOf(k); }
    const char *dxfName() const override { return "LINE"; }
    bool takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool) override;
    bool findValue(int32_t code, dxfrValue &out, int index = 0) const override;

    const dxfrVec3 &start() const { return start_; }
    const dxfrVec3 &end() const { return end_; }

protected:
    bool writeOwnFields(dxfrOutput &out) const override;
    int tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &indices, dxfrVec3 &extrusion,
                       double &thickness) const override;
    // Holds because tessellateInto only pushes its two points and leaves earlier vertices in
    // place.
    bool tessellateAppends() const override { return true; }

private:
    dxfrVec3 start_{0, 0, 0};
    dxfrVec3 end_{0, 0, 0};
};

#endif
