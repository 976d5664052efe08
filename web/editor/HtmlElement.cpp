/*
 * Reads and edits the browser's live HTML document through small wrappers, turning program text
 * into BSTR and VARIANT arguments and their answers back into text. A wrapper queries its
 * interface when built, and a failed query leaves it empty, so calls can be chained and the
 * outcome tested at the end. Typed wrappers for cells, rows, tables, images, rules and paragraphs
 * add one further interface to the general element. Structural table edits go from a table or cell
 * through CHtmlTableAccess to the html_table algorithms, which call back with row and cell
 * numbers. Nothing is cached between calls, so the numbers refer to the document as it is at that
 * moment.
 */
#include "web/editor/HtmlElement.h"

#include <cstdlib>
#include <string>

#include "platform/controls/WinDialogs.h"
#include "platform/window/WinApp.h"
#include "platform/window/Wnd.h"
#include "web/editor/HtmlStyle.h"
#include "web/editor/HtmlText.h"

namespace {

// Makes a BSTR that the caller owns and must free, through WideArg or by clearing the VARIANT it
// is put in. A null text becomes an empty string.
BSTR Wide(const char* text)
{
    const std::u16string units = tidemark::com::Utf8ToUtf16(text ? text : "");
    // The length is passed in UTF-16 units, so the copy doesn't depend on a terminator and a
    // character outside the basic plane counts as two.
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(units.data()), static_cast<UINT>(units.size()));
}

// A BSTR argument freed when the call is done.
struct WideArg {
    explicit WideArg(const char* text) : value(Wide(text)) {}
    ~WideArg() { SysFreeString(value); }
    // Copying is barred because two holders would free the same string.
    WideArg(const WideArg&) = delete;
    WideArg& operator=(const WideArg&) = delete;
    BSTR value;
};

// A text property of the element (its plain text, not the 7-bit form).
CString PlainText(HRESULT hr, BSTR value)
{
    // The VARIANT takes over the string, so VariantClear frees it on success and on failure alike.
    // Callers hand their BSTR over and must not free it afterwards.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = value;
    CString text = SUCCEEDED(hr) ? VariantToText(v) : CString();
    VariantClear(&v);
    return text;
}

// The value stays the caller's, who still has to clear it.
CString TextOf(const VARIANT& value)
{
    CString text = VariantToText(value);
    return text;
}

// Text nodes do not offer IHTMLElement, so they come back as an empty wrapper. The sibling walks
// below use this to tell elements from text.
CHtmlElement ElementOf(IHTMLDOMNode* node)
{
    ComRef<IHTMLElement> element = ComRef<IHTMLElement>::Query(node, IID_IHTMLElement);
    return CHtmlElement(element.get());
}

// The same query for collections and insert calls, which hand out their objects as IDispatch.
CHtmlElement ElementOf(IDispatch* dispatch)
{
    ComRef<IHTMLElement> element = ComRef<IHTMLElement>::Query(dispatch, IID_IHTMLElement);
    return CHtmlElement(element.get());
}

}  // namespace

// --- CHtmlNode ---------------------------------------------------------------

BOOL CHtmlNode::RemoveNode() const { return m_node && SUCCEEDED(m_node->removeNode(VARIANT_TRUE, nullptr)); }

// The false argument makes the removal shallow, so the children are kept.
BOOL CHtmlNode::Unwrap() const { return m_node && SUCCEEDED(m_node->removeNode(VARIANT_FALSE, nullptr)); }

// --- CHtmlElement ------------------------------------------------------------

CHtmlElement::CHtmlElement(IHTMLElement* element) : m_element(element)
{
    // Second interface of the same object: this one serves tree moves and removal, while m_element
    // serves attributes and HTML.
    m_node = ComRef<IHTMLDOMNode>::Query(element, IID_IHTMLDOMNode);
}

// Steps back node by node until one is an element. In <B>a</B>text<I>b</I>, starting at I, the
// text node fails the query and the next step returns B. Running out of siblings gives an empty
// wrapper.
CHtmlElement CHtmlElement::GetPreviousElement() const
{
    ComRef<IHTMLDOMNode> node = m_node;
    while (node) {
        ComRef<IHTMLDOMNode> previous;
        if (FAILED(node->get_previousSibling(previous.out())) || !previous)
            return CHtmlElement();
        if (CHtmlElement element = ElementOf(previous.get()); element.IsValid())
            return element;
        node = previous;
    }
    return CHtmlElement();
}

// Mirror of GetPreviousElement, walking forward over text nodes in the same way.
CHtmlElement CHtmlElement::GetNextElement() const
{
    ComRef<IHTMLDOMNode> node = m_node;
    while (node) {
        ComRef<IHTMLDOMNode> next;
        if (FAILED(node->get_nextSibling(next.out())) || !next)
            return CHtmlElement();
        if (CHtmlElement element = ElementOf(next.get()); element.IsValid())
            return element;
        node = next;
    }
    return CHtmlElement();
}

// A child that already sits in the document is moved, not copied, as the DOM's appendChild does.
// The answer wraps the node the browser reports back.
CHtmlElement CHtmlElement::AppendChild(const CHtmlElement& child) const
{
    if (!m_node || !child.m_node)
        return CHtmlElement();
    ComRef<IHTMLDOMNode> appended;
    if (FAILED(m_node->appendChild(child.m_node.get(), appended.out())))
        return CHtmlElement();
    return ElementOf(appended.get());
}

IHTMLElement* CHtmlElement::GetElement() const
{
    // The extra reference belongs to the caller, who must release it; an empty wrapper gives null.
    if (m_element)
        m_element->AddRef();
    return m_element.get();
}

CHtmlStyle CHtmlElement::GetStyle() const
{
    ComRef<IHTMLStyle> style;
    if (!m_element || FAILED(m_element->get_style(style.out())))
        return CHtmlStyle();
    return CHtmlStyle(style);
}

// Counts direct child elements and also hands out the collection, so that GetChild can be called
// on it without fetching it again.
int CHtmlElement::GetChildCount(ComRef<IHTMLElementCollection>& children) const
{
    // Cleared first, so a failure cannot leave the caller with the collection of an earlier call.
    children = ComRef<IHTMLElementCollection>();
    ComRef<IDispatch> dispatch;
    if (!m_element || FAILED(m_element->get_children(dispatch.out())))
        return 0;
    children = ComRef<IHTMLElementCollection>::Query(dispatch.get(), IID_IHTMLElementCollection);
    LONG count = 0;
    if (children)
        children->get_length(&count);
    return static_cast<int>(count);
}

CHtmlElement CHtmlElement::GetChild(IHTMLElementCollection* children, int index)
{
    if (!children)
        return CHtmlElement();
    // The index is zero-based. The second argument stays an empty VARIANT, and neither one owns
    // memory, so no clearing is needed.
    VARIANT at;
    VariantInit(&at);
    at.vt = VT_I4;
    at.lVal = index;
    VARIANT none;
    VariantInit(&none);
    ComRef<IDispatch> item;
    if (FAILED(children->item(at, none, item.out())))
        return CHtmlElement();
    return ElementOf(item.get());
}

// TRUE means the attribute was there and has gone; an attribute that was not set answers FALSE
// even though the call itself succeeded.
BOOL CHtmlElement::RemoveAttribute(const char* name) const
{
    if (!m_element)
        return FALSE;
    WideArg wide(name);
    VARIANT_BOOL had = VARIANT_FALSE;
    return SUCCEEDED(m_element->removeAttribute(wide.value, 0, &had)) && had != 0;
}

BOOL CHtmlElement::SetAttribute(const char* name, const char* value) const
{
    if (!m_element)
        return FALSE;
    WideArg wide(name);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    // The VARIANT owns this string until VariantClear below, which therefore has to come after
    // setAttribute.
    v.bstrVal = Wide(value);
    const HRESULT hr = m_element->setAttribute(wide.value, v, 0);
    VariantClear(&v);
    return SUCCEEDED(hr);
}

CString CHtmlElement::GetAttribute(const char* name) const
{
    if (!m_element)
        return CString();
    WideArg wide(name);
    VARIANT v;
    VariantInit(&v);
    const HRESULT hr = m_element->getAttribute(wide.value, 0, &v);
    CString text = SUCCEEDED(hr) ? TextOf(v) : CString();
    VariantClear(&v);
    return text;
}

// The browser refuses this on some elements, such as TABLE and TR, whose inner HTML is read-only;
// that shows as FALSE.
BOOL CHtmlElement::SetInnerHtml(const CString& html) const
{
    if (!m_element)
        return FALSE;
    WideArg wide(html);
    return SUCCEEDED(m_element->put_innerHTML(wide.value));
}

// Replaces the element itself, so this wrapper no longer stands for what is in the document
// afterwards. Fetch the new element again before working on it.
BOOL CHtmlElement::SetOuterHtml(const CString& html) const
{
    if (!m_element)
        return FALSE;
    WideArg wide(html);
    return SUCCEEDED(m_element->put_outerHTML(wide.value));
}

// The text is taken as HTML, so character references and tags in it are interpreted.
BOOL CHtmlElement::SetParagraphHtml(const CString& text) const { return SetInnerHtml("<P>" + text + "</P>"); }

BOOL CHtmlElement::InsertHtml(const CString& html, BOOL atBegin, BOOL inside) const
{
    if (!m_element)
        return FALSE;
    // Inside, the HTML becomes the first or last content of the element; outside, it becomes a
    // neighbour before or after it. For example, atBegin FALSE with inside TRUE gives "beforeEnd".
    const char* where = inside ? (atBegin ? "afterBegin" : "beforeEnd") : (atBegin ? "beforeBegin" : "afterEnd");
    WideArg wideWhere(where);
    WideArg wideHtml(html);
    return SUCCEEDED(m_element->insertAdjacentHTML(wideWhere.value, wideHtml.value));
}

CHtmlElement CHtmlElement::GetParent() const
{
    ComRef<IHTMLElement> parent;
    if (!m_element || FAILED(m_element->get_parentElement(parent.out())))
        return CHtmlElement();
    return CHtmlElement(parent.get());
}

// Takes a bare tag name: "P" is inserted as <P></P> at the end of the content. The insertion
// returns no object, so the new element is then fetched as the last child.
CHtmlElement CHtmlElement::AppendNewChild(const char* tag) const
{
    if (!m_element)
        return CHtmlElement();
    CString html;
    html.Format("<%s></%s>", tag, tag);
    if (!InsertHtml(html, FALSE, TRUE))
        return CHtmlElement();
    ComRef<IHTMLElementCollection> children;
    const int count = GetChildCount(children);
    return count > 0 ? GetChild(children.get(), count - 1) : CHtmlElement();
}

// The browser reports HTML tags in upper case, which is why the exact comparisons in this code use
// names such as "TR" and "TABLE".
CString CHtmlElement::GetTagName() const
{
    if (!m_element)
        return CString();
    BSTR tag = nullptr;
    const HRESULT hr = m_element->get_tagName(&tag);
    return PlainText(hr, tag);
}

// Only spaces, tabs and line breaks count as blank, so an element holding just &nbsp; or an empty
// child tag is not empty. A wrapper without an element answers TRUE, since its HTML reads as "".
BOOL CHtmlElement::IsEmpty() const
{
    CString html = GetInnerHtml();
    html.Trim("\r\n \t");
    return html.IsEmpty();
}

// The search starts with the element itself and ends at the root, where GetParent answers an empty
// wrapper. In nested tables it therefore finds the innermost match.
CHtmlElement CHtmlElement::FindAncestor(const char* tag) const
{
    for (CHtmlElement element = *this; element.IsValid(); element = element.GetParent())
        if (element.GetTagName() == tag)
            return element;
    return CHtmlElement();
}

CHtmlElement CHtmlElement::SkipAncestors(const char* list) const
{
    const CString names = list;
    // The brackets keep a short tag from matching inside a longer one: with the list
    // "<TBODY><TR>", a TR is skipped but a B is returned. The starting element is tested too, so
    // it may itself be the answer.
    for (CHtmlElement element = *this; element.IsValid(); element = element.GetParent())
        if (names.Find("<" + element.GetTagName() + ">") < 0)
            return element;
    return CHtmlElement();
}

CString CHtmlElement::GetInnerText() const
{
    BSTR text = nullptr;
    return m_element && SUCCEEDED(m_element->get_innerText(&text)) ? ToCharRefText(text) : CString();
}

CString CHtmlElement::GetInnerHtml() const
{
    BSTR text = nullptr;
    return m_element && SUCCEEDED(m_element->get_innerHTML(&text)) ? ToCharRefText(text) : CString();
}

CString CHtmlElement::GetOuterHtml() const
{
    BSTR text = nullptr;
    return m_element && SUCCEEDED(m_element->get_outerHTML(&text)) ? ToCharRefText(text) : CString();
}

// --- tables ------------------------------------------------------------------

CHtmlTableCell::CHtmlTableCell(const CHtmlElement& element)
    : CHtmlElement(element), m_cell(element.As<IHTMLTableCell>(IID_IHTMLTableCell))
{
}

// An unreadable span counts as 1, so column sums still advance by one for the cell.
int CHtmlTableCell::GetColSpan() const
{
    LONG span = 1;
    return m_cell && SUCCEEDED(m_cell->get_colSpan(&span)) ? static_cast<int>(span) : 1;
}

BOOL CHtmlTableCell::SetColSpan(int span) const { return m_cell && SUCCEEDED(m_cell->put_colSpan(span)); }

int CHtmlTableCell::GetRowSpan() const
{
    LONG span = 1;
    return m_cell && SUCCEEDED(m_cell->get_rowSpan(&span)) ? static_cast<int>(span) : 1;
}

// Position among the row's cells, not the column: a cell that follows one spanning two columns has
// index 1 but starts at column 2.
int CHtmlTableCell::GetCellIndex() const
{
    LONG index = -1;
    return m_cell && SUCCEEDED(m_cell->get_cellIndex(&index)) ? static_cast<int>(index) : -1;
}

// Adds up the column spans of the cells before this one in its own row. With spans 2 and 1 in
// front, the answer is 2 + 1 = 3, while GetCellIndex gives 2.
int CHtmlTableCell::GetColumnIndex() const
{
    // Preceding sibling cells only: the count stops at anything else.
    int column = 0;
    for (CHtmlElement before = GetPreviousElement(); before.IsValid(); before = before.GetPreviousElement()) {
        const CHtmlTableCell cell(before);
        if (!cell.IsValid())
            break;
        column += cell.GetColSpan();
    }
    return column;
}

// Answers -1 when the cell has no TR above it, because the empty row does.
int CHtmlTableCell::GetRowIndex() const { return GetRow().GetRowIndex(); }

CHtmlTableRow CHtmlTableCell::GetRow() const { return CHtmlTableRow(FindAncestor("TR")); }

CHtmlTable CHtmlTableCell::GetTable() const { return CHtmlTable(FindAncestor("TABLE")); }

// Any failure to set the colour is dropped.
void CHtmlTableCell::SetBackground(const CString& colour) const
{
    if (!m_cell)
        return;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = Wide(colour);
    m_cell->put_bgColor(v);
    VariantClear(&v);
}

void CHtmlTableCell::Split() const
{
    const CHtmlTable table = GetTable();
    if (!table.IsValid() || !IsValid())
        return;
    // The adapter copies the wrapper, not the table, so edits made through it reach the document
    // directly. It takes row and cell numbers here, not the column.
    CHtmlTableAccess access(table);
    html_table::Split(access, GetRowIndex(), GetCellIndex());
}

// Needs a cell as the next element in the row; for the last cell the answer is FALSE before
// anything is changed.
BOOL CHtmlTableCell::MergeWithRight() const
{
    const CHtmlTableCell next(GetNextElement());
    if (!next.IsValid())
        return FALSE;
    const CHtmlTable table = GetTable();
    if (!table.IsValid())
        return FALSE;
    CHtmlTableAccess access(table);
    return html_table::MergeWithRight(access, GetRowIndex(), GetCellIndex()) ? TRUE : FALSE;
}

// An element that is not a row still fills the base part, but m_row stays empty and IsValid
// answers FALSE. The other typed wrappers work the same way, so wrapping an element and asking
// IsValid is the type test.
CHtmlTableRow::CHtmlTableRow(const CHtmlElement& element)
    : CHtmlElement(element), m_row(element.As<IHTMLTableRow>(IID_IHTMLTableRow))
{
}

int CHtmlTableRow::GetRowIndex() const
{
    LONG index = -1;
    return m_row && SUCCEEDED(m_row->get_rowIndex(&index)) ? static_cast<int>(index) : -1;
}

int CHtmlTableRow::GetCellCount() const
{
    ComRef<IHTMLElementCollection> cells;
    LONG count = 0;
    if (m_row && SUCCEEDED(m_row->get_cells(cells.out())) && cells)
        cells->get_length(&count);
    return static_cast<int>(count);
}

CHtmlTableCell CHtmlTableRow::GetCell(int index) const
{
    ComRef<IHTMLElementCollection> cells;
    if (!m_row || FAILED(m_row->get_cells(cells.out())))
        return CHtmlTableCell();
    return CHtmlTableCell(GetChild(cells.get(), index));
}

// The index is a cell position, not a column. The new cell gets the standard starting content at
// once; a failure to set that content does not undo the insertion.
CHtmlTableCell CHtmlTableRow::InsertCell(int index) const
{
    ComRef<IDispatch> made;
    if (!m_row || FAILED(m_row->insertCell(index, made.out())))
        return CHtmlTableCell();
    CHtmlTableCell cell(ElementOf(made.get()));
    cell.SetInnerHtml(html_table::kNewCellHtml);
    return cell;
}

BOOL CHtmlTableRow::DeleteCell(int index) const { return m_row && SUCCEEDED(m_row->deleteCell(index)); }

CHtmlTable::CHtmlTable(const CHtmlElement& element) : CHtmlElement(element), m_table(element.As<IHTMLTable>(IID_IHTMLTable))
{
}

int CHtmlTable::GetRowCount() const
{
    ComRef<IHTMLElementCollection> rows;
    LONG count = 0;
    if (m_table && SUCCEEDED(m_table->get_rows(rows.out())) && rows)
        rows->get_length(&count);
    return static_cast<int>(count);
}

int CHtmlTable::GetColumnCount() const
{
    CHtmlTableAccess access(*this);
    return html_table::ColumnCount(access);
}

CHtmlTableRow CHtmlTable::GetRow(int index) const
{
    ComRef<IHTMLElementCollection> rows;
    if (!m_table || FAILED(m_table->get_rows(rows.out())))
        return CHtmlTableRow();
    return CHtmlTableRow(GetChild(rows.get(), index));
}

// The column is first translated into a cell number within the row, since spans make the two
// differ. A negative number means no cell was found there.
CHtmlTableCell CHtmlTable::GetCellAt(int row, int column, BOOL spanning) const
{
    CHtmlTableAccess access(*this);
    const int cell = html_table::CellAtColumn(access, row, column, spanning != FALSE);
    return cell >= 0 ? GetRow(row).GetCell(cell) : CHtmlTableCell();
}

// The row is looked up by index only after the edit succeeded, when that index refers to the new
// row.
CHtmlTableRow CHtmlTable::InsertRow(int index, int cells) const
{
    CHtmlTableAccess access(*this);
    return html_table::InsertRow(access, index, cells) ? GetRow(index) : CHtmlTableRow();
}

BOOL CHtmlTable::InsertColumn(int column) const
{
    CHtmlTableAccess access(*this);
    return html_table::InsertColumn(access, column) ? TRUE : FALSE;
}

void CHtmlTable::DeleteRow(int index) const
{
    CHtmlTableAccess access(*this);
    html_table::DeleteRow(access, index);
}

BOOL CHtmlTable::DeleteColumn(int column) const
{
    CHtmlTableAccess access(*this);
    return html_table::DeleteColumn(access, column) ? TRUE : FALSE;
}

void CHtmlTable::RemoveCoveredColumns() const
{
    CHtmlTableAccess access(*this);
    html_table::RemoveCoveredColumns(access);
}

namespace {

// The position in this table is the kind number that SetRules takes and GetRules returns, so the
// order must not change.
constexpr const char* kRuleNames[] = {"all", "rows", "cols", "none"};

// Shared body of the table's text setters, with the property chosen by a member pointer. The value
// goes in as a string and the browser parses it; a refusal is not reported.
void PutText(IHTMLTable* table, HRESULT (IHTMLTable::*put)(VARIANT), const CString& text)
{
    if (!table)
        return;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = Wide(text);
    (table->*put)(v);
    VariantClear(&v);
}

// Counterpart of PutText: a missing table or a failed read both give an empty string.
CString GetText(IHTMLTable* table, HRESULT (IHTMLTable::*get)(VARIANT*))
{
    if (!table)
        return CString();
    VARIANT v;
    VariantInit(&v);
    CString text = SUCCEEDED((table->*get)(&v)) ? TextOf(v) : CString();
    VariantClear(&v);
    return text;
}

}  // namespace

// A kind outside 0 to 3 leaves the table unchanged.
void CHtmlTable::SetRules(int kind) const
{
    if (!m_table || kind < 0 || kind > 3)
        return;
    WideArg wide(kRuleNames[kind]);
    m_table->put_rules(wide.value);
}

int CHtmlTable::GetRules() const
{
    if (!m_table)
        return 0;
    BSTR text = nullptr;
    const HRESULT hr = m_table->get_rules(&text);
    const CString rules = PlainText(hr, text);
    // Starts at 1 because "all" shares the answer 0 with an unset or other value, such as
    // "groups". Case is ignored.
    for (int kind = 1; kind <= 3; ++kind)
        if (rules.CompareNoCase(kRuleNames[kind]) == 0)
            return kind;
    return 0;
}

void CHtmlTable::SetBgColor(const CString& text) const { PutText(m_table.get(), &IHTMLTable::put_bgColor, text); }
void CHtmlTable::SetCellSpacing(const CString& text) const { PutText(m_table.get(), &IHTMLTable::put_cellSpacing, text); }
void CHtmlTable::SetCellPadding(const CString& text) const { PutText(m_table.get(), &IHTMLTable::put_cellPadding, text); }
void CHtmlTable::SetBorder(const CString& text) const { PutText(m_table.get(), &IHTMLTable::put_border, text); }
void CHtmlTable::SetBorderColor(const CString& text) const { PutText(m_table.get(), &IHTMLTable::put_borderColor, text); }
CString CHtmlTable::GetBgColor() const { return GetText(m_table.get(), &IHTMLTable::get_bgColor); }

CString CHtmlTable::GetCellSpacing() const
{
    const CString text = GetText(m_table.get(), &IHTMLTable::get_cellSpacing);
    // An unset attribute reads as empty; the browser then spaces cells by 2 pixels, so that figure
    // is given instead.
    return text.IsEmpty() ? CString("2") : text;
}

CString CHtmlTable::GetCellPadding() const
{
    const CString text = GetText(m_table.get(), &IHTMLTable::get_cellPadding);
    // Likewise the browser's own padding of 1 when none is set.
    return text.IsEmpty() ? CString("1") : text;
}

CString CHtmlTable::GetBorder() const
{
    const CString text = GetText(m_table.get(), &IHTMLTable::get_border);
    return text.IsEmpty() ? CString("0") : text;
}

CString CHtmlTable::GetBorderColor() const
{
    CString text = GetText(m_table.get(), &IHTMLTable::get_borderColor);
    // Upper case gives one spelling to compare, so #ff00aa and #FF00AA read the same. GetBgColor
    // leaves the case as it comes.
    text.MakeUpper();
    return text;
}

// --- the table edits over the document ------------------------------------------

int CHtmlTableAccess::RowCount() { return m_removed ? 0 : m_table.GetRowCount(); }
// Each of these calls walks from the table down to the row and cell again, so the numbers stay
// right after an earlier insertion or removal in the same edit.
int CHtmlTableAccess::CellCount(int row) { return m_table.GetRow(row).GetCellCount(); }
int CHtmlTableAccess::ColSpan(int row, int cell) { return m_table.GetRow(row).GetCell(cell).GetColSpan(); }
int CHtmlTableAccess::RowSpan(int row, int cell) { return m_table.GetRow(row).GetCell(cell).GetRowSpan(); }

bool CHtmlTableAccess::SetColSpan(int row, int cell, int span)
{
    return m_table.GetRow(row).GetCell(cell).SetColSpan(span) != FALSE;
}

// Goes through the row wrapper, so the cell also receives its starting content.
bool CHtmlTableAccess::InsertCell(int row, int cell) { return m_table.GetRow(row).InsertCell(cell).IsValid() != FALSE; }
bool CHtmlTableAccess::RemoveCell(int row, int cell) { return m_table.GetRow(row).GetCell(cell).RemoveNode() != FALSE; }

// The row has no cells yet; they are added by separate InsertCell calls. The returned row object
// is not needed and is released here.
bool CHtmlTableAccess::InsertEmptyRow(int index)
{
    ComRef<IDispatch> row;
    return m_table.Interface() && SUCCEEDED(m_table.Interface()->insertRow(index, row.out()));
}

bool CHtmlTableAccess::DeleteRow(int index)
{
    return m_table.Interface() && SUCCEEDED(m_table.Interface()->deleteRow(index));
}

// The wrapper still holds the detached table, whose rows could still be counted. The flag makes
// RowCount answer 0 from here on, so an edit sees that the table has gone.
void CHtmlTableAccess::RemoveTable()
{
    m_table.RemoveNode();
    m_removed = true;
}

CString CHtmlTableAccess::CellHtml(int row, int cell) { return m_table.GetRow(row).GetCell(cell).GetInnerHtml(); }

bool CHtmlTableAccess::SetCellHtml(int row, int cell, const CString& html)
{
    return m_table.GetRow(row).GetCell(cell).SetInnerHtml(html) != FALSE;
}

void CHtmlTableAccess::ReportError(const char* text)
{
    // The owner travels with the copied table wrapper, so SetOwner has to be called before the
    // edit. A table obtained through CHtmlTableCell::GetTable has no owner, and its messages fall
    // back to the main window.
    CWnd* owner = m_table.GetOwner();
    HWND window = owner ? owner->GetSafeHwnd() : nullptr;
    if (!window)
        if (CWnd* main = AfxGetMainWnd())
            window = main->GetSafeHwnd();
    ::MessageBoxA(window, text, "Error", MB_OK | MB_ICONERROR);
}

// --- images, rules, paragraphs -----------------------------------------------

CHtmlImage::CHtmlImage(const CHtmlElement& element)
    : CHtmlElement(element), m_image(element.As<IHTMLImgElement>(IID_IHTMLImgElement))
{
}

BOOL CHtmlImage::SetSource(const CString& source) const
{
    if (!m_image)
        return FALSE;
    WideArg wide(source);
    return SUCCEEDED(m_image->put_src(wide.value));
}

// Comes back as plain text, not in the 7-bit form; PlainText also frees the string.
CString CHtmlImage::GetHref() const
{
    BSTR href = nullptr;
    if (!m_image)
        return CString();
    const HRESULT hr = m_image->get_href(&href);
    return PlainText(hr, href);
}

CHtmlHRule::CHtmlHRule(const CHtmlElement& element)
    : CHtmlElement(element), m_rule(element.As<IHTMLHRElement>(IID_IHTMLHRElement))
{
}

BOOL CHtmlHRule::SetProperty(int kind, const CString& text) const
{
    if (!m_rule || kind < 0 || kind > 2)
        return FALSE;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = Wide(text);
    // The kind numbers must select the same properties here as in GetProperty.
    const HRESULT hr = kind == 0 ? m_rule->put_color(v) : kind == 1 ? m_rule->put_size(v) : m_rule->put_width(v);
    VariantClear(&v);
    return SUCCEEDED(hr);
}

CString CHtmlHRule::GetProperty(int kind) const
{
    if (!m_rule || kind < 0 || kind > 2)
        return CString();
    VARIANT v;
    VariantInit(&v);
    const HRESULT hr = kind == 0 ? m_rule->get_color(&v) : kind == 1 ? m_rule->get_size(&v) : m_rule->get_width(&v);
    CString text = SUCCEEDED(hr) ? TextOf(v) : CString();
    VariantClear(&v);
    // Covers an unset property and a failed read alike: size becomes "2" and width "100%", while
    // colour stays empty. An empty wrapper or a kind out of range has already returned "" above
    // and gets no default.
    if (text.IsEmpty())
        text = kind == 1 ? "2" : kind == 2 ? "100%" : "";
    text.MakeUpper();
    return text;
}

// The browser stores the opposite, noShade, so the value is turned round. A missing rule or a
// failed read answers FALSE, not shaded.
BOOL CHtmlHRule::HasShade() const
{
    VARIANT_BOOL noShade = VARIANT_FALSE;
    return m_rule && SUCCEEDED(m_rule->get_noShade(&noShade)) && noShade == VARIANT_FALSE;
}

BOOL CHtmlHRule::SetShade(BOOL on) const
{
    return m_rule && SUCCEEDED(m_rule->put_noShade(on ? VARIANT_FALSE : VARIANT_TRUE));
}

CHtmlParagraph::CHtmlParagraph(const CHtmlElement& element)
    : CHtmlElement(element), m_paragraph(element.As<IHTMLParaElement>(IID_IHTMLParaElement))
{
}

BOOL CHtmlParagraph::SetAlign(int align) const
{
    if (!m_paragraph)
        return FALSE;
    // The empty first entry lets the align number serve directly as the index: 3 picks "center".
    // Out of range values write "", leaving no explicit alignment.
    constexpr const char* kNames[] = {"", "left", "right", "center", "justify"};
    WideArg wide(align >= 1 && align <= 4 ? kNames[align] : "");
    return SUCCEEDED(m_paragraph->put_align(wide.value));
}

int CHtmlParagraph::GetAlign() const
{
    if (!m_paragraph)
        return -1;
    BSTR text = nullptr;
    const HRESULT hr = m_paragraph->get_align(&text);
    // A null string means the attribute is not set and answers -1; a string that is present but
    // empty answers 0 below.
    if (FAILED(hr) || !text)
        return -1;
    const CString align = PlainText(hr, text);
    if (align.IsEmpty())
        return 0;
    constexpr const char* kNames[] = {"left", "right", "center", "justify"};
    // This list has no empty first entry, so the position is shifted by one: "center" is found at
    // 2 and answers 3, the number SetAlign takes for it.
    for (int i = 0; i < 4; ++i)
        if (align.CompareNoCase(kNames[i]) == 0)
            return i + 1;
    return -1;
}
