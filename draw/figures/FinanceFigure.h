#pragma once
// The financial-data figure: one financial item of a stock as a row of 3-D
// bars, one per report date, with the item's title and unit on top, each
// value above its bar and its report date below it.

#include <memory>
#include <vector>

#include "draw/base/QKBase.h"

class CFont;

// The unit of an item: its code and name ("千元", "百万", "万股", "元", "％").
struct FinanceItemInfo {
    int32_t unitCode = 1;
    char unitName[32] = {};
};

// One report: its date (YYYYMMDD) and one value per financial item.
struct FinanceRecord {
    int32_t date = 0;
    std::vector<float> values;
};

struct FinanceBar {
    double value = 0.0;
    int32_t date = 0;
    int16_t depthY = 0;
    int16_t depthX = 0;
    COLORREF front = 0xC000;
    COLORREF side = 0xFF00;
    COLORREF top = 0xFF00;
    COLORREF valueText = 0xD400;
    COLORREF dateText = 0x808000;
    COLORREF textBackground = 0xFF000000;
};

class CQKGraphicFinanceFigure : public CQKDrawObj {
    DECLARE_DYNCREATE(CQKGraphicFinanceFigure)
public:
    CQKGraphicFinanceFigure();
    explicit CQKGraphicFinanceFigure(CWnd* owner);
    ~CQKGraphicFinanceFigure() override;

    void SetItemInfo(const FinanceItemInfo& info);
    // The bars of the item column of the records.
    void SetData(const std::vector<FinanceRecord>& records);
    // The title with the unit the values call for appended.
    void SetTitle(const CString& text);
    void SetBarColors(int index, COLORREF front, COLORREF side, COLORREF top);
    // -2 outside the figure, the bar's slot under the point, -1 on no slot.
    int HitTestBar(POINT p) const;
    // The tip of the point; FALSE (empty) outside the figure.
    BOOL GetBarTip(CString* out, POINT p) const;
    BOOL SetRect(const RECT* rect, CQKView* view) override;
    void Draw(CDC* dc, const RECT* area) override;
    void FreeData() override;

    // The divisor of the values and the unit text they are shown in.
    int UnitDivisor(CString* unitText) const;
    // The date and value texts of a bar ("__" for a value of 0).
    void MakeBarTexts(int index, CString* dateText, CString* valueText, bool yearOnly) const;

    int m_nItemColumn = -1;
    void* m_pDataSource = nullptr;
    int m_nDecimalsMode = 2;
    bool m_bHasStock = true;  // whether the view shows a stock (the title needs one or a source)
    CString Title() const { return m_strTitle; }
    CString UnitText() const { return m_strUnit; }
    const std::vector<FinanceBar>& Bars() const { return m_bars; }

private:
    RECT SlotRect(int index) const;
    int DrawBar3D(CDC* dc, int index, RECT& bar) const;
    void DrawBar(CDC* dc, int index) const;

    FinanceItemInfo m_info;
    std::unique_ptr<CFont> m_valueFont;
    std::unique_ptr<CFont> m_titleFont;
    RECT m_drawRect{};
    COLORREF m_crBackground = 0xFF000000;
    COLORREF m_crFrame = 0x80;
    CString m_strTitle;
    COLORREF m_crTitleText = 0xC081;
    COLORREF m_crTitleBack = 0x80;
    int m_nTitleHeight = 0;
    CWnd* m_pOwnerWnd = nullptr;
    std::vector<FinanceBar> m_bars;
    int m_nUnitCode = 10000;
    CString m_strUnit = "万";
};
