/*
 * Chooses the class for a section by its name and counts the pairs a section would write.
 */
#include "dxf/dxfrSection.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "dxf/dxfrBlocksSection.h"
#include "dxf/dxfrEntitiesSection.h"
#include "dxf/dxfrHeaderSection.h"
#include "dxf/dxfrOutput.h"
#include "dxf/dxfrRawSection.h"

std::unique_ptr<dxfrSection> dxfrSection::createSection(const char *name, dxfrMemoryPool *pool)
{
    // A null name gives null, while an unknown one such as "TABLES", or "header" in lower case,
    // gives a raw section.
    if (!name)
        return nullptr;
    if (std::strcmp(name, "HEADER") == 0)
        return std::unique_ptr<dxfrSection>(new (std::nothrow) dxfrHeaderSection(pool));
    if (std::strcmp(name, "BLOCKS") == 0)
        return std::unique_ptr<dxfrSection>(new (std::nothrow) dxfrBlocksSection(pool));
    if (std::strcmp(name, "ENTITIES") == 0)
        return std::unique_ptr<dxfrSection>(new (std::nothrow) dxfrEntitiesSection(pool));
    return std::unique_ptr<dxfrSection>(new (std::nothrow) dxfrRawSection(name, pool));
}

int dxfrSection::recordCount() const
{
    // Runs the real write against a counting output, so the count follows whatever write does. The
    // 64-bit total is capped at INT_MAX before it is narrowed.
    dxfrOutput counter(dxfrOutput::countOnly);
    write(counter);
    return static_cast<int>(std::min<int64_t>(counter.groupCodesWritten(), INT_MAX));
}
