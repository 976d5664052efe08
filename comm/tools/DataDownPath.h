#pragma once
// CDataDownPath: the data folders of the server maintenance mode ("数据路径"):
// the folder for today's files and the root for history files, both shared
// by all download dialogs, and the download dialog's four options. Opened
// only by the download dialog's hidden folder button, so unreachable while
// the server mode is off.

#include "platform/base/CString.h"
#include "controls/PymBaseDialog.h"

constexpr int IDD_DATA_DOWN_PATH = 10207;
constexpr int IDC_PATH_TODAY = 10036;
constexpr int IDC_PATH_HISTORY = 10037;
constexpr int IDC_PATH_TODAY_CHOOSE = 10070;
constexpr int IDC_PATH_HISTORY_CHOOSE = 10071;
constexpr int IDC_PATH_FORWARD = 10177;
constexpr int IDC_PATH_COMPLETE = 10178;
constexpr int IDC_PATH_WORD_ORDER = 10179;
constexpr int IDC_PATH_CONVERT = 10180;
constexpr int IDC_PATH_TICKS = 10181;

// The options of one download dialog.
struct ServerModeOptions {
    uint8_t tickFiles = 0;
    uint8_t completeData = 1;
    uint8_t wordOrder = 0;
    uint8_t recordConversion = 0;
    bool forward = false;  // open the forwarding tool
};

// The two process-wide folders (ending in a separator, or empty).
CString GetServerDownloadFolder();
void SetServerDownloadFolder(const CString& folder);
CString GetServerHistoryRoot();
void SetServerHistoryRoot(const CString& folder);

class CDataDownPath : public CPymBaseDialog {
public:
    CDataDownPath(CWnd* parent, ServerModeOptions& options);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnChooseToday();
    afx_msg void OnChooseHistory();
    DECLARE_MESSAGE_MAP()

private:
    void Choose(int edit);
    ServerModeOptions& m_options;
};
