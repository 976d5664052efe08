// The information tree bar: folders and items from the tree definition
// file (nested by "-", reused, system sections left out), reloaded when the
// service says the file changed; the hover preview that waits 1.5 seconds
// and starts again for another item; the bar shown in the main frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/RequestGrouping.h"
#include "formula/engine/SharedRecords.h"
#include "info/InfoRequests.h"
#include "info/views/DlgPrompt.h"
#include "platform/base/TextEncoding.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/shell/ShellTestSupport.h"
#include "pages/PymCoolTab.h"
#include "frames/InfoMenuPage.h"
#include "shell/DlgToolBarInfoTree.h"
#include "shell/ProgramHooks.h"
#include "shell/FormulaTreeHost.h"
#include "shell/FrameBars.h"

namespace {

using namespace std::chrono_literals;
using tidemark::testing::DrainMessages;

// Tests the information tree bar inside a real main frame. The fixture writes the definition file
// first, then makes the frame and has a command create the bar, whose tree is filled from that
// file; later versions arrive through a service notice or a reload call. Requests to the server
// are caught by a packet sender, and answers are sent to the bar as window messages that point to
// a CommEvent. The hooks and lists used here are static and outlive the windows, so the tests have
// to take them out again.
std::string DefinitionFile() { return (GetFolderPath(FOLDER_SETTING) + INFO_TREE_FILE).GetString(); }

// The tree below the item as indented lines "text" (kind in brackets for leaves).
void Describe(CTreeCtrl& tree, HTREEITEM item, int depth, std::vector<std::string>* out)
{
    // Walks the siblings in a loop and goes into the children by recursion. A null item ends both,
    // so an empty tree gives no lines.
    for (; item; item = tree.GetNextSiblingItem(item)) {
        std::string line(static_cast<size_t>(depth) * 2, ' ');
        line += tree.GetItemText(item).GetString();
        // The item data holds a pointer to the item's record. Folders have none and are listed by
        // their text alone.
        if (auto* record = reinterpret_cast<InfoTreeItem*>(tree.GetItemData(item)))
            line += " [" + std::to_string(record->kind) + " " + record->text.GetString() + "]";
        out->push_back(line);
        Describe(tree, tree.GetChildItem(item), depth + 1, out);
    }
}

// The program's list of windows that receive every distributed answer.
std::vector<CWnd*>& DataWindows()
{
    // Static, so that the callbacks installed in SetUp can reach the list without capturing the
    // fixture.
    static std::vector<CWnd*> windows;
    return windows;
}

// The hooks and the definition file must be in place before the command creates the bar, because
// the bar joins the window list and fills its tree at that time. The bar goes with the frame, so
// m_bar is invalid once the frame is destroyed.
class InfoTreeBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        // Another test's program hooks may have installed the user's own
        // folders, which would stand first under the root.
        CDlgToolBarInfoTree::SetMyInfoFolders(nullptr, nullptr);
        DataWindows().clear();
        // The second callback passes on what std::erase returns, the number of entries removed.
        CExtControlBarPym::SetDataWindowList([](CWnd* w) { DataWindows().push_back(w); },
                                             [](CWnd* w) { return static_cast<int>(std::erase(DataWindows(), w)); });
        // The section name is split at each hyphen, and the two sections that begin with 行情 share
        // that root. Three entries must not appear in the tree: the line without a semicolon, the
        // menu separator and the item of the main menu section.
        shell_test::WriteFile(DefinitionFile(),
                              "[行情-沪深-公告]\n上证公告=a.htm;html\n官网=http://x;url\n无分号=abc\n"
                              "[行情-港股]\n港股新闻=b.htm;html\n菜单分割条1=x;y\n"
                              "[添加主菜单1]\n不显示=c;d\n");
        m_frame = shell_test::MakeMainFrame();
        ASSERT_NE(m_frame, nullptr);
        m_frame->SendMessage(WM_COMMAND, ID_VIEW_INFO_TREE, 0);
        m_bar = dynamic_cast<CDlgToolBarInfoTree*>(FindFrameBar(&m_frame->BarMap(), BAR_INFO_TREE));
        ASSERT_NE(m_bar, nullptr);
        ASSERT_NE(m_bar->InfoTree(), nullptr);
    }
    void TearDown() override
    {
        // The frame is destroyed while the window list is still installed, so the bar can take
        // itself out. A test that has destroyed the frame itself leaves m_frame null here.
        shell_test::DestroyMainFrame(m_frame);
        CExtControlBarPym::SetDataWindowList(nullptr, nullptr);
        ::DeleteFileA(DefinitionFile().c_str());
        // The preview definitions are shared by the whole process, and entries left behind would
        // make other tests' items start a wait.
        InfoPreviewDefinitions().clear();
        tidemark::testing::ClearPendingHooks();
    }

    std::vector<std::string> Tree()
    {
        std::vector<std::string> lines;
        Describe(*m_bar->InfoTree(), m_bar->InfoTree()->GetRootItem(), 0, &lines);
        return lines;
    }

    HTREEITEM FindItem(const char* text)
    {
        CTreeCtrl& tree = *m_bar->InfoTree();
        // Holds the first item of each sibling list still to be searched, which replaces
        // recursion. If a text occurs more than once, the first one met in this order is returned,
        // which need not be the topmost on screen.
        std::vector<HTREEITEM> stack{tree.GetRootItem()};
        while (!stack.empty()) {
            HTREEITEM item = stack.back();
            stack.pop_back();
            for (; item; item = tree.GetNextSiblingItem(item)) {
                if (tree.GetItemText(item) == text)
                    return item;
                // A leaf pushes null here, which is harmless because the inner loop ends on it at
                // once.
                stack.push_back(tree.GetChildItem(item));
            }
        }
        return nullptr;
    }

    CMainFrame* m_frame = nullptr;
    CDlgToolBarInfoTree* m_bar = nullptr;
};

TEST_F(InfoTreeBarTest, DefinitionSectionsBecomeNestedFoldersOfItems)
{
    const std::vector<std::string> expected{
        "我的资讯",
        "行情",
        "  沪深",
        "    公告",
        "      上证公告 [4 a.htm]",
        "      官网 [6 http://x]",
        "  港股",
        "    港股新闻 [4 b.htm]",
    };
    EXPECT_EQ(Tree(), expected);
    EXPECT_EQ(m_bar->InfoTree()->GetSelectedItem(), FindItem("行情")) << "the last root is selected";

    // The service's notice of a new definition file reloads the tree.
    shell_test::WriteFile(DefinitionFile(), "[研究]\n日报=r.htm;html\n");
    std::vector<uint8_t> answer(ANSWER_HEADER_SIZE + 4 + 192, 0);
    // The packet type is stored in the first two bytes, so this answer has type 0x0505; the rest
    // stays zero.
    answer[0] = 0x05;
    answer[1] = 0x05;
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    // The event only points at the buffer, so answer must live until SendMessage returns, by which
    // time the bar has handled it.
    event.m_pData = answer.data();
    event.m_nTotal = static_cast<int32_t>(answer.size());
    m_bar->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
    // The comparison covers the whole tree, so it also shows that the folders of the old file are
    // gone.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"我的资讯", "研究", "  日报 [4 r.htm]"}));
}

// The page frames' reload (a new tree file arrived by download) reaches the
// main frame's bar once the program has installed it.
TEST_F(InfoTreeBarTest, ThePageFramesReloadFillsTheTreeFromTheFileAgain)
{
    InstallProgramHooks();
    shell_test::WriteFile(DefinitionFile(), "[快讯]\n早报=m.htm;html\n");
    ReloadInfoTree();
    EXPECT_EQ(Tree(), (std::vector<std::string>{"我的资讯", "快讯", "  早报 [4 m.htm]"}));
}

// The page panel's pages as the bar asks for them: made with the face's
// "leftInfo.htm", then sent to the page the service list made for the
// user's grade once it is there, on every reload.
std::vector<std::string>& PanelPages()
{
    static std::vector<std::string> pages;
    return pages;
}

// A panel that goes with its window, clearing the bar's slot as the page
// panel does.
class CSlotPanel : public CWnd {
public:
    explicit CSlotPanel(CWnd** slot) : m_slot(slot) {}

protected:
    void PostNcDestroy() override
    {
        // Clears the slot only while it still points at this panel, so that a newer panel stored
        // there is not lost.
        if (m_slot && *m_slot == this)
            *m_slot = nullptr;
        // PostNcDestroy is the last call a window object gets, so it can delete itself here. Such
        // a panel has to be made with new.
        delete this;
    }

private:
    CWnd** m_slot;
};

TEST_F(InfoTreeBarTest, ThePagePanelShowsTheFacesPageThenTheGradesMadePage)
{
    // The panel callbacks must be installed before a bar is made, so the fixture's frame is given
    // up and a new frame and bar are made after SetPagePanel.
    shell_test::DestroyMainFrame(m_frame);
    PanelPages().clear();
    CDlgToolBarInfoTree::SetPagePanel(
        [](CWnd* bar, CWnd** slot, const CString& page) -> CWnd* {
            PanelPages().push_back(page.GetString());
            auto* panel = new CSlotPanel(slot);
            if (!panel->CreateEx(0, nullptr, "panel", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, bar->m_hWnd, nullptr)) {
                delete panel;
                return nullptr;
            }
            return panel;
        },
        [](CWnd*, const CString& page) { PanelPages().push_back(page.GetString()); });
    m_frame = shell_test::MakeMainFrame();
    ASSERT_NE(m_frame, nullptr);
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_INFO_TREE, 0);
    m_bar = dynamic_cast<CDlgToolBarInfoTree*>(FindFrameBar(&m_frame->BarMap(), BAR_INFO_TREE));
    ASSERT_NE(m_bar, nullptr);
    ASSERT_NE(m_bar->PagePanel(), nullptr);
    EXPECT_FALSE(m_bar->PagePanel()->IsWindowVisible()) << "the page shows before its tab is chosen";
    ASSERT_EQ(m_bar->TabStrip()->GetItemText(m_bar->TabStrip()->GetItemCount() - 1), "资讯菜单");

    // The path of the made page depends on the grade, so the grade is set before the path is asked
    // for.
    SetInfoGradeText("金穗");
    const std::string made = GetInfoMenuPagePath().GetString();
    shell_test::WriteFile(made, "<html></html>");
    ReloadInfoTreeBar();
    ::DeleteFileA(made.c_str());
    SetInfoGradeText("");
    ReloadInfoTreeBar();
    // The first entry comes from making the panel, the second from the reload while the grade's
    // page is on disk, and the third from the reload after that file was deleted and the grade
    // cleared.
    EXPECT_EQ(PanelPages(), (std::vector<std::string>{"leftInfo.htm", "..\\..\\Setting\\金穗leftinfo.htm", "leftInfo.htm"}));

    // Choosing its tab brings the panel up.
    const int tab = m_bar->TabStrip()->GetItemCount() - 1;
    // Imitates the strip's own notice of a chosen tab. The record lives on the stack, which is
    // enough because SendMessage waits for the bar to handle it.
    CoolTabNotify notify{kCoolTabSelect, m_bar->TabStrip()};
    m_bar->SendMessage(CoolTabChangeMessage(), static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&notify));
    EXPECT_TRUE(m_bar->PagePanel()->IsWindowVisible());
    EXPECT_FALSE(m_bar->InfoTree()->IsWindowVisible());
    // The callbacks are static, so they are removed before another test makes a bar.
    CDlgToolBarInfoTree::SetPagePanel(nullptr, nullptr);
}

TEST_F(InfoTreeBarTest, TheBarReceivesTheDistributedAnswersWhileItLives)
{
    // Comparing the whole list shows that the bar has entered itself exactly once.
    EXPECT_EQ(DataWindows(), std::vector<CWnd*>{m_bar});
    shell_test::DestroyMainFrame(m_frame);
    // Keeps TearDown from destroying the same frame a second time.
    m_frame = nullptr;
    EXPECT_TRUE(DataWindows().empty()) << "a destroyed bar is still in the list";
}

// A page frame that keeps the selections it is sent.
class CSelectionPage : public CMDIChildWnd {
public:
    std::vector<std::pair<WPARAM, std::string>> selections;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A registered message number is zero if the registration failed, and zero is also
        // WM_NULL, so it must not count as a selection.
        if (message == RWM_COMPILE_DRAG_DATA && message != 0) {
            // The text is copied because the record belongs to the sender and may be gone once the
            // message returns.
            selections.emplace_back(wParam, reinterpret_cast<DragDataRecord*>(lParam)->GetText().GetString());
            return 0;
        }
        return CMDIChildWnd::WindowProc(message, wParam, lParam);
    }
};

void InstallTwoStocks()
{
    FreeAllMarkets();
    auto* market = new CMarketData(0x1100);
    CPtrArray* array = market->AllocMarketStocks(2);
    const char* rows[][2] = {{"600000", "浦发银行"}, {"600036", "招商银行"}};
    for (int i = 0; i < 2; ++i) {
        auto* info = static_cast<CStockInfo*>(array->GetAt(i));
        info->m_code.Set(0x1101, rows[i][0]);
        info->SetName(rows[i][1]);
        // The last argument is the stock's position in the array, so it has to match the index
        // that was filled above.
        market->AddStockKeys(rows[i][0], "", "", i);
    }
    // The sub-market goes into slot 1 and slot 0 stays as the constructor left it, so the number
    // of sub-markets has to be 2 for slot 1 to be included.
    market->m_subMarkets[1].m_wType = 0x1101;
    market->m_subMarkets[1].m_nStockCount = 2;
    market->m_nSubMarkets = 2;
    ASSERT_TRUE(AddMarket(market));
}

// The members of the batches the program sent.
std::vector<std::vector<uint8_t>> BatchMembers(const std::vector<std::vector<uint8_t>>& batches)
{
    // A batch is a header, a table with one 16-bit size for each member, and then the members one
    // behind another. The function cuts the members out again so that a test can look for a single
    // request.
    std::vector<std::vector<uint8_t>> members;
    for (const auto& batch : batches) {
        if (batch.size() < sizeof(BatchRequestHeader))
            continue;
        BatchRequestHeader head;
        // Copied and not cast, because the bytes of a packet need not be aligned for the header's
        // fields.
        std::memcpy(&head, batch.data(), sizeof head);
        // The first member begins behind the size table: with three members the table takes six
        // bytes, so that is six bytes past the header.
        size_t at = sizeof head + 2u * head.m_wCount;
        for (int i = 0; i < head.m_wCount && at <= batch.size(); ++i) {
            int16_t size = 0;
            std::memcpy(&size, batch.data() + sizeof head + 2 * i, 2);
            // An empty, negative or overlong size ends this batch, since the start of the next
            // member can no longer be known.
            if (size <= 0 || at + static_cast<size_t>(size) > batch.size())
                break;
            members.emplace_back(batch.begin() + static_cast<std::ptrdiff_t>(at),
                                 batch.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(size)));
            at += static_cast<size_t>(size);
        }
    }
    return members;
}

// A stock-list answer (0x0506) with the text as its data.
std::vector<uint8_t> StockListAnswer(BYTE serial, uint32_t owner, const std::string& text)
{
    // The buffer starts as zeros and receives three parts: the header, the length of the text at
    // its own offset, and the text without a terminator.
    std::vector<uint8_t> answer(kInfoAnswerData + text.size(), 0);
    AnswerHeader head{};
    head.m_wType = 0x0506;
    head.m_bySerial = serial;
    head.m_dwOwner = owner;
    std::memcpy(answer.data(), &head, sizeof head);
    const auto length = static_cast<int32_t>(text.size());
    std::memcpy(answer.data() + kInfoAnswerLength, &length, 4);
    std::memcpy(answer.data() + kInfoAnswerData, text.data(), text.size());
    return answer;
}

// Hands the packet to the bar as a completely received answer and returns what the bar's handler
// returned. The bar works on the caller's buffer, which stays valid because SendMessage does not
// return before the handler has finished.
LRESULT DeliverTo(CWnd* bar, std::vector<uint8_t>& packet)
{
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = packet.data();
    event.m_nTotal = event.m_nReceived = static_cast<int32_t>(packet.size());
    return bar->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
}

// A click on a stock-selection item asks the server for its list; the
// answer, which the bar receives as every distributed answer, becomes a
// block file of the listed stocks the tables hold, and the page is told the
// block's name. Answers to another request or owner change nothing.
TEST_F(InfoTreeBarTest, AStockSelectionItemsListAnswerBecomesABlockForThePage)
{
    using namespace std::chrono_literals;
    // Timers follow this clock, so the waits below pass through Advance and not in real time.
    tidemark::testing::ManualTimerClock clock;
    InstallTwoStocks();
    shell_test::WriteFile((GetFolderPath(FOLDER_SETTING) + "SelectStockType.ini").GetString(),
                          Utf8ToGbk("[交易所代码]\nSH=1101\n[类型代号]\n1=重组\n"));
    std::vector<std::vector<uint8_t>> sent;
    SetRequestPacketSender([&sent](const uint8_t* packet, int length, UINT, int) {
        sent.emplace_back(packet, packet + length);
    });
    auto* page = new CSelectionPage;  // deletes itself when destroyed
    ASSERT_TRUE(page->Create(nullptr, "页面", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                             m_frame));
    // The page is made active before the click, so that the finished block has a page to go to.
    m_frame->MDIActivate(page);
    m_frame->RecalcLayout();

    HTREEITEM item = m_bar->InsertInfoItems("行情", "选股一", 7, "选股", TRUE);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(m_bar->InsertInfoItems("行情", "选股一", 7, "选股", TRUE), nullptr) << "one item per text";
    ASSERT_TRUE(DrainMessages());
    CRect label;
    // TRUE asks for the rectangle of the text alone, so that the click at its centre hits the
    // label and not the blank part of the row.
    ASSERT_TRUE(m_bar->InfoTree()->GetItemRect(item, &label, TRUE));
    m_bar->InfoTree()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(label.CenterPoint().x, label.CenterPoint().y));
    m_bar->InfoTree()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(label.CenterPoint().x, label.CenterPoint().y));
    clock.Advance(200ms);  // the request set waits 150 ms for others
    ASSERT_TRUE(DrainMessages());
    std::vector<uint8_t> request;
    // The click may have sent other requests too, so the stock-list request is picked by its type,
    // 0x0506 with the low byte first. At least 28 bytes are needed because the text length stands
    // at offset 24 and takes four.
    for (auto& member : BatchMembers(sent))
        if (member.size() >= 28 && member[0] == 0x06 && member[1] == 0x05)
            request = member;
    ASSERT_FALSE(request.empty()) << "no stock-list request was sent";
    int32_t textLength = 0;
    std::memcpy(&textLength, request.data() + 24, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.data() + 28), static_cast<size_t>(textLength)),
              Utf8ToGbk("选股一"));
    // The owner at offset 4 and the serial at offset 2 identify the request, and an answer has to
    // repeat both.
    uint32_t owner = 0;
    std::memcpy(&owner, request.data() + 4, 4);

    const std::string block = (GetFolderPath(FOLDER_MARKET_BLOCK) + "选股一.blk").GetString();
    ::DeleteFileA(block.c_str());
    // Each line gives type, market and code, with an optional further mark. The second line has no
    // code and 999999 is not in the tables, so both are dropped; the A of the third line turns its
    // label into [重组-A].
    const std::string list = "1,SH,600000\r\n2,SZ\r\n1,SH,600036,A\r\n1,SH,999999\r\n";
    // This answer has the right serial but another owner; the next one has the right owner but the
    // serial before. Each differs in one value, so both checks are tested apart.
    std::vector<uint8_t> foreign = StockListAnswer(request[2], owner + 1, list);
    EXPECT_EQ(DeliverTo(m_bar, foreign), 0);
    std::vector<uint8_t> stale = StockListAnswer(static_cast<BYTE>(request[2] - 1), owner, list);
    EXPECT_EQ(DeliverTo(m_bar, stale), 0);
    EXPECT_TRUE(page->selections.empty());
    // The block file was deleted above, so an empty read shows that neither answer created it.
    EXPECT_EQ(shell_test::ReadFile(block), "") << "an answer to another request wrote the block";

    std::vector<uint8_t> answer = StockListAnswer(request[2], owner, list);
    DeliverTo(m_bar, answer);
    // The stock names come from the tables filled by InstallTwoStocks, since the answer carries
    // only the codes.
    EXPECT_EQ(shell_test::ReadFile(block),
              Utf8ToGbk("SELF\r\n1101.600000=浦发银行 [重组]\r\n1101.600036=招商银行 [重组-A]\r\n"));
    ASSERT_EQ(page->selections.size(), 1u);
    EXPECT_EQ(page->selections[0].first, 4101u);
    EXPECT_EQ(page->selections[0].second, "选股一");
    // The sender refers to the local vector sent, so it must be removed before that vector goes
    // out of scope.
    SetRequestPacketSender(nullptr);
    FreeAllMarkets();
}

TEST_F(InfoTreeBarTest, APreviewWaitsAndAnotherItemStartsTheWaitAgain)
{
    tidemark::testing::ManualTimerClock clock;
    // A definition gives width, height and page. The pending text puts the page first and adds the
    // item's text, so this becomes preview.htm;320;200;上证公告. An empty definition, as for the
    // second item, leaves the item's text alone.
    InfoPreviewDefinitions()["上证公告"] = "320,200,preview.htm";
    InfoPreviewDefinitions()["港股新闻"] = "";
    HTREEITEM first = FindItem("上证公告");
    HTREEITEM second = FindItem("港股新闻");
    ASSERT_TRUE(first && second);

    m_bar->OnItemInfoTip(FindItem("官网"));
    EXPECT_EQ(m_bar->PendingItem(), nullptr) << "an item without a preview definition waits for nothing";
    m_bar->OnItemInfoTip(first);
    EXPECT_EQ(m_bar->PendingItem(), first);
    EXPECT_STREQ(m_bar->PendingDefinition().GetString(), "preview.htm;320;200;上证公告");
    clock.Advance(1000ms);
    m_bar->OnItemInfoTip(second);  // another item within the wait: the wait starts again
    EXPECT_EQ(m_bar->PendingItem(), second);
    EXPECT_STREQ(m_bar->PendingDefinition().GetString(), "港股新闻");
    // Now 2000 ms have passed since the first item but only 1000 ms since the second, so a wait
    // that had not been restarted would already be over.
    clock.Advance(1000ms);
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(m_bar->PendingItem(), second) << "1.5 seconds have not passed for the second item";
    // Brings the second item's wait to 1600 ms, just past the 1500 it needs.
    clock.Advance(600ms);
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(m_bar->PendingItem(), nullptr) << "the wait ended";

    SetInfoPreviewEnabled(false);
    m_bar->OnItemInfoTip(first);
    EXPECT_EQ(m_bar->PendingItem(), nullptr);
    // The switch is not part of the bar, so it is put back for the tests that follow.
    SetInfoPreviewEnabled(true);
}

// The pointer resting on the item's text until the wait ends opens the
// notice window with the item's definition; the next preview replaces it,
// and the bar's end takes it along.
TEST_F(InfoTreeBarTest, APreviewOpensTheNoticeWindowWhileThePointerRestsOnTheItem)
{
    tidemark::testing::ManualTimerClock clock;
    InfoPreviewDefinitions()["上证公告"] = "";
    InfoPreviewDefinitions()["港股新闻"] = "";
    m_frame->RecalcLayout();
    // The folders are opened because GetItemRect gives no rectangle for an item inside a collapsed
    // folder.
    for (const char* folder : {"行情", "沪深", "公告", "港股"})
        if (HTREEITEM item = FindItem(folder))
            m_bar->InfoTree()->Expand(item, TVE_EXPAND);
    ASSERT_TRUE(DrainMessages());
    // Puts the real pointer on the middle of the item's text before the wait starts, since the
    // notice window opens only if the pointer is still there at the end. It answers false if the
    // item is missing or not visible, so the caller's assertion stops the test.
    const auto rest = [&](const char* text) {
        HTREEITEM item = FindItem(text);
        CRect rect;
        if (!item || !m_bar->InfoTree()->GetItemRect(item, &rect, TRUE))
            return false;
        CPoint centre = rect.CenterPoint();
        m_bar->InfoTree()->ClientToScreen(&centre);
        ::SetCursorPos(centre.x, centre.y);
        m_bar->OnItemInfoTip(item);
        clock.Advance(1600ms);
        return DrainMessages();
    };
    ASSERT_TRUE(rest("上证公告"));
    info::CDlgPrompt* first = m_bar->PreviewWindow();
    ASSERT_NE(first, nullptr) << "no notice window after the wait";
    EXPECT_STREQ(first->GetNoticeText().GetString(), "上证公告");
    EXPECT_TRUE(first->IsWindowVisible());
    // The handle is kept because the next preview may delete the object behind first, while
    // IsWindow can still be asked about the handle.
    const HWND firstWindow = first->m_hWnd;

    ASSERT_TRUE(rest("港股新闻"));
    ASSERT_NE(m_bar->PreviewWindow(), nullptr);
    EXPECT_STREQ(m_bar->PreviewWindow()->GetNoticeText().GetString(), "港股新闻");
    EXPECT_FALSE(::IsWindow(firstWindow)) << "the previous preview stays open";

    const HWND secondWindow = m_bar->PreviewWindow()->m_hWnd;
    // Closes the window as its own cancel command would, to show that the bar learns of it and
    // keeps no pointer to a closed preview.
    m_bar->PreviewWindow()->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(::IsWindow(secondWindow));
    EXPECT_EQ(m_bar->PreviewWindow(), nullptr) << "closing the preview clears the bar's slot";
}

TEST_F(InfoTreeBarTest, TheBarShowsTheTreeInTheMainFrame)
{
    m_frame->RecalcLayout();
    m_bar->InfoTree()->Expand(FindItem("行情"), TVE_EXPAND);
    ASSERT_TRUE(DrainMessages());
    CRect bar;
    m_bar->GetWindowRect(&bar);
    m_frame->ScreenToClient(&bar);
    EXPECT_EQ(bar.left, 0) << "docked along the left edge";
    EXPECT_GT(bar.Width(), 100);
    ASSERT_NE(m_bar->TabStrip(), nullptr);
    EXPECT_EQ(m_bar->TabStrip()->GetItemCount(), 1);
    EXPECT_STREQ(m_bar->TabStrip()->GetItemText(0).GetString(), "资讯");

    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_frame->m_hWnd, true);
    tidemark::testing::SaveWindowPng(m_frame->m_hWnd, testing_support::PicturePath("info-tree-bar.png"), true);
    CRect item;
    ASSERT_TRUE(m_bar->InfoTree()->GetItemRect(FindItem("行情"), &item, TRUE));
    // Goes from the tree's coordinates to the screen's and then to the frame's, because the
    // picture was taken of the frame.
    m_bar->InfoTree()->ClientToScreen(&item);
    m_frame->ScreenToClient(&item);
    // A pixel counts as dark when its three colour values add up to less than 200 out of 765,
    // which text reaches and a light background does not.
    int dark = 0;
    for (int y = item.top; y < item.bottom; ++y)
        for (int x = item.left; x < item.right; ++x)
            dark += (GetRValue(grab.at(x, y)) + GetGValue(grab.at(x, y)) + GetBValue(grab.at(x, y))) < 200;
    EXPECT_GT(dark, 10) << "the item's text is drawn";
}

// The formula library's tree as a test stands for it: a tree made in the host.
std::vector<std::unique_ptr<CTreeCtrl>>& MadeTrees()
{
    // Owns the trees, since the maker hands out a bare pointer. Being static, the list keeps each
    // tree alive for as long as the bar uses it.
    static std::vector<std::unique_ptr<CTreeCtrl>> trees;
    return trees;
}

CWnd* MakeTestFormulaTree(CWnd* host)
{
    auto tree = std::make_unique<CTreeCtrl>();
    // If the window cannot be made, the unique_ptr frees the tree and the caller gets null.
    if (!tree->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), host, 0x4001))
        return nullptr;
    tree->InsertItem("MACD");
    MadeTrees().push_back(std::move(tree));
    return MadeTrees().back().get();
}

TEST(InfoTreeBarFormulaTab, TheLibrarysIndicatorTreeGetsTheFirstTabWithKeyZero)
{
    shell_test::App();
    // Must be set before the command makes the bar, because the tree is made together with it.
    SetFormulaTreeMaker(&MakeTestFormulaTree);
    CMainFrame* frame = shell_test::MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    frame->SendMessage(WM_COMMAND, ID_VIEW_INFO_TREE, 0);
    auto* bar = dynamic_cast<CDlgToolBarInfoTree*>(FindFrameBar(&frame->BarMap(), BAR_INFO_TREE));
    // Removed as soon as the bar exists and before the assertions that can end the test, so that
    // other tests get a bar without this tab.
    SetFormulaTreeMaker(nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->IndicatorTree(), nullptr);
    EXPECT_EQ(bar->IndicatorTree(), MadeTrees().back().get());
    EXPECT_EQ(bar->IndicatorTree()->GetParent(), bar) << "made inside the bar";
    CPymCoolTab* strip = bar->TabStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->GetItemCount(), 2);
    EXPECT_STREQ(strip->GetItemText(0).GetString(), "指标树");
    EXPECT_STREQ(strip->GetItemText(1).GetString(), "资讯");
    ASSERT_NE(strip->GetItemRecord(0), nullptr);
    EXPECT_EQ(strip->GetItemRecord(0)->id, 0);
    shell_test::DestroyMainFrame(frame);
    // Cleared only after the frame is gone, because the bar still points at the tree until then.
    MadeTrees().clear();
}

// Global, so that the folder callback can read the path without capturing anything.
std::string g_favourites;

TEST(InfoTreeBarMyInfo, SavedFilesAreListedUnderTheirFolderAndAMissingFolderAddsNothing)
{
    shell_test::App();
    testing_support::TempDir dir;
    g_favourites = dir.str() + "fav";
    std::filesystem::create_directories(dir.path() / "fav");
    shell_test::WriteFile(g_favourites + "/早盘点评.txt", "x");
    shell_test::WriteFile(g_favourites + "/公告.htm", "y");
    // The first callback names a folder that exists and the second one that does not, so a single
    // bar covers both cases.
    CDlgToolBarInfoTree::SetMyInfoFolders([]() { return CString(g_favourites.c_str()); },
                                          []() { return CString("/no/such/folder"); });
    CMainFrame* frame = shell_test::MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    frame->SendMessage(WM_COMMAND, ID_VIEW_INFO_TREE, 0);
    auto* bar = dynamic_cast<CDlgToolBarInfoTree*>(FindFrameBar(&frame->BarMap(), BAR_INFO_TREE));
    // The bar has read the folders by now. Resetting them before the remaining assertions keeps a
    // failure there from passing them on to later tests.
    CDlgToolBarInfoTree::SetMyInfoFolders(nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    CTreeCtrl& tree = *bar->InfoTree();
    HTREEITEM root = tree.GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree.GetItemText(root), "我的资讯");
    HTREEITEM folder = tree.GetChildItem(root);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(tree.GetItemText(folder), "我的收藏");
    EXPECT_EQ(tree.GetNextSiblingItem(folder), nullptr) << "the missing search folder adds nothing";
    std::vector<std::string> files;
    for (HTREEITEM item = tree.GetChildItem(folder); item; item = tree.GetNextSiblingItem(item)) {
        const auto* record = reinterpret_cast<InfoTreeItem*>(tree.GetItemData(item));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->kind, 5);
        files.push_back(std::string(tree.GetItemText(item).GetString()) + " " + record->path.GetString());
    }
    // The order in which a directory lists its files is not fixed, so the lines are sorted before
    // they are compared.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);
    // The item shows the file name without its extension, while the record's path keeps the full
    // name.
    EXPECT_TRUE(files[0].starts_with("公告 ") && files[0].ends_with("公告.htm")) << files[0];
    EXPECT_TRUE(files[1].starts_with("早盘点评 ") && files[1].ends_with("早盘点评.txt")) << files[1];
    shell_test::DestroyMainFrame(frame);
}

}  // namespace

namespace {

// The check mark a menu item of the command gets from the frame's update.
bool MenuChecksInfoTree(CMainFrame* frame)
{
    // Builds a popup menu with just this command, lets the frame's update handler run on it and
    // then reads the mark from the menu. This follows the same route as a real menu about to open,
    // without showing one.
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_VIEW_INFO_TREE, "资讯树\tCtrl+F1");
    CCmdUI update;
    update.m_nID = ID_VIEW_INFO_TREE;
    update.m_pMenu = &menu;
    update.m_nIndex = 0;
    update.m_nIndexMax = 1;
    update.DoUpdate(frame, FALSE);
    return (menu.GetMenuState(ID_VIEW_INFO_TREE, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

}  // namespace

TEST(InfoTreeBarCommand, CtrlF1CommandMakesShowsHidesAndShowsTheBarWithItsMenuCheckFollowing)
{
    shell_test::App();
    CMainFrame* frame = shell_test::MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(ID_VIEW_INFO_TREE, 28508u);
    EXPECT_FALSE(MenuChecksInfoTree(frame)) << "no bar yet";
    // The page template command of the information tree page is not the bar's.
    frame->SendMessage(WM_COMMAND, 28496, 0);
    EXPECT_EQ(FindFrameBar(&frame->BarMap(), BAR_INFO_TREE), nullptr);

    struct Step {
        bool visible;
    };
    // The command works as a switch: the first use makes and shows the bar, the second hides it
    // and the third shows it again.
    for (const Step step : {Step{true}, Step{false}, Step{true}}) {
        frame->SendMessage(WM_COMMAND, ID_VIEW_INFO_TREE, 0);
        CControlBar* bar = FindFrameBar(&frame->BarMap(), BAR_INFO_TREE);
        // Also holds after the second step, so hiding must leave the bar in the frame's map and
        // not destroy it.
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->IsVisible() != FALSE, step.visible);
        EXPECT_EQ(IsInfoTreeBarVisible() != FALSE, step.visible);
        EXPECT_EQ(MenuChecksInfoTree(frame), step.visible);
    }
    shell_test::DestroyMainFrame(frame);
}
