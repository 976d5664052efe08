#pragma once
// CList and the class library's typed lists: doubly linked, walked with
// POSITION cursors (GetHeadPosition, then GetNext until the cursor is null).
//
// A POSITION names one node of the list it came from and stays valid until
// that node is removed. A null POSITION where a node is required, or an
// element asked of an empty list, throws CInvalidArgException.

#include <utility>

#include "platform/base/Array.h"
#include "platform/base/Exception.h"
#include "platform/base/Object.h"
#include "platform/base/Position.h"
#include "platform/base/WinTypes.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct Node : __POSITION {
        explicit Node(ARG_TYPE value) : data(value) {}
        Node* pNext = nullptr;
        Node* pPrev = nullptr;
        TYPE data;
    };

public:
    // nBlockSize is the class library's allocation step; nodes come one by one here.
    explicit CList(INT_PTR nBlockSize = 10) {}
    ~CList() override { RemoveAll(); }
    CList(const CList& other) : CObject(other) { AppendAll(other); }
    CList& operator=(const CList& other)
    {
        if (this != &other) {
            RemoveAll();
            AppendAll(other);
        }
        return *this;
    }

    int GetCount() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return NonEmpty(m_pHead)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_pHead)->data; }
    TYPE& GetTail() { return NonEmpty(m_pTail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_pTail)->data; }

    TYPE RemoveHead()
    {
        Node* node = NonEmpty(m_pHead);
        TYPE value = std::move(node->data);
        Unlink(node);
        return value;
    }
    TYPE RemoveTail()
    {
        Node* node = NonEmpty(m_pTail);
        TYPE value = std::move(node->data);
        Unlink(node);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return LinkBefore(m_pHead, newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return LinkAfter(m_pTail, newElement); }
    // Adds copies of every element of pNewList, keeping their order.
    void AddHead(const CList* pNewList)
    {
        if (!pNewList)
            throw CInvalidArgException();
        const CList copy(*pNewList);  // pNewList may be this list
        for (Node* node = copy.m_pTail; node; node = node->pPrev)
            AddHead(node->data);
    }
    void AddTail(const CList* pNewList)
    {
        if (!pNewList)
            throw CInvalidArgException();
        const CList copy(*pNewList);
        AppendAll(copy);
    }

    void RemoveAll()
    {
        while (m_pHead)
            Unlink(m_pHead);
    }

    POSITION GetHeadPosition() const { return m_pHead; }
    POSITION GetTailPosition() const { return m_pTail; }

    // The element at rPosition; rPosition moves on to the next (or previous)
    // node, null after the last one.
    TYPE& GetNext(POSITION& rPosition)
    {
        Node* node = At(rPosition);
        rPosition = node->pNext;
        return node->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        Node* node = At(rPosition);
        rPosition = node->pNext;
        return node->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        Node* node = At(rPosition);
        rPosition = node->pPrev;
        return node->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        Node* node = At(rPosition);
        rPosition = node->pPrev;
        return node->data;
    }

    TYPE& GetAt(POSITION position) { return At(position)->data; }
    const TYPE& GetAt(POSITION position) const { return At(position)->data; }
    void SetAt(POSITION position, ARG_TYPE newElement) { At(position)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(At(position)); }

    // A null position inserts at the head (InsertBefore) or tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        return position ? LinkBefore(At(position), newElement) : AddHead(newElement);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        return position ? LinkAfter(At(position), newElement) : AddTail(newElement);
    }

    // First node after startAfter (from the head when null) whose element
    // equals searchValue; null when there is none.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        Node* node = startAfter ? At(startAfter)->pNext : m_pHead;
        for (; node; node = node->pNext) {
            if (node->data == searchValue)
                return node;
        }
        return nullptr;
    }
    // The node at a zero-based index; null when the index is out of range.
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        Node* node = m_pHead;
        while (nIndex-- > 0)
            node = node->pNext;
        return node;
    }

    // Count form, then the elements (as SerializeElements stores them).
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
            for (Node* node = m_pHead; node; node = node->pNext)
                SerializeElements<TYPE>(ar, &node->data, 1);
            return;
        }
        for (DWORD_PTR n = ar.ReadCount(); n > 0; --n) {
            TYPE value{};
            SerializeElements<TYPE>(ar, &value, 1);
            AddTail(value);
        }
    }

private:
    static Node* At(POSITION position)
    {
        if (!position)
            throw CInvalidArgException();
        return static_cast<Node*>(position);
    }
    static Node* NonEmpty(Node* node)
    {
        if (!node)
            throw CInvalidArgException();
        return node;
    }

    void AppendAll(const CList& other)
    {
        for (Node* node = other.m_pHead; node; node = node->pNext)
            AddTail(node->data);
    }

    // Links a new node before 'next' (at the tail when next is null).
    Node* LinkBefore(Node* next, ARG_TYPE value)
    {
        Node* node = new Node(value);  // owned by the list until Unlink
        node->pNext = next;
        node->pPrev = next ? next->pPrev : m_pTail;
        (node->pPrev ? node->pPrev->pNext : m_pHead) = node;
        (next ? next->pPrev : m_pTail) = node;
        ++m_nCount;
        return node;
    }
    Node* LinkAfter(Node* prev, ARG_TYPE value) { return LinkBefore(prev ? prev->pNext : m_pHead, value); }

    void Unlink(Node* node)
    {
        (node->pPrev ? node->pPrev->pNext : m_pHead) = node->pNext;
        (node->pNext ? node->pNext->pPrev : m_pTail) = node->pPrev;
        --m_nCount;
        delete node;
    }

    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    int m_nCount = 0;
};

// Pointers are not owned and have no archive form.
class CPtrList : public CList<void*, void*> {
    DECLARE_DYNAMIC(CPtrList)
public:
    explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
    void Serialize(CArchive& ar) override {}
};

// Objects are not owned; they are stored through the object tags.
class CObList : public CList<CObject*, CObject*> {
    DECLARE_SERIAL(CObList)
public:
    explicit CObList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

class CStringList : public CList<CString, const CString&> {
    DECLARE_SERIAL(CStringList)
public:
    explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
