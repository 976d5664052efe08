/*
 * Runs real property sheets, tabbed and as a wizard, and drives them from a callback armed with
 * OnNextDialog before DoModal blocks. The callback clicks, types and notes what it sees in locals;
 * after DoModal returns, the test compares those notes with the counters and values kept by the
 * pages. The pages share one class, whose public fields let a test change a page's answers while
 * the sheet is open.
 */
#include <gtest/gtest.h>

#include "platform/controls/PropertySheet.h"
#include "platform/controls/TabCtrl.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/support/Pictures.h"

using namespace controls_test;
using tidemark::testing::DialogDriver;

namespace {

constexpr UINT kQuotePage = 30910;
constexpr UINT kTradePage = 30911;
constexpr UINT kLastPage = 30912;

// A page that counts its notifications and answers from its fields. The value travels through edit
// 1001, so a template used with this class needs that control.
class CCountingPage : public CPropertyPage {
public:
    explicit CCountingPage(UINT id) : CPropertyPage(id) {}
    int value = 5;
    int setActive = 0;
    int applied = 0;
    int resets = 0;
    bool allowCancel = true;
    DWORD wizardButtons = PSWIZB_NEXT;
    LRESULT nextAnswer = 0;

    BOOL OnSetActive() override
    {
        ++setActive;
        // A page in a tabbed sheet skips this. In a wizard the buttons belong to the sheet and not
        // to the page, so they are set anew whenever a page becomes active.
        if (CPropertySheet* sheet = GetParentSheet(); sheet && sheet->IsWizard())
            sheet->SetWizardButtons(wizardButtons);
        return CPropertyPage::OnSetActive();
    }
    BOOL OnApply() override
    {
        ++applied;
        return CPropertyPage::OnApply();
    }
    void OnReset() override { ++resets; }
    BOOL OnQueryCancel() override { return allowCancel; }
    // Zero lets the wizard go on to the next page; -1 keeps it on this one.
    LRESULT OnWizardNext() override { return nextAnswer; }

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 1001, value);
        // The range check follows the transfer of the same control, so a failure puts the user
        // back in that edit. With 99 typed, the limit of 60 raises a message box and the exchange
        // fails.
        DDV_MinMaxInt(pDX, value, 1, 60);
    }
};

class PropertySheetTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The templates have to be in place before a sheet creates its pages. Each has an edit
        // 1001, which the page class exchanges.
        UseTemplate(R"(
DIALOG 30910 0 0 180 90
CAPTION "行情"
STYLE WS_POPUP | WS_CAPTION
CONTROL Static IDC_STATIC "刷新秒数:" 10 10 50 10
CONTROL Edit 1001 "" 70 8 50 12 WS_TABSTOP, WS_EX_CLIENTEDGE
)");
        UseTemplate(R"(
DIALOG 30911 0 0 200 110
CAPTION "交易"
STYLE WS_POPUP | WS_CAPTION
CONTROL Edit 1001 "" 70 8 50 12 WS_TABSTOP, WS_EX_CLIENTEDGE
CONTROL Button 1002 "确认下单" 10 30 80 10 BS_AUTOCHECKBOX | WS_TABSTOP
)");
        UseTemplate(R"(
DIALOG 30912 0 0 200 110
CAPTION "完成"
CONTROL Edit 1001 "" 70 8 50 12 WS_TABSTOP
)");
    }

    static CPropertySheet* SheetOf(DialogDriver& d)
    {
        // The permanent lookup returns the object already attached to the window, here the sheet
        // the test itself constructed, which is what makes the downcast valid.
        return static_cast<CPropertySheet*>(CWnd::FromHandlePermanent(d.hwnd()));
    }
    static bool Enabled(DialogDriver& d, int id) { return ::IsWindowEnabled(::GetDlgItem(d.hwnd(), id)) != FALSE; }
    static bool Shown(DialogDriver& d, int id)
    {
        // Reads the control's own style bit, because IsWindowVisible would also depend on its
        // parents being visible. A control that does not exist gives style 0 and so counts as not
        // shown.
        return (::GetWindowLongA(::GetDlgItem(d.hwnd(), id), GWL_STYLE) & static_cast<LONG>(WS_VISIBLE)) != 0;
    }
};

TEST_F(PropertySheetTest, PagesTabsAndApply)
{
    CPropertySheet sheet("系统设置");
    CCountingPage quote(kQuotePage);
    CCountingPage trade(kTradePage);
    sheet.AddPage(&quote);
    sheet.AddPage(&trade);
    int tabs = 0;
    // These flags start out as the opposite of what is expected, so a callback that never runs
    // fails the test.
    bool applyAtStart = true;
    bool applyAfterChange = false;
    bool applyAfterApply = true;
    bool stayedOnBadValue = false;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        CPropertySheet* s = SheetOf(d);
        tabs = s->GetTabControl()->GetItemCount();
        d.GrabPng(testing_support::PicturePath("property_sheet.png"));
        applyAtStart = Enabled(d, ID_APPLY_NOW);
        // A value the page refuses keeps the page active.
        d.SetText(1001, "99");
        // The refused value brings up a message box inside SetActivePage, so its answer must be
        // armed first.
        tidemark::testing::AnswerNextMessageBox(IDOK);
        stayedOnBadValue = !s->SetActivePage(1) && s->GetActiveIndex() == 0;
        d.SetText(1001, "30");
        EXPECT_TRUE(s->SetActivePage(1));
        d.SetText(1001, "12");  // the shown page's edit
        s->GetActivePage()->SetModified(TRUE);
        applyAfterChange = Enabled(d, ID_APPLY_NOW);
        // Apply leaves the sheet open, and OK then applies once more before closing, which is why
        // both pages end with a count of 2.
        d.Click(ID_APPLY_NOW);
        applyAfterApply = Enabled(d, ID_APPLY_NOW);
        d.Click(IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(tabs, 2);
    EXPECT_TRUE(stayedOnBadValue);
    EXPECT_FALSE(applyAtStart);
    EXPECT_TRUE(applyAfterChange);
    EXPECT_FALSE(applyAfterApply);
    EXPECT_EQ(quote.value, 30);
    EXPECT_EQ(trade.value, 12);
    EXPECT_EQ(quote.applied, 2) << "Apply and OK each apply every page that was made";
    EXPECT_EQ(trade.applied, 2);
}

TEST_F(PropertySheetTest, CancelAsksTheActivePageAndResetsThePages)
{
    CPropertySheet sheet("系统设置");
    CCountingPage quote(kQuotePage);
    CCountingPage trade(kTradePage);
    sheet.AddPage(&quote);
    sheet.AddPage(&trade);
    quote.allowCancel = false;
    bool stillOpen = false;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        d.Click(IDCANCEL);  // the active page refuses
        // ContinueModal turns false once the modal loop has been told to end, so a true value here
        // shows that the refused Cancel left the sheet running.
        stillOpen = SheetOf(d)->ContinueModal() != FALSE;
        quote.allowCancel = true;
        d.Key(VK_ESCAPE);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(stillOpen);
    // One reset and not two: the refused Cancel must not have reached OnReset.
    EXPECT_EQ(quote.resets, 1);
    EXPECT_EQ(quote.applied, 0);
}

TEST_F(PropertySheetTest, WizardButtonsAndPages)
{
    CPropertySheet sheet("新建公式向导");
    CCountingPage first(kQuotePage);
    CCountingPage second(kTradePage);
    CCountingPage last(kLastPage);
    first.wizardButtons = PSWIZB_NEXT;
    second.wizardButtons = PSWIZB_BACK | PSWIZB_NEXT;
    last.wizardButtons = PSWIZB_BACK | PSWIZB_FINISH;
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    sheet.AddPage(&last);
    sheet.SetWizardMode();
    // A snapshot of the wizard at one step, taken inside the callback because the windows are gone
    // once DoModal returns.
    struct Seen {
        int page;
        bool back;
        bool next;
        bool finishShown;
    };
    std::vector<Seen> seen;
    auto look = [&](DialogDriver& d) {
        // Next counts as available only when it is both shown and enabled, since the last page
        // hides it in favour of Finish.
        seen.push_back({SheetOf(d)->GetActiveIndex(), Enabled(d, ID_WIZBACK), Shown(d, ID_WIZNEXT) && Enabled(d, ID_WIZNEXT),
                        Shown(d, ID_WIZFINISH)});
    };
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        EXPECT_EQ(::GetDlgItem(d.hwnd(), AFX_IDC_TAB_CONTROL), nullptr) << "a wizard has no tabs";
        look(d);
        d.Click(ID_WIZNEXT);
        look(d);
        second.nextAnswer = -1;  // the page keeps the wizard where it is
        d.Click(ID_WIZNEXT);
        look(d);
        second.nextAnswer = 0;
        // The active pages noted over the whole run are 0, 1, 1, 2, 1: start, Next, refused Next,
        // Next, Back.
        d.Click(ID_WIZNEXT);
        look(d);
        d.Click(ID_WIZBACK);
        look(d);
        // Finish is offered on the last page, so the wizard has to go forward again before it can
        // be clicked.
        d.Click(ID_WIZNEXT);
        d.Click(ID_WIZFINISH);
    });
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].page, 0);
    EXPECT_FALSE(seen[0].back);
    EXPECT_TRUE(seen[0].next);
    EXPECT_FALSE(seen[0].finishShown);
    EXPECT_EQ(seen[1].page, 1);
    EXPECT_TRUE(seen[1].back);
    EXPECT_EQ(seen[2].page, 1);
    EXPECT_EQ(seen[3].page, 2);
    EXPECT_FALSE(seen[3].next) << "the last page shows Finish instead of Next";
    EXPECT_TRUE(seen[3].finishShown);
    EXPECT_EQ(seen[4].page, 1);
    // Back was pressed only from the last page, which leads to the second, so the first page was
    // activated just once, at the start.
    EXPECT_EQ(first.setActive, 1);
}

}  // namespace
