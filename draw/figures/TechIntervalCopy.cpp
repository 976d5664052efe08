// The dragged interval of a K-line figure copied as text: the bars with
// their prices and the indicator's values.
#include <algorithm>

#include "draw/base/NumberFormat.h"
#include "draw/figures/TechAnalysisObj.h"
#include "draw/figures/TechKLine.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/Clipboard.h"

namespace {

// A price as the tables show it, without the sign character in front.
CString PriceText(int32_t price, int priceUnit, int decimals)
{
    char text[64] = {};
    // FormatNumberText puts a sign character in front of the digits, so the text is returned from
    // its second character on, unless nothing was written.
    FormatNumberText(price, 0, priceUnit, static_cast<int16_t>(decimals), text, 0);
    return CString(text[0] ? text + 1 : text);
}

}  // namespace

// Builds a tab-separated table: a header row, then one row per bar of the dragged interval. An
// empty string means there is no owner, no bars or no interval, and then firstDate and lastDate
// are left unwritten.
CString CTechAnalysisObj::IntervalDataText(int priceUnit, int decimals, int* firstDate, int* lastDate) const
{
    const KLineRecord* bars = m_pOwner ? m_pOwner->Bars() : nullptr;
    if (!bars)
        return CString();
    int first = 0, last = -1;
    if (!m_pOwner->GetDraggedInterval(&first, &last))
        return CString();
    // The dragged interval includes its last bar, while end is exclusive and held to the bar
    // count: last 9 gives end 10, or 8 when only 8 bars are loaded.
    const int end = std::min(last + 1, m_pOwner->BarCount());
    if (first >= end)
        return CString();
    if (priceUnit == 0)
        priceUnit = 1000;

    CString text = " 时  间  \t开盘价\t最高价\t最低价\t收盘价\t成交量\t成交额\t";
    for (const auto& line : m_lines)
        text += (line->name.IsEmpty() ? m_title.m_strName : line->name) + "\t";
    text += "\r\n";
    for (int i = first; i < end; ++i) {
        const KLineRecord& b = bars[i];
        CString row;
        row.Format("%d\t", static_cast<int>(b.m_nDate));
        for (int32_t price : {b.m_nOpen, b.m_nHigh, b.m_nLow, b.m_nClose})
            row += PriceText(price, priceUnit, decimals) + "\t";
        CString sizes;
        sizes.Format("%d\t%d\t", static_cast<int>(b.m_nVolume), static_cast<int>(b.m_nAmount));
        row += sizes;
        for (const auto& line : m_lines) {
            const size_t at = static_cast<size_t>(i);
            // A series may be shorter than the bars or hold values that are not exported. Such a
            // cell keeps its tab, so the later columns stay under their headers.
            if (at < line->series.size() && Exported(line->series[at])) {
                CString value;
                value.Format("%f\t", line->series[at].value);
                row += value;
            } else {
                row += "\t";
            }
        }
        text += row + "\r\n";
    }
    if (firstDate)
        *firstDate = bars[first].m_nDate;
    if (lastDate)
        *lastDate = bars[end - 1].m_nDate;
    return text;
}

// The message box appears only after the clipboard took the text; an empty table or a refused
// clipboard gives FALSE without one.
BOOL CTechAnalysisObj::CopyIntervalData(HWND owner, int priceUnit, int decimals)
{
    int firstDate = 0, lastDate = 0;
    const CString text = IntervalDataText(priceUnit, decimals, &firstDate, &lastDate);
    if (text.IsEmpty())
        return FALSE;
    if (!tidemark::window::SetClipboardText(text.GetString(), owner))
        return FALSE;
    CString message;
    message.Format("已复制%d至%d数据到剪贴板上!", firstDate, lastDate);
    AfxMessageBox(message);
    return TRUE;
}
