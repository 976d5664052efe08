#pragma once
// The right-side pane of an index page: the index's title line, its basic
// information table and a small minute trend below them; a double click
// lets the trend fill everything under the title and brings the table back.

#include <memory>

#include "draw/panes/CutBase.h"
#include "draw/panes/CutStockTrend.h"

class CStockInfo;

class CCutRIndexTrend : public CCutBase {
public:
    static constexpr int kTrendBottomGap = 3;
    static constexpr int kTableGap = 10;

    CCutRIndexTrend(const RECT* rect, CQKView* view, const CStockInfo* stock);

    void Serialize(CArchive&) override {}
    BOOL SetRect(const RECT* rect, CQKView* view) override;
    int LayoutChildren(const RECT& rect, CQKView* view, int keepRatio) override;
    void Draw(CDC* dc, const RECT* area) override;
    void OnUpdate(void* answer, CQKView* view, int length) override;
    BOOL OnLButtonDblClk(UINT flags, int x, int y, void* extra) override;
    // A click on or just left of the title asks the page for the multi-chart page.
    BOOL OnLButtonDown(UINT flags, int x, int y, void* extra) override;
    int OnKeyDown(UINT, UINT, UINT) override { return 0; }
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int type, CPtrArray* stocks,
                      CPtrArray* packets, CWordArray* lengths) override;
    void SetStockInfo(const CStockInfo* stock) override;

    bool IsTrendExpanded() const { return m_bExpanded; }
    CQKDrawObj* TitleTable() const { return m_title.get(); }
    CQKDrawObj* InfoTable() const { return m_info.get(); }
    CCutStockTrend* Trend() const { return m_trend.get(); }

private:
    std::unique_ptr<CQKDrawObj> m_title;
    std::unique_ptr<CQKDrawObj> m_info;
    std::unique_ptr<CCutStockTrend> m_trend;
    bool m_bExpanded = false;
};

void RegisterIndexRightTrendPane();
