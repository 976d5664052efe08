#pragma once
// CPymPropertyPage: the property page of the program, with the dialogs'
// skinned push buttons.

#include "platform/controls/PropertySheet.h"
#include "platform/gdi/DC.h"
#include "controls/SkinButtonMap.h"

class CPymPropertyPage : public CPropertyPage {
    DECLARE_DYNCREATE(CPymPropertyPage)
public:
    // The size the page record is given (the record without the later fields).
    static constexpr DWORD kPageRecordSize = 52;

    CPymPropertyPage();
    CPymPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    ~CPymPropertyPage() override;

    BOOL OnInitDialog() override;
    const SkinButtonMap& GetSkinMap() const { return m_skinMap; }

protected:
    afx_msg void OnDestroy();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    SkinButtonMap m_skinMap;
};
