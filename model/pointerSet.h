#pragma once

// A set of pointers in one flat table (open addressing, linear probing):
// what the element operations use to tell membership among many elements.
// Unlike a node-based set it allocates once per growth and reads one cache
// line per lookup, which keeps an operation on 10^5 elements as cheap per
// element as one on 10^3. pointerMap keeps a value beside each pointer in
// the same slot, so a lookup still reads one line.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace pointerTableDetail {

struct noValue {};

// The slots of both tables: a key and, unless the table is a set, its value.
template <typename Value> struct slot {
    const void *key = nullptr;
    Value value{};
};

template <> struct slot<noValue> {
    const void *key = nullptr;
};

template <typename Value> class table {
public:
    // Room for this many entries without growing.
    void reserve(size_t expected)
    {
        size_t capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        if (capacity > slots_.size())
            rehash(capacity);
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Asks for the slot where a lookup of p starts, ahead of the lookup.
    void prefetch(const void *p) const
    {
        if (p && !slots_.empty())
            __builtin_prefetch(&slots_[slotOf(p)]);
    }

protected:
    // The slot holding p, or the empty slot where it would go; null for a
    // null pointer or an empty table.
    const slot<Value> *find(const void *p) const
    {
        if (!p || slots_.empty())
            return nullptr;
        size_t s = slotOf(p);
        while (slots_[s].key && slots_[s].key != p)
            s = (s + 1) & (slots_.size() - 1);
        return &slots_[s];
    }

    // The slot of p and whether p was new; null is never stored.
    std::pair<slot<Value> *, bool> place(const void *p)
    {
        if (!p)
            return {nullptr, false};
        if ((size_ + 1) * 2 > slots_.size())
            rehash(slots_.empty() ? 16 : slots_.size() * 2);
        slot<Value> *at = const_cast<slot<Value> *>(find(p));
        if (at->key)
            return {at, false};
        at->key = p;
        ++size_;
        return {at, true};
    }

private:
    size_t slotOf(const void *p) const
    {
        uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 32) & (slots_.size() - 1);
    }

    void rehash(size_t capacity)
    {
        std::vector<slot<Value>> old(capacity);
        old.swap(slots_);
        size_ = 0;
        for (slot<Value> &entry : old)
            if (entry.key)
                *place(entry.key).first = std::move(entry);
    }

    std::vector<slot<Value>> slots_;
    size_t size_ = 0;
};

} // namespace pointerTableDetail

class pointerSet : public pointerTableDetail::table<pointerTableDetail::noValue> {
public:
    pointerSet() = default;
    explicit pointerSet(size_t expected) { reserve(expected); }

    template <typename Iterator> pointerSet(Iterator first, Iterator last)
    {
        reserve(static_cast<size_t>(std::distance(first, last)));
        for (; first != last; ++first)
            insert(*first);
    }

    // True when the pointer was not in the set; null is never stored.
    bool insert(const void *p) { return place(p).second; }

    bool contains(const void *p) const
    {
        const auto *at = find(p);
        return at && at->key;
    }
};

template <typename Value> class pointerMap : public pointerTableDetail::table<Value> {
public:
    pointerMap() = default;
    explicit pointerMap(size_t expected) { this->reserve(expected); }

    // Stores value for p unless p is there already; true when it was new.
    // Null is never stored.
    bool insert(const void *p, const Value &value)
    {
        auto at = this->place(p);
        if (at.second)
            at.first->value = value;
        return at.second;
    }

    // The value stored for p, or null.
    const Value *find(const void *p) const
    {
        const auto *at = pointerTableDetail::table<Value>::find(p);
        return at && at->key ? &at->value : nullptr;
    }
    Value *find(const void *p) { return const_cast<Value *>(static_cast<const pointerMap *>(this)->find(p)); }

    bool contains(const void *p) const { return find(p) != nullptr; }
};

// One bit per hash of a pointer, sixteen or more bits per pointer expected:
// a pointer whose bit is clear was certainly not added, and of the pointers
// never added about one in sixteen finds its bit set. A sixteenth of an
// exact set's memory, so that asking it about each of 10^5 elements costs
// what asking about 10^3 does; what it cannot rule out is settled exactly,
// and rarely.
class pointerFilter {
public:
    explicit pointerFilter(size_t expected)
    {
        size_t bits = 1024;
        shift_ = 54;
        while (bits < expected * 16) {
            bits *= 2;
            --shift_;
        }
        words_.assign(bits / 64, 0);
    }

    // Sets the pointer's bit; false when it was set already (the pointer,
    // or another of the same bit, was added before). Null is never added.
    bool add(const void *p)
    {
        if (!p)
            return false;
        const size_t bit = bitOf(p);
        uint64_t &word = words_[bit >> 6];
        const uint64_t mask = uint64_t{1} << (bit & 63);
        const bool fresh = !(word & mask);
        word |= mask;
        return fresh;
    }

    // False when the pointer was certainly not added.
    bool mayContain(const void *p) const
    {
        if (!p)
            return false;
        const size_t bit = bitOf(p);
        return (words_[bit >> 6] >> (bit & 63)) & 1;
    }

private:
    size_t bitOf(const void *p) const
    {
        return static_cast<size_t>((static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ull) >>
                                   shift_);
    }

    std::vector<uint64_t> words_;
    unsigned shift_;
};
