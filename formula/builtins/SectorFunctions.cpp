// Sector figures over the member stocks of a block, called by the host's
// sector report with the members' quote snapshots in the first argument
// node. Members count only once they have traded (a last price above 0).
// Per-member finance figures are read through a scratch data source, so the
// report's own source keeps the stock it was set to. Within a report run
// the host's answers about a member are asked for once and kept in the
// run's memo, so each further figure of the member costs no round trip.

#include <cmath>
#include <cstring>
#include <optional>

#include "core/StockInfo.h"
#include "formula/builtins/ExtensionRoutines.h"
#include "formula/builtins/RoutineKit.h"
#include "formula/builtins/SectorQuote.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SectorRunMemo.h"

namespace builtin {

namespace {

constexpr int32_t kStatusSectorAmount = -10000;
constexpr int32_t kStatusSectorCount = -20000;
constexpr int32_t kEarningsPerShare = 11195;  // "每股收益(元)"

void SetStatus(int32_t* status, int32_t value)
{
    if (status)
        *status = value;
}

// The member list in the first argument node; nullptr without one or when
// it holds no entry.
const HostPointerList* MemberList(CalcArgList* args)
{
    const ExprNode* node = ArgumentAt(args, 0);
    const auto* list = node ? static_cast<const HostPointerList*>(node->object) : nullptr;
    if (!list || !list->data || list->count <= 0)
        return nullptr;
    return list;
}

const SectorMemberQuote* MemberAt(const HostPointerList& list, int32_t i)
{
    return static_cast<const SectorMemberQuote*>(list.data[i]);
}

// Calls f(position, member) for every member that has traded.
template <class F>
void ForEachTraded(const HostPointerList& list, F f)
{
    for (int32_t i = 0; i < list.count; ++i) {
        const SectorMemberQuote* member = MemberAt(list, i);
        if (member && member->lastPrice > 0)
            f(i, *member);
    }
}

// The reference price of a member: the previous close of its stock record
// when the host knows the stock, else the snapshot's own base price. The
// host answers an unknown code with a placeholder stock; that answer is not
// the member's and is not taken.
std::optional<int32_t> HostBasePrice(const SectorMemberQuote& member)
{
    char code[7] = {};
    std::memcpy(code, member.stock.m_szCode, 6);
    const auto* info = reinterpret_cast<const CStockInfo*>(CQKDataSource::SendHostRequest(code, COMPILE_DATA_STOCK_BY_CODE));
    if (info && std::memcmp(info->m_code.m_szCode, member.stock.m_szCode, 6) == 0)
        return info->m_nRefPrice;
    return std::nullopt;
}

int32_t BasePrice(const SectorMemberQuote& member)
{
    SectorRunMemo* memo = SectorRunMemo::Current();
    if (!memo)
        return HostBasePrice(member).value_or(member.basePrice);
    auto& known = memo->Of(member.stock).hostBasePrice;
    if (!known)
        known = HostBasePrice(member);
    return known->value_or(member.basePrice);
}

// Change in percent against the reference price; nullopt for a member
// without one (no change can be told from a base of 0).
std::optional<double> ChangeOf(const SectorMemberQuote& member)
{
    const int32_t base = BasePrice(member);
    if (base == 0)
        return std::nullopt;
    return (static_cast<double>(member.lastPrice) - base) * 100.0 / base;
}

// Change in percent against the reference price, where a base of 0 divides
// by 1, as the sector averages always did.
double ChangeOrRise(const SectorMemberQuote& member)
{
    const int32_t base = BasePrice(member);
    const double divisor = base == 0 ? 1.0 : base;
    return (static_cast<double>(member.lastPrice) - base) * 100.0 / divisor;
}

// A data source pointed at one member, with the member's finance block.
class MemberSource {
public:
    explicit MemberSource(const SectorMemberQuote& member) : m_source(nullptr, 0)
    {
        OneStockRequest request{};
        request.stock = member.stock;
        m_source.SetStock(&request, 0);
        m_source.LoadFinanceBlock(&member.stock);
    }
    double RawCapital() { return m_source.GetTradableCapital().value; }
    double FinanceItem(int32_t id) { return m_source.GetFinanceItem(id).value; }

private:
    CQKDataSource m_source;
};

// The member's figures from its finance block, read once per run when the
// run keeps a memo.
const SectorRunMemo::Member* MemberFinance(const SectorMemberQuote& member)
{
    SectorRunMemo* memo = SectorRunMemo::Current();
    if (!memo)
        return nullptr;
    SectorRunMemo::Member& known = memo->Of(member.stock);
    if (!known.financeRead) {
        MemberSource source(member);
        known.tradableCapital = source.RawCapital();
        known.earningsPerShare = source.FinanceItem(kEarningsPerShare);
        known.financeRead = true;
    }
    return &known;
}

double RawCapitalOf(const SectorMemberQuote& member)
{
    if (const SectorRunMemo::Member* known = MemberFinance(member))
        return known->tradableCapital;
    return MemberSource(member).RawCapital();
}

// The tradable capital, or nullopt when it is missing or (nearly) 0.
std::optional<double> CapitalOf(const SectorMemberQuote& member)
{
    const double c = RawCapitalOf(member);
    if (c == kNoValue || std::fabs(c) <= 0.0001)
        return std::nullopt;
    return c;
}

double EarningsOf(const SectorMemberQuote& member)
{
    if (const SectorRunMemo::Member* known = MemberFinance(member))
        return known->earningsPerShare;
    return MemberSource(member).FinanceItem(kEarningsPerShare);
}

int64_t PriceUnitOf(const SectorMemberQuote& member)
{
    const auto ask = [&] { return static_cast<int64_t>(CQKDataSource::SendHostRequest(&member, COMPILE_DATA_PRICE_UNIT)); };
    SectorRunMemo* memo = SectorRunMemo::Current();
    if (!memo)
        return ask();
    auto& known = memo->Of(member.stock).priceUnit;
    if (!known)
        known = ask();
    return *known;
}

// Calls f(member, capital) for the traded members in order while each has
// its tradable capital; false once one has none (no later member is read).
template <class F>
bool ForEachTradedCapital(const HostPointerList& list, F f)
{
    bool missing = false;
    ForEachTraded(list, [&](int32_t, const SectorMemberQuote& member) {
        if (missing)
            return;
        const std::optional<double> c = CapitalOf(member);
        if (!c) {
            missing = true;
            return;
        }
        f(member, *c);
    });
    return !missing;
}

// The report's source must be there, as it always had to be, even though the
// members are read through scratch sources.
bool HasReportSource(CExpression* formula)
{
    return formula && formula->GetDataSource();
}

// BK_LINGZHANG and BK_LINGDIE: the position of the first member whose change
// beats every earlier one and 0, in the direction given.
CalcValue Leader(CExpression* formula, CalcArgList* args, int32_t* status, bool rising)
{
    SetStatus(status, 0);
    const HostPointerList* list = MemberList(args);
    if (!list || !HasReportSource(formula))
        return X;
    int32_t position = -1;
    double best = 0.0;
    ForEachTraded(*list, [&](int32_t i, const SectorMemberQuote& member) {
        const std::optional<double> change = ChangeOf(member);
        if (change && (rising ? *change > best : *change < best)) {
            best = *change;
            position = i;
        }
    });
    return static_cast<double>(position);
}

}  // namespace

TM_BUILTIN(FnBkZhangDieFuDu)
{
    SetStatus(status, kStatusSectorAmount);
    const HostPointerList* list = MemberList(args);
    if (!list || !HasReportSource(formula))
        return X;
    double sum = 0.0;
    int32_t taken = 0;
    ForEachTraded(*list, [&](int32_t, const SectorMemberQuote& member) {
        sum += ChangeOrRise(member);
        ++taken;
    });
    return taken ? sum / taken : X;
}

TM_BUILTIN(FnBkQZhangDieFuDu)
{
    SetStatus(status, kStatusSectorAmount);
    const HostPointerList* list = MemberList(args);
    if (!list || !HasReportSource(formula))
        return X;
    double weighted = 0.0;
    double weights = 0.0;
    int32_t taken = 0;
    ForEachTraded(*list, [&](int32_t, const SectorMemberQuote& member) {
        const double change = ChangeOrRise(member);
        double weight = RawCapitalOf(member);
        if (weight == 0.0 || weight == kNoValue)
            weight = 1.0;
        weighted += weight * change;
        weights += weight;
        ++taken;
    });
    if (!taken || std::fabs(weights) <= 0.0001)
        return X;
    return weighted / weights;
}

TM_BUILTIN(FnBkLingZhang) { return Leader(formula, args, status, true); }
TM_BUILTIN(FnBkLingDie) { return Leader(formula, args, status, false); }

TM_BUILTIN(FnBkNum)
{
    SetStatus(status, kStatusSectorCount);
    const HostPointerList* list = MemberList(args);
    return list ? static_cast<double>(list->count) : X;
}

TM_BUILTIN(FnBkVol)
{
    SetStatus(status, kStatusSectorAmount);
    const HostPointerList* list = MemberList(args);
    if (!list)
        return X;
    double sum = 0.0;
    int32_t counted = 0;
    ForEachTraded(*list, [&](int32_t, const SectorMemberQuote& member) {
        const uint32_t volume = member.volumeUnit > 0 ? member.volume : member.volume / 100u;
        sum += static_cast<double>(volume);
        ++counted;
    });
    return counted ? sum : X;
}

TM_BUILTIN(FnBkAmount)
{
    SetStatus(status, kStatusSectorAmount);
    const HostPointerList* list = MemberList(args);
    if (!list)
        return X;
    double sum = 0.0;
    int32_t counted = 0;
    ForEachTraded(*list, [&](int32_t, const SectorMemberQuote& member) {
        sum += member.amount;
        ++counted;
    });
    return counted ? sum : X;
}

TM_BUILTIN(FnBkDeal)
{
    SetStatus(status, kStatusSectorAmount);
    const HostPointerList* list = MemberList(args);
    if (!list || !HasReportSource(formula))
        return X;
    double capital = 0.0;
    double volume = 0.0;
    int32_t counted = 0;
    const bool complete = ForEachTradedCapital(*list, [&](const SectorMemberQuote& member, double c) {
        capital += c;
        volume += static_cast<double>(member.volume);
        ++counted;
    });
    if (!complete || !counted || std::fabs(capital) <= 0.0001)
        return X;
    return volume / capital;
}

TM_BUILTIN(FnBkHuanShouLv)
{
    SetStatus(status, kStatusSectorAmount);
    const HostPointerList* list = MemberList(args);
    if (!list || !HasReportSource(formula))
        return X;
    double sum = 0.0;
    int32_t counted = 0;
    const bool complete = ForEachTradedCapital(*list, [&](const SectorMemberQuote& member, double c) {
        sum += static_cast<double>(member.volume) / c;
        ++counted;
    });
    if (!complete || !counted)
        return X;
    return sum / counted;
}

TM_BUILTIN(FnBkShiYing)
{
    SetStatus(status, kStatusSectorAmount);
    const HostPointerList* list = MemberList(args);
    if (!list || !HasReportSource(formula))
        return X;
    double sum = 0.0;
    int32_t counted = 0;
    ForEachTraded(*list, [&](int32_t, const SectorMemberQuote& member) {
        const double earnings = EarningsOf(member);
        if (earnings == 0.0 || earnings == kNoValue)
            return;
        double unit = static_cast<double>(PriceUnitOf(member));
        if (unit == 0.0)
            unit = 1.0;
        sum += member.lastPrice / (earnings * unit);
        ++counted;
    });
    return counted ? sum / counted : X;
}

}  // namespace builtin
