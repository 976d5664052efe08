/*
 * Keeps a row of text panes in m_panes, computes where each one lies, and paints them in a status
 * bar window. SetIndicators builds the list, PaneRects turns it and the client width into
 * rectangles, and DoPaint, GetItemRect and SetPaneText all take their geometry from there. During
 * command updates OnUpdateCmdUI walks the panes with a CStatusCmdUI, whose calls come back as
 * SetPaneStyle and SetPaneText. Both setters ignore unchanged values, so repeated updates cause no
 * repainting. The window's own text is routed to the first pane whose id is ID_SEPARATOR.
 */
#include "platform/frame/StatusBar.h"

#include <algorithm>
#include <cstring>

#include "platform/frame/FrameWnd.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"

namespace {

constexpr int kPaneGap = 2;      // between panes
constexpr int kPaneMargin = 3;   // inside a pane around its text

// Command-state updates of one pane: its text and whether it shows.
class CStatusCmdUI : public CCmdUI {
public:
    // A disabled pane keeps its text and its place but DoPaint leaves the text out, which is how
    // an indicator is switched off. The other style bits must survive, so the current style is
    // read back first.
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        auto* bar = static_cast<CStatusBar*>(m_pOther);
        const UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex));
        bar->SetPaneStyle(static_cast<int>(m_nIndex), bOn ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED));
    }
    // Any nonzero state, 2 as well as 1, gives the raised border; 0 gives back the sunken one.
    void SetCheck(int nCheck) override
    {
        auto* bar = static_cast<CStatusBar*>(m_pOther);
        const UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex));
        bar->SetPaneStyle(static_cast<int>(m_nIndex), nCheck ? (style | SBPS_POPOUT) : (style & ~SBPS_POPOUT));
    }
    void SetText(LPCSTR lpszText) override
    {
        static_cast<CStatusBar*>(m_pOther)->SetPaneText(static_cast<int>(m_nIndex), lpszText);
    }
};

// Stock fonts belong to the system, so m_hFont is never deleted here.
HFONT BarFont() { return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)); }

}  // namespace

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(WM_GETTEXT, OnGetText)
    ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CStatusBar::CStatusBar()
{
    // PaneRects takes these four widths off the client area before it places panes.
    m_cxLeftBorder = 2;
    m_cxRightBorder = 2;
    m_cyTopBorder = 2;
    m_cyBottomBorder = 1;
    m_hFont = BarFont();
}

CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) { return CreateEx(pParentWnd, 0, dwStyle, nID); }

// The CBRS_ bits describe the bar and are not window styles, so they are kept in m_dwStyle and
// masked out of what the window gets. The control style argument is ignored.
BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, UINT nID)
{
    m_dwStyle = dwStyle & CBRS_ALL;
    return CWnd::CreateEx(0, nullptr, nullptr, (dwStyle & ~CBRS_ALL) | WS_CHILD, CRect(0, 0, 0, 0), pParentWnd, nID);
}

// The bar's font has to be selected before measuring, or the height would be that of the DC's
// default font. CalcFixedLayout builds the bar height on the result.
int CStatusBar::TextHeight() const
{
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, m_hFont);
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return tm.tmHeight;
}

// Replaces all panes. A negative count leaves the bar without panes and returns FALSE. A string
// that fails to load also makes the result FALSE, but its pane is still added, so indexes keep
// matching lpIDArray. A null array gives nIDCount separators. Only a separator in pane 0 is made
// stretching; a later one stays fixed with a text width of 0, so it is 6 pixels wide.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    m_panes.clear();
    if (nIDCount < 0)
        return FALSE;
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, m_hFont);
    BOOL result = TRUE;
    for (int i = 0; i < nIDCount; ++i) {
        Pane pane;
        pane.nID = lpIDArray ? lpIDArray[i] : ID_SEPARATOR;
        if (pane.nID != ID_SEPARATOR) {
            // The indicator's string sets its width (and is its text).
            if (!pane.strText.LoadString(pane.nID))
                result = FALSE;
            SIZE size{};
            ::GetTextExtentPoint32A(dc, pane.strText.GetString(), pane.strText.GetLength(), &size);
            // The width is measured only here. Later text changes do not widen the pane, and
            // DoPaint ends text that is too long with an ellipsis.
            pane.cxText = size.cx;
        }
        m_panes.push_back(pane);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // The first pane (the message pane) takes the room the others leave.
    if (!m_panes.empty() && m_panes[0].nID == ID_SEPARATOR)
        m_panes[0].nStyle |= SBPS_STRETCH | SBPS_NOBORDERS;
    Invalidate();
    return result;
}

// Returns the first match, so with several separators ID_SEPARATOR finds the leftmost one, or -1
// if there is none.
int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].nID == nIDFind)
            return static_cast<int>(i);
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].nID : 0;
}

// Works in two passes: the first adds up the fixed panes and gaps, the second places panes from
// left to right. With a client width of 300, the panes have 296 pixels from x = 2. For a
// stretching pane and two with text widths 30 and 40, fixed is 36 + 46 + 4 = 86 and rest is 210,
// giving 2-212, 214-250 and 252-298. The result has one rectangle per pane, in the same order, and
// callers index it on that basis.
std::vector<CRect> CStatusBar::PaneRects() const
{
    CRect client;
    GetClientRect(&client);
    CRect inside = client;
    inside.DeflateRect(m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder);
    int fixed = 0;
    int stretch = 0;
    for (const Pane& pane : m_panes) {
        if (pane.nStyle & SBPS_STRETCH)
            ++stretch;
        else
            fixed += pane.cxText + 2 * kPaneMargin;
    }
    // Without the lower bound an empty pane list would count -1 gaps.
    fixed += kPaneGap * std::max(0, static_cast<int>(m_panes.size()) - 1);
    const int rest = std::max(0, inside.Width() - fixed);
    std::vector<CRect> rects;
    int x = inside.left;
    int stretched = 0;
    for (const Pane& pane : m_panes) {
        int width = pane.cxText + 2 * kPaneMargin;
        if (pane.nStyle & SBPS_STRETCH) {
            ++stretched;
            // The last stretching pane takes the remainder, so no pixel is lost: 101 shared by two
            // gives 50 and 51. stretch cannot be 0 here, because the first pass counted this pane.
            width = rest / stretch + (stretched == stretch ? rest % stretch : 0);
        }
        rects.emplace_back(x, inside.top, std::min<int>(x + width, inside.right), inside.bottom);
        x += width + kPaneGap;
    }
    return rects;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    if (!lpRect)
        return;
    *lpRect = RECT{};
    // The output is emptied beforehand, so an index out of range yields an empty rectangle.
    const auto rects = PaneRects();
    if (nIndex >= 0 && nIndex < static_cast<int>(rects.size()))
        *lpRect = rects[static_cast<size_t>(nIndex)];
}

// cxWidth is the text width alone; a fixed pane takes up 2 * kPaneMargin more. A bad index gives
// zeros.
void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    nID = nStyle = 0;
    cxWidth = 0;
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    const Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    nID = pane.nID;
    nStyle = pane.nStyle;
    cxWidth = pane.cxText;
}

// The pane's text is left as it is. A negative width becomes 0, and the width has no effect on
// PaneRects while SBPS_STRETCH is set.
void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    pane.nID = nID;
    pane.nStyle = nStyle;
    pane.cxText = std::max(0, cxWidth);
    Invalidate();
}

UINT CStatusBar::GetPaneStyle(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].nStyle : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= GetCount() || m_panes[static_cast<size_t>(nIndex)].nStyle == nStyle)
        return;
    m_panes[static_cast<size_t>(nIndex)].nStyle = nStyle;
    Invalidate();
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].strText : CString();
}

void CStatusBar::GetPaneText(int nIndex, CString& rString) const { rString = GetPaneText(nIndex); }

// Returns FALSE only for a bad index; unchanged text counts as success and skips the repaint. With
// bUpdate FALSE the text is stored and appears at the next paint. Only this pane is invalidated,
// because text never moves its neighbours.
BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    const CString text(lpszNewText);
    if (pane.strText == text)
        return TRUE;
    pane.strText = text;
    if (bUpdate && m_hWnd) {
        const auto rects = PaneRects();
        ::InvalidateRect(m_hWnd, &rects[static_cast<size_t>(nIndex)], TRUE);
    }
    return TRUE;
}

// The height is the base class's plus one text line and a margin above and below. When not
// stretched, the width counts a gap after every pane, the last included: text widths 30 and 40
// give 4 + 38 + 48 = 90.
CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    CSize size = CControlBar::CalcFixedLayout(bStretch, bHorz);
    size.cy = std::max<LONG>(size.cy, 0) + TextHeight() + 2 * kPaneMargin;
    if (!bStretch) {
        int width = m_cxLeftBorder + m_cxRightBorder;
        for (const Pane& pane : m_panes)
            width += pane.cxText + 2 * kPaneMargin + kPaneGap;
        size.cx = width;
    }
    return size;
}

// The caller's disable flag is ignored and FALSE passed on, so an indicator without an update
// handler is not disabled for lack of one. m_nIndex is both the loop counter and the pane that
// CStatusCmdUI changes.
void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL)
{
    CStatusCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = m_panes[state.m_nIndex].nID;
        // Only panes of their own (indicators) follow update handlers.
        if (state.m_nID == ID_SEPARATOR)
            continue;
        state.DoUpdate(pTarget, FALSE);
    }
}

// Does nothing by itself; a subclass overrides it to draw the panes marked SBPS_OWNERDRAW.
void CStatusBar::DrawItem(LPDRAWITEMSTRUCT) {}

void CStatusBar::DoPaint(CDC* pDC)
{
    const auto rects = PaneRects();
    HGDIOBJ old = ::SelectObject(pDC->GetSafeHdc(), m_hFont);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    for (size_t i = 0; i < m_panes.size(); ++i) {
        const Pane& pane = m_panes[i];
        CRect rect = rects[i];
        if (!(pane.nStyle & SBPS_NOBORDERS)) {
            const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
            const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
            // Swapping the two edge colours makes the border look raised instead of sunken.
            if (pane.nStyle & SBPS_POPOUT)
                pDC->Draw3dRect(&rect, light, shadow);
            else
                pDC->Draw3dRect(&rect, shadow, light);
        }
        // This test comes before the disabled one, so an owner-drawn pane gets its DrawItem call
        // even when disabled. itemState stays 0, so DrawItem must ask GetPaneStyle for that.
        // rcItem includes the border already drawn.
        if (pane.nStyle & SBPS_OWNERDRAW) {
            DRAWITEMSTRUCT item{};
            item.CtlType = 0;
            item.CtlID = static_cast<UINT>(GetDlgCtrlID());
            item.itemID = static_cast<UINT>(i);
            item.hwndItem = m_hWnd;
            item.hDC = pDC->GetSafeHdc();
            item.rcItem = rect;
            DrawItem(&item);
            continue;
        }
        if (pane.nStyle & SBPS_DISABLED)
            continue;  // a disabled indicator shows nothing
        rect.DeflateRect(kPaneMargin, 0);
        ::DrawTextA(pDC->GetSafeHdc(), pane.strText.GetString(), -1, &rect,
                    DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    ::SelectObject(pDC->GetSafeHdc(), old);
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam)
{
    // The window's text is the message pane's.
    const int index = CommandToIndex(ID_SEPARATOR);
    if (index < 0)
        return FALSE;
    return SetPaneText(index, reinterpret_cast<LPCSTR>(lParam));
}

// wParam is the buffer size including the terminator. "Ready" with a size of 4 copies "Rea" plus
// the null and returns 3.
LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam)
{
    const int index = CommandToIndex(ID_SEPARATOR);
    const CString text = index < 0 ? CString() : GetPaneText(index);
    auto* buffer = reinterpret_cast<char*>(lParam);
    // A size of 0 must leave here, since wParam - 1 below is unsigned and would wrap to a huge
    // count.
    if (!buffer || wParam == 0)
        return 0;
    const size_t n = std::min<size_t>(static_cast<size_t>(text.GetLength()), wParam - 1);
    std::memcpy(buffer, text.GetString(), n);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
}

LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM)
{
    const int index = CommandToIndex(ID_SEPARATOR);
    return index < 0 ? 0 : GetPaneText(index).GetLength();
}

// Stretching panes change width with the bar and shift the panes after them, so the whole bar is
// repainted.
void CStatusBar::OnSize(UINT nType, int cx, int cy)
{
    CControlBar::OnSize(nType, cx, cy);
    Invalidate();
}
