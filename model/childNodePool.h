#pragma once

// Where the nodes of the groups' child lists live. A list node allocated on
// its own lies wherever the heap had room: among the element it was made
// with, a kilobyte from the next node, so that a walk over 10^5 children
// waits for memory at every node. The project keeps a pool of node slots
// instead, handed out in order from large blocks: the nodes of children
// added one after another lie side by side, two to a cache line, and a walk
// over them reads memory in order.
//
// Every slot starts with the pool it came from (or nothing, for a node the
// heap gave), so that any list can free any node: lists of different groups
// and projects splice nodes between them as before. The pool lives while
// its project, a group's list made for it or any of its nodes does; nodes
// freed on another thread than the one that made the pool are not used
// again, and on that thread the heap gives the nodes.

#include <atomic>
#include <cstddef>
#include <thread>
#include <type_traits>

class childNodePool {
public:
    // Bytes a slot holds for a node: one of a list of pointers.
    static constexpr size_t NODE_BYTES = 3 * sizeof(void *);

    // A pool for lists of the calling thread, held by its maker until
    // release.
    static childNodePool *create();
    // Another holder (a list made for the pool) and its release.
    void retain();
    // The holder lets go; the pool goes when no holder and no node is left.
    void release();

    // Room for one node of the given size; from the pool when it fits and
    // the call comes from the pool's thread, else from the heap. A null pool
    // takes from the heap.
    static void *take(childNodePool *pool, size_t bytes);
    // Frees what take gave, whichever pool or heap it came from.
    static void give(void *node) noexcept;

    // Nodes of the pool in use.
    size_t nodesInUse() const;

    childNodePool(const childNodePool &) = delete;
    childNodePool &operator=(const childNodePool &) = delete;

private:
    childNodePool();
    ~childNodePool();
    void *takeSlot();
    void putSlot(void *node) noexcept;
    struct block;
    block *blocks_ = nullptr; // every block, the newest first
    char *next_ = nullptr; // the next unused slot of the newest block
    char *end_ = nullptr;
    void *free_ = nullptr; // freed slots, linked through their node bytes
    std::thread::id thread_;
    // Nodes handed out, counted by the pool's thread alone, without a locked
    // instruction, which would hold up the memory reads of a pass that adds
    // many elements.
    std::atomic<size_t> takenHere_{0};
    // Whether the pool may go is decided on one count, which every free and
    // the last holder's release change in one step each: the nodes freed
    // anywhere while a holder is left (far below UNHELD / 2); once none is,
    // UNHELD less the nodes still in use. It reaches UNHELD exactly once, at
    // the last change.
    static constexpr size_t UNHELD = ~(~size_t(0) >> 1);
    std::atomic<size_t> balance_{0};
    std::atomic<size_t> holders_{1}; // the maker and the lists made for the pool
};

// The allocator of the child lists: nodes from the pool it was made with, or
// from the heap without one. All of them free each other's nodes, so lists
// compare equal and splice, swap and move between any two; a list keeps
// its own allocator through swaps and assignments, and a copy of a list
// takes its nodes from the heap. Only a group's own list holds the pool, so
// a list made with a group's allocator must not outlive the group.
template <typename T> class childNodeAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::false_type;
    using propagate_on_container_swap = std::false_type;
    using is_always_equal = std::true_type;

    childNodeAllocator() noexcept = default;
    explicit childNodeAllocator(childNodePool *pool) noexcept : pool_(pool) {}
    template <typename U> childNodeAllocator(const childNodeAllocator<U> &other) noexcept : pool_(other.pool()) {}

    T *allocate(size_t count)
    {
        static_assert(alignof(T) <= alignof(void *), "a slot holds pointer-aligned nodes");
        return static_cast<T *>(childNodePool::take(pool_, count * sizeof(T)));
    }
    void deallocate(T *node, size_t) noexcept { childNodePool::give(node); }

    childNodeAllocator select_on_container_copy_construction() const { return childNodeAllocator(); }
    childNodePool *pool() const noexcept { return pool_; }

    template <typename U> bool operator==(const childNodeAllocator<U> &) const noexcept { return true; }
    template <typename U> bool operator!=(const childNodeAllocator<U> &) const noexcept { return false; }

private:
    childNodePool *pool_ = nullptr;
};
