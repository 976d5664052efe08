/*
 * Wraps the rich edit messages in typed methods, so callers pass records and numbers instead of
 * packing wParam and lParam. The object keeps no copy of text, selection or format: each call is a
 * SendMessage to the window, which holds all the state. The window must therefore exist, through
 * Create or CreateEx, before the other methods are of use. Calls that need a buffer, a record size
 * or a conversion are implemented out of line; the rest are one-line forwards here.
 */
#pragma once
// CRichEditCtrl: the class library's rich edit control object (a window of
// class "RichEdit20A", see RichEdit.h for the messages and records).

#include "platform/base/CString.h"
#include "platform/controls/RichEdit.h"
#include "platform/window/Wnd.h"

class CRichEditCtrl : public CWnd {
    DECLARE_DYNAMIC(CRichEditCtrl)
public:
    // Makes the object only; the window comes with Create or CreateEx.
    CRichEditCtrl() = default;
    ~CRichEditCtrl() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    virtual BOOL CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Text and selection.
    void GetSel(CHARRANGE& cr) const { SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
    void GetSel(long& nStartChar, long& nEndChar) const;
    // Sends the address of the caller's range; the reference isn't const, although the call is
    // meant to read it.
    void SetSel(CHARRANGE& cr) { SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
    // (0, -1) selects everything; (-1, -1) puts the caret at the end.
    void SetSel(long nStartChar, long nEndChar);
    // Returns a copy of the selected text, an empty string when nothing is selected.
    CString GetSelText() const;
    // The size of the window text in bytes (line breaks as CR LF): enough
    // for a buffer. GetTextLengthEx(GTL_NUMCHARS) counts characters.
    long GetTextLength() const { return static_cast<long>(SendMessage(WM_GETTEXTLENGTH)); }
    // The flags choose the unit and precision of the answer, so a result in characters must not be
    // used as a byte size for a buffer.
    long GetTextLengthEx(DWORD dwFlags = GTL_DEFAULT, UINT uCodePage = 0) const;
    // Takes character positions; a negative nLast reads to the end.
    int GetTextRange(int nFirst, int nLast, CString& refString) const;
    // Replaces the selection, or inserts at the caret when it is empty. By default the change
    // can't be undone; pass TRUE to keep it in the undo history.
    void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE)
    {
        SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
    }
    WORD GetSelectionType() const { return static_cast<WORD>(SendMessage(EM_SELECTIONTYPE)); }
    void HideSelection(BOOL bHide, BOOL bPerm)
    {
        SendMessage(EM_HIDESELECTION, static_cast<WPARAM>(bHide), static_cast<LPARAM>(bPerm));
    }
    // Returns the position of the match or -1, and the matched range arrives in
    // pFindText->chrgText. To find the next match, move chrg.cpMin past that range and call again.
    long FindText(DWORD dwFlags, FINDTEXTEX* pFindText) const
    {
        return static_cast<long>(SendMessage(EM_FINDTEXTEX, dwFlags, reinterpret_cast<LPARAM>(pFindText)));
    }
    // This shorter record has no field for the matched range, so only the start position comes
    // back.
    long FindText(DWORD dwFlags, FINDTEXT* pFindText) const
    {
        return static_cast<long>(SendMessage(EM_FINDTEXT, dwFlags, reinterpret_cast<LPARAM>(pFindText)));
    }

    // Lines.
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    // The text is not null-terminated; use the returned count. The CString overload takes care of
    // this.
    int GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const;
    int GetLine(int nIndex, CString& rString) const;
    // Uses the EX message, which carries the position in lParam.
    long LineFromChar(long nIndex) const { return static_cast<long>(SendMessage(EM_EXLINEFROMCHAR, 0, nIndex)); }
    // Turns a line number into the position of its first character; -1 means the line with the
    // caret, and a line past the end gives -1.
    int LineIndex(int nLine = -1) const { return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(nLine))); }
    // Despite its name, nLine is a character position within the line. Pass LineIndex(n) to get
    // the length of line n.
    int LineLength(int nLine = -1) const { return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(nLine))); }
    // The message takes the horizontal amount in wParam and the vertical in lParam, the reverse of
    // the parameter order here.
    void LineScroll(int nLines, int nChars = 0)
    {
        SendMessage(EM_LINESCROLL, static_cast<WPARAM>(nChars), static_cast<LPARAM>(nLines));
    }
    int GetFirstVisibleLine() const { return static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE)); }
    CPoint GetCharPos(long lChar) const;
    int CharFromPos(CPoint pt) const;
    void GetRect(LPRECT lpRect) const { SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(lpRect)); }
    void SetRect(LPCRECT lpRect) { SendMessage(EM_SETRECT, 0, reinterpret_cast<LPARAM>(lpRect)); }

    // Formats.
    DWORD GetDefaultCharFormat(CHARFORMAT& cf) const;
    DWORD GetDefaultCharFormat(CHARFORMAT2& cf) const;
    DWORD GetSelectionCharFormat(CHARFORMAT& cf) const;
    DWORD GetSelectionCharFormat(CHARFORMAT2& cf) const;
    BOOL SetDefaultCharFormat(CHARFORMAT& cf);
    BOOL SetDefaultCharFormat(CHARFORMAT2& cf);
    BOOL SetSelectionCharFormat(CHARFORMAT& cf);
    BOOL SetSelectionCharFormat(CHARFORMAT2& cf);
    BOOL SetWordCharFormat(CHARFORMAT& cf);
    BOOL SetWordCharFormat(CHARFORMAT2& cf);
    DWORD GetParaFormat(PARAFORMAT& pf) const;
    BOOL SetParaFormat(PARAFORMAT& pf);
    // With bSysColor nonzero the system window colour is used and cr is ignored. Returns the
    // previous colour.
    COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr)
    {
        return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, static_cast<WPARAM>(bSysColor), static_cast<LPARAM>(cr)));
    }
    BOOL SetTargetDevice(HDC hDC, long lLineWidth)
    {
        return static_cast<BOOL>(SendMessage(EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(hDC), lLineWidth));
    }

    // Behaviour.
    DWORD GetEventMask() const { return static_cast<DWORD>(SendMessage(EM_GETEVENTMASK)); }
    // Replaces the whole mask and returns the old one. To add an event, combine its bit with
    // GetEventMask(), or the events already enabled are lost.
    DWORD SetEventMask(DWORD dwEventMask) { return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, static_cast<LPARAM>(dwEventMask))); }
    UINT GetOptions() const { return static_cast<UINT>(SendMessage(EM_GETOPTIONS)); }
    // wOp is an ECOOP_ code that says how dwFlags combines with the present options; ECOOP_SET
    // drops those not listed, ECOOP_OR adds to them.
    void SetOptions(WORD wOp, DWORD dwFlags) { SendMessage(EM_SETOPTIONS, wOp, static_cast<LPARAM>(dwFlags)); }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(bReadOnly))); }
    void LimitText(long nChars = 0) { SendMessage(EM_EXLIMITTEXT, 0, nChars); }
    long GetLimitText() const { return static_cast<long>(SendMessage(EM_GETLIMITTEXT)); }
    BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(bModified)); }
    void RequestResize() { SendMessage(EM_REQUESTRESIZE); }
    // The message answers zero for success, so the result is inverted to make TRUE mean that it
    // worked.
    BOOL SetAutoURLDetect(BOOL bEnable = TRUE) { return !static_cast<BOOL>(SendMessage(EM_AUTOURLDETECT, static_cast<WPARAM>(bEnable))); }
    // The zoom is a ratio, written through the two addresses: 3 and 2 mean one and a half times
    // the normal size.
    BOOL GetZoom(int& nNumerator, int& nDenominator) const
    {
        return static_cast<BOOL>(SendMessage(EM_GETZOOM, reinterpret_cast<WPARAM>(&nNumerator), reinterpret_cast<LPARAM>(&nDenominator)));
    }
    BOOL SetZoom(int nNumerator, int nDenominator)
    {
        return static_cast<BOOL>(SendMessage(EM_SETZOOM, static_cast<WPARAM>(nNumerator), static_cast<LPARAM>(nDenominator)));
    }

    // Editing.
    BOOL CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
    BOOL CanRedo() const { return static_cast<BOOL>(SendMessage(EM_CANREDO)); }
    BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
    BOOL Redo() { return static_cast<BOOL>(SendMessage(EM_REDO)); }
    void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
    // Returns the limit now in force, which may differ from the one asked for.
    UINT SetUndoLimit(UINT nLimit) { return static_cast<UINT>(SendMessage(EM_SETUNDOLIMIT, nLimit)); }
    // Ends the current typing group, so that what is typed next becomes a separate undo step.
    void StopGroupTyping() { SendMessage(EM_STOPGROUPTYPING); }
    // Format 0 asks whether any format on the clipboard can be pasted.
    BOOL CanPaste(UINT nFormat = 0) const { return static_cast<BOOL>(SendMessage(EM_CANPASTE, nFormat)); }
    void PasteSpecial(UINT nClipFormat, DWORD dvAspect = 0, HANDLE hMF = nullptr);
    void Clear() { SendMessage(WM_CLEAR); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }

    // Streams (SF_TEXT; SF_RTF reads and writes plain text wrapped in a
    // minimal RTF group).
    long StreamIn(int nFormat, EDITSTREAM& es)
    {
        return static_cast<long>(SendMessage(EM_STREAMIN, static_cast<WPARAM>(nFormat), reinterpret_cast<LPARAM>(&es)));
    }
    long StreamOut(int nFormat, EDITSTREAM& es)
    {
        return static_cast<long>(SendMessage(EM_STREAMOUT, static_cast<WPARAM>(nFormat), reinterpret_cast<LPARAM>(&es)));
    }
};
