/*
 * Turns the five setting parts of a trading-system test into archive bytes and back, fills the
 * optimisation ranges from a formula, and resolves stored names and codes through the host. Write
 * and Read call the block functions in one order: method, buy, close, market, optimisation. The
 * bytes carry no field tags, so a change to a block's store side needs the same change on its load
 * side. Dates travel in the buy block and the fee rate in the market block, both belonging to the
 * shared values. Pointers are stored as name and type or as code and market, then looked up again
 * on loading.
 */
#include "formgate/tools/backtest/ExchSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/FolderTable.h"
#include "core/StockInfo.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/tools/ScreeningHost.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"

namespace {

// Far more than any dialog makes; a larger count is a damaged file.
constexpr int32_t kMaxStoredStocks = 100000;
// Bounds the capacity before Allocate reserves memory for it, so a damaged number cannot ask for a
// huge array.
constexpr int32_t kMaxStoredParams = 4096;

// Does not return: the loaders count on the throw to stop before a bad count is used.
void ThrowDamaged() { AfxThrowArchiveException(CArchiveException::badIndex); }

}  // namespace

CString ExchPeriodName(int32_t period)
{
    // Follows the order of the period constants, which start at 1: period 6 reads names[5], "日线".
    // A new period needs an entry here and a higher bound below.
    static const char* const names[] = {"1分钟", "5分钟", "15分钟", "30分钟", "60分钟", "日线", "周线", "月线", "多日线"};
    return period >= 1 && period <= 9 ? CString(names[period - 1]) : CString();
}

CString ExchOperatorText(uint8_t op)
{
    // Indexed directly by the operator constants 0 to 7, so the order must match them; the test
    // below keeps 8 to 10 from reading past the table.
    static const char* const texts[] = {"大于", "小于", "等于", "介于", "上穿", "下破", "维持", "保持"};
    return op < 8 ? CString(texts[op]) : CString();
}

// ---- optimisation set ----

void ExchOptimizeParam::SetName(const CString& text)
{
    // Clearing the whole array first supplies the terminator, as strncpy copies at most 63 bytes
    // and adds none when the text is longer.
    std::memset(name, 0, sizeof name);
    std::strncpy(name, text.GetString(), sizeof name - 1);
}

int ExchOptimizeParam::ValueCount() const
{
    // Counts the values from the minimum upwards that do not pass the maximum: 1 to 10 with step 4
    // gives trunc(2.25) + 1 = 3, namely 1, 5 and 9.
    const double step = this->step == 0.0 ? 1.0 : this->step;
    const double count = std::trunc((maximum - minimum) / step) + 1.0;
    // A reversed or degenerate range still names one value.
    if (!(count >= 1.0))
        return 1;
    // The limit is applied while the count is still a double, because converting one outside the
    // range of int is undefined.
    return count > 1e9 ? 1000000000 : static_cast<int>(count);
}

void ExchOptimizeSet::Allocate(int32_t newCapacity)
{
    capacity = std::max<int32_t>(newCapacity, 0);
    count = 0;
    entries.assign(static_cast<size_t>(capacity), ExchOptimizeParam{});
    flags.assign(static_cast<size_t>(capacity), 'n');
}

// The fields are public and could get out of step, so the queries check sizes and counts here
// before they index. A set with capacity 0 is not usable either, which is how a formula without
// parameters ends up.
bool ExchOptimizeSet::IsUsable() const
{
    return capacity > 0 && entries.size() == static_cast<size_t>(capacity) &&
           flags.size() == static_cast<size_t>(capacity) && count >= 0 && count <= capacity;
}

bool ExchOptimizeSet::IsOptimised(int i) const
{
    return IsUsable() && i >= 0 && i < count && flags[static_cast<size_t>(i)] == 'y';
}

int ExchOptimizeSet::SelectedCount() const
{
    if (!IsUsable())
        return 0;
    // Stops at count: flags in the spare capacity behind it belong to no entry.
    return static_cast<int>(std::count(flags.begin(), flags.begin() + count, 'y'));
}

int64_t ExchOptimizeSet::CombinationCount() const
{
    // Without this test the empty product would answer 1, as if there were one combination to run.
    if (SelectedCount() == 0)
        return 0;
    int64_t product = 1;
    for (int i = 0; i < count; ++i) {
        if (IsOptimised(i))
            product = std::min<int64_t>(product * entries[static_cast<size_t>(i)].ValueCount(), INT64_C(1) << 40);
    }
    return product;
}

int ExchOptimizeSet::ValueCount(int i) const
{
    const ExchOptimizeParam* entry = Entry(i);
    return entry ? entry->ValueCount() : 0;
}

int ExchOptimizeSet::SelectedIndex(int k) const
{
    // k goes down only on flagged entries, since the left side of the && is tested first. With
    // flags n, y, n, y and k = 1, index 1 lowers k to 0 and index 3 is returned. A negative k
    // finds nothing.
    for (int i = 0; i < count && IsUsable(); ++i) {
        if (IsOptimised(i) && k-- == 0)
            return i;
    }
    return -1;
}

// The pointer leads into the vector, so it must not be kept across Allocate, Clear or
// FillFromFormula, which replace the entries.
const ExchOptimizeParam* ExchOptimizeSet::Entry(int i) const
{
    return IsUsable() && i >= 0 && i < count ? &entries[static_cast<size_t>(i)] : nullptr;
}

ExchOptimizeParam* ExchOptimizeSet::Entry(int i)
{
    return IsUsable() && i >= 0 && i < count ? &entries[static_cast<size_t>(i)] : nullptr;
}

void ExchOptimizeSet::FillFromFormula(const CExpression* formula, bool optimise)
{
    const CSymbolMap* table = formula ? formula->GetSymbols() : nullptr;
    // Collected before anything is allocated, because the arrays need the number of numeric
    // parameters and other symbols are skipped. Without a formula or table the list stays empty
    // and Allocate(0) empties the set.
    std::vector<std::pair<CString, CNumericValue*>> params;
    for (int32_t i = 0; table && i < table->GetOrderSize(); ++i) {
        CValue* value = table->GetOrderAt(i);
        if (CNumericValue* param = CNumericValue::FromValue(value))
            params.emplace_back(table->FindKeyOf(value), param);
    }
    Allocate(static_cast<int32_t>(params.size()));
    count = capacity;
    for (size_t i = 0; i < params.size(); ++i) {
        ExchOptimizeParam& entry = entries[i];
        const CNumericValue& param = *params[i].second;
        entry.SetName(params[i].first);
        flags[i] = optimise ? 'y' : 'n';
        const double low = param.GetMinimum();
        const double high = param.GetMaximum();
        // Widths that truncate to 6 or more are narrowed to 5 either side of the current value,
        // cut at the parameter's own limits. For 0 to 100 a current value of 20 gives 15 to 25, 11
        // values; a current value of 3 gives 0 to 8, 9 values.
        if (optimise && static_cast<int>(high - low) >= 6) {
            // Around the current value: a useful range without thousands of
            // runs for a wide parameter.
            const double current = const_cast<CNumericValue&>(param).GetValue(nullptr);
            entry.minimum = std::max(current - 5.0, low);
            entry.maximum = std::min(current + 5.0, high);
            entry.step = 1.0;
        } else {
            entry.minimum = low;
            entry.maximum = high;
            const double width = high - low;
            // Without a step of its own the parameter takes its width as step, so just the minimum
            // and maximum are tried; a width of 0 takes 1 and leaves a single value.
            entry.step = param.GetStep() != 0.0 ? param.GetStep() : (width != 0.0 ? width : 1.0);
        }
    }
}

ExchSharedValues& ExchShared()
{
    // Built on the first call and handed out by reference, so a change made through one caller is
    // seen by all others.
    static ExchSharedValues values;
    return values;
}

// ---- file blocks ----

ExchFileLinks HostExchFileLinks()
{
    ExchFileLinks links;
    links.findFormula = [](const CString& name, uint8_t type) -> CExpression* {
        CValue* entry = nullptr;
        // Fetched at each lookup and not captured, so the links hold no table pointer that could
        // go stale.
        CSymbolMap* table = GetFormulaTable();
        if (!table || !LookupFormula(table, name, type, entry) || !entry)
            return nullptr;
        return entry->GetFormula();
    };
    links.findStock = [](const StockCode& code) { return HostFindStock(code); };
    return links;
}

CStockInfo* HostFindStock(const StockCode& code)
{
    HWND host = ScreeningHostWindow();
    if (!host)
        return nullptr;
    // Zero-filled and longer than the six code characters, which leaves the text terminated. The
    // loop below turns trailing blanks into terminators, so a short padded code is sent without
    // its padding.
    char text[8] = {};
    std::memcpy(text, code.m_szCode, sizeof code.m_szCode);
    for (int i = 5; i >= 0 && text[i] == ' '; --i)
        text[i] = 0;
    return reinterpret_cast<CStockInfo*>(SendCompileData(host, COMPILE_DATA_FIND_STOCK, reinterpret_cast<LPARAM>(text)));
}

void SerializeMethodBlock(CArchive& ar, ExchMethodSet& method, const ExchFileLinks& links)
{
    if (ar.IsStoring()) {
        // No formula is stored as an empty name with type 0; both are written anyway to keep the
        // fields behind them in place.
        ar << (method.formula ? method.formula->GetName() : CString());
        ar << static_cast<BYTE>(method.formula ? method.formula->GetType() : 0);
        ar << method.exactExRights << method.period;
        return;
    }
    CString name;
    BYTE type = 0;
    ar >> name >> type >> method.exactExRights >> method.period;
    name.MakeUpper();
    // An empty name, a missing link or a formula that is not found leaves null here, so users of a
    // loaded method must expect one.
    method.formula = !name.IsEmpty() && links.findFormula ? links.findFormula(name, type) : nullptr;
}

void SerializeBuyBlock(CArchive& ar, ExchBuySet& buy, ExchSharedValues& shared)
{
    if (ar.IsStoring()) {
        // The two dates come from the shared values, not from the buy part, and loading writes
        // them back there.
        ar << buy.testDays << shared.startDate << shared.endDate << buy.excludeForced << buy.line;
        ar << static_cast<BYTE>(buy.condition.op) << buy.condition.first << buy.condition.second;
        ar << buy.fundMode << buy.amount << buy.repeatMode << buy.stepPercent << buy.ignoreRepeats << buy.ignoreCount;
        return;
    }
    BYTE op = 0;
    ar >> buy.testDays >> shared.startDate >> shared.endDate >> buy.excludeForced >> buy.line;
    ar >> op >> buy.condition.first >> buy.condition.second;
    buy.condition.op = op;
    ar >> buy.fundMode >> buy.amount >> buy.repeatMode >> buy.stepPercent >> buy.ignoreRepeats >> buy.ignoreCount;
}

void SerializeCloseBlock(CArchive& ar, ExchCloseSet& close)
{
    if (ar.IsStoring()) {
        // The five rule switches go first, then the three float values, then the four 16-bit ones;
        // the load side below repeats this order exactly.
        ar << close.targetRule << close.takeProfitRule << close.stopLossRule << close.pullBackRule << close.sidewaysRule;
        ar << close.targetPeriods << close.takeProfitPercent << close.stopLossPercent;
        ar << close.pullBackPercent << close.sidewaysPercent << close.pullBackDays << close.sidewaysDays;
        return;
    }
    ar >> close.targetRule >> close.takeProfitRule >> close.stopLossRule >> close.pullBackRule >> close.sidewaysRule;
    ar >> close.targetPeriods >> close.takeProfitPercent >> close.stopLossPercent;
    ar >> close.pullBackPercent >> close.sidewaysPercent >> close.pullBackDays >> close.sidewaysDays;
}

void SerializeMarketBlock(CArchive& ar, ExchMarketSet& market, ExchSharedValues& shared, const ExchFileLinks& links)
{
    if (ar.IsStoring()) {
        ar << market.singleStock << market.maxHoldings << market.buyAll << market.maxBuysPerBar;
        ar << market.random << market.descending << market.funds;
        market.ordering.Serialize(ar);
        ar << static_cast<int32_t>(market.stocks.size());
        for (CStockInfo* stock : market.stocks) {
            // A null stock is written as a blank code, so the number of entries still matches the
            // count stored before them.
            const StockCode code = stock ? stock->m_code : StockCode{};
            ar << code.GetCode() << static_cast<int16_t>(code.m_wMarket);
        }
        ar << shared.feeRate;
        return;
    }
    ar >> market.singleStock >> market.maxHoldings >> market.buyAll >> market.maxBuysPerBar;
    ar >> market.random >> market.descending >> market.funds;
    market.ordering.Serialize(ar);
    int32_t n = 0;
    ar >> n;
    if (n < 0 || n > kMaxStoredStocks)
        ThrowDamaged();
    // The record may already hold stocks; the loaded list replaces them.
    market.stocks.clear();
    for (int32_t i = 0; i < n; ++i) {
        CString text;
        int16_t type = 0;
        ar >> text >> type;
        StockCode code;
        code.Set(static_cast<uint16_t>(type), text.GetString());
        // A stock without a record stays in the list as null, which keeps length and order but
        // obliges readers to test each entry.
        market.stocks.push_back(links.findStock ? links.findStock(code) : nullptr);
    }
    ar >> shared.feeRate;
}

void SerializeOptimizeBlock(CArchive& ar, ExchOptimizeSet& optimize)
{
    if (ar.IsStoring()) {
        // A set that is not usable is written as 0 and 0 with an empty flag text, and loads as an
        // empty set.
        const int32_t count = optimize.IsUsable() ? optimize.count : 0;
        ar << count << (optimize.IsUsable() ? optimize.capacity : 0);
        CString flags;
        for (int32_t i = 0; i < count; ++i) {
            const ExchOptimizeParam& entry = optimize.entries[static_cast<size_t>(i)];
            ar << entry.Name() << entry.minimum << entry.maximum << entry.step;
            flags += optimize.flags[static_cast<size_t>(i)];
        }
        ar << flags;
        return;
    }
    int32_t count = 0;
    int32_t capacity = 0;
    ar >> count >> capacity;
    // Must come before Allocate and the loop: count <= capacity is what keeps the entry index
    // below inside the array.
    if (count < 0 || capacity < 0 || count > capacity || capacity > kMaxStoredParams)
        ThrowDamaged();
    optimize.Allocate(capacity);
    optimize.count = count;
    for (int32_t i = 0; i < count; ++i) {
        CString name;
        ExchOptimizeParam& entry = optimize.entries[static_cast<size_t>(i)];
        ar >> name >> entry.minimum >> entry.maximum >> entry.step;
        entry.SetName(name);
    }
    CString flags;
    ar >> flags;
    // The stored text has one character per used entry, so it may be shorter than the capacity:
    // with count 3 and capacity 5, three flags are copied and two keep the 'n' from Allocate.
    const int copied = std::min(flags.GetLength(), capacity);
    for (int i = 0; i < copied; ++i)
        optimize.flags[static_cast<size_t>(i)] = flags[i] == 'y' ? 'y' : 'n';
}

namespace exch_settings_file {

CString DefaultPath() { return GetFolderPath(FOLDER_SETTING) + "exchsetting.cfg"; }

std::vector<uint8_t> Write(const ExchSettings& settings, const ExchSharedValues& shared)
{
    // Storing changes nothing; the blocks share one signature for both ways.
    ExchSettings copy = settings;
    ExchSharedValues sharedCopy = shared;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // Empty links are enough, as the store side never looks anything up.
        const ExchFileLinks none;
        SerializeMethodBlock(ar, copy.method, none);
        SerializeBuyBlock(ar, copy.buy, sharedCopy);
        SerializeCloseBlock(ar, copy.close);
        SerializeMarketBlock(ar, copy.market, sharedCopy, none);
        SerializeOptimizeBlock(ar, copy.optimize);
        // Closing flushes what the archive still buffers; the bytes must not be taken from the
        // file before that.
        ar.Close();
    }
    const BYTE* data = file.GetData();
    return std::vector<uint8_t>(data, data + file.GetLength());
}

std::optional<Content> Read(const std::vector<uint8_t>& bytes, const ExchSharedValues& sharedNow,
                            const ExchFileLinks& links, CString* error)
{
    // The memory file wants a writable buffer, and this copy has to live as long as the file does.
    std::vector<uint8_t> copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    Content content;
    // Starts from the present values, so those the file does not carry, such as the funds and the
    // forced-close switch, come back unchanged.
    content.shared = sharedNow;
    try {
        CArchive ar(&file, CArchive::load);
        SerializeMethodBlock(ar, content.settings.method, links);
        SerializeBuyBlock(ar, content.settings.buy, content.shared);
        SerializeCloseBlock(ar, content.settings.close);
        SerializeMarketBlock(ar, content.settings.market, content.shared, links);
        SerializeOptimizeBlock(ar, content.settings.optimize);
    } catch (CException&) {
        // The half-filled content is dropped on return, so the caller's settings stay as they
        // were.
        if (error)
            *error = "评测设置文件已损坏或不完整";
        return std::nullopt;
    }
    return content;
}

}  // namespace exch_settings_file
