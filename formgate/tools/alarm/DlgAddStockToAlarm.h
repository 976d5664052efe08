#pragma once
// CDlgAddStockToAlarm ("将股票...加入现有或新建的预警中"): puts the stock the
// user is looking at in the host into an existing alarm (block alarms are
// not offered), or starts a new alarm with it. It talks to the alarm
// manager only through the manager's "Compile Data" codes.

#include <vector>

#include "platform/base/Array.h"
#include "platform/controls/ListCtrl.h"
#include "platform/gdi/ImageList.h"
#include "controls/PymBaseDialog.h"

class CDlgAlarmMan;

class CDlgAddStockToAlarm : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7110;
    enum : int { IDC_ADD = 1, IDC_NEW = 3, IDC_ADD_AND_START = 4, IDC_START_TOO = 7085, IDC_VIEW = 5, IDC_LIST = 7040 };

    CDlgAddStockToAlarm(CDlgAlarmMan* manager, CWnd* parent);

    // 0 added, 1 already held, 2 no stock to add.
    int AddCurrentStock();
    // "加入" / double click, and "加入并启动": the result and its message.
    void CloseBeforeNews();
    void AddAndClose(bool start);
    // The row's alarm becomes the manager's current one.
    void ChooseRow(int row);

    const std::vector<int>& RowAlarms() const { return m_rowAlarms; }
    const CPtrArray& CurrentStocks() const { return m_stocks; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FillList();
    void SetButtons(bool enable);
    LRESULT SendManager(WPARAM code, LPARAM data) const;

    CDlgAlarmMan* m_manager = nullptr;
    std::vector<int> m_rowAlarms;
    CPtrArray m_stocks;
    CListCtrl m_list;
    CImageList m_images;
};
