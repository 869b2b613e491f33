/*
 * Sets up the state of an entity walk and charges its output to a budget that copies share through
 * a pointer.
 */
#include "dxf/dxfrVisitState.h"

dxfrVisitState::dxfrVisitState(bool visitVerticesFlag, bool explodeInsertsFlag, dxfrVisitBudget *budget)
    : transformation_(dxfrMatrix4::identity()),
      flags_((visitVerticesFlag ? visitVertices : 0u) | (explodeInsertsFlag ? explodeInserts : 0u)), budget_(budget)
{}

void dxfrVisitState::setTransformation(const dxfrMatrix4 &m)
{
    transformation_ = m;
    flags_ |= transformationSet;
}

bool dxfrVisitState::spend(int64_t units)
{
    if (!budget_)
        return true;
    if (units < 1)
        units = 1;
    // With 10 units left, a request for 12 fails and zeroes the rest, so even a later request for
    // 1 is refused.
    if (budget_->exhausted || budget_->remaining < units) {
        budget_->exhausted = true;
        budget_->remaining = 0;
        return false;
    }
    budget_->remaining -= units;
    return true;
}
