/*
 * Implements the functions through which an element plug-in reads and changes host elements, and
 * gathers them in one constant table. Readers accept a null element and answer with a neutral
 * value or an error code; writers check their arguments before changing anything. List readers
 * return the full count whatever the capacity, so a plug-in can ask for the size first and fetch
 * the items in a second call.
 */
#include "model/pluginHostCalls.h"

#include "model/elementGeometry.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/hostServices.h"
#include "model/resultCodes.h"
#include "model/vadoExternalIOLib.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t hostElementId(const entityBase *element)
{
    return element ? element->serial : 0;
}

uint32_t hostElementType(const entityBase *element)
{
    return element ? element->type : ENTITY_TYPE_PLAIN;
}

entityBase *hostElementParent(const entityBase *element)
{
    return element ? element->parent : nullptr;
}

projectData *hostElementProject(const entityBase *element)
{
    return element ? element->project : nullptr;
}

// Only when the element's page is its library's own panel is it swapped for the scrolling part;
// other pages are returned as they are.
wxWindow *hostElementPage(const entityBase *element)
{
    if (!element)
        return nullptr;
    // A library's controls go in the part of its panel that scrolls.
    if (element->plugin && element->page && element->page == element->plugin->panel)
        return host().pluginControls(element->page);
    return element->page;
}

// Writes at most capacity entries but counts them all: with 5 children and a capacity of 3, three
// pointers are stored and 5 is returned. A null array just asks for the count. Elements that are
// not groups have 0.
uint32_t hostElementChildren(const entityBase *group, entityBase **children, uint32_t capacity)
{
    if (!isGroupElement(group))
        return 0;
    const auto &list = static_cast<const entityGroup *>(group)->children;
    uint32_t index = 0;
    for (entityBase *child : list) {
        if (children && index < capacity)
            children[index] = child;
        ++index;
    }
    return index;
}

uint32_t hostElementTransformedPoints(const entityBase *element, geometryPoint *points, uint32_t capacity)
{
    if (!element || !element->transformedPoints)
        return 0;
    const uint32_t count = element->pointCount;
    // The smaller of both numbers bounds the copy, while the return value stays the full count, so
    // a result above capacity tells the caller that the points were cut off.
    if (points && capacity)
        std::memcpy(points, element->transformedPoints, sizeof(geometryPoint) * std::min(count, capacity));
    return count;
}

// Overwrites the existing points in place and never resizes: with 4 points in the element, a count
// of 3 or 5 is refused.
int hostElementSetTransformedPoints(entityBase *element, const geometryPoint *points, uint32_t count)
{
    if (!element)
        return RESULT_NOT_FOUND;
    if (!element->transformedPoints || count != element->pointCount || (count && !points))
        return RESULT_INVALID_DATA;
    // memmove allows the source to overlap the element's own buffer, as when a plug-in passes that
    // same array back.
    if (count)
        std::memmove(element->transformedPoints, points, sizeof(geometryPoint) * count);
    return 0;
}

// Replaces a libvado array of an element (points or line pairs) by a copy
// of count items; none for 0. A count beyond the limit, or items missing,
// is refused and changes nothing; when memory is short the element is left
// without any.
template <typename Item, typename Realloc, typename Release>
int hostReplaceArray(Item *&array, uint32_t &arrayCount, const Item *items, uint32_t count, uint32_t limit,
                     Realloc reallocate, Release release)
{
    if (count > limit || (count && !items))
        return RESULT_INVALID_DATA;
    // Zero is handled apart from the reallocation, where a null result would be read as a shortage
    // of memory.
    if (count == 0) {
        if (array)
            release(array);
        array = nullptr;
        arrayCount = 0;
        return 0;
    }
    // The limit check has already bounded count before this cast to int. A null result is taken to
    // leave the old block allocated, hence the release below.
    Item *grown = reallocate(array, static_cast<int>(count));
    if (!grown) {
        if (array)
            release(array);
        array = nullptr;
        arrayCount = 0;
        return RESULT_NO_MEMORY;
    }
    std::memmove(grown, items, sizeof(Item) * count);
    // Pointer and count are updated together, so the count always describes the array in place.
    array = grown;
    arrayCount = count;
    return 0;
}

int hostElementSetPoints(entityBase *element, const geometryPoint *points, uint32_t count)
{
    if (!element)
        return RESULT_NOT_FOUND;
    return hostReplaceArray(element->points, element->pointCount, points, count, VADO_HOST_MAX_POINTS,
                            vado_geom_realloc, vado_geom_release);
}

// Copies one pair out by its zero-based index: with 3 pairs, index 2 is the last valid one. On
// failure *pair is not written.
int hostElementPair(const entityBase *element, uint32_t index, geometryPair *pair)
{
    if (!element || !pair || !element->pairs || index >= element->pairCount)
        return RESULT_NOT_FOUND;
    *pair = element->pairs[index];
    return 0;
}

int hostElementSetPairs(entityBase *element, const geometryPair *pairs, uint32_t count)
{
    if (!element)
        return RESULT_NOT_FOUND;
    return hostReplaceArray(element->pairs, element->pairCount, pairs, count, VADO_HOST_MAX_PAIRS,
                            vado_geom_pair_realloc, vado_geom_pair_release);
}

// The initialisers are positional, so their order must match the members of vadoHostCalls.
// Swapping two functions of the same signature would compile and go unnoticed.
const vadoHostCalls hostCallTable = {
    VADO_HOST_CALLS_VERSION,
    sizeof(vadoHostCalls),
    hostElementId,
    hostElementType,
    hostElementParent,
    hostElementProject,
    hostElementPage,
    hostElementChildren,
    hostElementTransformedPoints,
    hostElementSetTransformedPoints,
    hostElementSetPoints,
    hostElementPair,
    hostElementSetPairs,
};

} // namespace

const vadoHostCalls *pluginHostCalls()
{
    return &hostCallTable;
}
