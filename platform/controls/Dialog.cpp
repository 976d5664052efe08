/*
 * Runs a dialog object over a window made from a DialogTemplate, either modeless or inside a modal
 * loop. Every creation path ends in CreateFromTemplate, fed by ResolveTemplate, which parses an
 * in-memory template or looks up a named one, or by CreateDlgIndirect, which parses its own
 * argument. WM_INITDIALOG then places the window and loads its controls, and OnOK or OnCancel
 * leads to EndDialog, which stores the result. DoModal wraps this in disabling and enabling the
 * owner, so its order of steps matters. The window keeps a bare pointer to its template, which
 * must outlive its use.
 */
#include "platform/controls/Dialog.h"

#include "platform/base/Exception.h"
#include "platform/controls/detail/DialogManager.h"
#include "platform/controls/detail/ResourceText.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinApp.h"

using namespace tidemark::controls;

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
    ON_MESSAGE(WM_SETFONT, HandleSetFont)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {

LPCSTR IdName(UINT id) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(id))); }

// Null also has no high bits set, so it is ruled out first: it means no template, not id 0.
bool IsIdName(LPCSTR name) { return name && (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

// A dialog's owner: the window given or the main window, as its top-level window.
HWND SafeOwner(CWnd* parent)
{
    HWND hWnd = parent ? parent->GetSafeHwnd() : nullptr;
    // A parent object whose window does not exist yet falls back to the main window as well.
    if (!hWnd)
        if (CWnd* main = AfxGetMainWnd())
            hWnd = main->GetSafeHwnd();
    return detail::DialogOwner(hWnd);
}

}  // namespace

CDialog::CDialog() = default;

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd)
{
    // A template given by text name leaves the help id at 0.
    if (IsIdName(lpszTemplateName))
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<uintptr_t>(lpszTemplateName));
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(IdName(nIDTemplate)), m_pParentWnd(pParentWnd), m_nIDHelp(nIDTemplate)
{
}

CDialog::~CDialog()
{
    // Derived parts are already gone here, so virtual calls made while the window goes down reach
    // CDialog's versions, not an override's.
    if (m_hWnd)
        DestroyWindow();
}

// Memory wins over the name, and the pointer over the handle, whose value is used directly as the
// address. The result belongs to this object or to the template cache; a new in-memory parse frees
// the previous one, so older pointers to it die.
const DialogTemplate* CDialog::ResolveTemplate()
{
    const void* memory = m_lpDialogTemplate ? static_cast<const void*>(m_lpDialogTemplate)
                                            : static_cast<const void*>(m_hDialogTemplate);
    if (memory) {
        auto parsed = ParseBinaryTemplate(memory);
        if (!parsed)
            return nullptr;
        m_ownTemplate = std::make_unique<DialogTemplate>(std::move(*parsed));
        return m_ownTemplate.get();
    }
    if (!m_lpszTemplateName)
        return nullptr;
    return FindDialogTemplate(detail::ResourceNameText(m_lpszTemplateName));
}

BOOL CDialog::CreateFromTemplate(const DialogTemplate& dialogTemplate, CWnd* pParentWnd)
{
    // Set before the window is made, because CheckAutoCenter reads it when WM_INITDIALOG is
    // handled.
    m_pTemplate = &dialogTemplate;
    m_nModalResult = -1;
    // Set ahead of creation so that an EndDialog called from OnInitDialog goes through
    // EndModalLoop; DoModal tests the flag again before it starts the loop.
    m_nFlags |= WF_CONTINUEMODAL;
    HWND parent = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
    // A child template gets no substitute parent. The test against this covers a dialog that is
    // itself the main window and must not own itself.
    if (!parent && !(dialogTemplate.style & WS_CHILD))
        if (CWnd* main = AfxGetMainWnd(); main && main != this)
            parent = main->GetSafeHwnd();
    HWND dialog = CreateDialogFromTemplate(dialogTemplate, parent, nullptr, 0, this);
    if (!dialog) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::CreateFromOwnTemplate(CWnd* pParentWnd)
{
    const DialogTemplate* t = ResolveTemplate();
    return t ? CreateFromTemplate(*t, pParentWnd) : FALSE;
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName;
    if (IsIdName(lpszTemplateName) && !m_nIDHelp)
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<uintptr_t>(lpszTemplateName));
    // Both memory sources must be cleared, or ResolveTemplate would prefer them to the name just
    // given.
    m_lpDialogTemplate = nullptr;
    m_hDialogTemplate = nullptr;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    return CreateFromOwnTemplate(pParentWnd);
}

// Goes through the virtual text overload, so an override of that one also sees creation by id.
BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(IdName(nIDTemplate), pParentWnd); }

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit)
{
    m_lpDialogTemplate = lpDialogTemplate;
    m_lpDialogInit = lpDialogInit;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    return CreateFromOwnTemplate(pParentWnd);
}

BOOL CDialog::CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd)
{
    return CreateIndirect(static_cast<LPCDLGTEMPLATE>(hDialogTemplate), pParentWnd);
}

// Parses straight into m_ownTemplate and leaves the stored name and memory pointers alone.
BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE)
{
    auto parsed = ParseBinaryTemplate(lpDialogTemplate);
    if (!parsed)
        return FALSE;
    m_ownTemplate = std::make_unique<DialogTemplate>(std::move(*parsed));
    return CreateFromTemplate(*m_ownTemplate, pParentWnd);
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit)
{
    // Only the pointers are kept; parsing waits for DoModal, so the memory must stay valid until
    // then.
    m_lpDialogTemplate = lpDialogTemplate;
    m_lpDialogInit = lpDialogInit;
    m_pParentWnd = pParentWnd;
    return TRUE;
}

HWND CDialog::PreModal()
{
    m_hWndTop = nullptr;
    return SafeOwner(m_pParentWnd);
}

void CDialog::PostModal()
{
    if (m_hWndTop && ::IsWindow(m_hWndTop))
        ::EnableWindow(m_hWndTop, TRUE);
    m_hWndTop = nullptr;
}

INT_PTR CDialog::DoModal()
{
    // Resolved before the owner is touched, so a failure here has nothing to undo.
    const DialogTemplate* t = ResolveTemplate();
    if (!t)
        return -1;
    HWND parent = PreModal();
    bool enableParent = false;
    bool wasActive = false;
    // Only an owner that was enabled is disabled and later enabled again; one disabled by an outer
    // modal dialog stays so.
    if (parent && ::IsWindowEnabled(parent)) {
        ::EnableWindow(parent, FALSE);
        enableParent = true;
    }
    try {
        if (CreateFromTemplate(*t, CWnd::FromHandle(parent))) {
            // The flag may have been cleared during creation, in which case the loop is skipped
            // and the stored result stands.
            if (m_nFlags & WF_CONTINUEMODAL) {
                DWORD flags = MLF_SHOWONIDLE;
                if (GetStyle() & DS_NOIDLEMSG)
                    flags |= MLF_NOIDLEMSG;
                RunModalLoop(flags);
            }
            // Hiding the box hands the activation on while its owner is still
            // disabled, so to another window (the main one): remember it here
            // and give it back to the owner below.
            wasActive = m_hWnd && ::GetActiveWindow() == m_hWnd;
            if (m_hWnd)
                ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                               SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        }
    } catch (CException&) {
        // A class library exception ends the run with -1, yet the owner is still enabled and the
        // window destroyed below.
        m_nModalResult = -1;
    }
    // The owner must be enabled before it is activated, and both happen before the dialog window
    // is destroyed.
    if (enableParent)
        ::EnableWindow(parent, TRUE);
    if (parent && (wasActive || ::GetActiveWindow() == m_hWnd))
        ::SetActiveWindow(parent);
    DestroyWindow();
    PostModal();
    m_pTemplate = nullptr;
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(nResult);
    else
        m_nModalResult = nResult;
    if (m_hWnd)
        ::EndDialog(m_hWnd, nResult);
}

void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
// With lParam 0, wParam 0 moves the focus forward and 1 moves it back; GotoDlgCtrl passes lParam 1
// to say that wParam is a window handle.
void CDialog::NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (pWndCtrl && pWndCtrl->m_hWnd)
        ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}

void CDialog::SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }

BOOL CDialog::OnInitDialog()
{
    if (!UpdateData(FALSE)) {
        EndDialog(-1);
        return FALSE;
    }
    // TRUE lets the system set the first focus; an override that sets the focus itself returns
    // FALSE.
    return TRUE;
}

void CDialog::OnSetFont(CFont*) {}

void CDialog::PreInitDialog() {}

BOOL CDialog::CheckAutoCenter()
{
    // A template without a position of its own is centred on its owner.
    const DialogTemplate* t = m_pTemplate;
    return t && t->x == 0 && t->y == 0 && !(t->style & (WS_CHILD | DS_CENTER | DS_ABSALIGN | DS_CENTERMOUSE));
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    PreInitDialog();
    if (CheckAutoCenter()) {
        RECT mine{};
        ::GetWindowRect(m_hWnd, &mine);
        // The screen is the fallback area when there is no visible owner. With an owner from x 100
        // to 900 and a dialog 300 wide, the left edge becomes 100 + (800 - 300) / 2 = 350.
        RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        if (HWND owner = ::GetWindow(m_hWnd, GW_OWNER); owner && ::IsWindowVisible(owner))
            ::GetWindowRect(owner, &area);
        const int width = mine.right - mine.left;
        const int height = mine.bottom - mine.top;
        ::SetWindowPos(m_hWnd, nullptr, area.left + (area.right - area.left - width) / 2,
                       area.top + (area.bottom - area.top - height) / 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return OnInitDialog();
}

LRESULT CDialog::HandleSetFont(WPARAM wParam, LPARAM)
{
    OnSetFont(CFont::FromHandle(reinterpret_cast<HFONT>(wParam)));
    return Default();
}

void CDialog::OnOK()
{
    // A failed exchange keeps the dialog open so that the input can be corrected.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (!m_hWnd || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return FALSE;
    // TRUE means the key was consumed and must not be dispatched again.
    return ::IsDialogMessageA(m_hWnd, pMsg);
}
