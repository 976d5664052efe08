/*
 * Runs a dialog that shows one of its pages at a time inside a frame control, with back, next and
 * execute buttons. A page's window is made when the page is first activated, and m_created then
 * marks it for the later apply, cancel and destroy rounds. Page changes go through
 * DeactivateActivePage, where the current page may refuse, and ActivatePage. The direction handed
 * to the pages is 0 for back, 1 for next and -1 for other changes.
 */
#include "formgate/wizard/PageSheetDialog.h"

#include "formgate/wizard/TitleDialog.h"
#include "platform/window/WinUser.h"

IMPLEMENT_DYNAMIC(CPageSheetDialog, CPymBaseDialog)

BEGIN_MESSAGE_MAP(CPageSheetDialog, CPymBaseDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CPageSheetDialog::CPageSheetDialog(UINT templateId, CWnd* parent) : CPymBaseDialog(templateId, parent) {}

CPageSheetDialog::~CPageSheetDialog()
{
    for (CTitleDialog* page : m_pages) {
        if (page->m_hWnd)
            page->DestroyWindow();
        delete page;
    }
}

// The sheet takes ownership and deletes the page later, so a page must come from new and be added
// once. The id also serves as the dialog template id when the window is made.
void CPageSheetDialog::AddPage(CTitleDialog* page, int id)
{
    if (!page)
        return;
    page->m_pageId = id;
    m_pages.push_back(page);
}

// A call before the sheet has a window does nothing and is not remembered.
void CPageSheetDialog::EnableButton(UINT id, BOOL enable)
{
    if (!m_hWnd)
        return;
    if (CWnd* button = GetDlgItem(static_cast<int>(id)))
        button->EnableWindow(enable);
}

void CPageSheetDialog::SetExecuteText(const CString& text)
{
    if (!m_hWnd)
        return;
    if (CWnd* button = GetDlgItem(static_cast<int>(kExecuteId)))
        button->SetWindowText(text);
}

CTitleDialog* CPageSheetDialog::GetActivePage() const
{
    for (CTitleDialog* page : m_pages)
        if (page->m_active)
            return page;
    return nullptr;
}

int CPageSheetDialog::IndexOf(const CTitleDialog* page) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == page)
            return static_cast<int>(i);
    return -1;
}

int CPageSheetDialog::GetActiveIndex() const { return IndexOf(GetActivePage()); }

CTitleDialog* CPageSheetDialog::GetPageAt(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

CTitleDialog* CPageSheetDialog::FindPageById(int id) const
{
    for (CTitleDialog* page : m_pages)
        if (page->m_pageId == id)
            return page;
    return nullptr;
}

void CPageSheetDialog::RemovePage(CTitleDialog* page)
{
    const int index = IndexOf(page);
    if (index < 0)
        return;
    // The page leaves the list before its callback runs, so lookups made from there no longer find
    // it. It is not asked through OnKillActive, and no other page is activated in its place.
    m_pages.erase(m_pages.begin() + index);
    if (page->m_hWnd) {
        page->OnDestroyPage();
        page->DestroyWindow();
    }
    delete page;
}

// Returns TRUE when no page is active, so callers may go on; FALSE means that the page refused and
// is still shown.
BOOL CPageSheetDialog::DeactivateActivePage(int direction)
{
    CTitleDialog* active = GetActivePage();
    if (!active)
        return TRUE;
    if (!active->OnKillActive(direction))
        return FALSE;
    active->ShowWindow(SW_HIDE);
    active->m_active = 0;
    return TRUE;
}

BOOL CPageSheetDialog::ActivatePage(CTitleDialog* page, int direction)
{
    if (!page)
        return FALSE;
    // The new window is made before the old page is asked to leave, so if creation fails the old
    // page stays as it was.
    if (!page->m_hWnd) {
        if (!page->Create(static_cast<UINT>(page->m_pageId), this))
            return FALSE;
        page->m_created = 1;
        page->m_sheet = this;
        if (!page->OnInitPage())
            return FALSE;
    }
    // This has to be read first, since deactivating clears the flag that GetActivePage looks for.
    // It is null when the caller has already deactivated the page, as ShowFirstPage does.
    CTitleDialog* previous = GetActivePage();
    if (!DeactivateActivePage(direction))
        return FALSE;
    if (CWnd* frame = GetDlgItem(m_pageFrameId)) {
        CRect place;
        frame->GetWindowRect(&place);
        ScreenToClient(&place);
        page->MoveWindow(&place, TRUE);
    }
    page->EnableWindow(TRUE);
    page->ShowWindow(SW_SHOW);
    page->Invalidate();
    page->UpdateWindow();
    // A page made while the sheet shows gets no first paint of its labels,
    // frames and check boxes from its own: each control is asked for one.
    for (CWnd* child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        child->Invalidate();
    page->OnShowPage();
    page->OnSetActive(previous, direction);
    // The flag is set last, so GetActivePage finds no page during OnShowPage and OnSetActive.
    page->m_active = 1;
    return TRUE;
}

void CPageSheetDialog::OnWizardBack()
{
    CTitleDialog* current = GetActivePage();
    if (!current)
        return;
    // The page chooses where to go: -1 stays, 0 means the neighbour in list order, and another
    // value is a page id. On the first page, 0 leads to index -1, for which GetPageAt returns
    // null, and nothing happens.
    const int id = current->GetBackPageId();
    if (id == -1)
        return;
    CTitleDialog* target = id != 0 ? FindPageById(id) : GetPageAt(IndexOf(current) - 1);
    if (!target || !ActivatePage(target, 0))
        return;
    if (target == m_pages.front()) {
        EnableBack(FALSE);
        EnableExecute(FALSE);
    }
    EnableNext(TRUE);
}

void CPageSheetDialog::OnWizardNext()
{
    CTitleDialog* current = GetActivePage();
    if (!current)
        return;
    const int id = current->GetNextPageId();
    if (id == -1)
        return;
    CTitleDialog* target = id != 0 ? FindPageById(id) : GetPageAt(IndexOf(current) + 1);
    if (!target || !ActivatePage(target, 1))
        return;
    if (target == m_pages.back()) {
        EnableNext(FALSE);
        EnableExecute(TRUE);
    }
    EnableBack(TRUE);
}

void CPageSheetDialog::ShowFirstPage()
{
    if (m_pages.empty() || !DeactivateActivePage(-1))
        return;
    // The buttons are set before the page is activated, so a page that changes them in OnSetActive
    // has the last word; OnWizardBack and OnWizardNext set them afterwards. A single page is both
    // first and last, so it gets execute at once and no next.
    EnableBack(FALSE);
    const bool single = m_pages.size() < 2;
    EnableExecute(single);
    EnableNext(!single);
    ActivatePage(m_pages.front(), -1);
}

void CPageSheetDialog::ShowLastPage()
{
    if (m_pages.empty() || !DeactivateActivePage(-1))
        return;
    EnableExecute(TRUE);
    EnableNext(FALSE);
    if (m_pages.size() > 1)
        EnableBack(TRUE);
    ActivatePage(m_pages.back(), -1);
}

// An unknown id leaves the current page in place. The buttons are not adjusted here.
void CPageSheetDialog::SetActivePageById(int id)
{
    CTitleDialog* page = FindPageById(id);
    if (page && DeactivateActivePage(-1))
        ActivatePage(page, -1);
}

void CPageSheetDialog::OnExecute()
{
    CTitleDialog* active = GetActivePage();
    if (active && !active->OnKillActive(-1))
        return;
    // Pages that were never opened are skipped. The first refusal keeps the dialog open, but pages
    // before it in the list have already applied their data.
    for (CTitleDialog* page : m_pages)
        if (page->m_created && !page->OnApply())
            return;
    UpdateData(TRUE);
    EndDialog(static_cast<int>(kExecuteId));
}

void CPageSheetDialog::OnCancel()
{
    for (CTitleDialog* page : m_pages)
        if (page->m_created && !page->QueryCancel())
            return;
    CPymBaseDialog::OnCancel();
}

BOOL CPageSheetDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A zero lParam lets menu and accelerator commands with these ids through as well as button
    // clicks.
    if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
        switch (LOWORD(wParam)) {
        case kExecuteId: OnExecute(); return TRUE;
        case kBackId: OnWizardBack(); return TRUE;
        case kNextId: OnWizardNext(); return TRUE;
        default: break;
        }
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

BOOL CPageSheetDialog::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // This style lets the dialog's Tab handling step into the controls of the child pages.
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    ShowFirstPage();
    return TRUE;
}

void CPageSheetDialog::OnDestroy()
{
    for (CTitleDialog* page : m_pages) {
        // Each created page is asked here, not just the active one, so the active page can get
        // OnKillActive a second time after OnExecute. A page that refuses misses OnDestroyPage and
        // keeps its flags.
        if (page->m_created && page->OnKillActive(-1)) {
            page->OnDestroyPage();
            if (page->m_hWnd)
                page->DestroyWindow();
            page->m_created = 0;
            page->m_active = 0;
        }
    }
    CPymBaseDialog::OnDestroy();
}
