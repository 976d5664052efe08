// The document facade of HtmlDocument.h: COM objects whose methods run
// short scripts in the page through ScriptBridge.

#include "platform/web/HtmlDocument.h"

#include <QJsonArray>
#include <QPointer>
#include <QWebEnginePage>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/web/detail/Facade.h"
#include "platform/web/detail/ScriptBridge.h"

namespace tidemark::web::detail {

// Runs a script body in the linked page under the link's token; the classes below reach the page
// through scripts of this kind. Arguments travel as a JSON array that the script reads as a[0],
// a[1] and so on. Elements stay on the page side: a script turns one into an integer handle with
// tm.put, C++ keeps the integer, and a later script turns it back with tm.el. Document, element,
// style and collection objects pass the same link along, so they all address one page and one
// token.
ScriptAnswer DocumentLink::Run(const QString& body, const QJsonArray& args) const
{
    return RunFacadeScript(page.data(), token, body, args);
}

// An element's answer (a handle, 0 for none) as an element object.
HRESULT ElementFrom(const Link& link, HRESULT hr, const QVariant& value, IHTMLElement** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The out pointer is already null here, so a failed script leaves the caller with null and the
    // script's own error code.
    if (FAILED(hr))
        return hr;
    // toInt gives 0 for a value that is no number, so such an answer is treated like "no element".
    const int handle = value.toInt();
    if (handle > 0)
        *out = MakeElement(link, handle);
    // Finding no element still counts as success. A caller has to test the pointer as well as the
    // result, for example after asking for the parent of the root element.
    return S_OK;
}

// Turns a script's list of handles into a collection object. An empty list gives a collection of
// length 0, not null; null is left only when the script failed.
HRESULT CollectionFrom(const Link& link, HRESULT hr, const QVariant& value, IHTMLElementCollection** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (FAILED(hr))
        return hr;
    std::vector<int> handles;
    for (const QVariant& item : value.toList())
        handles.push_back(item.toInt());
    *out = MakeCollection(link, std::move(handles));
    return S_OK;
}

// Tail for scripts that have already declared a variable named list. It puts each entry and
// returns the handles in list order, so three elements come back as three integers. DOM lists such
// as getElementsByTagName are live, while the returned array is a snapshot of the moment the
// script ran.
const QString kPutAll = QStringLiteral("var r = []; for (var i = 0; i < list.length; ++i) r.push(tm.put(list[i])); return r;");


namespace {

struct Extensions {
    std::vector<ElementExtension> elements;
    std::vector<DocumentExtension> documents;
};

// The function-local static is created on the first call, so registration works whichever source
// file's static initialisers run first. The object is never deleted, so no destructor can take the
// lists away during program exit.
Extensions& TheExtensions()
{
    static auto* extensions = new Extensions;  // registered from static initialisers; GUI thread
    return *extensions;
}

}  // namespace

void RegisterElementExtension(ElementExtension extension) { TheExtensions().elements.push_back(extension); }
void RegisterDocumentExtension(DocumentExtension extension) { TheExtensions().documents.push_back(extension); }

// Asks the extensions in the order they were registered, and the first to succeed decides the
// answer. The handle goes along so that an extension can address the same element. ppv must not be
// null: it is written without a check when nobody answers, and HtmlElement::QueryInterface tests
// it beforehand.
HRESULT QueryElementExtensions(const Link& link, int handle, REFIID riid, void** ppv)
{
    for (ElementExtension extension : TheExtensions().elements)
        if (SUCCEEDED(extension(link, handle, riid, ppv)))
            return S_OK;
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// The document's counterpart of QueryElementExtensions: first success wins, and ppv has to be
// checked by the caller.
HRESULT QueryDocumentExtensions(const Link& link, REFIID riid, void** ppv)
{
    for (DocumentExtension extension : TheExtensions().documents)
        if (SUCCEEDED(extension(link, riid, ppv)))
            return S_OK;
    *ppv = nullptr;
    return E_NOINTERFACE;
}

namespace {

// ---------------------------------------------------------------------------

class HtmlStyle final : public FacadeObject<IHTMLStyle> {
public:
    HtmlStyle(Link link, int handle) : FacadeObject(std::move(link)), m_handle(handle) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IHTMLStyle)
            return Answer(ppv, static_cast<IHTMLStyle*>(this));
        *ppv = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT get_color(VARIANT* p) override { return GetVariant("color", p); }
    HRESULT put_color(VARIANT v) override { return Put("color", v); }
    HRESULT get_backgroundColor(VARIANT* p) override { return GetVariant("backgroundColor", p); }
    HRESULT put_backgroundColor(VARIANT v) override { return Put("backgroundColor", v); }
    HRESULT get_fontFamily(BSTR* p) override { return GetString("fontFamily", p); }
    HRESULT put_fontFamily(BSTR v) override { return PutString("fontFamily", v); }
    HRESULT get_fontSize(VARIANT* p) override { return GetVariant("fontSize", p); }
    HRESULT put_fontSize(VARIANT v) override { return Put("fontSize", v); }
    HRESULT get_fontWeight(BSTR* p) override { return GetString("fontWeight", p); }
    HRESULT put_fontWeight(BSTR v) override { return PutString("fontWeight", v); }
    HRESULT get_display(BSTR* p) override { return GetString("display", p); }
    HRESULT put_display(BSTR v) override { return PutString("display", v); }
    HRESULT get_width(VARIANT* p) override { return GetVariant("width", p); }
    HRESULT put_width(VARIANT v) override { return Put("width", v); }
    HRESULT get_height(VARIANT* p) override { return GetVariant("height", p); }
    HRESULT put_height(VARIANT v) override { return Put("height", v); }
    HRESULT get_cssText(BSTR* p) override { return GetString("cssText", p); }
    HRESULT put_cssText(BSTR v) override { return PutString("cssText", v); }
    // The attribute name is used directly as a key of the style object, so it takes the script
    // spelling, such as backgroundColor. The flags argument is ignored.
    HRESULT getAttribute(BSTR name, LONG, VARIANT* value) override { return GetVariant(ToQString(name), value); }
    HRESULT setAttribute(BSTR name, VARIANT value, LONG) override { return Put(ToQString(name), value); }

private:
    HRESULT GetString(const QString& property, BSTR* p) const
    {
        return RunString(QStringLiteral("return tm.el(a[0]).style[a[1]];"), {m_handle, property}, p);
    }
    HRESULT GetVariant(const QString& property, VARIANT* p) const
    {
        return RunVariant(QStringLiteral("return tm.el(a[0]).style[a[1]];"), {m_handle, property}, p);
    }
    // Strings are assigned as they come, with no unit added. cssText takes this route too, since
    // it is an ordinary key of the style object, and assigning it replaces the whole inline style.
    HRESULT PutString(const QString& property, BSTR v) const
    {
        return Run(QStringLiteral("tm.el(a[0]).style[a[1]] = a[2];"), {m_handle, property, ToQString(v)});
    }
    // Converts the VARIANT first, so a type with no JSON form is refused before any script runs. A
    // number such as 12.5 becomes "12.5px"; a string goes through unchanged.
    HRESULT Put(const QString& property, const VARIANT& v) const
    {
        QJsonValue value = FromVariant(v);
        if (value.isUndefined())
            return DISP_E_TYPEMISMATCH;
        // Numbers are pixels, as the document's style properties take them.
        if (value.isDouble())
            value = QString::number(value.toDouble()) + QStringLiteral("px");
        // A null value becomes the empty string, which removes the property from the inline style.
        return Run(QStringLiteral("tm.el(a[0]).style[a[1]] = (a[2] === null ? '' : a[2]);"), {m_handle, property, value});
    }

    // Handle of the element whose style this is. The element is looked up again with tm.el in each
    // script.
    int m_handle;
};

// ---------------------------------------------------------------------------

class HtmlElement final : public FacadeObject<IHTMLElement> {
public:
    HtmlElement(Link link, int handle) : FacadeObject(std::move(link)), m_handle(handle) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IHTMLElement)
            return Answer(ppv, static_cast<IHTMLElement*>(this));
        // Interfaces other than the basic ones are left to the registered extensions, which also
        // set ppv to null when none of them fits.
        return QueryElementExtensions(m_link, m_handle, riid, ppv);
    }

    HRESULT get_tagName(BSTR* p) override { return Get("tagName.toUpperCase()", p); }
    HRESULT get_id(BSTR* p) override { return Get("id", p); }
    HRESULT put_id(BSTR v) override { return Set("id", v); }
    HRESULT get_className(BSTR* p) override { return Get("className", p); }
    HRESULT put_className(BSTR v) override { return Set("className", v); }
    HRESULT get_innerHTML(BSTR* p) override { return Get("innerHTML", p); }
    HRESULT put_innerHTML(BSTR v) override { return SetMarkup("innerHTML", v); }
    HRESULT get_innerText(BSTR* p) override { return Get("innerText", p); }
    HRESULT put_innerText(BSTR v) override { return Set("innerText", v); }
    HRESULT get_outerHTML(BSTR* p) override { return Get("outerHTML", p); }
    HRESULT put_outerHTML(BSTR v) override { return SetMarkup("outerHTML", v); }

    // A missing attribute is null in the script, as the DOM defines getAttribute, not an empty
    // string. The flags argument is ignored.
    HRESULT getAttribute(BSTR name, LONG, VARIANT* value) override
    {
        return RunVariant(QStringLiteral("return tm.el(a[0]).getAttribute(a[1]);"), {m_handle, ToQString(name)}, value);
    }
    HRESULT setAttribute(BSTR name, VARIANT value, LONG) override
    {
        QJsonValue v = FromVariant(value);
        if (v.isUndefined())
            return DISP_E_TYPEMISMATCH;
        // String() runs in the page, so numbers and booleans take their script spelling: true is
        // stored as "true" and 5 as "5".
        return Run(QStringLiteral("tm.el(a[0]).setAttribute(a[1], String(a[2]));"), {m_handle, ToQString(name), v});
    }
    HRESULT removeAttribute(BSTR name, LONG, VARIANT_BOOL* pfSuccess) override
    {
        // The caller may pass null for the success flag. RunBool then writes into this local, and
        // the attribute is removed all the same.
        VARIANT_BOOL ignored = 0;
        // Presence has to be read before the removal, because removeAttribute itself does not tell
        // whether there was anything to remove.
        return RunBool(QStringLiteral("var e = tm.el(a[0]); var had = e.hasAttribute(a[1]); e.removeAttribute(a[1]); return had;"),
                       {m_handle, ToQString(name)}, pfSuccess ? pfSuccess : &ignored);
    }
    HRESULT get_parentElement(IHTMLElement** p) override
    {
        QVariant value;
        const HRESULT hr = Run(QStringLiteral("return tm.put(tm.el(a[0]).parentElement);"), {m_handle}, &value);
        return ElementFrom(m_link, hr, value, p);
    }
    HRESULT get_children(IDispatch** p) override { return Collection("var list = tm.el(a[0]).children;", p); }
    HRESULT get_all(IDispatch** p) override { return Collection("var list = tm.el(a[0]).getElementsByTagName('*');", p); }
    // Needs no script: the style object gets the same link and handle, so its writes land on this
    // element. Each call makes a new object.
    HRESULT get_style(IHTMLStyle** p) override
    {
        if (!p)
            return E_POINTER;
        *p = new HtmlStyle(m_link, m_handle);
        return S_OK;
    }
    HRESULT click() override { return Run(QStringLiteral("tm.el(a[0]).click();"), {m_handle}); }
    HRESULT scrollIntoView(VARIANT start) override
    {
        // Only a boolean false aligns the element with the bottom of the view. A start value that
        // does not convert to a boolean, such as an omitted one, counts as true, meaning the top.
        const QJsonValue top = FromVariant(start);
        return Run(QStringLiteral("tm.el(a[0]).scrollIntoView(a[1] !== false);"), {m_handle, top.isBool() ? top : true});
    }
    HRESULT insertAdjacentHTML(BSTR where, BSTR html) override
    {
        // The markup passes through tm.clean in the page before insertion, as it does in
        // SetMarkup. The position word is handed to the DOM method as given.
        return Run(QStringLiteral("tm.el(a[0]).insertAdjacentHTML(a[1], tm.clean(a[2]));"),
                   {m_handle, ToQString(where), ToQString(html)});
    }

private:
    // The property text is spliced into the script, so it may be an expression:
    // "tagName.toUpperCase()" gives "return tm.el(a[0]).tagName.toUpperCase();". It must therefore
    // be a literal from this class, never caller data.
    HRESULT Get(const char* property, BSTR* p) const
    {
        return RunString(QStringLiteral("return tm.el(a[0]).") + QLatin1String(property) + QLatin1Char(';'), {m_handle}, p);
    }
    // Only the property name becomes script text. The value travels as a[1], so quotes or line
    // breaks in it cannot change the script.
    HRESULT Set(const char* property, BSTR v) const
    {
        return Run(QStringLiteral("tm.el(a[0]).") + QLatin1String(property) + QStringLiteral(" = a[1];"),
                   {m_handle, ToQString(v)});
    }
    // Like Set, but for properties that the page parses as HTML: the value goes through tm.clean
    // before it is assigned. A new markup property belongs here, plain text in Set.
    HRESULT SetMarkup(const char* property, BSTR v) const
    {
        return Run(QStringLiteral("tm.el(a[0]).") + QLatin1String(property) + QStringLiteral(" = tm.clean(a[1]);"),
                   {m_handle, ToQString(v)});
    }
    // The list argument must be a complete statement declaring the variable list, because kPutAll
    // is appended to it directly and loops over that name.
    HRESULT Collection(const char* list, IDispatch** p) const
    {
        QVariant value;
        const HRESULT hr = Run(QLatin1String(list) + kPutAll, {m_handle}, &value);
        // CollectionFrom needs a pointer of the exact interface type, so the result is received
        // here and then converted to IDispatch.
        IHTMLElementCollection* collection = nullptr;
        const HRESULT made = CollectionFrom(m_link, hr, value, &collection);
        if (!p)
            return E_POINTER;
        *p = collection;
        return made;
    }

    int m_handle;
};

// ---------------------------------------------------------------------------

class HtmlElementCollection final : public FacadeObject<IHTMLElementCollection> {
public:
    HtmlElementCollection(Link link, std::vector<int> handles)
        : FacadeObject(std::move(link)), m_handles(std::move(handles))
    {
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IHTMLElementCollection)
            return Answer(ppv, static_cast<IHTMLElementCollection*>(this));
        *ppv = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT get_length(LONG* p) override
    {
        if (!p)
            return E_POINTER;
        *p = static_cast<LONG>(m_handles.size());
        return S_OK;
    }

    // A numeric name is a zero-based position. A string name is matched against id and name
    // attribute, and index then picks among the matches. Any other kind of name is refused.
    HRESULT item(VARIANT name, VARIANT index, IDispatch** pdisp) override
    {
        if (!pdisp)
            return E_POINTER;
        *pdisp = nullptr;
        const QJsonValue key = FromVariant(name);
        if (key.isDouble()) {
            const double at = key.toDouble();
            // The range is tested on the double, before the cast, since a negative or huge value
            // has no valid size_t form. A fraction is cut off, so 1.9 selects entry 1. Out of
            // range gives null with S_OK.
            if (at >= 0 && at < static_cast<double>(m_handles.size()))
                *pdisp = MakeElement(m_link, m_handles[static_cast<size_t>(at)]);
            return S_OK;
        }
        if (!key.isString())
            return E_INVALIDARG;
        const QJsonValue nth = FromVariant(index);
        QJsonArray handles;
        for (int h : m_handles)
            handles.append(h);
        QVariant value;
        // With handles 4, 7 and 9, where 7 and 9 are named "row", asking for "row" with index 1
        // skips 7, raises n to 1 and returns 9. With index 2 the loop runs out and returns 0,
        // which ElementFrom turns into null with S_OK. An index that is not a number counts as 0.
        const HRESULT hr = Run(QStringLiteral(
                                   "var n = 0; for (var i = 0; i < a[0].length; ++i) {"
                                   " var e = tm.el(a[0][i]);"
                                   " if (e.id === a[1] || e.getAttribute('name') === a[1]) { if (n === a[2]) return a[0][i]; ++n; } }"
                                   " return 0;"),
                               {handles, key, nth.isDouble() ? nth.toDouble() : 0}, &value);
        IHTMLElement* element = nullptr;
        const HRESULT made = ElementFrom(m_link, hr, value, &element);
        *pdisp = element;
        return made;
    }

    // Filters this collection's own elements by tag name and returns the matches as a new
    // collection in the same order. The name is compared literally, so "*" is no wildcard here.
    HRESULT tags(VARIANT tagName, IDispatch** pdisp) override
    {
        if (!pdisp)
            return E_POINTER;
        *pdisp = nullptr;
        const QJsonValue tag = FromVariant(tagName);
        if (!tag.isString())
            return E_INVALIDARG;
        QJsonArray handles;
        for (int h : m_handles)
            handles.append(h);
        QVariant value;
        // Both sides are put in upper case, so "td" matches "TD". The script returns the handles
        // it was given, so the elements need not be put again.
        const HRESULT hr = Run(QStringLiteral(
                                   "var r = []; for (var i = 0; i < a[0].length; ++i)"
                                   " if (tm.el(a[0][i]).tagName.toUpperCase() === a[1].toUpperCase()) r.push(a[0][i]);"
                                   " return r;"),
                               {handles, tag}, &value);
        IHTMLElementCollection* collection = nullptr;
        const HRESULT made = CollectionFrom(m_link, hr, value, &collection);
        *pdisp = collection;
        return made;
    }

private:
    // In the order the script listed them. Later changes in the page neither add nor remove
    // entries.
    std::vector<int> m_handles;
};

// ---------------------------------------------------------------------------

class HtmlDocument final : public FacadeObject<IHTMLDocument2>, public IHTMLDocument3 {
public:
    explicit HtmlDocument(Link link) : FacadeObject(std::move(link)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // IUnknown and IDispatch are answered through IHTMLDocument2 each time. COM identifies an
        // object by its IUnknown pointer, so that pointer must not vary between queries.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IHTMLDocument2)
            return Answer(ppv, static_cast<IHTMLDocument2*>(this));
        if (riid == IID_IHTMLDocument3)
            return Answer(ppv, static_cast<IHTMLDocument3*>(this));
        return QueryDocumentExtensions(m_link, riid, ppv);
    }
    // These forwarders give the IHTMLDocument3 side the same bodies as the IHTMLDocument2 side.
    // Without them its inherited methods would stay pure virtual; with them, both interfaces share
    // a single reference count.
    ULONG AddRef() override { return FacadeObject::AddRef(); }
    ULONG Release() override { return FacadeObject::Release(); }
    HRESULT GetTypeInfoCount(UINT* p) override { return FacadeObject::GetTypeInfoCount(p); }
    HRESULT GetTypeInfo(UINT i, LCID l, ITypeInfo** p) override { return FacadeObject::GetTypeInfo(i, l, p); }
    HRESULT GetIDsOfNames(REFIID r, LPOLESTR* n, UINT c, LCID l, DISPID* d) override
    {
        return FacadeObject::GetIDsOfNames(r, n, c, l, d);
    }
    HRESULT Invoke(DISPID d, REFIID r, LCID l, WORD f, DISPPARAMS* p, VARIANT* v, EXCEPINFO* e, UINT* a) override
    {
        return FacadeObject::Invoke(d, r, l, f, p, v, e, a);
    }

    HRESULT get_body(IHTMLElement** p) override { return Element("return tm.put(document.body);", {}, p); }
    HRESULT get_all(IHTMLElementCollection** p) override
    {
        QVariant value;
        const HRESULT hr = Run(QStringLiteral("var list = document.getElementsByTagName('*');") + kPutAll, {}, &value);
        return CollectionFrom(m_link, hr, value, p);
    }
    HRESULT get_title(BSTR* p) override { return RunString(QStringLiteral("return document.title;"), {}, p); }
    HRESULT put_title(BSTR v) override { return Run(QStringLiteral("document.title = a[0];"), {ToQString(v)}); }
    HRESULT get_URL(BSTR* p) override { return RunString(QStringLiteral("return document.URL;"), {}, p); }
    HRESULT get_readyState(BSTR* p) override { return RunString(QStringLiteral("return document.readyState;"), {}, p); }
    HRESULT get_designMode(BSTR* p) override
    {
        // Gives the capitalised words 'On' and 'Off' whatever the page's own spelling.
        return RunString(QStringLiteral("return document.designMode === 'on' ? 'On' : 'Off';"), {}, p);
    }
    HRESULT put_designMode(BSTR v) override
    {
        // "on" is accepted in any letter case; every other text switches design mode off.
        return Run(QStringLiteral("document.designMode = (String(a[0]).toLowerCase() === 'on') ? 'on' : 'off';"),
                   {ToQString(v)});
    }
    // Joins the elements of a one-dimensional array without separators and writes them in one
    // script call. The strings "<p>" and "</p>" around the number 3 arrive as "<p>3</p>".
    HRESULT write(SAFEARRAY* psarray) override
    {
        if (!psarray || SafeArrayGetDim(psarray) != 1)
            return E_INVALIDARG;
        VARTYPE vt = VT_EMPTY;
        SafeArrayGetVartype(psarray, &vt);
        LONG low = 0;
        // Low 0 and high -1 describe an empty range, so the loop does nothing unless real bounds
        // are filled in. Both bounds are inclusive, and the lower one need not be 0.
        LONG high = -1;
        SafeArrayGetLBound(psarray, 1, &low);
        SafeArrayGetUBound(psarray, 1, &high);
        QString text;
        for (LONG i = low; i <= high; ++i) {
            if (vt == VT_BSTR) {
                BSTR item = nullptr;
                SafeArrayGetElement(psarray, &i, &item);
                text += ToQString(item);
                // SafeArrayGetElement hands out a copy of the string, so it is freed here after
                // its text has been appended. The VARIANT branch clears its copy for the same
                // reason.
                SysFreeString(item);
            } else if (vt == VT_VARIANT) {
                VARIANT item;
                VariantInit(&item);
                SafeArrayGetElement(psarray, &i, &item);
                const QJsonValue value = FromVariant(item);
                // Strings and numbers add their text; other values, such as booleans and nulls,
                // add nothing.
                text += value.isString() ? value.toString() : value.isDouble() ? QString::number(value.toDouble()) : QString();
                VariantClear(&item);
            } else {
                // Leaves before the script runs, so an unsupported element type writes nothing.
                // The test sits in the loop, so an empty array of such a type is not refused.
                return DISP_E_BADVARTYPE;
            }
        }
        return Run(QStringLiteral("document.write(a[0]);"), {text});
    }
    HRESULT close() override { return Run(QStringLiteral("document.close();"), {}); }
    HRESULT execCommand(BSTR cmdID, VARIANT_BOOL showUI, VARIANT value, VARIANT_BOOL* pfRet) override
    {
        QJsonValue v = FromVariant(value);
        // A value without a JSON form is sent as null, and the script turns null into undefined.
        // Commands that need no value, such as bold, thus work with whatever the caller left in
        // that argument.
        if (v.isUndefined())
            v = QJsonValue(QJsonValue::Null);
        VARIANT_BOOL ignored = 0;
        // showUI is compared with 0 because VARIANT_TRUE is -1 and the page should receive a real
        // boolean.
        return RunBool(QStringLiteral("return document.execCommand(a[0], a[1], a[2] === null ? undefined : String(a[2]));"),
                       {ToQString(cmdID), showUI != 0, v}, pfRet ? pfRet : &ignored);
    }
    HRESULT queryCommandSupported(BSTR cmdID, VARIANT_BOOL* pfRet) override { return Query("Supported", cmdID, pfRet); }
    HRESULT queryCommandEnabled(BSTR cmdID, VARIANT_BOOL* pfRet) override { return Query("Enabled", cmdID, pfRet); }
    HRESULT queryCommandState(BSTR cmdID, VARIANT_BOOL* pfRet) override { return Query("State", cmdID, pfRet); }
    HRESULT queryCommandValue(BSTR cmdID, VARIANT* pcmdValue) override
    {
        return RunVariant(QStringLiteral("return document.queryCommandValue(a[0]);"), {ToQString(cmdID)}, pcmdValue);
    }
    // The new element is not yet part of the document. It is reachable through its handle until a
    // script inserts it.
    HRESULT createElement(BSTR eTag, IHTMLElement** newElem) override
    {
        return Element("return tm.put(document.createElement(a[0]));", {ToQString(eTag)}, newElem);
    }

    HRESULT getElementById(BSTR v, IHTMLElement** pel) override
    {
        return Element("return tm.put(document.getElementById(a[0]));", {ToQString(v)}, pel);
    }
    HRESULT getElementsByTagName(BSTR v, IHTMLElementCollection** pelColl) override
    {
        QVariant value;
        const HRESULT hr =
            Run(QStringLiteral("var list = document.getElementsByTagName(a[0]);") + kPutAll, {ToQString(v)}, &value);
        return CollectionFrom(m_link, hr, value, pelColl);
    }
    HRESULT get_documentElement(IHTMLElement** p) override
    {
        return Element("return tm.put(document.documentElement);", {}, p);
    }

private:
    // Shared path of the methods that yield one element: the body must return a tm.put result,
    // which ElementFrom turns into an object or null.
    HRESULT Element(const char* body, const QJsonArray& args, IHTMLElement** out) const
    {
        QVariant value;
        const HRESULT hr = Run(QLatin1String(body), args, &value);
        return ElementFrom(m_link, hr, value, out);
    }
    // The suffix completes the method name, so "Enabled" runs document.queryCommandEnabled(a[0]).
    // The command itself travels as an argument.
    HRESULT Query(const char* which, BSTR cmdID, VARIANT_BOOL* pfRet) const
    {
        return RunBool(QStringLiteral("return document.queryCommand") + QLatin1String(which) + QStringLiteral("(a[0]);"),
                       {ToQString(cmdID)}, pfRet);
    }
};

}  // namespace

IHTMLElement* MakeElement(const Link& link, int handle) { return new HtmlElement(link, handle); }

IHTMLElementCollection* MakeCollection(const Link& link, std::vector<int> handles)
{
    return new HtmlElementCollection(link, std::move(handles));
}

IDispatch* MakeDocument(QWebEnginePage* page)
{
    // The first call names the document the facade talks to from now on.
    ScriptAnswer answer = RunFacadeScript(page, QString(), QStringLiteral("return 0;"), {});
    // Without a successful first answer there is no token to bind to, so the caller gets null and
    // must check for it.
    if (FAILED(answer.hr))
        return nullptr;
    // The link is shared: the document and the objects made from it hold it, so it outlives the
    // document object if an element is still in use.
    auto link = std::make_shared<DocumentLink>();
    link->page = page;
    link->token = answer.token;
    // The cast picks one of the two IDispatch bases, as a direct conversion would be ambiguous. It
    // is the same base that QueryInterface gives out for IDispatch.
    return static_cast<IHTMLDocument2*>(new HtmlDocument(std::move(link)));
}

}  // namespace tidemark::web::detail
