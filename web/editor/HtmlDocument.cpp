/*
 * Carries out the editor's operations on the loaded page through its COM interfaces. Attach
 * queries those for each document, and the methods fall back to an empty element, zero or FALSE
 * when the one they need is missing. Selection work starts from TakeSelection, which yields a text
 * range or a control range, and changes go back through pasteHTML or the element wrappers.
 * LoadHtml and a successful paste command only schedule the clean-up with the editor, whose timer
 * later calls CleanUp. The body font size is cached until Attach or SetStyleRule resets it.
 */
#include "web/editor/HtmlDocument.h"

#include <cstdlib>
#include <string>

#include "platform/controls/WinDialogs.h"
#include "platform/gdi/Stream.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"
#include "web/editor/HtmlClipboard.h"
#include "web/editor/HtmlEditor.h"
#include "web/editor/HtmlStyleText.h"
#include "web/editor/HtmlText.h"

namespace {



// The caller owns the returned string and frees it with SysFreeString, or with VariantClear once
// it sits in a VARIANT. Null text gives an empty string.
BSTR Wide(const char* text)
{
    const std::u16string units = tidemark::com::Utf8ToUtf16(text ? text : "");
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(units.data()), static_cast<UINT>(units.size()));
}

// Takes ownership of the BSTR: the VARIANT wraps it without a copy and VariantClear frees it after
// the conversion. A string fetched from a getter can therefore be passed straight in, but must not
// be used or freed afterwards.
CString Plain(BSTR text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text;
    CString result = VariantToText(v);
    VariantClear(&v);
    return result;
}

// The selection's range: a text range or a control range (one of them set).
struct SelectionRange {
    ComRef<IHTMLTxtRange> text;
    ComRef<IHTMLControlRange> controls;
};

// Sorts the page's current range by the interface it answers to. Both members stay empty when
// there is no document, selection object or range, so callers test a member before using it.
SelectionRange TakeSelection(IHTMLDocument2* document)
{
    SelectionRange range;
    ComRef<IHTMLSelectionObject> selection;
    if (!document || FAILED(tidemark::web::GetSelection(document, selection.out())) || !selection)
        return range;
    ComRef<IDispatch> made;
    if (FAILED(selection->createRange(made.out())) || !made)
        return range;
    range.controls = ComRef<IHTMLControlRange>::Query(made.get(), IID_IHTMLControlRange);
    // Asked only when the control query found nothing, which keeps at most one member set.
    if (!range.controls)
        range.text = ComRef<IHTMLTxtRange>::Query(made.get(), IID_IHTMLTxtRange);
    return range;
}

// Copies the elements out of the range, so that a caller such as PasteHtml can remove nodes while
// it walks the list. A null range gives an empty list, and items that cannot be fetched are left
// out.
std::vector<CHtmlElement> ControlItems(IHTMLControlRange* controls)
{
    std::vector<CHtmlElement> items;
    LONG count = 0;
    if (controls)
        controls->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
        ComRef<IHTMLElement> element;
        if (SUCCEEDED(controls->item(i, element.out())) && element)
            items.emplace_back(element.get());
    }
    return items;
}

HWND WindowOf(CWnd* window) { return window ? window->GetSafeHwnd() : nullptr; }

}  // namespace

// Runs again whenever the engine brings a new document. Each interface is queried anew, so none of
// the former page's stays behind.
void CHtmlDocument::Attach(IDispatch* document, CHtmlEditor* editor)
{
    m_document = ComRef<IHTMLDocument2>::Query(document, IID_IHTMLDocument2);
    m_document3 = ComRef<IHTMLDocument3>::Query(document, IID_IHTMLDocument3);
    m_persist = ComRef<IPersistStreamInit>::Query(document, IID_IPersistStreamInit);
    m_commands = ComRef<IOleCommandTarget>::Query(document, IID_IOleCommandTarget);
    m_node = ComRef<IHTMLDOMNode>::Query(document, IID_IHTMLDOMNode);
    m_editor = editor;
    // -1 marks the size as unknown; the next GetBodyFontSize reads it from the new document's
    // style sheet.
    m_bodyFontSize = -1;
}

BOOL CHtmlDocument::IsValid() const { return m_document && m_document3 && m_persist && m_commands; }

BOOL CHtmlDocument::IsDesignMode() const
{
    BSTR mode = nullptr;
    return m_document && SUCCEEDED(m_document->get_designMode(&mode)) && Plain(mode).CompareNoCase("On") == 0;
}

DWORD CHtmlDocument::QueryStatus(UINT command) const
{
    if (!m_commands)
        return 0;
    OLECMD item{command, 0};
    return SUCCEEDED(m_commands->QueryStatus(&CGID_MSHTML, 1, &item, nullptr)) ? item.cmdf : 0;
}

BOOL CHtmlDocument::Exec(UINT command, const VARIANT& argument, BOOL showUi) const
{
    // Handled here because the engine's own font size command knows only the sizes 1 to 7. An
    // argument of another type than VT_I4 is refused.
    if (command == kPixelFontSizeCommand)
        return argument.vt == VT_I4 && SetFontSizePixels(static_cast<unsigned>(argument.lVal));
    if (!m_commands)
        return FALSE;
    // The command target wants a non-const pointer, so it gets a copy. The copy is shallow: a
    // string inside still belongs to the caller and is not cleared here.
    VARIANT in = argument;
    const BOOL done = SUCCEEDED(m_commands->Exec(&CGID_MSHTML, command,
                                                 showUi ? OLECMDEXECOPT_DODEFAULT : OLECMDEXECOPT_DONTPROMPTUSER,
                                                 argument.vt == VT_EMPTY ? nullptr : &in, nullptr));
    // A paste brings new content: it is cleaned once it has settled.
    if (done && command == IDM_PASTE && m_editor)
        m_editor->ScheduleCleanup();
    return done;
}

BOOL CHtmlDocument::QueryValue(UINT command, VARIANT& value) const
{
    // Initialised before anything can fail, so the caller may clear the value whatever the result.
    // After a success the caller must clear it, as it may hold a string.
    VariantInit(&value);
    if (command == kPixelFontSizeCommand) {
        value.vt = VT_I4;
        // The cast is needed because looking up the size may fill the body font size cache.
        value.lVal = const_cast<CHtmlDocument*>(this)->GetEffectiveFontSize();
        return TRUE;
    }
    return m_commands && SUCCEEDED(m_commands->Exec(&CGID_MSHTML, command, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &value));
}

// Hands back the collection with the count, so callers can fetch by index without a second lookup.
// The collection is emptied first, and a missing document or failed call gives 0.
int CHtmlDocument::CountElementsByTag(const char* tag, ComRef<IHTMLElementCollection>& elements) const
{
    elements = ComRef<IHTMLElementCollection>();
    if (!m_document3)
        return 0;
    BSTR name = Wide(tag);
    const HRESULT hr = m_document3->getElementsByTagName(name, elements.out());
    SysFreeString(name);
    LONG count = 0;
    if (SUCCEEDED(hr) && elements)
        elements->get_length(&count);
    return static_cast<int>(count);
}

CHtmlElement CHtmlDocument::GetHtmlElement() const
{
    ComRef<IHTMLElementCollection> elements;
    return CountElementsByTag("HTML", elements) > 0 ? CHtmlElement::GetChild(elements.get(), 0) : CHtmlElement();
}

CHtmlElement CHtmlDocument::GetHeadElement() const
{
    ComRef<IHTMLElementCollection> elements;
    return CountElementsByTag("HEAD", elements) > 0 ? CHtmlElement::GetChild(elements.get(), 0) : CHtmlElement();
}

CHtmlElement CHtmlDocument::GetBody(BOOL create) const
{
    ComRef<IHTMLElementCollection> elements;
    CHtmlElement body = CountElementsByTag("BODY", elements) > 0 ? CHtmlElement::GetChild(elements.get(), 0) : CHtmlElement();
    if (!body.IsValid() && create)
        body = GetHtmlElement().AppendNewChild("BODY");
    // This happens even when create is FALSE, so a call that only asks whether there is a body, as
    // the editor's LoadPoll does, can still change the page.
    if (body.IsValid() && body.IsEmpty())
        body.SetInnerHtml("<P></P>");
    return body;
}

CString CHtmlDocument::GetUrl() const
{
    BSTR url = nullptr;
    return m_document && SUCCEEDED(m_document->get_URL(&url)) ? Plain(url) : CString();
}

BOOL CHtmlDocument::LoadHtml(const CString& html) const
{
    BOOL loaded = FALSE;
    if (m_persist) {
        const CString bytes = ToCharRefText(html);
        // Adopt takes over the one reference SHCreateMemStream returns. The stream keeps its own
        // copy of the bytes, so the local text may go out of scope.
        ComRef<IStream> stream = ComRef<IStream>::Adopt(
            SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.GetString()), static_cast<UINT>(bytes.GetLength())));
        loaded = stream && SUCCEEDED(m_persist->Load(stream.get()));
    }
    if (m_editor)
        m_editor->ScheduleCleanup();
    return loaded;
}

CString CHtmlDocument::GetDocumentHtml() const { return FromCharRefText(GetHtmlElement().GetOuterHtml()); }

// For a control selection the first item is the answer, whatever allowCaret says. For a text
// selection it is the element that encloses the whole range; with allowCaret FALSE, a range
// without text gives an invalid element.
CHtmlElement CHtmlDocument::GetSelectionElement(BOOL allowCaret) const
{
    const SelectionRange range = TakeSelection(m_document.get());
    if (range.controls) {
        const std::vector<CHtmlElement> items = ControlItems(range.controls.get());
        return items.empty() ? CHtmlElement() : items.front();
    }
    if (!range.text)
        return CHtmlElement();
    if (!allowCaret) {
        BSTR text = nullptr;
        if (FAILED(range.text->get_text(&text)) || Plain(text).IsEmpty())
            return CHtmlElement();
    }
    ComRef<IHTMLElement> parent;
    if (FAILED(range.text->parentElement(parent.out())))
        return CHtmlElement();
    return CHtmlElement(parent.get());
}

BOOL CHtmlDocument::PasteHtml(const CString& html) const
{
    SelectionRange range = TakeSelection(m_document.get());
    if (range.controls) {
        for (const CHtmlElement& item : ControlItems(range.controls.get()))
            item.RemoveNode();
        // A control range cannot take pasteHTML, so the selection is read again once its items are
        // gone, to get a text range at that place.
        range = TakeSelection(m_document.get());
    }
    if (!range.text)
        return FALSE;
    BSTR wide = Wide(html);
    const HRESULT hr = range.text->pasteHTML(wide);
    SysFreeString(wide);
    return SUCCEEDED(hr);
}

// Reads the selection's HTML, drops an outer Div and pastes the rest back between the two strings:
// "<B>" and "</B>" turn "word" into "<B>word</B>". A control selection is refused, as only a text
// range can be read and pasted this way.
BOOL CHtmlDocument::WrapSelection(const char* before, const char* after) const
{
    const SelectionRange range = TakeSelection(m_document.get());
    if (!range.text)
        return FALSE;
    BSTR html = nullptr;
    if (FAILED(range.text->get_htmlText(&html)) || !html)
        return FALSE;
    const CString inner = StripOuterTag(ToCharRefText(html), "Div");
    BSTR wide = Wide(CString(before) + inner + after);
    const HRESULT hr = range.text->pasteHTML(wide);
    SysFreeString(wide);
    return SUCCEEDED(hr);
}

// Appends to the vector without clearing it, so the returned count includes whatever it already
// held. EnsureParagraph makes missing paragraphs, so merely collecting them can alter the page.
int CHtmlDocument::CollectSelectedParagraphs(std::vector<CHtmlElement>& paragraphs) const
{
    const SelectionRange range = TakeSelection(m_document.get());
    if (range.controls) {
        for (const CHtmlElement& item : ControlItems(range.controls.get()))
            if (CHtmlElement paragraph = EnsureParagraph(item); paragraph.IsValid())
                paragraphs.push_back(paragraph);
    } else if (range.text) {
        BSTR html = nullptr;
        range.text->get_htmlText(&html);
        if (Plain(html).IsEmpty()) {
            ComRef<IHTMLElement> parent;
            if (SUCCEEDED(range.text->parentElement(parent.out())))
                if (CHtmlElement paragraph = EnsureParagraph(CHtmlElement(parent.get())); paragraph.IsValid())
                    paragraphs.push_back(paragraph);
        }
    }
    return static_cast<int>(paragraphs.size());
}

// The editor runs this at the start of SetMode, before any HTML is read out of the page or the
// mode changes.
void CHtmlDocument::FixImageSources() const
{
    if (GetUrl() == "about:blank")
        return;
    ComRef<IHTMLElementCollection> images;
    const int count = CountElementsByTag("IMG", images);
    for (int i = 0; i < count; ++i) {
        const CHtmlImage image(CHtmlElement::GetChild(images.get(), i));
        if (image.IsValid())
            image.SetSource(image.GetHref());
    }
}

// Looks for the first sheet without an href, that is, one embedded in the page rather than linked.
// When there is none, the first pass appends a STYLE element to the head and the second finds its
// sheet through the collection; after that the search gives up. A mere size query through
// GetBodyFontSize can therefore add a STYLE element.
CHtmlStyleSheet CHtmlDocument::GetStyleSheet() const
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        ComRef<IHTMLStyleSheetsCollection> sheets;
        if (FAILED(tidemark::web::GetStyleSheets(m_document.get(), sheets.out())) || !sheets)
            return CHtmlStyleSheet();
        LONG count = 0;
        sheets->get_length(&count);
        for (LONG i = 0; i < count; ++i) {
            VARIANT at;
            VariantInit(&at);
            at.vt = VT_I4;
            at.lVal = i;
            VARIANT item;
            VariantInit(&item);
            if (FAILED(sheets->item(&at, &item)))
                continue;
            ComRef<IHTMLStyleSheet> sheet = ComRef<IHTMLStyleSheet>::Query(item.vt == VT_DISPATCH ? item.pdispVal : nullptr,
                                                                          IID_IHTMLStyleSheet);
            // Must follow the query above, which took a reference of its own; clearing the item
            // releases the collection's.
            VariantClear(&item);
            BSTR href = nullptr;
            if (sheet && SUCCEEDED(sheet->get_href(&href)) && Plain(href).IsEmpty())
                return CHtmlStyleSheet(sheet);
        }
        if (attempt == 0) {
            const CHtmlElement head = GetHeadElement();
            if (!head.IsValid() || !head.AppendNewChild("STYLE").IsValid())
                return CHtmlStyleSheet();
        }
    }
    return CHtmlStyleSheet();
}

// Gathers both clipboard forms first. When both are empty it returns E_FAIL before the clipboard
// is touched, so its former content stays.
HRESULT CHtmlDocument::CopySelection() const
{
    const SelectionRange range = TakeSelection(m_document.get());
    CString html;
    CString text;
    if (range.controls) {
        const std::vector<CHtmlElement> items = ControlItems(range.controls.get());
        if (!items.empty()) {
            html = items.front().GetOuterHtml();
            text = items.front().GetInnerText();
        }
    } else if (range.text) {
        BSTR htmlText = nullptr;
        // The clipboard block is built for 7-bit text, hence the character references here; the
        // plain text below goes without them.
        if (SUCCEEDED(range.text->get_htmlText(&htmlText)))
            html = ToCharRefText(htmlText);
        BSTR plain = nullptr;
        if (SUCCEEDED(range.text->get_text(&plain)))
            text = Plain(plain);
    }
    if (html.IsEmpty() && text.IsEmpty())
        return E_FAIL;
    return CopyHtmlToClipboard(html, text);
}

// --- tables at the caret -------------------------------------------------------

BOOL CHtmlDocument::InsertTable(int rows, int columns) const
{
    if (rows <= 0 || columns <= 0)
        return FALSE;
    CString html = "<TABLE border=1 cellpadding=3>";
    for (int row = 0; row < rows; ++row) {
        html += "<TR>";
        // A cell starts with a non-breaking space in a paragraph, so that it has content to give
        // it height.
        for (int column = 0; column < columns; ++column)
            html += "<TD><P>&nbsp;</P></TD>";
        html += "</TR>";
    }
    html += "</TABLE>";
    return PasteHtml(html);
}

// Finds the cell around the selection, or tells the user why there is none. The element enclosing
// a range over several cells is their row, table body or table, so those tags stand for such a
// selection. Callers simply stop on an invalid cell, as the message has been shown already.
CHtmlTableCell CHtmlDocument::GetCurrentCell() const
{
    const CHtmlElement element = GetSelectionElement(TRUE);
    const CString tag = element.GetTagName();
    const char* error = nullptr;
    CHtmlTableCell cell;
    if (tag == "TR" || tag == "TBODY" || tag == "TABLE")
        error = "A selection spanning over multiple cells is not allowed.";
    else if (cell = CHtmlTableCell(element.FindAncestor("TD")); !cell.IsValid())
        error = "Please set the cursor into a table cell!";
    if (error) {
        ::MessageBoxA(WindowOf(m_editor ? m_editor->GetParentWindow() : nullptr), error, "Error", MB_OK | MB_ICONERROR);
        return CHtmlTableCell();
    }
    return cell;
}

void CHtmlDocument::InsertColumn(BOOL after) const
{
    const CHtmlTableCell cell = GetCurrentCell();
    if (!cell.IsValid())
        return;
    // Inserting after a cell has to pass all the columns it covers: a cell at column 1 with a span
    // of 2 gives 3, while inserting before it gives 1.
    const int column = cell.GetColumnIndex() + (after ? cell.GetColSpan() : 0);
    CHtmlTable table = cell.GetTable();
    table.InsertColumn(column);
}

void CHtmlDocument::InsertRow(BOOL below) const
{
    const CHtmlTableCell cell = GetCurrentCell();
    if (!cell.IsValid())
        return;
    // From row 2, a row below is asked for at index 3 and a row above at index 2.
    cell.GetTable().InsertRow(cell.GetRowIndex() + (below ? 1 : 0), -1);
}

// --- clean-up --------------------------------------------------------------------

void CHtmlDocument::CleanUp() const
{
    // Called for its effect alone: the body is added when missing and an empty one gets its
    // paragraph before the tree is cleaned.
    GetBody(TRUE);
    CString report;
    CleanElement(GetHtmlElement(), report);
    // Sent, not posted, and ahead of the message box, so the notify window has dealt with it
    // before the box waits for the user.
    if (m_editor)
        if (CWnd* notify = m_editor->GetNotifyWindow())
            ::SendMessage(notify->GetSafeHwnd(), WM_IDLEUPDATECMDUI, 5003, 0);
    if (!report.IsEmpty())
        ::MessageBoxA(WindowOf(m_editor ? m_editor->GetParentWindow() : nullptr),
                      "The following tags have been removed as the Editor does not support them:\n" + report,
                      "Unsupported Tags", MB_OK | MB_ICONWARNING);
}

// --- styles and font sizes ---------------------------------------------------------

BOOL CHtmlDocument::SetStyleRule(const char* selector, int kind, const CString& text)
{
    // The new rule may change BODY's font size, so the cached value is dropped. Doing so when the
    // rule then fails costs only another lookup.
    m_bodyFontSize = -1;
    const CHtmlStyleSheet sheet = GetStyleSheet();
    return sheet.IsValid() && sheet.SetRule(selector, kind, text);
}

int CHtmlDocument::GetBodyFontSize()
{
    // The unknown mark -1 fails this test; a stored size never does, since the fallback below
    // keeps it at 4 or more.
    if (m_bodyFontSize >= 4)
        return m_bodyFontSize;
    const CString size = GetStyleSheet().FindRuleStyle("BODY").GetProperty(kStyleFontSize);
    int pixels = ParseCssLength(size);
    // Covers a missing rule as well as a tiny size: a parsed 12 stays 12, while 0 or 2 becomes 16.
    if (pixels < 4)
        pixels = 16;
    m_bodyFontSize = pixels;
    return pixels;
}

// Climbs from the selection's element to the nearest FONT that states a size, stepping over the
// inline tags. In each FONT the pixel style is read before the Size attribute; one with neither,
// such as a FONT that only sets a colour, passes the search on to its parent. The first element
// that is neither inline nor FONT ends it with the body's size.
int CHtmlDocument::GetEffectiveFontSize()
{
    constexpr const char* kInline = "<A><B><U><I><EM><STRONG><NOBR>";
    CHtmlElement element = GetSelectionElement(TRUE);
    for (;;) {
        element = element.SkipAncestors(kInline);
        if (!element.IsValid() || element.GetTagName() != "FONT")
            return GetBodyFontSize();
        if (const int pixels = ParseCssLength(element.GetStyle().GetProperty(kStyleFontSize)); pixels != 0)
            return pixels;
        if (const int pixels = FontSizePixels(std::atoi(element.GetAttribute("Size"))); pixels != 0)
            return pixels;
        element = element.GetParent();
    }
}

// The engine can put FONT tags around a selection, but not with a pixel size. It is therefore told
// to apply size 7, and ApplyPixelFontSize then swaps the Size attributes for a pixel style, so 14
// ends up as "14px".
BOOL CHtmlDocument::SetFontSizePixels(unsigned pixels) const
{
    if (!m_commands)
        return FALSE;
    VARIANT seven;
    VariantInit(&seven);
    seven.vt = VT_BSTR;
    seven.bstrVal = Wide("7");
    const HRESULT hr = m_commands->Exec(&CGID_MSHTML, IDM_FONTSIZE, OLECMDEXECOPT_DONTPROMPTUSER, &seven, nullptr);
    VariantClear(&seven);
    if (FAILED(hr))
        return FALSE;
    // Stepping over the inline tags starts the walk at an ancestor, so that it also reaches a FONT
    // element that encloses them.
    const CHtmlElement element = GetSelectionElement(TRUE).SkipAncestors("<A><B><U><I><EM><STRONG><NOBR>");
    if (!element.IsValid())
        return FALSE;
    CString size;
    size.Format("%upx", pixels);
    ApplyPixelFontSize(element, size);
    return TRUE;
}

// Walks the element and its subtree, parents first. Only FONT elements with a Size attribute
// change, so those that already carry just a pixel style keep it. Nodes are altered in place and
// none is added or removed, so the child count stays right during the loop.
void ApplyPixelFontSize(const CHtmlElement& element, const CString& size)
{
    if (element.GetTagName() == "FONT" && !element.GetAttribute("Size").IsEmpty()) {
        element.RemoveAttribute("Size");
        element.GetStyle().SetProperty(kStyleFontSize, size);
    }
    ComRef<IHTMLElementCollection> children;
    const int count = element.GetChildCount(children);
    for (int i = 0; i < count; ++i)
        ApplyPixelFontSize(CHtmlElement::GetChild(children.get(), i), size);
}
