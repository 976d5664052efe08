#pragma once
// Where an optimisation keeps its runs (stock runs, trades, statistics): every
// combination's runs stay until the next test, hundreds of megabytes of
// small lists that are never freed one by one. A walk thread puts each
// finished list into its arena, which takes memory in large huge-page blocks
// and gives it all back at once when the last run that uses it goes.

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

class ExchRunArena {
public:
    ExchRunArena() = default;
    ~ExchRunArena();
    ExchRunArena(const ExchRunArena&) = delete;
    ExchRunArena& operator=(const ExchRunArena&) = delete;

    // Room for `bytes`, aligned for any trade field; only the arena's own
    // thread asks. Never null: throws std::bad_alloc.
    void* Allocate(size_t bytes);
    // The next Allocate answers `at`, room of the size it will ask for that
    // holds equal values already: a list equal to one kept is laid over it,
    // and until EndLay its elements are not constructed (written) again.
    void Lay(void* at) { m_reuse = at; }
    void EndLay() { m_laying = false; }
    bool Laying() const { return m_laying; }

private:
    struct Block {
        void* base = nullptr;
        size_t size = 0;
        bool mapped = false;  // else from the heap
    };
    void NewBlock(size_t atLeast);

    std::vector<Block> m_blocks;
    char* m_next = nullptr;
    char* m_end = nullptr;
    void* m_reuse = nullptr;
    bool m_laying = false;
};

// A list's allocator: the heap while the list grows (no arena), the arena
// once the finished list was moved there. Copies go to the heap.
template <class T>
struct ExchRunAllocator {
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    ExchRunArena* arena = nullptr;

    ExchRunAllocator() = default;
    explicit ExchRunAllocator(ExchRunArena* to) : arena(to) {}
    template <class U>
    ExchRunAllocator(const ExchRunAllocator<U>& other) : arena(other.arena)
    {
    }

    ExchRunAllocator select_on_container_copy_construction() const { return {}; }
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        if (arena && arena->Laying())
            return;
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    T* allocate(size_t n)
    {
        return arena ? static_cast<T*>(arena->Allocate(n * sizeof(T))) : std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n)
    {
        if (!arena)
            std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const ExchRunAllocator<U>& other) const
    {
        return arena == other.arena;
    }
};
