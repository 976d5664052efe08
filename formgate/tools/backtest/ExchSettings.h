#pragma once
// The settings of a trading-system test: the five parts the test sheet's
// pages edit (method, market model, buy rules, close rules, parameter
// optimisation), the values the whole library shares between engines (test
// dates, fee rate, funds), and the file "exchsetting.cfg" that keeps them
// between runs of the program.
//
// The parts are plain copyable records; CExchCalcMain holds one of each and
// takes a page's copy back with ApplySettings (by the part's kind).

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "formula/engine/ConditionRecords.h"
#include "platform/base/CString.h"

class CArchive;
class CExpression;
class CStockInfo;
struct StockCode;

// Kinds of the five parts.
enum : uint8_t {
    kExchMethodKind = 1,
    kExchMarketKind = 2,
    kExchBuyKind = 3,
    kExchCloseKind = 4,
    kExchOptimizeKind = 5,
};

// Analysis periods of the method part (the host's period table).
enum : int32_t {
    kExchPeriodMinute1 = 1,
    kExchPeriodMinute5 = 2,
    kExchPeriodMinute15 = 3,
    kExchPeriodMinute30 = 4,
    kExchPeriodMinute60 = 5,
    kExchPeriodDay = 6,
    kExchPeriodWeek = 7,
    kExchPeriodMonth = 8,
    kExchPeriodMultiDay = 9,
};

// "日线" for 6 and so on; empty outside 1..9.
CString ExchPeriodName(int32_t period);

// Operators of the buy condition. The first eight are the buy page's
// choices; the last three follow from the formula's type.
enum : uint8_t {
    kExchAbove = 0,        // "大于"
    kExchBelow = 1,        // "小于"
    kExchEqual = 2,        // "等于"
    kExchBetween = 3,      // "介于"
    kExchCrossUp = 4,      // "上穿"
    kExchCrossDown = 5,    // "下破"
    kExchRiseAfter = 6,    // "维持": reaches Y after X bars below it
    kExchFallAfter = 7,    // "保持": falls to Y after X bars above it
    kExchScreening = 8,    // screening formula: line non-zero
    kExchTradingSystem = 9,  // ENTERLONG non-zero buys, EXITLONG sells
    kExchColourKLine = 10,   // colour K-line formula: line non-zero
};

// "大于" .. "保持"; empty for the formula-type operators and others.
CString ExchOperatorText(uint8_t op);

// The line text standing for a formula whose first line has no name.
inline constexpr const char* kExchFirstLine = "第1条指标线";

// Fund modes of the buy part.
enum : int16_t {
    kExchAllFunds = 0,      // "全部资金买入"
    kExchPartFunds = 1,     // "部分资金买入": amount % of the available funds
    kExchFixedMoney = 2,    // "固定资金买入": amount yuan
    kExchFixedShares = 3,   // "固定股数买入": amount shares
};

// Repeated-signal modes of the buy part.
enum : int16_t {
    kExchNoMoreBuying = 0,  // "不再买入"
    kExchSameAgain = 1,     // "同等买入"
    kExchLessAgain = 2,     // "递减买入"
    kExchMoreAgain = 3,     // "递增买入"
};

// The common head of the five parts: the kind tells ApplySettings which
// part of the engine a page's copy replaces.
struct ExchSettingPart {
    explicit ExchSettingPart(uint8_t k) : kind(k) {}
    virtual ~ExchSettingPart() = default;
    ExchSettingPart(const ExchSettingPart&) = default;
    ExchSettingPart& operator=(const ExchSettingPart& other)
    {
        // The kind is the part's identity: assignment never changes it.
        (void)other;
        return *this;
    }
    uint8_t kind;
};

// Page "选择方法".
struct ExchMethodSet : ExchSettingPart {
    ExchMethodSet() : ExchSettingPart(kExchMethodKind) {}
    CExpression* formula = nullptr;  // not owned; the host's formula table holds it
    int32_t period = kExchPeriodDay;
    int32_t exactExRights = 1;       // "精确除权"
};

// Page "市场模型设置".
struct ExchMarketSet : ExchSettingPart {
    ExchMarketSet() : ExchSettingPart(kExchMarketKind) {}
    int32_t singleStock = 1;   // 1 "单股票测试", 0 "全市场测试" (one common pool)
    int16_t maxHoldings = 30;  // whole-market test
    int32_t buyAll = 1;        // 0: at most maxBuysPerBar per bar
    int16_t maxBuysPerBar = 10;
    int32_t random = 1;        // stored and edited; no walk reads it
    int32_t descending = 0;    // stored and edited; no walk reads it
    ConditionItem ordering;    // stored and edited; no walk reads it
    double funds = 100000.0;   // "每只股票投入资金"
    std::vector<CStockInfo*> stocks;  // the test stocks, host's records, not owned
};

// The buy condition: line <operator> operands. An operand whose first
// character is a digit is a number; anything else names a formula line.
struct ExchBuyCondition {
    uint8_t op = kExchAbove;
    CString first = "5";
    CString second = "5";
};

// Page "买入设置".
struct ExchBuySet : ExchSettingPart {
    ExchBuySet() : ExchSettingPart(kExchBuyKind) {}
    int32_t testDays = 0;          // calendar days from start to end date; 0 none set
    int32_t excludeForced = 0;     // "强制平仓盈亏不计入测试结果"
    CString line;                  // the output line the condition tests
    ExchBuyCondition condition;
    int16_t fundMode = kExchAllFunds;
    float amount = 30.0F;          // percent, yuan or shares by the fund mode
    int16_t repeatMode = kExchNoMoreBuying;
    float stepPercent = 50.0F;     // of the decreasing and increasing modes
    int32_t ignoreRepeats = 0;     // "忽略" ... "周期内发出的连续信号"
    int16_t ignoreCount = 10;
};

// Page "平仓设置".
struct ExchCloseSet : ExchSettingPart {
    ExchCloseSet() : ExchSettingPart(kExchCloseKind) {}
    int32_t targetRule = 1;      // close after the target periods
    int32_t takeProfitRule = 0;
    int32_t stopLossRule = 0;
    int32_t pullBackRule = 0;
    int32_t sidewaysRule = 0;
    float targetPeriods = 20.0F;
    float takeProfitPercent = 10.0F;
    float stopLossPercent = 4.0F;
    int16_t pullBackPercent = 4;
    int16_t sidewaysPercent = 4;
    int16_t pullBackDays = 10;
    int16_t sidewaysDays = 20;
};

// One parameter of the optimisation (88 bytes in the original layout).
struct ExchOptimizeParam {
    char name[64] = {};  // NUL-terminated, at most 63 characters
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 0.0;

    // Cut to 63 bytes.
    void SetName(const CString& text);
    CString Name() const { return CString(name); }
    // trunc((max - min) / step) + 1, the step taken as 1 when it is 0.
    int ValueCount() const;
};

// The parameter optimisation: count entries in use of capacity allocated,
// each with a flag 'y' (optimised) or 'n' (keeps its formula value).
struct ExchOptimizeSet : ExchSettingPart {
    ExchOptimizeSet() : ExchSettingPart(kExchOptimizeKind) {}
    int32_t count = 0;
    int32_t capacity = 0;
    std::vector<ExchOptimizeParam> entries;  // capacity entries
    std::vector<char> flags;                 // capacity flags

    // Replaces the arrays by capacity blank entries flagged 'n'; count 0.
    void Allocate(int32_t newCapacity);
    void Clear() { Allocate(0); }
    // Both arrays there, capacity > 0 and 0 <= count <= capacity; every
    // query of a set that is not usable answers 0 or no entry.
    bool IsUsable() const;
    bool IsOptimised(int i) const;     // flag i is 'y'; false outside 0..count-1
    int SelectedCount() const;         // entries flagged 'y'
    // Product of the value counts of the flagged entries; 0 when none is
    // flagged or the set is not usable.
    int64_t CombinationCount() const;
    int ValueCount(int i) const;       // 0 outside 0..count-1
    int SelectedIndex(int k) const;    // index of the k-th flagged entry, -1 when none
    const ExchOptimizeParam* Entry(int i) const;
    ExchOptimizeParam* Entry(int i);
    // The entries of the formula's parameters (see the .cpp for the ranges);
    // a formula without parameters, or none, empties the set.
    void FillFromFormula(const CExpression* formula, bool optimise);
};

struct ExchSettings {
    ExchMethodSet method;
    ExchMarketSet market;
    ExchBuySet buy;
    ExchCloseSet close;
    ExchOptimizeSet optimize;
};

// Values held once for the whole library, shared by every engine.
struct ExchSharedValues {
    int32_t startDate = 0;      // YYYYMMDD
    int32_t endDate = 0;        // YYYYMMDD
    double feeRate = 0.0035;    // "手续费率", on every buying and selling amount
    double funds = 100000.0;    // copy of the market part's funds when applied
    double workingFunds = 100000.0;  // the common pool of a whole-market test
    int32_t countForced = 1;    // opposite of the buy part's exclude flag
    int32_t lastTradeCount = 0; // only written to the result file
};
ExchSharedValues& ExchShared();

// ---- the settings file ----

// What reading needs of the host: the formula of a stored name and type
// (null when gone), and the stock record of a stored code (a placeholder
// for an unknown one; null when there is no host to ask).
struct ExchFileLinks {
    std::function<CExpression*(const CString& name, uint8_t type)> findFormula;
    std::function<CStockInfo*(const StockCode& code)> findStock;
};
// Links to the host: the formula table and "Compile Data" 19.
ExchFileLinks HostExchFileLinks();
// The host's record of a stock ("Compile Data" 19 with the code's six
// characters; the host makes a placeholder for an unknown one); null
// without a host.
CStockInfo* HostFindStock(const StockCode& code);

// The five blocks of one archive side. Loading fills the given records
// and the shared values the blocks carry (dates in the buy block, fee rate
// in the market block).
void SerializeMethodBlock(CArchive& ar, ExchMethodSet& method, const ExchFileLinks& links);
void SerializeBuyBlock(CArchive& ar, ExchBuySet& buy, ExchSharedValues& shared);
void SerializeCloseBlock(CArchive& ar, ExchCloseSet& close);
void SerializeMarketBlock(CArchive& ar, ExchMarketSet& market, ExchSharedValues& shared, const ExchFileLinks& links);
void SerializeOptimizeBlock(CArchive& ar, ExchOptimizeSet& optimize);

namespace exch_settings_file {

CString DefaultPath();  // settings folder + "exchsetting.cfg"

std::vector<uint8_t> Write(const ExchSettings& settings, const ExchSharedValues& shared);
// Reads all five blocks into copies and hands them back only when the whole
// file was read: a damaged file changes nothing (the reason in `error`).
struct Content {
    ExchSettings settings;
    ExchSharedValues shared;
};
std::optional<Content> Read(const std::vector<uint8_t>& bytes, const ExchSharedValues& sharedNow,
                            const ExchFileLinks& links, CString* error = nullptr);

}  // namespace exch_settings_file
