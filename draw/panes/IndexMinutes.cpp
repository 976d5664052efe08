/*
 * Formats an index's latest minute as a title and builds the packet that asks for its minutes.
 * Title and TitleColour read the price at count - 1, so count must not exceed the size of prices.
 * Request needs a stock; the title methods cope without one while count is 0.
 */
#include "draw/panes/IndexMinutes.h"

#include <cstdlib>
#include <cstring>

#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "platform/gdi/DC.h"

CString IndexMinutes::Title() const
{
    if (!stock)
        return CString();
    CString text = stock->GetName();
    if (count > 0) {
        const int32_t last = prices[static_cast<size_t>(count) - 1];
        // Prices are in thousandths: 3245670 against a reference of 3250000 shows 3245.67 and
        // 4.33.
        CString values;
        // The colour tells the direction.
        values.Format("  %.2f  %.2f", last * 0.001, std::abs(last - stock->m_nRefPrice) * 0.001);
        text += values;
    }
    return text;
}

int IndexMinutes::TitleColour() const
{
    if (count <= 0)
        return 6;
    const int32_t last = prices[static_cast<size_t>(count) - 1];
    return last > stock->m_nRefPrice ? 9 : last < stock->m_nRefPrice ? 10 : 11;
}

void IndexMinutes::Request(BYTE serial, uint32_t owner, CPtrArray* stocks, CPtrArray* packets,
                           CWordArray* lengths) const
{
    constexpr int kSize = 28;
    uint8_t* packet = AllocRequestPacket(kSize);
    std::memset(packet, 0, kSize);
    const uint16_t items = 1;
    WriteRequestHeader(packet, kMinuteAnswer, serial, owner, stock->m_code, items);
    std::memcpy(packet + 20, &stock->m_code, 8);
    // The packet and its length must land at the same index. Without both arrays nobody would take
    // the packet, so it is freed here.
    if (packets != nullptr && lengths != nullptr) {
        packets->Add(packet);
        lengths->Add(kSize);
    } else {
        FreeRequestPacket(packet);
    }
    // The array gets a plain pointer; the stock stays owned by this struct.
    if (stocks != nullptr)
        stocks->Add(stock.get());
}

void IndexMinutes::DrawTitle(CDC* dc, const RECT& figure) const
{
    if (!stock)
        return;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetPublicData()->ColorOf(TitleColour()));
    dc->TextOut(figure.left + 60, figure.top + 2, Title());
}
