/*
 * Checks the parsing of grade and service lists and the filling of controls from them. An action
 * payload is split into parallel lists of names and values; the Fill functions turn such lists
 * into maps of TextItem and text grids, and these go to combo boxes and list controls. Names and
 * values belong together by position. The control tests need the GUI and a parent window, which
 * GradeComboTest sets up.
 */
#include "info/ServiceGradeTables.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/controls/ComboBox.h"
#include "platform/controls/Edit.h"
#include "platform/controls/ListCtrl.h"
#include "tests/info/InfoTestApp.h"

namespace {

CStringArray Texts(std::initializer_list<const char*> texts)
{
    CStringArray out;
    for (const char* text : texts)
        out.Add(text);
    return out;
}

std::vector<std::string> Std(const CStringArray& texts)
{
    std::vector<std::string> out;
    for (const CString& text : texts)
        out.push_back(text.str());
    return out;
}

// Keys run from 100 and indexes from 0, so a test can tell the two apart in the combo box: the
// order follows the index, the item data the key.
CMapIntToTextItem Grades(std::initializer_list<const char*> names)
{
    CMapIntToTextItem map;
    int index = 0;
    for (const char* name : names) {
        map.SetAt(100 + index, TextItem{index, name, 0, CString()});
        ++index;
    }
    return map;
}

class GradeComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "grades", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
        ASSERT_TRUE(m_combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 200, 100), &m_parent, 10399));
    }
    // Destroying the parent takes its child windows with it while the member objects still exist.
    void TearDown() override { m_parent.DestroyWindow(); }

    std::vector<std::string> Lines()
    {
        std::vector<std::string> out;
        for (int i = 0; i < m_combo.GetCount(); ++i) {
            CString text;
            m_combo.GetLBText(i, text);
            out.push_back(text.str());
        }
        return out;
    }

    CWnd m_parent;
    CComboBox m_combo;
};

}  // namespace

TEST(ServiceGradeTablesTest, TheActionPayloadGivesNamesAndValuesOfItsTokens)
{
    CString action;
    CStringArray names = Texts({"old"}), values = Texts({"old"});
    // The literal is broken before 2 and 3 because a hex escape takes in the hex digits that
    // follow it: \x022 would be one character. A success must also replace the old entries.
    ASSERT_EQ(ParseActionList("RankList=1|普通\x02\x02" "2|高级\x02" "3", action, names, values), 1);
    EXPECT_EQ(action, "Action=RankList\r\n");
    EXPECT_EQ(Std(names), (std::vector<std::string>{"1", "2", "3"})) << "two separators make no empty token";
    EXPECT_EQ(Std(values), (std::vector<std::string>{"普通", "高级", ""}));

    names = Texts({"kept"});
    EXPECT_EQ(ParseActionList("RankList=", action, names, values), 0);
    EXPECT_EQ(Std(names), std::vector<std::string>{"kept"}) << "an empty payload leaves the lists";
    EXPECT_EQ(ParseActionList("", action, names, values), 0);

    // Keys are matched without regard to case. A missing key gives 0, which cannot be told from a
    // stored 0.
    const CStringArray lines = Texts({"Action=RankList", "ErrorNo=-3", "x", "RankList=1|a"});
    EXPECT_EQ(GetActionInt(lines, "errorno"), -3);
    EXPECT_EQ(GetActionInt(lines, "missing"), 0);
    DataBlock block;
    // The value comes as a zero-terminated block that the caller frees.
    ASSERT_EQ(FindActionValue("ACTION", &block, lines), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(block.data), "RankList");
    block.Free();
}

TEST(ServiceGradeTablesTest, RankRecordsFillTheMapAndBothGrids)
{
    CMapIntToTextItem ranks;
    TextGrid a, b;
    const CStringArray names = Texts({"1", "2", "3"});
    // The records taken here have ten fields. Counted from 0, fields 1 and 2 make the range 0-10,
    // field 6 goes beside it, and field 7 is the item's value. When field 7 is empty, the detail
    // is left out too.
    const CStringArray values = Texts({"普通|0|10|100|60|30|1.0|7|x|第一条\x03第二条",
                                       "白金|10|50|900|500|300|0.8||x|协议",
                                       "九段|1|2|3|4|5|6|7|8"});  // nine fields: skipped
    ASSERT_EQ(FillRankTables(ranks, names, values, a, b), 1);
    EXPECT_EQ(ranks.GetCount(), 2);
    TextItem item;
    ASSERT_TRUE(ranks.Lookup(1, item));
    EXPECT_EQ(item.name, "普通");
    EXPECT_EQ(item.value, 7);
    EXPECT_EQ(item.detail, "第一条\r\n第二条");
    ASSERT_TRUE(ranks.Lookup(2, item));
    EXPECT_EQ(item.index, 1);
    EXPECT_EQ(item.value, 0) << "no fee value: name only";
    EXPECT_TRUE(item.detail.IsEmpty());
    EXPECT_FALSE(ranks.Lookup(3, item));
    // A header and one row per name: the skipped record still has its row.
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0][1], "指标类型");
    EXPECT_EQ(a[1][1], "0-10");
    EXPECT_EQ(a[1][2], "1.0");
    EXPECT_EQ(b[0][1], "一月");
    // The second grid takes the amounts in reverse: for 白金, field 5, 300, is in column 1 and field
    // 3, 900, in column 3.
    EXPECT_EQ(b[2][1], "300元");
    EXPECT_EQ(b[2][3], "900元");

    EXPECT_EQ(FillRankTables(ranks, names, Texts({"a|b"}), a, b), 0) << "lists of different lengths";
    EXPECT_EQ(FillRankTables(ranks, Texts({"1"}), Texts({"1|2|3|4|5|6|7|8"}), a, b), 0) << "first value too short";
    EXPECT_EQ(ranks.GetCount(), 2) << "a refused list leaves the map";
}

TEST(ServiceGradeTablesTest, ServiceRecordsSkipWithdrawnAndRepeatedServices)
{
    CMapIntToTextItem categories, services;
    std::map<int32_t, int32_t> serviceCategory;
    const CStringArray names = Texts({"7", "7", "8", "8", "8"});
    // A value holds the category name, service number, service name with an optional flag, and
    // detail; the name beside it is the category number. 研究|4 stops before the service name and is
    // left out.
    const CStringArray values = Texts({"晨会|1|早评,0|", "晨会|2|停刊,1|", "研究|3|深度|详情", "研究|3|重复|", "研究|4"});
    EXPECT_EQ(FillServiceTables(categories, services, serviceCategory, names, values), 1);
    EXPECT_EQ(categories.GetCount(), 2);
    EXPECT_EQ(categories.Find(8)->index, 1);
    ASSERT_EQ(services.GetCount(), 2);
    EXPECT_EQ(services.Find(1)->name, "早评") << "a flag of 0 keeps the service";
    EXPECT_FALSE(services.Find(2)) << "a flag of 1 withdraws it";
    EXPECT_EQ(services.Find(3)->name, "深度") << "the first record of a service holds";
    EXPECT_EQ(services.Find(3)->value, 1);
    EXPECT_EQ(services.Find(3)->detail, "详情");
    EXPECT_EQ(serviceCategory[3], 8);
}

TEST_F(GradeComboTest, AscendingListsByIndexAndDescendingFollowsTheApplicableGrade)
{
    const CMapIntToTextItem grades = Grades({"普通", "白金", "钻石"});
    ASSERT_EQ(FillComboFromMap(grades, &m_combo, 1, false), 1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"普通", "白金", "钻石"}));
    EXPECT_EQ(m_combo.GetCurSel(), 1);
    EXPECT_EQ(m_combo.GetItemData(2), 102u);

    const struct {
        int selection;
        const char* applicable;
        int selected;
    } cases[] = {
        {-1, "", -1}, {0, "", 2}, {2, "", 0}, {0, "白金\r\n2", 1}, {0, "无此等级\r\n9", -1},
    };
    for (const auto& c : cases) {
        m_combo.ResetContent();
        ASSERT_EQ(FillComboFromMap(grades, &m_combo, c.selection, true, c.applicable), 1);
        EXPECT_EQ(Lines(), (std::vector<std::string>{"钻石", "白金", "普通"}));
        EXPECT_EQ(m_combo.GetCurSel(), c.selected) << c.selection << " " << c.applicable;
    }
    EXPECT_EQ(FillComboFromMap(CMapIntToTextItem(), &m_combo, 0, false), 0);
    EXPECT_EQ(FillComboFromMap(grades, nullptr, 0, false), 0);

    DWORD_PTR data = 0;
    ASSERT_EQ(GetComboItemData(&m_combo, data, 0), 1);
    EXPECT_EQ(data, 102u);
    m_combo.SetCurSel(-1);
    EXPECT_EQ(GetComboItemData(&m_combo, data, -1), 0) << "nothing selected";
}

TEST_F(GradeComboTest, DepartmentsAndGridsReachTheirControls)
{
    CMapIntToTextItem departments;
    ASSERT_EQ(FillDepartmentCombo(departments, Texts({"10000", "10001"}), Texts({"总部|北京", "上海营业部|上海"}),
                                  &m_combo, false),
              1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"总部", "上海营业部"}));
    EXPECT_EQ(departments.Find(10001)->detail, "上海");

    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 280, 150), &m_parent, 10400));
    // The first grid row becomes the column headings, leaving two items, of which the 1 selects
    // the second. widths has one entry per column.
    const TextGrid grid = {{"等级", "季度"}, {"普通", "30元"}, {"白金", "300元"}};
    const int widths[] = {40, 60};
    FillListFromGrid(&list, grid, widths, 1, true);
    FillListFromGrid(&list, grid, widths, 1, true);  // filled twice: columns are not doubled
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(1, 1), "300元");
    EXPECT_EQ(list.GetColumnWidth(1), 60);
    EXPECT_EQ(list.GetColumnWidth(2), 0) << "two columns only";
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
    EXPECT_TRUE(list.GetExtendedStyle() & LVS_EX_FULLROWSELECT);

    CEdit text;
    ASSERT_TRUE(text.Create(WS_CHILD | ES_MULTILINE, CRect(0, 150, 280, 190), &m_parent, 10414));
    // Mode 2 puts the text on a new line, mode 1 adds it straight behind, and mode 0 replaces what
    // is there. A text of blanks counts as empty and gives 0.
    SetItemText(&m_parent, 10414, "一", 2);
    SetItemText(&m_parent, 10414, "二", 2);
    SetItemText(&m_parent, 10414, "三", 1);
    CString shown;
    ASSERT_EQ(GetTrimmedItemText(&m_parent, 10414, shown), 1);
    EXPECT_EQ(shown, "一\r\n二三");
    SetItemText(&m_parent, 10414, "   ", 0);
    EXPECT_EQ(GetTrimmedItemText(&m_parent, 10414, shown), 0);
}
