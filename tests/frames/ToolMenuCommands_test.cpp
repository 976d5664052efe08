#include "frames/ToolMenuCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "formula/engine/SharedRecords.h"
#include "frames/ChildFrame.h"
#include "frames/InfoMenuPage.h"
#include "frames/QKBaseView.h"
#include "platform/base/Profile.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/frames/TestMarkets.h"
#include "ui/pages/QKDoc.h"
#include "ui/pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

// A market whose sub-markets carry the given names and command ids.
void AddQuoteMarket(uint16_t type, std::vector<std::pair<const char*, int>> subs)
{
    AddTestMarket(type, {});
    auto* market = GetMarketInfo(type);
    ASSERT_TRUE(market && market->m_wType == type);
    market->m_nSubMarkets = static_cast<int16_t>(subs.size());
    for (size_t i = 0; i < subs.size(); ++i) {
        std::strncpy(market->m_subMarkets[i].m_szName, subs[i].first, sizeof market->m_subMarkets[i].m_szName - 1);
        market->m_nCommandIds[i] = subs[i].second;
    }
}

class MarketQuoteTest : public ::testing::Test {
protected:
    void SetUp() override { FreeAllMarkets(); }
    void TearDown() override { FreeAllMarkets(); }
};

TEST_F(MarketQuoteTest, EachButtonTakesItsSubMarketOrNothing)
{
    AddQuoteMarket(0x1100, {{"上证", 26301}, {"深证", 26302}});
    AddQuoteMarket(0x2200, {{"创业", 26401}, {"主板", 26402}, {"指数", 26403}});  // no 0x2100: the class's first
    AddQuoteMarket(0x5000, {{"", 26501}, {"", 26502}, {"美股", 26503}});
    AddQuoteMarket(0x8100, {});
    struct Case {
        UINT id;
        int command;
    } cases[] = {
        {28768, 26302},  // sub-market 1
        {28769, 26403},  // the last sub-market of the fallback market
        {28770, 0},      // no futures market at all
        {28771, 26503},  // the first named one
        {28772, 0},      // a market without sub-markets
        {28767, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarketQuoteCommand(c.id), c.command) << c.id;
}

// A page frame that keeps the selections it is sent.
class CToolFrame : public CChildFrame {
    DECLARE_DYNCREATE(CToolFrame)
public:
    LRESULT OnCompileDragData(WPARAM code, LPARAM record) override
    {
        selections.emplace_back(code, reinterpret_cast<DragDataRecord*>(record)->GetText().GetString());
        return 0;
    }
    std::vector<std::pair<WPARAM, std::string>> selections;
};
IMPLEMENT_DYNCREATE(CToolFrame, CChildFrame)

class CToolView : public CQKBaseView {
    DECLARE_DYNCREATE(CToolView)
public:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
    void RequestData() override { ++requests; }
    std::vector<UINT> commands;
    int requests = 0;
};
IMPLEMENT_DYNCREATE(CToolView, CQKBaseView)

class ToolMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeAllMarkets();
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        auto* tmpl = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CToolFrame),
                                             RUNTIME_CLASS(CToolView));
        tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
        frame = DYNAMIC_DOWNCAST(CToolFrame, GetActivePageFrame());
        ASSERT_TRUE(frame);
        view = DYNAMIC_DOWNCAST(CToolView, frame->GetActiveView());
        ASSERT_TRUE(view);
    }
    void TearDown() override { FreeAllMarkets(); }
    // Another page of the same kind; the new frame becomes the active one.
    CToolFrame* OpenAnother()
    {
        auto* tmpl = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CToolFrame),
                                             RUNTIME_CLASS(CToolView));
        tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
        return DYNAMIC_DOWNCAST(CToolFrame, GetActivePageFrame());
    }
    MainFrameScope main;
    CToolFrame* frame = nullptr;
    CToolView* view = nullptr;
};

TEST_F(ToolMenuTest, AQuoteButtonOpensTheMarketsBoardThroughTheBlockMenuWithTheListFieldsCleared)
{
    AddQuoteMarket(0x1100, {{"上证", 26301}, {"深证", 26302}});
    view->GetContextBlock()->m_values[11] = 7;
    view->GetContextBlock()->m_nPageKind = 272;
    frame->SendMessage(WM_COMMAND, 28768, 0);
    EXPECT_EQ(view->commands, std::vector<UINT>{26302});
    EXPECT_EQ(view->GetContextBlock()->m_values[11], 0);
    EXPECT_EQ(view->GetContextBlock()->m_nPageKind, 272) << "only the last six words are cleared";

    frame->SendMessage(WM_COMMAND, 28770, 0);
    EXPECT_EQ(view->commands.size(), 1u) << "a missing market opens nothing";
}

TEST_F(ToolMenuTest, AUserMenuItemFollowsTheLinkOfItsThirdField)
{
    WriteTextFile(GetFolderPath(FOLDER_SETTING) + "STockMenu.ini",
                  "[新增菜单]\n短=a,b\n资讯=x,y,http://127.0.0.1/news.htm;url\n");
    frame->SendMessage(WM_COMMAND, 28953, 0);
    EXPECT_TRUE(frame->selections.empty()) << "two fields: nothing";
    frame->SendMessage(WM_COMMAND, 28954, 0);
    ASSERT_EQ(frame->selections.size(), 1u);
    EXPECT_EQ(frame->selections[0].first, 4105u);
    EXPECT_EQ(frame->selections[0].second, "http://127.0.0.1/news.htm");
    frame->SendMessage(WM_COMMAND, 28955, 0);
    EXPECT_EQ(frame->selections.size(), 1u) << "past the list: nothing";
}

TEST_F(ToolMenuTest, TheOpenWindowsListActivatesThePageOfItsNumber)
{
    CToolFrame* second = OpenAnother();
    ASSERT_TRUE(second && second != frame);
    // Numbered in the registry's order of page names.
    CQKChildFrame::RegisterPageFrame("乙页", frame);
    CQKChildFrame::RegisterPageFrame("甲页", second);
    const std::vector<CQKChildFrame*> order = CQKChildFrame::RegisteredPageFrames();
    ASSERT_EQ(order.size(), 2u);
    auto* target = dynamic_cast<CToolFrame*>(order[1]);
    auto* targetView = DYNAMIC_DOWNCAST(CToolView, target->GetActiveView());
    ASSERT_TRUE(targetView);
    const int before = targetView->requests;
    second->SendMessage(WM_COMMAND, 29369, 0);
    EXPECT_EQ(GetActivePageFrame(), target);
    EXPECT_EQ(targetView->requests, before + 1) << "the activated page asks for its data again";
    second->SendMessage(WM_COMMAND, 29375, 0);  // no such window: nothing
    EXPECT_EQ(GetActivePageFrame(), target);
}

TEST_F(ToolMenuTest, IndexFuturesOpenTheirMarketsFirstBoard)
{
    frame->SendMessage(WM_COMMAND, 28790, 0);
    EXPECT_TRUE(view->commands.empty()) << "no index futures market: nothing";
    AddQuoteMarket(0x4500, {{"股指", 26601}, {"当月", 26602}});
    frame->SendMessage(WM_COMMAND, 28790, 0);
    EXPECT_EQ(view->commands, std::vector<UINT>{26602});
}

}  // namespace
