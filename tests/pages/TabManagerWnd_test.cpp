/*
 * Runs the page tabs of a main frame together with real page frames, the settings files and the
 * refresh timer. A click on the strip reaches CTabbedMainFrame, which activates the frame stored
 * in the tab or opens the page and stores its window there. The tab manager then brings tabs and
 * selection into line with the open frames on a timer, so the tests advance a manual clock and
 * pump messages before they look at the result. Each test writes its work-area file first and
 * calls Attach afterwards, because attaching is what reads the file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/PageFrameBase.h"
#include "pages/PageSettings.h"
#include "pages/PageTemplates.h"
#include "pages/PymCoolTab.h"
#include "pages/QKDoc.h"
#include "pages/QKDocManager.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/TabManagerWnd.h"

using namespace pages_test;
namespace tt = tidemark::testing;
using namespace std::chrono_literals;

namespace {

// A main frame that acts on page-tab clicks as the program's does: a tab
// with a page frame activates it, a tab without one opens its page.
class CTabbedMainFrame : public CMDIFrameWnd {
public:
    // A tab's item data is the window handle of its page frame, or 0 while the page is not open.
    // The result is 1 only when an open page was brought forward; opening a page returns 0, as do
    // all failures.
    afx_msg LRESULT OnChangeActiveTab(WPARAM wParam, LPARAM)
    {
        CTabManagerWnd* tabs = GetTabManager();
        const int index = static_cast<int>(wParam);
        // The manager may be absent or detached, and the index may be negative when no tab is
        // meant.
        if (!tabs || !tabs->GetStrip() || index < 0)
            return 0;
        CPymCoolTab* strip = tabs->GetStrip();
        if (HWND frame = reinterpret_cast<HWND>(strip->GetItemData(index))) {
            ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame), 0);
            return 1;
        }
        PageInfo page;
        // The result tells the kind of page: 0 if there is none of that name, negative for a
        // system page, positive for a user page.
        const int kind = GetPageSettings().ReadPage(strip->GetItemText(index), &page);
        if (kind == 0)
            return 0;
        // Keeps the manager from refreshing while the page is half open. It lasts until the
        // function returns, so the new handle is already in the tab when the next refresh runs.
        TabManagerBusyScope busy;
        // A system page opens by its template, a user page by its name.
        CQKMultiDocTemplate* tmpl = FindTemplateById(page.GetTemplateId());
        CPageFrameBase* frame = kind < 0 ? OpenPageByTemplateId(page.GetTemplateId(), TRUE)
                                         : (tmpl ? tmpl->OpenPageByName(&page) : nullptr);
        // With the handle stored, the next click on this tab takes the short way above and does
        // not open the page a second time.
        if (frame)
            strip->SetItemData(index, reinterpret_cast<LPARAM>(frame->m_hWnd));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
// The number of a registered message is known only at run time, so the message map refers to a
// variable that holds it and not to a constant.
const UINT g_changeTab = CoolTabChangeMessage();
BEGIN_MESSAGE_MAP(CTabbedMainFrame, CMDIFrameWnd)
    ON_REGISTERED_MESSAGE(g_changeTab, OnChangeActiveTab)
END_MESSAGE_MAP()

class PageTabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        profile = CString(GetProgramProfilePath()).GetString();
        // A null key deletes the whole section. This and the next two lines remove the work area,
        // the dynamic tabs and the tab file that an earlier test may have left behind.
        WritePrivateProfileStringA("TAB页面分组", nullptr, nullptr, profile.c_str());
        WritePrivateProfileStringA("TopTabDynamicItem", nullptr, nullptr, profile.c_str());
        DeleteFileA(GetWindowTabIniPath());
        settingsPath = std::string(GetPageFolder().GetString()) + "页面设置.cfg";
        // This entry makes "自选页" a user page of template 26201, which is how ReadPage comes to
        // know it.
        WriteFile(settingsPath, "[自选页]\r\n页面ID=26201\r\n");
        // An empty page file: the page opens with its views' defaults.
        WriteFile(GetPageFilePath("自选页").GetString(), "");
        main = new CTabbedMainFrame;
        ASSERT_TRUE(main->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 400)));
        App().m_pMainWnd = main;
        RegisterPageTemplates(App());
    }
    // The frames close first, while the manager and the main window still exist. The document
    // manager goes after them because it owns the templates their documents came from, and the
    // template ids are cleared so that the next SetUp can register them anew.
    void TearDown() override
    {
        CPageFrameBase::SetProgramClosing(TRUE);
        CPageFrameBase::CloseAllFrames();
        CPageFrameBase::SetProgramClosing(FALSE);
        manager.reset();
        SetTabManager(nullptr);
        if (::IsWindow(main->m_hWnd))
            main->DestroyWindow();
        App().m_pMainWnd = nullptr;
        PumpPending();
        delete App().m_pDocManager;
        App().m_pDocManager = nullptr;
        ClearTemplateIds();
        DeleteFileA(GetWindowTabIniPath());
        for (const char* name : {"自选页", "动态显示牌", "技术分析"})
            DeleteFileA(GetPageFilePath(name));
    }
    // Not part of SetUp, because the files it reads have to be written first. A test may reset the
    // manager and call this again to play a new start of the program.
    void Attach()
    {
        manager = std::make_unique<CTabManagerWnd>();
        SetTabManager(manager.get());
        ASSERT_TRUE(manager->Attach(main, TRUE));
    }
    std::vector<std::string> TabTexts()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < Strip()->GetItemCount(); ++i)
            texts.emplace_back(Strip()->GetItemText(i).GetString());
        return texts;
    }
    CPymCoolTab* Strip() { return manager->GetStrip(); }
    // Sends a real mouse click to the middle of the tab, so the notice takes the whole way through
    // the strip to the main frame. The strip is painted first to have its rectangles up to date.
    void ClickTab(int index)
    {
        Strip()->UpdateWindow();
        CRect rect = Strip()->GetItemRecord(index)->rect;
        tt::Click(Strip()->m_hWnd, rect.CenterPoint());
        PumpPending();
    }

    std::string profile;
    std::string settingsPath;
    CTabbedMainFrame* main = nullptr;
    // Held apart from the main frame so that a test can drop and rebuild it while the window
    // stays.
    std::unique_ptr<CTabManagerWnd> manager;
};

TEST_F(PageTabsTest, OpeningSwitchingAndClosingPagesThroughTheTabs)
{
    // Time passes only where the test advances this clock. Each step of 1000 ms lets one refresh
    // fall due, and pumping then delivers it.
    tt::ManualTimerClock clock;
    WriteFile(GetWindowTabIniPath().GetString(),
              "[看盘]\r\n技术分析=技术分析\r\n自选页=自选页\r\n不存在=不存在\r\n");
    Attach();
    main->ShowWindow(SW_SHOW);
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"技术分析", "自选页"})) << "missing pages get no tab";
    EXPECT_EQ(GetCurrentWorkArea(), "看盘") << "the first work area becomes the current one";

    // The start page opens and gets a tab of its own.
    CCommandLineInfo info;
    // With an empty command line the start page opens. It belongs to no work area, so its tab is
    // added behind the two from the file.
    ASSERT_TRUE(ProcessPageShellCommand(App(), info));
    clock.Advance(1000ms);
    PumpPending();
    ASSERT_EQ(TabTexts(), (std::vector<std::string>{"技术分析", "自选页", "动态显示牌"}));
    EXPECT_EQ(Strip()->GetCurSel(), 2);

    // A tab without a page opens it; a tab with one brings it forward.
    ClickTab(1);
    clock.Advance(1000ms);
    PumpPending();
    CPageFrameBase* own = CPageFrameBase::FindFrameByPageName("自选页");
    ASSERT_TRUE(own);
    EXPECT_EQ(GetActivePageFrame(), own);
    EXPECT_EQ(Strip()->GetItemData(1), reinterpret_cast<LPARAM>(own->m_hWnd));
    EXPECT_EQ(Strip()->GetCurSel(), 1);

    ClickTab(2);
    clock.Advance(1000ms);
    PumpPending();
    ASSERT_TRUE(GetActivePageFrame());
    EXPECT_EQ(GetActivePageFrame()->GetPageInfo().m_strName, "动态显示牌");
    EXPECT_EQ(Strip()->GetCurSel(), 2);

    main->UpdateWindow();
    tt::PixelGrid picture = tt::GrabWindow(main->m_hWnd, true);
    tt::SaveWindowPng(main->m_hWnd, testing_support::PicturePath("page_tabs.png"), true);
    Strip()->UpdateWindow();
    CRect strip;
    Strip()->GetWindowRect(&strip);
    // The picture is compared in the main frame's client coordinates. The strip's rectangle comes
    // in screen coordinates and is converted, and the tab rectangles, relative to the strip, are
    // then moved by its corner.
    main->ScreenToClient(&strip);
    CRect current = Strip()->GetItemRecord(2)->rect;
    current.OffsetRect(strip.TopLeft());
    // Three pixels inside the corner lie on the tab's background, clear of its edge.
    EXPECT_EQ(picture.at(current.left + 3, current.top + 3), RGB(0xD4, 0xD0, 0xC8)) << "the current tab is marked";
    CRect other = Strip()->GetItemRecord(0)->rect;
    other.OffsetRect(strip.TopLeft());
    EXPECT_EQ(picture.at(other.left + 3, other.top + 3), RGB(0x48, 0x48, 0x48)) << "the page-tab strip is dark";
    CRect client;
    ::GetWindowRect(main->m_hWndMDIClient, &client);
    main->ScreenToClient(&client);
    EXPECT_GE(client.top, strip.bottom) << "the MDI area starts below the strip";
    // The point 40 pixels down lies on the left side of the frame line, away from the corner; the
    // next check looks one pixel further in.
    EXPECT_EQ(picture.at(client.left, client.top + 40), RGB(0xD4, 0xD0, 0xC8)) << "the MDI area's outer frame line";
    EXPECT_EQ(picture.at(client.left + 1, client.top + 40), GetPublicData()->GetColorItem(21)->m_crColor)
        << "and its inner line in the frame colour";

    // Closing a work-area page keeps its tab without a window; the start
    // page's own tab goes with its frame.
    {
        auto* doc = DYNAMIC_DOWNCAST(CQKDoc, own->GetActiveDocument());
        ASSERT_TRUE(doc);
        // Closing the document also destroys its frame, so own must not be used after this. Only
        // its name and its tab are looked at below.
        doc->OnCloseDocument();
    }
    clock.Advance(1000ms);
    PumpPending();
    EXPECT_EQ(CPageFrameBase::FindFrameByPageName("自选页"), nullptr);
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"技术分析", "自选页", "动态显示牌"}));
    EXPECT_EQ(Strip()->GetItemData(1), 0);
    // The pointer is fetched before tab 0 is clicked, because the board is then no longer the
    // active page. This way a page in the background gets closed, and the selection has to stay on
    // tab 0.
    CPageFrameBase* board = CPageFrameBase::FindFrameByPageName("动态显示牌");
    ClickTab(0);
    clock.Advance(1000ms);
    PumpPending();
    ASSERT_TRUE(CPageFrameBase::FindFrameByPageName("技术分析"));
    auto* boardDoc = DYNAMIC_DOWNCAST(CQKDoc, board->GetActiveDocument());
    boardDoc->OnCloseDocument();
    clock.Advance(1000ms);
    PumpPending();
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"技术分析", "自选页"}));
    EXPECT_EQ(Strip()->GetCurSel(), 0);
}

TEST_F(PageTabsTest, WorkAreasAreSavedAndRestored)
{
    tt::ManualTimerClock clock;
    WriteFile(GetWindowTabIniPath().GetString(), "[甲]\r\n自选页=自选页\r\n[乙]\r\n技术分析=技术分析\r\n");
    // The recorded name wins over the order in the file: "乙" is the second section, yet its tab is
    // the one that shows.
    WritePrivateProfileStringA("TAB页面分组", "TAB页面分组", "乙", profile.c_str());
    Attach();
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"技术分析"}));

    // Choosing a work area with its pages closes the open pages and opens
    // its first page.
    CCommandLineInfo info;
    ASSERT_TRUE(ProcessPageShellCommand(App(), info));
    manager->LoadWorkArea("甲", TRUE);
    EXPECT_EQ(GetCurrentWorkArea(), "甲");
    // One frame means that the start page opened above was closed before the first page of "甲"
    // came up.
    EXPECT_EQ(CPageFrameBase::CountFrames(), 1);
    ASSERT_TRUE(GetActivePageFrame());
    EXPECT_EQ(GetActivePageFrame()->GetPageInfo().m_strName, "自选页");
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"自选页"}));

    PageInfo page;
    // The result -1 marks a system page. The record filled in here is used for saving below and
    // again at the end of the test.
    ASSERT_EQ(GetPageSettings().ReadPage("技术分析", &page), -1);
    EXPECT_TRUE(SaveWorkAreaPage(&page));
    EXPECT_TRUE(RemoveWorkAreaPage("自选页"));
    // Both calls work on the current work area, "甲". The section "乙" has to come through
    // unchanged, including its line ends.
    EXPECT_EQ(ReadFile(GetWindowTabIniPath().GetString()),
              "[甲]\r\n技术分析=技术分析\r\n[乙]\r\n技术分析=技术分析\r\n");

    // A new manager (the next start) restores the recorded work area.
    CPageFrameBase::SetProgramClosing(TRUE);
    CPageFrameBase::CloseAllFrames();
    CPageFrameBase::SetProgramClosing(FALSE);
    manager.reset();
    Attach();
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"技术分析"}));

    // Without a work area and without "WindowTab.ini" only the dynamic
    // tabs show.
    manager.reset();
    DeleteFileA(GetWindowTabIniPath());
    // The recorded name must go as well as the file, so that no work area is left to restore.
    WritePrivateProfileStringA("TAB页面分组", nullptr, nullptr, profile.c_str());
    WritePrivateProfileStringA("TopTabDynamicItem", "资讯", "http://a", profile.c_str());
    // An entry without a value gets no tab, which is why only one shows below.
    WritePrivateProfileStringA("TopTabDynamicItem", "空的", "", profile.c_str());
    Attach();
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"资讯"}));
    EXPECT_EQ(Strip()->GetItemRecord(0)->value, "http://a") << "the tab keeps its value for the main frame";
    // The same record was saved without trouble earlier, so the refusal comes from the missing
    // work area and not from the page.
    EXPECT_FALSE(SaveWorkAreaPage(&page)) << "no current work area";
}

// The program starts its first page while it holds the manager busy for
// longer than the refresh's second: the refresh comes again afterwards and
// marks the page's tab.
TEST_F(PageTabsTest, APageMadeWhileBusyGetsItsTabMarkedOnceTheBusyTimeEnds)
{
    tt::ManualTimerClock clock;
    Attach();
    main->ShowWindow(SW_SHOW);
    {
        TabManagerBusyScope busy;
        CCommandLineInfo info;
        ASSERT_TRUE(ProcessPageShellCommand(App(), info));
        // Three refresh periods pass while the manager is held busy. The tab itself is there at
        // once, since opening the page adds it; only the selection waits for the refresh.
        clock.Advance(3000ms);
        PumpPending();
        ASSERT_EQ(TabTexts(), std::vector<std::string>{"动态显示牌"});
        EXPECT_EQ(Strip()->GetCurSel(), -1) << "no refresh while busy";
    }
    // The busy scope has ended, and one more period is enough without anything starting the timer
    // again by hand.
    clock.Advance(1000ms);
    PumpPending();
    EXPECT_EQ(Strip()->GetCurSel(), 0);
}

// A page renamed under its frame: its tab takes the new name at the next
// refresh; a new page, made under its kind's name and named at once
// (with a tab under each name), keeps one tab.
TEST_F(PageTabsTest, ARenamedPageKeepsOneTabUnderItsNewName)
{
    tt::ManualTimerClock clock;
    Attach();
    main->ShowWindow(SW_SHOW);
    CCommandLineInfo info;
    ASSERT_TRUE(ProcessPageShellCommand(App(), info));
    CPageFrameBase* board = GetActivePageFrame();
    ASSERT_TRUE(board);
    clock.Advance(1000ms);
    PumpPending();
    ASSERT_EQ(TabTexts(), std::vector<std::string>{"动态显示牌"});

    // Works on a copy of the record and hands it back through SetPageInfo. The tab does not follow
    // at once but at the refresh started below.
    PageInfo renamed(board->GetPageInfo());
    renamed.m_strName = "我的报价";
    board->SetPageInfo(&renamed);
    manager->StartRefreshTimer();
    clock.Advance(1000ms);
    PumpPending();
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"我的报价"});
    EXPECT_EQ(Strip()->GetCurSel(), 0);

    CPageFrameBase* split = OpenPageByTemplateId(26043, TRUE);
    ASSERT_TRUE(split);
    PageInfo named(split->GetPageInfo());
    // The kind's name is copied before it is overwritten, as it is needed to check the tab the
    // page got when it opened.
    const std::string kind = named.m_strName.GetString();
    named.m_strName = "MYPAGE";
    split->SetPageInfo(&named);
    // The frame now has two tabs, one under the old name and one under the new. The refresh keeps
    // the one that matches the page's present name, so three tabs become two and the selection is
    // index 1.
    manager->AddPageTab("MYPAGE", "MYPAGE", split, 1);
    ASSERT_EQ(TabTexts(), (std::vector<std::string>{"我的报价", kind, "MYPAGE"}));
    clock.Advance(1000ms);
    PumpPending();
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"我的报价", "MYPAGE"}));
    EXPECT_EQ(Strip()->GetCurSel(), 1);
}

TEST_F(PageTabsTest, DamagedWorkAreaFileOpensWithoutTabs)
{
    // Three kinds of damage in one file: a header that is never closed, a key of control
    // characters with no value, and a value with no key.
    const std::string damaged = "[看盘\r\n\x01\x02=\r\n=x\r\n";
    WriteFile(GetWindowTabIniPath().GetString(), damaged);
    // The run log may already hold text from earlier tests, so the search below starts at its
    // present end.
    const size_t logBefore = RunLogText().size();
    Attach();
    EXPECT_TRUE(TabTexts().empty());
    // The damaged file has to stay byte for byte as it was, so its contents are not lost by merely
    // starting the program.
    EXPECT_EQ(ReadFile(GetWindowTabIniPath().GetString()), damaged);
    EXPECT_NE(RunLogText().find("WindowTab.ini", logBefore), std::string::npos) << "the run log names the file";
}

TEST_F(PageTabsTest, AttachRefusesTwiceAndWithoutAFrame)
{
    Attach();
    // A manager that is already attached refuses a second time and keeps what it has. The other
    // one below gets no frame at all.
    EXPECT_FALSE(manager->Attach(main, TRUE));
    CTabManagerWnd other;
    EXPECT_FALSE(other.Attach(nullptr, TRUE));
    manager->Detach();
    EXPECT_EQ(manager->GetStrip(), nullptr);
    // Detaching removes the strip only; the MDI client belongs to the main frame and has to
    // survive it.
    EXPECT_TRUE(::IsWindow(main->m_hWndMDIClient));
}

}  // namespace
