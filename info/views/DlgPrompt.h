#pragma once
// The notice window: a server's notice or a message after a download shown
// as plain text in a read-only box sized to the text, or, for a web address
// or a piece of HTML, in a browser that fills the window. Creators keep it
// in a slot of their own and show or hide it with ShowPrompt.
//
// The program's please-wait window carries the same class name at the
// global scope, so this one lives in the information views' namespace.

#include "platform/controls/RichEditCtrl.h"
#include "platform/controls/Button.h"
#include "controls/PymBaseDialog.h"

class IBrowserPane;

inline constexpr int IDD_NOTICE_PROMPT = 10015;
inline constexpr int IDC_NOTICE_RICHEDIT = 1309;
inline constexpr int IDC_NOTICE_SAVE = 10060;
inline constexpr int IDC_NOTICE_BROWSER = 10001;

namespace info {

class CDlgPrompt : public CPymBaseDialog {
public:
    enum TextKind { kPlainText = 0, kAddress = 1, kHtml = 2 };

    // Made at once (modeless). The slot, when given, holds the window and is
    // cleared when it goes.
    CDlgPrompt(CWnd* parent, const CString& text, CDlgPrompt** slot);

    // Address: begins with "http:" or "www"; HTML: holds "html", "<" and ">";
    // plain text otherwise (leading blanks ignored, any letter case).
    static TextKind ClassifyNoticeText(const CString& text);

    // SW_SHOW of an empty notice shows nothing and gives 0; otherwise the
    // window is shown or hidden and 1 given when that worked.
    int ShowPrompt(int showCommand);
    // Replaces the shown notice.
    void SetNoticeText(const CString& text);

    const CString& GetNoticeText() const { return m_strText; }
    CWnd* GetBrowserWindow() const { return m_pBrowser; }
    CRichEditCtrl& GetTextBox() { return m_edit; }
    // The file an HTML notice is written to and shown from.
    static CString NoticeFilePath();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    void OnOK() override { OnCancel(); }
    void PostNcDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowInBrowser(const CString& address, int width, int height, const CString& caption);
    void ShowPlainText(const CString& text);
    void Layout();
    void OnTitleChanged(const CString& title);
    void SaveText();

    CButton m_save;
    CRichEditCtrl m_edit;
    CString m_strText;
    CDlgPrompt** m_slot = nullptr;
    CWnd* m_pBrowser = nullptr;  // a view: deletes itself when its window goes
};

}  // namespace info
