#include <gtest/gtest.h>

#include "frames/ChildFrame.h"
#include "frames/FormulaLibrary.h"
#include "tests/frames/FramesTestSupport.h"
#include "ui/pages/PageSettings.h"
#include "ui/pages/PageViewBase.h"
#include "ui/pages/QKDoc.h"
#include "ui/pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

constexpr int kWorkingTemplate = 70001;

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
    RegisterTemplateId(kWorkingTemplate, new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CChildFrame),
                                                                 RUNTIME_CLASS(CPageViewBase)));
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
        ASSERT_TRUE(doc->SavePage(&working, CQKDoc::kSaveAlways));
        doc->OnCloseDocument();
    }

    EXPECT_EQ(CQKChildFrame::OpenPage("没有这页", FALSE), nullptr);
    CQKChildFrame* frame = CQKChildFrame::OpenPage("我的看盘", FALSE);
    ASSERT_TRUE(frame);
    EXPECT_EQ(CQKChildFrame::FindFrameByPageName("我的看盘"), frame) << "the page is registered under its name";
    EXPECT_EQ(frame->GetPageInfo().m_strName, "我的看盘");
    EXPECT_TRUE(CPageFrameBase::IsSendEnabled()) << "sending is on again";

    EXPECT_EQ(CQKChildFrame::OpenPage("坏页面", FALSE), nullptr);
    PageInfo kept;
    EXPECT_NE(GetPageSettings().ReadPage("坏页面", &kept), 0) << "the user's page stays in the settings";
    EXPECT_TRUE(CPageFrameBase::IsSendEnabled());
    ClearTemplateIds();
}

TEST(FramePages, KeysThatNeverStartTheWizardAndTheKeypadDigit)
{
    EnsureGui();
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "page", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr));
    for (UINT key : {8u, 9u, 13u, 27u, 16u, 33u, 112u, 135u, 91u}) {
        MSG message{window.m_hWnd, WM_KEYDOWN, key, 0};
        EXPECT_EQ(CQKChildFrame::OnKeyToWizard(&window, &message), nullptr) << key;
    }
    MSG other{window.m_hWnd, WM_LBUTTONDOWN, 'A', 0};
    EXPECT_EQ(CQKChildFrame::OnKeyToWizard(&window, &other), nullptr);
    EXPECT_EQ(CQKChildFrame::OnKeyToWizard(nullptr, &other), nullptr);
    MSG keypad{window.m_hWnd, WM_KEYDOWN, 101, 0};
    CQKChildFrame::OnKeyToWizard(&window, &keypad);
    EXPECT_EQ(keypad.wParam, static_cast<WPARAM>('5')) << "a keypad digit is typed as its digit";
    window.DestroyWindow();
}

}  // namespace
