/*
 * Keeps a stock's daily records in a local file by asking for recent days and merging in what
 * comes back. Showing a stock reads its file to find the start date, and gathering requests turns
 * that date into a packet stamped with the cell's owner key. A complete answer with the same key
 * is converted, merged and written. The file name then goes into a buffer and a message is posted;
 * on its first update the cell names itself as the receiver, so the message makes it repaint.
 */
#include "views/ViewJiqSmall.h"

#include <cstring>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/KLineRecord.h"
#include "core/MarketTable.h"
#include "core/QuoteUtilities.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/OwnerKeys.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "platform/gdi/Gdi.h"

IMPLEMENT_DYNCREATE(CViewJiqSmall, CViewCutPage)

namespace {

constexpr size_t kCountOffset = 16;
constexpr size_t kItemsOffset = 20;
constexpr int kDefaultPriceUnit = 1000;
constexpr int kDailyPeriodKind = 6;

const UINT g_dataMessage = ::RegisterWindowMessageA("PYM Comm Data");

}  // namespace

std::vector<DailyDataRecord> DailyRecordsFromAnswer(const uint8_t* packet, size_t length, int priceUnit)
{
    if (!packet || length < kItemsOffset)
        return {};
    int32_t count = 0;
    std::memcpy(&count, packet + kCountOffset, sizeof(count));
    // The count comes from the packet, so it is checked against the bytes after the 20-byte head
    // before the vector is sized. Dividing the length, rather than multiplying the count, keeps
    // the test free of overflow.
    if (count <= 0 || (length - kItemsOffset) / sizeof(KLineItem) < static_cast<size_t>(count))
        return {};
    // A unit of zero or less falls back to 1000, which also rules out a division by zero: a stored
    // 12340 then becomes 12.34.
    const float unit = static_cast<float>(priceUnit > 0 ? priceUnit : kDefaultPriceUnit);
    std::vector<DailyDataRecord> records(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        KLineItem item{};
        // Copied out bytewise, because an item inside the packet need not be aligned for its type.
        std::memcpy(&item, packet + kItemsOffset + static_cast<size_t>(i) * sizeof(KLineItem), sizeof(item));
        DailyDataRecord& r = records[static_cast<size_t>(i)];
        r.date = item.m_nDate;
        r.open = static_cast<float>(item.m_nOpen) / unit;
        r.high = static_cast<float>(item.m_nHigh) / unit;
        r.low = static_cast<float>(item.m_nLow) / unit;
        r.close = static_cast<float>(item.m_nClose) / unit;
        r.volume = static_cast<float>(static_cast<uint32_t>(item.m_nVolume));
        r.amount = static_cast<float>(item.m_nAmount) * 0.1f;
    }
    return records;
}

// The key stays registered for the whole life of the cell, since an answer is recognised by it.
CViewJiqSmall::CViewJiqSmall() : m_nOwnerKey(RegisterOwnerKey(this)), m_dataFolder(GetProgramFolder() + "LMEDATA\\")
{
}

CViewJiqSmall::~CViewJiqSmall() { ReleaseOwnerKey(m_nOwnerKey); }

// The buffer is not owned. It must outlive its use here, because each written file fills it and
// the posted message carries its address.
void CViewJiqSmall::SetNotifyTarget(HWND window, int param, char* nameField)
{
    m_hNotify = window;
    m_nNotifyParam = param;
    m_pNameField = nameField;
}

bool CViewJiqSmall::BuildDailyRequest(const StockCode* stock, uint8_t serial, std::time_t now,
                                      DailyHistoryRequest* out) const
{
    if (!stock || !out)
        return false;
    int16_t multiplier = 0;
    uint16_t baseKind = 0;
    CString name;
    int type = 0;
    // A failure here returns before out is written, so the caller's structure stays as it was.
    if (!GetPeriodInfo(kDailyPeriodKind, &multiplier, &baseKind, &name, &type))
        return false;
    *out = DailyHistoryRequest{};
    out->serial = serial;
    out->owner = m_nOwnerKey;
    out->stock = *stock;
    out->multiplier = static_cast<uint16_t>(multiplier);
    out->days = static_cast<uint16_t>(DailyRequestDayCount(m_nStartDate, now));
    out->baseKind = baseKind;
    out->stockAgain = *stock;
    return true;
}

int CViewJiqSmall::ProcessDailyAnswer(const uint8_t* packet, size_t length)
{
    if (!packet || length < sizeof(AnswerHeader))
        return 0;
    AnswerHeader header{};
    std::memcpy(&header, packet, sizeof(header));
    // A foreign key or another packet type returns 0 before any file is touched.
    if (header.m_dwOwner != m_nOwnerKey || (header.m_wType != 0x0400 && header.m_wType != 0x0402))
        return 0;
    // The price unit and the file name both follow the stock in the answer's header, not the one
    // on show, so a late answer for an earlier stock still goes to its own file.
    const std::vector<DailyDataRecord> answer =
        DailyRecordsFromAnswer(packet, length, GetStockPriceUnit(&header.m_stock));
    CreateFolderPath(m_dataFolder, TRUE);
    const CString path = m_dataFolder + DailyDataFileName(header.m_stock);
    const std::vector<DailyDataRecord> merged = MergeDailyData(answer, ReadDailyDataFile(path));
    if (!WriteDailyDataFile(path, merged))
        return 0;
    if (m_pNameField) {
        const CString name = DailyDataFileName(header.m_stock);
        // strncpy adds no terminator when the name has 24 characters or more, so the last byte is
        // set by hand.
        std::strncpy(m_pNameField, name.GetString(), 24);
        m_pNameField[24] = '\0';
    }
    // Posted rather than sent: the receiver runs later and finds the buffer as it is by then.
    if (m_hNotify && ::IsWindow(m_hNotify))
        ::PostMessageA(m_hNotify, g_dataMessage, static_cast<WPARAM>(m_nNotifyParam),
                       reinterpret_cast<LPARAM>(m_pNameField));
    return static_cast<int>(merged.size());
}

// --- the cell in a page ----------------------------------------------------------------------

void CViewJiqSmall::OnInitialUpdate()
{
    CViewCutPage::OnInitialUpdate();
    // The cell tells itself of each file it wrote and shows the file's name.
    SetNotifyTarget(m_hWnd, static_cast<int>(m_nOwnerKey), m_name.data());
}

int CViewJiqSmall::ShowStock(const CStockInfo* stock, uint32_t /*flags*/)
{
    if (!stock)
        return 0;
    m_code = stock->m_code;
    m_context.m_code = stock->m_code;
    // Only the days after the newest stored one are asked for again.
    const std::vector<DailyDataRecord> stored = ReadDailyDataFile(m_dataFolder + DailyDataFileName(m_code));
    // The front record supplies the newest date, so the stored list has to be kept with its newest
    // day first.
    SetStartDate(stored.empty() ? 0 : stored.front().date);
    if (m_hWnd)
        Invalidate(FALSE);
    return 1;
}

int CViewJiqSmall::ChangeStock(const PageStockRecord* record, int, int, int, int)
{
    // ShowStock ignores a null stock, so a null lookup result leaves the current one in place.
    if (record)
        ShowStock(FindStockByCode(&record->m_code, FALSE), 1);
    return 0;
}

int CViewJiqSmall::GatherRequests(CStockInfo** stock, BYTE serial, short* count, int, CPtrArray*,
                                  CPtrArray* requests, CWordArray* lengths)
{
    // Cleared first, so that the early return below reports no bytes.
    if (count)
        *count = 0;
    // The caller's stock takes precedence; the cell's own code is used when either pointer is
    // null.
    const StockCode* code = stock && *stock ? &(*stock)->m_code : &m_code;
    DailyHistoryRequest request;
    if (!requests || !lengths || code->GetCode().IsEmpty() ||
        !BuildDailyRequest(code, serial, std::time(nullptr), &request))
        return 0;
    uint8_t* packet = AllocRequestPacket(sizeof request);
    std::memcpy(packet, &request, sizeof request);
    // The packet and its length are added together, so that equal positions in the two arrays
    // belong to each other.
    requests->Add(packet);
    lengths->Add(static_cast<WORD>(sizeof request));
    // Here count receives the packet's size in bytes, 44, while the return value is the number of
    // packets in the array, including those already there.
    if (count)
        *count = static_cast<short>(sizeof request);
    return static_cast<int>(requests->GetSize());
}

int CViewJiqSmall::ProcessCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    // Only a whole answer counts.
    if (!event || event->m_nState != COMM_DATA_COMPLETE || !event->m_pData || event->m_nTotal <= 0)
        return 0;
    return ProcessDailyAnswer(event->m_pData, static_cast<size_t>(event->m_nTotal));
}

// The cell's own notice is told apart by the address in lParam, which is compared but not read.
LRESULT CViewJiqSmall::OnCommData(WPARAM wParam, LPARAM lParam)
{
    // The cell's own report of a written file carries its name field.
    if (lParam == reinterpret_cast<LPARAM>(m_name.data())) {
        Invalidate(FALSE);
        return 0;
    }
    return CViewCutPage::OnCommData(wParam, lParam);
}

void CViewJiqSmall::OnDraw(CDC* pDC)
{
    CRect area;
    GetClientRect(&area);
    pDC->FillSolidRect(&area, GetPublicData()->ColorOf(57));
    // The name buffer starts out empty, so the stock code is shown until a file has been written.
    CString text = m_name[0] ? CString(m_name.data()) : m_code.GetCode();
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(0, 0, 0));
    pDC->DrawText(text, &area, DT_RIGHT | DT_SINGLELINE);
}
