/*
 * Checks a right-hand pane that stacks a title, an index table and a stock list for one index. The
 * fixture registers creators that hand the pane LogTable blocks for the table and the list, and
 * these blocks write the input they receive into one log kept by the fixture. The first test reads
 * positions and that log to follow layout, input and a change of index, while the second paints
 * the pane and samples the block colours.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/panes/CutRBottom.h"
#include "draw/panes/CutRIndexStocks.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "platform/window/WinUser.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

// A table of the test: a coloured block that logs the wheel and keys.
class LogTable : public CQKDrawObj {
public:
    LogTable(COLORREF color, int height, std::vector<std::string>* log) : m_color(color), m_log(log)
    {
        // This starting height is the one the pane has to respect: 120 for the index table gives
        // it a bottom at the title height plus 120. The list starts with 0 and gets what is left
        // down to 600.
        m_rect = RECT{0, 0, 100, height};
    }
    BOOL SetRect(const RECT* rect, CQKView*) override
    {
        m_rect = *rect;
        return TRUE;
    }
    void Draw(CDC* dc, const RECT*) override { dc->FillSolidRect(&m_rect, m_color); }
    BOOL OnMouseWheel(UINT, short, int, int) override
    {
        m_log->push_back("wheel");
        return TRUE;
    }
    int OnKeyDown(UINT, UINT, UINT) override
    {
        m_log->push_back("key");
        return 1;
    }
    BOOL UpdateStockInfo(const CStockInfo* info) override
    {
        // Both blocks share the log, so one change of index that reaches the two of them leaves
        // two equal entries.
        m_log->push_back("stock " + std::string(info->GetCode().GetString()));
        return TRUE;
    }

private:
    COLORREF m_color;
    std::vector<std::string>* m_log;
};

constexpr COLORREF kInfoColor = RGB(40, 40, 200);
constexpr COLORREF kListColor = RGB(40, 160, 40);

class RightIndexStocksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        index.m_code.Set(0x1100, "000001");
        index.SetName("上证指数");
        RegisterRightObjectCreator(RightObject::IndexQuote, [this](CQKView*, const CStockInfo*) {
            return std::unique_ptr<CQKDrawObj>(std::make_unique<LogTable>(kInfoColor, 120, &log));
        });
        RegisterRightObjectCreator(RightObject::StockTicks, [this](CQKView*, const CStockInfo*) {
            return std::unique_ptr<CQKDrawObj>(std::make_unique<LogTable>(kListColor, 0, &log));
        });
    }
    void TearDown() override
    {
        // The creators captured this fixture, so they must be withdrawn before it is destroyed.
        RegisterRightObjectCreator(RightObject::IndexQuote, nullptr);
        RegisterRightObjectCreator(RightObject::StockTicks, nullptr);
    }
    CStockInfo index;
    std::vector<std::string> log;
    RECT rect{0, 0, 300, 600};
};

TEST_F(RightIndexStocksTest, TitleTableAndListStackedAndTheListScrolls)
{
    CCutRIndexStocks pane(&rect, nullptr, &index, true);
    ASSERT_NE(pane.StockList(), nullptr);
    const int h = pane.TitleHeight();
    EXPECT_GT(h, 2);
    RECT info{}, list{};
    pane.InfoTable()->GetRect(&info);
    pane.StockList()->GetRect(&list);
    EXPECT_EQ(info.top, h);
    EXPECT_EQ(info.bottom, h + 120) << "the table keeps its height";
    EXPECT_EQ(list.top, h + 120);
    EXPECT_EQ(list.bottom, 600);

    EXPECT_TRUE(pane.OnMouseWheel(0, -120, 10, 300));
    EXPECT_EQ(pane.OnKeyDown(VK_DOWN, 0, 0), 1);
    // One entry for each input means that a single block received it, not both.
    EXPECT_EQ(log, (std::vector<std::string>{"wheel", "key"}));

    // A click just left of the title still counts; one below it does not.
    const RECT title = pane.TitleClickRect();
    EXPECT_TRUE(pane.OnLButtonDown(0, title.left + 5, title.top + 2, nullptr));
    EXPECT_FALSE(pane.OnLButtonDown(0, 100, 300, nullptr));
    EXPECT_EQ(pane.TitleClicks(), 1);
    CCutRIndexStocks plain(&rect, nullptr, &index, false);
    EXPECT_FALSE(plain.OnLButtonDown(0, title.left + 5, title.top + 2, nullptr));

    CStockInfo sz;
    sz.m_code.Set(0x1200, "399001");
    sz.SetName("深证成指");
    // Drops the wheel and key entries, so the comparison below sees the change of index alone.
    log.clear();
    pane.SetStockInfo(&sz);
    EXPECT_STREQ(pane.Title()->GetText().GetString(), "深证成指");
    EXPECT_EQ(log, (std::vector<std::string>{"stock 399001", "stock 399001"}));
}

TEST_F(RightIndexStocksTest, Painted)
{
    CCutRIndexStocks pane(&rect, nullptr, &index);
    tt::ScratchDC scratch(300, 600, GetPublicData()->ColorOf(4));
    pane.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("right_index_stocks.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // Sixty pixels below the title is the middle of the 120-pixel table, and row 500 lies well
    // inside the list.
    EXPECT_EQ(px.at(150, pane.TitleHeight() + 60), kInfoColor);
    EXPECT_EQ(px.at(150, 500), kListColor);
    // The number of text pixels depends on the font, so a lower bound is tested, not an exact
    // count.
    int title = 0;
    for (int y = 0; y < pane.TitleHeight(); ++y)
        for (int x = 0; x < 300; ++x)
            title += px.at(x, y) == GetPublicData()->ColorOf(6) ? 1 : 0;
    EXPECT_GT(title, 10) << "the index name in the name colour";
}

}  // namespace
