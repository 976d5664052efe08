/*
 * Drives the editing side of an HTML document through its COM interfaces, in a live browser view
 * inside a frame window. A test first calls Load, which shows its markup and then fetches doc and
 * doc3; both are empty before that. Elements are reached by id through doc3, while commands,
 * selection and stream loading go through interfaces asked of the document. Results are mostly
 * read back as markup strings, so the expected texts also pin how the document is written out:
 * lower-case tags, quoted attributes, an added tbody. Formatting commands work on the current
 * selection and are refused outside design mode.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/BStr.h"
#include "platform/base/OleVariant.h"
#include "platform/gdi/Stream.h"
#include "platform/web/HtmlEditing.h"
#include "tests/platform/web/WebTestSupport.h"
#include "tests/support/TempDir.h"

using web_test::As;
using web_test::BrowserFrame;
using web_test::Ref;

namespace {

// A text property read through its getter: "(null)" for a null text.
template <typename Getter>
std::string Read(Getter&& get)
{
    // Starts as null so that a getter which fails without writing leaves nothing to free.
    BSTR value = nullptr;
    const HRESULT hr = get(&value);
    // The false takes the string over without copying it, so it is freed on the failure path as
    // well.
    _bstr_t owned(value, false);
    if (FAILED(hr))
        return "failed";
    // The test is on the raw pointer: a null text gives "(null)" and an allocated empty one gives
    // "". The align checks on paragraphs depend on that difference.
    return value ? std::string(static_cast<const char*>(owned)) : "(null)";
}

template <typename T>
std::string Html(const Ref<T>& element)
{
    // The element is dereferenced unchecked, so it must not be empty.
    return Read([&](BSTR* o) { return element->get_outerHTML(o); });
}

std::string VariantText(const VARIANT& v)
{
    // The text is taken from a copy, so the caller's variant is left as it was and the caller
    // still has to clear it.
    COleVariant copy(v);
    return std::string(copy.ToString());
}

// Members are destroyed in reverse order, so doc and doc3 go before the frame that shows their
// document.
class HtmlEditingTest : public ::testing::Test {
protected:
    BrowserFrame b;
    Ref<IHTMLDocument2> doc;
    Ref<IHTMLDocument3> doc3;

    // The assertions in here only leave Load, not the test that called it. A test may call Load
    // again; it then waits for one more document than had completed before.
    void Load(const char* html)
    {
        ASSERT_NE(b.view, nullptr);
        // Counted before the load starts. Counted afterwards, the new page might already be
        // included, and the wait would be for a page that never comes.
        const size_t done = b.view->documents.size();
        ASSERT_TRUE(b.view->LoadFromString(html));
        ASSERT_TRUE(b.WaitDocuments(done + 1));
        // Fetched anew on each load, because the pointers from an earlier call belong to the
        // document shown then.
        Ref<IDispatch> disp(b.view->GetHtmlDocument());
        doc = As<IHTMLDocument2>(disp.p, IID_IHTMLDocument2);
        doc3 = As<IHTMLDocument3>(disp.p, IID_IHTMLDocument3);
        ASSERT_TRUE(doc && doc3);
    }
    Ref<IHTMLElement> ById(const char* id)
    {
        Ref<IHTMLElement> element;
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. When
        // nothing is found the returned Ref is empty, so callers that go on to use it should check
        // it. The temporary _bstr_t lives until the call has ended.
        EXPECT_EQ(doc3->getElementById(_bstr_t(id).GetBSTR(), &element.p), S_OK);
        return element;
    }
    std::string BodyHtml()
    {
        // The body is asked for on each call, so this also works after a stream has replaced the
        // document's content.
        Ref<IHTMLElement> body;
        EXPECT_EQ(doc->get_body(&body.p), S_OK);
        return Read([&](BSTR* o) { return body->get_innerHTML(o); });
    }
    // Selects the whole content of an element (or the element itself, as
    // a user's click on an image does).
    void Select(const char* id, bool whole = false)
    {
        Ref<IHTMLTxtRange> range;
        ASSERT_EQ(tidemark::web::CreateBodyRange(doc.p, &range.p), S_OK);
        Ref<IHTMLElement> element = ById(id);
        ASSERT_TRUE(element);
        // An image has no text content to move over, so the range is put on its parent and takes
        // in the image as that parent's content.
        if (whole) {
            Ref<IHTMLElement> parent;
            ASSERT_EQ(element->get_parentElement(&parent.p), S_OK);
            ASSERT_EQ(range->moveToElementText(parent.p), S_OK);
            // The parent holds the element alone in these fixtures.
        } else {
            ASSERT_EQ(range->moveToElementText(element.p), S_OK);
        }
        // Moving the range does not touch the document's selection; select() makes the range the
        // selection that commands and GetSelection then see.
        ASSERT_EQ(range->select(), S_OK);
    }
    DWORD Status(IOleCommandTarget* target, ULONG id)
    {
        // The flags start at 0 and the query is expected to succeed even for an unknown command,
        // so an unsupported id such as 99999 shows up as 0 rather than as a failure.
        OLECMD command{id, 0};
        EXPECT_EQ(target->QueryStatus(&CGID_MSHTML, 1, &command, nullptr), S_OK);
        return command.cmdf;
    }
};

TEST_F(HtmlEditingTest, EditingCommandsChangeTheSelectionInDesignModeAndReportTheirState)
{
    Load("<html><body><p id=p>abc</p></body></html>");
    Ref<IOleCommandTarget> target = As<IOleCommandTarget>(doc.p, IID_IOleCommandTarget);
    ASSERT_TRUE(target);
    EXPECT_EQ(Status(target.p, IDM_EDITMODE) & OLECMDF_LATCHED, 0u) << "a page opens in browse mode";
    EXPECT_EQ(target->Exec(&CGID_MSHTML, IDM_EDITMODE, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr), S_OK);
    // The command and the designMode property are two views of one state: switching by command has
    // to show in the property.
    EXPECT_EQ(Read([&](BSTR* o) { return doc->get_designMode(o); }), "On");
    EXPECT_NE(Status(target.p, IDM_EDITMODE) & OLECMDF_LATCHED, 0u);

    Select("p");
    // Compared for equality, not by mask: the latched bit must be absent because the text is not
    // bold yet.
    EXPECT_EQ(Status(target.p, IDM_BOLD), static_cast<DWORD>(OLECMDF_SUPPORTED | OLECMDF_ENABLED));
    EXPECT_EQ(target->Exec(&CGID_MSHTML, IDM_BOLD, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr), S_OK);
    // The range covers the content of the paragraph, so the B element lands inside the P and the
    // paragraph keeps its id.
    EXPECT_EQ(BodyHtml(), "<p id=\"p\"><b>abc</b></p>");
    EXPECT_NE(Status(target.p, IDM_BOLD) & OLECMDF_LATCHED, 0u) << "bold text shows bold latched";

    COleVariant face("Arial");
    // The same command sets and reads: with an input argument it applies the font, and below, with
    // only an output argument, it reports the font of the selection.
    EXPECT_EQ(target->Exec(&CGID_MSHTML, IDM_FONTNAME, OLECMDEXECOPT_DONTPROMPTUSER, &face, nullptr), S_OK);
    VARIANT value;
    ASSERT_EQ(target->Exec(&CGID_MSHTML, IDM_FONTNAME, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &value), S_OK);
    EXPECT_EQ(VariantText(value), "Arial");
    // The variant came back holding a string, which belongs to the caller.
    VariantClear(&value);

    GUID other = CGID_MSHTML;
    // Flipping one bit gives a group id that differs from the known one, so the refusal must come
    // from the group and not from the command, which is valid.
    other.Data1 ^= 1;
    EXPECT_EQ(target->Exec(&other, IDM_BOLD, 0, nullptr, nullptr), OLECMDERR_E_UNKNOWNGROUP);
    EXPECT_EQ(target->Exec(&CGID_MSHTML, IDM_HYPERLINK, 0, nullptr, nullptr), OLECMDERR_E_NOTSUPPORTED)
        << "no address to ask the user for";
    EXPECT_EQ(Status(target.p, 99999), 0u);

    // Browse mode: the document is no longer editable and commands refuse.
    EXPECT_EQ(target->Exec(&CGID_MSHTML, IDM_BROWSEMODE, 0, nullptr, nullptr), S_OK);
    // Selected again so that the refusal can only come from browse mode and not from a missing
    // selection.
    Select("p");
    EXPECT_EQ(target->Exec(&CGID_MSHTML, IDM_ITALIC, 0, nullptr, nullptr), OLECMDERR_E_DISABLED);
}

TEST_F(HtmlEditingTest, SaveAsWritesTheDocumentsMarkup)
{
    // Chinese text is used so that a wrong encoding in the saved file would break the comparison
    // of bytes below.
    Load("<html><body><p>中文 text</p></body></html>");
    Ref<IOleCommandTarget> target = As<IOleCommandTarget>(doc.p, IID_IOleCommandTarget);
    ASSERT_TRUE(target);
    testing_support::TempDir dir;
    const std::string path = (dir / "saved.htm").string();
    COleVariant name(path.c_str());
    ASSERT_EQ(target->Exec(&CGID_MSHTML, IDM_SAVEAS, 0, &name, nullptr), S_OK);
    // Only the paragraph is searched for, which leaves the markup around it free to differ.
    EXPECT_NE(dir.read("saved.htm").find("<p>中文 text</p>"), std::string::npos);
}

TEST_F(HtmlEditingTest, ALoadedStreamReplacesTheDocumentKeepsDesignModeAndRunsNothing)
{
    Load("<html><head><title>start</title></head><body><p>old</p></body></html>");
    // Design mode goes on before the stream is loaded; otherwise the check that it is kept would
    // prove nothing. The string stays the caller's and is freed after the call.
    BSTR on = SysAllocString(u"On");
    ASSERT_EQ(doc->put_designMode(on), S_OK);
    SysFreeString(on);
    Ref<IPersistStreamInit> persist = As<IPersistStreamInit>(doc.p, IID_IPersistStreamInit);
    ASSERT_TRUE(persist);
    // The text carries two things that must have no effect: a refresh to another address and a
    // script that would change the title from "t" to "ran". The character reference x4E2D has to
    // arrive as 中.
    const char* text =
        "<HTML><HEAD><META http-equiv=refresh content=\"0;url=http://example.invalid/\"><TITLE>t</TITLE></HEAD>"
        "<BODY><P>a&#x4E2D;b</P><SCRIPT>document.title='ran'</SCRIPT></BODY></HTML>";
    // strlen leaves the closing zero out of the stream, so the parser sees markup only.
    Ref<IStream> stream(SHCreateMemStream(reinterpret_cast<const BYTE*>(text), static_cast<UINT>(std::strlen(text))));
    ASSERT_EQ(persist->Load(stream.p), S_OK);
    EXPECT_EQ(Read([&](BSTR* o) { return doc->get_title(o); }), "t") << "the script of the text never ran";
    // The script element stays in the markup although it did not run; loading drops the refresh
    // but not this.
    EXPECT_EQ(BodyHtml(), "<p>a中b</p><script>document.title='ran'</script>");
    EXPECT_EQ(Read([&](BSTR* o) { return doc->get_designMode(o); }), "On");
    Ref<IHTMLElementCollection> metas;
    ASSERT_EQ(doc3->getElementsByTagName(_bstr_t("META").GetBSTR(), &metas.p), S_OK);
    // Starts at -1 so that a call which writes nothing cannot pass for a count of 0.
    LONG count = -1;
    metas->get_length(&count);
    EXPECT_EQ(count, 0) << "the refresh is dropped";
}

TEST_F(HtmlEditingTest, TablesRowsAndCellsGrowShrinkAndSpan)
{
    // The source has no tbody; the parser adds one, which is why the expected markup further down
    // contains it.
    Load("<html><body><table id=t border=1><tr id=r><td id=c colspan=2>a</td></tr></table></body></html>");
    Ref<IHTMLElement> element = ById("t");
    Ref<IHTMLTable> table = As<IHTMLTable>(element.p, IID_IHTMLTable);
    ASSERT_TRUE(table);
    EXPECT_FALSE(As<IHTMLTableRow>(element.p, IID_IHTMLTableRow)) << "a table is no row";

    Ref<IDispatch> newRow;
    // The table has one row at index 0, so inserting at 1 puts the new row at the end, and its
    // rowIndex must read 1.
    ASSERT_EQ(table->insertRow(1, &newRow.p), S_OK);
    Ref<IHTMLTableRow> row = As<IHTMLTableRow>(newRow.p, IID_IHTMLTableRow);
    ASSERT_TRUE(row);
    LONG index = -1;
    EXPECT_EQ(row->get_rowIndex(&index), S_OK);
    EXPECT_EQ(index, 1);
    Ref<IDispatch> newCell;
    ASSERT_EQ(row->insertCell(0, &newCell.p), S_OK);
    Ref<IHTMLTableCell> cell = As<IHTMLTableCell>(newCell.p, IID_IHTMLTableCell);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->put_colSpan(2), S_OK);
    EXPECT_EQ(cell->put_bgColor(COleVariant("#FFCC00")), S_OK);

    Ref<IHTMLTableCell> first = As<IHTMLTableCell>(ById("c").p, IID_IHTMLTableCell);
    LONG span = 0;
    EXPECT_EQ(first->get_colSpan(&span), S_OK);
    EXPECT_EQ(span, 2);
    // The cell has no rowspan attribute, so the default of 1 is reported. The variable still holds
    // 2 from the call before, so the 1 must have been written by this one.
    EXPECT_EQ(first->get_rowSpan(&span), S_OK);
    EXPECT_EQ(span, 1);

    Ref<IHTMLElementCollection> rows;
    ASSERT_EQ(table->get_rows(&rows.p), S_OK);
    LONG count = 0;
    rows->get_length(&count);
    EXPECT_EQ(count, 2);

    EXPECT_EQ(table->put_rules(_bstr_t("all").GetBSTR()), S_OK);
    EXPECT_EQ(table->put_cellPadding(COleVariant("3")), S_OK);
    VARIANT border;
    ASSERT_EQ(table->get_border(&border), S_OK);
    EXPECT_EQ(VariantText(border), "1");
    VariantClear(&border);
    VARIANT spacing;
    ASSERT_EQ(table->get_cellSpacing(&spacing), S_OK);
    // An attribute that is not there reads as empty text with S_OK, not as an error.
    EXPECT_EQ(VariantText(spacing), "") << "not set";
    VariantClear(&spacing);
    // Attributes set by the calls follow those from the source in the order they were set: id and
    // border, then rules, then cellpadding. The second row is the inserted one, with the span and
    // colour given to its cell.
    EXPECT_EQ(Html(element),
              "<table id=\"t\" border=\"1\" rules=\"all\" cellpadding=\"3\"><tbody><tr id=\"r\"><td id=\"c\" colspan=\"2\">a</td></tr>"
              "<tr><td colspan=\"2\" bgcolor=\"#FFCC00\"></td></tr></tbody></table>");

    EXPECT_EQ(table->deleteRow(0), S_OK);
    // Emptied before its pointer is handed out again: the getter overwrites p, and the collection
    // held there would never be released.
    rows = Ref<IHTMLElementCollection>();
    ASSERT_EQ(table->get_rows(&rows.p), S_OK);
    rows->get_length(&count);
    EXPECT_EQ(count, 1);
}

TEST_F(HtmlEditingTest, ParagraphImageAndRuleReadAndWriteTheirAttributes)
{
    // p has no align attribute and q has an empty one; the getter must tell the two apart.
    Load("<html><body><p id=p>x</p><p id=q align=\"\">y</p><img id=i src=\"pic.gif\"><hr id=h noshade size=3></body></html>");
    Ref<IHTMLParaElement> p = As<IHTMLParaElement>(ById("p").p, IID_IHTMLParaElement);
    ASSERT_TRUE(p);
    EXPECT_EQ(Read([&](BSTR* o) { return p->get_align(o); }), "(null)") << "missing";
    Ref<IHTMLParaElement> q = As<IHTMLParaElement>(ById("q").p, IID_IHTMLParaElement);
    EXPECT_EQ(Read([&](BSTR* o) { return q->get_align(o); }), "") << "present and empty";
    EXPECT_EQ(p->put_align(_bstr_t("center").GetBSTR()), S_OK);
    EXPECT_EQ(Html(ById("p")), "<p id=\"p\" align=\"center\">x</p>");

    Ref<IHTMLImgElement> img = As<IHTMLImgElement>(ById("i").p, IID_IHTMLImgElement);
    ASSERT_TRUE(img);
    EXPECT_EQ(Read([&](BSTR* o) { return img->get_src(o); }), "pic.gif");
    // get_src gives the attribute as written, while get_href gives the full address, so the two
    // must differ for a relative name.
    EXPECT_NE(Read([&](BSTR* o) { return img->get_href(o); }), "pic.gif") << "the address resolves against the page";

    Ref<IHTMLHRElement> hr = As<IHTMLHRElement>(ById("h").p, IID_IHTMLHRElement);
    ASSERT_TRUE(hr);
    VARIANT_BOOL noShade = 0;
    EXPECT_EQ(hr->get_noShade(&noShade), S_OK);
    EXPECT_NE(noShade, 0);
    // Setting false has to remove the attribute altogether: in the markup below noshade is gone,
    // while size keeps its 3.
    EXPECT_EQ(hr->put_noShade(VARIANT_FALSE), S_OK);
    EXPECT_EQ(hr->put_color(COleVariant("#FF0000")), S_OK);
    EXPECT_EQ(Html(ById("h")), "<hr id=\"h\" size=\"3\" color=\"#FF0000\">");
    // As gives an empty Ref when the element does not offer the interface, so a paragraph must not
    // pass for a rule.
    EXPECT_FALSE(As<IHTMLHRElement>(ById("p").p, IID_IHTMLHRElement));
}

TEST_F(HtmlEditingTest, NodesUnwrapRemoveWalkSiblingsAndAppend)
{
    // The DIV has three children in a row: the text t, the B and the U. The B therefore has a text
    // node before it and an element after it.
    Load("<html><body><div id=d>t<b id=b>x<i>y</i></b><u id=u>z</u></div></body></html>");
    // This local b hides the fixture's member of the same name for the rest of the test; Load and
    // the other helpers still use the member.
    Ref<IHTMLDOMNode> b = As<IHTMLDOMNode>(ById("b").p, IID_IHTMLDOMNode);
    ASSERT_TRUE(b);
    Ref<IHTMLDOMNode> before;
    ASSERT_EQ(b->get_previousSibling(&before.p), S_OK);
    LONG type = 0;
    before->get_nodeType(&type);
    EXPECT_EQ(type, 3) << "a text node comes before";
    EXPECT_FALSE(As<IHTMLElement>(before.p, IID_IHTMLElement)) << "a text node is no element";
    Ref<IHTMLDOMNode> after;
    ASSERT_EQ(b->get_nextSibling(&after.p), S_OK);
    EXPECT_TRUE(As<IHTMLElement>(after.p, IID_IHTMLElement)) << "the U element";

    // With false only the B itself goes and its children move up in its place: "t", then "x" and
    // the I, gives tx<i>y</i>.
    ASSERT_EQ(b->removeNode(VARIANT_FALSE, nullptr), S_OK);
    EXPECT_EQ(Html(ById("d")), "<div id=\"d\">tx<i>y</i><u id=\"u\">z</u></div>") << "unwrapped";
    Ref<IHTMLDOMNode> u = As<IHTMLDOMNode>(ById("u").p, IID_IHTMLDOMNode);
    // With true the whole subtree goes, so the "z" inside the U disappears too.
    ASSERT_EQ(u->removeNode(VARIANT_TRUE, nullptr), S_OK);
    EXPECT_EQ(Html(ById("d")), "<div id=\"d\">tx<i>y</i></div>") << "removed with its content";

    Ref<IHTMLElement> made;
    // A created element is in no tree until it is appended, so it shows in the markup only after
    // appendChild.
    ASSERT_EQ(doc->createElement(_bstr_t("P").GetBSTR(), &made.p), S_OK);
    Ref<IHTMLDOMNode> madeNode = As<IHTMLDOMNode>(made.p, IID_IHTMLDOMNode);
    Ref<IHTMLDOMNode> d = As<IHTMLDOMNode>(ById("d").p, IID_IHTMLDOMNode);
    Ref<IHTMLDOMNode> appended;
    ASSERT_EQ(d->appendChild(madeNode.p, &appended.p), S_OK);
    EXPECT_EQ(Html(ById("d")), "<div id=\"d\">tx<i>y</i><p></p></div>");
}

TEST_F(HtmlEditingTest, StyleSheetsAddRulesAndChangeTheirStyles)
{
    Load("<html><head><style>p { color: red; }</style></head><body><p>x</p></body></html>");
    Ref<IHTMLStyleSheetsCollection> sheets;
    ASSERT_EQ(tidemark::web::GetStyleSheets(doc.p, &sheets.p), S_OK);
    LONG count = 0;
    EXPECT_EQ(sheets->get_length(&count), S_OK);
    ASSERT_EQ(count, 1);
    // The collection takes its index as a variant, passed by address; 0L makes it a long.
    COleVariant zero(0L);
    VARIANT item;
    ASSERT_EQ(sheets->item(&zero, &item), S_OK);
    ASSERT_EQ(item.vt, VT_DISPATCH);
    // As is given its own reference to the sheet, so the variant can be cleared on the next line.
    Ref<IHTMLStyleSheet> sheet = As<IHTMLStyleSheet>(item.pdispVal, IID_IHTMLStyleSheet);
    VariantClear(&item);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(Read([&](BSTR* o) { return sheet->get_href(o); }), "(null)") << "an embedded block";

    LONG at = -1;
    // An index of -1 means at the end. The sheet already has the rule for p at 0, so the new one
    // is reported at 1.
    EXPECT_EQ(sheet->addRule(_bstr_t("BODY").GetBSTR(), _bstr_t("font-size:16px").GetBSTR(), -1, &at), S_OK);
    EXPECT_EQ(at, 1) << "appended";
    Ref<IHTMLStyleSheetRulesCollection> rules;
    ASSERT_EQ(sheet->get_rules(&rules.p), S_OK);
    rules->get_length(&count);
    ASSERT_EQ(count, 2);
    Ref<IHTMLStyleSheetRule> rule;
    ASSERT_EQ(rules->item(1, &rule.p), S_OK);
    // The selector was given as BODY and reads back in lower case.
    EXPECT_EQ(Read([&](BSTR* o) { return rule->get_selectorText(o); }), "body");
    Ref<IHTMLRuleStyle> style;
    ASSERT_EQ(rule->get_style(&style.p), S_OK);
    // Property names are passed in their script form, fontFamily, and come out in the style text
    // as font-family, after the font-size that the rule was made with.
    EXPECT_EQ(style->setAttribute(_bstr_t("fontFamily").GetBSTR(), COleVariant("Arial"), 0), S_OK);
    VARIANT size;
    ASSERT_EQ(style->getAttribute(_bstr_t("fontSize").GetBSTR(), 0, &size), S_OK);
    EXPECT_EQ(VariantText(size), "16px");
    VariantClear(&size);
    EXPECT_EQ(Read([&](BSTR* o) { return style->get_cssText(o); }), "font-size: 16px; font-family: Arial;");
}

TEST_F(HtmlEditingTest, TheSelectionGivesTextRangesAndControlRangesAndPastesOverThem)
{
    Load("<html><body><p id=p>abc</p><div id=holder><img id=i src=\"x.gif\"></div></body></html>");
    Ref<IHTMLSelectionObject> selection;
    ASSERT_EQ(tidemark::web::GetSelection(doc.p, &selection.p), S_OK);
    Ref<IOleCommandTarget> target = As<IOleCommandTarget>(doc.p, IID_IOleCommandTarget);
    target->Exec(&CGID_MSHTML, IDM_EDITMODE, 0, nullptr, nullptr);

    Select("p");
    EXPECT_EQ(Read([&](BSTR* o) { return selection->get_type(o); }), "Text");
    Ref<IDispatch> made;
    ASSERT_EQ(selection->createRange(&made.p), S_OK);
    Ref<IHTMLTxtRange> range = As<IHTMLTxtRange>(made.p, IID_IHTMLTxtRange);
    ASSERT_TRUE(range);
    // The range covers the content, so its markup is without the P tag; the P is what
    // parentElement gives.
    EXPECT_EQ(Read([&](BSTR* o) { return range->get_htmlText(o); }), "abc");
    EXPECT_EQ(Read([&](BSTR* o) { return range->get_text(o); }), "abc");
    Ref<IHTMLElement> parent;
    ASSERT_EQ(range->parentElement(&parent.p), S_OK);
    EXPECT_EQ(Html(parent), "<p id=\"p\">abc</p>");
    // The paste replaces the three selected letters but not the paragraph around them, and the
    // non-breaking space is written out again as an entity.
    ASSERT_EQ(range->pasteHTML(_bstr_t("x&nbsp;<b>y</b>").GetBSTR()), S_OK);
    EXPECT_EQ(Html(ById("p")), "<p id=\"p\">x&nbsp;<b>y</b></p>");

    // An image alone in the selection is a control selection.
    Select("i", true);
    EXPECT_EQ(Read([&](BSTR* o) { return selection->get_type(o); }), "Control");
    // Emptied before reuse so that the text range's reference is released.
    made = Ref<IDispatch>();
    ASSERT_EQ(selection->createRange(&made.p), S_OK);
    Ref<IHTMLControlRange> controls = As<IHTMLControlRange>(made.p, IID_IHTMLControlRange);
    ASSERT_TRUE(controls);
    Ref<IHTMLElement> image;
    ASSERT_EQ(controls->item(0, &image.p), S_OK);
    EXPECT_EQ(Html(image), "<img id=\"i\" src=\"x.gif\">");

    ASSERT_EQ(selection->empty(), S_OK);
    EXPECT_EQ(Read([&](BSTR* o) { return selection->get_type(o); }), "None");
}

// Markup is brought in by paste, by inner HTML and by stream, and then by inner HTML once more on
// a freshly loaded page, to see that the setting outlives the document it was made on.
TEST_F(HtmlEditingTest, WithThePagesScriptsOffIncomingMarkupLosesItsHandlers)
{
    Load("<html><head><title>t</title></head><body><p id=p>abc</p></body></html>");
    ASSERT_EQ(tidemark::web::SetPageScripts(b.view->m_pBrowserApp, false), S_OK);
    Ref<IOleCommandTarget> target = As<IOleCommandTarget>(doc.p, IID_IOleCommandTarget);
    target->Exec(&CGID_MSHTML, IDM_EDITMODE, 0, nullptr, nullptr);
    // A link address is followed without its tabs and line breaks and its blanks in front.
    const char* broken = "<img id=i src=\"nowhere:\" onerror=\"document.title='ran'\"><a id=a href=\"javascript:x()\">a</a>"
                         "<a id=b href=\" java&#9;script:y()\">b</a>";

    // Pasted.
    Select("p");
    Ref<IHTMLSelectionObject> selection;
    ASSERT_EQ(tidemark::web::GetSelection(doc.p, &selection.p), S_OK);
    Ref<IDispatch> made;
    ASSERT_EQ(selection->createRange(&made.p), S_OK);
    Ref<IHTMLTxtRange> range = As<IHTMLTxtRange>(made.p, IID_IHTMLTxtRange);
    ASSERT_EQ(range->pasteHTML(_bstr_t(broken).GetBSTR()), S_OK);
    EXPECT_EQ(BodyHtml().find("onerror"), std::string::npos) << BodyHtml();
    EXPECT_EQ(BodyHtml().find("javascript:"), std::string::npos) << BodyHtml();
    // The split link never contains "javascript:" in one piece, so the search above would miss it;
    // its tail "script:y" is looked for instead.
    EXPECT_EQ(BodyHtml().find("script:y"), std::string::npos) << BodyHtml();
    EXPECT_NE(BodyHtml().find("nowhere:"), std::string::npos) << "the rest of the markup stays";

    // Set as inner HTML (the editor's source view).
    Ref<IHTMLElement> p = ById("p");
    ASSERT_EQ(p->put_innerHTML(_bstr_t(broken).GetBSTR()), S_OK);
    EXPECT_EQ(Html(ById("p")).find("onerror"), std::string::npos);

    // Loaded as a whole document: a later document of the page is covered too.
    Ref<IPersistStreamInit> persist = As<IPersistStreamInit>(doc.p, IID_IPersistStreamInit);
    const std::string text = std::string("<html><head><title>t</title></head><body>") + broken + "</body></html>";
    Ref<IStream> stream(SHCreateMemStream(reinterpret_cast<const BYTE*>(text.data()), static_cast<UINT>(text.size())));
    ASSERT_EQ(persist->Load(stream.p), S_OK);
    EXPECT_EQ(BodyHtml().find("onerror"), std::string::npos) << BodyHtml();
    // A new document of the page, the facade working as before.
    Load("<html><head><title>t</title></head><body><p id=p>abc</p></body></html>");
    Ref<IHTMLElement> again = ById("p");
    ASSERT_TRUE(again);
    ASSERT_EQ(again->put_innerHTML(_bstr_t(broken).GetBSTR()), S_OK);
    EXPECT_EQ(Html(ById("p")).find("onerror"), std::string::npos);
    // A handler that had run would have set the title to "ran".
    EXPECT_EQ(Read([&](BSTR* o) { return doc->get_title(o); }), "t") << "no handler ran";
}

}  // namespace
