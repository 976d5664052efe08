#pragma once
// CExchPageMarket ("市场模型设置"): the test stocks, each traded alone with
// its own money or all from one pool, the money, the fee rate and the
// limits of the whole-market model.

#include <vector>

#include "formgate/tools/ScreeningHost.h"
#include "formgate/tools/backtest/ExchPageBase.h"
#include "platform/controls/ListCtrl.h"

class CStockInfo;

class CExchPageMarket : public CExchPageBase {
public:
    static constexpr UINT IDD = 137;
    enum : int {
        IDC_SINGLE = 1842,
        IDC_MARKET = 1843,
        IDC_HOLD_LABEL = 1888,
        IDC_MAX_HOLD = 1847,
        IDC_HOLD_UNIT = 1889,
        IDC_MANY_GROUP = 1890,
        IDC_BUY_ALL = 1166,
        IDC_BUY_SOME = 1845,
        IDC_MAX_BUYS = 1846,
        IDC_BUYS_UNIT = 1892,
        IDC_RANK_LABEL = 1891,
        IDC_RANDOM = 1856,
        IDC_BY_VALUE = 106,
        IDC_DESCENDING = 1874,
        IDC_ASCENDING = 1794,
        IDC_RANK_TEXT = 1873,
        IDC_FUNDS_LABEL = 1372,
        IDC_FUNDS = 1163,
        IDC_ADD = 1014,
        IDC_DELETE = 1016,
        IDC_STOCKS = 1335,
        IDC_GROUP = 1654,
        IDC_GROUP_NAMES = 1364,
        IDC_FEE = 1164,
    };

    explicit CExchPageMarket(CWnd* parent);
    int AttachSettings(const ExchSettingPart& part) override;
    int SaveControls() override;
    BOOL OnKillActive(int direction) override { return direction > 0 ? (SaveControls() ? TRUE : FALSE) : TRUE; }
    CString Title() const override { return "市场模型设置"; }
    const std::vector<CStockInfo*>& Stocks() const { return m_stocks; }
    const ExchMarketSet& Market() const { return m_market; }
    // A stock the host found for a dropped or picked code: 1 added, 0 listed already.
    int AddStock(CStockInfo* stock);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Load();
    void FillList();
    void ShowManyGroup(bool show);
    void ShowRangeNames();
    // The stocks of the page's ranges that the test does not hold yet.
    void AddRangeStocks();
    LRESULT SendHost(WPARAM code, LPARAM data) const;

    ExchMarketSet m_market;
    std::vector<CStockInfo*> m_stocks;
    StockRangeList m_ranges;
    CListCtrl m_list;
    int m_clickedRow = -1;
};
