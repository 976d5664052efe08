/*
 * Fetches one stock's quote and paints it as a large centred block. MakeRequest builds the packet,
 * OnUpdate copies four prices out of the matching answer into m_quote and asks for a repaint, and
 * Draw turns them into text. TableStock picks the stock for all three, unless the caller hands
 * MakeRequest one. The previous close comes from the stock record, not from the answer. Until a
 * quote has arrived, m_bHasQuote keeps Draw to the title line.
 */
#include "draw/base/DrawBigQuoteTable.h"

#include <cstring>

#include "comm/Packet.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/NumberFormat.h"
#include "draw/base/PacketFields.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"

IMPLEMENT_DYNCREATE(CDrawBigQuoteTable, CQKDrawObj)

namespace {

// The market block of a quote item starts 192 bytes into the item.
constexpr int kItemMarketBlock = 192;

constexpr COLORREF kGrey = RGB(0x96, 0x96, 0x96);
constexpr COLORREF kLabelGrey = RGB(0x64, 0x64, 0x64);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

struct FontSpec {
    const char* face;
    int size;
    int style;
};
// Draw picks fonts by index, so the order matters: 0 for the title, 2 for the last price, 3 for
// the change, 4 for the labels and 5 for their values.
constexpr FontSpec kFonts[] = {{"楷体_GB2312", 24, 2}, {"Arial Black", 22, 0}, {"Arial Black", 24, 0},
                               {"Arial Black", 22, 0}, {"楷体_GB2312", 20, 2}, {"Arial Black", 18, 0}};

CString Price(int32_t value, int unit)
{
    char text[64] = {};
    FormatNumberText(value, 0, unit, 2, text, FORMAT_NO_SIGN);
    CString s(text);
    // Blanks at the ends would count in the measured widths and push the centred text aside.
    s.Trim();
    return s;
}

}  // namespace

CDrawBigQuoteTable::CDrawBigQuoteTable() : CDrawBigQuoteTable(nullptr) {}

CDrawBigQuoteTable::CDrawBigQuoteTable(const RECT* rect) : CQKDrawObj(rect)
{
    RemoveStyle(0xF00);
    AddStyle(0x4000000);
    for (const FontSpec& f : kFonts)
        m_fonts.emplace_back(CPublicData::MakeFont(f.face, f.size, f.style));
}

// Defined here because the header only forward-declares CFont, and unique_ptr needs the complete
// type to delete it.
CDrawBigQuoteTable::~CDrawBigQuoteTable() = default;

// The first record given to SetStockInfos wins, then the object's own stock, then the view's
// current one; null when there is none. The object or view keeps ownership, and SetStockInfos
// destroys the records it replaces.
CStockInfo* CDrawBigQuoteTable::TableStock()
{
    if (!m_stocks.empty())
        return m_stocks.front().get();
    if (CStockInfo* own = GetCurCode())
        return own;
    return m_pView ? m_pView->GetCurStock() : nullptr;
}

void* CDrawBigQuoteTable::MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray*, CPtrArray*,
                                      CWordArray*)
{
    // Cleared first, so that a null return also reports no bytes.
    if (length)
        *length = 0;
    CStockInfo* info = stock && *stock ? *stock : TableStock();
    if (!info)
        return nullptr;
    uint8_t* packet = AllocRequestPacket(BIG_QUOTE_REQUEST_SIZE);
    RequestHeader header{};
    header.m_wType = PKT_CODE_LIST_QUOTES;
    header.m_bySerial = serial;
    header.m_dwOwner = GetOwnerKey();
    header.m_nCount = 1;
    std::memcpy(packet, &header, sizeof(header));
    std::memcpy(packet + sizeof(header), &info->m_code, sizeof(StockCode));
    m_bySerial = serial;
    if (length)
        *length = BIG_QUOTE_REQUEST_SIZE;
    return packet;
}

void CDrawBigQuoteTable::OnUpdate(void* pNewData, CQKView* pView, int length)
{
    if (!pNewData || !IsAnswerForCurrentRequest(pNewData, length) || !IsAnswerType(pNewData, PKT_CODE_LIST_QUOTES, length))
        return;
    // Looked up again on arrival: if the stock has changed since the request and the answer lacks
    // the new one, the old values stay.
    CStockInfo* stock = TableStock();
    if (!stock)
        return;
    const void* item = nullptr;
    if (FindQuoteRecord(pNewData, &item, &stock->m_code, length) < 0 || !item)
        return;
    // Open, high, low and last lead the item's market part.
    const AnswerBytes answer(pNewData, length);
    const size_t at = answer.OffsetOf(item);
    // All 16 bytes must lie inside the answer. For an item at 20 the block covers bytes 212 to
    // 227, so a shorter answer changes nothing.
    const uint8_t* block = at <= answer.size() ? answer.At(at + kItemMarketBlock, 16) : nullptr;
    if (!block)
        return;
    std::memcpy(&m_quote.open, block, 4);
    std::memcpy(&m_quote.high, block + 4, 4);
    std::memcpy(&m_quote.low, block + 8, 4);
    std::memcpy(&m_quote.last, block + 12, 4);
    m_bHasQuote = true;
    m_oldRect = m_rect;
    if (CQKView* view = pView ? pView : m_pView)
        view->InvalidateObject(this);
}

void CDrawBigQuoteTable::SetStockInfos(const CStockInfo* records, int count, CQKView* view)
{
    if (!records || count < 0)
        return;
    // A count of 0 gets this far and empties the list, after which TableStock falls back to the
    // other sources.
    m_stocks.clear();
    for (int i = 0; i < count; ++i) {
        auto copy = std::make_unique<CStockInfo>();
        copy->CopyFrom(&records[i]);
        m_stocks.push_back(std::move(copy));
    }
    // The stored prices belong to the former stock and must not appear under the new title.
    m_bHasQuote = false;
    m_oldRect = m_rect;
    if (view)
        view->InvalidateObject(this);
}

void CDrawBigQuoteTable::Draw(CDC* dc, const RECT*)
{
    CStockInfo* stock = TableStock();
    if (!dc || !stock)
        return;
    int oldMode = dc->SetBkMode(TRANSPARENT);
    CFont* oldFont = dc->SelectObject(m_fonts[0].get());
    COLORREF oldColor = dc->SetTextColor(kGrey);
    // Rows sit at fixed pixel steps whatever the object's height. From a top of 0 the title takes
    // 0 to 30, the price 34 to 68, the change 70 to 96, and the two pairs start at 100 and 130.
    RECT line = m_rect;
    line.bottom = line.top + 30;
    CString title = stock->GetCode() + " " + stock->GetName();
    dc->DrawText(title, &line, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    if (m_bHasQuote) {
        int unit = GetStockPriceUnit(&stock->m_code);
        int32_t previous = stock->m_nRefPrice;
        ::OffsetRect(&line, 0, 34);
        line.bottom = line.top + 34;
        dc->SelectObject(m_fonts[2].get());
        dc->SetTextColor(kBlack);
        dc->DrawText(Price(m_quote.last, unit), &line, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        ::OffsetRect(&line, 0, 36);
        line.bottom = line.top + 26;
        // An unchanged price counts as up. The smaller price is taken from the larger, so 990
        // after 1000 gives Down with a difference of 10 units.
        bool down = m_quote.last < previous;
        std::snprintf(m_text, sizeof(m_text), down ? "Down %s On The Day" : "Up %s On The Day",
                      Price(down ? previous - m_quote.last : m_quote.last - previous, unit).GetString());
        dc->SelectObject(m_fonts[3].get());
        dc->SetTextColor(down ? kGreen : kRed);
        dc->DrawText(m_text, -1, &line, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        auto pair = [&](const char* leftLabel, int32_t leftValue, const char* rightLabel, int32_t rightValue) {
            ::OffsetRect(&line, 0, 30);
            CString value1 = Price(leftValue, unit);
            CString value2 = Price(rightValue, unit);
            dc->SelectObject(m_fonts[4].get());
            int labelWidth = dc->GetTextExtent(leftLabel).cx + dc->GetTextExtent(rightLabel).cx;
            dc->SelectObject(m_fonts[5].get());
            int valueWidth = dc->GetTextExtent(value1).cx + dc->GetTextExtent(value2).cx;
            // The 24 is the space between the four pieces: 4 after each of the first three plus
            // the extra 12 in the middle. Change it together with those steps, or the row is no
            // longer centred.
            int total = labelWidth + valueWidth + 24;
            int x = line.left + (line.right - line.left - total) / 2;
            // Captures x by reference, so each call starts where the one before ended.
            auto piece = [&](const char* text, CFont* font, COLORREF color, int dy) {
                dc->SelectObject(font);
                dc->SetTextColor(color);
                dc->TextOut(x, line.top + dy, text, static_cast<int>(std::strlen(text)));
                x += dc->GetTextExtent(text).cx + 4;
            };
            piece(leftLabel, m_fonts[4].get(), kLabelGrey, 3);
            piece(value1, m_fonts[5].get(), kBlack, 0);
            x += 12;
            piece(rightLabel, m_fonts[4].get(), kLabelGrey, 3);
            piece(value2, m_fonts[5].get(), kBlack, 0);
        };
        pair("最高", m_quote.high, "最低", m_quote.low);
        pair("开盘", m_quote.open, "昨收", previous);
    }
    // Puts back what the caller had selected; a font of this object left in the DC could be
    // destroyed while still in use.
    dc->SetTextColor(oldColor);
    dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
}
