// The test stock dialog ("测试股票") of the selection run, driven as a user
// does: its fixed stock stays, "删除" removes the marked row's stock, a
// dropped stock already listed (in any market) is refused, and the list
// handed back never holds the fixed stock.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/StockInfo.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/tools/ScreeningHost.h"
#include "formgate/tools/backtest/DlgStockList.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/SharedRecords.h"
#include "platform/controls/CommCtrl.h"
#include "platform/testing/Dialogs.h"
#include "tests/formgate/FormgateTestHost.h"

namespace {

using namespace tidemark::testing;

struct Stock {
    CStockInfo info;
    Stock(uint16_t market, const char* code, const char* name)
    {
        info.m_code.Set(market, code);
        info.SetName(name);
    }
};

HWND List(DialogDriver& d) { return d.Item(CDlgStockList::IDC_LIST); }
int Rows(DialogDriver& d) { return static_cast<int>(::SendMessageA(List(d), LVM_GETITEMCOUNT, 0, 0)); }
void Mark(DialogDriver& d, int row) { ::SendMessageA(List(d), LVM_SETSELECTIONMARK, 0, row); }

// A stock dropped on the dialog, as the host's drag sends it.
LRESULT Drop(DialogDriver& d, const StockCode& code)
{
    DragDataRecord record{};
    record.Reset();
    record.SetStock(&code);
    return ::SendMessageA(d.hwnd(), GetFormulaMessages().compileDragData, 0, reinterpret_cast<LPARAM>(&record));
}

TEST(DlgStockListTest, TheFixedStockStaysDeletedRowsGoAndDuplicatesAreRefused)
{
    formgate_test::EnsureGui();
    Stock fixed(0x1101, "600000", "浦发银行");
    Stock a(0x1201, "000002", "万科Ａ");
    Stock b(0x1101, "600036", "招商银行");
    Stock c(0x1201, "000063", "中兴通讯");
    Stock sameAsFixed(0x1201, "600000", "别的市场");
    formgate_test::CTestHostWnd host;
    ASSERT_TRUE(host.CreateHost());
    SetFormgateHostWindow(host.m_hWnd);
    // The host finds stocks by their code's characters.
    host.onCompileData = [&](WPARAM code, LPARAM data) -> LRESULT {
        if (code != COMPILE_DATA_FIND_STOCK)
            return 0;
        const std::string text = reinterpret_cast<const char*>(data);
        for (Stock* s : {&c, &sameAsFixed, &b})
            if (text == s->info.m_code.GetCode().GetString())
                return reinterpret_cast<LRESULT>(&s->info);
        return 0;
    };

    CDlgStockList dialog(&host);
    dialog.SetStocks(&fixed.info, {&a.info, &b.info});
    std::vector<MessageBoxSeen> boxes(3);
    OnNextDialog([&](DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "测试股票");
        EXPECT_EQ(Rows(d), 3);
        // No row marked: nothing happens.
        Mark(d, -1);
        d.Click(CDlgStockList::IDC_REMOVE);
        EXPECT_EQ(Rows(d), 3);
        AnswerNextMessageBox(IDOK, &boxes[0]);
        Mark(d, 0);
        d.Click(CDlgStockList::IDC_REMOVE);
        EXPECT_EQ(Rows(d), 3);
        Mark(d, 1);  // the first stock of the list
        d.Click(CDlgStockList::IDC_REMOVE);
        EXPECT_EQ(Rows(d), 2);
        // The same six characters in another market, and a stock listed.
        AnswerNextMessageBox(IDOK, &boxes[1]);
        EXPECT_EQ(Drop(d, sameAsFixed.info.m_code), 0);
        AnswerNextMessageBox(IDOK, &boxes[2]);
        EXPECT_EQ(Drop(d, b.info.m_code), 0);
        EXPECT_EQ(Rows(d), 2);
        EXPECT_EQ(Drop(d, c.info.m_code), 0);
        EXPECT_EQ(Rows(d), 3);
        StockCode unknown;
        unknown.Set(0x1101, "999999");
        EXPECT_EQ(Drop(d, unknown), -1);
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(boxes[0].text, "固定股票，不能删除!");
    EXPECT_EQ(boxes[0].caption, "提示");
    EXPECT_EQ(boxes[1].text, "重复加入");
    EXPECT_EQ(boxes[2].text, "重复加入");
    std::vector<CStockInfo*> result;
    dialog.GetStocks(result);
    EXPECT_EQ(result, (std::vector<CStockInfo*>{&b.info, &c.info}));
    SetFormgateHostWindow(nullptr);
    host.DestroyWindow();
}

}  // namespace
