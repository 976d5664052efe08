/*
 * Keeps the bars of one stock in one period and shows them as rows with five-bar averages.
 * SetRequestParam sets the period, BuildDataRequest asks for a run of bars, and DispatchAnswer
 * unpacks the reply for MergeBars, which rebuilds the rows, their averages and the pages. Two
 * lists are held: m_bars is what the server sent and the base of the next merge, m_rows is what is
 * shown and sorted. m_bNeedMore lets a request out, and m_nFocusRecord holds the user's place
 * while older bars arrive; -1 stands for the newest page.
 */
#include "grid/detail/GridTechDetail.h"

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "comm/local/KLineRequest.h"
#include "comm/local/PeriodMerger.h"
#include "core/ControlPaintTools.h"
#include "core/QuoteUtilities.h"
#include "core/StockInfo.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/PacketFields.h"
#include "grid/columns/CellValues.h"
#include "platform/window/WinApp.h"

namespace {

constexpr uint16_t kBarsRequest = 0x0402;
constexpr uint16_t kBarsAnswerOld = 0x0400;
constexpr uint16_t kPushedQuotes = 0x0A01;
constexpr int kTextFlags = 0x15;
constexpr int kDayPeriod = 6;
// A bar with this flag is not replaced by a later bar of the same date.
constexpr uint8_t kKeepBarFlag = 0x08;

bool IsDatedPeriod(int period) { return period >= 6 && period <= 9; }
bool IsMinutePeriod(int period) { return period >= 1 && period <= 5; }

}  // namespace

IMPLEMENT_DYNCREATE(CGridTechDetail, CGridTableDetailBase)

BEGIN_MESSAGE_MAP(CGridTechDetail, CGridTableDetailBase)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CGridTechDetail::CGridTechDetail()
{
    // A narrow screen holds one panel of nine columns.
    if (IsSmallScreen()) {
        ModifyGridFlags(GGF_EXPAND_COLUMNS, false);
        m_panelCount = 1;
    } else {
        m_panelCount = 2;
    }
}

CGridTechDetail::~CGridTechDetail() = default;

int CGridTechDetail::OnCreate(LPCREATESTRUCT cs) { return CGridTableDetailBase::OnCreate(cs) == -1 ? -1 : 0; }

// The base runs first because it binds the stock that the column check at the end asks for. A
// firstOffset of -1 means nothing was requested yet.
void CGridTechDetail::SetRequestParam(const ReportRequestParam& request)
{
    CGridTableDetailBase::SetRequestParam(request);
    m_body.firstOffset = -1;
    m_body.secondOffset = 0;
    m_bNeedMore = true;
    m_nFocusRecord = -1;
    // The page's period rides in the low byte of its parameter.
    m_nPeriod = static_cast<int>(request.flags & 0xFF);
    if (!GetPeriodInfo(m_nPeriod, nullptr, nullptr, nullptr, nullptr))
        m_nPeriod = kDayPeriod;
    if (GetStock() && GetColumnCount() == 0)
        SetColumnIDs({11020, 11021, 11022, 11023, 11024, 11025, 11026, 11027, 11028}, 1);
}

// The first request covers about three screens, later ones as many bars as the grid has record
// rows. MergeBars reads the values left in m_body again for the local store.
std::vector<uint8_t> CGridTechDetail::BuildDataRequest(uint32_t ownerKey, uint8_t serial, int* flags,
                                                       std::vector<std::vector<uint8_t>>*)
{
    if (flags)
        *flags = 1;
    const CStockInfo* stock = GetStock();
    if (!stock)
        return {};
    uint16_t base = 16;
    GetPeriodInfo(m_nPeriod, &m_body.multiplier, &base, &m_strPeriodName, nullptr);
    m_body.baseKind = static_cast<int16_t>(base);
    int count = 0;
    if (m_body.firstOffset > 0) {
        count = GetRowCount() - GetFixedRowCount();
    } else {
        m_body.firstOffset = 0;
        CRect client;
        if (m_hWnd)
            GetClientRect(&client);
        const int rowHeight = std::max(1, GetDefaultRowHeight());
        // A client height of 600 with two panels and rows of 20 gives 600 * 2 * 3 / 20 = 180 bars.
        count = client.Height() * m_panelCount * 3 / rowHeight;
    }
    // Too small a count, as from a table without a window, becomes 50; the cap below keeps a large
    // one from wrapping in the 16-bit field.
    if (count < 24)
        count = 50;
    m_body.count = static_cast<uint16_t>(std::min(count, 0xFFFF));
    m_body.code = stock->m_code;

    RequestHeader header{};
    header.m_wType = kBarsRequest;
    header.m_bySerial = serial;
    header.m_dwOwner = ownerKey;
    header.m_stock = stock->m_code;
    header.m_nCount = 3;
    std::vector<uint8_t> packet(sizeof header + sizeof m_body + 4, 0);
    std::memcpy(packet.data(), &header, sizeof header);
    std::memcpy(packet.data() + sizeof header, &m_body, sizeof m_body);
    return packet;
}

int CGridTechDetail::DispatchAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey)
{
    if (!packet || length < 20 || !GetStock())
        return 0;
    const uint16_t type = ReadU16(packet);
    if (type == kPushedQuotes || (type != kBarsRequest && type != kBarsAnswerOld) ||
        !IsOwnAnswer(packet, length, ownerKey))
        return 0;
    // An accepted answer ends the asking even when it brings no bars; otherwise OnDataChanged
    // would go on requesting at the start of the history.
    m_bNeedMore = false;
    // Never past the answer's end, whatever its count claims.
    const int32_t claimed = ReadI32(packet + 16);
    const auto room = static_cast<int64_t>((length - 20) / KLINE_ITEM_SIZE);
    const int count = static_cast<int>(std::clamp<int64_t>(claimed, 0, room));
    std::vector<KLineRecord> bars(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        std::memcpy(&bars[static_cast<size_t>(k)], packet + 20 + static_cast<size_t>(k) * KLINE_ITEM_SIZE,
                    KLINE_ITEM_SIZE);
    // The quote channel's answers move the first offset; the download
    // channel's the second, which no answer of the page road carries.
    m_body.firstOffset = SaturatedInt32(std::max<int64_t>(m_body.firstOffset, 0) + count);
    MergeBars(bars.data(), count);
    return 1;
}

// A first answer is kept in the order received; the sorting and dropping apply when bars are
// joined to held ones. The rows are built afresh each time, so a column sort does not outlast a
// merge.
void CGridTechDetail::MergeBars(const KLineRecord* bars, int count)
{
    const int oldRows = GetRecordCount();
    if (m_bars.empty()) {
        m_bars.assign(bars, bars + std::max(count, 0));
        m_nFocusRecord = -1;
    } else {
        std::vector<KLineRecord> joined(m_bars);
        joined.insert(joined.end(), bars, bars + std::max(count, 0));
        // The sort must be stable: held bars were put in first, so among equal dates the newly
        // received bar comes last and can replace the held one.
        std::stable_sort(joined.begin(), joined.end(),
                         [](const KLineRecord& a, const KLineRecord& b) { return a.m_nDate < b.m_nDate; });
        std::vector<KLineRecord> kept;
        kept.reserve(joined.size());
        for (const KLineRecord& bar : joined) {
            if (bar.m_nDate <= 0 || bar.m_nOpen <= 0 || bar.m_nHigh <= 0 || bar.m_nLow <= 0 || bar.m_nClose <= 0)
                continue;
            if (kept.empty() || kept.back().m_nDate != bar.m_nDate) {
                kept.push_back(bar);
                continue;
            }
            // The flag is read from byte 33 of the bar already kept, not of the new one: 0x0A has
            // bit 0x08 set and stays, 0x02 is replaced.
            uint8_t flagByte = 0;
            std::memcpy(&flagByte, reinterpret_cast<const uint8_t*>(&kept.back()) + 33, 1);
            if (!(flagByte & kKeepBarFlag))
                kept.back() = bar;
        }
        m_bars = std::move(kept);
    }
    m_rows.clear();
    m_rows.reserve(m_bars.size());
    KLineBuffer* merged = nullptr;
    // Inside the program the local store completes the bars as a chart of
    // the same period has them.
    if (CWnd* main = AfxGetMainWnd(); main && m_hWnd && GetTopLevelParent() == main && !m_bars.empty()) {
        KLineRequestBody period{};
        period.m_nPeriod = m_body.multiplier;
        period.m_wWant = m_body.count;
        period.m_wKind = static_cast<uint16_t>(m_body.baseKind);
        period.m_code = m_body.code;
        merged = ReadHistoryData(m_bars.data(), static_cast<int>(m_bars.size()), &period, 0, 0);
    }
    // The store may give another number of bars than m_bars holds, so paging goes by
    // GetRecordCount, which counts m_rows.
    if (merged && merged->m_nCount > 0) {
        for (int k = 0; k < merged->m_nCount; ++k)
            m_rows.push_back({merged->m_pRecords[k], 0, 0});
    } else {
        for (const KLineRecord& bar : m_bars)
            m_rows.push_back({bar, 0, 0});
    }
    // Older bars push the held rows down. With 50 rows growing to 100, focus row 1 becomes 1 + 100
    // - 50 - 1 = 50, the row just above the one that was first.
    if (m_nFocusRecord != -1)
        m_nFocusRecord += GetRecordCount() - oldRows - 1;
    ComputeAverages();
    ShowRows(oldRows);
}

// The first four rows lack five bars and show their own close and volume. Later rows average
// themselves and the four before: closes 10, 11, 12, 13, 14 give 60 / 5 = 12. It must run before
// any column sort, while the rows still stand in the order MergeBars gave them.
void CGridTechDetail::ComputeAverages()
{
    for (size_t k = 0; k < m_rows.size(); ++k) {
        TechDetailRow& row = m_rows[k];
        if (k < 4) {
            row.averageClose = row.bar.m_nClose;
            row.averageVolume = row.bar.m_nVolume;
            continue;
        }
        int64_t close = 0, volume = 0;
        for (size_t j = k - 4; j <= k; ++j) {
            close += m_rows[j].bar.m_nClose;
            volume += m_rows[j].bar.m_nVolume;
        }
        row.averageClose = SaturatedInt32(close / 5);
        row.averageVolume = SaturatedInt32(volume / 5);
    }
}

void CGridTechDetail::ShowRows(int)
{
    if (m_nFocusRecord == -1) {
        // The newest bars first: the last page.
        ReloadRows(GetRecordCount());
        if (const PageRecord* page = GetCurrentPage())
            SetPageRange(*page);
        return;
    }
    const int fixed = GetFixedRowCount();
    ComputePages(fixed + GetRecordCount(), std::max(m_nFocusRecord, fixed), m_nFocusRecord > 0 ? 0 : 0x1000000);
    if (const PageRecord* page = GetCurrentPage())
        SetPageRange(*page);
    UpdateScrollBars();
}

void CGridTechDetail::OnDataChanged(int, int)
{
    if (m_bNeedMore)
        RequestData();
}

// The first row of the page being left is noted before the page changes, so that ShowRows can
// return near it once older bars have moved the rows.
void CGridTechDetail::OnPageKey(UINT key)
{
    const PageRecord* current = GetCurrentPage();
    m_nFocusRecord = current ? current->first : -1;
    const int last = std::max(0, GetPageCount() - 1);
    switch (key) {
    case VK_PRIOR:
        // Older bars are asked for one page early: going from page 2 to page 1 already raises the
        // flag.
        m_currentPage = std::max(0, m_currentPage - 1);
        if (m_currentPage <= 1)
            m_bNeedMore = true;
        break;
    case VK_NEXT: m_currentPage = std::min(last, m_currentPage + 1); break;
    case VK_END: m_currentPage = last; break;
    case VK_HOME:
        m_currentPage = 0;
        m_bNeedMore = true;
        break;
    default: break;
    }
    if (const PageRecord* page = GetCurrentPage())
        SetPageRange(*page);
    SetScrollPos32(SB_VERT, m_currentPage);
    OnDataChanged(0, 0);
}

// Row numbers count the fixed rows: with one fixed row, row 1 is index 0.
int CGridTechDetail::FillDetailRow(int gridRow, int recordRow, int priceUnit, int16_t decimals, int previousClose)
{
    const int index = recordRow - GetFixedRowCount();
    if (!GetStock() || index < 0 || index >= GetRecordCount())
        return 0;
    const TechDetailRow& row = m_rows[static_cast<size_t>(index)];
    const KLineRecord& bar = row.bar;
    const auto put = [&](int columnId, const CString& text) {
        const int column = FindColumnIndex(columnId);
        if (column >= 0)
            SetCellText(gridRow, column, text, kTextFlags);
    };
    CString time;
    if (IsDatedPeriod(m_nPeriod)) {
        time.Format("%04d/%02d/%02d", bar.m_nDate / 10000, bar.m_nDate / 100 % 100, bar.m_nDate % 100);
    } else if (IsMinutePeriod(m_nPeriod)) {
        // The packed value is read in pairs of digits as month, day, hour and minute: 3151430
        // gives 03/15 14:30.
        const uint32_t packed = bar.MinuteTime();
        time.Format("%02u/%02u %02u:%02u", packed / 1000000 % 100, packed / 10000 % 100, packed / 100 % 100,
                    packed % 100);
    }
    put(11020, time);
    // The change is within the bar, close minus open, not against the bar before: open 1000 and
    // close 1012 give 12.
    put(11021, FormatNumberText(SaturatedInt32(int64_t{bar.m_nClose} - bar.m_nOpen), 0, priceUnit, decimals));
    put(11022, FormatNumberText(bar.m_nOpen, previousClose, priceUnit, decimals));
    put(11023, FormatNumberText(bar.m_nHigh, previousClose, priceUnit, decimals));
    put(11024, FormatNumberText(bar.m_nLow, previousClose, priceUnit, decimals));
    put(11025, FormatNumberText(bar.m_nClose, previousClose, priceUnit, decimals));
    put(11026, FormatNumberText(bar.m_nVolume, 0, 1, 0));
    put(11027, FormatNumberText(row.averageClose, 0, priceUnit, decimals));
    put(11028, FormatNumberText(row.averageVolume, 0, 1, 0));
    return 1;
}

// A column without a case gives 0 for each row, so the stable sort leaves the order as it is.
double CGridTechDetail::GetSortValue(const TechDetailRow& row, int columnId) const
{
    switch (columnId) {
    case 11020: return static_cast<uint32_t>(row.bar.m_nDate);
    case 11021: return static_cast<double>(row.bar.m_nClose) - row.bar.m_nOpen;
    case 11022: return row.bar.m_nOpen;
    case 11023: return row.bar.m_nHigh;
    case 11024: return row.bar.m_nLow;
    case 11025: return row.bar.m_nClose;
    case 11026: return row.bar.m_nVolume;
    case 11027: return row.averageClose;
    case 11028: return row.averageVolume;
    default: return 0;
    }
}

// Only m_rows is reordered; m_bars is left alone for the next merge. The averages travel with
// their rows and are not computed again. The base call comes last because it shows the page from
// the new order.
void CGridTechDetail::SortByColumn(int columnId)
{
    const bool ascending = IsSortAscending();
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const TechDetailRow& a, const TechDetailRow& b) {
        const double x = GetSortValue(a, columnId), y = GetSortValue(b, columnId);
        return ascending ? x < y : x > y;
    });
    CGridTableDetailBase::SortByColumn(columnId);
}
