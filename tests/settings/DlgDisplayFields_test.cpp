// The display fields dialog driven as a user drives it: a field group
// edited and saved, a system group never saved empty, "另存为" putting 序,
// 代码 and 名称 first, new user columns each getting a free id, and the
// ranking menu's command ids staying inside their range.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SharedRecords.h"
#include "grid/columns/ColumnCatalogue.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/ColorScheme.h"
#include "settings/pickers/DlgDisplayFields.h"
#include "tests/support/Pictures.h"
#include "controls/DlgPublicInput.h"

namespace tt = tidemark::testing;
using Dlg = CDlgDisplayFields;

namespace {

CWinApp& App()
{
    static CWinApp app("DlgDisplayFieldsTest");
    return app;
}

// Reads the group back from the scheme file, in stored order, so it shows what was saved and not
// what the dialog holds. The id is the first field of an entry.
std::vector<int> GroupIds(const char* name)
{
    std::vector<CStringArray> entries;
    ReadSchemeSection(name, entries, SCHEME_KIND_COLUMNS);
    std::vector<int> ids;
    for (const CStringArray& fields : entries)
        ids.push_back(std::atoi(fields[0].GetString()));
    return ids;
}

int ListCount(tt::DialogDriver& d, int id) { return static_cast<int>(::SendMessage(d.Item(id), LB_GETCOUNT, 0, 0)); }

// The buffer starts zeroed, so an index that is not in the list gives "" instead of leftover
// bytes.
std::string ListText(tt::DialogDriver& d, int id, int index)
{
    char text[256] = {};
    ::SendMessage(d.Item(id), LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// The search begins at the top and compares whole texts; the result is -1 when the text is absent.
int ListIndex(tt::DialogDriver& d, int id, const CString& text)
{
    return static_cast<int>(::SendMessage(d.Item(id), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(text.GetString())));
}

// Each test starts without user columns and ends without its files, because free column ids depend
// on both.
class DlgDisplayFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        GetPublicData()->InitDefaults();
        BuildColumnCatalogue();
        // Columns defined by an earlier test would take up ids and shift the ones expected here.
        for (int id = Dlg::kUserColumnFirst; id <= Dlg::kUserColumnLast; ++id)
            if (IsUserColumnDefined(id))
                DeleteUserColumn(id);
    }
    void TearDown() override
    {
        tt::ClearPendingHooks();
        // The picker is static and its function refers to local variables of the test, so it must
        // not outlive the test that set it.
        Dlg::SetIndicatorPicker({});
        RankMenuItemMap().clear();
        ::DeleteFileA(SchemeFilePath(SCHEME_KIND_COLUMNS).GetString());
        ::DeleteFileA(GetProgramProfilePath());
    }
};

// Starting from 10058, 10047, 10049, removing the second leaves 10058, 10049, and the added 10050
// goes to the end.
TEST_F(DlgDisplayFieldsTest, AFieldGroupEditedInTheListsIsSavedOnOk)
{
    SaveColumnGroup("我的", {10058, 10047, 10049});
    std::vector<std::string> chosenAtStart;
    Dlg dialog(nullptr, Dlg::kFieldsJob);
    dialog.m_strStartGroup = "我的";
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        for (int i = 0; i < ListCount(d, Dlg::kChosenList); ++i)
            chosenAtStart.push_back(ListText(d, Dlg::kChosenList, i));
        d.GrabPng(testing_support::PicturePath("display-fields.png"));
        // 名称 (second) removed, the first available column added.
        d.Select(Dlg::kChosenList, 1);
        d.Click(Dlg::kRemove);
        // The row is found by caption, since its place in the available list depends on the
        // catalogue.
        d.Select(Dlg::kAvailableList, ListIndex(d, Dlg::kAvailableList, GetColumnCaption(10050)));
        d.Click(Dlg::kAdd);
        // If no row carried the mark, the index would be -1 and the text read back empty, so the
        // comparison would fail.
        EXPECT_EQ(ListText(d, Dlg::kAvailableList, ListIndex(d, Dlg::kAvailableList, GetColumnCaption(10050) + "*")),
                  std::string((GetColumnCaption(10050) + "*").GetString()))
            << "the chosen column is marked in the available list";
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(chosenAtStart.size(), 3u);
    EXPECT_EQ(GroupIds("我的"), (std::vector<int>{10058, 10049, 10050}));
}

// The list is emptied and OK refused, which leaves the dialog open; Cancel then closes it and the
// stored group must be as before.
TEST_F(DlgDisplayFieldsTest, ASystemFieldGroupIsNeverSavedEmpty)
{
    SaveColumnGroup("股票", {10058, 10047});
    tt::MessageBoxSeen refused;
    Dlg dialog(nullptr, Dlg::kFieldsJob);
    dialog.m_strStartGroup = "股票";
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        EXPECT_FALSE(::IsWindowEnabled(d.Item(Dlg::kDeleteGroup))) << "a system group cannot be deleted";
        d.Click(Dlg::kRemoveAll);
        // Placed after the remove-all click, so the box it answers is the one OK raises.
        tt::AnswerNextMessageBox(IDOK, &refused);
        d.Click(IDOK);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(refused.text, "系统字段分组不允许为空！");
    EXPECT_EQ(refused.caption, "错误");
    EXPECT_EQ(GroupIds("股票"), (std::vector<int>{10058, 10047})) << "remove all did not empty it either";
}

TEST_F(DlgDisplayFieldsTest, SaveAsPutsSequenceCodeAndNameFirst)
{
    SaveColumnGroup("乱序", {10049, 10047, 10073, 10058, 10050});
    Dlg dialog(nullptr, Dlg::kFieldsJob);
    dialog.m_strStartGroup = "乱序";
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        // The name dialog opens inside the click on save as, so its hook has to be set first. The
        // outer hook is used up by then.
        tt::OnNextDialog([](tt::DialogDriver& input) {
            input.SetText(CDlgPublicInput::IDC_TEXT, "整齐");
            input.Click(IDOK);
        });
        d.Click(Dlg::kSaveGroupAs);
        // The new group is written by save as itself; cancelling the dialog afterwards does not
        // take it back.
        d.Click(IDCANCEL);
    });
    dialog.DoModal();
    // 10073, 10058 and 10047 move to the front in that order, wherever they stood. The others keep
    // their order among themselves: 10049 before 10050.
    EXPECT_EQ(GroupIds("整齐"), (std::vector<int>{10073, 10058, 10047, 10049, 10050}));
}

TEST_F(DlgDisplayFieldsTest, EachNewUserColumnTakesAnIdNotYetTaken)
{
    CExpression first;
    CExpression second;
    first.SetName("MACD");
    second.SetName("KDJ");
    std::vector<const CExpression*> picks{&first, &second};
    int asked = 0;
    // Takes the place of the indicator dialog and hands out the two expressions in turn. There
    // must be no more calls than entries in picks, which the count checked below confirms.
    Dlg::SetIndicatorPicker([&](CWnd*, ExpressRequest& request) -> const CExpression* {
        EXPECT_EQ(request.type, 2049);
        return picks[static_cast<size_t>(asked++)];
    });
    // A column the profile already marks as taken.
    ::WritePrivateProfileStringA("自定义", "11324", "OBV", GetProgramProfilePath());
    Dlg dialog(nullptr, Dlg::kFieldsJob);
    std::vector<std::string> listed;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        // A user column is made in its own group, so that group is selected before the new-field
        // button is clicked.
        const int user = static_cast<int>(::SendMessage(d.Item(Dlg::kGroupCombo), CB_FINDSTRINGEXACT,
                                                        static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("自定义")));
        d.Select(Dlg::kGroupCombo, user);
        d.Click(Dlg::kNewField);
        d.Click(Dlg::kNewField);
        for (int i = 0; i < ListCount(d, Dlg::kAvailableList); ++i)
            listed.push_back(ListText(d, Dlg::kAvailableList, i));
        d.Click(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(asked, 2);
    // 11324 is marked as taken in the profile although no column was defined for it here, so the
    // first new column gets 11325 and the second 11326.
    EXPECT_EQ(GetColumnCaption(11325), CString("MACD"));
    EXPECT_EQ(GetColumnCaption(11326), CString("KDJ")) << "the second column does not reuse the first one's id";
    EXPECT_EQ(listed, (std::vector<std::string>{"MACD", "KDJ"}));
    // The search goes on after the ids just given out: 11324 to 11326 are in use, which leaves
    // 11327.
    EXPECT_EQ(Dlg::FreeUserColumnId(), 11327);
}

// The range 27221 to 27279 has room for 59 ids. A column with both names uses two of them, and a
// column with one name or none uses one.
TEST(RankMenuCommands, CommandIdsStayBelow27280)
{
    // The record is zeroed first, so a name that is not set stays empty and counts as absent.
    auto named = [](bool ascending, bool descending) {
        RankMenuItem item{};
        if (ascending)
            std::strcpy(item.nameA, "升");
        if (descending)
            std::strcpy(item.nameB, "降");
        return item;
    };
    // A last command of 0 means that the last record has no entry of that direction.
    struct Case {
        const char* what;
        int items;
        bool ascending, descending;
        int lastAscending, lastDescending;
        size_t records;
    };
    // With both names, 29 columns use 58 ids, 27221 to 27278. The 30th takes 27279 for its
    // ascending entry and gets 0 for the descending one; a 31st finds nothing left, so 30 records
    // come back.
    const Case cases[] = {
        {"59 without names take 27221 to 27279", 59, false, false, 27279, 0, 59},
        {"only descending names advance by one", 59, false, true, 0, 27279, 59},
        {"30 with both names: the 30th has no room for its descending entry", 30, true, true, 27279, 0, 30},
        {"31 with both names: the 31st is left out", 31, true, true, 27279, 0, 30},
    };
    for (const Case& c : cases) {
        std::vector<int> ids;
        std::map<int, RankMenuItem> names;
        for (int i = 0; i < c.items; ++i) {
            ids.push_back(10048 + i);
            names[10048 + i] = named(c.ascending, c.descending);
        }
        const std::vector<RankMenuItem> records = Dlg::AssignRankCommands(ids, names);
        // A fatal check, because the calls to back() further down need at least one record.
        ASSERT_EQ(records.size(), c.records) << c.what;
        // Both ids of each record are checked, as going past the end in the middle would not show
        // in the last record.
        for (const RankMenuItem& r : records) {
            EXPECT_LT(r.commandA, 27280) << c.what;
            EXPECT_LT(r.commandB, 27280) << c.what;
        }
        EXPECT_EQ(records.back().commandA, c.lastAscending) << c.what;
        EXPECT_EQ(records.back().commandB, c.lastDescending) << c.what;
    }
}

}  // namespace
