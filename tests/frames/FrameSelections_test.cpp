// The selections a page frame hands its page: information items by
// number, keys of an information page, the exchange information of the
// current stock, a block for the board and the broker list.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PageStockRecord.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/ChildFrame.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKBaseView.h"
#include "frames/SelectionHooks.h"
#include "platform/base/PathMap.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/frames/RecordingSender.h"
#include "tests/frames/TestMarkets.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/ShellBars.h"
#include "platform/frame/ControlBar.h"

using namespace frames_test;

namespace {

// Page views under the class names the frame tells pages apart by.
class CViewInfo : public CQKBaseView {
    // The template creates the view from its runtime class, so the class needs this macro and a
    // default constructor.
    DECLARE_DYNCREATE(CViewInfo)
public:
    // Notes the key and then lets the base handle the message, so the view still behaves as a
    // page.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYDOWN)
            keys.emplace_back(static_cast<UINT>(wParam), lParam);
        return CQKBaseView::WindowProc(message, wParam, lParam);
    }
    CStockInfo* GetCurStockInfo(int) override { return stock; }
    std::vector<std::pair<UINT, LPARAM>> keys;
    CStockInfo* stock = nullptr;
};
IMPLEMENT_DYNCREATE(CViewInfo, CQKBaseView)

class CViewCutPage : public CQKBaseView {
    DECLARE_DYNCREATE(CViewCutPage)
public:
    // Keeps the block by value, so the checks do not depend on the frame's record after this call
    // returns.
    int ShowContextInPage(const PageStockRecord* block, int templateId, BOOL) override
    {
        shown.push_back({*block, templateId});
        return 1;
    }
    std::vector<std::pair<PageStockRecord, int>> shown;
};
IMPLEMENT_DYNCREATE(CViewCutPage, CQKBaseView)

class FrameSelections : public ::testing::Test {
protected:
    // Opens a page with the given view class and remembers its frame for Select. Returns null if
    // the active frame or view is not of the expected type, so a test asserts on the result before
    // going on.
    template <class View>
    View* Open(CRuntimeClass* viewClass)
    {
        ProcessTemplate(RUNTIME_CLASS(CChildFrame), viewClass)->OpenDocumentFile(nullptr, TRUE, nullptr);
        frame = DYNAMIC_DOWNCAST(CQKChildFrame, GetActivePageFrame());
        return frame ? dynamic_cast<View*>(frame->GetActiveView()) : nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        record.Reset();
        // Records the text and answers at once, so a message box cannot halt the test.
        SetFrameMessageBox([this](HWND, const CString& text, const char*, UINT, const char*) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetFrameMessageBox(nullptr);
        // Hooks set by the tests capture their locals by reference and must not stay behind.
        SetSelectionCodeHooks({});
    }
    // Reuses one record, passing its address as the message parameter. Needs the frame that Open
    // stores.
    LRESULT Select(WPARAM code, const char* text)
    {
        record.SetText(text);
        return frame->OnSelectionCode(code, reinterpret_cast<LPARAM>(&record));
    }
    MainFrameScope main;
    CQKChildFrame* frame = nullptr;
    DragDataRecord record;
    std::vector<CString> boxes;
};

TEST_F(FrameSelections, AnInformationPageTakesItsKeysAndItemsByNumber)
{
    CViewInfo* view = Open<CViewInfo>(RUNTIME_CLASS(CViewInfo));
    ASSERT_TRUE(view);
    // An empty text arrives as Return with lParam 0x1000, and "03" to "05" as F3 to F5 with lParam
    // 0. "08" and "10" are accepted with 1 as well, but send the view no key.
    struct Case {
        const char* text;
        std::vector<std::pair<UINT, LPARAM>> keys;
    } cases[] = {
        {"", {{VK_RETURN, 0x1000}}}, {"03", {{VK_F3, 0}}}, {"04", {{VK_F4, 0}}},
        {"05", {{VK_F5, 0}}},        {"08", {}},           {"10", {}},
    };
    for (const Case& c : cases) {
        // The list grows with each message, so it is emptied before the next case is compared.
        view->keys.clear();
        EXPECT_EQ(Select(4096, c.text), 1) << c.text;
        EXPECT_EQ(view->keys, c.keys) << c.text;
    }
    // An item the information tree does not have.
    const CString tree = GetFolderPath(FOLDER_SETTING) + "InfoTree.ini";
    // Without the file the item 73 cannot be found, so the message is certain whatever an earlier
    // run left there.
    DeleteFileA(tree);
    EXPECT_EQ(Select(4096, "73"), 1);
    EXPECT_EQ(boxes, std::vector<CString>{"无此信息!"});
}

TEST_F(FrameSelections, TheExchangeInformationOfAShenzhenStock)
{
    // The market table is shared by the tests: cleared here for a known start, and again at the
    // end.
    FreeAllMarkets();
    AddTestMarket(0x1200, {{0x1201, {"000001"}}});
    CViewInfo* view = Open<CViewInfo>(RUNTIME_CLASS(CViewInfo));
    ASSERT_TRUE(view);
    // The view only borrows this pointer, so the market is kept until the last check is done.
    view->stock = FindStock("000001", 0, 1, FALSE);
    ASSERT_TRUE(view->stock);
    const CString tree = GetFolderPath(FOLDER_SETTING) + "InfoTree.ini";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // selection reads it. Both exchanges are listed, which makes the choice of key depend on the
    // stock.
    std::ofstream(ToNativePath(tree.GetString()), std::ios::trunc)
        << "[交易所]\n上证信息=上证;a\n深证信息=深证;b\n";
    RecordingSender sender;
    sender.connected = {1};
    SetProgramRequestSender(&sender);
    CString section;
    CString key;
    StockCode asked{};
    SelectionHooks hooks;
    // Copies the stock instead of keeping the pointer. The bytes it returns are what the frame
    // sends, seen below as one write.
    hooks.exchangeInfoRequest = [&](const StockCode* stock, uint8_t, uint32_t, const CString& s, const CString& k) {
        asked = *stock;
        section = s;
        key = k;
        return std::vector<uint8_t>(64, 0x05);
    };
    SetSelectionCodeHooks(hooks);
    EXPECT_EQ(Select(4096, "15"), 1);
    // Taken back while the sender still exists, since it is a local object.
    SetProgramRequestSender(nullptr);
    DeleteFileA(tree);
    EXPECT_EQ(key, "深证信息");
    EXPECT_EQ(section, "交易所");
    EXPECT_EQ(asked.GetCode(), "000001");
    EXPECT_EQ(sender.written.size(), 1u) << "the request went out";
    FreeAllMarkets();
}

TEST_F(FrameSelections, ABlockGoesToTheBoardAndTheBrokerListNeedsItsWindow)
{
    CViewCutPage* view = Open<CViewCutPage>(RUNTIME_CLASS(CViewCutPage));
    ASSERT_TRUE(view);
    // Code 4101 takes the text as a block name. The view gets a single record of kind 0x82 under
    // that name, together with template id 0.
    EXPECT_EQ(Select(4101, "我的板块"), 1);
    ASSERT_EQ(view->shown.size(), 1u);
    const PageStockRecord& block = view->shown[0].first;
    EXPECT_EQ(block.m_nPageKind, 0x82);
    EXPECT_EQ(block.m_nParam, 0x8200) << "not a user block";
    EXPECT_EQ(block.GetName(), "我的板块");
    EXPECT_EQ(view->shown[0].second, 0) << "the quote board";
    // A null record is answered with 0 instead of being read.
    EXPECT_EQ(frame->OnSelectionCode(4101, 0), 0);

    // A broker seat comes as the seat's characters, never as a whole record.
    BrokerSeat seat{"1234"};
    const auto seatParam = tidemark::window::PayloadParam<drag::Brokers>(&seat);
    // Called before the hook is set: -1 means there was no window to show the list, unlike 0 for a
    // code the frame does not know.
    EXPECT_EQ(frame->OnSelectionCode(drag::Brokers::code, seatParam), -1) << "no broker list window";
    SelectionHooks hooks;
    std::string asked;
    hooks.showBrokerList = [&asked](CQKChildFrame&, const BrokerSeat* shown) {
        asked = shown ? shown->text : "";
        return TRUE;
    };
    SetSelectionCodeHooks(hooks);
    EXPECT_EQ(frame->OnSelectionCode(drag::Brokers::code, seatParam), 1);
    EXPECT_EQ(asked, "1234");
    // The text is a usable code here, so the 0 comes from the selection number alone.
    EXPECT_EQ(Select(4111, "600000"), 0) << "an unknown code";
}

}  // namespace

namespace {

// The right view a level-2 bar hosts, as far as the frame talks to it.
class CLevel2View : public CQKBaseView {
public:
    void ShowOnlyTab(UINT id, const CString& text, BOOL showStrip) override { tabs.push_back({id, text, showStrip}); }
    struct Tab {
        UINT id;
        CString text;
        BOOL strip;
        // Lets the test compare whole lists of tabs.
        bool operator==(const Tab&) const = default;
    };
    std::vector<Tab> tabs;
};

class CPanelBar : public CControlBar {};

// The shell's bars: one level-2 bar with its view.
class CLevel2Bars : public IShellBars {
public:
    CWnd* GetLeftTreeBar(BOOL) override { return nullptr; }
    CWnd* ShowLeftTreeBar(int) override { return nullptr; }
    CWnd* GetMainWndData(int) override { return nullptr; }
    CControlBar* CreateFrameBar(CMapWordToPtr*, CFrameWnd*, CView*, UINT) override { return nullptr; }
    // Answers for bar type 4105 alone. While bar is null this also stands for a shell without the
    // level-2 bar.
    CControlBar* FindFrameBar(CMapWordToPtr*, UINT type) override { return type == 4105 ? bar : nullptr; }
    void RemoveAllFrameBars(CMapWordToPtr*, BOOL) override {}
    CWnd* GetBarView(CControlBar* which) override { return which == bar ? view : nullptr; }
    void ShowPromptText(const CString&) override {}
    CControlBar* bar = nullptr;
    CWnd* view = nullptr;
};

TEST_F(FrameSelections, TheLevel2PanelShowsOneTab)
{
    CViewCutPage* page = Open<CViewCutPage>(RUNTIME_CLASS(CViewCutPage));
    ASSERT_TRUE(page);
    IShellBars* saved = GetShellBars();
    CLevel2Bars bars;
    SetShellBars(&bars);
    frame->ShowLevel2Panel(TRUE, TRUE);  // no bar: nothing

    CPanelBar bar;
    ASSERT_TRUE(bar.CreateEx(0, nullptr, "level2", WS_CHILD, 0, 0, 50, 50, frame->m_hWnd, nullptr));
    CLevel2View view;
    bars.bar = &bar;
    bars.view = &view;
    // Second argument TRUE gives tab 40045 with its strip and flag 1; FALSE gives tab 40047
    // without the strip and flag 0. Each showing call adds one entry to the view's list.
    frame->ShowLevel2Panel(TRUE, TRUE);
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_EQ(GetLevel2TabFlag(), 1);
    frame->ShowLevel2Panel(TRUE, FALSE);
    EXPECT_EQ(GetLevel2TabFlag(), 0);
    const std::vector<CLevel2View::Tab> expected{{40045, "龙", TRUE}, {40047, "仓", FALSE}};
    EXPECT_EQ(view.tabs, expected);
    frame->ShowLevel2Panel(FALSE, TRUE);
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_EQ(view.tabs.size(), 2u) << "hiding leaves the tabs";
    // Restored before the bar is destroyed, so the shell no longer hands out its pointer.
    SetShellBars(saved);
    bar.DestroyWindow();
}

}  // namespace
