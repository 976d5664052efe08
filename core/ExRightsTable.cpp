/*
 * Keeps one program-wide table of ex-rights events by stock code, reads and writes it as a binary
 * file, and applies the events to K-line bars. A successful load or ResetExRightsTable creates the
 * table; before that, lookups give null and the stock count is 0. The table owns its lists and
 * each list its events, so pointers handed out die with a reload, a reset or a free. To adjust
 * bars, the stock's list is fetched once and AdjustKLineBar runs over each bar, applying the
 * events in list order.
 */
#include "core/ExRightsTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/CodeTable.h"
#include "core/DateValues.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/SettingTableFile.h"
#include "core/IniAccess.h"
#include "core/SubMarket.h"

namespace {

// Owns its lists and their events. Saved in key order, so a saved file does
// not depend on the order of hashing.
class ExRightsList {
public:
    ExRightsList() = default;
    ExRightsList(const ExRightsList&) = delete;
    ExRightsList& operator=(const ExRightsList&) = delete;
    // The array holds untyped pointers and does not delete what they point at, so the list does.
    // Code that hands events to another list must empty this array first.
    ~ExRightsList()
    {
        for (INT_PTR i = 0; i < events.GetSize(); ++i)
            delete static_cast<ExRightsEvent*>(events[i]);
    }
    CPtrArray events;
};
using ExRightsMap = CodeTable<ExRightsList>;

std::string_view CodeKey(const char* code, size_t size) { return ExRightsMap::CodeText(code, size); }

std::unique_ptr<ExRightsMap>& Table()
{
    static std::unique_ptr<ExRightsMap> table;
    return table;
}

template <class T>
T ReadAt(const std::vector<uint8_t>& bytes, size_t at)
{
    // Copied rather than cast, since a file offset need not suit T's alignment. The caller checks
    // that sizeof(T) bytes remain at the offset.
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

CString ProgramProfilePath() { return GetFolderPath(FOLDER_SETTING) + "LumoStar.ini"; }

int SaveExRightsTable(const CString& path)
{
    const ExRightsMap* table = Table().get();
    if (!table || table->empty())
        return 0;
    // The layout is 12 zero bytes, then for each stock a 16-byte block, 20 bytes an event and a
    // 4-byte end mark: one stock with two events gives 12 + 16 + 40 + 4 = 72 bytes.
    std::vector<uint8_t> bytes(EXRIGHTS_FILE_HEADER_SIZE, 0);
    auto append = [&bytes](const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    };
    table->ForEachInOrder([&append](std::string_view key, const ExRightsList& list) {
        ExRightsFileStock stock{};
        // A six-character code fills the field without a terminator; a shorter one keeps the zeros
        // set above.
        std::memcpy(stock.m_szCode, key.data(), std::min(key.size(), sizeof(stock.m_szCode)));
        append(&stock, sizeof(stock));
        for (INT_PTR i = 0; i < list.events.GetSize(); ++i) {
            const auto* e = static_cast<const ExRightsEvent*>(list.events[i]);
            int64_t time = PackedDateToTime(static_cast<uint32_t>(e->m_nDate));
            // A date that cannot be converted comes back as -1 and is stored as 0; cast as it is,
            // it would have the bits of the end mark and cut the list short on reading.
            ExRightsFileEvent out{time > 0 ? static_cast<uint32_t>(time) : 0u, e->m_fBonus, e->m_fRights, e->m_fPrice,
                                  e->m_fDividend};
            append(&out, sizeof(out));
        }
        append(&EXRIGHTS_END_MARK, sizeof(EXRIGHTS_END_MARK));
    });
    ReplaceFileContent(path, bytes);
    return 0;
}

// A floating result as a 32-bit integer, truncated toward zero; values out
// of range saturate and a value that is not a number gives 0.
int32_t TruncToInt32(double v)
{
    // Tested first because comparisons with NaN are false: it would pass both limits and reach the
    // cast, which is undefined for a value that does not fit.
    if (std::isnan(v))
        return 0;
    v = std::trunc(v);
    if (v <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    if (v >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

uint32_t TruncToUInt32(double v)
{
    if (std::isnan(v) || v <= 0)
        return 0;
    v = std::trunc(v);
    return v >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(v);
}

// Forward: the price as it would have been after the event.
int32_t ForwardPrice(int32_t price, double unit, const ExRightsEvent& e)
{
    // With unit 100, a bonus of 0.5 and a dividend of 0.5, the factor is 1.5 and the cash -0.5, so
    // 1000 becomes (10 - 0.5) / 1.5 * 100 = 633.
    return TruncToInt32((price / unit + e.m_fCash) / e.m_fFactor * unit);
}

// Backward: the price as it would have been without the event.
int32_t BackwardPrice(int32_t price, double unit, const ExRightsEvent& e)
{
    // The inverse of ForwardPrice, apart from truncation: with the same event 633 becomes (6.33 *
    // 1.5 + 0.5) * 100 = 999.5, stored as 999 and not 1000.
    return TruncToInt32((price / unit * e.m_fFactor - static_cast<double>(e.m_fRights) * e.m_fPrice + e.m_fDividend) *
                        unit);
}

void ScaleVolumeAndAmount(KLineRecord* bar, const ExRightsEvent& e)
{
    // The volume's 32 bits are read as unsigned, so a count above 2^31 - 1 does not turn negative
    // before scaling; the amount is signed.
    bar->m_nVolume = static_cast<int32_t>(TruncToUInt32(static_cast<uint32_t>(bar->m_nVolume) * static_cast<double>(e.m_fFactor)));
    bar->m_nAmount = TruncToInt32(bar->m_nAmount * static_cast<double>(e.m_fFactor));
}

void MarkBar(KLineRecord* bar, ExRightsEvent* e, CKLineInfoMarker* marker)
{
    // The flags are set even without a marker, which is needed just for attaching the event.
    bar->m_wFlags |= KLINE_FLAG_EXRIGHTS_MARK;
    if (marker)
        marker->AttachInfo(bar, KLINE_INFO_EXRIGHTS_SLOT, e);
}

bool IsDayDate(uint32_t d) { return d < 99999999u; }

bool InPartialPeriod(uint32_t d, int32_t eventDate, int period)
{
    // A packed minute time is no day date and so never counts as a week or month bar.
    if (!IsDayDate(d))
        return false;
    int32_t day = static_cast<int32_t>(d);
    if (period == EXRIGHTS_PERIOD_WEEK)
        return IsSameWeek(day, eventDate) != 0;
    // Dropping the day digits leaves year and month: 20240131 and 20240117 both give 202401.
    if (period == EXRIGHTS_PERIOD_MONTH)
        return day / 100 == eventDate / 100;
    return false;
}

}  // namespace

ExRightsEvent MakeExRightsEvent(int32_t date, float bonus, float rights, float price, float dividend)
{
    ExRightsEvent e;
    e.m_byKind = 1;
    e.m_nDate = date;
    // For example, bonus 0.3, rights 0.2 at price 5 and dividend 0.1 give factor 1.5 and cash 5 *
    // 0.2 - 0.1 = 0.9.
    float sum = bonus + rights;
    e.m_fFactor = sum == 0.0f ? 1.0f : 1.0f + sum;
    e.m_fCash = price * rights - dividend;
    e.m_fBonus = bonus;
    e.m_fRights = rights;
    e.m_fPrice = price;
    e.m_fDividend = dividend;
    return e;
}

CString GetExRightsFilePath() { return GetFolderPath(FOLDER_SETTING) + "default.PWR"; }

int LoadExRightsFile(const char* path)
{
    const CString standard = GetExRightsFilePath();
    const TableLoadSource source = ChooseTableLoadSource(path, standard);
    if (source.savesStandard)
        return SaveExRightsTable(standard);

    // Parsed into a table of its own first: a missing, empty or broken
    // source keeps the events there are.
    std::vector<uint8_t> bytes;
    if (!ReadWholeFileBytes(source.path, bytes) || bytes.size() < 1)
        return 0;
    auto fresh = std::make_unique<ExRightsMap>();
    uint32_t latest = 0;
    bool anyEvent = false;
    const size_t size = bytes.size();
    size_t at = EXRIGHTS_FILE_HEADER_SIZE;
    // An end mark where a stock block should start ends the file, as does a rest shorter than four
    // bytes.
    while (at + 4 <= size && ReadAt<int32_t>(bytes, at) != EXRIGHTS_END_MARK) {
        if (at + sizeof(ExRightsFileStock) > size)
            break;
        auto stock = ReadAt<ExRightsFileStock>(bytes, at);
        at += sizeof(stock);
        // When a code occurs twice, the first block wins; the events of the later one are still
        // read, to get past them, and still count for the newest date.
        auto [list, added] = fresh->Emplace(CodeKey(stock.m_szCode, sizeof(stock.m_szCode)));
        while (at + 4 <= size) {
            if (ReadAt<int32_t>(bytes, at) == EXRIGHTS_END_MARK) {
                at += 4;
                break;
            }
            // A cut-off event ends both loops, and what was read before it is kept.
            if (at + sizeof(ExRightsFileEvent) > size) {
                at = size;
                break;
            }
            auto in = ReadAt<ExRightsFileEvent>(bytes, at);
            at += sizeof(in);
            latest = std::max(latest, in.m_dwTime);
            anyEvent = true;
            if (added) {
                ExRightsEvent e = MakeExRightsEvent(TimeToYYYYMMDD(in.m_dwTime), in.m_fBonus, in.m_fRights,
                                                    in.m_fPrice, in.m_fDividend);
                list->events.Add(new ExRightsEvent(e));
            }
        }
    }
    if (fresh->empty())
        return 0;
    // This deletes the old table with its events, so list pointers fetched earlier are invalid
    // from here on.
    Table() = std::move(fresh);
    if (anyEvent) {
        int32_t date = TimeToYYYYMMDD(latest);
        CString text;
        text.Format("%04d%02d%02d", date / 10000, date / 100 % 100, date % 100);
        WriteIniString("LastUpdated", "exright.dat", text, ProgramProfilePath());
    }
    // The bytes are copied as read, not written anew from the table, so header and repeated blocks
    // stay as they were in the source.
    if (source.imported)
        ReplaceFileContent(standard, bytes);
    return static_cast<int>(Table()->size());
}

CPtrArray* GetExRightsListPtr(const StockCode* code)
{
    if (!code || !Table())
        return nullptr;
    // Looking up an unknown stock enters it with an empty list, so it counts in
    // GetExRightsStockCount, and a later AddExRightsList for that code is refused.
    return &Table()->Emplace(CodeKey(code->m_szCode, sizeof(code->m_szCode))).first->events;
}

int GetExRightsList(const StockCode* code, CPtrArray* out)
{
    if (out)
        out->RemoveAll();
    CPtrArray* events = GetExRightsListPtr(code);
    if (!events || !out)
        return 0;
    out->Append(*events);
    return static_cast<int>(out->GetSize());
}

int FreeExRightsMap(BOOL deleteTable)
{
    // Without the table object GetExRightsListPtr returns null until a load or reset makes a new
    // one; a table that is just emptied goes on taking entries.
    if (deleteTable)
        Table().reset();
    else if (Table())
        Table()->clear();
    return 0;
}

void ResetExRightsTable()
{
    if (!Table())
        Table() = std::make_unique<ExRightsMap>();
    Table()->clear();
}

BOOL AddExRightsList(const char* codeText, CPtrArray& events)
{
    auto list = std::make_unique<ExRightsList>();
    // The events move into an owning list before the checks, so each early return deletes them and
    // the caller's array is empty in every case.
    list->events.Append(events);
    events.RemoveAll();
    if (!Table() || !codeText)
        return FALSE;  // the list deletes the events
    auto [entry, added] = Table()->Emplace(CodeKey(codeText, 6));
    if (!added)
        return FALSE;
    entry->events.Append(list->events);
    // Both arrays hold the same pointers now; without this the local list would delete events the
    // table owns.
    list->events.RemoveAll();
    return TRUE;
}

int GetExRightsStockCount() { return Table() ? static_cast<int>(Table()->size()) : 0; }

int IsSameWeek(int32_t dateA, int32_t dateB)
{
    if (dateA == dateB)
        return 1;
    uint32_t earlier = static_cast<uint32_t>(std::min(dateA, dateB));
    uint32_t later = static_cast<uint32_t>(std::max(dateA, dateB));
    int64_t from = PackedDateToTime(earlier);
    int64_t to = PackedDateToTime(later);
    if (from < 0 || to < 0)
        return 0;
    // Monday to Friday is 4 days, so 5 or more are taken as different weeks.
    int64_t days = (to - from) / 86400;
    if (days >= 5)
        return 0;
    int weekdayFrom = CTime(from).GetDayOfWeek() - 1;  // Sunday 0
    int weekdayTo = CTime(to).GetDayOfWeek() - 1;
    // The sum passes 6 when a weekend lies between: Friday to Monday is 3 + 5 = 8 against 1, while
    // Monday to Wednesday is 2 + 1 = 3 against 3.
    return days + weekdayFrom == weekdayTo ? 1 : 0;
}

int AdjustKLineBar(KLineRecord* bar, const CPtrArray* events, int mode, int priceUnit, CKLineInfoMarker* marker,
                   int period)
{
    if (!bar || !events)
        return 1;
    const double unit = priceUnit > 0 ? priceUnit : 1;
    const uint32_t d = bar->MinuteTime();
    // A packed minute time is a larger number than any YYYYMMDD date, so its own date is needed to
    // compare it with events: 3401150935 gives 20240115. For a day date c stays 0.
    const int32_t c = d >= 100000000u ? PackedTimeToDate(d) : 0;
    bool marked = false;

    for (INT_PTR i = 0; i < events->GetSize(); ++i) {
        auto* e = static_cast<ExRightsEvent*>(events->GetAt(i));
        if (!e)
            continue;
        const uint32_t eventDate = static_cast<uint32_t>(e->m_nDate);
        if (mode == EXRIGHTS_MODE_FORWARD) {
            if (e->m_byKind != 1)
                continue;
            // A week or month bar dated on or after the event may have begun before it, so just
            // open and high are brought down.
            if (d >= eventDate && InPartialPeriod(d, e->m_nDate, period)) {
                bar->m_nOpen = ForwardPrice(bar->m_nOpen, unit, *e);
                bar->m_nHigh = ForwardPrice(bar->m_nHigh, unit, *e);
            }
            // Events add up: each one works on the prices the previous one left, already
            // truncated, so the order of the list can change the last digit.
            if (d < eventDate || (c > 0 && c < e->m_nDate)) {
                bar->m_nOpen = ForwardPrice(bar->m_nOpen, unit, *e);
                bar->m_nHigh = ForwardPrice(bar->m_nHigh, unit, *e);
                bar->m_nLow = ForwardPrice(bar->m_nLow, unit, *e);
                bar->m_nClose = ForwardPrice(bar->m_nClose, unit, *e);
                bar->m_nLevel = ForwardPrice(bar->m_nLevel, unit, *e);
                ScaleVolumeAndAmount(bar, *e);
                continue;
            }
            if (marker && eventDate == d) {
                MarkBar(bar, e, marker);
                marked = true;
            }
        } else if (mode == EXRIGHTS_MODE_BACKWARD) {
            if (e->m_byKind != 1)
                continue;
            if (!((d >= eventDate && c == 0) || (c > 0 && c >= e->m_nDate)))
                continue;
            // The counterpart of the forward case: in the period of the event just low and close
            // are raised, and volume and amount stay.
            if (InPartialPeriod(d, e->m_nDate, period)) {
                bar->m_nLow = BackwardPrice(bar->m_nLow, unit, *e);
                bar->m_nClose = BackwardPrice(bar->m_nClose, unit, *e);
            } else {
                bar->m_nOpen = BackwardPrice(bar->m_nOpen, unit, *e);
                bar->m_nHigh = BackwardPrice(bar->m_nHigh, unit, *e);
                bar->m_nLow = BackwardPrice(bar->m_nLow, unit, *e);
                bar->m_nClose = BackwardPrice(bar->m_nClose, unit, *e);
                ScaleVolumeAndAmount(bar, *e);
            }
            if (marker && eventDate == d) {
                MarkBar(bar, e, marker);
                marked = true;
            }
        } else if (eventDate == d) {
            // Any other mode only marks: the first event of the bar's date.
            MarkBar(bar, e, marker);
            return 1;
        }
    }
    // A marker with no event on the bar's date removes an earlier mark, so a bar can be run
    // through again; without a marker the flags are left alone.
    if (marker && !marked) {
        bar->m_wFlags &= static_cast<uint16_t>(~KLINE_FLAG_EXTRA);
        marker->DetachInfo(bar, KLINE_INFO_EXRIGHTS_SLOT);
    }
    return 1;
}

int AdjustBarsForExRights(KLineRecord* bars, int count, const StockCode* code, int mode)
{
    if (!bars || !code || mode == 0)
        return -1;
    CPtrArray* events = GetExRightsListPtr(code);
    if (!events)
        return -1;
    // Passed on unchanged, mode 1 would fall into the branch that marks bars and leaves prices as
    // they are.
    if (mode == EXRIGHTS_MODE_FORWARD_LEGACY)
        mode = EXRIGHTS_MODE_FORWARD;
    int unit = GetPriceUnit(code->m_wMarket);
    for (int i = 0; i < count; ++i)
        AdjustKLineBar(&bars[i], events, mode, unit, nullptr, EXRIGHTS_PERIOD_DAY);
    return count;
}
