/*
 * Hands out memory by moving an offset through the newest ordinary block; space left in older
 * blocks is not used again. Requests above largeRequest go to a second list and leave the current
 * block as it is. Single allocations cannot be given back: release frees both lists at once and
 * runs no destructors, so objects in the pool must be destroyed before it.
 */
#include "dxf/dxfrMemoryPool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {
// Block headers are padded so that a block's data starts at the malloc
// alignment, which is what allocate() promises at most.
constexpr size_t maxAlign = alignof(std::max_align_t);
} // namespace

dxfrMemoryPool::dxfrMemoryPool()
{
    // A failure is not reported here; current_ stays null and allocate tries again.
    addOrdinaryBlock();
}

dxfrMemoryPool::~dxfrMemoryPool()
{
    release();
}

dxfrMemoryPool::Block *dxfrMemoryPool::newBlock(size_t capacity)
{
    static_assert(sizeof(Block) % maxAlign == 0, "block header must keep data aligned");
    // Keeps the sum below from wrapping to a small size.
    if (capacity > SIZE_MAX - sizeof(Block))
        return nullptr;
    Block *block = static_cast<Block *>(std::malloc(sizeof(Block) + capacity));
    if (!block)
        return nullptr;
    block->next = nullptr;
    block->used = 0;
    block->capacity = capacity;
    return block;
}

bool dxfrMemoryPool::addOrdinaryBlock()
{
    Block *block = newBlock(blockSize);
    if (!block)
        return false;
    block->next = current_;
    current_ = block;
    return true;
}

void *dxfrMemoryPool::allocate(size_t size, size_t alignment)
{
    // Blocks start at the malloc alignment: a larger one cannot be promised.
    if (alignment > maxAlign)
        return nullptr;
    if (size > largeRequest) {
        Block *block = newBlock(size);
        if (!block)
            return nullptr;
        block->used = size;
        block->next = large_;
        large_ = block;
        return block->data();
    }
    // A fresh block starts at offset 0 with 65536 bytes and a request here is at most 32768, so
    // the second attempt fits.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!current_ && !addOrdinaryBlock())
            return nullptr;
        size_t offset = current_->used;
        // With 5 bytes used and an alignment of 8, the offset becomes 8.
        if (alignment > 1 && offset % alignment != 0)
            offset += alignment - offset % alignment;
        // Compares with the space left instead of adding size to offset, which could overflow.
        if (offset <= current_->capacity && size <= current_->capacity - offset) {
            current_->used = offset + size;
            return current_->data() + offset;
        }
        if (!addOrdinaryBlock())
            return nullptr;
    }
    return nullptr;
}

char *dxfrMemoryPool::duplicate(const char *text)
{
    if (!text)
        return nullptr;
    size_t length = std::strlen(text);
    // Characters need no alignment; the extra byte is for the NUL.
    char *copy = static_cast<char *>(allocate(length + 1, 1));
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

void dxfrMemoryPool::release()
{
    for (Block **list : {&current_, &large_}) {
        Block *block = *list;
        while (block) {
            // Read before the block that holds it is freed.
            Block *next = block->next;
            std::free(block);
            block = next;
        }
        *list = nullptr;
    }
}

size_t dxfrMemoryPool::ordinaryBlockCount() const
{
    size_t n = 0;
    for (const Block *b = current_; b; b = b->next)
        ++n;
    return n;
}

size_t dxfrMemoryPool::largeBlockCount() const
{
    size_t n = 0;
    for (const Block *b = large_; b; b = b->next)
        ++n;
    return n;
}
