#pragma once
// For the web library and the interfaces that extend the HTML document
// facade: what its objects share. A facade object names its document by a
// Link (the page and the document's token) and its element by a handle of
// the page's table; its methods run scripts through Run and answer with the
// HRESULTs of HtmlDocument.h.
//
// Extending the facade (tables, text ranges, command targets ...): write
// the interface's object over FacadeObject and register a function that
// answers QueryInterface for it on elements or on the document. The
// element's or document's own interfaces come first; then each extension in
// the order registered, until one gives the interface.

#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/web/HtmlDocument.h"
#include "platform/web/detail/ScriptBridge.h"

class QWebEnginePage;

namespace tidemark::web::detail {

// What every object of one document shares: the page and which document of it.
struct DocumentLink {
    QPointer<QWebEnginePage> page;
    QString token;

    ScriptAnswer Run(const QString& body, const QJsonArray& args) const;
};
using Link = std::shared_ptr<const DocumentLink>;

// Reference counting and the IDispatch members no Part calls.
template <typename Interface>
class FacadeObject : public Interface, private tidemark::com::RefCounted {
public:
    explicit FacadeObject(Link link) : m_link(std::move(link)) {}

    ULONG AddRef() override { return this->AddRefCount(); }
    ULONG Release() override { return this->ReleaseCount(); }
    HRESULT GetTypeInfoCount(UINT* pctinfo) override
    {
        if (pctinfo)
            *pctinfo = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    HRESULT Answer(void** ppv, void* self)
    {
        *ppv = self;
        AddRef();
        return S_OK;
    }
    // Runs the script; the value on success.
    HRESULT Run(const QString& body, const QJsonArray& args, QVariant* value = nullptr) const
    {
        ScriptAnswer answer = m_link->Run(body, args);
        if (value)
            *value = answer.value;
        return answer.hr;
    }
    HRESULT RunString(const QString& body, const QJsonArray& args, BSTR* out) const
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        QVariant value;
        const HRESULT hr = Run(body, args, &value);
        if (SUCCEEDED(hr) && !value.isNull())
            *out = ToBstr(value.toString());
        return hr;
    }
    HRESULT RunVariant(const QString& body, const QJsonArray& args, VARIANT* out) const
    {
        if (!out)
            return E_POINTER;
        VariantInit(out);
        QVariant value;
        const HRESULT hr = Run(body, args, &value);
        if (SUCCEEDED(hr))
            ToVariant(value, out);
        return hr;
    }
    HRESULT RunBool(const QString& body, const QJsonArray& args, VARIANT_BOOL* out) const
    {
        if (!out)
            return E_POINTER;
        QVariant value;
        const HRESULT hr = Run(body, args, &value);
        *out = SUCCEEDED(hr) && value.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
        return hr;
    }

    Link m_link;
};

IHTMLElement* MakeElement(const Link& link, int handle);
IHTMLElementCollection* MakeCollection(const Link& link, std::vector<int> handles);
// An answer that is a handle (0 for none) as an element, or a list of handles as a collection.
HRESULT ElementFrom(const Link& link, HRESULT hr, const QVariant& value, IHTMLElement** out);
HRESULT CollectionFrom(const Link& link, HRESULT hr, const QVariant& value, IHTMLElementCollection** out);
// Script text that turns `list` (an array-like of elements) into handles.
extern const QString kPutAll;

// Further interfaces of elements and documents: S_OK with *ppv set (one
// reference), or E_NOINTERFACE to let the next extension try.
using ElementExtension = HRESULT (*)(const Link& link, int handle, REFIID riid, void** ppv);
using DocumentExtension = HRESULT (*)(const Link& link, REFIID riid, void** ppv);
void RegisterElementExtension(ElementExtension extension);
void RegisterDocumentExtension(DocumentExtension extension);
HRESULT QueryElementExtensions(const Link& link, int handle, REFIID riid, void** ppv);
HRESULT QueryDocumentExtensions(const Link& link, REFIID riid, void** ppv);

}  // namespace tidemark::web::detail
