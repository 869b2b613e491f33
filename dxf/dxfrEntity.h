// One drawing object of a DXF file. Each kind reads its own group codes,
// keeps the ones it does not understand as records, answers values by group
// code, takes part in the entity walk and turns itself into points.
#ifndef DXFR_ENTITY_H
#define DXFR_ENTITY_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dxf/dxfrRecordList.h"
#include "dxf/dxfrVec3.h"
#include "dxf/dxfrVisitState.h"

class dxfrLayer;
class dxfrModel;
class dxfrOutput;

class dxfrEntity : public dxfrRecordList {
public:
    enum Flags : uint16_t {
        flagErased = 1,
        flagReading = 2,
        flagVerticesFollow = 4, // POLYLINE: VERTEX entities follow (66)
        flagColour = 16,
        flagSubclass = 32,
        flagHandle = 64,
        flagReactors = 128,
        flagDictionary = 0x100,
        flagPaperSpace = 0x200,
        flagLinetype = 0x400,
    };

    // Result of tessellate.
    enum Tessellation : int {
        tessNothing = 0,
        tessFaces = 1, // indices describe faces; without indices: a thick entity
        tessLines = 2, // one polyline through the vertices in order
        tessPoint = 3,
    };

    static constexpr uint16_t defaultSegmentCount = 30;
    static constexpr size_t layerNameLimit = 1023;

    dxfrEntity();

    // Makes the entity of that DXF name (compared exactly); any name the
    // reader does not know gives a raw entity. Null when memory runs out.
    static dxfrPtr<dxfrEntity> create(const char *name, dxfrMemoryPool *pool);

    bool isKindOf(int32_t k) const override { return k == dxfrKindEntity || dxfrRecordList::isKindOf(k); }
    bool findValue(int32_t code, dxfrValue &out, int index = 0) const override;
    // Reads the entity's pairs after its name, then what belongs to it
    // (block contents, attributes, vertices).
    bool read(dxfrInput &in) override;
    bool takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool) override;
    // Group code 0 and the name; the shared codes (handle, the reactor
    // group, then the dictionary group, the subclass markers, 67, 8, 6, and 62
    // when the colour is not BYLAYER); the kind's own
    // codes; the kept records but those the shared codes wrote; then what
    // the entity owns (block contents, vertices, attributes) and the entity
    // that closes them. An entity on the default layer writes its name "0".
    bool write(dxfrOutput &out) const override;
    // False for 5, 6, 100, 330 and 360: they go with the shared codes.
    bool writesGroupCode(int32_t code) const override;
    // A hook for diagnostics; no kind prints anything (write gives the
    // entity's text).
    virtual void print(std::FILE *stream) const {}

    // Null sets the default layer.
    virtual void setLayer(dxfrLayer *layer);
    virtual const char *dxfName() const = 0;

    // Turns the entity into points in its own coordinate system (ELLIPSE and
    // SPLINE give none). CIRCLE, LINE, POINT, TEXT and LWPOLYLINE append to
    // what the arrays hold; every other kind empties both first. The
    // extrusion and thickness are handed out, not applied. Every point added
    // is finite: geometry that overflows adds nothing and gives tessNothing.
    int tessellate(dxfrVec3Array &vertices, std::vector<int32_t> &indices, dxfrVec3 &extrusion,
                   double &thickness) const;

    virtual bool visit(dxfrVisitState &state, dxfrVisitCallback callback, void *data);
    // Roughly how many points tessellate makes; what an entity inside an
    // exploded INSERT costs the walk's budget.
    virtual int64_t estimatedPoints() const { return 1; }
    virtual void resolveReferences(dxfrModel &model) {}

    dxfrLayer *layer() const { return layer_; }
    const char *layerName() const;
    uint16_t flags() const { return flags_; }
    int16_t colour() const { return colour_; }
    uint16_t segmentCount() const { return segmentCount_; }
    void setSegmentCount(uint16_t count) { segmentCount_ = count; }
    bool isErased() const { return (flags_ & flagErased) != 0; }

protected:
    virtual int tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &indices, dxfrVec3 &extrusion,
                               double &thickness) const;
    // Whether tessellate adds to the arrays it is given instead of emptying them.
    virtual bool tessellateAppends() const { return false; }
    // findValue answers from fields.
    static bool answerReal(double v, dxfrValue &out)
    {
        out = dxfrValue{};
        out.type = dxfrTypeDouble;
        out.real = v;
        return true;
    }
    static bool answerInt(int64_t v, int32_t type, dxfrValue &out)
    {
        out = dxfrValue{};
        out.type = type;
        out.integer = v;
        return true;
    }
    static bool answerText(const char *text, int32_t type, dxfrValue &out)
    {
        out = dxfrValue{};
        out.type = type;
        out.text = text;
        return true;
    }
    // What the kind reads after its own pairs.
    virtual bool readTail(dxfrInput &in) { return true; }
    // Whether the entity writes itself at all.
    virtual bool writesEntity() const { return true; }
    // The kind's own codes, after the shared ones.
    virtual bool writeFields(dxfrOutput &out) const { return true; }
    // What the entity owns, after its kept records.
    virtual bool writeChildren(dxfrOutput &out) const { return true; }
    // Every kept record of the group code, in order.
    bool writeKept(dxfrOutput &out, int32_t code) const;
    // Entities in order, then the closing entity (a bare one of that name
    // when the list has none).
    static bool writeEntityList(dxfrOutput &out, const std::vector<dxfrPtr<dxfrEntity>> &list,
                                const dxfrEntity *terminator, const char *terminatorName);
    // Fields at their default are left out; -0.0 is not the default 0.
    static bool isDefault(double value, double fallback)
    {
        return value == fallback && std::signbit(value) == std::signbit(fallback);
    }
    // Calls the callback for this entity. Inside exploded INSERTs every call
    // spends from the walk's budget; once it is spent the entity is skipped.
    bool invoke(dxfrVisitState &state, dxfrVisitCallback callback, void *data);
    // Reads entities up to (and including) the one named terminator.
    static bool readEntityList(dxfrInput &in, const char *terminator, std::vector<dxfrPtr<dxfrEntity>> &list,
                               dxfrPtr<dxfrEntity> &terminatorEntity);

    dxfrLayer *layer_;
    uint16_t flags_ = 0;
    int16_t colour_ = 256;
    uint16_t segmentCount_ = defaultSegmentCount;

private:
    std::string *layerTarget_ = nullptr; // group code 8 goes here while reading
};

#endif
