/*
 * Sends stock, period and page selections to a page frame and checks what the frame makes of them:
 * a command, a key press, a page or nothing. The frame and view used here are recording classes
 * opened through a real document template, so the production message road runs while the final
 * effects are only noted. The selection travels in a DragDataRecord sent by address, which the
 * frame may also write to. Selection hooks and the last selection are shared by the program, so
 * tests that set hooks clear them at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/startup/RegisteredMessages.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SharedRecords.h"
#include "frames/ChildFrame.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/frames/TestMarkets.h"
#include "core/StockInfo.h"
#include "draw/base/PageStockRecord.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

// A page frame that keeps the commands it is sent.
class CCommandRecordingFrame : public CChildFrame {
    // The template creates the frame from its runtime class, and SetUp finds it again with
    // DYNAMIC_DOWNCAST; both need this declaration.
    DECLARE_DYNCREATE(CCommandRecordingFrame)
public:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.push_back(LOWORD(wParam));
        // Reports the command as handled without calling the base class, so nothing is carried out
        // and the list holds just what was sent.
        return TRUE;
    }
    std::vector<UINT> commands;
};
IMPLEMENT_DYNCREATE(CCommandRecordingFrame, CChildFrame)

// A page view that keeps the keys it is sent.
class CKeyRecordingView : public CQKBaseView {
    DECLARE_DYNCREATE(CKeyRecordingView)
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Keys are noted and still passed on to the base view, so its normal handling takes place
        // too.
        if (message == WM_KEYDOWN)
            keys.emplace_back(static_cast<UINT>(wParam), lParam);
        if (message == RWM_COMPILE_DRAG_DATA) {
            selections.push_back(static_cast<UINT>(wParam));
            // An answer set by a test replaces the base view's own, and zero counts as an answer.
            if (dragAnswer >= 0)
                return dragAnswer;
        }
        return CQKBaseView::WindowProc(message, wParam, lParam);
    }
    int GetPaneKind(const PageStockRecord*) override { return paneKind; }
    // Falls back to the base view while no test stock is set.
    CStockInfo* GetCurStockInfo(int) override { return stock ? stock : CQKBaseView::GetCurStockInfo(0); }
    int ShowPage272J() override
    {
        // A fixed number that tells this call apart from OpenRelatedPageB, which notes the id it
        // is given.
        shownPages.push_back(30066);
        return 1;
    }
    int OpenRelatedPageB(int id) override
    {
        shownPages.push_back(id);
        return 1;
    }
    std::vector<int> shownPages;
    CStockInfo* stock = nullptr;
    std::vector<std::pair<UINT, LPARAM>> keys;
    std::vector<UINT> selections;
    int paneKind = 0;
    LRESULT dragAnswer = -1;  // the answer to a selection; -1: the base view's
};
IMPLEMENT_DYNCREATE(CKeyRecordingView, CQKBaseView)

class FrameDragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        CQKMultiDocTemplate* tmpl = ProcessTemplate(RUNTIME_CLASS(CCommandRecordingFrame), RUNTIME_CLASS(CKeyRecordingView));
        // A null path opens a new document, whose frame becomes the active page. The framework
        // owns that frame and its view, so the fixture keeps plain pointers and does not delete
        // them.
        tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
        frame = DYNAMIC_DOWNCAST(CCommandRecordingFrame, GetActivePageFrame());
        ASSERT_TRUE(frame);
        view = DYNAMIC_DOWNCAST(CKeyRecordingView, frame->GetActiveView());
        ASSERT_TRUE(view);
        record.Reset();
    }
    // SendMessage returns only after the frame is done, so passing the address of the fixture's
    // record is enough.
    void Select(WPARAM code) { frame->SendMessage(RWM_COMPILE_DRAG_DATA, code, reinterpret_cast<LPARAM>(&record)); }
    MainFrameScope main;
    CCommandRecordingFrame* frame = nullptr;
    CKeyRecordingView* view = nullptr;
    DragDataRecord record;
};

// The text is a comma, a letter and a number. 30222 goes out first in each case; a second command
// follows only for a known letter after a comma. M15 has its own command, while M45 and S10 share
// 30062, so the length itself has to be kept elsewhere. X5 and the text without a comma stop after
// 30222.
TEST_F(FrameDragTest, ATypedPeriodBecomesThePagesPeriodCommand)
{
    struct Case {
        const char* text;
        std::vector<UINT> commands;
    } cases[] = {
        {",M15", {30222, 30056}}, {",D7", {30222, 30060}}, {",M0", {30222, 30248}},
        {",M45", {30222, 30062}}, {",S10", {30222, 30062}}, {",X5", {30222}}, {"M15", {30222}},
    };
    for (const Case& c : cases) {
        frame->commands.clear();
        record.SetText(c.text);
        Select(4114);
        EXPECT_EQ(frame->commands, c.commands) << c.text;
    }
    // Selected once more because S10 came after M45 in the cases above and takes the same command.
    // The default of -1 makes a missing profile entry fail the comparison.
    record.SetText(",M45");
    Select(4114);
    EXPECT_EQ(AfxGetApp()->GetProfileInt("多日线天数", "多周期类型", -1), 1u);
    EXPECT_EQ(AfxGetApp()->GetProfileInt("多日线天数", "多分钟", -1), 45u);
}

TEST_F(FrameDragTest, AChosenStockBecomesThePagesStockThroughItsEnterKey)
{
    StockCode code{};
    code.Set(0x1101, "600036");
    record.SetText("600036");
    // Assigning the field directly keeps both the text and the stock in the record.
    record.stock = code;  // SetStock clears the text
    Select(4096);
    EXPECT_EQ(view->GetContextBlock()->m_code.GetCode(), "600036");
    ASSERT_EQ(view->keys.size(), 1u);
    EXPECT_EQ(view->keys[0], std::make_pair(static_cast<UINT>(VK_RETURN), static_cast<LPARAM>(0x1000)));
    EXPECT_EQ(GetLastSelection().stock.GetCode(), "600036") << "kept as the program's last selection";
    EXPECT_EQ(frame->SendMessage(RWM_COMPILE_DRAG_DATA, 4096, 0), 0) << "no record, no switch";
    EXPECT_EQ(view->keys.size(), 1u);
}

// The block analysis chart names a stock by the message's own number as the
// code: the page switches to it as to a chosen stock.
TEST_F(FrameDragTest, AStockTheBlockAnalysisNamesByTheMessagesNumberBecomesThePagesStock)
{
    StockCode code{};
    code.Set(0x1101, "600036");
    record.SetStock(&code);
    // The registered message is passed twice, once as the message and once as the code in place of
    // a fixed number such as 4096.
    tidemark::window::SendPayloadWith<drag::Record>(frame->m_hWnd, RWM_COMPILE_DRAG_DATA, RWM_COMPILE_DRAG_DATA,
                                                    &record);
    EXPECT_EQ(view->GetContextBlock()->m_code.GetCode(), "600036");
    ASSERT_EQ(view->keys.size(), 1u);
    EXPECT_EQ(view->keys[0].first, static_cast<UINT>(VK_RETURN));
}

// The formula and text codes come the same way as the selections: the frame
// takes neither for a selection record, so the sender's text stays whole and
// the program's last selection stays the stock chosen before.
TEST_F(FrameDragTest, AFormulaOrATextIsNotTakenForASelectionRecord)
{
    StockCode code{};
    code.Set(0x1101, "600036");
    record.SetText("600036");
    record.stock = code;
    // Gives the last selection a known value, so the later check can show that neither payload
    // replaced it.
    Select(4096);
    ASSERT_EQ(GetLastSelection().stock.GetCode(), "600036");
    using tidemark::window::SendPayload;
    // The payload is a plain CString, not a record. Written to as if it were one, its text would
    // no longer match below.
    const CString group("没有的分组");
    SendPayload<drag::FavoritesName>(frame->m_hWnd, RWM_COMPILE_DRAG_DATA, &group);
    CExpression formula;
    SendPayload<drag::DraggedFormula>(frame->m_hWnd, RWM_COMPILE_DRAG_DATA, &formula);
    EXPECT_EQ(group, "没有的分组");
    EXPECT_EQ(GetLastSelection().stock.GetCode(), "600036");
    EXPECT_EQ(drag::RecordOf(drag::FavoritesName::code, reinterpret_cast<LPARAM>(&group)), nullptr);
}

TEST_F(FrameDragTest, ChartKeysGoToAChartPageOnly)
{
    // 3 and 5 are the ends of the range that counts as a chart; 0 and 15 lie outside it and their
    // view must see neither key.
    for (int kind : {0, 3, 4, 5, 15}) {
        view->paneKind = kind;
        view->selections.clear();
        Select(4099);
        Select(4100);
        const bool chart = kind >= 3 && kind <= 5;
        EXPECT_EQ(view->selections, chart ? (std::vector<UINT>{4099, 4100}) : std::vector<UINT>{}) << kind;
    }
}

TEST_F(FrameDragTest, WhoCarriesASelectionOut)
{
    // Static, because the view keeps this pointer and outlives the test body: its window goes only
    // when the fixture does.
    static CStockInfo current;
    current.m_code.Set(0x1101, "600036");
    view->stock = &current;
    struct Case {
        WPARAM code;
        const char* text;
        // 1 leaves the selection to the frame, 0 to the current page.
        int decision;
    } cases[] = {
        {4104, "", 1}, {4105, "", 1}, {4113, "", 1},  // the frame opens something
        {4108, "", 0}, {4109, "", 0},                 // always the current page's
        {4098, "", 1}, {4099, "", 1}, {4100, "", 1},
        {4096, "600000", 1},  // a page that is no cut page leaves stocks to the frame
        {4096, "01", 0},      // the chart shortcuts take the page's own stock
        {4096, "05", 0},
    };
    for (const Case& c : cases) {
        // A decision of 0 can write the page's stock into the record, so each case starts from an
        // empty one.
        record.Reset();
        record.SetText(c.text);
        EXPECT_EQ(frame->CheckDragSelection(static_cast<int>(c.code), &record), c.decision)
            << c.code << " '" << c.text << "'";
        if (c.decision == 0 && c.code == 4096)
            EXPECT_EQ(record.stock, current.m_code) << "the page's stock goes into the record";
    }
    // A missing record is left to the frame as well.
    EXPECT_EQ(frame->CheckDragSelection(4096, nullptr), 1);
}

TEST_F(FrameDragTest, APageRecordOpensItsPageThroughTheCurrentPage)
{
    // The kind alone is not enough: 272 opens its own page with parameter J and the related page
    // 26201 with A. Kind 130 leads to 26201 too, while 131 opens nothing.
    struct Case {
        int32_t kind;
        int32_t param;
        std::vector<int> shown;
    } cases[] = {{272, 'J', {30066}}, {272, 'A', {26201}}, {130, 0, {26201}}, {131, 0, {}}};
    for (const Case& c : cases) {
        view->shownPages.clear();
        PageStockRecord block;
        block.m_nPageKind = c.kind;
        block.m_nParam = c.param;
        record.Reset();
        record.SetLink(&block);
        Select(4113);
        EXPECT_EQ(view->shownPages, c.shown) << c.kind;
    }
}

TEST_F(FrameDragTest, AStockForTheDailyChartSwitchesToDaysAndOpensIt)
{
    AddTestMarket(0x1100, {{0x1101, {"600000"}}});
    std::vector<std::string> opened;
    // The hook refers to the local list, so it is cleared before the test ends.
    CQKChildFrame::SetSelectionHooks({}, [&](CStockInfo* stock) { opened.push_back(stock->m_code.GetCode().GetString()); });
    record.Reset();
    record.stock.Set(0x1101, "600000");
    Select(4116);
    EXPECT_EQ(frame->commands, std::vector<UINT>{30059}) << "the page switches to days";
    EXPECT_EQ(opened, std::vector<std::string>{"600000"});
    EXPECT_EQ(GetLastSelection().stock, record.stock) << "kept as the last selection";

    record.SetText("12");
    Select(4116);
    EXPECT_EQ(opened.size(), 1u) << "a number typed is no stock to open";
    CQKChildFrame::SetSelectionHooks({}, {});
}

TEST_F(FrameDragTest, ASplitPageSeesASelectionFirstAndOpensAStocksPageForAPlainCell)
{
    FreeAllMarkets();
    AddTestMarket(0x1100, {{0x1101, {"600000"}}, {0x1102, {"900901"}}});
    // This id makes the frame act as a split page, which asks its active cell before doing
    // anything itself.
    frame->SetTemplateId(TEMPLATE_SPLIT_PAGE);
    StockCode shown{};
    shown.Set(0x1102, "900901");
    view->stock = FindStockByCode(&shown, FALSE);
    ASSERT_TRUE(view->stock) << "the cell shows a stock of another kind";
    std::vector<std::string> opened;
    // The stock's page opens as a page of its own.
    CQKChildFrame::SetSelectionHooks({}, [&](CStockInfo* stock) {
        opened.push_back(stock->m_code.GetCode().GetString());
        CQKMultiDocTemplate* tmpl = ProcessTemplate(RUNTIME_CLASS(CCommandRecordingFrame), RUNTIME_CLASS(CKeyRecordingView));
        tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
    });
    record.Reset();
    record.stock.Set(0x1101, "600000");

    // A cell that does not take the stock: the stock's page opens and this
    // page does not switch.
    view->dragAnswer = 4096;
    Select(4096);
    EXPECT_EQ(view->selections, std::vector<UINT>{4096}) << "the active cell sees it first";
    EXPECT_EQ(opened, std::vector<std::string>{"600000"});
    EXPECT_TRUE(view->keys.empty()) << "handled by the split page";
    auto* other = DYNAMIC_DOWNCAST(CCommandRecordingFrame, GetActivePageFrame());
    ASSERT_TRUE(other && other != frame);
    // The page opened by the hook is now the active one. It is closed and the first frame
    // activated again, so that the next selections start from the split page.
    other->DestroyWindow();

    // Another answer of the cell, or a name typed: the frame's own road, which
    // switches this page through its Enter key.
    frame->ActivateFrame(-1);
    view->dragAnswer = 7;
    Select(4096);
    view->dragAnswer = 4096;
    record.SetText("浦发");
    record.stock.Set(0x1101, "600000");
    Select(4096);
    EXPECT_EQ(opened.size(), 1u);
    // One Enter key for each of the two selections, while the number of opened pages stays at 1.
    EXPECT_EQ(view->keys.size(), 2u);
    CQKChildFrame::SetSelectionHooks({}, {});
    FreeAllMarkets();
}

}  // namespace
