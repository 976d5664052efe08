#pragma once
// The page dialog: names, saves, opens, renames and deletes pages. The
// caller sets the mode and the title (and, except for opening, the page
// record), runs it modally and acts on the page record it leaves.

#include <memory>

#include "platform/controls/ComboBox.h"
#include "controls/PymBaseDialog.h"
#include "pages/PageInfo.h"

class CPymDlgNewPage : public CPymBaseDialog {
public:
    enum Mode { kNewPage = 0, kSaveAs = 1, kOpen = 2, kProperties = 3 };
    static constexpr UINT kTemplateId = 10110;

    explicit CPymDlgNewPage(CWnd* parent = nullptr);

    CString m_strTitle;
    CString m_strOldName;
    PageInfo m_page;
    int m_nMode = kNewPage;

    CComboBox& NameCombo() { return m_combo; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    afx_msg void OnDelete();
    afx_msg void OnNameSelChange();
    afx_msg void OnNameEditChange();
    DECLARE_MESSAGE_MAP()

    void ShowPageFields(const char* name);
    void Warn(const CString& text, int focusId);
    // Closes the page's frame before it is deleted; false when it is the
    // only page and stays.
    bool ClosePageForDelete(const CString& name);

    CComboBox m_combo;
    int m_nNotOverwritable = 0;
    int m_nNoResize = 0;
};
