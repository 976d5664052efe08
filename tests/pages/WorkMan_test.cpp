/*
 * Drives the modal work area dialog from inside and compares its two lists with the INI text it
 * leaves behind. Each test hands a callback to OnNextDialog before DoModal, because DoModal
 * returns only once the callback has ended the dialog; the callback edits, clicks and copies list
 * rows out, and the checks follow. Answers to message boxes and popup menus are queued before the
 * action that opens them. The fixture writes the settings and tab files afresh, so the tests start
 * from the same two areas.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/FileSystem.h"
#include "platform/testing/Dialogs.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/PageSettings.h"
#include "pages/TabManagerWnd.h"
#include "pages/WorkMan.h"

using namespace pages_test;
namespace tt = tidemark::testing;

namespace {

// Copies the first column, so the rows can still be compared after the dialog has closed.
std::vector<std::string> Rows(CListCtrl& list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
        rows.emplace_back(list.GetItemText(i, 0).GetString());
    return rows;
}

// Ends a label edit of the list's row as the list does: NULL text for a
// cancelled edit.
void EndLabelEdit(HWND dialog, int listId, int row, const char* text)
{
    // SendMessage returns only after the dialog has handled the notification, so a caller can read
    // the lists right away.
    NMLVDISPINFO info{};
    info.hdr.hwndFrom = ::GetDlgItem(dialog, listId);
    info.hdr.idFrom = static_cast<UINT_PTR>(listId);
    info.hdr.code = LVN_ENDLABELEDIT;
    info.item.iItem = row;
    info.item.pszText = const_cast<char*>(text);
    ::SendMessageA(dialog, WM_NOTIFY, static_cast<WPARAM>(listId), reinterpret_cast<LPARAM>(&info));
}

class WorkManTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        // Only the first page has a 快键, which lets the rename test see that a page's settings move
        // along with its name.
        WriteFile(std::string(GetPageFolder().GetString()) + "页面设置.cfg",
                  "[自选页]\r\n页面ID=26201\r\n快键=ZXY\r\n[第二页]\r\n页面ID=26201\r\n");
        DeleteFileA(GetPageFilePath("自选页"));
        WriteFile(GetWindowTabIniPath().GetString(),
                  "[甲]\r\n不存在=不存在\r\n自选页=自选页\r\n另一个=另一个\r\n[乙]\r\n技术分析=技术分析\r\n");
        SetCurrentWorkArea(nullptr);
        tt::TakeShownMessageBoxes();
    }
    std::string Ini() { return ReadFile(GetWindowTabIniPath().GetString()); }
};

TEST_F(WorkManTest, ListsWorkAreasAndTheirPages)
{
    CWorkMan dialog;
    std::vector<std::string> areas, pages, second;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        areas = Rows(dialog.AreaList());
        pages = Rows(dialog.PageList());
        dialog.AreaList().SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        second = Rows(dialog.PageList());
        d.End(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(areas, (std::vector<std::string>{"甲", "乙"}));
    // 不存在 stands before 自选页 and is dropped; 另一个 has no section in the settings written by SetUp
    // either, but it comes later and stays.
    EXPECT_EQ(pages, (std::vector<std::string>{"自选页", "另一个"})) << "keys before the first page are left out";
    EXPECT_EQ(second, (std::vector<std::string>{"技术分析"}));
}

TEST_F(WorkManTest, RenamingAWorkAreaMovesItsKeysAndCancelChangesNothing)
{
    const std::string before = Ini();
    CWorkMan dialog;
    std::vector<std::string> afterCancel, afterRename;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        EndLabelEdit(d.hwnd(), 1184, 0, nullptr);
        afterCancel = Rows(dialog.AreaList());
        EndLabelEdit(d.hwnd(), 1184, 0, "丙");
        afterRename = Rows(dialog.AreaList());
        d.End(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(afterCancel, (std::vector<std::string>{"甲", "乙"}));
    EXPECT_EQ(afterRename, (std::vector<std::string>{"丙", "乙"}));
    // The list keeps the renamed area in row 0, but its section now stands after [乙], with the
    // keys in their old order.
    EXPECT_EQ(Ini(), "[乙]\r\n技术分析=技术分析\r\n[丙]\r\n不存在=不存在\r\n自选页=自选页\r\n另一个=另一个\r\n");
    EXPECT_NE(before, Ini());
}

TEST_F(WorkManTest, RenamingAPageRenamesItEverywhereOnlyOnSuccess)
{
    CWorkMan dialog;
    std::vector<std::string> pages;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        EndLabelEdit(d.hwnd(), 1145, 0, nullptr);
        tt::AnswerNextMessageBox(IDOK);
        EndLabelEdit(d.hwnd(), 1145, 0, "第二页");  // refused: the page exists
        EndLabelEdit(d.hwnd(), 1145, 0, "新名页");
        pages = Rows(dialog.PageList());
        d.End(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(pages, (std::vector<std::string>{"新名页", "另一个"}));
    // The renamed key goes to the end of its section, while the list still shows it first.
    EXPECT_EQ(Ini(), "[甲]\r\n不存在=不存在\r\n另一个=另一个\r\n新名页=新名页\r\n[乙]\r\n技术分析=技术分析\r\n");
    PageInfo page;
    EXPECT_EQ(GetPageSettings().ReadPage("新名页", &page), 1);
    EXPECT_EQ(page.m_strHotKey, "ZXY");
}

TEST_F(WorkManTest, PagesAndWorkAreasAreAddedAndRemoved)
{
    CWorkMan dialog;
    std::vector<std::string> pages;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        tt::PickNextPopupMenuItem(2);  // "2、第二页"
        d.Click(10070);
        tt::AnswerNextMessageBox(IDYES);
        dialog.PageList().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        d.Click(10064);
        pages = Rows(dialog.PageList());
        tt::AnswerNextMessageBox(IDYES);
        d.Click(10065);
        d.End(IDCANCEL);
    });
    dialog.DoModal();
    // Two pages were listed; adding 第二页 makes three and removing row 0 leaves two.
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "第二页"), 1);
    EXPECT_EQ(Ini(), "[乙]\r\n技术分析=技术分析\r\n") << "the whole work area went";
}

}  // namespace
