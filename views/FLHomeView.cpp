/*
 * Builds a page of four linked block panes and loads it in stages. OnInitialUpdate creates and
 * fills the panes, then starts a timer whose handler requests the data of all cells. OnCommData
 * hands each complete answer to the panes, and the first one accepted after the request starts a
 * second timer, whose handler brings the linked panes in line with the index list's current row.
 * m_loadState records the stage, so the second timer is started just once per request.
 */
#include "views/FLHomeView.h"

#include <cstring>

#include "comm/Packet.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "frames/QKChildFrame.h"
#include "platform/base/TextEncoding.h"
#include "views/ST_SplitterWnd.h"
#include "views/ViewBlockPage.h"

IMPLEMENT_DYNCREATE(CFLHomeView, CViewCutPage)

BEGIN_MESSAGE_MAP(CFLHomeView, CViewCutPage)
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

constexpr UINT kFirstPaneId = 59648;
constexpr uint16_t kBlockIndexMarket = 0x110E;

struct PanePlan {
    int row;
    int col;
    CSize size;
};
// OnCommData picks entries by index, so reordering this table also changes the order in which
// panes receive answers.
constexpr PanePlan kPanes[] = {{0, 0, {400, 300}}, {1, 0, {400, 300}}, {0, 1, {100, 300}}, {1, 1, {100, 300}}};

void ApplyBlock(CViewBlockPage* pane, const PageStockRecord& block, bool withStyle)
{
    if (!pane)
        return;
    // The style is on only while the stock changes and is taken off again right after.
    if (withStyle)
        pane->AddViewStyle(2, TRUE);
    pane->ChangeStock(&block, 1, 1, 0, 0);
    if (withStyle)
        pane->RemoveViewStyle(2, TRUE);
}

}  // namespace

PageStockRecord CFLHomeView::PaneBlock(int pageKind, int param, const CString& name)
{
    PageStockRecord block;
    block.m_nPageKind = pageKind;
    block.m_nParam = param;
    // At most six characters of the name are used, and the copy is given the field's size as its
    // limit.
    CopyToGbkField(block.m_szName, sizeof block.m_szName, name.Left(6).GetString());
    return block;
}

CViewBlockPage* CFLHomeView::GetPane(int row, int col)
{
    // The casts give null for a missing splitter as well as for a pane of another class, so
    // callers need just one test.
    auto* splitter = dynamic_cast<ST_SplitterWnd*>(m_pCellSplitter);
    return splitter ? dynamic_cast<CViewBlockPage*>(splitter->GetPaneChecked(row, col)) : nullptr;
}

void CFLHomeView::OnInitialUpdate()
{
    CViewCutPage::OnInitialUpdate();
    // A repeated initial update must not build a second splitter over the first.
    if (m_pCellSplitter)
        return;
    auto* splitter = new ST_SplitterWnd(0, FALSE);
    m_pCellSplitter = splitter;
    CPublicData* data = GetPublicData();
    CColorItem* border = data ? data->GetColorItem(21) : nullptr;
    // The splitter keeps the colour's address: the public data's item, so a
    // changed scheme shows at the next paint.
    splitter->SetSplitMode(4, border ? &border->m_crColor : nullptr);
    if (!splitter->CreateStatic(this, 2, 2, WS_CHILD | WS_VISIBLE, kFirstPaneId)) {
        delete splitter;
        // A null pointer marks the page as having no panes: GetPane then returns null and
        // OnCommData ignores answers.
        m_pCellSplitter = nullptr;
        return;
    }
    for (const PanePlan& plan : kPanes) {
        if (!splitter->CreateView(plan.row, plan.col, RUNTIME_CLASS(CViewBlockPage), plan.size, nullptr)) {
            // Some panes may exist by now, so the window and its children are destroyed before the
            // object is deleted.
            splitter->DestroyWindow();
            delete splitter;
            m_pCellSplitter = nullptr;
            return;
        }
    }
    splitter->SetActivePane(0, 0);

    // The block indices, then the members of the block in their current row.
    PageStockRecord indices = PaneBlock(272, 320, "");
    indices.m_code.m_wMarket = kBlockIndexMarket;
    ApplyBlock(GetPane(0, 0), indices, true);
    CString blockCode;
    // The other three panes are named after the block in the index list's current row, so that
    // list has to be filled first.
    if (CStockInfo* current = GetPane(0, 0)->GetCurStockInfo(0))
        blockCode = current->m_code.GetCode();
    ApplyBlock(GetPane(1, 0), PaneBlock(272, 512, blockCode), true);
    PageStockRecord trend = PaneBlock(96, 48, blockCode);
    trend.m_code.m_wMarket = kBlockIndexMarket;
    ApplyBlock(GetPane(0, 1), trend, false);
    ApplyBlock(GetPane(1, 1), trend, false);

    GetPane(0, 0)->AddFollower(GetPane(0, 1));
    GetPane(0, 0)->AddPartner(GetPane(0, 1));
    GetPane(0, 0)->AddPartner(GetPane(1, 0));
    GetPane(1, 0)->AddFollower(GetPane(1, 1));

    CRect client;
    GetClientRect(&client);
    // The panes were created with fixed sizes; this stretches the splitter over the page's actual
    // client area.
    splitter->MoveWindow(&client);
    SetTimer(kRequestTimer, 1000, nullptr);
}

void CFLHomeView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kRequestTimer)
        OnRequestTimer();
    else if (nIDEvent == kSyncTimer)
        OnSyncTimer();
    else
        CViewCutPage::OnTimer(nIDEvent);
}

void CFLHomeView::OnRequestTimer()
{
    // A Windows timer repeats until it is killed, so killing it first makes the request a single
    // one.
    KillTimer(kRequestTimer);
    if (CQKChildFrame* frame = GetPageFrame()) {
        frame->RequestAllCells();
        // The state advances only once the requests are out, because OnCommData starts the sync
        // from this state alone.
        m_loadState = kLoadRequested;
    }
}

void CFLHomeView::OnSyncTimer()
{
    KillTimer(kSyncTimer);
    // The member list follows the block of the index list's current row.
    CViewBlockPage* indices = GetPane(0, 0);
    // The row is read again here, since the answer may have changed or first filled the index list
    // after the panes were set up.
    CStockInfo* block = indices ? indices->GetCurStockInfo(0) : nullptr;
    if (block)
        indices->ShowInLinkedViews(block, TRUE);
}

LRESULT CFLHomeView::OnCommData(WPARAM, LPARAM lParam)
{
    CQKChildFrame* frame = GetPageFrame();
    if (!m_pCellSplitter || !frame)
        return 0;
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    if (!event || event->m_nState != COMM_DATA_COMPLETE || !event->m_pData)
        return 0;
    try {
        // The order is top left, top right, bottom left, bottom right, so the index list takes the
        // answer before the panes that depend on it.
        for (const PanePlan& plan : {kPanes[0], kPanes[2], kPanes[1], kPanes[3]}) {
            if (CViewBlockPage* pane = GetPane(plan.row, plan.col))
                pane->OnCommData(0, lParam);
        }
    } catch (CException&) {
        // A pane that threw ends this pass; the others wait for the next answer.
    }
    // Later answers find the state already advanced and do not restart the timer. An answer from
    // an offline channel leaves it unchanged, so a following one can still start the sync.
    if (m_loadState == kLoadRequested && !frame->IsChannelOffline(event)) {
        m_loadState = kLoadAnswered;
        SetTimer(kSyncTimer, 1000, nullptr);
    }
    return -2;
}
