/*
 * Carries a notice from received bytes to the screen: ServerNoticeText checks the packet and
 * extracts its text, and ShowServerNotice hands a text to the installed shower or, without one, to
 * CServerNoticeWnd. The shower is one process-wide value, set without a lock.
 */
#include "comm/tools/ServerNoticeWnd.h"

#include <cstring>
#include <mutex>
#include <string>

#include "comm/tools/ToolDialogTemplate.h"
#include "comm/PacketTypes.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/DialogTemplate.h"

namespace {

constexpr const char* kNoticeTemplate = R"dlg(
DIALOG 30874 0 0 220 110
CAPTION "服务器通知"
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CONTROL Edit 1011 "" 7 7 206 78 ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER
CONTROL Button 1 "确定" 163 90 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
)dlg";

ServerNoticeShower& Shower()
{
    // Made on first use, so a shower can be installed even during another file's static
    // initialisation.
    static ServerNoticeShower shower;
    return shower;
}

}  // namespace

void SetServerNoticeShower(ServerNoticeShower shower) { Shower() = std::move(shower); }

CWnd* ShowServerNotice(CWnd* owner, const CString& text)
{
    // A null from the installed shower is returned as it is; the small window is not tried then.
    if (Shower())
        return Shower()(owner, text);
    return CServerNoticeWnd::Show(owner, text);
}

CString ServerNoticeText(const uint8_t* packet, int length)
{
    if (!packet || length < 20)
        return CString();
    uint16_t type;
    uint32_t size;
    std::memcpy(&type, packet, 2);
    std::memcpy(&size, packet + 16, 4);
    // length is at least 20 here, so the subtraction cannot go negative; a packet of 50 bytes
    // allows a text of up to 30.
    if (type != PKT_SERVER_NOTICE || size > static_cast<uint32_t>(length - 20))
        return CString();
    const char* text = reinterpret_cast<const char*>(packet + 20);
    return GbkToUtf8(std::string_view(text, strnlen(text, size))).c_str();
}

CServerNoticeWnd::CServerNoticeWnd(CWnd* owner, const CString& text)
    : CPymBaseDialog(IDD_SERVER_NOTICE, owner), m_text(text)
{
}

CServerNoticeWnd* CServerNoticeWnd::Show(CWnd* owner, const CString& text)
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterToolTemplate(IDD_SERVER_NOTICE, kNoticeTemplate);
    });
    auto* notice = new CServerNoticeWnd(owner, text);  // deletes itself in PostNcDestroy
    if (!notice->Create(IDD_SERVER_NOTICE, owner)) {
        delete notice;
        return nullptr;
    }
    notice->CenterWindow(owner);
    notice->ShowWindow(SW_SHOW);
    return notice;
}

BOOL CServerNoticeWnd::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    SetDlgItemText(IDC_NOTICE_TEXT, m_text);
    return TRUE;
}

// EndDialog would only hide a modeless dialog, so both ways of closing destroy the window, which
// leads to PostNcDestroy.
void CServerNoticeWnd::OnOK() { DestroyWindow(); }
void CServerNoticeWnd::OnCancel() { DestroyWindow(); }

void CServerNoticeWnd::PostNcDestroy() { delete this; }
