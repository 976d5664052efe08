// The editor window and its document on the engine: loading and the
// notifications, the modes, the clean-up, styles and pixel sizes, tables at
// the caret, pasting and copying.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/controls/WinMenu.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "platform/window/WinThread.h"
#include "platform/window/Clipboard.h"
#include "tests/support/WaitBound.h"
#include "tests/web/editor/EditorHost.h"

using editor_test::EditorHost;

namespace {

// The search minds case. The engine writes tag names in lower case, so expected body text is spelt
// that way even where the loaded HTML has capitals.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(HtmlEditorTest, AnEditorStartsInDesignModeWithItsOwnIdsAndReportsItsLoading)
{
    EditorHost first;
    ASSERT_TRUE(first.created);
    EditorHost second;
    ASSERT_TRUE(second.created);
    // Other tests may have made editors before, so the ids are checked relative to the first
    // editor's number rather than as fixed values.
    const int n = first.editor->GetInstance();
    EXPECT_EQ(second.editor->GetInstance(), n + 1);
    EXPECT_EQ(first.editor->GetDlgCtrlID(), 55554 + n);
    EXPECT_EQ(first.editor->GetSourcePane().GetDlgCtrlID(), 55553 + n);
    EXPECT_EQ(second.editor->GetDlgCtrlID(), 55555 + n);

    // 5000 and 5003 once the first document stands, then 5004.
    std::vector<WPARAM> start(first.frame->codes.begin(), first.frame->codes.end());
    // 5001 may turn up between the others, so it is taken out before the order is checked.
    std::erase(start, WPARAM{5001});
    // An assertion, since the lines below index the list.
    ASSERT_GE(start.size(), 3u);
    EXPECT_EQ(start[0], 5000u);
    EXPECT_EQ(start[1], 5003u);
    EXPECT_EQ(start.back(), 5004u);
    EXPECT_EQ(first.Count(5000), 1u);
    EXPECT_TRUE(first.editor->IsReady());
    EXPECT_EQ(first.editor->GetEditMode(), 2127);
    // The command of the current mode answers 4 and that of another mode 0; 2127 is the design
    // mode and 2126 the browse mode.
    EXPECT_EQ(first.editor->QueryCommandState(2127), 4u);
    EXPECT_EQ(first.editor->QueryCommandState(2126), 0u);
    EXPECT_FALSE(first.placeholder.IsWindowVisible()) << "the editor stands in its place";
}

TEST(HtmlEditorTest, SourceViewShowsTheTextAndTakesItBack)
{
    EditorHost host;
    ASSERT_TRUE(host.created);
    ASSERT_TRUE(host.Load("<P id=p>价格 <B>up</B><BR>next</P>"));
    // The first argument chooses the source view, and the second picks design or browse mode when
    // the first is FALSE. The source pane and the editor's window take turns at being visible.
    host.editor->SetMode(TRUE, TRUE);
    EXPECT_EQ(host.editor->GetEditMode(), 2139);
    EXPECT_TRUE(host.editor->GetSourcePane().IsWindowVisible());
    EXPECT_FALSE(host.editor->IsWindowVisible());
    CString source;
    host.editor->GetSourcePane().GetWindowText(source);
    EXPECT_TRUE(Has(source.str(), "价格 <b>up</b>")) << source.str();
    EXPECT_TRUE(Has(source.str(), "\r\n<br>")) << "a line break starts a line of the source";

    source.Replace("up", "down");
    host.editor->GetSourcePane().SetWindowText(source);
    // Counted before the mode changes: leaving the source view loads its text anew, and a 5004
    // from an earlier load must not pass for this one.
    const size_t loaded = host.Count(5004);
    host.editor->SetMode(FALSE, TRUE);
    ASSERT_TRUE(host.WaitFor([&] { return host.Count(5004) > loaded; }));
    EXPECT_EQ(host.editor->GetEditMode(), 2127);
    EXPECT_TRUE(host.editor->IsWindowVisible());
    EXPECT_TRUE(Has(host.Body(), "价格 <b>down</b>")) << host.Body();

    // Browse mode keeps the text too.
    host.editor->SetMode(FALSE, FALSE);
    // The browse mode is not in force when SetMode returns, so the test waits for the mode itself
    // before it reads the body.
    ASSERT_TRUE(host.WaitFor([&] { return host.editor->GetEditMode() == 2126; }));
    EXPECT_TRUE(Has(host.Body(), "价格 <b>down</b>"));
}

TEST(HtmlEditorTest, BodyOnlySourceViewShowsCharacterReferences)
{
    // In a body-only editor the source pane keeps the 7-bit form, while the page shows the
    // character again after the switch back.
    EditorHost host(TRUE);
    ASSERT_TRUE(host.created);
    ASSERT_TRUE(host.Load("<P>中</P>"));
    host.editor->SetMode(TRUE, TRUE);
    CString source;
    host.editor->GetSourcePane().GetWindowText(source);
    EXPECT_TRUE(Has(source.str(), "&#x4E2D;")) << source.str();
    host.editor->SetMode(FALSE, TRUE);
    EXPECT_TRUE(Has(host.Body(), "中")) << host.Body();
}

struct CleanCase {
    const char* name;
    const char* body;
    const char* kept;     // in the cleaned body
    const char* gone;     // not in it
    const char* report;   // the removed-tags report ("" when no message)
};

TEST(HtmlEditorTest, TheCleanUpRemovesUnwrapsAndFormats)
{
    EditorHost host;
    ASSERT_TRUE(host.created);
    // A heading becomes a paragraph with bold text in a FONT whose size is 7 less the level: H1
    // gives 6, H2 gives 5, H6 gives 1. Unknown tags are unwrapped, so their text stays, and a tag
    // found twice is reported once. Style blocks and scripting attributes go without a message. A
    // table keeps its width, but not its border attribute.
    const CleanCase cases[] = {
        {"script", "<SCRIPT>x</SCRIPT><P>a</P>", "text-indent: 20px", "script", " <SCRIPT>"},
        {"unknown tags once", "<BLINK>a</BLINK><BLINK>b</BLINK>", "ab", "blink", " <BLINK>"},
        {"style block", "<STYLE>p{}</STYLE><P>s</P>", ">s</p>", "<style", ""},
        {"heading", "<H1>T</H1>", "<font size=\"6\"><b>T</b></font></p>", "<h1", ""},
        {"small heading", "<H6>t</H6>", "<font size=\"1\"><b>t</b></font>", "<h6", ""},
        {"heading holding a paragraph", "<H2><P>x</P></H2>", "<font size=\"5\"><b>x</b></font></p>", "<b></b>", ""},
        {"empty inline", "<P>x<B></B></P>", ">x</p>", "<b>", ""},
        {"scripting attributes", "<P><B class=c onclick=\"f()\">x</B></P>", "<b>x</b>", "onclick", ""},
        {"header row", "<TABLE><TR><TH>h</TH></TR><TR><TD>d</TD></TR></TABLE>", ">d</td>", "<th", " <TH>"},
        {"table look", "<TABLE style=\"width: 100px\"><TR><TD>d</TD></TR></TABLE>", "width: 100px; border-collapse: collapse;",
         "bordercolor=\"#FF", ""},
        {"table attributes", "<TABLE border=5><TR><TD>d</TD></TR></TABLE>", "border-collapse: collapse", "border=\"5\"", ""},
    };
    for (const CleanCase& c : cases) {
        // Throws away boxes noted before this case, so that the check for no message below sees
        // this case's alone.
        tidemark::testing::TakeShownMessageBoxes();
        tidemark::testing::MessageBoxSeen seen;
        // The answer must be arranged before the load, because the box appears while Load is still
        // waiting for the clean-up.
        if (*c.report)
            tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
        ASSERT_TRUE(host.Load(std::string("<HTML><BODY>") + c.body + "</BODY></HTML>")) << c.name;
        const std::string body = host.Body();
        EXPECT_TRUE(Has(body, c.kept)) << c.name << ": " << body;
        EXPECT_FALSE(Has(body, c.gone)) << c.name << ": " << body;
        if (*c.report) {
            EXPECT_EQ(seen.caption, "Unsupported Tags") << c.name;
            // The tags follow the fixed sentence, each with a blank before it, which is why the
            // report column starts with one.
            EXPECT_EQ(seen.text, std::string("The following tags have been removed as the Editor does not support them:\n") + c.report)
                << c.name;
        } else {
            EXPECT_TRUE(tidemark::testing::TakeShownMessageBoxes().empty()) << c.name;
        }
        // An answer that was not used must not wait for the box of the next case.
        tidemark::testing::ClearPendingHooks();
    }
}

TEST(HtmlEditorTest, ACentredParagraphStaysCentredAfterThePaste)
{
    EditorHost host;
    ASSERT_TRUE(host.created);
    ASSERT_TRUE(host.Load("<P id=c align=center>mid</P><P id=p>plain</P>"));
    EXPECT_TRUE(Has(host.Body(), "align=\"center\"")) << host.Body();
    // The clean-up writes an explicit left alignment into a paragraph that had none, so the
    // centred one is in danger whenever the clean-up runs again.
    EXPECT_TRUE(Has(host.ById("p").GetOuterHtml().str(), "align=\"left\""));
    ASSERT_TRUE(host.Select("p", true));
    ASSERT_TRUE(host.Doc().PasteHtml("x"));
    host.editor->ScheduleCleanup();
    // Counted after the scheduling, so the wait is met by a clean-up that ends later, once
    // messages are pumped.
    const size_t cleaned = host.Count(5003);
    ASSERT_TRUE(host.WaitFor([&] { return host.Count(5003) > cleaned; }));
    EXPECT_TRUE(Has(host.ById("c").GetOuterHtml().str(), "align=\"center\"")) << host.Body();
}

TEST(HtmlEditorTest, StyleRulesAndPixelFontSizes)
{
    EditorHost host;
    ASSERT_TRUE(host.created);
    ASSERT_TRUE(host.Load("<HTML><HEAD></HEAD><BODY><P><FONT id=f size=2><B id=b>x</B></FONT>"
                          "<FONT id=g style=\"font-size: 30px\">y</FONT><SPAN id=s>z</SPAN></P></BODY></HTML>"));
    CHtmlDocument& doc = host.Doc();
    EXPECT_EQ(doc.GetBodyFontSize(), 16) << "no rule";
    const struct {
        const char* size;
        // 12pt is converted to 16 pixels and 20px is taken as it stands. 3px is not accepted as
        // the body's size, and 16 is returned, the same as without a rule.
        int pixels;
    } sizes[] = {{"12pt", 16}, {"20px", 20}, {"3px", 16}};
    for (const auto& s : sizes) {
        ASSERT_TRUE(doc.SetStyleRule("BODY", kStyleFontSize, s.size));
        EXPECT_EQ(doc.GetBodyFontSize(), s.pixels) << s.size;
    }

    // 20 differs from the default of 16, so the last lookup below shows that the size came from
    // the rule.
    ASSERT_TRUE(doc.SetStyleRule("BODY", kStyleFontSize, "20px"));
    // The caret is in the B inside the FONT, so the size has to be found on an outer element.
    ASSERT_TRUE(host.Select("b", true));
    EXPECT_EQ(doc.GetEffectiveFontSize(), 14) << "FONT size 2 under the caret";
    ASSERT_TRUE(host.Select("g", true));
    // The size in the element's own style wins over the body's rule.
    EXPECT_EQ(doc.GetEffectiveFontSize(), 30);
    ASSERT_TRUE(host.Select("s", true));
    EXPECT_EQ(doc.GetEffectiveFontSize(), 20) << "the body's size";
    CString value;
    EXPECT_TRUE(host.editor->QueryCommandValue(kPixelFontSizeCommand, value));
    EXPECT_EQ(value, "20");

    // The whole content is selected this time, as the command has to change text and not just
    // report on a caret.
    ASSERT_TRUE(host.Select("s"));
    VARIANT pixels;
    VariantInit(&pixels);
    pixels.vt = VT_I4;
    pixels.lVal = 22;
    ASSERT_TRUE(host.editor->ExecCommand(kPixelFontSizeCommand, pixels, FALSE));
    const std::string body = host.Body();
    EXPECT_TRUE(Has(body, "font-size: 22px")) << body;
    // No FONT of size 7 may be left in the page beside the pixel size.
    EXPECT_FALSE(Has(body, "size=\"7\"")) << body;
}

TEST(HtmlEditorTest, ARuleForASelectorIsChangedNotAddedTwice)
{
    EditorHost host;
    ASSERT_TRUE(host.created);
    // The rules go into the page the editor holds once its first load is
    // cleaned up; the blank page before it is replaced whole.
    ASSERT_TRUE(host.Load("<P id=p>text</P>"));
    CHtmlDocument& doc = host.Doc();
    ASSERT_TRUE(doc.SetStyleRule("TABLE", kStyleFontSize, "16px"));
    // Selectors are compared without case, so this changes the rule made for TABLE instead of
    // adding a second one.
    ASSERT_TRUE(doc.SetStyleRule("table", kStyleFontSize, "18px"));
    const CHtmlStyle rule = doc.GetStyleSheet().FindRuleStyle("TABLE");
    EXPECT_EQ(rule.GetProperty(kStyleFontSize), "18px");
    const std::string head = doc.GetHeadElement().GetInnerHtml().str();
    // The first and the last place of the tag are the same when it occurs once.
    EXPECT_EQ(head.find("<style"), head.rfind("<style")) << "one embedded sheet";
}

TEST(HtmlEditorTest, TablesAtTheCaret)
{
    EditorHost host;
    ASSERT_TRUE(host.created);
    ASSERT_TRUE(host.Load("<P id=p>before</P>"));
    CHtmlDocument& doc = host.Doc();

    tidemark::testing::MessageBoxSeen seen;
    // Outside a table GetCurrentCell shows a box and returns an invalid cell. The answer is set up
    // first, or the call would wait for a user.
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    ASSERT_TRUE(host.Select("p", true));
    EXPECT_FALSE(doc.GetCurrentCell().IsValid());
    EXPECT_EQ(seen.text, "Please set the cursor into a table cell!");
    EXPECT_EQ(seen.caption, "Error");

    // The caret is still in the paragraph from the step before, which is where the table goes. Its
    // border of 1, padding of 3 and the filled cells come from InsertTable itself.
    ASSERT_TRUE(doc.InsertTable(2, 3));
    ComRef<IHTMLElementCollection> tables;
    // The call gives the count and also fills the collection from which the table is taken.
    ASSERT_EQ(doc.CountElementsByTag("TABLE", tables), 1);
    CHtmlTable table(CHtmlElement::GetChild(tables.get(), 0));
    EXPECT_EQ(table.GetRowCount(), 2);
    EXPECT_EQ(table.GetColumnCount(), 3);
    EXPECT_EQ(table.GetBorder(), "1");
    EXPECT_EQ(table.GetCellPadding(), "3");
    EXPECT_EQ(table.GetRow(1).GetCell(2).GetInnerHtml(), "<p>&nbsp;</p>");

    // The caret in the first cell: a row below and a column after it.
    const CHtmlTableCell first = table.GetRow(0).GetCell(0);
    // The cells carry no id, so the host's Select cannot reach them and the caret is set through a
    // range.
    ComRef<IHTMLTxtRange> range;
    ASSERT_EQ(tidemark::web::CreateBodyRange(doc.Interface(), range.out()), S_OK);
    ComRef<IHTMLElement> raw = ComRef<IHTMLElement>::Adopt(first.GetElement());
    ASSERT_EQ(range->moveToElementText(raw.get()), S_OK);
    range->collapse(VARIANT_TRUE);
    range->select();
    ASSERT_TRUE(doc.GetCurrentCell().IsValid());
    // TRUE puts the new row below and the new column after the current cell, so 2 rows and 3
    // columns become 3 and 4. The table object made earlier shows the new counts.
    doc.InsertRow(TRUE);
    doc.InsertColumn(TRUE);
    EXPECT_EQ(table.GetRowCount(), 3);
    EXPECT_EQ(table.GetColumnCount(), 4);
    EXPECT_EQ(table.GetRow(0).GetCellCount(), 4) << "the new column stands after the first";

    // Merging the first two cells, then splitting again.
    ASSERT_TRUE(table.GetRow(0).GetCell(0).MergeWithRight());
    EXPECT_EQ(table.GetRow(0).GetCell(0).GetColSpan(), 2);
    table.GetRow(0).GetCell(0).Split();
    EXPECT_EQ(table.GetRow(0).GetCellCount(), 4);
    EXPECT_EQ(table.GetRow(0).GetCell(0).GetColSpan(), 1);
}

TEST(HtmlEditorTest, APasteReplacesASelectedImage)
{
    EditorHost host;
    ASSERT_TRUE(host.created);
    ASSERT_TRUE(host.Load("<P id=p><IMG id=i src=\"about:blank\"></P>"));
    // The image alone: select its paragraph's content.
    ASSERT_TRUE(host.Select("p"));
    // The paragraph holds nothing but the image, so the engine reports a control selection, not a
    // text one. The lines below make sure of that, because pasting has to treat this kind
    // differently.
    ComRef<IHTMLSelectionObject> selection;
    ASSERT_EQ(tidemark::web::GetSelection(host.Doc().Interface(), selection.out()), S_OK);
    // get_type hands over a string that the caller must free. Placed in the VARIANT, it is freed
    // by VariantClear.
    BSTR type = nullptr;
    selection->get_type(&type);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = type;
    EXPECT_EQ(VariantToText(v), "Control");
    VariantClear(&v);
    EXPECT_EQ(host.Doc().GetSelectionElement(FALSE).GetTagName(), "IMG");
    ASSERT_TRUE(host.Doc().PasteHtml("<B>new</B>"));
    // The pasted HTML takes the image's place instead of landing beside it.
    EXPECT_FALSE(Has(host.Body(), "<img")) << host.Body();
    EXPECT_TRUE(Has(host.Body(), "<b>new</b>")) << host.Body();
}

TEST(HtmlEditorTest, CopyingWritesTheHtmlFormatAndACaretCopiesNothing)
{
    EditorHost host;
    ASSERT_TRUE(host.created);
    ASSERT_TRUE(host.Load("<P id=p>abc</P><P id=q>中文</P>"));
    ASSERT_TRUE(host.Select("p"));
    ASSERT_EQ(host.Doc().CopySelection(), S_OK);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    HANDLE block = ::GetClipboardData(::RegisterClipboardFormatA("HTML Format"));
    // A missing format gives an empty text, so the check below fails with a message instead of
    // reading through a null handle.
    std::string text = block ? static_cast<const char*>(::GlobalLock(block)) : "";
    if (block)
        ::GlobalUnlock(block);
    ::CloseClipboard();
    // These are the offsets of a fragment of three bytes: abc alone was copied, without the tags
    // of its paragraph.
    EXPECT_TRUE(Has(text, "StartHTML:00000097\r\nEndHTML:00000175\r\nStartFragment:00000111\r\nEndFragment:00000139")) << text;

    ASSERT_TRUE(host.Select("q"));
    ASSERT_EQ(host.Doc().CopySelection(), S_OK);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    block = ::GetClipboardData(::RegisterClipboardFormatA("HTML Format"));
    text = block ? static_cast<const char*>(::GlobalLock(block)) : "";
    if (block)
        ::GlobalUnlock(block);
    ::CloseClipboard();
    EXPECT_TRUE(Has(text, "&#x4E2D;&#x6587;")) << "pure 7-bit text";

    ASSERT_TRUE(host.Select("p", true));
    // With a bare caret there is nothing to copy, and the call says so by failing.
    EXPECT_EQ(host.Doc().CopySelection(), E_FAIL);
}

}  // namespace

namespace {

// The program's own loop: each message passes PreTranslateMessage first.
bool PumpProgramLoopUntil(const std::function<bool()>& done)
{
    // The bound keeps a condition that is not met from hanging the test run.
    const auto deadline = std::chrono::steady_clock::now() + testing_support::WaitBound(std::chrono::seconds(20));
    // AfxPumpMessage blocks while the queue is empty. A timer message every 5 ms makes it return,
    // so the condition and the deadline are looked at again. A timer without a window gets its id
    // from the system, which KillTimer needs.
    const UINT_PTR tick = ::SetTimer(nullptr, 0, 5, nullptr);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        AfxPumpMessage();
    ::KillTimer(nullptr, tick);
    // Asks once more, so the caller can tell success from a wait that ran out.
    return done();
}

}  // namespace

TEST(HtmlEditorTest, KeysTypedOnTheSurfaceReachTheEditorsShortcuts)
{
    EditorHost host;
    ASSERT_TRUE(host.created);
    ASSERT_TRUE(host.Load("<P id=p>ab</P>"));
    ASSERT_TRUE(host.Select("p", true));
    host.editor->SetFocus();
    namespace pt = tidemark::testing;
    // The focus lands on the window that takes the typing, and the key must be sent to that one.
    const HWND surface = ::GetFocus();
    ASSERT_NE(surface, nullptr);

    // Control+T, its keys all sent before the loop takes the first: the
    // message keeps the Control key's state of its moment.
    pt::Key(surface, 'T', pt::Modifiers{.control = true});
    ComRef<IHTMLElementCollection> tables;
    // The wait runs the program's own loop so that the key passes PreTranslateMessage on its way.
    // One table in the page means the shortcut was taken, once.
    ASSERT_TRUE(PumpProgramLoopUntil([&] { return host.Doc().CountElementsByTag("TABLE", tables) == 1; })) << host.Body();
    EXPECT_EQ(CHtmlTable(CHtmlElement::GetChild(tables.get(), 0)).GetRowCount(), 2);
}


TEST(HtmlEditorTest, TheSurfaceTellsItsLostFocus)
{
    EditorHost host;
    ASSERT_TRUE(host.created);
    host.editor->SetFocus();
    const HWND surface = ::GetFocus();
    ASSERT_EQ(surface, host.editor->GetSurface().GetSafeHwnd());
    // No lost focus may have been told before the frame takes it, or the count of 1 below would
    // prove nothing.
    ASSERT_EQ(host.Count(5002), 0u);
    // Moving the focus to the frame takes it from the surface, which must lead to one 5002.
    host.frame->SetFocus();
    EXPECT_TRUE(host.WaitFor([&] { return host.Count(5002) == 1; }));
}

TEST(HtmlEditorTest, ARightClickShowsTheBrowsersMenuInBrowseModeOnly)
{
    namespace pt = tidemark::testing;
    EditorHost host;
    ASSERT_TRUE(host.created);
    ASSERT_TRUE(host.Load("<P id=p>ab</P>"));
    const HWND surface = host.editor->GetSurface().GetSafeHwnd();
    ASSERT_NE(surface, nullptr);
    CRect client;
    ::GetClientRect(surface, &client);
    const POINT middle{client.Width() / 2, client.Height() / 2};

    std::vector<int> modes;
    std::vector<std::string> items;
    // Arranges for the next popup menu to be noted instead of shown to a user: the mode at that
    // moment and the texts of its items. The hook writes into the lists above by reference, so
    // they must outlive it.
    auto watch = [&] {
        pt::OnNextPopupMenu([&](HMENU menu, HWND) -> UINT {
            modes.push_back(host.editor->GetEditMode());
            items.clear();
            char text[64];
            // Entries without a text, such as separators, are skipped.
            for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
                if (::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION) > 0)
                    items.emplace_back(text);
            // 0 picks no item, so the menu closes without a command.
            return 0;
        });
    };
    // In design mode the click is the editor's: no menu. The mode changes
    // only once the click's messages are handled, so a menu would show the
    // design mode.
    watch();
    pt::Click(surface, middle, pt::MouseButton::Right);
    // The first click must be dealt with while design mode is still on, so the queue is emptied
    // before the mode changes.
    ASSERT_TRUE(pt::DrainMessages());
    host.editor->SetMode(FALSE, FALSE);
    ASSERT_TRUE(host.WaitFor([&] { return host.editor->GetEditMode() == 2126; }));
    // The hook set before the first click is still waiting if that click showed no menu, so this
    // one needs no new hook.
    pt::Click(surface, middle, pt::MouseButton::Right);
    ASSERT_TRUE(host.WaitFor([&] { return !modes.empty(); }));
    pt::ClearPendingHooks();
    // A single entry of 2126 proves both halves: a menu on the first click would have used up the
    // hook and left 2127 here.
    EXPECT_EQ(modes, std::vector<int>{2126});
    EXPECT_EQ(items, (std::vector<std::string>{"后退", "前进", "复制", "全选", "刷新"}));
}
