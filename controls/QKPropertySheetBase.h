#pragma once
// CQKPropertySheetBase: the property sheet of the program: skinned push
// buttons (OK, Cancel, Apply, Help) and a caption help text from
// HelpID.cfg, keyed by the sheet's and the active page's captions.

#include "platform/controls/PropertySheet.h"
#include "controls/SkinButtonMap.h"

class CQKPropertySheetBase : public CPropertySheet {
    DECLARE_DYNAMIC(CQKPropertySheetBase)
public:
    CQKPropertySheetBase();
    explicit CQKPropertySheetBase(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CQKPropertySheetBase() override;

    BOOL OnInitDialog() override;
    // "[sheet-page]", or "[sheet]" without an active page; empty without a caption.
    CString GetHelpKey() const;
    const SkinButtonMap& GetSkinMap() const { return m_skinMap; }

protected:
    afx_msg void OnDestroy();
    afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
    DECLARE_MESSAGE_MAP()

    SkinButtonMap m_skinMap;
};
