// The Hong Kong options window over a stock-option market of 25 stocks and
// an index-option market of 2: the lists it starts with, the mode button
// switching the underlyings, the column sets' captions and widths, a
// dropped Shanghai stock refused, a dropped option added, and the oldest
// stock option dropped once there are more than 20.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/SharedRecords.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/ListCtrl.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/tools/WexQZReportDlg.h"

namespace {

namespace tt = tidemark::testing;

// The test program's one application: the dialogs read the profile through it.
CWinApp& App()
{
    static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp("WexQZReportDlgTest");
    return *app;
}

void AddMarket(uint16_t type, int count, const char* prefix)
{
    if (GetMarketInfo(type) && (GetMarketInfo(type)->m_wMarketType & 0xFFF0) == type)
        return;
    auto* market = new CMarketData(type);
    CPtrArray* array = market->AllocMarketStocks(count);
    for (int k = 0; k < count; ++k) {
        auto* stock = static_cast<CStockInfo*>(array->GetAt(k));
        char code[8];
        std::snprintf(code, sizeof code, "%s%02d", prefix, k);
        stock->m_code.Set(static_cast<uint16_t>(type | 1), code);
        stock->SetName(code);
        market->AddStockKeys(code, "", "", k);
    }
    ASSERT_TRUE(AddMarket(market));
}

class WexQZReportDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        AddMarket(0x2200, 25, "S");
        AddMarket(0x2300, 2, "HSI");
        ShowHongKongOptions(nullptr);
        m_window = GetHongKongOptionsWindow();
        ASSERT_TRUE(m_window && ::IsWindow(m_window->m_hWnd));
    }
    void TearDown() override
    {
        if (GetHongKongOptionsWindow())
            GetHongKongOptionsWindow()->SendMessage(WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(GetHongKongOptionsWindow(), nullptr);
        tt::ClearPendingHooks();
        FreeAllMarkets();  // the next tests make markets of their own
    }
    std::vector<std::string> Underlyings()
    {
        auto* combo = static_cast<CComboBox*>(m_window->GetDlgItem(CWexQZReportDlg::kUnderlying));
        std::vector<std::string> texts;
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            texts.push_back(text.GetString());
        }
        return texts;
    }
    std::string Caption(int column)
    {
        auto* table = static_cast<CListCtrl*>(m_window->GetDlgItem(CWexQZReportDlg::kTable));
        char text[64] = {};
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT;
        col.pszText = text;
        col.cchTextMax = sizeof text;
        table->GetColumn(column, &col);
        return text;
    }
    int Width(int column)
    {
        return static_cast<CListCtrl*>(m_window->GetDlgItem(CWexQZReportDlg::kTable))->GetColumnWidth(column);
    }
    LRESULT Drop(uint16_t market, const char* code)
    {
        DragDataRecord record;
        record.Reset();
        StockCode c;
        c.Set(market, code);
        record.SetStock(&c);
        return m_window->SendMessage(RWM_COMPILE_DRAG_DATA, 0, reinterpret_cast<LPARAM>(&record));
    }
    CWexQZReportDlg* m_window = nullptr;
};

TEST_F(WexQZReportDlgTest, TheModeButtonSwitchesBetweenIndexAndStockOptions)
{
    EXPECT_EQ(m_window->StockOptions().size(), 20u) << "the first 20 of the stock options";
    EXPECT_EQ(Underlyings(), (std::vector<std::string>{"HSI00 HSI00", "HSI01 HSI01"}));
    m_window->SendMessage(WM_COMMAND, CWexQZReportDlg::kMode, 0);
    CString text;
    m_window->GetDlgItemText(CWexQZReportDlg::kShow, text);
    EXPECT_EQ(text, "股票期权报价");
    EXPECT_EQ(Underlyings().size(), 20u);
    EXPECT_EQ(Underlyings().front(), "S00 S00");
    m_window->SendMessage(WM_COMMAND, CWexQZReportDlg::kMode, 0);
    m_window->GetDlgItemText(CWexQZReportDlg::kMode, text);
    EXPECT_EQ(text, "指数期权");
    EXPECT_EQ(Underlyings().size(), 2u);
}

TEST_F(WexQZReportDlgTest, EachColumnSetNamesItsOuterColumns)
{
    struct Set {
        int index;
        const char* outer0;
        const char* outer2;
        const char* column12;
        int widened;
        int width;
    };
    // The standard set is not mirrored: its column 12 is 最新.
    for (const Set& s : {Set{0, "成交", "(张数)", "最新", 0, 50}, Set{1, "开盘价", "最低价", "最低价", 0, 50},
                         Set{2, "前收盘价", "最新", "最新", 0, 70}, Set{3, "前未平仓合约", "成交", "成交", 0, 100},
                         Set{4, "Gamma", "引伸波幅", "引伸波幅", 2, 60}, Set{5, "%时间值", "Theta", "Theta", 0, 60}}) {
        m_window->BuildOptionColumns(s.index);
        EXPECT_EQ(Caption(0), s.outer0) << s.index;
        EXPECT_EQ(Caption(14), s.outer0) << s.index;
        EXPECT_EQ(Caption(2), s.outer2) << s.index;
        EXPECT_EQ(Caption(12), s.column12) << s.index;
        EXPECT_EQ(Caption(7), "行使价");
        EXPECT_EQ(Width(s.widened), s.width) << s.index;
        EXPECT_EQ(Width(14 - s.widened), s.width) << s.index;
    }
}

TEST_F(WexQZReportDlgTest, DroppedStocksAreTakenOnlyFromHongKong)
{
    tt::MessageBoxSeen seen;
    tt::AnswerNextMessageBox(IDOK, &seen);
    Drop(0x1101, "600000");
    EXPECT_EQ(seen.text, "请选择港股市场");
    EXPECT_EQ(Underlyings().size(), 2u);
    // A stock option dropped while the index options show: it joins its
    // list, the oldest of which goes, and shows in the box.
    m_window->SendMessage(WM_COMMAND, CWexQZReportDlg::kMode, 0);
    EXPECT_EQ(Drop(0x2201, "S22"), 1);
    ASSERT_EQ(m_window->StockOptions().size(), 20u);
    EXPECT_EQ(CString(m_window->StockOptions().back()->GetCode()).TrimRight(), "S22");
    EXPECT_EQ(CString(m_window->StockOptions().front()->GetCode()).TrimRight(), "S01") << "S00 was the oldest";
    // Dropped again: selected, not added.
    const size_t shown = Underlyings().size();
    Drop(0x2201, "S22");
    EXPECT_EQ(Underlyings().size(), shown);
}

}  // namespace
