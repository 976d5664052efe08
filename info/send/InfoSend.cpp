#include "info/send/InfoSend.h"

#include "frames/FunctionCommands.h"
#include "info/InfoServiceUser.h"
#include "platform/controls/WinDialogs.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"

namespace {
constexpr UINT kPlaceholder = 10415;
constexpr UINT kClearButton = 4;
constexpr UINT kToolBarId = 0xE800;
}  // namespace

CInfoSend::CInfoSend(CWnd* parent, CInfoSend** ownerSlot) : CPymBaseDialog(IDD, parent)
{
    if (GetInfoProviderFlags(GetInfoServiceUser()) == 0)
        return;
    m_ownerSlot = ownerSlot;
    Create(IDD, parent);
}

CInfoSend::~CInfoSend()
{
    if (m_ownerSlot && *m_ownerSlot == this)
        *m_ownerSlot = nullptr;
}

BOOL CInfoSend::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    if (GetInfoProviderFlags(GetInfoServiceUser()) == 0)
        return TRUE;
    SendDlgItemMessage(10405, CB_LIMITTEXT, 63);
    m_placeholder.SubclassDlgItem(kPlaceholder, this);
    CRect area;
    m_placeholder.GetWindowRect(&area);
    ScreenToClient(&area);

    m_toolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), kToolBarId);
    m_editor = std::make_unique<CHtmlEditor>();
    if (!m_editor->CreateEditor(&m_placeholder, this, this, FALSE, TRUE, TRUE)) {
        ::MessageBoxA(m_hWnd, "Error creating CHtmlEditor", "Error", MB_OK | MB_ICONERROR);
        m_editor.reset();
        EndDialog(0);
        return TRUE;
    }
    m_toolBar.BindEditor(kHyperToolBarResource, m_editor.get(), &m_placeholder, 0);
    m_toolBar.SetFont(GetFont(), TRUE);
    // The bar across the top of the placeholder's place, the editor below it.
    CRect last;
    m_toolBar.GetItemRect(m_toolBar.GetLastItemIndex(), &last);
    const int barHeight = last.Height() + 6;
    m_toolBarRect = CRect(area.left, area.top, area.right, area.top + barHeight);
    m_toolBar.MoveWindow(m_toolBarRect);
    m_editorRect = CRect(area.left, area.top + barHeight, area.right, area.bottom);
    m_editor->SetWindowPos(nullptr, m_editorRect.left, m_editorRect.top, m_editorRect.Width(), m_editorRect.Height(),
                           SWP_NOZORDER | SWP_NOACTIVATE);
    m_editor->GetSourcePane().SetWindowPos(nullptr, m_editorRect.left, m_editorRect.top, m_editorRect.Width(),
                                           m_editorRect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

LRESULT CInfoSend::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The editor's notifications go to its tool bar first.
    if (message == WM_IDLEUPDATECMDUI && m_toolBar.GetSafeHwnd())
        m_toolBar.OnEditorNotify(wParam);
    return CPymBaseDialog::WindowProc(message, wParam, lParam);
}

BOOL CInfoSend::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id >= kHyperFirstCommand && id <= kHyperLastCommand && m_toolBar.GetSafeHwnd()) {
        m_toolBar.HandleCommand(id);
        return TRUE;
    }
    if (id == kClearButton || id == 33307) {
        m_toolBar.RunAction(4109);
        return TRUE;
    }
    if (id == 8 || id == 33306) {
        m_toolBar.RunAction(33);
        return TRUE;
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

void CInfoSend::OnCancel()
{
    // Closing only hides the dialog.
    ShowWindow(SW_HIDE);
}

void CInfoSend::PostNcDestroy()
{
    if (m_editor && m_editor->GetSafeHwnd())
        m_editor->DestroyWindow();
    delete this;
}

CInfoSend* OpenInfoSendDialog(CWnd* parent)
{
    InfoServiceUser& user = GetInfoServiceUser();
    if (GetInfoProviderFlags(user) == 0)
        user.rightsWord = 0xFFFFFFFFu;
    auto* dialog = new CInfoSend(parent, nullptr);
    if (!dialog->GetSafeHwnd()) {
        delete dialog;
        return nullptr;
    }
    dialog->AnimatedShowWindow(SW_SHOW);
    return dialog;
}

void InstallInfoSendCommand()
{
    RegisterFunctionCommand(CInfoSend::kOpenCommand, [](CQKChildFrame&, UINT) { OpenInfoSendDialog(AfxGetMainWnd()); });
}
