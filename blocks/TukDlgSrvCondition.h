#pragma once
// TukDlgSrvCondition ("系统选股"): the server's ready-made screening
// conditions of "condition.ini", one tab per category; choosing a condition
// asks the quote server (0x0408) which stocks it selects now, and the
// answer's stocks are listed with their quotes, kept up by the pushes. One window at a time, deleting itself when
// closed.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/StockCode.h"
#include "platform/controls/ListCtrl.h"
#include "platform/controls/TabCtrl.h"
#include "controls/PymBaseDialog.h"
#include "controls/PymListCtrlBase.h"

class CStockInfo;

// The 64-byte request for the condition's name.
std::vector<uint8_t> BuildScreeningRequest(const CString& condition, uint8_t serial, uint32_t owner);
// The stock codes of a 0x0408 answer: (L - 4) / 8 codes from +56, L the
// 32-bit value at +48, never more than the packet holds; none when the
// packet is too short or L is below 4.
std::vector<StockCode> ReadScreeningAnswer(const uint8_t* packet, size_t length);

class TukDlgSrvCondition : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 30866;
    static constexpr int kTabs = 1100;
    static constexpr int kConditions = 1038;
    static constexpr int kResult = 1037;
    static constexpr int kDescription = 10409;
    static constexpr int kToggleDescription = 10408;
    static constexpr int kTrend = 3;
    static constexpr int kTechnical = 4;

    // With an instance slot the window is made and shown at once; the slot
    // is cleared when it goes.
    TukDlgSrvCondition(CWnd* parent, TukDlgSrvCondition** instance);
    ~TukDlgSrvCondition() override;

    CPymListCtrlBase& Result() { return m_result; }
    CListCtrl& Conditions() { return m_conditions; }
    const CString& Description() const { return m_strDescription; }
    uint32_t OwnerKey() const { return m_ownerKey; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { DestroyWindow(); }
    afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
    afx_msg void OnConditionChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnToggleDescription();
    afx_msg void OnTrend();
    afx_msg void OnTechnical();
    afx_msg LRESULT OnListMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void ShowCategory();
    void ChooseCondition(int line);
    void ShowDescription();
    void ShowAnswer(const std::vector<StockCode>& codes);
    void RequestQuotes();
    void ShowQuotes(const uint8_t* packet, int length);
    void ShowPushes(const uint8_t* packet, int length);
    // "现价", "开盘" and "涨幅" of the row of the stock; open 0 keeps the
    // shown open.
    void SetRowPrices(const StockCode& code, int32_t last, int32_t open);
    void LayOut();
    CString SelectedTab() const;
    CStockInfo* SelectedStock();
    void OpenStockPage();

    CPymListCtrlBase m_result;
    CListCtrl m_conditions;
    CTabCtrl m_tabs;
    CString m_strDescription;
    int m_bShowDescription = 0;
    uint32_t m_ownerKey = 0;
    bool m_filling = false;
    int m_nQuoteSerial = 0;
    // The rows' stocks in row order, for the quote answers.
    std::vector<CStockInfo*> m_arrRows;
};

// The page frames' 27189 makes the one window.
void InstallServerScreening();
