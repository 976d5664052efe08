// The report list of the library's dialogs: its header's column menus as a
// right click on the header brings them, and a double click on a row.

#include "formgate/manager/ReportListCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formula/engine/HostLink.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/base/Array.h"
#include "formula/engine/SymbolMap.h"
#include "platform/controls/WinMenu.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/formgate/FormgateTestHost.h"

namespace {

using namespace formgate_test;
namespace tt = tidemark::testing;

// The popup as "text,text" with submenus as "text{text,...}".
std::string MenuText(HMENU menu)
{
    // Each submenu is rendered by calling this function again, so a popup A股 holding A股代码 gives
    // "A股{A股代码}". The comma goes in only once text is non-empty, which keeps it off the front.
    std::string text;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        // Zeroed on each pass so an item without a string adds nothing left over from the item
        // before. Captions longer than 63 bytes are cut to fit.
        char entry[64] = {};
        ::GetMenuStringA(menu, static_cast<UINT>(i), entry, sizeof entry, MF_BYPOSITION);
        if (!text.empty())
            text += ",";
        text += entry;
        if (HMENU sub = ::GetSubMenu(menu, i))
            text += "{" + MenuText(sub) + "}";
    }
    return text;
}

// The dialog a report list stands in: keeps the "Compile Data" notices,
// the rows handed over by a double click, and answers the library's
// set-up with the host links it is given.
class CReportOwner : public CWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> notices;
    std::vector<LPARAM> chosen;
    // While this is null the set-up request is answered with 0; a test must set it before it calls
    // SetupHostLinks.
    CPtrArray* links = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The request for the host links is answered before the notice is recorded, so set-up
        // leaves no trace in notices and the tests can count column notices alone.
        if (message == GetFormulaMessages().compileData) {
            if (wParam == COMPILE_DATA_GET_HOST_LINKS)
                return reinterpret_cast<LRESULT>(links);
            notices.emplace_back(wParam, lParam);
            return 0;
        }
        if (message == CReportListCtrl::kRowChosen) {
            chosen.push_back(lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class ReportListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "report", WS_POPUP | WS_VISIBLE, 0, 0, 420, 200, nullptr, nullptr));
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 180), &owner, 1104));
        // Five columns of 60 cover x 0 to 299 of the header, so column i starts at 60 * i and x
        // 360 lies right of the last one.
        for (int i = 0; i < 5; ++i)
            list.InsertColumn(i, ("列" + std::to_string(i)).c_str(), LVCFMT_LEFT, 60);
        // The item data differs from the row index, so a test can tell whether the data or the
        // index was handed over.
        for (int i = 0; i < 3; ++i) {
            list.InsertItem(i, ("行" + std::to_string(i)).c_str());
            list.SetItemData(i, static_cast<DWORD_PTR>(100 + i));
        }
    }
    void TearDown() override
    {
        // The child goes before its parent. The links are reset because they may point at locals
        // of the test body, which has ended by now.
        list.DestroyWindow();
        owner.DestroyWindow();
        ResetHostLinks();
    }
    HWND Header() const { return reinterpret_cast<HWND>(list.SendMessage(LVM_GETHEADER)); }
    // A right click on the header at x: the menu shown ("" for none).
    std::string RightClickHeader(int x)
    {
        std::string shown;
        // The hook has to be in place before the click that opens the menu. It writes to shown by
        // reference, so one that is still waiting must not outlive this call; hence the clearing
        // below.
        tt::OnNextPopupMenu([&](HMENU menu, HWND) {
            shown = MenuText(menu);
            return 0u;
        });
        tt::Click(Header(), POINT{x, 5}, tt::MouseButton::Right);
        tt::DrainMessages();
        tt::ClearPendingHooks();
        return shown;
    }

    CReportOwner owner;
    CReportListCtrl list;
};

TEST_F(ReportListTest, TheColumnMenuComesFromTheThirdColumnOnAndRightOfTheLast)
{
    list.SubclassHeader(CReportListCtrl::kColumnEditing);
    struct Case {
        int x;
        int column;  // -1: no menu
    };
    // With 60 wide columns x 10 and 70 hit columns 0 and 1, 130 hits 2 and 250 hits 4. 360 is past
    // the end and is reported as 5, the column count.
    for (const Case& c : {Case{10, -1}, Case{70, -1}, Case{130, 2}, Case{250, 4}, Case{360, 5}}) {
        // Emptied for each case so that the size check below counts this click's notice only.
        owner.notices.clear();
        const std::string shown = RightClickHeader(c.x);
        if (c.column < 0) {
            EXPECT_EQ(shown, "") << "x " << c.x;
            EXPECT_TRUE(owner.notices.empty()) << "x " << c.x;
            continue;
        }
        EXPECT_EQ(shown, "增加新列,编辑本列,删除本列") << "x " << c.x;
        ASSERT_EQ(owner.notices.size(), 1u) << "x " << c.x;
        EXPECT_EQ(owner.notices[0], std::make_pair(WPARAM{10}, LPARAM{c.column})) << "x " << c.x;
    }
}

TEST_F(ReportListTest, LinkedColumnsComeFromTheHostsCatalogueInTheirSubmenus)
{
    HostCaptionCatalogue catalogue;
    CPtrArray links;
    // SetAt replaces an existing element, so the array is first filled to its full length with
    // nulls.
    for (int i = 0; i < kHostLinkCount; ++i)
        links.Add(nullptr);
    CSymbolMap formulas, shared, builtins;
    links.SetAt(kLinkFormulaTable, &formulas);
    links.SetAt(kLinkSharedTable, &shared);
    links.SetAt(kLinkBuiltinTable, &builtins);
    links.SetAt(kLinkColumnGroups, &catalogue);
    owner.links = &links;
    SetupHostLinks(owner.m_hWnd, nullptr);
    list.SubclassHeader(CReportListCtrl::kLinkedColumns);

    EXPECT_EQ(RightClickHeader(10), "") << "no 联动分析 in the catalogue";
    // Indexing creates the group with no captions in it, which is a different case from the
    // missing group above.
    catalogue[CString("联动分析")];
    EXPECT_EQ(RightClickHeader(10), "") << "an empty 联动分析";
    EXPECT_TRUE(owner.notices.empty());

    catalogue[CString("联动分析")] = {{11265, CString("A股/B股价格")}, {11223, CString("A股代码")}};
    EXPECT_EQ(RightClickHeader(10), "A股{A股代码},其他{A股/B股价格}") << "any column, the first too";
    // The catalogue was linked by address, so these additions show up in the next menu without
    // another set-up. 删除... appears outside the submenus and ahead of them, though its id is the
    // highest.
    catalogue[CString("联动分析")][11271] = CString("删除...");
    catalogue[CString("联动分析")][11240] = CString("B股名称");
    EXPECT_EQ(RightClickHeader(360), "删除...,A股{A股代码},B股{B股名称},其他{A股/B股价格}");
    // One notice for each click that brought a menu: x 10 is column 0 and x 360 is 5, right of the
    // last. The two clicks without a menu sent none.
    EXPECT_EQ(owner.notices, (std::vector<std::pair<WPARAM, LPARAM>>{{10, 0}, {10, 5}}));
}

TEST_F(ReportListTest, ADoubleClickOnARowHandsItsDataToTheDialog)
{
    CRect row;
    // Row 1 carries 101 as its item data, the value expected in chosen.
    ASSERT_TRUE(list.GetItemRect(1, &row, LVIR_LABEL));
    tt::MouseDoubleClick(list.m_hWnd, row.CenterPoint());
    tt::DrainMessages();
    EXPECT_EQ(owner.chosen, std::vector<LPARAM>{101});
}

}  // namespace
