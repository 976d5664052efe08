#pragma once
// The ex-rights dialogs: CFinanceExRightsDlg lists a stock's ex-rights
// events (add, change, delete, tick which take part in the adjustment) and
// imports whole ex-rights (*.PWR) and finance (*.FIN) files; CExRightsEditDlg
// edits one event. Changes go straight into the program-wide table and are
// announced with NotifyExRightsChange. An import that reads nothing keeps
// the table as it was.

#include "comm/tools/ExRightsEditing.h"
#include "core/StockInfo.h"
#include "platform/controls/Controls.h"
#include "platform/controls/DateTimeCtrl.h"
#include "controls/PymBaseDialog.h"

constexpr int IDD_EXRIGHTS_LIST = 229;
constexpr int IDD_EXRIGHTS_EDIT = 195;
constexpr int IDC_EXRIGHTS_NAME = 10082;
constexpr int IDC_EXRIGHTS_EVENTS = 1205;
constexpr int IDC_EXRIGHTS_STOCKS = 1037;
constexpr int IDC_EXRIGHTS_ADD = 1014;
constexpr int IDC_EXRIGHTS_CHANGE = 1015;
constexpr int IDC_EXRIGHTS_DELETE = 1016;
constexpr int IDC_EXRIGHTS_IMPORT = 1083;
constexpr int IDC_FINANCE_IMPORT = 1562;
constexpr int IDC_EXRIGHTS_DATE = 10084;
constexpr int IDC_EXRIGHTS_DIVIDEND = 1216;
constexpr int IDC_EXRIGHTS_BONUS = 1211;
constexpr int IDC_EXRIGHTS_PRICE = 1213;
constexpr int IDC_EXRIGHTS_RIGHTS = 1212;

class CExRightsEditDlg : public CPymBaseDialog {
public:
    static constexpr int kNew = 1;
    static constexpr int kChange = 2;

    CExRightsEditDlg(CWnd* parent, int mode);

    int m_mode;
    ExRightsEvent m_event{};

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CDateTimeCtrl m_date;
};

class CFinanceExRightsDlg : public CPymBaseDialog {
public:
    static constexpr BYTE kModeless = 0;
    static constexpr BYTE kModal = 1;

    CFinanceExRightsDlg(CWnd* parent, CFinanceExRightsDlg** ownerSlot, BYTE mode);

    // Shows the events of the stock (none for null).
    void SetStock(CStockInfo* stock);
    // The modeless window (mode 0): made from dialog 229 and shown.
    BOOL CreateModeless() override;
    CStockInfo* m_stock = nullptr;
    BYTE m_mode;

    void AddExRights();
    void ChangeExRights();
    void DeleteExRights();
    void ImportExRightsFile();
    void ImportFinanceFile();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnEventChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnStockChanged(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void FillRow(int row, const ExRightsEvent& event);
    void Close();

    CListCtrl m_events;
    CListCtrl m_stocks;
    CFinanceExRightsDlg** m_ownerSlot;
    bool m_filling = false;
};

// Opens a file dialog for opening (title "引入数据") or saving ("输出数据");
// the chosen path comes back in path.
INT_PTR ShowDataFileDialog(BOOL open, CString& path, const char* filter, const char* defaultExtension);

void RegisterExRightsTemplates();
