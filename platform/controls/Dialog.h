#pragma once
// CDialog: the class library's dialog. A dialog object is made with its
// template id; DoModal runs it modally (owner disabled, the modal loop of
// CWnd::RunModalLoop, the result of EndDialog), Create makes it modeless.
// The dialog window is of class "#32770"; messages the object's message
// map leaves go to DefDlgProc. OnInitDialog loads the controls from the
// members (UpdateData(FALSE)); OnOK saves them (UpdateData(TRUE)) and ends
// the dialog with IDOK; OnCancel ends it with IDCANCEL.

#include <memory>

#include "platform/controls/DataExchange.h"
#include "platform/controls/DialogTemplate.h"
#include "platform/controls/WinDialogs.h"
#include "platform/window/Wnd.h"

class CFont;

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modeless creation from the template (shown when the template has WS_VISIBLE).
    virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr,
                                void* lpDialogInit = nullptr);
    virtual BOOL CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);
    // Modeless creation from a template model (dialog bars, property pages).
    BOOL CreateFromTemplate(const tidemark::controls::DialogTemplate& dialogTemplate, CWnd* pParentWnd);
    // Makes the next DoModal use an in-memory template.
    BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr, void* lpDialogInit = nullptr);

    // The modal run; -1 when the template cannot be found or the window not made.
    virtual INT_PTR DoModal();

    void MapDialogRect(LPRECT lpRect) const;
    void SetHelpID(UINT nIDR) { m_nIDHelp = nIDR; }
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    // Ends the dialog: the modal loop returns nResult.
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnSetFont(CFont* pFont);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The template this dialog was made from (null before creation or for
    // in-memory templates that do not parse).
    const tidemark::controls::DialogTemplate* GetDialogTemplate() const { return m_pTemplate; }

protected:
    virtual void OnOK();
    virtual void OnCancel();
    virtual void PreInitDialog();
    virtual BOOL CheckAutoCenter();

    LPCSTR m_lpszTemplateName = nullptr;  // a resource id as MAKEINTRESOURCE, or a name
    HGLOBAL m_hDialogTemplate = nullptr;
    LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
    void* m_lpDialogInit = nullptr;
    CWnd* m_pParentWnd = nullptr;
    HWND m_hWndTop = nullptr;  // the top-level window disabled by DoModal
    UINT m_nIDHelp = 0;

    // The pieces of DoModal, for dialogs that run their own modal loop:
    // PreModal finds the owner (and keeps the window to enable again),
    // CreateDlgIndirect makes the window from the template, PostModal lets go.
    HWND PreModal();
    void PostModal();
    BOOL CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst = nullptr);
    // Makes the window from the template this object was given (by id, name
    // or in memory); FALSE when there is none.
    BOOL CreateFromOwnTemplate(CWnd* pParentWnd);

    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT HandleSetFont(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    const tidemark::controls::DialogTemplate* m_pTemplate = nullptr;
    std::unique_ptr<tidemark::controls::DialogTemplate> m_ownTemplate;  // parsed in-memory templates
    const tidemark::controls::DialogTemplate* ResolveTemplate();
};
