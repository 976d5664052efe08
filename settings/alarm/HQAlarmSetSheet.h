#pragma once
// The quote alarm's settings "预警设置": the conditions page (mask and
// thresholds), the stock page (watched stocks, break prices, whether the
// list pops up) and the break-price dialog of one stock. The engine changes
// only when OK passes every check, and then all at once.

#include <memory>
#include <vector>

#include "platform/controls/ListCtrl.h"
#include "platform/gdi/ImageList.h"
#include "settings/alarm/HQAlarmManager.h"
#include "controls/PymBaseDialog.h"
#include "controls/PymPropertyPage.h"
#include "controls/QKPropertySheetBase.h"

class CStockInfo;

// The page's condition values: the eleven checks and the eight texts.
struct AlarmConditionValues {
    int32_t mask = 0;
    CString texts[kThresholdCount];
};
// The thresholds the checked conditions' texts give (blanks trimmed);
// false with *message (and *failed the threshold) on the first bad text.
// Unchecked conditions keep the current values.
bool ReadAlarmThresholds(const AlarmConditionValues& values, const double* current, double* out,
                         CString* message, int* failed = nullptr);

class CHQAlarmSetPageCon : public CPymPropertyPage {
public:
    static constexpr UINT kTemplateId = 10072;
    static constexpr int kDefaultsButton = 8;

    explicit CHQAlarmSetPageCon(CHQAlarmManager* engine);

    // The engine's values into the controls.
    void ShowEngine();
    // The controls' values.
    AlarmConditionValues GetValues() const;
    int32_t GetMask() const { return GetValues().mask; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnDefaults();
    DECLARE_MESSAGE_MAP()

private:
    void ShowValues(int32_t mask, const double* thresholds);
    CHQAlarmManager* m_engine;
};

class CHQAlarmSetPageStock : public CPymPropertyPage {
public:
    static constexpr UINT kTemplateId = 10073;
    static constexpr int kListId = 10158;
    static constexpr int kPopupCheck = 10177;

    explicit CHQAlarmSetPageStock(CHQAlarmManager* engine);

    // Copies the engine's stocks and the popup flag.
    void LoadFromEngine();
    // A stock chosen in the keyboard wizard (or anywhere): appended with
    // break prices 5% over and under its previous close.
    int AddStock(const CStockInfo* stock);
    const std::vector<std::unique_ptr<HQAlarmStock>>& Stocks() const { return m_stocks; }
    int32_t PopupFlag() const { return m_popup; }

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    afx_msg LRESULT OnDragData(WPARAM wParam, LPARAM lParam);
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    afx_msg void OnModify();
    afx_msg void OnClearAll();
    afx_msg void OnPopup();
    afx_msg void OnListDoubleClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void Refill();
    void AddRow(const HQAlarmStock& stock);
    void UpdateButtons();
    int SelectedRow() const;

    CHQAlarmManager* m_engine;
    std::vector<std::unique_ptr<HQAlarmStock>> m_stocks;
    int32_t m_popup = 0;
    CListCtrl m_list;
    CImageList m_images;
};

class CHQAlarmSetSheet : public CQKPropertySheetBase {
public:
    CHQAlarmSetSheet(LPCSTR caption, CWnd* parent, UINT firstPage, CHQAlarmManager* engine);

    // OK: every check first; then the stocks, the flag, the mask and the
    // thresholds go into the engine together, the file is written and the
    // watched stocks are asked for again. FALSE (the sheet stays) on a bad
    // entry or a file that cannot be written.
    BOOL ApplyAll();

    CHQAlarmSetPageCon& ConditionsPage() { return m_conditions; }
    CHQAlarmSetPageStock& StockPage() { return m_stocks; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CHQAlarmManager* m_engine;
    CHQAlarmSetPageCon m_conditions;
    CHQAlarmSetPageStock m_stocks;
};

class CDlgHQAlarmParam : public CPymBaseDialog {
public:
    static constexpr UINT kTemplateId = 10066;

    CDlgHQAlarmParam(CWnd* parent, HQAlarmStock* stock);

    // The break price of an edit's text: false with the message to show.
    static bool ReadBreakPrice(CString text, bool up, double* value, CString* message);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    HQAlarmStock* m_stock;
    double m_upBreak = 0.0;
    double m_downBreak = 0.0;
};
