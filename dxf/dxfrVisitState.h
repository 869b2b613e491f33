// State carried by the entity walk: the transformation handed down by
// exploded INSERTs, the walk's options and the limits that keep a hostile
// drawing from recursing or multiplying without end.
#ifndef DXFR_VISIT_STATE_H
#define DXFR_VISIT_STATE_H

#include <cstdint>

#include "dxf/dxfrMatrix4.h"

class dxfrEntity;
class dxfrVisitState;

// Called for each visited entity; false stops the walk.
using dxfrVisitCallback = bool (*)(dxfrVisitState &state, dxfrEntity &entity, void *data);

// Shared by every copy of a walk's state: how much more output exploded
// INSERTs may still produce, counted in block instances and in the points
// their entities are estimated to make.
struct dxfrVisitBudget {
    int64_t remaining;
    bool exhausted = false;
    bool depthCut = false; // an INSERT nested too deep was not expanded
};

class dxfrVisitState {
public:
    enum : uint32_t {
        visitVertices = 1,
        explodeInserts = 2,
        transformationSet = 0x8000,
    };
    // Nesting of INSERTs beyond this depth is not expanded (a block that
    // inserts itself ends here).
    static constexpr int maxInsertDepth = 32;
    // Output that exploded INSERTs may produce in one walk (block instances
    // plus estimated points of their entities, about 512 MB of the
    // importer's points); arrays and nesting beyond it are cut off.
    static constexpr int64_t defaultInsertBudget = 16000000;

    dxfrVisitState(bool visitVertices, bool explodeInserts, dxfrVisitBudget *budget = nullptr);

    const dxfrMatrix4 &transformation() const { return transformation_; }
    void setTransformation(const dxfrMatrix4 &m);
    uint32_t flags() const { return flags_; }
    int depth() const { return depth_; }
    void setDepth(int depth) { depth_ = depth; }
    dxfrVisitBudget *budget() const { return budget_; }

    // Takes units from the budget; false (and the budget marked exhausted
    // for the rest of the walk) when not enough are left. Without a budget
    // always true.
    bool spend(int64_t units = 1);

private:
    dxfrMatrix4 transformation_;
    uint32_t flags_;
    int depth_ = 0;
    dxfrVisitBudget *budget_;
};

#endif
