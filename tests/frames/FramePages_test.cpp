/*
 * Runs user pages through opening, saving under a new name and style switching, with the frames
 * opened from a template the test registers itself. Two kinds of page matter: one stored in the
 * page settings and saved once from a live document, so it has a layout file, and one stored
 * without that save, so opening it fails. The fixture prepares both, and puts a recorder in place
 * of the frame's message box. Dialogs are scripted by a hook queued before the call that shows
 * them, since that call does not return until the dialog is closed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"

#include "frames/ChildFrame.h"
#include "frames/FormulaLibrary.h"
#include "frames/FrameCommandActions.h"
#include "frames/PageStyleCommands.h"
#include "platform/testing/Dialogs.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/PageSettings.h"
#include "pages/PageViewBase.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

// One id ties the steps together: it is registered with the template, stored in both page records
// and passed to FindTemplateById.
constexpr int kWorkingTemplate = 70001;

// Builds the record in memory only. Nothing is stored until the caller passes it to WritePageAll,
// and the members not set here stay as PageInfo's default construction leaves them.
PageInfo UserPage(const char* name, int templateId)
{
    PageInfo page;
    page.m_strName = name;
    page.m_nTemplateId = templateId;
    page.m_nGroup = 40;
    return page;
}

TEST(FramePages, APageOpensByNameAndAPageThatFailsIsKept)
{
    MainFrameScope main;
    ASSERT_TRUE(main.get());
    main->ShowWindow(SW_SHOW);
    // Comes before FindTemplateById below, which has to find this template for a document to be
    // opened from it.
    RegisterTemplateId(kWorkingTemplate, ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CPageViewBase)));
    PageInfo working = UserPage("我的看盘", kWorkingTemplate);
    // A page whose layout file is gone cannot open.
    const PageInfo broken = UserPage("坏页面", kWorkingTemplate);
    ASSERT_TRUE(GetPageSettings().WritePageAll(&working));
    ASSERT_TRUE(GetPageSettings().WritePageAll(&broken));
    {
        // The working page's layout file, saved from a page of its template.
        FindTemplateById(kWorkingTemplate)->OpenDocumentFile(nullptr, TRUE, nullptr);
        auto* doc = DYNAMIC_DOWNCAST(CQKDoc, GetActivePageFrame()->GetActiveDocument());
        ASSERT_TRUE(doc);
        // Only the working page goes through SavePage. The broken page has the same template and
        // also a settings entry, so the layout file is what makes the difference between them.
        ASSERT_TRUE(doc->SavePage(&working, CQKDoc::kSaveAlways));
        // Closed before OpenPage is tried, so the frame found later under the page's name is the
        // one OpenPage made.
        doc->OnCloseDocument();
    }

    EXPECT_EQ(CQKChildFrame::OpenPage("没有这页", FALSE), nullptr);
    CQKChildFrame* frame = CQKChildFrame::OpenPage("我的看盘", FALSE);
    ASSERT_TRUE(frame);
    EXPECT_EQ(CQKChildFrame::FindFrameByPageName("我的看盘"), frame) << "the page is registered under its name";
    EXPECT_EQ(frame->GetPageInfo().m_strName, "我的看盘");
    // Checked here after a successful open and below after a failed one, so both ways out of
    // OpenPage must leave sending switched on.
    EXPECT_TRUE(CPageFrameBase::IsSendEnabled()) << "sending is on again";

    EXPECT_EQ(CQKChildFrame::OpenPage("坏页面", FALSE), nullptr);
    PageInfo kept;
    EXPECT_NE(GetPageSettings().ReadPage("坏页面", &kept), 0) << "the user's page stays in the settings";
    EXPECT_TRUE(CPageFrameBase::IsSendEnabled());
    // The registration is not owned by a test object, so it is taken back by hand at the end.
    ClearTemplateIds();
}

// A main window with one user page of a working template saved, and
// "坏页面" whose layout file is missing.
class FramePageDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but GoogleTest still calls TearDown, which
        // resets the hooks without using the page.
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        RegisterTemplateId(kSplitPageTemplateId, ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CPageViewBase)));
        working = UserPage("我的看盘", kSplitPageTemplateId);
        // Set before WritePageAll so that the stored entry carries it.
        working.m_nShowInMainMenu = 1;
        ASSERT_TRUE(GetPageSettings().WritePageAll(&working));
        const PageInfo broken = UserPage("坏页面", kSplitPageTemplateId);
        ASSERT_TRUE(GetPageSettings().WritePageAll(&broken));
        FindTemplateById(kSplitPageTemplateId)->OpenDocumentFile(nullptr, TRUE, nullptr);
        auto* doc = DYNAMIC_DOWNCAST(CQKDoc, GetActivePageFrame()->GetActiveDocument());
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->SavePage(&working, CQKDoc::kSaveAlways));
        doc->OnCloseDocument();
        // The lambda holds this, and reads answer when a box is shown, so a test can change the
        // reply between two calls.
        SetFrameMessageBox([this](HWND, const CString& text, const char*, UINT, const char*) {
            asked.push_back(text);
            return answer;
        });
    }
    void TearDown() override
    {
        // Must go before the fixture does, because the hook refers to its members.
        SetFrameMessageBox(nullptr);
        tidemark::testing::ClearPendingHooks();
        ClearTemplateIds();
    }

    // Declared first, so the main window is built before the other members and destroyed after
    // them.
    MainFrameScope main;
    PageInfo working;
    std::vector<CString> asked;
    int answer = IDNO;
};

TEST_F(FramePageDialogs, TheOpenDialogOpensThePickedPageAndCancelOpensNothing)
{
    CString title;
    // The title is captured by reference, which works because the hook runs while OpenPageDialog
    // is still on the stack.
    tidemark::testing::OnNextDialog([&](tidemark::testing::DialogDriver& d) {
        title = d.Caption().c_str();
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(CQKChildFrame::OpenPageDialog("", FALSE), nullptr);
    EXPECT_EQ(title, "打开页面");
    EXPECT_EQ(CQKChildFrame::FindFrameByPageName("我的看盘"), nullptr) << "a cancelled dialog opens nothing";

    // A hook serves one dialog, so the second call needs its own.
    tidemark::testing::OnNextDialog([](tidemark::testing::DialogDriver& d) { d.Click(IDOK); });
    CQKChildFrame* frame = CQKChildFrame::OpenPageDialog("", FALSE);
    ASSERT_TRUE(frame) << "the dialog's first page is the one user page";
    EXPECT_EQ(frame->GetPageInfo().m_strName, "我的看盘");
    EXPECT_EQ(CQKChildFrame::FindFrameByPageName("我的看盘"), frame);

    // With a page name given no dialog is scripted: the call goes straight to that page and
    // returns null when it cannot open.
    EXPECT_EQ(CQKChildFrame::OpenPageDialog("坏页面", FALSE), nullptr);
    PageInfo kept;
    kept.m_strName = "坏页面";
    EXPECT_EQ(GetPageSettings().IsUserPage(&kept), 1) << "a page that fails to open is kept";
}

TEST_F(FramePageDialogs, OpenPageCommandGoesThroughTheDialogWithoutAHook)
{
    tidemark::testing::OnNextDialog([](tidemark::testing::DialogDriver& d) { d.Click(IDOK); });
    // This frame has no window and no page of its own, so the page found afterwards comes from the
    // dialog.
    CQKChildFrame host;
    DispatchPageStyleCommand(host, 40506);
    EXPECT_TRUE(CQKChildFrame::FindFrameByPageName("我的看盘"));
}

TEST_F(FramePageDialogs, SaveAsMakesANewNamedPageAndAnExistingNameNeedsAYes)
{
    // Returns a dialog script that keeps the text as a pointer. That holds for string literals,
    // which outlive the dialog; a temporary string would not do.
    auto name = [](const char* text) {
        return [text](tidemark::testing::DialogDriver& d) {
            d.SetText(10269, text);
            d.SetText(10151, "XY");
            d.Click(IDOK);
        };
    };
    tidemark::testing::OnNextDialog(name("我的看盘"));
    answer = IDNO;
    EXPECT_EQ(CQKChildFrame::SavePageAs("", nullptr), nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "页面\" 我的看盘 \"已经存在，是否覆盖？");
    EXPECT_EQ(CQKChildFrame::FindFrameByPageName("我的看盘"), nullptr) << "No makes no page";

    tidemark::testing::OnNextDialog(name("新页面"));
    CString made;
    // The name typed into the dialog decides, not the first argument: "新" goes in, and both the
    // frame and made carry "新页面".
    CQKChildFrame* frame = CQKChildFrame::SavePageAs("新", &made);
    ASSERT_TRUE(frame);
    EXPECT_EQ(made, "新页面");
    EXPECT_EQ(frame->GetPageInfo().m_strName, "新页面");
    EXPECT_EQ(CQKChildFrame::FindFrameByPageName("新页面"), frame);
    EXPECT_EQ(asked.size(), 1u) << "a new name asks nothing";

    tidemark::testing::OnNextDialog(name("我的看盘"));
    answer = IDYES;
    EXPECT_TRUE(CQKChildFrame::SavePageAs("", nullptr)) << "Yes replaces the existing page";
}

// The page styles of a switch: the program's style file and list come back
// at the end.
class StyleFileScope {
public:
    // Reads the file as binary, so the destructor can write back the same bytes, line ends
    // included.
    StyleFileScope()
        : path(GetWindowStylePath()), hadFile(std::filesystem::exists(ToNativePath(path.GetString())))
    {
        if (hadFile) {
            std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
            saved.assign(std::istreambuf_iterator<char>(in), {});
        }
        savedNames.Copy(GetPublicData()->GetStyleNames());
    }
    // Puts the file back first, or removes it if there was none, then has the profile API flush
    // what it caches for that path, and last restores the name list in memory.
    ~StyleFileScope()
    {
        if (hadFile)
            std::ofstream(ToNativePath(path.GetString()), std::ios::binary | std::ios::trunc) << saved;
        else
            std::filesystem::remove(ToNativePath(path.GetString()));
        ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
        GetPublicData()->GetStyleNames().Copy(savedNames);
    }
    // A style list of one style whose start page is the given one.
    void OneStyle(const char* style, const char* startPage)
    {
        ::WritePrivateProfileStringA(style, STYLE_KEY_ID, "1", path);
        ::WritePrivateProfileStringA(style, "默认页面", startPage, path);
        // A reference to the program's own list. With a single entry in it, the first switch
        // command can only mean this style.
        CStringArray& names = GetPublicData()->GetStyleNames();
        names.RemoveAll();
        names.Add(style);
    }

private:
    CString path;
    // Stays below path: members are initialised in declaration order, and this one is computed
    // from path.
    bool hadFile;
    std::string saved;
    CStringArray savedNames;
};

void DestroyPageFrames()
{
    // A copy, so that the loop stays valid if destroying a frame changes the program's list.
    const std::vector<CPageFrameBase*> frames = CPageFrameBase::Frames();
    for (CPageFrameBase* frame : frames)
        if (::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
}

// Counts windows rather than list entries, since a listed frame may have lost its window already.
int LivePageFrames()
{
    int live = 0;
    for (CPageFrameBase* frame : CPageFrameBase::Frames())
        live += ::IsWindow(frame->m_hWnd) ? 1 : 0;
    return live;
}

TEST_F(FramePageDialogs, AStyleSwitchLeavesTheNewStylesStartPageAlone)
{
    struct Case {
        const char* style;
        const char* startPage;
        const char* shownPage;  // the one page left; empty: the switching page
        const char* told;       // what the user is told, if anything
    };
    // Traced for the second row: "没有这页" has no settings entry, so the switching page stays as the
    // one frame and one message names the missing page. In the first row the start page opens,
    // takes the place of both frames, and no message appears.
    const Case cases[] = {
        {"风格甲", "我的看盘", "我的看盘", ""},
        {"风格乙", "没有这页", "", " 抱歉！ \"没有这页\" 页面不存在或已经损坏,请重新建立。"},
        {"风格丙", "坏页面", "", " 抱歉！ \"坏页面\" 页面不存在或已经损坏,请重新建立。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // Lives for one round, so each style starts from the program's own file and list.
        StyleFileScope styles;
        styles.OneStyle(c.style, c.startPage);
        asked.clear();
        DestroyPageFrames();
        FindTemplateById(kSplitPageTemplateId)->OpenDocumentFile(nullptr, TRUE, nullptr);
        auto* switching = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
        ASSERT_TRUE(switching);
        // A second frame is opened so that the switch has another page to close; it also becomes
        // active, which is why the first is activated again below.
        FindTemplateById(kSplitPageTemplateId)->OpenDocumentFile(nullptr, TRUE, nullptr);
        ASSERT_EQ(LivePageFrames(), 2);
        switching->MDIActivate();
        switching->SendMessage(WM_COMMAND, PAGE_STYLE_SWITCH_FIRST, 0);
        PumpPending();

        EXPECT_EQ(GetPublicData()->GetCurrentStyleName(), c.style);
        ASSERT_EQ(LivePageFrames(), 1);
        auto* left = dynamic_cast<CQKChildFrame*>(CPageFrameBase::Frames().front());
        ASSERT_TRUE(left);
        if (*c.shownPage)
            EXPECT_EQ(left->GetPageInfo().m_strName, c.shownPage);
        else
            EXPECT_EQ(left, switching);
        EXPECT_EQ(asked, *c.told ? std::vector<CString>{c.told} : std::vector<CString>{});
        left->DestroyWindow();
    }
    PageInfo kept;
    kept.m_strName = "坏页面";
    EXPECT_EQ(GetPageSettings().IsUserPage(&kept), 1) << "a start page that cannot open stays the user's";
}

TEST(FramePages, KeysThatNeverStartTheWizardAndTheKeypadDigit)
{
    EnsureGui();
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "page", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr));
    // Virtual key codes such as Backspace, Tab, Enter, Escape, Shift, Page Up, F1, F24 and the
    // left Windows key.
    for (UINT key : {8u, 9u, 13u, 27u, 16u, 33u, 112u, 135u, 91u}) {
        MSG message{window.m_hWnd, WM_KEYDOWN, key, 0};
        EXPECT_EQ(CQKChildFrame::OnKeyToWizard(&window, &message), nullptr) << key;
    }
    // Carries the letter 'A' in a mouse message, so the result depends on the message kind and not
    // on wParam alone.
    MSG other{window.m_hWnd, WM_LBUTTONDOWN, 'A', 0};
    EXPECT_EQ(CQKChildFrame::OnKeyToWizard(&window, &other), nullptr);
    EXPECT_EQ(CQKChildFrame::OnKeyToWizard(nullptr, &other), nullptr);
    // Key code 101 is keypad 5. The keypad digits start at 96, so 101 - 96 = 5 gives '5', written
    // back into the same message; the return value does not matter here.
    MSG keypad{window.m_hWnd, WM_KEYDOWN, 101, 0};
    CQKChildFrame::OnKeyToWizard(&window, &keypad);
    EXPECT_EQ(keypad.wParam, static_cast<WPARAM>('5')) << "a keypad digit is typed as its digit";
    window.DestroyWindow();
}

}  // namespace
