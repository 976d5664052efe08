#pragma once
// The right-side pane of an index page that lists the index's stocks: a
// one-line title with the index name, its basic-information table and the
// related-stock list below. The tables come from the table library.

#include <memory>

#include "draw/base/DrawTitle.h"
#include "draw/panes/CutBase.h"

class CStockInfo;

class CCutRIndexStocks : public CCutBase {
public:
    // withTitleClick: a click on the title asks for the multi-chart page.
    CCutRIndexStocks(const RECT* rect, CQKView* view, const CStockInfo* stock, bool withTitleClick = false);

    void Serialize(CArchive&) override {}
    BOOL SetRect(const RECT* rect, CQKView* view) override;
    int LayoutChildren(const RECT& rect, CQKView* view, int keepRatio) override;
    void Draw(CDC* dc, const RECT* area) override;
    void OnUpdate(void* answer, CQKView* view, int length) override;
    BOOL OnMouseWheel(UINT flags, short delta, int x, int y) override;
    BOOL OnLButtonDown(UINT flags, int x, int y, void* extra) override;
    int OnKeyDown(UINT key, UINT low, UINT high) override;
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int type, CPtrArray* stocks,
                      CPtrArray* packets, CWordArray* lengths) override;
    void SetStockInfo(const CStockInfo* stock) override;

    CDrawTitle* Title() const { return m_title.get(); }
    CQKDrawObj* InfoTable() const { return m_info.get(); }
    CQKDrawObj* StockList() const { return m_list.get(); }
    int TitleHeight() const { return m_nTitleHeight; }
    // The title's rectangle widened 10 pixels to the left, where clicks count.
    RECT TitleClickRect() const;
    int TitleClicks() const { return m_nTitleClicks; }

private:
    std::unique_ptr<CDrawTitle> m_title;
    std::unique_ptr<CQKDrawObj> m_info;
    std::unique_ptr<CQKDrawObj> m_list;
    COLORREF m_titleColor = 0;
    int m_nTitleHeight = 18;
    bool m_bTitleClick = false;
    int m_nTitleClicks = 0;
};

void RegisterIndexRightStocksPanes();
