// Every registered name, called the way a formula writes it (the sector
// names the way the sector report calls them), over a few hundred bars of
// generated market data with a host that knows the stock, its statements,
// its block and the index: each compiles, evaluates without an error, and
// the market, statement, interval and extension names give values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/BlockFiles.h"
#include "formula/builtins/SectorQuote.h"
#include "formula/builtins/SoundSignal.h"
#include "formula/engine/CompileError.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/StatementBuffer.h"
#include "formula/engine/StatementQueries.h"
#include "platform/base/File.h"
#include "tests/formula/builtins/MarketHost.h"

using namespace builtin_test;

namespace {

// Walks the real registry and calls each function on generated bars, so a newly registered name is
// covered without a new test. The fixture prepares the bars, the stock, its statement file and a
// block file, and CallText builds a call from the argument table or from the argument count. Names
// containing an underscore take a list of member quotes instead of formula text, so the second
// test calls their entries directly. The tests share the code 600500, which must match in the
// source, the files and the host.
constexpr int kBars = 300;

// A random walk of day bars with consistent prices, volumes and amounts.
std::vector<Bar> DemoBars()
{
    // The seed is fixed, so every run sees the same bars. Adding, removing or moving a call of
    // next() changes all the values after it.
    std::vector<Bar> bars;
    uint32_t seed = 12345;
    auto next = [&seed] {
        // The unsigned product wraps modulo 2^32, as the generator needs. Bits 16 to 30 divided by
        // 32768 give a number from 0 up to but not including 1.
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 16) & 0x7FFF) / 32768.0;
    };
    double close = 15.0;
    for (int i = 0; i < kBars; ++i) {
        // The open moves at most 2 percent from the last close and the close at most 4 percent
        // from the open. The floor of 5 keeps lows positive, as a low is at most 0.50 under the
        // smaller of the two.
        const double open = close * (0.98 + 0.04 * next());
        close = std::max(5.0, open * (0.96 + 0.08 * next()));
        Bar b;
        // Months have 28 days here, so every date exists and a year holds 336 bars. Bar 299 gives
        // month 1 + 10 = 11 and day 1 + 19 = 20, which is 20041120.
        b.date = (2004 + i / 336) * 10000 + (1 + (i / 28) % 12) * 100 + 1 + i % 28;
        b.open = std::round(open * 100) / 100;
        b.close = std::round(close * 100) / 100;
        b.high = std::max(b.open, b.close) + std::round(next() * 50) / 100;
        b.low = std::min(b.open, b.close) - std::round(next() * 50) / 100;
        b.volume = 1000 + std::round(next() * 4000);
        b.amount = std::round(b.close * b.volume);
        bars.push_back(b);
    }
    return bars;
}

void WriteFileBytes(const CString& path, const std::vector<uint8_t>& bytes)
{
    CFile file;
    // A failed assertion leaves only this helper; the caller goes on, and the test is marked as
    // failed.
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

// Statement reports of 2004 and 2005 for the code, and a block holding it.
void WriteStatementsAndBlock(const char* code)
{
    // A record starts with the six code characters, without a terminator, followed by the date as
    // four bytes. The date is copied bytewise because offset 6 is not aligned for an int32_t.
    std::vector<uint8_t> bytes(2 * kStatementRecordSize, 0);
    for (int r = 0; r < 2; ++r) {
        uint8_t* record = bytes.data() + r * kStatementRecordSize;
        std::memcpy(record, code, 6);
        const int32_t date = 20041231 + r * 10000;
        std::memcpy(record + 6, &date, 4);
        // Values differ by item and by year, so a mixed-up lookup shows: item 7 is 7 in the 2004
        // report and 8 in the 2005 one.
        for (int n = 0; n < kStatementItemCount; ++n)
            StatementBuffer::SetItem(record, n, static_cast<float>(n + r));
    }
    WriteFileBytes(StatementFilePath(code), bytes);
    // The twelve bytes are a four-byte header value and one eight-byte stock code. The file name
    // must stay the one that the BLOCKCALC arguments use.
    std::vector<uint8_t> block(12, 0);
    const int32_t magic = 888;
    std::memcpy(block.data(), &magic, 4);
    StockCode stock;
    stock.Set(0x1101, code);
    std::memcpy(block.data() + 4, &stock, 8);
    WriteFileBytes(GetBlockFilePath("blk9"), block);
}

// The arguments a formula would write for the names whose first argument,
// selector or text matters; every other name takes C, then 5s (the
// extension indicators 9s).
const std::map<std::string, std::string> kArguments = {
    {"DYNAINFO", "7"},        {"FINANCE", "7"},
    {"PROFFINON", "'5'"},     {"BLOCKCALC", "'5','blk9'"},
    {"DATETOSTR", "DATE,'%Y-%m-%d'"},                      {"PLAYSOUND", "C>0,'alarm.wav'"},
    {"QIANGDU", "5,0,0"},     {"ZHANGDIEFUDU", "5,0"},     {"HUANSHOULV", "5,0"},
    {"LIANGBIFUDU", "20,0"},  {"ZHENGDANGFUDU", "5,0"},
    {"VOLKAH", "1"},          {"VOLKAN", "2,1"},           {"VOLKAP", "3"},
    {"VOLKAQ", "2"},          {"VOLKAR", "25,53,19,3"},    {"VOLKAS", "9,5,5,4"},
    {"VOLKAV", "4"},          {"VOLKAZ", "5,2,1"},
};

// Names of the second half whose value is invalid (or a bare number) by definition.
const std::set<std::string> kNoValueByDefinition = {"CENTERPRICE", "BUYSELL", "PROFFIN", "PLAYSOUND", "DLLINPUT",
                                                    "DRAWSL", "CM", "ANGLELINE", "PKLINE"};

// Selects the names that must give at least one real value over the demo data, not merely
// evaluate. Searching for VOLK from position 0 only is a prefix test, so new names with that
// prefix are included by themselves.
bool SecondHalf(const std::string& name)
{
    static const std::set<std::string> names = {
        "CAPITAL", "DYNAINFO", "FINANCE", "INDEXA", "INDEXC", "INDEXH", "INDEXL", "INDEXO", "INDEXV",
        "DATETOSTR", "PROFFINON", "BLOCKCALC", "QIANGDU", "ZHANGDIEFUDU", "HUANSHOULV", "LIANGBIFUDU",
        "ZHENGDANGFUDU", "BETWEENSHICHANGBILI", "BETWEENOPEN", "BETWEENCLOSE", "BETWEENHIGH", "BETWEENLOW",
        "BETWEENVOL", "BETWEENAMOUNT", "BETWEENBEGINDATE", "BETWEENENDDATE"};
    return names.count(name) == 1 || name.rfind("VOLK", 0) == 0;
}

class EveryNameTest : public BuiltinTest {
protected:
    // The base class comes first because it creates the source that is filled here. The silent
    // player keeps PLAYSOUND from reaching a real one.
    void SetUp() override
    {
        BuiltinTest::SetUp();
        builtin::SetSoundPlayer([](const CString&) {});
        // This member hides the base class's byte buffer of the same name; it is kept so that the
        // test can hand the same bars to the host as index data.
        m_bars = DemoBars();
        LoadBars(m_bars, kSourceDayBars);
        OneStockRequest request{};
        request.stock.Set(0x1101, "600500");
        m_source->SetStock(&request, 6);
        WriteStatementsAndBlock("600500");
    }
    void TearDown() override
    {
        // The player and the sound state live outside the fixture, so they are reset here or they
        // would carry over into later tests.
        builtin::SetSoundPlayer(nullptr);
        builtin::ResetSoundState();
        BuiltinTest::TearDown();
    }

    // Arguments from the table win over the generated ones. Otherwise a name with three arguments
    // becomes NAME(C,5,5), a VOLK name NAME(9,9,9), and one without arguments is written bare,
    // with no parentheses.
    std::string CallText(const CFunExpresion& entry) const
    {
        const std::string name = entry.GetName().str();
        const auto it = kArguments.find(name);
        if (it != kArguments.end())
            return name + "(" + it->second + ")";
        if (entry.GetArgCount() == 0)
            return name;
        const bool indicator = name.rfind("VOLK", 0) == 0;
        std::string text = name + "(" + (indicator ? "9" : "C");
        for (int i = 1; i < entry.GetArgCount(); ++i)
            text += indicator ? ",9" : ",5";
        return text + ")";
    }

    std::vector<Bar> m_bars;
};

TEST_F(EveryNameTest, CompilesAndEvaluatesOverDemoData)
{
    MarketHost host;
    host.SetFinance("600500", 5e7, 0.35);
    host.SetIndexBars(m_bars);
    int evaluated = 0;
    for (int32_t i = 0; i < m_builtins->GetOrderSize(); ++i) {
        auto* entry = DYNAMIC_DOWNCAST(CFunExpresion, m_builtins->GetOrderAt(i));
        ASSERT_NE(entry, nullptr);
        const std::string name = entry->GetName().str();
        if (name.find('_') != std::string::npos)
            continue;  // the sector names: below
        const std::string text = CallText(*entry);
        const Evaluation e = EvaluateWithOwnSource(text, m_source.get(), kResultReport);
        EXPECT_EQ(GetCompileErrorCount(), 0) << text << " posted an error";
        EXPECT_FALSE(std::isnan(e.value)) << text;
        // The marker as value promises a series, so one must be there. Names listed as having no
        // value by definition are exempt.
        if (e.value == kSeriesMarker && kNoValueByDefinition.count(name) == 0) {
            EXPECT_TRUE(e.hasSeries) << text;
        }
        if (SecondHalf(name) && kNoValueByDefinition.count(name) == 0) {
            // Either a plain number or a single valid element of the series is enough; leading
            // invalid bars are normal for windowed functions.
            bool valued = e.value != X && e.value != kSeriesMarker;
            for (double v : e.series)
                valued = valued || (v != X && !std::isnan(v));
            EXPECT_TRUE(valued) << text << " gave no value";
        }
        if (name.rfind("VOLK", 0) == 0) {
            EXPECT_EQ(e.series.size(), static_cast<size_t>(kBars)) << text;
        }
        ++evaluated;
    }
    // The ten names left out are the sector names tested below. The exact count makes an added or
    // lost registration show up here.
    EXPECT_EQ(evaluated, 266 - 10);
}

TEST_F(EveryNameTest, SectorNamesAsTheSectorReportCallsThem)
{
    MarketHost host;
    host.SetFinance("600500", 5e7, 0.35);
    host.SetFinance("600501", 2e7, 0.20);
    // The members cover a riser (10000 to 15500), a faller (10000 to 9800) and one with a last
    // price of 0 and no finance data. The pointer list adds a null entry, which the functions must
    // step over.
    std::vector<SectorMemberQuote> members(3);
    const char* codes[] = {"600500", "600501", "600502"};
    const int32_t lasts[] = {15500, 9800, 0};
    for (size_t i = 0; i < members.size(); ++i) {
        members[i].stock.Set(0x1101, codes[i]);
        members[i].basePrice = 10000;
        members[i].lastPrice = lasts[i];
        members[i].volume = 123400;
        members[i].amount = 1.5e6f;
    }
    std::vector<void*> pointers = {&members[0], nullptr, &members[1], &members[2]};
    HostPointerList list{pointers.data(), static_cast<int32_t>(pointers.size())};
    ExprNode node;
    node.object = &list;
    CalcArgList args;
    args.Add(&node);
    OwnSourceFormula formula(m_source.get());

    const std::map<std::string, int> statuses = {
        {"BK_ZHANGDIEFUDU", -10000}, {"BK_Q_ZHANGDIEFUDU", -10000}, {"BK_VOL", -10000}, {"BK_AMOUNT", -10000},
        {"BK_DEAL", -10000},         {"BK_HUANSHOULV", -10000},     {"BK_SHIYING", -10000},
        {"BK_LINGZHANG", 0},         {"BK_LINGDIE", 0},             {"BK_NUM", -20000}};
    // Each name gets a fresh record, and value starts as X so that a function which never writes
    // its result fails the check. The expected statuses differ by name and are not all 0.
    for (const auto& [name, expected] : statuses) {
        ExprResult record(0u);
        double value = X;
        EXPECT_EQ(Entry(name)->Call(&formula, &args, &record, &value), expected) << name;
        EXPECT_NE(value, X) << name;
        EXPECT_FALSE(std::isnan(value)) << name;
    }
    // The list is a local that the node only borrowed, so the pointer is taken back before the
    // node is destroyed.
    node.object = nullptr;
}

}  // namespace
