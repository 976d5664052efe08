#pragma once
// A local data server with the quote answers, the answer storage and the
// ex-rights adjustment joined to it, over a Shanghai and a Shenzhen market
// with their intraday files: requests are asked and answers stored through
// the server's handler, as the page frames do.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "comm/local/DataAccessLinks.h"
#include "comm/local/ExRightsAdjust.h"
#include "comm/local/LocalCommHandler.h"
#include "comm/local/LocalServerLinks.h"
#include "core/ExRightsTable.h"
#include "core/FinanceTable.h"
#include "core/InfoTreeLoader.h"
#include "tests/comm/local/LocalTestSupport.h"

namespace data2_test {

using Bytes = std::vector<uint8_t>;
using local_test::Code;

template <class T>
void Put(Bytes& b, size_t offset, T value)
{
    if (b.size() < offset + sizeof(T))
        b.resize(offset + sizeof(T), 0);
    std::memcpy(b.data() + offset, &value, sizeof(T));
}

template <class T>
T Get(const Bytes& b, size_t offset)
{
    return local_test::At<T>(b, offset);
}

// A request of the type, serial 9, owner key 0x12345678, stock at +8.
inline Bytes Request(uint16_t type, int16_t count, size_t length, const StockCode& stock = Code(0x1101, "600000"))
{
    Bytes r(length, 0);
    Put<uint16_t>(r, 0, type);
    r[2] = 9;
    Put<uint32_t>(r, 4, 0x12345678);
    Put<StockCode>(r, 8, stock);
    Put<int16_t>(r, 16, count);
    return r;
}

// An answer header of the type for the stock.
inline Bytes Answer(uint16_t type, size_t length, const StockCode& stock = Code(0x1101, "600000"))
{
    Bytes a(length, 0);
    Put<uint16_t>(a, 0, type);
    Put<StockCode>(a, 8, stock);
    return a;
}

class QuoteServerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        local_test::ResetDataRoot();
        shanghai = local_test::MakeMarket(
            0x1100, {{0x1100, "1A0001"}, {0x1101, "600000"}, {0x1101, "600036"}, {0x1102, "900901"}});
        shenzhen = local_test::MakeMarket(0x1200, {{0x1200, "2A01"}, {0x1201, "000001"}});
        ASSERT_TRUE(OpenMarketIntradayFile(shanghai, TRUE));
        ASSERT_TRUE(OpenMarketIntradayFile(shenzhen, TRUE));
        SiteRecord site{};
        site.m_dwOwnerWnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(recorder.Handle()));
        ASSERT_TRUE(GetLocalCommHandler()->Open(&site, &handle));
        InstallDataAccessLinks();
    }
    void TearDown() override
    {
        GetLocalCommHandler()->Close(handle);
        CloseAllIntradayFiles();
        FreeAllMarkets();
        SetQuoteAnswerBuilder(nullptr);
        SetAnswerStorage(nullptr);
        SetExRightsAdjuster(nullptr);
        SetInfoTreeLinks({});
        FreeFinanceMap(TRUE);
        FreeExRightsMap(TRUE);
    }
    // Every complete answer a request gets.
    std::vector<Bytes> AnswersOf(Bytes request)
    {
        recorder.notifications.clear();
        LocalSendDescriptor d;
        d.m_wKind = LOCAL_ASK;
        d.m_dwLength = static_cast<uint32_t>(request.size());
        d.m_pData = request.data();
        d.m_dwExtra = LOCAL_MODE_ALL;
        GetLocalCommHandler()->Send(handle, &d);
        return recorder.Answers();
    }
    // The one answer, or an empty packet.
    Bytes AnswerOf(Bytes request)
    {
        auto answers = AnswersOf(std::move(request));
        EXPECT_LE(answers.size(), 1u);
        return answers.empty() ? Bytes{} : answers[0];
    }
    // Hands a received answer to the server for storing, as the page frame does.
    void Store(Bytes answer)
    {
        LocalSendDescriptor d;
        d.m_wKind = LOCAL_SAVE_ANSWER;
        d.m_dwLength = d.m_dwExtra = static_cast<uint32_t>(answer.size());
        d.m_pData = answer.data();
        GetLocalCommHandler()->Send(handle, &d);
    }
    // Writes a quote image: C0..C5 and the market block values P0.. .
    static void PutQuote(const StockCode& code, std::vector<int32_t> common, std::vector<int32_t> block)
    {
        common.resize(6, 0);
        block.resize(28, 0);
        int l = GetMarketBlockSize(code.m_wMarket);
        ASSERT_TRUE(WriteEntrySliceOf(&code, common.data(), 0, 24));
        if (l > 0) {
            ASSERT_TRUE(WriteEntrySliceOf(&code, block.data(), 24, l));
        }
    }
    static void SetPrevClose(const StockCode& code, int32_t price, int32_t avgVolume = 0)
    {
        CStockInfo* stock = FindStockByCode(&code, FALSE);
        ASSERT_NE(stock, nullptr);
        stock->m_nRefPrice = price;
        stock->m_nAvgVolume5 = avgVolume;
    }

    local_test::AnswerRecorder recorder;
    CMarketData* shanghai = nullptr;
    CMarketData* shenzhen = nullptr;
    uint32_t handle = 0;
    StockCode pf = Code(0x1101, "600000");
    StockCode cmb = Code(0x1101, "600036");
    StockCode bShare = Code(0x1102, "900901");
    StockCode shIndex = Code(0x1100, "1A0001");
    StockCode szIndex = Code(0x1200, "2A01");
    StockCode pa = Code(0x1201, "000001");
};

}  // namespace data2_test
