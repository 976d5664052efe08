#pragma once
// The colour page ("色彩设置", template 130) and the font page ("字体设置",
// template 30853) of the system settings: a scheme combo and the settings
// list of the public data's colours and chart option bits, or of its fonts.
// Edits in the list change the live items at once; the page saves the list
// into the selected scheme on OK, on save and when another scheme is chosen.

#include "platform/controls/ComboBox.h"
#include "pages/PopupListBox.h"
#include "pages/QKPropertyPageBase.h"

class CDlgColorSetting : public CQKPropertyPageBase {
    DECLARE_DYNAMIC(CDlgColorSetting)
public:
    static constexpr UINT kColorTemplate = 130;
    static constexpr UINT kFontTemplate = 30853;
    static constexpr int kColorKind = 9;  // colours and option bits
    static constexpr int kFontKind = 2;
    static constexpr int kSchemeCombo = 1219;
    static constexpr int kList = 1005;
    static constexpr int kSave = 1294;
    static constexpr int kDelete = 1218;
    static constexpr int kSaveAs = 10071;
    static constexpr int kRestore = 1221;

    CDlgColorSetting(UINT templateId, CWnd* parent, int kind);
    ~CDlgColorSetting() override;

    int Kind() const { return m_nKind; }
    const CString& CurrentScheme() const { return m_strScheme; }
    CPopupListBox& List() { return m_list; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void FillList(const CString& name, bool refresh);
    void RestoreDefaults();

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    afx_msg void DeleteScheme();
    afx_msg void OnSchemeSelChange();
    afx_msg void SaveCurrentScheme();
    afx_msg void SaveSchemeAs();
    afx_msg void OnRestoreDefaults();
    afx_msg LRESULT OnPaletteColor(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRowClicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListNoop(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool IsFontPage() const { return (m_nKind & 0x02) != 0; }
    // Loads the named scheme of the page's own file over the live items;
    // false when the file holds no usable entry of the page's kind under it.
    bool LoadScheme(const CString& name);
    // The list saved under `name`, unless that scheme failed to load and
    // the user changed nothing since: the unchanged items are not that
    // scheme, and writing them would overwrite it.
    void SaveListAs(const CString& name);
    void MakeCurrentTemplate(const CString& name);
    CString ComboText() const;

    CPopupListBox m_list;
    CComboBox m_combo;
    int m_nKind;
    CString m_strScheme;
    // The shown scheme came from its file (or was written by this page).
    bool m_bSchemeLoaded = false;
    bool m_bEdited = false;
};

