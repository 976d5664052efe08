#pragma once
// The parameter pages of the system settings sheet (templates 294 and
// 10102): each control shows and edits the value option of the public data
// whose control id it carries.

#include "pages/QKPropertyPageBase.h"

class COptionItem;

class CSysParamPage : public CQKPropertyPageBase {
public:
    static constexpr UINT kBasicTemplate = 294;
    static constexpr UINT kAdvancedTemplate = 10102;

    explicit CSysParamPage(UINT templateId = kBasicTemplate);

    // The option whose control gets the focus when the page opens.
    void SetFocusOption(COptionItem* option) { m_focusOption = option; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Shows every bound option in its control.
    void FillControls();
    // The four checked edits: a non-number or a value out of range becomes
    // the default text.
    void ValidateEdits();

protected:
    afx_msg void OnMultiChartChanged() {}
    afx_msg void OnRefill() { FillControls(); }
    DECLARE_MESSAGE_MAP()

private:
    COptionItem* m_focusOption = nullptr;
};

// The value-option test: both texts non-empty and their first characters equal.
bool OptionValueMatches(const COptionItem* option, const char* text);
