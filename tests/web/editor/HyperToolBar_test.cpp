// The formatting tool bar over an editor: its states in the three modes and
// for a table of selections, its colour, table, cell and rule actions, and
// the property dialogs with their mended fields.

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/Dialogs.h"
#include "tests/web/editor/EditorHost.h"
#include "web/editor/HyperToolBar.h"

using editor_test::EditorHost;
namespace pt = tidemark::testing;

namespace {

// The search is case-sensitive, so expected tags are written in lower case, as the browser gives
// them back.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }


// Gives each test its own host window, editor and bar. Commands go straight to HandleCommand, as a
// click would send them. Button states change only on an update, so a test calls Update after a
// change of mode or selection and before it reads them. The bar is declared after the host and so
// is destroyed before it.
class HyperToolBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running on a half-built host.
        ASSERT_TRUE(host.created);
        ASSERT_TRUE(bar.CreateEx(host.frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), 0xE800));
        ASSERT_TRUE(bar.BindEditor(kHyperToolBarResource, host.editor, &host.placeholder, 0));
    }
    // An answer queued for a dialog that never opened must not reach the next test.
    void TearDown() override { pt::ClearPendingHooks(); }

    bool Enabled(UINT id) { return bar.GetToolBarCtrl().IsButtonEnabled(static_cast<int>(id)) != FALSE; }
    bool Checked(UINT id) { return bar.IsButtonChecked(id) != FALSE; }
    // What the host does with the editor's notifications.
    void Update() { bar.OnEditorNotify(kEditorUpdateUi); }

    EditorHost host;
    CHyperToolBar bar;
};

TEST_F(HyperToolBarTest, ButtonsFollowTheModeAndTheNeverAllowedStayGrey)
{
    EXPECT_TRUE(Enabled(33374)) << "before the first update everything is enabled";
    EXPECT_TRUE(Enabled(33395));
    // The first update greys the buttons; until then even 33374, which no mode allows, is enabled.
    Update();
    for (UINT id = 33374; id <= 33402; ++id) {
        // These three are missing from the expected sets of the other two modes as well.
        const bool never = id == 33374 || id == 33386 || id == 33395;
        EXPECT_EQ(Enabled(id), !never) << "design mode, button " << id;
    }
    EXPECT_TRUE(bar.GetFontCombo().IsWindowEnabled());
    EXPECT_TRUE(Checked(33393)) << "the design button shows design mode";

    host.editor->SetMode(FALSE, FALSE);
    Update();
    for (UINT id = 33374; id <= 33402; ++id)
        EXPECT_EQ(Enabled(id), id == 33393 || id == 33394) << "browse mode, button " << id;
    EXPECT_FALSE(bar.GetSizeCombo().IsWindowEnabled());

    // The design button 33393, still enabled in browse mode, goes grey too, so 33394 is the one
    // way out of the source.
    host.editor->SetMode(TRUE, TRUE);
    Update();
    for (UINT id = 33374; id <= 33402; ++id)
        EXPECT_EQ(Enabled(id), id == 33394) << "source view: only the way back, button " << id;
}

TEST_F(HyperToolBarTest, TheSourceButtonSwitchesToTheSourceAndBackWithTheText)
{
    // The character outside ASCII shows whether the text survives the conversion in both
    // directions.
    ASSERT_TRUE(host.Load("<P id=p>价 <B>up</B></P>"));
    Update();
    // A click on a check button turns its check over before the command comes.
    bar.GetToolBarCtrl().CheckButton(33394, TRUE);
    bar.HandleCommand(33394);
    EXPECT_EQ(host.editor->GetEditMode(), kEditModeSource);
    CString source;
    host.editor->GetSourcePane().GetWindowText(source);
    // Loaded as <B> but expected as <b>: the pane shows the markup the browser writes, not the
    // text that was loaded.
    EXPECT_TRUE(Has(source.str(), "价 <b>up</b>")) << source.str();
    Update();
    EXPECT_FALSE(Enabled(33393));

    // Text is added in the pane before switching back, so restoring the earlier document would not
    // be enough to pass.
    host.editor->GetSourcePane().SetWindowText(source + "<P id=q>more</P>");
    bar.GetToolBarCtrl().CheckButton(33394, FALSE);
    bar.HandleCommand(33394);
    EXPECT_EQ(host.editor->GetEditMode(), kEditModeDesign);
    EXPECT_TRUE(Has(host.Body(), "价 <b>up</b>")) << host.Body();
    EXPECT_TRUE(host.ById("q").IsValid()) << "the source's own change is taken: " << host.Body();
}

TEST_F(HyperToolBarTest, CheckButtonsFollowTheSelection)
{
    ASSERT_TRUE(host.Load("<P id=plain>plain</P><P id=bold><B id=b>bold</B></P><P id=mid align=center><I id=i>mid</I></P>"));
    // The plain paragraph comes again at the end to show that a check is taken away once the
    // selection leaves the formatted text.
    const struct {
        const char* id;
        UINT checked;  // 0: none of the format buttons
    } selections[] = {{"plain", 0}, {"b", 33375}, {"i", 33376}, {"plain", 0}};
    for (const auto& s : selections) {
        ASSERT_TRUE(host.Select(s.id));
        Update();
        // All four are read for each selection. 0 equals none of the ids, so for plain text every
        // one must be unchecked.
        for (UINT button : {33375u, 33376u, 33377u, 33378u})
            EXPECT_EQ(Checked(button), button == s.checked) << s.id << " button " << button;
    }
    // The selected element is the italic one; the alignment belongs to the paragraph around it.
    ASSERT_TRUE(host.Select("i"));
    Update();
    EXPECT_TRUE(Checked(33388)) << "the centred paragraph";
}

TEST_F(HyperToolBarTest, BoldAndTheTextColourReachTheSelection)
{
    ASSERT_TRUE(host.Load("<P id=p>word</P>"));
    ASSERT_TRUE(host.Select("p"));
    bar.HandleCommand(33375);
    EXPECT_TRUE(Has(host.Body(), "<b>word</b>")) << host.Body();
    Update();
    EXPECT_TRUE(Checked(33375));

    // The palette drops down from the button; its red cell (the third row's second) is picked.
    bar.HandleCommand(33379);
    // The palette is still open when HandleCommand returns, so it can be found by its title and
    // sent mouse messages.
    HWND palette = ::FindWindowA(nullptr, "CFODropColorPaletteWnd");
    ASSERT_TRUE(palette && ::IsWindowVisible(palette)) << "the palette opens";
    ::SendMessage(palette, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(49, 77));
    ::SendMessage(palette, WM_LBUTTONUP, 0, MAKELPARAM(49, 77));
    // The chosen colour may arrive later than the click, so both checks wait for it.
    ASSERT_TRUE(host.WaitFor([&] { return bar.GetColourText(0) == "#FF0000"; }));
    // The browser may write the colour in hexadecimal or as rgb().
    EXPECT_TRUE(host.WaitFor([&] { return Has(host.Body(), "#ff0000") || Has(host.Body(), "rgb(255, 0, 0)"); }))
        << host.Body();
}

TEST_F(HyperToolBarTest, TheTableDialogInsertsATableThatIsThenCleaned)
{
    ASSERT_TRUE(host.Load("<P id=p>x</P>"));
    ASSERT_TRUE(host.Select("p", true));
    // The answers are queued before the command, because the menu and the dialog run inside
    // HandleCommand: the button opens the menu, and item 4098 leads to this dialog. The values
    // typed come back below as 3 rows, 2 columns and a width of 80%.
    pt::OnNextDialog([](pt::DialogDriver& d) {
        EXPECT_EQ(d.Text(1008), "4");
        d.SetText(1008, "3");
        d.SetText(1009, "2");
        d.SetText(1012, "80%");
        d.SetText(1002, "1");
        d.SetText(1006, "#FFCC00");
        d.Click(IDOK);
    });
    pt::PickNextPopupMenuItem(4098);
    bar.HandleCommand(33384);
    ComRef<IHTMLElementCollection> tables;
    // Child 0 is taken next, so there must be exactly one table.
    ASSERT_EQ(host.Doc().CountElementsByTag("TABLE", tables), 1);
    const CHtmlTable table(CHtmlElement::GetChild(tables.get(), 0));
    EXPECT_EQ(table.GetRowCount(), 3);
    EXPECT_EQ(table.GetColumnCount(), 2);
    const std::string html = table.GetOuterHtml().str();
    EXPECT_TRUE(Has(html, "width: 80%")) << html;
    EXPECT_TRUE(Has(html, "border-collapse: collapse")) << "the clean-up's look: " << html;

    // The last cell of a row has no right neighbour.
    ComRef<IHTMLTxtRange> range;
    ASSERT_EQ(tidemark::web::CreateBodyRange(host.Doc().Interface(), range.out()), S_OK);
    // With two columns, cell 1 is the last of its row. The range is moved to it, collapsed to its
    // start and selected, which puts the caret in that cell.
    ComRef<IHTMLElement> cell = ComRef<IHTMLElement>::Adopt(table.GetRow(0).GetCell(1).GetElement());
    range->moveToElementText(cell.get());
    range->collapse(VARIANT_TRUE);
    range->select();
    pt::MessageBoxSeen seen;
    // The message box would block the command, so its answer is queued first; seen holds its text
    // once the command returns.
    pt::AnswerNextMessageBox(IDOK, &seen);
    pt::PickNextPopupMenuItem(4107);
    bar.HandleCommand(33384);
    EXPECT_EQ(seen.text, "You can only combine cells which have a right neighbour.");
}

TEST_F(HyperToolBarTest, TheRuleDialogNamesTheShadeRightAndKeepsItWhenUntouched)
{
    ASSERT_TRUE(host.Load("<P>a</P><DIV id=d><HR id=h size=3></DIV>"));
    // Read while the dialog is open, since its fields are gone by the time the edit call returns.
    std::string shown;
    pt::OnNextDialog([&](pt::DialogDriver& d) {
        shown = d.Text(1010);
        d.Click(IDOK);
    });
    // The rule alone in the selection, as a click on it leaves it.
    ASSERT_TRUE(host.Select("d"));
    bar.EditHorizontalRule();
    EXPECT_EQ(shown, "阴影") << "a rule with its shade";
    // The dialog was closed with OK, so the shown word also has to be turned back into a shade.
    EXPECT_TRUE(CHtmlHRule(host.ById("h")).HasShade()) << "kept";
}

TEST_F(HyperToolBarTest, AnUntouchedParagraphDialogChangesNothing)
{
    ASSERT_TRUE(host.Load("<P id=p>text</P>"));
    // After the clean-up's fixed look: the user's own line height.
    ASSERT_TRUE(host.ById("p").GetStyle().SetProperty(kStyleLineHeight, "2"));
    // Taken after the line height is set, so the comparison covers the dialog's effect alone.
    const std::string before = host.ById("p").GetOuterHtml().str();
    ASSERT_TRUE(Has(before, "line-height: 2")) << before;
    ASSERT_TRUE(host.Select("p", true));
    std::string lineHeight;
    // OK rather than Cancel: accepting fields nobody touched must leave the markup the same to the
    // letter.
    pt::OnNextDialog([&](pt::DialogDriver& d) {
        lineHeight = d.Text(10044);
        d.Click(IDOK);
    });
    bar.EditParagraph();
    EXPECT_EQ(lineHeight, "2") << "the edit shows the paragraph's line height";
    EXPECT_EQ(host.ById("p").GetOuterHtml().str(), before);
}

}  // namespace
