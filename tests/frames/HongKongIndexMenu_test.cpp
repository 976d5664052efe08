/*
 * Checks that the Hong Kong index submenu and the commands behind it agree on which index each id
 * means. The tests fill the global market table, let FillHongKongIndexMenu build the items, and
 * resolve the same ids with HongKongIndexOfCommand. The last test sends such a command and watches
 * the active page frame receive the stock.
 */
#include "frames/HongKongIndexMenu.h"

#include <gtest/gtest.h>

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "formula/engine/SharedRecords.h"
#include "frames/ChildFrame.h"
#include "frames/QKBaseView.h"
#include "platform/controls/Menu.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/frames/TestMarkets.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

// A frame that keeps the stock selections it is sent.
class CSelectionFrame : public CChildFrame {
    // Lets the document template create this frame from its runtime class.
    DECLARE_DYNCREATE(CSelectionFrame)
public:
    std::vector<std::string> codes;
    LRESULT OnCompileDragData(WPARAM code, LPARAM record) override
    {
        // The record belongs to the sender, so the trimmed code is copied out instead of keeping
        // the pointer.
        if (code == 4096 && record)
            codes.push_back(reinterpret_cast<const DragDataRecord*>(record)->stock.GetCode().Trim().GetString());
        return 0;
    }
};
IMPLEMENT_DYNCREATE(CSelectionFrame, CChildFrame)

class HongKongIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The market table is shared by the whole program, so it is emptied before and after each
        // test.
        EnsureGui();
        FreeAllMarkets();
    }
    void TearDown() override { FreeAllMarkets(); }
};

TEST_F(HongKongIndexTest, TheMenuAndTheCommandsNameTheSameIndices)
{
    // The index market, one of whose entries is empty; the shares' market
    // beside it holds nothing of the list.
    AddTestMarket(0x2100, {{0x2101, {"00001", "00002"}}});
    AddTestMarket(0x2300, {{0x2300, {"HSI", "HSCEI", "HSCCI"}}});
    CMarketData* market = GetMarketInfoByType(0x2300);
    ASSERT_TRUE(market);
    CPtrArray* stocks = market->GetStockArray();
    // CPtrArray does not own what it points to, so the entry is deleted by hand. The slot stays,
    // which keeps HSCCI at index 2 and leaves a gap the numbering has to skip.
    delete static_cast<CStockInfo*>(stocks->GetAt(1));
    stocks->SetAt(1, nullptr);  // HSCEI's slot is empty

    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, HK_INDEX_PLACEHOLDER, "港股指数");
    // Three slots less the empty one give 2. The first item now carries HK_INDEX_FIRST, so the
    // placeholder is gone.
    EXPECT_EQ(FillHongKongIndexMenu(&menu), 2);
    EXPECT_EQ(menu.GetMenuItemID(0), HK_INDEX_FIRST);
    EXPECT_EQ(menu.GetMenuItemID(1), HK_INDEX_FIRST + 1);
    ASSERT_TRUE(HongKongIndexOfCommand(HK_INDEX_FIRST));
    EXPECT_EQ(HongKongIndexOfCommand(HK_INDEX_FIRST)->GetCode().Trim(), "HSI");
    ASSERT_TRUE(HongKongIndexOfCommand(HK_INDEX_FIRST + 1));
    // Ids count filled entries, not slots: the second id means HSCCI although it sits in the third
    // slot.
    EXPECT_EQ(HongKongIndexOfCommand(HK_INDEX_FIRST + 1)->GetCode().Trim(), "HSCCI") << "the item the menu gave that id";
    EXPECT_EQ(HongKongIndexOfCommand(HK_INDEX_FIRST + 2), nullptr);
}

TEST_F(HongKongIndexTest, WithoutIndicesTheMenuSaysSo)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // The 1 is the "none" item itself, so the result counts menu items and not indices.
    EXPECT_EQ(FillHongKongIndexMenu(&menu), 1);
    CString text;
    menu.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, "无");
    EXPECT_EQ(menu.GetMenuItemID(0), HK_INDEX_PLACEHOLDER);
}

TEST_F(HongKongIndexTest, ChoosingAnIndexSwitchesThePage)
{
    AddTestMarket(0x2300, {{0x2300, {"HSI", "HSCEI"}}});
    MainFrameScope main;
    CQKMultiDocTemplate* tmpl = ProcessTemplate(RUNTIME_CLASS(CSelectionFrame), RUNTIME_CLASS(CQKBaseView));
    tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = DYNAMIC_DOWNCAST(CSelectionFrame, GetActivePageFrame());
    ASSERT_TRUE(frame);
    // The second id resolves to HSCEI, and the frame has its selection by the time SendMessage
    // returns.
    frame->SendMessage(WM_COMMAND, HK_INDEX_FIRST + 1, 0);
    EXPECT_EQ(frame->codes, std::vector<std::string>{"HSCEI"});
}

}  // namespace
