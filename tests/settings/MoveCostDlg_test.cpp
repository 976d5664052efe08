// The cost distribution's settings dialog over a settings record, run
// modally and driven by dialog scripts: the day lists it shows and keeps,
// its limits, and the algorithm it chooses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/CostDistribution.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/MoveCostDlg.h"
#include "tests/support/ListBoxTexts.h"

namespace tt = tidemark::testing;

namespace {

// These tests write day counts straight into a settings record, queue a script for the next dialog
// and then call Run(), which returns once the script has closed the dialog. The script can only
// copy out what it sees, so most checks come after Run(), on those copies, on the record and on
// the two callback counters. A script has to be queued before whatever opens its dialog, including
// the nested input box and message box. The numbers below are control ids the scripts use to find
// the dialog's controls.
constexpr int kList = 1005;
constexpr int kTabs = 1100;
constexpr int kAdd = 1306;
constexpr int kDelete = 1016;
constexpr int kEven = 1166;
constexpr int kTriangular = 1167;

CWinApp& App()
{
    static CWinApp app("MoveCostTest");
    return app;
}

std::vector<std::string> ListTexts(HWND list) { return testing_support::ListBoxTexts(list); }

// "添加" with the text typed into the input dialog it opens; an empty
// text cancels the input (the input refuses an empty text itself).
void Add(tt::DialogDriver& d, const std::string& text)
{
    // Queued before the click, because the input box opens and closes while the click is being
    // handled. The text is captured by value, so the script holds its own copy.
    tt::OnNextDialog([text](tt::DialogDriver& input) {
        input.SetText(10246, text);
        input.Click(text.empty() ? IDCANCEL : IDOK);
    });
    d.Click(kAdd);
}

class MoveCostDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // The option word is shared by the whole program, so TearDown puts it back for the tests
        // that follow.
        m_savedOptions = GetPublicData()->m_dwOptionLow;
        // The 火焰山 style: the dialog opens on the before list.
        GetPublicData()->m_dwOptionLow = (m_savedOptions & ~0x3800000u) | COST_LIST_A;
        // -1 marks a free slot, and the count says how many leading slots are in use. The two must
        // agree before the dialog reads them.
        m_settings.listA.fill(-1);
        m_settings.countA = 0;
    }
    void TearDown() override
    {
        tt::ClearPendingHooks();
        GetPublicData()->m_dwOptionLow = m_savedOptions;
    }
    // The dialog works on m_settings itself, so a test sees the edits after it closes. The
    // callbacks only count how often the dialog asks for a save or a repaint.
    INT_PTR Run()
    {
        CMoveCostDlg dialog(m_settings, [this] { ++m_saves; }, [this] { ++m_refreshes; });
        return dialog.DoModal();
    }

    CostDistributionSettings m_settings;
    int m_saves = 0;
    int m_refreshes = 0;
    uint32_t m_savedOptions = 0;
};

// The list grows from 20 to 5, 20 and then 5, 10, 20; the other four entries change nothing. That
// leaves a count of 3, slot 3 still at -1 and three saves.
TEST_F(MoveCostDialogTest, AddedDayCountsAreListedInOrderAndKept)
{
    std::vector<std::string> shown;
    std::string caption;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        caption = d.Caption();
        for (const char* days : {"20", "5", "10", "10", "0", "", "x"})
            Add(d, days);
        shown = ListTexts(d.Item(kList));
        // Leaving through Cancel shows that it does not undo the counts already added.
        d.Click(IDCANCEL);
    });
    Run();
    EXPECT_EQ(caption, "成本分布设置");
    EXPECT_EQ(shown, (std::vector<std::string>{"5天前成本分布", "10天前成本分布", "20天前成本分布"}))
        << "a repeated, zero, cancelled or unreadable count adds nothing";
    EXPECT_EQ(m_settings.countA, 3);
    EXPECT_EQ(m_settings.listA[0], 5);
    EXPECT_EQ(m_settings.listA[2], 20);
    EXPECT_EQ(m_settings.listA[3], -1);
    EXPECT_EQ(m_saves, 3) << "each added count is kept at once";
}

TEST_F(MoveCostDialogTest, AnEleventhCountIsRefusedWithTheLimitMessage)
{
    // Fills the slots with 3, 6, 9 up to 30. The 7 added later is not among them, so it can only
    // be refused for the limit and not as a repeat.
    for (int i = 0; i < 10; ++i)
        m_settings.listA[static_cast<size_t>(i)] = (i + 1) * 3;
    m_settings.countA = 10;
    tt::MessageBoxSeen limit;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        tt::AnswerNextMessageBox(IDOK, &limit);
        Add(d, "7");
        d.Click(IDCANCEL);
    });
    Run();
    EXPECT_EQ(limit.text, "现在最多只能设置10组数据");
    EXPECT_EQ(m_settings.countA, 10);
    EXPECT_EQ(m_settings.listA[0], 3) << "the list is unchanged";
    EXPECT_EQ(m_saves, 0);
}

TEST_F(MoveCostDialogTest, DeletingTheOnlyEntryLeavesAnEmptyList)
{
    m_settings.listA[0] = 12;
    m_settings.countA = 1;
    std::vector<std::string> before, after;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        before = ListTexts(d.Item(kList));
        d.Click(kDelete);  // nothing selected: nothing happens
        // The same click deletes only once a row is selected. The single save expected at the end
        // also shows that the first click saved nothing.
        d.Select(kList, 0);
        d.Click(kDelete);
        after = ListTexts(d.Item(kList));
        d.Click(IDCANCEL);
    });
    Run();
    EXPECT_EQ(before, std::vector<std::string>{"12天前成本分布"});
    EXPECT_TRUE(after.empty());
    EXPECT_EQ(m_settings.countA, 0);
    EXPECT_EQ(m_settings.listA[0], -1);
    EXPECT_EQ(m_saves, 1);
}

// Without the before-list styles the dialog opens on the within list; the
// tab shows the other list; the radio buttons set the algorithm.
TEST_F(MoveCostDialogTest, TheTabsShowEachListAndTheRadiosChooseTheAlgorithm)
{
    // Clears all three style bits, including the one SetUp set, before the dialog is opened.
    GetPublicData()->m_dwOptionLow &= ~0x3800000u;
    m_settings.listB.fill(-1);
    // The lists get different days, 30 here and 8 in the other, so the text shows which one is on
    // screen.
    m_settings.listB[0] = 30;
    m_settings.countB = 1;
    m_settings.listA[0] = 8;
    m_settings.countA = 1;
    m_settings.mode = 1;
    std::vector<std::string> within, before;
    UINT triangularChecked = 0;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        within = ListTexts(d.Item(kList));
        // Read before any radio is clicked, so it shows that mode 1 from the record checks this
        // button.
        triangularChecked = static_cast<UINT>(::SendMessageA(d.Item(kTriangular), BM_GETCHECK, 0, 0));
        ::SendMessageA(d.Item(kTabs), TCM_SETCURSEL, 0, 0);
        // TCM_SETCURSEL moves the tab without sending TCN_SELCHANGE, so the script sends the
        // notification itself; otherwise the dialog would not learn of the change.
        NMHDR change{d.Item(kTabs), static_cast<UINT_PTR>(kTabs), TCN_SELCHANGE};
        ::SendMessageA(d.hwnd(), WM_NOTIFY, kTabs, reinterpret_cast<LPARAM>(&change));
        before = ListTexts(d.Item(kList));
        d.Click(kEven);
        d.Click(IDCANCEL);
    });
    Run();
    EXPECT_EQ(within, std::vector<std::string>{"30天内成本分布"});
    EXPECT_EQ(triangularChecked, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(before, std::vector<std::string>{"8天前成本分布"});
    EXPECT_EQ(m_settings.mode, 2) << "平均分布";
    EXPECT_GE(m_refreshes, 2) << "the chart is repainted when the dialog opens and at each change";
}

}  // namespace
