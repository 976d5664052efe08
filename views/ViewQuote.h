#pragma once
// CViewQuote: the technical-analysis page ("技术分析", template -1): one
// stock's K-line or minute-trend pane with a tab strip below it whose tabs
// follow the page kind and the market (indicator tabs on K-line kinds,
// the minute-trend tabs on minute kinds). A double click on the chart acts
// as F5.

#include <map>
#include <memory>

#include "views/ViewCutPage.h"

class CPymCoolTab;

class CViewQuote : public CViewCutPage {
    DECLARE_DYNCREATE(CViewQuote)
public:
    CViewQuote();
    ~CViewQuote() override;

    // The strip of the current page kind (the others hidden), or NULL.
    CPymCoolTab* GetTabCtrl();
    // After each stock change: the strip of the new kind, filled again when
    // the market class or the strip changed, else only its selection cleared.
    int UpdateTabStrip();
    void AfterChangeStock(int) override { UpdateTabStrip(); }
    void LayoutContent(RECT rect, int flags) override;
    // A stock chosen elsewhere: taken (as Enter) when it has the market class
    // of the page's stock, else declined with 4096.
    int OfferSelection(int code, const DragDataRecord* record) override;
    void FillIndicatorTabs(CPymCoolTab& strip) override;

protected:
    void HideAllStrips();
    // Shows or hides the strip with its companion (shown only with items).
    void ShowStrip(CPymCoolTab& strip, bool show);
    void FillStrip(CPymCoolTab& strip, int kind);
    // The strip's height in device units; 0 while no strip shows.
    int StripHeight();

    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    std::map<int, std::unique_ptr<CPymCoolTab>> m_strips;
    int m_nLastMarketClass = 0;
    CPymCoolTab* m_pLastStrip = nullptr;
};
