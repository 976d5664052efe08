#pragma once
// CQKDataSource: where a formula evaluation takes its market data from. Its
// owner hands it bars; it caches one series per field type, and asks the host
// window ("Compile Data") for the finance block, the ex-rights list, quotes
// and the bars of a second stock aligned to the dates of a base source.

#include <cstdint>
#include <map>

#include "core/StockCode.h"
#include "formula/engine/CalcValue.h"
#include "platform/base/Array.h"
#include "platform/base/Object.h"
#include "platform/base/WinTypes.h"

// The 40-byte bar record of the history files (fields the engine reads).
struct KLineRecord;
class StatementBuffer;
inline constexpr int kBarRecordSize = 40;

// One-stock request record (28 bytes; the host reads it): a request header of
// 20 bytes followed by the data source's stock.
#pragma pack(push, 1)
struct OneStockRequest {
    uint16_t type = 0;
    uint8_t byte2 = 0;
    uint8_t byte3 = 0;
    uint32_t word4 = 0;
    StockCode current;   // +8
    int16_t count = 0;   // +16
    uint16_t option = 0; // +18
    StockCode stock;     // +20
};
#pragma pack(pop)
static_assert(sizeof(OneStockRequest) == 28, "the host reads the one-stock request byte for byte");

// Field types of the series cache.
enum : int32_t {
    kFieldAll = 0,
    kFieldOpen = 1,
    kFieldHigh = 2,
    kFieldLow = 3,
    kFieldClose = 4,
    kFieldVolume = 5,
    kFieldAmount = 6,
    kFieldDate = 7,
    kFieldNetValue = 8,
    // Every field, each converted from the bars when it is first read: a scan
    // whose formula reads the closes converts no other field. The bars must
    // stay as they are until the next load.
    kFieldAllOnDemand = 0x100,
};

// Period and option flags of a data source.
enum : uint32_t {
    kSourceDayBars = 0x1,
    kSourceMinuteBars = 0x2,
    kSourceExRights = 0x60000,  // either bit: load the ex-rights list with the bars
    kSourceFinance = 0x100000,  // load the finance block with the bars
    kSourceDefaultOptions = 0x120000,
};

// One cached series; the data array belongs to the cache.
struct CalcSeries {
    CalcValue* data = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;  // elements of the array; a shorter load reuses it
};

inline constexpr int kFinanceBlockWords = 40;

class CQKDataSource : public CObject {
    DECLARE_DYNCREATE(CQKDataSource)
public:
    CQKDataSource() : CQKDataSource(nullptr, kSourceDefaultOptions) {}
    CQKDataSource(const OneStockRequest* request, uint32_t flags);
    ~CQKDataSource() override;
    CQKDataSource(const CQKDataSource&) = delete;
    CQKDataSource& operator=(const CQKDataSource&) = delete;

    virtual void ClearSeriesCache();

    // ---- stock and flags ----
    void SetStock(const OneStockRequest* request, int32_t periodCode);
    uint32_t TestRootFlags(uint32_t mask) const;
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t mask) { m_flags |= mask; }
    void ClearFlags(uint32_t mask) { m_flags &= ~mask; }
    int32_t GetPeriodCode() const { return m_periodCode; }
    OneStockRequest* GetRequest() const { return m_request; }
    void SetParentSource(CQKDataSource* parent) { m_parent = parent; }
    CQKDataSource* GetParentSource() const { return m_parent; }
    CQKDataSource* GetBaseSource() const { return m_base; }
    // Sends "Compile Data" with the code to the host window; 0 without one.
    static LRESULT SendHostRequest(const void* lparam, int32_t code);

    // ---- series ----
    CalcValue* GetSeries(int32_t fieldType) const;
    int32_t GetBarCount() const { return m_barCount; }
    const KLineRecord* GetBars() const { return m_bars; }
    int LoadBars(const KLineRecord* bars, int32_t count, int32_t volumeDivisor, int32_t amountDivisor,
                 int16_t optionWord, int32_t priceDivisor, int16_t decimals, int16_t fieldType,
                 int32_t incremental);
    // The bars of the last load again, changed from bar `from` on (and
    // perhaps grown or shrunk): only those fields' elements are converted
    // again, so a pushed quote costs the bars it changed. The divisors stay.
    void ReloadFrom(const KLineRecord* bars, int32_t count, int32_t from);
    int32_t LoadReferenceBars(const CString& code);
    void AttachIndexSource(CQKDataSource* base);

    double GetPriceDivisor() const { return m_priceDivisor.value; }
    double GetVolumeDivisor() const { return m_volumeDivisor.value; }
    double GetAmountDivisor() const { return m_amountDivisor.value; }
    double GetNetValueDivisor() const { return m_netValueDivisor.value; }
    int16_t GetDecimals() const { return m_decimals; }
    int16_t GetOptionWord() const { return m_optionWord; }

    // ---- finance and real-time values ----
    void LoadFinanceBlock(const StockCode* stock);
    CalcValue GetFinanceItem(int32_t itemId);
    CalcValue GetFinanceValue(int32_t n);
    CalcValue GetTradableCapital();
    CalcValue GetDynaValue(int32_t fieldNumber, int32_t extra, const char* code);
    const CPtrArray& GetExRights() const { return m_exRights; }
    const float* GetFinanceBlock() const { return m_finance; }
    // The finance-statement records last read for this source (the queries
    // are in StatementQueries.h); made on first use, freed with the source.
    StatementBuffer& GetStatementBuffer();

private:
    // Sizes the cached series of a type for a load; nullptr when none is used.
    CalcSeries* PrepareSeries(int32_t fieldType, int32_t count, int32_t previousCount, bool incremental) const;
    double ConvertField(int32_t fieldType, const uint8_t* bar) const;
    // The loaded bars' field into the series from bar start on.
    void ConvertSeries(int32_t fieldType, const CalcSeries& series, int32_t start) const;
    uint32_t VolumeDivisor() const;
    void EnsureFinanceBlock();

    uint32_t m_flags = 0;
    OneStockRequest* m_request = nullptr;  // owned, always present
    CalcValue m_volumeDivisor{1.0};
    CalcValue m_amountDivisor{1.0};
    int16_t m_optionWord = 0;
    CalcValue m_priceDivisor{1.0};
    int16_t m_decimals = 0;
    int32_t m_periodCode = 0;
    CalcValue m_netValueDivisor{1000.0};
    // Fields loaded on demand take their arrays when first read.
    mutable std::map<int32_t, CalcSeries> m_cache;
    mutable uint32_t m_pendingFields = 0;  // bit per field type loaded on demand, not yet converted
    int32_t m_barCount = 0;
    const KLineRecord* m_bars = nullptr;   // not owned
    CQKDataSource* m_base = nullptr;       // not owned
    CQKDataSource* m_parent = nullptr;     // not owned
    CPtrArray m_exRights;                  // host-owned records
    float m_finance[kFinanceBlockWords] = {};
    StatementBuffer* m_statements = nullptr;  // owned
};

// The real-time field reader of the stock tables (quote record, field number,
// price unit, extra) -> value or kNoValue; installed by whoever links them.
using DynaFieldFn = CalcValue (*)(const void* quote, int32_t fieldNumber, double priceUnit, int32_t extra);
void SetDynaFieldFunction(DynaFieldFn fn);

// Answers of the host to the data codes.
struct HostBarList {
    const KLineRecord* data;
    int32_t count;
};
struct HostPointerList {
    void** data;
    int32_t count;
};
