#pragma once
// CDlgAlarmAnalysis ("预警分析"): the alarm manager's hits filtered by alarm,
// stock and date range, and their export to a text file. It only reads the
// hits.
//
// Hits keep their time without a year (MMDDhhmm). So that a range across
// New Year can be set, ranges keep the year and each hit is placed in the
// latest year in which its day is not after today.

#include <cstdint>
#include <vector>

#include "formgate/tools/alarm/AlarmFiles.h"
#include "platform/controls/DateTimeCtrl.h"
#include "platform/controls/ListCtrl.h"
#include "controls/PymBaseDialog.h"

class CDlgAlarmAnalysis : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 374;
    enum : int {
        IDC_LIST = 1104,
        IDC_CONDITIONS = 1349,
        IDC_STOCKS = 1335,
        IDC_START = 1019,
        IDC_END = 1020,
        IDC_COPY = 1748,
        IDC_ANALYSE = 10081,
        IDC_EXPORT = 3,
    };
    static constexpr const char* kAllConditions = "所有条件";
    static constexpr const char* kAllStocks = "所有股票";

    CDlgAlarmAnalysis(const AlarmHitList* hits, CWnd* parent, const CString* preset);

    // Lists the hits that pass the filters; start and end are YYYYMMDDhhmm
    // (-1 = open).
    void FillList(const CString& condition, const CString& stock, int64_t start, int64_t end);
    // Writes the listed hits as the export does; false when the file cannot be written.
    bool ExportTo(const CString& path) const;
    // A picker closed with these dates (YYYYMMDD): takes them as the range
    // unless the range is refused (end before start, or an end after today).
    void PickRange(int32_t startDay, int32_t endDay, bool fromEnd);

    const std::vector<int>& Rows() const { return m_rows; }
    int64_t RangeStart() const { return m_start; }
    int64_t RangeEnd() const { return m_end; }
    CListCtrl& List() { return m_list; }

    // The hit's time with the year it most likely has (YYYYMMDDhhmm), given
    // today as YYYYMMDD.
    static int64_t HitMoment(uint32_t time, int32_t today);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    CString ComboText(int id) const;
    void SetPickers(int64_t start, int64_t end);
    int32_t PickerDay(int id) const;
    void Export();

    const AlarmHitList* m_hits = nullptr;
    CString m_condition = kAllConditions;
    CString m_stock = kAllStocks;
    std::vector<int> m_rows;
    int64_t m_start = -1;
    int64_t m_end = -1;
    CListCtrl m_list;
    CDateTimeCtrl m_startPicker;
    CDateTimeCtrl m_endPicker;
};
