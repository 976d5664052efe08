/*
 * Shows one stock's financial items as bar charts and fetches their data. SetStock stores the
 * stock and calls RequestData, which empties the charts and sends a packet under a new serial.
 * ProcessCommData hands a complete answer to ProcessFinanceAnswer, which checks that serial,
 * reduces the records by year and refills the figures through LayoutFigures. Scroll bar, wheel and
 * keys all end in SetFirstItem, which moves m_nFirst, the display position of the first chart. The
 * figures exist only after OnCreate; until then a layout has nothing to fill.
 */
#include "views/QKGraphicFinanceView.h"

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/OwnerKeys.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "draw/base/RequestGrouping.h"
#include "draw/figures/FinanceFigure.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "pages/PageFrameBase.h"

namespace {

constexpr int kPageKind = 117;
constexpr UINT kScrollBarId = 1001;
constexpr int kScrollWidth = 16;
constexpr COLORREF kCodeText = 0x00C0C0;
constexpr COLORREF kNameText = 0xC0C000;
// In an answer the 16-bit record count sits at byte 16 and the first record starts at byte 20.
constexpr size_t kRecordsOffset = 20;
constexpr size_t kCountOffset = 16;

// The figures' form of the records: one value per financial item.
std::vector<FinanceRecord> FigureRecords(const std::vector<FinanceAnswerRecord>& records)
{
    std::vector<FinanceRecord> out;
    out.reserve(records.size());
    for (const FinanceAnswerRecord& r : records) {
        FinanceRecord f;
        f.date = r.date;
        // The resize must come before the memcpy, which writes straight into the vector's storage.
        f.values.resize(kFinanceItemCount);
        std::memcpy(f.values.data(), r.values, sizeof(float) * kFinanceItemCount);
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace

IMPLEMENT_DYNCREATE(CQKGraphicFinanceView, CViewCutPage)

BEGIN_MESSAGE_MAP(CQKGraphicFinanceView, CViewCutPage)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CQKGraphicFinanceView::CQKGraphicFinanceView() : m_nOwnerKey(RegisterOwnerKey(this))
{
    m_nameFont = std::make_unique<CFont>();
    m_nameFont->CreatePointFont(120, "FixedSys");
    m_codeFont = std::make_unique<CFont>();
    m_codeFont->CreatePointFont(120, "Arial");
    m_context.m_nPageKind = kPageKind;
}

CQKGraphicFinanceView::~CQKGraphicFinanceView() { ReleaseOwnerKey(m_nOwnerKey); }

int CQKGraphicFinanceView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CViewCutPage::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_scroll.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, kScrollWidth, 100), this, kScrollBarId);
    // Three rows of one column give three figures. They are reused while scrolling: LayoutFigures
    // gives them other items instead of making new ones.
    for (int i = 0; i < m_nRows * m_nCols; ++i)
        m_figures.push_back(std::make_unique<CQKGraphicFinanceFigure>(this));
    UpdateScrollBar();
    return 0;
}

void CQKGraphicFinanceView::OnInitialUpdate()
{
    CViewCutPage::OnInitialUpdate();
    // Market 0 means that the context names no stock yet. A stock already shown is skipped, which
    // saves a second request for the same data.
    if (m_context.m_code.m_wMarket != 0 && (!m_bHasStock || !(m_context.m_code == m_code))) {
        if (CStockInfo* stock = FindStockByCode(&m_context.m_code, FALSE))
            SetStock(stock, 0);
    }
}

CQKGraphicFinanceFigure* CQKGraphicFinanceView::GetFigure(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_figures.size() ? m_figures[static_cast<size_t>(index)].get()
                                                                       : nullptr;
}

int CQKGraphicFinanceView::GetCaptionHeight()
{
    CClientDC dc(this);
    // Measures a sample text in public font 1 and, once the old font is back, in the DC's own
    // font. The taller one plus 30 pixels is the caption.
    CFont* old = dc.SelectObject(GetPublicData()->FontOf(1));
    const int captionFont = dc.GetTextExtent("ABCDEFGH  01234567").cy;
    dc.SelectObject(old);
    const int windowFont = dc.GetTextExtent("ABCDEFGH  01234567").cy;
    return std::max(captionFont, windowFont) + 30;
}

CRect CQKGraphicFinanceView::FigureArea()
{
    CRect area;
    GetClientRect(&area);
    area.right = std::max(area.left, area.right - kScrollWidth);
    area.top += GetCaptionHeight();
    return area;
}

void CQKGraphicFinanceView::LayoutFigures()
{
    const CRect area = FigureArea();
    // Whole-pixel division can leave a strip unused: an area 500 high with 3 rows gives cells of
    // 166 and 2 pixels over at the bottom.
    const int width = area.Width() / std::max(m_nCols, 1);
    const int height = area.Height() / std::max(m_nRows, 1);
    const auto& order = FinanceDisplayOrder();
    for (size_t k = 0; k < m_figures.size(); ++k) {
        CQKGraphicFinanceFigure& figure = *m_figures[k];
        const int row = static_cast<int>(k) / m_nCols;
        const int col = static_cast<int>(k) % m_nCols;
        const CRect cell(area.left + col * width, area.top + row * height, area.left + (col + 1) * width,
                         area.top + (row + 1) * height);
        figure.SetRect(&cell, this);
        const int position = m_nFirst + static_cast<int>(k);
        // The first position may be the last chart, and then the figures after it have no item.
        // They are emptied so that they don't keep the bars and title of an earlier scroll
        // position.
        if (position >= kFinanceChartCount) {
            figure.FreeData();
            figure.SetTitle("");
            continue;
        }
        const int number = order[static_cast<size_t>(position)];
        const FinanceItem item = FinanceItemOf(number);
        FinanceItemInfo info;
        info.unitCode = item.divisor;
        std::strncpy(info.unitName, item.unit, sizeof info.unitName - 1);
        // Item numbers count from 1 and value columns from 0, so item 5 reads column 4.
        figure.m_nItemColumn = number - 1;
        figure.m_bHasStock = m_bHasStock;
        figure.SetItemInfo(info);
        figure.SetData(FigureRecords(m_records));
        // The colour follows the display position, not the slot k, so an item keeps its colour
        // while it scrolls through the rows.
        const COLORREF colour = FinanceChartColour(position);
        figure.SetBarColors(-1, colour, static_cast<COLORREF>(-1), static_cast<COLORREF>(-1));
        figure.SetTitle(item.name);
    }
}

void CQKGraphicFinanceView::FeedFigures()
{
    LayoutFigures();
    Invalidate(FALSE);
}

void CQKGraphicFinanceView::UpdateScrollBar()
{
    // RequestData can come here before OnCreate has made the bar.
    if (!::IsWindow(m_scroll.m_hWnd))
        return;
    m_scroll.SetScrollRange(0, kFinanceChartCount, FALSE);
    m_scroll.SetScrollPos(m_nFirst, TRUE);
}

void CQKGraphicFinanceView::SetFirstItem(int first)
{
    // Callers pass unchecked sums and rely on this clamp: a page up from 1 asks for -2 and lands
    // on 0. The upper limit lets the last chart stand alone at the top.
    m_nFirst = std::clamp(first, 0, kFinanceChartCount - 1);
    LayoutFigures();
    Invalidate(FALSE);
    UpdateScrollBar();
}

void CQKGraphicFinanceView::OnSize(UINT nType, int cx, int cy)
{
    CViewCutPage::OnSize(nType, cx, cy);
    // A window lower than the caption, as when minimised, leaves the bar where it was; the figures
    // are laid out in either case.
    if (::IsWindow(m_scroll.m_hWnd) && cy >= GetCaptionHeight()) {
        m_scroll.MoveWindow(cx - kScrollWidth, 0, kScrollWidth, cy, TRUE);
        m_scroll.ShowWindow(SW_SHOW);
        UpdateScrollBar();
    }
    LayoutFigures();
}

void CQKGraphicFinanceView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    int first = m_nFirst;
    switch (nSBCode) {
    // A line is one row of charts, so it moves by the column count.
    case SB_LINEUP: first -= m_nCols; break;
    case SB_LINEDOWN: first += m_nCols; break;
    case SB_PAGEUP: first -= m_nPerPage; break;
    case SB_PAGEDOWN: first += m_nPerPage; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // Tracking can report the same position repeatedly; returning here avoids a new layout and
        // repaint each time.
        if (static_cast<int>(nPos) == first)
            return;
        first = static_cast<int>(nPos);
        break;
    case SB_TOP: first = 0; break;
    case SB_BOTTOM: first = kFinanceChartCount - 1; break;
    default: return;
    }
    SetFirstItem(first);
}

BOOL CQKGraphicFinanceView::OnMouseWheel(UINT, short zDelta, CPoint)
{
    // Each notch forward pages up, back pages down.
    const int notches = zDelta / WHEEL_DELTA;
    // A delta of 240 posts two page messages, which come back through OnVScroll. A turn of less
    // than one notch divides to 0 and posts none.
    for (int i = 0; i < std::abs(notches); ++i)
        PostMessage(WM_VSCROLL, notches > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
    return TRUE;
}

int CQKGraphicFinanceView::HandleKeyDown(UINT key, UINT repeat, UINT flags)
{
    switch (key) {
    case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END: case VK_UP: case VK_DOWN:
        SetFirstItem(FinanceFirstAfterKey(key, m_nFirst, m_nRows, m_nCols, m_nPerPage));
        break;
    default:
        break;
    }
    // The base class gets every key, including those that have just scrolled the charts.
    return CViewCutPage::HandleKeyDown(key, repeat, flags);
}

CString CQKGraphicFinanceView::GetPageTitleText()
{
    if (m_bMultiStock)
        return CViewCutPage::GetPageTitleText();
    return "财务图示";
}

int CQKGraphicFinanceView::ChangeStock(const PageStockRecord* record, int, int, int, int)
{
    if (!record)
        return 0;
    // The copy brings the record's own page kind along, so this page's kind is written back after
    // it.
    m_context = *record;
    m_context.m_nPageKind = kPageKind;
    if (CStockInfo* stock = FindStockByCode(&m_context.m_code, FALSE))
        SetStock(stock, 0);
    return 0;
}

void CQKGraphicFinanceView::SetStock(CStockInfo* stock, int mode)
{
    if (!stock)
        return;
    // This has to come first, because both the title below and RequestData test m_bMultiStock.
    if (mode == 1)
        m_bMultiStock = false;
    // The flag and m_code must be set before RequestData, since BuildRequest reads both and
    // refuses without a stock.
    m_bHasStock = true;
    m_code = stock->m_code;
    m_strStockName = stock->GetName();
    m_context.m_code = stock->m_code;
    if (CDocument* doc = GetDocument())
        doc->SetTitle(m_strStockName + " " + m_code.GetCode() + (m_bMultiStock ? "多股财务图" : "财务图示"));
    RequestData();
    if (CFrameWnd* frame = GetParentFrame())
        frame->OnUpdateFrameTitle(TRUE);
    Invalidate(FALSE);
}

bool CQKGraphicFinanceView::BuildRequest(uint8_t serial, FinanceRequest* out) const
{
    if (!m_bHasStock || !out)
        return false;
    *out = FinanceRequest{};
    // The reset above has already set the type 0x0802 and the count 1 from the struct's defaults;
    // the same stock code goes into both stock fields.
    out->serial = serial;
    out->owner = m_nOwnerKey;
    out->stock = m_code;
    out->stockAgain = m_code;
    return true;
}

void CQKGraphicFinanceView::RequestData()
{
    // Old records go first, so the previous stock's bars don't stand under the new name while the
    // answer is awaited. This happens even when no request follows.
    m_records.clear();
    m_nFirst = 0;
    LayoutFigures();
    UpdateScrollBar();
    if (m_bMultiStock || !GetActivePageFrame())
        return;
    FinanceRequest request;
    const auto serial = static_cast<uint8_t>(NextRequestSerial(1));
    if (!BuildRequest(serial, &request))
        return;
    // Kept before sending because ProcessFinanceAnswer accepts only this serial; a late answer to
    // a request with another serial is dropped.
    m_nSerial = serial;
    uint8_t* packet = AllocRequestPacket(sizeof request);
    std::memcpy(packet, &request, sizeof request);
    CPtrArray packets;
    CWordArray lengths;
    CPtrArray stocks;
    packets.Add(packet);
    lengths.Add(static_cast<WORD>(sizeof request));
    SendDataRequests(serial, &packets, &lengths, &stocks, REQUEST_NOW | REQUEST_NO_REGISTER);
}

int CQKGraphicFinanceView::ProcessCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    // Data still arriving is left alone until the received length reaches the total.
    if (!event || !event->m_pData || event->m_nReceived < event->m_nTotal)
        return 0;
    return ProcessFinanceAnswer(event->m_pData, static_cast<size_t>(event->m_nTotal));
}

int CQKGraphicFinanceView::ProcessFinanceAnswer(const uint8_t* packet, size_t length)
{
    // The type, the serial at byte 2 and the count all lie within these 20 bytes, so this one
    // check covers the reads below.
    if (!packet || length < kRecordsOffset)
        return 0;
    uint16_t type = 0;
    std::memcpy(&type, packet, sizeof type);
    if (type != 0x0802 || packet[2] != m_nSerial)
        return 0;
    uint16_t count = 0;
    std::memcpy(&count, packet + kCountOffset, sizeof count);
    // A count the packet cannot hold is cut to the records it has.
    const size_t held = (length - kRecordsOffset) / sizeof(FinanceAnswerRecord);
    // A count of 5 in a packet with room for 3 records gives 3; bytes of a partial record at the
    // end are ignored by the division.
    const size_t n = std::min<size_t>(count, held);
    if (n > 0 && !m_bMultiStock) {
        // Records are copied as raw bytes, so FinanceAnswerRecord must keep exactly the packet's
        // layout.
        m_records.assign(n, FinanceAnswerRecord{});
        std::memcpy(m_records.data(), packet + kRecordsOffset, n * sizeof(FinanceAnswerRecord));
    }
    std::vector<FinanceAnswerRecord> yearly = ReduceFinanceRecordsByYear(m_records);
    // If the reduction gives nothing, the records stay as they are.
    if (!yearly.empty())
        m_records = std::move(yearly);
    FeedFigures();
    return 1;
}

// Paints everything into a bitmap and copies it over in one step. OnEraseBkgnd skips erasing, so
// the fill here is what clears the old picture.
void CQKGraphicFinanceView::OnDraw(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    client.right = std::max(client.left, client.right - kScrollWidth);
    CDC memory;
    CBitmap image;
    memory.CreateCompatibleDC(pDC);
    // The bitmap is made from pDC because a new memory DC holds a monochrome one. The minimum of 1
    // keeps a collapsed window from asking for an empty bitmap.
    image.CreateCompatibleBitmap(pDC, std::max(1, client.Width()), std::max(1, client.Height()));
    CBitmap* oldImage = memory.SelectObject(&image);
    CBrush background(GetPublicData()->GetBackgroundColor());
    memory.FillRect(&client, &background);
    memory.SetBkMode(TRANSPARENT);

    const int captionHeight = GetCaptionHeight();
    if (m_bHasStock) {
        // The caption is split in the middle: at a width of 800 the name is centred in 0-400 and
        // the code in 400-800.
        CRect left(client.left, client.top, client.left + client.Width() / 2, client.top + captionHeight);
        CRect right(left.right, client.top, client.right, client.top + captionHeight);
        CFont* old = memory.SelectObject(m_nameFont.get());
        memory.SetTextColor(kNameText);
        memory.DrawText(m_strStockName, &left, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        memory.SelectObject(m_codeFont.get());
        memory.SetTextColor(kCodeText);
        memory.DrawText(m_code.GetCode(), &right, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        memory.SelectObject(old);
    }
    for (const auto& figure : m_figures)
        figure->Draw(&memory, nullptr);
    pDC->BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // image is destroyed before memory, in reverse order of declaration, so it must be selected
    // out of the DC by then.
    memory.SelectObject(oldImage);
}
