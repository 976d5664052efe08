#pragma once
// CServerNoticeWnd: a small window showing a notice the server sent (packet
// 0x0104) to a tool dialog, centred on that dialog. It lives beside the
// dialog (modeless) and deletes itself when closed.

#include <functional>

#include "controls/PymBaseDialog.h"

constexpr int IDD_SERVER_NOTICE = 30874;
constexpr int IDC_NOTICE_TEXT = 1011;

class CServerNoticeWnd : public CPymBaseDialog {
public:
    // Makes and shows the notice over the owner; null when it cannot be made.
    static CServerNoticeWnd* Show(CWnd* owner, const CString& text);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

private:
    explicit CServerNoticeWnd(CWnd* owner, const CString& text);
    CString m_text;
};

// The text of a 0x0104 packet (u32 length at 16, GBK text at 20), as UTF-8;
// empty when the packet is not one or is cut.
CString ServerNoticeText(const uint8_t* packet, int length);

// The program's notice window shows the notices where it installs itself;
// without it this small window does. Either is made over the owner, centred
// on it, and shown; null when nothing could be made.
using ServerNoticeShower = std::function<CWnd*(CWnd* owner, const CString& text)>;
void SetServerNoticeShower(ServerNoticeShower shower);
CWnd* ShowServerNotice(CWnd* owner, const CString& text);
