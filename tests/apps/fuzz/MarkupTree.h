#pragma once
// A document tree in memory behind the element interfaces the HTML editor's
// wrappers use (elements, nodes, collections, inline styles, tables, rows and
// paragraphs), built by a small tolerant reader of markup that shapes trees
// as the engine's parser does where the editor's code depends on it (void
// elements, paragraphs closed by blocks, table parts only inside tables,
// misplaced content moved before its table, a depth limit). It lets a fuzz
// entry run the editor's own code on any markup without the engine.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/web/HtmlEditing.h"

namespace markup_tree {

// The engine's reader stops nesting at this depth; deeper elements become
// siblings at the limit.
constexpr size_t kMaxDepth = 512;

class Node final : public IHTMLElement,
                   public IHTMLDOMNode,
                   public IHTMLTable,
                   public IHTMLTableRow,
                   public IHTMLParaElement {
public:
    enum class Kind { kElement, kText, kComment };
    using Attribute = std::pair<std::u16string, std::u16string>;  // lower-case name, value

    Node(Kind kind, std::u16string tagOrText);

    Kind kind() const { return m_kind; }
    const std::u16string& tag() const { return m_tag; }  // upper case; empty for text
    const std::u16string& text() const { return m_text; }
    const std::vector<Attribute>& attributes() const { return m_attributes; }
    const std::vector<Node*>& children() const { return m_children; }
    Node* parent() const { return m_parent; }
    const std::u16string* FindAttribute(std::u16string_view name) const;
    void PutAttribute(std::u16string_view name, std::u16string value);
    bool EraseAttribute(std::u16string_view name);
    std::u16string Markup(bool outer) const;

    // Tree edits; the parent holds one reference of each child.
    void InsertChild(size_t at, Node* child);  // takes the caller's reference
    void AppendChild(Node* child) { InsertChild(m_children.size(), child); }
    Node* Detach();  // the reference the parent held, now the caller's
    size_t IndexInParent() const;

    // IUnknown, IDispatch
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

    // IHTMLElement
    HRESULT get_tagName(BSTR* p) override;
    HRESULT get_id(BSTR* p) override;
    HRESULT put_id(BSTR v) override;
    HRESULT get_className(BSTR* p) override;
    HRESULT put_className(BSTR v) override;
    HRESULT get_innerHTML(BSTR* p) override;
    HRESULT put_innerHTML(BSTR v) override;
    HRESULT get_innerText(BSTR* p) override;
    HRESULT put_innerText(BSTR v) override;
    HRESULT get_outerHTML(BSTR* p) override;
    HRESULT put_outerHTML(BSTR v) override;
    HRESULT getAttribute(BSTR name, LONG flags, VARIANT* value) override;
    HRESULT setAttribute(BSTR name, VARIANT value, LONG flags) override;
    HRESULT removeAttribute(BSTR name, LONG flags, VARIANT_BOOL* had) override;
    HRESULT get_parentElement(IHTMLElement** p) override;
    HRESULT get_children(IDispatch** p) override;
    HRESULT get_all(IDispatch** p) override;
    HRESULT get_style(IHTMLStyle** p) override;
    HRESULT click() override { return S_OK; }
    HRESULT scrollIntoView(VARIANT) override { return S_OK; }
    HRESULT insertAdjacentHTML(BSTR where, BSTR html) override;

    // IHTMLDOMNode
    HRESULT get_nodeType(LONG* p) override;
    HRESULT get_parentNode(IHTMLDOMNode** p) override;
    HRESULT get_previousSibling(IHTMLDOMNode** p) override;
    HRESULT get_nextSibling(IHTMLDOMNode** p) override;
    HRESULT removeNode(VARIANT_BOOL deep, IHTMLDOMNode** removed) override;
    HRESULT appendChild(IHTMLDOMNode* child, IHTMLDOMNode** node) override;

    // IHTMLTable (tables only)
    HRESULT get_rows(IHTMLElementCollection** p) override;
    HRESULT insertRow(LONG index, IDispatch** row) override;
    HRESULT deleteRow(LONG index) override;
    HRESULT get_rules(BSTR* p) override;
    HRESULT put_rules(BSTR v) override;
    HRESULT get_bgColor(VARIANT* p) override { return GetText(u"bgcolor", p); }
    HRESULT put_bgColor(VARIANT v) override { return PutText(u"bgcolor", v); }
    HRESULT get_borderColor(VARIANT* p) override { return GetText(u"bordercolor", p); }
    HRESULT put_borderColor(VARIANT v) override { return PutText(u"bordercolor", v); }
    HRESULT get_border(VARIANT* p) override { return GetText(u"border", p); }
    HRESULT put_border(VARIANT v) override { return PutText(u"border", v); }
    HRESULT get_cellSpacing(VARIANT* p) override { return GetText(u"cellspacing", p); }
    HRESULT put_cellSpacing(VARIANT v) override { return PutText(u"cellspacing", v); }
    HRESULT get_cellPadding(VARIANT* p) override { return GetText(u"cellpadding", p); }
    HRESULT put_cellPadding(VARIANT v) override { return PutText(u"cellpadding", v); }

    // IHTMLTableRow (rows only)
    HRESULT get_rowIndex(LONG* p) override;
    HRESULT get_cells(IHTMLElementCollection** p) override;
    HRESULT insertCell(LONG index, IDispatch** cell) override;
    HRESULT deleteCell(LONG index) override;

    // IHTMLParaElement (paragraphs only)
    HRESULT get_align(BSTR* p) override;
    HRESULT put_align(BSTR v) override;

private:
    ~Node();
    void AppendMarkup(std::u16string& out, bool outer) const;
    HRESULT GetText(std::u16string_view name, VARIANT* p) const;
    HRESULT PutText(std::u16string_view name, const VARIANT& v);
    std::vector<Node*> Rows();
    std::vector<Node*> Cells();
    HRESULT ReplaceChildren(std::u16string_view markup);

    Kind m_kind;
    std::u16string m_tag;
    std::u16string m_name;  // lower case, as written
    bool m_void = false;
    bool m_rawText = false;
    std::u16string m_text;
    std::vector<Attribute> m_attributes;
    std::vector<Node*> m_children;
    Node* m_parent = nullptr;
    ULONG m_refs = 1;
};

// A document <HTML><HEAD></HEAD><BODY>markup</BODY></HTML>.
class Document {
public:
    explicit Document(std::u16string_view bodyMarkup);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    Node* Html() const { return m_html; }
    // Every element under the root (the root included), in document order.
    std::vector<const Node*> Elements() const;
    // Where a parent and a child disagree about each other, or a child is
    // in the tree twice; empty when the tree is whole.
    std::string Fault() const;

private:
    Node* m_html;
};

// The markup's nodes as the engine's reader would place them under the
// context element, the references the caller's.
std::vector<Node*> ParseFragment(std::u16string_view markup, const Node& context);

}  // namespace markup_tree
