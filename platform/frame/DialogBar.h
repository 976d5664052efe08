#pragma once
// CDialogBar: a control bar made from a dialog template; its controls send
// their commands to the frame. Its size is the template's size unless
// changed (m_sizeDefault).

#include "platform/frame/ControlBar.h"

class CDialogBar : public CControlBar {
    DECLARE_DYNAMIC(CDialogBar)
public:
    CDialogBar();
    ~CDialogBar() override;

    virtual BOOL Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
    virtual BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    BOOL SaveBarSizes(tidemark::frame::BarSizes& sizes) const override;
    void LoadBarSizes(const tidemark::frame::BarSizes& sizes) override;

    CSize m_sizeDefault;

protected:
    // Makes the dialog window from the template as a child of the parent,
    // attached to this object; FALSE when the template is missing.
    BOOL CreateDlg(LPCSTR lpszTemplateName, CWnd* pParentWnd);
    afx_msg LRESULT OnInitDialog(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
