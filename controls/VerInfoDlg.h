#pragma once
// CVerInfoDlg: the About box: the product name and the legal notice from
// the string table, the support and web addresses, and a (hidden) list of
// the program folder's modules with their versions.

#include "platform/base/Array.h"
#include "platform/controls/ListCtrl.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "controls/PymBaseDialog.h"

class CVerInfoDlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 26106;

    explicit CVerInfoDlg(UINT templateId = IDD, CWnd* parent = nullptr);
    ~CVerInfoDlg() override;

    BOOL OnInitDialog() override;
    // Fills the list from module texts ("description(file)\tversion").
    void FillModuleList(const CStringArray& texts);
    CListCtrl& GetModuleList() { return m_modules; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDestroy() { CPymBaseDialog::OnDestroy(); }
    DECLARE_MESSAGE_MAP()

private:
    CListCtrl m_modules;
    CFont m_linkFont;
};
