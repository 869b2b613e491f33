/*
 * Interns strings in a hash map and returns the map's own key text, which rehashing does not move
 * because the map is node-based. A null text is stored and looked up as the empty string.
 */
#include "dxf/dxfrStringTable.h"

dxfrStringTable::dxfrStringTable(size_t buckets) : buckets_(buckets)
{
    map_.reserve(buckets);
}

std::pair<const char *, bool> dxfrStringTable::insert(const char *text, void *value)
{
    auto result = map_.insert_or_assign(std::string(text ? text : ""), value);
    return {result.first->first.c_str(), result.second};
}

const char *dxfrStringTable::findKey(const char *text) const
{
    auto it = map_.find(std::string(text ? text : ""));
    return it == map_.end() ? nullptr : it->first.c_str();
}

bool dxfrStringTable::lookupValue(const char *text, void *&value) const
{
    auto it = map_.find(std::string(text ? text : ""));
    if (it == map_.end())
        return false;
    value = it->second;
    return true;
}

bool dxfrStringTable::setValue(const char *text, void *value)
{
    auto it = map_.find(std::string(text ? text : ""));
    if (it == map_.end())
        return false;
    it->second = value;
    return true;
}

void dxfrStringTable::clear()
{
    // Destroys the keys, so pointers from insert and findKey end here; the starting size is
    // reserved again.
    map_.clear();
    map_.reserve(buckets_);
}
