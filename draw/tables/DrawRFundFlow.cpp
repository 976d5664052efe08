/*
 * Requests one stock's fund flow in four order-size classes and draws it as a split pie above two
 * panels. MakeRequest builds the packet and OnUpdate accepts only a matching answer, stores the
 * amounts and has ComputeShares derive totals and percentages. Draw reads only those stored
 * values, so the shares must be recomputed whenever the amounts change. Class order is the same in
 * the packet, the arrays, the names and the colours.
 */
#include "draw/tables/DrawRFundFlow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "comm/Packet.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"

namespace {

constexpr COLORREF kPanelGrey = 0x808080;
// A COLORREF holds blue in the high byte, so this is a light yellow: red and green full, blue
// 0x52.
constexpr COLORREF kValueColour = 0x52FFFF;
constexpr const char* kClassNames[] = {"特大", "大单", "中单", "小单"};

Gdiplus::Color Opaque(COLORREF c)
{
    Gdiplus::Color colour;
    // Needed because COLORREF and GDI+ order their colour bytes differently and COLORREF has no
    // alpha; the call sets alpha to full.
    colour.SetFromCOLORREF(c);
    return colour;
}

// The panel fonts live for the program's lifetime, made on first use.
CFont* VerticalCaptionFont(CDC* dc)
{
    static std::unique_ptr<CFont> font;
    if (!font) {
        font = std::make_unique<CFont>();
        // A negative height asks for the character height: 12 points at 96 dpi give -16. The first
        // DC's resolution decides it for good.
        int height = -::MulDiv(12, dc->GetDeviceCaps(LOGPIXELSY), 72);
        // The @ face is Windows' variant for vertical text, with the glyphs turned; the escapement
        // of 2700 tenths of a degree runs the line downwards.
        font->CreateFont(height, 0, 2700, 900, 400, 0, 0, 0, 0, 0, 0, 0, 0, "@宋体");
    }
    return font.get();
}

CFont* PanelFont(bool bold)
{
    static std::unique_ptr<CFont> regular;
    static std::unique_ptr<CFont> strong;
    // Bound by reference, so the font made below lands in the cache it was looked up in.
    std::unique_ptr<CFont>& font = bold ? strong : regular;
    if (!font)
        font.reset(CPublicData::MakeFont("宋体", 16, bold ? 1 : 0));
    return font.get();
}

}  // namespace

CDrawRFundFlow::CDrawRFundFlow(const RECT* rect) : CQKDrawObj(rect) {}

void CDrawRFundFlow::SetStockInfo(const CStockInfo* stock)
{
    if (stock)
        m_stock.CopyFrom(stock);
    // Cleared even without a stock, so the figures of the previous one are not shown while an
    // answer is awaited.
    m_inflow = {};
    m_outflow = {};
    ComputeShares();
}

void* CDrawRFundFlow::MakeRequest(CStockInfo** stock, BYTE serial, short* length, int reserved, CPtrArray*,
                                  CPtrArray*, CWordArray*)
{
    if (!stock || !*stock)
        return nullptr;
    uint8_t* packet = AllocRequestPacket(28);
    // The last argument but three carries the choice between the two packet types; OnUpdate
    // accepts either.
    uint16_t type = reserved ? PKT_FUND_FLOW_TODAY : PKT_FUND_FLOW;
    uint32_t owner = GetOwnerKey();
    int16_t count = 1;
    WriteRequestHeader(packet, type, serial, owner, (*stock)->m_code, count);
    // The code fills bytes 20 to 27 and so ends the 28-byte packet. The buffer is handed to the
    // caller; nothing here frees it.
    std::memcpy(packet + 20, &(*stock)->m_code, 8);
    if (length)
        *length = 28;
    return packet;
}

void CDrawRFundFlow::OnUpdate(void* pNewData, CQKView*, int length)
{
    const auto* p = static_cast<const uint8_t*>(pNewData);
    // 30 + 90 + 16 = 136 bytes is just where the last field read below ends: offset 42 + 90, plus
    // 4. The check has to precede the reads.
    if (!p || length < 30 + 30 * 3 + 16)
        return;
    uint16_t type = ReadU16(p);
    if ((type != PKT_FUND_FLOW && type != PKT_FUND_FLOW_TODAY) || ReadI32(p + 16) < 1 ||
        !IsAnswerForCurrentRequest(p, length))
        return;
    StockCode code = ReadCode(p + 20);
    // An answer for another stock is dropped, as the selection may have changed since the request.
    if (!IsSameStock(&code, &m_stock.m_code))
        return;
    for (int k = 0; k < 4; ++k) {
        // Classes lie 30 bytes apart with the two directions interleaved: outflow integer at 30,
        // inflow integer at 34, inflow amount at 38, outflow amount at 42. The factor turns
        // amounts into 万, so 250000 becomes 25.
        m_inflow[k] = {ReadI32(p + 34 + 30 * k), ReadF32(p + 38 + 30 * k) * 0.0001f};
        m_outflow[k] = {ReadI32(p + 30 + 30 * k), ReadF32(p + 42 + 30 * k) * 0.0001f};
    }
    ComputeShares();
    InvalidateSubRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
}

void CDrawRFundFlow::ComputeShares()
{
    auto shares = [](const std::array<FundFlowClass, 4>& classes, float& total, std::array<float, 4>& out) {
        out = {0, 0, 0, 0};
        total = 0;
        for (const FundFlowClass& c : classes)
            total += c.amount;
        // Without a total the shares stay 0 instead of being divided by zero. Amounts of 40, 20,
        // 10 and 10 total 80 and give 50, 25, 12.5 and 12.5 percent.
        if (total != 0)
            for (int k = 0; k < 4; ++k)
                out[k] = 100.0f * classes[k].amount / total;
    };
    shares(m_inflow, m_fInflowTotal, m_inflowShare);
    shares(m_outflow, m_fOutflowTotal, m_outflowShare);
}

CString CDrawRFundFlow::ClassText(float amount, float share)
{
    char text[64];
    // An amount of 25 with a share of 12.5 reads "25.00万 12.50%".
    std::snprintf(text, sizeof(text), "%.2f万 %5.2f%%", amount, share);
    return CString(text);
}

void CDrawRFundFlow::DrawPie(CDC* dc, const RECT& pieArea)
{
    RECT area = pieArea;
    // Keeps the bottom 24 pixels free for the caption drawn last.
    area.bottom -= 24;
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    int r = std::min(width / 2, height / 2);
    if (r > 12)
        r -= 6;
    float cx = (area.left + area.right) / 2.0f;
    float cy = (area.top + area.bottom) / 2.0f;
    float side = (r + 32) * 1.4f;
    Gdiplus::RectF box(cx - r, cy - r, side, side);
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    // GDI+ angles run clockwise from the right, so -90 to 90 is the right half, from top to
    // bottom. 100 percent fills 180 degrees, hence 1.8 per percent: a share of 25 sweeps 45
    // degrees.
    if (m_fInflowTotal != 0) {
        float start = -90;
        for (int k = 0; k < 4; ++k) {
            if (m_inflowShare[k] == 0)
                continue;
            Gdiplus::SolidBrush brush(Opaque(kInflowColours[k]));
            float sweep = m_inflowShare[k] * 1.8f;
            graphics.FillPie(&brush, box, start, sweep);
            // The cap keeps summed rounding errors from starting a slice beyond the bottom.
            start = std::min(90.0f, start + sweep);
        }
    } else {
        // With no inflow the half is still filled, in the first class's colour, so the pie stays
        // whole.
        Gdiplus::SolidBrush brush(Opaque(kInflowColours[0]));
        graphics.FillPie(&brush, box, -90, 180);
    }
    if (m_fOutflowTotal != 0) {
        float start = 90;
        // The left half runs from the bottom up to the top. Going through the classes backwards
        // puts class 0 at the top there too, mirroring the inflow side.
        for (int k = 3; k >= 0; --k) {
            if (m_outflowShare[k] == 0)
                continue;
            Gdiplus::SolidBrush brush(Opaque(kOutflowColours[k]));
            graphics.FillPie(&brush, box, start, m_outflowShare[k] * 1.8f);
            start += m_outflowShare[k] * 0.005f * 360.0f;
        }
    } else {
        Gdiplus::SolidBrush brush(Opaque(kOutflowColours[0]));
        graphics.FillPie(&brush, box, 90, 180);
    }
    Gdiplus::Font font("宋体", 14, Gdiplus::FontStyleRegular);
    // Both gradient colours are the same opaque yellow, so the caption comes out evenly coloured.
    Gdiplus::LinearGradientBrush caption(Gdiplus::PointF(0, 0), Gdiplus::PointF(1, 1), Gdiplus::Color(0xFFFFFF00),
                                         Gdiplus::Color(0xFFFFFF00));
    Gdiplus::RectF measured;
    graphics.MeasureString("资金流向统计", -1, &font, Gdiplus::PointF(0, 0), &measured);
    graphics.DrawString("资金流向统计", -1, &font,
                        Gdiplus::PointF(cx - measured.Width / 2, static_cast<float>(pieArea.bottom - 24)), &caption);
}

void CDrawRFundFlow::DrawFlowPanel(CDC* dc, RECT rect, const char* caption, const std::array<FundFlowClass, 4>& classes,
                                   const std::array<float, 4>& shares, const COLORREF* colours)
{
    ::InflateRect(&rect, -1, -1);
    CPen grey(PS_SOLID, 1, kPanelGrey);
    CPen* oldPen = dc->SelectObject(&grey);
    // The hollow brush leaves the inside of the rectangle unpainted.
    CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
    dc->Rectangle(&rect);
    dc->SelectObject(oldBrush);
    int band = rect.left + 24;
    dc->MoveTo(band, rect.top);
    dc->LineTo(band, rect.bottom);
    // Takes the local pen out of the DC before it is destroyed on return.
    dc->SelectObject(oldPen);

    // Only this first SelectObject result is kept; the later ones return panel fonts, not the
    // caller's.
    CFont* oldFont = dc->SelectObject(VerticalCaptionFont(dc));
    dc->SetTextColor(RGB(255, 255, 255));
    RECT captionBox{rect.left, rect.top, band, rect.bottom};
    dc->DrawText(caption, -1, &captionBox, DT_CENTER | DT_VCENTER | DT_SINGLELINE);

    // One row for the total and four for the classes: a height of 100 gives rows of 20, and class
    // k starts at row k + 1.
    int rowHeight = (rect.bottom - rect.top) / 5;
    float total = 0;
    for (const FundFlowClass& c : classes)
        total += c.amount;
    char text[64];
    std::snprintf(text, sizeof(text), "主力:%8.2f万", total);
    dc->SelectObject(PanelFont(false));
    RECT row{band + 3, rect.top, rect.right, rect.top + rowHeight};
    dc->DrawText(text, -1, &row, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    for (int k = 0; k < 4; ++k) {
        int top = rect.top + rowHeight * (k + 1);
        dc->FillSolidRect(band + 3, top + 3, 14, rowHeight - 6, colours[k]);
        RECT name{band + 17, top, band + 17 + 38, top + rowHeight};
        dc->SetTextColor(RGB(255, 255, 255));
        dc->SelectObject(PanelFont(false));
        dc->DrawText(kClassNames[k], -1, &name, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        RECT value{name.right, top, rect.right, top + rowHeight};
        dc->SetTextColor(kValueColour);
        dc->SelectObject(PanelFont(true));
        dc->DrawText(ClassText(classes[k].amount, shares[k]), &value, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    dc->SelectObject(oldFont);
}

void CDrawRFundFlow::Draw(CDC* dc, const RECT*)
{
    if (!dc)
        return;
    int oldMode = dc->SetBkMode(TRANSPARENT);
    const RECT& r = m_rect;
    int h = r.bottom - r.top;
    // The pie gets the upper half and each panel a quarter: for a height of 200 from top 0 the
    // cuts are at 100 and 150.
    int half = r.top + h / 2;
    int m = (half + r.bottom) / 2;
    DrawPie(dc, RECT{r.left, r.top, r.right, half});
    DrawFlowPanel(dc, RECT{r.left, half, r.right, m}, "资金流入", m_inflow, m_inflowShare, kInflowColours);
    DrawFlowPanel(dc, RECT{r.left, m, r.right, r.bottom}, "资金流出", m_outflow, m_outflowShare, kOutflowColours);
    dc->SetBkMode(oldMode);
}
