// The editing interfaces of HtmlEditing.h over the document facade: each
// object names its element, range or style sheet by a handle of the page's
// table and runs short scripts through the facade.

#include "platform/web/HtmlEditing.h"

#include <QJsonArray>
#include <QWebEnginePage>

#include <string>

#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/web/detail/EngineInterfaces.h"
#include "platform/web/detail/Facade.h"
#include "platform/web/detail/ScriptBridge.h"

namespace tidemark::web::detail {
namespace {

// The one element a selection range holds when it is a control selection.
const QString kControlOf = QStringLiteral(
    "function controlOf(r) {"
    " if (!r) return null; var c = r.startContainer;"
    " if (c !== r.endContainer || c.nodeType !== 1 || r.endOffset - r.startOffset !== 1) return null;"
    " var n = c.childNodes[r.startOffset];"
    " return (n && n.nodeType === 1 && /^(IMG|TABLE|HR)$/.test(n.tagName)) ? n : null; }");

// Numbers become text here because attributes, style properties and editing commands take strings:
// a VT_I4 of 12 leaves as "12". Text, null and booleans pass through unchanged, and so does an
// undefined value, which PutAttr and RuleStyle::setAttribute test for before they run a script.
QJsonValue VariantText(const VARIANT& v)
{
    QJsonValue value = FromVariant(v);
    if (value.isDouble())
        return QString::number(value.toDouble());
    return value;
}

// Base of the objects that stand for one entry of the page's table. It keeps the number and not
// the element, so each call looks the entry up afresh with tm.el(a[0]); the handle therefore goes
// first in the argument list. Calls to Run and its relatives need "this->" in here, since the base
// class depends on the template parameter and plain names would not be found.
template <typename Interface>
class HandleObject : public FacadeObject<Interface> {
public:
    HandleObject(Link link, int handle) : FacadeObject<Interface>(std::move(link)), m_handle(handle) {}

protected:
    // An attribute of the element as VT_BSTR ("" when missing).
    HRESULT GetAttr(const char* name, VARIANT* p) const
    {
        return this->RunVariant(QStringLiteral("var v = tm.el(a[0]).getAttribute(a[1]); return v === null ? '' : v;"),
                                {m_handle, QLatin1String(name)}, p);
    }
    // Null and "" both remove the attribute, which matches GetAttr, where a missing attribute
    // reads as "". For example put_border with a VT_I4 of 2 arrives as the text "2" and sets
    // border="2", while put_border with an empty string leaves no border attribute behind.
    HRESULT PutAttr(const char* name, const VARIANT& v) const
    {
        const QJsonValue value = VariantText(v);
        // Refused before any script runs, so the attribute keeps its old value.
        if (value.isUndefined())
            return DISP_E_TYPEMISMATCH;
        return this->Run(QStringLiteral("var e = tm.el(a[0]);"
                                        " if (a[2] === null || a[2] === '') e.removeAttribute(a[1]); else e.setAttribute(a[1], String(a[2]));"),
                         {m_handle, QLatin1String(name), value});
    }
    // The expression is pasted into the script with the entry bound to e, so it has to be a
    // literal from the code and never text that came from a caller. On failure *p is 0, which can
    // also be a true answer; the returned result tells the two apart.
    HRESULT GetLong(const QString& expression, LONG* p) const
    {
        if (!p)
            return E_POINTER;
        QVariant value;
        const HRESULT hr = this->Run(QStringLiteral("var e = tm.el(a[0]); return ") + expression + QLatin1Char(';'),
                                     {m_handle}, &value);
        *p = SUCCEEDED(hr) ? static_cast<LONG>(value.toLongLong()) : 0;
        return hr;
    }
    // The body has to return the handle that tm.put gives for an element. ElementFrom turns the
    // script's result and that handle into an object or a failure code. The local pointer starts
    // as null, so *out is null whenever ElementFrom sets nothing.
    HRESULT ElementOut(const QString& body, const QJsonArray& args, IDispatch** out) const
    {
        if (!out)
            return E_POINTER;
        QVariant value;
        const HRESULT hr = this->Run(body, args, &value);
        IHTMLElement* element = nullptr;
        const HRESULT made = ElementFrom(this->m_link, hr, value, &element);
        *out = element;
        return made;
    }
    // The text passed in has to leave its elements in a script variable named "list", as the
    // callers for rows and cells do, because kPutAll is appended to it and runs in the same
    // script.
    HRESULT CollectionOut(const QString& list, IHTMLElementCollection** out) const
    {
        QVariant value;
        const HRESULT hr = this->Run(list + kPutAll, {m_handle}, &value);
        return CollectionFrom(this->m_link, hr, value, out);
    }

    // Number of the entry in the page's table, passed to scripts as a[0]. Code that receives a
    // handle from a script treats zero or less as "no such object", so an object should be built
    // on positive numbers only.
    int m_handle;
};

// The macro argument is pasted onto IID_ as well as used as a type, so it has to be the bare
// interface name. An object using it answers for that interface, IUnknown and IDispatch and
// nothing else: a Table asked for IID_IHTMLElement gives E_NOINTERFACE and a null pointer.
#define FACADE_QI(Interface)                                                         \
    HRESULT QueryInterface(REFIID riid, void** ppv) override                         \
    {                                                                                \
        if (!ppv)                                                                    \
            return E_POINTER;                                                        \
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_##Interface) \
            return Answer(ppv, static_cast<Interface*>(this));                       \
        *ppv = nullptr;                                                              \
        return E_NOINTERFACE;                                                        \
    }

// ---------------------------------------------------------------------------

IHTMLDOMNode* MakeNode(const Link& link, int handle);

// A node of whatever type, text and comments included. What it cannot answer itself it passes to
// an element object on the same handle, so a caller can get from a node to IHTMLElement or
// IHTMLTable. That element is a separate object with its own count, so equal nodes cannot be
// recognised by comparing IUnknown pointers.
class DomNode final : public HandleObject<IHTMLDOMNode> {
public:
    using HandleObject::HandleObject;
    // Public so that TxtRange::HandleOf can read the number, which is protected in the base.
    int Handle() const { return m_handle; }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IHTMLDOMNode)
            return Answer(ppv, static_cast<IHTMLDOMNode*>(this));
        *ppv = nullptr;
        // Type 1 is an element. A text node (type 3) or the document (type 9) has no element
        // interfaces, and *ppv is already null when the refusal is returned. The check costs one
        // script run for each such query.
        LONG type = 0;
        if (FAILED(get_nodeType(&type)) || type != 1)
            return E_NOINTERFACE;
        // MakeElement hands over one reference and a successful QueryInterface adds the caller's.
        // Releasing ours afterwards leaves the caller as sole owner, or drops the temporary object
        // if the interface was refused.
        IHTMLElement* element = MakeElement(m_link, m_handle);
        const HRESULT hr = element->QueryInterface(riid, ppv);
        element->Release();
        return hr;
    }

    HRESULT get_nodeType(LONG* p) override { return GetLong(QStringLiteral("e.nodeType"), p); }
    HRESULT get_parentNode(IHTMLDOMNode** p) override { return Node("return tm.put(tm.el(a[0]).parentNode);", p); }
    HRESULT get_previousSibling(IHTMLDOMNode** p) override { return Node("return tm.put(tm.el(a[0]).previousSibling);", p); }
    HRESULT get_nextSibling(IHTMLDOMNode** p) override { return Node("return tm.put(tm.el(a[0]).nextSibling);", p); }
    // Without deep, the children first move up in front of the node in their order, and then the
    // empty node goes: taking B out of <p>a<b>x<i>y</i></b>c</p> leaves <p>ax<i>y</i>c</p>. With
    // deep, the whole subtree goes along. A node without a parent makes the script throw, and the
    // call fails with nothing changed.
    HRESULT removeNode(VARIANT_BOOL deep, IHTMLDOMNode** removed) override
    {
        const HRESULT hr = Run(QStringLiteral(
                                   "var n = tm.el(a[0]); var p = n.parentNode; if (!p) throw new Error('not in a document');"
                                   " if (!a[1]) { while (n.firstChild) p.insertBefore(n.firstChild, n); }"
                                   " p.removeChild(n);"),
                               {m_handle, deep != 0});
        // The removed node comes back as a new object on the same handle, so it can be put in
        // again elsewhere with appendChild.
        if (removed)
            *removed = SUCCEEDED(hr) ? MakeNode(m_link, m_handle) : nullptr;
        return hr;
    }
    HRESULT appendChild(IHTMLDOMNode* child, IHTMLDOMNode** node) override
    {
        // The script needs a handle, which only a DomNode can give. A null child or another
        // implementation of the interface fails the cast and is refused. Both handles are looked
        // up in this object's page, so the child has to come from the same page.
        auto* other = dynamic_cast<DomNode*>(child);
        if (!other)
            return E_INVALIDARG;
        // A child that already has a place in the document is moved, not copied; the DOM takes it
        // out of its old parent first.
        const HRESULT hr = Run(QStringLiteral("tm.el(a[0]).appendChild(tm.el(a[1]));"), {m_handle, other->m_handle});
        if (node)
            *node = SUCCEEDED(hr) ? MakeNode(m_link, other->m_handle) : nullptr;
        return hr;
    }

private:
    // A missing neighbour is no error: the last sibling answers S_OK with a null *out. Code that
    // walks a list of siblings has to test the pointer, not the result, to find the end.
    HRESULT Node(const char* body, IHTMLDOMNode** out) const
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        QVariant value;
        const HRESULT hr = Run(QLatin1String(body), {m_handle}, &value);
        if (SUCCEEDED(hr) && value.toInt() > 0)
            *out = MakeNode(m_link, value.toInt());
        return hr;
    }
};

// Defined after the class because it needs the complete type, and declared before it because the
// class's own methods call it. The object is handed out without a further AddRef, so the caller
// takes over the reference it was created with and has to release it.
IHTMLDOMNode* MakeNode(const Link& link, int handle) { return new DomNode(link, handle); }

// ---------------------------------------------------------------------------

class TableCell final : public HandleObject<IHTMLTableCell> {
public:
    using HandleObject::HandleObject;
    FACADE_QI(IHTMLTableCell)

    HRESULT get_colSpan(LONG* p) override { return GetLong(QStringLiteral("e.colSpan"), p); }
    // Works on the property and not the attribute, so the getter gives 1 for a cell that has no
    // colspan in its markup.
    HRESULT put_colSpan(LONG v) override { return Run(QStringLiteral("tm.el(a[0]).colSpan = a[1];"), {m_handle, int(v)}); }
    HRESULT get_rowSpan(LONG* p) override { return GetLong(QStringLiteral("e.rowSpan"), p); }
    HRESULT put_rowSpan(LONG v) override { return Run(QStringLiteral("tm.el(a[0]).rowSpan = a[1];"), {m_handle, int(v)}); }
    // -1 for a cell that is not in a row, with S_OK.
    HRESULT get_cellIndex(LONG* p) override { return GetLong(QStringLiteral("e.cellIndex"), p); }
    HRESULT get_bgColor(VARIANT* p) override { return GetAttr("bgcolor", p); }
    HRESULT put_bgColor(VARIANT v) override { return PutAttr("bgcolor", v); }
};

class TableRow final : public HandleObject<IHTMLTableRow> {
public:
    using HandleObject::HandleObject;
    FACADE_QI(IHTMLTableRow)

    HRESULT get_rowIndex(LONG* p) override { return GetLong(QStringLiteral("e.rowIndex"), p); }
    // Holds both TD and TH cells, in document order.
    HRESULT get_cells(IHTMLElementCollection** p) override
    {
        return CollectionOut(QStringLiteral("var list = tm.el(a[0]).cells;"), p);
    }
    // The index is the DOM's: 0 up to the number of cells, or -1 to append. In a row of 3 cells, 3
    // and -1 both add at the end, and 4 makes the script throw, so the call fails. The new cell is
    // a TD.
    HRESULT insertCell(LONG index, IDispatch** cell) override
    {
        return ElementOut(QStringLiteral("return tm.put(tm.el(a[0]).insertCell(a[1]));"), {m_handle, int(index)}, cell);
    }
    // -1 deletes the last cell. Unlike insertCell, an index equal to the number of cells is out of
    // range and fails.
    HRESULT deleteCell(LONG index) override
    {
        return Run(QStringLiteral("tm.el(a[0]).deleteCell(a[1]);"), {m_handle, int(index)});
    }
};

class Table final : public HandleObject<IHTMLTable> {
public:
    using HandleObject::HandleObject;
    FACADE_QI(IHTMLTable)

    HRESULT get_rows(IHTMLElementCollection** p) override
    {
        // The rows of the head, the bodies and the foot together, so an index in this list is not
        // an index within one section.
        return CollectionOut(QStringLiteral("var list = tm.el(a[0]).rows;"), p);
    }
    // 0 up to the number of rows, or -1 to append; anything else throws in the script and comes
    // back as a failure. The new row has no cells until TableRow::insertCell adds them.
    HRESULT insertRow(LONG index, IDispatch** row) override
    {
        return ElementOut(QStringLiteral("return tm.put(tm.el(a[0]).insertRow(a[1]));"), {m_handle, int(index)}, row);
    }
    // With 3 rows the valid values are 0, 1, 2 and -1, the last one meaning the final row.
    HRESULT deleteRow(LONG index) override
    {
        return Run(QStringLiteral("tm.el(a[0]).deleteRow(a[1]);"), {m_handle, int(index)});
    }
    HRESULT get_rules(BSTR* p) override
    {
        return RunString(QStringLiteral("return tm.el(a[0]).getAttribute('rules') || '';"), {m_handle}, p);
    }
    // Writes the attribute even for an empty text, whereas the VARIANT setters below go through
    // PutAttr and remove it. The getter gives "" in both cases.
    HRESULT put_rules(BSTR v) override
    {
        return Run(QStringLiteral("tm.el(a[0]).setAttribute('rules', a[1]);"), {m_handle, ToQString(v)});
    }
    // The VARIANT properties from here on pass through GetAttr and PutAttr, so they store markup
    // text and not typed values: a cellSpacing set as VT_I4 4 reads back as the VT_BSTR "4", and
    // callers have to convert it themselves.
    HRESULT get_bgColor(VARIANT* p) override { return GetAttr("bgcolor", p); }
    HRESULT put_bgColor(VARIANT v) override { return PutAttr("bgcolor", v); }
    HRESULT get_borderColor(VARIANT* p) override { return GetAttr("bordercolor", p); }
    HRESULT put_borderColor(VARIANT v) override { return PutAttr("bordercolor", v); }
    HRESULT get_border(VARIANT* p) override { return GetAttr("border", p); }
    HRESULT put_border(VARIANT v) override { return PutAttr("border", v); }
    HRESULT get_cellSpacing(VARIANT* p) override { return GetAttr("cellspacing", p); }
    HRESULT put_cellSpacing(VARIANT v) override { return PutAttr("cellspacing", v); }
    HRESULT get_cellPadding(VARIANT* p) override { return GetAttr("cellpadding", p); }
    HRESULT put_cellPadding(VARIANT v) override { return PutAttr("cellpadding", v); }
};

class ParaElement final : public HandleObject<IHTMLParaElement> {
public:
    using HandleObject::HandleObject;
    FACADE_QI(IHTMLParaElement)

    // A missing attribute gives a null text, an empty one "".
    HRESULT get_align(BSTR* p) override
    {
        return RunString(QStringLiteral("return tm.el(a[0]).getAttribute('align');"), {m_handle}, p);
    }
    // An empty text is stored as align="" and not removed, so that get_align can still tell it
    // from a missing attribute.
    HRESULT put_align(BSTR v) override
    {
        return Run(QStringLiteral("tm.el(a[0]).setAttribute('align', a[1]);"), {m_handle, ToQString(v)});
    }
};

class ImgElement final : public HandleObject<IHTMLImgElement> {
public:
    using HandleObject::HandleObject;
    FACADE_QI(IHTMLImgElement)

    HRESULT get_src(BSTR* p) override
    {
        // The attribute as written in the markup. The src property, which get_href reads, is
        // resolved against the page's base: src="a.png" gives "a.png" here and a full address
        // there.
        return RunString(QStringLiteral("return tm.el(a[0]).getAttribute('src') || '';"), {m_handle}, p);
    }
    HRESULT put_src(BSTR v) override
    {
        return Run(QStringLiteral("tm.el(a[0]).setAttribute('src', a[1]);"), {m_handle, ToQString(v)});
    }
    HRESULT get_href(BSTR* p) override { return RunString(QStringLiteral("return tm.el(a[0]).src;"), {m_handle}, p); }
};

class HRElement final : public HandleObject<IHTMLHRElement> {
public:
    using HandleObject::HandleObject;
    FACADE_QI(IHTMLHRElement)

    HRESULT get_color(VARIANT* p) override { return GetAttr("color", p); }
    HRESULT put_color(VARIANT v) override { return PutAttr("color", v); }
    // Like the other VARIANT getters this gives the markup's text, "" when the attribute is
    // missing, and not the height the engine draws.
    HRESULT get_size(VARIANT* p) override { return GetAttr("size", p); }
    HRESULT put_size(VARIANT v) override { return PutAttr("size", v); }
    HRESULT get_width(VARIANT* p) override { return GetAttr("width", p); }
    HRESULT put_width(VARIANT v) override { return PutAttr("width", v); }
    // Presence alone decides, as for any HTML boolean attribute: noshade="" and noshade="false"
    // both count as set.
    HRESULT get_noShade(VARIANT_BOOL* p) override
    {
        return RunBool(QStringLiteral("return tm.el(a[0]).hasAttribute('noshade');"), {m_handle}, p);
    }
    HRESULT put_noShade(VARIANT_BOOL v) override
    {
        // Setting a false text would still switch the shading off, so clearing has to remove the
        // attribute. A VARIANT_TRUE is -1; comparing with zero turns it into a plain true for the
        // script.
        return Run(QStringLiteral("var e = tm.el(a[0]); if (a[1]) e.setAttribute('noshade', ''); else e.removeAttribute('noshade');"),
                   {m_handle, v != 0});
    }
};

// ---------------------------------------------------------------------------

class RuleStyle final : public HandleObject<IHTMLRuleStyle> {
public:
    using HandleObject::HandleObject;
    FACADE_QI(IHTMLRuleStyle)

    HRESULT getAttribute(BSTR name, LONG, VARIANT* value) override
    {
        // The handle is that of the rule, and style is its declaration block. The name is looked
        // up as a script property, as in "fontWeight". A property that the rule does not set reads
        // as "".
        return RunVariant(QStringLiteral("return tm.el(a[0]).style[a[1]];"), {m_handle, ToQString(name)}, value);
    }
    HRESULT setAttribute(BSTR name, VARIANT value, LONG) override
    {
        // A number is written as bare text, so 12 becomes "12" without a unit. Null clears the
        // property. The engine ignores a value it cannot parse without throwing, so S_OK does not
        // prove that the rule changed; reading the property back does.
        const QJsonValue v = VariantText(value);
        if (v.isUndefined())
            return DISP_E_TYPEMISMATCH;
        return Run(QStringLiteral("tm.el(a[0]).style[a[1]] = (a[2] === null ? '' : a[2]);"), {m_handle, ToQString(name), v});
    }
    HRESULT get_cssText(BSTR* p) override { return RunString(QStringLiteral("return tm.el(a[0]).style.cssText;"), {m_handle}, p); }
};

class StyleSheetRule final : public HandleObject<IHTMLStyleSheetRule> {
public:
    using HandleObject::HandleObject;
    FACADE_QI(IHTMLStyleSheetRule)

    HRESULT get_selectorText(BSTR* p) override
    {
        // Rules that are not style rules, such as @media, have no selectorText and answer "".
        return RunString(QStringLiteral("return tm.el(a[0]).selectorText || '';"), {m_handle}, p);
    }
    // No script runs here; the style object takes the rule's own handle. For a rule without a
    // style block the failure shows up later, when a property is read or written.
    HRESULT get_style(IHTMLRuleStyle** p) override
    {
        if (!p)
            return E_POINTER;
        *p = new RuleStyle(m_link, m_handle);
        return S_OK;
    }
};

// Uses the handle of the style sheet, not one of its own, and reads cssRules again on every call.
// Rules added through StyleSheet::addRule therefore show up in a collection obtained earlier, and
// indexes behind the insertion point shift by one.
class RulesCollection final : public HandleObject<IHTMLStyleSheetRulesCollection> {
public:
    using HandleObject::HandleObject;
    FACADE_QI(IHTMLStyleSheetRulesCollection)

    HRESULT get_length(LONG* p) override { return GetLong(QStringLiteral("e.cssRules.length"), p); }
    HRESULT item(LONG index, IHTMLStyleSheetRule** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        QVariant value;
        const HRESULT hr = Run(QStringLiteral("return tm.put(tm.el(a[0]).cssRules[a[1]]);"), {m_handle, int(index)}, &value);
        if (FAILED(hr))
            return hr;
        // Zero or less stands for no rule at this index. That is kept apart from a failed script,
        // such as the engine refusing to show the rules of a sheet from another origin, whose own
        // code is returned above.
        if (value.toInt() <= 0)
            return E_INVALIDARG;
        *out = new StyleSheetRule(m_link, value.toInt());
        return S_OK;
    }
};

class StyleSheet final : public HandleObject<IHTMLStyleSheet> {
public:
    using HandleObject::HandleObject;
    FACADE_QI(IHTMLStyleSheet)

    HRESULT get_href(BSTR* p) override { return RunString(QStringLiteral("return tm.el(a[0]).href;"), {m_handle}, p); }
    // The collection shares this sheet's handle, so making it runs no script and cannot tell
    // whether the rules are readable; get_length or item will.
    HRESULT get_rules(IHTMLStyleSheetRulesCollection** p) override
    {
        if (!p)
            return E_POINTER;
        *p = new RulesCollection(m_link, m_handle);
        return S_OK;
    }
    // The two texts are joined into one rule: "p" and "color: red" give "p {color: red}". A
    // negative index appends, so with 3 rules in the sheet -1 becomes 3 and *newIndex is 3. A rule
    // that does not parse, or an index beyond the end, throws in the script; *newIndex is then -1
    // and the result a failure.
    HRESULT addRule(BSTR selector, BSTR style, LONG index, LONG* newIndex) override
    {
        QVariant value;
        const HRESULT hr = Run(QStringLiteral("var s = tm.el(a[0]); var at = a[3] < 0 ? s.cssRules.length : a[3];"
                                              " return s.insertRule(a[1] + ' {' + a[2] + '}', at);"),
                               {m_handle, ToQString(selector), ToQString(style), int(index)}, &value);
        if (newIndex)
            *newIndex = SUCCEEDED(hr) ? value.toInt() : -1;
        return hr;
    }
};

// Has no handle, as there is one list per document; it is read live through document.styleSheets.
class StyleSheets final : public FacadeObject<IHTMLStyleSheetsCollection> {
public:
    using FacadeObject::FacadeObject;
    FACADE_QI(IHTMLStyleSheetsCollection)

    HRESULT get_length(LONG* p) override
    {
        if (!p)
            return E_POINTER;
        QVariant value;
        const HRESULT hr = Run(QStringLiteral("return document.styleSheets.length;"), {}, &value);
        *p = SUCCEEDED(hr) ? value.toInt() : 0;
        return hr;
    }
    HRESULT item(VARIANT* index, VARIANT* result) override
    {
        if (!index || !result)
            return E_POINTER;
        // Cleared first so that the caller finds an empty variant, and nothing to free, on the
        // failures below.
        VariantInit(result);
        const QJsonValue at = FromVariant(*index);
        // Sheets are found by position only; a name or any other text is refused.
        if (!at.isDouble())
            return E_INVALIDARG;
        QVariant value;
        const HRESULT hr = Run(QStringLiteral("return tm.put(document.styleSheets[a[0]]);"), {at.toInt()}, &value);
        if (FAILED(hr))
            return hr;
        if (value.toInt() <= 0)
            return E_INVALIDARG;
        // The variant takes over the new object's reference, so VariantClear on the caller's side
        // releases it.
        result->vt = VT_DISPATCH;
        result->pdispVal = new StyleSheet(m_link, value.toInt());
        return S_OK;
    }
};

// ---------------------------------------------------------------------------

class TxtRange final : public HandleObject<IHTMLTxtRange> {
public:
    using HandleObject::HandleObject;
    FACADE_QI(IHTMLTxtRange)

    HRESULT get_htmlText(BSTR* p) override
    {
        // A caret gives a null text. Otherwise the content is cloned into a detached DIV, which
        // leaves the page untouched. A range within a single text node gives bare text without the
        // tags around it: selecting "ol" in <b>bold</b> yields "ol".
        return RunString(QStringLiteral("var r = tm.el(a[0]); if (r.collapsed) return null;"
                                        " var d = document.createElement('div'); d.appendChild(r.cloneContents()); return d.innerHTML;"),
                         {m_handle}, p);
    }
    HRESULT get_text(BSTR* p) override { return RunString(QStringLiteral("return tm.el(a[0]).toString();"), {m_handle}, p); }
    // A range that encloses exactly one element answers with that element, not with its container:
    // for an image that is the second child of a P, the range runs from offset 1 to 2 and the
    // answer is the IMG. In other cases it is the common ancestor, or the parent element when that
    // ancestor is a text node.
    HRESULT parentElement(IHTMLElement** parent) override
    {
        QVariant value;
        const HRESULT hr = Run(QStringLiteral(
                                   "var r = tm.el(a[0]); var c = r.commonAncestorContainer;"
                                   " if (!r.collapsed && r.startContainer === r.endContainer && c.nodeType === 1"
                                   "     && r.endOffset - r.startOffset === 1 && c.childNodes[r.startOffset].nodeType === 1)"
                                   "   c = c.childNodes[r.startOffset];"
                                   " if (c.nodeType !== 1) c = c.parentElement; return tm.put(c);"),
                               {m_handle}, &value);
        return ElementFrom(m_link, hr, value, parent);
    }
    // The range is made the page's selection first, because execCommand works on the selection;
    // the user's former selection is lost. tm.clean is applied on both routes. After execCommand
    // the table entry is replaced by a copy of the new selection, so this object continues from
    // where the caret now is. On the direct route lastChild has to be read before insertNode,
    // which empties the fragment, and the range then collapses behind that node.
    HRESULT pasteHTML(BSTR html) override
    {
        // The engine's own insertion keeps the undo list and the caret; where
        // it refuses (not editable), the range takes the fragment directly.
        return Run(QStringLiteral(
                       "var r = tm.el(a[0]); var s = window.getSelection(); s.removeAllRanges(); s.addRange(r);"
                       " var done = false;"
                       " var html = tm.clean(a[1]);"
                       " if (r.startContainer.isContentEditable || document.designMode === 'on')"
                       "   done = document.execCommand('insertHTML', false, html);"
                       " if (!done) { r.deleteContents(); var f = r.createContextualFragment(html);"
                       "   var last = f.lastChild; r.insertNode(f); if (last) { r.setStartAfter(last); r.collapse(true); } }"
                       " else if (s.rangeCount) { tm.els[a[0]] = s.getRangeAt(0).cloneRange(); }"),
                   {m_handle, ToQString(html)});
    }
    // The old ranges have to go first: addRange does nothing while the selection already holds
    // one.
    HRESULT select() override
    {
        return Run(QStringLiteral("var s = window.getSelection(); s.removeAllRanges(); s.addRange(tm.el(a[0]));"), {m_handle});
    }
    // The range ends up around the element's content, with the element's own tags outside it. An
    // element object of another implementation, or one that yields no handle, is refused and the
    // range stays as it was.
    HRESULT moveToElementText(IHTMLElement* element) override
    {
        if (!element)
            return E_INVALIDARG;
        // The element's handle: its facade names it by its tag-independent id.
        IHTMLDOMNode* node = nullptr;
        if (FAILED(element->QueryInterface(IID_IHTMLDOMNode, reinterpret_cast<void**>(&node))) || !node)
            return E_INVALIDARG;
        // A plain number, so the node object can be released before the script uses the handle.
        const int handle = HandleOf(node);
        node->Release();
        if (handle <= 0)
            return E_INVALIDARG;
        return Run(QStringLiteral("tm.el(a[0]).selectNodeContents(tm.el(a[1]));"), {m_handle, handle});
    }
    // A nonzero argument collapses to the start, zero to the end. It moves this range alone; the
    // page's selection follows only after select().
    HRESULT collapse(VARIANT_BOOL start) override
    {
        return Run(QStringLiteral("tm.el(a[0]).collapse(a[1]);"), {m_handle, start != 0});
    }

    static int HandleOf(IHTMLDOMNode* node);
};

// The handle is that of the selected element itself, not of a DOM range as in TxtRange. Its length
// is fixed at 1 and index 0 is the one valid item. It keeps naming the same element when the user
// selects something else later.
class ControlRange final : public HandleObject<IHTMLControlRange> {
public:
    using HandleObject::HandleObject;
    FACADE_QI(IHTMLControlRange)

    HRESULT get_length(LONG* p) override
    {
        if (!p)
            return E_POINTER;
        *p = 1;
        return S_OK;
    }
    HRESULT item(LONG index, IHTMLElement** out) override
    {
        if (!out)
            return E_POINTER;
        *out = index == 0 ? MakeElement(m_link, m_handle) : nullptr;
        return index == 0 ? S_OK : E_INVALIDARG;
    }
};

// Has no handle and no state; each call asks for the window's selection of that moment. The text
// of kControlOf goes in front of the scripts that call controlOf, so that the function is defined
// where it is used.
class SelectionObject final : public FacadeObject<IHTMLSelectionObject> {
public:
    using FacadeObject::FacadeObject;
    FACADE_QI(IHTMLSelectionObject)

    HRESULT get_type(BSTR* p) override
    {
        // A mere caret is also "Text", since it is a range whose offsets are equal and so holds no
        // control. "None" means that the page has no range at all, as after empty().
        return RunString(kControlOf + QStringLiteral(
                                          "var s = window.getSelection(); if (!s.rangeCount) return 'None';"
                                          " return controlOf(s.getRangeAt(0)) ? 'Control' : 'Text';"),
                         {}, p);
    }
    // The script answers with a pair: 1 and the handle of a control element, or 0 and the handle
    // of a range. The range is a clone, so later changes of the user's selection do not move it.
    // With no selection the caller still gets a usable range, collapsed at the start of the body.
    HRESULT createRange(IDispatch** range) override
    {
        if (!range)
            return E_POINTER;
        *range = nullptr;
        QVariant value;
        const HRESULT hr = Run(kControlOf + QStringLiteral(
                                                "var s = window.getSelection(); var r;"
                                                " if (s.rangeCount) { r = s.getRangeAt(0);"
                                                "   var c = controlOf(r); if (c) return [1, tm.put(c)]; r = r.cloneRange(); }"
                                                " else { r = document.createRange(); r.setStart(document.body || document.documentElement, 0); }"
                                                " return [0, tm.put(r)];"),
                               {}, &value);
        if (FAILED(hr))
            return hr;
        const QVariantList answer = value.toList();
        if (answer.size() != 2 || answer[1].toInt() <= 0)
            return E_FAIL;
        // The caller receives a bare IDispatch and finds out which kind it has through
        // QueryInterface: a ControlRange refuses IID_IHTMLTxtRange and a TxtRange refuses
        // IID_IHTMLControlRange.
        if (answer[0].toInt() == 1)
            *range = static_cast<IHTMLControlRange*>(new ControlRange(m_link, answer[1].toInt()));
        else
            *range = static_cast<IHTMLTxtRange*>(new TxtRange(m_link, answer[1].toInt()));
        return S_OK;
    }
    // Drops the selection; the selected content stays in the document.
    HRESULT empty() override { return Run(QStringLiteral("window.getSelection().removeAllRanges();"), {}); }
};

// ---------------------------------------------------------------------------

// The plain (non-automation) interfaces of the document: counted, with the
// facade's script runner.
template <typename Interface>
class UnknownObject : public Interface, private tidemark::com::RefCounted {
public:
    explicit UnknownObject(Link link) : m_link(std::move(link)) {}
    ULONG AddRef() override { return this->AddRefCount(); }
    ULONG Release() override { return this->ReleaseCount(); }

protected:
    // self has to be cast to the requested interface already, because a void pointer can no longer
    // be adjusted to another base. The reference added here belongs to the caller.
    HRESULT Answer(void** ppv, void* self)
    {
        *ppv = self;
        AddRef();
        return S_OK;
    }
    // *value is written on failure too, so callers have to look at the result before they use it.
    HRESULT Run(const QString& body, const QJsonArray& args, QVariant* value = nullptr) const
    {
        ScriptAnswer answer = m_link->Run(body, args);
        if (value)
            *value = answer.value;
        return answer.hr;
    }

    // Shared way to the page. The page can go away while this object lives on, which is why Exec
    // tests the page pointer before using it directly.
    Link m_link;
};

// Row of the table that joins a command number of the old interface to an editing command. One row
// makes a command known to both QueryStatus and Exec.
struct EditCommand {
    DWORD id;
    const char* name;  // the engine's editing command
    bool latches;      // has a state the tool bar shows
};

// The rows with true are toggles whose state QueryStatus asks from the engine, at the price of a
// script run for each. The others are reported as enabled and never as latched. An id should occur
// once, since FindCommand stops at the first match.
constexpr EditCommand kCommands[] = {
    {IDM_BOLD, "bold", true},
    {IDM_ITALIC, "italic", true},
    {IDM_UNDERLINE, "underline", true},
    {IDM_STRIKETHROUGH, "strikeThrough", true},
    {IDM_JUSTIFYLEFT, "justifyLeft", true},
    {IDM_JUSTIFYCENTER, "justifyCenter", true},
    {IDM_JUSTIFYRIGHT, "justifyRight", true},
    {IDM_ORDERLIST, "insertOrderedList", true},
    {IDM_UNORDERLIST, "insertUnorderedList", true},
    {IDM_FORECOLOR, "foreColor", false},
    {IDM_BACKCOLOR, "backColor", false},
    {IDM_FONTNAME, "fontName", false},
    {IDM_FONTSIZE, "fontSize", false},
    {IDM_REMOVEFORMAT, "removeFormat", false},
    {IDM_HORIZONTALLINE, "insertHorizontalRule", false},
    {IDM_HYPERLINK, "createLink", false},
    {IDM_IMAGE, "insertImage", false},
    {IDM_UNDO, "undo", false},
    {IDM_REDO, "redo", false},
    {IDM_CUT, "cut", false},
    {IDM_COPY, "copy", false},
    {IDM_PASTE, "paste", false},
};

// The pointer leads into the constant table and stays valid; null means that the command has no
// row.
const EditCommand* FindCommand(DWORD id)
{
    for (const EditCommand& command : kCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

// Answers for the CGID_MSHTML group alone. Most commands go through the table to execCommand;
// modes, saving and the clipboard have routes of their own in Exec.
class CommandTarget final : public UnknownObject<IOleCommandTarget> {
public:
    using UnknownObject::UnknownObject;

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IOleCommandTarget)
            return Answer(ppv, static_cast<IOleCommandTarget*>(this));
        *ppv = nullptr;
        return E_NOINTERFACE;
    }

    // Each entry is answered on its own: an unknown command gets flags of 0 and the call still
    // returns S_OK, so callers have to read cmdf to learn whether a command is supported.
    HRESULT QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT*) override
    {
        if (!group || !(*group == CGID_MSHTML))
            return OLECMDERR_E_UNKNOWNGROUP;
        if (!commands)
            return E_POINTER;
        for (ULONG i = 0; i < count; ++i) {
            OLECMD& command = commands[i];
            command.cmdf = 0;
            if (command.cmdID == IDM_BROWSEMODE || command.cmdID == IDM_EDITMODE) {
                const bool design = DesignMode();
                // Exactly one of the two modes is latched. With design mode on, IDM_EDITMODE gives
                // true == true and is latched, while IDM_BROWSEMODE gives false == true and is
                // not; with it off, IDM_BROWSEMODE gives false == false and is latched.
                command.cmdf = OLECMDF_SUPPORTED | OLECMDF_ENABLED |
                               ((command.cmdID == IDM_EDITMODE) == design ? OLECMDF_LATCHED : 0);
                continue;
            }
            const EditCommand* known = FindCommand(command.cmdID);
            if (!known)
                continue;
            command.cmdf = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
            if (known->latches) {
                QVariant state;
                // A script that fails leaves the command enabled but not latched, and the
                // remaining entries are still answered.
                if (SUCCEEDED(Run(QStringLiteral("return document.queryCommandState(a[0]);"), {QLatin1String(known->name)}, &state)) &&
                    state.toBool())
                    command.cmdf |= OLECMDF_LATCHED;
            }
        }
        return S_OK;
    }

    // The order of the tests matters: the fixed cases come first, then the table lookup, then the
    // query for a font value, and only what is left reaches the engine as a change to the
    // document.
    HRESULT Exec(const GUID* group, DWORD id, DWORD, VARIANT* in, VARIANT* out) override
    {
        if (!group || !(*group == CGID_MSHTML))
            return OLECMDERR_E_UNKNOWNGROUP;
        switch (id) {
        // Accepted without any effect, so a host that switches these settings on does not take the
        // answer for an error.
        case IDM_KEEPSELECTION:
        case IDM_AUTOURLDETECT_MODE:
            return S_OK;
        case IDM_BROWSEMODE:
        case IDM_EDITMODE:
            return Run(QStringLiteral("document.designMode = a[0] ? 'on' : 'off';"), {id == IDM_EDITMODE});
        case IDM_SAVEAS:
            return SaveAs(in);
        case IDM_OPEN:
            return OLECMDERR_E_NOTSUPPORTED;
        default:
            break;
        }
        const EditCommand* known = FindCommand(id);
        if (!known)
            return OLECMDERR_E_NOTSUPPORTED;
        // No argument becomes a null, which the script below turns into undefined for execCommand.
        // An argument is text by then if it was a number: IDM_FONTSIZE with a VT_I4 of 3 passes
        // "3".
        const QJsonValue value = in ? VariantText(*in) : QJsonValue(QJsonValue::Null);
        // An output without an input asks for the current value. It has to be caught before
        // execCommand, which would otherwise run the font command with no value. When both are
        // given the value is set and out is left alone.
        if (out && !in && (id == IDM_FONTNAME || id == IDM_FONTSIZE))
            return QueryValue(id, out);
        if ((id == IDM_HYPERLINK || id == IDM_IMAGE) && !value.isString())
            return OLECMDERR_E_NOTSUPPORTED;  // would ask the user for the address
        if (id == IDM_CUT || id == IDM_COPY || id == IDM_PASTE) {
            // The clipboard needs the engine's own actions (a script may not reach it).
            QWebEnginePage* page = m_link->page.data();
            // The page object may have been destroyed while the host still holds this target.
            if (!page)
                return RPC_E_DISCONNECTED;
            // triggerAction returns nothing, so the S_OK below says that the action was started
            // and not that the clipboard or the document has already changed.
            page->triggerAction(id == IDM_CUT ? QWebEnginePage::Cut : id == IDM_COPY ? QWebEnginePage::Copy
                                                                                       : QWebEnginePage::Paste);
            return S_OK;
        }
        QVariant done;
        const HRESULT hr = Run(QStringLiteral("return document.execCommand(a[0], false, a[1] === null ? undefined : String(a[1]));"),
                               {QLatin1String(known->name), value.isUndefined() ? QJsonValue(QJsonValue::Null) : value}, &done);
        if (FAILED(hr))
            return hr;
        // execCommand answers false when the command cannot be applied at this place, for example
        // outside editable content. That is reported apart from a script that failed.
        return done.toBool() ? S_OK : OLECMDERR_E_DISABLED;
    }

private:
    bool DesignMode() const
    {
        QVariant on;
        return SUCCEEDED(Run(QStringLiteral("return document.designMode === 'on';"), {}, &on)) && on.toBool();
    }
    // The variant is cleared first, so it stays empty if the script fails. A font name comes back
    // as a VT_BSTR that the caller has to free, a size as a VT_I4.
    HRESULT QueryValue(DWORD id, VARIANT* out) const
    {
        VariantInit(out);
        QVariant value;
        const HRESULT hr = Run(QStringLiteral("return document.queryCommandValue(a[0]);"),
                               {id == IDM_FONTNAME ? QStringLiteral("fontName") : QStringLiteral("fontSize")}, &value);
        if (FAILED(hr))
            return hr;
        QString text = value.toString();
        if (id == IDM_FONTNAME) {
            // The engine quotes family names that contain spaces; "Courier New" with its quotes
            // becomes the plain name, which can be compared with a list of fonts.
            text.remove(QLatin1Char('"'));
            out->vt = VT_BSTR;
            out->bstrVal = ToBstr(text);
        } else {
            out->vt = VT_I4;
            // A size on the HTML scale of 1 to 7. An empty or non-numeric answer gives 0.
            out->lVal = text.toInt();
        }
        return S_OK;
    }
    // The path has to come in as text; with none there is no dialog to ask for it, just
    // E_INVALIDARG. What is written is the markup of the root element as it stands now, with
    // script changes included, encoded as UTF-8. The doctype lies outside the root element and is
    // not part of it.
    HRESULT SaveAs(VARIANT* in) const
    {
        const QJsonValue path = in ? FromVariant(*in) : QJsonValue();
        if (!path.isString() || path.toString().isEmpty())
            return E_INVALIDARG;
        QVariant markup;
        const HRESULT hr = Run(QStringLiteral("return document.documentElement.outerHTML;"), {}, &markup);
        if (FAILED(hr))
            return hr;
        const QByteArray bytes = markup.toString().toUtf8();
        // The error code has to be read straight after the failed call, before another system call
        // can overwrite it. A full disk is told apart; other causes are reported as denied access.
        if (!ReplaceFileContent(path.toString().toUtf8().constData(), bytes.constData(), static_cast<size_t>(bytes.size())))
            return ::GetLastError() == ERROR_DISK_FULL ? STG_E_WRITEFAULT : STG_E_ACCESSDENIED;
        return S_OK;
    }
};

class PersistStream final : public UnknownObject<IPersistStreamInit> {
public:
    using UnknownObject::UnknownObject;

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IPersistStreamInit)
            return Answer(ppv, static_cast<IPersistStreamInit*>(this));
        *ppv = nullptr;
        return E_NOINTERFACE;
    }

    // The stream is read to its end before the document is touched, so a read error halfway leaves
    // the old page in place. Decoding the whole at once also keeps UTF-8 characters intact that
    // fall across the border of two 4096-byte blocks.
    HRESULT Load(IStream* stream) override
    {
        if (!stream)
            return E_POINTER;
        QByteArray bytes;
        char buffer[4096];
        for (;;) {
            ULONG read = 0;
            const HRESULT hr = stream->Read(buffer, sizeof buffer, &read);
            if (FAILED(hr))
                return hr;
            // Appended before the end is tested, because a read that returns S_FALSE at the end of
            // the stream may still have delivered its last bytes.
            bytes.append(buffer, static_cast<qsizetype>(read));
            if (hr != S_OK || read == 0)
                break;
        }
        return Replace(QString::fromUtf8(bytes));
    }
    // A minimal page with a body, taking the same path as loaded text, so that ranges and commands
    // have a place to work in.
    HRESULT InitNew() override { return Replace(QStringLiteral("<html><head></head><body></body></html>")); }

private:
    // The parsed text takes the place of the document's root element; a
    // refresh it asks for is dropped before it could take effect.
    HRESULT Replace(const QString& html) const
    {
        // Removals are made in the parsed copy, before it is imported, so what they drop never
        // enters the live page. querySelectorAll gives a fixed list, which is why deleting entries
        // during the loop skips none. The root belongs to another document and is imported before
        // it replaces the old one. tm.strip runs only if the page carries the __tidemarkInert
        // mark.
        return Run(QStringLiteral(
                       "var p = new DOMParser().parseFromString(a[0], 'text/html');"
                       " var metas = p.querySelectorAll('meta[http-equiv]');"
                       " for (var i = 0; i < metas.length; ++i)"
                       "   if (/refresh/i.test(metas[i].getAttribute('http-equiv'))) metas[i].parentNode.removeChild(metas[i]);"
                       " if (window.__tidemarkInert) tm.strip(p);"
                       " var root = document.importNode(p.documentElement, true);"
                       " document.replaceChild(root, document.documentElement);"),
                   {html});
    }
};

// ---------------------------------------------------------------------------

HRESULT ElementExtension(const Link& link, int handle, REFIID riid, void** ppv)
{
    *ppv = nullptr;
    // Every handle can serve as a node, so no tag is checked and no script runs here; DomNode asks
    // for the node type when it needs it.
    if (riid == IID_IHTMLDOMNode) {
        *ppv = MakeNode(link, handle);
        return S_OK;
    }
    // The tag names an interface may be used on, with "|" between alternatives. An interface
    // missing from this list is refused before a script is run.
    const char* tag = riid == IID_IHTMLTable       ? "TABLE"
                      : riid == IID_IHTMLTableRow  ? "TR"
                      : riid == IID_IHTMLTableCell ? "TD|TH"
                      : riid == IID_IHTMLParaElement ? "P"
                      : riid == IID_IHTMLImgElement ? "IMG"
                      : riid == IID_IHTMLHRElement  ? "HR"
                                                    : nullptr;
    if (!tag)
        return E_NOINTERFACE;
    // Upper case, because tagName keeps the case of the source in XML documents. The names are
    // compared whole: for a TH cell "TD|TH" splits into "TD" and "TH" and the second one matches.
    // A failed script counts as a mismatch.
    const ScriptAnswer answer = link->Run(QStringLiteral("return tm.el(a[0]).tagName.toUpperCase();"), {handle});
    if (FAILED(answer.hr) || !QString::fromLatin1(tag).split(QLatin1Char('|')).contains(answer.value.toString()))
        return E_NOINTERFACE;
    // The casts matter, since the pointer is stored as void and has to be that of the interface.
    // The last branch takes whatever is left to be IHTMLHRElement, so a new interface needs its
    // own branch here as well as a tag above.
    if (riid == IID_IHTMLTable)
        *ppv = static_cast<IHTMLTable*>(new Table(link, handle));
    else if (riid == IID_IHTMLTableRow)
        *ppv = static_cast<IHTMLTableRow*>(new TableRow(link, handle));
    else if (riid == IID_IHTMLTableCell)
        *ppv = static_cast<IHTMLTableCell*>(new TableCell(link, handle));
    else if (riid == IID_IHTMLParaElement)
        *ppv = static_cast<IHTMLParaElement*>(new ParaElement(link, handle));
    else if (riid == IID_IHTMLImgElement)
        *ppv = static_cast<IHTMLImgElement*>(new ImgElement(link, handle));
    else
        *ppv = static_cast<IHTMLHRElement*>(new HRElement(link, handle));
    return S_OK;
}

// The three ids ending in OfDocument choose an object rather than name its interface: the caller
// gets an IHTMLSelectionObject, IHTMLStyleSheetsCollection or IHTMLTxtRange and has to treat the
// pointer as that type. The objects themselves do not answer these ids in QueryInterface.
HRESULT DocumentExtension(const Link& link, REFIID riid, void** ppv)
{
    *ppv = nullptr;
    if (riid == IID_IOleCommandTarget)
        *ppv = static_cast<IOleCommandTarget*>(new CommandTarget(link));
    else if (riid == IID_IPersistStreamInit)
        *ppv = static_cast<IPersistStreamInit*>(new PersistStream(link));
    else if (riid == IID_SelectionOfDocument)
        *ppv = static_cast<IHTMLSelectionObject*>(new SelectionObject(link));
    else if (riid == IID_SheetsOfDocument)
        *ppv = static_cast<IHTMLStyleSheetsCollection*>(new StyleSheets(link));
    else if (riid == IID_BodyRangeOfDocument) {
        // This object needs a table entry of its own, so a range around the body's content, or the
        // root's if there is no body, is created in the page first. If that fails the interface is
        // reported as missing.
        const ScriptAnswer answer = link->Run(
            QStringLiteral("var r = document.createRange(); r.selectNodeContents(document.body || document.documentElement); return tm.put(r);"),
            {});
        if (FAILED(answer.hr) || answer.value.toInt() <= 0)
            return E_NOINTERFACE;
        *ppv = static_cast<IHTMLTxtRange*>(new TxtRange(link, answer.value.toInt()));
    } else
        return E_NOINTERFACE;
    return S_OK;
}

// Registers both functions while static objects are being initialised, so nobody has to call in
// here by name. The value is of no interest; the variable exists to run the lambda. Code reached
// from it should not count on globals of other source files being ready yet.
const bool g_registered = [] {
    RegisterElementExtension(&ElementExtension);
    RegisterDocumentExtension(&DocumentExtension);
    return true;
}();

// A null node and a node of another implementation both fail the cast and give 0, which
// moveToElementText turns into E_INVALIDARG.
int TxtRange::HandleOf(IHTMLDOMNode* node)
{
    auto* object = dynamic_cast<DomNode*>(node);
    return object ? object->Handle() : 0;
}

}  // namespace
}  // namespace tidemark::web::detail
