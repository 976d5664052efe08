#pragma once
// A modal dialog that asks for a name (an indicator template's): OK gives
// the text typed, Cancel nothing.

#include "ui/controls/PymBaseDialog.h"

class CNameInputDialog : public CPymBaseDialog {
public:
    static constexpr UINT kTemplateId = 30880;
    static constexpr UINT kNameEdit = 30881;

    explicit CNameInputDialog(CWnd* parent = nullptr, CString title = CString());

    CString m_strName;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CString m_strTitle;
};
