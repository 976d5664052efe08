/*
 * Blocks and quotes are stored apart and joined only when a view is taken, through the text
 * GetCodeString gives for a stock. A new entry is built before the lock is taken, which is then
 * held only to put it in.
 */
#include "reports/calc/BlockStatTable.h"

#include "core/RecordHelpers.h"
#include "core/StockInfo.h"

void CBlockStatTable::ClearBlocks()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_blocks.clear();
}

void CBlockStatTable::AddBlock(const CString& name, const CPtrArray& members)
{
    Block block;
    block.name = name;
    for (void* member : members) {
        const auto* stock = static_cast<const CStockInfo*>(member);
        // A null member keeps its place as an empty entry, so positions still match the block's
        // list.
        block.members.push_back(stock ? std::optional<StockCode>(stock->m_code) : std::nullopt);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_blocks.push_back(std::move(block));
}

void CBlockStatTable::ClearQuotes()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_quotes.clear();
}

void CBlockStatTable::StoreQuote(const SnapshotQuote& quote)
{
    const CString key = GetCodeString(&quote.stock);
    std::lock_guard<std::mutex> guard(m_lock);
    m_quotes[key] = quote;
}

CBlockStatTable::View CBlockStatTable::TakeView() const
{
    View view;
    std::lock_guard<std::mutex> guard(m_lock);
    view.blocks = m_blocks;
    // Only the quotes the blocks' members can use.
    for (const Block& block : m_blocks)
        for (const auto& member : block.members) {
            if (!member)
                continue;
            const CString key = GetCodeString(&*member);
            // A member without a stored quote is left out, and a stock in several blocks is
            // entered once.
            if (auto it = m_quotes.find(key); it != m_quotes.end())
                view.quotes.emplace(key, it->second);
        }
    return view;
}

CBlockStatTable& GetBlockStatTable()
{
    static CBlockStatTable table;
    return table;
}
