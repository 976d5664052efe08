// Formulas into and out of packages through the formula manager's buttons
// and the import dialog's tick list: only ticked formulas go out (with
// their root and group), names the system has already are shown bold and
// asked about, a rename in place settles a clash, and the import request of
// the host brings every formula in at once.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/manager/DlgFormulaInOut.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/manager/DlgSameNameHint.h"
#include "formula/engine/FormulaPackage.h"
#include "formula/engine/SharedRecords.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/formgate/FormulaTreeTesting.h"
#include "tests/formgate/LegacyRecordBytes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace formgate_test;
using tidemark::testing::DialogDriver;

// A click on the item's check box, where a person clicks it.
void ClickCheckBox(CTreeCtrl& tree, HTREEITEM item)
{
    // With TRUE the rectangle covers just the label, so the check box lies somewhere to the left
    // of text.left, which bounds the search below. An item scrolled out of view gives no
    // rectangle, and the ASSERT then ends this helper but not the test that called it.
    CRect text;
    ASSERT_TRUE(tree.GetItemRect(item, &text, TRUE));
    // The box is found by hit testing pixel by pixel along the label's middle line, so nothing
    // here depends on the item's depth or on the width of the images.
    for (int x = 0; x < text.left; ++x) {
        UINT flags = 0;
        const CPoint point(x, text.CenterPoint().y);
        if (tree.HitTest(point, &flags) == item && (flags & TVHT_ONITEMSTATEICON)) {
            // The press and release a click makes (the modal dialog is
            // not shown yet when its script runs headless).
            tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
            tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
            return;
        }
    }
    ADD_FAILURE() << "no check box beside " << tree.GetItemText(item).GetString();
}

// FromHandlePermanent gives back the C++ object already attached to the handle, not a temporary
// wrapper, which is what makes the downcast to the formula tree possible. The result is
// dereferenced unchecked, so the dialog must have attached its tree by the time a script calls
// this.
CFormulaTreeCtrl& TickList(DialogDriver& d)
{
    return *static_cast<CFormulaTreeCtrl*>(CWnd::FromHandlePermanent(d.Item(CDlgFormulaInOut::IDC_TREE)));
}

bool IsBold(const CTreeCtrl& tree, HTREEITEM item) { return (tree.GetItemState(item, TVIS_BOLD) & TVIS_BOLD) != 0; }

// A package of indicators under "技术指标": group "自编" with the formulas named.
void WritePackage(const std::string& path, const std::vector<const char*>& names)
{
    // The package is a flat list whose order carries the tree: the root, then the group, then the
    // formulas that belong under it. The formula records below set no level and so depend on the
    // record's default.
    std::vector<FormulaPackageRecord> records;
    FormulaPackageRecord root;
    root.level = kPackageRoot;
    root.type = 1;
    root.name = "技术指标";
    records.push_back(std::move(root));
    FormulaPackageRecord group;
    group.level = kPackageGroup;
    group.type = 1;
    group.name = "自编";
    records.push_back(std::move(group));
    for (const char* name : names) {
        FormulaPackageRecord record;
        // The formula is wrapped in a CExpValue held by record.owned, while record.entry merely
        // points at the same value. Moving the record into the vector keeps that pointer good,
        // because a moved unique_ptr leaves the value at its address.
        auto* formula = new CExpression;
        formula->SetName(CString(name));
        formula->SetType(1);
        // This description differs from 均线, the one the system's own MA has, so a test can tell
        // from the description alone which of the two formulas it is looking at.
        formula->SetFullName(CString("包内"));
        formula->SetSource(CString("X: CLOSE;"));
        record.owned = std::make_unique<CExpValue>();
        record.owned->SetData(formula);
        record.entry = record.owned.get();
        record.type = 1;
        record.name = name;
        records.push_back(std::move(record));
    }
    ASSERT_TRUE(formula_package::WriteFile(CString(path.c_str()), CString("技术指标"), records));
}

// The tests share one pattern: queue the answers for the file dialog, the tick list and any
// message box, then call ClickButton, then check the table and the trees. The scripts capture
// locals of the test by reference, which works because they run before ClickButton returns.
class FormulaInOutTest : public ManagerTest {
protected:
    // Messages are drained after the click, so the command and the dialogs it opens are finished
    // on return. Hooks queued after this call would come too late.
    void ClickButton(UINT id)
    {
        CWnd* button = manager->GetDlgItem(static_cast<int>(id));
        ASSERT_NE(button, nullptr);
        tidemark::testing::Click(button->m_hWnd, POINT{5, 5});
        ASSERT_TRUE(tidemark::testing::DrainMessages());
    }

    // Looks the formula up afresh on each call, so a check made after an import or a delete does
    // not rest on a pointer taken earlier. Null means no formula of that name and type; the same
    // name under another type does not count.
    CExpression* Formula(const char* name, uint8_t type = 1)
    {
        CValue* entry = nullptr;
        return LookupFormula(&table.Formulas(), CString(name), type, entry) ? entry->GetFormula() : nullptr;
    }

    // Paths are made by appending a bare file name to str(), with no separator added.
    testing_support::TempDir folder;
};

TEST_F(FormulaInOutTest, AnExportWritesTheTickedFormulaWithItsRootAndGroupOnly)
{
    // The formula has to be in the table and also placed in the manager's tree, here under 技术指标
    // and 趋势, since the export is expected to write that root and group along with it.
    CExpValue* trix = table.Add("TRIX", 1, "三重指数");
    ASSERT_NE(manager->FindTabTree(1)->InsertFormulaItem(CString("技术指标"), 1, CString("趋势"), trix), nullptr);
    const std::string path = folder.str() + "out.exp";
    tidemark::testing::FileDialogSeen seen;
    tidemark::testing::AnswerNextFileDialog({path}, 0, &seen);
    std::string caption;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        caption = d.Caption();
        EXPECT_EQ(d.Text(CDlgFormulaInOut::IDC_HINT), "请在要输出的公式名前或公式组前打钩。");
        CFormulaTreeCtrl& tree = TickList(d);
        // The export list joins name and description with a hyphen, while the import list and the
        // manager's own tree put two spaces between them. FindItem needs the label of the right
        // list.
        HTREEITEM item = FindItem(tree, "TRIX-三重指数");
        ASSERT_NE(item, nullptr) << TreeText(tree);
        ClickCheckBox(tree, item);
        // State 2 is ticked and 3 is partly ticked. TRIX is the sole formula of 趋势, so the group
        // goes to 2 with it, while the root has other formulas left unticked and shows 3.
        EXPECT_EQ(tree.GetItemCheck(item), 2);
        EXPECT_EQ(tree.GetItemCheck(tree.GetParentItem(item)), 2) << "the group's one formula is ticked";
        EXPECT_EQ(tree.GetItemCheck(tree.GetRootItem()), 3) << "the root is partly ticked";
        d.GrabPng(testing_support::PicturePath("formula-export-dialog.png"));
        d.Click(IDOK);
    });
    ClickButton(CDlgFormulaMan::IDC_EXPORT);
    EXPECT_FALSE(seen.open);
    EXPECT_EQ(seen.title, "输出公式");
    EXPECT_EQ(caption, " 输出公式 - \" " + path + " \"");

    auto records = formula_package::ReadFile(CString(path.c_str()), false);
    ASSERT_TRUE(records.has_value()) << "no package was written";
    std::vector<std::string> written;
    // Each record becomes "level:name", such as "4:TRIX", so the single comparison below checks
    // levels, names and order, and also that no unticked formula slipped in.
    for (const FormulaPackageRecord& record : *records)
        written.push_back(std::to_string(record.level) + ":" + record.name.GetString());
    EXPECT_EQ(written, (std::vector<std::string>{"1:技术指标", "2:趋势", "4:TRIX"}));
}

TEST_F(FormulaInOutTest, AClashIsMarkedAskedAboutAndSettledByARenameInPlace)
{
    const std::string path = folder.str() + "in.exp";
    // MA is a name the system has already and NEWF is free, so one import covers both the clash
    // and the plain case.
    WritePackage(path, {"MA", "NEWF"});
    const size_t itemsBefore = table.Formulas().GetCount();
    tidemark::testing::AnswerNextFileDialog({path});
    int hintsShown = 0;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        CFormulaTreeCtrl& tree = TickList(d);
        HTREEITEM ma = FindItem(tree, "MA  包内");
        HTREEITEM newf = FindItem(tree, "NEWF  包内");
        ASSERT_TRUE(ma && newf) << TreeText(tree);
        EXPECT_TRUE(IsBold(tree, ma)) << "a name the system has is bold";
        EXPECT_FALSE(IsBold(tree, newf));
        tree.SelectItem(ma);
        EXPECT_EQ(d.Text(CDlgFormulaInOut::IDC_HINT), "系统存在同名公式,再次点击名称可以更名。");
        // The style bit is read instead of calling IsWindowVisible, which also asks whether the
        // parents are visible; the dialog itself may not be shown yet while its script runs.
        EXPECT_TRUE(::GetWindowLongA(d.Item(CDlgFormulaInOut::IDC_SAME_NAME), GWL_STYLE) & WS_VISIBLE);
        EXPECT_EQ(d.Text(CDlgFormulaInOut::IDC_SOURCE), "X: CLOSE;");
        // The system's formula of the name, while the button is down.
        d.Click(CDlgFormulaInOut::IDC_SAME_NAME);
        // 均线 is the system's description and 包内 the package's, so these checks show whose formula
        // is on display. The tree is disabled in between, which keeps the selection from moving
        // until the second click releases the button.
        EXPECT_EQ(d.Text(CDlgFormulaInOut::IDC_DESCRIPTION), "均线");
        EXPECT_FALSE(tree.IsWindowEnabled());
        d.Click(CDlgFormulaInOut::IDC_SAME_NAME);
        EXPECT_EQ(d.Text(CDlgFormulaInOut::IDC_DESCRIPTION), "包内");
        EXPECT_TRUE(tree.IsWindowEnabled());
        tree.SelectItem(newf);
        EXPECT_FALSE(::GetWindowLongA(d.Item(CDlgFormulaInOut::IDC_SAME_NAME), GWL_STYLE) & WS_VISIBLE);

        // Ticking the root ticks both formulas under it. MA has to be ticked for OK to ask about
        // the clash.
        ClickCheckBox(tree, tree.GetRootItem());
        // OK with a ticked clash asks; "返回。" keeps the dialog with the clash selected.
        tidemark::testing::OnNextDialog([&](DialogDriver& hint) {
            ++hintsShown;
            EXPECT_EQ(hint.Caption(), "操作提示：");
            EXPECT_EQ(::IsDlgButtonChecked(hint.hwnd(), CDlgSameNameHint::IDC_RENAME), BST_CHECKED);
            // Setting a button's check directly does not clear its neighbours as a click would, so
            // the rename choice, checked by default, is unchecked by hand to leave exactly one
            // choice.
            hint.Check(CDlgSameNameHint::IDC_GO_BACK);
            hint.Check(CDlgSameNameHint::IDC_RENAME, BST_UNCHECKED);
            hint.Click(IDOK);
        });
        // The hint opens and is answered inside this click, which is why its script is queued
        // first. The lines after it see the dialog as the answer left it, and the IsWindow check
        // comes before any further use of the tree.
        d.Click(IDOK);
        ASSERT_TRUE(::IsWindow(d.hwnd())) << "返回 closed the dialog";
        EXPECT_EQ(tree.GetSelectedItem(), ma);

        // The rename, as the hint says: the name edited in place.
        tree.SetFocus();
        // A tree view starts label editing only while it has the focus, hence the SetFocus before
        // it. The item reads "MA  包内", but the edit must offer just the part that can be renamed.
        CEdit* edit = tree.EditLabel(ma);
        ASSERT_NE(edit, nullptr);
        CString shown;
        edit->GetWindowText(shown);
        EXPECT_EQ(std::string(shown.GetString()), "MA") << "the edit shows the name alone";
        // Typed in lower case on purpose: the label is expected to come back as "MYMA  包内", with
        // the name in capitals and the description joined on again.
        edit->SetWindowText("myma");
        d.Key(VK_RETURN, 0);
        // The checks wait in a further step so that Enter is dealt with first. The outer script
        // may have returned by then, so the item handle is copied and the tree is fetched again
        // from d2 instead of using the outer locals.
        d.Then([&, ma](DialogDriver& d2) {
            CFormulaTreeCtrl& list = TickList(d2);
            EXPECT_EQ(std::string(list.GetItemText(ma).GetString()), "MYMA  包内");
            EXPECT_FALSE(IsBold(list, ma)) << "a free name is no clash";
            EXPECT_TRUE(::IsWindow(d2.hwnd())) << "Enter closed the dialog";
            d2.Click(IDOK);
        });
    });
    ClickButton(CDlgFormulaMan::IDC_IMPORT);
    EXPECT_EQ(hintsShown, 1) << "the second OK had no clash to ask about";
    ASSERT_NE(Formula("MYMA"), nullptr);
    ASSERT_NE(Formula("NEWF"), nullptr);
    EXPECT_EQ(Formula("MA")->GetFullName(), "均线") << "the system's MA stays";
    // Two more than before: MYMA and NEWF came in, and the system's MA was neither replaced nor
    // removed.
    EXPECT_EQ(table.Formulas().GetCount(), itemsBefore + 2);
    // The group 自编 comes from the package and now stands in the manager's tree too, with its
    // formulas in the package's order and MA under its new name.
    EXPECT_NE(TreeText(*manager->FindTabTree(1)).find("自编{MYMA  包内,NEWF  包内}"), std::string::npos)
        << TreeText(*manager->FindTabTree(1));
    EXPECT_FALSE(Formula("NEWF")->TestFlags(kFormulaNotStored));
}

// What the clash answer does, and the temporary import's mark.
TEST_F(FormulaInOutTest, TheClashAnswerAndTheTemporaryImportDecideWhatComesIn)
{
    struct Case {
        const char* name;
        UINT button;
        int choice;
        const char* description;  // of the system's MA afterwards
        const char* copy;         // the renamed copy made, or null
        bool temporary;
    };
    // In turn on the same system: each rename makes the next free name.
    const Case cases[] = {
        {"rename", CDlgFormulaMan::IDC_IMPORT, CDlgSameNameHint::IDC_RENAME, "均线", "MA(1)", false},
        {"temporary rename", CDlgFormulaMan::IDC_TEMP_IMPORT, CDlgSameNameHint::IDC_RENAME, "均线", "MA(2)", true},
        {"overwrite", CDlgFormulaMan::IDC_IMPORT, CDlgSameNameHint::IDC_OVERWRITE, "包内", nullptr, false},
    };
    // The order of the cases matters. The first takes MA(1), so the second must get MA(2), and the
    // overwrite comes last because it turns the description of MA into 包内, which would break the
    // 均线 the renames expect.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew in each round, so the copies made by earlier rounds do not disturb the
        // comparison.
        const size_t count = table.Formulas().GetCount();
        const std::string path = folder.str() + "case.exp";
        WritePackage(path, {"MA"});
        tidemark::testing::AnswerNextFileDialog({path});
        tidemark::testing::OnNextDialog([&](DialogDriver& d) {
            CFormulaTreeCtrl& tree = TickList(d);
            ClickCheckBox(tree, tree.GetRootItem());
            tidemark::testing::OnNextDialog([&](DialogDriver& hint) {
                // All three choices are set, one checked and two unchecked, so the outcome does
                // not hang on which one the hint preselects.
                for (int id : {CDlgSameNameHint::IDC_OVERWRITE, CDlgSameNameHint::IDC_RENAME, CDlgSameNameHint::IDC_GO_BACK})
                    hint.Check(id, id == c.choice ? BST_CHECKED : BST_UNCHECKED);
                hint.Click(IDOK);
            });
            d.Click(IDOK);
        });
        ClickButton(c.button);
        ASSERT_NE(Formula("MA"), nullptr);
        EXPECT_EQ(Formula("MA")->GetFullName(), c.description);
        // A rename adds one formula, the copy; an overwrite adds none.
        EXPECT_EQ(table.Formulas().GetCount(), count + (c.copy ? 1 : 0));
        if (c.copy) {
            ASSERT_NE(Formula(c.copy), nullptr);
            EXPECT_EQ(Formula(c.copy)->TestFlags(kFormulaNotStored) != 0, c.temporary);
        }
        EXPECT_EQ(manager->GetImportOptions() & CDlgFormulaInOut::kTemporary, 0) << "the temporary mark is for one import";
    }
}

// The host's import request ({file, 0x8011}): every formula comes in at
// once, overwriting, and is never stored; no window is left.
TEST_F(FormulaInOutTest, TheImportRequestBringsEveryFormulaInWithoutAWindow)
{
    const std::string path = folder.str() + "server.exp";
    WritePackage(path, {"MA", "SRVF"});
    // The record keeps a bare pointer into path, which must stay alive and unchanged until the
    // request is dispatched. 0x8011 is 32785, too large for int16_t, so the cast is needed inside
    // the braces; it stores -32751 with the same bits.
    ImportFileRecord record{path.c_str(), static_cast<int16_t>(0x8011)};
    ExpressRequest request(EXPRESS_IMPORT_FILE);
    request.data = &record;
    EXPECT_EQ(DispatchExpress(*manager, 0, request), 1);
    ASSERT_NE(Formula("SRVF"), nullptr);
    EXPECT_TRUE(Formula("SRVF")->TestFlags(kFormulaNotStored));
    EXPECT_EQ(Formula("MA")->GetFullName(), "包内") << "overwritten in place";
    // A renamed copy would have been called MA(1), so its absence shows that the clash was settled
    // by overwriting.
    EXPECT_EQ(Formula("MA(1)"), nullptr);
    EXPECT_EQ(tidemark::testing::ClearPendingHooks(), 0);

    // A file that is no package imports nothing and still answers.
    const std::string text = folder.str() + "plain.fun";
    FILE* out = std::fopen(text.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("环回指标: MA(CLOSE,5);", out);
    std::fclose(out);
    // The request still points at this record, so changing the file name here is enough to send
    // the same request for another file.
    record.file = text.c_str();
    const size_t count = table.Formulas().GetCount();
    DispatchExpress(*manager, 0, request);
    EXPECT_EQ(table.Formulas().GetCount(), count);
}

}  // namespace

namespace {

// A user's own formula out to a package with 输出, deleted for good from the
// manager's tree (to the recycle bin, then out of it), and back with 引入.
TEST_F(FormulaInOutTest, AFormulaExportedDeletedAndImportedIsBack)
{
    CExpValue* trix = table.Add("TRIX", 1, "三重指数");
    // The source is set before the export so that the comparison at the end shows the package
    // carried it, not just the name.
    trix->GetFormula()->SetSource("TR:EMA(EMA(EMA(CLOSE,12),12),12);");
    CFormulaTreeCtrl* indicators = manager->FindTabTree(1);
    ASSERT_NE(indicators->InsertFormulaItem(CString("技术指标"), 1, CString("趋势"), trix), nullptr);
    const std::string path = folder.str() + "mine.exp";

    tidemark::testing::AnswerNextFileDialog({path});
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        CFormulaTreeCtrl& tree = TickList(d);
        HTREEITEM item = FindItem(tree, "TRIX-三重指数");
        ASSERT_NE(item, nullptr) << TreeText(tree);
        ClickCheckBox(tree, item);
        d.Click(IDOK);
    });
    ClickButton(CDlgFormulaMan::IDC_EXPORT);
    // Checked before anything is deleted, because the package is what the formula has to be
    // restored from.
    ASSERT_TRUE(formula_package::ReadFile(CString(path.c_str()), false).has_value()) << "no package was written";

    // 删除公式 twice: into the recycle bin, then out of it for good.
    for (int round = 0; round < 2; ++round) {
        HTREEITEM item = FindItem(*indicators, "TRIX  三重指数");
        ASSERT_NE(item, nullptr) << TreeText(*indicators);
        indicators->SelectItem(item);
        tidemark::testing::AnswerNextMessageBox(IDYES);
        // SendMessage returns after the command has been handled, so the IDYES for its question
        // must be queued beforehand.
        indicators->SendMessage(WM_COMMAND, ID_TREE_DELETE_FORMULA, 0);
        ASSERT_TRUE(tidemark::testing::DrainMessages());
    }
    EXPECT_EQ(Formula("TRIX"), nullptr) << "the formula is still in the table";
    EXPECT_EQ(FindItem(*indicators, "TRIX  三重指数"), nullptr) << TreeText(*indicators);

    tidemark::testing::AnswerNextFileDialog({path});
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        CFormulaTreeCtrl& tree = TickList(d);
        ClickCheckBox(tree, tree.GetRootItem());
        d.Click(IDOK);
    });
    ClickButton(CDlgFormulaMan::IDC_IMPORT);
    ASSERT_NE(Formula("TRIX"), nullptr) << "the formula did not come back";
    EXPECT_EQ(Formula("TRIX")->GetSource(), "TR:EMA(EMA(EMA(CLOSE,12),12),12);");
    HTREEITEM back = FindItem(*indicators, "TRIX  三重指数");
    ASSERT_NE(back, nullptr) << TreeText(*indicators);
    EXPECT_EQ(indicators->GetItemText(indicators->GetParentItem(back)), "趋势") << "back in its group";
    EXPECT_EQ(tidemark::testing::ClearPendingHooks(), 0);
}

// 引入 with a file of the older record tables: its records are offered in
// the tick list under the roots and groups of their kinds and come into the
// manager's trees; a file that is neither says so and changes nothing.
TEST_F(FormulaInOutTest, AnOlderRecordTableImportsThroughTheTickList)
{
    using namespace legacy_test;
    RecordShape indicator;
    indicator.name = "LEGA";
    indicator.describe = "老指标";
    indicator.source = "A:MA(CLOSE,5);";
    indicator.group = "老公式";
    // Kind 5 in the older file becomes type 8 in the table, which is why LEGK is looked up under 8
    // and expected in that tab. No group is set, and the record is offered under 其它.
    RecordShape colour;
    colour.kind = 5;
    colour.name = "LEGK";
    colour.describe = "老K线";
    colour.source = "CLOSE>OPEN;";
    const std::string path = folder.str() + "older.dat";
    {
        const Bytes file = FileOf({RecordBytes(indicator), RecordBytes(colour)});
        // The stream is a temporary, closed at the end of the statement, so the whole file is on
        // disk before the import reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                   static_cast<std::streamsize>(file.size()));
    }
    const int itemsBefore = table.Formulas().GetCount();

    tidemark::testing::AnswerNextFileDialog({path});
    std::string offered;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        CFormulaTreeCtrl& tree = TickList(d);
        offered = TreeText(tree);
        // The two kinds stand under two separate roots. Ticking the first root alone would leave
        // LEGK out, so the loop walks the siblings.
        for (HTREEITEM root = tree.GetRootItem(); root; root = tree.GetNextSiblingItem(root))
            ClickCheckBox(tree, root);
        d.Click(IDOK);
    });
    ClickButton(CDlgFormulaMan::IDC_IMPORT);
    EXPECT_EQ(offered, "技术指标{老公式{LEGA  老指标}},五彩Ｋ线{其它{LEGK  老K线}}");
    ASSERT_NE(Formula("LEGA"), nullptr);
    EXPECT_EQ(Formula("LEGA")->GetSource(), "A:MA(CLOSE,5);");
    ASSERT_NE(Formula("LEGK", 8), nullptr);
    EXPECT_EQ(table.Formulas().GetCount(), itemsBefore + 2);
    EXPECT_NE(TreeText(*manager->FindTabTree(1)).find("老公式{LEGA  老指标}"), std::string::npos)
        << TreeText(*manager->FindTabTree(1));
    EXPECT_NE(TreeText(*manager->FindTabTree(8)).find("其它{LEGK  老K线}"), std::string::npos)
        << TreeText(*manager->FindTabTree(8));

    // Neither a package nor a record table: told, nothing comes in.
    {
        // The same path is overwritten with a table that has no records. No tick list script is
        // queued this time, as the import is expected to end in a message box.
        const Bytes empty = FileOf({});
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(empty.data()), static_cast<std::streamsize>(empty.size()));
    }
    tidemark::testing::AnswerNextFileDialog({path});
    tidemark::testing::MessageBoxSeen seen;
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    ClickButton(CDlgFormulaMan::IDC_IMPORT);
    EXPECT_EQ(seen.text, "不可识别的文件格式");
    EXPECT_EQ(table.Formulas().GetCount(), itemsBefore + 2);
    // Zero means that each answer queued above was used, so no expected dialog failed to appear.
    EXPECT_EQ(tidemark::testing::ClearPendingHooks(), 0);
}

}  // namespace
