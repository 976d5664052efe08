#pragma once
// The pane of a Gann analysis page: it hosts the Gann square or the Gann
// hexagon, chosen by the page's kind parameter (112 or 113), prepares it
// for the page's stock, and passes mouse, keys and tips to it. Its data
// comes from the request of the object the linked page shows.

#include <memory>
#include <vector>

#include "draw/base/PageStockRecord.h"
#include "draw/figures/DrawGannBase.h"
#include "draw/panes/CutBase.h"

class CStockInfo;

class CCutGannAnalysis : public CCutBase {
public:
    static constexpr UINT kSquareId = 30284;   // "江恩正方"
    static constexpr UINT kHexagonId = 30285;  // "江恩六角"
    static constexpr int kSquareKind = 112;
    static constexpr int kHexagonKind = 113;

    CCutGannAnalysis(const RECT* rect, CQKView* view, const CStockInfo* stock);

    void SetContextBlock(const PageStockRecord* block);
    // The tool the context block asks for becomes the current one (found by
    // its id when made before) and gets the stock's base price.
    void CreateTool(const CStockInfo* stock);
    CDrawGannBase* Tool() const { return m_pTool; }
    int ToolCount() const { return static_cast<int>(m_tools.size()); }

    // The shown tool's parameters and context menu (the square's or the hexagon's).
    int EditParams() override;
    int GetContextMenuId(UINT flags, int x, int y) override;
    BOOL SetRect(const RECT* rect, CQKView* view) override;
    void Draw(CDC* dc, const RECT* area) override;
    BOOL OnLButtonDown(UINT flags, int x, int y, void* extra) override;
    BOOL OnLButtonDblClk(UINT flags, int x, int y, void* extra) override;
    BOOL OnLButtonUp(UINT flags, int x, int y, void* extra) override;
    BOOL OnMouseMove(UINT flags, int x, int y, void* extra) override;
    int OnKeyDown(UINT key, UINT low, UINT high) override;
    void OnUpdate(void* answer, CQKView* view, int length) override;
    // The request of the linked page's current object; never a packet of its own.
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* stocks, CPtrArray* packets,
                      CWordArray* lengths) override;
    void RequestData() override;
    // Each analysis of the view picks the tool again from the view's context.
    int ApplyRecord(const void* stock) override;
    CString GetName() const override;

private:
    PageStockRecord m_context;
    CDrawGannBase* m_pTool = nullptr;  // one of m_tools
    std::vector<std::unique_ptr<CDrawGannBase>> m_tools;
};

void RegisterGannPane();
