// Arena allocator for the objects of one DXF model. Memory is handed out from
// 64 KB blocks and released in one sweep; requests above 32 KB get a block of
// their own.
#ifndef DXFR_MEMORY_POOL_H
#define DXFR_MEMORY_POOL_H

#include <cstddef>

class dxfrMemoryPool {
public:
    static constexpr size_t blockSize = 65536;
    static constexpr size_t largeRequest = 32768;

    dxfrMemoryPool();
    ~dxfrMemoryPool();
    dxfrMemoryPool(const dxfrMemoryPool &) = delete;
    dxfrMemoryPool &operator=(const dxfrMemoryPool &) = delete;

    // The request starts at a multiple of the alignment within its block
    // (0 and 1: anywhere); an alignment above alignof(max_align_t), which the
    // blocks themselves do not have, gives null. Null when the memory cannot
    // be had.
    void *allocate(size_t size, size_t alignment);
    // A NUL-terminated copy of the text in the pool, or null.
    char *duplicate(const char *text);
    // Frees every block; the pool can be used again afterwards.
    void release();

    size_t ordinaryBlockCount() const;
    size_t largeBlockCount() const;

private:
    struct alignas(std::max_align_t) Block {
        Block *next;
        size_t used;
        size_t capacity;
        unsigned char *data() { return reinterpret_cast<unsigned char *>(this + 1); }
    };
    static Block *newBlock(size_t capacity);
    bool addOrdinaryBlock();

    Block *current_ = nullptr; // head of the ordinary blocks
    Block *large_ = nullptr;
};

#endif
