#pragma once
// CViewRight: the right small-chart view. It shows one panel at a time for
// the current stock, chosen on a tab strip (CTabRight) whose tabs fit the
// stock's market class and the active page's display kind; + and - on the
// keypad step through the tabs. The value (值), placing (配) and finance (财)
// panels are windows of their own over the main pane.

#include <map>
#include <memory>
#include <optional>

#include "pages/PymCoolTab.h"
#include "views/DefRightBase.h"
#include "views/RightPanelTabs.h"
#include "views/ViewCutPage.h"

class CViewRight;

class CTabRight : public CPymCoolTab {
public:
    CTabRight();
    void SetOwnerView(CViewRight* owner) { m_pOwner = owner; }
    // Index of the tab of the panel, -1 when none.
    int FindPanelTab(UINT id) const { return FindItemByData(static_cast<LPARAM>(id)); }
    // Fills the strip for the stock; 1 when the set is unchanged or the
    // early (foreign exchange, web only) paths completed it.
    int RebuildTabs(const RightTabContext& context);
    // Puts the panel's tab at index (-1 appends) unless it is there; its index.
    int AddTab(UINT id, int index);
    UINT GetPanelAt(int index) const;

private:
    CViewRight* m_pOwner = nullptr;
    int m_nLastDisplayKind = -1;
    uint16_t m_wLastMarketType = 0;
};

class CViewRight : public CViewCutPage {
    DECLARE_DYNCREATE(CViewRight)
public:
    CViewRight() = default;
    ~CViewRight() override;

    // The right-side panel of its page.
    BOOL IsSidePanel() override { return TRUE; }

    CTabRight* GetTabStrip() const { return m_pStrip.get(); }
    CDefRightPlacing* GetPlacingPanel() const;
    // The panel window of the id (40030, 40032, 40034), null for a main-pane page.
    CDefRightBase* FindPanel(UINT id) const;
    int GetCurPanelId() const { return m_nCurPanelId; }

    // The stock and the active page's display kind: the tabs are rebuilt
    // when they no longer fit, and the current panel follows the stock.
    void ShowStockPanels(const StockCode& code, int displayKind);
    // Makes the panel current (commands 40000-40040 too): its tab selected,
    // its window shown, the right main pane switched to its page.
    void SelectPanel(UINT id);
    // The level-2 panel's single tab: the strip holds that tab alone, shown
    // or hidden, and its panel is current.
    void ShowOnlyTab(UINT id, const CString& text, BOOL showStrip) override;
    // A tab chosen on the strip: its panel shown and the main pane switched;
    // clicks and double clicks of either button leave it alone.
    int OnTabNotify(int tabIndex, int notifyCode);
    int HandleKeyDown(UINT key, UINT repeat, UINT flags) override;
    void LayoutContent(RECT rect, int flags) override;
    void SerializeRightState(CArchive& ar);
    // Shows the partner page's stock in the right main pane and the tabs.
    void OnPartnerContextChanged(const PageStockRecord& record) override;
    // Asks for the right main pane's data at once.
    void RequestData() override;
    // The right cell of the history window: the quote page alone on the
    // strip, every pane in the history styles, and the right main pane on
    // the index page of the context's kind with its quote page shown.
    void ShowHistoryPages(const PageStockRecord& context);

protected:
    void CleanUp() override;
    // The related-values panel's grid takes its own answers and the pushes
    // of its stock; everything goes on to the panes as well.
    int ProcessCommData(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg LRESULT OnStripChange(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    void ShowPanel(UINT id, bool switchMainPane);
    void ShowPanelWindow(UINT id);
    void SwitchMainPane(UINT id);
    // The page of the right main pane's bottom pane (-1 before it has one);
    // nullopt while another pane (an index pane) or none is shown.
    std::optional<UINT> ShownPanePage() const;

private:
    std::unique_ptr<CTabRight> m_pStrip;
    // The panel windows by their ids.
    std::map<UINT, std::unique_ptr<CDefRightBase>> m_panels;
    int m_nCurPanelId = 40000;
    StockCode m_code;
    // The stock the right main pane was made for.
    StockCode m_paneCode;
};

// Pairs a chart page's view with the right view its right bar hosts, so the
// right view follows the page's stock and takes the page's answers.
void LinkRightBarView(CView* pageView, CWnd* barView);
// The history window's cells: the right one follows the left one's stock,
// and its right main pane shows the stock of the day.
void LinkHistoryCells(CView* left, CView* right, CStockInfo* stock);
