/*
 * Keeps the push buttons of a property page skinned while its window lives: OnInitDialog skins the
 * children, and OnDestroy removes the skins before the base class handles the destruction.
 */
#include "controls/PymPropertyPage.h"

IMPLEMENT_DYNCREATE(CPymPropertyPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CPymPropertyPage, CPropertyPage)
    ON_WM_DESTROY()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CPymPropertyPage::CPymPropertyPage() = default;

CPymPropertyPage::CPymPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CPropertyPage(nIDTemplate, nIDCaption)
{
    // Replaces the size recorded by the base constructor; the default constructor leaves that one
    // alone.
    m_psp.dwSize = kPageRecordSize;
}

CPymPropertyPage::~CPymPropertyPage()
{
    if (m_hWnd)
        m_skinMap.UnskinAll(m_hWnd);
    m_skinMap.RemoveAll();
}

BOOL CPymPropertyPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_skinMap.SkinChildren(m_hWnd);
    return TRUE;
}

void CPymPropertyPage::OnDestroy()
{
    m_skinMap.UnskinAll(m_hWnd);
    CPropertyPage::OnDestroy();
}

HBRUSH CPymPropertyPage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    return CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
}
