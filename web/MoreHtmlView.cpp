/*
 * Keeps a set of document settings and writes them onto the page the view has loaded. When the
 * apply flag is set, OnDocumentComplete takes a reference to the new document and ApplyAll calls
 * the setters without arguments, which makes them write the values kept earlier. The setters also
 * work on their own at other times: without a document they just keep the value. The held document
 * pointer is the state they share, and this class owns one reference to it.
 */
#include "web/MoreHtmlView.h"

#include "platform/web/HtmlDocument.h"
#include "web/editor/ComRef.h"

IMPLEMENT_DYNCREATE(CMoreHtmlView, CHtmlView)

namespace {

// The result is null both without a document and when the document has no body yet, so callers
// need a single test.
ComRef<IHTMLElement> BodyOf(IHTMLDocument2* document)
{
    ComRef<IHTMLElement> body;
    if (document)
        document->get_body(body.out());
    return body;
}

}  // namespace

CMoreHtmlView::~CMoreHtmlView()
{
    // The attributes this view put on the document go with it.
    if (m_nApply)
        if (ComRef<IHTMLElement> body = BodyOf(m_pHtmlDocument))
            for (auto& [name, value] : m_bodyAttributes) {
                VARIANT_BOOL removed = VARIANT_FALSE;
                body->removeAttribute(_bstr_t(name.GetString()).GetBSTR(), 0, &removed);
            }
    m_bodyAttributes.clear();
    // Comes last because removing the attributes above still needs the document.
    ReleaseDocument();
}

void CMoreHtmlView::ReleaseDocument()
{
    // Clearing the pointer makes a second call harmless and turns the setters back to just keeping
    // values.
    if (m_pHtmlDocument)
        m_pHtmlDocument->Release();
    m_pHtmlDocument = nullptr;
}

void CMoreHtmlView::TakeDocument()
{
    // The old document goes first, so if the view has none or the query fails, the pointer is null
    // and not stale.
    ReleaseDocument();
    IDispatch* document = GetHtmlDocument();
    if (!document)
        return;
    void* typed = nullptr;
    if (SUCCEEDED(document->QueryInterface(IID_IHTMLDocument2, &typed)))
        m_pHtmlDocument = static_cast<IHTMLDocument2*>(typed);
    // The query added a reference of its own, which is the one kept; this gives back the one from
    // GetHtmlDocument.
    document->Release();
}

void CMoreHtmlView::SetCharset(const char* charset)
{
    // The engine fixes a loaded document's character set as it decodes it:
    // the value is kept for the documents that take it.
    if (charset)
        m_charset = charset;
}

void CMoreHtmlView::SetTitle(const char* title)
{
    if (title)
        m_title = title;
    if (m_pHtmlDocument)
        m_pHtmlDocument->put_title(m_title.GetBSTR());
}

void CMoreHtmlView::SetScriptText(const char* text)
{
    if (text)
        m_scriptText = text;
    if (!m_pHtmlDocument)
        return;
    ComRef<IHTMLDocument3> document = ComRef<IHTMLDocument3>::Query(m_pHtmlDocument, IID_IHTMLDocument3);
    ComRef<IHTMLElementCollection> scripts;
    if (!document || FAILED(document->getElementsByTagName(_bstr_t("script").GetBSTR(), scripts.out())) || !scripts)
        return;
    VARIANT first;
    VariantInit(&first);
    // Index 0 asks for the first script element. A page without one is left unchanged.
    first.vt = VT_I4;
    first.lVal = 0;
    ComRef<IDispatch> item;
    if (FAILED(scripts->item(first, first, item.out())) || !item)
        return;
    if (ComRef<IHTMLElement> script = ComRef<IHTMLElement>::Query(item.get(), IID_IHTMLElement))
        script->put_innerText(m_scriptText.GetBSTR());
}

void CMoreHtmlView::SetBodyHtml(const char* html)
{
    if (html)
        m_bodyHtml = html;
    if (ComRef<IHTMLElement> body = BodyOf(m_pHtmlDocument))
        body->put_innerHTML(m_bodyHtml.GetBSTR());
}

void CMoreHtmlView::AddBodyAttribute(const char* name, const VARIANT* value)
{
    // A name given without a value is listed with an empty variant. A null or empty name adds
    // nothing and just sets the listed attributes again, as ApplyAll does.
    if (name && *name)
        m_bodyAttributes.emplace_front(name, value ? COleVariant(*value) : COleVariant());
    ComRef<IHTMLElement> body = BodyOf(m_pHtmlDocument);
    if (!body)
        return;
    for (auto& [attribute, attributeValue] : m_bodyAttributes)
        body->setAttribute(_bstr_t(attribute.GetString()).GetBSTR(), attributeValue, 0);
}

void CMoreHtmlView::ApplyAll()
{
    SetTitle();
    SetScriptText();
    SetCharset();
    SetBodyHtml();
    AddBodyAttribute();
}

void CMoreHtmlView::OnDocumentComplete(LPCSTR lpszURL)
{
    if (m_nApply) {
        // Must come before ApplyAll, or the settings would go to the document of the page shown
        // before.
        TakeDocument();
        ApplyAll();
    }
    CHtmlView::OnDocumentComplete(lpszURL);
}

void CMoreHtmlView::OnDownloadComplete()
{
    // A download can finish before a document was taken; there is nothing to write to then.
    // Otherwise the settings are put on the held document once more.
    if (m_nApply && m_pHtmlDocument)
        ApplyAll();
    CHtmlView::OnDownloadComplete();
}
