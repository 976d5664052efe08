/*
 * Sends block menu commands to a real page frame and checks who handles them: the frame itself, a
 * hook, or the page view. The frame and view subclasses record what reaches them, and the hooks
 * append a tag to hooked in place of the real action. SetUp opens a page through a document
 * template, so commands take the ordinary window route. The last test asks for menu marks
 * directly, after setting the state they depend on.
 */
#include "frames/BlockMenuCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "formula/engine/SharedRecords.h"
#include "frames/ChildFrame.h"
#include "frames/QKBaseView.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/window/CmdTarget.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

// A page frame that keeps the quote-board selections it is sent.
class CBlockMenuFrame : public CChildFrame {
    DECLARE_DYNCREATE(CBlockMenuFrame)
public:
    LRESULT OnCompileDragData(WPARAM code, LPARAM record) override
    {
        // The text is copied at once, as the record belongs to the sender; the base is not called,
        // so no page is switched.
        selections.emplace_back(code, reinterpret_cast<DragDataRecord*>(record)->GetText().GetString());
        return 1;
    }
    LRESULT OnCompileData(WPARAM code, LPARAM record) override
    {
        compileCodes.push_back(code);
        // Noted first and then passed on, so the frame still reacts as usual.
        return CChildFrame::OnCompileData(code, record);
    }
    std::vector<std::pair<WPARAM, std::string>> selections;
    std::vector<WPARAM> compileCodes;
};
IMPLEMENT_DYNCREATE(CBlockMenuFrame, CChildFrame)

// A page view that keeps the commands it is handed and shows one stock.
class CBlockMenuView : public CQKBaseView {
    DECLARE_DYNCREATE(CBlockMenuView)
public:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        // The id is in the low word. Returning TRUE reports the command as handled and ends its
        // routing here.
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
    CStockInfo* GetCurStockInfo(int) override { return stock; }
    int GetPaneKind(const PageStockRecord*) override { return paneKind; }
    std::vector<UINT> commands;
    CStockInfo* stock = nullptr;
    int paneKind = 0;
};
IMPLEMENT_DYNCREATE(CBlockMenuView, CQKBaseView)

class TestCmdUI : public CCmdUI {
public:
    explicit TestCmdUI(UINT id) { m_nID = id; }
    void Enable(BOOL on) override { enabled = on; }
    void SetCheck(int check) override { checked = check; }
    void SetRadio(BOOL on) override { radio = on; }
    // -1 means the update code did not call the setter, which keeps that case apart from an
    // explicit 0.
    int enabled = -1;
    int checked = -1;
    int radio = -1;
};

class BlockMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use frame
        // and view without checking them.
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        CQKMultiDocTemplate* tmpl = ProcessTemplate(RUNTIME_CLASS(CBlockMenuFrame), RUNTIME_CLASS(CBlockMenuView));
        tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
        frame = DYNAMIC_DOWNCAST(CBlockMenuFrame, GetActivePageFrame());
        ASSERT_TRUE(frame);
        view = DYNAMIC_DOWNCAST(CBlockMenuView, frame->GetActiveView());
        ASSERT_TRUE(view);
        BlockMenuHooks hooks;
        hooks.screenCapture = [this] { hooked.push_back("capture"); };
        hooks.serverScreening = [this](CQKChildFrame&) { hooked.push_back("screening"); };
        hooks.displayFields = [this](CQKChildFrame&) { hooked.push_back("fields"); };
        hooks.requestBlockFile = [this](const char* name, UINT owner) {
            // Name and owner go into one tag, so a single comparison covers both.
            hooked.push_back(std::string(name) + "@" + std::to_string(owner));
        };
        hooks.openByCodeText = [this](const char* text) { hooked.push_back(text); };
        SetBlockMenuHooks(hooks);
    }
    // The hooks capture this fixture and write to hooked, which is destroyed before main closes
    // its windows; clearing them here keeps them from running that late.
    void TearDown() override { SetBlockMenuHooks({}); }
    // SendMessage returns after the command has been handled, so results can be checked on the
    // next line.
    void Command(UINT id) { frame->SendMessage(WM_COMMAND, id, 0); }

    MainFrameScope main;
    CBlockMenuFrame* frame = nullptr;
    CBlockMenuView* view = nullptr;
    std::vector<std::string> hooked;
};

TEST_F(BlockMenuTest, TheFrameKeepsItsOwnIdsAndHandsTheRestToThePage)
{
    // Three outcomes: passed to the page, run through a hook, or, for 26227, kept by the frame
    // with no hook called. 27331 opens a page by the code text 272;74.
    struct Case {
        UINT id;
        bool toPage;
        const char* hook;  // what the frame ran instead, or nullptr
    } cases[] = {
        {26600, true, nullptr},  {27000, true, nullptr},  {27150, true, nullptr},  {27800, true, nullptr},
        {27850, true, nullptr},  {26300, true, nullptr},  {28401, true, nullptr},  {27221, true, nullptr},
        {26227, false, nullptr}, {27191, false, "capture"}, {27189, false, "screening"},
        {27220, false, "fields"}, {27331, false, "272;74"},
    };
    for (const Case& c : cases) {
        // Both lists are shared by the rows, so they are emptied before the next id is sent.
        view->commands.clear();
        hooked.clear();
        Command(c.id);
        EXPECT_EQ(frame->GetLastBlockCommand(), c.id) << "every id is kept as the last block command";
        EXPECT_EQ(view->commands, c.toPage ? std::vector<UINT>{c.id} : std::vector<UINT>{}) << c.id;
        EXPECT_EQ(hooked, c.hook ? std::vector<std::string>{c.hook} : std::vector<std::string>{}) << c.id;
    }
}

TEST_F(BlockMenuTest, TheSystemPoolIsAskedForAndShownOnTheQuoteBoard)
{
    Command(27190);
    // The owner is the command's own id, 27190, which the answer receiver later looks for before
    // it saves the file.
    EXPECT_EQ(hooked, std::vector<std::string>{"系统股票池@27190"});
    ASSERT_EQ(frame->selections.size(), 1u);
    EXPECT_EQ(frame->selections[0].first, 4101u);
    EXPECT_EQ(frame->selections[0].second, "系统股票池");
    EXPECT_TRUE(view->commands.empty());
}

TEST_F(BlockMenuTest, ACommonBlockGetsThePagesStockOnce)
{
    const CString folder = GetFolderPath(FOLDER_MARKET_BLOCK);
    ::CreateDirectoryA(folder, nullptr);
    ::WritePrivateProfileStringA("常用板块", "重点", "1", folder + "block.def");
    ::WritePrivateProfileStringA("常用板块", "观察", "1", folder + "block.def");
    // Static, so the pointer left in the view stays valid while the fixture closes the window
    // after this body.
    static CStockInfo stock;
    stock.m_code.Set(0x1101, "600000");
    view->stock = &stock;

    auto blockBytes = [&](const char* name) {
        std::string path = (folder + name + ".blk").GetString();
        std::replace(path.begin(), path.end(), '\\', '/');
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    CStringArray names;
    ReadCommonBlockNames(names);
    // The ids below count through this list, so a wrong number of names would make them point at
    // other blocks.
    ASSERT_EQ(names.GetSize(), 2) << folder.GetString();
    Command(26257);
    EXPECT_TRUE(blockBytes("重点").empty()) << "26257 only reads the list";
    // Reset here, so that the flag seen below was set by 26259 and not by an earlier action.
    GetPublicData()->m_bBlockChanged = FALSE;
    Command(26259);
    // The page frame hears of the change first, so pages watching blocks ask again.
    EXPECT_NE(std::find(frame->compileCodes.begin(), frame->compileCodes.end(), 45u), frame->compileCodes.end())
        << "the frame was not told of the block change";
    EXPECT_TRUE(GetPublicData()->m_bBlockChanged);
    // Sent a second time with the same stock: the file must stay at 4 + 8 = 12 bytes and not grow
    // to 20.
    Command(26259);
    const std::string bytes = blockBytes("观察");
    ASSERT_EQ(bytes.size(), 12u) << "888 and the stock, once";
    EXPECT_EQ(bytes.substr(4, 8), std::string(reinterpret_cast<const char*>(&stock.m_code), 8));
    Command(26262);  // past the list: nothing
    EXPECT_TRUE(view->commands.empty());
}

TEST_F(BlockMenuTest, MenuMarks)
{
    view->paneKind = 15;
    Command(27830);
    TestCmdUI star(27830), other(27831);
    // 27830 was sent just before and is now the last block command, so it gets the check and its
    // neighbour gets an explicit 0.
    OnUpdateBlockMenu(*frame, &star);
    OnUpdateBlockMenu(*frame, &other);
    EXPECT_EQ(star.checked, 1) << "the last star-field command is checked";
    EXPECT_EQ(other.checked, 0);

    view->GetContextBlock()->m_nPageKind = 272;
    // 66 is the sub-page and 0x100 an extra bit that must not spoil the match. The numbering
    // agrees with 27331 opening 272;74: 27323 is eight lower, and 74 - 8 = 66.
    view->GetContextBlock()->m_nParam = 66 | 0x100;
    TestCmdUI shown(27323), hidden(27321);
    OnUpdateBlockMenu(*frame, &shown);
    OnUpdateBlockMenu(*frame, &hidden);
    EXPECT_EQ(shown.radio, 1) << "the sub-page shown carries the mark";
    EXPECT_EQ(hidden.radio, 0);

    view->GetCurCode()->m_nPageKind = 144;
    TestCmdUI detail(26233);
    OnUpdateBlockMenu(*frame, &detail);
    // 0 rather than -1 shows that Enable was called with FALSE for page kind 144.
    EXPECT_EQ(detail.enabled, 0);
}

}  // namespace
