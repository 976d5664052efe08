#include "views/ViewCompare.h"

#include "core/StockCode.h"

IMPLEMENT_DYNCREATE(CViewCompare, CViewQuote)
IMPLEMENT_DYNCREATE(CViewTLFX, CViewCompare)

int CViewCompare::ChangeStock(const PageStockRecord* record, int lookUp, int redraw, int c, int minute)
{
    PageStockRecord block = m_context;
    if (record)
        block.m_code = record->m_code;
    block.m_nPageKind = IsIndexType(block.m_code.m_wMarket) ? 36 : 105;
    block.m_nParam = ParamFor(block.m_nParam);
    // The stock list the page moves through survives the change.
    CPtrArray list;
    if (m_stockList)
        list.Copy(*m_stockList);
    const int result = CViewQuote::ChangeStock(&block, lookUp, redraw, c, minute);
    if (list.GetSize() > 0)
        SetStockList(&m_context, &list, -1);
    LayoutContent(RECT{}, -1);
    return result;
}

int32_t CViewTLFX::ParamFor(int32_t param) const
{
    const auto value = static_cast<uint32_t>(param);
    return static_cast<int32_t>((value & 0xFF00FF00u) | 0x00010006u);
}
