#pragma once
// CFLHomeView: the block hot-spot page (板块热点追踪). It splits itself into
// four block pages: the block indices at the top left, the members of the
// chosen block below them, and two small trend pages on the right; it links
// them, asks for the page's data once its window has settled, and brings
// the member list in line with the chosen block once the first complete
// answer has arrived.

#include <cstdint>

#include "views/ViewCutPage.h"

class CViewBlockPage;

class CFLHomeView : public CViewCutPage {
    DECLARE_DYNCREATE(CFLHomeView)
public:
    // Load states: made, requests sent, first answer arrived.
    static constexpr uint8_t kLoadMade = 0;
    static constexpr uint8_t kLoadRequested = 2;
    static constexpr uint8_t kLoadAnswered = 3;
    // The page's two one-shot timers.
    static constexpr UINT_PTR kRequestTimer = 0x4D01;
    static constexpr UINT_PTR kSyncTimer = 0x4D02;

    CFLHomeView() = default;

    void OnInitialUpdate() override;
    LRESULT OnCommData(WPARAM wParam, LPARAM lParam) override;
    int OfferSelection(int, const DragDataRecord*) override { return 0; }

    uint8_t GetLoadState() const { return m_loadState; }
    // The pane at (row, column), NULL outside the grid or without a splitter.
    CViewBlockPage* GetPane(int row, int col);
    // The block of a pane as the page gives it (page kind, parameter, name).
    static PageStockRecord PaneBlock(int pageKind, int param, const CString& name);
    // The timers' work (the window's WM_TIMER calls them).
    void OnRequestTimer();
    void OnSyncTimer();

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

    uint8_t m_loadState = kLoadMade;
};
