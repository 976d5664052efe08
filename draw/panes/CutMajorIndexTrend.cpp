/*
 * Builds the minute chart of an index from a full answer plus later pushed records, and draws it
 * as an index line over volumes. SetStockInfo empties the day, RequestData asks for it, and
 * OnUpdate hands what arrives to the information reader, the push path or OnAnswer. The data paths
 * write the same per-minute vectors, with m_nCount as their filled length, and end in FeedFigures,
 * which passes the vectors on to the figures and the indicator hook. Pushes continue from the last
 * cumulative volume the answer left, so they count only after an answer has filled at least one
 * minute.
 */
#include "draw/panes/CutMajorIndexTrend.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "comm/Packet.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinUser.h"
#include "draw/base/PacketFields.h"
#include "draw/figures/StdChartDrawer.h"

namespace {

constexpr uint16_t kPushedQuotes = 0x0A01;
// Byte offsets in a minute answer: three 32-bit header values at 16, 20 and 24, a 16-bit item
// count at 96, and the items from 100 on. An answer shorter than kItemsOffset is dropped before
// any of these is read.
constexpr int kOpeningOffset = 16;
constexpr int kExtra1Offset = 20;
constexpr int kExtra2Offset = 24;
constexpr int kCountOffset = 96;
constexpr int kItemsOffset = 100;
// The bar takes no height of its own from the layout: it lies over the top pixels of the volume
// figure.
constexpr int kSplitBarHeight = 5;
constexpr int kColorCursorLine = 55;

// Copies the bytes instead of casting the pointer, since a packet field need not be aligned.
// Unsigned because cumulative volumes are compared and subtracted as such.
uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

BOOL CCutMajorIndexTrend::GetLeadingIndexCode(const StockCode& code, StockCode* out)
{
    // The code itself is written first, so a caller that ignores the result still holds a usable
    // code. SetStockInfo relies on this: for other indexes m_leadingCode simply equals the stock's
    // own code.
    if (out != nullptr)
        *out = code;
    if (!IsIndexType(code.m_wMarket) || out == nullptr)
        return FALSE;
    CString text = code.GetCode();
    text.TrimRight();
    if (text == "1A0001")
        out->Set(code.m_wMarket, "000001");
    else if (text == "2A01")
        out->Set(code.m_wMarket, "399001");
    else
        return FALSE;
    return TRUE;
}

// Either the constructor's flag or the view's page kind is enough. Without a view or a context
// record, the flag alone decides. The request type, the feed, the legend and the paging keys ask
// here, so they follow a change of page kind together.
bool CCutMajorIndexTrend::IsLeading() const
{
    if (m_bLeading)
        return true;
    const PageStockRecord* context = m_pView != nullptr ? m_pView->GetContextBlock() : nullptr;
    return context != nullptr && (context->m_nPageKind == 18 || context->m_nPageKind == 27);
}

// The pane owns both figures through its unique_ptr members and hands plain pointers to the child
// list. Virtual calls made while this constructor runs reach this class's own versions, so a
// derived pane's LayoutChildren, FeedIndicator and ResetIndicator don't take part; such a pane has
// to set up its indicator in its own constructor.
CCutMajorIndexTrend::CCutMajorIndexTrend(const RECT* rect, CQKView* view, const CStockInfo* stock, bool leading)
    : CCutBase(rect, view),
      m_trend(std::make_unique<CDrawTMajorIndexTrend>(rect, kCapacity, 20, 0x40)),
      m_volume(std::make_unique<CDrawTVolume>(rect, kCapacity, 4)),
      m_bLeading(leading)
{
    SetStatus(QKSTATUS_ACTIVE);
    // The index figure starts at zoom level 2; the pane takes it from there.
    m_trend->m_nZoomLevel = 2;
    m_nZoomLevel = m_trend->m_nZoomLevel;
    for (CQKDrawObj* figure : {static_cast<CQKDrawObj*>(m_trend.get()), static_cast<CQKDrawObj*>(m_volume.get())}) {
        figure->SetParent(this);
        figure->SetView(view);
        AddChild(figure);
    }
    // The bar starts with an empty rectangle and gets its place from LayoutFigures. It knows the
    // figures by object id, so both must exist before it is filled, and it is not to be used here
    // after the move.
    auto bar = std::make_unique<CDrawHSplitBar>(RECT{}, view, this);
    bar->SetUserData(2, 2);
    bar->AddFirst(m_trend->GetObjectId());
    bar->AddSecond(m_volume->GetObjectId());
    bar->SetObjectId(kSplitBarId, 1);
    AddSplitBar(std::move(bar));
    SetStockInfo(stock);
    if (rect != nullptr)
        SetRect(rect, view);
}

// Brings the series back to an empty day at full capacity, so that minutes 0 to 240 can be written
// without growing a vector. The two leading series are reset only if a leading answer has already
// given them a size; otherwise they stay empty, which the other methods read as "no leading data".
void CCutMajorIndexTrend::ResetDay()
{
    m_nCount = 0;
    m_nLastCumulative = 0;
    m_nCursor = -1;
    m_prices.assign(kCapacity, 0);
    m_volumes.assign(kCapacity, 0);
    if (!m_leading.empty())
        m_leading.assign(kCapacity, 0);
    if (!m_differences.empty())
        m_differences.assign(kCapacity, 0);
    ResetIndicator();
}

void CCutMajorIndexTrend::SetStockInfo(const CStockInfo* stock)
{
    // Null drops only the stock. The series and figures keep their contents, while RequestData,
    // OnUpdate and OnLocalUpdate return early until a stock is set again.
    if (stock == nullptr) {
        m_pStock.reset();
        return;
    }
    if (!m_pStock)
        m_pStock = std::make_unique<CStockInfo>();
    // The caller may pass the pane's own copy, which must not be copied onto itself.
    if (m_pStock.get() != stock)
        m_pStock->CopyFrom(stock);
    GetLeadingIndexCode(stock->m_code, &m_leadingCode);
    const int unit = GetStockPriceUnit(&stock->m_code);
    // A price unit of zero or less is replaced by 1 before it reaches the figure's scale.
    m_trend->SetPriceScale(unit > 0 ? unit : 1, GetPriceDecimals(&stock->m_code), FALSE);
    m_volume->SetPriceScale(1, 0, FALSE);
    m_volume->SetMarketType(stock->m_code.m_wMarket);
    m_nReference = stock->m_nRefPrice;
    m_trend->SetReferencePrice(m_nReference);
    // The reference must be set before this point and the day emptied before the feed, so that the
    // figures receive a count of 0 with the new stock's reference and show nothing of the old one.
    ResetDay();
    FeedFigures(0);
    // The old stock's information goes with it.
    m_bInfoArrived = false;
    m_information.clear();
    m_infoGroups.clear();
    Repaint();
}

BOOL CCutMajorIndexTrend::SetRect(const RECT* rect, CQKView* view) { return SetRectAndLayout(rect, view); }

int CCutMajorIndexTrend::LayoutChildren(const RECT& rc, CQKView* view, int keepRatio)
{
    // A non-zero result means the base has already done the layout, and the figures are left as it
    // placed them.
    if (CCutBase::LayoutChildren(rc, view, 0) != 0)
        return 1;
    // The value strip keeps the place across the top while it is shown.
    LayoutTitle(IsValueTableShown(), rc);
    // Read after LayoutTitle, which may move the strip. If the strip's bottom lies above the
    // pane's top, the figures start at the pane's top.
    const RECT strip = ShownValueTableRect();
    const RECT area{rc.left, std::max(rc.top, static_cast<LONG>(strip.bottom)), rc.right, rc.bottom};
    return LayoutFigures(area, view, keepRatio);
}

int CCutMajorIndexTrend::LayoutFigures(const RECT& rc, CQKView* view, int keepRatio)
{
    const int h = rc.bottom - rc.top;
    RECT oldTrend{};
    RECT oldVolume{};
    // The old rectangles have to be read before the new ones are set, because their proportion is
    // the only record of where the bar was dragged.
    m_trend->GetRect(&oldTrend);
    m_volume->GetRect(&oldVolume);
    const int unionHeight = std::max(oldVolume.bottom, oldTrend.bottom) - std::min(oldVolume.top, oldTrend.top);
    // The default split is two thirds for the index figure, in whole pixels: a height of 100 gives
    // 66 and leaves 34 for the volumes. With keepRatio the old share is scaled instead: 150 of 300
    // becomes 200 in a height of 400. The product is taken in 64 bits so that it cannot overflow.
    int trendHeight = h / 3 * 2;
    // A dragged bar's proportions survive a new size.
    if (keepRatio && oldTrend.bottom > oldTrend.top && unionHeight > 0)
        trendHeight = static_cast<int>(static_cast<int64_t>(oldTrend.bottom - oldTrend.top) * h / unionHeight);
    const RECT trend{rc.left, rc.top, rc.right, rc.top + trendHeight};
    const RECT volume{rc.left, trend.bottom, rc.right, rc.bottom};
    m_trend->SetRect(&trend, nullptr);
    m_volume->SetRect(&volume, nullptr);
    if (!m_splitBars.empty()) {
        const RECT bar{rc.left, trend.bottom, rc.right, trend.bottom + kSplitBarHeight};
        m_splitBars.front()->SetRect(&bar, nullptr);
        m_splitBars.front()->RecalcLayout();
    }
    // The axis positions depend on the rectangles, so they are worked out again once both figures
    // have their new place.
    m_trend->RecalAxisScalePos();
    m_volume->RecalAxisScalePos();
    m_oldRect = m_rect;
    if (view != nullptr)
        view->InvalidateObject(this);
    return 1;
}

RECT CCutMajorIndexTrend::SplitBarRect() const
{
    RECT r{};
    if (!m_splitBars.empty())
        m_splitBars.front()->GetRect(&r);
    return r;
}

// The inputs carry pointers into the pane's own vectors together with m_nCount. The leading series
// go along only when the mode is on and a leading answer has sized them; m_leading then travels in
// the averages field. A negative firstChanged is raised to 0, and the indicator hook gets the same
// corrected value.
void CCutMajorIndexTrend::FeedFigures(int firstChanged)
{
    MinuteSeriesInput in;
    in.count = m_nCount;
    in.firstChanged = std::max(firstChanged, 0);
    in.reference = m_nReference;
    in.prices = m_prices.data();
    if (IsLeading() && !m_leading.empty()) {
        in.averages = m_leading.data();
        in.leading = true;
        in.series1 = m_differences.data();
    }
    m_trend->OnUpdate(in);
    MinuteSeriesInput vol;
    vol.count = m_nCount;
    vol.firstChanged = in.firstChanged;
    vol.reference = m_nReference;
    vol.prices = m_prices.data();
    vol.volumes = m_volumes.data();
    m_volume->OnUpdateData(vol);
    FeedIndicator(in.firstChanged);
}

// A plain item is a 32-bit price and a 32-bit cumulative volume. A leading item continues with
// 16-bit values at 8, 10 and 12 and is 16 bytes long. Zero means the type is not taken, and
// OnAnswer then drops the packet.
int CCutMajorIndexTrend::AnswerItemSize(uint16_t type) const
{
    if (type == kMinuteAnswer)
        return 8;
    return type == kLeadingAnswer ? 16 : 0;
}

// Makes a 28-byte packet with the eight-byte stock code at offset 20, filling it to the end. The
// caller's stock is preferred to the pane's own. Without either, the result is null and the length
// stays 0. The type comes from the virtual RequestType, so a derived pane can ask for its own
// answer through this same method.
void* CCutMajorIndexTrend::MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray*, CPtrArray*,
                                       CWordArray*)
{
    *length = 0;
    const CStockInfo* info = (stock != nullptr && *stock != nullptr) ? *stock : m_pStock.get();
    if (info == nullptr)
        return nullptr;
    constexpr int kSize = 28;
    uint8_t* packet = AllocRequestPacket(kSize);
    std::memset(packet, 0, kSize);
    const uint16_t type = RequestType();
    const uint16_t items = 1;
    const uint32_t owner = GetOwnerKey();
    WriteRequestHeader(packet, type, serial, owner, info->m_code, items);
    std::memcpy(packet + 20, &info->m_code, 8);
    *length = kSize;
    return packet;
}

void CCutMajorIndexTrend::RequestData()
{
    if (m_pView == nullptr || !m_pStock)
        return;
    CPtrArray packets;
    CWordArray lengths;
    CPtrArray extra;
    // One serial covers the whole batch, the pane's own packet and the companion requests alike.
    const BYTE serial = NextRequestSerial(1);
    short length = 0;
    CStockInfo* stock = m_pStock.get();
    if (void* packet = MakeRequest(&stock, serial, &length, 0, &extra, &packets, &lengths)) {
        // Packets and lengths are matched by index, so an entry must go into both arrays or into
        // neither.
        packets.Add(packet);
        lengths.Add(static_cast<WORD>(length));
    }
    AddCompanionRequests(serial, &extra, &packets, &lengths);
    SendDataRequests(serial, &packets, &lengths, &extra, 1);
}

// The order of the tests matters: an information answer is tried first, then a push, and what is
// left goes to OnAnswer, which checks owner, stock and type itself.
void CCutMajorIndexTrend::OnUpdate(void* data, CQKView*, int length)
{
    const auto* answer = static_cast<const uint8_t*>(data);
    if (answer == nullptr || !m_pStock)
        return;
    if (TakeInformationAnswer(answer, length))
        return;
    if (IsAnswerType(answer, kPushedQuotes, length)) {
        // A push needs an earlier point to continue from, so pushes are ignored until an answer
        // has filled the day.
        if (m_nCount <= 0)
            return;
        CStockInfo info;
        info.m_code = m_pStock->m_code;
        CPtrArray records;
        const void* first = nullptr;
        if (FindCodeInAnswerList(answer, &first, &info, &records, 0, length) <= 0)
            return;
        for (INT_PTR i = 0; i < records.GetSize(); ++i)
            OnPushRecord(static_cast<const uint8_t*>(records[i]));
        return;
    }
    OnAnswer(answer, length);
}

// False means "not mine" and lets OnUpdate try the packet as a push or a minute answer. The length
// test stands before the serial test in the condition, so a short packet is never looked into.
bool CCutMajorIndexTrend::TakeInformationAnswer(const uint8_t* answer, int length)
{
    const OutsideDataReaders& readers = GetOutsideDataReaders();
    // The header (serial, stock) must have arrived before it is read.
    if (!readers.minuteInformation || length < 16 || !IsAnswerForCurrentRequest(answer))
        return false;
    StockCode code{};
    std::memcpy(&code, answer + 8, 8);
    if (!(code == m_pStock->m_code) && !(code == m_leadingCode))
        return false;
    std::vector<InfoMineGroup> groups;
    if (!readers.minuteInformation(answer, length, &groups))
        return false;
    SetInformation(std::move(groups));
    return true;
}

void CCutMajorIndexTrend::OnLocalUpdate(void* data, CQKView*, int length)
{
    const auto* packet = static_cast<const uint8_t*>(data);
    const OutsideDataReaders& readers = GetOutsideDataReaders();
    // Byte 2 holds the serial that marks the outside feed, hence the minimum length of 3.
    if (packet == nullptr || length < 3 || !m_pStock || !readers.minuteItems || packet[2] != readers.serial)
        return;
    std::vector<InfoMineGroup> groups;
    if (ReadOutsideMinuteItems(packet, length, &groups))
        SetInformation(std::move(groups));
}

void CCutMajorIndexTrend::SetInformation(std::vector<InfoMineGroup> groups)
{
    m_information = std::move(groups);
    // Set even for an empty list, so HasInformation tells that an answer came, not that it held
    // anything.
    m_bInfoArrived = true;
    MarkInfoMinutes();
}

void CCutMajorIndexTrend::MarkInfoMinutes()
{
    // The table is rebuilt from nothing, so marks of an earlier list disappear. Where several
    // items fall on one minute, the one visited last wins, which favours the higher group index.
    m_infoGroups.assign(kCapacity, -1);
    const uint16_t type = m_pStock ? m_pStock->m_code.m_wMarket : 0;
    for (size_t g = 0; g < m_information.size(); ++g)
        for (const InfoMineGroup::Item& item : m_information[g].items) {
            // A time of 93500 is passed on as 935. A negative index is moved to minute 0, while
            // one past the last minute is skipped.
            const int minute = std::max(TimeToMinuteIndex(type, item.time / 100), 0);
            if (minute < kCapacity)
                m_infoGroups[static_cast<size_t>(minute)] = static_cast<int>(g);
        }
    Repaint();
}

int CCutMajorIndexTrend::InformationGroupAt(int minute) const
{
    // The size test also covers the empty table before a list has arrived, which gives -1.
    return minute >= 0 && static_cast<size_t>(minute) < m_infoGroups.size() ? m_infoGroups[static_cast<size_t>(minute)]
                                                                            : -1;
}

int32_t CCutMajorIndexTrend::LeadingValue(int16_t offset) const
{
    // The offset counts ten-thousandths of the reference: 100 on a reference of 300000 gives
    // 303000. The cast cuts off any fraction.
    return static_cast<int32_t>((offset * 0.0001 + 1.0) * m_nReference);
}

// Replaces the day with the answer's items. It is taken only if this pane asked for it, it is for
// the current stock, so a late answer after a change of stock is dropped, and its type has an item
// size.
void CCutMajorIndexTrend::OnAnswer(const uint8_t* answer, int length)
{
    if (answer == nullptr || !m_pStock || length < 16 || !IsOwnerOf(answer))
        return;
    StockCode code{};
    std::memcpy(&code, answer + 8, 8);
    if (!(code == m_pStock->m_code))
        return;
    uint16_t type = 0;
    std::memcpy(&type, answer, 2);
    const int stride = AnswerItemSize(type);
    if (stride <= 0)
        return;
    const bool leading = type == kLeadingAnswer;
    if (length < kItemsOffset)
        return;
    // The count is held to the capacity and then to the whole items that really arrived: 140 bytes
    // with 8-byte items leave 40 / 8 = 5, whatever the header says.
    int n = std::clamp<int>(ReadI16(answer + kCountOffset), 0, kCapacity);
    n = std::min(n, (length - kItemsOffset) / stride);
    if (leading) {
        // This is where the leading series first get their size, always both together. Code
        // elsewhere may therefore take one being filled as a sign for the other.
        m_leading.assign(kCapacity, 0);
        m_differences.assign(kCapacity, 0);
    }
    const int32_t opening = ReadI32(answer + kOpeningOffset);
    m_nExtra1 = ReadI32(answer + kExtra1Offset);
    m_nExtra2 = ReadI32(answer + kExtra2Offset);
    uint32_t last = 0;
    int16_t lastLeading = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t* item = answer + kItemsOffset + stride * i;
        const int32_t price = ReadI32(item);
        const uint32_t cumulative = ReadU32(item + 4);
        // A falling cumulative volume is a new count: never a negative minute.
        uint32_t volume = 0;
        // Zero means no figure for the minute and leaves the last total standing. Totals of 100,
        // 250, 0, 240 and 300 give volumes of 100, 150, 0, 0 and 60: the fall to 240 adds nothing
        // but becomes the new base.
        if (cumulative != 0) {
            volume = cumulative >= last ? cumulative - last : 0;
            last = cumulative;
        }
        const auto at = static_cast<size_t>(i);
        m_volumes[at] = static_cast<int32_t>(volume);
        // A minute with neither volume nor price repeats the price before it, so the line has no
        // drop to zero. The first minute has no predecessor and takes the opening value, or the
        // reference if that is not positive.
        if (volume > 0 || price > 0)
            m_prices[at] = price;
        else if (i == 0)
            m_prices[at] = opening > 0 ? opening : m_nReference;
        else
            m_prices[at] = m_prices[at - 1];
        if (leading) {
            // An offset of 0 is read as "no value" and repeats the previous one; only in the first
            // minute does it stand, giving the reference itself.
            int16_t value = ReadI16(item + 8);
            if (value == 0 && i > 0)
                value = lastLeading;
            lastLeading = value;
            m_leading[at] = LeadingValue(value);
            m_differences[at] = ReadI16(item + 10) - ReadI16(item + 12);
        }
        // Called after the pane's own series are written for this minute, and before m_nCount is
        // updated.
        OnAnswerItem(type, i, item);
    }
    m_nCount = n;
    // Hands the running total to OnPushRecord, which measures the next push against it.
    m_nLastCumulative = last;
    FeedFigures(0);
    Repaint();
}

// Brings one pushed record into the series: its minute either updates an existing point or, after
// any gap is filled, is appended. The fields read reach up to byte 239, so the caller must pass a
// whole record.
void CCutMajorIndexTrend::OnPushRecord(const uint8_t* record)
{
    if (record == nullptr || m_nCount <= 0)
        return;
    uint16_t minute = 0;
    std::memcpy(&minute, record + 8, 2);
    const int m = minute;
    if (m >= kCapacity)
        return;
    m_nExtra1 = ReadI32(record + 196);
    m_nExtra2 = ReadI32(record + 200);
    const int32_t price = ReadI32(record + 204);
    uint32_t cumulative = ReadU32(record + 208);
    // A fall adds nothing and the last cumulative volume stands.
    uint32_t delta = 0;
    // Starting from 1000, a push of 1040 adds 40, a following 1030 adds nothing, and 1060 then
    // adds 20. Unlike in OnAnswer, a fall does not become the new base.
    if (cumulative >= m_nLastCumulative)
        delta = cumulative - m_nLastCumulative;
    else
        cumulative = m_nLastCumulative;
    m_nLastCumulative = cumulative;
    const int previousCount = m_nCount;
    // Minutes without a push repeat the last point with no volume.
    while (m_nCount < m) {
        // With 10 minutes filled and a push for minute 13, this loop fills 10, 11 and 12. The
        // index before is valid because the count is at least 1 here.
        const auto at = static_cast<size_t>(m_nCount);
        m_prices[at] = m_prices[at - 1];
        m_volumes[at] = 0;
        if (at < m_infoGroups.size())
            m_infoGroups[at] = m_infoGroups[at - 1];
        if (!m_differences.empty())
            m_differences[at] = 0;
        if (!m_leading.empty())
            m_leading[at] = m_leading[at - 1];
        OnGapMinute(m_nCount);
        ++m_nCount;
    }
    const auto at = static_cast<size_t>(m);
    // Several pushes can fall in the same minute, so their volume increases add up while the price
    // is replaced by the newest.
    if (m < m_nCount) {
        m_prices[at] = price;
        m_volumes[at] += static_cast<int32_t>(delta);
    } else {
        m_prices[at] = price;
        m_volumes[at] = static_cast<int32_t>(delta);
        // The new minute starts from the previous leading value, so that a pushed offset of 0
        // below leaves the line where it was.
        if (!m_leading.empty())
            m_leading[at] = at > 0 ? m_leading[at - 1] : m_nReference;
        ++m_nCount;
    }
    if (!m_differences.empty())
        m_differences[at] = ReadI16(record + 236) - ReadI16(record + 238);
    if (!m_leading.empty()) {
        const int16_t value = ReadI16(record + 234);
        if (value != 0)
            m_leading[at] = LeadingValue(value);
    }
    OnPushedMinute(m, record);
    // Starts one point before the old end: with 10 minutes filled it feeds from minute 9, which
    // covers a push into that minute as well as gap minutes and a new point from 10 on.
    FeedFigures(previousCount - 1);
    Repaint();
}

void CCutMajorIndexTrend::ShowCursorAt(int index)
{
    if (index == m_nCursor)
        return;
    // An index past the end goes to the last filled minute, and to -1 when the day is empty, which
    // hides the cursor.
    m_nCursor = index < m_nCount ? index : m_nCount - 1;
    m_nCursorMode = m_nCursor >= 0 ? 1 : 0;
    // Taken before the strip is changed, so that the layout is redone only when the strip appears
    // or disappears and not at each cursor step.
    const bool stripShown = IsValueTableShown();
    if (m_nCursor >= 0 && m_pView != nullptr) {
        ShowValueTable(CursorValues(m_nCursor), kValueTableStrip | 1, m_pView);
        // The figures make room below the strip.
        if (!stripShown && IsValueTableShown())
            LayoutChildren(m_rect, m_pView, TRUE);
    } else if (stripShown) {
        LayoutTitle(FALSE, RECT{});
        LayoutChildren(m_rect, m_pView, TRUE);
    }
    Repaint();
}

std::vector<CString> CCutMajorIndexTrend::CursorValues(int minute) const
{
    if (minute < 0 || minute >= m_nCount || !m_pStock)
        return {};
    CString label;
    // GetExportText is not const, hence the cast. The label it fills is read as a number whose
    // last four digits are hour and minute and whose leading digits are month and day.
    const_cast<CCutMajorIndexTrend*>(this)->GetExportText(&label, minute, CString(), 0);
    const long t = std::atol(label.GetString());
    // The low four bits of the market type are masked off, so types that differ only there look up
    // the same market. Without a market, mmdd is -1 and the plain time format is used.
    const CMarketData* market = GetMarketInfo(static_cast<uint16_t>(m_pStock->m_code.m_wMarket & 0xFFF0));
    const long mmdd = market != nullptr ? market->m_nTradeDate % 10000 : -1;
    char text[64] = {};
    std::vector<CString> values;
    CString time;
    // A label of 3050935 gives 305 for the date part. If the trade date ends in 0305, the text
    // becomes "+09:35".
    if (t / 10000 == mmdd) {
        time.Format("+%02ld:%02ld", t / 100 % 100, t % 100);
    } else {
        FormatLongText(t, 0, 1, -8, text, 0);
        time = text;
    }
    values.push_back(time);
    const int32_t unit = std::max<int32_t>(GetStockPriceUnit(&m_pStock->m_code), 1);
    const auto decimals = static_cast<short>(GetPriceDecimals(&m_pStock->m_code));
    const int32_t price = m_prices[static_cast<size_t>(minute)];
    FormatLongText(price, m_nReference, unit, decimals, text, 0);
    values.emplace_back(text);
    // Without a price there is no change to show: subtracting would give the whole reference as a
    // loss.
    if (price > 0)
        FormatLongText(price - m_nReference, 0, unit, decimals, text, 0);
    else
        FormatLongText(0, 0, 0, 0, text, 0);
    values.emplace_back(text);
    FormatUIntText(static_cast<UINT>(m_volumes[static_cast<size_t>(minute)]), 0, 0, 1, text, 0);
    values.emplace_back(text);
    return values;
}

// The result is 1 when the key was used and 0 otherwise. Up and Down return 0 even when the zoom
// level changes.
int CCutMajorIndexTrend::OnKeyDown(UINT key, UINT, UINT)
{
    const int n = m_nCount;
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT: {
        if (IsLeading() || m_pView == nullptr)
            return 0;
        const CStockInfo* next = m_pView->StepStockList(m_pView->GetContextBlock(), key == VK_NEXT);
        if (next == nullptr)
            return 0;
        // The stock is set first, since RequestData builds its packet from the pane's own copy.
        // The chart stays empty until the answer comes.
        SetStockInfo(next);
        RequestData();
        return 1;
    }
    case VK_LEFT:
        if (n <= 0)
            return 0;
        // With no cursor shown, Left enters at the newest minute and Right at the first. Left
        // stops with 0 at minute 0, while Right at the last minute stays there and still returns
        // 1.
        if (m_nCursor < 0) {
            ShowCursorAt(n - 1);
            return 1;
        }
        if (m_nCursor == 0)
            return 0;
        ShowCursorAt(m_nCursor - 1);
        return 1;
    case VK_RIGHT:
        if (n <= 0)
            return 0;
        ShowCursorAt(m_nCursor < 0 ? 0 : std::min(m_nCursor + 1, n - 1));
        return 1;
    case VK_HOME:
        if (n <= 0)
            return 0;
        ShowCursorAt(0);
        return 1;
    case VK_END:
        if (n <= 0)
            return 0;
        ShowCursorAt(n - 1);
        return 1;
    case VK_ESCAPE:
        if (m_nCursor < 0)
            return 0;
        ShowCursorAt(-1);
        return 1;
    case VK_UP:
    case VK_DOWN:
        StepZoomLevel(key == VK_UP ? 1 : -1);
        return 0;
    default:
        return 0;
    }
}

void CCutMajorIndexTrend::StepZoomLevel(int delta)
{
    // An unset level of -1 goes to 0 in either direction. At the ends nothing happens: from 7, one
    // step up gives 8 and is refused.
    const int level = m_nZoomLevel == -1 ? 0 : m_nZoomLevel + delta;
    if (level < 0 || level > kMaxZoomLevel || level == m_nZoomLevel)
        return;
    m_nZoomLevel = level;
    // Minute figures keep the level as given.
    m_trend->m_nZoomLevel = level;
    m_volume->m_nZoomLevel = level;
    Repaint();
}

// The drawer arrives as an untyped pointer and must be a CStdChartDrawer. Draw calls this between
// BeginDraw and EndDraw of that same engine.
int CCutMajorIndexTrend::BuildTitle(void* drawer, void*)
{
    auto* engine = static_cast<CStdChartDrawer*>(drawer);
    if (engine == nullptr || !m_pStock)
        return 0;
    CPublicData* data = GetPublicData();
    const CString name = m_pStock->GetName();
    std::vector<TitleItem> items;
    // The name stands out in the background colour turned over.
    items.push_back({name.GetString(), 0.0, data->ColorOf(4) ^ 0xFFFFFF});
    items.push_back({"分时", 0.0, data->ColorOf(30)});
    if (IsLeading()) {
        items.push_back({"均线", 0.0, data->ColorOf(32)});
        items.push_back({"领先", 0.0, data->ColorOf(9)});
    }
    items.push_back({"成交量", 0.0, data->ColorOf(25)});
    return engine->DrawTitleItems(items);
}

// Paints from back to front: background, index figure, legend and mark, volumes, value strip, and
// the cursor line last so that it crosses both figures.
void CCutMajorIndexTrend::Draw(CDC* dc, const RECT*)
{
    if (dc == nullptr || !IsVisible())
        return;
    dc->FillSolidRect(&m_rect, GetPublicData()->ColorOf(4));
    RECT r{};
    // A hidden figure (another one maximised) is not drawn.
    if (m_trend->IsVisible()) {
        m_trend->Draw(dc, m_trend->GetRect(&r));
        // The legend over the index figure's title row.
        if (CStdChartDrawer* engine = m_trend->GetEngine(); engine != nullptr && engine->BeginDraw(dc)) {
            BuildTitle(engine, nullptr);
            engine->EndDraw();
        }
        // The active cell's mark: a frame round its title row in the
        // background's inverse colour (drawn, not inverted: a repaint of
        // part of the pane draws it again the same).
        if (const CStdChartDrawer* engine = m_trend->GetEngine(); engine != nullptr) {
            const RECT mark = engine->HighlightArea();
            if (mark.right > mark.left && mark.bottom > mark.top) {
                const CColorItem* background = GetPublicData()->GetColorItem(4);
                const COLORREF inverse = background ? background->GetInverseColor() : RGB(255, 255, 255);
                dc->Draw3dRect(&mark, inverse, inverse);
            }
        }
    }
    if (m_volume->IsVisible())
        m_volume->Draw(dc, m_volume->GetRect(&r));
    DrawValueTable(dc);
    // The bar's strip belongs to the figure below it, which paints it.
    if (m_nCursor < 0 || m_nCursorMode == 0)
        return;
    CPen pen(PS_SOLID, 1, GetPublicData()->ColorOf(kColorCursorLine));
    RECT volume{};
    m_volume->GetRect(&volume);
    // The x comes from the volume figure's bar for the cursor minute, and the line runs from the
    // pane's top to the bottom of the volumes, one pixel inside at both ends.
    DrawCursorLines(dc, pen, static_cast<int>(m_volume->GetBarX(m_nCursor)), m_rect.top + 1, volume.bottom - 1);
}

void CCutMajorIndexTrend::OnViewUpdate(CQKView* view, UINT code, LPARAM extra)
{
    // The mark is decided before the base asks the view to repaint the pane.
    CQKView* owner = view != nullptr ? view : m_pView;
    // The mark is set only when the view is both active in its frame and in a split page;
    // otherwise any earlier mark is cleared. It covers the width from the plot's left to the
    // figure's right and the height of the title strip, and Draw paints it later from the engine's
    // stored area.
    if (CStdChartDrawer* engine = m_trend->GetEngine(); owner != nullptr && engine != nullptr) {
        if (owner->IsActiveInFrame() && owner->IsInSplitPage()) {
            RECT plot{};
            RECT figure{};
            engine->GetPlotRect(&plot);
            m_trend->GetRect(&figure);
            engine->SetSelectRect(plot.left, figure.top, figure.right, figure.top + engine->StripSize(1), 0);
        } else {
            engine->ClearHighlight();
        }
    }
    CCutBase::OnViewUpdate(view, code, extra);
}

void RegisterIndexTrendPane()
{
    // The leading flag is left at its default, so for panes made here the view's page kind alone
    // turns the leading mode on. Without a view the pane starts with an empty rectangle. The new
    // object passes to the caller of the creator.
    RegisterPaneCreator(PaneClass::IndexTrend, [](const PaneCreateArgs& args) -> CQKDrawObj* {
        RECT r{};
        if (args.view != nullptr)
            args.view->GetDrawRect(&r);
        return new CCutMajorIndexTrend(&r, args.view, args.stock);
    });
}
