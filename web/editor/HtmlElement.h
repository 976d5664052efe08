#pragma once
// The HTML editor's wrappers of the document's nodes and elements: small
// value objects over counted interfaces that offer the few operations the
// editor, its tool bar and its dialogs need, with text as CString (HTML in
// the 7-bit form, HtmlText.h). A wrapper without its interface is empty;
// every operation on it answers empty, 0 or FALSE.

#include "platform/base/CString.h"
#include "platform/web/HtmlEditing.h"
#include "web/editor/ComRef.h"
#include "web/editor/HtmlTableEdit.h"

class CHtmlStyle;
class CWnd;

class CHtmlNode {
public:
    CHtmlNode() = default;
    explicit CHtmlNode(ComRef<IHTMLDOMNode> node) : m_node(std::move(node)) {}
    virtual ~CHtmlNode() = default;
    CHtmlNode(const CHtmlNode&) = default;
    CHtmlNode& operator=(const CHtmlNode&) = default;

    virtual BOOL IsValid() const { return m_node ? TRUE : FALSE; }
    // The element and its content go.
    BOOL RemoveNode() const;
    // The element goes, its children stay in its place.
    BOOL Unwrap() const;

protected:
    ComRef<IHTMLDOMNode> m_node;
};

class CHtmlElement : public CHtmlNode {
public:
    CHtmlElement() = default;
    explicit CHtmlElement(IHTMLElement* element);
    BOOL IsValid() const override { return m_element ? TRUE : FALSE; }

    CHtmlElement GetPreviousElement() const;
    CHtmlElement GetNextElement() const;
    CHtmlElement AppendChild(const CHtmlElement& child) const;
    IHTMLElement* GetElement() const;  // with a reference of the caller's
    CHtmlStyle GetStyle() const;
    int GetChildCount(ComRef<IHTMLElementCollection>& children) const;
    static CHtmlElement GetChild(IHTMLElementCollection* children, int index);
    BOOL RemoveAttribute(const char* name) const;
    BOOL SetAttribute(const char* name, const char* value) const;
    CString GetAttribute(const char* name) const;
    BOOL SetInnerHtml(const CString& html) const;
    BOOL SetOuterHtml(const CString& html) const;
    BOOL SetParagraphHtml(const CString& text) const;
    BOOL InsertHtml(const CString& html, BOOL atBegin, BOOL inside) const;
    CHtmlElement GetParent() const;
    CHtmlElement AppendNewChild(const char* tag) const;
    CString GetTagName() const;
    // The inner HTML is blank.
    BOOL IsEmpty() const;
    // The element or its nearest ancestor with the tag (exact).
    CHtmlElement FindAncestor(const char* tag) const;
    // Climbs while "<" + tag + ">" occurs in the list.
    CHtmlElement SkipAncestors(const char* list) const;
    CString GetInnerText() const;
    CString GetInnerHtml() const;
    CString GetOuterHtml() const;

    // The interface of a specialised element, or an empty reference.
    template <typename T>
    ComRef<T> As(REFIID iid) const
    {
        return ComRef<T>::Query(m_element.get(), iid);
    }

protected:
    ComRef<IHTMLElement> m_element;
};

class CHtmlTable;
class CHtmlTableRow;

class CHtmlTableCell : public CHtmlElement {
public:
    CHtmlTableCell() = default;
    explicit CHtmlTableCell(const CHtmlElement& element);
    BOOL IsValid() const override { return m_cell ? TRUE : FALSE; }

    int GetColSpan() const;
    BOOL SetColSpan(int span) const;
    int GetRowSpan() const;
    int GetCellIndex() const;
    int GetColumnIndex() const;
    int GetRowIndex() const;
    CHtmlTableRow GetRow() const;
    CHtmlTable GetTable() const;
    void SetBackground(const CString& colour) const;
    void Split() const;
    BOOL MergeWithRight() const;

private:
    ComRef<IHTMLTableCell> m_cell;
};

class CHtmlTableRow : public CHtmlElement {
public:
    CHtmlTableRow() = default;
    explicit CHtmlTableRow(const CHtmlElement& element);
    BOOL IsValid() const override { return m_row ? TRUE : FALSE; }

    int GetRowIndex() const;
    int GetCellCount() const;
    CHtmlTableCell GetCell(int index) const;
    CHtmlTableCell InsertCell(int index) const;
    BOOL DeleteCell(int index) const;

private:
    ComRef<IHTMLTableRow> m_row;
};

class CHtmlTable : public CHtmlElement {
public:
    CHtmlTable() = default;
    explicit CHtmlTable(const CHtmlElement& element);
    BOOL IsValid() const override { return m_table ? TRUE : FALSE; }

    // The window that owns the table's error messages (the thread's main window when none).
    void SetOwner(CWnd* owner) { m_owner = owner; }
    CWnd* GetOwner() const { return m_owner; }

    int GetRowCount() const;
    int GetColumnCount() const;
    CHtmlTableRow GetRow(int index) const;
    CHtmlTableCell GetCellAt(int row, int column, BOOL spanning) const;
    CHtmlTableRow InsertRow(int index, int cells) const;
    BOOL InsertColumn(int column) const;
    void DeleteRow(int index) const;
    BOOL DeleteColumn(int column) const;
    void RemoveCoveredColumns() const;

    void SetRules(int kind) const;
    int GetRules() const;
    void SetBgColor(const CString& text) const;
    void SetCellSpacing(const CString& text) const;
    void SetCellPadding(const CString& text) const;
    void SetBorder(const CString& text) const;
    void SetBorderColor(const CString& text) const;
    CString GetBgColor() const;
    CString GetCellSpacing() const;
    CString GetCellPadding() const;
    CString GetBorder() const;
    CString GetBorderColor() const;

    IHTMLTable* Interface() const { return m_table.get(); }

private:
    ComRef<IHTMLTable> m_table;
    CWnd* m_owner = nullptr;
};

// The edits of HtmlTableEdit.h over a document table.
class CHtmlTableAccess final : public HtmlTableAccess {
public:
    explicit CHtmlTableAccess(const CHtmlTable& table) : m_table(table) {}
    int RowCount() override;
    int CellCount(int row) override;
    int ColSpan(int row, int cell) override;
    int RowSpan(int row, int cell) override;
    bool SetColSpan(int row, int cell, int span) override;
    bool InsertCell(int row, int cell) override;
    bool RemoveCell(int row, int cell) override;
    bool InsertEmptyRow(int index) override;
    bool DeleteRow(int index) override;
    void RemoveTable() override;
    CString CellHtml(int row, int cell) override;
    bool SetCellHtml(int row, int cell, const CString& html) override;
    void ReportError(const char* text) override;

private:
    CHtmlTable m_table;
    bool m_removed = false;
};

class CHtmlImage : public CHtmlElement {
public:
    CHtmlImage() = default;
    explicit CHtmlImage(const CHtmlElement& element);
    BOOL IsValid() const override { return m_image ? TRUE : FALSE; }
    BOOL SetSource(const CString& source) const;
    CString GetHref() const;

private:
    ComRef<IHTMLImgElement> m_image;
};

class CHtmlHRule : public CHtmlElement {
public:
    CHtmlHRule() = default;
    explicit CHtmlHRule(const CHtmlElement& element);
    BOOL IsValid() const override { return m_rule ? TRUE : FALSE; }
    // Kind 0 colour, 1 size, 2 width.
    BOOL SetProperty(int kind, const CString& text) const;
    CString GetProperty(int kind) const;
    BOOL HasShade() const;
    BOOL SetShade(BOOL on) const;

private:
    ComRef<IHTMLHRElement> m_rule;
};

class CHtmlParagraph : public CHtmlElement {
public:
    CHtmlParagraph() = default;
    explicit CHtmlParagraph(const CHtmlElement& element);
    BOOL IsValid() const override { return m_paragraph ? TRUE : FALSE; }
    // 1 left, 2 right, 3 center, 4 justify, anything else "".
    BOOL SetAlign(int align) const;
    // 0 empty, 1..4 as above, -1 missing or other.
    int GetAlign() const;

private:
    ComRef<IHTMLParaElement> m_paragraph;
};
