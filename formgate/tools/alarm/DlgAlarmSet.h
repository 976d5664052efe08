#pragma once
// CDlgAlarmSet ("选股条件设定"): defines an alarm for the alarm manager: its
// name, its condition (a screening formula, a trading system or a combined
// condition picked from the library's trees), the stocks it watches (a
// list filled through the host's keyboard wizard, or a block) and its
// options. The alarm changes only on "确定".

#include <memory>

#include "formgate/manager/FormulaTabCtrl.h"
#include "formgate/tools/UnionFile.h"
#include "formgate/tools/alarm/AlarmCondition.h"
#include "platform/controls/ListCtrl.h"
#include "platform/gdi/ImageList.h"
#include "controls/PymBaseDialog.h"

class CEditEidolon;
class CExpression;
class CStockInfo;

class CDlgAlarmSet : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 290;
    enum : int {
        IDC_PICKER = 1080,
        IDC_WIZARD_FRAME = 1093,
        IDC_STOCKS = 1335,
        IDC_WATCH_BLOCK = 1521,
        IDC_SOUND = 1496,
        IDC_POP_UP = 1498,
        IDC_KEEP = 1427,
        IDC_BLOCKS = 1405,
        IDC_NAME = 1089,
        IDC_DAY_BARS = 7121,
        IDC_ADD = 1014,
        IDC_REMOVE = 1016,
        IDC_NOTES = 7051,
        IDC_ADVANCED = 3,
    };

    CDlgAlarmSet(CWnd* manager, AlarmCondition* alarm, CStockInfo* preset, HWND managerWindow);
    ~CDlgAlarmSet() override;

    // The number of daily bars the host asks for per stock.
    int GetDayBars() const;

    int m_editMode = 0;  // 0 new, 1 modify

    // What the dialog is working on, for its callers and checks.
    int WorkingKind() const { return m_kind; }
    const CPtrArray& WorkingStocks() const { return m_stocks; }
    CFormulaTabCtrl& Picker() { return m_picker; }

    // A stock chosen through the keyboard wizard or preset; false when it
    // is listed already (the user is told).
    bool AddStock(CStockInfo* stock);
    // The picker's choices.
    void ChooseFormula(CExpression* formula);
    void ChooseUnion(const ConditionUnionList* list);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void FillPicker();
    void SelectAlarmFormula();
    void FillStockList();
    void UpdateOkButton();
    void EnterBlockMode(bool on, bool ticked);
    void LoadBlockStocks();
    void RemoveStock();
    void ShowNotes();
    bool KeyGoesToWizard(const MSG* message) const;

    CWnd* m_manager = nullptr;
    AlarmCondition* m_alarm = nullptr;
    HWND m_managerWindow = nullptr;
    CStockInfo* m_preset = nullptr;
    int m_highlighted = -1;
    int m_currentStock = -1;
    CFormulaTabCtrl m_picker;
    CListCtrl m_stockList;
    CImageList m_images;
    std::unique_ptr<CEditEidolon> m_wizard;
    std::unique_ptr<ConditionItem> m_item;
    std::unique_ptr<ConditionUnionList> m_unions;
    int32_t m_kind = kAlarmSingle;
    CPtrArray m_stocks;
    CString m_blockName;
    CString m_blockText;
    CString m_dayBars = "70";
    UnionLists m_savedUnions;  // the picker's combined conditions
    bool m_blockMode = false;
};
