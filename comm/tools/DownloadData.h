#pragma once
// CDownloadData: the data management sheet, "生成数据" (build a data file
// from the local history data) and "安装数据" (install data files into the
// local history files). The pages only check the user's choices and hand a
// job to the active page frame ("PYM_DOWNLOADDATA_MSG", wParam 5 build, 4
// install), whose download worker does the work; then the sheet closes.

#include <functional>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/controls/DateTimeCtrl.h"
#include "controls/PymPropertyPage.h"
#include "controls/QKPropertySheetBase.h"

constexpr int IDD_BUILD_DATA = 107;
constexpr int IDD_SETUP_DATA = 108;
constexpr int IDC_BUILD_LIST = 1002;
constexpr int IDC_BUILD_ADD_STOCK = 10101;
constexpr int IDC_BUILD_RESET = 10301;
constexpr int IDC_BUILD_DAY = 1319;
constexpr int IDC_BUILD_FIVE_MINUTE = 1320;
constexpr int IDC_BUILD_RANGE_MODE = 1021;
constexpr int IDC_BUILD_DAYS_MODE = 1022;
constexpr int IDC_BUILD_FROM = 10108;
constexpr int IDC_BUILD_TO = 10109;
constexpr int IDC_BUILD_DAYS = 1019;
constexpr int IDC_BUILD_DAYS_HELP = 1218;
constexpr int IDC_DATA_FILE = 1006;
constexpr int IDC_DATA_BROWSE = 1010;
constexpr int IDC_DATA_RUN = 1007;
constexpr int IDC_SETUP_FORMAT = 1005;

constexpr uint32_t BUILD_STOCK_ITEM = 0xFFFFFFFEu;  // item data of an added stock

// The jobs handed to the page frame (in memory only).
struct BuildJob {
    uint16_t flags = 0x0800;
    uint32_t notifyWindow = 0;
    uint32_t first = 0;   // YYYYMMDD
    uint32_t second = 0;  // YYYYMMDD, or N in the days mode (0: all history)
    CString outputFile;
    uint32_t reserved = 0;
    uint32_t dataType = 0;  // 0 day, 1 five-minute
    // The checked items: their texts and item data (market type or BUILD_STOCK_ITEM).
    std::vector<std::pair<CString, uint32_t>> items;
};

struct DownloadJob {
    uint16_t flags = 8 | 0x20;  // 8 | 0x40 for the other program's format
    uint32_t notifyWindow = 0;
    CString path;
    uint8_t installKind = 0;
    uint8_t zero[2] = {};
    uint8_t all = 0xFF;
    uint32_t reserved[2] = {};
};

// The window jobs go to (the active page frame); the frame installs it.
void SetDataJobTarget(std::function<HWND()> activeFrame);
UINT DownloadDataMessage();

// The build range of the date-range mode (first, last as YYYYMMDD) or of
// the days mode (N from today); false with the message to show.
struct BuildRangeCheck {
    bool ok = false;
    const char* message = nullptr;
    uint32_t first = 0;
    uint32_t second = 0;
};
BuildRangeCheck CheckBuildRange(bool daysMode, int32_t firstDate, int32_t lastDate, int days, int32_t today,
                                bool anyItem);

class CDataBuildData : public CPymPropertyPage {
    DECLARE_DYNCREATE(CDataBuildData)
public:
    CDataBuildData();

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnReset();
    afx_msg void OnRangeMode();
    afx_msg void OnDaysMode();
    afx_msg void OnBrowse();
    afx_msg void OnBuild();
    afx_msg void OnNothing();
    afx_msg LRESULT OnCompileDragData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ShowMode(bool days);
    bool Browse();

    CListCtrl m_list;
    CDateTimeCtrl m_from;
    CDateTimeCtrl m_to;
};

class CDataSetupData : public CPymPropertyPage {
    DECLARE_DYNCREATE(CDataSetupData)
public:
    CDataSetupData();

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnFormatChange();
    afx_msg void OnBrowse();
    afx_msg void OnInstall();
    DECLARE_MESSAGE_MAP()

private:
    bool Browse();
    CComboBox m_format;
};

class CDownloadData : public CQKPropertySheetBase {
public:
    CDownloadData(LPCSTR caption = "数据管理", CWnd* parent = nullptr, UINT firstPage = 0);
    ~CDownloadData() override;

    void AddPages();
    BOOL OnInitDialog() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CDataBuildData* m_build = nullptr;
    CDataSetupData* m_setup = nullptr;
};

void RegisterDataSheetTemplates();
