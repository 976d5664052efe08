// The formula tree: its kinds by root text, building from the formula
// table, and copying by the option word that the pickers use.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formula/engine/FormulaPackage.h"
#include "platform/base/File.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/formgate/FormulaTreeTesting.h"

namespace {

using namespace formgate_test;

// Checks how a formula tree is filled and copied by writing whole trees out with TreeText and
// comparing them with a literal, which covers order, grouping and item text at once. The fixture
// opens a host window and fills the formula table; a tree is then created under that window, given
// its mode, and only after that filled by LoadTree, InsertFormulaItem or CopyFrom. LoadTree takes
// a tree file in the settings folder before the table, so the tests that write such a file remove
// it before and after.
TEST(FormulaTree, RootTextsGiveTheirTypes)
{
    // Formula kinds and the recycle bin have single-bit types, but 17 and 18 are whole numbers:
    // read as bits, 17 would be the bin plus indicators. An unknown or empty text gives 0.
    const std::pair<const char*, int> cases[] = {
        {"技术指标", 1}, {"条件选股", 2}, {"交易系统", 4}, {"五彩Ｋ线", 8}, {"回收站", 16},
        {"组合条件", 17}, {"当前<基本面/行情>选股", 18}, {"其它", 0}, {"", 0},
    };
    for (const auto& [text, type] : cases)
        EXPECT_EQ(CFormulaTreeCtrl::TypeOfRootName(CString(text)), type) << text;
    EXPECT_EQ(CFormulaTreeCtrl(CString("交易系统")).GetTreeType(), 4);
}

// The trees are locals of the test bodies, so they are destroyed before TearDown takes away the
// window they are children of.
class FormulaTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        ASSERT_TRUE(host.CreateHost());
        table.AddUsualFormulas();
    }
    void TearDown() override { host.DestroyWindow(); }

    // A tree of the given mode as a child of the host.
    bool Make(CFormulaTreeCtrl& tree, int mode, UINT id)
    {
        // Trees that live together under the host get different ids, so a test passes its own for
        // each.
        if (!tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, CRect(0, 0, 200, 300), &host, id))
            return false;
        tree.SetMode(mode);
        return true;
    }

    // A manager tree of indicators in groups, with a formula in the recycle bin.
    void MakeGroupedSource(CFormulaTreeCtrl& source)
    {
        ASSERT_TRUE(Make(source, kTreeManager, 1001));
        CValue* entry = nullptr;
        // The items share the table's own entries; the tree is given no copies. The check is an
        // EXPECT because ASSERT cannot be used in a function that returns a value.
        auto indicator = [&](const char* name) {
            EXPECT_TRUE(LookupFormula(&table.Formulas(), CString(name), 1, entry)) << name;
            return static_cast<CExpValue*>(entry);
        };
        // The groups go in out of order on purpose: 超买超卖 is inserted second and has to come out
        // first. MA and MACD name the same group and must share one item.
        source.InsertFormulaItem(CString("技术指标"), 1, CString("趋势"), indicator("MA"));
        source.InsertFormulaItem(CString("技术指标"), 1, CString("趋势"), indicator("MACD"));
        source.InsertFormulaItem(CString("技术指标"), 1, CString("超买超卖"), indicator("KDJ"));
        source.InsertFormulaItem(CString("技术指标"), 1, CString("路径"), indicator("BOLL"));
        // With no group name the formula hangs directly under its root, giving 回收站{SELF}.
        source.InsertFormulaItem(CString("回收站"), 16, CString(), indicator("SELF"));
    }

    CTestHostWnd host;
    FormulaTable table;
};

TEST_F(FormulaTreeTest, ATreeBuiltFromTheTableHoldsItsKindSortedAndARecycleBin)
{
    CFormulaTreeCtrl tree(CString("技术指标"));
    ASSERT_TRUE(Make(tree, kTreeManager, 1001));
    tree.LoadTree(CString("技术指标"), 1, 0);
    // The table was filled as MA, KDJ, MACD, BOLL, SELF, so this order shows the sorting, and UPN,
    // MTX and KSTAR are left out as other kinds. Without a description there is no hyphen either.
    EXPECT_EQ(TreeText(tree), "技术指标{BOLL-布林线,KDJ-随机指标,MA-均线,MACD,SELF},回收站");

    // Frequently used formulas show image 3, the others 4.
    HTREEITEM root = tree.FindRootItem(CString());
    ASSERT_NE(root, nullptr);
    for (HTREEITEM item = tree.GetChildItem(root); item; item = tree.GetNextSiblingItem(item)) {
        const CExpression* formula = tree.GetItemFormula(item);
        ASSERT_NE(formula, nullptr);
        int image = 0, selected = 0;
        tree.GetItemImage(item, image, selected);
        // MA and KDJ carry kFormulaCommon and show 3; BOLL, MACD and SELF show 4.
        EXPECT_EQ(image, formula->TestFlags(kFormulaCommon) ? 3 : 4) << formula->GetName().GetString();
    }
    // Starting from -1 shows that both values are written even when the tree has no such root. The
    // recycle bin is not counted in the returned mask, which would otherwise be 17.
    int special18 = -1, special17 = -1;
    EXPECT_EQ(tree.GetRootTypes(&special18, &special17), 1u);
    EXPECT_EQ(special18, 0);
    EXPECT_EQ(special17, 0);
}

TEST_F(FormulaTreeTest, CopiesFollowTheirOptionWord)
{
    CFormulaTreeCtrl source(CString("技术指标"));
    MakeGroupedSource(source);
    // Items inserted by hand join name and description with two blanks, while the copies below use
    // a hyphen, so a copy's text is made anew and not taken over from the source item.
    ASSERT_EQ(TreeText(source), "技术指标{超买超卖{KDJ  随机指标},趋势{MA  均线,MACD},路径{BOLL  布林线}},回收站{SELF}");

    struct Case {
        const char* name;
        uint32_t options;
        // A formula is copied only if it has this flag; 0 lets every formula through.
        uint32_t required;
        const char* expected;
    };
    // MA is frequently used and on the main chart, KDJ only the first, BOLL only the second, MACD
    // neither. So kCopyCommonOnly leaves MA and KDJ and empties 路径, which held just BOLL, while
    // kFormulaMainChart leaves BOLL and MA.
    const Case cases[] = {
        {"groups kept, the recycle bin never copied", 0, 0,
         "技术指标{超买超卖{KDJ-随机指标},趋势{MA-均线,MACD},路径{BOLL-布林线}}"},
        {"flat", kCopyFlat, 0, "技术指标{BOLL-布林线,KDJ-随机指标,MA-均线,MACD}"},
        {"flat, frequently used", kCopyFlat | kCopyCommonOnly, 0, "技术指标{KDJ-随机指标,MA-均线}"},
        {"a flag filter keeps the groups it empties", kCopyCommonOnly, 0,
         "技术指标{超买超卖{KDJ-随机指标},趋势{MA-均线},路径}"},
        {"a required flag", kCopyFlat, kFormulaMainChart, "技术指标{BOLL-布林线,MA-均线}"},
        {"no roots for known types", kCopyFlat | kCopyNoKnownRoots, kFormulaMainChart, "BOLL-布林线,MA-均线"},
    };
    UINT id = 2000;
    // Each row gets a new tree, so nothing an earlier row copied can show up in a later one.
    for (const Case& c : cases) {
        CFormulaTreeCtrl copy;
        ASSERT_TRUE(Make(copy, kTreePlain, id++));
        copy.CopyFrom(&source, c.options, c.required);
        EXPECT_EQ(TreeText(copy), c.expected) << c.name;
    }

    // The empty groups go; formulas and the roots stay.
    CFormulaTreeCtrl copy;
    ASSERT_TRUE(Make(copy, kTreePlain, id++));
    copy.CopyFrom(&source, kCopyCommonOnly, 0);
    // 路径 is the one group left without a child here, so it alone disappears.
    copy.RemoveEmptyItems();
    EXPECT_EQ(TreeText(copy), "技术指标{超买超卖{KDJ-随机指标},趋势{MA-均线}}");
}

TEST_F(FormulaTreeTest, ManagerOnlyCopiesAndClearingCopies)
{
    CFormulaTreeCtrl source(CString("技术指标"));
    MakeGroupedSource(source);
    CFormulaTreeCtrl plainSource(CString("技术指标"));
    ASSERT_TRUE(Make(plainSource, kTreePlain, 1002));
    // This tree holds indicators too, so the empty copy below is due to its mode and not to a lack
    // of formulas.
    plainSource.LoadTree(CString("技术指标"), 1, 0);

    CFormulaTreeCtrl copy;
    ASSERT_TRUE(Make(copy, kTreePlain, 2000));
    copy.CopyFrom(&plainSource, kCopyAppend | kCopyFlat, 0);
    EXPECT_EQ(TreeText(copy), "") << "only manager trees are copied with the manager-only bit";
    copy.CopyFrom(&source, kCopyAppend | kCopyFlat, kFormulaMainChart);
    copy.CopyFrom(&source, kCopyAppend | kCopyFlat, kFormulaMainChart);
    EXPECT_EQ(TreeText(copy), "技术指标{BOLL-布林线,MA-均线}") << "a second copy finds what is there";
    // BOLL from the copies before is not frequently used, so it would show here if the tree were
    // not cleared first.
    copy.CopyFrom(&source, kCopyClearFirst | kCopyFlat, kFormulaCommon);
    EXPECT_EQ(TreeText(copy), "技术指标{KDJ-随机指标,MA-均线}");
}

TEST_F(FormulaTreeTest, APickerClearedKeepsItsHostsRoots)
{
    CFormulaTreeCtrl picker;
    ASSERT_TRUE(Make(picker, kTreePicker, 2000));
    picker.InsertItem("我的指标");
    // The type given here, 17, is what GetRootTypes hands back through special17. It stays out of
    // the returned mask, which is 1 for the copied indicators alone.
    picker.InsertSpecialRoot(CString(kCombinedRoot), 27, 17);
    CFormulaTreeCtrl source(CString("技术指标"));
    MakeGroupedSource(source);
    picker.CopyFrom(&source, kCopyFlat, kFormulaMainChart);
    ASSERT_EQ(TreeText(picker), "我的指标,组合条件,技术指标{BOLL-布林线,MA-均线}");
    int special18 = -1, special17 = -1;
    EXPECT_EQ(picker.GetRootTypes(&special18, &special17), 1u);
    EXPECT_EQ(special17, 17);
    // Only the root that CopyFrom brought goes; both roots inserted directly stay.
    picker.Clear();
    EXPECT_EQ(TreeText(picker), "我的指标,组合条件");
}

}  // namespace

namespace {

// Tree files stand in the settings folder; each test starts without them.
void RemoveTreeFile(const char* name)
{
    // The folder text is joined straight to the name, so it must end in a separator. A missing
    // file is no error: the result is ignored.
    std::remove((std::string(GetFolderPath(FOLDER_SETTING).GetString()) + name + ".exp").c_str());
}

}  // namespace

TEST_F(FormulaTreeTest, ASavedTreeIsBuiltAgainFromItsFileWithItsGroupsAndItsFormulasInTheTable)
{
    RemoveTreeFile("技术指标");
    {
        CFormulaTreeCtrl source(CString("技术指标"));
        ASSERT_TRUE(Make(source, kTreeManager, 1001));
        source.LoadTree(CString("技术指标"), 1, 0);  // no file yet: the table's formulas
        ASSERT_TRUE(source.SaveTree());
    }
    // The file's formulas replace the table's (same keys): the entries stay, their formulas change.
    CValue* before = nullptr;
    ASSERT_TRUE(LookupFormula(&table.Formulas(), CString("MACD"), 1, before));
    // Changed after saving, so the formula in the table and the one in the file can be told apart
    // by their source text.
    static_cast<CExpValue*>(before)->GetFormula()->SetSource(CString("CHANGED:C;"));
    const int sizeBefore = table.Formulas().GetCount();

    CFormulaTreeCtrl tree(CString("技术指标"));
    ASSERT_TRUE(Make(tree, kTreeManager, 1002));
    tree.LoadTree(CString("技术指标"), 1, 0);
    // Items read from a file join name and description with two blanks.
    EXPECT_EQ(TreeText(tree), "技术指标{BOLL  布林线,KDJ  随机指标,MA  均线,MACD,SELF},回收站");
    CValue* after = nullptr;
    ASSERT_TRUE(LookupFormula(&table.Formulas(), CString("MACD"), 1, after));
    // The addresses are compared: items and callers that hold the entry keep a valid pointer
    // although its formula was exchanged.
    EXPECT_EQ(after, before) << "the table keeps its entry";
    EXPECT_EQ(static_cast<CExpValue*>(after)->GetFormula()->GetSource(), "") << "and takes the file's formula";
    EXPECT_EQ(table.Formulas().GetCount(), sizeBefore) << "no second entry under a known key";
    RemoveTreeFile("技术指标");
}

TEST_F(FormulaTreeTest, AFileOfFormulasTheTableLacksAddsThemAndADamagedFileFallsBackToTheTable)
{
    RemoveTreeFile("技术指标");
    std::vector<FormulaPackageRecord> records;
    FormulaPackageRecord root;
    root.level = kPackageRoot;
    root.type = 1;
    root.name = "技术指标";
    records.push_back(std::move(root));
    FormulaPackageRecord added;
    auto* formula = new CExpression;
    formula->SetName(CString("NEWIND"));
    formula->SetType(1);
    added.owned = std::make_unique<CExpValue>();
    added.owned->SetData(formula);
    // The record owns the new entry and also points to it. Moving the record into the vector
    // leaves the entry where it is, so the pointer stays good.
    added.entry = added.owned.get();
    added.type = 1;
    added.name = "NEWIND";
    records.push_back(std::move(added));
    const CString path = GetFolderPath(FOLDER_SETTING) + "技术指标.exp";
    ASSERT_TRUE(formula_package::WriteFile(path, CString("技术指标"), records));

    CFormulaTreeCtrl tree(CString("技术指标"));
    ASSERT_TRUE(Make(tree, kTreeManager, 1001));
    tree.LoadTree(CString("技术指标"), 1, 0);
    // A readable file decides alone what the tree shows: MA, KDJ and the others are still in the
    // table but not here.
    EXPECT_EQ(TreeText(tree), "技术指标{NEWIND},回收站");
    CValue* entry = nullptr;
    EXPECT_TRUE(LookupFormula(&table.Formulas(), CString("NEWIND"), 1, entry)) << "the file's formula is in the table";

    // A damaged file: the tree is the table's, with the formula read before.
    const char damaged[] = "!@#$%^&*()QWAZXSDDCFVGH-1970 and nothing else";
    CFile file;
    // modeCreate empties the good file written above before the damaged bytes go in.
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
    file.Write(damaged, sizeof damaged);
    file.Close();
    tree.LoadTree(CString("技术指标"), 1, 0);
    // The hyphens show that the items come from the table. NEWIND is among them because the
    // earlier load added it there, and the reload replaced the old items instead of adding to
    // them.
    EXPECT_EQ(TreeText(tree), "技术指标{BOLL-布林线,KDJ-随机指标,MA-均线,MACD,NEWIND,SELF},回收站");
    RemoveTreeFile("技术指标");
}
