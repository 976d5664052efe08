// The wizard-style sheet: back, next and execute as a user clicks them,
// pages that pick their neighbour or refuse to be left, and execute and
// cancel asking the pages that were shown.

#include "formgate/wizard/PageSheetDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formgate/wizard/TitleDialog.h"
#include "platform/controls/DialogTemplate.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/formgate/FormgateTestHost.h"

namespace {

using namespace formgate_test;
namespace tt = tidemark::testing;

// Ids shared with the template text below: the sheet is written there as 39901, and the pages use
// 39902 to 39904.
constexpr UINT kSheetId = 39901;
constexpr UINT kFirstPageId = 39902;
// The Static control in the sheet's template whose rectangle the active page takes over.
constexpr int kFrameId = 1100;

void RegisterTemplates()
{
    std::string error;
    auto sheet = tidemark::controls::ParseDialogTemplate(
        "DIALOG 39901 0 0 300 200\n"
        "CAPTION \"sheet\"\n"
        "STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
        "CONTROL Static 1100 \"\" 5 5 290 160 SS_LEFT\n"
        "CONTROL Button 12323 \"<上一步(&B)\" 60 175 50 14 BS_PUSHBUTTON\n"
        "CONTROL Button 12324 \"下一步(&N)>\" 115 175 50 14 BS_PUSHBUTTON\n"
        "CONTROL Button 12325 \"执行\" 170 175 50 14 BS_PUSHBUTTON\n"
        "CONTROL Button 2 \"取消\" 225 175 50 14 BS_PUSHBUTTON\n",
        &error);
    ASSERT_TRUE(sheet) << error;
    tidemark::controls::RegisterDialogTemplate(*sheet);
    // All three page templates are registered, 39902 to 39904, even for a test that puts only one
    // page in its sheet.
    for (UINT id = kFirstPageId; id < kFirstPageId + 3; ++id) {
        auto page = tidemark::controls::ParseDialogTemplate(
            "DIALOG " + std::to_string(id) + " 0 0 290 160\nSTYLE WS_CHILD | DS_CONTROL\n"
            "CONTROL Edit 1001 \"\" 5 5 80 12 WS_BORDER | WS_TABSTOP\n",
            &error);
        ASSERT_TRUE(page) << error;
        tidemark::controls::RegisterDialogTemplate(*page);
    }
}

// A page that records what the sheet asks of it and answers as told.
class CTestPage : public CTitleDialog {
public:
    // The log is borrowed from the fixture and shared by its pages, so the entries of different
    // pages stand in the order the sheet asked.
    CTestPage(UINT id, std::vector<std::string>* log) : CTitleDialog(id, nullptr), m_log(log) {}
    BOOL leave = TRUE;
    BOOL cancel = TRUE;
    BOOL apply = TRUE;
    // What Next does on this page: 0 goes on to the following page, a page's id jumps to that
    // page, and -1 stays. Back does not follow it.
    int next = 0;

    BOOL OnKillActive(int direction) override
    {
        Note("leave" + std::to_string(direction));
        return leave;
    }
    BOOL QueryCancel() override
    {
        Note("cancel");
        return cancel;
    }
    BOOL OnApply() override
    {
        Note("apply");
        return apply;
    }
    int GetNextPageId() override { return next; }

private:
    // Entries start with the page's number counted from 1: id 39904 gives 39904 - 39902 + 1 = 3,
    // so a refused cancel there reads "3cancel".
    void Note(const std::string& what) { m_log->push_back(std::to_string(GetPageId() - kFirstPageId + 1) + what); }
    std::vector<std::string>* m_log;
};

class PageSheetTest : public ::testing::Test {
protected:
    // The sheet is filled but has no window yet. A test can therefore still change the answers of
    // its pages, or replace the sheet, before it calls Open.
    void SetUp() override
    {
        EnsureGui();
        RegisterTemplates();
        sheet = new CPageSheetDialog(kSheetId, nullptr);
        for (UINT i = 0; i < pageCount; ++i) {
            pages.push_back(new CTestPage(kFirstPageId + i, &log));
            sheet->AddPage(pages.back(), static_cast<int>(kFirstPageId + i));
        }
        sheet->SetPageFrameId(kFrameId);
    }
    // The window goes before the object that wraps it. A test that never opened the sheet has no
    // window, hence the check.
    void TearDown() override
    {
        if (sheet->m_hWnd)
            sheet->DestroyWindow();
        delete sheet;
        tt::ClearPendingHooks();
        tt::DrainMessages();
    }
    void Open()
    {
        ASSERT_TRUE(sheet->Create(kSheetId, nullptr));
        tt::DrainMessages();
    }
    // Back, next and execute enabled, as "BNE" with "-" for disabled.
    std::string Buttons() const
    {
        std::string state;
        // The order of this table is the order of the letters: on a middle page Back and Next are
        // enabled and Execute is not, which gives "BN-".
        const std::pair<UINT, char> buttons[] = {{12323, 'B'}, {12324, 'N'}, {12325, 'E'}};
        for (const auto& [id, letter] : buttons)
            state += sheet->GetDlgItem(static_cast<int>(id))->IsWindowEnabled() ? letter : '-';
        return state;
    }
    // Posted messages are drained before returning, so the expectations after a click see its
    // finished effect.
    void Click(UINT id)
    {
        tt::DialogDriver(sheet->m_hWnd).Click(static_cast<int>(id));
        tt::DrainMessages();
    }

    UINT pageCount = 3;
    CPageSheetDialog* sheet = nullptr;
    std::vector<CTestPage*> pages;
    std::vector<std::string> log;
};

TEST_F(PageSheetTest, NextAndBackWalkThePagesAndSetTheButtons)
{
    Open();
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    EXPECT_EQ(Buttons(), "-N-");
    // The page fills the frame control.
    CRect frame;
    CRect page;
    sheet->GetDlgItem(kFrameId)->GetWindowRect(&frame);
    pages[0]->GetWindowRect(&page);
    EXPECT_EQ(page, frame);
    Click(12324);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_EQ(Buttons(), "BN-");
    Click(12324);
    EXPECT_EQ(sheet->GetActiveIndex(), 2);
    EXPECT_EQ(Buttons(), "B-E");
    Click(12323);
    Click(12323);
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    EXPECT_EQ(Buttons(), "-N-");
    EXPECT_FALSE(pages[1]->IsWindowVisible()) << "a page left is hidden";
}

TEST_F(PageSheetTest, PagesPickTheirNextPageOrRefuseToBeLeft)
{
    // Set before Open, so the first page already has its answer when Next is clicked. Id 39904 is
    // the page at index 2.
    pages[0]->next = static_cast<int>(kFirstPageId + 2);
    Open();
    Click(12324);
    EXPECT_EQ(sheet->GetActiveIndex(), 2) << "a page's id jumps over the page between";
    EXPECT_FALSE(pages[1]->IsCreated()) << "the page jumped over is never made";
    pages[2]->leave = FALSE;
    Click(12323);
    EXPECT_EQ(sheet->GetActiveIndex(), 2) << "a page refusing to be left keeps the sheet on it";
    pages[2]->leave = TRUE;
    // Back ignores the -1 and goes to index 1, the page before in the sheet's order, although Next
    // had jumped over it.
    pages[2]->next = -1;
    Click(12323);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    pages[1]->next = -1;
    Click(12324);
    EXPECT_EQ(sheet->GetActiveIndex(), 1) << "-1 stays";
}

TEST_F(PageSheetTest, ExecuteAsksEveryPageShownAndCancelCanBeRefused)
{
    // Page 1 leads to page 3: page 2 is never shown.
    pages[0]->next = static_cast<int>(kFirstPageId + 2);
    Open();
    Click(12324);
    ASSERT_EQ(sheet->GetActiveIndex(), 2);
    ASSERT_EQ(Buttons(), "B-E");
    // Opening and the Next click have left entries of their own; from here the log holds only what
    // the cancel asks.
    log.clear();
    pages[2]->cancel = FALSE;
    Click(IDCANCEL);
    EXPECT_TRUE(::IsWindow(sheet->m_hWnd)) << "page 3 refused the cancel";
    EXPECT_EQ(log, (std::vector<std::string>{"1cancel", "3cancel"}));

    log.clear();
    pages[0]->apply = FALSE;
    Click(12325);
    // Execute first asks the current page whether it may be left, with direction -1, then asks the
    // shown pages to apply in sheet order. Page 1 refuses, so page 3 is not reached.
    EXPECT_EQ(log, (std::vector<std::string>{"3leave-1", "1apply"})) << "the first refusal stops the asking";
    pages[0]->apply = TRUE;
    log.clear();
    Click(12325);
    EXPECT_EQ(log, (std::vector<std::string>{"3leave-1", "1apply", "3apply"})) << "page 2 was never shown";
    EXPECT_EQ(sheet->m_nModalResult, 12325);
}

TEST_F(PageSheetTest, ASheetOfOnePageStartsReadyToExecute)
{
    // Only the first page stays in the sheet.
    delete sheet;
    // The pointers belong to pages of the deleted sheet, so they are dropped before the new page
    // goes in. No window had to be destroyed first, as Open has not run yet.
    pages.clear();
    sheet = new CPageSheetDialog(kSheetId, nullptr);
    pages.push_back(new CTestPage(kFirstPageId, &log));
    sheet->AddPage(pages.back(), static_cast<int>(kFirstPageId));
    sheet->SetPageFrameId(kFrameId);
    Open();
    // The only page is first and last at once: nothing to go back or on to, so just Execute is
    // enabled.
    EXPECT_EQ(Buttons(), "--E");
}

}  // namespace
