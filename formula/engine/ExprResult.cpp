/*
 * Manages the series array of an evaluation and the argument list of a call. The borrowed flag
 * decides who frees the array: FreeSeries gives back an owned array and merely forgets a borrowed
 * one. Both sizing methods reuse an owned array of the right length and otherwise replace it. The
 * argument list creates its vector at the first insertion, so an empty list costs one null
 * pointer.
 */
#include "formula/engine/ExprResult.h"

#include <algorithm>

ExprResult::ExprResult(uint32_t initialFlags) : flags(initialFlags) {}

ExprResult::ExprResult(const ExprResult* parent)
{
    if (parent) {
        source = parent->source;
        stock = parent->stock;
    }
}

ExprResult::~ExprResult()
{
    FreeSeries();
    scalar.Release();
}

void ExprResult::FreeSeries()
{
    if (series && !(flags & kResultBorrowed))
        HostFree(series, kAllocCalcValues);
    series = nullptr;
    count = 0;
}

void ExprResult::Borrow(CalcValue* data, int32_t n)
{
    // The old array must go while the flags still tell whether it is owned; with the borrowed flag
    // set first, an owned array would never be freed.
    FreeSeries();
    flags |= kResultBorrowed;
    series = data;
    count = data ? n : 0;
}

void ExprResult::SetSize(int32_t n, CalcValue fill)
{
    if (n <= 0) {
        FreeSeries();
    } else {
        // A borrowed series is never written or kept: the record takes an
        // array of its own, which it then owns (and frees).
        bool fresh = false;
        if (n != count || !series || (flags & kResultBorrowed)) {
            // FreeSeries needs the old borrowed flag, so the flag is cleared after it. FreeSeries
            // also sets count to 0, which stays true if the allocation then fails.
            FreeSeries();
            flags &= ~kResultBorrowed;
            series = static_cast<CalcValue*>(HostAlloc(n, kAllocCalcValues));
            if (series)
                count = n;
            fresh = true;
        }
        // A new array comes from the host with every element invalid already.
        if (series && !(fresh && fill.value == kInvalidValue))
            FillValues(series, n, CalcValue(fill.value));
    }
    fill.Release();
}

bool ExprResult::SetSizeToWrite(int32_t n)
{
    if (n <= 0) {
        FreeSeries();
        return false;
    }
    if (n != count || !series || (flags & kResultBorrowed)) {
        FreeSeries();
        flags &= ~kResultBorrowed;
        series = HostAllocSeriesToWrite(n);
        if (series)
            count = n;
    }
    return series != nullptr;
}

// ---- CalcArgList ----

ExprNode* CalcArgList::GetAt(int32_t i) const
{
    if (!m_nodes || i < 0 || i >= static_cast<int32_t>(m_nodes->size()))
        return nullptr;
    return (*m_nodes)[static_cast<size_t>(i)];
}

int32_t CalcArgList::GetSize() const
{
    return m_nodes ? static_cast<int32_t>(m_nodes->size()) : 0;
}

std::vector<ExprNode*>* CalcArgList::EnsureArray()
{
    if (!m_nodes)
        m_nodes = std::make_unique<std::vector<ExprNode*>>();
    return m_nodes.get();
}

void CalcArgList::Add(ExprNode* node)
{
    if (node)
        EnsureArray()->push_back(node);
}

void CalcArgList::InsertAt(int32_t index, ExprNode* node)
{
    if (!node)
        return;
    auto* nodes = EnsureArray();
    // An index out of range goes to the nearest end: with 2 nodes, -1 inserts in front and 9
    // appends.
    const auto at = std::clamp<int32_t>(index, 0, static_cast<int32_t>(nodes->size()));
    nodes->insert(nodes->begin() + at, node);
}
