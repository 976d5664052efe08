#pragma once
// Asks for the name under which a combined condition is saved
// ("请输入组合条件名："); OK keeps the edit's text.

#include "platform/base/CString.h"
#include "controls/PymBaseDialog.h"

class CDlgSaveUnion : public CPymBaseDialog {
public:
    // The library's own template 223, kept apart from the program's.
    static constexpr const char* kTemplate = "formgate-223";
    enum : int { IDC_NAME = 1177 };

    CDlgSaveUnion(CWnd* parent, const CString& proposed);

    const CString& Name() const { return m_name; }
    BOOL OnInitDialog() override;

protected:
    void OnOK() override;

private:
    CString m_name;
};
