/*
 * Wraps a rich edit window in the view and document framework: the view's own window is created
 * with the rich edit class, and editing, searching and formatting go to it through
 * GetRichEditCtrl. Printing is driven by the print loop in CView::PrintDocument. OnBeginPrinting
 * takes the paper size and resets the list of page starts, OnPrepareDC decides whether the current
 * page has text, OnPrint draws it and notes where the next one begins, and OnEndPrinting drops the
 * list. That list, m_aPageStart, is the state the printing steps share, so they depend on being
 * called in that order.
 */
#include "platform/frame/RichEditView.h"

#include <algorithm>
#include <cstring>

#include "platform/controls/WinDialogs.h"
#include "platform/controls/WinMenu.h"
#include "platform/frame/CreateContext.h"
#include "platform/frame/FrameDefs.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"

// ---------------------------------------------------------------------------
// CRichEditDoc

IMPLEMENT_DYNCREATE(CRichEditDoc, CDocument)

CRichEditDoc::CRichEditDoc() = default;
CRichEditDoc::~CRichEditDoc() = default;

CRichEditView* CRichEditDoc::GetView() const
{
    POSITION pos = GetFirstViewPosition();
    // GetNextView moves pos on, so views of other classes are passed over until a rich edit view
    // turns up or the list ends.
    while (pos)
        if (auto* view = DYNAMIC_DOWNCAST(CRichEditView, GetNextView(pos)))
            return view;
    return nullptr;
}

// ---------------------------------------------------------------------------
// CRichEditView

IMPLEMENT_DYNCREATE(CRichEditView, CView)

BEGIN_MESSAGE_MAP(CRichEditView, CView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_RBUTTONUP()
    ON_COMMAND(ID_EDIT_CUT, OnEditCut)
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
    ON_COMMAND(ID_EDIT_CLEAR, OnEditClear)
    ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
    ON_COMMAND(ID_EDIT_REDO, OnEditRedo)
    ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateNeedSel)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateNeedSel)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateNeedSel)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, OnUpdateEditRedo)
END_MESSAGE_MAP()

CRichEditView::CRichEditView()
    : m_rectMargin(1800, 1440, 1800, 1440),  // 1.25 inch at the sides, 1 inch at the top and bottom
      m_sizePaper(11906, 16838),             // A4
      m_dwDefaultStyle(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL | ES_AUTOVSCROLL |
                       ES_MULTILINE | ES_NOHIDESEL)
{
    m_charFormat.cbSize = sizeof m_charFormat;
    m_paraFormat.cbSize = sizeof m_paraFormat;
}

CRichEditView::~CRichEditView()
{
    m_control.m_hWnd = nullptr;  // the view's window, not the interface's to destroy
    if (m_pOwnDocument) {
        // The view leaves the document's list before the document goes, so the document is not
        // destroyed while it still refers to this view.
        m_pOwnDocument->RemoveView(this);
        delete m_pOwnDocument;
    }
}

CRichEditCtrl& CRichEditView::GetRichEditCtrl() const
{
    // The handle is refreshed on each call, so the interface follows the view's window, including
    // the time before creation when it is null. The member is mutable to let const methods such as
    // GetTextLength use it.
    m_control.m_hWnd = m_hWnd;
    return m_control;
}

// Null when the attached document is not a CRichEditDoc, so callers must check the result even if
// the view has a document.
CRichEditDoc* CRichEditView::GetDocument() const { return DYNAMIC_DOWNCAST(CRichEditDoc, m_pDocument); }

BOOL CRichEditView::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.lpszClass = RICHEDIT_CLASSA;
    // WS_VISIBLE is taken out of the defaults so that whoever creates the view decides whether it
    // starts visible; the other default styles are added to those requested.
    cs.style |= m_dwDefaultStyle & ~static_cast<DWORD>(WS_VISIBLE);
    return CView::PreCreateWindow(cs);
}

int CRichEditView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    // Without a document from a template, one of its own.
    if (!m_pDocument) {
        m_pOwnDocument = new CRichEditDoc;
        // The destructor of the view deletes this document itself, so the document must not delete
        // itself when its last view is removed.
        m_pOwnDocument->m_bAutoDelete = FALSE;
        m_pOwnDocument->AddView(this);
    }
    m_control.m_hWnd = m_hWnd;
    // Needs the window, since WrapChanged returns at once without one; OnInitialUpdate applies it
    // again, which picks up a change to m_nWordWrap made in between.
    WrapChanged();
    return 0;
}

void CRichEditView::OnDestroy()
{
    CView::OnDestroy();
}

// The control paints itself; the view's own drawing is not used.
void CRichEditView::OnPaint() { Default(); }
// The control's own result is passed back, so the caller learns whether the background was really
// erased.
BOOL CRichEditView::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CRichEditView::OnDraw(CDC*) {}

void CRichEditView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    WrapChanged();
}

void CRichEditView::WrapChanged()
{
    if (!m_hWnd)
        return;
    // Wrapping at the window: the control's width; none: one line per paragraph.
    CRichEditCtrl& control = GetRichEditCtrl();
    if (m_nWordWrap == WrapNone)
        ModifyStyle(0, ES_AUTOHSCROLL | WS_HSCROLL);
    else
        ModifyStyle(ES_AUTOHSCROLL | WS_HSCROLL, 0);
    // A line width of 1 with no device turns wrapping off, and 0 wraps at the window's width.
    // WrapToTargetDevice takes the same path as WrapToWindow here.
    control.SetTargetDevice(nullptr, m_nWordWrap == WrapNone ? 1 : 0);
    control.SendMessage(WM_SIZE);
    Invalidate();
}

void CRichEditView::OnRButtonUp(UINT nFlags, CPoint point)
{
    CHARRANGE range{};
    GetRichEditCtrl().GetSel(range);
    // An override hands over ownership of the menu, which is destroyed after it has been shown.
    // The range is a local, so its pointer must not be kept beyond the call. A null menu leaves
    // the click to the control.
    HMENU menu = GetContextMenu(GetRichEditCtrl().GetSelectionType(), nullptr, &range);
    if (!menu) {
        Default();
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(menu);
    (void)nFlags;
}

HMENU CRichEditView::GetContextMenu(WORD, void*, CHARRANGE*) { return nullptr; }

// Counted in characters, the same unit as the positions from EM_FORMATRANGE, because PaginateTo
// and OnPrint compare the two to find the end of the text.
long CRichEditView::GetTextLength() const { return GetRichEditCtrl().GetTextLengthEx(GTL_NUMCHARS); }

// ---------------------------------------------------------------------------
// Formats

CHARFORMAT2& CRichEditView::GetCharFormatSelection()
{
    m_charFormat.cbSize = sizeof m_charFormat;
    GetRichEditCtrl().GetSelectionCharFormat(m_charFormat);
    // The reference is to a member that the next call overwrites; copy it to keep a format.
    return m_charFormat;
}

void CRichEditView::SetCharFormat(CHARFORMAT2 cf)
{
    // The control tells the structure versions apart by cbSize. The format is passed by value, so
    // the caller's copy stays as it was, whereas SetParaFormat writes the size into the caller's
    // structure.
    cf.cbSize = sizeof cf;
    GetRichEditCtrl().SetSelectionCharFormat(cf);
}

PARAFORMAT& CRichEditView::GetParaFormatSelection()
{
    m_paraFormat.cbSize = sizeof m_paraFormat;
    GetRichEditCtrl().GetParaFormat(m_paraFormat);
    return m_paraFormat;
}

void CRichEditView::SetParaFormat(PARAFORMAT& pf)
{
    pf.cbSize = sizeof pf;
    GetRichEditCtrl().SetParaFormat(pf);
}

// ---------------------------------------------------------------------------
// Edit commands

void CRichEditView::OnEditCut() { GetRichEditCtrl().Cut(); }
void CRichEditView::OnEditCopy() { GetRichEditCtrl().Copy(); }
void CRichEditView::OnEditPaste() { GetRichEditCtrl().Paste(); }
void CRichEditView::OnEditClear() { GetRichEditCtrl().Clear(); }
void CRichEditView::OnEditUndo() { GetRichEditCtrl().Undo(); }
void CRichEditView::OnEditRedo() { GetRichEditCtrl().Redo(); }
void CRichEditView::OnEditSelectAll() { GetRichEditCtrl().SetSel(0, -1); }

void CRichEditView::OnUpdateNeedSel(CCmdUI* pCmdUI)
{
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    // Equal ends mean a bare insertion point, which leaves cut, copy and clear nothing to act on.
    pCmdUI->Enable(start != end);
}

void CRichEditView::OnUpdateEditPaste(CCmdUI* pCmdUI) { pCmdUI->Enable(GetRichEditCtrl().CanPaste()); }
void CRichEditView::OnUpdateEditUndo(CCmdUI* pCmdUI) { pCmdUI->Enable(GetRichEditCtrl().CanUndo()); }
void CRichEditView::OnUpdateEditRedo(CCmdUI* pCmdUI) { pCmdUI->Enable(GetRichEditCtrl().CanRedo()); }

// ---------------------------------------------------------------------------
// Searching

BOOL CRichEditView::FindText(LPCSTR lpszFind, BOOL bCase, BOOL bWord, BOOL bNext)
{
    // An empty search counts as not found and leaves the selection alone; this also ends the loop
    // in OnReplaceAll.
    if (!lpszFind || !*lpszFind)
        return FALSE;
    CRichEditCtrl& control = GetRichEditCtrl();
    long start = 0;
    long end = 0;
    control.GetSel(start, end);
    FINDTEXTEXA find{};
    // Forward from the selection's end, backward from its start.
    find.chrg.cpMin = bNext ? end : start;
    // Forward, -1 stands for the end of the text; backward, the range runs down to 0. The search
    // does not wrap around at either end.
    find.chrg.cpMax = bNext ? -1 : 0;
    find.lpstrText = lpszFind;
    const DWORD flags = (bNext ? FR_DOWN : 0) | (bCase ? FR_MATCHCASE : 0) | (bWord ? FR_WHOLEWORD : 0);
    if (control.FindText(flags, &find) < 0)
        return FALSE;
    // Selecting the match is what moves the search on. Looking for "ab" in "ab ab" from position 0
    // selects 0 to 2, the next call starts at 2 and selects 3 to 5, and the one after fails.
    control.SetSel(find.chrgText.cpMin, find.chrgText.cpMax);
    return TRUE;
}

void CRichEditView::OnFindNext(LPCSTR lpszFind, BOOL bNext, BOOL bCase, BOOL bWord)
{
    // The flags are in a different order in the two methods, and as all are BOOL the compiler does
    // not notice a mix-up.
    if (!FindText(lpszFind, bCase, bWord, bNext))
        OnTextNotFound(lpszFind);
}

void CRichEditView::OnReplaceSel(LPCSTR lpszFind, BOOL bNext, BOOL bCase, BOOL bWord, LPCSTR lpszReplace)
{
    // The selection is replaced when it is the text sought; then the next match.
    const CString selected = GetRichEditCtrl().GetSelText();
    // Only the text and its case are compared; bWord plays no part until the search that follows.
    const bool matches = bCase ? selected == lpszFind : selected.CompareNoCase(lpszFind) == 0;
    if (matches)
        GetRichEditCtrl().ReplaceSel(lpszReplace ? lpszReplace : "", TRUE);
    OnFindNext(lpszFind, bNext, bCase, bWord);
}

void CRichEditView::OnReplaceAll(LPCSTR lpszFind, LPCSTR lpszReplace, BOOL bCase, BOOL bWord)
{
    GetRichEditCtrl().SetSel(0, 0);
    bool any = false;
    // ReplaceSel leaves the insertion point after the new text, so the next search starts beyond
    // it. Replacing "a" by "aa" therefore ends instead of matching its own output.
    while (FindText(lpszFind, bCase, bWord, TRUE)) {
        GetRichEditCtrl().ReplaceSel(lpszReplace ? lpszReplace : "", TRUE);
        any = true;
    }
    if (!any)
        OnTextNotFound(lpszFind);
}

void CRichEditView::OnTextNotFound(LPCSTR) { ::MessageBeep(0); }

// ---------------------------------------------------------------------------
// Printing

CRect CRichEditView::GetPageRect() const { return CRect(0, 0, m_sizePaper.cx, m_sizePaper.cy); }

CRect CRichEditView::GetPrintRect() const
{
    // With the default A4 paper and margins this is 1800, 1440 to 10106, 15398, a text width of
    // 8306 twips.
    return CRect(m_rectMargin.left, m_rectMargin.top, m_sizePaper.cx - m_rectMargin.right,
                 m_sizePaper.cy - m_rectMargin.bottom);
}

long CRichEditView::PrintInsideRect(CDC* pDC, RECT& rectLayout, long nIndexStart, long nIndexStop, BOOL bOutput)
{
    if (!pDC)
        return nIndexStart;
    // The rectangle in twips, as the control lays out.
    const int dpiX = std::max(1, pDC->GetDeviceCaps(LOGPIXELSX));
    // At least 1, as MulDiv cannot divide by zero. At 600 dpi, 300 device units become 300 * 1440
    // / 600 = 720 twips, half an inch.
    const int dpiY = std::max(1, pDC->GetDeviceCaps(LOGPIXELSY));
    FORMATRANGE range{};
    range.hdc = pDC->GetSafeHdc();
    range.hdcTarget = pDC->GetSafeHdc();
    range.rc = RECT{::MulDiv(rectLayout.left, 1440, dpiX), ::MulDiv(rectLayout.top, 1440, dpiY),
                    ::MulDiv(rectLayout.right, 1440, dpiX), ::MulDiv(rectLayout.bottom, 1440, dpiY)};
    range.rcPage = range.rc;
    range.chrg.cpMin = nIndexStart;
    range.chrg.cpMax = nIndexStop;
    return static_cast<long>(GetRichEditCtrl().SendMessage(EM_FORMATRANGE, static_cast<WPARAM>(bOutput),
                                                           reinterpret_cast<LPARAM>(&range)));
}

long CRichEditView::PrintPage(CDC* pDC, long nIndexStart, long nIndexStop)
{
    if (!pDC)
        return nIndexStart;
    FORMATRANGE range{};
    range.hdc = pDC->GetSafeHdc();
    range.hdcTarget = pDC->GetSafeHdc();
    range.rc = GetPrintRect();
    range.rcPage = GetPageRect();
    range.chrg.cpMin = nIndexStart;
    range.chrg.cpMax = nIndexStop;
    return static_cast<long>(GetRichEditCtrl().SendMessage(EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&range)));
}

BOOL CRichEditView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

void CRichEditView::OnBeginPrinting(CDC* pDC, CPrintInfo*)
{
    // The paper of the printer when it tells its size.
    if (pDC && pDC->GetSafeHdc()) {
        const int width = pDC->GetDeviceCaps(PHYSICALWIDTH);
        const int height = pDC->GetDeviceCaps(PHYSICALHEIGHT);
        const int dpiX = pDC->GetDeviceCaps(LOGPIXELSX);
        const int dpiY = pDC->GetDeviceCaps(LOGPIXELSY);
        // All four values must be usable, or the paper set before stays. For example, 5100 units
        // at 600 dpi give 12240 twips, 8.5 inches. The new size remains in m_sizePaper after the
        // job.
        if (width > 0 && height > 0 && dpiX > 0 && dpiY > 0)
            m_sizePaper = CSize(::MulDiv(width, 1440, dpiX), ::MulDiv(height, 1440, dpiY));
    }
    m_aPageStart.clear();
    // Entry i holds the first character of page i + 1, so page 1 starts at 0.
    m_aPageStart.push_back(0);
}

bool CRichEditView::PaginateTo(CDC* pDC, CPrintInfo* pInfo)
{
    const long length = GetTextLength();
    // Measures without drawing until the current page has an entry. If page 3 is asked for first,
    // the list grows from one entry to three by laying out pages 1 and 2. Pages already known cost
    // nothing, which matters as the print loop prepares each page twice.
    while (m_aPageStart.size() < pInfo->m_nCurPage) {
        const long start = m_aPageStart.back();
        if (start >= length && length > 0)
            return false;
        FORMATRANGE range{};
        range.hdc = pDC->GetSafeHdc();
        range.hdcTarget = pDC->GetSafeHdc();
        range.rc = GetPrintRect();
        range.rcPage = GetPageRect();
        range.chrg.cpMin = start;
        range.chrg.cpMax = -1;
        const long next =
            static_cast<long>(GetRichEditCtrl().SendMessage(EM_FORMATRANGE, FALSE, reinterpret_cast<LPARAM>(&range)));
        if (next <= start)
            return false;  // nothing more fits: no further page
        m_aPageStart.push_back(next);
    }
    // A start at the end of the text means there is no such page, except that an empty document
    // still prints one blank page.
    return m_aPageStart[pInfo->m_nCurPage - 1] < length || (length == 0 && pInfo->m_nCurPage == 1);
}

void CRichEditView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    if (!pInfo || !pDC)
        return;
    // A page is printed while text is left for it.
    if (m_aPageStart.empty())
        m_aPageStart.push_back(0);
    // CView's version is not called: with an unknown page count it would stop after page 1.
    pInfo->m_bContinuePrinting = PaginateTo(pDC, pInfo);
}

void CRichEditView::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
    if (!pInfo || pInfo->m_nCurPage == 0 || pInfo->m_nCurPage > m_aPageStart.size())
        return;
    const long next = PrintPage(pDC, m_aPageStart[pInfo->m_nCurPage - 1], -1);
    // Appended just when this page is the last one known, so drawing an earlier page again does
    // not add a wrong start. After the final page the new entry is at the text's end, and the next
    // OnPrepareDC stops the loop.
    if (pInfo->m_nCurPage == m_aPageStart.size())
        m_aPageStart.push_back(next);
    // The last page: nothing more to come.
    if (next >= GetTextLength())
        pInfo->SetMaxPage(pInfo->m_nCurPage);
}

// The starts hold for one job's text, paper and device, so the next job must work them out anew.
void CRichEditView::OnEndPrinting(CDC*, CPrintInfo*) { m_aPageStart.clear(); }
