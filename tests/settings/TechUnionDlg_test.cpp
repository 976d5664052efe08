// The indicator combination page, opened as "定义指标图" opens it: the
// system settings sheet on its page. Combinations are read from and written
// to the profile's "我的收藏夹"; "缺省" is made when missing and stays as it is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SymbolMap.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/controls/WinControls.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/SettingsPickers.h"
#include "settings/sheet/SystemSetProSheet.h"
#include "settings/sheet/TechUnionDlg.h"
#include "controls/DlgPublicInput.h"
#include "tests/support/ListBoxTexts.h"
#include "tests/support/Pictures.h"

namespace tt = tidemark::testing;
using Page = CTechUnionDlg;

namespace {

// Each key in this section is the name of a combination, and its value lists the indicator names
// separated by semicolons.
constexpr const char* kSection = "我的收藏夹";

CWinApp& App()
{
    static CWinApp app("TechUnionDlgTest");
    return app;
}

std::vector<std::string> Rows(HWND list) { return testing_support::ListBoxTexts(list); }

std::string Stored(const char* name)
{
    char value[512] = {};
    ::GetPrivateProfileStringA(kSection, name, "<none>", value, sizeof value, GetProgramProfilePath());
    return value;
}

// Writes past the page, straight into the profile, so it is called before the sheet opens and
// reads the section.
void Store(const char* name, const char* value)
{
    ::WritePrivateProfileStringA(kSection, name, value, GetProgramProfilePath());
}

// The answer typed into the next name input.
void AnswerName(const std::string& name)
{
    // The name is captured by value because the hook runs later, after this function has returned.
    tt::OnNextDialog([name](tt::DialogDriver& d) {
        d.SetText(CDlgPublicInput::IDC_TEXT, name);
        d.Click(IDOK);
    });
}

// Every test sees three known indicators and an empty section, whatever formulas and combinations
// were there before.
class TechUnionDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        GetPublicData()->InitDefaults();
        InstallSettingsPickers();
        ::WritePrivateProfileStringA(kSection, nullptr, nullptr, GetProgramProfilePath());
        // The page finds its indicators through the public data's table pointer, so the pointer is
        // swapped for the fixture's table and the old one is kept for TearDown.
        m_saved = GetPublicData()->m_pFormulaTable;
        GetPublicData()->m_pFormulaTable = &m_table;
        Add("MACD", "平滑异同平均");
        Add("KDJ", "随机指标");
        // Without a description the list shows the bare name, where the others read as name, dash,
        // description.
        Add("VOL", "");
    }
    void TearDown() override
    {
        tt::ClearPendingHooks();
        ::WritePrivateProfileStringA(kSection, nullptr, nullptr, GetProgramProfilePath());
        // The shared pointer is put back before the fixture's table is emptied, so the public data
        // is not left pointing at a table that is about to go.
        GetPublicData()->m_pFormulaTable = m_saved;
        CSymbolMap::DeleteAll(&m_table, false);
        // Takes out the makers for every page of the sheet; SetUp installs them again for the next
        // test.
        for (UINT id : SystemSettingsPageIds())
            SetSystemSettingsPageMaker(id, nullptr);
    }

    CExpression* Add(const char* name, const char* description)
    {
        auto* formula = new CExpression;
        formula->SetName(name);
        formula->SetDescription(description);
        formula->SetType(1);
        auto* entry = new CExpValue;
        entry->SetData(formula);
        // The table files the entry under the formula's own key, so the formula is filled in
        // before the key is asked for.
        m_table.AddFormula(formula->GetKey(), entry);
        return formula;
    }
    // Opens the sheet on the combination page and returns once it has closed. The script gets a
    // driver for each window, as the list and its buttons belong to the page but OK and Cancel to
    // the sheet, and it has to close the sheet itself.
    static void Run(const std::function<void(tt::DialogDriver& page, tt::DialogDriver& sheet)>& script)
    {
        tt::OnNextDialog([&](tt::DialogDriver& sheet) {
            tt::DialogDriver page(GetRunningSystemSettings()->GetActivePage()->m_hWnd);
            script(page, sheet);
        });
        ShowSystemSettings(nullptr, SETTINGS_PAGE_COMBINATIONS);
    }
    static bool Enabled(tt::DialogDriver& p, int id) { return ::IsWindowEnabled(p.Item(id)) != FALSE; }

    CSymbolMap m_table;
    CSymbolMap* m_saved = nullptr;
};

// SetUp has emptied the section, so opening the page has to create the default combination. All
// six editing buttons are off for it.
TEST_F(TechUnionDlgTest, AnEmptySectionGetsTheDefaultWhichIsNotEdited)
{
    std::vector<std::string> rows;
    std::vector<bool> enabled;
    tt::MessageBoxSeen refused;
    Run([&](tt::DialogDriver& p, tt::DialogDriver& sheet) {
        rows = Rows(p.Item(Page::kList));
        for (int id : {Page::kSave, Page::kDelete, Page::kAdd, Page::kUp, Page::kDown, Page::kRemove})
            enabled.push_back(Enabled(p, id));
        // Its delete button is off; the delete itself refuses too.
        ::SendMessage(p.hwnd(), WM_COMMAND, MAKEWPARAM(Page::kDelete, BN_CLICKED),
                      reinterpret_cast<LPARAM>(p.Item(Page::kDelete)));
        // Sent as a message, the command reaches the page although the button is disabled, and the
        // refusal box needs an answer waiting.
        tt::AnswerNextMessageBox(IDOK, &refused);
        ::SendMessage(p.hwnd(), WM_COMMAND, MAKEWPARAM(Page::kDelete, BN_CLICKED),
                      reinterpret_cast<LPARAM>(p.Item(Page::kDelete)));
        sheet.Click(IDOK);
    });
    EXPECT_EQ(rows, (std::vector<std::string>{"VOL", "MACD-平滑异同平均"}));
    EXPECT_EQ(enabled, std::vector<bool>(6, false));
    EXPECT_EQ(refused.text, "“缺省”组合图不能删除!");
    // The profile holds bare names joined by semicolons; the descriptions seen in the rows are not
    // written.
    EXPECT_EQ(Stored("缺省"), "VOL;MACD");
}

TEST_F(TechUnionDlgTest, ACombinationLoadsItsKnownIndicatorsAndSavesWhatTheListHolds)
{
    Store("缺省", "VOL;MACD");
    // Five pieces give three rows: the empty one and NOSUCH are dropped, and "KDJ,5" is looked up
    // as KDJ.
    Store("趋势", "MACD;;NOSUCH;KDJ,5;VOL");
    std::vector<std::string> loaded, moved;
    Run([&](tt::DialogDriver& p, tt::DialogDriver& sheet) {
        const int at = static_cast<int>(
            ::SendMessage(p.Item(Page::kCombo), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>("趋势")));
        ASSERT_GE(at, 0);
        // The default combination cannot be edited, so the other one has to be chosen before the
        // buttons below will work.
        p.Select(Page::kCombo, at);
        loaded = Rows(p.Item(Page::kList));
        EXPECT_TRUE(Enabled(p, Page::kAdd));
        // KDJ goes up and MACD is removed; OK saves.
        p.Select(Page::kList, 1);
        p.Click(Page::kUp);
        moved = Rows(p.Item(Page::kList));
        sheet.GrabPng(testing_support::PicturePath("indicator-combination-page.png"));
        // Row 1 was KDJ before the move and is MACD after it, so the same index now removes the
        // other indicator and leaves KDJ and VOL.
        p.Select(Page::kList, 1);
        p.Click(Page::kRemove);
        sheet.Click(IDOK);
    });
    EXPECT_EQ(loaded, (std::vector<std::string>{"MACD-平滑异同平均", "KDJ-随机指标", "VOL"}))
        << "empty pieces and unknown names are dropped, parameters do not hide a name";
    EXPECT_EQ(moved, (std::vector<std::string>{"KDJ-随机指标", "MACD-平滑异同平均", "VOL"}));
    // Saving rebuilds the value from the rows, so the ",5" stored with KDJ is gone.
    EXPECT_EQ(Stored("趋势"), "KDJ;VOL") << "written without parameters";
    EXPECT_EQ(Stored("缺省"), "VOL;MACD");
}

TEST_F(TechUnionDlgTest, SaveAsCopiesTheShownRowsAndDeleteAsksFirst)
{
    Store("缺省", "VOL;MACD");
    std::vector<bool> enabled;
    tt::MessageBoxSeen asked;
    Run([&](tt::DialogDriver& p, tt::DialogDriver& sheet) {
        // The name is queued first, since the input dialog opens inside the click on the save-as
        // button.
        AnswerName("短线");
        p.Click(Page::kSaveAs);
        // These buttons are off for the default, so finding them on shows that the page has moved
        // to the new copy.
        for (int id : {Page::kSave, Page::kDelete, Page::kAdd})
            enabled.push_back(Enabled(p, id));
        // Read while the sheet is still open: the copy is in the profile at once, without waiting
        // for OK.
        EXPECT_EQ(Stored("短线"), "VOL;MACD");
        // No keeps it, Yes deletes it.
        tt::AnswerNextMessageBox(IDNO, &asked);
        p.Click(Page::kDelete);
        EXPECT_EQ(Stored("短线"), "VOL;MACD");
        tt::AnswerNextMessageBox(IDYES);
        p.Click(Page::kDelete);
        // Cancel does not bring the combination back, because the delete was written when Yes was
        // answered.
        sheet.Click(IDCANCEL);
    });
    EXPECT_EQ(enabled, std::vector<bool>(3, true));
    EXPECT_EQ(asked.text, "你确定要删除命名为：“短线”的指标组合图？");
    // The key itself is gone, not merely emptied.
    EXPECT_EQ(Stored("短线"), "<none>");
}

}  // namespace
