#pragma once
// The keyboard template page ("自定义键盘", template 30851) of the system
// settings: the keyboard templates of the keyboard folder (each a file named
// as the template, holding the hot-key table), the live key table, and the
// entry editor. Saving writes the table into the template file and makes it
// the page style's hot-key template.

#include "platform/base/Array.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/ListCtrl.h"
#include "platform/gdi/ImageList.h"
#include "pages/QKPropertyPageBase.h"

class CKeyboardSet : public CQKPropertyPageBase {
    DECLARE_DYNAMIC(CKeyboardSet)
public:
    static constexpr UINT IDD = 30851;
    static constexpr int kCombo = 10219;
    static constexpr int kSave = 10060;
    static constexpr int kDelete = 10057;
    static constexpr int kSaveAs = 10213;
    static constexpr int kList = 10158;
    static constexpr int kEdit = 10070;

    CKeyboardSet();
    ~CKeyboardSet() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    afx_msg void LoadTemplate();
    afx_msg void SaveTemplate();
    afx_msg void SaveTemplateAs();
    afx_msg void DeleteTemplate();
    afx_msg void EditEntry();
    afx_msg void OnListDoubleClick(NMHDR* header, LRESULT* result);
    afx_msg void OnListNotice(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void FillList();
    CString ComboText() const;
    CStringArray ComboNames() const;
    // Makes the name the hot-key template, takes the list's entries into the
    // lookup maps and writes the table into the name's file.
    void SaveUnder(const CString& name);

    CComboBox m_combo;
    CImageList m_images;
    CListCtrl m_list;
};
