#pragma once
// The icon replacement dialog ("更改图标", page command 30144): "更改"
// copies the running program file to NewLumo.exe in the program folder and
// puts the chosen .ico file's images in place of that copy's main icon;
// "导出" saves the program's main icon as C:\hqicon.ico to start from. Each
// outcome is told in a message box; the dialog stays open until "关闭".

#include "platform/base/CString.h"
#include "controls/PymBaseDialog.h"

class CDlgChangeIcon : public CPymBaseDialog {
public:
    static constexpr UINT kTemplateId = 10156;
    static constexpr UINT kPageCommand = 30144;

    explicit CDlgChangeIcon(CWnd* parent = nullptr);

    // The message box text of a ReplaceMainIcon result for the new program
    // file and the icon file.
    static CString ResultText(int result, const CString& newFile, const CString& iconFile);

protected:
    void OnOK() override;
    afx_msg void OnBrowse();
    afx_msg void OnExport();
    DECLARE_MESSAGE_MAP()

private:
    CString m_iconFile;
};
