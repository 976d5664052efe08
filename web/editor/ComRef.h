#pragma once
// One counted reference of an interface, copied by adding a reference.

#include <utility>

#include "platform/base/Com.h"

template <typename T>
class ComRef {
public:
    ComRef() = default;
    // Takes over a reference the caller owns.
    static ComRef Adopt(T* p)
    {
        ComRef ref;
        ref.m_p = p;
        return ref;
    }
    // Adds a reference of its own.
    explicit ComRef(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ComRef(const ComRef& other) : ComRef(other.m_p) {}
    ComRef(ComRef&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ComRef& operator=(ComRef other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~ComRef()
    {
        if (m_p)
            m_p->Release();
    }
    // The interface another object answers for, or an empty reference.
    template <typename U>
    static ComRef Query(U* from, REFIID iid)
    {
        ComRef ref;
        if (from)
            from->QueryInterface(iid, reinterpret_cast<void**>(&ref.m_p));
        return ref;
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // For out parameters: empties the reference first.
    T** out()
    {
        *this = ComRef();
        return &m_p;
    }

private:
    T* m_p = nullptr;
};
