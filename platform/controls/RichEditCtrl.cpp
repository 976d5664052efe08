// The class library's rich edit control object.

#include "platform/controls/RichEditCtrl.h"

#include <string>


// Defines the run-time class information that DECLARE_DYNAMIC declares in the header, with CWnd as
// the base.
IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

CRichEditCtrl::~CRichEditCtrl() = default;

// Forwards to CreateEx with no extended style, so the class registration there covers both ways of
// creating the control.
BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateEx(0, dwStyle, rect, pParentWnd, nID);
}

BOOL CRichEditCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The window class has to be registered before a window of it can be created. Each creation
    // makes this call, so callers need no set-up step of their own.
    tidemark::controls::RegisterControlClasses();
    return CWnd::CreateEx(dwExStyle, RICHEDIT_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

// Reads the selection through the CHARRANGE overload and widens the ends to long; the record's
// LONG need not be the same type as long.
void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const
{
    CHARRANGE range{};
    GetSel(range);
    nStartChar = range.cpMin;
    nEndChar = range.cpMax;
}

void CRichEditCtrl::SetSel(long nStartChar, long nEndChar)
{
    CHARRANGE range{static_cast<LONG>(nStartChar), static_cast<LONG>(nEndChar)};
    SetSel(range);
}

// Sizes the buffer from the selection first, because EM_GETSELTEXT is given no buffer length.
// Three selected characters get 3 * 4 + 1 = 13 bytes, the last for the null. The string is then
// cut at the first null.
CString CRichEditCtrl::GetSelText() const
{
    CHARRANGE range{};
    GetSel(range);
    // Up to four bytes a character in UTF-8.
    std::string text(static_cast<size_t>(range.cpMax - range.cpMin) * 4 + 1, '\0');
    SendMessage(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::char_traits<char>::length(text.c_str()));
    return CString(text.c_str());
}

long CRichEditCtrl::GetTextLengthEx(DWORD dwFlags, UINT uCodePage) const
{
    GETTEXTLENGTHEX how{dwFlags, uCodePage};
    return static_cast<long>(SendMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how)));
}

// Copies the characters from nFirst up to but not including nLast and returns the count the
// control reports. A negative nLast means the end of the text.
int CRichEditCtrl::GetTextRange(int nFirst, int nLast, CString& refString) const
{
    // The end is asked for in characters, not bytes, because the range below is given in character
    // positions.
    if (nLast < 0)
        nLast = static_cast<int>(GetTextLengthEx(GTL_NUMCHARS));
    // A reversed range would make the difference negative and turn into a huge size in the cast
    // below. Equal ends pass and give a one-byte buffer for the null.
    if (nLast < nFirst) {
        refString.Empty();
        return 0;
    }
    std::string text(static_cast<size_t>(nLast - nFirst) * 4 + 1, '\0');
    TEXTRANGEA range{{nFirst, nLast}, text.data()};
    const int count = static_cast<int>(SendMessage(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)));
    text.resize(std::char_traits<char>::length(text.c_str()));
    refString = CString(text.c_str());
    return count;
}

// EM_GETLINE takes its buffer size from the first WORD of the buffer itself, which the text then
// overwrites. The copied text is not null-terminated, so the caller must use the returned count.
int CRichEditCtrl::GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const
{
    // A buffer shorter than a WORD can't even hold the size written into it on the next step.
    if (!lpszBuffer || nMaxLength < static_cast<int>(sizeof(WORD)))
        return 0;
    *reinterpret_cast<WORD*>(lpszBuffer) = static_cast<WORD>(nMaxLength);
    return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
}

// Measures the line, then reads it through the buffer overload.
int CRichEditCtrl::GetLine(int nIndex, CString& rString) const
{
    // LineLength wants a character position inside the line, not a line number, hence the step
    // through LineIndex. A negative start means there is no such line, and its length is taken as
    // 0.
    const int start = LineIndex(nIndex);
    const int length = start < 0 ? 0 : LineLength(start);
    // The 8 spare bytes keep the buffer large enough for the leading size WORD even when the line
    // is empty.
    std::string text(static_cast<size_t>(length) * 4 + 8, '\0');
    const int copied = GetLine(nIndex, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(copied));
    rString = CString(text.c_str());
    return copied;
}

// Passes the address of a POINTL in wParam and reads the position from it; the message's return
// value is not used.
CPoint CRichEditCtrl::GetCharPos(long lChar) const
{
    POINTL point{};
    SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point), lChar);
    return CPoint(point.x, point.y);
}

// The point goes by address in lParam, so the coordinates aren't squeezed into 16 bits each.
int CRichEditCtrl::CharFromPos(CPoint pt) const
{
    POINTL point{pt.x, pt.y};
    return static_cast<int>(SendMessage(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&point)));
}

// Sets cbSize itself, so callers needn't; the size tells the control which record it got. The
// other Get and Set format methods do the same. The return value is the mask of the attributes
// reported.
DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT& cf) const
{
    cf.cbSize = sizeof(cf);
    return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
}

DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT2& cf) const
{
    cf.cbSize = sizeof(cf);
    return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
}

// On return dwMask holds the attributes that are the same throughout the selection; a field whose
// bit is missing has mixed values and shouldn't be relied on.
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT& cf) const
{
    cf.cbSize = sizeof(cf);
    return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
}

DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT2& cf) const
{
    cf.cbSize = sizeof(cf);
    return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
}

// The caller must set dwMask first: just the attributes it names are changed.
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT& cf)
{
    cf.cbSize = sizeof(cf);
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
}

BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT2& cf)
{
    cf.cbSize = sizeof(cf);
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
}

BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT& cf)
{
    cf.cbSize = sizeof(cf);
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
}

BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT2& cf)
{
    cf.cbSize = sizeof(cf);
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
}

// SCF_WORD only works together with SCF_SELECTION; with an empty selection the format goes to the
// word at the caret.
BOOL CRichEditCtrl::SetWordCharFormat(CHARFORMAT& cf)
{
    cf.cbSize = sizeof(cf);
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, reinterpret_cast<LPARAM>(&cf)));
}

BOOL CRichEditCtrl::SetWordCharFormat(CHARFORMAT2& cf)
{
    cf.cbSize = sizeof(cf);
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, reinterpret_cast<LPARAM>(&cf)));
}

// Uses no scope flag, since paragraph formats apply to the paragraphs the selection touches.
DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT& pf) const
{
    pf.cbSize = sizeof(pf);
    return static_cast<DWORD>(SendMessage(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
}

BOOL CRichEditCtrl::SetParaFormat(PARAFORMAT& pf)
{
    pf.cbSize = sizeof(pf);
    return static_cast<BOOL>(SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
}

void CRichEditCtrl::PasteSpecial(UINT nClipFormat, DWORD dvAspect, HANDLE hMF)
{
    (void)dvAspect;
    (void)hMF;
    // Only the clipboard format reaches the control; the aspect and metafile arguments are
    // accepted for the signature and dropped.
    SendMessage(EM_PASTESPECIAL, nClipFormat, 0);
}
