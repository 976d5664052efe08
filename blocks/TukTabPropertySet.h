#pragma once
// TukTabPropertySet ("设置Tab属性"): the page tag, market category and popup
// menu of one report tab, composed into a new tab definition value
// ("82;200;1101;上证A股;20;"). CNewTabDlg ("输入") asks for the name of a new
// market category.

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/controls/ComboBox.h"
#include "controls/PymBaseDialog.h"

// "82;" tag ";" the market's last four hexadecimal digits ";" name ";", and
// the menu value and ";" when there is one.
CString ComposeTabDefinition(int tag, uint16_t market, const CString& name, int menu);

class TukTabPropertySet : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 30868;
    static constexpr int kTags = 10008;
    static constexpr int kMarkets = 10407;
    static constexpr int kMenus = 10010;

    explicit TukTabPropertySet(CWnd* parent);

    CString m_strTabName;
    CString m_strMarketName;
    CString m_strMenuName;
    CString m_strDefinition;
    int m_nKind = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnTagChange();
    afx_msg void OnMenuChange();
    DECLARE_MESSAGE_MAP()

private:
    void ReadDefinition();
    void FillMenus(int tag);

    CComboBox m_tags;
    CComboBox m_markets;
    CComboBox m_menus;
};

class CNewTabDlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10282;
    static constexpr int kName = 10419;

    explicit CNewTabDlg(CWnd* parent);

    CString m_strName;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
