#pragma once
// Styles of the HTML editor by a small numeric property kind: the inline
// style of an element or the style of a style-sheet rule, and the
// document's one embedded style sheet.

#include "platform/base/CString.h"
#include "platform/web/HtmlEditing.h"
#include "web/editor/ComRef.h"

// Property kinds: 0 backgroundColor, 1 color, 2 border, 3 borderWidth,
// 4 borderStyle, 5 fontSize, 6 fontFamily, 7 width, 8 height,
// 9 textDecoration, 10 border-collapse (no property), 11 margin,
// 12 marginTop, 13 marginLeft, 14 marginBottom, 15 marginRight,
// 16 textIndent, 17 lineHeight, 18 letterSpacing, 19 textAlign. Rule styles
// carry kinds 0 to 9.
enum HtmlStyleKind {
    kStyleBackground = 0,
    kStyleColor = 1,
    kStyleFontSize = 5,
    kStyleFontFamily = 6,
    kStyleWidth = 7,
    kStyleHeight = 8,
    kStyleMarginTop = 12,
    kStyleMarginLeft = 13,
    kStyleMarginBottom = 14,
    kStyleMarginRight = 15,
    kStyleTextIndent = 16,
    kStyleLineHeight = 17,
    kStyleLetterSpacing = 18,
};

class CHtmlStyle {
public:
    CHtmlStyle() = default;
    explicit CHtmlStyle(ComRef<IHTMLStyle> inline_) : m_inline(std::move(inline_)) {}
    explicit CHtmlStyle(ComRef<IHTMLRuleStyle> rule) : m_rule(std::move(rule)) {}
    virtual ~CHtmlStyle() = default;
    virtual BOOL IsValid() const { return (m_inline || m_rule) ? TRUE : FALSE; }

    // FALSE for kinds the style does not carry.
    BOOL SetProperty(int kind, const CString& text) const;
    // "" for kinds the style does not carry.
    CString GetProperty(int kind) const;

private:
    ComRef<IHTMLStyle> m_inline;
    ComRef<IHTMLRuleStyle> m_rule;
};

class CHtmlStyleSheet {
public:
    CHtmlStyleSheet() = default;
    explicit CHtmlStyleSheet(ComRef<IHTMLStyleSheet> sheet);
    virtual ~CHtmlStyleSheet() = default;
    virtual BOOL IsValid() const { return (m_sheet && m_rules) ? TRUE : FALSE; }

    // The style of the first rule whose selector equals this one (any case).
    CHtmlStyle FindRuleStyle(const char* selector) const;
    BOOL AddRule(const char* selector, int kind, const CString& text) const;
    // Writes the rule's property when the rule exists, else adds a rule.
    BOOL SetRule(const char* selector, int kind, const CString& text) const;

private:
    ComRef<IHTMLStyleSheet> m_sheet;
    ComRef<IHTMLStyleSheetRulesCollection> m_rules;
};
