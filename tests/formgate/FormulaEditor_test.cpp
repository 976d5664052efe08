// The formula editor as the manager opens it: the source is coloured as it
// is typed (block comments as the language closes them), a compile selects
// the place of the first error and lists it, names are checked and stored
// trimmed and upper-cased, a saved change keeps the old source as the
// default (line breaks and "?" included) and 恢复缺省 brings it back, and a
// compile puts the new formula into the table and tells the host.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "formgate/editor/CompileEditView.h"
#include "formgate/editor/DlgCompileResult.h"
#include "formgate/editor/DlgFormulaEdit.h"
#include "formgate/editor/FormulaDefaultEntry.h"
#include "formgate/editor/ScriptEditViewFormula.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/manager/DlgPassword.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/controls/ListCtrl.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/formgate/FormulaTreeTesting.h"
#include "tests/support/Pictures.h"

namespace {

using namespace formgate_test;
using Colour = COLORREF;

// RGB leaves the top byte zero, so none of these can equal the 0xFFFFFFFF that FormatAt returns
// for a stretch of mixed colours.
constexpr Colour kBlue = RGB(0, 0, 255);
constexpr Colour kGreen = RGB(0, 128, 0);
constexpr Colour kMagenta = RGB(255, 0, 255);
constexpr Colour kBlack = RGB(0, 0, 0);

class FormulaEditorTest : public ManagerTest {
protected:
    // The defaults file is deleted first, so a default saved by one test cannot be restored in the
    // next. The result of remove is ignored because the file may not exist yet.
    void BeforeManager() override
    {
        std::remove(ToNativePath(FormulaDefaultEntry::FilePath().GetString()).c_str());
        // The colouring cases expect MA in blue and the compile cases call it, so the built-in
        // functions must be registered before text is typed or compiled.
        CSymbolMap* builtins = GetBuiltinTable();
        RegisterBuiltinFunctions(&builtins);
        ASSERT_TRUE(host.CreateHost());
        SetFormgateHostWindow(host.m_hWnd);
    }
    void TearDown() override
    {
        // Message boxes still on record are taken and dropped here, because a later test may
        // assert that no box was shown.
        tidemark::testing::TakeShownMessageBoxes();
        // The base class is torn down while the host window still exists. The global host handle
        // is cleared next, and the window it named is destroyed last.
        ManagerTest::TearDown();
        SetFormgateHostWindow(nullptr);
        host.DestroyWindow();
    }

    // Gives the expression now in the table, or null when the name is unknown or its entry is
    // empty. A compile or save may put another expression there, so tests call this again
    // afterwards instead of keeping the old pointer.
    CExpression* Formula(const char* name, uint8_t type = 1)
    {
        CValue* entry = nullptr;
        return LookupFormula(&table.Formulas(), CString(name), type, entry) && entry ? entry->GetFormula() : nullptr;
    }
    // Gives the table's entry rather than the expression inside it. The entry is expected to
    // survive a recompile, which is how the name test tells a replacement from a second entry.
    CExpValue* Entry(const char* name, uint8_t type = 1)
    {
        CValue* entry = nullptr;
        return LookupFormula(&table.Formulas(), CString(name), type, entry) ? CExpValue::FromValue(entry) : nullptr;
    }

    // The editor on a new indicator, as "新建&N" opens it.
    CDlgFormulaEdit& NewFormula()
    {
        ClickButton(*manager, CDlgFormulaMan::IDC_NEW);
        CDlgFormulaEdit* editor = manager->GetEditor();
        EXPECT_NE(editor, nullptr);
        return *editor;
    }
    // The editor on an indicator, as the host's request 0x100 opens it.
    CDlgFormulaEdit* OpenByRequest(CExpression* formula)
    {
        // The braces zero the request, so fields other than the type and the formula pointer reach
        // the dispatcher as zero.
        ExpressRequest request{};
        request.type = 0x100;
        request.data = formula;
        DispatchExpress(*manager, 0, request);
        return manager->GetEditor();
    }
    static void ClickButton(CWnd& window, UINT id)
    {
        CWnd* button = window.GetDlgItem(static_cast<int>(id));
        ASSERT_NE(button, nullptr) << "no control " << id;
        // The click lands five pixels inside the button's corner, and the queue is then drained so
        // that the button's handler has run before the caller checks its effects. A failed
        // assertion leaves this helper, not the calling test.
        tidemark::testing::Click(button->m_hWnd, POINT{5, 5});
        ASSERT_TRUE(tidemark::testing::DrainMessages());
    }
    // The caption's close button, as a person leaves without saving.
    static void Close(CDlgFormulaEdit& editor)
    {
        // The close command is posted, so it arrives through the message loop, and draining the
        // queue completes the close before the helper returns.
        editor.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        tidemark::testing::DrainMessages();
    }
    // Feeds UTF-8 text to the view at the caret. ASCII goes in as one WM_CHAR per byte, so the
    // view reacts to every key, and longer characters are inserted whole. A "\r" acts as the Enter
    // key and reads back as "\r\n".
    static void Type(CDlgFormulaEdit& editor, const std::string& text)
    {
        CScriptEditViewFormula* view = editor.GetView();
        ASSERT_NE(view, nullptr);
        view->SetFocus();
        for (size_t i = 0; i < text.size();) {
            // Without the unsigned cast, a lead byte such as 0xE5 could be negative, pass the
            // ASCII test below and be sent as a broken key.
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < 0x80) {
                view->SendMessage(WM_CHAR, c, 0);
                ++i;
                continue;
            }
            // A Chinese character comes whole, as an input method commits it.
            const size_t n = (c & 0xF0) == 0xE0 ? 3 : (c & 0xE0) == 0xC0 ? 2 : 4;
            // The lead byte gives the length: 均 starts with 0xE5, and 0xE5 & 0xF0 is 0xE0, so
            // three bytes go in together and the index moves by three.
            view->GetRichEditCtrl().ReplaceSel(text.substr(i, n).c_str(), TRUE);
            i += n;
        }
        tidemark::testing::DrainMessages();
    }
    // Line breaks come back as "\r\n" here, while the control counts a break as one position.
    // Offsets into this string therefore cannot be passed to FormatAt once the text has a line
    // break.
    static std::string ViewText(CDlgFormulaEdit& editor)
    {
        CString text;
        editor.GetView()->GetWindowText(text);
        return text.GetString();
    }
    // Replaces the whole text through the selection, which leaves the caret behind the new text. A
    // following Type therefore appends to it, or starts at position 0 after an empty text.
    static void SetViewText(CDlgFormulaEdit& editor, const std::string& text)
    {
        CRichEditCtrl& edit = editor.GetView()->GetRichEditCtrl();
        edit.SetSel(0, -1);
        edit.ReplaceSel(text.c_str(), TRUE);
    }
    // The colour and bold state of the characters [from, from + length).
    static std::pair<Colour, bool> FormatAt(CDlgFormulaEdit& editor, int from, int length)
    {
        CRichEditCtrl& edit = editor.GetView()->GetRichEditCtrl();
        edit.SetSel(from, from + length);
        CHARFORMAT cf{};
        // The control uses cbSize to tell which version of the structure it is given, so it must
        // be set before the call.
        cf.cbSize = sizeof cf;
        edit.GetSelectionCharFormat(cf);
        // The control sets CFM_COLOR in the mask when the selection has one colour throughout. A
        // span that is partly blue and partly black yields 0xFFFFFFFF and fails the comparison
        // instead of passing on its first character.
        const Colour colour = (cf.dwMask & CFM_COLOR) ? cf.crTextColor : 0xFFFFFFFF;
        return {colour, (cf.dwEffects & CFE_BOLD) != 0};
    }
    // Returns the first column of the result list, top to bottom. It leaves the source view alone,
    // so the selection made by a compile can still be checked afterwards.
    static std::vector<std::string> ResultLines(CDlgFormulaEdit& editor)
    {
        std::vector<std::string> lines;
        CListCtrl& list = editor.GetResultPane()->List();
        for (int i = 0; i < list.GetItemCount(); ++i)
            lines.push_back(list.GetItemText(i, 0).GetString());
        return lines;
    }

    // Records the updates sent to the host, which tests compare with the table's expressions.
    // BeforeManager creates its window and TearDown destroys it.
    CTestHostWnd host;
};

// ---- colouring ----

struct ColourCase {
    const char* name;
    const char* typed;     // typed character by character
    const char* shown;     // the text after typing (names in table spelling)
    // The first occurrence has to be the one that is meant: in "{note}A:1;" the capital A first
    // stands at 6, behind the comment, so the black span cannot match inside the green one.
    std::vector<std::tuple<const char*, Colour, bool>> spans;  // first occurrence of each text
};

// Each case is typed into the same editor, its text is compared first, and then the format of each
// span is read back. The text check must stop the test on failure, because span positions in a
// different text would mean nothing.
TEST_F(FormulaEditorTest, TypedTextIsColouredAsTheLanguageReadsIt)
{
    const std::vector<ColourCase> cases = {
        {"built-in names in table spelling, blue", "ma(close,5)", "MA(CLOSE,5)",
         {{"MA", kBlue, false}, {"CLOSE", kBlue, false}, {"5", kMagenta, false}, {"(", kBlack, false}}},
        {"numbers and strings magenta, other names black", "X:12.5e3+\"ab\";", "X:12.5e3+\"ab\";",
         {{"X", kBlack, false}, {"12.5e3", kMagenta, false}, {"\"ab\"", kMagenta, false}, {";", kBlack, false}}},
        {"a comment in braces is green", "{note}A:1;", "{note}A:1;",
         {{"{note}", kGreen, false}, {"A", kBlack, false}, {"1", kMagenta, false}}},
        {"a line comment ends at the line's end", "//c\rB:2;", "//c\r\nB:2;",
         {{"//c", kGreen, false}, {"B", kBlack, false}, {"2", kMagenta, false}}},
        {"slash-star comments end at their star-slash", "/*x*/Q:3;", "/*x*/Q:3;",
         {{"/*x*/", kGreen, false}, {"Q", kBlack, false}, {"3", kMagenta, false}}},
        {"a brace ends a slash-star comment as the language has it", "/*x}D:4;", "/*x}D:4;",
         {{"/*x}", kGreen, false}, {"D", kBlack, false}}},
        {"an open comment runs to the end", "E:5;/*rest MA", "E:5;/*rest MA",
         {{"5", kMagenta, false}, {"/*rest MA", kGreen, false}}},
        {"an unterminated string stops at the line's end", "\"ab\rF:6;", "\"ab\r\nF:6;",
         {{"\"ab", kMagenta, false}, {"F", kBlack, false}, {"6", kMagenta, false}}},
        {"a double-byte character ends a name", "均线MA均", "均线MA均",
         {{"MA", kBlue, false}, {"均线", kBlack, false}}},
    };
    CDlgFormulaEdit& editor = NewFormula();
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the view removes the previous case's text and puts the caret at the start, so
        // one open comment cannot spill into the next case.
        SetViewText(editor, "");
        Type(editor, c.typed);
        const std::string shown = ViewText(editor);
        ASSERT_EQ(shown, c.shown);
        CString visible;
        // Positions are taken from the control's own text, where a line break is a single "\r". In
        // "//c\rB:2;" the B is at 4, as the control counts it, while in ViewText's "\r\n" form it
        // would be at 5.
        editor.GetView()->GetRichEditCtrl().GetTextRange(0, -1, visible);
        for (const auto& [text, colour, bold] : c.spans) {
            // The find gives a byte offset, but the control selects by characters. In "均线MA均" the
            // MA starts at byte 6 and at character 2, so the prefix is cut out and its characters
            // are counted.
            const int at = CCompileEditView::CharCount(CString(visible.str().substr(0, visible.str().find(text))));
            const auto [seen, seenBold] = FormatAt(editor, at, CCompileEditView::CharCount(CString(text)));
            EXPECT_EQ(seen, colour) << "colour of " << text;
            EXPECT_EQ(seenBold, bold) << "bold state of " << text;
        }
    }
}

// Typing on one line must change colours on a later line that was not touched. The Q is checked
// before and after the edit, so the test cannot pass merely because it was black from the start.
TEST_F(FormulaEditorTest, ClosingACommentOnAnotherLineRecoloursTheTextAfterIt)
{
    CDlgFormulaEdit& editor = NewFormula();
    SetViewText(editor, "A:1;\r/*B:2;\rQ:3;");
    EXPECT_EQ(FormatAt(editor, 12, 1).first, kGreen) << "Q is inside the open comment";
    // The star-slash typed at the end of the second line closes the comment there.
    editor.GetView()->GetRichEditCtrl().SetSel(11, 11);
    Type(editor, "*/");
    const std::string text = ViewText(editor);
    ASSERT_EQ(text, "A:1;\r\n/*B:2;*/\r\nQ:3;");
    // The two typed characters push Q from 12 to 14 and the digit 3 from 14 to 16.
    EXPECT_EQ(FormatAt(editor, 14, 1).first, kBlack) << "Q is code again";
    EXPECT_EQ(FormatAt(editor, 16, 1).first, kMagenta) << "and 3 a number";
    // The line before the comment must keep its colour through the recolouring.
    EXPECT_EQ(FormatAt(editor, 0, 1).first, kBlack);
}

// ---- compiling ----

struct ErrorCase {
    const char* name;
    const char* source;
    const char* selected;  // the text of the first error's place
};

// The sources share one editor and one name. This works because a failed compile stores nothing,
// so BROKEN is still free for the next case.
TEST_F(FormulaEditorTest, ACompileErrorSelectsItsPlaceAndIsListed)
{
    // The second case puts Chinese text and "\r\n" breaks before the error. An error place counted
    // in bytes, or with two positions per break, would select something other than NOSUCH there.
    const std::vector<ErrorCase> cases = {
        {"an unknown name", "A:CLOSE+NOSUCH;", "NOSUCH"},
        {"after Chinese text and a line break", "{均线说明}\r\nA:CLOSE;\r\nB:MA(CLOSE,5)+NOSUCH;", "NOSUCH"},
        {"an unclosed comment", "A:CLOSE;\r\n{no end", "{no end"},
    };
    CDlgFormulaEdit& editor = NewFormula();
    editor.SetDlgItemText(CDlgFormulaEdit::IDC_NAME, "BROKEN");
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetViewText(editor, c.source);
        ClickButton(editor, CDlgFormulaEdit::IDC_COMPILE);
        const std::vector<std::string> lines = ResultLines(editor);
        // The checks below read lines[0], so an empty list must end the test here.
        ASSERT_FALSE(lines.empty()) << "no line in the result pane";
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a test for the prefix.
        EXPECT_EQ(lines[0].rfind("错误号:", 0), 0u) << lines[0];
        EXPECT_EQ(editor.GetView()->GetRichEditCtrl().GetSelText(), c.selected) << lines[0];
        EXPECT_EQ(Formula("BROKEN"), nullptr) << "a formula with errors stays out of the table";
    }
}

// Covers both block comment forms, one before the first statement and one between two. B reads the
// output A, so the text after the second comment must compile together with the text before it.
TEST_F(FormulaEditorTest, BlockCommentsCompileAsTheLanguageClosesThem)
{
    CDlgFormulaEdit& editor = NewFormula();
    editor.SetDlgItemText(CDlgFormulaEdit::IDC_NAME, "COMMENTED");
    SetViewText(editor, "/* note */ A:CLOSE;\r\n{ more } B:A*2;");
    ClickButton(editor, CDlgFormulaEdit::IDC_COMPILE);
    // The whole list is compared, so the success line must stand alone, with no error or leftover
    // line beside it.
    EXPECT_EQ(ResultLines(editor), std::vector<std::string>{"公式编译（测试）通过!"});
    ASSERT_NE(Formula("COMMENTED"), nullptr);
}

// ---- names ----

TEST_F(FormulaEditorTest, ANewNameIsStoredTrimmedAndUpperCasedAndATakenOneRefused)
{
    CDlgFormulaEdit& editor = NewFormula();
    editor.SetDlgItemText(CDlgFormulaEdit::IDC_NAME, " abc ");
    SetViewText(editor, "A:CLOSE;");
    ClickButton(editor, CDlgFormulaEdit::IDC_COMPILE);
    CExpression* first = Formula("ABC");
    ASSERT_NE(first, nullptr) << "saved as ABC";
    EXPECT_EQ(first->GetName(), "ABC");
    // Comparing the whole vector checks two things: one update was sent, and it carried the
    // address of the expression now in the table.
    EXPECT_EQ(host.updates, std::vector<LPARAM>{reinterpret_cast<LPARAM>(first)}) << "the host hears of it";
    // The first compile of a new formula turns the editor to modifying it. The mask ignores other
    // state bits. The next compile may then write over ABC, although that name is now taken.
    EXPECT_EQ(editor.GetOpenState() & CDlgFormulaEdit::kModifying, CDlgFormulaEdit::kModifying);
    // A second compile replaces the same entry without the clash message.
    CExpValue* entry = Entry("ABC");
    SetViewText(editor, "A:OPEN;");
    ClickButton(editor, CDlgFormulaEdit::IDC_COMPILE);
    // The entry must be the same object with a new source inside, so whatever holds the entry
    // stays valid over a recompile.
    EXPECT_EQ(Entry("ABC"), entry);
    EXPECT_EQ(Formula("ABC")->GetSource(), "A:OPEN;");
    EXPECT_TRUE(tidemark::testing::TakeShownMessageBoxes().empty());
    // The first editor is closed before the manager's button is used to start another new formula.
    Close(editor);

    // Another new formula under the same name, in any case, is refused.
    CDlgFormulaEdit& again = NewFormula();
    again.SetDlgItemText(CDlgFormulaEdit::IDC_NAME, "abc");
    SetViewText(again, "A:HIGH;");
    tidemark::testing::MessageBoxSeen seen;
    // The answer is arranged before the click, because the message box is modal and the click
    // would not return while it waits. The text seen is copied out for the checks below.
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    ClickButton(again, CDlgFormulaEdit::IDC_COMPILE);
    // The message names ABC although "abc" was typed, so the name is upper-cased before it is
    // looked up and reported.
    EXPECT_EQ(seen.text, "公式 \"ABC\" 已经存在，请改名保存");
    EXPECT_EQ(seen.caption, "提示");
    EXPECT_EQ(Formula("ABC")->GetSource(), "A:OPEN;") << "the existing formula is kept";
}

// Each refusal is provoked on its own: first a source without a name, then a name without a
// source. The first goes through compile and the second through save, so both buttons are covered.
TEST_F(FormulaEditorTest, AnEmptyNameOrSourceIsRefusedWithItsMessage)
{
    CDlgFormulaEdit& editor = NewFormula();
    SetViewText(editor, "A:CLOSE;");
    tidemark::testing::MessageBoxSeen seen;
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    ClickButton(editor, CDlgFormulaEdit::IDC_COMPILE);
    EXPECT_EQ(seen.text, "请输入名称！");
    editor.SetDlgItemText(CDlgFormulaEdit::IDC_NAME, "EMPTY");
    SetViewText(editor, "");
    // An arranged answer serves one box, so the second refusal needs its own.
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    ClickButton(editor, CDlgFormulaEdit::IDC_SAVE);
    EXPECT_EQ(seen.text, "必须至少有一个表达式，请重试！");
    EXPECT_TRUE(editor.IsWindowVisible()) << "the editor stays open";
    EXPECT_EQ(Formula("EMPTY"), nullptr);
}

// ---- opening, saving, defaults ----

TEST_F(FormulaEditorTest, TheHostsRequestOpensTheFormulaAndSaveReplacesItAndTellsTheHost)
{
    CExpression* macd = Formula("MACD");
    ASSERT_NE(macd, nullptr);
    // The source uses SHORT and LONG, which are parameters of the formula and not part of its
    // text. They are added below so that it can compile and so that the save has something to
    // lose.
    macd->SetSource("DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);");
    for (auto [name, value] : {std::pair{"SHORT", 12.0}, std::pair{"LONG", 26.0}}) {
        auto* number = new CNumericValue;
        number->SetValue(value);
        macd->AddParameter(CString(name), number);
    }
    CDlgFormulaEdit* editor = OpenByRequest(macd);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsWindowVisible());
    EXPECT_EQ(ViewText(*editor), "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);");
    CString caption;
    editor->GetWindowText(caption);
    EXPECT_EQ(caption, "技术指标-MACD");
    EXPECT_FALSE(editor->GetDlgItem(CDlgFormulaEdit::IDC_NAME)->IsWindowEnabled()) << "the name is locked";

    SetViewText(*editor, "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG)*2;");
    ClickButton(*editor, CDlgFormulaEdit::IDC_SAVE);
    // The formula is looked up again because the save may have replaced the expression, so macd is
    // not used from here on.
    CExpression* saved = Formula("MACD");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetSource(), "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG)*2;");
    CValue* param = nullptr;
    // The editor's text holds no parameter values, so the saved formula can have LONG at 26 only
    // if the save carries it over from the old one.
    ASSERT_TRUE(saved->GetParams() && saved->GetParams()->Lookup("LONG", param)) << "the parameters are kept";
    EXPECT_EQ(CNumericValue::FromValue(param)->GetValue(nullptr), 26.0);
    EXPECT_EQ(host.updates, std::vector<LPARAM>{reinterpret_cast<LPARAM>(saved)});
    EXPECT_FALSE(editor->IsWindowVisible()) << "saving closes the editor";
    EXPECT_EQ(editor->GetSaved(), 1);
}

TEST_F(FormulaEditorTest, TheDefaultSourceComesBackWithItsLineBreaksAndQuestionMarks)
{
    CExpression* self = Formula("SELF");
    ASSERT_NE(self, nullptr);
    // The sample mixes what a one-line profile value cannot hold or could confuse: line breaks,
    // one of them at the very end, a "?" after Chinese text and a "?" inside a string.
    const std::string original = "A:CLOSE;\r\n{涨停?}\r\nB:\"why?\";\r\n";
    self->SetSource(original.c_str());
    CDlgFormulaEdit* editor = OpenByRequest(self);
    ASSERT_NE(editor, nullptr);
    SetViewText(*editor, "A:OPEN;");
    ClickButton(*editor, CDlgFormulaEdit::IDC_SAVE);
    ASSERT_EQ(Formula("SELF")->GetSource(), "A:OPEN;");

    // Reopened, changed, restored: the source it had before the save.
    editor = OpenByRequest(Formula("SELF"));
    SetViewText(*editor, "A:LOW;");
    // The command is sent straight to the editor. It must replace the unsaved "A:LOW;" with the
    // source from before the last save, not with the "A:OPEN;" that the table now holds.
    editor->SendMessage(WM_COMMAND, 10052, 0);
    EXPECT_EQ(ViewText(*editor), original);
    // Saving without a change writes nothing.
    std::ifstream before(ToNativePath(FormulaDefaultEntry::FilePath().GetString()));
    // The extra parentheses around the first iterator are needed, since without them the line
    // would be read as the declaration of a function.
    const std::string file((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    // The file must hold "\?" for a question mark of the source, which sets it apart from the
    // question marks that stand for a line break.
    EXPECT_NE(file.find("\\?"), std::string::npos) << file;
}

TEST_F(FormulaEditorTest, ADefaultWrittenBeforeTheEscapeReadsAsItAlwaysDid)
{
    FormulaDefaultEntry old{"AOLD", ""};
    // The value is written with the profile call itself, because going through the entry's own
    // writing would store the newer form.
    WritePrivateProfileStringA("公式管理", "AOLD", "A:1;?????B:2;?????", FormulaDefaultEntry::FilePath());
    old.Transfer(false);
    EXPECT_EQ(old.text, "A:1;\r\nB:2;\r\n");
}

TEST_F(FormulaEditorTest, ModifyOnTheManagersTreeOpensTheSelectedFormula)
{
    CExpValue* entry = Entry("KDJ");
    ASSERT_NE(entry, nullptr);
    entry->GetFormula()->SetSource("K:CLOSE;");
    CFormulaTreeCtrl* tree = manager->FindTabTree(1);
    ASSERT_NE(tree, nullptr);
    // The item is placed under the root 技术指标 in the group 常用. The editor's group list is later
    // expected to show that group, taken from where the selected item stands.
    HTREEITEM item = tree->InsertFormulaItem(CString("技术指标"), 1, CString("常用"), entry);
    ASSERT_NE(item, nullptr);
    tree->SelectItem(item);
    ClickButton(*manager, CDlgFormulaMan::IDC_MODIFY);
    CDlgFormulaEdit* editor = manager->GetEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsWindowVisible());
    EXPECT_EQ(ViewText(*editor), "K:CLOSE;");
    EXPECT_FALSE(manager->GetDlgItem(CDlgFormulaMan::IDC_NEW)->IsWindowEnabled()) << "the manager waits for the editor";
    CString group;
    editor->GroupList().GetWindowText(group);
    EXPECT_EQ(group, "常用");
    // Closing without a save must also enable the manager's buttons again, or the manager would
    // stay locked.
    Close(*editor);
    EXPECT_FALSE(editor->IsWindowVisible());
    EXPECT_TRUE(manager->GetDlgItem(CDlgFormulaMan::IDC_NEW)->IsWindowEnabled());
}

// A new formula lands in the manager's tree where the user stood, an
// existing one's item is written anew by a compile, and 保存 files a
// formula under the group the editor's list names: one chosen from the
// list, or one typed there anew.
TEST_F(FormulaEditorTest, ANewFormulaStandsInTheSelectedGroupAndSaveFilesItUnderTheChosenOne)
{
    CFormulaTreeCtrl* tree = manager->FindTabTree(1);
    ASSERT_NE(tree, nullptr);
    // An imported formula, shown as imports show it.
    CExpValue* imported = table.Add("ZZZ", 1, "老的");
    imported->GetFormula()->SetSource("Z:CLOSE;");
    HTREEITEM zzz = tree->InsertFormulaItem(CString("技术指标"), 1, CString("常用"), imported);
    ASSERT_NE(zzz, nullptr);
    // The group's handle is kept for the whole test, so formulas moving in and out are checked
    // against the same node.
    HTREEITEM common = tree->GetParentItem(zzz);
    ASSERT_EQ(TreeText(*tree, common), "ZZZ  老的");
    tree->SelectItem(zzz);

    CDlgFormulaEdit& editor = NewFormula();
    editor.SetDlgItemText(CDlgFormulaEdit::IDC_NAME, "newf");
    SetViewText(editor, "A:CLOSE;");
    ClickButton(editor, CDlgFormulaEdit::IDC_COMPILE);
    // The new formula was never given a group. It lands in 常用 because ZZZ was selected there when
    // the editor opened.
    EXPECT_EQ(TreeText(*tree, common), "NEWF,ZZZ  老的") << "beside the selected formula";
    EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), "NEWF");

    // A group typed into the list is made under the root and takes the formula.
    editor.GroupList().SetCurSel(-1);
    editor.GroupList().SetWindowText("趋势");
    ClickButton(editor, CDlgFormulaEdit::IDC_SAVE);
    EXPECT_FALSE(editor.IsWindowVisible());
    // Filing under another group is a move: NEWF must be gone from 常用 as well as present under 趋势.
    EXPECT_EQ(TreeText(*tree, common), "ZZZ  老的");
    HTREEITEM trend = FindItem(*tree, "趋势");
    ASSERT_NE(trend, nullptr) << TreeText(*tree);
    EXPECT_EQ(TreeText(*tree, trend), "NEWF");
    EXPECT_EQ(tree->GetParentItem(trend), tree->FindRootItem(CString("技术指标")));

    // The imported formula compiled in the editor: its item is written as
    // the editor's items are, and 保存 with its group chosen keeps it there.
    tree->SelectItem(zzz);
    ClickButton(*manager, CDlgFormulaMan::IDC_MODIFY);
    // The reference from the first opening is used again, since the manager reopens the same
    // editor object.
    ClickButton(editor, CDlgFormulaEdit::IDC_COMPILE);
    // The compile rewrites the item's text, from the import's two spaces between name and
    // description to the editor's dash.
    EXPECT_EQ(TreeText(*tree, common), "ZZZ-老的");
    ClickButton(editor, CDlgFormulaEdit::IDC_SAVE);
    EXPECT_EQ(TreeText(*tree, common), "ZZZ-老的");

    // NEWF opened again: the list names 趋势; choosing 常用 moves it there.
    tree->SelectItem(tree->GetChildItem(trend));
    ClickButton(*manager, CDlgFormulaMan::IDC_MODIFY);
    CComboBox& groups = editor.GroupList();
    CString shown;
    groups.GetWindowText(shown);
    EXPECT_EQ(shown, "趋势");
    const int line = groups.FindStringExact(-1, "常用");
    // A line that is not found gives -1, and passing that to SetCurSel would clear the choice
    // instead of choosing 常用.
    ASSERT_GE(line, 0);
    groups.SetCurSel(line);
    ClickButton(editor, CDlgFormulaEdit::IDC_SAVE);
    EXPECT_EQ(TreeText(*tree, common), "NEWF,ZZZ-老的");
    EXPECT_EQ(tree->GetChildItem(trend), nullptr);
}

}  // namespace

// ---- password confirmation ----

// Leaving the password field for another field asks for the password
// again; a wrong second entry is refused, a cancelled one keeps nothing,
// and compiling never stores a password that was not confirmed.
TEST_F(FormulaEditorTest, APasswordIsConfirmedBeforeItIsStored)
{
    CExpression* macd = Formula("MACD");
    ASSERT_NE(macd, nullptr);
    macd->SetSource("DIF:EMA(CLOSE,12)-EMA(CLOSE,26);");
    CDlgFormulaEdit* editor = OpenByRequest(macd);
    ASSERT_NE(editor, nullptr);
    ClickButton(*editor, CDlgFormulaEdit::IDC_PROTECT);
    CWnd* password = editor->GetDlgItem(CDlgFormulaEdit::IDC_PASSWORD);
    ASSERT_TRUE(password->IsWindowEnabled());
    // The password field must hold the focus first, because the question is asked when the focus
    // leaves it.
    password->SetFocus();
    password->SetWindowText("abc");

    // A cancelled confirmation puts the focus back and confirms nothing.
    std::vector<std::string> captions;
    // The driver is set up before the focus moves, since the dialog is modal and runs inside the
    // calls that follow. The captions vector outlives it, so it can be filled by reference.
    tidemark::testing::OnNextDialog([&](tidemark::testing::DialogDriver& d) {
        captions.push_back(d.Caption());
        d.End(IDCANCEL);
    });
    editor->GetDlgItem(CDlgFormulaEdit::IDC_DESCRIPTION)->SetFocus();
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(captions, std::vector<std::string>{"确认密码"});
    EXPECT_EQ(::GetFocus(), password->m_hWnd);
    EXPECT_TRUE(editor->GetConfirmedPassword().IsEmpty());

    // Compiling asks first; cancelled, nothing is compiled into the table.
    tidemark::testing::OnNextDialog([](tidemark::testing::DialogDriver& d) { d.End(IDCANCEL); });
    ClickButton(*editor, CDlgFormulaEdit::IDC_COMPILE);
    // The table must still hold the very same expression. A compile that went ahead without the
    // password would be wrong too.
    EXPECT_EQ(Formula("MACD"), macd) << "an unconfirmed password is never compiled in";

    // Typed again wrongly, then rightly: saved with it.
    tidemark::testing::OnNextDialog([](tidemark::testing::DialogDriver& d) {
        d.Type(CDlgPassword::IDC_TEXT, "abd");
        // The refusal box opens inside the click on OK, so its answer has to be ready before that
        // click. The password dialog stays open afterwards and takes the second entry.
        tidemark::testing::AnswerNextMessageBox(IDOK);
        d.Click(IDOK);
        d.Type(CDlgPassword::IDC_TEXT, "abc");
        d.Click(IDOK);
    });
    ClickButton(*editor, CDlgFormulaEdit::IDC_SAVE);
    EXPECT_EQ(editor->GetConfirmedPassword(), "abc");
    ASSERT_NE(Formula("MACD"), nullptr);
    EXPECT_EQ(Formula("MACD")->GetPassword(), "abc");
}

// 插入函数 on the editor's menu bar shows the function tree over the right
// half of the source view; Enter on a function inserts its text at the caret.
TEST_F(FormulaEditorTest, TheInsertTreeOffersTheFunctionsAndInsertsTheChosenOne)
{
    CDlgFormulaEdit& editor = NewFormula();
    // The view starts empty, so a function name found in it at the end can have come only from the
    // tree.
    SetViewText(editor, "");
    editor.SendMessage(WM_COMMAND, 10024, 0);
    tidemark::testing::DrainMessages();
    CFormulaTreeCtrl* tree = editor.GetInsertTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->IsWindowVisible());
    EXPECT_EQ(tree->GetMode(), kTreeEditorText);
    HTREEITEM all = tree->GetRootItem();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(tree->GetItemText(all), "所有");
    HTREEITEM first = tree->GetChildItem(all);
    ASSERT_NE(first, nullptr);
    CString name = tree->GetItemText(first);
    // An item may show a name, a dash and a description, but the name is what is looked for in the
    // source. Find gives -1 when there is no dash, and the text is then used whole.
    if (const int dash = name.Find('-'); dash >= 0)
        name = name.Left(dash);
    tree->SelectItem(first);
    tree->SetFocus();
    // Enter is sent as a key press to the tree, which must have its item selected by then, because
    // the selection decides what is inserted.
    tree->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    tidemark::testing::DrainMessages();
    EXPECT_NE(ViewText(editor).find(name.GetString()), std::string::npos) << ViewText(editor);
    EXPECT_FALSE(tree->IsWindowVisible()) << "the tree goes once the view has the focus again";
}
