#pragma once
// The HTML document of a browser control, as the Parts read and edit it.
//
// A synchronous facade: each call runs a short script in the page (in a
// script world of its own, so the page's scripts neither see nor disturb it)
// and waits for the answer in a nested message loop, as a call into another
// apartment waits. Every wait is bounded (SetScriptTimeout); a call that
// does not finish in time answers RPC_E_TIMEOUT, one whose page went away
// or was replaced by another document answers RPC_E_DISCONNECTED, and a
// script error inside the page answers DISP_E_EXCEPTION. Elements are named
// by handles the facade keeps in the page; an element object stays valid
// while its document is shown.
//
// Collections are taken when asked for (a snapshot), not kept live.
// Text crosses as UTF-8 in BSTRs converted at the edge.
//
// Interfaces here: IHTMLDocument2 (body, all, title, URL, readyState,
// designMode, write/close, execCommand and the queryCommand family,
// createElement), IHTMLDocument3 (getElementById, getElementsByTagName,
// documentElement), IHTMLElement (tag, id, class, attributes, inner and
// outer HTML and text, parent, children, style, click, scrollIntoView),
// IHTMLElementCollection (length, item, tags) and IHTMLStyle (the common
// properties and any property by name). Tables, text ranges, selections and
// command targets come as further interfaces over the same facade, added
// from outside through the extension functions of detail/Facade.h.

#include <string>

#include "platform/base/Com.h"

struct IHTMLElement;
struct IHTMLElementCollection;
struct IHTMLStyle;

// {332C4425-26CB-11D0-B483-00C04FD90119}
inline constexpr IID IID_IHTMLDocument2 = {0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
// {3050F485-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLDocument3 = {0x3050F485, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F1FF-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLElement = {0x3050F1FF, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F21F-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLElementCollection = {0x3050F21F, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F25E-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLStyle = {0x3050F25E, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

struct IHTMLDocument2 : IDispatch {
    virtual HRESULT get_body(IHTMLElement** p) = 0;
    virtual HRESULT get_all(IHTMLElementCollection** p) = 0;
    virtual HRESULT get_title(BSTR* p) = 0;
    virtual HRESULT put_title(BSTR v) = 0;
    virtual HRESULT get_URL(BSTR* p) = 0;
    virtual HRESULT get_readyState(BSTR* p) = 0;
    // "On" or "Off".
    virtual HRESULT get_designMode(BSTR* p) = 0;
    virtual HRESULT put_designMode(BSTR v) = 0;
    // The strings of the array (BSTRs or variants) written into the document.
    virtual HRESULT write(SAFEARRAY* psarray) = 0;
    virtual HRESULT close() = 0;
    virtual HRESULT execCommand(BSTR cmdID, VARIANT_BOOL showUI, VARIANT value, VARIANT_BOOL* pfRet) = 0;
    virtual HRESULT queryCommandSupported(BSTR cmdID, VARIANT_BOOL* pfRet) = 0;
    virtual HRESULT queryCommandEnabled(BSTR cmdID, VARIANT_BOOL* pfRet) = 0;
    virtual HRESULT queryCommandState(BSTR cmdID, VARIANT_BOOL* pfRet) = 0;
    virtual HRESULT queryCommandValue(BSTR cmdID, VARIANT* pcmdValue) = 0;
    virtual HRESULT createElement(BSTR eTag, IHTMLElement** newElem) = 0;

protected:
    ~IHTMLDocument2() = default;
};

struct IHTMLDocument3 : IDispatch {
    virtual HRESULT getElementById(BSTR v, IHTMLElement** pel) = 0;
    virtual HRESULT getElementsByTagName(BSTR v, IHTMLElementCollection** pelColl) = 0;
    virtual HRESULT get_documentElement(IHTMLElement** p) = 0;

protected:
    ~IHTMLDocument3() = default;
};

struct IHTMLElement : IDispatch {
    virtual HRESULT get_tagName(BSTR* p) = 0;  // upper case
    virtual HRESULT get_id(BSTR* p) = 0;
    virtual HRESULT put_id(BSTR v) = 0;
    virtual HRESULT get_className(BSTR* p) = 0;
    virtual HRESULT put_className(BSTR v) = 0;
    virtual HRESULT get_innerHTML(BSTR* p) = 0;
    virtual HRESULT put_innerHTML(BSTR v) = 0;
    virtual HRESULT get_innerText(BSTR* p) = 0;
    virtual HRESULT put_innerText(BSTR v) = 0;
    virtual HRESULT get_outerHTML(BSTR* p) = 0;
    virtual HRESULT put_outerHTML(BSTR v) = 0;
    // lFlags is accepted and ignored. A missing attribute gives VT_NULL.
    virtual HRESULT getAttribute(BSTR strAttributeName, LONG lFlags, VARIANT* AttributeValue) = 0;
    virtual HRESULT setAttribute(BSTR strAttributeName, VARIANT AttributeValue, LONG lFlags) = 0;
    virtual HRESULT removeAttribute(BSTR strAttributeName, LONG lFlags, VARIANT_BOOL* pfSuccess) = 0;
    virtual HRESULT get_parentElement(IHTMLElement** p) = 0;  // S_OK with null at the top
    virtual HRESULT get_children(IDispatch** p) = 0;          // an IHTMLElementCollection
    virtual HRESULT get_all(IDispatch** p) = 0;               // all descendants
    virtual HRESULT get_style(IHTMLStyle** p) = 0;
    virtual HRESULT click() = 0;
    virtual HRESULT scrollIntoView(VARIANT varargStart) = 0;
    virtual HRESULT insertAdjacentHTML(BSTR where, BSTR html) = 0;

protected:
    ~IHTMLElement() = default;
};

struct IHTMLElementCollection : IDispatch {
    virtual HRESULT get_length(LONG* p) = 0;
    // name: a number (the index) or a text (the first element whose id or
    // name it is; with index, the index-th of those). Null and S_OK when none.
    virtual HRESULT item(VARIANT name, VARIANT index, IDispatch** pdisp) = 0;
    // The elements of the collection with the tag (any case).
    virtual HRESULT tags(VARIANT tagName, IDispatch** pdisp) = 0;

protected:
    ~IHTMLElementCollection() = default;
};

struct IHTMLStyle : IDispatch {
    virtual HRESULT get_color(VARIANT* p) = 0;
    virtual HRESULT put_color(VARIANT v) = 0;
    virtual HRESULT get_backgroundColor(VARIANT* p) = 0;
    virtual HRESULT put_backgroundColor(VARIANT v) = 0;
    virtual HRESULT get_fontFamily(BSTR* p) = 0;
    virtual HRESULT put_fontFamily(BSTR v) = 0;
    virtual HRESULT get_fontSize(VARIANT* p) = 0;
    virtual HRESULT put_fontSize(VARIANT v) = 0;
    virtual HRESULT get_fontWeight(BSTR* p) = 0;
    virtual HRESULT put_fontWeight(BSTR v) = 0;
    virtual HRESULT get_display(BSTR* p) = 0;
    virtual HRESULT put_display(BSTR v) = 0;
    virtual HRESULT get_width(VARIANT* p) = 0;
    virtual HRESULT put_width(VARIANT v) = 0;
    virtual HRESULT get_height(VARIANT* p) = 0;
    virtual HRESULT put_height(VARIANT v) = 0;
    virtual HRESULT get_cssText(BSTR* p) = 0;
    virtual HRESULT put_cssText(BSTR v) = 0;
    // Any property by its script name ("borderCollapse", "textAlign" ...).
    virtual HRESULT getAttribute(BSTR strAttributeName, LONG lFlags, VARIANT* AttributeValue) = 0;
    virtual HRESULT setAttribute(BSTR strAttributeName, VARIANT AttributeValue, LONG lFlags) = 0;

protected:
    ~IHTMLStyle() = default;
};

namespace tidemark::web {

// The bound of every wait for the page (milliseconds; default 10000).
void SetScriptTimeout(int milliseconds);
int ScriptTimeout();

}  // namespace tidemark::web
