/*
 * Runs tabbed property sheets and wizards as dialogs whose templates are built in memory from
 * those of their pages. The sheet keeps borrowed page pointers and one active index, and creates a
 * page's window when the page is first activated. It speaks to pages through WM_NOTIFY with PSN
 * codes, which the page turns into virtual calls and answers with a result; pages report back with
 * PSM messages. Tabs, keys, wizard buttons and messages all change pages through Activate, where a
 * page can refuse. Pages must outlive the sheet's use of them.
 */
#include "platform/controls/PropertySheet.h"

#include <algorithm>

#include "platform/controls/TabCtrl.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/controls/detail/DialogManager.h"
#include "platform/controls/detail/ResourceText.h"
#include "platform/window/WinApp.h"

using namespace tidemark::controls;

// The runtime class information is what lets GetParentSheet check the parent before casting it.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {

// LayoutSheet finds the wizard's line by this id to learn where the page area ends.
constexpr int kSeparatorId = 0x3026;
// These sizes are dialog units, because they go into a template; the window's pixel size depends
// on the font.
constexpr short kButtonWidth = 50;
constexpr short kButtonHeight = 14;
constexpr short kMargin = 7;
constexpr short kGap = 4;
constexpr short kTabBand = 14;

// Packs an id into the low word of a pointer, the usual integer form of a resource name. The
// result must not be read as a string; ResourceNameText turns either form into text.
LPCSTR IdName(UINT id) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(id))); }

// Id 0 stands for no string and gives an empty one without a lookup.
CString LoadText(UINT id)
{
    CString text;
    if (id)
        text.LoadString(id);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// CPropertyPage

CPropertyPage::CPropertyPage() { m_psp.dwSize = sizeof(m_psp); }

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) { Construct(nIDTemplate, nIDCaption); }

CPropertyPage::CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption) { Construct(lpszTemplateName, nIDCaption); }

CPropertyPage::~CPropertyPage() = default;

// The template id doubles as the help id. It is set after the other overload has run, which knows
// just the name.
void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption)
{
    Construct(IdName(nIDTemplate), nIDCaption);
    m_nIDHelp = nIDTemplate;
}

// Clears m_psp completely, so flags, lParam or pResource must be filled in after this call.
void CPropertyPage::Construct(LPCSTR lpszTemplateName, UINT nIDCaption)
{
    m_psp = PROPSHEETPAGE{};
    m_psp.dwSize = sizeof(m_psp);
    m_psp.pszTemplate = lpszTemplateName;
    m_lpszTemplateName = lpszTemplateName;
    if (nIDCaption) {
        m_strCaption = LoadText(nIDCaption);
        // A caption that fails to load leaves PSP_USETITLE off, and GetTitle then falls back to
        // the template's caption.
        if (!m_strCaption.IsEmpty()) {
            m_psp.dwFlags |= PSP_USETITLE;
            // Points into m_strCaption, so whoever changes that string must set this pointer
            // again.
            m_psp.pszTitle = m_strCaption.GetString();
        }
    }
}

// An explicit title wins over the caption of the named template; with neither the tab is blank. A
// template given in memory through pResource is not looked at here.
CString CPropertyPage::GetTitle() const
{
    if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle)
        return CString(m_psp.pszTitle);
    if (const DialogTemplate* t = FindDialogTemplate(detail::ResourceNameText(m_lpszTemplateName)))
        return CString(t->caption.c_str());
    return CString();
}

// Null when the page has no parent or sits in a window that is not a property sheet.
CPropertySheet* CPropertyPage::GetParentSheet() const
{
    CWnd* parent = GetParent();
    return parent && parent->IsKindOf(RUNTIME_CLASS(CPropertySheet)) ? static_cast<CPropertySheet*>(parent) : nullptr;
}

// The sheet finds the page by the window handle sent along, sets its own view of the flag and then
// enables or disables Apply.
void CPropertyPage::SetModified(BOOL bChanged)
{
    m_bModified = bChanged;
    if (CWnd* parent = GetParent())
        parent->SendMessage(bChanged ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd));
}

// The sheet passes the query to its created pages in order, the asking page included, until one
// gives a nonzero answer.
LRESULT CPropertyPage::QuerySiblings(WPARAM wParam, LPARAM lParam)
{
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(PSM_QUERYSIBLINGS, wParam, lParam) : 0;
}

// Returning FALSE refuses the activation. Activate then leaves the previous page in place, and a
// wizard step goes on to the next candidate.
BOOL CPropertyPage::OnSetActive()
{
    // The first activation follows OnInitDialog, which loaded the controls already.
    if (m_bFirstSetActive)
        m_bFirstSetActive = FALSE;
    else
        UpdateData(FALSE);
    return TRUE;
}

// Reads the controls into the members. If the data does not validate, the result is FALSE and the
// page keeps the activation.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

// Runs OnOK, so a page that overrides OnOK like a plain dialog also takes part in Apply. FALSE
// from an override stops the sheet from closing.
BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }

// A page does not end anything itself: the sheet does.
void CPropertyPage::OnOK() { m_bModified = FALSE; }
void CPropertyPage::OnCancel() {}

BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
// For both steps 0 means the neighbouring page, -1 means stay, and another value is the template
// id of the page to go to.
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

// Turns the sheet's notifications into virtual calls and their answers into notification results.
// The sense flips for several codes: OnKillActive, OnQueryCancel and OnWizardFinish return TRUE to
// agree, while the sheet reads a nonzero result as a refusal.
BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header)
        return FALSE;
    LRESULT result = 0;
    switch (header->code) {
    case PSN_SETACTIVE:
        result = OnSetActive() ? 0 : -1;
        break;
    case PSN_KILLACTIVE:
        result = OnKillActive() ? FALSE : TRUE;
        break;
    case PSN_APPLY:
        result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
        break;
    case PSN_RESET:
        OnReset();
        break;
    case PSN_QUERYCANCEL:
        result = OnQueryCancel() ? FALSE : TRUE;
        break;
    case PSN_WIZBACK:
        result = OnWizardBack();
        break;
    case PSN_WIZNEXT:
        result = OnWizardNext();
        break;
    case PSN_WIZFINISH:
        result = OnWizardFinish() ? FALSE : TRUE;
        break;
    case PSN_HELP:
        // Help is handled as a command of the page itself, so an ordinary IDHELP handler in the
        // page gets it.
        SendMessage(WM_COMMAND, IDHELP);
        break;
    default:
        // Codes outside the sheet's set, such as those from the page's own controls, go the normal
        // dialog way.
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
    if (pResult)
        *pResult = result;
    return TRUE;
}

// The sheet handles the dialog keyboard for all its pages.
BOOL CPropertyPage::PreTranslateMessage(MSG*) { return FALSE; }

// ---------------------------------------------------------------------------
// CPropertySheet

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet() { m_psh.dwSize = sizeof(m_psh); }

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    Construct(nIDCaption, pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    Construct(pszCaption, pParentWnd, iSelectPage);
}

// The window must not outlive the object that handles its messages, so a sheet still open is
// destroyed here. The pages are not deleted.
CPropertySheet::~CPropertySheet()
{
    if (m_hWnd)
        DestroyWindow();
}

void CPropertySheet::Construct(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    m_strCaption = LoadText(nIDCaption);
    Construct(m_strCaption.GetString(), pParentWnd, iSelectPage);
}

// Resets the header, flags included, so SetWizardMode and direct changes to m_psh have to come
// after it. The page list is left alone.
void CPropertySheet::Construct(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    m_psh = PROPSHEETHEADER{};
    m_psh.dwSize = sizeof(m_psh);
    m_strCaption = pszCaption ? pszCaption : "";
    m_psh.pszCaption = m_strCaption.GetString();
    m_psh.nStartPage = iSelectPage;
    m_pParentWnd = pParentWnd;
    m_startPage = iSelectPage;
}

// Before the window exists this just records the page. In a running sheet it also adds the tab,
// while the page's window waits for Activate. The page area was sized when the sheet was created
// and does not grow for a page added later. Null is ignored.
void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    if (!pPage)
        return;
    m_pages.push_back(pPage);
    if (m_hWnd) {
        if (CTabCtrl* tab = GetTabControl()) {
            const CString title = pPage->GetTitle();
            tab->InsertItem(static_cast<int>(m_pages.size()) - 1, title.GetString());
        }
        // A running sheet that had no active page shows its first one at once.
        if (m_active < 0)
            Activate(0);
    }
}

// Takes the page out of the list and destroys its window, but leaves the object to its owner. An
// index out of range does nothing, which also covers the pointer overload with an unknown page.
void CPropertySheet::RemovePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return;
    CPropertyPage* page = m_pages[static_cast<size_t>(nPage)];
    if (m_hWnd && nPage == m_active) {
        // The left neighbour takes over, or the right one when page 0 goes: removing page 2 of
        // three activates 1, removing page 0 activates 1, and removing a lone page gives -1.
        const int other = nPage > 0 ? nPage - 1 : (GetPageCount() > 1 ? 1 : -1);
        if (other >= 0)
            Activate(other);
        else
            m_active = -1;
    }
    if (page->m_hWnd)
        page->DestroyWindow();
    m_pages.erase(m_pages.begin() + nPage);
    // Indexes above the removed page move down by one. When active page 0 is removed, page 1 was
    // activated first and becomes index 0 here.
    if (m_active > nPage)
        --m_active;
    if (CTabCtrl* tab = m_hWnd ? GetTabControl() : nullptr) {
        // Tab positions equal page indexes, so the tab has to go together with the list entry.
        tab->DeleteItem(nPage);
        tab->SetCurSel(m_active);
    }
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) { RemovePage(GetPageIndex(pPage)); }

int CPropertySheet::GetPageCount() const { return static_cast<int>(m_pages.size()); }

// Accepts any index and gives null outside the list, so callers can pass m_active while it is -1.
CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const
{
    auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

// Without a window the start page counts as the active one, the same rule as in GetActiveIndex.
CPropertyPage* CPropertySheet::GetActivePage() const
{
    return m_hWnd ? GetPage(m_active) : GetPage(static_cast<int>(m_startPage));
}

int CPropertySheet::GetActiveIndex() const { return m_hWnd ? m_active : static_cast<int>(m_startPage); }

// Before the window exists this just stores the start page. A negative index becomes 0, and one
// that is too high is cut back in OnInitDialog. With a window the result tells whether the change
// was accepted.
BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (!m_hWnd) {
        m_startPage = static_cast<UINT>(std::max(0, nPage));
        return TRUE;
    }
    return Activate(nPage) ? TRUE : FALSE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

void CPropertySheet::SetTitle(LPCSTR lpszText, UINT nStyle)
{
    m_strCaption = lpszText ? lpszText : "";
    if (nStyle & PSH_PROPTITLE)
        m_strCaption = "属性 - " + m_strCaption;  // the "Properties for" form
    // The assignment may have moved the string's buffer, so the header's pointer is set again.
    m_psh.pszCaption = m_strCaption.GetString();
    if (m_hWnd)
        SetWindowText(m_strCaption.GetString());
}

// Null in a wizard, whose template has no tab control. LayoutSheet, Activate and OnNotify use that
// to tell the two kinds of sheet apart.
CTabCtrl* CPropertySheet::GetTabControl() const
{
    return reinterpret_cast<CTabCtrl*>(GetDlgItem(AFX_IDC_TAB_CONTROL));
}

// Has to come after Construct, which clears the flags, and before the window is created, because
// SheetTemplate chooses the layout then.
void CPropertySheet::SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }

// The flags are kept, so they can be set before the window exists; UpdateButtons applies them once
// it does.
void CPropertySheet::SetWizardButtons(DWORD dwFlags)
{
    m_wizardButtons = dwFlags;
    if (m_hWnd)
        UpdateButtons();
}

void CPropertySheet::SetFinishText(LPCSTR lpszText)
{
    m_finishText = lpszText ? lpszText : "";
    // With this flag Finish stays visible beside Next instead of taking its place on the last
    // page.
    m_psh.dwFlags |= PSH_WIZARDHASFINISH;
    if (HWND finish = ::GetDlgItem(m_hWnd, ID_WIZFINISH))
        ::SetWindowTextA(finish, m_finishText.GetString());
    if (m_hWnd)
        UpdateButtons();
}

// Builds the sheet's template in dialog units from the page templates, the mode and the header
// flags. With the minimum page of 212 by 100 a tabbed sheet is 234 wide, has its buttons at y 136
// and is 157 high.
DialogTemplate CPropertySheet::SheetTemplate()
{
    // The page area holds the largest page.
    short pageWidth = 212;
    short pageHeight = 100;
    // Only templates found by name count towards the size. A page whose template comes from
    // pResource is later fitted into the area as it stands.
    for (CPropertyPage* page : m_pages)
        if (const DialogTemplate* t = FindDialogTemplate(detail::ResourceNameText(page->m_psp.pszTemplate))) {
            pageWidth = std::max(pageWidth, t->cx);
            pageHeight = std::max(pageHeight, t->cy);
        }
    DialogTemplate t;
    t.caption = m_strCaption.GetString();
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_3DLOOK | DS_SETFONT | WS_CLIPCHILDREN;
    // Lets the dialog keyboard handling step into the controls of the pages, which are child
    // windows of the sheet.
    t.exStyle = WS_EX_CONTROLPARENT;
    const bool wizard = IsWizard();
    short areaBottom = 0;
    short width = 0;
    if (wizard) {
        width = static_cast<short>(pageWidth + 2 * kMargin);
        areaBottom = static_cast<short>(kMargin + pageHeight);
        DialogItemTemplate line;
        line.className = WC_STATIC;
        line.id = kSeparatorId;
        line.style = WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ;
        line.x = kMargin;
        line.y = static_cast<short>(areaBottom + kMargin);
        line.cx = pageWidth;
        line.cy = 1;
        t.items.push_back(line);
        areaBottom = static_cast<short>(areaBottom + kMargin + 1);
    } else {
        DialogItemTemplate tab;
        tab.className = WC_TABCONTROL;
        tab.id = AFX_IDC_TAB_CONTROL;
        // WS_CLIPSIBLINGS keeps the tab control from painting over the pages, which are its
        // siblings and lie on top of it.
        tab.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS;
        tab.x = kMargin;
        tab.y = kMargin;
        tab.cx = static_cast<short>(pageWidth + 8);
        tab.cy = static_cast<short>(pageHeight + kTabBand + 8);
        t.items.push_back(tab);
        width = static_cast<short>(tab.cx + 2 * kMargin);
        areaBottom = static_cast<short>(tab.y + tab.cy);
    }
    struct Button {
        int id;
        const char* text;
        bool shown;
    };
    // Listed from left to right as they appear on the sheet.
    std::vector<Button> buttons;
    if (wizard) {
        buttons = {{ID_WIZBACK, "< 上一步(&B)", true},
                   {ID_WIZNEXT, "下一步(&N) >", true},
                   {ID_WIZFINISH, m_finishText.IsEmpty() ? "完成" : m_finishText.GetString(), true},
                   {IDCANCEL, "取消", true}};
    } else {
        buttons = {{IDOK, "确定", true}, {IDCANCEL, "取消", true}, {ID_APPLY_NOW, "应用(&A)", !(m_psh.dwFlags & PSH_NOAPPLYNOW)}};
    }
    if (m_psh.dwFlags & PSH_HASHELP)
        buttons.push_back({IDHELP, "帮助", true});
    short x = static_cast<short>(width - kMargin);
    const short y = static_cast<short>(areaBottom + kMargin);
    // The row is filled from the right edge. At width 234 Apply starts at 177, Cancel at 123 and
    // OK at 69. A button that is not shown is skipped before x moves, so it leaves no gap.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        if (!it->shown)
            continue;
        x = static_cast<short>(x - kButtonWidth);
        DialogItemTemplate button;
        button.className = WC_BUTTON;
        button.id = it->id;
        button.text = it->text;
        // Next starts as the default button of a wizard; UpdateButtons hands that role to Finish
        // when Finish replaces it.
        button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (it->id == IDOK || it->id == ID_WIZNEXT ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        button.x = x;
        button.y = y;
        button.cx = kButtonWidth;
        button.cy = kButtonHeight;
        t.items.push_back(button);
        x = static_cast<short>(x - kGap);
    }
    // Tab order: buttons after the tab control (the pages come in between).
    std::stable_sort(t.items.begin(), t.items.end(), [](const DialogItemTemplate& a, const DialogItemTemplate& b) {
        auto rank = [](const DialogItemTemplate& item) { return item.className == WC_BUTTON ? 1 : 0; };
        return rank(a) < rank(b);
    });
    // The buttons were added from right to left, as Apply, Cancel, OK. Reversing that part of the
    // list makes the tab order follow the screen: OK, Cancel, Apply.
    std::reverse(std::find_if(t.items.begin(), t.items.end(), [](const auto& item) { return item.className == WC_BUTTON; }),
                 t.items.end());
    t.cx = width;
    t.cy = static_cast<short>(y + kButtonHeight + kMargin);
    return t;
}

// Fills the tabs and works out m_pageArea in client pixels of the sheet. It must run before the
// first Activate, because MakePage puts new pages into that rectangle.
void CPropertySheet::LayoutSheet()
{
    if (CTabCtrl* tab = GetTabControl()) {
        for (int i = 0; i < GetPageCount(); ++i) {
            const CString title = m_pages[static_cast<size_t>(i)]->GetTitle();
            tab->InsertItem(i, title.GetString());
        }
        RECT area{};
        tab->GetClientRect(&area);
        // With FALSE the call turns the control's whole rectangle into the part below the tabs.
        // The result is still relative to the tab control and needs mapping to the sheet.
        tab->AdjustRect(FALSE, &area);
        ::MapWindowPoints(tab->m_hWnd, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
        m_pageArea = area;
        return;
    }
    // Wizard: the area above the separator line.
    RECT area{kMargin, kMargin, 0, 0};
    RECT line{};
    if (HWND separator = ::GetDlgItem(m_hWnd, kSeparatorId)) {
        ::GetWindowRect(separator, &line);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&line), 2);
    }
    ::MapDialogRect(m_hWnd, &area);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // The right margin equals the left one. The bottom stops half a top margin above the line:
    // with a top of 12 and the line at 200 the area ends at 194.
    area.right = client.right - area.left;
    area.bottom = line.top > 0 ? line.top - area.top / 2 : client.bottom / 2;
    m_pageArea = area;
}

// Creates the page's window unless it exists already. The window starts hidden; Activate shows it
// once the page has accepted. False means that no template was found or the creation failed.
bool CPropertySheet::MakePage(int index)
{
    CPropertyPage* page = m_pages[static_cast<size_t>(index)];
    if (page->m_hWnd)
        return true;
    const DialogTemplate* source = FindDialogTemplate(detail::ResourceNameText(page->m_psp.pszTemplate));
    // The template in memory is used just when no template is found by name.
    if (!source && page->m_psp.pResource) {
        auto parsed = ParseBinaryTemplate(page->m_psp.pResource);
        if (parsed)
            page->m_pageTemplate = std::make_unique<DialogTemplate>(std::move(*parsed));
    } else if (source) {
        // A copy, because the styles are changed below and the registered template is shared. The
        // page holds it, so it stays alive with the page.
        page->m_pageTemplate = std::make_unique<DialogTemplate>(*source);
    }
    if (!page->m_pageTemplate)
        return false;
    DialogTemplate& t = *page->m_pageTemplate;
    // Turns a template meant for a window of its own into a child: the frame, caption and visible
    // bits go. DS_CONTROL makes it behave as part of the sheet's dialog for the keyboard.
    t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE | DS_CENTER |
                           DS_SYSMODAL)) |
              WS_CHILD | DS_CONTROL | DS_3DLOOK;
    t.x = 0;
    t.y = 0;
    // Set for each new window, so a page that is destroyed and created again also skips the extra
    // UpdateData in its first OnSetActive.
    page->m_bFirstSetActive = TRUE;
    if (!page->CreateFromTemplate(t, this))
        return false;
    // Pages lie above the tab control (and come first in the tab order).
    ::SetWindowPos(page->m_hWnd, HWND_TOP, m_pageArea.left, m_pageArea.top, m_pageArea.right - m_pageArea.left,
                   m_pageArea.bottom - m_pageArea.top, SWP_NOACTIVATE);
    return true;
}

// Sends one PSN code to a page and returns the page's answer. A page that is missing or has no
// window yet gives 0, which the callers read as no objection. The send is synchronous, so the
// record can live on the stack.
LRESULT CPropertySheet::NotifyPage(int index, UINT code, LPARAM lParam)
{
    CPropertyPage* page = GetPage(index);
    if (!page || !page->m_hWnd)
        return 0;
    PSHNOTIFY nm{};
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = 0;
    nm.hdr.code = code;
    nm.lParam = lParam;
    return ::SendMessageA(page->m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

// Changes the active page. The old page is asked to let go, the new window is made, the new page
// is asked to accept, and m_active changes after that. Failing at one of these steps returns false
// with m_active as it was.
bool CPropertySheet::Activate(int index)
{
    if (index < 0 || index >= GetPageCount())
        return false;
    // Reactivating the current page succeeds without any notification, so its data is not read or
    // checked.
    if (index == m_active)
        return true;
    if (m_active >= 0 && NotifyPage(m_active, PSN_KILLACTIVE))
        return false;  // the page keeps the activation (its data does not check)
    if (!MakePage(index))
        return false;
    // The refusing page keeps its window, still hidden, for a later attempt.
    if (NotifyPage(index, PSN_SETACTIVE) == -1)
        return false;
    CPropertyPage* old = GetPage(m_active);
    CPropertyPage* page = m_pages[static_cast<size_t>(index)];
    m_active = index;
    page->ShowWindow(SW_SHOW);
    if (old && old->m_hWnd && old != page)
        old->ShowWindow(SW_HIDE);
    // m_active already holds the new index, so a selection notice for this tab would end at the
    // equality test above.
    if (CTabCtrl* tab = GetTabControl())
        tab->SetCurSel(index);
    // The focus moves to the page's first control once the sheet is visible; during creation
    // OnInitDialog sets it.
    if (HWND first = ::GetNextDlgTabItem(page->m_hWnd, nullptr, FALSE); first && ::IsWindowVisible(m_hWnd))
        ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
    UpdateButtons();
    return true;
}

// Asks the pages to apply in order and stops at the first refusal, bringing that page to the
// front. Pages before it have applied their data by then. Pages without a window were not opened
// and have nothing to apply.
bool CPropertySheet::ApplyAll()
{
    for (int i = 0; i < GetPageCount(); ++i) {
        if (!m_pages[static_cast<size_t>(i)]->m_hWnd)
            continue;
        const LRESULT result = NotifyPage(i, PSN_APPLY, 0);
        if (result == PSNRET_INVALID || result == PSNRET_INVALID_NOCHANGEPAGE) {
            Activate(i);
            return false;
        }
    }
    // The flags are cleared together after the whole pass has succeeded, which turns Apply off
    // again.
    for (CPropertyPage* page : m_pages)
        page->m_bModified = FALSE;
    UpdateButtons();
    return true;
}

// Brings the buttons in line with the wizard flags or with the pages' modified flags. It must be
// called after a change to either, and does nothing without a window.
void CPropertySheet::UpdateButtons()
{
    if (!m_hWnd)
        return;
    // Missing buttons are passed over, so callers need not know which ones the template included.
    auto enable = [this](int id, bool on) {
        if (HWND button = ::GetDlgItem(m_hWnd, id))
            ::EnableWindow(button, on ? TRUE : FALSE);
    };
    auto show = [this](int id, bool on) {
        if (HWND button = ::GetDlgItem(m_hWnd, id))
            ::ShowWindow(button, on ? SW_SHOWNA : SW_HIDE);
    };
    if (IsWizard()) {
        // PSWIZB_BACK | PSWIZB_NEXT shows Next and hides Finish. PSWIZB_BACK | PSWIZB_FINISH swaps
        // them and makes Finish the default button. With PSH_WIZARDHASFINISH both stay visible,
        // and Finish is enabled unless PSWIZB_DISABLEDFINISH is set.
        const bool finish = m_wizardButtons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
        const bool alwaysFinish = m_psh.dwFlags & PSH_WIZARDHASFINISH;
        enable(ID_WIZBACK, m_wizardButtons & PSWIZB_BACK);
        show(ID_WIZNEXT, !finish || alwaysFinish);
        enable(ID_WIZNEXT, (m_wizardButtons & PSWIZB_NEXT) && !(finish && !alwaysFinish));
        show(ID_WIZFINISH, finish || alwaysFinish);
        enable(ID_WIZFINISH, (m_wizardButtons & PSWIZB_FINISH) || (alwaysFinish && !(m_wizardButtons & PSWIZB_DISABLEDFINISH)));
        ::SendMessageA(m_hWnd, DM_SETDEFID, finish && !alwaysFinish ? ID_WIZFINISH : ID_WIZNEXT, 0);
        return;
    }
    // One modified page is enough to enable Apply.
    const bool modified = std::any_of(m_pages.begin(), m_pages.end(), [](CPropertyPage* page) { return page->m_bModified; });
    enable(ID_APPLY_NOW, modified);
    if (m_cancelToClose) {
        enable(IDOK, false);
        if (HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL))
            ::SetWindowTextA(cancel, "关闭");
    }
}

void CPropertySheet::Finish(int result) { EndDialog(result); }

// Ends a modal sheet by stopping its loop, after which DoModal hides and destroys the window. A
// modeless sheet has no loop, so its result is stored and its window is destroyed here.
void CPropertySheet::EndDialog(int nEndID)
{
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(nEndID);
    else
        m_nModalResult = nEndID;
    if (m_hWnd)
        ::EndDialog(m_hWnd, nEndID);
    if (m_bModeless && m_hWnd)
        DestroyWindow();
}

// Serves OK when close is true and Apply when it is false. PSN_KILLACTIVE is sent first so the
// current page reads and checks its controls before any page applies; the page stays active.
void CPropertySheet::OnOkButton(bool close)
{
    if (m_active >= 0 && NotifyPage(m_active, PSN_KILLACTIVE))
        return;
    if (!ApplyAll())
        return;
    if (close)
        Finish(IDOK);
}

// The active page may veto the cancel. After that every created page gets PSN_RESET before the
// sheet ends.
void CPropertySheet::OnCancelButton()
{
    if (m_active >= 0 && NotifyPage(m_active, PSN_QUERYCANCEL))
        return;
    for (int i = 0; i < GetPageCount(); ++i)
        NotifyPage(i, PSN_RESET);
    Finish(IDCANCEL);
}

// Compares names as text, so id 130 matches a page whose template name reads "130". An unknown id
// gives -1, which Activate rejects.
int CPropertySheet::PageIndexOfTemplate(UINT id) const
{
    for (int i = 0; i < GetPageCount(); ++i) {
        LPCSTR name = m_pages[static_cast<size_t>(i)]->m_psp.pszTemplate;
        if (detail::ResourceNameText(name) == std::to_string(id))
            return i;
    }
    return -1;
}

void CPropertySheet::OnWizardStep(UINT code)
{
    if (m_active < 0)
        return;
    const LRESULT result = NotifyPage(m_active, code);
    if (result == -1)
        return;
    const int step = code == PSN_WIZBACK ? -1 : 1;
    // An answer of 0 moves by one page; another value is looked up as a template id. From page 1,
    // Next tries page 2 and, if that refuses, page 3.
    int target = result == 0 ? m_active + step : PageIndexOfTemplate(static_cast<UINT>(result));
    // A page that refuses activation is passed over in the same direction.
    while (target >= 0 && target < GetPageCount()) {
        if (Activate(target))
            return;
        // A page that was named explicitly is not replaced by its neighbour when it refuses.
        if (result != 0)
            return;
        target += step;
    }
}

BOOL CPropertySheet::PressButton(int nButton)
{
    // The order must follow the PSBTN_ values, which serve as indexes: PSBTN_BACK is 0 and
    // PSBTN_HELP is 6.
    static const int ids[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
    if (nButton < 0 || nButton > PSBTN_HELP || !m_hWnd)
        return FALSE;
    HWND button = ::GetDlgItem(m_hWnd, ids[nButton]);
    if (button && !::IsWindowEnabled(button))
        return FALSE;
    // Posted, so a page can press a button from its own handler and finish that handler before the
    // sheet acts or closes.
    PostMessage(WM_COMMAND, MAKEWPARAM(ids[nButton], BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return TRUE;
}

// Runs the sheet and returns the id passed to EndDialog, or -1 if the window could not be created.
// The order at the end matters: the sheet is hidden, the owner enabled and activated, and the
// sheet destroyed last, so the activation has an enabled window to go to.
INT_PTR CPropertySheet::DoModal()
{
    m_bModeless = FALSE;
    HWND owner = tidemark::controls::detail::DialogOwner(m_pParentWnd ? m_pParentWnd->GetSafeHwnd()
                                                                      : (AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr));
    bool enableOwner = false;
    // An owner that is already disabled is left so, and is not enabled at the end either; whoever
    // disabled it stays in charge.
    if (owner && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        enableOwner = true;
    }
    m_nModalResult = -1;
    // Set before the window is created, so a sheet that ends itself during OnInitDialog clears the
    // flag and the loop below is not entered.
    m_nFlags |= WF_CONTINUEMODAL;
    m_active = -1;
    const DialogTemplate t = SheetTemplate();
    if (CreateDialogFromTemplate(t, owner, nullptr, 0, this)) {
        if (m_nFlags & WF_CONTINUEMODAL)
            RunModalLoop(MLF_SHOWONIDLE);
        if (m_hWnd)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    } else {
        m_nFlags &= ~WF_CONTINUEMODAL;
    }
    if (enableOwner)
        ::EnableWindow(owner, TRUE);
    if (owner && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(owner);
    if (m_hWnd)
        DestroyWindow();
    // Lets the same object run again with a fresh first activation.
    m_active = -1;
    return m_nModalResult;
}

// Opens the sheet without a loop and returns at once. A style other than -1 replaces the
// template's own style entirely; DS_SETFONT is added because the template carries a font. A null
// parent keeps the one given at construction.
BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle)
{
    m_bModeless = TRUE;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    m_active = -1;
    DialogTemplate t = SheetTemplate();
    if (dwStyle != static_cast<DWORD>(-1))
        t.style = dwStyle | DS_SETFONT;
    t.style |= WS_VISIBLE;
    t.exStyle |= dwExStyle;
    HWND parent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    return CreateDialogFromTemplate(t, parent, nullptr, 0, this) ? TRUE : FALSE;
}

BOOL CPropertySheet::OnInitDialog()
{
    LayoutSheet();
    if (m_bModeless && !IsWizard()) {
        // A modeless sheet has no OK, Cancel or Apply.
        for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP})
            if (HWND button = ::GetDlgItem(m_hWnd, id)) {
                ::ShowWindow(button, SW_HIDE);
                ::EnableWindow(button, FALSE);
            }
    }
    // A start page of 9 among three pages becomes 2. The inner max keeps the upper bound at 0 for
    // a sheet without pages, since clamp needs its bounds in order.
    const int start = std::clamp(static_cast<int>(m_startPage), 0, std::max(0, GetPageCount() - 1));
    // If the start page refuses, the pages are tried from the first until one accepts.
    if (GetPageCount() > 0 && !Activate(start))
        for (int i = 0; i < GetPageCount() && m_active < 0; ++i)
            Activate(i);
    UpdateButtons();
    if (CPropertyPage* page = GetActivePage(); page && page->m_hWnd)
        if (HWND first = ::GetNextDlgTabItem(page->m_hWnd, nullptr, FALSE)) {
            tidemark::controls::detail::FocusDialogControl(m_hWnd, first, true);
            return FALSE;  // the focus is set
        }
    return TRUE;
}

// The sheet derives from CWnd, not CDialog, so the message map brings WM_INITDIALOG here and the
// result says whether the focus is still to be set.
LRESULT CPropertySheet::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

// Handles keyboard messages for the sheet and its pages. Ctrl+Tab is caught first, because
// IsDialogMessage would treat Tab as a move between controls.
BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    if (!m_hWnd || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return FALSE;
    // Ctrl+Tab and Ctrl+Shift+Tab move between the pages.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && ::GetKeyState(VK_CONTROL) < 0 && !IsWizard()) {
        const int count = GetPageCount();
        // Adding count - 1 and taking the remainder is one step back: from page 0 of three, (0 +
        // 2) % 3 = 2. Both directions wrap around.
        if (count > 1)
            Activate((m_active + (::GetKeyState(VK_SHIFT) < 0 ? count - 1 : 1)) % count);
        return TRUE;
    }
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // BN_CLICKED is 0, so the commands that Enter and Esc produce get through, as do those
    // PressButton posts.
    if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
        switch (LOWORD(wParam)) {
        case IDOK:
            OnOkButton(true);
            return TRUE;
        case ID_APPLY_NOW:
            OnOkButton(false);
            return TRUE;
        case IDCANCEL:
            OnCancelButton();
            return TRUE;
        case ID_WIZBACK:
            OnWizardStep(PSN_WIZBACK);
            return TRUE;
        case ID_WIZNEXT:
            OnWizardStep(PSN_WIZNEXT);
            return TRUE;
        case ID_WIZFINISH:
            // Finish does not send PSN_KILLACTIVE or PSN_APPLY, so a last page that needs its
            // controls read must do it in OnWizardFinish. A refusal there keeps the wizard open.
            if (m_active >= 0 && NotifyPage(m_active, PSN_WIZFINISH))
                return TRUE;
            // DoModal then returns ID_WIZFINISH, not IDOK, for a completed wizard.
            Finish(ID_WIZFINISH);
            return TRUE;
        case IDHELP:
            NotifyPage(m_active, PSN_HELP);
            return TRUE;
        default:
            break;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    CTabCtrl* tab = GetTabControl();
    if (header && tab && header->hwndFrom == tab->m_hWnd) {
        if (header->code == TCN_SELCHANGE) {
            // The control has already moved its selection when this arrives, so a refused change
            // has to move it back.
            const int wanted = tab->GetCurSel();
            if (!Activate(wanted))
                tab->SetCurSel(m_active);  // the page kept the activation
            if (pResult)
                *pResult = 0;
            return TRUE;
        }
        // FALSE lets the change go ahead. The page is asked later, in Activate, so it gets a
        // single PSN_KILLACTIVE per change.
        if (header->code == TCN_SELCHANGING) {
            if (pResult)
                *pResult = FALSE;
            return TRUE;
        }
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

// The close box counts as Cancel, so the active page can veto it too.
void CPropertySheet::OnClose() { OnCancelButton(); }

// Serves the PSM messages that pages and other code send to the sheet by mapping them to the
// methods above.
LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case PSM_SETCURSEL:
        // A nonzero lParam is looked up among the lParam values of the pages first; without a
        // match the index in wParam decides.
        if (lParam)
            for (int i = 0; i < GetPageCount(); ++i)
                if (m_pages[static_cast<size_t>(i)]->m_psp.lParam == lParam)
                    return Activate(i);
        return Activate(static_cast<int>(wParam));
    case PSM_SETCURSELID:
        return Activate(PageIndexOfTemplate(static_cast<UINT>(lParam)));
    case PSM_CHANGED:
    case PSM_UNCHANGED:
        // The page is found by its window, and the button state is worked out anew from all pages
        // afterwards.
        for (CPropertyPage* page : m_pages)
            if (page->m_hWnd == reinterpret_cast<HWND>(wParam))
                page->m_bModified = message == PSM_CHANGED;
        UpdateButtons();
        return 0;
    case PSM_CANCELTOCLOSE:
        m_cancelToClose = true;
        UpdateButtons();
        return 0;
    case PSM_QUERYSIBLINGS:
        for (int i = 0; i < GetPageCount(); ++i) {
            if (!m_pages[static_cast<size_t>(i)]->m_hWnd)
                continue;
            // The first nonzero answer ends the round; pages without a window are not asked.
            if (const LRESULT answer = m_pages[static_cast<size_t>(i)]->SendMessage(PSM_QUERYSIBLINGS, wParam, lParam))
                return answer;
        }
        return 0;
    case PSM_APPLY:
        OnOkButton(false);
        return TRUE;
    case PSM_SETTITLEA:
        SetTitle(reinterpret_cast<LPCSTR>(lParam), static_cast<UINT>(wParam));
        return 0;
    case PSM_SETWIZBUTTONS:
        SetWizardButtons(static_cast<DWORD>(lParam));
        return 0;
    case PSM_PRESSBUTTON:
        return PressButton(static_cast<int>(wParam));
    case PSM_SETFINISHTEXTA:
        SetFinishText(reinterpret_cast<LPCSTR>(lParam));
        return 0;
    case PSM_GETTABCONTROL:
        return reinterpret_cast<LRESULT>(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL));
    case PSM_GETCURRENTPAGEHWND: {
        CPropertyPage* page = GetPage(m_active);
        return reinterpret_cast<LRESULT>(page ? page->m_hWnd : nullptr);
    }
    case PSM_ISDIALOGMESSAGE:
        return ::IsDialogMessageA(m_hWnd, reinterpret_cast<LPMSG>(lParam));
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
