// The BLOCKS section: its BLOCK entities in file order.
#ifndef DXFR_BLOCKS_SECTION_H
#define DXFR_BLOCKS_SECTION_H

#include <vector>

#include "dxf/dxfrBlock.h"
#include "dxf/dxfrSection.h"

// Keeps its blocks as general entity pointers, the type dxfrEntity::create returns. Since read
// accepts only the name BLOCK, each of them is in fact a dxfrBlock.
class dxfrBlocksSection : public dxfrSection {
public:
    explicit dxfrBlocksSection(dxfrMemoryPool *pool) : dxfrSection(pool) {}

    int32_t kind() const override { return dxfrKindBlocksSection; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindBlocksSection || dxfrSection::isKindOf(k); }
    const char *name() const override { return "BLOCKS"; }
    bool read(dxfrInput &in) override;
    bool write(dxfrOutput &out) const override;

    const std::vector<dxfrPtr<dxfrEntity>> &blocks() const { return blocks_; }

private:
    // Filled by read alone; blocks read before a failure stay here.
    std::vector<dxfrPtr<dxfrEntity>> blocks_;
};

#endif
