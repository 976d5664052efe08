/*
 * Keeps two series of minute prices and volumes, one per index, and shows them through four
 * stacked figures with split bars between them. A full answer replaces a series and a pushed
 * record changes or extends it; both end in Feed, which passes the arrays to the figures. Pushes
 * count only after a full answer has given the series its first minutes. Without both stocks
 * m_bLoaded stays false, and requests and answers are dropped. One cursor serves both charts.
 */
#include "draw/panes/CutSHSZIndex.h"

#include <algorithm>
#include <cstring>

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinUser.h"
#include "draw/base/PacketFields.h"

namespace {

constexpr uint16_t kPushedQuotes = 0x0A01;
// The item count is a 16-bit number at byte 96; the items start at 100 with 8 bytes each, the
// price first and the cumulative volume at 4. An answer shorter than 100 bytes has no items to
// read.
constexpr int kCountOffset = 96;
constexpr int kItemsOffset = 100;
constexpr int kBarHeight = 5;
constexpr UINT kFirstBarId = 0x10000;

uint32_t ReadU32(const uint8_t* p)
{
    // Copied byte by byte because a field inside an answer need not be aligned for a 32-bit read.
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

CCutSHSZIndex::CCutSHSZIndex(const RECT* rect, CQKView* view, const CStockInfo* shanghai, const CStockInfo* shenzhen)
    : CCutBase(rect, view)
{
    SetName("[大盘-上证深证走势]");
    // The figures are made even when the indices are missing, so layout and drawing can use them
    // without a test.
    for (size_t i = 0; i < kIndices; ++i) {
        m_index[i] = std::make_unique<CDrawTMajorIndexTrend>(rect, kCapacity, 8, 0x40);
        m_volume[i] = std::make_unique<CDrawTVolume>(rect, kCapacity, 2);
        for (CQKDrawObj* f : {static_cast<CQKDrawObj*>(m_index[i].get()), static_cast<CQKDrawObj*>(m_volume[i].get())}) {
            f->SetParent(this);
            f->SetView(view);
            AddChild(f);
        }
    }
    // Bars below the Shanghai index, its volumes and the Shenzhen index.
    CQKDrawObj* order[] = {m_index[0].get(), m_volume[0].get(), m_index[1].get(), m_volume[1].get()};
    // Bar b separates figure b from figure b + 1, which makes three bars for four figures. They
    // find their neighbours by object id, with ids of their own from 0x10000 to 0x10002.
    for (UINT b = 0; b < 3; ++b) {
        auto bar = std::make_unique<CDrawHSplitBar>(RECT{}, view, this);
        bar->SetUserData(2, 2);
        bar->AddFirst(order[b]->GetObjectId());
        bar->AddSecond(order[b + 1]->GetObjectId());
        bar->SetObjectId(kFirstBarId + b, 1);
        AddSplitBar(std::move(bar));
    }
    // Both or none: the loops over the indices use each stock without a test once m_bLoaded is
    // set.
    if (shanghai != nullptr && shenzhen != nullptr) {
        const CStockInfo* given[] = {shanghai, shenzhen};
        for (size_t i = 0; i < kIndices; ++i) {
            m_series[i].stock = std::make_unique<CStockInfo>();
            m_series[i].stock->CopyFrom(given[i]);
        }
        m_bLoaded = true;
    }
    ResetSeries();
    // Comes last because the layout needs the figures and bars made above. Called from the
    // constructor, it runs this class's SetRect even if a derived class overrides it.
    if (rect != nullptr)
        SetRect(rect, view);
}

void CCutSHSZIndex::ResetSeries()
{
    if (!m_bLoaded)
        return;
    for (size_t i = 0; i < kIndices; ++i) {
        Series& s = m_series[i];
        const int unit = GetStockPriceUnit(&s.stock->m_code);
        // A price unit of zero or less is replaced by 1.
        m_index[i]->SetPriceScale(unit > 0 ? unit : 1, GetPriceDecimals(&s.stock->m_code), FALSE);
        m_index[i]->SetReferencePrice(s.stock->m_nRefPrice);
        m_volume[i]->SetPriceScale(1, 0, FALSE);
        m_volume[i]->SetMarketType(s.stock->m_code.m_wMarket);
        // The arrays get their full length at once, so minutes 0 to 240 can be written without
        // growing them; count tells how many are valid.
        s.prices.assign(kCapacity, 0);
        s.volumes.assign(kCapacity, 0);
        s.count = 0;
        s.lastCumulative = 0;
        // Feeding a count of 0 takes an old curve out of the figures.
        Feed(static_cast<int>(i), 0);
    }
}

// Hands one series to its two figures. firstChanged is the first minute whose value may differ,
// and a negative one is raised to 0.
void CCutSHSZIndex::Feed(int index, int firstChanged)
{
    const auto i = static_cast<size_t>(index);
    Series& s = m_series[i];
    MinuteSeriesInput in;
    in.count = s.count;
    in.firstChanged = std::max(firstChanged, 0);
    in.reference = s.stock ? s.stock->m_nRefPrice : 0;
    in.prices = s.prices.data();
    m_index[i]->OnUpdate(in);
    // Set only now, so the index figure above was updated with prices alone.
    in.volumes = s.volumes.data();
    m_volume[i]->OnUpdateData(in);
}

BOOL CCutSHSZIndex::SetRect(const RECT* rect, CQKView* view) { return SetRectAndLayout(rect, view); }

int CCutSHSZIndex::LayoutChildren(const RECT& rc, CQKView* view, int)
{
    // A non-zero result means the base class has done the layout; the fixed shares below serve the
    // other case.
    if (CCutBase::LayoutChildren(rc, view, 0) != 0)
        return 1;
    const int h = rc.bottom - rc.top;
    // Index charts twice the height of the volume charts; the last takes the rest.
    const int heights[] = {h / 6 * 2, h / 6, h / 6 * 2};
    CQKDrawObj* order[] = {m_index[0].get(), m_volume[0].get(), m_index[1].get(), m_volume[1].get()};
    int top = rc.top;
    int edges[3] = {};
    for (size_t k = 0; k < 4; ++k) {
        const int bottom = k < 3 ? top + heights[k] : rc.bottom;
        const RECT r{rc.left, top, rc.right, bottom};
        order[k]->SetRect(&r, nullptr);
        if (k < 3)
            edges[k] = bottom;
        top = bottom;
    }
    // The bars go after the figures: each moves the edges of both neighbours.
    for (size_t k = 0; k < 3 && k < m_splitBars.size(); ++k) {
        const RECT bar{rc.left, edges[k], rc.right, edges[k] + kBarHeight};
        m_splitBars[k]->SetRect(&bar, nullptr);
        m_splitBars[k]->RecalcLayout();
    }
    // After the bars, since they have moved the figures' edges once more and the axes depend on
    // the final rectangles.
    for (size_t i = 0; i < kIndices; ++i) {
        m_index[i]->RecalAxisScalePos();
        m_volume[i]->RecalAxisScalePos();
    }
    m_oldRect = m_rect;
    if (view != nullptr)
        view->InvalidateObject(this);
    return 1;
}

// Both requests go into the arrays, so the method itself returns null with a length of 0. Each
// carries its figure's owner key, by which OnAnswer finds the index again.
void* CCutSHSZIndex::MakeRequest(CStockInfo**, BYTE serial, short* length, int, CPtrArray* stocks, CPtrArray* packets,
                                 CWordArray* lengths)
{
    *length = 0;
    if (!m_bLoaded)
        return nullptr;
    for (size_t i = 0; i < kIndices; ++i) {
        m_series[i].Request(serial, m_index[i]->GetOwnerKey(), stocks, packets, lengths);
    }
    return nullptr;
}

void CCutSHSZIndex::RequestData()
{
    if (m_pView == nullptr || !m_bLoaded)
        return;
    SendOwnRequests(1);
}

void CCutSHSZIndex::OnUpdate(void* data, CQKView*, int length)
{
    const auto* answer = static_cast<const uint8_t*>(data);
    if (answer == nullptr || !m_bLoaded)
        return;
    if (!IsAnswerType(answer, kPushedQuotes, length)) {
        OnAnswer(answer, length);
        return;
    }
    for (int i = 0; i < kIndices; ++i) {
        CStockInfo info;
        // The search needs a record to look for; only its code is filled in.
        info.m_code = m_series[static_cast<size_t>(i)].stock->m_code;
        CPtrArray records;
        const void* first = nullptr;
        if (FindCodeInAnswerList(answer, &first, &info, &records, 0, length) <= 0)
            continue;
        // The records are applied in their order, as each can belong to another minute and adds
        // its own share of volume.
        for (INT_PTR r = 0; r < records.GetSize(); ++r)
            OnPushRecord(i, static_cast<const uint8_t*>(records[r]));
    }
}

// Replaces the whole series of the index whose owner key and stock code both match; an answer that
// fits neither index is ignored.
void CCutSHSZIndex::OnAnswer(const uint8_t* answer, int length)
{
    if (answer == nullptr || !m_bLoaded || !IsAnswerType(answer, kMinuteAnswer, length))
        return;
    if (length < kItemsOffset)
        return;
    uint32_t owner = 0;
    std::memcpy(&owner, answer + 4, 4);
    StockCode code{};
    std::memcpy(&code, answer + 8, 8);
    for (size_t i = 0; i < kIndices; ++i) {
        Series& s = m_series[i];
        if (m_index[i]->GetOwnerKey() != owner || std::memcmp(&s.stock->m_code, &code, sizeof(code)) != 0)
            continue;
        int16_t n16 = 0;
        std::memcpy(&n16, answer + kCountOffset, 2);
        // The count is held to 0 to 241 and then to the whole items that fit: 500 bytes hold (500
        // - 100) / 8 = 50.
        int n = std::clamp<int>(n16, 0, kCapacity);
        n = std::min(n, (length - kItemsOffset) / 8);
        // Turns running totals into minute volumes: totals of 100, 250, 0 and 300 give 100, 150, 0
        // and 50, because a total of zero leaves last untouched.
        uint32_t last = 0;
        for (int k = 0; k < n; ++k) {
            const uint8_t* item = answer + kItemsOffset + 8 * k;
            const int32_t price = ReadI32(item);
            const uint32_t cumulative = ReadU32(item + 4);
            uint32_t volume = 0;
            // A fall of the cumulative volume starts a new count, never a negative minute.
            if (cumulative != 0) {
                volume = cumulative >= last ? cumulative - last : 0;
                last = cumulative;
            }
            const auto at = static_cast<size_t>(k);
            s.volumes[at] = static_cast<int32_t>(volume);
            // A minute with neither price nor volume repeats the price before it, and the first
            // minute takes the reference price, so the line does not drop to zero.
            if (volume != 0 || price != 0)
                s.prices[at] = price;
            else
                s.prices[at] = k == 0 ? s.stock->m_nRefPrice : s.prices[at - 1];
        }
        // Values behind the new count may remain from before; count keeps them out of use.
        s.count = n;
        s.lastCumulative = last;
        Feed(static_cast<int>(i), 0);
        Repaint();
        return;
    }
}

// Needs a series with at least one minute, since filling a gap copies the price of the last known
// one.
void CCutSHSZIndex::OnPushRecord(int index, const uint8_t* record)
{
    Series& s = m_series[static_cast<size_t>(index)];
    if (record == nullptr || s.count <= 0)
        return;
    uint16_t m = 0;
    std::memcpy(&m, record + 8, 2);
    // The minute is unsigned, so this one test keeps it inside the arrays.
    if (m >= kCapacity)
        return;
    const int32_t price = ReadI32(record + 204);
    const uint32_t cumulative = ReadU32(record + 208);
    // With a last total of 1000, a push of 1040 adds 40. A following 1030 adds 0 and leaves the
    // last total at 1040, so a late record is not counted twice.
    const uint32_t delta = cumulative >= s.lastCumulative ? cumulative - s.lastCumulative : 0;
    if (cumulative >= s.lastCumulative)
        s.lastCumulative = cumulative;
    const int previous = s.count;
    if (m < s.count) {
        s.prices[m] = price;
        s.volumes[m] += static_cast<int32_t>(delta);
    } else {
        // Fills skipped minutes: with 10 minutes known and a push for minute 12, minutes 10 and 11
        // get the price of minute 9 and no volume, and count becomes 13.
        for (; s.count < m; ++s.count) {
            s.prices[static_cast<size_t>(s.count)] = s.prices[static_cast<size_t>(s.count) - 1];
            s.volumes[static_cast<size_t>(s.count)] = 0;
        }
        s.prices[m] = price;
        s.volumes[m] = static_cast<int32_t>(delta);
        s.count = m + 1;
    }
    Feed(index, previous - 1);
    Repaint();
}

// A cursor of -1 means none. Left then starts at the last minute and right at the first; escape
// without a cursor returns 0 as not handled.
int CCutSHSZIndex::OnKeyDown(UINT key, UINT, UINT)
{
    const int n = m_series[0].count;
    int next = m_nCursor;
    switch (key) {
    case VK_LEFT: next = m_nCursor < 0 ? n - 1 : std::max(m_nCursor - 1, 0); break;
    case VK_RIGHT: next = m_nCursor < 0 ? 0 : std::min(m_nCursor + 1, n - 1); break;
    case VK_HOME: next = 0; break;
    case VK_END: next = n - 1; break;  // the first index's count, whatever the second has
    case VK_ESCAPE:
        if (m_nCursor < 0)
            return 0;
        next = -1;
        break;
    default: return 0;
    }
    // Without minutes no position may be set, but taking the cursor away is still allowed.
    if (n <= 0 && next >= 0)
        return 0;
    m_nCursor = next;
    Repaint();
    return 1;
}

void CCutSHSZIndex::Draw(CDC* dc, const RECT*)
{
    if (dc == nullptr || !IsVisible())
        return;
    CPublicData* pd = GetPublicData();
    dc->FillSolidRect(&m_rect, pd->ColorOf(4));
    for (size_t i = 0; i < kIndices; ++i) {
        RECT r{};
        m_index[i]->Draw(dc, m_index[i]->GetRect(&r));
        m_volume[i]->Draw(dc, m_volume[i]->GetRect(&r));
        // Drawn after the two figures, so the title lies on top of them.
        m_series[i].DrawTitle(dc, *m_index[i]->GetRect(&r));
    }
    if (m_nCursor >= 0) {
        CPen pen(PS_SOLID, 1, pd->ColorOf(55));
        CPen* old = dc->SelectObject(&pen);
        // One x serves the whole height, because the figures share the same left and right edges
        // and the same capacity of 241.
        const int x = static_cast<int>(m_index[0]->GetBarX(m_nCursor));
        dc->MoveTo(x, m_rect.top + 1);
        dc->LineTo(x, m_rect.bottom - 1);
        // The old pen must be back in the context before pen is destroyed at the end of the block.
        dc->SelectObject(old);
    }
}

void RegisterSHSZIndexPane()
{
    RegisterPaneCreator(PaneClass::SHSZIndex, [](const PaneCreateArgs& args) -> CQKDrawObj* {
        RECT r{};
        if (args.view != nullptr)
            args.view->GetDrawRect(&r);
        // A null from either lookup is accepted by the constructor and gives an empty pane.
        return new CCutSHSZIndex(&r, args.view, FindStockByKey(17), FindStockByKey(27));
    });
}
