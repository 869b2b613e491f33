// Common base of every object of the DXF reader: records, record lists,
// entities and sections identify themselves by a numeric kind id instead of
// run-time type information.
#ifndef DXFR_OBJECT_H
#define DXFR_OBJECT_H

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "dxf/dxfrMemoryPool.h"

enum dxfrKind : int32_t {
    dxfrKindObject = 1,
    dxfrKindStringRecord = 3,
    dxfrKindFloatRecord = 4,
    dxfrKindDoubleRecord = 5,
    dxfrKindInt8Record = 6,
    dxfrKindInt16Record = 7,
    dxfrKindInt32Record = 8,
    dxfrKindHexRecord = 9,
    dxfrKindRecordList = 10,
    dxfrKindInt64Record = 11,
    dxfrKindEntity = 15,
    dxfrKindRawEntity = 16,
    dxfrKindPolyline = 17,
    dxfrKindVertex = 18,
    dxfrKindExtrusionEntity = 20,
    dxfrKindLine = 24,
    dxfrKindText = 25,
    dxfrKindPoint = 26,
    dxfrKindBlock = 27,
    dxfrKindInsert = 28,
    dxfrKindCircle = 29,
    dxfrKindArc = 30,
    dxfrKindLwPolyline = 31,
    dxfrKindEllipse = 32,
    dxfrKindSpline = 33,
    dxfrKindSection = 34,
    dxfrKindRawSection = 35,
    dxfrKindEntitiesSection = 36,
    dxfrKindBlocksSection = 37,
    dxfrKindHeaderSection = 39,
};

class dxfrObject {
public:
    virtual ~dxfrObject() = default;
    virtual int32_t kind() const = 0;
    // True for the object's own kind, for dxfrKindObject and for the kind of
    // every abstract base on its way up.
    virtual bool isKindOf(int32_t k) const { return k == dxfrKindObject; }
};

// Objects live either on the heap or in a model's memory pool. A pooled
// object still has its destructor run (so its own containers are freed);
// only its memory goes with the pool.
struct dxfrDeleter {
    bool pooled = false;
    void operator()(dxfrObject *object) const noexcept
    {
        if (!object)
            return;
        if (pooled)
            object->~dxfrObject();
        else
            delete object;
    }
};

template <class T> using dxfrPtr = std::unique_ptr<T, dxfrDeleter>;

// Makes a T from the pool when one is given, else from the heap. Null when
// the memory cannot be had.
template <class T, class... Args> dxfrPtr<T> dxfrCreate(dxfrMemoryPool *pool, Args &&...args)
{
    if (!pool)
        return dxfrPtr<T>(new (std::nothrow) T(std::forward<Args>(args)...), dxfrDeleter{false});
    void *memory = pool->allocate(sizeof(T), alignof(T));
    if (!memory)
        return dxfrPtr<T>(nullptr, dxfrDeleter{true});
    return dxfrPtr<T>(new (memory) T(std::forward<Args>(args)...), dxfrDeleter{true});
}

#endif
