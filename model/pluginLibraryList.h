#pragma once

// What the element plug-in lists (vadoExternalIOLibs) and the IO plug-in
// collections (ExternalIOLibs) share: the owned libraries in list order,
// range iteration, and the cursor walk of the plug-in interface.

#include <cstddef>
#include <vector>

template <class Library> class pluginLibraryList {
public:
    pluginLibraryList() = default;
    // Deletes the libraries in list order.
    virtual ~pluginLibraryList()
    {
        for (Library *library : libs)
            delete library;
    }
    pluginLibraryList(const pluginLibraryList &) = delete;
    pluginLibraryList &operator=(const pluginLibraryList &) = delete;

    // The libraries in list order: for (Library *library : *list).
    typename std::vector<Library *>::const_iterator begin() const { return libs.begin(); }
    typename std::vector<Library *>::const_iterator end() const { return libs.end(); }

    // The cursor walk of the plug-in interface, for callers written against
    // it: first = true returns the first library, false the one after the
    // last returned; null at the end and for an empty list. Each list keeps
    // its own cursor, so walks of different lists may nest; range iteration
    // needs none and is what the program uses.
    Library *getLib(bool first)
    {
        if (first)
            cursor = 0;
        else if (cursor < libs.size())
            ++cursor;
        return cursor < libs.size() ? libs[cursor] : nullptr;
    }

    std::vector<Library *> libs; // owned, list order

private:
    size_t cursor = 0; // getLib's position
};
