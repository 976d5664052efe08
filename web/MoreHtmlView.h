#pragma once
// CMoreHtmlView: a web view that can carry settings for the document it
// shows (title, character set, the first script's text, the body's inner
// HTML and attributes of the body) and put them on the loaded document.
// With the apply flag at its default 0 a loaded page is left as it is.

#include <list>
#include <utility>

#include "platform/base/BStr.h"
#include "platform/base/OleVariant.h"
#include "platform/web/HtmlView.h"

struct IHTMLDocument2;

class CMoreHtmlView : public CHtmlView {
    DECLARE_DYNCREATE(CMoreHtmlView)
public:
    CMoreHtmlView() = default;
    ~CMoreHtmlView() override;

    // Each setter keeps a value given to it, then puts the kept value on
    // the document when there is one.
    void SetCharset(const char* charset = nullptr);
    void SetTitle(const char* title = nullptr);
    void SetScriptText(const char* text = nullptr);
    void SetBodyHtml(const char* html = nullptr);
    // A named attribute joins the list (newest first); then every listed
    // attribute is set on the body, newest first.
    void AddBodyAttribute(const char* name = nullptr, const VARIANT* value = nullptr);
    // Title, script text, charset, body HTML, body attributes.
    void ApplyAll();
    void SetApplyFlag(int apply) { m_nApply = apply; }
    int GetApplyFlag() const { return m_nApply; }

    void OnDocumentComplete(LPCSTR lpszURL) override;
    void OnDownloadComplete() override;

protected:
    _bstr_t m_charset;
    _bstr_t m_title;
    int m_nApply = 0;
    IHTMLDocument2* m_pHtmlDocument = nullptr;  // held (one reference) while shown
    std::list<std::pair<CString, COleVariant>> m_bodyAttributes;
    _bstr_t m_scriptText;
    _bstr_t m_bodyHtml;

private:
    void TakeDocument();
    void ReleaseDocument();
};
