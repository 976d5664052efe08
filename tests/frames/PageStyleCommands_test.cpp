/*
 * Tests saving the active page under another name and switching the window style by command, with
 * a real main frame and real page windows. The fixture replaces the message box and the page hooks
 * with recorders, so a test sets an answer, runs the command and then reads which boxes, page
 * openings and style applications it caused. Page settings, the style list and the style file
 * belong to the whole program, so the tests delete or put back what they change there.
 */
#include "frames/PageStyleCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/RunLog.h"
#include "draw/base/PublicData.h"
#include "frames/ChildFrame.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/PageSettings.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

std::filesystem::path Native(const char* path) { return ToNativePath(path); }

// A file that cannot be opened reads as an empty string, so a log not yet written has size 0.
std::string ReadAll(const char* path)
{
    std::ifstream in(Native(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both ids are fixed, so pages made here differ by name alone.
PageInfo NamedPage(const char* name)
{
    PageInfo page;
    page.m_strName = name;
    page.m_nTemplateId = 129;
    page.m_nGroup = 40;
    return page;
}

class PageStyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        // The answer is read when the box is asked for, so a test can change it between two calls.
        SetFrameMessageBox([this](HWND, const CString& text, const char*, UINT, const char*) {
            boxes.push_back(static_cast<const char*>(text));
            return answer;
        });
        PageStyleHooks hooks;
        hooks.openPageDialog = [this](const CString& name, int flag) {
            // Name and flag are joined into one string, for example "StyleExisting;1", so one
            // comparison checks both.
            opened.push_back(std::string(static_cast<const char*>(name)) + ";" + std::to_string(flag));
        };
        // The hook just counts; it does nothing to the page it is handed.
        hooks.applyStyle = [this](CQKChildFrame&, const CString&) { ++applied; };
        SetPageStyleHooks(hooks);
    }
    void TearDown() override
    {
        // The recorders capture this fixture, so they must go before it is destroyed, or a later
        // box or page command would call into a dead object.
        SetFrameMessageBox(nullptr);
        SetPageStyleHooks({});
        for (const char* name : created)
            GetPageSettings().DeletePageByName(name);
        // A page the switch closed is deleted: only its window handle is asked.
        for (HWND window : windows)
            if (CWnd* frame = ::IsWindow(window) ? CWnd::FromHandlePermanent(window) : nullptr)
                frame->DestroyWindow();
    }
    // Opens an empty document, takes the page that became active and gives it a record with the
    // wanted name. Returns null when the active page is not a CQKChildFrame, so callers assert the
    // result first.
    CQKChildFrame* OpenNamed(const char* name)
    {
        CQKMultiDocTemplate* tmpl = ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CQKBaseView));
        tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
        auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
        if (!frame)
            return nullptr;
        const PageInfo page = NamedPage(name);
        frame->SetPageRecord(&page, TRUE);
        // The handle is kept rather than the frame pointer, because IsWindow can still be asked
        // about it after the frame object is deleted.
        windows.push_back(frame->m_hWnd);
        return frame;
    }

    // Declared first, so it is destroyed after the other members, and after TearDown has destroyed
    // the page windows.
    MainFrameScope main;
    std::vector<HWND> windows;
    // Holds bare pointers that TearDown reads, so the names put here must outlive the test body,
    // as string literals do.
    std::vector<const char*> created;
    std::vector<std::string> boxes;
    std::vector<std::string> opened;
    int answer = IDYES;
    int applied = 0;
};

TEST_F(PageStyleTest, SavingUnderTheCurrentNameInAnyCaseIsRefused)
{
    CQKChildFrame* frame = OpenNamed("StyleCurrent");
    ASSERT_TRUE(frame);
    // The two names differ in case alone, and this must still count as the same page.
    EXPECT_FALSE(SavePageUnderName(NamedPage("stylecurrent")));
    EXPECT_EQ(boxes, std::vector<std::string>{"不能保存和当前相同的页面!"});
    EXPECT_EQ(CString(frame->GetPageInfo().m_strName), CString("StyleCurrent"));
    EXPECT_TRUE(opened.empty());
}

TEST_F(PageStyleTest, AnExistingPageIsReplacedOnlyWhenTheUserSaysYes)
{
    CQKChildFrame* frame = OpenNamed("StyleSource");
    ASSERT_TRUE(frame);
    const PageInfo existing = NamedPage("StyleExisting");
    // Written beforehand so that the name is already taken when the open page is saved under it.
    ASSERT_TRUE(GetPageSettings().WritePageAll(&existing));
    created.push_back("StyleExisting");

    answer = IDNO;
    EXPECT_FALSE(SavePageUnderName(existing));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "页面\" StyleExisting \"已经存在，是否覆盖？");
    EXPECT_EQ(CString(frame->GetPageInfo().m_strName), CString("StyleSource")) << "the page stays as it was";
    EXPECT_TRUE(opened.empty());

    answer = IDYES;
    // The same call now goes through: the open frame takes over the name instead of a second frame
    // being made for it.
    EXPECT_TRUE(SavePageUnderName(existing));
    EXPECT_EQ(CString(frame->GetPageInfo().m_strName), CString("StyleExisting"));
    EXPECT_EQ(CQKChildFrame::FindFrameByPageName("StyleExisting"), frame);
    EXPECT_TRUE(std::filesystem::exists(Native(GetPageFilePath("StyleExisting"))));
    EXPECT_EQ(opened, std::vector<std::string>{"StyleExisting;1"}) << "the page opens by its new name";
}

TEST_F(PageStyleTest, AStyleOutsideTheListIsLoggedAndChangesNothing)
{
    CQKChildFrame* frame = OpenNamed("StyleOnly");
    ASSERT_TRUE(frame);
    const CString before = GetPublicData()->GetCurrentStyleName();
    // Valid indices end at size - 1, so the size itself is the first one outside: with 3 styles,
    // offsets 0 to 2 are valid and 3 is sent.
    const int outside = static_cast<int>(GetPublicData()->GetStyleNames().GetSize());
    // The log may already hold the same message from earlier, so the search below starts at the
    // old end of the file.
    const size_t logBefore = ReadAll(GetRunLogPath()).size();
    // Eleven styles are offsets 0 to 10; a larger offset would leave the command range and not
    // test the list check.
    ASSERT_LE(outside, 10) << "the command range holds eleven styles";

    frame->SendMessage(WM_COMMAND, PAGE_STYLE_SWITCH_FIRST + outside, 0);

    const std::string log = ReadAll(GetRunLogPath());
    ASSERT_GT(log.size(), logBefore);
    EXPECT_NE(log.find("风格切换出错了", logBefore), std::string::npos);
    EXPECT_EQ(GetPublicData()->GetCurrentStyleName(), before);
    EXPECT_EQ(applied, 0);
}

TEST_F(PageStyleTest, ASwitchLeavesOnePageAndHandsTheRestToTheMainFrame)
{
    const CString path = GetWindowStylePath();
    const bool hadFile = std::filesystem::exists(Native(path));
    const std::string saved = ReadAll(path);
    CPublicData* data = GetPublicData();
    // This is a reference to the program's own list, so the names added below are the ones the
    // switch looks up.
    CStringArray& names = data->GetStyleNames();
    CStringArray savedNames;
    savedNames.Copy(names);
    names.RemoveAll();
    names.Add("StyleTestA");
    names.Add("StyleTestB");
    ::WritePrivateProfileStringA("StyleTestB", STYLE_KEY_ID, "7", path);

    ASSERT_TRUE(OpenNamed("StyleFirst"));
    CQKChildFrame* second = OpenNamed("StyleSecond");
    ASSERT_TRUE(second);
    // Offset 1 picks the second name, StyleTestB. SendMessage returns after the handler has run,
    // so the result can be read at once.
    second->SendMessage(WM_COMMAND, PAGE_STYLE_SWITCH_FIRST + 1, 0);
    const CString switched = data->GetCurrentStyleName();

    // The program's style file and list as they were.
    if (hadFile)
        std::ofstream(Native(path), std::ios::binary | std::ios::trunc) << saved;
    else
        std::filesystem::remove(Native(path));
    names.Copy(savedNames);

    EXPECT_EQ(switched, CString("StyleTestB"));
    // Two pages were open, yet the style is applied once, not once per page.
    EXPECT_EQ(applied, 1);
    int live = 0;
    for (HWND window : windows)
        live += ::IsWindow(window) ? 1 : 0;
    EXPECT_EQ(live, 1);
    EXPECT_TRUE(::IsWindow(second->m_hWnd)) << "the page that switched stays";
}

}  // namespace
