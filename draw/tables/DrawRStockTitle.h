#pragma once
// The one-line title above the right-side tables: code and name of the
// security and, for Shanghai and Shenzhen securities, up to four information
// markers from the quote; a click on them explains each from "sjsxxn.ini".

#include "draw/tables/DrawRTable.h"

class CDrawRStockTitle : public CDrawRTable {
public:
    explicit CDrawRStockTitle(const RECT* rect);

    void InitRows(CQKView* view);
    void UpdateCells(const CStockInfo* stocks, int count, CQKView* view) override;
    void Draw(CDC* dc, const RECT* clip) override;
    void OnUpdate(void* pNewData, CQKView* pView, int length) override;
    BOOL OnLButtonDown(UINT flags, int x, int y, void* view) override;

    // The four marker characters ('.' for none).
    const char* GetMarkers() const { return m_markers; }
    const RECT& GetMarkerRect() const { return m_markerRect; }
    // The explanation the last click showed.
    const CString& GetLastExplanation() const { return m_lastExplanation; }

private:
    void TakeMarkers(const uint8_t* four);

    char m_markers[5] = {};
    RECT m_markerRect{};
    CString m_lastExplanation;
};
