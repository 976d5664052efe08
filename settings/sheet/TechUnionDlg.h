#pragma once
// The indicator combination page ("指标组合设置", template 10091) of the
// system settings: named, ordered lists of technical indicators a chart page
// shows together, kept in the program profile's section "我的收藏夹" (name =
// indicators joined by ";"). "缺省" always exists and is not edited here.

#include <memory>
#include <vector>

#include "platform/base/Array.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/ListBox.h"
#include "pages/QKPropertyPageBase.h"

class CExpression;

class CTechUnionDlg : public CQKPropertyPageBase {
    DECLARE_DYNAMIC(CTechUnionDlg)
public:
    static constexpr UINT IDD = 10091;
    static constexpr int kCombo = 10219;
    static constexpr int kSave = 10060;
    static constexpr int kDelete = 10057;
    static constexpr int kSaveAs = 10213;
    static constexpr int kList = 10211;
    static constexpr int kAdd = 10207;
    static constexpr int kRemove = 10212;
    static constexpr int kRemoveAll = 10210;
    static constexpr int kUp = 10208;
    static constexpr int kDown = 10209;

    explicit CTechUnionDlg(CWnd* parent = nullptr);
    ~CTechUnionDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    afx_msg void LoadCombination();
    afx_msg void SaveCombination();
    afx_msg void SaveCombinationAs();
    afx_msg void DeleteCombination();
    afx_msg void AddIndicator();
    afx_msg void OnRemove();
    afx_msg void OnRemoveAll();
    afx_msg void OnUp();
    afx_msg void OnDown();
    afx_msg void UpdateListButtons();
    DECLARE_MESSAGE_MAP()

private:
    struct Row {
        CExpression* formula = nullptr;
    };

    CString ComboText() const;
    CStringArray ComboNames() const;
    int AddRow(CExpression* formula, int at = -1);
    void ClearRows();
    void Swap(int step);
    void AddToFavoritesTree(const CString& name);
    void Enable(int id, bool on);

    CListBox m_list;
    CComboBox m_combo;
    std::vector<std::unique_ptr<Row>> m_rows;
    bool m_bDefault = false;
    int32_t m_nModified = 0;
};
