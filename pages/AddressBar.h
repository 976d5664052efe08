#pragma once
// The address bar of the browser manager page: a dialog bar with an
// address box and a "转到" button that hands the typed address to its page.

#include "platform/controls/ComboBoxEx.h"
#include "controls/DialogBarBase.h"

// What the address bar needs of the page that owns it (the browser manager
// page implements it).
class CAddressTarget {
public:
    virtual ~CAddressTarget() = default;
    virtual void Navigate(const char* address) = 0;
};

class CAddressBar : public CDialogBarBase {
    DECLARE_DYNAMIC(CAddressBar)
public:
    static constexpr UINT kTemplateId = 30878;
    static constexpr UINT kBarStyle = 0x2830;
    static constexpr UINT kGoButton = 10070;
    static constexpr UINT kAddressBox = 1001;

    // Made from template 30878 as a top bar of the page.
    BOOL Create(CWnd* pParentWnd, UINT nIDTemplate = kTemplateId, UINT nStyle = kBarStyle, UINT nID = kTemplateId) override;
    using CDialogBarBase::Create;

    CComboBoxEx& GetAddressBox() { return m_address; }
    // The page navigates to the box's text; FALSE when the parent is no
    // browser page or the text is empty.
    BOOL GoToTypedAddress();

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnGo();
    DECLARE_MESSAGE_MAP()

    CComboBoxEx m_address;

private:
    CString TypedAddress();
    CAddressTarget* Page();
    BOOL IsInAddressBox(HWND hwnd) const;
};
