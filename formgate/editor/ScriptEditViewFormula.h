#pragma once
// CScriptEditViewFormula: the formula source view with the language's
// lexical colouring as the text changes (comments, numbers, strings,
// built-in names), built-in names rewritten into their table spelling, and
// the word-finding rules of the completion list.
//
// Block comments are coloured as the language compiles them: "{" or "/*"
// opens one, and the first "}" or "*/" after it closes it, whichever opened
// it; a comment never closed runs to the end of the text.

#include <string>
#include <unordered_map>
#include <vector>

#include "formgate/editor/CompileEditView.h"
#include "platform/base/WinTypes.h"

// Bytes of the UTF-8 character starting with lead (1 for a stray byte).
size_t Utf8Length(unsigned char lead);

class CScriptEditViewFormula : public CCompileEditView {
public:
    // Token classes of a coloured span.
    enum class TokenClass { Plain, Comment, Number, String, Keyword1, Keyword2 };
    struct Span {
        int start;  // characters from the scanned text's start
        int end;
        TokenClass kind;
    };
    struct Rewrite {
        int start;
        CString spelling;
    };
    struct Scan {
        bool needsFullPass = false;  // a partial pass met a block comment
        std::vector<Span> spans;     // tokens and the plain runs between them
        std::vector<Rewrite> rewrites;
    };

    CScriptEditViewFormula();
    ~CScriptEditViewFormula() override;

    void SetKeywords(const CString& text) override;
    void SetKeywords2(const CString& text) override;
    void ClearKeywords() override;
    void ClearKeywords2() override;
    CString GetWordAtPoint(CString* word, int mode, int x, int y, int* start, int* end) override;
    CString GetWordBeforeCaret(const CString& text, int* start, int* end);

    // The scan of one text: full = false stops at a block comment opener.
    Scan ScanText(const CString& text, bool full) const;
    // Colours start ... end (character positions) of the view.
    void ColourRange(int start, int end, int full);
    // Colours from the start of the line holding a to the end of b's line.
    void ColourLines(int a, int b);
    void SetColour(int from, int to, BOOL bold, COLORREF colour);

    COLORREF ColourOf(TokenClass kind) const;
    BOOL BoldOf(TokenClass kind) const;

    static constexpr COLORREF kCommentColour = RGB(0, 128, 0);
    static constexpr COLORREF kNumberColour = RGB(255, 0, 255);
    static constexpr COLORREF kStringColour = RGB(255, 0, 255);
    static constexpr COLORREF kKeyword1Colour = RGB(0, 0, 255);
    static constexpr COLORREF kKeyword2Colour = RGB(0, 0, 0);
    static constexpr COLORREF kPlainColour = RGB(0, 0, 0);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnProtected(NMHDR* header, LRESULT* result);
    afx_msg void OnChange();
    DECLARE_MESSAGE_MAP()

private:
    // The spelling of a word in a keyword list, or null.
    const CString* FindKeyword(const std::string& word, int* list) const;
    static void IndexKeywords(const CString& list, std::unordered_map<std::string, CString>& index);

    int m_caseSensitive = 0;
    int m_autoCase = 1;
    char m_commentOpen = '{';
    char m_commentClose = '}';
    CString m_lineComment = "//";
    CString m_stringDelimiters = "\"";
    CString m_keywords1;
    CString m_keywords1Lower;
    CString m_keywords2;
    CString m_keywords2Lower;
    // The lists' words by their looked-up form, for a lookup per word that
    // does not scan the whole list.
    std::unordered_map<std::string, CString> m_index1;
    std::unordered_map<std::string, CString> m_index2;
    int m_busy = 0;
    int m_lastEditKind = 0;
    int m_lastEditStart = 0;
    int m_lastEditEnd = 0;
};
