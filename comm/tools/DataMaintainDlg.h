#pragma once
// CDataMaintainDlg: the K-line maintenance dialog, modeless over a chart
// pane. It shows one bar of the pane's main series and lets the user change,
// insert or delete it (in the chart only), save the series to a file, load
// one, delete the stock's local history file of the period (after asking)
// and send the series to the quote server. The pane is reached through
// KLineMaintenanceTarget, which the chart side implements.

#include <vector>

#include "comm/tools/KLineMaintenance.h"
#include "controls/PymBaseDialog.h"

// What the dialog uses of the chart pane and its main series.
class KLineMaintenanceTarget {
public:
    virtual ~KLineMaintenanceTarget() = default;
    virtual int PanePeriod() const = 0;
    virtual int CurrentBarIndex() const = 0;
    // Identifies the pane's first series; null when the pane has none.
    virtual const void* MainSeries() const = 0;
    virtual StockCode SeriesCode() const = 0;
    virtual std::vector<KLineRecord> ShownBars() const = 0;
    virtual std::vector<KLineRecord> BaseBars() const = 0;
    // Replaces the series' bars (the chart derives what it shows from them).
    virtual void SetBars(const std::vector<KLineRecord>& bars) = 0;
    // Switches the pane to the stock; false when there is no such stock.
    virtual bool SetStock(const StockCode& code) = 0;
    virtual void Redraw() = 0;
    // Puts the display at the newest bars.
    virtual void ShowNewestBars() = 0;
};

constexpr int IDD_DATA_MAINTAIN = 196;
constexpr int IDC_MAINTAIN_DATE = 10132;
constexpr int IDC_MAINTAIN_OPEN = 1158;
constexpr int IDC_MAINTAIN_HIGH = 1159;
constexpr int IDC_MAINTAIN_LOW = 1160;
constexpr int IDC_MAINTAIN_CLOSE = 1161;
constexpr int IDC_MAINTAIN_VOLUME = 1162;
constexpr int IDC_MAINTAIN_AMOUNT = 1163;
constexpr int IDC_MAINTAIN_LABEL = 10186;
constexpr int IDC_MAINTAIN_SAVE = 10070;
constexpr int IDC_MAINTAIN_INSERT = 10064;
constexpr int IDC_MAINTAIN_DELETE = 1016;
constexpr int IDC_MAINTAIN_DELETE_ALL = 10352;
constexpr int IDC_MAINTAIN_LOAD = 10066;
constexpr int IDC_MAINTAIN_SAVE_FILE = 10065;
constexpr int IDC_MAINTAIN_UPLOAD = 10067;

class CDataMaintainDlg;

// The request a chart page takes to make the maintenance window: the
// program's slot the window is kept in, and the chart it edits.
struct DataMaintainRequest {
    CDataMaintainDlg** slot = nullptr;
    KLineMaintenanceTarget* chart = nullptr;
};

class CDataMaintainDlg : public CPymBaseDialog {
public:
    // Makes the window over the parent view and shows it; ownerSlot (may be
    // null) is cleared when the dialog is gone.
    CDataMaintainDlg(KLineMaintenanceTarget* pane, CWnd* parentView, CDataMaintainDlg** ownerSlot);

    // Shows the bar of the index (-1: the pane's current bar).
    void ShowBar(int index);
    // Changes (0), inserts before (1) or deletes (2) the shown bar; 1 when done.
    int ApplyBarEdit(int mode);

    int ShownIndex() const { return m_shownIndex; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnModify();
    afx_msg void OnInsert();
    afx_msg void OnDeleteBar();
    afx_msg void OnDeleteAll();
    afx_msg void OnLoad();
    afx_msg void OnSaveFile();
    afx_msg void OnUpload();
    afx_msg void OnValueChange(UINT id);
    afx_msg LRESULT OnCompileData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BarFields ReadFields() const;
    void ShowFields(const BarFields& fields, const CString& label);
    void EnableEditButtons(BOOL enable);
    bool BasePeriod(const char* refusal);
    CString DefaultEditedFile(const StockCode& code) const;

    KLineMaintenanceTarget* m_pane;
    int m_modified = 0;
    const void* m_shownSeries = nullptr;
    int m_shownIndex = -1;
    bool m_filling = false;
};

void RegisterMaintainTemplates();
