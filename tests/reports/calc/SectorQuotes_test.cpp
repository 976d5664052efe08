// The sector quote request's bytes and its answer copied into the sector
// table's snapshot, with the quote log; short or inconsistent answers are
// refused and the snapshot keeps its quotes.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/RecordHelpers.h"
#include "core/StockInfo.h"
#include "reports/calc/BlockStatTable.h"
#include "reports/calc/SectorQuotes.h"

namespace {

// Value initialisation zeroes any byte that Set leaves alone, so the raw memcmp checks on packets
// compare defined contents.
StockCode Code(uint16_t market, const char* text)
{
    StockCode code{};
    code.Set(market, text);
    return code;
}

// One quote in the order an answer carries it: an eight-byte code, then four four-byte values, 24
// bytes in all. The open value ends up in the snapshot's basePrice.
struct Item {
    StockCode code;
    int32_t open, last, volume;
    float amount;
};

// Lays the answer out by hand, so the parser is held to fixed offsets: type at 0,
// kSectorQuoteFields at 16, byte length of the item data at 24, items from 28. Two items give a
// length of 48 and an answer of 76 bytes.
std::vector<uint8_t> Answer(const std::vector<Item>& items)
{
    std::vector<uint8_t> answer(28 + 24 * items.size(), 0);
    const uint16_t type = 0x0202;
    const uint32_t bytes = static_cast<uint32_t>(24 * items.size());
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + 16, &kSectorQuoteFields, 4);
    std::memcpy(answer.data() + 24, &bytes, 4);
    for (size_t i = 0; i < items.size(); ++i) {
        // Fields are copied one by one to explicit offsets, so padding or reordering inside Item
        // cannot change the bytes.
        uint8_t* at = answer.data() + 28 + 24 * i;
        std::memcpy(at, &items[i].code, 8);
        std::memcpy(at + 8, &items[i].open, 4);
        std::memcpy(at + 12, &items[i].last, 4);
        std::memcpy(at + 16, &items[i].volume, 4);
        std::memcpy(at + 20, &items[i].amount, 4);
    }
    return answer;
}

}  // namespace

// Three codes make 36 + 24 = 60 bytes: the list fills offsets 32 to 55 and a zero word closes the
// packet at 56. The first code also stands alone at offset 8.
TEST(SectorQuoteRequest, CarriesTheFieldsTheCodeListAndItsCount)
{
    const std::vector<StockCode> codes{Code(0x1101, "600000"), Code(0x1201, "000001"), Code(0x1101, "600519")};
    const std::vector<uint8_t> packet = BuildSectorQuoteRequest(codes, 7, 0x12345678);
    ASSERT_EQ(packet.size(), 36u + 8 * 3);
    auto u16 = [&](size_t at) { uint16_t v; std::memcpy(&v, packet.data() + at, 2); return v; };
    auto u32 = [&](size_t at) { uint32_t v; std::memcpy(&v, packet.data() + at, 4); return v; };
    EXPECT_EQ(u16(0), 0x0202);
    EXPECT_EQ(packet[2], 7);
    EXPECT_EQ(packet[3], 0);
    EXPECT_EQ(u32(4), 0x12345678u);
    EXPECT_EQ(std::memcmp(packet.data() + 8, &codes[0], 8), 0);
    // 60 bytes less the first 20 leave 40, which is five units for three codes.
    EXPECT_EQ(u16(16), 5) << "n + 2 eight-byte units after the header";
    EXPECT_EQ(u32(20), 57u);
    EXPECT_EQ(u32(24), 0u);
    EXPECT_EQ(u16(28), 0x0800);
    EXPECT_EQ(u16(30), 3);
    EXPECT_EQ(std::memcmp(packet.data() + 32, codes.data(), 24), 0);
    EXPECT_EQ(u32(56), 0u);
    // An empty code list gives no packet at all, not one with a count of zero.
    EXPECT_TRUE(BuildSectorQuoteRequest({}, 1, 1).empty());
}

TEST(SectorQuoteAnswer, FillsTheSnapshotAndWritesTheQuoteLog)
{
    CBlockStatTable table;
    CPtrArray none;
    const StockCode bank = Code(0x1101, "600000");
    const StockCode wine = Code(0x1101, "600519");
    const StockCode old = Code(0x1201, "000002");
    table.AddBlock("测试板块", none);
    // This quote's code is absent from the answer, so it tells replacement from merging: a merge
    // would leave three quotes in the final view instead of two.
    SnapshotQuote stale{};
    stale.stock = old;
    table.StoreQuote(stale);

    // The process id keeps test processes running at the same time from sharing one log file.
    const auto log = std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "TextHq.dat");
    const std::vector<uint8_t> answer = Answer({{bank, 1000, 1100, 5000, 5.5e6f}, {wine, 17000, 16800, 300, 5.04e6f}});
    ASSERT_EQ(CopySectorAnswer(answer.data(), static_cast<int>(answer.size()), table, log.string()), 2);

    // Readers see the quotes of members only: a block holding all three
    // shows which quotes the snapshot has.
    table.ClearBlocks();
    CStockInfo a, b, c;
    a.m_code = bank;
    b.m_code = wine;
    c.m_code = old;
    CPtrArray members;
    members.Add(&a);
    members.Add(&b);
    members.Add(&c);
    table.AddBlock("全部", members);
    const CBlockStatTable::View view = table.TakeView();
    ASSERT_EQ(view.quotes.size(), 2u) << "the old snapshot was replaced";
    const SnapshotQuote& q = view.quotes.at(GetCodeString(&bank));
    EXPECT_EQ(q.basePrice, 1000);
    EXPECT_EQ(q.lastPrice, 1100);
    EXPECT_EQ(q.volume, 5000u);
    EXPECT_FLOAT_EQ(q.amount, 5.5e6f);

    // Binary mode keeps the line ends untranslated, since the expected text includes "\r\n".
    std::ifstream in(log, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("代码:" + std::string(GetCodeString(&bank).GetString()) +
                        " \t最新价: 1100 \t开盘价: 1000 \t金额: 5500000.000 \t总手: 5000\r\n"),
              std::string::npos)
        << text;
    std::filesystem::remove(log);
}

TEST(SectorQuoteAnswer, AnAnswerShorterThanItsItemsIsRefusedAndTheSnapshotKept)
{
    const StockCode bank = Code(0x1101, "600000");
    const std::vector<uint8_t> whole = Answer({{bank, 1000, 1100, 5000, 1.0f}});
    // Changes only the stated length; the answer still holds one item in 52 bytes.
    auto withLength = [&](uint32_t bytes) {
        std::vector<uint8_t> a = whole;
        std::memcpy(a.data() + 24, &bytes, 4);
        return a;
    };
    // The first case ends before the length field at 24. A stated 48 needs 76 bytes where 52
    // exist. 0xFFFFFFF0 is a multiple of 24, so a divisibility check alone lets it through, and
    // adding 28 in 32 bits wraps to 12, which would seem to fit.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"header only", std::vector<uint8_t>(whole.begin(), whole.begin() + 20)},
        {"item cut", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
        {"two items said", withLength(48)},
        {"huge length", withLength(0xFFFFFFF0)},
    };
    for (const auto& c : cases) {
        CBlockStatTable table;
        CStockInfo stock;
        stock.m_code = bank;
        CPtrArray members;
        members.Add(&stock);
        table.AddBlock("一", members);
        SnapshotQuote kept{};
        kept.stock = bank;
        // The marker price differs from the answer's 1100, so a partly applied answer would show
        // up even though the code is the same.
        kept.lastPrice = 42;
        table.StoreQuote(kept);
        EXPECT_EQ(CopySectorAnswer(c.bytes.data(), static_cast<int>(c.bytes.size()), table, ""), -1) << c.what;
        const auto view = table.TakeView();
        ASSERT_EQ(view.quotes.size(), 1u) << c.what;
        EXPECT_EQ(view.quotes.begin()->second.lastPrice, 42) << c.what;
    }
}
