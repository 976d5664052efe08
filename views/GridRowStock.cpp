/*
 * Decides which page shows the stock of a report row and hands grid keys on to pages.
 * OpenStockInPage tries its ways from the nearest to the farthest: a block switch, the view
 * itself, its linked cells, the stock page in place, and last a separately opened page.
 * TellBlockPageViews only passes a stock to linked views, and HandGridKeyToPage turns function
 * keys into page calls. InstallGridPageHooks registers all three with the tables, which reach them
 * through these hooks.
 */
#include "views/GridRowStock.h"

#include <vector>

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "grid/table/GridStockOpening.h"
#include "grid/table/QKGridTable.h"
#include "pages/PageFrameBase.h"
#include "pages/PageInfo.h"
#include "pages/PageSettings.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/ViewRelays.h"
#include "views/PageNames.h"
#include "views/StockMenuItems.h"
#include "views/ViewBlockPage.h"
#include "views/ViewCutPage.h"

namespace views {

namespace {

constexpr UINT kBlockSwitchCode = 0x1005;
constexpr int kMinuteTrendCommand = 30223;

// The last four bits are free: 0x1400 to 0x140F match, 0x1410 does not.
bool IsBlockPseudoStock(uint16_t market) { return (market & 0xFFF0) == 0x1400; }

// NULL covers both a missing frame and an active view of another class, so callers test just the
// result.
CViewCutPage* ActivePageView(CFrameWnd* frame)
{
    return frame ? dynamic_cast<CViewCutPage*>(frame->GetActiveView()) : nullptr;
}

// The page of a page file name for the stock, NULL when it cannot be read.
CPageFrameBase* OpenNamedPage(const CString& name)
{
    PageInfo page;
    if (!GetPageSettings().ReadPage(name, &page))
        return nullptr;
    CQKMultiDocTemplate* pageTemplate = FindTemplateById(page.GetTemplateId());
    return pageTemplate ? pageTemplate->OpenPageByName(&page) : nullptr;
}

// The default page (the technical-analysis template's), opened with the
// requests held so the page's old stock asks for nothing.
CPageFrameBase* OpenDefaultPage()
{
    CPageFrameBase::SetSendEnabled(FALSE);
    CPageFrameBase* frame = OpenPageByTemplateId(-1, TRUE, 0, nullptr);
    // Sending is switched on again whether or not a frame opened, and before the caller shows the
    // new stock in it.
    CPageFrameBase::SetSendEnabled(TRUE);
    return frame;
}

// A missing grid gives an empty list. The pointers still belong to whoever keeps the stocks.
std::vector<const CStockInfo*> RowsOf(CQKGridTable* grid)
{
    std::vector<const CStockInfo*> rows;
    if (grid)
        grid->CollectRecords(&rows);
    return rows;
}

}  // namespace

CFrameWnd* OpenStockInPage(const CStockInfo* stock, CQKGridTable* grid, CWnd* pageView, UINT key)
{
    if (!stock)
        return nullptr;
    if (IsBlockPseudoStock(stock->m_code.m_wMarket)) {
        // F5 has no meaning for a block, so the key ends here without switching.
        if (key == VK_F5)
            return nullptr;
        if (CPageFrameBase* frame = GetActivePageFrame()) {
            DragDataRecord record{};
            record.Reset();
            record.code = static_cast<int32_t>(kBlockSwitchCode);
            record.SetStock(&stock->m_code);
            record.SetText(stock->GetName());
            tidemark::window::SendPayload<drag::SelectBlock>(frame->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
        }
        return nullptr;
    }
    auto* view = dynamic_cast<CViewCutPage*>(pageView);
    if (view && view->HasViewStyle(0x1000000)) {
        // A small page that shows its stock itself.
        view->ShowStockFromList(*stock, RowsOf(grid));
        return nullptr;
    }
    CPublicData* data = GetPublicData();
    const bool inPlace = data && data->TestSystemFlag(1);
    // F5 skips the linked cells and goes on to open the stock's page. For other keys a result of 0
    // means that no cell took the stock; the view then gets the minute-trend command in place, or
    // the code falls through to a separate page.
    if (view && grid && grid->CanDropToView() && key != VK_F5) {
        // A grid dropped into a page: the page's linked cells take the stock.
        if (view->ShowStockInLinkedCells(stock->m_code) > 0) {
            // Focus returns to the grid so that the user can go on through the list.
            grid->SetFocus();
            return nullptr;
        }
        if (inPlace) {
            view->SendMessage(WM_COMMAND, kMinuteTrendCommand, 0);
            return nullptr;
        }
    }
    if (inPlace) {
        CPageFrameBase* frame = OpenStockPage(stock->m_code.m_wMarket, 0, -1, TRUE, 0);
        if (CViewCutPage* page = ActivePageView(frame))
            page->ShowStockFromList(*stock, RowsOf(grid));
        // NULL although the page shows the stock, since the return value reports only a frame
        // opened further down.
        return nullptr;
    }
    CFrameWnd* own = grid ? grid->GetParentFrame() : nullptr;
    // The grid's own frame counts only when it is a page frame; otherwise the active page stands
    // in. The frame is merely tested for existence below.
    CFrameWnd* target = dynamic_cast<CPageFrameBase*>(own) ? own : GetActivePageFrame();
    CPageFrameBase* opened = nullptr;
    CString name;
    // Exchange indices open the default page; other stocks the page kept for them.
    if (!IsIndexType(stock->m_code.m_wMarket) && target &&
        PageNameForStock(&stock->m_code, kMinuteTrendCommand, data ? data->TestSystemFlag(0x7) : 0, name) == 1)
        opened = OpenNamedPage(name);
    // Reached for indices, without a page frame, without a stored page name, and when the named
    // page could not be opened.
    if (!opened)
        opened = OpenDefaultPage();
    CViewCutPage* page = ActivePageView(opened);
    if (!page)
        return nullptr;
    // The stock is set before the frame comes to the front.
    page->ShowStockFromList(*stock, grid ? RowsOf(grid) : std::vector<const CStockInfo*>{});
    opened->ActivateFrame(-1);
    return opened;
}

bool TellBlockPageViews(CWnd* pageView, const CStockInfo* stock, bool withOwnView)
{
    if (!stock)
        return false;
    auto* block = dynamic_cast<CViewBlockPage*>(pageView);
    if (!block) {
        // A list in a cell of a split page: the cells linked to it show the
        // row's stock and ask for its data together.
        auto* page = dynamic_cast<CViewCutPage*>(pageView);
        if (!page || !page->IsInSplitPage())
            return false;
        // The cells learn the stock first, then their requests are gathered. False can therefore
        // also mean that the cells changed but had nothing to ask for.
        page->OnCellStockChanged(stock->m_code.m_wMarket, stock, FALSE, page);
        return page->GatherLinkedRequests(13, stock, 1) > 0;
    }
    // The block page's own grid keeps its list: only its linked views change.
    (void)withOwnView;
    // The cast is needed because ShowInLinkedViews takes a non-const pointer.
    block->ShowInLinkedViews(const_cast<CStockInfo*>(stock), FALSE);
    return true;
}

bool HandGridKeyToPage(UINT key, const CStockInfo* stock)
{
    CViewCutPage* page = ActivePageView(GetActivePageFrame());
    // These keys come before the check below because they open their own page and need neither an
    // active page nor a stock.
    switch (key) {
    case VK_F3:
    case VK_F4: {
        // The analysis page's index keys.
        CViewCutPage* chart = ActivePageView(OpenPageByTemplateId(-1, TRUE, 0, nullptr));
        if (!chart)
            return false;
        chart->SendMessage(WM_KEYDOWN, key, 0);
        return true;
    }
    case VK_F6: {
        CViewCutPage* board = ActivePageView(OpenPageByTemplateId(26201, TRUE, 0, nullptr));
        // The board may have opened and the result still be false, when it does not handle the
        // key.
        return board && board->HandleKeyDown(VK_F6, 1, 0) != 0;
    }
    default:
        break;
    }
    if (!page || !stock)
        return false;
    // A copy, so that replacing the stock code leaves the page's own context as it was.
    PageStockRecord block = *page->GetContextBlock();
    block.m_code = stock->m_code;
    switch (key) {
    case VK_F1: page->ShowTickDetail(page, &block); return true;
    case VK_F2: page->ShowPriceTable(page, &block); return true;
    case VK_F10: page->ShowStockInfo(&stock->m_code); return true;
    case VK_F9: page->RunStockMenuItemsForCode(stock->GetCode(), kStockMenuCodeF9); return true;
    case VK_F11: page->RunStockMenuItemsForCode(stock->GetCode(), kStockMenuCodeF11); return true;
    default: return false;
    }
}

void InstallGridPageHooks()
{
    // The initialiser of a local static runs at the first call only, so later calls leave the
    // hooks alone.
    static const bool installed = [] {
        SetGridStockKeyHandler(&HandGridKeyToPage);
        SetGridStockOpener(&OpenStockInPage);
        SetLinkedViewsNotifier(&TellBlockPageViews);
        SetSplitPaneRelay(&SplitPaneRelayCommand);
        return true;
    }();
    (void)installed;
}

}  // namespace views
