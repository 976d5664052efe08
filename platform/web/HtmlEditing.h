#pragma once
// The editing side of the HTML document facade (HtmlDocument.h): DOM nodes,
// tables, rows and cells, paragraphs, images and rules, the embedded style
// sheets and their rule styles, the selection and its text and control
// ranges, the editing commands (IOleCommandTarget in CGID_MSHTML) and
// loading a document from a stream (IPersistStreamInit).
//
// Elements answer QueryInterface for IHTMLDOMNode, and for the table, row,
// cell, paragraph, image and rule interfaces when their tag is that kind;
// the document answers for IOleCommandTarget and IPersistStreamInit.
//
// Design mode is the engine's contentEditable document. The engine has no
// control selections: a selection that holds exactly one IMG, TABLE or HR
// element, and nothing else, is reported as a control range of it.
//
// Editing commands run as the engine's editing commands of the same meaning.
// IDM_SAVEAS writes the document's markup (UTF-8) to the file named in the
// argument; IDM_KEEPSELECTION and IDM_AUTOURLDETECT_MODE are accepted and
// change nothing (the engine keeps the selection and detects no addresses).
// IDM_OPEN, IDM_HYPERLINK and IDM_IMAGE without an argument would ask the
// user: they answer OLECMDERR_E_NOTSUPPORTED.

#include "platform/base/Com.h"
#include "platform/gdi/Stream.h"
#include "platform/web/HtmlDocument.h"
#include "platform/web/WebBrowser.h"

// {DE4BA900-59CA-11CF-9592-444553540000}
inline constexpr GUID CGID_MSHTML = {0xDE4BA900, 0x59CA, 0x11CF, {0x95, 0x92, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {B722BCCB-4E68-101B-A2BC-00AA00404770}
inline constexpr IID IID_IOleCommandTarget = {0xB722BCCB, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
// {7FD52380-4E07-101B-AE2D-08002B2EC713}
inline constexpr IID IID_IPersistStreamInit = {0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
// {3050F5DA-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLDOMNode = {0x3050F5DA, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F21E-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLTable = {0x3050F21E, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F23C-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLTableRow = {0x3050F23C, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F23D-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLTableCell = {0x3050F23D, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F1F5-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLParaElement = {0x3050F1F5, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F240-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLImgElement = {0x3050F240, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F1F4-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLHRElement = {0x3050F1F4, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F2E3-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLStyleSheet = {0x3050F2E3, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F3CF-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLRuleStyle = {0x3050F3CF, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F357-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLStyleSheetRule = {0x3050F357, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F2E5-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLStyleSheetRulesCollection = {0x3050F2E5, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F37E-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLStyleSheetsCollection = {0x3050F37E, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F25A-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLSelectionObject = {0x3050F25A, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F220-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLTxtRange = {0x3050F220, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F29C-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLControlRange = {0x3050F29C, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

// The editing commands (CGID_MSHTML) the editor issues.
#define IDM_CUT 16
#define IDM_COPY 15
#define IDM_FONTNAME 18
#define IDM_FONTSIZE 19
#define IDM_PASTE 26
#define IDM_REDO 29
#define IDM_UNDO 43
#define IDM_BACKCOLOR 51
#define IDM_BOLD 52
#define IDM_FORECOLOR 55
#define IDM_ITALIC 56
#define IDM_JUSTIFYCENTER 57
#define IDM_JUSTIFYLEFT 59
#define IDM_JUSTIFYRIGHT 60
#define IDM_UNDERLINE 63
#define IDM_SAVEAS 71
#define IDM_STRIKETHROUGH 91
#define IDM_OPEN 2000
#define IDM_HYPERLINK 2124
#define IDM_BROWSEMODE 2126
#define IDM_EDITMODE 2127
#define IDM_HORIZONTALLINE 2150
#define IDM_IMAGE 2168
#define IDM_ORDERLIST 2184
#define IDM_UNORDERLIST 2185
#define IDM_REMOVEFORMAT 2230
#define IDM_AUTOURLDETECT_MODE 2400
#define IDM_KEEPSELECTION 2410

#define OLECMDERR_E_UNKNOWNGROUP static_cast<HRESULT>(0x80040104)
#define OLECMDERR_E_DISABLED static_cast<HRESULT>(0x80040101)

struct OLECMD {
    ULONG cmdID;
    DWORD cmdf;  // OLECMDF flags, filled by QueryStatus
};
struct OLECMDTEXT;  // never filled here

struct IOleCommandTarget : IUnknown {
    // OLECMDF_SUPPORTED | OLECMDF_ENABLED for the commands above, with
    // OLECMDF_LATCHED when the selection has the format (bold, lists,
    // alignment ...); 0 for other commands.
    virtual HRESULT QueryStatus(const GUID* pguidCmdGroup, ULONG cCmds, OLECMD* prgCmds, OLECMDTEXT* pCmdText) = 0;
    // With pvaOut and no pvaIn, IDM_FONTNAME and IDM_FONTSIZE answer the value
    // at the selection (VT_BSTR, VT_I4). A command the engine refuses (no
    // selection, nothing to undo) answers OLECMDERR_E_DISABLED.
    virtual HRESULT Exec(const GUID* pguidCmdGroup, DWORD nCmdID, DWORD nCmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut) = 0;

protected:
    ~IOleCommandTarget() = default;
};

struct IPersistStreamInit : IUnknown {
    // The stream's bytes (UTF-8, or 7-bit text with character references)
    // replace the whole document at once; the document object, its design
    // mode and its command target stay. Scripts of the text never run.
    virtual HRESULT Load(IStream* pStm) = 0;
    virtual HRESULT InitNew() = 0;

protected:
    ~IPersistStreamInit() = default;
};

struct IHTMLDOMNode : IDispatch {
    virtual HRESULT get_nodeType(LONG* p) = 0;  // 1 element, 3 text
    virtual HRESULT get_parentNode(IHTMLDOMNode** p) = 0;
    virtual HRESULT get_previousSibling(IHTMLDOMNode** p) = 0;  // S_OK with null at the end
    virtual HRESULT get_nextSibling(IHTMLDOMNode** p) = 0;
    // deep: the node with its content; else the node alone, its children
    // taking its place.
    virtual HRESULT removeNode(VARIANT_BOOL fDeep, IHTMLDOMNode** removed) = 0;
    virtual HRESULT appendChild(IHTMLDOMNode* newChild, IHTMLDOMNode** node) = 0;

protected:
    ~IHTMLDOMNode() = default;
};

struct IHTMLTableCell : IDispatch {
    virtual HRESULT get_colSpan(LONG* p) = 0;
    virtual HRESULT put_colSpan(LONG v) = 0;
    virtual HRESULT get_rowSpan(LONG* p) = 0;
    virtual HRESULT put_rowSpan(LONG v) = 0;
    virtual HRESULT get_cellIndex(LONG* p) = 0;
    virtual HRESULT get_bgColor(VARIANT* p) = 0;
    virtual HRESULT put_bgColor(VARIANT v) = 0;

protected:
    ~IHTMLTableCell() = default;
};

struct IHTMLTableRow : IDispatch {
    virtual HRESULT get_rowIndex(LONG* p) = 0;
    virtual HRESULT get_cells(IHTMLElementCollection** p) = 0;
    // index -1 appends; the new TD.
    virtual HRESULT insertCell(LONG index, IDispatch** row) = 0;
    virtual HRESULT deleteCell(LONG index) = 0;

protected:
    ~IHTMLTableRow() = default;
};

struct IHTMLTable : IDispatch {
    virtual HRESULT get_rows(IHTMLElementCollection** p) = 0;
    // index -1 appends; the new TR.
    virtual HRESULT insertRow(LONG index, IDispatch** row) = 0;
    virtual HRESULT deleteRow(LONG index) = 0;
    virtual HRESULT get_rules(BSTR* p) = 0;
    virtual HRESULT put_rules(BSTR v) = 0;
    // The attributes of the table tag, as text ("" when not set).
    virtual HRESULT get_bgColor(VARIANT* p) = 0;
    virtual HRESULT put_bgColor(VARIANT v) = 0;
    virtual HRESULT get_borderColor(VARIANT* p) = 0;
    virtual HRESULT put_borderColor(VARIANT v) = 0;
    virtual HRESULT get_border(VARIANT* p) = 0;
    virtual HRESULT put_border(VARIANT v) = 0;
    virtual HRESULT get_cellSpacing(VARIANT* p) = 0;
    virtual HRESULT put_cellSpacing(VARIANT v) = 0;
    virtual HRESULT get_cellPadding(VARIANT* p) = 0;
    virtual HRESULT put_cellPadding(VARIANT v) = 0;

protected:
    ~IHTMLTable() = default;
};

struct IHTMLParaElement : IDispatch {
    virtual HRESULT get_align(BSTR* p) = 0;
    virtual HRESULT put_align(BSTR v) = 0;

protected:
    ~IHTMLParaElement() = default;
};

struct IHTMLImgElement : IDispatch {
    virtual HRESULT get_src(BSTR* p) = 0;  // as written in the tag
    virtual HRESULT put_src(BSTR v) = 0;
    virtual HRESULT get_href(BSTR* p) = 0;  // the resolved address

protected:
    ~IHTMLImgElement() = default;
};

struct IHTMLHRElement : IDispatch {
    // The attributes of the rule tag, as text ("" when not set).
    virtual HRESULT get_color(VARIANT* p) = 0;
    virtual HRESULT put_color(VARIANT v) = 0;
    virtual HRESULT get_size(VARIANT* p) = 0;
    virtual HRESULT put_size(VARIANT v) = 0;
    virtual HRESULT get_width(VARIANT* p) = 0;
    virtual HRESULT put_width(VARIANT v) = 0;
    virtual HRESULT get_noShade(VARIANT_BOOL* p) = 0;
    virtual HRESULT put_noShade(VARIANT_BOOL v) = 0;

protected:
    ~IHTMLHRElement() = default;
};

// The style of a style-sheet rule: properties by their script names.
struct IHTMLRuleStyle : IDispatch {
    virtual HRESULT getAttribute(BSTR strAttributeName, LONG lFlags, VARIANT* AttributeValue) = 0;
    virtual HRESULT setAttribute(BSTR strAttributeName, VARIANT AttributeValue, LONG lFlags) = 0;
    virtual HRESULT get_cssText(BSTR* p) = 0;

protected:
    ~IHTMLRuleStyle() = default;
};

struct IHTMLStyleSheetRule : IDispatch {
    virtual HRESULT get_selectorText(BSTR* p) = 0;
    virtual HRESULT get_style(IHTMLRuleStyle** p) = 0;

protected:
    ~IHTMLStyleSheetRule() = default;
};

struct IHTMLStyleSheetRulesCollection : IDispatch {
    virtual HRESULT get_length(LONG* p) = 0;
    virtual HRESULT item(LONG index, IHTMLStyleSheetRule** ppHTMLStyleSheetRule) = 0;

protected:
    ~IHTMLStyleSheetRulesCollection() = default;
};

struct IHTMLStyleSheet : IDispatch {
    virtual HRESULT get_href(BSTR* p) = 0;  // null for an embedded STYLE block
    virtual HRESULT get_rules(IHTMLStyleSheetRulesCollection** p) = 0;
    // style: "name: value" declarations; index -1 appends.
    virtual HRESULT addRule(BSTR bstrSelector, BSTR bstrStyle, LONG lIndex, LONG* plNewIndex) = 0;

protected:
    ~IHTMLStyleSheet() = default;
};

struct IHTMLStyleSheetsCollection : IDispatch {
    virtual HRESULT get_length(LONG* p) = 0;
    // pvarIndex: VT_I4; the sheet as VT_DISPATCH (an IHTMLStyleSheet) in pvarResult.
    virtual HRESULT item(VARIANT* pvarIndex, VARIANT* pvarResult) = 0;

protected:
    ~IHTMLStyleSheetsCollection() = default;
};

// A text range: a stretch of the document, taken when made (a snapshot of
// the selection), kept in step by the engine as the document changes.
struct IHTMLTxtRange : IDispatch {
    virtual HRESULT get_htmlText(BSTR* p) = 0;  // null for an empty range
    virtual HRESULT get_text(BSTR* p) = 0;
    virtual HRESULT parentElement(IHTMLElement** parent) = 0;
    // Replaces the range's content with the HTML (scripts never run).
    virtual HRESULT pasteHTML(BSTR html) = 0;
    // Makes the range the document's selection.
    virtual HRESULT select() = 0;
    virtual HRESULT moveToElementText(IHTMLElement* element) = 0;
    virtual HRESULT collapse(VARIANT_BOOL Start) = 0;

protected:
    ~IHTMLTxtRange() = default;
};

struct IHTMLControlRange : IDispatch {
    virtual HRESULT get_length(LONG* p) = 0;
    virtual HRESULT item(LONG index, IHTMLElement** pdisp) = 0;

protected:
    ~IHTMLControlRange() = default;
};

struct IHTMLSelectionObject : IDispatch {
    // "None", "Text" (also a caret) or "Control".
    virtual HRESULT get_type(BSTR* p) = 0;
    // An IHTMLTxtRange, or an IHTMLControlRange for a "Control" selection.
    virtual HRESULT createRange(IDispatch** range) = 0;
    virtual HRESULT empty() = 0;

protected:
    ~IHTMLSelectionObject() = default;
};

namespace tidemark::web {

// The document's selection and its style sheets (the IHTMLDocument2
// members of the editing side), or null when the document does not answer.
HRESULT GetSelection(IHTMLDocument2* document, IHTMLSelectionObject** selection);
HRESULT GetStyleSheets(IHTMLDocument2* document, IHTMLStyleSheetsCollection** sheets);
// Makes a text range over the whole body, as the body's createTextRange.
HRESULT CreateBodyRange(IHTMLDocument2* document, IHTMLTxtRange** range);

// Whether HTML that comes into the page may run script. An editor turns it
// off: from then on every document of the page strips event handlers and
// script addresses from markup it receives through the facade (a loaded
// stream, a paste, inner and outer HTML, inserted HTML) before that markup
// is live, and script elements that come in never run. E_INVALIDARG for a
// browser of another kind.
HRESULT SetPageScripts(IWebBrowser2* browser, bool enabled);

}  // namespace tidemark::web
