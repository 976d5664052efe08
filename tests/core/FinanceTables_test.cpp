/*
 * Checks the finance and ex-rights tables, the adjustment of price bars for ex-rights events, and
 * the numbered fields read from finance records and quote snapshots. Helpers build file images
 * byte by byte and write them to the settings folder, and the loaders then fill tables shared by
 * the whole process. For both loaders the path decides the direction: the standard path saves the
 * table, an empty path loads the standard file, and another path imports and copies the source
 * over the standard file. The fixtures therefore clear table and standard file before each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/DateValues.h"
#include "core/ExRightsTable.h"
#include "core/FileReplace.h"
#include "core/FinanceTable.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/QuoteField.h"
#include "platform/base/FileSystem.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the object's memory as it stands, so T must be trivially copyable and laid out exactly
// as in the file.
template <class T>
void Append(Bytes& b, const T& v)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + sizeof(T));
}

// Value i is base + i, so a single number identifies both the row and the column. The code field
// takes six bytes without a terminator.
FinanceFileRecord FinanceRow(const char* code, float base)
{
    FinanceFileRecord r{};
    std::memcpy(r.m_szCode, code, std::min<size_t>(6, std::strlen(code)));
    for (int i = 0; i < FINANCE_VALUE_COUNT; ++i)
        r.m_fValues[i] = base + static_cast<float>(i);
    return r;
}

Bytes FinanceFile(const std::vector<FinanceFileRecord>& rows)
{
    Bytes b(FINANCE_FILE_HEADER_SIZE, 0);
    for (const auto& r : rows)
        Append(b, r);
    return b;
}

CString Scratch(const char* name) { return GetFolderPath(FOLDER_SETTING) + name; }

StockCode Code(uint16_t type, const char* code)
{
    StockCode c{};
    c.Set(type, code);
    return c;
}

Bytes ReadAll(const char* path)
{
    Bytes b;
    ReadWholeFileBytes(path, b);
    return b;
}

class FinanceTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeFinanceMap(TRUE);
        DeleteFileA(GetFinanceFilePath());
    }
    void TearDown() override { FreeFinanceMap(TRUE); }
};

TEST_F(FinanceTableTest, ImportKeepsFirstOfTwinCodesIgnoresPartialTailAndCopiesToStandardFile)
{
    Bytes file = FinanceFile({FinanceRow("600000", 100), FinanceRow("000001", 200), FinanceRow("600000", 300)});
    // 100 bytes are less than the 166 of one record, so the loader has to leave them out of the
    // count.
    file.resize(file.size() + 100, 0xEE);  // a partial record at the end
    ASSERT_TRUE(ReplaceFileContent(Scratch("import.FIN"), file));

    // Three rows hold two distinct codes. The twins differ in their base, 100 and 300, which shows
    // below which one was kept.
    EXPECT_EQ(LoadFinanceFile(Scratch("import.FIN")), 2);
    StockCode a = Code(0x1101, "600000");
    FinanceRecord* record = FindFinanceRecord(&a);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_nValid, 1);
    EXPECT_EQ(record->m_fValues[0], 100.0f) << "the first record of a code wins";
    EXPECT_EQ(ReadAll(GetFinanceFilePath()), file) << "an import is copied byte for byte";
}

TEST_F(FinanceTableTest, AFileOfManyReadSlicesLoadsEveryRecordAndSavesThemInCodeOrder)
{
    // More records than one slice of the read holds, in no order.
    std::vector<FinanceFileRecord> rows;
    for (int i = 0; i < 2500; ++i) {
        // 7919 shares no factor with 2500, so each code from 300000 to 302499 occurs once, in
        // scattered order: 300000, 300419, 300838 and so on.
        const std::string code = std::to_string(300000 + (i * 7919) % 2500);
        rows.push_back(FinanceRow(code.c_str(), static_cast<float>(i)));
    }
    ASSERT_TRUE(ReplaceFileContent(Scratch("many.FIN"), FinanceFile(rows)));
    ASSERT_EQ(LoadFinanceFile(Scratch("many.FIN")), 2500);
    // Record 394 starts at byte 8 + 394 x 166 = 65412 and ends at 65578, so it straddles the 64
    // KiB mark; its neighbours and both ends of the file are checked with it.
    for (int i : {0, 393, 394, 395, 2499}) {
        // The length is given because the six-byte code field has no terminating zero.
        StockCode c = Code(0x1201, std::string(rows[static_cast<size_t>(i)].m_szCode, 6).c_str());
        ASSERT_NE(FindFinanceRecord(&c), nullptr) << i;
        EXPECT_EQ(FindFinanceRecord(&c)->m_fValues[0], static_cast<float>(i));
    }
    // Deleting the imported copy first makes sure that the bytes read below come from the save,
    // which sorts the records, and not from the import.
    DeleteFileA(GetFinanceFilePath());
    LoadFinanceFile(GetFinanceFilePath());
    const Bytes saved = ReadAll(GetFinanceFilePath());
    ASSERT_EQ(saved.size(), 8u + 2500 * 166u);
    // The code sits 4 bytes into a record. Strictly less than also rules out a code that was saved
    // twice.
    for (size_t i = 0; i + 1 < 2500; ++i)
        ASSERT_LT(std::memcmp(&saved[8 + i * 166 + 4], &saved[8 + (i + 1) * 166 + 4], 6), 0) << i;
}

TEST_F(FinanceTableTest, SaveWritesHeaderAndRecordsAndReloads)
{
    ASSERT_TRUE(ReplaceFileContent(Scratch("two.FIN"), FinanceFile({FinanceRow("600036", 1), FinanceRow("000002", 2)})));
    ASSERT_EQ(LoadFinanceFile(Scratch("two.FIN")), 2);
    DeleteFileA(GetFinanceFilePath());
    // Saving returns 0 as well, so the result does not tell a save from a failed import; the file
    // size checked next does.
    EXPECT_EQ(LoadFinanceFile(GetFinanceFilePath()), 0) << "the standard path saves";
    Bytes saved = ReadAll(GetFinanceFilePath());
    ASSERT_EQ(saved.size(), 8u + 2 * 166u);

    // The table is dropped first, so the count of 2 can come only from the file just saved.
    FreeFinanceMap(FALSE);
    EXPECT_EQ(LoadFinanceFile(""), 2) << "an empty path loads the standard file";
    StockCode b = Code(0x1201, "000002");
    ASSERT_NE(FindFinanceRecord(&b), nullptr);
    // Base 2 plus index 38 gives 40.
    EXPECT_EQ(FindFinanceRecord(&b)->m_fValues[38], 40.0f);
}

TEST_F(FinanceTableTest, EmptyOrMissingImportKeepsTableAndStandardFile)
{
    ASSERT_TRUE(ReplaceFileContent(Scratch("one.FIN"), FinanceFile({FinanceRow("600000", 5)})));
    ASSERT_EQ(LoadFinanceFile(Scratch("one.FIN")), 1);
    Bytes standard = ReadAll(GetFinanceFilePath());

    // Three ways to deliver no record: a file of zero bytes, a bare header and a path with no
    // file. Each must leave both the table and the standard file as they were.
    ASSERT_TRUE(ReplaceFileContent(Scratch("empty.FIN"), Bytes{}));
    ASSERT_TRUE(ReplaceFileContent(Scratch("header.FIN"), Bytes(8, 0)));
    for (const char* name : {"empty.FIN", "header.FIN", "missing.FIN"}) {
        EXPECT_EQ(LoadFinanceFile(Scratch(name)), 0) << name;
        EXPECT_EQ(GetFinanceRecordCount(), 1) << name << " must not empty the table";
        EXPECT_EQ(ReadAll(GetFinanceFilePath()), standard) << name << " must not replace the standard file";
    }
}

TEST_F(FinanceTableTest, SaveOfEmptyTableWritesNothing)
{
    ResetFinanceTable();
    // With no records the save leaves the standard file absent, so an empty table cannot replace
    // good data.
    EXPECT_EQ(LoadFinanceFile(GetFinanceFilePath()), 0);
    EXPECT_FALSE(PathFileExistsA(GetFinanceFilePath()));
}

TEST(FinanceFields, ColumnsMapToValues)
{
    FinanceRecord r{};
    for (int i = 0; i < FINANCE_VALUE_COUNT; ++i)
        r.m_fValues[i] = static_cast<float>(i);
    // Two runs of columns map to values: 11151 to 11159 give index id - 11149, and 11172 to 11199
    // give id - 11161. The columns just outside the runs and at both ends of the gap between them
    // have no value.
    struct Case {
        int id;
        double expected;
    } cases[] = {{11151, 2}, {11159, 10}, {11160, FINANCE_NO_VALUE}, {11171, FINANCE_NO_VALUE},
                 {11172, 11}, {11199, 38}, {11200, FINANCE_NO_VALUE}, {11150, FINANCE_NO_VALUE}};
    for (const Case& c : cases)
        EXPECT_EQ(GetFinanceField(&r, c.id).m_dValue, c.expected) << "column " << c.id;
    EXPECT_EQ(GetFinanceField(nullptr, 11151).m_dValue, FINANCE_NO_VALUE);
    EXPECT_EQ(GetFinanceField(&r, 11151).m_pExtra, nullptr);
}

TEST(FinanceFields, CirculatingSharesBySubMarket)
{
    FinanceRecord r{};
    r.m_fValues[6] = 3.0f;   // 11155 B股
    r.m_fValues[8] = 7.0f;   // 11157 流通A股
    StockCode a = Code(0x1101, "600000");
    StockCode b = Code(0x1102, "900901");
    StockCode index = Code(0x1100, "1A0001");
    // The sub-market in the code's type selects the value, which is then multiplied by 100: 7
    // becomes 700 for 0x1101 and 3 becomes 300 for 0x1102. The index type 0x1100 gives 0, while a
    // null code gives the no-value marker.
    EXPECT_EQ(GetCirculatingShares(&r, &a).m_dValue, 700.0);
    EXPECT_EQ(GetCirculatingShares(&r, &b).m_dValue, 300.0);
    EXPECT_EQ(GetCirculatingShares(&r, &index).m_dValue, 0.0);
    EXPECT_EQ(GetCirculatingShares(&r, nullptr).m_dValue, FINANCE_NO_VALUE);
    r.m_fValues[8] = static_cast<float>(FINANCE_NO_VALUE);
    EXPECT_EQ(GetCirculatingShares(&r, &a).m_dValue, FINANCE_NO_VALUE) << "the marker is not scaled";
}

// --- ex-rights -------------------------------------------------------------

uint32_t TimeOf(int32_t date) { return static_cast<uint32_t>(PackedDateToTime(static_cast<uint32_t>(date))); }

// One event in the order the file stores it. From the use below, f is the bonus share ratio, g the
// rights ratio, p the rights price and d the cash dividend, the ratios and the dividend per share
// held.
struct FileEvent {
    int32_t date;
    float f, g, p, d;
};

// Writes one stock: its header, its events and the end mark that closes the list. Passing false
// for terminate leaves the mark out, to imitate a file that breaks off. The code must have at
// least six characters.
void AppendStock(Bytes& b, const char* code, const std::vector<FileEvent>& events, bool terminate = true)
{
    ExRightsFileStock stock{};
    std::memcpy(stock.m_szCode, code, 6);
    Append(b, stock);
    for (const FileEvent& e : events)
        Append(b, ExRightsFileEvent{TimeOf(e.date), e.f, e.g, e.p, e.d});
    if (terminate)
        Append(b, EXRIGHTS_END_MARK);
}

class ExRightsTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeExRightsMap(TRUE);
        DeleteFileA(GetExRightsFilePath());
    }
    void TearDown() override { FreeExRightsMap(TRUE); }
};

TEST_F(ExRightsTableTest, LoadKeepsFirstOfTwinCodesAndRecordsLastUpdate)
{
    Bytes file(EXRIGHTS_FILE_HEADER_SIZE, 0);
    AppendStock(file, "600000", {{20230612, 0.3f, 0, 0, 0.2f}, {20240705, 0, 0.1f, 5.0f, 0}});
    AppendStock(file, "000001", {{20220101, 0.5f, 0, 0, 0}});
    AppendStock(file, "600000", {{20250101, 9, 9, 9, 9}});
    ASSERT_TRUE(ReplaceFileContent(Scratch("x.PWR"), file));

    EXPECT_EQ(LoadExRightsFile(Scratch("x.PWR")), 2);
    StockCode a = Code(0x1101, "600000");
    CPtrArray list;
    ASSERT_EQ(GetExRightsList(&a, &list), 2);
    auto* first = static_cast<ExRightsEvent*>(list[0]);
    EXPECT_EQ(+first->m_nDate, 20230612);  // + reads the packed field by value
    // The factor is 1 + f + g and the cash is g x p - d. The first event gives 1.3 and -0.2, the
    // second 1.1 and 0.1 x 5.0 = 0.5.
    EXPECT_FLOAT_EQ(first->m_fFactor, 1.3f);
    EXPECT_FLOAT_EQ(first->m_fCash, -0.2f);
    auto* second = static_cast<ExRightsEvent*>(list[1]);
    EXPECT_FLOAT_EQ(second->m_fFactor, 1.1f);
    EXPECT_FLOAT_EQ(second->m_fCash, 0.5f);
    EXPECT_EQ(ReadIniStringOr("LastUpdated", "exright.dat", "", GetFolderPath(FOLDER_SETTING) + "LumoStar.ini"),
              "20250101")
        << "the newest event read counts, also of a discarded twin";
    EXPECT_EQ(ReadAll(GetExRightsFilePath()), file);
}

TEST_F(ExRightsTableTest, SaveRoundTripsAndTruncatedFileKeepsWholeEvents)
{
    Bytes file(EXRIGHTS_FILE_HEADER_SIZE, 0);
    AppendStock(file, "600000", {{20230612, 0.3f, 0, 0, 0.2f}});
    AppendStock(file, "600036", {{20200102, 0.1f, 0, 0, 0}, {20210103, 0.2f, 0, 0, 0}}, false);
    // Seven bytes are less than one event, so the first event of 600036 stays whole and must
    // survive the load.
    file.resize(file.size() - 7);  // the second event of 600036 is cut
    ASSERT_TRUE(ReplaceFileContent(Scratch("cut.PWR"), file));
    ASSERT_EQ(LoadExRightsFile(Scratch("cut.PWR")), 2);
    StockCode b = Code(0x1101, "600036");
    ASSERT_EQ(GetExRightsListPtr(&b)->GetSize(), 1);

    DeleteFileA(GetExRightsFilePath());
    EXPECT_EQ(LoadExRightsFile(GetExRightsFilePath()), 0);
    FreeExRightsMap(FALSE);
    // Reloading from the saved file shows that the save puts the end marks in place, even for the
    // stock whose list was cut.
    ASSERT_EQ(LoadExRightsFile(""), 2);
    StockCode a = Code(0x1101, "600000");
    CPtrArray* events = GetExRightsListPtr(&a);
    ASSERT_EQ(events->GetSize(), 1);
    EXPECT_EQ(+static_cast<ExRightsEvent*>(events->GetAt(0))->m_nDate, 20230612);
}

TEST_F(ExRightsTableTest, EmptyImportKeepsTable)
{
    Bytes file(EXRIGHTS_FILE_HEADER_SIZE, 0);
    AppendStock(file, "600000", {{20230612, 0.3f, 0, 0, 0.2f}});
    ASSERT_TRUE(ReplaceFileContent(Scratch("one.PWR"), file));
    ASSERT_EQ(LoadExRightsFile(Scratch("one.PWR")), 1);
    Bytes headerOnly(EXRIGHTS_FILE_HEADER_SIZE, 0);
    // A header and an end mark without a stock count as no data, just like the absent file below.
    Append(headerOnly, EXRIGHTS_END_MARK);
    ASSERT_TRUE(ReplaceFileContent(Scratch("none.PWR"), headerOnly));
    EXPECT_EQ(LoadExRightsFile(Scratch("none.PWR")), 0);
    EXPECT_EQ(LoadExRightsFile(Scratch("absent.PWR")), 0);
    EXPECT_EQ(GetExRightsStockCount(), 1);
    EXPECT_EQ(ReadAll(GetExRightsFilePath()), file);
}

TEST_F(ExRightsTableTest, MissingStockGetsEmptyEntryAndNoTableGivesNull)
{
    StockCode a = Code(0x1101, "600000");
    // Without a table the lookup gives null, and the adjustment reports -1 instead of treating the
    // stock as one without events.
    EXPECT_EQ(GetExRightsListPtr(&a), nullptr) << "no table yet";
    KLineRecord bar{};
    EXPECT_EQ(AdjustBarsForExRights(&bar, 1, &a, EXRIGHTS_MODE_FORWARD), -1);
    ResetExRightsTable();
    CPtrArray out;
    // The list is given an entry beforehand, to show that the call empties it when the stock has
    // no events.
    out.Add(&bar);
    EXPECT_EQ(GetExRightsList(&a, &out), 0);
    EXPECT_EQ(out.GetSize(), 0);
    // The lookup itself added an empty entry for the stock, so the count rises from 0 to 1.
    EXPECT_EQ(GetExRightsStockCount(), 1);
    EXPECT_EQ(AdjustBarsForExRights(&bar, 1, &a, 0), -1) << "no mode";
}

// Makes a bar whose prices are all equal, so an adjustment that misses one of them shows up. With
// the unit 1000 used below, 10000 stands for 10.00.
KLineRecord DayBar(int32_t date, int32_t price)
{
    KLineRecord r{};
    r.m_nDate = date;
    r.m_nOpen = r.m_nHigh = r.m_nLow = r.m_nClose = r.m_nLevel = price;
    r.m_nVolume = 1000;
    r.m_nAmount = 500;
    return r;
}

// 送股 3 and 红利 2 per 10 shares: F = 0.3, D = 0.2.
TEST(ExRightsAdjust, ForwardBringsEarlierBarsDownToTheNewLevel)
{
    ExRightsEvent e = MakeExRightsEvent(20240610, 0.3f, 0, 0, 0.2f);
    CPtrArray events;
    events.Add(&e);
    KLineRecord before = DayBar(20240607, 10000);
    KLineRecord on = DayBar(20240610, 10000);
    AdjustKLineBar(&before, &events, EXRIGHTS_MODE_FORWARD, 1000, nullptr, EXRIGHTS_PERIOD_DAY);
    AdjustKLineBar(&on, &events, EXRIGHTS_MODE_FORWARD, 1000, nullptr, EXRIGHTS_PERIOD_DAY);
    // Forward adjustment computes (price + cash) / factor: (10.00 - 0.2) / 1.3 = 7.538. Volume and
    // amount are multiplied by the factor instead.
    EXPECT_EQ(before.m_nClose, 7538);
    EXPECT_EQ(before.m_nOpen, 7538);
    EXPECT_EQ(before.m_nLevel, 7538);
    // The factor is a 32-bit float (1.29999995), and results are truncated.
    EXPECT_EQ(before.m_nVolume, 1299);
    EXPECT_EQ(before.m_nAmount, 649);
    EXPECT_EQ(on.m_nClose, 10000) << "the ex-rights day itself is not adjusted";
}

TEST(ExRightsAdjust, BackwardScalesBarsFromTheEventOn)
{
    ExRightsEvent e = MakeExRightsEvent(20240610, 0.3f, 0, 0, 0.2f);
    CPtrArray events;
    events.Add(&e);
    // Starts from the forward result 7538; since each direction truncates, the way back ends at
    // 9999 and not at 10000.
    KLineRecord before = DayBar(20240607, 7538);
    KLineRecord on = DayBar(20240610, 7538);
    AdjustKLineBar(&before, &events, EXRIGHTS_MODE_BACKWARD, 1000, nullptr, EXRIGHTS_PERIOD_DAY);
    AdjustKLineBar(&on, &events, EXRIGHTS_MODE_BACKWARD, 1000, nullptr, EXRIGHTS_PERIOD_DAY);
    // Going backward, the bars before the event keep their values and those from its day on are
    // scaled, the reverse of the forward mode.
    EXPECT_EQ(before.m_nClose, 7538);
    EXPECT_EQ(before.m_nVolume, 1000);
    EXPECT_EQ(on.m_nClose, 9999) << "(7.538 x 1.3 + 0.2) x 1000, truncated";
    EXPECT_EQ(on.m_nVolume, 1299);
}

// 配股 5 per 10 shares at 4.00: the holder paid for the new shares, so the
// price without the event is lower by that payment.
TEST(ExRightsAdjust, BackwardTakesOffTheRightsPaymentAndForwardUndoesIt)
{
    ExRightsEvent e = MakeExRightsEvent(20240610, 0, 0.5f, 4.0f, 0);
    CPtrArray events;
    events.Add(&e);
    KLineRecord on = DayBar(20240610, 10000);
    AdjustKLineBar(&on, &events, EXRIGHTS_MODE_BACKWARD, 1000, nullptr, EXRIGHTS_PERIOD_DAY);
    EXPECT_EQ(on.m_nClose, 13000) << "(10.00 x 1.5 - 0.5 x 4.00) x 1000";
    KLineRecord before = DayBar(20240607, 13000);
    AdjustKLineBar(&before, &events, EXRIGHTS_MODE_FORWARD, 1000, nullptr, EXRIGHTS_PERIOD_DAY);
    EXPECT_EQ(before.m_nClose, 10000) << "(13.00 + 0.5 x 4.00) / 1.5 x 1000";
}

TEST(ExRightsAdjust, MinuteBarsUseTheirCalendarDate)
{
    ExRightsEvent e = MakeExRightsEvent(20240610, 1.0f, 0, 0, 0);
    CPtrArray events;
    events.Add(&e);
    // The packed stamp 3406071455 exceeds the int32 range and becomes negative in m_nDate, so the
    // adjustment has to read it back as unsigned to find the calendar date.
    KLineRecord earlier = DayBar(static_cast<int32_t>(MakePackedMinuteTime(2024, 6, 7, 14, 55)), 10000);
    KLineRecord later = DayBar(static_cast<int32_t>(MakePackedMinuteTime(2024, 6, 10, 9, 31)), 10000);
    AdjustKLineBar(&earlier, &events, EXRIGHTS_MODE_FORWARD, 1000, nullptr, EXRIGHTS_PERIOD_DAY);
    AdjustKLineBar(&later, &events, EXRIGHTS_MODE_FORWARD, 1000, nullptr, EXRIGHTS_PERIOD_DAY);
    EXPECT_EQ(earlier.m_nClose, 5000);
    // A bar from the morning of the ex-rights day already trades at the new level and stays as it
    // is.
    EXPECT_EQ(later.m_nClose, 10000);
}

TEST(ExRightsAdjust, WeekBarHoldingTheEventAdjustsOpenAndHighOnly)
{
    ExRightsEvent e = MakeExRightsEvent(20240611, 1.0f, 0, 0, 0);  // a Tuesday
    CPtrArray events;
    events.Add(&e);
    KLineRecord week = DayBar(20240614, 10000);  // the Friday of that week
    // The bar carries Friday's date but its week began before the Tuesday event. Open and high are
    // treated as old prices and halved by the factor 2, while the close is from after the event.
    AdjustKLineBar(&week, &events, EXRIGHTS_MODE_FORWARD, 1000, nullptr, EXRIGHTS_PERIOD_WEEK);
    EXPECT_EQ(week.m_nOpen, 5000);
    EXPECT_EQ(week.m_nHigh, 5000);
    EXPECT_EQ(week.m_nClose, 10000);
}

// Stands in for the real marker and records the calls in order. The info pointers are kept without
// ownership, so the events must outlive them.
class RecordingMarker : public CKLineInfoMarker {
public:
    void AttachInfo(KLineRecord*, int slot, void* info) override { attached.push_back({slot, info}); }
    void DetachInfo(KLineRecord*, int slot) override { detached.push_back(slot); }
    std::vector<std::pair<int, void*>> attached;
    std::vector<int> detached;
};

TEST(ExRightsAdjust, MarkerMarksTheBarOfTheEventAndClearsOthers)
{
    ExRightsEvent e = MakeExRightsEvent(20240610, 0.3f, 0, 0, 0.2f);
    CPtrArray events;
    events.Add(&e);
    RecordingMarker marker;
    KLineRecord on = DayBar(20240610, 10000);
    // Mode 0 changes no price, but a marker that is passed in is still told about the event.
    AdjustKLineBar(&on, &events, 0, 1000, &marker, EXRIGHTS_PERIOD_DAY);
    EXPECT_EQ(on.m_wFlags & KLINE_FLAG_EXRIGHTS_MARK, KLINE_FLAG_EXRIGHTS_MARK);
    ASSERT_EQ(marker.attached.size(), 1u);
    EXPECT_EQ(marker.attached[0].first, KLINE_INFO_EXRIGHTS_SLOT);
    // The marker receives the address of the event in the list, not of a copy.
    EXPECT_EQ(marker.attached[0].second, &e);
    EXPECT_EQ(on.m_nClose, 10000) << "marking only";

    KLineRecord other = DayBar(20240611, 10000);
    // The flag is set beforehand, to show that a bar without an event loses it and has its slot
    // detached.
    other.m_wFlags = KLINE_FLAG_EXTRA;
    AdjustKLineBar(&other, &events, EXRIGHTS_MODE_FORWARD, 1000, &marker, EXRIGHTS_PERIOD_DAY);
    EXPECT_EQ(other.m_wFlags & KLINE_FLAG_EXTRA, 0);
    EXPECT_EQ(marker.detached, std::vector<int>{KLINE_INFO_EXRIGHTS_SLOT});
}

TEST(ExRightsAdjust, GarbageFactorsSaturateInsteadOfOverflowing)
{
    ExRightsEvent e = MakeExRightsEvent(20240610, -1.0f, 0, 0, 0);  // factor 0
    CPtrArray events;
    events.Add(&e);
    KLineRecord bar = DayBar(20240607, 10000);
    AdjustKLineBar(&bar, &events, EXRIGHTS_MODE_FORWARD, 1000, nullptr, EXRIGHTS_PERIOD_DAY);
    // The factor is 1 - 1 = 0. Dividing the price by it has no finite result, so the price ends at
    // the largest int32, while the volume, multiplied by it, becomes 0.
    EXPECT_EQ(bar.m_nClose, INT32_MAX);
    EXPECT_EQ(bar.m_nVolume, 0);
}

TEST(ExRightsAdjust, SameWeek)
{
    // Distance alone does not decide: Tuesday to Friday and Friday to Monday are both three days,
    // and only the first pair shares a week. A span of six days is refused whether it starts on a
    // Sunday or a Monday.
    struct Case {
        int32_t a, b;
        int expected;
    } cases[] = {
        {20240613, 20240614, 1},  // Thursday, Friday
        {20240614, 20240617, 0},  // Friday, next Monday
        {20240610, 20240616, 0},  // six days apart
        {20240609, 20240615, 0},  // Sunday to Saturday is six days
        {20240617, 20240610, 0},
        {20240612, 20240612, 1},
        {20240611, 20240614, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSameWeek(c.a, c.b), c.expected) << c.a << " " << c.b;
}

// --- quote fields -----------------------------------------------------------

StockSnapshot Snapshot()
{
    StockSnapshot s{};
    // Writes by byte offset, so these numbers are tied to the layout of StockSnapshot and must
    // change with it. memcpy avoids alignment and aliasing trouble.
    auto put = [&s](int at, int32_t v) { std::memcpy(reinterpret_cast<uint8_t*>(&s) + at, &v, 4); };
    put(44, 10000);   // previous close
    put(48, 2000);    // five-day average volume
    put(52, 119);     // minute index
    put(76, 10100);   // open
    put(80, 10500);   // high
    put(84, 9800);    // low
    put(88, 10200);   // last
    put(92, 12000);   // total volume
    float amount = 1.224e7f;
    std::memcpy(reinterpret_cast<uint8_t*>(&s) + 96, &amount, 4);
    put(100, 10190);  // bid 1
    put(104, 300);
    put(140, 10210);  // ask 1
    put(144, 100);
    put(180, 100);    // volume unit
    s.m_dEarningsPerShare = 0.5;
    s.m_nMinutesPerDay = 240;
    return s;
}

TEST(QuoteFields, FieldsByIdAndTheirMarkers)
{
    StockSnapshot s = Snapshot();
    // Prices are divided by the unit 1000 and volumes by the volume unit 100. Field 13 is the
    // day's range, (10500 - 9800) / 10000 = 7 percent, and field 14 the change, 200 / 10000 = 2
    // percent. Field 15 compares the best bid and ask volumes: (300 - 100) / (300 + 100) = 50
    // percent.
    struct Case {
        int id;
        double expected;
    } cases[] = {
        {3, 10.0}, {10059, 10.0}, {7, 10.2}, {8, 120.0}, {10, 1224.0},
        {12, 0.2}, {13, 7.0}, {14, 2.0}, {15, 50.0}, {16, 2.0},
        {17, 240 * 120.0 * 100 / (120 * 20.0) * 0.0001}, {18, 3.0}, {20, 10.19}, {21, 10.21},
        {39, 10200 / (1000 * 0.5)}, {40, 1.0}, {1, FINANCE_NO_VALUE}, {99999, FINANCE_NO_VALUE},
    };
    // Field 17 uses 120 elapsed minutes because the minute index 119 counts from 0, and an average
    // volume of 2000 / 100 = 20. The comparison allows for rounding in such chains of divisions.
    for (const Case& c : cases)
        EXPECT_NEAR(GetQuoteField(&s, c.id, 1000).m_dValue, c.expected, 1e-9) << "field " << c.id;

    StockSnapshot empty{};
    // In a zeroed snapshot the divisors of these four fields are 0, so they give the marker
    // instead of infinity or NaN. Field 37 differs and gives 0.
    EXPECT_EQ(GetQuoteField(&empty, 14, 1000).m_dValue, FINANCE_NO_VALUE);
    EXPECT_EQ(GetQuoteField(&empty, 13, 1000).m_dValue, FINANCE_NO_VALUE);
    EXPECT_EQ(GetQuoteField(&empty, 15, 1000).m_dValue, FINANCE_NO_VALUE);
    EXPECT_EQ(GetQuoteField(&empty, 17, 1000).m_dValue, FINANCE_NO_VALUE);
    EXPECT_EQ(GetQuoteField(&empty, 37, 1000).m_dValue, 0.0);
    EXPECT_EQ(GetQuoteField(nullptr, 7, 1000).m_dValue, FINANCE_NO_VALUE);
    EXPECT_EQ(GetQuoteField(&s, 7, 0).m_dValue, 10200.0) << "a unit of 0 counts as 1";
}

}  // namespace
