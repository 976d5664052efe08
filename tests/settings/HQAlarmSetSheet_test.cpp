// The alarm settings: the threshold and break-price checks with the texts a
// user types, and the sheet's OK, which changes the engine all at once or
// not at all and keeps what the engine has seen of stocks it already
// watches.

#include <gtest/gtest.h>

#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "platform/base/FileSystem.h"
#include "platform/testing/Dialogs.h"
#include "settings/alarm/HQAlarmSetSheet.h"
#include "tests/grid/GridTestSupport.h"

namespace tt = tidemark::testing;

namespace {

// Checks how typed texts become settings, first through ReadAlarmThresholds and ReadBreakPrice
// alone, then through the whole sheet. The sheet tests queue a script with OnNextDialog, since
// DoModal does not return until the script closes the sheet. Further steps run through Then, and a
// message box has its answer queued before the click that raises it. Afterwards the engine, the
// shared show-list flag and the settings file tell whether OK took effect.
StockCode Code(const char* code)
{
    StockCode c;
    c.Set(0x1101, code);
    return c;
}

TEST(AlarmThresholdsTest, TickedTextsAreCheckedInOrderAndUntickedOnesKeepTheirValue)
{
    // Holds the values in force before the edit. An unticked threshold must come back from here,
    // as "abc" does with 5.0.
    double current[kThresholdCount];
    for (int i = 0; i < kThresholdCount; ++i)
        current[i] = DefaultAlarmThreshold(i);
    const struct {
        int32_t mask;
        int threshold;
        const char* text;
        bool accepted;
        double value;
        const char* message;
    } cases[] = {
        {alarm_bits::kRise, kThresholdRise, "5.5.1", false, 0, "请输入正确的涨幅数据"},
        {alarm_bits::kRise, kThresholdRise, " 3 ", true, 3.0, ""},
        {0, kThresholdRise, "abc", true, 5.0, ""},
        {alarm_bits::kFall, kThresholdFall, "x", false, 0, "请输入正确的跌幅数据"},
        {alarm_bits::kBigOrderShare, kThresholdBigOrderShare, "1-", false, 0, "请输入正确的异常大笔份额数据"},
        {alarm_bits::kOrderDifference, kThresholdOrderDifference, "800", true, 800.0, ""},
    };
    for (const auto& c : cases) {
        AlarmConditionValues values;
        values.mask = c.mask;
        // Each field first gets the text of its present value, so the one text replaced below is
        // the sole cause of a refusal.
        for (int i = 0; i < kThresholdCount; ++i)
            values.texts[i].Format("%.2f", current[i]);
        values.texts[c.threshold] = c.text;
        double out[kThresholdCount];
        CString message;
        EXPECT_EQ(ReadAlarmThresholds(values, current, out, &message), c.accepted) << c.text;
        EXPECT_STREQ(message.GetString(), c.message) << c.text;
        // After a refusal the output array is not read, as its content is not part of what is
        // promised.
        if (c.accepted)
            EXPECT_DOUBLE_EQ(out[c.threshold], c.value) << c.text;
    }
}

TEST(AlarmBreakPriceTest, NegativeAndMalformedPricesAreRefusedWithTheirMessage)
{
    // "-1" is a well-formed number and gets the message about the range, while "1-" gets the one
    // about the form. Leading spaces are accepted but a trailing one is not, and an empty text
    // gives 0, the value of an unset break.
    const struct {
        const char* text;
        bool up;
        bool accepted;
        double value;
        const char* message;
    } cases[] = {
        {"-1", true, false, 0, "上破价不能小于0,请重新输入!"},   {"-1", false, false, 0, "下破价不能小于0,请重新输入!"},
        {"1-", true, false, 0, "上破价输入不合法!"},           {"3 ", true, false, 0, "上破价输入不合法!"},
        {"  12.5", true, true, 12.5, ""},                      {"", false, true, 0.0, ""},
    };
    for (const auto& c : cases) {
        // No accepted case expects -99, so a match below shows that the call wrote the value, also
        // where it is 0.
        double value = -99;
        CString message;
        EXPECT_EQ(CDlgHQAlarmParam::ReadBreakPrice(c.text, c.up, &value, &message), c.accepted) << c.text;
        EXPECT_STREQ(message.GetString(), c.message) << c.text;
        if (c.accepted)
            EXPECT_DOUBLE_EQ(value, c.value);
    }
}

class HQAlarmSetSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid_test::InstallMarketStocks(3, 10000);
        m_path = GetFolderPath(FOLDER_SETTING) + "HqAlarmSheetTest.Dat";
        auto watched = std::make_unique<HQAlarmStock>(Code("600000"), -1, 10.0, 0.05);
        // A stock built from a close of 10.0 starts at 10000, so 12345 and 777 can survive only if
        // the existing entry is carried over.
        watched->highest = 12345;
        watched->lastTotalVolume = 777;
        m_engine = std::make_unique<CHQAlarmManager>(CString());
        m_engine->stocks.push_back(std::move(watched));
    }
    void TearDown() override
    {
        tt::ClearPendingHooks();
        // The engine goes before the market tables its stocks refer to are freed.
        m_engine.reset();
        ::DeleteFileA(m_path.GetString());
        FreeAllMarkets();
        // SetUp does not reset this flag, so a popup box ticked in one test would otherwise reach
        // the next.
        AlarmShowListFlag() = 0;
    }

    CString m_path;
    std::unique_ptr<CHQAlarmManager> m_engine;
};

TEST_F(HQAlarmSetSheetTest, ABadThresholdKeepsTheSheetOpenAndTheEngineAsItWas)
{
    const int32_t maskBefore = m_engine->mask;
    CHQAlarmSetSheet sheet("预警设置", nullptr, 0, m_engine.get());
    tt::MessageBoxSeen seen;
    std::string shownAfter;
    bool stillOpen = false;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        HWND page = sheet.ConditionsPage().m_hWnd;
        ::SendMessage(::GetDlgItem(page, 10131), BM_SETCHECK, BST_UNCHECKED, 0);  // new high off
        ::SendMessage(::GetDlgItem(page, 10134), BM_SETCHECK, BST_CHECKED, 0);
        ::SetWindowTextA(::GetDlgItem(page, 10171), "5.5.1");
        // Has to be queued before the click on OK, which puts up the box and waits for its answer.
        tt::AnswerNextMessageBox(IDOK, &seen);
        d.Click(IDOK);
        // Checked in a later step, after OK has been dealt with. The page handle is captured by
        // value because the outer script's local variable is gone by then.
        d.Then([&, page](tt::DialogDriver& later) {
            stillOpen = ::IsWindow(later.hwnd()) != FALSE;
            char text[32] = {};
            ::GetWindowTextA(::GetDlgItem(page, 10171), text, sizeof text);
            shownAfter = text;
            later.Click(IDCANCEL);
        });
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(seen.text, "请输入正确的涨幅数据");
    EXPECT_TRUE(stillOpen);
    // The refused text gives way to the threshold still in force, 5 shown with two decimals.
    EXPECT_EQ(shownAfter, "5.00");
    // The new-high box was unticked before OK, so an unchanged mask shows that valid edits are
    // held back together with the bad one.
    EXPECT_EQ(m_engine->mask, maskBefore) << "nothing of the failed OK stays";
}

TEST_F(HQAlarmSetSheetTest, OkHandsTheListOverKeepingWhatTheEngineHasSeenAndWritesTheFile)
{
    // A local engine is destroyed at the end of the test body, before TearDown deletes its file,
    // so nothing is left behind.
    CHQAlarmManager engine(m_path);  // a file of its own
    auto watched = std::make_unique<HQAlarmStock>(Code("600000"), -1, 10.0, 0.05);
    watched->highest = 12345;
    watched->lastTotalVolume = 777;
    engine.stocks.push_back(std::move(watched));
    CHQAlarmSetSheet sheet("预警设置", nullptr, 1, &engine);
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        // The third installed stock, not yet watched. Its breaks come from the close of 10.000: 5%
        // up is 10.5 and 5% down is 9.5.
        const StockCode added = Code("600002");
        sheet.StockPage().AddStock(FindStockByCode(&added, FALSE));
        ::SendMessage(::GetDlgItem(sheet.StockPage().m_hWnd, CHQAlarmSetPageStock::kPopupCheck), BM_CLICK, 0, 0);
        d.Click(IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    ASSERT_EQ(engine.stocks.size(), 2u);
    EXPECT_EQ(engine.stocks[0]->highest, 12345);
    EXPECT_EQ(engine.stocks[0]->lastTotalVolume, 777);
    EXPECT_EQ(engine.stocks[1]->code, Code("600002"));
    EXPECT_DOUBLE_EQ(engine.stocks[1]->upBreak, 10.5);
    EXPECT_DOUBLE_EQ(engine.stocks[1]->downBreak, 9.5);
    EXPECT_EQ(AlarmShowListFlag(), 1);
    CHQAlarmManager reread{CString()};
    // Read while the first engine is still alive, so the file must have been written by OK and not
    // by that engine's destructor.
    EXPECT_EQ(reread.Load(m_path), 1);
    EXPECT_EQ(reread.stocks.size(), 2u) << "the file holds the new list at once";
}

TEST_F(HQAlarmSetSheetTest, AStockAlreadyListedIsRefused)
{
    CHQAlarmSetSheet sheet("预警设置", nullptr, 1, m_engine.get());
    const StockCode code = Code("600000");
    tt::MessageBoxSeen seen;
    tt::AnswerNextMessageBox(IDOK, &seen);
    // The sheet is not run here: its stock list is already filled from the engine, and a refusal
    // shows as 0 with the list unchanged.
    EXPECT_EQ(sheet.StockPage().AddStock(FindStockByCode(&code, FALSE)), 0);
    EXPECT_EQ(seen.text, "加入股票股票0(600000)不成功:已经存在!");
    EXPECT_EQ(sheet.StockPage().Stocks().size(), 1u);
}

}  // namespace
