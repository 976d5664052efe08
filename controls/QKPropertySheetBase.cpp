/*
 * Skins the sheet's push buttons for as long as its window lives and answers caption help clicks.
 * OnInitDialog fills m_skinMap, OnDestroy releases the buttons while the child windows still
 * exist, and the destructor drops what is left. A help click goes through GetHelpKey to a text
 * lookup.
 */
#include "controls/QKPropertySheetBase.h"

#include "controls/PymBaseDialog.h"

IMPLEMENT_DYNAMIC(CQKPropertySheetBase, CPropertySheet)

BEGIN_MESSAGE_MAP(CQKPropertySheetBase, CPropertySheet)
    ON_WM_DESTROY()
    ON_WM_NCLBUTTONDOWN()
END_MESSAGE_MAP()

CQKPropertySheetBase::CQKPropertySheetBase() = default;

CQKPropertySheetBase::CQKPropertySheetBase(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage)
{
}

CQKPropertySheetBase::~CQKPropertySheetBase()
{
    if (m_hWnd)
        m_skinMap.UnskinAll(m_hWnd);
    m_skinMap.RemoveAll();
}

BOOL CQKPropertySheetBase::OnInitDialog()
{
    m_skinMap.SkinChildren(m_hWnd);
    ModifyStyleEx(0, WS_EX_CONTEXTHELP);
    const BOOL result = CPropertySheet::OnInitDialog();
    // A sheet embedded as a child keeps the place its parent gave it.
    if (!(GetStyle() & WS_CHILD))
        CenterWindow();
    return result;
}

void CQKPropertySheetBase::OnDestroy()
{
    m_skinMap.UnskinAll(m_hWnd);
    CPropertySheet::OnDestroy();
}

CString CQKPropertySheetBase::GetHelpKey() const
{
    CString caption;
    GetWindowText(caption);
    if (caption.IsEmpty())
        return caption;
    CString key;
    // Sheet "Options" on page "Fonts" gives "[Options-Fonts]".
    if (CPropertyPage* page = GetActivePage()) {
        CString pageCaption = page->GetTitle();
        key.Format("[%s-%s]", caption.GetString(), pageCaption.GetString());
    } else {
        key.Format("[%s]", caption.GetString());
    }
    return key;
}

void CQKPropertySheetBase::OnNcLButtonDown(UINT nHitTest, CPoint point)
{
    CRect window;
    GetWindowRect(&window);
    // Other caption clicks go to default handling, so moving and closing the sheet still work.
    if (nHitTest != HTHELP && !tidemark::ui::InHelpBand(window, point)) {
        Default();
        return;
    }
    const CString key = GetHelpKey();
    // Without a caption there is no key, and the click is swallowed.
    if (key.IsEmpty())
        return;
    tidemark::ui::ShowCaptionHelp(point, tidemark::ui::ReadHelpText(key));
}
