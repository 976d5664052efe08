// Interval statistics over the formula's own data source, and the sector
// figures the host's sector report asks for with its member list.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "formula/builtins/SectorQuote.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SectorRunMemo.h"
#include "tests/formula/builtins/MarketHost.h"

using namespace builtin_test;

namespace {

// Two ways in: Own and OwnValue parse a formula text and evaluate it with the fixture's source as
// the formula's own, while Call skips the parser and enters one routine, which also shows its
// status code.
class IntervalTest : public BuiltinTest {
protected:
    Evaluation Own(const std::string& text) { return EvaluateWithOwnSource(text, m_source.get()); }
    // The value of a formula whose root is one call (a number result).
    double OwnValue(const std::string& text) { return Own(text).value; }

    // Calls a routine directly, as the host's reports do: status and value.
    std::pair<int, double> Call(const char* name, double length = -1.0)
    {
        OwnSourceFormula formula(m_source.get());
        ExprNode node;
        node.type = kNodeNumber;
        node.number = length;
        CalcArgList args;
        // A negative length leaves the argument list empty, so the routine falls back to its
        // default interval. Zero or more is passed as a number node; with ten bars, a length of 3
        // means bars 7 to 9.
        if (length >= 0)
            args.Add(&node);
        ExprResult record(0u);
        double value = 0.0;
        // The figure comes back through value and the return code is the status. The two are
        // paired so that a test can compare both at once.
        const int status = Entry(name)->Call(&formula, &args, &record, &value);
        return {status, value};
    }

    // Ten bars: open = 10 + i, close = 11 + i, high = 12 + i, low = 9 + i,
    // volume 100 * (i + 1), amount 1000 * (i + 1), dates 20050701 + i.
    void LoadTen()
    {
        std::vector<Bar> bars;
        for (int i = 0; i < 10; ++i) {
            Bar b;
            b.date = 20050701 + i;
            b.open = 10 + i;
            b.close = 11 + i;
            b.high = 12 + i;
            b.low = 9 + i;
            b.volume = 100.0 * (i + 1);
            b.amount = 1000.0 * (i + 1);
            bars.push_back(b);
        }
        LoadBars(bars, kSourceDayBars);
    }
};

TEST_F(IntervalTest, StrengthOfTheCloses)
{
    // Adding the figure to C*0 spreads the single number over the bars, so the first check reads a
    // series and the next one a plain number.
    LoadCloses({10, 11, 10, 12});
    // up = 1 + 2, down = -1: (3 - 1) / (3 + 1) * 100.
    EXPECT_TRUE(SeriesNear(Own("C*0+QIANGDU(4,0,0)").series, {50, 50, 50, 50}));
    EXPECT_EQ(OwnValue("QIANGDU(2,0,0)"), 100.0) << "the last two closes only: one rise";
    LoadCloses({10, 10, 10});
    // Neither rises nor falls leave 0 / 0, which is reported as invalid rather than as 0.
    EXPECT_EQ(OwnValue("QIANGDU(5,0,0)"), X) << "constant closes";
    LoadCloses({7, 10, 11, 10, 12, 9});
    // The default length is 5: closes 10, 11, 10, 12, 9: up 3, down -4.
    EXPECT_NEAR(Call("QIANGDU").second, (3.0 - 4.0) / (3.0 + 4.0) * 100.0, 1e-9);
}

TEST_F(IntervalTest, SingleBarsAndExtremes)
{
    LoadTen();
    struct Case {
        const char* text;
        double expected;
    };
    // ZHANGDIEFUDU(3,0) covers the closes 18, 19 and 20 and measures from 17, the close before
    // them; 11 is longer than the ten bars and 0 is no interval, so both are invalid.
    // ZHENGDANGFUDU(2,0) covers bars 8 and 9: the highest high 21 against the lowest low 17,
    // divided by that low. BETWEENVOL is 100 * (1 + .. + 10) = 5500.
    const Case cases[] = {
        {"BETWEENOPEN", 10},          {"BETWEENCLOSE", 20},         {"ZHANGDIEFUDU(3,0)", (20.0 - 17) / 17 * 100},
        {"ZHANGDIEFUDU(11,0)", X},    {"ZHANGDIEFUDU(0,0)", X},     {"BETWEENHIGH", 21},
        {"BETWEENLOW", 9},            {"BETWEENVOL", 5500},         {"BETWEENAMOUNT", 55000},
        {"ZHENGDANGFUDU(2,0)", (21.0 - 17) / 17 * 100},             {"CENTERPRICE", X},
        {"BUYSELL(1,2,3,4)", X},      {"DRAWSL(1,2,3,4,5)", 1610612735.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(OwnValue(c.text), c.expected, 1e-9) << c.text;

    EXPECT_EQ(Call("BETWEENBEGINDATE"), std::make_pair(-30000, 20050701.0)) << "the date code of the first bar";
    // The last three bars are 7, 8 and 9, so the interval begins on 20050701 + 7.
    EXPECT_EQ(Call("BETWEENBEGINDATE", 3), std::make_pair(-30000, 20050708.0));
    EXPECT_EQ(Call("BETWEENBEGINDATE", 30), std::make_pair(-30000, 20050701.0)) << "longer than the bars: bar 0";
    EXPECT_EQ(Call("BETWEENENDDATE"), std::make_pair(-30000, 20050710.0));
    EXPECT_EQ(Call("BETWEENHIGH", 2).second, 21.0);
    // Bars 8 and 9 trade 900 + 1000.
    EXPECT_EQ(Call("BETWEENVOL", 2).second, 1900.0);
    EXPECT_EQ(Call("PROFFIN", 2), std::make_pair(0, X)) << "no value, and status 0";
}

TEST_F(IntervalTest, InvalidElementsAreSkipped)
{
    Bar good;
    good.high = 12;
    good.low = 8;
    good.volume = X;
    Bar hole = good;
    hole.high = X;
    LoadBars({good, hole, good});
    EXPECT_EQ(Call("BETWEENHIGH").second, 12.0) << "an invalid high in the middle is skipped";
    EXPECT_EQ(Call("BETWEENVOL").second, 0.0) << "all volumes invalid: 0, not invalid";
    // With no valid high at all there is no maximum to give, so the result is invalid, whereas the
    // sum of volumes above starts from 0 and stays there.
    Bar none = hole;
    LoadBars({none, none});
    EXPECT_EQ(Call("BETWEENHIGH").second, X);
}

TEST_F(IntervalTest, FieldsShorterThanTheBarsAreReadOnlyAsFarAsTheyGo)
{
    LoadTen();
    // Twenty bars reloaded for the close alone: the other fields keep ten elements.
    std::vector<uint8_t> twenty(m_bars);
    // The ten record images are appended to themselves, so the closes run 11 to 20 twice over bars
    // 0 to 19.
    twenty.insert(twenty.end(), m_bars.begin(), m_bars.end());
    m_source->LoadBars(reinterpret_cast<const KLineRecord*>(twenty.data()), 20, 1, 1, 0, 1000, 3, kFieldClose, 0);
    ASSERT_EQ(m_source->GetBarCount(), 20);
    // Without a length the interval is all twenty bars; the highs present, those of bars 0 to 9,
    // still give their maximum of 21.
    EXPECT_EQ(Call("BETWEENHIGH").second, 21.0);
    EXPECT_EQ(Call("BETWEENHIGH", 5).second, X) << "bars 15 to 19 have no high";
    EXPECT_EQ(Call("BETWEENVOL").second, 5500.0);
    // The sum over bars without a volume is 0, while the maximum and the begin date over the same
    // bars are invalid.
    EXPECT_EQ(Call("BETWEENVOL", 5).second, 0.0);
    EXPECT_EQ(Call("BETWEENOPEN").second, 10.0);
    EXPECT_EQ(Call("BETWEENBEGINDATE", 5).second, X);
    // Closes of bars 8 to 19 (19, 20, 11, 12 .. 20): up 1 + 9, down -9.
    EXPECT_NEAR(Call("QIANGDU", 12).second, 1.0 / 19.0 * 100.0, 1e-9) << "the close is read at every bar";
}

TEST_F(IntervalTest, TurnoverAndVolumeRatio)
{
    // The host has to exist before a formula asks for the tradable capital, and it answers until
    // it goes out of scope.
    MarketHost host;
    host.SetFinance("", 2000, 0);  // the source's stock has no code
    LoadTen();
    // The volume of the last two bars, 900 + 1000, as a percentage of the 2000 tradable shares:
    // 95.
    EXPECT_NEAR(OwnValue("HUANSHOULV(2,0)"), 1900.0 / 2000 * 100, 1e-9);
    EXPECT_NEAR(OwnValue("BETWEENSHICHANGBILI"), 5500.0 / 2000 * 100, 1e-9);

    // Volume ratio of bar k: volume(k) / mean of bars k-5 .. k-1; 0 up to bar 5.
    std::vector<Bar> bars(8);
    const double volumes[] = {10, 10, 10, 10, 10, 10, 20, 30};
    for (size_t i = 0; i < bars.size(); ++i) {
        bars[i].close = 10;
        bars[i].volume = volumes[i];
    }
    LoadBars(bars);
    // Bar 6 is 20 against the mean of bars 1 to 5, which is 10. Bar 7 is 30 against bars 2 to 6,
    // (4 * 10 + 20) / 5 = 12. The ratios are 2 and 2.5, so their mean is 2.25.
    const double ratio6 = 20.0 / 10.0;
    const double ratio7 = 30.0 / 12.0;
    EXPECT_NEAR(OwnValue("LIANGBIFUDU(2,0)"), (ratio6 + ratio7) / 2, 1e-9);
    EXPECT_NEAR(Call("LIANGBIFUDU").second, (ratio6 + ratio7) / 2, 1e-9) << "bars 0 to 5 have ratio 0 and are left out";
    EXPECT_EQ(OwnValue("LIANGBIFUDU(0,0)"), X);
}

TEST_F(IntervalTest, WithoutTheFormulasOwnSourceEverythingIsInvalid)
{
    LoadTen();
    for (const char* text : {"BETWEENOPEN", "BETWEENHIGH", "BETWEENVOL", "QIANGDU(3,0,0)", "ZHANGDIEFUDU(2,0)"})
        EXPECT_EQ(Evaluate(text).value, X) << text << ": the host's default source is not the interval";
}

// ---- sector figures ----

class SectorTest : public BuiltinTest {
protected:
    // A member: code, base (open) and last price in units of 1000, volume, amount.
    void Add(const char* code, int32_t base, int32_t last, uint32_t volume = 0, float amount = 0.0f)
    {
        // Value initialisation zeroes the fields not set below, volumeUnit among them; a zero unit
        // makes BK_VOL divide the volume by 100.
        SectorMemberQuote q{};
        q.stock.Set(0x1101, code);
        q.basePrice = base;
        q.lastPrice = last;
        q.volume = volume;
        q.amount = amount;
        m_members.push_back(q);
    }
    // Notes where a null entry belongs: before the member that is added next. After eleven members
    // it stores 11, which makes the null the twelfth entry. Calling it twice in a row gives two
    // nulls.
    void AddAbsent() { m_absent.push_back(m_members.size()); }

    std::pair<int, double> Call(const char* name, bool withSource = true)
    {
        // The pointers are rebuilt for each call, because adding a member can move the vector's
        // storage and leave older pointers dangling.
        m_pointers.clear();
        size_t absent = 0;
        // The loop goes one past the last member so that absent entries at the end of the list are
        // placed as well.
        for (size_t i = 0; i <= m_members.size(); ++i) {
            while (absent < m_absent.size() && m_absent[absent] == i) {
                m_pointers.push_back(nullptr);
                ++absent;
            }
            if (i < m_members.size())
                m_pointers.push_back(&m_members[i]);
        }
        m_list = {m_pointers.data(), static_cast<int32_t>(m_pointers.size())};
        ExprNode node;
        // The member list travels as the object of the single argument node, the way the routine
        // expects it from a report.
        node.object = &m_list;
        CalcArgList args;
        args.Add(&node);
        OwnSourceFormula formula(withSource ? m_source.get() : nullptr);
        ExprResult record(0u);
        double value = 0.0;
        const int status = Entry(name)->Call(&formula, &args, &record, &value);
        // The list belongs to the fixture, so the node lets go of it before the node is destroyed.
        node.object = nullptr;
        return {status, value};
    }

    std::vector<SectorMemberQuote> m_members;
    std::vector<size_t> m_absent;
    std::vector<void*> m_pointers;
    HostPointerList m_list{};
};

TEST_F(SectorTest, CountsVolumesAndAmounts)
{
    // 12 entries: 8 traded members, 3 suspended ones and an absent entry.
    for (int i = 0; i < 8; ++i)
        Add("600001", 1000, 1100, 12345, 2.5f);
    for (int i = 0; i < 3; ++i)
        Add("600002", 1000, 0, 99999, 100.0f);
    AddAbsent();
    // The count takes in suspended and absent entries too: 8 + 3 + 1.
    EXPECT_EQ(Call("BK_NUM"), std::make_pair(-20000, 12.0));
    // The division truncates per member before the sum: 12345 becomes 123, and eight of them make
    // 984, not the 987 that dividing the total would give. The suspended members' 99999 is left
    // out.
    EXPECT_EQ(Call("BK_VOL"), std::make_pair(-10000, 8.0 * 123)) << "volumes in hands: divided by 100";
    m_members[0].volumeUnit = 1;
    EXPECT_EQ(Call("BK_VOL").second, 7.0 * 123 + 12345) << "a member whose volume is in shares already";
    // Eight traded members at 2.5; the suspended members' amounts do not count.
    EXPECT_EQ(Call("BK_AMOUNT"), std::make_pair(-10000, 20.0));

    m_members.clear();
    // The noted positions refer to the member list just emptied, so both are cleared together.
    m_absent.clear();
    Add("600002", 1000, 0);
    EXPECT_EQ(Call("BK_VOL"), std::make_pair(-10000, X)) << "nobody traded";
    EXPECT_EQ(Call("BK_ZHANGDIEFUDU"), std::make_pair(-10000, X));
}

TEST_F(SectorTest, ChangesAndLeaders)
{
    MarketHost host;
    host.AddStock("600010", 2000);  // the host's previous close wins over the snapshot's
    // Against its own base of 1000 this member would show +120 %, so the average below tells which
    // base was used.
    Add("600010", 1000, 2200);      // +10 % against 2000
    Add("600020", 1000, 900);       // -10 %
    // The host answers an unknown code with a placeholder stock whose reference price is 99999;
    // the expected +5 % holds only when that price is not taken.
    Add("600030", 1000, 1050);      // +5 %, unknown to the host: its own base
    Add("600040", 1000, 0);         // suspended
    // The suspended member counts neither in the sum nor in the divisor: 5 / 3.
    EXPECT_NEAR(Call("BK_ZHANGDIEFUDU").second, (10.0 - 10.0 + 5.0) / 3, 1e-9);
    // A leader is reported as its zero-based position in the list, here the first member for the
    // rise and the second for the fall.
    EXPECT_EQ(Call("BK_LINGZHANG"), std::make_pair(0, 0.0));
    EXPECT_EQ(Call("BK_LINGDIE"), std::make_pair(0, 1.0));
    EXPECT_EQ(Call("BK_LINGZHANG", false), std::make_pair(0, X)) << "the report's source is needed";

    m_members.clear();
    Add("600030", 1000, 1000);
    Add("600050", 1000, 900);
    // A change of exactly 0 does not lead a rise, so -1 stands for no leader.
    EXPECT_EQ(Call("BK_LINGZHANG").second, -1.0) << "no member rose";
    EXPECT_EQ(Call("BK_LINGDIE").second, 1.0);

    // A member without any reference price: no change can be told.
    m_members.clear();
    Add("600060", 0, 500);
    EXPECT_EQ(Call("BK_LINGZHANG").second, -1.0);
    EXPECT_EQ(Call("BK_ZHANGDIEFUDU").second, 500.0 * 100) << "the average takes 1 as the divisor";
}

TEST_F(SectorTest, FiguresFromTheMembersFinance)
{
    MarketHost host;
    host.SetFinance("600001", 10000, 0.5);
    // Earnings of 0 keep this member out of BK_SHIYING, whose average then rests on 600001 alone.
    host.SetFinance("600002", 30000, 0.0);
    // Last prices are in thousandths while earnings are not, so the ratio scales the earnings by
    // this unit: 1100 / (0.5 * 1000) = 2.2.
    host.SetPriceUnit(1000);
    Add("600001", 1000, 1100, 500);
    Add("600002", 1000, 1000, 1500);
    Add("600003", 1000, 0, 7777);  // suspended: not asked about
    EXPECT_NEAR(Call("BK_DEAL").second, (500.0 + 1500) / (10000 + 30000), 1e-12);
    // This is the plain mean of each member's own ratio, 0.05 and 0.05, whereas BK_DEAL divides
    // the summed volumes by the summed capital.
    EXPECT_NEAR(Call("BK_HUANSHOULV").second, (500.0 / 10000 + 1500.0 / 30000) / 2, 1e-12);
    EXPECT_NEAR(Call("BK_SHIYING").second, 1100.0 / (0.5 * 1000), 1e-9) << "only one member has earnings";
    // Weighted by the tradable capital: +10 % * 10000 and 0 % * 30000.
    EXPECT_NEAR(Call("BK_Q_ZHANGDIEFUDU").second, 10.0 * 10000 / 40000, 1e-9);

    Add("600004", 1000, 1200, 100);  // traded, without a finance block
    EXPECT_EQ(Call("BK_DEAL"), std::make_pair(-10000, X)) << "one member without capital spoils the sum";
    EXPECT_EQ(Call("BK_HUANSHOULV").second, X);
    // 600004 rose 20 % and enters with weight 1, so numerator and divisor grow by 20 and 1.
    EXPECT_NEAR(Call("BK_Q_ZHANGDIEFUDU").second, (10.0 * 10000 + 20.0 * 1) / 40001, 1e-9)
        << "a missing weight counts 1";
}

TEST_F(SectorTest, ARunAsksTheHostAboutEachMemberOnceAndKeepsTheFigures)
{
    MarketHost host;
    host.AddStock("600001", 900);
    host.SetFinance("600001", 10000, 0.5);
    host.SetFinance("600002", 30000, 0.0);
    Add("600001", 1000, 1100, 500);
    Add("600002", 1000, 1000, 1500);
    Add("600003", 1000, 0, 7777);
    const char* const names[] = {"BK_HUANSHOULV", "BK_DEAL",         "BK_SHIYING",   "BK_Q_ZHANGDIEFUDU",
                                 "BK_ZHANGDIEFUDU", "BK_LINGZHANG", "BK_LINGDIE"};
    // The second pass adds a member whose lookup fails after the others have been read, so the
    // kept figures are checked for the invalid outcome as well.
    for (const bool withoutCapital : {false, true}) {
        if (withoutCapital)
            Add("600004", 1000, 1200, 100);  // traded, without a finance block: read last
        // Reference results, computed while no memo exists. The calls under the memo must match
        // them exactly in status and value.
        std::vector<std::pair<int, double>> alone;
        for (const char* name : names)
            alone.push_back(Call(name));

        SectorRunMemo memo;
        // The reference calls have already raised the host's counter, so requests are measured as
        // a difference from here.
        const int before = host.financeRequests;
        EXPECT_EQ(Call(names[0]), alone[0]) << names[0];
        const int asked = host.financeRequests - before;
        EXPECT_GT(asked, 0);
        for (size_t i = 1; i < std::size(names); ++i)
            EXPECT_EQ(Call(names[i]), alone[i]) << names[i] << (withoutCapital ? " with a member lacking capital" : "");
        EXPECT_EQ(host.financeRequests - before, asked) << "the run's later figures ask the host nothing more";
    }
    EXPECT_EQ(SectorRunMemo::Current(), nullptr) << "the memo ends with its run";
}

TEST_F(SectorTest, TheReportsSourceKeepsItsStock)
{
    MarketHost host;
    host.SetFinance("600001", 10000, 0.5);
    host.SetFinance("000001", 800, 0.1);
    OneStockRequest own{};
    own.stock.Set(0x1201, "000001");
    // The source gets a stock, a period and a capital of its own, all unlike the member's, so a
    // value left over from 600001 would show in the checks below.
    m_source->SetStock(&own, 6);
    m_source->LoadFinanceBlock(&own.stock);
    Add("600001", 1000, 1100, 500);
    for (const char* name : {"BK_DEAL", "BK_HUANSHOULV", "BK_SHIYING", "BK_Q_ZHANGDIEFUDU"})
        Call(name);
    EXPECT_EQ(m_source->GetRequest()->stock, own.stock) << "not left pointing at the last member";
    EXPECT_EQ(m_source->GetPeriodCode(), 6);
    EXPECT_EQ(m_source->GetTradableCapital().value, 800.0);
}

}  // namespace
