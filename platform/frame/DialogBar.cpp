/*
 * Builds a bar from a dialog template and lets the frame's update handlers drive its controls.
 * Create makes the window through CreateDlg, records its size in m_sizeDefault and then shows it;
 * layout, saving and loading all work from that one size. At idle time the update pass walks the
 * child controls and sends each usable id to the frame.
 */
#include "platform/frame/DialogBar.h"

#include <string>

#include "platform/controls/DialogTemplate.h"
#include "platform/controls/WinControls.h"
#include "platform/frame/FrameWnd.h"

IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

BEGIN_MESSAGE_MAP(CDialogBar, CControlBar)
    ON_MESSAGE(WM_INITDIALOG, OnInitDialog)
END_MESSAGE_MAP()

namespace {

// Claims no message; WM_INITDIALOG is handled by the bar's message map instead.
INT_PTR BarDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Push buttons without a handler are disabled; other controls keep their state.
bool IsPushButton(HWND hWnd)
{
    char name[16] = {};
    if (::GetClassNameA(hWnd, name, sizeof name) <= 0 || CString(name).CompareNoCase("Button") != 0)
        return false;
    // The low four bits hold the button kind. Check boxes, radio buttons and group boxes share the
    // "Button" class, so the class name alone can't tell them apart.
    const DWORD type = static_cast<DWORD>(::GetWindowLongA(hWnd, GWL_STYLE)) & 0x0F;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

}  // namespace

CDialogBar::CDialogBar()
{
    // CalcFixedLayout returns m_sizeDefault without adding margins, so the base class defaults are
    // set to zero here.
    m_cxLeftBorder = m_cxRightBorder = 0;
    m_cyTopBorder = m_cyBottomBorder = 0;
}

CDialogBar::~CDialogBar() = default;

BOOL CDialogBar::CreateDlg(LPCSTR lpszTemplateName, CWnd* pParentWnd)
{
    const tidemark::controls::DialogTemplate* found =
        IS_INTRESOURCE(lpszTemplateName)
            ? tidemark::controls::FindDialogTemplate(static_cast<UINT>(reinterpret_cast<uintptr_t>(lpszTemplateName)))
            : tidemark::controls::FindDialogTemplate(std::string_view(lpszTemplateName ? lpszTemplateName : ""));
    if (!found || !pParentWnd)
        return FALSE;
    // The bar is a child of the frame whatever the template's own style.
    tidemark::controls::DialogTemplate child = *found;
    child.style = (child.style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE)) |
                  WS_CHILD;
    HWND hWnd = tidemark::controls::CreateDialogFromTemplate(child, pParentWnd->m_hWnd, &BarDialogProc, 0, this);
    return hWnd != nullptr && m_hWnd == hWnd;
}

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID)
{
    // Stored before the window exists, so handlers that run during creation already see it. The
    // direct assignment doesn't call OnBarStyleChange.
    m_dwStyle = nStyle & CBRS_ALL;
    if (!CreateDlg(lpszTemplateName, pParentWnd))
        return FALSE;
    SetDlgCtrlID(static_cast<int>(nID));
    CRect rect;
    // Measured from the finished window, which gives pixels, whereas templates are laid out in
    // dialog units.
    GetWindowRect(&rect);
    m_sizeDefault = rect.Size();
    // Bars show once made; their visibility then follows the frame's layout.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    return TRUE;
}

BOOL CDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID)
{
    return Create(pParentWnd, MAKEINTRESOURCEA(nIDTemplate), nStyle, nID);
}

LRESULT CDialogBar::OnInitDialog(WPARAM, LPARAM)
{
    UpdateData(FALSE);
    return TRUE;
}

CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // Only the length along the side is stretched: a 200 by 30 bar becomes 32767 by 30 when
    // horizontal and 200 by 32767 when vertical.
    if (bStretch)
        return CSize(bHorz ? 32767 : m_sizeDefault.cx, bHorz ? m_sizeDefault.cy : 32767);
    return m_sizeDefault;
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    // Each control with an id follows the update handler of that id.
    for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // Cutting the id to 16 bits makes -1, the usual id of static labels, compare equal to
        // 0xFFFF, so labels are skipped.
        const UINT id = static_cast<WORD>(::GetDlgCtrlID(child));
        if (id == 0 || id == 0xFFFF)
            continue;
        CCmdUI state;
        state.m_pOther = CWnd::FromHandle(child);
        state.m_nID = id;
        state.DoUpdate(pTarget, bDisableIfNoHndler && IsPushButton(child));
    }
}

BOOL CDialogBar::SaveBarSizes(tidemark::frame::BarSizes& sizes) const
{
    sizes.own = m_sizeDefault;
    return TRUE;
}

void CDialogBar::LoadBarSizes(const tidemark::frame::BarSizes& sizes)
{
    // A saved size with a zero or negative side is ignored and the current one stays.
    if (sizes.own.cx > 0 && sizes.own.cy > 0)
        m_sizeDefault = sizes.own;
}
