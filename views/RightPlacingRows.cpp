/*
 * Lists a stock's ex-rights events and formats each into one line: the date first, then the values
 * that are not zero.
 */
#include "views/RightPlacingRows.h"

CString PlacingRowText(const ExRightsEvent& event)
{
    const int date = event.m_nDate;
    CString text;
    // The date is packed as yyyymmdd: 20050617 gives 2005 % 100 = 05, 617 / 100 = 06 and 17.
    text.Format("%02d/%02d/%02d", (date / 10000) % 100, (date % 10000) / 100, date % 100);
    CString part;
    if (event.m_fBonus != 0) {
        part.Format(" 10送%.3f", event.m_fBonus * 10.0);
        text += part;
    }
    if (event.m_fRights != 0) {
        part.Format(" 10配%.3f", event.m_fRights * 10.0);
        text += part;
    }
    if (event.m_fPrice != 0) {
        part.Format(" 配价%.3f元", static_cast<double>(event.m_fPrice));
        text += part;
    }
    if (event.m_fDividend != 0) {
        part.Format(" 10派%.3f元", event.m_fDividend * 10.0);
        text += part;
    }
    return text;
}

std::vector<CString> PlacingRows(const StockCode* code)
{
    std::vector<CString> rows;
    CPtrArray events;
    const int count = GetExRightsList(code, &events);
    // A negative count would turn into a huge unsigned size in reserve, so it becomes 0; the loop
    // then adds no rows.
    rows.reserve(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i)
        if (const auto* event = static_cast<const ExRightsEvent*>(events.GetAt(i)))
            rows.push_back(PlacingRowText(*event));
    return rows;
}
