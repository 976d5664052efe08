#pragma once
// CViewBlockPage: a report cell of the block hot-spot page. A stock chosen
// in its grid is shown in its followers, and the requests of its partners
// go out with its own as one group.

#include <vector>

#include "views/ViewCutPage.h"

class CViewBlockPage : public CViewCutPage {
    DECLARE_DYNCREATE(CViewBlockPage)
public:
    void AddFollower(CViewCutPage* view) { m_followers.push_back(view); }
    void AddPartner(CViewCutPage* view) { m_partners.push_back(view); }
    const std::vector<CViewCutPage*>& GetFollowers() const { return m_followers; }
    const std::vector<CViewCutPage*>& GetPartners() const { return m_partners; }

    // Only the keyboard wizard's keys count here: they go to the
    // technical-analysis page.
    int HandleKeyDown(UINT key, UINT repeat, UINT flags) override;
    // The cell's grid chose the stock: the followers show it; unless quiet,
    // the partners' requests go out with the cell's.
    void ShowInLinkedViews(CStockInfo* stock, BOOL quiet);
    // Reason 13 or 34 gathers the listed views' requests, 34 or 41 the
    // cell's own; send 2 lists the partners, else the page's cells. The
    // number of views listed, 0 without a list.
    int GatherLinkedRequests(int reason, int send);
    // The cell's own requests are its current pane's.
    int GatherRequests(CStockInfo** stock, BYTE serial, short* count, int c, CPtrArray* extra, CPtrArray* requests,
                       CWordArray* lengths) override
    {
        return CQKView::GatherRequests(stock, serial, count, c, extra, requests, lengths);
    }

private:
    std::vector<CViewCutPage*> m_followers;
    std::vector<CViewCutPage*> m_partners;
};
