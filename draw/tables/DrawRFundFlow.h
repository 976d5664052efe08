#pragma once
// Today's money flow of a stock: a pie whose right half splits the inflow
// and whose left half splits the outflow among four order sizes (特大, 大单,
// 中单, 小单), and under it the two panels "资金流入" and "资金流出" with each
// class's amount in 万 and its share.

#include <array>

#include "core/StockInfo.h"
#include "draw/base/QKBase.h"

constexpr uint16_t PKT_FUND_FLOW = 0x0B0C;
constexpr uint16_t PKT_FUND_FLOW_TODAY = 0x0B07;

struct FundFlowClass {
    int32_t volume = 0;
    float amount = 0;  // 万
};

class CDrawRFundFlow : public CQKDrawObj {
public:
    explicit CDrawRFundFlow(const RECT* rect);

    void Serialize(CArchive&) override {}
    CStockInfo* GetCurCode() override { return &m_stock; }
    void SetStockInfo(const CStockInfo* stock) override;
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int reserved, CPtrArray* extra,
                      CPtrArray* packets, CWordArray* lengths) override;
    // Only answers to the current request: an older answer would show
    // another moment's figures.
    void OnUpdate(void* pNewData, CQKView* pView, int length) override;
    // An answer whose length is known.
    void OnAnswer(const uint8_t* packet, int length) { OnUpdate(const_cast<uint8_t*>(packet), m_pView, length); }
    void Draw(CDC* dc, const RECT* clip) override;

    const std::array<FundFlowClass, 4>& Inflow() const { return m_inflow; }
    const std::array<FundFlowClass, 4>& Outflow() const { return m_outflow; }
    const std::array<float, 4>& InflowShare() const { return m_inflowShare; }
    float InflowTotal() const { return m_fInflowTotal; }
    // The panel line of a class: "%.2f万 %5.2f%%".
    static CString ClassText(float amount, float share);

    static constexpr COLORREF kInflowColours[4] = {0x0000FF, 0xC800FF, 0x005FFF, 0x00CEFF};
    static constexpr COLORREF kOutflowColours[4] = {0xFF6900, 0x2CC17F, 0xFFFF00, 0x00FF00};

private:
    void ComputeShares();
    void DrawPie(CDC* dc, const RECT& area);
    void DrawFlowPanel(CDC* dc, RECT rect, const char* caption, const std::array<FundFlowClass, 4>& classes,
                       const std::array<float, 4>& shares, const COLORREF* colours);

    std::array<FundFlowClass, 4> m_inflow{};
    std::array<FundFlowClass, 4> m_outflow{};
    float m_fInflowTotal = 0;
    float m_fOutflowTotal = 0;
    std::array<float, 4> m_inflowShare{25, 25, 25, 25};
    std::array<float, 4> m_outflowShare{25, 25, 25, 25};
    CStockInfo m_stock;
};
