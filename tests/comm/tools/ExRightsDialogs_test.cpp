// The ex-rights dialogs and their edits of the program-wide table.

#include <gtest/gtest.h>

#include <fstream>

#include "comm/tools/ExRightsDialogs.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unpacked.h"

using namespace tidemark::testing;

namespace {

// Exercises the ex-rights edits twice: first through the plain functions, then through the dialog
// that works on the program-wide table. EventFromFields turns per-ten-share figures into an event
// and AddExRightsEvent files it by date. The fixture seeds the table with two events, opens a
// modeless dialog on the stock and records the notices it sends. Modal dialogs, message boxes and
// file dialogs are answered by hooks, which must be queued before the call that opens them. Dates
// reduces an event list to its dates, so order and content are compared at once.
std::vector<int32_t> Dates(const CPtrArray& events)
{
    std::vector<int32_t> dates;
    for (int i = 0; i < events.GetSize(); ++i)
        dates.push_back(Unpacked(static_cast<const ExRightsEvent*>(events[i])->m_nDate));
    return dates;
}

TEST(ExRightsEditingTest, FieldsPerTenSharesMakeTheEvent)
{
    const ExRightsEvent event = EventFromFields(20040601, 3, 2, 5.5, 1.2);
    EXPECT_FLOAT_EQ(Unpacked(event.m_fBonus), 0.3f);
    EXPECT_FLOAT_EQ(Unpacked(event.m_fRights), 0.2f);
    EXPECT_FLOAT_EQ(Unpacked(event.m_fDividend), 0.12f);
    // The factor is 1 + bonus + rights per share, here 1 + 0.3 + 0.2.
    EXPECT_FLOAT_EQ(Unpacked(event.m_fFactor), 1.5f);
    // Cash per share is what the holder pays for the rights less the dividend received: 5.5 * 0.2
    // - 0.12 = 0.98.
    EXPECT_FLOAT_EQ(Unpacked(event.m_fCash), 5.5f * 0.2f - 0.12f);
    const auto cells = ExRightsRowTexts(event);
    EXPECT_STREQ(cells[0], "2004/06/01");
    EXPECT_STREQ(cells[1], "3.000");
    // The price is per share and is shown as entered, while the other cells are scaled back to ten
    // shares.
    EXPECT_STREQ(cells[3], "5.500");
    EXPECT_STREQ(cells[4], "1.200");
    EXPECT_EQ(Unpacked(EventFromFields(20040601, 0, 0, 0, 0).m_nDate), 0) << "an event of four zeros is nothing";
    // A dividend alone is a real event, but it leaves the factor at 1 because the number of shares
    // does not change.
    EXPECT_FLOAT_EQ(Unpacked(EventFromFields(20040601, 0, 0, 0, 1).m_fFactor), 1.0f);
}

TEST(ExRightsEditingTest, AddsInDateOrderAndOnlyOncePerDate)
{
    CPtrArray events;
    // The result is the index the event was given, or -1 when nothing was added. The later
    // 20040601 lands at index 1, between the two dates already there.
    ASSERT_EQ(AddExRightsEvent(events, EventFromFields(20030510, 1, 0, 0, 0)), 0);
    ASSERT_EQ(AddExRightsEvent(events, EventFromFields(20050701, 1, 0, 0, 0)), 1);
    EXPECT_EQ(AddExRightsEvent(events, EventFromFields(20040601, 1, 0, 0, 0)), 1);
    EXPECT_EQ(AddExRightsEvent(events, EventFromFields(20040601, 2, 0, 0, 0)), -1) << "a date already present";
    EXPECT_EQ(AddExRightsEvent(events, EventFromFields(20040601, 0, 0, 0, 0)), -1);
    EXPECT_EQ(Dates(events), (std::vector<int32_t>{20030510, 20040601, 20050701}));
    // CPtrArray holds bare pointers and does not delete what they point to, so the events added
    // above are freed here.
    for (int i = 0; i < events.GetSize(); ++i)
        delete static_cast<ExRightsEvent*>(events[i]);
}

class ExRightsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxWinInit();
        // The table is shared by the whole program, so events left by an earlier test are dropped
        // before the two known ones go in.
        FreeExRightsMap(FALSE);
        ResetExRightsTable();
        stock.m_code.Set(0x1101, "600000");
        stock.SetName("浦发银行");
        CPtrArray* events = GetExRightsListPtr(&stock.m_code);
        ASSERT_NE(events, nullptr);
        AddExRightsEvent(*events, EventFromFields(20030510, 1, 0, 0, 0));
        AddExRightsEvent(*events, EventFromFields(20050701, 0, 0, 0, 2));
        // Set after the seeding, so notices holds only what happens from here on.
        SetExRightsNotify([this](LPARAM what) { notices.push_back(what); });
        // The dialog is given the address of this pointer and sets it to null when it closes;
        // TearDown checks that.
        dialog = new CFinanceExRightsDlg(nullptr, &dialog, CFinanceExRightsDlg::kModeless);
        ASSERT_TRUE(dialog->Create(IDD_EXRIGHTS_LIST, nullptr));
        dialog->SetStock(&stock);
        list = ::GetDlgItem(dialog->GetSafeHwnd(), IDC_EXRIGHTS_EVENTS);
    }
    void TearDown() override
    {
        // A failed assertion in SetUp still leads here, possibly before the dialog exists.
        if (dialog)
            ::SendMessageA(dialog->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(dialog, nullptr) << "the modeless dialog clears its slot";
        // The callback captures this fixture, so it must be gone before the fixture is destroyed.
        SetExRightsNotify(nullptr);
        FreeExRightsMap(FALSE);
        // An answer that was queued but not used would otherwise be given to a dialog of the next
        // test.
        ClearPendingHooks();
    }

    int Rows() { return static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }
    CPtrArray& Events() { return *GetExRightsListPtr(&stock.m_code); }

    CStockInfo stock;
    CFinanceExRightsDlg* dialog = nullptr;
    HWND list = nullptr;
    std::vector<LPARAM> notices;
    testing_support::TempDir files;
};

TEST_F(ExRightsDialogTest, AddsAnEventBetweenTheOthers)
{
    EXPECT_EQ(Rows(), 2);
    dialog->ShowWindow(SW_SHOW);
    ASSERT_TRUE(DrainMessages());
    ASSERT_TRUE(SaveWindowPng(dialog->GetSafeHwnd(), testing_support::PicturePath("exrights.png")));
    RECT window, listRect;
    ::GetWindowRect(dialog->GetSafeHwnd(), &window);
    ::GetWindowRect(list, &listRect);
    const PixelGrid grid = GrabWindow(dialog->GetSafeHwnd());
    // GrabWindow's picture starts at the window's corner, so screen coordinates have the window's
    // origin subtracted. The two points lie 6 pixels inside and 3 pixels outside the list's right
    // edge.
    const int y = listRect.bottom - window.top - 6;
    EXPECT_EQ(grid.at(listRect.right - window.left - 6, y), RGB(255, 255, 255)) << "the events list";
    EXPECT_NE(grid.at(listRect.right - window.left + 3, y), RGB(255, 255, 255)) << "the face beside it";
    OnNextDialog([](DialogDriver& d) {
        SYSTEMTIME time{};
        time.wYear = 2004;
        time.wMonth = 6;
        time.wDay = 1;
        ::SendMessageA(d.Item(IDC_EXRIGHTS_DATE), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
        d.SetText(IDC_EXRIGHTS_BONUS, "3");
        d.Click(IDOK);
    });
    dialog->AddExRights();
    EXPECT_EQ(Dates(Events()), (std::vector<int32_t>{20030510, 20040601, 20050701}));
    EXPECT_EQ(Rows(), 3);
    ASSERT_EQ(notices.size(), 1u);
    // The notice's LPARAM is the address of the added event, so it may be read only while that
    // event is still in the table.
    EXPECT_EQ(Unpacked(reinterpret_cast<ExRightsEvent*>(notices[0])->m_nDate), 20040601);
}

TEST_F(ExRightsDialogTest, FutureDateIsRefused)
{
    MessageBoxSeen seen;
    AnswerNextMessageBox(IDNO, &seen);
    OnNextDialog([](DialogDriver& d) {
        SYSTEMTIME time{};
        // The date has to lie ahead of the clock of the machine running the test.
        time.wYear = 2037;
        time.wMonth = 12;
        time.wDay = 1;
        ::SendMessageA(d.Item(IDC_EXRIGHTS_DATE), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
        d.SetText(IDC_EXRIGHTS_BONUS, "3");
        d.Click(IDOK);
        // The refused date leaves the entry dialog open, so the script has to close it or
        // AddExRights would not return.
        d.End(IDCANCEL);
    });
    dialog->AddExRights();
    EXPECT_EQ(seen.text, "对不起，您不能选择还没有到来的时间！请选择有效的时间...");
    EXPECT_EQ(Events().GetSize(), 2);
}

TEST_F(ExRightsDialogTest, UntickingLeavesTheEventOutOfTheAdjustment)
{
    ASSERT_EQ(Unpacked(static_cast<const ExRightsEvent*>(Events()[0])->m_byKind), 1);
    LVITEMA item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    // State image 1 is the empty check box and 2 the ticked one. Setting it by message reaches the
    // dialog as a list notification, just as a click would.
    item.state = INDEXTOSTATEIMAGEMASK(1);
    ::SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
    // The event stays in the table with its kind cleared, so ticking can bring it back.
    EXPECT_EQ(Unpacked(static_cast<const ExRightsEvent*>(Events()[0])->m_byKind), 0);
    ASSERT_EQ(notices.size(), 1u) << "the page frame is told";
}

// The old import emptied the stock's events before reading the file, so a
// missing or empty file lost them.
TEST_F(ExRightsDialogTest, ImportOfAnEmptyFileKeepsTheTable)
{
    const std::string empty = files.write("empty.PWR", "");
    // The import asks for a file first and then reports the count, so both answers are queued
    // before the call.
    AnswerNextFileDialog({empty});
    MessageBoxSeen seen;
    AnswerNextMessageBox(IDOK, &seen);
    dialog->ImportExRightsFile();
    EXPECT_EQ(seen.text, "导入了 0 组除权数据!");
    EXPECT_EQ(Dates(Events()), (std::vector<int32_t>{20030510, 20050701}));
    EXPECT_EQ(Rows(), 2);

    // This file is not created, unlike the empty one above, so opening it fails; the report is
    // still 0 sets.
    AnswerNextFileDialog({(files / "missing.FIN").string()});
    AnswerNextMessageBox(IDOK, &seen);
    dialog->ImportFinanceFile();
    EXPECT_EQ(seen.text, "导入了 0 组财务数据!");
}

TEST_F(ExRightsDialogTest, DeleteAsksFirst)
{
    ::SendMessageA(list, WM_SETFOCUS, 0, 0);
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    ::SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
    AnswerNextMessageBox(IDCANCEL);
    dialog->DeleteExRights();
    EXPECT_EQ(Events().GetSize(), 2);
    AnswerNextMessageBox(IDOK);
    // The row is not selected again: a cancelled deletion keeps the selection, and this call
    // removes the second event, 20050701.
    dialog->DeleteExRights();
    EXPECT_EQ(Dates(Events()), (std::vector<int32_t>{20030510}));
    EXPECT_EQ(Rows(), 1);
}

}  // namespace
