#pragma once
// CHtmlDocument: the HTML editor's document wrapper. It holds the loaded
// document's interfaces (the page, its editing commands, its loading from
// a stream) and offers what the editor, its tool bar and its dialogs do to
// the document: loading and reading HTML, the selection, pasting, tables at
// the caret, the clean-up, style rules and pixel font sizes, and the copy.

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/web/HtmlEditing.h"
#include "web/editor/ComRef.h"
#include "web/editor/HtmlElement.h"
#include "web/editor/HtmlStyle.h"

#include <vector>

class CHtmlEditor;

class CHtmlDocument : public CHtmlNode {
public:
    CHtmlDocument() = default;

    // Takes the document's interfaces (missing ones stay empty).
    void Attach(IDispatch* document, CHtmlEditor* editor);
    BOOL IsValid() const override;
    CHtmlEditor* GetEditor() const { return m_editor; }
    IHTMLDocument2* Interface() const { return m_document.get(); }

    BOOL IsDesignMode() const;
    // OLECMDF flags of an editing command; 0 on failure.
    DWORD QueryStatus(UINT command) const;
    // 5005 sets a pixel font size (VT_I4); others go to the editing component.
    BOOL Exec(UINT command, const VARIANT& argument, BOOL showUi) const;
    // 5005: the pixel size at the selection (VT_I4); others the command's value.
    BOOL QueryValue(UINT command, VARIANT& value) const;

    int CountElementsByTag(const char* tag, ComRef<IHTMLElementCollection>& elements) const;
    CHtmlElement GetHtmlElement() const;
    CHtmlElement GetHeadElement() const;
    // The BODY (appended when missing and create is set); an empty body gets "<P></P>".
    CHtmlElement GetBody(BOOL create) const;
    CString GetUrl() const;
    // Replaces the document by the text and schedules its clean-up.
    BOOL LoadHtml(const CString& html) const;
    // The whole document's HTML, decoded.
    CString GetDocumentHtml() const;

    CHtmlElement GetSelectionElement(BOOL allowCaret) const;
    // Pastes over the selection (a selected image, table or rule goes first).
    BOOL PasteHtml(const CString& html) const;
    BOOL WrapSelection(const char* before, const char* after) const;
    int CollectSelectedParagraphs(std::vector<CHtmlElement>& paragraphs) const;
    void FixImageSources() const;
    CHtmlStyleSheet GetStyleSheet() const;
    HRESULT CopySelection() const;

    // Tables at the caret.
    BOOL InsertTable(int rows, int columns) const;
    CHtmlTableCell GetCurrentCell() const;
    void InsertColumn(BOOL after) const;
    void InsertRow(BOOL below) const;

    // Cleans the whole document, tells the editor (5003) and reports the removed tags.
    void CleanUp() const;

    // Styles and pixel font sizes.
    BOOL SetStyleRule(const char* selector, int kind, const CString& text);
    int GetBodyFontSize();
    int GetEffectiveFontSize();
    BOOL SetFontSizePixels(unsigned pixels) const;

private:
    ComRef<IHTMLDocument2> m_document;
    ComRef<IHTMLDocument3> m_document3;
    ComRef<IPersistStreamInit> m_persist;
    ComRef<IOleCommandTarget> m_commands;
    CHtmlEditor* m_editor = nullptr;
    int m_bodyFontSize = -1;
};

// The clean-up of one element and its subtree (the removed tags are added to the report).
void CleanElement(const CHtmlElement& element, CString& report);
BOOL ReplaceHeading(const CString& key, const CHtmlElement& element);
BOOL NormalizeParagraph(const CHtmlElement& element);
BOOL FormatTable(const CHtmlElement& element);
// The paragraph around an element, made when missing.
CHtmlElement EnsureParagraph(const CHtmlElement& element);
// Every FONT size attribute under (and of) the element becomes a pixel size.
void ApplyPixelFontSize(const CHtmlElement& element, const CString& size);
