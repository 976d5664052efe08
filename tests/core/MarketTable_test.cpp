/*
 * Checks the in-memory market tables: finding stocks by code, name and pinyin, stepping between
 * neighbours, mapping index keys, and deriving sessions, units and decimals from a stock's type.
 * MakeMarket builds a market from rows the way the loader does and registers it, and the fixture
 * gives every test a Shanghai and a Shenzhen market. The registry, the stock hook and the
 * placeholder record are process-wide, so TearDown must put all three back. Many expected numbers
 * are positions or counts in the fixture's rows, so changing a row changes them too.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/MarketTable.h"
#include "core/SubMarket.h"
#include "tests/core/MarketTestSupport.h"

namespace {

// One stock of a test market. The low digit of type selects the sub-market, so 0x1101 belongs to
// sub-market 1 of market 0x1100.
struct StockRow {
    uint16_t type;
    const char* code;
    const char* name;
    const char* pinyin;
    int32_t refPrice;
};

// A market holding the rows, with one sub-market per distinct type nibble in
// row order, indexed the way the table loader does it.
CMarketData* MakeMarket(uint16_t key, std::initializer_list<StockRow> rows)
{
    auto* m = new CMarketData(key);
    m->m_wType = key;
    m->m_nTradeDate = 20240506;
    // The array comes back already filled with one record per row, which is why the loop below can
    // cast and fill the elements.
    CPtrArray* stocks = m->AllocMarketStocks(static_cast<int>(rows.size()));
    int i = 0;
    for (const StockRow& row : rows) {
        auto* s = static_cast<CStockInfo*>(stocks->GetAt(i));
        s->m_code.Set(row.type, row.code);
        s->SetName(row.name);
        std::strncpy(s->m_szPinyin, row.pinyin, sizeof(s->m_szPinyin));
        s->m_nRefPrice = row.refPrice;
        // Takes the texts from the record and not from the row, so the index holds them as stored.
        // They must be set before this call, and i must be the record's position, because a lookup
        // leads back to the stock by position.
        m->AddStockKeys(s->GetCode(), s->GetName(), s->GetPinyin(), i);
        EnterSubMarket(m, row.type, i, 240);
        ++i;
    }
    // An EXPECT, as GoogleTest's ASSERT macros return without a value and do not compile in a
    // function that returns a pointer.
    EXPECT_TRUE(AddMarket(m));
    return m;
}

class MarketTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Position 0 is the index and positions 1 to 4 form sub-market 0x1101. The blank code at
        // position 3 counts as a stock but must be skipped when stepping between neighbours.
        sh = MakeMarket(0x1100, {{0x1100, "1A0001", "上证指数", "SZZS", 3000000},
                                 {0x1101, "600000", "浦发银行", "PFYH", 10000},
                                 {0x1101, "600004", "Abc Corp", "ABCC", 20000},
                                 {0x1101, "      ", "", "", 0},
                                 {0x1101, "600006", "东风汽车", "DFQC", 30000}});
        sz = MakeMarket(0x1200, {{0x1200, "2C01  ", "成份指数", "CFZS", 100}, {0x1201, "000001", "平安银行", "PAYH", 100}});
        placeholderCode = GetPlaceholderStock()->m_code;
    }
    void TearDown() override
    {
        FreeAllMarkets();
        // The hook goes first: left in place, it would overwrite the restored code on the next
        // request for the placeholder.
        SetStockHook(nullptr);
        // A hook writes into the process-wide placeholder; the next test
        // starts from the code it had.
        GetPlaceholderStock()->m_code = placeholderCode;
    }
    StockCode placeholderCode{};
    CMarketData* sh = nullptr;
    CMarketData* sz = nullptr;
};

TEST_F(MarketTableTest, LookupsByCodeNamePinyinAndType)
{
    struct Case {
        const char* what;
        const char* text;
        uint16_t type;
        int flags;
        const char* expectCode;  // nullptr: not found
    } cases[] = {
        {"code, nibble ignored", "600000", 0x1100, FIND_BY_CODE, "600000"},
        {"code, full type", "600000", 0x1101, FIND_BY_CODE, "600000"},
        {"code in another market", "600000", 0x1200, FIND_BY_CODE, nullptr},
        {"every market", "000001", 0, FIND_BY_CODE, "000001"},
        {"name, UTF-8", "浦发银行", 0x1100, FIND_BY_NAME, "600000"},
        {"name, letter case", "ABC CORP", 0x1100, FIND_BY_NAME, "600004"},
        {"name, trailing blanks", "abc corp  ", 0x1100, FIND_BY_NAME, "600004"},
        {"pinyin", "pfyh", 0x1100, FIND_BY_PINYIN, "600000"},
        {"pinyin cut to four", "PFYHX", 0x1100, FIND_BY_PINYIN, "600000"},
        {"pinyin wins over name", "PAYH", 0, FIND_BY_NAME | FIND_BY_PINYIN, "000001"},
        {"stored blanks match", "2C01  ", 0x1200, FIND_BY_CODE, "2C01  "},
        {"bare code without the blanks", "2C01", 0x1200, FIND_BY_CODE, nullptr},
        {"empty text", "", 0, FIND_BY_CODE, nullptr},
        {"no index flag", "600000", 0, 0x10, nullptr},
    };
    for (const Case& c : cases) {
        // FIND_NO_PLACEHOLDER overrides the TRUE that asks for the placeholder, so the rows that
        // expect a miss get null.
        CStockInfo* s = FindStock(c.text, c.type, c.flags | FIND_NO_PLACEHOLDER, TRUE);
        if (!c.expectCode) {
            EXPECT_EQ(s, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_EQ(s->GetCode(), CString(c.expectCode)) << c.what;
    }
    CMarketData* market = sh;
    // The market pointer is also an output: a miss sets it to null, and the hit below sets it to
    // the market that holds the stock. The 2 returned there is the position of 600004 in the
    // table.
    EXPECT_EQ(FindStockIndex(&market, "999999", 0, FIND_BY_CODE), STOCK_NOT_FOUND);
    EXPECT_EQ(market, nullptr);
    EXPECT_EQ(FindStockIndex(&market, "600004", 0x1100, FIND_BY_CODE), 2);
    EXPECT_EQ(market, sh);
}

TEST_F(MarketTableTest, MissingStockGivesPlaceholderOnlyWhenAsked)
{
    // The placeholder carries the code of a real stock, 600000, so only comparing pointers tells
    // it from a hit. It is returned only if the last argument is TRUE and FIND_NO_PLACEHOLDER is
    // not set.
    CStockInfo* p = FindStock("123456", 0x1100, FIND_BY_CODE, TRUE);
    ASSERT_EQ(p, GetPlaceholderStock());
    EXPECT_EQ(p->m_code.m_wMarket, 0x1101);
    EXPECT_EQ(p->GetCode(), CString("600000"));
    EXPECT_EQ(FindStock("123456", 0x1100, FIND_BY_CODE, FALSE), nullptr);
    EXPECT_EQ(FindStock("123456", 0x1100, FIND_BY_CODE | FIND_NO_PLACEHOLDER, TRUE), nullptr);
    EXPECT_EQ(FindStockByCode(nullptr, FALSE), nullptr);
    EXPECT_EQ(FindStockByCode(nullptr, TRUE), p);

    // The hook copies the active page's stock into the placeholder on every request.
    SetStockHook([](CStockInfo* s, int) { s->m_code.Set(0x1201, "000001"); });
    EXPECT_EQ(GetPlaceholderStock()->GetCode(), CString("000001"));
}

TEST_F(MarketTableTest, DuplicateCodeKeepsTheFirstStockInTheIndex)
{
    CMarketData* m = MakeMarket(0x4100, {{0x4101, "IF0001", "First", "F", 0}, {0x4101, "IF0001", "Second", "S", 0}});
    CStockInfo* s = FindStock("IF0001", 0x4100, FIND_BY_CODE, FALSE);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetName(), CString("First"));
    // The second record is still in the table; it just cannot be reached by code.
    EXPECT_EQ(m->GetMarketStockCount(), 2);
}

TEST_F(MarketTableTest, ReloadReusingRecordsKeepsPointersValid)
{
    CStockInfo* held = FindStock("600006", 0x1100, FIND_BY_CODE, FALSE);
    ASSERT_NE(held, nullptr);
    // A reload in the loader's way: take the record of the same code out of
    // the old array, fill a fresh array in the new order, then replace.
    CPtrArray* old = sh->AllocMarketStocks(2);
    CPtrArray fresh;
    for (int i = 0; i < old->GetSize(); ++i) {
        if (static_cast<CStockInfo*>(old->GetAt(i)) == held) {
            fresh.Add(held);
            // held must leave the old array before ReplaceStocks, so that it is not dropped with
            // the records still there. The loop ends here because removing an element shifts those
            // after it.
            old->RemoveAt(i);
            break;
        }
    }
    auto* added = new CStockInfo;
    added->m_code.Set(0x1101, "601000");
    fresh.Add(added);
    sh->ReplaceStocks(&fresh);
    // Replacing the stocks drops the old index entries, so both stocks are entered again with
    // their positions in the fresh array, 0 and 1.
    sh->AddStockKeys(held->GetCode(), held->GetName(), held->GetPinyin(), 0);
    sh->AddStockKeys(added->GetCode(), added->GetName(), added->GetPinyin(), 1);

    EXPECT_EQ(FindStock("600006", 0x1100, FIND_BY_CODE, FALSE), held);
    // The name is read through the pointer taken before the reload, which shows that the record
    // itself survived with its contents.
    EXPECT_EQ(held->GetName(), CString("东风汽车"));
    EXPECT_EQ(FindStock("601000", 0x1100, FIND_BY_CODE, FALSE), added);
    EXPECT_EQ(FindStock("600000", 0x1100, FIND_BY_CODE, FALSE), nullptr) << "dropped stocks are gone";
    EXPECT_EQ(sh->GetMarketStockCount(), 2);
}

TEST_F(MarketTableTest, NeighboursWrapWithinTheSubMarketAndSkipBlankCodes)
{
    // Sub-market 0x1101 holds 600000, 600004, a blank entry and 600006.
    EXPECT_EQ(NextStockInSubMarket("600004", 0x1101, FIND_BY_CODE)->GetCode(), CString("600006"));
    // From the last stock the step goes to position 1, the start of the sub-market, and not to
    // 1A0001 at position 0.
    EXPECT_EQ(NextStockInSubMarket("600006", 0x1101, FIND_BY_CODE)->GetCode(), CString("600000"));
    EXPECT_EQ(PrevStockInSubMarket("600000", 0x1101, FIND_BY_CODE)->GetCode(), CString("600006"));
    // Going back from position 4 passes over the blank code at position 3 and reaches 600004.
    EXPECT_EQ(PrevStockInSubMarket("600006", 0x1101, FIND_BY_CODE)->GetCode(), CString("600004"));
    EXPECT_EQ(NextStockInSubMarket("999999", 0x1101, FIND_BY_CODE), nullptr);
    // A one-stock sub-market has no neighbour.
    EXPECT_EQ(NextStockInSubMarket("1A0001", 0x1100, FIND_BY_CODE), nullptr);
    // A stock outside the sub-market's range still ends after one round.
    EXPECT_EQ(NextStockInSubMarket("1A0001", 0x1101, FIND_BY_CODE)->GetCode(), CString("600000"));
}

TEST_F(MarketTableTest, IndexKeysMapBothWays)
{
    // Keys 16 to 34 have a code; 15 and 35, just outside, give an empty code and type 0xFFFF. The
    // mapping is not one to one: 17 and 34 both give 1A0001.
    struct Case {
        int key;
        uint16_t type;
        const char* code;
    } cases[] = {{16, 0x1100, "1B0007"}, {17, 0x1100, "1A0001"}, {24, 0x1100, "1B0001"},
                 {25, 0x1200, "2C01  "}, {33, 0x1200, "2A01  "}, {34, 0x1100, "1A0001"},
                 {15, 0xFFFF, ""},       {35, 0xFFFF, ""}};
    for (const Case& c : cases) {
        uint16_t type = 0;
        EXPECT_EQ(IndexKeyToCode(c.key, &type), CString(c.code)) << c.key;
        EXPECT_EQ(type, c.type) << c.key;
    }
    EXPECT_EQ(CodeToIndexKey("1a0002"), 19);
    EXPECT_EQ(CodeToIndexKey("2C01  "), 25);
    // Key 16 gives 1B0007, but that code does not lead back to a key.
    EXPECT_EQ(CodeToIndexKey("1B0007"), -1);
    EXPECT_EQ(CodeToIndexKey(nullptr), -1);
    StockCode code;
    code.Set(0x1200, "2C01");
    EXPECT_EQ(GetStockKind(&code), 25);
    code.Set(0x1200, "399300");
    // A kind may lie outside the key range: 399300 gives 40, and an ordinary stock or a null
    // pointer gives 96.
    EXPECT_EQ(GetStockKind(&code), 40);
    code.Set(0x1201, "000001");
    EXPECT_EQ(GetStockKind(&code), 96);
    EXPECT_EQ(GetStockKind(nullptr), 96);
    EXPECT_EQ(FindStockByKey(25), FindStock("2C01  ", 0x1200, FIND_BY_CODE, FALSE));
    // Key 16 is valid, but its code 1B0007 is in neither market of the fixture.
    EXPECT_EQ(FindStockByKey(16), nullptr);
}

TEST_F(MarketTableTest, MarketMapLookupsAndCollections)
{
    EXPECT_EQ(GetMarketInfo(0x1100), sh);
    EXPECT_EQ(GetMarketInfoByType(0x1201), sz);
    EXPECT_EQ(GetMarketInfo(0x1300), nullptr);
    EXPECT_EQ(GetMarketInfo(0), nullptr);
    EXPECT_FALSE(AddMarket(nullptr));
    CMarketData typeless;
    EXPECT_FALSE(AddMarket(&typeless));
    CMarketData duplicate(0x1100);
    // TRUE here does not mean that the market was stored: type 0x1100 is taken, so the registry
    // keeps sh. The local object therefore stays out of the registry and can be destroyed at the
    // end of the test.
    EXPECT_TRUE(AddMarket(&duplicate));
    EXPECT_EQ(GetMarketInfo(0x1100), sh) << "a registered type keeps its market";

    CreateSpecialMarkets();
    auto* block = static_cast<CStockInfo*>(GetMarketInfo(0x1400)->AllocMarketStocks(1)->GetAt(0));
    // AllocMarketStocks chooses the record class by market, so the cast from the base class shows
    // which one was created.
    EXPECT_NE(dynamic_cast<CStockInfoLong*>(block), nullptr) << "block indices use the long form";

    CPtrArray markets;
    markets.Add(nullptr);
    // Counts sh, sz and one of the special markets. They are inserted before the null entry
    // already in the array, which ends up last, at index 3.
    EXPECT_EQ(CollectMarkets(0x1000, &markets), 3);
    ASSERT_EQ(markets.GetSize(), 4);
    EXPECT_EQ(markets[0], sh);
    EXPECT_EQ(markets[1], sz);
    EXPECT_EQ(markets[3], nullptr);
    // Five stocks in sh and two in sz, the blank one included; the stock just allocated in 0x1400
    // is left out.
    EXPECT_EQ(CollectStocks(nullptr, 0), 7) << "special markets are not counted";
    CPtrArray stocks;
    EXPECT_EQ(CollectStocks(&stocks, 0x1000), 7);
    EXPECT_EQ(CollectStocks(nullptr, 0x2000), 0);

    // The sub-market digit is ignored, so 0x1205 removes market 0x1200 and the second removal
    // finds nothing.
    EXPECT_TRUE(RemoveMarket(0x1205));
    EXPECT_EQ(GetMarketInfo(0x1200), nullptr);
    EXPECT_FALSE(RemoveMarket(0x1200));
}

TEST_F(MarketTableTest, SubMarketCommandIds)
{
    sh->m_nCommandIds[1] = 26638;
    sh->m_subMarkets[31].m_wType = 0x1141;  // a class-list slot beyond the count
    sh->m_nCommandIds[31] = 26708;
    EXPECT_EQ(FindSubMarketId(0x1100, 1), 26638);
    // The second argument is the low byte of the type, not a slot number: 0x1100 + 0x41 is 0x1141,
    // the type set in slot 31.
    EXPECT_EQ(FindSubMarketId(0x1100, 0x41), 26708);
    EXPECT_EQ(FindSubMarketId(0x1100, 5), -1);
    EXPECT_EQ(FindSubMarketTypeById(26638), 0x1101);
    EXPECT_EQ(FindSubMarketTypeById(26708), 0x1141);
    EXPECT_EQ(FindSubMarketTypeById(1), -1);
    // The number comes from the type alone, as no market of type 0x4000 is registered here.
    EXPECT_EQ(GetFirstSubMarketCommandId(0x4000), 26576);
    EXPECT_EQ(GetFirstSubMarketCommandId(0x3000), -1);
}

TEST_F(MarketTableTest, SubMarketAccessorsAndSessions)
{
    // A unit of 0 is read as 1. Type 0x1109 then gives 1 as well, because index 9 is beyond the
    // count and falls back to this record.
    sh->m_subMarkets[0].m_nPriceUnit = 0;
    EXPECT_EQ(GetPriceUnit(0x1100), 1);
    EXPECT_EQ(GetPriceUnit(0x1101), 1000);
    EXPECT_EQ(GetPriceUnit(0x1109), GetPriceUnit(0x1100)) << "an index beyond the count reads record 0";
    EXPECT_EQ(GetPriceUnit(0x3000), 1);
    // One more than the 240 passed to EnterSubMarket: the minute indexes run from 0, the opening,
    // to 240, the close.
    EXPECT_EQ(GetMinutesPerDay(0x1101), 241);
    EXPECT_EQ(GetMinutesPerDay(0x3000), 0);
    EXPECT_EQ(GetSubMarketCount(0x1101), 4);
    EXPECT_EQ(GetSubMarketStart(0x1101), 1);
    EXPECT_EQ(GetSubMarketCount(0x3000), 0);
    int count = 0;
    ASSERT_NE(GetSessionTable(0x1101, &count), nullptr);
    EXPECT_EQ(count, 11);

    // Times are minutes since midnight. Index 0 is 570, or 9:30, and index 120 is 690, or 11:30.
    // Index 121 skips the midday break to 781, or 13:01, and 300, past the last minute, stays at
    // the close, 900.
    struct Case {
        int index;
        int time;
    } toTime[] = {{0, 570}, {120, 690}, {121, 781}, {300, 900}};
    for (const Case& c : toTime)
        EXPECT_EQ(MinuteIndexToTime(0x1101, c.index, nullptr), c.time) << c.index;
    // This direction takes the time as decimal HHMM. 1300 gives 120, the same index as 11:30,
    // while 1200, inside the break, gives 0.
    EXPECT_EQ(TimeToMinuteIndex(0x1101, 1300), 120);
    EXPECT_EQ(TimeToMinuteIndex(0x1101, 1200), 0);
    EXPECT_EQ(TimeToMinuteIndex(0x1101, 931), 1);

    CTime t;
    ASSERT_TRUE(MinuteIndexToCTime(&t, 0x1101, 121, FALSE));
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M"), CString("2024-05-06 13:01"));
    // Index 235 is 13:00 plus 235 - 120 = 115 minutes, or 14:55; the TRUE argument moves it to the
    // close. The date checked above is the trade date MakeMarket sets.
    ASSERT_TRUE(MinuteIndexToCTime(&t, 0x1101, 235, TRUE));
    EXPECT_EQ(t.Format("%H:%M"), CString("15:00")) << "snapped to the close";
    EXPECT_FALSE(MinuteIndexToCTime(&t, 0x3000, 0, FALSE));
}

TEST_F(MarketTableTest, VolumeUnitsAndDecimals)
{
    StockCode code;
    // A nonzero given unit is returned as it is; 0 asks for the default of the type.
    struct Unit {
        uint16_t type;
        int given;
        int expect;
    } units[] = {{0x1101, 0, 100}, {0x1101, 200, 200}, {0x1103, 0, 1}, {0x1100, 0, 1},
                 {0x4101, 0, 1},   {0x8100, 0, 1},     {0x2101, 0, 100}};
    for (const Unit& u : units)
        EXPECT_EQ(GetVolumeUnit(u.type, u.given), u.expect) << std::hex << u.type;
    code.Set(0x2101, "00005");
    // The stock's code can override its type: 0x2101 alone gives 100, but stock 00005 gives 1.
    EXPECT_EQ(GetStockVolumeUnit(&code, 0), 1);
    code.Set(0x110A, "123456");
    EXPECT_EQ(GetStockVolumeUnit(&code, 0), 1);
    // Three different sizes, so the results show which member was used: 10 for the index, 500 for
    // the share and 20 for type 0x4101. Without a table the default of 100 applies.
    LotSizes lots{10, 500, 20};
    code.Set(0x1101, "600000");
    EXPECT_EQ(GetStockVolumeUnitEx(&code, &lots), 500);
    EXPECT_EQ(GetStockVolumeUnitEx(&code, nullptr), 100);
    code.Set(0x1100, "1A0001");
    EXPECT_EQ(GetStockVolumeUnitEx(&code, &lots), 10);
    code.Set(0x4101, "IF01");
    EXPECT_EQ(GetStockVolumeUnitEx(&code, &lots), 20);

    struct Dec {
        uint16_t type;
        int expect;
    } decs[] = {{0x1302, 3}, {0x1304, 4}, {0x1301, 2}, {0x4100, 0}, {0x5401, 3}, {0x5403, 4},
                {0x5000, 2}, {0x8100, 4}, {0x2100, 3}, {0x3000, 2}};
    for (const Dec& d : decs)
        EXPECT_EQ(GetTypeDecimals(d.type), d.expect) << std::hex << d.type;
    code.Set(0x1301, "500001");
    EXPECT_EQ(GetCodeDecimals(&code), 3);
    code.Set(0x1301, "600000");
    // -1 means that the code does not settle the decimals; GetPriceDecimals then falls back to the
    // type, which gives 2 for 0x1301.
    EXPECT_EQ(GetCodeDecimals(&code), -1);
    EXPECT_EQ(GetPriceDecimals(&code), 2);
    EXPECT_EQ(GetPriceDecimals(nullptr), 2);

    // Forex without decimals in its record: by the magnitude of price / unit.
    CMarketData* fx = MakeMarket(0x8100, {{0x8101, "USDJPY", "USD/JPY", "", 12345}});
    // The only row has type 0x8101, so its data is in sub-market slot 1. Zero decimals there makes
    // the price decide: the smaller price / unit is, the more decimals.
    fx->m_subMarkets[1].m_nDecimals = 0;
    CStockInfo* s = FindStock("USDJPY", 0x8100, FIND_BY_CODE, FALSE);
    EXPECT_EQ(GetStockRecordDecimals(s), 3) << "12345 / 1000 = 12";
    fx->m_subMarkets[1].m_nPriceUnit = 1;
    EXPECT_EQ(GetStockRecordDecimals(s), 0) << "12345 / 1 = 12345";
    s->m_nRefPrice = 50000;
    EXPECT_EQ(GetPriceDecimals(&s->m_code), 0) << "a price above 32767 is not taken as negative";
    // A nonzero count in the record takes precedence over the size of the price.
    fx->m_subMarkets[1].m_nDecimals = 5;
    EXPECT_EQ(GetPriceDecimals(&s->m_code), 5);
}

TEST(StockInfoTest, NamesAreGbkFieldsReadAsUtf8)
{
    CStockInfo s;
    s.SetName("深发展A  ");
    EXPECT_EQ(s.GetName(), CString("深发展A"));
    s.SetName("一二三四五六七八九");  // 18 GBK bytes: cut on a whole character
    EXPECT_EQ(s.GetName(), CString("一二三四五六七八"));
    // Four bytes are copied, the last being the literal's NUL, which hides the rest of the old
    // name. The first two form a whole GBK character, and the lone 0xFF is read as U+FFFD.
    std::memcpy(s.m_szName, "\xB0\xA1\xFF", 4);  // a broken trail byte
    EXPECT_EQ(s.GetName(), CString("啊\xEF\xBF\xBD"));
    CStockInfoLong l;
    // Twelve characters take 24 GBK bytes, more than the short name field keeps, so the names
    // match only if CopyFrom carries the long name over.
    l.SetLongName("上证一二三四五六七八九十");
    CStockInfoLong copy;
    copy.CopyFrom(&l);
    EXPECT_EQ(copy.GetName(), l.GetName());
}

}  // namespace
