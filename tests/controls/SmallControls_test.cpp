/*
 * Two tests run small controls against real windows. The file dialog gets its answer queued before
 * it is run modally, and the test then reads back both the chosen path and what the dialog was
 * given. The edit is painted while its parent answers the colour request, and a pixel of the
 * result shows whose colour was used.
 */
#include <gtest/gtest.h>

#include "platform/gdi/WinUserDraw.h"
#include "tests/controls/DialogBaseTestSupport.h"
#include "controls/PymEdit.h"
#include "controls/PymFileDialogBase.h"

using namespace ui_test;

namespace {

class SmallControlsTest : public UiTest {};

TEST_F(SmallControlsTest, FileDialogUsesTheFullRecordOnThisSystem)
{
    CPymFileDialogBase dialog(TRUE, "txt", nullptr, OFN_HIDEREADONLY, "文本文件|*.txt||");
    EXPECT_EQ(dialog.GetOFN().lStructSize, CPymFileDialogBase::kFullRecordSize);
    // Asking for a size directly covers the short record too, whatever system the test runs on.
    EXPECT_EQ(CPymFileDialogBase::RecordSizeFor(2), CPymFileDialogBase::kShortRecordSize);
    tidemark::testing::FileDialogSeen seen;
    tidemark::testing::AnswerNextFileDialog({"/tmp/导出.txt"}, 0, &seen);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), "/tmp/导出.txt");
    EXPECT_EQ(seen.defaultExt, "txt");
}

TEST_F(SmallControlsTest, EditWithoutItsOwnColouringIsColouredByItsParent)
{
    const COLORREF parentColour = RGB(30, 160, 90);
    HBRUSH brush = ::CreateSolidBrush(parentColour);
    controls_test::CRecorderWnd parent;
    parent.onMessage = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_CTLCOLOREDIT)
            return std::nullopt;
        ::SetBkColor(reinterpret_cast<HDC>(wParam), parentColour);
        return reinterpret_cast<LRESULT>(brush);
    };
    ASSERT_TRUE(parent.CreateFrame(200, 80));
    CPymEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 34), &parent, 300));
    const auto grab = controls_test::Repainted(edit.m_hWnd);
    EXPECT_EQ(grab.at(grab.width - 4, grab.height / 2), parentColour);
    // Destroying the parent destroys the child edit as well, so nothing can still paint with the
    // brush when it is deleted.
    parent.DestroyWindow();
    ::DeleteObject(brush);
}

}  // namespace
