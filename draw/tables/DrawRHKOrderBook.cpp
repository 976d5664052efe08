/*
 * Shows the best prices and five bid and five ask levels of a Hong Kong stock, with a bar
 * comparing the volumes of the two sides. FillFromHKQuote keeps the quote in m_last and the price
 * texts in m_bidText and m_askText. Draw lets the base class paint the frame and then paints the
 * contents from these members, using the cells as positions. UpdateCells empties them for a new
 * stock, and InitRows must have built the rows before Draw can paint more than the frame.
 */
#include "draw/tables/DrawRHKOrderBook.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"

namespace {

constexpr COLORREF kTitleBand = 0x9C949C;

COLORREF Colour(int id) { return GetPublicData()->ColorOf(id); }

// The leading space keeps the left-aligned text off the cell edge. 12500 gives " 12.50K"; the unit
// is chosen before rounding, so 999999 gives " 1000.00K" and not 1.00M.
std::string VolumePart(uint32_t v)
{
    char text[32];
    if (v < 1000)
        std::snprintf(text, sizeof(text), " %u", v);
    else if (v < 1000000)
        std::snprintf(text, sizeof(text), " %.2fK", v / 1000.0);
    else
        std::snprintf(text, sizeof(text), " %.2fM", v / 1000000.0);
    return text;
}

// Same steps as VolumePart, but the space trails because this part is right-aligned in the same
// cell.
std::string OrdersPart(uint32_t n)
{
    char text[32];
    if (n < 1000)
        std::snprintf(text, sizeof(text), "%u ", n);
    else if (n < 1000000)
        std::snprintf(text, sizeof(text), "%.2fK ", n / 1000.0);
    else
        std::snprintf(text, sizeof(text), "%.2fM ", n / 1000000.0);
    return text;
}

}  // namespace

namespace {

// A static inside the function is built on first use, so a source can be set even while other
// globals are still being initialised.
std::function<int()>& RestrictionSource()
{
    static std::function<int()> source;
    return source;
}

}  // namespace

// Replaces the earlier source; an empty function brings back the default of 0.
void SetHongKongRestrictionSource(std::function<int()> source) { RestrictionSource() = std::move(source); }

// Without a source the answer is 0, which FillFromHKQuote takes as permission to show quotes.
int GetHongKongRestriction() { return RestrictionSource() ? RestrictionSource()() : 0; }

CDrawRHKOrderBook::CDrawRHKOrderBook(const RECT* rect) : CDrawRHKTable(rect)
{
    AddStyle(0x4001000);
    SetName("[港股-买卖盘报价]");
}

// Two groups of 11 rows: the left half is rows 0 to 10, the right half 11 to 21, so row i + 11
// stands beside row i. Draw relies on these numbers for its level rows. Captions stay empty here
// because the texts are set later.
void CDrawRHKOrderBook::InitRows(CQKView* view)
{
    RTableLayout layout;
    layout.colCount = 1;
    layout.rowsPerGroup = 11;
    layout.groupCount = 2;
    layout.font = GetPublicData()->FontMember(2003);
    layout.framePenStyle = 6;
    layout.hLineColor = TableColor(17);
    layout.vLineColor = TableColor(18);
    layout.view = view;
    layout.columns.push_back(MakeItem("", 0x8A, DT_RIGHT, TableColor(5), nullptr));
    for (int i = 0; i < 22; ++i) {
        bool heading = i == 1 || i == 3 || i == 11 || i == 13;
        uint8_t flags = heading ? 0xCA : 0x4A;
        uint16_t format = heading || i == 2 || i == 12 ? DT_CENTER : DT_RIGHT;
        RTableItem item = MakeItem("", flags, format, TableColor(5), nullptr);
        // Rows 4 and 15 lie side by side, so the line runs across both halves above or below the
        // same row.
        if (i == 4 || i == 15)
            item.SetLine(PS_SOLID, 1, TableColor(17), TableColor(17));
        layout.rows.push_back(item);
    }
    m_nRowCount = 22;
    CalcLayout(layout);
    m_nRowCount = 22;
}

// With no stocks given, the function returns after the base call and the old book stays in place.
void CDrawRHKOrderBook::UpdateCells(const CStockInfo* stocks, int count, CQKView* view)
{
    CDrawRHKTable::UpdateCells(stocks, count, view);
    if (!stocks || count < 1)
        return;
    // A new stock starts from an empty book.
    m_last = HKQuoteBlock{};
    // Draw paints from these texts, so clearing the cells alone would leave the old stock's prices
    // on screen.
    m_bidText.clear();
    m_askText.clear();
    SetCellText(0, 1, "买入价");
    SetCellText(0, 3, "股数(盘数)");
    SetCellText(0, 10, "卖出价");
    SetCellText(0, 12, "股数(盘数)");
}

// Null with a length of 0 is the normal result, not a failure. The table hands over a pointer to
// its own stock, not a copy, through both stock and extra.
void* CDrawRHKOrderBook::MakeRequest(CStockInfo** stock, BYTE, short* length, int, CPtrArray* extra, CPtrArray*,
                                     CWordArray*)
{
    if (length)
        *length = 0;
    CStockInfo* own = TableStock();
    if (!own)
        return nullptr;
    // The quote travels in the page's common request.
    if (stock)
        *stock = own;
    if (extra)
        extra->Add(own);
    return nullptr;
}

// A level lacking either volume or orders gives an empty text. A volume of 12500 with 7 orders
// gives " 12.50K (007)", and 500 with 1500 orders gives " 500 (01K)".
std::string CDrawRHKOrderBook::LevelText(uint32_t v, uint32_t n)
{
    if (v == 0 || n == 0)
        return std::string();
    const char* vs = "";
    double vv = v;
    bool vWhole = v < 1000;
    if (!vWhole) {
        vs = v < 1000000 ? "K" : "M";
        vv = v < 1000000 ? v / 1000.0 : v / 1000000.0;
    }
    char text[64];
    if (n < 1000) {
        if (vWhole)
            std::snprintf(text, sizeof(text), " %d%s (%03d)", static_cast<int>(v), vs, static_cast<int>(n));
        else
            std::snprintf(text, sizeof(text), " %.2f%s (%03d)", vv, vs, static_cast<int>(n));
    } else {
        const char* ns = n < 1000000 ? "K" : "M";
        // Integer division cuts the order count down and does not round it: 1999 orders become
        // 01K.
        int nn = static_cast<int>(n < 1000000 ? n / 1000 : n / 1000000);
        if (vWhole)
            std::snprintf(text, sizeof(text), " %d%s (%02d%s)", static_cast<int>(v), vs, nn, ns);
        else
            std::snprintf(text, sizeof(text), " %.2f%s (%02d%s)", vv, vs, nn, ns);
    }
    return text;
}

// While a restriction is in force the quote is dropped before m_last changes, so both the cells
// and the painted book keep their earlier state.
void CDrawRHKOrderBook::FillFromHKQuote(const HKQuoteBlock& b, const HKTradeData&, CDC* dc, int previousClose)
{
    if (GetHongKongRestriction() != 0)
        return;
    m_last = b;
    CStockInfo* stock = TableStock();
    if (!stock)
        return;
    int prev = PreviousClose(previousClose);
    std::string bid = Price(b.bid, prev);
    std::string ask = Price(b.ask, prev);
    SetCellText(0, 1, "买入价", dc);
    SetCellText(0, 2, bid.c_str(), dc);
    // The trailing space keeps the right-aligned price off the edge. A leading sign stays in the
    // text for Draw, which picks the colour by it.
    m_bidText = bid + " ";
    SetCellText(0, 3, "股数(盘数)", dc);
    // Draw paints the levels from m_last and not from these cell texts, so a change to LevelText
    // does not alter the painted lines.
    for (int n = 0; n < 5; ++n)
        SetCellText(0, 4 + n, LevelText(b.bidVolume[n], b.bidOrders[n]).c_str(), dc);
    SetCellText(0, 10, "卖出价", dc);
    SetCellText(0, 11, ask.c_str(), dc);
    m_askText = ask + " ";
    SetCellText(0, 12, "股数(盘数)", dc);
    for (int n = 0; n < 5; ++n)
        SetCellText(0, 13 + n, LevelText(b.askVolume[n], b.askOrders[n]).c_str(), dc);
}

// Bid volume as a part of the total, summed in double so that large volumes cannot overflow: 3000
// against 1000 gives 0.75. An empty book gives 0.5, which splits the bar in the middle and avoids
// dividing by zero.
double CDrawRHKOrderBook::BidShare() const
{
    double bids = 0, asks = 0;
    for (int n = 0; n < 5; ++n) {
        bids += m_last.bidVolume[n];
        asks += m_last.askVolume[n];
    }
    return bids + asks > 0 ? bids / (bids + asks) : 0.5;
}

void CDrawRHKOrderBook::Draw(CDC* dc, const RECT* clip)
{
    if (!dc)
        return;
    CFont* font = m_pFont ? m_pFont->GetFont() : nullptr;
    // Without a table font the current one is remembered, so both exits have a valid font to
    // select back after other fonts were used.
    CFont* oldFont = font ? dc->SelectObject(font) : dc->GetCurrentFont();
    int oldMode = dc->SetBkMode(TRANSPARENT);
    // The frame and grid of the base; the cells are painted below.
    int rows = m_nRowCount;
    // A row count of 0 keeps the base class from painting cells. It has to be restored before the
    // test and the cell lookups below.
    m_nRowCount = 0;
    CDrawRHKTable::Draw(dc, clip);
    m_nRowCount = rows;
    RECT c2{}, c3{};
    if (m_nRowCount < 3 || !GetCellRect(0, 2, &c2)) {
        dc->SetBkMode(oldMode);
        dc->SelectObject(oldFont);
        return;
    }
    GetCellRect(0, 3, &c3);
    int divider = c2.right;
    CColorItem* lineItem = GetPublicData()->ColorMember(17);
    {
        // The pen is selected out again before the block ends, because it is destroyed there and
        // must not still be in use by the DC. The width is held to at least 1.
        CPen pen(PS_SOLID, lineItem ? std::max(1, static_cast<int>(lineItem->m_nPenWidth)) : 1, Colour(17));
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(divider, c2.top);
        dc->LineTo(divider, clip ? clip->bottom : m_rect.bottom);
        dc->SelectObject(old);
    }
    // Title band.
    RECT band{c2.left, c2.top - 1, m_rect.right + 1, c3.bottom - 5};
    // Filled first, as the two price halves are painted inside it and leave it visible as a narrow
    // rim and divider.
    dc->FillSolidRect(&band, kTitleBand);
    if (CStockInfo* stock = TableStock()) {
        dc->SetTextColor(Colour(6));
        RECT title{m_rect.left, 0, m_rect.right, c2.top - 1};
        CFont* codeFont = GetPublicData()->FontOf(2020);
        if (codeFont)
            dc->SelectObject(codeFont);
        CString code = stock->GetCode();
        // Measured after the code font is selected, so the box fits the code as drawn; the name
        // gets the rest of the width.
        RECT codeBox{title.left, title.top, title.left + dc->GetTextExtent(code).cx + 1, title.bottom};
        dc->DrawText(code, &codeBox, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (CFont* nameFont = GetPublicData()->FontOf(2004))
            dc->SelectObject(nameFont);
        RECT nameBox{codeBox.right, title.top, title.right, title.bottom};
        dc->DrawText(stock->GetName(), &nameBox, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // Price band.
    auto priceHalf = [&](RECT r, int background, const char* label, const std::string& text) {
        dc->FillSolidRect(&r, Colour(background));
        // The title may have left its own font selected, so the table font is set when the price
        // font is missing.
        if (CFont* f = GetPublicData()->FontOf(2027))
            dc->SelectObject(f);
        else if (font)
            dc->SelectObject(font);
        dc->SetTextColor(Colour(4));
        dc->DrawText(label, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        std::string shown = text;
        COLORREF colour = Colour(11);
        // The sign is a colour mark and is removed before drawing: "+12.340 " appears as "12.340 "
        // in colour 9, a minus selects colour 10, and a text without a sign keeps colour 11.
        if (!shown.empty() && (shown[0] == '+' || shown[0] == '-')) {
            colour = Colour(shown[0] == '+' ? 9 : 10);
            shown = shown.substr(1);
        }
        dc->SetTextColor(colour);
        dc->DrawText(shown.c_str(), -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    };
    priceHalf(RECT{m_rect.left + 2, c2.top + 1, divider, c3.bottom - 7}, 129, "买", m_bidText);
    priceHalf(RECT{divider + 2, c2.top + 1, m_rect.right - 2, c3.bottom - 7}, 130, "卖", m_askText);
    // Level lines.
    if (font)
        dc->SelectObject(font);
    dc->SetTextColor(Colour(5));
    // Six rows of the left half, then the six beside them, each 11 higher.
    static constexpr int kRows[] = {4, 5, 6, 7, 8, 9, 15, 16, 17, 18, 19, 20};
    for (int i = 0; i < 12; ++i) {
        RECT cell{};
        if (!GetCellRect(0, kRows[i], &cell))
            break;
        // Level 0 is the caption line of a side, and levels 1 to 5 read index level - 1. For i = 8
        // the level is 2, so the second ask goes into row 17.
        int level = i % 6;
        std::string left = " 股 数", right = "盘 数 ";
        if (level > 0) {
            bool bidSide = i < 6;
            uint32_t v = bidSide ? m_last.bidVolume[level - 1] : m_last.askVolume[level - 1];
            uint32_t n = bidSide ? m_last.bidOrders[level - 1] : m_last.askOrders[level - 1];
            left = VolumePart(v);
            right = OrdersPart(n);
        }
        dc->DrawText(left.c_str(), -1, &cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        dc->DrawText(right.c_str(), -1, &cell, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    // Ratio bar.
    RECT c10{};
    if (GetCellRect(0, 10, &c10)) {
        int left = m_rect.left;
        int right = m_rect.right;
        // With a width of 200 from 0 and a share of 0.75 the bars meet at 149; an empty book puts
        // the split at 99.
        int split = left + static_cast<int>((right - left) * BidShare()) - 1;
        RECT bidBar{left, c10.top, split, c10.bottom};
        RECT askBar{split, c10.top, right + 6, c10.bottom};
        dc->FillSolidRect(&bidBar, Colour(129));
        dc->FillSolidRect(&askBar, Colour(130));
    }
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}
