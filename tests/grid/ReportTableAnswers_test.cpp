// The report table's answer routing, its statistics records (0x0509) and
// money-flow lists (0x0B07, 0x0B0C).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "comm/Packet.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "grid/table/QKGridTable.h"
#include "tests/support/MessageLoop.h"

namespace {

// Written at offset 4 of each packet the table should accept as its own and passed to
// DispatchAnswer as the table's key. The routing test puts 99 there instead to stand for another
// table.
constexpr uint32_t kOwner = 0x1234;
const std::vector<int> kColumns = {10058, 10047, 10049, 10138, 10141, 10144, 10128, 10130, 10247, 10248, 10249, 10250};

// Copies as many bytes as T has, so the type of the argument decides the field's width; callers
// name T where a literal would otherwise go in as a 4-byte int. Nothing checks the end of the
// packet, so the packet must be sized before the write.
template <typename T>
void Put(std::vector<uint8_t>& packet, size_t at, T value)
{
    std::memcpy(packet.data() + at, &value, sizeof value);
}

// An answer header: type, serial, owner key.
std::vector<uint8_t> Header(uint16_t type, uint8_t serial, uint32_t owner, size_t size)
{
    // Fields that a test leaves alone read as zero. The size must be at least 8, because the owner
    // key ends there; the case "shorter than a header" uses 12 and so still fits these writes.
    std::vector<uint8_t> packet(size, 0);
    Put(packet, 0, type);
    packet[2] = serial;
    Put(packet, 4, owner);
    return packet;
}

class ReportAnswersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_stocks = grid_test::MakeStocks(200);
        ASSERT_TRUE(m_host.CreateHost(900, 400));
        // The table is a member of the fixture, not a heap object, so destroying its window must
        // not delete it.
        m_table.m_deleteOnDestroy = 0;
        ASSERT_NE(m_table.Create(CRect(0, 0, 900, 400), &m_host, 0, WS_CHILD | WS_VISIBLE), 0u);
        m_table.SetColumnIDs(kColumns, 2);
        // Row 0 is the header, so stock i stands in row i + 1: m_stocks[0] in row 1, m_stocks[150]
        // in row 151. The expectations below rely on this shift.
        m_table.SetRecords(grid_test::Pointers(m_stocks));
    }
    void TearDown() override
    {
        // The table's window goes before its host, and the queue is emptied last so that messages
        // left by either do not reach the next test.
        m_table.DestroyWindow();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
    }
    std::string Cell(int row, int id) { return m_table.GetItemText(row, m_table.FindColumnIndex(id)).GetString(); }
    // With 0 the current serial is read, so a packet built from it counts as an answer to the
    // current request; the routing test passes 1 first to move the serial on.
    static uint8_t Serial() { return NextRequestSerial(0); }

    // 0x0509 items of kind 100: the code and three counts.
    std::vector<uint8_t> Kind100(const std::vector<std::pair<int, int32_t>>& items, int32_t count, uint8_t serial)
    {
        // The count field is given apart from the items, so a test can announce more items than
        // the packet holds. Each item takes 20 bytes: an 8-byte code, then value, value + 1 and
        // value + 2, so {0, 7} carries 7, 8 and 9 for stock 0.
        std::vector<uint8_t> packet = Header(0x0509, serial, kOwner, 24 + 20 * items.size());
        Put<uint16_t>(packet, 16, 100);
        Put(packet, 20, count);
        size_t at = 24;
        for (auto [stock, value] : items) {
            Put(packet, at, m_stocks[static_cast<size_t>(stock)]->m_code);
            Put(packet, at + 8, value);
            Put(packet, at + 12, value + 1);
            Put(packet, at + 16, value + 2);
            at += 20;
        }
        return packet;
    }
    // One money-flow item per stock (to the current request): inflow and
    // outflow of each class.
    std::vector<uint8_t> MoneyFlow(uint16_t type, uint32_t owner, const std::vector<int>& stocks)
    {
        // Items start at 20 here, not at 24 as in the statistics, because the count sits at 16
        // where the statistics keep their kind.
        std::vector<uint8_t> packet = Header(type, Serial(), owner, 20 + kMoneyFlowItemSize * stocks.size());
        Put(packet, 16, static_cast<int32_t>(stocks.size()));
        size_t at = 20;
        for (int stock : stocks) {
            Put(packet, at, m_stocks[static_cast<size_t>(stock)]->m_code);
            // The four classes lie 30 bytes apart, each with its inflow 4 bytes before its
            // outflow: the first pair at 18 and 22 of the item, the last at 108 and 112.
            for (size_t k = 0; k < 4; ++k) {
                Put(packet, at + 18 + 30 * k, 3000000.0f);  // 300万 in
                Put(packet, at + 22 + 30 * k, 1000000.0f);  // 100万 out
            }
            at += kMoneyFlowItemSize;
        }
        return packet;
    }

    std::vector<std::unique_ptr<CStockInfo>> m_stocks;
    grid_test::HostWnd m_host;
    CQKGridTable m_table;
};

TEST_F(ReportAnswersTest, AnswersAreTakenByTypeOwnerAndSerial)
{
    // Moves the serial on, so that now - 1 belongs to an earlier request. The cast to uint8_t
    // below keeps this right at the wrap, where 0 is preceded by 255.
    NextRequestSerial(1);
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        int taken;
    };
    const uint8_t now = Serial();
    const uint8_t old = static_cast<uint8_t>(now - 1);
    // The refused copies carry the same 7 as the accepted packet, so the cells could not tell them
    // apart; the return value is what shows a refusal. Money flow and pushed quotes are accepted
    // with the foreign owner 99, and the quotes with an old serial as well.
    const Case cases[] = {
        {"own statistics", Kind100({{0, 7}}, 1, now), 1},
        {"statistics of another table", [&] { auto p = Kind100({{0, 7}}, 1, now); Put<uint32_t>(p, 4, 99); return p; }(), 0},
        {"statistics of an older request", Kind100({{0, 7}}, 1, old), 0},
        {"money flow of anyone", MoneyFlow(0x0B0C, 99, {1}), 1},
        {"pushed quotes of anyone", Header(0x0A01, old, 99, 20), 1},
        {"an unknown type", Header(0x0777, now, kOwner, 40), 0},
        {"shorter than a header", Header(0x0509, now, kOwner, 12), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_table.DispatchAnswer(c.packet.data(), c.packet.size(), kOwner), c.taken) << c.name;
    EXPECT_EQ(Cell(1, 10138), "7") << "the own answer filled its row";
    EXPECT_EQ(Cell(2, 10247), "+300") << "the money flow filled its row";
}

TEST_F(ReportAnswersTest, StatisticsFillTheVisibleRowsOfTheirCodes)
{
    // Stocks 0, 3 and 150 belong to rows 1, 4 and 151. The return value counts rows filled, not
    // items read, hence 2 of 3.
    auto packet = Kind100({{0, 7}, {3, -2}, {150, 9}}, 3, Serial());
    EXPECT_EQ(m_table.OnAnswerRecords(packet.data(), packet.size()), 2) << "row 151 is off screen";
    EXPECT_EQ(Cell(1, 10138), "7");
    EXPECT_EQ(Cell(1, 10141), "8");
    EXPECT_EQ(Cell(1, 10144), "9");
    EXPECT_EQ(Cell(4, 10138), "-2");
    EXPECT_EQ(Cell(151, 10138), "");

    // Kind 101: a positive count goes to the rising column, a negative one to the falling.
    std::vector<uint8_t> counts = Header(0x0509, Serial(), kOwner, 24 + 2 * 18);
    // Items of this kind take 18 bytes, with the count as 16 bits behind the code: the first item
    // at 24 with its count at 32, the second at 42 with its count at 50.
    Put<uint16_t>(counts, 16, 101);
    Put<int32_t>(counts, 20, 2);
    Put(counts, 24, m_stocks[5]->m_code);
    Put<int16_t>(counts, 32, 4);
    Put(counts, 42, m_stocks[6]->m_code);
    Put<int16_t>(counts, 50, -3);
    m_table.OnAnswerRecords(counts.data(), counts.size());
    EXPECT_EQ(Cell(6, 10128), "4");
    EXPECT_EQ(Cell(6, 10130), "");
    EXPECT_EQ(Cell(7, 10130), "-3");
}

TEST_F(ReportAnswersTest, StatisticsAreReadOnlyAsFarAsTheAnswerGoes)
{
    struct Case {
        const char* name;
        uint16_t kind;
        int32_t count;
        size_t cut;
        int filled;
    };
    // Two items make 24 + 2 * 20 = 64 bytes. Cutting 10 leaves 54, where the first item, ending at
    // 44, is whole and the second is not, so one row is filled. A count of 50 stops at the two
    // items present.
    for (const Case& c : {Case{"count beyond the items", 100, 50, 0, 2}, Case{"half an item cut off", 100, 2, 10, 1},
                          Case{"no items", 100, 0, 0, 0}, Case{"a kind the table ignores", 103, 2, 0, 0}}) {
        auto packet = Kind100({{10, 1}, {11, 2}}, c.count, Serial());
        Put(packet, 16, c.kind);
        packet.resize(packet.size() - c.cut);
        EXPECT_EQ(m_table.OnAnswerRecords(packet.data(), packet.size()), c.filled) << c.name;
    }
}

TEST_F(ReportAnswersTest, ACodeListReplacesOnlyTheRecordsBothHold)
{
    // The market tables know four stocks; the table shows the first two.
    const std::vector<const CStockInfo*> known = grid_test::InstallMarketStocks(4);
    m_table.SetRecords({known[0], known[1]});

    // Three codes, the second unknown, for a table of two rows.
    StockCode unknown;
    // A code that none of the four installed stocks has, so the lookup for the second row fails.
    unknown.Set(0x1101, "999999");
    const std::vector<StockCode> codes = {known[3]->m_code, unknown, known[2]->m_code};
    std::vector<uint8_t> packet = Header(0x0509, Serial(), kOwner, 24 + 8 * codes.size());
    Put<uint16_t>(packet, 16, 102);
    Put<int32_t>(packet, 20, 3);
    for (size_t i = 0; i < codes.size(); ++i)
        Put(packet, 24 + 8 * i, codes[i]);
    // Only row 1 changes: the second code finds no stock, and the third is known but has no row,
    // since the table holds two records.
    EXPECT_EQ(m_table.OnAnswerRecords(packet.data(), packet.size()), 1);
    EXPECT_TRUE(m_table.RecordsFromList());
    ASSERT_EQ(m_table.GetRowCount(), 3) << "the rows stay";
    EXPECT_EQ(m_table.GetRowRecord(1), known[3]);
    EXPECT_EQ(Cell(1, 10058), "600003") << "the row shows its new stock";
    EXPECT_EQ(m_table.GetRowRecord(2), known[1]) << "an unknown code leaves its record";
    // The rows point at stocks owned by the market tables, so the table lets go of them before
    // those tables are freed.
    m_table.SetRecords({});
    FreeAllMarkets();
}

TEST_F(ReportAnswersTest, MoneyFlowFillsInflowOutflowAndNet)
{
    // Stock 2 is in row 3, while stock 180 would be in row 181, below the visible part. The method
    // is called directly, past the routing by type and owner.
    const auto packet = MoneyFlow(0x0B07, 99, {2, 180});
    EXPECT_EQ(m_table.OnAnswerMoneyFlow(packet.data(), packet.size()), 1) << "only the visible row";
    EXPECT_EQ(Cell(3, 10247), "+300");
    EXPECT_EQ(Cell(3, 10248), "-100") << "outflow shows in the fall colour";
    EXPECT_EQ(Cell(3, 10249), "+200");
    // Each class brings 300 in and 100 out, a net of 200, and four times 200 gives 800.
    EXPECT_EQ(Cell(3, 10250), "+800") << "net of the four classes";
    // The count still says two items, but the length ends one byte before the first is complete,
    // so the length has the last word.
    EXPECT_EQ(m_table.OnAnswerMoneyFlow(packet.data(), 20 + kMoneyFlowItemSize - 1), 0) << "a cut item is not read";
}

// A text written for measuring widens its column by its GBK width, without
// its "<sub>" marks: an ASCII number by its length, Chinese by two a character.
TEST_F(ReportAnswersTest, MeasuredTextsWidenTheirColumnsByTheirGbkWidth)
{
    struct Case {
        const char* text;
        int width;
    };
    const int name = m_table.FindColumnIndex(10047);
    for (const Case& c : {Case{"+123456789012.50", 17}, Case{"万科<sub>A</sub>股份有限公司", 18}}) {
        ReportColumn* column = m_table.GetColumnDescriptor(0, name);
        // Starts each text from a width of 1, so that neither the names already shown nor the
        // previous text can hide the result. The expected widths are one more than the text: 16
        // characters give 17, and eight Chinese characters with the A give 17 + 1 = 18.
        column->m_measuredWidth = 1;
        m_table.SetCellText(1, name, c.text, 0x10);
        EXPECT_EQ(column->m_measuredWidth, c.width) << c.text;
    }
}

}  // namespace
