/*
 * Shows up to six index minute charts in a grid whose parts can be dragged apart by split bars.
 * The constructor builds all six figures and the three bars, then gives a price series only to the
 * slots that received an index. MakeRequest asks for each filled slot under its figure's owner
 * key, and OnAnswer uses that key and the stock code to find the slot again. The decoded prices go
 * into the slot's series, and Feed hands them to the figure. The registration function at the end
 * chooses the indices from the market list of the stock the pane is opened for.
 */
#include "draw/panes/CutMulIndex.h"

#include <algorithm>
#include <cstring>

#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/PublicData.h"
#include "draw/figures/StdChartDrawer.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "platform/gdi/DC.h"
#include "draw/base/PacketFields.h"

namespace {

constexpr int kCountOffset = 96;
constexpr int kItemsOffset = 100;
constexpr int kBarWidth = 5;

}  // namespace

std::vector<const CStockInfo*> CCutMulIndex::PickIndices(const std::vector<const CStockInfo*>& list, int first)
{
    std::vector<const CStockInfo*> picked;
    // A negative first counts as 0. Skipped entries use up no place, so with first 10 and entry 14
    // unnamed the result is 13, 15, 16, 17, 18 and 19.
    for (size_t i = static_cast<size_t>(std::max(first, 0)) + 3; i < list.size() && picked.size() < kIndices; ++i) {
        const CStockInfo* s = list[i];
        if (s == nullptr || s->m_szName[0] == '\0')
            continue;
        // Trimmed on the right so that a code padded with blanks still matches.
        CString code = s->GetCode();
        code.TrimRight();
        if (code == "2D01")
            continue;
        picked.push_back(s);
    }
    return picked;
}

// All six figures are made even when fewer indices are given, because layout, Draw and the split
// bars use every slot without a null check.
CCutMulIndex::CCutMulIndex(const RECT* rect, CQKView* view, const std::vector<const CStockInfo*>& indices)
    : CCutBase(rect, view)
{
    SetName("[大盘-分类指数走势]");
    for (size_t i = 0; i < kIndices; ++i) {
        m_figures[i] = std::make_unique<CDrawTMajorIndexTrend>(rect, kCapacity, 6, i < 3 ? 0 : 0x80000);
        // Room for the title row above each chart and the time labels below it.
        m_figures[i]->SetMargins(0, 30, 0, 10);
        if (CStdChartDrawer* engine = m_figures[i]->GetEngine()) {
            engine->RemoveStyle(0x40040);
            engine->AddStyle(0x20000);
        }
        m_figures[i]->SetParent(this);
        m_figures[i]->SetView(view);
        AddChild(m_figures[i].get());
        if (i < indices.size() && indices[i] != nullptr) {
            Series& s = m_series[i];
            s.stock = std::make_unique<CStockInfo>();
            // The pane keeps its own copy of the record and does not hold on to the caller's
            // pointers.
            s.stock->CopyFrom(indices[i]);
            // Full size from the start, so OnAnswer can write at any position below kCapacity.
            s.prices.assign(kCapacity, 0);
            const int unit = GetStockPriceUnit(&s.stock->m_code);
            // A unit of zero or less is replaced by 1 before it reaches the price scale.
            m_figures[i]->SetPriceScale(unit > 0 ? unit : 1, GetPriceDecimals(&s.stock->m_code), FALSE);
            m_figures[i]->SetReferencePrice(s.stock->m_nRefPrice);
            Feed(static_cast<int>(i));
        }
    }
    // One bar between the rows, two between the columns.
    auto rows = std::make_unique<CDrawHSplitBar>(RECT{}, view, this);
    for (size_t i = 0; i < 3; ++i) {
        rows->AddFirst(m_figures[i]->GetObjectId());
        rows->AddSecond(m_figures[i + 3]->GetObjectId());
    }
    rows->SetObjectId(0x10000, 1);
    AddSplitBar(std::move(rows));
    // The middle figures 1 and 4 belong to both column bars: on the second side of bar 0 and the
    // first side of bar 1.
    for (UINT c = 0; c < 2; ++c) {
        auto column = std::make_unique<CDrawVSplitBar>(RECT{}, view, this);
        column->AddFirst(m_figures[c]->GetObjectId());
        column->AddFirst(m_figures[c + 3]->GetObjectId());
        column->AddSecond(m_figures[c + 1]->GetObjectId());
        column->AddSecond(m_figures[c + 4]->GetObjectId());
        column->SetObjectId(0x11000 + c, 0);
        AddSplitBar(std::move(column));
    }
    // Comes last, since the layout touches every figure and bar.
    if (rect != nullptr)
        SetRect(rect, view);
}

int CCutMulIndex::IndexCount() const
{
    return static_cast<int>(std::count_if(m_series.begin(), m_series.end(), [](const Series& s) { return !!s.stock; }));
}

// The index must be 0 to 5 and is not checked. The figure receives a pointer into the series,
// together with the count that says how much of it is filled.
void CCutMulIndex::Feed(int index)
{
    const auto i = static_cast<size_t>(index);
    MinuteSeriesInput in;
    in.count = m_series[i].count;
    in.reference = m_series[i].stock ? m_series[i].stock->m_nRefPrice : 0;
    in.prices = m_series[i].prices.data();
    m_figures[i]->OnUpdate(in);
}

BOOL CCutMulIndex::SetRect(const RECT* rect, CQKView* view) { return SetRectAndLayout(rect, view); }

int CCutMulIndex::LayoutChildren(const RECT& rc, CQKView* view, int)
{
    // A nonzero result from the base means the children are already placed; the even grid below is
    // used only otherwise.
    if (CCutBase::LayoutChildren(rc, view, 0) != 0)
        return 1;
    // For a pane of 305 by 201, w is 101 and h is 100. The columns run 0-101, 101-202 and 202-303,
    // the rows 0-100 and 100-201.
    const int w = (rc.right - rc.left) / 3;
    const int h = (rc.bottom - rc.top) / 2;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
            const int left = rc.left + col * w;
            // The right column ends two pixels before the edge; the lower row takes the rest.
            const int right = col == 2 ? rc.right - 2 : left + w;
            const int top = rc.top + row * h;
            const int bottom = row == 1 ? rc.bottom : top + h;
            const RECT r{left, top, right, bottom};
            m_figures[static_cast<size_t>(row * 3 + col)]->SetRect(&r, nullptr);
        }
    }
    const int rowEdge = rc.top + h;
    // Each bar starts on the cell edge and reaches kBarWidth into the next cell, such as 101 to
    // 106 for the first column edge.
    const RECT bars[] = {{rc.left, rowEdge, rc.right, rowEdge + kBarWidth},
                         {rc.left + w, rc.top, rc.left + w + kBarWidth, rc.bottom},
                         {rc.left + 2 * w, rc.top, rc.left + 2 * w + kBarWidth, rc.bottom}};
    for (size_t b = 0; b < m_splitBars.size() && b < 3; ++b) {
        m_splitBars[b]->SetRect(&bars[b], nullptr);
        m_splitBars[b]->RecalcLayout();
    }
    for (auto& f : m_figures)
        f->RecalAxisScalePos();
    m_oldRect = m_rect;
    if (view != nullptr)
        view->InvalidateObject(this);
    return 1;
}

// Returns null with a zero length; the requests travel only through the lists passed on to each
// series.
void* CCutMulIndex::MakeRequest(CStockInfo**, BYTE serial, short* length, int, CPtrArray* stocks, CPtrArray* packets,
                                CWordArray* lengths)
{
    *length = 0;
    for (size_t i = 0; i < kIndices; ++i) {
        if (!m_series[i].stock)
            continue;
        m_series[i].Request(serial, m_figures[i]->GetOwnerKey(), stocks, packets, lengths);
    }
    return nullptr;
}

void CCutMulIndex::RequestData()
{
    if (m_pView == nullptr || IndexCount() == 0)
        return;
    SendOwnRequests(1);
}

void CCutMulIndex::OnUpdate(void* answer, CQKView*, int length) { OnAnswer(static_cast<const uint8_t*>(answer), length); }

void CCutMulIndex::OnAnswer(const uint8_t* answer, int length)
{
    // The length must cover everything before the items, because the owner, code and count are
    // read from fixed offsets below.
    if (answer == nullptr || !IsAnswerType(answer, kMinuteAnswer, length) || length < kItemsOffset)
        return;
    uint32_t owner = 0;
    std::memcpy(&owner, answer + 4, 4);
    for (size_t i = 0; i < kIndices; ++i) {
        Series& s = m_series[i];
        if (!s.stock || m_figures[i]->GetOwnerKey() != owner || std::memcmp(&s.stock->m_code, answer + 8, 8) != 0)
            continue;
        int16_t n16 = 0;
        std::memcpy(&n16, answer + kCountOffset, 2);
        // The count is limited twice: to the buffer, and to the whole items that arrived. A length
        // of 180 leaves room for (180 - 100) / 8 = 10 items, whatever the count says.
        int n = std::clamp<int>(n16, 0, kCapacity);
        n = std::min(n, (length - kItemsOffset) / 8);
        for (int k = 0; k < n; ++k) {
            const int32_t price = ReadI32(answer + kItemsOffset + 8 * k);
            const auto at = static_cast<size_t>(k);
            // A minute without a price repeats the one before it, and the first falls back to the
            // reference. With reference 1000, the values 0, 1010, 0 become 1000, 1010, 1010.
            s.prices[at] = price > 0 ? price : (k == 0 ? s.stock->m_nRefPrice : s.prices[at - 1]);
        }
        // Set before Feed, which passes this count on.
        s.count = n;
        Feed(static_cast<int>(i));
        Repaint();
        return;
    }
}

void CCutMulIndex::Draw(CDC* dc, const RECT*)
{
    if (dc == nullptr || !IsVisible())
        return;
    dc->FillSolidRect(&m_rect, GetPublicData()->GetBackgroundColor());
    for (size_t i = 0; i < kIndices; ++i) {
        RECT r{};
        // GetRect fills r while the argument is evaluated, so the title below is drawn from the
        // figure's current rectangle.
        m_figures[i]->Draw(dc, m_figures[i]->GetRect(&r));
        m_series[i].DrawTitle(dc, r);
    }
}

void RegisterMulIndexPane()
{
    RegisterPaneCreator(PaneClass::MultiIndex, [](const PaneCreateArgs& args) -> CQKDrawObj* {
        RECT r{};
        if (args.view != nullptr)
            args.view->GetDrawRect(&r);
        std::vector<const CStockInfo*> list;
        int first = -1;
        if (args.stock != nullptr) {
            const uint16_t type = args.stock->m_code.m_wMarket;
            // The low four bits are dropped to find the market but kept when looking for the first
            // stock: type 0x1201 opens market 0x1200 and searches for an entry of exactly 0x1201.
            if (CMarketData* market = GetMarketInfo(type & 0xFFF0)) {
                for (int i = 0; i < market->GetMarketStockCount(); ++i) {
                    const CStockInfo* s = market->GetMarketStock(i);
                    // Null entries are kept, since PickIndices counts positions from first and
                    // would otherwise start at the wrong entry.
                    list.push_back(s);
                    if (first < 0 && s != nullptr && s->m_code.m_wMarket == type)
                        first = i;
                }
            }
        }
        return new CCutMulIndex(&r, args.view, first >= 0 ? CCutMulIndex::PickIndices(list, first)
                                                          : std::vector<const CStockInfo*>{});
    });
}
