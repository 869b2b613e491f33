// Table of interned strings, each with a pointer-sized value. The model keeps
// one for block names and one for layers.
//
// The table grows with its content, so neither many distinct names nor names
// chosen to collide make lookups slow; the bucket count given at creation is
// only the starting size.
#ifndef DXFR_STRING_TABLE_H
#define DXFR_STRING_TABLE_H

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>

class dxfrStringTable {
public:
    explicit dxfrStringTable(size_t buckets);

    // The table's own copy of the key (stable for the table's life) and
    // whether it was new. A present key gets the new value.
    std::pair<const char *, bool> insert(const char *text, void *value);
    const char *findKey(const char *text) const;
    bool lookupValue(const char *text, void *&value) const;
    // Sets the value of a present key; false when the key is absent.
    bool setValue(const char *text, void *value);
    void clear();
    size_t size() const { return map_.size(); }

private:
    std::unordered_map<std::string, void *> map_;
    size_t buckets_;
};

#endif
