#pragma once

// A set of pointers in one flat table (open addressing, linear probing):
// what the element operations use to tell membership among many elements.
// Unlike a node-based set it allocates once per growth and reads one cache
// line per lookup, which keeps an operation on 10^5 elements as cheap per
// element as one on 10^3.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

class pointerSet {
public:
    pointerSet() = default;
    explicit pointerSet(size_t expected) { reserve(expected); }

    template <typename Iterator>
    pointerSet(Iterator first, Iterator last)
    {
        reserve(static_cast<size_t>(std::distance(first, last)));
        for (; first != last; ++first)
            insert(*first);
    }

    // Room for this many entries without growing.
    void reserve(size_t expected)
    {
        size_t capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        if (capacity > slots_.size())
            rehash(capacity);
    }

    // True when the pointer was not in the set; null is never stored.
    bool insert(const void *p)
    {
        if (!p)
            return false;
        if ((size_ + 1) * 2 > slots_.size())
            rehash(slots_.empty() ? 16 : slots_.size() * 2);
        size_t s = slotOf(p);
        while (slots_[s]) {
            if (slots_[s] == p)
                return false;
            s = (s + 1) & (slots_.size() - 1);
        }
        slots_[s] = p;
        ++size_;
        return true;
    }

    bool contains(const void *p) const
    {
        if (!p || slots_.empty())
            return false;
        for (size_t s = slotOf(p); slots_[s]; s = (s + 1) & (slots_.size() - 1))
            if (slots_[s] == p)
                return true;
        return false;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    size_t slotOf(const void *p) const
    {
        uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 32) & (slots_.size() - 1);
    }

    void rehash(size_t capacity)
    {
        std::vector<const void *> old(capacity, nullptr);
        old.swap(slots_);
        size_ = 0;
        for (const void *p : old)
            if (p)
                insert(p);
    }

    std::vector<const void *> slots_;
    size_t size_ = 0;
};
