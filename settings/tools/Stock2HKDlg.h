#pragma once
// CStock2HKDlg: HA股价差比较, the companies with an A share and a Hong Kong H
// share ("HACompare.txt" in the settings folder, "A code,H code" a line),
// the last price of both and the difference between them. One quote
// request per side shortly after opening, then the real-time pushes.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "platform/controls/ListCtrl.h"
#include "controls/PymBaseDialog.h"

struct AHPairRecord {
    CStockInfo a;
    CStockInfo h;
    float aPrice = 0;
    float hPrice = 0;
    int row = -1;
};

class CStock2HKDlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10272;
    static constexpr int kList = 1205;
    static constexpr UINT kRequestDelay = 800;

    // Made modeless, centred and shown at once; `instance` is the caller's
    // pointer, cleared when the window is gone.
    CStock2HKDlg(CWnd* parent, CStock2HKDlg** instance);
    ~CStock2HKDlg() override;

    static CString PairFilePath();

    int PairCount() const { return static_cast<int>(m_pairs.size()); }
    const AHPairRecord& Pair(int i) const { return *m_pairs[static_cast<size_t>(i)]; }
    // The request of one side (0 the H shares, 1 the A shares).
    std::vector<uint8_t> BuildHAQuoteRequest(int side, uint8_t serial) const;
    void SendHAQuoteRequests();
    uint32_t OwnerKey() const { return m_ownerKey; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDoubleClick(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnCommData(WPARAM, LPARAM event);
    DECLARE_MESSAGE_MAP()

private:
    void LoadHAPairs();
    void TakePrice(const StockCode& code, int32_t price);
    void UpdateHADifferences();

    std::vector<std::unique_ptr<AHPairRecord>> m_pairs;
    CListCtrl m_list;
    uint32_t m_ownerKey = 0;
    uint8_t m_serial = 0;
    UINT_PTR m_timer = 0;
};
