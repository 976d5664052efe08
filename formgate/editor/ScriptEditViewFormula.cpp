/*
 * Colours formula source in a rich edit control as it changes. OnProtected records the kind and
 * place of an edit before it happens, and OnChange turns that record into a range for ColourRange.
 * ColourRange has ScanText split the range into spans and spelling rewrites, then applies both
 * with m_busy set, so that its own edits are not taken for the user's. The text is UTF-8 while the
 * control counts UTF-16 units; Cursor keeps the two in step. The same pass feeds the completion
 * list when a request is pending.
 */
#include "formgate/editor/ScriptEditViewFormula.h"

#include <algorithm>
#include <cctype>

#include "platform/controls/RichEdit.h"
#include "platform/window/WinUser.h"

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Positions the rich edit counts for one character (UTF-16 units).
int Units(size_t bytes) { return bytes == 4 ? 2 : 1; }

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which UTF-8
    // bytes become where char is signed. One byte gives one byte, so the length is kept.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A walk over a UTF-8 text that knows each byte's character position.
struct Cursor {
    // Held by reference: the string must outlive the cursor.
    const std::string& text;
    size_t byte = 0;
    int pos = 0;
    bool AtEnd() const { return byte >= text.size(); }
    // Reads 0 past the end, so look-ahead such as At(1) needs no length check.
    unsigned char At(size_t offset = 0) const
    {
        return byte + offset < text.size() ? static_cast<unsigned char>(text[byte + offset]) : 0;
    }
    // Call it before the end: at the end byte stays clamped, but pos would still grow by one. A
    // three-byte character moves byte by 3 and pos by 1, a four-byte one by 4 and 2.
    void Next()
    {
        const size_t n = Utf8Length(At());
        pos += Units(n);
        byte = std::min(text.size(), byte + n);
    }
};

// The end of a decimal number with optional fraction and exponent.
void SkipNumber(Cursor& c)
{
    while (IsAsciiDigit(c.At()))
        c.Next();
    if (c.At() == '.') {
        c.Next();
        while (IsAsciiDigit(c.At()))
            c.Next();
    }
    if (c.At() == 'e' || c.At() == 'E') {
        // The exponent counts only when a digit follows the letter and its optional sign. "1.5e-3"
        // is one number, while "2end" stops after the 2 and leaves "end" to be scanned as a word.
        const size_t sign = (c.At(1) == '+' || c.At(1) == '-') ? 1 : 0;
        if (IsAsciiDigit(c.At(1 + sign))) {
            c.Next();
            if (sign)
                c.Next();
            while (IsAsciiDigit(c.At()))
                c.Next();
        }
    }
}

}  // namespace

// Bytes of the UTF-8 character starting with lead.
size_t Utf8Length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    // A continuation byte or an invalid lead counts as one byte, so the walk still moves on.
    return 1;
}

BEGIN_MESSAGE_MAP(CScriptEditViewFormula, CCompileEditView)
    ON_WM_CREATE()
    ON_NOTIFY_REFLECT(EN_PROTECTED, OnProtected)
    ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
END_MESSAGE_MAP()

CScriptEditViewFormula::CScriptEditViewFormula() = default;
CScriptEditViewFormula::~CScriptEditViewFormula() = default;

int CScriptEditViewFormula::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CCompileEditView::OnCreate(lpcs) == -1)
        return -1;
    m_caseSensitive = 0;
    m_stringDelimiters = "\"";
    m_commentOpen = '{';
    m_commentClose = '}';
    m_lineComment = "//";
    return 0;
}

// ---- keyword lists ----

void CScriptEditViewFormula::IndexKeywords(const CString& list, std::unordered_map<std::string, CString>& index)
{
    index.clear();
    const std::string& text = list.str();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        // Spaces alone part the words; a tab or line break would become part of one.
        size_t end = text.find(' ', i);
        if (end == std::string::npos)
            end = text.size();
        if (end > i) {
            const std::string word = text.substr(i, end - i);
            // emplace leaves an existing key alone, so the first spelling wins: with "MA Ma" in
            // the list, "ma" leads to "MA". The exact spelling is a second key for case-sensitive
            // lookups.
            index.emplace(Lower(word), CString(word));
            index.emplace(word, CString(word));
        }
        i = end;
    }
}

void CScriptEditViewFormula::SetKeywords(const CString& text)
{
    m_keywords1 = text;
    m_keywords1Lower = m_caseSensitive ? CString() : CString(Lower(text.str()));
    IndexKeywords(m_keywords1, m_index1);
}

void CScriptEditViewFormula::SetKeywords2(const CString& text)
{
    m_keywords2 = text;
    m_keywords2Lower = m_caseSensitive ? CString() : CString(Lower(text.str()));
    IndexKeywords(m_keywords2, m_index2);
}

void CScriptEditViewFormula::ClearKeywords()
{
    m_keywords1.Empty();
    m_keywords1Lower.Empty();
    m_index1.clear();
}

void CScriptEditViewFormula::ClearKeywords2()
{
    m_keywords2.Empty();
    m_keywords2Lower.Empty();
    m_index2.clear();
}

// The first list wins when both hold the word, and *list is left untouched when neither does. The
// pointer leads into the index, so it is good only until that list is set or cleared again.
const CString* CScriptEditViewFormula::FindKeyword(const std::string& word, int* list) const
{
    const std::string key = m_caseSensitive ? word : Lower(word);
    if (auto it = m_index1.find(key); it != m_index1.end() && (m_caseSensitive || Lower(it->second.str()) == key)) {
        *list = 1;
        return &it->second;
    }
    if (auto it = m_index2.find(key); it != m_index2.end() && (m_caseSensitive || Lower(it->second.str()) == key)) {
        *list = 2;
        return &it->second;
    }
    return nullptr;
}

COLORREF CScriptEditViewFormula::ColourOf(TokenClass kind) const
{
    switch (kind) {
    case TokenClass::Comment: return kCommentColour;
    case TokenClass::Number: return kNumberColour;
    case TokenClass::String: return kStringColour;
    case TokenClass::Keyword1: return kKeyword1Colour;
    case TokenClass::Keyword2: return kKeyword2Colour;
    case TokenClass::Plain: break;
    }
    return kPlainColour;
}

// The second list shares its black with plain text, so bold is what sets it apart.
BOOL CScriptEditViewFormula::BoldOf(TokenClass kind) const { return kind == TokenClass::Keyword2; }

// ---- the scan ----

CScriptEditViewFormula::Scan CScriptEditViewFormula::ScanText(const CString& source, bool full) const
{
    Scan scan;
    const std::string& text = source.str();
    Cursor c{text};
    int plainStart = 0;
    // Closes a token at the cursor and first emits the plain run before it, so the spans follow
    // each other without gaps. With MA in list 1 and C in neither, "MA(C,5)" gives Keyword1 0-2,
    // Plain 2-5, Number 5-6 and Plain 6-7.
    auto token = [&](int start, TokenClass kind) {
        if (start > plainStart)
            scan.spans.push_back({plainStart, start, TokenClass::Plain});
        scan.spans.push_back({start, c.pos, kind});
        plainStart = c.pos;
    };
    const bool lineComment2 = m_lineComment.GetLength() >= 2;
    while (!c.AtEnd()) {
        const unsigned char ch = c.At();
        const int start = c.pos;
        const bool slashStar = ch == '/' && c.At(1) == '*';
        if (ch == static_cast<unsigned char>(m_commentOpen) || slashStar) {
            if (!full) {
                // The comment may run past the end of a partial range, so the scan gives up here
                // and ColourRange starts again on the whole text.
                scan.needsFullPass = true;
                return scan;
            }
            // The end test starts at the opener's last character, so "/*/"
            // is a whole comment; either closing mark ends either opener.
            if (slashStar)
                c.Next();
            while (!c.AtEnd()) {
                if (c.At() == static_cast<unsigned char>(m_commentClose)) {
                    c.Next();
                    break;
                }
                if (c.At() == '*' && c.At(1) == '/') {
                    c.Next();
                    c.Next();
                    break;
                }
                c.Next();
            }
            token(start, TokenClass::Comment);
        } else if (lineComment2 && ch == static_cast<unsigned char>(m_lineComment[0]) &&
                   c.At(1) == static_cast<unsigned char>(m_lineComment[1])) {
            while (!c.AtEnd() && c.At() != '\r' && c.At() != '\n')
                c.Next();
            token(start, TokenClass::Comment);
        } else if (ch < 0x80 && ch && m_stringDelimiters.Find(static_cast<char>(ch)) >= 0) {
            c.Next();
            // A string ends at the same mark that opened it or, when unclosed, before the line
            // break. At the end of the text At() reads 0, which cannot equal ch, so the cursor
            // does not step too far.
            while (!c.AtEnd() && c.At() != ch && c.At() != '\r' && c.At() != '\n')
                c.Next();
            if (c.At() == ch)
                c.Next();
            token(start, TokenClass::String);
        } else if (IsAsciiDigit(ch)) {
            SkipNumber(c);
            token(start, TokenClass::Number);
        } else if (IsAsciiLetter(ch) || ch == '_') {
            const size_t first = c.byte;
            // Digits belong to a word once it has begun: "MA5" is one word, but "5MA" is a number
            // and then a word. A word in neither list makes no token and stays in the plain run.
            while (IsAsciiLetter(c.At()) || IsAsciiDigit(c.At()) || c.At() == '_')
                c.Next();
            const std::string word = text.substr(first, c.byte - first);
            int list = 0;
            if (const CString* spelling = FindKeyword(word, &list)) {
                if (!m_caseSensitive && m_autoCase && spelling->str() != word)
                    scan.rewrites.push_back({start, *spelling});
                token(start, list == 1 ? TokenClass::Keyword1 : TokenClass::Keyword2);
            }
        } else {
            // Anything else, a double-byte character too, is no token.
            c.Next();
        }
    }
    if (c.pos > plainStart)
        scan.spans.push_back({plainStart, c.pos, TokenClass::Plain});
    return scan;
}

// ---- colouring the view ----

void CScriptEditViewFormula::SetColour(int from, int to, BOOL bold, COLORREF colour)
{
    // Moves the selection and leaves it there; ColourRange saves and restores the user's.
    CRichEditCtrl& edit = GetRichEditCtrl();
    edit.SetSel(from, to);
    CHARFORMAT cf{};
    cf.cbSize = sizeof cf;
    edit.GetSelectionCharFormat(cf);
    // The control clears a mask bit when the attribute varies over the selection, so a mixed range
    // fails these tests and is written again.
    const bool sameColour = (cf.dwMask & CFM_COLOR) && !(cf.dwEffects & CFE_AUTOCOLOR) && cf.crTextColor == colour;
    const bool sameBold = (cf.dwMask & CFM_BOLD) && ((cf.dwEffects & CFE_BOLD) != 0) == (bold != 0);
    if (sameColour && sameBold)
        return;
    // Leaving CFE_AUTOCOLOR out of the effects makes crTextColor count; other attributes are
    // outside the mask and stay as they are.
    cf.dwMask = CFM_COLOR | CFM_BOLD;
    cf.dwEffects = bold ? CFE_BOLD : 0;
    cf.crTextColor = colour;
    edit.SetSelectionCharFormat(cf);
}

void CScriptEditViewFormula::ColourRange(int start, int end, int full)
{
    if (end <= start) {
        ShowCompletionFor(0, 0, CString(), 1);
        m_completionPending = 0;
        return;
    }
    CRichEditCtrl& edit = GetRichEditCtrl();
    // From here OnProtected and OnChange ignore what this pass does to the control.
    m_busy = 1;
    long selStart = 0;
    long selEnd = 0;
    edit.GetSel(selStart, selEnd);
    SetRedraw(FALSE);
    edit.HideSelection(TRUE, FALSE);
    CString text;
    edit.GetTextRange(start, end, text);
    const Scan scan = ScanText(text, full != 0);
    if (scan.needsFullPass) {
        // Selection, redraw and m_busy are put back first because the second call saves and sets
        // them afresh. It cannot come here again, as a full scan does not ask for another pass.
        edit.SetSel(selStart, selEnd);
        edit.HideSelection(FALSE, FALSE);
        SetRedraw(TRUE);
        m_busy = 0;
        ColourRange(0, edit.GetTextLengthEx(GTL_NUMCHARS), 1);
        return;
    }
    // Rewrites keep the length, so the spans stay where they are.
    for (const Rewrite& rewrite : scan.rewrites) {
        // Scan offsets count from the range's start: in a range from 10, "ma" at 2 is replaced by
        // "MA" over 12 to 14. This comes before the colouring, so the new text is coloured too.
        edit.SetSel(start + rewrite.start, start + CharCount(rewrite.spelling) + rewrite.start);
        edit.ReplaceSel(rewrite.spelling, TRUE);
    }
    for (const Span& span : scan.spans)
        SetColour(start + span.start, start + span.end, BoldOf(span.kind), ColourOf(span.kind));
    edit.SetSel(selStart, selEnd);
    SetRedraw(TRUE);
    edit.HideSelection(FALSE, FALSE);
    Invalidate(FALSE);
    m_busy = 0;
    if (m_completionPending) {
        // The word search reads the caret, so it has to wait until the selection is restored. If
        // it finds the caret outside the range, both bounds stay those of the range.
        int wordStart = start;
        int wordEnd = end;
        const CString word = GetWordBeforeCaret(text, &wordStart, &wordEnd);
        ShowCompletionFor(wordStart, wordEnd, word, 1);
        m_completionPending = 0;
    }
}

void CScriptEditViewFormula::ColourLines(int a, int b)
{
    CRichEditCtrl& edit = GetRichEditCtrl();
    const int first = edit.LineIndex(static_cast<int>(edit.LineFromChar(a)));
    const int lastLine = static_cast<int>(edit.LineFromChar(b));
    // LineLength leaves out the line break, so an empty line gives an empty range and ColourRange
    // takes its early way out.
    const int end = edit.LineIndex(lastLine) + edit.LineLength(edit.LineIndex(lastLine));
    ColourRange(std::max(first, 0), end, 0);
}

void CScriptEditViewFormula::OnProtected(NMHDR* header, LRESULT* result)
{
    *result = 0;  // every change is allowed; it is only recorded
    const auto* notice = reinterpret_cast<const ENPROTECTED*>(header);
    if (m_busy)
        return;
    // Kinds: 1 anything else, 2 typed or replaced text, 3 Delete, 4 Backspace, 5 cut, 6 paste, 7 a
    // paste that arrives while a cut is still recorded, with no handled OnChange between them.
    int kind = 1;
    switch (notice->msg) {
    case WM_CHAR:
    case EM_REPLACESEL: kind = 2; break;
    case WM_KEYDOWN: kind = notice->wParam == VK_DELETE ? 3 : notice->wParam == VK_BACK ? 4 : 1; break;
    case WM_CUT: kind = 5; break;
    case WM_PASTE: kind = m_lastEditKind == 5 ? 7 : 6; break;
    case EM_SETCHARFORMAT: return;
    default: break;
    }
    m_lastEditKind = kind;
    // For kind 7 the cut's range is kept, since OnChange must also recolour the place the text
    // left.
    if (kind != 7) {
        m_lastEditStart = notice->chrg.cpMin;
        m_lastEditEnd = notice->chrg.cpMax;
    }
}

void CScriptEditViewFormula::OnChange()
{
    if (m_busy)
        return;
    long selStart = 0;
    long selEnd = 0;
    GetRichEditCtrl().GetSel(selStart, selEnd);
    int kind = m_lastEditKind;
    if (kind == 7 && selStart == selEnd)
        kind = 6;
    switch (kind) {
    case 0:
    case 3:
    case 4:
    case 5: ColourLines(selStart, selEnd); break;
    case 2:
    // Inserted text can span several lines, so colouring runs from where the edit began to the
    // caret.
    case 6: ColourLines(std::min<int>(m_lastEditStart, selStart), selEnd); break;
    case 7: {
        ColourLines(selStart, selEnd);
        // Where the gap lies after a move depends on its direction. Text cut from 10-14 and put in
        // at 3 pushes the gap to 14, the old end; moved further down, it leaves the gap at 10, the
        // old start.
        const int p = selStart > m_lastEditStart ? m_lastEditStart : m_lastEditEnd;
        ColourLines(p, p);
        break;
    }
    default: ColourRange(0, GetRichEditCtrl().GetTextLengthEx(GTL_NUMCHARS), 0); break;
    }
    // A change that comes without a notice then counts as kind 0 and recolours just the
    // selection's lines.
    m_lastEditKind = 0;
}

// ---- words ----

CString CScriptEditViewFormula::GetWordAtPoint(CString* word, int mode, int x, int y, int* start, int* end)
{
    CRichEditCtrl& edit = GetRichEditCtrl();
    const CSize box = CharBox();
    const int c = edit.CharFromPos(CPoint(x, y));
    if (c < 0)
        return CString();
    // CharFromPos gives the nearest character even for a point beyond the text, so the point must
    // also lie within one character box of it.
    const CPoint at = edit.GetCharPos(c);
    if (x < at.x || x > at.x + box.cx || y < at.y || y > at.y + box.cy)
        return CString();
    const int line = static_cast<int>(edit.LineFromChar(c));
    CString lineText;
    edit.GetLine(line, lineText);
    lineText = CharLeft(lineText, 1024);
    const int column = c - edit.LineIndex(line);
    const CString found = GetWordAround(lineText, column);
    if (found.IsEmpty())
        return CString();
    if (word)
        *word = found;
    if (mode & 2) {
        // With c at 21 on the "L" of "CLOSE" and one character of the word before it, the bounds
        // become 20 and 25.
        const int before = CharCount(ExtractWord(CharLeft(lineText, column), true));
        if (start)
            *start = c - before;
        if (end)
            *end = c - before + CharCount(found);
        return found;
    }
    return GetFunctionHelp(found);
}

CString CScriptEditViewFormula::GetWordBeforeCaret(const CString& text, int* start, int* end)
{
    CRichEditCtrl& edit = GetRichEditCtrl();
    long selStart = 0;
    long selEnd = 0;
    edit.GetSel(selStart, selEnd);
    // The bounds come in as the coloured range and go out as the word's. A caret at the range's
    // start is refused, because the character to its left lies outside.
    const int caret = static_cast<int>(selEnd);
    // The character just left of the caret, within the range coloured.
    if (!start || !end || caret <= *start || caret > *end)
        return CString();
    // Asking for the line of caret - 1 keeps the search on the line of the character just typed,
    // even when the caret already stands at the start of the next.
    const int line = static_cast<int>(edit.LineFromChar(caret - 1));
    CString lineText;
    edit.GetLine(line, lineText);
    const int column = caret - edit.LineIndex(line);
    const CString before = ExtractWord(CharLeft(lineText, column), true);
    const CString word = GetWordAround(lineText, column);
    *start = caret - CharCount(before);
    *end = *start + CharCount(word);
    (void)text;
    return word;
}
