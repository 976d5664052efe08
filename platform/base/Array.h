#pragma once
// CArray and the class library's typed arrays, over std::vector.
//
// Sizes and indexes come back as int: the program's records and archives
// count in 32-bit values, and "ar << arr.GetSize()" must keep writing four
// bytes. An index outside the array throws CInvalidArgException instead of
// touching memory that is not there.

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/Archive.h"
#include "platform/base/CString.h"
#include "platform/base/Exception.h"
#include "platform/base/Object.h"
#include "platform/base/WinTypes.h"

// Stores or loads nCount elements. Plain data goes as its raw bytes (the
// class library's default), strings in the archive string form, CObject
// pointers through the object tags; other pointers and types have no archive
// form.
template <class TYPE>
void SerializeElements(CArchive& ar, TYPE* pElements, INT_PTR nCount)
{
    if (nCount <= 0)
        return;
    if constexpr (std::is_same_v<TYPE, CString>) {
        for (INT_PTR i = 0; i < nCount; ++i) {
            if (ar.IsStoring())
                ar << pElements[i];
            else
                ar >> pElements[i];
        }
    } else if constexpr (std::is_same_v<TYPE, CObject*>) {
        for (INT_PTR i = 0; i < nCount; ++i) {
            if (ar.IsStoring())
                ar.WriteObject(pElements[i]);
            else
                pElements[i] = ar.ReadObject(nullptr);
        }
    } else if constexpr (std::is_pointer_v<TYPE>) {
        throw CNotSupportedException();  // an address means nothing in a file
    } else if constexpr (std::is_trivially_copyable_v<TYPE>) {
        const size_t bytes = static_cast<size_t>(nCount) * sizeof(TYPE);
        if (ar.IsStoring()) {
            ar.Write(pElements, static_cast<UINT>(bytes));
        } else if (ar.Read(pElements, static_cast<UINT>(bytes)) != bytes) {
            throw CArchiveException(CArchiveException::endOfFile);
        }
    } else {
        throw CNotSupportedException();
    }
}

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
    static_assert(!std::is_same_v<TYPE, bool>, "use BOOL or BYTE elements: vector<bool> has no element addresses");

public:
    CArray() = default;

    int GetSize() const { return static_cast<int>(m_data.size()); }
    int GetCount() const { return GetSize(); }
    int GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return m_data.empty(); }

    // New elements are value-initialised (zero for plain data). nGrowBy is
    // the class library's allocation step; the vector grows on its own.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        if (nNewSize < 0)
            throw CInvalidArgException();
        m_data.resize(static_cast<size_t>(nNewSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[Checked(nIndex)] = newElement; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
    TYPE& operator[](INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    const TYPE& operator[](INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }

    // Null while the array is empty.
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }

    // Grows the array to hold nIndex when needed.
    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0)
            throw CInvalidArgException();
        if (static_cast<size_t>(nIndex) >= m_data.size()) {
            TYPE copy(newElement);  // newElement may refer into the array
            m_data.resize(static_cast<size_t>(nIndex) + 1);
            m_data[static_cast<size_t>(nIndex)] = std::move(copy);
        } else {
            m_data[static_cast<size_t>(nIndex)] = newElement;
        }
    }
    int Add(ARG_TYPE newElement)
    {
        m_data.push_back(TYPE(newElement));
        return GetUpperBound();
    }
    // Appends the elements of src; returns the index of the first of them.
    int Append(const CArray& src)
    {
        const int first = GetSize();
        if (&src == this) {
            const std::vector<TYPE> copy(m_data);
            m_data.insert(m_data.end(), copy.begin(), copy.end());
        } else {
            m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        }
        return first;
    }
    void Copy(const CArray& src)
    {
        if (&src != this)
            m_data = src.m_data;
    }

    // Inserts nCount copies at nIndex; an index past the end first grows the
    // array with value-initialised elements up to it.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0)
            throw CInvalidArgException();
        TYPE copy(newElement);  // newElement may refer into the array
        const size_t at = static_cast<size_t>(nIndex);
        if (at > m_data.size())
            m_data.resize(at);
        m_data.insert(m_data.begin() + static_cast<std::ptrdiff_t>(at), static_cast<size_t>(nCount), copy);
    }
    // Inserts all elements of pNewArray at nStartIndex (padding as above).
    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray)
    {
        if (nStartIndex < 0 || !pNewArray)
            throw CInvalidArgException();
        const std::vector<TYPE> copy(pNewArray->m_data);
        const size_t at = static_cast<size_t>(nStartIndex);
        if (at > m_data.size())
            m_data.resize(at);
        m_data.insert(m_data.begin() + static_cast<std::ptrdiff_t>(at), copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize())
            throw CInvalidArgException();
        auto first = m_data.begin() + static_cast<std::ptrdiff_t>(nIndex);
        m_data.erase(first, first + static_cast<std::ptrdiff_t>(nCount));
    }

    // Count form, then the elements (SerializeElements). Loading grows the
    // array step by step, so a damaged count meets the end of the data
    // before it can ask for a huge block; the elements read so far stay.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(m_data.size()));
            SerializeElements<TYPE>(ar, m_data.data(), static_cast<INT_PTR>(m_data.size()));
            return;
        }
        m_data.clear();
        DWORD_PTR remaining = ar.ReadCount();
        // Elements that own something (strings, objects) come one at a time,
        // so a failure never drops one that was read.
        constexpr DWORD_PTR kStep = std::is_trivially_copyable_v<TYPE> && !std::is_pointer_v<TYPE> ? 4096 : 1;
        while (remaining > 0) {
            const size_t old = m_data.size();
            const size_t step = static_cast<size_t>(std::min(remaining, kStep));
            m_data.resize(old + step);
            try {
                SerializeElements<TYPE>(ar, m_data.data() + old, static_cast<INT_PTR>(step));
            } catch (...) {
                m_data.resize(old);
                throw;
            }
            remaining -= step;
        }
    }

    // Standard iteration, for range-for and algorithms.
    auto begin() { return m_data.begin(); }
    auto end() { return m_data.end(); }
    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }

private:
    size_t Checked(INT_PTR nIndex) const
    {
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_data.size())
            throw CInvalidArgException();
        return static_cast<size_t>(nIndex);
    }

    std::vector<TYPE> m_data;
};

// The class library's named arrays. Each is a class of its own (code may
// declare them ahead); the serializable ones keep the class library's
// archive form: the count, then the elements.
class CByteArray : public CArray<BYTE, BYTE> {
    DECLARE_SERIAL(CByteArray)
};

class CWordArray : public CArray<WORD, WORD> {
    DECLARE_SERIAL(CWordArray)
};

class CUIntArray : public CArray<UINT, UINT> {
    DECLARE_SERIAL(CUIntArray)
};

class CDWordArray : public CArray<DWORD, DWORD> {
    DECLARE_SERIAL(CDWordArray)
};

// Pointers have no archive form; the array does not own what they point at.
class CPtrArray : public CArray<void*, void*> {
    DECLARE_DYNAMIC(CPtrArray)
public:
    void Serialize(CArchive& ar) override {}
};

// Objects are stored through the object tags; the array does not own them,
// but objects it loads belong to the caller.
class CObArray : public CArray<CObject*, CObject*> {
    DECLARE_SERIAL(CObArray)
};

class CStringArray : public CArray<CString, const CString&> {
    DECLARE_SERIAL(CStringArray)
};
