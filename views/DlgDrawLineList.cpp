/*
 * Shows a figure's line studies by name and lets the user edit one, delete one or delete them all.
 * A row's position in the list is the study's index in the figure, and every single-study action
 * relies on that match. Such an action first makes the study the figure's selected one, then
 * notifies the figure, which acts on its selection.
 */
#include "views/DlgDrawLineList.h"

#include "draw/base/QKView.h"
#include "draw/figures/LineToolBase.h"
#include "draw/figures/MinuteFigure.h"

namespace {

// The figure's study operations (its view notifications).
constexpr int kEditSelected = 0;
constexpr int kDeleteSelected = 2;
constexpr int kDeleteEvery = 3;

CString StudyName(const CLineStudy& study)
{
    // A study that is not a line tool gets an empty name but still takes a row, which keeps the
    // later positions right.
    if (const auto* tool = dynamic_cast<const CLineToolBase*>(&study))
        return tool->Name();
    return CString();
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDrawLineList, CPymBaseDialog)
    ON_BN_CLICKED(CDlgDrawLineList::kProperties, OnProperties)
    ON_LBN_DBLCLK(CDlgDrawLineList::kList, OnProperties)
    ON_BN_CLICKED(CDlgDrawLineList::kDelete, OnDelete)
    ON_BN_CLICKED(CDlgDrawLineList::kDeleteAll, OnDeleteAll)
END_MESSAGE_MAP()

CDlgDrawLineList::CDlgDrawLineList(CQKMinuteFigure* owner, CQKView* view, CWnd* parent)
    : CPymBaseDialog(IDD, parent), m_pOwner(owner), m_pView(view)
{
}

BOOL CDlgDrawLineList::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_list.SubclassDlgItem(kList, this);
    if (m_pOwner && ::IsWindow(m_list.m_hWnd)) {
        int position = 0;
        for (const auto& study : m_pOwner->LineStudies())
            m_list.InsertString(position++, StudyName(*study));
        // In an empty list this selects nothing, and the buttons for a single study then do
        // nothing.
        m_list.SetCurSel(0);
    }
    CenterWindow();
    return TRUE;
}

bool CDlgDrawLineList::SelectStudyAtSelection()
{
    const int selected = ::IsWindow(m_list.m_hWnd) ? m_list.GetCurSel() : LB_ERR;
    if (!m_pOwner || !m_pView || selected < 0)
        return false;
    const auto& studies = m_pOwner->LineStudies();
    // The figure may hold fewer studies than when the list was filled, so the position is checked
    // again before it is used as an index.
    if (selected >= static_cast<int>(studies.size()))
        return false;
    m_pOwner->SelectLineStudy(studies[static_cast<size_t>(selected)].get());
    return true;
}

void CDlgDrawLineList::OnProperties()
{
    if (SelectStudyAtSelection())
        m_pOwner->OnViewNotify(m_pView, kEditSelected, 0);
}

void CDlgDrawLineList::OnDelete()
{
    const int selected = ::IsWindow(m_list.m_hWnd) ? m_list.GetCurSel() : LB_ERR;
    if (selected < 0)
        return;
    // The list item first, then the study at the same position.
    const bool found = SelectStudyAtSelection();
    m_list.DeleteString(static_cast<UINT>(selected));
    // With the selection cleared, another click on delete does nothing until the user picks a row.
    m_list.SetCurSel(-1);
    if (found)
        m_pOwner->OnViewNotify(m_pView, kDeleteSelected, 0);
}

void CDlgDrawLineList::OnDeleteAll()
{
    m_list.ResetContent();
    if (m_pOwner && m_pView)
        m_pOwner->OnViewNotify(m_pView, kDeleteEvery, 1);
}
