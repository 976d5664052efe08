// Opening pages by stock and page kind: the user page a page style names
// for the stock's market, else the technical-analysis template's page, else
// this page itself.

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "frames/QKChildFrame.h"
#include "platform/controls/WinDialogs.h"
#include "platform/frame/DocTemplate.h"
#include "pages/PageFrameBase.h"
#include "pages/PageInfo.h"
#include "pages/PageSettings.h"
#include "pages/PymDlgNewPage.h"
#include "pages/QKMultiDocTemplate.h"
#include "views/PageKinds.h"
#include "views/PageNames.h"
#include "views/ViewCutPage.h"

namespace {

// The record must not be null; callers test that first. Both conditions count: 000001 with a name
// is a real stock and passes, while the same code with an empty name makes the openers below
// return without touching a page.
bool IsPlaceholder(const CStockInfo* stock)
{
    return stock->m_code.GetCode() == "000001" && stock->GetName().IsEmpty();
}

// The K-line block of a stock: kind 36 for a Shanghai or Shenzhen index,
// else 105; daily period, high word 3, the other bytes kept.
void MakeKLineBlock(PageStockRecord* block, const StockCode& code)
{
    block->m_code = code;
    block->m_nPageKind = IsIndexType(code.m_wMarket) ? 36 : 105;
    // Unsigned, so that the shift below brings in no sign bits. For example 0x12345678 becomes low
    // 0x5606 and high 0x1203, together 0x12035606; a parameter of 0 becomes 0x30006.
    const auto param = static_cast<uint32_t>(block->m_nParam);
    const uint32_t low = (param & 0xFF00u) | 6u;
    const uint32_t high = ((param >> 16) & 0xFF00u) | 3u;
    block->m_nParam = static_cast<int32_t>((high << 16) | low);
}

}  // namespace

// Looks up which user page the command names for the stock, but opens nothing. A result other than
// 1 is passed on with the caller's name untouched. On 1 the name is filled, and if no such page
// can be read the user is offered to save one. That offer runs a modal dialog, so a caller has to
// check its window before going on.
int CViewCutPage::OpenPageRecord(const StockCode* code, int command, CString* name)
{
    CString found;
    const int result = views::PageNameForStock(code, command, GetPublicData()->TestSystemFlag(0x7), found);
    if (result != 1)
        return result;
    // Handed over before the dialog below, so that after it nothing but the return is left to do
    // here.
    if (name)
        *name = found;
    PageInfo page;
    // The answer to the offer is not reported: 1 comes back either way, and the callers learn
    // whether the page exists when OpenPageByName gives them null.
    if (!GetPageSettings().ReadPage(found, &page))
        OfferSavePageAs(found);
    return 1;
}

void CViewCutPage::OfferSavePageAs(const CString& name)
{
    CPymDlgNewPage dialog(this);
    dialog.m_nMode = CPymDlgNewPage::kSaveAs;
    dialog.m_page.m_strName = name;
    dialog.DoModal();
}

// Null stands for each failure alike: no readable page of that name, no template for its id, no
// frame opened, or an active view of another class.
CViewCutPage* CViewCutPage::OpenPageByName(const CString& name)
{
    PageInfo page;
    if (!GetPageSettings().ReadPage(name, &page))
        return nullptr;
    CQKMultiDocTemplate* pageTemplate = FindTemplateById(page.GetTemplateId());
    CPageFrameBase* frame = pageTemplate ? pageTemplate->OpenPageByName(&page) : nullptr;
    return frame ? dynamic_cast<CViewCutPage*>(frame->GetActiveView()) : nullptr;
}

// Returns 1 once a page shows the stock's K-line and 0 when nothing was changed to it. The target
// is the user page named for command 30222, else a page of the template, else this page.
int CViewCutPage::ShowTechnicalAnalysis(const StockCode* given)
{
    CStockInfo* stock = given ? FindStockByCode(given, FALSE) : CurrentStock();
    if (!stock || IsPlaceholder(stock))
        return 0;
    CViewCutPage* target = nullptr;
    CString name;
    // The offer to keep the page is modal: the program may close the page
    // while it stands (then nothing of the page is touched after it).
    const HWND self = m_hWnd;
    const int record = OpenPageRecord(&stock->m_code, 30222, &name);
    if (!::IsWindow(self))
        return 0;
    if (record) {
        if (!dynamic_cast<CPageFrameBase*>(GetParentFrame()))
            return 0;
        target = OpenPageByName(name);
        if (!target) {
            CString text;
            text.Format("页面文件 [%s] 不存在,请重新建立！", name.GetString());
            ::MessageBoxA(m_hWnd, text, "", MB_OK);
            return 0;
        }
    } else {
        // Remembered before opening, because the template may give back the frame this page
        // already sits in; then, or when the frame has no view of this class, this page is the
        // target. The call with TRUE is made only if the one with FALSE yields no frame.
        CFrameWnd* own = GetParentFrame();
        CPageFrameBase* frame = OpenPageByTemplateId(-1, FALSE);
        if (!frame)
            frame = OpenPageByTemplateId(-1, TRUE);
        if (frame && frame != own)
            target = dynamic_cast<CViewCutPage*>(frame->GetActiveView());
        if (!target)
            target = this;
    }
    // Starts from the target's own block, not this page's, so the parameter bytes that
    // MakeKLineBlock keeps are the target's.
    PageStockRecord block = target->m_context;
    MakeKLineBlock(&block, stock->m_code);
    target->ChangeStock(&block, 1, 1, 0, 0);
    target->LayoutContent(RECT{}, -1);
    target->RequestData();
    if (CFrameWnd* frame = target->GetParentFrame(); frame && frame != GetParentFrame())
        frame->ActivateFrame(-1);
    return 1;
}

// Tries the user page for command 30223 first, then the level-2 page for a level-2 market, and
// otherwise changes this page itself.
void CViewCutPage::ShowMinuteTrend()
{
    CStockInfo* stock = CurrentStock();
    if (!stock || IsPlaceholder(stock))
        return;
    CString name;
    // A copy of the handle, since the member can't be read once the page object is gone.
    const HWND self = m_hWnd;
    const int record = OpenPageRecord(&stock->m_code, 30223, &name);
    if (!::IsWindow(self))
        return;  // closed while the offer to keep the page stood
    // Under a frame of another class a named page is not opened, and the stock is shown by the
    // steps below instead.
    if (record == 1 && dynamic_cast<CPageFrameBase*>(GetParentFrame())) {
        if (!OpenPageByName(name)) {
            CString text;
            text.Format("页面文件 [%s] 不存在,请重新建立！", name.GetString());
            ::MessageBoxA(m_hWnd, text, "", MB_OK);
        }
        return;
    }
    // A level-2 market's minute trend belongs on the level-2 page: the
    // stock page opener picks that template for the minute-trend command.
    CViewCutPage* target = this;
    // Copied by value, so the steps after the level-2 page opens need neither the record nor this
    // page.
    const StockCode code = stock->m_code;
    // Drops the low four bits: 0x1101 counts as 0x1100 and 0x1203 as 0x1200, while 0x1000 stays
    // outside both groups.
    const uint16_t group = code.m_wMarket & 0xFFF0;
    if (group == 0x1100 || group == 0x1200) {
        // Opening the level-2 page may replace this page in its own frame:
        // nothing of this page is touched after it unless its window lives.
        const HWND self = m_hWnd;
        CFrameWnd* own = GetParentFrame();
        CPageFrameBase* frame = OpenStockPage(code.m_wMarket, 30223, -1, TRUE);
        const bool alive = ::IsWindow(self) != FALSE;
        auto* opened = frame && ::IsWindow(frame->m_hWnd) ? dynamic_cast<CViewCutPage*>(frame->GetActiveView()) : nullptr;
        // The opened page becomes the target if it has another frame or has replaced this page. If
        // this page lives and nothing else was opened, it stays the target; if it is gone without
        // a successor, there is nothing left to change.
        if (opened && (frame != own || !alive))
            target = opened;
        else if (!alive)
            return;
        if (!::IsWindow(target->m_hWnd))
            return;
    }
    PageStockRecord block = target->m_context;
    block.m_code = code;
    block.m_nPageKind = GetStockKind(&code);
    // Only the low byte changes: 0x30006 becomes 0x30030.
    if (block.m_nPageKind == 96)
        block.m_nParam = (block.m_nParam & ~0xFF) | 0x30;
    target->ChangeStock(&block, 1, 1, 0, 0);
    target->LayoutContent(RECT{}, -1);
    target->RequestData();
    // Compares the pointer without following it, so this holds even when this page was replaced.
    if (target != this)
        if (CFrameWnd* frame = target->GetParentFrame())
            frame->ActivateFrame(-1);
}

void CViewCutPage::ShowStockFromList(const CStockInfo& stock, const std::vector<const CStockInfo*>& list)
{
    PageStockRecord block = BlockForStock(m_context, stock);
    ChangeStock(&block, 1, 1, 0, 0);
    // An empty list leaves the page's present stock list alone. The rows are pointers to the
    // caller's records, not copies.
    if (!list.empty()) {
        CPtrArray rows;
        for (const CStockInfo* row : list)
            rows.Add(const_cast<CStockInfo*>(row));
        SetStockList(&m_context, &rows, -1);
    }
    LayoutContent(RECT{}, -1);
    RequestData();
}

namespace {

// The kind and parameter word a minute-chart view command gives a block.
void ApplyViewCommand(PageStockRecord* block, int command, bool otherFrame)
{
    const auto param = static_cast<uint32_t>(block->m_nParam);
    uint32_t low = param & 0xFFFFu;
    // Clears the low byte of the high word, where a K-line block has its 3: with the last branch
    // below, 0x30006 becomes 0x30.
    const uint32_t high = (param >> 16) & 0xFF00u;
    if (command == 30234) {
        block->m_nPageKind = 114;
        low &= 0xFF00u;
    } else if (command >= 30284 && command <= 30290) {
        block->m_nPageKind = 116;
        // Replaces the whole low word: 30284 gives 112 and 30289 gives 117.
        low = static_cast<uint32_t>(command - 30172);
    } else {
        // The kind follows from the block's code, so the caller has to set the code before this
        // call.
        block->m_nPageKind = GetStockKind(&block->m_code);
        low = (low & 0xFF00u) | 0x30u;
    }
    block->m_nParam = static_cast<int32_t>((high << 16) | low);
    if (!otherFrame)
        return;
    // Both changes are for a page in another frame only. The first needs kind 96, the second
    // overrides whatever kind the stock gave.
    if (command == 30248 && block->m_nPageKind == 96)
        block->m_nPageKind = 113;
    if (command >= 30147 && command <= 30157)
        block->m_nPageKind = 115;
}

// The minute chart's style for the command: multi-day (0x200000) or tick (0x400000).
void SwitchTrendStyle(CQKDrawObj* pane, int command)
{
    if (command >= 30147 && command <= 30157) {
        pane->AddStyle(0x200000);
        pane->OnMenuCommand(static_cast<UINT>(command), 0);
        pane->RemoveStyle(0x400000);
    } else if (command == 30068) {
        // The multi-day style is left as it is here; only the tick style goes.
        pane->OnMenuCommand(30068, 0);
        pane->RemoveStyle(0x400000);
    } else if (command == 30248) {
        pane->AddStyle(0x400000);
        pane->RemoveStyle(0x200000);
    } else {
        pane->RemoveStyle(0x200000 | 0x400000);
    }
}

}  // namespace

int CViewCutPage::ExecuteViewCommand(const StockCode* given, int command, CFrameWnd* frame)
{
    // A side panel doesn't change itself: whatever the command, the active page shows its minute
    // trend, and the result is 0.
    if (IsSidePanel()) {
        if (CViewCutPage* active = GetActivePage(); active != this && ::IsWindow(active->m_hWnd))
            active->ShowMinuteTrend();
        return 0;
    }
    CStockInfo* stock = given ? FindStockByCode(given, FALSE) : CurrentStock();
    if (!stock || IsPlaceholder(stock))
        return 0;
    // Stays null when the caller names a frame, so that frame takes the other-page path below even
    // if it is this page's own.
    CFrameWnd* remembered = nullptr;
    if (!frame) {
        remembered = GetParentFrame();
        frame = OpenPageByTemplateId(-1, FALSE);
        if (!frame)
            frame = OpenPageByTemplateId(-1, TRUE);
    }
    // The star field shows the Shanghai and Shenzhen stocks: any other stock
    // (an index too) gives way to 000001.
    if (command == 30234 && frame) {
        // A market such as 0x1100 passes the mask; one outside 0x1000 to 0x1FFF doesn't. The
        // lookup may find nothing, which is why the stock is tested again below.
        const uint16_t market = stock->m_code.m_wMarket;
        if (IsIndexType(market) || (market & 0xF000) != 0x1000)
            stock = FindStock("000001", 0, 1, TRUE);
    }
    if (frame && frame != remembered) {
        auto* page = dynamic_cast<CViewCutPage*>(frame->GetActiveView());
        if (!page || !::IsWindow(page->m_hWnd))
            return 0;
        PageStockRecord block = page->m_context;
        if (stock)
            block.m_code = stock->m_code;
        ApplyViewCommand(&block, command, true);
        page->ChangeStock(&block, 1, 1, 0, 0);
        // The root pane is fetched after the stock change, and the style is set before the layout.
        // A block turned into kind 115 passes this by.
        if (CQKDrawObj* root = page->GetRootPane(); root && (block.m_nPageKind == 96 || block.m_nPageKind == 113))
            SwitchTrendStyle(root, command);
        page->LayoutContent(RECT{}, -1);
        frame->ActivateFrame(-1);
        page->RequestData();
        page->Invalidate(FALSE);
        return 1;
    }
    if (!stock) {
        CFrameWnd* target = frame ? frame : GetParentFrame();
        if (target)
            target->SendMessage(WM_COMMAND, 30088, 0);
        return 0;
    }
    PageStockRecord block = m_context;
    // Tests the kind before the command changes it: a page leaving the star field keeps the code
    // its block already has.
    if (block.m_nPageKind != 114)
        block.m_code = stock->m_code;
    ApplyViewCommand(&block, command, false);
    ChangeStock(&block, 1, 1, 0, 0);
    if (CQKDrawObj* root = GetRootPane(); root && block.m_nPageKind == 96)
        SwitchTrendStyle(root, command);
    LayoutContent(RECT{}, -1);
    RequestData();
    Invalidate(FALSE);
    return 1;
}

void CViewCutPage::OnViewCommand(UINT id)
{
    // 参数设置... of the Gann charts edits the shown chart's parameters.
    if (id == 30290) {
        if (CQKDrawObj* pane = GetCurrentPane())
            pane->EditParams();
        return;
    }
    // The nulls mean the page's current stock and a frame to be found or opened.
    ExecuteViewCommand(nullptr, static_cast<int>(id), nullptr);
}

void CViewCutPage::OnWindowNew()
{
    // Another frame on the page's document that shows what this page shows.
    CViewCutPage* active = GetActivePage();
    CDocument* doc = GetDocument();
    CDocTemplate* pageTemplate = doc ? doc->GetDocTemplate() : nullptr;
    if (!pageTemplate)
        return;
    CFrameWnd* frame = pageTemplate->CreateNewFrame(doc, GetParentFrame());
    if (!frame)
        return;
    pageTemplate->InitialUpdateFrame(frame, doc);
    auto* page = dynamic_cast<CViewCutPage*>(frame->GetActiveView());
    if (!page || !::IsWindow(page->m_hWnd))
        return;
    // The active page was taken before the new frame existed, so this still copies from the page
    // the user was on.
    PageStockRecord block = active->m_context;
    if (CStockInfo* stock = active->CurrentStock())
        block.m_code = stock->m_code;
    page->ChangeStock(&block, 1, 1, 0, 0);
    page->LayoutContent(RECT{}, -1);
    page->RequestData();
    page->Invalidate(FALSE);
}

void CViewCutPage::UpdateIndexBars(const PageStockRecord* block)
{
    // Null means the page's own block; a caller may pass another one to set the bars by it.
    if (!block)
        block = &m_context;
    auto* frame = dynamic_cast<CQKChildFrame*>(GetParentFrame());
    if (!frame)
        return;
    const views::IndexBarState bar =
        views::IndexBarOfBlock(block->m_nPageKind, block->m_code.m_wMarket, block->m_code.GetCode());
    frame->ShowIndexBar(bar.show, bar.withTabs, 0);
}

void CViewCutPage::ShowSidePanel(int mode, int kind)
{
    auto* frame = dynamic_cast<CQKChildFrame*>(GetParentFrame());
    if (!frame)
        return;
    // Kind 0 stands for the kind now displayed. Mode 0 goes through whatever the display flag
    // says.
    if (kind == 0)
        kind = GetDisplayKind();
    // Showing it waits for the display flag that allows the side panel.
    if (mode != 0 && !GetPublicData()->TestOption(0x20000000))
        return;
    frame->ShowSidePanel(mode, kind);
}

void CViewCutPage::ShowKLine(const CStockInfo* stock)
{
    if (!stock)
        return;
    // Starts from zero, so nothing of the shown block carries over, unlike the openers above,
    // which change a copy. The kind is 105 for an index too.
    PageStockRecord block{};
    block.m_nPageKind = 105;
    block.m_nParam = 0x30006;
    block.m_code = stock->m_code;
    ChangeStock(&block, 1, 1, 0, 0);
    LayoutContent(RECT{}, -1);
}
