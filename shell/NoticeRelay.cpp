#include "shell/NoticeRelay.h"

#include <memory>

#include "info/views/DlgPrompt.h"
#include "platform/window/WinApp.h"

namespace {

constexpr const char* kRelayClass = "TidemarkNoticeRelay";
constexpr UINT kShowNotice = WM_USER + 1;

HWND g_relay = nullptr;

// A notice on its way to the GUI thread; the owner is a handle, as the
// owner's object belongs to its own thread.
struct PostedNotice {
    HWND owner = nullptr;
    CString text;
};

// Centred on the owner's window, which may belong to another thread.
void CentreOn(CWnd& window, HWND owner)
{
    CRect over;
    if (!owner || !::IsWindow(owner) || !::GetWindowRect(owner, &over))
        return;
    CRect rect;
    window.GetWindowRect(&rect);
    window.SetWindowPos(nullptr, over.left + (over.Width() - rect.Width()) / 2,
                        over.top + (over.Height() - rect.Height()) / 2, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd* MakeNotice(CWnd* parent, HWND centreOn, const CString& text)
{
    auto* notice = new info::CDlgPrompt(parent, text, nullptr);  // deletes itself when closed
    if (!notice->m_hWnd) {
        delete notice;
        return nullptr;
    }
    CentreOn(*notice, centreOn);
    notice->ShowPrompt(SW_SHOW);
    return notice;
}

LRESULT CALLBACK RelayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kShowNotice)
        return ::DefWindowProcA(window, message, wParam, lParam);
    std::unique_ptr<PostedNotice> posted(reinterpret_cast<PostedNotice*>(lParam));
    // Owned by the window it is shown over, so that it stays above it when
    // that window's thread raises it later (a raise asked before the notice
    // came can be carried out after). That owner, of another thread, does
    // not take the notice with it when it goes; the notice closes itself.
    CWnd* owner = posted->owner && ::IsWindow(posted->owner) ? CWnd::FromHandle(posted->owner) : AfxGetMainWnd();
    MakeNotice(owner, posted->owner, posted->text);
    return 0;
}

}  // namespace

void InstallNoticeRelay()
{
    if (g_relay)
        return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = &RelayProc;
    wc.lpszClassName = kRelayClass;
    ::RegisterClassA(&wc);
    g_relay = ::CreateWindowExA(0, kRelayClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

CWnd* ShowNoticeWindow(CWnd* owner, const CString& text)
{
    const HWND ownerWindow = owner ? owner->GetSafeHwnd() : nullptr;
    if (!g_relay || ::GetWindowThreadProcessId(g_relay, nullptr) == ::GetCurrentThreadId())
        return MakeNotice(owner, ownerWindow, text);
    auto posted = std::make_unique<PostedNotice>(PostedNotice{ownerWindow, text});
    if (::PostMessageA(g_relay, kShowNotice, 0, reinterpret_cast<LPARAM>(posted.get())))
        posted.release();  // the relay owns it now
    return nullptr;
}
