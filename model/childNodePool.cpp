#include "model/childNodePool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A freed slot is poisoned, so that a node used after it was freed is
// reported as on the heap.
#define QV_POISON(address, bytes) ASAN_POISON_MEMORY_REGION(address, bytes)
#define QV_UNPOISON(address, bytes) ASAN_UNPOISON_MEMORY_REGION(address, bytes)
#else
#define QV_POISON(address, bytes) ((void)(address), (void)(bytes))
#define QV_UNPOISON(address, bytes) ((void)(address), (void)(bytes))
#endif

namespace {

// A slot: the pool it belongs to (null: the heap's), then the node.
constexpr size_t HEADER_BYTES = sizeof(void *);
constexpr size_t SLOT_BYTES = HEADER_BYTES + childNodePool::NODE_BYTES;
constexpr size_t BLOCK_BYTES = 64 * 1024;
constexpr std::align_val_t BLOCK_ALIGNMENT{64};

childNodePool *&ownerOf(void *node)
{
    return *reinterpret_cast<childNodePool **>(static_cast<char *>(node) - HEADER_BYTES);
}

} // namespace

struct childNodePool::block {
    block *next;
};

childNodePool::childNodePool() : thread_(std::this_thread::get_id()) {}

childNodePool::~childNodePool()
{
    while (blocks_) {
        block *next = blocks_->next;
        QV_UNPOISON(blocks_, BLOCK_BYTES);
        ::operator delete(static_cast<void *>(blocks_), BLOCK_ALIGNMENT);
        blocks_ = next;
    }
}

childNodePool *childNodePool::create()
{
    return new childNodePool();
}

void childNodePool::retain()
{
    holders_.fetch_add(1, std::memory_order_relaxed);
}

void childNodePool::release()
{
    if (holders_.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Every node was taken through a holder, whose release came before
    // this one: the count of nodes handed out is final.
    const size_t taken = takenHere_.load(std::memory_order_relaxed);
    if (balance_.fetch_add(UNHELD - taken, std::memory_order_acq_rel) + (UNHELD - taken) == UNHELD)
        delete this;
}

size_t childNodePool::nodesInUse() const
{
    const size_t balance = balance_.load(std::memory_order_acquire);
    if (balance > UNHELD / 2)
        return UNHELD - balance;
    return takenHere_.load(std::memory_order_relaxed) - balance;
}

void *childNodePool::take(childNodePool *pool, size_t bytes)
{
    if (pool && bytes <= NODE_BYTES && std::this_thread::get_id() == pool->thread_)
        return pool->takeSlot();
    char *slot = static_cast<char *>(::operator new(HEADER_BYTES + bytes));
    *reinterpret_cast<childNodePool **>(slot) = nullptr;
    return slot + HEADER_BYTES;
}

void childNodePool::give(void *node) noexcept
{
    if (!node)
        return;
    childNodePool *pool = ownerOf(node);
    if (!pool) {
        ::operator delete(static_cast<char *>(node) - HEADER_BYTES);
        return;
    }
    pool->putSlot(node);
}

void *childNodePool::takeSlot()
{
    void *node;
    if (free_) {
        node = free_;
        QV_UNPOISON(node, NODE_BYTES);
        free_ = *static_cast<void **>(node);
    } else {
        if (next_ == end_) {
            auto *fresh = static_cast<block *>(::operator new(BLOCK_BYTES, BLOCK_ALIGNMENT));
            fresh->next = blocks_;
            blocks_ = fresh;
            // The first slot after the block's link, at a multiple of the
            // slot size, so that no node straddles two cache lines.
            next_ = reinterpret_cast<char *>(fresh) + SLOT_BYTES;
            end_ = reinterpret_cast<char *>(fresh) + BLOCK_BYTES;
        }
        node = next_ + HEADER_BYTES;
        next_ += SLOT_BYTES;
        ownerOf(node) = this;
    }
    takenHere_.store(takenHere_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return node;
}

void childNodePool::putSlot(void *node) noexcept
{
    // Only the pool's thread hands slots out again; a node freed elsewhere
    // stays unused until the pool goes.
    if (std::this_thread::get_id() == thread_) {
        *static_cast<void **>(node) = free_;
        free_ = node;
        QV_POISON(node, NODE_BYTES);
    }
    // The change that leaves the balance at "no holder, no node" is the last
    // one; it alone deletes, and no other caller touches the pool after its
    // change, which may already have been the last but one.
    if (balance_.fetch_add(1, std::memory_order_acq_rel) + 1 == UNHELD)
        delete this;
}
