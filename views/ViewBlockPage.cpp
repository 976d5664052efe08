/*
 * Links a report cell to other views: a chosen stock is pushed into the followers, then the
 * partners' data requests are gathered and sent under one serial. Wizard keys are passed to
 * another page.
 */
#include "views/ViewBlockPage.h"

#include "comm/Packet.h"
#include "core/StockInfo.h"
#include "draw/base/RequestGrouping.h"
#include "pages/PageFrameBase.h"
#include "pages/QKMultiDocTemplate.h"

IMPLEMENT_DYNCREATE(CViewBlockPage, CViewCutPage)

int CViewBlockPage::HandleKeyDown(UINT key, UINT repeat, UINT flags)
{
    // The two arguments are joined again as a key message's lParam, with flags in the high word
    // and repeat in the low one.
    if (((flags << 16) | repeat) != kWizardKeyEvent)
        return 0;
    CPageFrameBase* frame = OpenPageByTemplateId(-1, TRUE);
    if (!frame)
        frame = OpenPageByTemplateId(-1, TRUE);
    CView* page = frame ? frame->GetActiveView() : nullptr;
    // Sending the key to this same view would bring it straight back here.
    if (!page || page == this)
        return 0;
    page->SendMessage(WM_KEYDOWN, key, kWizardKeyEvent);
    return 1;
}

void CViewBlockPage::ShowInLinkedViews(CStockInfo* stock, BOOL quiet)
{
    if (!stock)
        return;
    for (CViewCutPage* follower : m_followers) {
        if (follower == this || !follower || !::IsWindow(follower->m_hWnd))
            continue;
        // Starting from the follower's own context changes the stock alone; its page kind and
        // parameter stay.
        PageStockRecord block = follower->m_context;
        block.m_code = stock->m_code;
        follower->ChangeStock(&block, 1, 1, 0, 0);
    }
    if (!quiet)
        GatherLinkedRequests(13, 2);
}

int CViewBlockPage::GatherLinkedRequests(int reason, int send)
{
    const std::vector<CViewCutPage*>& list = send == 2 ? m_partners : GetTopPageView()->GetFrameViewList();
    if (list.empty() || !GetParentFrame())
        return 0;
    const auto serial = static_cast<BYTE>(NextRequestSerial(1));
    CPtrArray packets;
    CWordArray lengths;
    // Packets and lengths are appended in step, so equal indexes belong together across views.
    auto gather = [&](CViewCutPage* view) {
        short count = 0;
        CPtrArray own;
        CWordArray ownLengths;
        CStockInfo* stock = nullptr;
        view->GatherRequests(&stock, serial, &count, 0, nullptr, &own, &ownLengths);
        for (INT_PTR i = 0; i < own.GetSize(); ++i) {
            packets.Add(own[i]);
            lengths.Add(ownLengths[i]);
        }
    };
    if (reason == 13 || reason == 34) {
        for (CViewCutPage* view : list)
            if (view && ::IsWindow(view->m_hWnd))
                gather(view);
    }
    if (reason == 34 || reason == 41)
        gather(this);
    // With send 0 nothing goes out, yet the number of listed views is still returned.
    if (packets.GetSize() > 0 && send != 0) {
        CPtrArray stocks;
        // A group of its own: no push registrations with it.
        SendDataRequests(serial, &packets, &lengths, &stocks, 0x201);
    }
    return static_cast<int>(list.size());
}
