// The common indicator page, opened as "设置常用指标..." opens it: the
// system settings sheet on its page. Indicators move between the lists
// with the buttons and a double click, the marker follows them, and OK
// alone rebuilds the common indicator registry and the formulas' mark.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/base/IndicatorRegistry.h"
#include "draw/base/PublicData.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SymbolMap.h"
#include "platform/controls/PropertySheet.h"
#include "platform/controls/WinControls.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "platform/window/WinApp.h"
#include "settings/SettingsPickers.h"
#include "settings/sheet/CommonTechSetDlg.h"
#include "settings/sheet/SystemSetProSheet.h"
#include "tests/support/ListBoxTexts.h"
#include "tests/support/Pictures.h"

namespace tt = tidemark::testing;
using Page = CCommonTechSetDlg;

namespace {

// Built on the first call and kept until the program ends; SetUp calls it before a dialog is
// opened.
CWinApp& App()
{
    static CWinApp app("CommonTechSetDlgTest");
    return app;
}

std::vector<std::string> Rows(HWND list) { return testing_support::ListBoxTexts(list); }

// Gives LB_ERR, which is -1, when no row is selected.
int Selected(HWND list) { return static_cast<int>(::SendMessage(list, LB_GETCURSEL, 0, 0)); }

// The tests run on a small formula table of their own, put in place of the public data's table.
// Being common is kept twice, as a flag on the formula and as an entry in the ordered registry,
// and the tests check both.
class CommonTechSetDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        GetPublicData()->InitDefaults();
        InstallSettingsPickers();
        // The program's table is set aside here and put back in TearDown.
        m_saved = GetPublicData()->m_pFormulaTable;
        GetPublicData()->m_pFormulaTable = &m_table;
        macd = Add("MACD", "平滑异同平均", 1);
        kdj = Add("KDJ", "随机指标", 1);
        vol = Add("VOL", "", 1);
        // A type 2 formula, there to show that the page leaves it out of its lists.
        Add("XG", "选股", 2);
        // 'd' empties the registry and '+' appends an entry, so a test starts with KDJ as the one
        // common indicator, marked and registered.
        GetPublicData()->LoadAdvanceFile(nullptr, 0, 0, 'd');
        kdj->SetFlags(kFormulaCommon);
        GetPublicData()->LoadAdvanceFile(Entry(kdj), 0, 0, '+');
    }
    void TearDown() override
    {
        tt::ClearPendingHooks();
        // The registry is emptied and the program's table put back before DeleteAll, so neither
        // still leads to this table's formulas when they are deleted.
        GetPublicData()->LoadAdvanceFile(nullptr, 0, 0, 'd');
        GetPublicData()->m_pFormulaTable = m_saved;
        CSymbolMap::DeleteAll(&m_table, false);
        // Takes the page makers out again, so that none stays set for later tests.
        for (UINT id : SystemSettingsPageIds())
            SetSystemSettingsPageMaker(id, nullptr);
    }

    // Name and type are set before GetKey, since lookups find a formula by these two. The table
    // holds the entry and the entry the formula, so the returned pointer is borrowed and ends with
    // TearDown.
    CExpression* Add(const char* name, const char* description, uint8_t type)
    {
        auto* formula = new CExpression;
        formula->SetName(name);
        formula->SetDescription(description);
        formula->SetType(type);
        auto* entry = new CExpValue;
        entry->SetData(formula);
        m_table.AddFormula(formula->GetKey(), entry);
        return formula;
    }
    // The result starts as null for a formula that the table does not have.
    CValue* Entry(CExpression* formula)
    {
        CValue* entry = nullptr;
        LookupFormula(&m_table, formula->GetName(), formula->GetType(), entry);
        return entry;
    }
    // Reads the names by position, so comparing the result checks the order of the registry as
    // well as its content.
    static std::vector<std::string> Common()
    {
        std::vector<std::string> names;
        for (int i = 0; i < GetGlobalNameMap()->GetOrderSize(); ++i)
            names.emplace_back(GetPublicData()->GetRegisteredName(i).GetString());
        return names;
    }
    // The sheet opened on the page, as the menu command opens it.
    static void Run(const std::function<void(tt::DialogDriver& page, tt::DialogDriver& sheet)>& script)
    {
        // The hook must be set before the sheet is shown, because ShowSystemSettings returns only
        // after the sheet has closed. That also keeps the captured script alive while it runs, and
        // it means a script has to end by clicking OK or Cancel.
        tt::OnNextDialog([&](tt::DialogDriver& sheet) {
            // The lists and buttons belong to the active page's window, while OK and Cancel belong
            // to the sheet, so a script gets a driver for each.
            tt::DialogDriver page(GetRunningSystemSettings()->GetActivePage()->m_hWnd);
            script(page, sheet);
        });
        ShowSystemSettings(nullptr, SETTINGS_PAGE_INDICATORS);
    }

    CSymbolMap m_table;
    CSymbolMap* m_saved = nullptr;
    // Borrowed from m_table and valid until TearDown empties it.
    CExpression* macd = nullptr;
    CExpression* kdj = nullptr;
    CExpression* vol = nullptr;
};

TEST_F(CommonTechSetDlgTest, AddedIndicatorsAreMarkedOrderedAndTakenOnlyOnOk)
{
    std::vector<std::string> all, chosen, allAfter, chosenAfter;
    // Each flag starts as the opposite of what is expected, so a script that does not run makes
    // the test fail.
    bool addOnMarked = true, addOnPlain = false, upOnFirst = true, downOnLast = true;
    Run([&](tt::DialogDriver& p, tt::DialogDriver& sheet) {
        all = Rows(p.Item(Page::kAllList));
        chosen = Rows(p.Item(Page::kSelectedList));
        // MACD is added: its row is marked and the next row selected.
        p.Select(Page::kAllList, 1);
        // The rows are KDJ 0, MACD 1 and VOL 2. Adding MACD moves the selection on to row 2, so
        // that several indicators can be added one after another.
        p.Click(Page::kAdd);
        EXPECT_EQ(Selected(p.Item(Page::kAllList)), 2);
        p.Select(Page::kAllList, 1);
        addOnMarked = ::IsWindowEnabled(p.Item(Page::kAdd));
        p.Select(Page::kAllList, 2);
        addOnPlain = ::IsWindowEnabled(p.Item(Page::kAdd));
        // A double click on a marked row adds nothing again.
        RECT row{};
        ::SendMessage(p.Item(Page::kAllList), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
        // Aims at the middle of row 0, KDJ, which is already marked. A second KDJ would show up in
        // chosenAfter.
        tt::MouseDoubleClick(p.Item(Page::kAllList), {row.left + 30, (row.top + row.bottom) / 2});
        tt::DrainMessages();
        // MACD goes first.
        p.Select(Page::kSelectedList, 0);
        // The chosen list is now KDJ, MACD: row 0 has nowhere to go up and row 1 nowhere to go
        // down, so the matching button is disabled for each.
        upOnFirst = ::IsWindowEnabled(p.Item(Page::kUp));
        p.Select(Page::kSelectedList, 1);
        downOnLast = ::IsWindowEnabled(p.Item(Page::kDown));
        // MACD in row 1 is still selected and changes places with KDJ.
        p.Click(Page::kUp);
        allAfter = Rows(p.Item(Page::kAllList));
        chosenAfter = Rows(p.Item(Page::kSelectedList));
        sheet.GrabPng(testing_support::PicturePath("common-indicators-page.png"));
        // The page already lists MACD before KDJ, yet the registry still holds KDJ alone.
        EXPECT_EQ(Common(), std::vector<std::string>{"KDJ"}) << "nothing changes before OK";
        sheet.Click(IDOK);
    });
    EXPECT_EQ(all, (std::vector<std::string>{"KDJ-随机指标*", "MACD-平滑异同平均", "VOL"}))
        << "technical indicators only, by text, the common one marked; no description, the name alone";
    EXPECT_EQ(chosen, std::vector<std::string>{"KDJ-随机指标"});
    EXPECT_FALSE(addOnMarked);
    EXPECT_TRUE(addOnPlain);
    EXPECT_FALSE(upOnFirst);
    EXPECT_FALSE(downOnLast);
    EXPECT_EQ(allAfter, (std::vector<std::string>{"KDJ-随机指标*", "MACD-平滑异同平均*", "VOL"}));
    EXPECT_EQ(chosenAfter, (std::vector<std::string>{"MACD-平滑异同平均", "KDJ-随机指标"}));
    // OK takes over the order of the chosen list too, so MACD now comes before KDJ.
    EXPECT_EQ(Common(), (std::vector<std::string>{"MACD", "KDJ"}));
    EXPECT_TRUE(macd->TestFlags(kFormulaCommon));
    EXPECT_TRUE(kdj->TestFlags(kFormulaCommon));
    EXPECT_FALSE(vol->TestFlags(kFormulaCommon));
}

TEST_F(CommonTechSetDlgTest, RemovingUnmarksTheRowAndAnEmptyListClearsEveryMarkOnOk)
{
    // VOL is registered after KDJ and marked, so the page opens with two chosen rows and row 1 is
    // the last.
    GetPublicData()->LoadAdvanceFile(Entry(vol), 0, 0, '+');
    vol->SetFlags(kFormulaCommon);
    // Neither a row number nor the -1 for no selection, so an unset value cannot pass for a
    // result.
    int afterLast = -2;
    std::vector<std::string> all;
    Run([&](tt::DialogDriver& p, tt::DialogDriver& sheet) {
        p.Select(Page::kSelectedList, 1);
        p.Click(Page::kRemove);
        afterLast = Selected(p.Item(Page::kSelectedList));
        // Read before the remaining rows are removed: VOL has lost its mark while KDJ still has
        // its own.
        all = Rows(p.Item(Page::kAllList));
        p.Click(Page::kRemoveAll);
        EXPECT_TRUE(Rows(p.Item(Page::kSelectedList)).empty());
        EXPECT_FALSE(::IsWindowEnabled(p.Item(Page::kRemove)));
        sheet.Click(IDOK);
    });
    EXPECT_EQ(afterLast, 0) << "removing the last row selects the one before";
    EXPECT_EQ(all, (std::vector<std::string>{"KDJ-随机指标*", "MACD-平滑异同平均", "VOL"}));
    // An empty chosen list is a valid choice: OK empties the registry and takes the flag off both
    // formulas that had it.
    EXPECT_TRUE(Common().empty());
    EXPECT_FALSE(kdj->TestFlags(kFormulaCommon));
    EXPECT_FALSE(vol->TestFlags(kFormulaCommon));
}

TEST_F(CommonTechSetDlgTest, CancelKeepsTheRegistry)
{
    Run([&](tt::DialogDriver& p, tt::DialogDriver& sheet) {
        // Empties the list on the page, so that Cancel has a real change to throw away.
        p.Click(Page::kRemoveAll);
        sheet.Click(IDCANCEL);
    });
    EXPECT_EQ(Common(), std::vector<std::string>{"KDJ"});
    EXPECT_TRUE(kdj->TestFlags(kFormulaCommon));
}

}  // namespace
