// The stage-sort dialog run modally and driven by scripts: the preset dates
// and the range label, an end before the start refused with its message, a
// user-defined kind without a chosen formula falling back to the previous
// kind, and the ranges the range picker hands it.

#include <gtest/gtest.h>

#include <string>

#include "core/startup/RegisteredMessages.h"
#include "formula/engine/SharedRecords.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/DlgStageSort.h"
#include "tests/support/PrivateProfile.h"

namespace tt = tidemark::testing;

namespace {

// Scripts queued before DoModal click through the dialog and copy what they see into locals, which
// are checked after it closes. The formula picker and the range list are reached through the
// class, not one dialog object, so they can outlast a dialog. That is why the fixture resets the
// picker and the last test checks that Cancel empties the list.
CWinApp& App()
{
    static CWinApp app("DlgStageSortTest");
    static const bool placed = (testing_support::UsePrivateProfile(app), true);
    (void)placed;
    return app;
}

class DlgStageSortTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    // The picker set by a test captures that test's locals by reference, so it must be gone before
    // another dialog could call it.
    void TearDown() override
    {
        tt::ClearPendingHooks();
        CDlgStageSort::SetFormulaPicker({});
    }
};

TEST_F(DlgStageSortTest, AnEndBeforeTheStartIsRefusedAndTheDialogStays)
{
    CDlgStageSort dialog;
    // The start is one month after the end before the dialog opens, so the script only has to
    // click OK.
    dialog.m_timeStart = CTime(2024, 5, 9, 0, 0, 0);
    dialog.m_timeEnd = CTime(2024, 4, 9, 0, 0, 0);
    tt::MessageBoxSeen refusal;
    std::string caption;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        caption = d.Caption();
        tt::AnswerNextMessageBox(IDOK, &refusal);
        d.Click(IDOK);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << "the refused OK leaves the dialog open for Cancel";
    EXPECT_EQ(caption, "阶段排序");
    EXPECT_EQ(refusal.text, "起始时间设置错误");
    EXPECT_EQ(refusal.caption, "提示");
}

TEST_F(DlgStageSortTest, UserDefinedWithoutAFormulaGoesBackToThePreviousKind)
{
    int asked = 0;
    // Returning nullptr stands for a picker closed without a choice; asked shows that it was
    // called just once.
    CDlgStageSort::SetFormulaPicker([&](CWnd*, ExpressRequest& request) -> const CExpression* {
        ++asked;
        EXPECT_EQ(request.type, 0x801);
        return nullptr;
    });
    CDlgStageSort dialog;
    // Each starts as the opposite of the expected state, so the checks fail if the script never
    // runs.
    UINT userChecked = BST_CHECKED, swingChecked = BST_UNCHECKED;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        d.Click(CDlgStageSort::kFirstKind + 1);  // 振荡幅度
        d.Click(CDlgStageSort::kFirstKind + CDlgStageSort::kUserKind);
        userChecked = static_cast<UINT>(::SendMessageA(d.Item(CDlgStageSort::kFirstKind + 5), BM_GETCHECK, 0, 0));
        swingChecked = static_cast<UINT>(::SendMessageA(d.Item(CDlgStageSort::kFirstKind + 1), BM_GETCHECK, 0, 0));
        d.Click(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialog.m_nSortKind, 1);
    EXPECT_EQ(userChecked, static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(swingChecked, static_cast<UINT>(BST_CHECKED));
}

TEST_F(DlgStageSortTest, TheRangePickersItemsReplaceTheRangesAndNameThem)
{
    EXPECT_EQ(CDlgStageSort::RangeLabel(nullptr), "目前空，请选择");
    StockRangeItem first{"上证A股", 0x1101};
    StockRangeItem second{"自选板块", -1};
    CPtrArray picked;
    // The array holds only addresses; first and second live until the test ends, well past the
    // dialog.
    picked.Add(&first);
    picked.Add(&second);
    std::string label;
    INT_PTR ranges = 0;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        ::SendMessageA(d.hwnd(), RWM_COMPILE_DATA, 1, reinterpret_cast<LPARAM>(&picked));
        label = d.Text(CDlgStageSort::kRangeLabel);
        // Asked while the dialog is open, since Cancel empties the list. A null answer becomes -1,
        // to tell it from an empty list.
        const auto* list = reinterpret_cast<const CPtrArray*>(::SendMessageA(d.hwnd(), RWM_COMPILE_DATA, 3, 0));
        ranges = list ? list->GetSize() : -1;
        d.Click(IDCANCEL);
    });
    CDlgStageSort dialog;
    dialog.DoModal();
    EXPECT_EQ(label, "上证A股,自选板块");
    EXPECT_EQ(ranges, 2);
    EXPECT_EQ(CDlgStageSort::RangeList().GetSize(), 0) << "cancel empties the list";
}

}  // namespace
