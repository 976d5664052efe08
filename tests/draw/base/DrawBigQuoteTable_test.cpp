/*
 * Checks a table that shows the quote of one stock, along the path from request to picture. The
 * table is given its stock, builds a request packet with a serial, takes in an answer and draws
 * the prices from it. An answer counts only when its serial is that of the latest request and its
 * length covers the item, so a test has to make a request before it can feed a quote. Answers are
 * built by hand as raw bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "comm/Packet.h"
#include "core/StockInfo.h"
#include "draw/base/DrawBigQuoteTable.h"
#include "draw/base/RequestGrouping.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

// A 0x0201 answer with one item of a Shanghai stock: code, common part,
// and the market block at 192 with open, high, low and last.
std::vector<uint8_t> QuoteAnswer(BYTE serial, const StockCode& code, int32_t open, int32_t high, int32_t low,
                                 int32_t last)
{
    // 20 bytes of header, then one item of 192 common bytes and a 112 byte market block: 324 in
    // all. What is not filled in below stays zero.
    std::vector<uint8_t> a(20 + 192 + 112, 0);
    uint16_t type = PKT_CODE_LIST_QUOTES;
    std::memcpy(a.data(), &type, 2);
    a[2] = serial;
    int16_t count = 1;
    std::memcpy(a.data() + 16, &count, 2);
    std::memcpy(a.data() + 20, &code, 8);
    int32_t values[] = {open, high, low, last};
    // The prices follow each other from byte 212 to 227, in the order open, high, low, last.
    std::memcpy(a.data() + 20 + 192, values, sizeof(values));
    return a;
}

class BigQuoteTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stock.m_code.Set(0x1101, "600000");
        stock.SetName("浦发银行");
        // The drawing test's last prices, 1100 and 900, lie 100 above and below this one, which
        // makes one a rise and the other a fall.
        stock.m_nRefPrice = 1000;
    }
    CStockInfo stock;
    RECT rect{0, 0, 320, 200};
};

TEST_F(BigQuoteTableTest, NoStockNoRequest)
{
    CDrawBigQuoteTable table(&rect);
    // Starts at -1 so that the 0 expected below can only have been written by the call.
    short length = -1;
    EXPECT_EQ(table.MakeRequest(nullptr, 5, &length, 0, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(length, 0);
}

TEST_F(BigQuoteTableTest, RequestsItsStockAndTakesOnlyItsAnswers)
{
    CDrawBigQuoteTable table(&rect);
    table.SetStockInfos(&stock, 1, nullptr);
    BYTE serial = NextRequestSerial(1);
    short length = 0;
    auto* packet = static_cast<uint8_t*>(table.MakeRequest(nullptr, serial, &length, 0, nullptr, nullptr, nullptr));
    ASSERT_NE(packet, nullptr);
    ASSERT_EQ(length, BIG_QUOTE_REQUEST_SIZE);
    RequestHeader header{};
    std::memcpy(&header, packet, sizeof(header));
    EXPECT_EQ(header.m_wType, 0x0201);
    EXPECT_EQ(header.m_bySerial, serial);
    EXPECT_EQ(header.m_dwOwner, table.GetOwnerKey());
    EXPECT_EQ(header.m_nCount, 1);
    StockCode code;
    std::memcpy(&code, packet + 20, 8);
    EXPECT_EQ(code, stock.m_code);
    // The packet belongs to the caller and is released here, after the header and code have been
    // copied out of it.
    FreeRequestPacket(packet);

    // The cast keeps the serial within one byte: for serial 0 the stale one is 255, which still
    // differs.
    std::vector<uint8_t> stale = QuoteAnswer(static_cast<BYTE>(serial - 1), stock.m_code, 990, 1150, 950, 1100);
    table.OnUpdate(stale.data(), nullptr, static_cast<int>(stale.size()));
    EXPECT_FALSE(table.HasQuote()) << "an answer to an older request";
    std::vector<uint8_t> cut = QuoteAnswer(serial, stock.m_code, 990, 1150, 950, 1100);
    // Serial and content are right; only the stated length is short. 100 bytes leave 80 for an
    // item of 304, although the count says one item is there.
    table.OnUpdate(cut.data(), nullptr, 100);
    EXPECT_FALSE(table.HasQuote()) << "an answer shorter than its item";
    table.OnUpdate(cut.data(), nullptr, -1);
    EXPECT_FALSE(table.HasQuote()) << "an answer of unknown length";
    // The same buffer with its true length is accepted, so the refusals above came from the length
    // alone and did not use up the pending request.
    table.OnUpdate(cut.data(), nullptr, static_cast<int>(cut.size()));
    ASSERT_TRUE(table.HasQuote());
    EXPECT_EQ(table.GetQuote().last, 1100);
    EXPECT_EQ(table.GetQuote().low, 950);
}

TEST_F(BigQuoteTableTest, DrawsTheDaysChangeAsASentence)
{
    struct Case {
        const char* label;
        int32_t last;
        COLORREF color;
        COLORREF other;
    } cases[] = {{"up", 1100, RGB(255, 0, 0), RGB(0, 255, 0)}, {"down", 900, RGB(0, 255, 0), RGB(255, 0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CDrawBigQuoteTable table(&rect);
        table.SetStockInfos(&stock, 1, nullptr);
        BYTE serial = NextRequestSerial(1);
        short length = 0;
        // The packet itself is not needed, but making it gives the table the serial that the
        // answer below has to carry.
        FreeRequestPacket(table.MakeRequest(nullptr, serial, &length, 0, nullptr, nullptr, nullptr));
        std::vector<uint8_t> answer = QuoteAnswer(serial, stock.m_code, 990, 1150, 950, c.last);
        table.OnUpdate(answer.data(), nullptr, static_cast<int>(answer.size()));
        tt::ScratchDC scratch(320, 200, RGB(255, 255, 255));
        table.Draw(CDC::FromHandle(scratch.dc()), &rect);
        tt::SavePng(scratch.dc(), testing_support::PicturePath(std::string("bigquote-") + c.label + ".png"));
        tt::PixelGrid px = scratch.Pixels();
        EXPECT_GT(px.Count(c.color), 20) << "the change sentence";
        // The colours are compared exactly, so a single pixel of the opposite colour fails the
        // case.
        EXPECT_EQ(px.Count(c.other), 0);
        EXPECT_GT(px.Count(RGB(0, 0, 0)), 50) << "the prices in black";
        EXPECT_GT(px.Count(RGB(0x96, 0x96, 0x96)) + px.Count(RGB(0x64, 0x64, 0x64)), 20) << "title and labels";
    }
}

}  // namespace
