// The minute-trend pane's operations: the keys and menu commands of the
// multi-day chart and the bottom chart, the overlaid stocks and the text
// export.
#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstring>

#include "core/MarketTable.h"
#include "core/StockCode.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutStockTrend.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/WinDialogs.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "platform/window/Wnd.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "draw/base/PacketFields.h"

namespace {

constexpr UINT kRemoveOverlays = 28722;   // "删除叠加"
constexpr UINT kOneDay = CCutStockTrend::kOneDayCommand;
// The first of the day-count commands. Each id above it adds one more earlier day, so command -
// (kDaysFirst - 1) is the number of extra days: kDaysFirst itself gives 1, shown as 最近2日.
constexpr UINT kDaysFirst = CCutStockTrend::kDaysCommandBase + 1;  // "最近2日"
constexpr UINT kDaysLast = 30157;
constexpr UINT kStageStatistics = 28716;  // 阶段统计 of the interval menu
constexpr UINT kChartMenu = 24300;
constexpr UINT kEtfLineMenu = 10189;
constexpr UINT kBackCommand = 30219;        // "返回"
constexpr int kMenuHandled = -100;
// These four ids must stay consecutive and in this order: OnMenuCommand uses command - kItemTrend
// as an index into its chart types, and PreparePopupMenu treats them as one radio range.
constexpr UINT kItemTrend = 28403;          // "分时走势"
constexpr UINT kItemVolumeRatio = 28404;    // "量比指标"
constexpr UINT kItemBuySellForce = 28405;   // "买卖力道"
constexpr UINT kItemOpenInterest = 28406;   // "总持指标"
constexpr uint16_t kOverlayAnswer = 0x0302;
// Layout of an overlay answer: a 16-bit point count here, a 32-bit previous close at 200, then
// from 312 on 8 bytes a minute, price first and cumulative volume after it.
constexpr int kOverlayCountOffset = 16;
constexpr int kOverlayCloseOffset = 200;
constexpr int kOverlayItemsOffset = 312;

// A null stock counts as not futures, so callers can pass m_pStock.get() unchecked.
bool IsFutures(const CStockInfo* s) { return s != nullptr && GetMarketClass(s->m_code.m_wMarket) == 0x4000; }

// A number with its own sign: a fall stays negative in the export.
CString Decimal(int32_t value, int divisor, int decimals)
{
    CString text;
    // A zero or negative divisor falls back to 1. For example -1234 with divisor 1000 and two
    // decimals gives "-1.23".
    text.Format("%.*f", decimals, static_cast<double>(value) / (divisor > 0 ? divisor : 1));
    return text;
}

}  // namespace

int CCutStockTrend::NextChartType(bool forward) const
{
    // Futures have the open-interest chart in the cycle.
    static constexpr int kPlainForward[] = {kChartTrend, kChartBuySellForce, kChartVolumeRatio};
    static constexpr int kFuturesForward[] = {kChartTrend, kChartOpenInterest, kChartBuySellForce, kChartVolumeRatio};
    const int* cycle = IsFutures(m_pStock.get()) ? kFuturesForward : kPlainForward;
    const int n = IsFutures(m_pStock.get()) ? 4 : 3;
    // A chart type outside the cycle, such as the ETF lines, is not found and is treated as
    // position 0, so a forward step from it lands on the second entry.
    const int at = static_cast<int>(std::find(cycle, cycle + n, m_nChartType) - cycle);
    const int from = at < n ? at : 0;
    // Adding n - 1 steps back without a negative remainder: from position 0 of 3, (0 + 2) % 3 is
    // 2, the last entry.
    return cycle[(from + (forward ? 1 : n - 1)) % n];
}

int CCutStockTrend::OnOperationKey(UINT key)
{
    switch (key) {
    case VK_UP:
        if (!IsMultiDay())
            return 0;
        // A cell of a page of several days keeps its own day.
        if (DayOffset() < 0) {
            if (m_nExtraDays < 1)
                return 0;
            // This sets the day directly instead of through OnMenuCommand, whose several-day
            // branch would also remove the overlays.
            SetMultiDay(m_nExtraDays - 1);
            return 1;
        }
        if (m_nExtraDays >= 2) {
            // One day fewer, expressed as a menu command: with 3 extra days the id is kDaysFirst +
            // 1, which OnMenuCommand turns into 2 extra days.
            OnMenuCommand(kDaysFirst - 2 + m_nExtraDays, 0);
        } else {
            OnMenuCommand(kOneDay, 0);
            RequestData();
        }
        return 1;
    case VK_DOWN: {
        const int days = ExtraDays();
        // The keys reach nine earlier days; the menu reaches more.
        if (days > 8)
            return 1;
        // One day more: with no extra days this is kDaysFirst, one extra day. At 8 it gives 9, and
        // the test above stops there.
        OnMenuCommand(kDaysFirst + days, 0);
        RequestData();
        return 1;
    }
    // End, numpad * and the period key step the chart type forward; Home, numpad / and the slash
    // key step it back.
    case VK_END:
    case VK_HOME:
    case 0x6A:
    case 0x6F:
    case 0xBE:
    case 0xBF: {
        const uint16_t cls = m_pStock ? GetMarketClass(m_pStock->m_code.m_wMarket) : 0;
        // A pane without a stock has class 0 and passes this test; two market classes and one
        // style leave these keys unused.
        if (cls == 0x5000 || cls == 0x8000 || TestStyle(0x400000))
            return 0;
        SetChartType(NextChartType(key == VK_END || key == 0x6A || key == 0xBE));
        return 1;
    }
    default:
        return 0;
    }
}

int CCutStockTrend::GetContextMenuId(UINT, int, int)
{
    // The ETF line chart runs its own menu to the end here, so the caller gets kMenuHandled
    // instead of a menu id.
    if (m_nChartType == kChartEtfLines) {
        TrackEtfLineMenu();
        return kMenuHandled;
    }
    if (TestStyle(0x80000 | 0x4000))
        return -1;
    return static_cast<int>(kChartMenu);
}

void CCutStockTrend::TrackEtfLineMenu()
{
    const HWND window = ViewWindow();
    CMenu menu;
    if (window == nullptr || !menu.LoadMenu(kEtfLineMenu))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (popup == nullptr)
        return;
    uint16_t ids[CEtfLineColorMap::kLineCount] = {};
    const int shown = m_etfLines.ListLineIds(ids, CEtfLineColorMap::kLineCount);
    // Lines already shown get a check mark, because picking an item toggles its line.
    for (int i = 0; i < shown; ++i)
        popup->CheckMenuItem(ids[i], MF_BYCOMMAND | MF_CHECKED);
    POINT at{};
    ::GetCursorPos(&at);
    // With TPM_RETURNCMD and TPM_NONOTIFY the chosen id comes back as the result and no WM_COMMAND
    // is sent. Zero means the menu was closed without a choice.
    const UINT command = static_cast<UINT>(
        popup->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, CWnd::FromHandle(window)));
    if (command == 0)
        return;
    if (command == kBackCommand) {
        if (CWnd* main = AfxGetMainWnd())
            ::PostMessageA(main->m_hWnd, WM_COMMAND, kBackCommand, 0);
        return;
    }
    // Apart from the back command, an item's id is the ETF line's own id, which is why it can go
    // straight to the toggle.
    ToggleEtfLine(static_cast<uint16_t>(command));
}

void CCutStockTrend::PreparePopupMenu(HMENU menu) const
{
    if (menu == nullptr)
        return;
    // OnMenuCommand refuses the open-interest item for a stock that is not futures, so the menu
    // does not offer it either.
    if (!IsFutures(m_pStock.get()))
        ::DeleteMenu(menu, kItemOpenInterest, MF_BYCOMMAND);
    // Chart types without an item of their own leave the mark on the trend item.
    UINT item = kItemTrend;
    switch (m_nChartType) {
    case kChartBuySellForce: item = kItemBuySellForce; break;
    case kChartVolumeRatio: item = kItemVolumeRatio; break;
    case kChartOpenInterest: item = kItemOpenInterest; break;
    default: break;
    }
    ::CheckMenuRadioItem(menu, kItemTrend, kItemOpenInterest, item, MF_BYCOMMAND);
    // The reverse of the mapping in OnMenuCommand: 0 extra days marks the one-day item, 2 extra
    // days marks kDaysFirst + 1.
    if (IsMultiDay())
        ::CheckMenuRadioItem(menu, kOneDay, kDaysLast, m_nExtraDays == 0 ? kOneDay : kDaysFirst - 1 + m_nExtraDays,
                             MF_BYCOMMAND);
}

void CCutStockTrend::ToggleEtfLine(uint16_t id)
{
    if (m_etfLines.Find(id) != nullptr) {
        m_etfLines.RemoveLine(id);
    } else {
        // The id list ends with the kEnd marker. The new line's buffer is then sized to the day's
        // points before FeedFigures runs; its data is asked for by RequestData at the end.
        m_etfLines.AddLines({id, CEtfLineColorMap::kEnd});
        if (EtfLineBuffer* line = m_etfLines.Find(id))
            line->Resize(m_nPointsPerDay);
    }
    FeedFigures(0);
    Repaint();
    RequestData();
}

int CCutStockTrend::OnMenuCommand(UINT command, LPARAM)
{
    if (command == kRemoveOverlays) {
        // The overlay whose name was picked goes; with none picked, all go.
        if (!RemoveMarkedOverlays())
            RemoveOverlays();
        return 1;
    }
    // The "查看" items choose the lower chart.
    if (command >= kItemTrend && command <= kItemOpenInterest) {
        static constexpr int kTypes[] = {kChartTrend, kChartVolumeRatio, kChartBuySellForce, kChartOpenInterest};
        if (command == kItemOpenInterest && !IsFutures(m_pStock.get()))
            return 0;
        SetChartType(kTypes[command - kItemTrend]);
        return 1;
    }
    if (command == kOneDay) {
        SetMultiDay(0);
        return 1;
    }
    if (command >= kDaysFirst && command <= kDaysLast) {
        // Going to several days drops all overlays and the pending stock; the one-day command
        // above leaves them in place.
        RemoveOverlays();
        SetMultiDay(static_cast<int>(command - (kDaysFirst - 1)));
        return 1;
    }
    // The pane is cast to CQKDrawObj* before it becomes a WPARAM, since a base's address can
    // differ from the object's; a receiver must read it back as that same type.
    if (command == kStageStatistics) {
        // The page asks this pane for the dragged interval and shows it.
        if (m_pView)
            m_pView->ExecutePageCommand(kStageStatistics, reinterpret_cast<WPARAM>(static_cast<CQKDrawObj*>(this)), 0);
        return 1;
    }
    return 0;
}

BOOL CCutStockTrend::OnCommand(UINT id, LPARAM record)
{
    if (record == 0 || id != kOverlayCommandTarget || TestStyle(0x684000) != 0)
        return FALSE;
    const PaneStockCommand* command = tidemark::window::PayloadFrom<ObjectActionMessage>(record);
    if (command->code != kOverlayStockCommand || command->stock == nullptr)
        return FALSE;
    // A refused overlay still counts as handled. A stock already overlaid gets its existing
    // overlay back, so its day is simply asked for again.
    if (AddOverlay(command->stock) == nullptr)
        return TRUE;
    RequestOverlayDay(*command->stock);
    return TRUE;
}

void CCutStockTrend::RequestOverlayDay(const CStockInfo& stock)
{
    CPtrArray packets;
    CWordArray lengths;
    CPtrArray extra;
    const BYTE serial = NextRequestSerial(1);
    short length = 0;
    // The same type, kOverlayAnswer, is asked for here and tested in OnOverlayAnswer, so the two
    // must change together. With no packet built, nothing is sent.
    if (void* packet = DayRequest(kOverlayAnswer, &stock, serial, &length)) {
        packets.Add(packet);
        lengths.Add(static_cast<WORD>(length));
        SendDataRequests(serial, &packets, &lengths, &extra, REQUEST_NOW | REQUEST_NO_REGISTER);
    }
}

CString CCutStockTrend::ChartName() const
{
    if (!IsMultiDay())
        return "分时";
    CString name;
    name.Format("最近%d日分时", m_nExtraDays + 1);
    return name;
}

// Stocks are matched by code alone. The returned pointer belongs to m_overlays: it survives
// additions, as the vector holds unique_ptrs, but not the overlay's removal.
CCutStockTrend::Overlay* CCutStockTrend::FindOverlay(const CStockInfo* stock)
{
    if (stock == nullptr)
        return nullptr;
    for (auto& o : m_overlays)
        if (o->stock->m_code == stock->m_code)
            return o.get();
    return nullptr;
}

// Returns null for a null stock, the pane's own stock or a full list, and the existing overlay for
// a duplicate, so callers must test the result before using it.
CCutStockTrend::Overlay* CCutStockTrend::AddOverlay(const CStockInfo* stock)
{
    if (stock == nullptr || (m_pStock && m_pStock->m_code == stock->m_code))
        return nullptr;
    if (Overlay* existing = FindOverlay(stock))
        return existing;
    // The pending stock comes back whatever the count; beside it the others
    // leave it a place.
    const bool pending = m_pPendingStock && m_pPendingStock->m_code == stock->m_code;
    // While a stock is pending, one place is held for it, so other stocks are refused one overlay
    // earlier.
    if (!pending && OverlayCount() >= (m_pPendingStock ? kMaxOverlays - 1 : kMaxOverlays)) {
        ::MessageBoxA(ViewWindow(), "超出最大叠加支数，不能再叠加！", "叠加提示", MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    auto overlay = std::make_unique<Overlay>();
    overlay->stock = std::make_unique<CStockInfo>();
    overlay->stock->CopyFrom(stock);
    // The reference price stands in as previous close until an answer brings a positive one.
    overlay->previousClose = stock->m_nRefPrice;
    // The new overlay is not in the list yet, so OverlayCount() is its own index.
    // RemoveOverlaysWhere uses the same index + 7 when it recolours the rest.
    CColorItem* item = GetPublicData()->GetIndicatorLineColor(OverlayCount() + 7);
    overlay->color = item != nullptr ? item->m_crColor : RGB(255, 0, 255);
    // A price figure of its own over the pane's, laid out as the pane's is.
    const RECT empty{};
    overlay->figure = std::make_unique<CDrawTStockTrendOverlay>(&empty, ChartPoints(), m_trend->Rows());
    CDrawTStockTrendOverlay& figure = *overlay->figure;
    figure.m_bSidesByStyle = true;
    figure.GetEngine()->AddStyle(m_trend->GetEngine()->GetStyle() & (CHART_LEFT_STRIP | CHART_RIGHT_STRIP | 0x40));
    figure.GetEngine()->AddStyle(0x40);
    figure.AddStyle(0x40000);
    figure.SetParent(this);
    figure.SetView(m_pView);
    figure.SetPriceScale(m_nPriceDivisor, m_nPriceDecimals, FALSE);
    figure.SetLineColor(item);
    figure.SetOverlayIndex(OverlayCount());
    figure.SetCodeText(stock->GetCode());
    figure.SetMultiDay(IsMultiDay());
    figure.SetShared(&m_percentScale);
    AddChild(&figure);
    // Moving the unique_ptr does not move the figure, so the child pointer stays valid. The
    // overlay must be in the list before PlaceOverlays and ComputeRange, which come after it for
    // that reason.
    m_overlays.push_back(std::move(overlay));
    PlaceOverlays();
    ComputeRange();
    Repaint();
    return m_overlays.back().get();
}

void CCutStockTrend::MarkPendingStock(const CStockInfo* stock)
{
    Overlay* overlay = m_pView != nullptr ? FindOverlay(stock) : nullptr;
    if (overlay == nullptr)
        return;
    // The stock table's entry is preferred over the caller's record. The copy is taken before the
    // overlay is erased, so it does not depend on the overlay's lifetime.
    const CStockInfo* known = FindStockByCode(&stock->m_code, FALSE);
    m_pPendingStock = std::make_unique<CStockInfo>();
    m_pPendingStock->CopyFrom(known != nullptr ? known : stock);
    // The child list holds plain pointers, so the figure leaves it before the erase destroys it.
    // Walking backwards keeps the remaining indexes right after RemoveAt.
    for (INT_PTR i = m_children.GetSize() - 1; i >= 0; --i)
        if (m_children[i] == overlay->figure.get())
            m_children.RemoveAt(i);
    std::erase_if(m_overlays, [overlay](const auto& o) { return o.get() == overlay; });
    PlaceOverlays();
    ComputeRange();
    Repaint();
}

void CCutStockTrend::CommitPendingStock()
{
    if (!m_pPendingStock)
        return;
    // The pane's own stock stands aside: the pending one may be it.
    std::unique_ptr<CStockInfo> own = std::move(m_pStock);
    Overlay* added = AddOverlay(m_pPendingStock.get());
    m_pStock = std::move(own);
    // The pending stock is cleared only after AddOverlay, which takes it as its argument and also
    // compares against it to waive the overlay limit.
    m_pPendingStock.reset();
    if (added == nullptr)
        return;
    RequestOverlayDay(*added->stock);
    LayoutChildren(m_rect, m_pView, TRUE);
}

bool CCutStockTrend::HitOverlayLegends(int x, int y)
{
    // Overlay k's name stands w wide, (n - k) places left of the legends' end.
    const int n = OverlayCount();
    for (int k = 0; k < n && m_nLegendWidth > 0; ++k) {
        // With three overlays, a width of 50 and a right end of 300, the names start at 150, 200
        // and 250.
        const int left = m_nOverlayLegendRight - m_nLegendWidth * (n - k);
        // The left edge goes in the low 16 bits and the width in the high 16; the mask keeps a
        // negative left from spilling into the width.
        const uint32_t packed = (static_cast<uint32_t>(left) & 0xFFFFu) | (static_cast<uint32_t>(m_nLegendWidth) << 16);
        if (m_overlays[static_cast<size_t>(k)]->figure->HitOverlayLegend(packed, x, y))
            return true;
    }
    return false;
}

bool CCutStockTrend::RemoveMarkedOverlays()
{
    return RemoveOverlaysWhere([](const Overlay& o) { return o.figure->IsMarkedForRemoval() != FALSE; });
}

// Returns false and changes nothing when no overlay matches. The test runs more than once per
// overlay, so it must give the same answer each time and have no side effects.
bool CCutStockTrend::RemoveOverlaysWhere(const std::function<bool(const Overlay&)>& gone)
{
    const auto goes = [&gone](const auto& o) { return gone(*o); };
    if (std::none_of(m_overlays.begin(), m_overlays.end(), goes))
        return false;
    // Every overlay figure leaves the child list before the erase; the survivors are added again
    // below, in their new order.
    DetachOverlayFigures();
    std::erase_if(m_overlays, goes);
    // The mark is reset only after the erase, because the test passed by RemoveMarkedOverlays asks
    // for it.
    CDrawTStockTrendOverlay::MarkForRemoval(-1);
    // The others close up: their places and colours follow their order.
    for (size_t k = 0; k < m_overlays.size(); ++k) {
        Overlay& o = *m_overlays[k];
        CColorItem* item = GetPublicData()->GetIndicatorLineColor(static_cast<int>(k) + 7);
        o.color = item != nullptr ? item->m_crColor : RGB(255, 0, 255);
        o.figure->SetLineColor(item);
        o.figure->SetOverlayIndex(static_cast<int>(k));
        AddChild(o.figure.get());
    }
    ComputeRange();
    Repaint();
    return true;
}

void CCutStockTrend::RemoveOverlays()
{
    DetachOverlayFigures();
    m_overlays.clear();
    // The pending stock goes too, so CommitPendingStock will not bring it back afterwards.
    m_pPendingStock.reset();
    CDrawTStockTrendOverlay::MarkForRemoval(-1);
    // The price figure scales itself again.
    ComputeRange();
    Repaint();
}

// Returns FALSE for an answer that is of another type, not this pane's, too short, or for a stock
// no longer overlaid; only a matching one replaces the overlay's series.
BOOL CCutStockTrend::OnOverlayAnswer(const uint8_t* answer, int length)
{
    if (answer == nullptr || m_overlays.empty() || !IsAnswerType(answer, kOverlayAnswer, length) || !IsOwnerOf(answer))
        return FALSE;
    if (length < kOverlayItemsOffset)
        return FALSE;
    CStockInfo probe;
    // Only the code is filled in the probe, which is all FindOverlay compares.
    std::memcpy(&probe.m_code, answer + 8, 8);
    Overlay* overlay = FindOverlay(&probe);
    if (overlay == nullptr)
        return FALSE;
    int16_t n = 0;
    std::memcpy(&n, answer + kOverlayCountOffset, 2);
    int count = std::clamp<int>(n, 0, m_nPointsPerDay);
    // The stated count is also limited by the bytes that arrived: a length of 412 leaves 100 bytes
    // after the header, so at most 12 points are read.
    count = std::min(count, (length - kOverlayItemsOffset) / 8);
    const int32_t close = ReadI32(answer + kOverlayCloseOffset);
    if (close >= 1)
        overlay->previousClose = close;
    overlay->prices.assign(static_cast<size_t>(count), 0);
    overlay->volumes.assign(static_cast<size_t>(count), 0);
    overlay->averages.assign(static_cast<size_t>(count), 0);
    // Minutes before the first trade take the previous close, and a later minute without a price
    // repeats the last one, so the line has no drops to zero.
    int32_t last = overlay->previousClose;
    uint32_t before = 0;
    double amount = 0.0;
    double volume = 0.0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = answer + kOverlayItemsOffset + 8 * i;
        const int32_t price = ReadI32(p);
        uint32_t cumulative = 0;
        std::memcpy(&cumulative, p + 4, 4);
        // A falling cumulative volume starts a new count, never a negative one.
        const uint32_t minute = cumulative >= before ? cumulative - before : cumulative;
        before = cumulative;
        if (price > 0)
            last = price;
        amount += static_cast<double>(minute) * last;
        volume += minute;
        const auto at = static_cast<size_t>(i);
        overlay->prices[at] = last;
        overlay->volumes[at] = static_cast<int32_t>(minute);
        // The average is weighted by volume and rounded: 100 at 1000 and then 300 at 1010 give
        // 403000 / 400 = 1007.5, stored as 1008. Until something trades it is the previous close.
        overlay->averages[at] = volume > 0 ? static_cast<int32_t>(amount / volume + 0.5) : overlay->previousClose;
    }
    ComputeRange();
    Repaint();
    return TRUE;
}

// Overlays share the price figure's rectangle, so their lines lie over its own; the scale
// positions are worked out again after the rectangle is set.
void CCutStockTrend::PlaceOverlays()
{
    RECT r{};
    m_trend->GetRect(&r);
    for (auto& o : m_overlays) {
        o->figure->SetRect(&r, nullptr);
        o->figure->RecalAxisScalePos();
    }
}

// This only takes the pointers out of the child list; m_overlays still owns the figures, so call
// it before erasing or clearing that list.
void CCutStockTrend::DetachOverlayFigures()
{
    for (auto& o : m_overlays)
        for (INT_PTR i = m_children.GetSize() - 1; i >= 0; --i)
            if (m_children[i] == o->figure.get())
                m_children.RemoveAt(i);
}

CString CCutStockTrend::ExportText(int format) const
{
    CString text;
    const CString name = m_pStock ? m_pStock->GetName() : CString();
    const CString code = m_pStock ? m_pStock->GetCode() : CString();
    // Format 0 keeps each label and its value in one tab cell; the other text formats put them in
    // separate cells.
    if (format == 0)
        text.Format("股票名称:%s\t股票代码:%s\r\n\r\n时间\t\t", name.GetString(), code.GetString());
    else
        text.Format("股票名称:\t%s\t股票代码:\t%s\r\n\r\n时间\t", name.GetString(), code.GetString());
    text += "最新价\t涨跌幅\t均价\t量\t\r\n";
    const uint16_t market = m_pStock ? m_pStock->m_code.m_wMarket : 0;
    // Index volumes are exported undivided; other volumes are divided by the stock's volume unit,
    // held to at least 1 to rule out a division by zero.
    const int volumeUnit =
        IsIndexType(market) ? 1 : std::max(1, m_pStock ? GetStockVolumeUnit(&m_pStock->m_code, 0) : 1);
    const int32_t close = DayReference();
    const auto prices = m_series.Prices();
    const auto averages = m_series.Averages();
    const auto volumes = m_series.Volumes();
    for (int i = 0; i < m_series.Count(); ++i) {
        const auto at = static_cast<size_t>(i);
        const int32_t price = prices[at];
        // A minute without a price exports a change of 0, not minus the whole close. With close
        // 10000, price 9950, divisor 1000 and two decimals the column reads -0.05.
        const int32_t change = price > 0 ? price - close : 0;
        CString line;
        line.Format("%s\t%s\t%s\t%s\t%d\t\r\n", GetExportText(i, 0).GetString(),
                    Decimal(price, m_nPriceDivisor, m_nPriceDecimals).GetString(),
                    Decimal(change, m_nPriceDivisor, m_nPriceDecimals).GetString(),
                    Decimal(averages[at], m_nPriceDivisor, m_nPriceDecimals).GetString(), volumes[at] / volumeUnit);
        text += line;
    }
    return text;
}

int CCutStockTrend::SaveAs(CString path, int format, CWnd* owner)
{
    if (format == 2)
        return CCutBase::SaveAs(path, format, owner);
    // Text files for other programs keep the system's GBK, as the K-line export does.
    const std::string bytes = m_pStock ? Utf8ToGbk(ExportText(format).GetString()) : std::string();
    // Without a stock the file is left untouched and the failure message appears, as it does when
    // the write fails. The result is 1 on success and -1 otherwise.
    if (!m_pStock || !ReplaceFileContent(path.GetString(), bytes.data(), bytes.size())) {
        ::MessageBoxA(ViewWindow(), "保存失败", nullptr, MB_OK);
        return -1;
    }
    return 1;
}
