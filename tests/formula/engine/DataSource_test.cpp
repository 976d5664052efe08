// The data source: bar fields to cached series, incremental loads, index
// codes, and, against a fake host window answering "Compile Data", the host
// link set-up, the aligned bars of a reference stock and finance values.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/HostAlloc.h"
#include "core/StockInfo.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/base/Array.h"
#include "platform/window/WinApp.h"
#include "platform/window/Wnd.h"
#include "tests/formula/engine/EngineTestSupport.h"

using namespace engine_test;

namespace {

// A freed or absent series comes back as an empty vector, because Values stops at a null pointer,
// so tests can compare it like any other result.
std::vector<double> SeriesOf(const CQKDataSource& source, int32_t type)
{
    return Values(source.GetSeries(type), source.GetBarCount());
}

// At most six characters are copied and no terminator is written, so a full code fills the field.
// That is why tests read the code back with an explicit length of 6.
OneStockRequest RequestFor(uint16_t market, const char* code)
{
    OneStockRequest r;
    r.stock.m_wMarket = market;
    std::memcpy(r.stock.m_szCode, code, std::min<size_t>(6, std::strlen(code)));
    return r;
}

class DataSourceTest : public ::testing::Test {
protected:
    // The sources need allocation hooks before they build series. No host is set up in this
    // fixture, so the test hooks are installed directly.
    void SetUp() override { SetHostHooks(HostAllocHook, ReleaseTyped); }
};

TEST_F(DataSourceTest, BarFieldsBecomeSeries)
{
    // The members run date, open, high, low, close, amount, volume, net value. The volume has its
    // top bit set, so reading it as signed would give -16 instead of 4294967280.
    Bar a{20240102, 10500, 11000, 10000, 10800, 5000, 0xFFFFFFF0u, 2500};
    Bar b{20240103, kInvalidInt, 11000, 10000, 10900, kInvalidInt, 100, 0};
    const auto bytes = MakeBars({a, b});
    CQKDataSource source(nullptr, 0);
    // Volume is divided by 1, amount by 10 and prices by 1000: close 10800 becomes 10.8 and amount
    // 5000 becomes 500. The 2 after the price divisor is the number of decimals.
    EXPECT_EQ(source.LoadBars(AsBars(bytes), 2, 1, 10, 0, 1000, 2, kFieldAll, 0), 1);
    EXPECT_EQ(source.GetBarCount(), 2);
    EXPECT_EQ(SeriesOf(source, kFieldOpen), (std::vector<double>{10.5, X}));
    EXPECT_EQ(SeriesOf(source, kFieldClose), (std::vector<double>{10.8, 10.9}));
    EXPECT_EQ(SeriesOf(source, kFieldVolume), (std::vector<double>{4294967280.0, 100})) << "volume is unsigned";
    EXPECT_EQ(SeriesOf(source, kFieldAmount), (std::vector<double>{500, X}));
    EXPECT_EQ(SeriesOf(source, kFieldDate), (std::vector<double>{20240102, 20240103}));
    // The raw net value 2500 gives 2.5 here through a divisor of 1000. The host tests get 1.5 from
    // 1500 although their price unit is 100, so this divisor does not follow the price unit.
    EXPECT_EQ(SeriesOf(source, kFieldNetValue), (std::vector<double>{2.5, X})) << "a net value of 0 is invalid";
    EXPECT_EQ(source.GetDecimals(), 2);

    // Divisors are changed only when given.
    source.LoadBars(AsBars(bytes), 2, 0, 0, -1, 0, -1, kFieldAll, 0);
    // The zeros and -1 values passed above count as not given. Close is still 10800 / 1000 and the
    // decimals stay 2 from the first load.
    EXPECT_EQ(SeriesOf(source, kFieldClose), (std::vector<double>{10.8, 10.9}));
    EXPECT_EQ(source.GetDecimals(), 2);

    // This load does give divisors, but the count of 0 decides the outcome: the series built by
    // the earlier loads must be gone, not merely hidden behind a bar count of 0.
    source.LoadBars(AsBars(bytes), 0, 1, 1, 0, 1, 0, kFieldAll, 0);
    for (int32_t type = kFieldOpen; type <= kFieldNetValue; ++type)
        EXPECT_EQ(source.GetSeries(type), nullptr) << "a load of no bars frees every series";
}

TEST_F(DataSourceTest, IncrementalLoadsRecomputeOnlyTheNewTail)
{
    // Only the closes matter here, 10 to 14. With all divisors at 1 the series show the raw
    // numbers.
    std::vector<Bar> bars(5);
    for (int i = 0; i < 5; ++i)
        bars[i].close = 10 + i;
    auto bytes = MakeBars(bars);
    CQKDataSource source(nullptr, 0);
    // The first load covers three of the five bars. Its last argument, 0, asks for a full
    // conversion, while the 1 in the later loads asks for an incremental one.
    source.LoadBars(AsBars(bytes), 3, 1, 1, 0, 1, 0, kFieldAll, 0);
    const int32_t changed = 99;
    // The raw record is changed behind the source's back, so the series reveals whether bar 0 was
    // converted again: 10 means it was kept, 99 means it was recomputed.
    std::memcpy(bytes.data() + 16, &changed, 4);  // bar 0's close
    // Growing from 3 to 5 bars converts only bars 3 and 4, so bar 0 still reads 10 although its
    // raw close is now 99.
    source.LoadBars(AsBars(bytes), 5, 1, 1, 0, 1, 0, kFieldAll, 1);
    EXPECT_EQ(SeriesOf(source, kFieldClose), (std::vector<double>{10, 11, 12, 13, 14})) << "the prefix is kept";
    // With the count unchanged there is no new tail to work out, so even an incremental load
    // converts from bar 0 and picks up the 99.
    source.LoadBars(AsBars(bytes), 5, 1, 1, 0, 1, 0, kFieldAll, 1);
    EXPECT_EQ(SeriesOf(source, kFieldClose), (std::vector<double>{99, 11, 12, 13, 14}))
        << "the same count recomputes every bar";
}

// A scan loads stock after stock: fields converted when first read give what
// a load of every field gives, and a shorter stock after a longer one shows
// only its own bars.
TEST_F(DataSourceTest, FieldsLoadedOnDemandMatchAWholeLoadFromStockToStock)
{
    // The two stocks use separate price levels, closes from 1050 and from 2050, so a value left
    // over from the other stock cannot pass for a right one.
    std::vector<Bar> longer(4), shorter(2);
    for (int i = 0; i < 4; ++i) {
        longer[i] = Bar{20240102 + i, 1000 + i, 1100 + i, 900 + i, 1050 + i, 100 + i, 10u + i, 0};
        if (i < 2)
            shorter[i] = Bar{20240202 + i, 2000 + i, 2100 + i, 1900 + i, 2050 + i, 200 + i, 20u + i, 0};
    }
    const auto longBytes = MakeBars(longer);
    const auto shortBytes = MakeBars(shorter);
    CQKDataSource whole(nullptr, 0);
    CQKDataSource onDemand(nullptr, 0);
    // The order long, short, long checks both directions: the short stock must not show the long
    // one's tail, and the last load must grow the series again.
    for (const auto* bytes : {&longBytes, &shortBytes, &longBytes}) {
        // The buffer's address tells which stock is being loaded, since the loop walks over
        // pointers to the two buffers.
        const int32_t count = bytes == &longBytes ? 4 : 2;
        whole.LoadBars(AsBars(*bytes), count, 1, 1, 0, 100, 2, kFieldAll, 0);
        onDemand.LoadBars(AsBars(*bytes), count, 1, 1, 0, 100, 2, kFieldAllOnDemand, 0);
        // On the on-demand source these reads trigger the conversion, so every field is read after
        // each load before the two sources are compared.
        for (int32_t type = kFieldOpen; type <= kFieldNetValue; ++type)
            EXPECT_EQ(SeriesOf(onDemand, type), SeriesOf(whole, type)) << "field " << type << ", " << count << " bars";
    }
    // A field not read before the next load is converted from that load.
    onDemand.LoadBars(AsBars(shortBytes), 2, 1, 1, 0, 100, 2, kFieldAllOnDemand, 0);
    // Nothing is read between these two loads, so the first one's fields stay unconverted. The
    // close must then come from the long stock, 1050 / 100 = 10.5, and not 20.5 from the short
    // one.
    onDemand.LoadBars(AsBars(longBytes), 4, 1, 1, 0, 100, 2, kFieldAllOnDemand, 0);
    EXPECT_EQ(SeriesOf(onDemand, kFieldClose), (std::vector<double>{10.5, 10.51, 10.52, 10.53}));
}

TEST_F(DataSourceTest, IndexCodesFollowTheExchangeOfTheBase)
{
    // The two bases differ in market type, 0x1201 against 0x1101, which is what selects the form
    // of the index code.
    const auto shenzhen = RequestFor(0x1201, "000001");
    const auto shanghai = RequestFor(0x1101, "600000");
    CQKDataSource szBase(&shenzhen, 0);
    CQKDataSource shBase(&shanghai, 0);

    // The lower-case letter shows that the code is matched without regard to case; it comes back
    // in upper case.
    const auto sh = RequestFor(0, "1a0001");
    CQKDataSource index(&sh, kSourceDefaultOptions);
    index.AttachIndexSource(&szBase);
    // The replacement has only four characters, so the remaining two bytes must be zero. Both
    // strings are built with length 6 so that those bytes take part in the comparison.
    EXPECT_EQ(std::string(index.GetRequest()->stock.m_szCode, 6), std::string("2A01\0\0", 6));
    EXPECT_EQ(index.GetBaseSource(), &szBase);
    // Attaching a second base starts from the code already rewritten to 2A01, so the translation
    // has to work in both directions.
    index.AttachIndexSource(&shBase);
    EXPECT_EQ(std::string(index.GetRequest()->stock.m_szCode, 6), "1A0001");

    const auto other = RequestFor(0, "1A0002");
    CQKDataSource stays(&other, 0);
    stays.AttachIndexSource(&szBase);
    EXPECT_EQ(std::string(stays.GetRequest()->stock.m_szCode, 6), "1A0002");
}

TEST_F(DataSourceTest, RootFlagsComeFromTheTopOfTheChain)
{
    CQKDataSource root(nullptr, kSourceDayBars);
    CQKDataSource child(nullptr, kSourceMinuteBars);
    child.SetParentSource(&root);
    // Both bits are asked for, but only the root's comes back. The child's own minute flag is
    // ignored once it has a parent.
    EXPECT_EQ(child.TestRootFlags(kSourceDayBars | kSourceMinuteBars), kSourceDayBars);
    EXPECT_EQ(CQKDataSource().GetFlags(), kSourceDefaultOptions);
}

TEST_F(DataSourceTest, WithoutAHostEveryRequestAnswersNothing)
{
    // Links left by an earlier test would let requests reach a window. The hooks are set after the
    // reset so that they are in place whatever the reset did to them.
    ResetHostLinks();
    SetHostHooks(HostAllocHook, ReleaseTyped);
    const auto request = RequestFor(0x1101, "600000");
    CQKDataSource source(&request, 0);
    EXPECT_EQ(CQKDataSource::SendHostRequest(&request.stock, COMPILE_DATA_PRICE_UNIT), 0);
    EXPECT_EQ(source.GetFinanceItem(11155).value, kNoValue);
    EXPECT_EQ(source.GetDynaValue(7, 0, nullptr).value, kNoValue);
    // The result is -1 when no base source is attached or no host can be asked; both hold here.
    EXPECT_EQ(source.LoadReferenceBars(""), -1);
}

// ---- against a host window ----

// The host's side of "Compile Data", as far as the engine relies on it.
class FakeHost : public CWnd {
public:
    // Everything the host will answer is prepared first and the window is created last, so the
    // links are complete before a message can arrive. The answers are pointers into this object,
    // which must therefore outlive their use by the engine.
    FakeHost()
    {
        m_stock.m_code.m_wMarket = 0x1201;
        std::memcpy(m_stock.m_code.m_szCode, "000002", 6);
        std::vector<Bar> bars(3);
        const int32_t dates[3] = {20240102, 20240104, 20240105};
        for (int i = 0; i < 3; ++i) {
            bars[i].date = dates[i];
            bars[i].open = 1000 + i;
            bars[i].high = 1100 + i;
            bars[i].low = 900 + i;
            bars[i].close = 1050 + i;
            bars[i].amount = 700;
            bars[i].volume = 300 + i;
            bars[i].netValue = 1500;
        }
        // The bytes must be in their final buffer before the list takes their address. SetDates
        // later overwrites them in place, without resizing, so that address stays valid.
        m_barBytes = MakeBars(bars);
        m_barList = {AsBars(m_barBytes), 3};
        m_finance[0] = 1.0f;
        // Finance items are numbered from 11148, so item 11155 is word 7 and item 11157 is word 9.
        m_finance[11155 - 11148] = 3.0f;
        m_finance[11157 - 11148] = 5.0f;
        // Any two non-null pointers will do, because the tests only count the ex-rights entries
        // and do not look behind them.
        m_exRights[0] = &m_finance[1];
        m_exRights[1] = &m_finance[2];
        m_exRightsList = {m_exRights, 2};
        // SetAt needs an existing element, so every slot is first added as null. Slots not set
        // below stay null in the answer.
        for (int i = 0; i < kHostLinkCount; ++i)
            m_links.Add(nullptr);
        m_links.SetAt(kLinkFormulaTable, &m_formulas);
        m_links.SetAt(kLinkSharedTable, &m_shared);
        m_links.SetAt(kLinkBuiltinTable, &m_builtins);
        m_links.SetAt(kLinkDefaultSource, &m_defaultSource);
        m_links.SetAt(kLinkAllocHook, reinterpret_cast<void*>(&HostAllocHook));
        m_links.SetAt(kLinkFreeHook, reinterpret_cast<void*>(&ReleaseTyped));
        // This slot holds the address of the host's pointer, not the map itself, so one more step
        // of indirection leads to the map.
        m_links.SetAt(kLinkCodeMapAddress, &m_codeMap);
        // A message-only window has no visible form but still receives sent messages, which is all
        // the engine's requests need.
        CreateEx(0, nullptr, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr);
    }
    // The window goes while the members its answers point to still exist. One test destroys it
    // earlier itself, so a second call has to be harmless.
    ~FakeHost() override { DestroyWindow(); }

    // Gives the host's three bars other date words.
    void SetDates(const uint32_t (&dates)[3])
    {
        // The date is the first word of each record, so record i's date starts at i *
        // kBarRecordSize. Copying the bits keeps date words above 2^31 intact.
        for (size_t i = 0; i < 3; ++i)
            std::memcpy(m_barBytes.data() + i * kBarRecordSize, &dates[i], sizeof dates[i]);
    }

    CPtrArray m_links;
    CSymbolMap m_formulas;
    CSymbolMap m_shared;
    CSymbolMap m_builtins;
    CQKDataSource m_defaultSource{nullptr, 0};
    void* m_codeMap = nullptr;
    // When false, the bars request answers 0 while the stock itself is still known, which
    // LoadReferenceBars reports as -3.
    bool m_hasLocalData = true;
    // When false, the code lookup answers 0, and LoadReferenceBars then returns 0.
    bool m_knowsStock = true;
    // Counts each "Compile Data" message, answered or not, so a test can prove that a call sent
    // none.
    int m_requests = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != GetFormulaMessages().compileData)
            return CWnd::WindowProc(message, wParam, lParam);
        ++m_requests;
        // This request is answered before the lParam check because it concerns no particular
        // stock.
        if (wParam == COMPILE_DATA_GET_HOST_LINKS)
            return reinterpret_cast<LRESULT>(&m_links);
        // The remaining requests carry the stock in lParam; without one there is nothing to answer
        // for.
        if (lParam == 0)
            return 0;
        switch (static_cast<int32_t>(wParam)) {
        case COMPILE_DATA_CODE_INFO:
            return m_knowsStock ? reinterpret_cast<LRESULT>(&m_stock) : 0;
        case COMPILE_DATA_BARS:
            return m_hasLocalData ? reinterpret_cast<LRESULT>(&m_barList) : 0;
        case COMPILE_DATA_PRICE_UNIT:
            // Raw prices are divided by this unit, so the first bar's open of 1000 reads as 10.0.
            return 100;
        case COMPILE_DATA_DECIMALS:
            return 2;
        case COMPILE_DATA_FINANCE:
            return reinterpret_cast<LRESULT>(m_finance);
        case COMPILE_DATA_INT_LIST:
            return reinterpret_cast<LRESULT>(&m_exRightsList);
        default:
            return 0;
        }
    }

private:
    CStockInfo m_stock;
    std::vector<uint8_t> m_barBytes;
    HostBarList m_barList{};
    float m_finance[kFinanceBlockWords] = {};
    void* m_exRights[2] = {};
    HostPointerList m_exRightsList{};
};

int g_registrations = 0;
// Stands in for the library's registration of its built-ins. The check proves that the table
// already exists when the callback runs.
void CountRegistration(CSymbolMap** table)
{
    ++g_registrations;
    EXPECT_NE(*table, nullptr);
}

class HostLinkTest : public ::testing::Test {
protected:
    // The first successful set-up sticks, so each test has to start from cleared links. The hooks
    // start as null, so a hook seen later can only have come from the host's answer.
    void SetUp() override
    {
        AfxWinInit();
        ResetHostLinks();
        SetHostHooks(nullptr, nullptr);
        g_registrations = 0;
    }
    // The test's FakeHost has already been destroyed at this point, so the reset drops links into
    // it before another test can follow them. The other fixtures' hooks are then put back.
    void TearDown() override
    {
        ResetHostLinks();
        SetHostHooks(HostAllocHook, ReleaseTyped);
    }
};

TEST_F(HostLinkTest, TheHostsElevenItemsAreTaken)
{
    FakeHost host;
    ASSERT_NE(host.GetSafeHwnd(), nullptr);
    EXPECT_EQ(SetupHostLinks(host.GetSafeHwnd(), CountRegistration), &host.m_formulas);
    EXPECT_EQ(GetFormulaTable(), &host.m_formulas);
    EXPECT_EQ(GetSharedTable(), &host.m_shared);
    EXPECT_EQ(GetBuiltinTable(), &host.m_builtins);
    EXPECT_EQ(GetDefaultDataSource(), &host.m_defaultSource);
    EXPECT_EQ(GetHostAlloc(), &HostAllocHook);
    EXPECT_EQ(GetHostFree(), &ReleaseTyped);
    EXPECT_EQ(GetDataRequestTarget(), host.GetSafeHwnd());
    EXPECT_EQ(GetHostCodeMap(), nullptr) << "the host leaves its code map empty";
    // The host's built-in table was empty, so the library filled it through the callback exactly
    // once.
    EXPECT_EQ(g_registrations, 1);

    const int requests = host.m_requests;
    // The null window does not matter now: the links already exist, so the same table is returned
    // without a message or a second registration.
    EXPECT_EQ(SetupHostLinks(nullptr, CountRegistration), &host.m_formulas);
    EXPECT_EQ(host.m_requests, requests) << "a later set-up changes nothing";
    EXPECT_EQ(g_registrations, 1);
}

TEST_F(HostLinkTest, AHostWithItsOwnBuiltInsKeepsThem)
{
    // The host's functions read the data sources its scans set; the
    // library's copies would read the library's own.
    FakeHost host;
    CFunExpresion hostClose(0, CString("CLOSE"), 0, nullptr);
    // One entry in the table before set-up is enough to hold back the library's registration, in
    // contrast to the empty table of the previous test.
    host.m_builtins.SetAt(CString("CLOSE"), &hostClose);
    SetupHostLinks(host.GetSafeHwnd(), CountRegistration);
    EXPECT_EQ(g_registrations, 0) << "the library registered over the host's built-ins";
    CValue* close = nullptr;
    ASSERT_TRUE(GetBuiltinTable()->Lookup(CString("CLOSE"), close));
    EXPECT_EQ(close, &hostClose);
}

TEST_F(HostLinkTest, WithoutAHostTheLibraryMakesItsOwnTables)
{
    CSymbolMap* formulas = SetupHostLinks(nullptr, CountRegistration);
    ASSERT_NE(formulas, nullptr);
    EXPECT_NE(GetSharedTable(), nullptr);
    EXPECT_NE(GetBuiltinTable(), nullptr);
    EXPECT_EQ(GetDataRequestTarget(), nullptr);
    EXPECT_EQ(g_registrations, 1);
}

TEST_F(HostLinkTest, AnAnswerWithTooFewItemsCountsAsNoAnswer)
{
    FakeHost host;
    // Eight items are left, still including usable tables, so the test shows that a short answer
    // is refused as a whole and not taken in part.
    while (host.m_links.GetSize() > 8)
        host.m_links.RemoveAt(host.m_links.GetSize() - 1);
    CSymbolMap* formulas = SetupHostLinks(host.GetSafeHwnd(), nullptr);
    ASSERT_NE(formulas, nullptr);
    EXPECT_NE(formulas, &host.m_formulas);
    EXPECT_EQ(GetDataRequestTarget(), nullptr);
    EXPECT_EQ(GetHostAlloc(), nullptr) << "the hooks are only taken from a full answer";
}

TEST_F(HostLinkTest, ReferenceBarsAreAlignedToTheBaseDates)
{
    FakeHost host;
    SetupHostLinks(host.GetSafeHwnd(), nullptr);
    std::vector<Bar> baseBars(4);
    // The host has bars for the 2nd, 4th and 5th. The base adds the 3rd and 8th, which the host
    // lacks, and lacks the 5th, so both kinds of mismatch occur.
    const int32_t dates[4] = {20240102, 20240103, 20240104, 20240108};
    for (int i = 0; i < 4; ++i)
        baseBars[i].date = dates[i];
    const auto baseBytes = MakeBars(baseBars);
    CQKDataSource base(nullptr, 0);
    base.LoadBars(AsBars(baseBytes), 4, 1, 1, 0, 1, 0, kFieldAll, 0);

    const auto request = RequestFor(0, "000002");
    CQKDataSource other(&request, 0);
    // The base source supplies the dates to align to; without it the load returns -1.
    other.AttachIndexSource(&base);
    EXPECT_EQ(other.LoadReferenceBars(""), 1);
    EXPECT_EQ(other.GetRequest()->stock.m_wMarket, 0x1201) << "the answered market type is taken";
    EXPECT_EQ(other.GetBarCount(), 4);
    // The result has one slot per base date. Slot 1 (the 3rd) and slot 3 (the 8th) find no host
    // bar and are invalid, while the host's bar of the 5th is dropped.
    EXPECT_EQ(SeriesOf(other, kFieldDate), (std::vector<double>{20240102, X, 20240104, X}));
    EXPECT_EQ(SeriesOf(other, kFieldOpen), (std::vector<double>{10.0, X, 10.01, X})) << "price unit 100";
    EXPECT_EQ(SeriesOf(other, kFieldVolume), (std::vector<double>{300, X, 301, X}));
    EXPECT_EQ(SeriesOf(other, kFieldAmount)[1], X);
    EXPECT_EQ(SeriesOf(other, kFieldNetValue), (std::vector<double>{1.5, X, 1.5, X}));
    EXPECT_EQ(other.GetBars(), nullptr) << "the aligned copy is not kept";
    EXPECT_EQ(other.GetDecimals(), 2);

    host.m_hasLocalData = false;
    EXPECT_EQ(other.LoadReferenceBars(""), -3);
    host.m_knowsStock = false;
    // Local data is still switched off too, so a result of 0 rather than -3 shows that the stock
    // is looked up before its bars. The new code is kept although the lookup fails.
    EXPECT_EQ(other.LoadReferenceBars("999999"), 0);
    EXPECT_EQ(std::string(other.GetRequest()->stock.m_szCode, 6), "999999");
    CQKDataSource noBase(&request, 0);
    // The host would answer 0 to the stock lookup at this point, so -1 shows that the missing base
    // is noticed first.
    EXPECT_EQ(noBase.LoadReferenceBars(""), -1);

    // The stored target is now a dead window handle. Requests must give 0 and the load -1, as if
    // no host had been linked.
    host.DestroyWindow();
    EXPECT_EQ(CQKDataSource::SendHostRequest(&request.stock, COMPILE_DATA_PRICE_UNIT), 0);
    EXPECT_EQ(other.LoadReferenceBars(""), -1);
}

TEST_F(HostLinkTest, MinuteBarsAlignAcross2012)
{
    // Minute codes pass 2^31 in 2012: the dates must stay in order as words.
    FakeHost host;
    SetupHostLinks(host.GetSafeHwnd(), nullptr);
    // The word is (year - 1990) * 10^8 plus month, day, hour and minute: 2112301500 is 30 December
    // 2011, 15:00. The next one, 2201040931, is above 2^31 = 2147483648 and would be negative if
    // read as signed.
    const uint32_t lastOf2011 = 21u * 100000000u + 12301500u;
    const uint32_t firstOf2012 = 22u * 100000000u + 1040931u;
    host.SetDates({lastOf2011, firstOf2012, firstOf2012 + 1});
    std::vector<Bar> baseBars(4);
    const uint32_t dates[4] = {lastOf2011, firstOf2012, firstOf2012 + 1, firstOf2012 + 2};
    for (int i = 0; i < 4; ++i)
        baseBars[i].date = static_cast<int32_t>(dates[i]);
    // The cast above only changes the type and keeps the 32 bits, so base and host records hold
    // identical date words.
    const auto baseBytes = MakeBars(baseBars);
    CQKDataSource base(nullptr, 0);
    base.LoadBars(AsBars(baseBytes), 4, 1, 1, 0, 1, 0, kFieldAll, 0);
    const auto request = RequestFor(0, "000002");
    CQKDataSource other(&request, 0);
    other.AttachIndexSource(&base);
    ASSERT_EQ(other.LoadReferenceBars(""), 1);
    // The dates must come out as positive numbers, and the three shared ones must match across the
    // 2^31 boundary. Only the fourth base date has no partner.
    EXPECT_EQ(SeriesOf(other, kFieldDate),
              (std::vector<double>{double(lastOf2011), double(firstOf2012), double(firstOf2012 + 1), X}));
    EXPECT_EQ(SeriesOf(other, kFieldVolume), (std::vector<double>{300, 301, 302, X}));
}

TEST_F(HostLinkTest, FinanceValuesAndTradableCapital)
{
    FakeHost host;
    SetupHostLinks(host.GetSafeHwnd(), nullptr);
    const auto bShare = RequestFor(0x1102, "200002");
    CQKDataSource b(&bShare, 0);
    // For this market type the capital is item 11155 times 100: 3.0 gives 300.
    EXPECT_EQ(b.GetTradableCapital().value, 300.0);
    EXPECT_EQ(b.GetFinanceItem(11157).value, 5.0);
    EXPECT_EQ(b.GetFinanceItem(11160).value, kNoValue);
    EXPECT_EQ(b.GetFinanceValue(5).value, 3.0) << "value 5 is word 7, item 11155";
    // Word 0 of the block holds 1.0, so the invalid result shows that the value number is not
    // simply used as a word index.
    EXPECT_EQ(b.GetFinanceValue(0).value, kNoValue);

    const auto aShare = RequestFor(0x1101, "600000");
    CQKDataSource a(&aShare, 0);
    // Here item 11157 is used instead, 5.0 * 100 = 500. An index has no tradable capital and gives
    // 0 below.
    EXPECT_EQ(a.GetTradableCapital().value, 500.0);
    const auto index = RequestFor(0x1100, "1A0001");
    CQKDataSource i(&index, 0);
    EXPECT_EQ(i.GetTradableCapital().value, 0.0);
}

TEST_F(HostLinkTest, LoadingBarsFetchesExRightsAndFinanceWhenAsked)
{
    FakeHost host;
    SetupHostLinks(host.GetSafeHwnd(), nullptr);
    const auto request = RequestFor(0x1101, "600000");
    // The default options make LoadBars ask the host for ex-rights and finance data as well. The
    // source with options 0 further down must not fetch ex-rights.
    CQKDataSource source(&request, kSourceDefaultOptions);
    const auto bytes = MakeBars({Bar{}, Bar{}});
    source.LoadBars(AsBars(bytes), 2, 1, 1, 0, 1, 0, kFieldAll, 0);
    EXPECT_EQ(source.GetExRights().GetSize(), 2);
    float first = 0;
    // The first word of the block is copied out as raw bits and must be the 1.0 the host put
    // there.
    std::memcpy(&first, source.GetFinanceBlock(), 4);
    EXPECT_EQ(first, 1.0f);

    CQKDataSource plain(&request, 0);
    plain.LoadBars(AsBars(bytes), 2, 1, 1, 0, 1, 0, kFieldAll, 0);
    EXPECT_EQ(plain.GetExRights().GetSize(), 0);
}

}  // namespace
