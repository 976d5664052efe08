/*
 * Checks that parts of the program joined by installed links reach each other. Price adjustment
 * must find events in the ex-rights table, and an information tree answer must end up as sites in
 * the communication ini. The fixture installs the links before each test and clears them
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "comm/CommSiteConfig.h"
#include "comm/local/DataAccessLinks.h"
#include "comm/local/ExRightsAdjust.h"
#include "comm/local/LocalServerLinks.h"
#include "core/ExRightsTable.h"
#include "core/InfoTreeLoader.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"
#include "tests/comm/local/LocalTestSupport.h"

namespace {

// The links are program-wide: each test takes them away again, so tests of
// the server without them see none.
class DataAccessLinks : public ::testing::Test {
protected:
    void SetUp() override { InstallDataAccessLinks(); }
    void TearDown() override
    {
        SetQuoteAnswerBuilder(nullptr);
        SetAnswerStorage(nullptr);
        SetExRightsAdjuster(nullptr);
        SetInfoTreeLinks({});
    }
};

TEST_F(DataAccessLinks, PeriodMergeAdjustsThroughTheExRightsTable)
{
    local_test::ResetDataRoot();
    local_test::MakeMarket(0x1100, {{0x1101, "600000"}});
    ResetExRightsTable();
    StockCode code = local_test::Code(0x1101, "600000");
    CPtrArray events;
    events.Add(new ExRightsEvent(MakeExRightsEvent(20240610, 0.3f, 0, 0, 0.2f)));
    ASSERT_TRUE(AddExRightsList("600000", events));
    KLineRecord bar = local_test::Bar(20240607, 0);
    bar.m_nClose = 10000;
    EXPECT_EQ(AdjustKLineForExRights(&bar, 1, &code, EXRIGHTS_FORWARD), 1);
    // The bar is dated before the event, so it is adjusted. Prices are in thousandths: taking off
    // 0.2 and spreading over 1.3 shares gives (10000 - 200) / 1.3 = 7538.46, kept as 7538.
    EXPECT_EQ(bar.m_nClose, 7538);
    FreeExRightsMap(TRUE);
    FreeAllMarkets();
}

TEST_F(DataAccessLinks, InformationTreeServersReachCommunicationIni)
{
    const CString ini = GetCommunicationIniPath();
    DeleteFileA(ini);
    std::string body = Utf8ToGbk("[行情服务器地址]\r\n行情-主站=1.2.3.4:8001,1\r\n");
    std::vector<uint8_t> answer(24 + body.size(), 0);
    uint16_t kind = 258;
    // The length is taken after the conversion to GBK, where a Chinese character is two bytes
    // rather than three, because it must match the bytes copied behind the 24-byte head.
    int32_t length = static_cast<int32_t>(body.size());
    std::memcpy(answer.data(), &kind, 2);
    std::memcpy(answer.data() + 20, &length, 4);
    std::memcpy(answer.data() + 24, body.data(), body.size());
    ASSERT_EQ(DistributeInfoTree(answer.data(), static_cast<int>(answer.size()), nullptr, nullptr, nullptr, nullptr), 1);

    SiteRecord site{};
    ASSERT_TRUE(ReadSiteRecord("行情-主站", &site, 1, ini));
    EXPECT_EQ(site.GetAddress(), "1.2.3.4");
    EXPECT_EQ(site.m_wPort, 8001);
    CommonSiteInfo common{};
    ASSERT_TRUE(ReadCommonSiteInfo(&common, ini));
    EXPECT_EQ(common.GetCurrentSite(1), "行情-主站");
    DeleteFileA(ini);
}

}  // namespace
