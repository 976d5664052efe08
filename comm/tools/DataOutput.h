#pragma once
// CDataOutput: the export file dialog. The user picks the format (one tab
// per offered format) and the file name; the dialog writes nothing, the
// caller reads m_fileName and m_tab after IDOK and writes the file.

#include "platform/base/Array.h"
#include "platform/controls/Controls.h"
#include "platform/controls/TabCtrl.h"
#include "controls/PymBaseDialog.h"

constexpr int IDD_DATA_OUTPUT = 464;
constexpr int IDC_OUTPUT_TABS = 1100;
constexpr int IDC_OUTPUT_FILE = 1379;
constexpr int IDC_OUTPUT_BROWSE = 1603;

// Format bits, in tab order.
constexpr int OUTPUT_FORMAT_TEXT = 1;
constexpr int OUTPUT_FORMAT_EXCEL = 2;
constexpr int OUTPUT_FORMAT_PICTURE = 4;

class CDataOutput : public CPymBaseDialog {
public:
    CDataOutput(CWnd* parent, int formats);

    CString m_fileName;
    CTabCtrl m_tabs;
    int m_tab = 0;
    int m_formats = 0;
    CStringArray m_extensions;

    // The program folder, "QK" and the extension of the tab (empty when the
    // tab is outside the list, which is logged).
    CString DefaultFileName(int tab);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
    afx_msg void OnBrowse();
    DECLARE_MESSAGE_MAP()

private:
    bool TabInRange(int tab, int line);
};

void RegisterOutputTemplates();
