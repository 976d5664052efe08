#pragma once
// The data a technical-analysis pane keeps for its stock beside the bars,
// block by series kind, for the pages of its frame to read: kind 103 holds
// the stock's fund-flow days as 120-byte money-flow day records sorted by
// date. A pane owns its holder; while it lives the holder is found by its
// stock.

#include <cstdint>
#include <map>
#include <vector>

#include "core/StockCode.h"

inline constexpr int kFundFlowDaySeries = 103;

class CChartDataHolder {
public:
    explicit CChartDataHolder(const StockCode& stock);
    ~CChartDataHolder();
    CChartDataHolder(const CChartDataHolder&) = delete;
    CChartDataHolder& operator=(const CChartDataHolder&) = delete;

    const StockCode& Stock() const { return m_stock; }
    void SetBlock(int kind, std::vector<uint8_t> bytes);
    // The block of the kind, NULL when the holder has none.
    const std::vector<uint8_t>* Block(int kind) const;

private:
    StockCode m_stock;
    std::map<int, std::vector<uint8_t>> m_blocks;
};

// The holder of the stock, the one made last when several panes show it;
// NULL when no pane keeps one.
CChartDataHolder* FindChartDataHolder(const StockCode& stock);
