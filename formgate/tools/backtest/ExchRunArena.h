#pragma once
// Where an optimisation keeps its runs (stock runs, trades, statistics): every
// combination's runs stay until the next test, hundreds of megabytes of
// small lists that are never freed one by one. A walk thread puts each
// finished list into its arena, which takes memory in large huge-page blocks
// and gives it all back at once when the last run that uses it goes.

#include <algorithm>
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
    // A T made in the arena, destroyed with it (in reverse order): records
    // that several runs may hold are not destroyed by any one of them.
    template <class T, class... Args>
    T* Make(Args&&... args)
    {
        // Room for its end first: once made, it is never left undestroyed.
        if constexpr (!std::is_trivially_destructible_v<T>)
            if (m_ends.size() == m_ends.capacity())
                m_ends.reserve(std::max<size_t>(64, 2 * m_ends.capacity()));
        T* made = ::new (Allocate(sizeof(T))) T(std::forward<Args>(args)...);
        if constexpr (!std::is_trivially_destructible_v<T>)
            m_ends.push_back({made, [](void* at) { static_cast<T*>(at)->~T(); }});
        return made;
    }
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

    struct End {
        void* at;
        void (*destroy)(void*);
    };
    std::vector<Block> m_blocks;
    std::vector<End> m_ends;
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
