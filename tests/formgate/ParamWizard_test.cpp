// The parameter wizard and its number fields: what typing leaves in a
// field, ranges and wrapping, the spin and the paging keys, the layout of a
// formula's parameter text, and a change of a number reaching the formula
// and the host through the parameter dialog the host opens (request 0x300).

#include "formgate/wizard/EditEidolon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formgate/editor/DlgFormulaNote.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/FormulaManExports.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formgate/wizard/ParamSpinEdit.h"
#include "formgate/wizard/PymNumEdit.h"
#include "formgate/wizard/PymNumSpinEdit.h"
#include "formgate/wizard/PymSpin.h"
#include "formula/engine/Expression.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SymbolMap.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/formgate/FormulaTreeTesting.h"

namespace {

using namespace formgate_test;
namespace tt = tidemark::testing;

// Runs the posted messages through the program's own pump, which lets the
// windows see keys before they are dispatched (PreTranslateMessage).
void Pump()
{
    MSG msg;
    // The peek leaves the message in the queue for AfxPumpMessage to take. WM_QUIT ends the loop
    // before the pump can consume it.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT)
        AfxPumpMessage();
    tt::DrainMessages();
}

// Makes a parameter with a step of 1. The caller hands it on to whatever will release it: a
// unique_ptr, the fixture's symbol map or a formula.
CNumericValue* Param(double value, double min, double max)
{
    auto* param = new CNumericValue;
    param->SetValue(value);
    param->SetMinimum(min);
    param->SetMaximum(max);
    param->SetStep(1);
    return param;
}

// A parent window that counts the "Compile Update Data" it is sent.
class CUpdateCounter : public CWnd {
public:
    int updates = 0;
    BOOL Make() { return CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The message number is known only at run time, so it is compared here. The message is
        // counted and answered with 0 without reaching CWnd.
        if (message == GetFormulaMessages().compileUpdateData) {
            ++updates;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// One free-standing number field in a parent window, not bound to a parameter; it has the focus
// before each test starts.
class NumberFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(field.Create(&parent, 90, 22, 7));
        field.ShowWindow(SW_SHOW);
        field.GetEdit()->SetFocus();
        tt::DrainMessages();
    }
    void TearDown() override
    {
        field.DestroyWindow();
        parent.DestroyWindow();
        tt::DrainMessages();
    }
    // Returns the raw text, not the value, because an empty field and a written "0" would both
    // read as 0.
    std::string Text()
    {
        CString text;
        field.GetEdit()->GetWindowText(text);
        return text.GetString();
    }
    // Keys typed into the field as a person types them.
    void Type(const std::string& keys)
    {
        field.GetEdit()->SetFocus();
        tt::TypeText(field.GetEdit()->m_hWnd, keys);
        tt::DrainMessages();
    }
    // Goes through Pump, unlike Type, so that the field's windows can take Page Up or Page Down in
    // PreTranslateMessage before the key is dispatched.
    void Press(int key)
    {
        tt::Key(field.GetEdit()->m_hWnd, key);
        Pump();
    }

    CUpdateCounter parent;
    CPymNumSpinEdit field;
};

TEST_F(NumberFieldTest, TypingLeavesOnlyASignedDecimalNumber)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"12.5", "12.5"},
        {"1a2", "12"},          // a letter is dropped
        {"1.2.3", "1.23"},      // a second point is undone
        {".5.", ".5"},          // also when the point came first
        {"-3", "-3"},
        {"3-4", "34"},          // a sign after the first character is undone
        {"+7+", "+7"},
        {"x", ""},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty field, since a sign is accepted only as the first
        // character.
        field.GetEdit()->SetWindowText("");
        Type(c.typed);
        EXPECT_EQ(Text(), c.shown) << "typed " << c.typed;
    }
}

TEST_F(NumberFieldTest, ValuesOutsideTheRangeAreLimitedOrWrapped)
{
    CPymNumRangeEdit& edit = *field.GetEdit();
    struct Case {
        bool wrap;
        double set;
        const char* shown;
    };
    // With wrapping, 101 becomes the minimum 0, which shows as an empty field, and -1 becomes 100.
    // Without it the value stops at the nearer bound. 12.34567 shows rounded to three decimals.
    const Case cases[] = {
        {true, 101, ""}, {true, -1, "100"}, {false, 101, "100"}, {false, -1, ""},
        {false, 12.34567, "12.346"}, {false, 0, ""}, {false, 3.0, "3"},
    };
    for (const Case& c : cases) {
        // Setting the range also puts 50 into the field, so a result left over from the case
        // before cannot pass for this one.
        field.SetRange(0, 100, 50, c.wrap);
        edit.SetValue(c.set);
        EXPECT_EQ(Text(), c.shown) << "wrap " << c.wrap << ", set " << c.set;
    }
    // An empty field reads as 0; a text above the maximum reads as the
    // maximum and is replaced by it when the field loses the focus.
    field.SetRange(0, 100, 0, true);
    EXPECT_EQ(edit.GetValue(), 0.0);
    // Reading limits the value to 100 even though wrapping is on, and leaves the text alone, so a
    // number being typed is not changed under the user's hands.
    edit.SetWindowText("250");
    EXPECT_EQ(edit.GetValue(), 100.0);
    EXPECT_EQ(Text(), "250");
    parent.SetFocus();
    tt::DrainMessages();
    EXPECT_EQ(Text(), "100");
}

TEST_F(NumberFieldTest, TheSpinAndThePagingKeysStep)
{
    // The third argument is the starting value, here the upper bound, so a single step up already
    // leaves the range.
    field.SetRange(0, 100, 100, true);
    field.GetSpin()->Step(1);
    EXPECT_EQ(Text(), "") << "up from 100 wraps to 0";
    field.GetSpin()->Step(-1);
    EXPECT_EQ(Text(), "100") << "down from 0 wraps to 100";
    field.SetRange(0, 100, 100, false);
    field.GetSpin()->Step(1);
    EXPECT_EQ(Text(), "100") << "without wrapping the value stays at the bound";

    field.SetRange(0, 100, 20, true);
    // Ten steps of 2 make 20: Page Up goes from 20 to 40 and Page Down back to 20, both inside the
    // range.
    field.SetStep(2);
    Press(VK_PRIOR);
    EXPECT_EQ(Text(), "40") << "Page Up: ten steps";
    Press(VK_NEXT);
    EXPECT_EQ(Text(), "20");
}

TEST_F(NumberFieldTest, ANarrowFieldHasNoSpin)
{
    // The message is sent without resizing the window, so the layout follows the width in the
    // message alone: at 50 the spin gets no room, at 90 it gets 15.
    field.SendMessage(WM_SIZE, 0, MAKELPARAM(50, 22));
    CRect spin;
    field.GetSpin()->GetClientRect(&spin);
    EXPECT_EQ(spin.Width(), 0);
    field.SendMessage(WM_SIZE, 0, MAKELPARAM(90, 22));
    field.GetSpin()->GetClientRect(&spin);
    EXPECT_EQ(spin.Width(), 15);
}

TEST_F(NumberFieldTest, ABoundParameterTakesEveryChangeRoundedAndTheParentHearsOfIt)
{
    CParamSpinEdit bound;
    ASSERT_TRUE(bound.Create(&parent, 90, 22, 8));
    // The test owns the parameter and the field only refers to it. The unique_ptr is declared
    // after the field and so is destroyed before it; the field must be unbound by then.
    std::unique_ptr<CNumericValue> param(Param(12, 2, 200));
    bound.AttachParam(param.get());
    EXPECT_EQ(parent.updates, 0) << "binding writes nothing";
    CString text;
    bound.GetEdit()->GetWindowText(text);
    EXPECT_EQ(text, "12");

    // Setting the text counts as a change just as typing does. The parameter takes 3.14159 rounded
    // to 3.142, and the parent gets one message.
    bound.GetEdit()->SetWindowText("3.14159");
    EXPECT_DOUBLE_EQ(param->GetValue(nullptr), 3.142);
    EXPECT_EQ(parent.updates, 1);
    // The step of 1 is added to the rounded number, which gives 4.142 and a second message.
    bound.GetSpin()->Step(1);
    EXPECT_DOUBLE_EQ(param->GetValue(nullptr), 4.142);
    EXPECT_EQ(parent.updates, 2);

    // A value that is no parameter unbinds: the parameter keeps its value.
    bound.AttachParam(nullptr);
    bound.GetEdit()->SetWindowText("50");
    EXPECT_DOUBLE_EQ(param->GetValue(nullptr), 4.142);
    EXPECT_EQ(parent.updates, 2);
    bound.DestroyWindow();
}

// A wizard in a parent window, over a table of n parameters.
class WizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(wizard.Create(&parent, CRect(0, 0, 460, 260), 1001));
        tt::DrainMessages();
    }
    // The fields refer to the parameters, so the wizard's windows go before the table is emptied.
    void TearDown() override
    {
        wizard.DestroyWindow();
        parent.DestroyWindow();
        CSymbolMap::DeleteAll(&params, false);
        tt::DrainMessages();
    }
    // Parameter i gets the name "Pi" and the value 10 * i. Numbering starts at 1 on every call, so
    // a table must be emptied before it is filled again.
    void AddParams(int n)
    {
        for (int i = 0; i < n; ++i) {
            CString name;
            name.Format("P%d", i + 1);
            params.SetAt(name, Param(10 * (i + 1), 1, 100));
        }
    }
    // The rows as "label|field|suffix", the field by its parameter number.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < wizard.GetRowCount(); ++i) {
            const ParamRow& row = wizard.GetRow(i);
            // A row without a field keeps "-". Otherwise the field is found by its pointer, and
            // its index plus one is the number used in the marker: GetEdit(0) belongs to Param#1.
            std::string field = "-";
            for (int e = 0; e < wizard.GetEditCount(); ++e)
                if (row.edit == wizard.GetEdit(e))
                    field = std::to_string(e + 1);
            rows.push_back(std::string(row.labelText.GetString()) + "|" + field + "|" + row.suffixText.GetString());
        }
        return rows;
    }

    CUpdateCounter parent;
    CEditEidolon wizard;
    CSymbolMap params;
};

TEST_F(WizardTest, MarkersBecomeFieldsOfTheirParameters)
{
    // With two parameters the markers 1 and 2 are valid, while the 9 used below is above the
    // count.
    AddParams(2);
    struct Case {
        const char* text;
        std::vector<std::string> rows;
    };
    // The text after the last field is a row of its own.
    const Case cases[] = {
        {"周期Param#1天", {"周期|1|", "|-|天"}},
        {"短Param#1长Param#2。", {"短|1|长", "|2|", "|-|。"}},
        // Only one digit is read: "12" binds parameter 1 and the 2 follows it.
        {"N=Param#12日", {"N=|1|", "|-|2日"}},
        // 0 and a number above the count name no parameter: no field, no digit.
        {"a Param#0 b Param#9 c", {"a |-| b ", "|-|", "|-| c"}},
        // Line breaks go; the sentence flows on.
        {"上\r\n穿Param#2\n次", {"上穿|2|", "|-|次"}},
    };
    for (const Case& c : cases) {
        wizard.Layout(c.text, &params, FALSE);
        // Comparing the whole list also checks the number of rows, so rows left from the layout
        // before would show up here.
        EXPECT_EQ(Rows(), c.rows) << c.text;
        EXPECT_FALSE(wizard.ShowsNoParams()) << c.text;
    }
    // Laid out again because the last case above used only Param#2, and the checks below need a
    // row with the first field.
    wizard.Layout("周期Param#1天", &params, FALSE);
    const ParamRow& row = wizard.GetRow(0);
    ASSERT_NE(row.edit, nullptr);
    CRect field;
    row.edit->GetWindowRect(&field);
    // The row's label rectangle is in the wizard's client coordinates, while GetWindowRect gives
    // screen coordinates.
    wizard.ScreenToClient(&field);
    EXPECT_EQ(field.left, row.label.right) << "the field follows its label";
    EXPECT_TRUE(row.edit->IsWindowVisible());
    // Fields are made for each parameter in the table, not for each marker, so the second one
    // exists here without being shown.
    EXPECT_FALSE(wizard.GetEdit(1)->IsWindowVisible()) << "a field without a marker stays hidden";
}

TEST_F(WizardTest, NothingToEditShowsTheNoParametersNote)
{
    AddParams(1);
    wizard.Layout("", &params, FALSE);
    EXPECT_TRUE(wizard.ShowsNoParams());
    EXPECT_EQ(wizard.GetEditCount(), 0);
    // The text has a marker this time, but without a table there is no parameter it could name.
    wizard.Layout("周期Param#1天", nullptr, FALSE);
    EXPECT_TRUE(wizard.ShowsNoParams()) << "no parameter table";
    EXPECT_EQ(wizard.GetRowCount(), 0);
}

TEST_F(WizardTest, ALongSentenceWrapsAndTheTextAfterTheLastFieldFollows)
{
    AddParams(1);
    const CString longText =
        "当收盘价在最近若干个交易日中持续上涨并且成交量同步放大的时候计算周期取Param#1个交易日作为观察的窗口长度以便判断";
    wizard.Layout(longText, &params, FALSE);
    // One row for the sentence and one for the text after the field would make two; a third shows
    // that the text was broken to fit.
    ASSERT_GT(wizard.GetRowCount(), 2);
    CString all;
    int fields = 0;
    for (int i = 0; i < wizard.GetRowCount(); ++i) {
        const ParamRow& row = wizard.GetRow(i);
        // A row reads label, field, suffix, so joining these texts row by row gives the sentence
        // back without its marker.
        all += row.labelText + row.suffixText;
        fields += row.edit ? 1 : 0;
        EXPECT_LE(row.label.right, 460) << "row " << i;
        EXPECT_LE(row.suffix.right, 460) << "row " << i;
    }
    EXPECT_EQ(fields, 1);
    CString expected = longText;
    expected.Replace("Param#1", "");
    EXPECT_EQ(all, expected) << "no character is lost or doubled by the wrapping";
}

TEST_F(WizardTest, AWindowNarrowerThanAFieldStillLaysOutEveryText)
{
    AddParams(2);
    // 12 pixels hold neither a field nor much text, so the layout has to place text that does not
    // fit and still come to an end.
    wizard.MoveWindow(0, 0, 12, 200);
    for (const char* text : {"周期Param#1天，Param#2日均线的交叉", "Param#Param#1Param#", "abc", "Param#2"}) {
        wizard.Layout(text, &params, FALSE);
        CString all;
        for (int i = 0; i < wizard.GetRowCount(); ++i)
            all += wizard.GetRow(i).labelText + wizard.GetRow(i).suffixText;
        // Only "Param#2" may leave no text at all, because the marker is all it consists of. The
        // other texts must leave something in the rows.
        EXPECT_FALSE(all.IsEmpty() && CString(text) != "Param#2") << text;
    }
}

TEST_F(WizardTest, LineModeAlignsTheFieldsAndTabWalksThemRound)
{
    AddParams(3);
    CStringArray lines;
    lines.Add(" 请设置计算参数：");
    lines.Add("P1:Param#1(1-100)");
    lines.Add("LONGER:Param#2(1-100)");
    lines.Add("X:Param#3(1-100)");
    wizard.LayoutLines(&lines, &params, TRUE);
    // The heading line is row 0 and each parameter line gives one row. Here the text after a field
    // stays in that field's row, where a sentence would put it in a row of its own.
    ASSERT_EQ(wizard.GetRowCount(), 4);
    // The labels differ in length, so equal right edges mean that the fields start in one column.
    EXPECT_EQ(wizard.GetRow(1).label.right, wizard.GetRow(2).label.right);
    EXPECT_EQ(wizard.GetRow(2).label.right, wizard.GetRow(3).label.right);
    EXPECT_EQ(wizard.GetRow(3).suffixText, "(1-100)");

    HWND first = wizard.GetEdit(0)->GetEdit()->m_hWnd;
    EXPECT_EQ(::GetFocus(), first) << "the first field has the focus";
    // Tab goes from the first field to the second and the third, then round to the first again.
    // The key is sent to whichever window has the focus at that moment.
    for (int i : {1, 2, 0}) {
        tt::Key(::GetFocus(), VK_TAB);
        Pump();
        EXPECT_EQ(::GetFocus(), wizard.GetEdit(i)->GetEdit()->m_hWnd) << "Tab to field " << i + 1;
    }

    // Generated lines number parameters ten and above with two digits:
    // each line edits its own parameter.
    CSymbolMap::DeleteAll(&params, false);
    // Twelve parameters take the markers up to Param#12. Line mode reads both digits, whereas a
    // sentence would bind parameter 1 and show the 2 as text.
    AddParams(12);
    CStringArray many;
    many.Add(" 请设置计算参数：");
    for (int i = 1; i <= 12; ++i) {
        CString line;
        line.Format("P%d:Param#%d(1-100)", i, i);
        many.Add(line);
    }
    wizard.LayoutLines(&many, &params, FALSE);
    ASSERT_EQ(wizard.GetRowCount(), 13);
    // Row 0 is the heading, so row 11 holds Param#11, whose field has index 10.
    EXPECT_EQ(wizard.GetRow(11).edit, wizard.GetEdit(10));
    EXPECT_EQ(wizard.GetRow(12).edit, wizard.GetEdit(11));
    // Had only one digit been read, the suffix would start with the 2 left over.
    EXPECT_EQ(wizard.GetRow(12).suffixText, "(1-100)");
    EXPECT_GT(wizard.GetContentHeight(), 260 - 20) << "twelve lines need the scroll bar";
}

// The host's parameter request: the library's parameter dialog shows the
// formula's parameters, and a number typed into a field changes the
// formula and reaches the host as "Compile Update Data" with the formula.
class ParamDialogTest : public ManagerTest {
protected:
    // The base class is told not to show the manager before its own set-up runs. The host window
    // is registered afterwards, once BeforeManager has created it.
    void SetUp() override
    {
        showManager = false;
        ManagerTest::SetUp();
        SetFormgateHostWindow(host.m_hWnd);
    }
    void BeforeManager() override { ASSERT_TRUE(host.CreateHost(0, 0, 500, 360)); }
    // The host is unregistered first, so nothing is sent to it while the manager goes down, and
    // its window is destroyed last.
    void TearDown() override
    {
        SetFormgateHostWindow(nullptr);
        ManagerTest::TearDown();
        host.DestroyWindow();
    }

    CTestHostWnd host;
};

TEST_F(ParamDialogTest, ANumberTypedInTheParameterDialogChangesTheFormulaAndTellsTheHost)
{
    CExpression formula;
    formula.SetName("MACD");
    formula.AddParameter("SHORT", Param(12, 2, 200));
    formula.AddParameter("LONG", Param(26, 2, 200));
    formula.AddParameter("MID", Param(9, 2, 200));

    // The dialog shows itself through its own loop: the user's part runs
    // inside it.
    CDlgFormulaNote* note = nullptr;
    // Set inside the callback and checked at the end: if no dialog came, the expectations in the
    // callback would be skipped without a failure.
    bool ran = false;
    // Registered before the request, because DispatchExpress does not return until the dialog's
    // loop has ended. For the same reason the callback may refer to the test's locals.
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        ran = true;
        note = CDlgFormulaNote::GetParamDlg(manager);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(d.Caption(), "MACD参数修改");
        CEditEidolon* wizard = note->GetWizard();
        ASSERT_EQ(wizard->GetEditCount(), 3);
        EXPECT_TRUE(host.updates.empty()) << "showing the parameters changes nothing";
        HWND shortField = wizard->GetEdit(0)->GetEdit()->m_hWnd;
        EXPECT_EQ(::GetFocus(), shortField) << "the first field has the focus";
        ::SetFocus(shortField);
        // End puts the caret behind "12", and two backspaces remove it before the 5 is typed. The
        // result, 5, lies within the parameter's range of 2 to 200.
        tt::Key(shortField, VK_END);
        tt::Key(shortField, VK_BACK);
        tt::Key(shortField, VK_BACK);
        tt::TypeText(shortField, "5");
        // The keys, then the characters their dispatch posts.
        d.Then([&](tt::DialogDriver& keys) { keys.Then([&](tt::DialogDriver&) {
            note->ShowDialog(SW_HIDE);
            CString shown;
            note->GetWizard()->GetEdit(0)->GetEdit()->GetWindowText(shown);
            EXPECT_EQ(shown, "5");
            CValue* value = nullptr;
            ASSERT_TRUE(formula.GetParams()->Lookup("SHORT", value));
            EXPECT_DOUBLE_EQ(CNumericValue::FromValue(value)->GetValue(nullptr), 5.0);
            // No exact count is asked for, since the deletions may have sent updates of their own;
            // the last one must carry this formula.
            ASSERT_FALSE(host.updates.empty());
            EXPECT_EQ(host.updates.back(), reinterpret_cast<LPARAM>(&formula));
        }); });
    });
    ExpressRequest request(0x300);
    request.data = &formula;
    EXPECT_EQ(DispatchExpress(*manager, 0, request), 1);
    tt::DrainMessages();
    EXPECT_TRUE(ran) << "the parameter window did not come";

    // A request without a formula opens nothing.
    ExpressRequest empty(0x300);
    EXPECT_EQ(DispatchExpress(*manager, 0, empty), 0);
    // The formula lives on this test's stack, so the dialog is reset before the test returns. The
    // pointer is null when the dialog never came.
    if (note)
        note->Reset();
}

TEST_F(ParamDialogTest, TheManagersButtonsShowTheSelectedFormulasNotesAndParameters)
{
    CValue* entry = nullptr;
    ASSERT_TRUE(LookupFormula(&table.Formulas(), CString("KDJ"), 1, entry));
    CExpression* kdj = entry->GetFormula();
    ASSERT_NE(kdj, nullptr);
    // The notes get a text of their own, so that the notes window cannot pass by showing the
    // formula's name.
    kdj->SetDescription("超买超卖时用");
    kdj->AddParameter("N", Param(9, 1, 100));
    kdj->AddParameter("M1", Param(3, 2, 40));
    CFormulaTreeCtrl* tree = manager->FindTabTree(1);
    ASSERT_TRUE(tree->SelectFormula(kdj));

    struct Case {
        UINT button;
        const char* caption;
    };
    const Case cases[] = {{CDlgFormulaMan::IDC_PARAMS, "KDJ参数修改"}, {CDlgFormulaMan::IDC_NOTES, "KDJ指标用法"}};
    for (const Case& c : cases) {
        std::string caption;
        // Stays -1 if the window that comes up is not showing parameters, which the check for two
        // fields then reports.
        int fields = -1;
        tt::OnNextDialog([&](tt::DialogDriver& d) {
            caption = d.Caption();
            CDlgFormulaNote* note = c.button == CDlgFormulaMan::IDC_PARAMS ? CDlgFormulaNote::GetParamDlg(manager)
                                                                            : CDlgFormulaNote::GetUsageDlg(manager);
            if (note->GetMode() == CDlgFormulaNote::kParams)
                fields = note->GetWizard()->GetEditCount();
            else
                EXPECT_EQ(note->GetText(), "超买超卖时用") << "the usage notes, not the full name";
            // Closed once its own loop runs.
            d.Then([](tt::DialogDriver& open) { open.Click(IDCANCEL); });
        });
        // The click opens the dialog and returns only after the callback has closed it, so caption
        // and fields are filled in by the next check.
        tt::DialogDriver(manager->m_hWnd).Click(static_cast<int>(c.button));
        tt::DrainMessages();
        EXPECT_EQ(caption, c.caption);
        if (c.button == CDlgFormulaMan::IDC_PARAMS)
            EXPECT_EQ(fields, 2);
    }
}

TEST_F(ParamDialogTest, AFormulaCompiledAnewBehindTheWindowIsTheOneItsFieldsEdit)
{
    CValue* entry = nullptr;
    ASSERT_TRUE(LookupFormula(&table.Formulas(), CString("KDJ"), 1, entry));
    CExpression* kdj = entry->GetFormula();
    kdj->AddParameter("N", Param(9, 1, 100));
    bool ran = false;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        d.Then([&](tt::DialogDriver& open) {
            ran = true;
            // A failing ASSERT leaves only the function it stands in. Inside this inner lambda it
            // still lets the Click below run, without which the dialog would stay open and the
            // test would not end.
            [&] {
                CDlgFormulaNote* note = CDlgFormulaNote::GetParamDlg(manager);
                ASSERT_EQ(note->GetWizard()->GetEditCount(), 1);
                // The text is compiled anew: the table holds another object
                // now and the old one with its parameters is gone.
                ASSERT_TRUE(ReplaceFormulaText(kdj, "K:1+2;"));
                // Read from the table's entry again, because kdj points to the object that was
                // just replaced and must not be used any more.
                CExpression* compiled = entry->GetFormula();
                ASSERT_NE(compiled, nullptr);
                ::SendMessageA(open.hwnd(), WM_ACTIVATE, WA_ACTIVE, 0);
                // The activation message sent above is what makes the window look its formula up
                // again.
                EXPECT_EQ(note->GetFormula(), compiled) << "the window edits the formula the table holds";
                // The new text "K:1+2;" brings no parameters, so the field for N has to go with
                // the old formula.
                EXPECT_EQ(note->GetWizard()->GetEditCount(), 0) << "no field keeps a parameter that is gone";
            }();
            open.Click(IDCANCEL);
        });
    });
    ExpressRequest request(0x300);
    // The pointer is valid when the request starts; the callback replaces the formula while the
    // dialog is open, and the request must still end with 1.
    request.data = kdj;
    EXPECT_EQ(DispatchExpress(*manager, 0, request), 1);
    tt::DrainMessages();
    EXPECT_TRUE(ran);
}

}  // namespace
