/*
 * Holds what all entity kinds share: making one by name, reading the common group codes, guarding
 * tessellation, walking and writing. While an entity is read, takeRecord fills fields and sets
 * flags; write later uses the flags to decide which common codes to put out and where. Blocks
 * reach their contents through readEntityList, which creates and reads each nested entity, so
 * reading can recurse.
 */
#include "dxf/dxfrEntity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "dxf/dxfrArc.h"
#include "dxf/dxfrBlock.h"
#include "dxf/dxfrCircle.h"
#include "dxf/dxfrEllipse.h"
#include "dxf/dxfrInput.h"
#include "dxf/dxfrInsert.h"
#include "dxf/dxfrLayer.h"
#include "dxf/dxfrLine.h"
#include "dxf/dxfrLwPolyline.h"
#include "dxf/dxfrModel.h"
#include "dxf/dxfrOutput.h"
#include "dxf/dxfrPoint.h"
#include "dxf/dxfrPolyline.h"
#include "dxf/dxfrRawEntity.h"
#include "dxf/dxfrSpline.h"
#include "dxf/dxfrText.h"
#include "dxf/dxfrVertex.h"

dxfrEntity::dxfrEntity() : layer_(dxfrModel::defaultLayer()) {}

dxfrPtr<dxfrEntity> dxfrEntity::create(const char *name, dxfrMemoryPool *pool)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "VERTEX") == 0)
        return dxfrCreate<dxfrVertex>(pool);
    if (std::strcmp(name, "POLYLINE") == 0)
        return dxfrCreate<dxfrPolyline>(pool);
    if (std::strcmp(name, "LINE") == 0)
        return dxfrCreate<dxfrLine>(pool);
    if (std::strcmp(name, "TEXT") == 0)
        return dxfrCreate<dxfrText>(pool);
    if (std::strcmp(name, "INSERT") == 0)
        return dxfrCreate<dxfrInsert>(pool);
    if (std::strcmp(name, "BLOCK") == 0)
        return dxfrCreate<dxfrBlock>(pool);
    if (std::strcmp(name, "POINT") == 0)
        return dxfrCreate<dxfrPoint>(pool);
    if (std::strcmp(name, "CIRCLE") == 0)
        return dxfrCreate<dxfrCircle>(pool);
    if (std::strcmp(name, "LWPOLYLINE") == 0)
        return dxfrCreate<dxfrLwPolyline>(pool);
    if (std::strcmp(name, "SPLINE") == 0)
        return dxfrCreate<dxfrSpline>(pool);
    if (std::strcmp(name, "ELLIPSE") == 0)
        return dxfrCreate<dxfrEllipse>(pool);
    if (std::strcmp(name, "ARC") == 0)
        return dxfrCreate<dxfrArc>(pool);
    // A raw entity keeps its name, so an unknown kind does not stop the reading. ENDBLK has no
    // class of its own above and ends up here as well.
    return dxfrCreate<dxfrRawEntity>(pool, name);
}

const char *dxfrEntity::layerName() const
{
    return layer_ ? layer_->name : nullptr;
}

void dxfrEntity::setLayer(dxfrLayer *layer)
{
    layer_ = layer ? layer : dxfrModel::defaultLayer();
}

// True means the pair is dealt with. False leaves it to the caller, to be kept as a record, which
// is how codes 5, 6, 330 and 360 reach writeKept.
bool dxfrEntity::takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *)
{
    switch (code) {
    case 8:
        // Set only while read is running; at any other time code 8 is accepted without effect.
        if (layerTarget_) {
            const char *text = value.text ? value.text : "";
            layerTarget_->assign(text, std::min(std::strlen(text), layerNameLimit));
        }
        return true;
    case 62:
        colour_ = static_cast<int16_t>(value.asInteger());
        flags_ |= flagColour;
        return true;
    case 67:
        // Only the fact is kept: any value other than 0 is written back as 1.
        if (value.asInteger() != 0)
            flags_ |= flagPaperSpace;
        return true;
    case 100:
        // Any marker sets the flag, but only AcDbEntity is used up here, because write puts that
        // one out itself. Other markers stay as records and follow it.
        flags_ |= flagSubclass;
        return value.text && std::strcmp(value.text, "AcDbEntity") == 0;
    // The group brackets are dropped, as write makes its own around the 330 and 360 records.
    case 102:
        return true;
    case 5:
        // The flag only notes that a handle exists; returning false keeps its value. The three
        // cases below work the same way.
        flags_ |= flagHandle;
        return false;
    case 6:
        flags_ |= flagLinetype;
        return false;
    case 330:
        flags_ |= flagReactors;
        return false;
    case 360:
        flags_ |= flagDictionary;
        return false;
    default:
        return false;
    }
}

bool dxfrEntity::findValue(int32_t code, dxfrValue &out, int index) const
{
    if (code == 8 && index == 0) {
        out = dxfrValue{};
        out.type = dxfrTypeString;
        out.text = layerName();
        return true;
    }
    if (code == 62 && index == 0) {
        out = dxfrValue{};
        out.type = dxfrTypeInt16;
        out.integer = colour_;
        return true;
    }
    return dxfrRecordList::findValue(code, out, index);
}

bool dxfrEntity::read(dxfrInput &in)
{
    std::string layerName;
    flags_ |= flagReading;
    // Points to a local string, so it must be cleared before this method returns. The layer is
    // looked up once all pairs are in, and only if reading them succeeded.
    layerTarget_ = &layerName;
    bool ok = dxfrRecordList::read(in);
    layerTarget_ = nullptr;
    flags_ &= ~flagReading;
    dxfrModel *model = in.model();
    if (ok && !layerName.empty() && model)
        setLayer(model->addLayer(layerName.c_str(), 7, 0));
    else
        setLayer(nullptr);
    // The tail comes last because it needs the entity's own fields, such as a block's name. It is
    // not tried after a failed read.
    return ok && readTail(in);
}

int dxfrEntity::tessellate(dxfrVec3Array &vertices, std::vector<int32_t> &indices, dxfrVec3 &extrusion,
                           double &thickness) const
{
    const bool appends = tessellateAppends();
    if (!appends) {
        vertices.clear();
        indices.clear();
    }
    // Taken after any clearing, to mark where this entity's output begins. If the arrays held 10
    // vertices and a circle added 31, dropAdded goes back to 10.
    const size_t firstVertex = vertices.size();
    const size_t firstIndex = indices.size();
    auto dropAdded = [&] {
        vertices.erase(vertices.begin() + static_cast<std::ptrdiff_t>(firstVertex), vertices.end());
        indices.erase(indices.begin() + static_cast<std::ptrdiff_t>(firstIndex), indices.end());
    };
    // Defaults for kinds that hand out neither value.
    extrusion = {0, 0, 1};
    thickness = 0;
    int result = tessNothing;
    try {
        result = tessellateInto(vertices, indices, extrusion, thickness);
    } catch (const std::bad_alloc &) {
        // Running out of memory counts as no geometry, and a half-built shape is removed.
        result = tessNothing;
        dropAdded();
    }
    // Coordinates so large that the geometry overflows give no geometry
    // rather than infinite points; what the caller's arrays held stays.
    for (size_t i = firstVertex; i < vertices.size(); ++i) {
        const dxfrVec3 &p = vertices[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            result = tessNothing;
            dropAdded();
            break;
        }
    }
    // Without new vertices, any new indices would have nothing of this entity to refer to.
    if (vertices.size() == firstVertex)
        indices.erase(indices.begin() + static_cast<std::ptrdiff_t>(firstIndex), indices.end());
    return result;
}

int dxfrEntity::tessellateInto(dxfrVec3Array &, std::vector<int32_t> &, dxfrVec3 &, double &) const
{
    return tessNothing;
}

bool dxfrEntity::invoke(dxfrVisitState &state, dxfrVisitCallback callback, void *data)
{
    // At depth 0 the budget is not touched. Once it is spent the answer is still true, so callers
    // go on with the next entity and do not end the walk.
    if (state.depth() > 0 && !state.spend(estimatedPoints()))
        return true;
    return callback(state, *this, data);
}

bool dxfrEntity::visit(dxfrVisitState &state, dxfrVisitCallback callback, void *data)
{
    // True here means carry on: an erased entity is passed over without stopping its neighbours.
    if (isErased())
        return true;
    return invoke(state, callback, data);
}

bool dxfrEntity::readEntityList(dxfrInput &in, const char *terminator, std::vector<dxfrPtr<dxfrEntity>> &list,
                                dxfrPtr<dxfrEntity> &terminatorEntity)
{
    // An entity in the list may own a list itself, so this can be entered again from entity->read
    // below. The input may refuse a further level, and the read then fails.
    if (!in.enterNesting())
        return false;
    // Made only after the level was entered, so each entry is matched by one leave on every way
    // out.
    struct Leave {
        dxfrInput &in;
        ~Leave() { in.leaveNesting(); }
    } leave{in};
    for (;;) {
        int32_t code = 0;
        if (!in.nextGroupCode(code) || code != 0)
            return false;
        const char *name = in.readString();
        if (!name)
            return false;
        // Decided before entity->read moves the input on. The terminator is an entity with pairs
        // of its own, so it is read in full and then stored apart from the list.
        bool last = std::strcmp(name, terminator) == 0;
        dxfrPtr<dxfrEntity> entity = create(name, in.pool());
        if (!entity || !entity->read(in))
            return false;
        if (last) {
            terminatorEntity = std::move(entity);
            return true;
        }
        list.push_back(std::move(entity));
    }
}

bool dxfrEntity::writesGroupCode(int32_t code) const
{
    // write puts these out early through writeKept. Answering true would write them a second time
    // with the remaining records.
    return code != 5 && code != 6 && code != 100 && code != 330 && code != 360;
}

bool dxfrEntity::writeKept(dxfrOutput &out, int32_t code) const
{
    // Finding no record of the code is not a failure.
    for (const auto &record : records_)
        if (record->groupCode() == code && !record->write(out))
            return false;
    return true;
}

bool dxfrEntity::write(dxfrOutput &out) const
{
    // An entity that does not write itself counts as a success, so the list around it goes on.
    if (!writesEntity())
        return true;
    if (!out.writeText(0, dxfName()))
        return false;
    // The flags guard each group, so an entity read without reactors gets no empty brackets.
    if ((flags_ & flagHandle) && !writeKept(out, 5))
        return false;
    // The reactor group, then the dictionary group, each closed by "}".
    if ((flags_ & flagReactors) &&
        !(out.writeText(102, "{ACAD_REACTORS") && writeKept(out, 330) && out.writeText(102, "}")))
        return false;
    if ((flags_ & flagDictionary) &&
        !(out.writeText(102, "{ACAD_XDICTIONARY") && writeKept(out, 360) && out.writeText(102, "}")))
        return false;
    // The subclass markers, the kind's own kept as records, lead the rest.
    if ((flags_ & flagSubclass) && !(out.writeText(100, "AcDbEntity") && writeKept(out, 100)))
        return false;
    if ((flags_ & flagPaperSpace) && !out.writeInteger(67, 1))
        return false;
    if (layer_ && !out.writeText(8, layer_->name))
        return false;
    if ((flags_ & flagLinetype) && !writeKept(out, 6))
        return false;
    // BYLAYER (256) is what an entity without 62 has; it is left out.
    if (colour_ != 256 && !out.writeInteger(62, colour_))
        return false;
    // The order matters: the kind's own fields, then the remaining records, then the children,
    // which start with a group code 0 of their own and so end this entity's pairs.
    return writeFields(out) && dxfrRecordList::write(out) && writeChildren(out);
}

bool dxfrEntity::writeEntityList(dxfrOutput &out, const std::vector<dxfrPtr<dxfrEntity>> &list,
                                 const dxfrEntity *terminator, const char *terminatorName)
{
    for (const auto &entity : list)
        if (!entity->write(out))
            return false;
    // The stored terminator is written with its own pairs, such as its layer; the bare form is
    // just the name.
    return terminator ? terminator->write(out) : out.writeText(0, terminatorName);
}
