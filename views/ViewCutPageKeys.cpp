// The page keyboard: the key table, the key operations that edit the
// page's block, the shortcut codes that Enter runs, and the re-show of the
// active page from the edited block.

#include <cctype>
#include <cstdlib>

#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "formula/engine/SharedRecords.h"
#include "frames/CutPageBox.h"
#include "frames/QKChildFrame.h"
#include "platform/frame/ControlBar.h"
#include "platform/frame/MDIFrameWnd.h"
#include "grid/table/ReportRequestParam.h"
#include "pages/PageTemplates.h"
#include "pages/QKSplitViewBase.h"
#include "pages/TableBaseWndDetail.h"
#include "frames/ShortcutKeys.h"
#include "views/PageKinds.h"
#include "views/ViewCutPage.h"

namespace {

bool IsLive(const CWnd* wnd) { return wnd && ::IsWindow(wnd->m_hWnd); }

// The frame's right chart bar, which shows the page's linked side panel.
constexpr WORD kRightChartBar = 4096;

// Empty text answers false, so callers need no length test of their own.
bool AllDigits(const CString& text)
{
    // The cast matters for double-byte text: a byte above 127 is negative as a plain char, and
    // isdigit is undefined for negative values.
    for (int i = 0; i < text.GetLength(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return !text.IsEmpty();
}

// The first search that hits wins: a text that matches one stock by code and another by pinyin
// gives the one found by code, and names come last.
CStockInfo* FindTypedStock(const CString& text)
{
    for (int flags : {FIND_BY_CODE, FIND_BY_PINYIN, FIND_BY_NAME})
        if (CStockInfo* stock = FindStock(text, 0, flags, FALSE))
            return stock;
    return nullptr;
}

}  // namespace

// A nonzero result means the page used the key; 0 hands it to the base view.
void CViewCutPage::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!HandleKeyDown(nChar, nRepCnt, nFlags))
        CQKBaseView::OnKeyDown(nChar, nRepCnt, nFlags);
}

// F10 arrives as a system key; the page handles it as a plain key.
void CViewCutPage::OnSysKeyDown(UINT nChar, UINT /*nRepCnt*/, UINT /*nFlags*/)
{
    // The low word of the message parameter becomes the repeat count and the high word the flags,
    // so OnKeyDown sees repeat 0 and flags 0xFFFF. The base class is not called, so the default
    // system key handling does not run from here.
    SendMessage(WM_KEYDOWN, nChar, static_cast<LPARAM>(0xFFFF0000u));
}

// Moves the text of the last selection into the shortcut buffer, as if the user had typed it, so
// that the same Enter then runs it through RunWizardCode. It acts only on an Enter whose flags and
// repeat count match kWizardKeyEvent, and only while the buffer is empty, so typed text is not
// overwritten.
bool TakeWizardCommandText(UINT key, UINT repeat, UINT flags)
{
    if (key != VK_RETURN || ((flags << 16) | repeat) != kWizardKeyEvent || !ShortcutCodeText().IsEmpty())
        return false;
    const DragDataRecord& last = GetLastSelection();
    const CString text = last.GetText();
    if (text.IsEmpty() || last.stock.m_wMarket != 0)
        return false;
    ShortcutCodeText() = text;
    StoreLastSelection(nullptr);
    return true;
}

namespace {

// GetKeyState sets the high bit of its 16-bit result while the key is down, which makes the value
// negative.
bool KeyHeld(int key) { return ::GetKeyState(key) < 0; }

// The keys after which the page announces its stock to its linked pages.
bool IsAnnouncingKey(UINT key)
{
    switch (key) {
    case VK_RETURN: case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_MULTIPLY:
    case VK_DIVIDE: case VK_F3: case VK_F4: case VK_F5: case VK_F7: case VK_F8:
        return true;
    default:
        return false;
    }
}

// Ctrl/Shift+F1 and Ctrl+F2 belong to the frame (its accelerators), not to
// the detail pages of F1 and F2. The frame hands keys back to its active
// page, so a key already on its way to the frame stops here.
bool g_passingToFrame = false;

}  // namespace

// The announcement comes after the key has run, so linked pages get the stock current then and not
// the one before it. It is skipped when the page no longer has a live window. The key's own result
// is returned unchanged.
int CViewCutPage::HandleKeyDown(UINT key, UINT repeat, UINT flags)
{
    const int h = HandleKey(key, repeat, flags);
    if (IsAnnouncingKey(key) && IsLive(this))
        AnnounceKeyStock(key);
    return h;
}

// Offers the key to one handler after another: the frame, the hot-key table or else the key table,
// Esc, the active page's current pane, and last PgUp/PgDn through the stocks. The key operations
// edit m_context of this page, which need not be the active one; a nonzero h says the block is
// ready and ReshowFrom must apply it to the active page. 1024 means that an operation has already
// shown its result.
int CViewCutPage::HandleKey(UINT key, UINT repeat, UINT flags)
{
    // Must come before the key table, whose Enter case reads and empties the shortcut buffer.
    TakeWizardCommandText(key, repeat, flags);
    CViewCutPage* active = GetActivePage();
    if (!IsLive(active))
        return 0;
    if ((key == VK_F1 && (KeyHeld(VK_CONTROL) || KeyHeld(VK_SHIFT))) || (key == VK_F2 && KeyHeld(VK_CONTROL))) {
        if (g_passingToFrame)
            return 1;
        if (CFrameWnd* frame = GetParentFrame(); IsLive(frame)) {
            g_passingToFrame = true;
            // SendMessage returns only when the frame is done, so the flag covers the whole round
            // trip; a key handed back meanwhile ends at the test above instead of circling
            // forever.
            frame->SendMessage(WM_KEYDOWN, key, reinterpret_cast<LPARAM>(this));
            g_passingToFrame = false;
        }
        return 1;
    }
    int h = 0;
    // A key bound in the hot-key table runs its page action instead of the key table.
    bool bound = false;
    if (HotKeyLookup lookup = GetHotKeyLookup()) {
        // An action outside 0 to 15 leaves the key unbound, and the key table gets it.
        if (const int action = lookup(key, GetHotKeyModifiers()); action >= 0 && action <= 15) {
            bound = true;
            h = RunHotKeyAction(action, repeat, flags, active);
            if (h == 1024)
                return 1;
        }
    }
    if (!bound) {
        const int table = RunKeyTable(active, key, repeat, flags, &h);
        if (table >= 0)
            return table;
    }
    // A side panel is not re-shown from the edited block; its key goes on to the handlers below.
    if (h && !active->IsSidePanel()) {
        ReshowFrom(active);
        return h;
    }
    if (key == VK_ESCAPE)
        return OnEscape(1);
    if (active->PageAction(key, repeat, flags))
        return 1;
    // A chart page whose pane leaves PgUp/PgDn alone pages through the stocks.
    if ((key == VK_PRIOR || key == VK_NEXT) && active->IsChartKind()) {
        if (CStockInfo* next = active->StepStock(key == VK_NEXT)) {
            // ReshowFrom applies this page's block, so the active page's block is copied first.
            // Its kind and parameters stay as they are and only the stock changes.
            m_context = active->m_context;
            m_context.m_code = next->m_code;
            ReshowFrom(active);
            return 1;
        }
    }
    return h;
}

// Undoes one thing per press, innermost first: the pane's own state, the page box, a maximised
// cell, a hosted report. Only when none of them takes the key does the page give way to the next
// window.
int CViewCutPage::OnEscape(int /*a*/)
{
    // What the page shows takes Esc first: a chart drops its cursor.
    if (PageAction(VK_ESCAPE, 1, 0) || DispatchKeyToObjects(0, VK_ESCAPE, 1, 0))
        return 1;
    // Only a box that exists: asking the frame for its box would make one.
    CCutPageBox* box = IsLinkedDisplay() ? m_pageBox.get() : nullptr;
    if (auto* frame = dynamic_cast<CQKChildFrame*>(GetParentFrame()); frame && !IsLinkedDisplay())
        box = frame->FindPageBox();
    if (IsLive(box) && box->IsWindowVisible()) {
        box->ShowBox(FALSE);
        return 1;
    }
    if ((HasViewStyle(2) || IsEmbeddedView()) && GetParentCell() && IsCellMaximized()) {
        ToggleCellMaximized();
        return 1;
    }
    if (CWnd* report = GetHostedReportWindow(); IsLive(report) && GetRootPane() == nullptr) {
        report->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
        return 1;
    }
    return LeaveForNextPage();
}

// Activates the next MDI child and refreshes its page. With one visible child or none there is
// nowhere to go, so it returns 0, except on the stock information page, which turns into a list.
int CViewCutPage::LeaveForNextPage()
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (!IsLive(main) || !::IsWindow(main->m_hWndMDIClient))
        return 0;
    HWND client = main->m_hWndMDIClient;
    int children = 0;
    // Walks the MDI client's children in Z order and counts only visible ones, so a hidden page
    // does not make Esc switch windows.
    for (HWND child = ::GetTopWindow(client); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children += ::IsWindowVisible(child) ? 1 : 0;
    CViewCutPage* top = GetTopPageView();
    const PageStockRecord& block = top ? top->m_context : m_context;
    // The stock information page of F10, alone: Esc shows its stock's block list.
    if (children <= 1 && block.m_nPageKind == 80 && block.m_nParam == 96) {
        // The block may be a reference to the top page's own m_context, so the list is prepared in
        // a copy.
        PageStockRecord list = block;
        list.m_nPageKind = 130;
        list.m_nParam = 0x8100;
        return ShowContextInPage(&list, 0, 1);
    }
    if (children <= 1)
        return 0;
    ::SendMessageA(client, WM_MDINEXT, 0, 0);
    // The active child is read after WM_MDINEXT, so this is the window just brought forward, not
    // the one being left.
    auto* frame = dynamic_cast<CQKChildFrame*>(main->MDIGetActive());
    if (!frame)
        return 1;
    if (auto* page = dynamic_cast<CViewCutPage*>(frame->GetActiveView()); IsLive(page))
        page->LayoutContent(RECT{}, -1);
    frame->RequestAllCells();
    return 1;
}

// A page opened from a stock list steps within that list; without a list or a valid index it goes
// to the neighbouring stock of the same submarket. HandleKey calls it on the active page, so that
// page's block decides.
CStockInfo* CViewCutPage::StepStock(bool forward)
{
    if (m_stockList && m_nStockIndex >= 0)
        return StepStockList(&m_context, forward ? TRUE : FALSE);
    const CString code = m_context.m_code.GetCode();
    return forward ? NextStockInSubMarket(code, m_context.m_code.m_wMarket, FIND_BY_CODE)
                   : PrevStockInSubMarket(code, m_context.m_code.m_wMarket, FIND_BY_CODE);
}

// The key table; a result of 0 or more ends the key with that result, -1
// goes on with *h.
int CViewCutPage::RunKeyTable(CViewCutPage* active, UINT key, UINT repeat, UINT flags, int* h)
{
    switch (key) {
    case VK_RETURN: {
        // RunWizardCode answers with codes. Typing 01 gives 241, which runs as F1; 63, if it maps
        // to a list, gives 66, which opens page 26201. A result not named here goes to *h, so 1
        // re-shows the page from the edited block and 0 passes Enter on to the pane.
        const int result = RunWizardCode();
        switch (result) {
        // F1 and F2 are not announcing keys, so this inner call announces nothing and the outer
        // Enter does it once.
        case 241: return HandleKeyDown(VK_F1, repeat, flags);
        case 242: return HandleKeyDown(VK_F2, repeat, flags);
        case 1024: case 240: case 28490: case 30331: case -1: return 1;
        case 6: case 66: OpenTemplatePage(26201); return 1;
        case 76: OpenTemplatePage(28691); return 1;
        case 71: OpenTemplatePage(28491); return 1;
        case 86: OpenTemplatePage(30066); return 1;
        default: *h = result; break;
        }
        break;
    }
    case VK_ESCAPE:
        // Esc first leaves the K-line pan mode.
        if (active->IsPanMode()) {
            active->SendMessage(WM_USER + 101, 0x8000, 0);
            return 1;
        }
        // A maximised cell gives the page back first.
        if (IsCellMaximized()) {
            ToggleCellMaximized();
            return 1;
        }
        break;
    case VK_END: case VK_HOME: *h = OnEndHomeKey(active); break;
    // Plain arrows, and Ctrl with an arrow when no partner takes it, go on to the active page's
    // pane.
    case VK_UP: case VK_DOWN:
        if (KeyHeld(VK_CONTROL) && PassKeyToPartner(key))
            return 1;
        break;
    // Both plus keys reach the partner as VK_ADD, so it has one code to handle; the minus keys do
    // the same with VK_SUBTRACT.
    case VK_ADD: case VK_OEM_PLUS:
        if (PassKeyToPartner(VK_ADD))
            return 1;
        break;
    case VK_SUBTRACT: case VK_OEM_MINUS:
        if (PassKeyToPartner(VK_SUBTRACT))
            return 1;
        break;
    // A result of 0 is not the end of PgUp: HandleKey then offers it to the pane and, on a chart
    // page, steps to the previous stock. PgDn works alike.
    case VK_PRIOR: *h = PrevIndexPage(active); break;
    case VK_NEXT: *h = NextIndexPage(active); break;
    case VK_INSERT:
        if (CFrameWnd* frame = GetParentFrame())
            frame->SendMessage(WM_COMMAND, 30207, 0);
        return 1;
    case VK_DELETE: case VK_MULTIPLY: case 190: *h = PrevIndexIndicator(active); break;
    case VK_DIVIDE: case 191: *h = NextIndexIndicator(active); break;
    case VK_F1: ShowTickDetail(active, nullptr); return 1;
    case VK_F2: ShowPriceTable(active, nullptr); return 1;
    case VK_F3: case VK_F4: {
        // 0 comes back from a page of kind 1, and the key then goes on to the pane.
        const int result = key == VK_F3 ? ShowShanghaiLead() : ShowShenzhenLead();
        if (result == 1024)
            return 1;
        *h = result;
        break;
    }
    case VK_F5: {
        const int result = ToggleTrendKLine();
        if (result == 1024)
            return 1024;
        *h = result;
        break;
    }
    case VK_F6: ShowDefaultBlock(); return 1;
    case VK_F7: *h = PrevPeriodPage(0, 0); break;
    case VK_F8: {
        const int result = NextPeriodPage(0, 0);
        if (result == 1024)
            return 1024;
        *h = result;
        break;
    }
    case VK_F9: RunStockMenuItemsF9(); return 1;
    case VK_F10: ShowStockInfo(); return 1;
    case VK_F11: RunStockMenuItemsF11(); return 1;
    case VK_F12:
        if (CFrameWnd* frame = GetParentFrame())
            frame->SendMessage(WM_COMMAND, 29122, 0);
        return 1;
    default: break;
    }
    return -1;
}

// Applies this page's m_context to the active page. The order counts: the stock is changed first,
// so that the linked cells, the layout and the data request all work from the new block.
void CViewCutPage::ReshowFrom(CViewCutPage* active)
{
    active->ChangeStock(&m_context, 1, 1, 0, 0);
    // Cells linked to this one follow its stock (those showing it already stay).
    active->ShowStockInLinkedCells(active->m_context.m_code);
    active->LayoutContent(RECT{}, -1);
    active->RequestData();
    active->Invalidate(FALSE);
    // A page inside a split cell leaves the frame's title alone, since the frame is not its own.
    if (CFrameWnd* frame = active->GetParentFrame(); frame && active->GetParentCell() == nullptr)
        frame->SetWindowText(active->GetPageTitleText());
}

// Returns 0 when there is no current pane, so the caller goes on with the key.
int CViewCutPage::PageAction(UINT key, UINT repeat, UINT flags)
{
    CQKDrawObj* pane = GetCurrentPane();
    return pane ? pane->OnKeyDown(key, repeat, flags) : 0;
}

// --- the key operations ----------------------------------------------------------------------------

int CViewCutPage::ShowTickDetail(CViewCutPage* active, const PageStockRecord* given)
{
    // A given block is used as it is. Otherwise the active page's block is copied and takes the
    // page's current stock, which may differ from the one stored in the block.
    PageStockRecord block = given ? *given : (active ? active->m_context : m_context);
    if (!given && active)
        if (CStockInfo* stock = active->CurrentStock())
            block.m_code = stock->m_code;
    // A chart of bars lists its bars (日线成交明细); other pages the trades.
    ReportRequestParam request = ReportRequestOf(block);
    // Without a detail kind for this page nothing is opened, yet the result is still 1024, so the
    // key counts as used.
    if (!SetDetailKindForKey(&request, VK_F1))
        return 1024;
    block.m_nPageKind = request.kind;
    ShowContextInPage(&block, 26023, TRUE);
    return 1024;
}

// Works as ShowTickDetail does, but asks for the detail kind of F2.
int CViewCutPage::ShowPriceTable(CViewCutPage* active, const PageStockRecord* given)
{
    PageStockRecord block = given ? *given : (active ? active->m_context : m_context);
    if (!given && active)
        if (CStockInfo* stock = active->CurrentStock())
            block.m_code = stock->m_code;
    ReportRequestParam request = ReportRequestOf(block);
    if (!SetDetailKindForKey(&request, VK_F2))
        return 1024;
    block.m_nPageKind = request.kind;
    ShowContextInPage(&block, 26023, TRUE);
    return 1024;
}

// Id 28467 becomes kind 28467 - 28449 = 18 in OnIndexPageCommand, which also re-shows the page;
// hence 1024, which keeps HandleKey from doing so again.
int CViewCutPage::ShowShanghaiLead()
{
    if (m_context.m_nPageKind == 1)
        return 0;
    OnIndexPageCommand(28467);
    return 1024;
}

int CViewCutPage::ShowShenzhenLead()
{
    if (m_context.m_nPageKind == 1)
        return 0;
    OnIndexPageCommand(28476);
    return 1024;
}

// Ids 28465 to 28483 map to page kinds 16 to 34, the same range the indicator keys accept. Another
// id returns 0 and changes nothing. Unlike most key operations, this one changes and re-shows the
// page it is called on.
int CViewCutPage::OnIndexPageCommand(int id)
{
    if (id < 28465 || id > 28483)
        return 0;
    const int kind = id - 28449;
    uint16_t market = 0;
    CString code;
    m_context.m_nPageKind = kind;
    // A kind without an index stock keeps the stock the block already has.
    if (views::IndexStockOfKind(kind, &market, &code))
        m_context.m_code.Set(market, code);
    ChangeStock(&m_context, 1, 1, 0, 0);
    LayoutContent(RECT{}, -1);
    RequestData();
    return 1;
}

// The block takes the current stock first, so the toggle keeps the stock on display and picks the
// page kind for it.
int CViewCutPage::ToggleTrendKLine()
{
    if (CStockInfo* stock = CurrentStock())
        m_context.m_code = stock->m_code;
    return views::ToggleTrendKLine(&m_context, GetStockKind(&m_context.m_code), IsLinkedDisplay() != 0);
}

// Only edits m_context and shows nothing itself; RunWizardCode returns 1 afterwards, and that
// makes HandleKey re-show the page.
void CViewCutPage::ShowBlockOfName(const CString& name, const StockCode& code)
{
    m_context.SetName(name);
    m_context.m_nPageKind = 130;
    m_context.m_nParam = GetPublicData()->IsBlockName(name) ? 0x8300 : 0x8200;
    m_context.m_code = code;
    // The list block carries the market plus one: a stock of market 0x1400 is stored as 0x1401.
    m_context.m_code.m_wMarket = static_cast<uint16_t>(code.m_wMarket + 1);
}

int CViewCutPage::ShowDefaultBlock()
{
    if (m_context.m_nPageKind == 1)
        return 1024;
    PageStockRecord block = m_context;
    // Edits a copy, so m_context keeps the page's own block when the list is shown.
    block.SetName("自选板块");
    block.m_code.m_wMarket = static_cast<uint16_t>(block.m_code.m_wMarket + 1);
    block.m_nPageKind = 130;
    block.m_nParam = 0x8300;
    ShowContextInPage(&block, 0, TRUE);
    return 1024;
}

int CViewCutPage::PrevPeriodPage(int /*message*/, int /*period*/)
{
    int low = 0;
    // On a page of kind 96 the high byte of the parameter is kept and the low byte becomes 1, so
    // 0x8130 gives 0x8101 and plain 48 gives 1. Other pages step back from their current period.
    if (m_context.m_nPageKind == 96)
        low = (m_context.m_nParam & 0xFF00) | 1;
    else
        low = views::PrevKeyPeriod(GetPeriod());
    if (CStockInfo* stock = CurrentStock())
        m_context.m_code = stock->m_code;
    views::SetKLinePeriod(&m_context, low, IsLinkedDisplay() != 0);
    return 1;
}

// On a page of kind 96 it does what F5 does, and may then return 1024. Otherwise it edits
// m_context and returns 1 to have the page re-shown.
int CViewCutPage::NextPeriodPage(int message, int period)
{
    if (m_context.m_nPageKind == 96)
        return ToggleTrendKLine();
    static const UINT parentMessage = RegisterWindowMessageA("PYM_PARENT_MSG");
    // A given period counts only together with the registered message; F8 and the code 08 pass
    // zeros and so step to the next period.
    const int low = (period != 0 && static_cast<UINT>(message) == parentMessage) ? period
                                                                                 : views::NextKeyPeriod(GetPeriod());
    if (CStockInfo* stock = CurrentStock())
        m_context.m_code = stock->m_code;
    views::SetKLinePeriod(&m_context, low, IsLinkedDisplay() != 0);
    return 1;
}

// The stock is the given one, else the active page's current one, else that of this page's block.
// Kind 80 with parameter 96 is also what LeaveForNextPage looks for when Esc should show a list,
// so the two must stay in step.
int CViewCutPage::ShowStockInfo(const StockCode* code)
{
    PageStockRecord block;
    block.m_nPageKind = 80;
    block.m_nParam = 96;
    if (code)
        block.m_code = *code;
    else if (CStockInfo* stock = GetActivePage()->CurrentStock())
        block.m_code = stock->m_code;
    else
        block.m_code = m_context.m_code;
    ShowContextInPage(&block, 28491, TRUE);
    return 1024;
}

// Reads the kind from the active page but writes the new kind and its index stock to this page's
// block, for ReshowFrom to apply. Kind 272 claims the key without changing anything; a kind with
// no successor returns 0 and lets PgDn go on to the pane.
int CViewCutPage::NextIndexPage(CViewCutPage* active)
{
    const int kind = (active ? active : this)->m_context.m_nPageKind;
    if (kind == 272)
        return 1;
    const int next = views::NextIndexKind(kind);
    if (!next)
        return 0;
    m_context.m_nPageKind = next;
    uint16_t market = 0;
    CString code;
    views::IndexStockOfKind(next, &market, &code);
    CStockInfo* stock = FindStock(code, market, FIND_BY_CODE, FALSE);
    if (!stock)
        return 0;
    m_context.m_code = stock->m_code;
    return 1;
}

int CViewCutPage::PrevIndexPage(CViewCutPage* active)
{
    const int kind = (active ? active : this)->m_context.m_nPageKind;
    if (kind == 272)
        return 1;
    const int prev = views::PrevIndexKind(kind);
    if (!prev)
        return 0;
    m_context.m_nPageKind = prev;
    uint16_t market = 0;
    CString code;
    views::IndexStockOfKind(prev, &market, &code);
    CStockInfo* stock = FindStock(code, market, FIND_BY_CODE, FALSE);
    if (!stock)
        return 0;
    m_context.m_code = stock->m_code;
    return 1;
}

// Claims End and Home only for kind 272; on other pages they go on to the pane.
int CViewCutPage::OnEndHomeKey(CViewCutPage* active)
{
    return (active ? active : this)->m_context.m_nPageKind == 272 ? 1 : 0;
}

// The partner gets the key only while the right chart bar is visible. In every other case 0 comes
// back, and the key stays with the active page.
int CViewCutPage::PassKeyToPartner(UINT key)
{
    auto* frame = dynamic_cast<CQKChildFrame*>(GetParentFrame());
    if (!frame || !IsLive(m_pPartner))
        return 0;
    void* bar = nullptr;
    if (!frame->BarMap().Lookup(kRightChartBar, bar) || !bar)
        return 0;
    CWnd* window = static_cast<CControlBar*>(bar);
    if (!IsLive(window) || !window->IsWindowVisible())
        return 0;
    m_pPartner->SendMessage(WM_KEYDOWN, key, 0);
    return 1;
}

void CViewCutPage::AnnounceKeyStock(UINT /*key*/)
{
    const bool frameLinked = HasViewStyle(0x1000000) != 0;
    // Without the frame link only a linked display that has no partner goes on to announce its
    // stock.
    if (!frameLinked && !(IsLinkedDisplay() && !m_pPartner))
        return;
    CStockInfo* stock = CurrentStock();
    if (!stock)
        return;
    // The frames take no announcement of their own; a linked unit passes
    // the stock to the units linked to its cell.
    if (!frameLinked)
        OnLinkNotify(0, 34, reinterpret_cast<LPARAM>(stock));
}

// Codes 30198 to 30200 are menu commands for a side panel's pane. Code 34 carries a CStockInfo
// pointer, which must stay valid during the call, and shows that stock in the linked cells. Other
// codes are ignored, and the result is 1 in each case.
int CViewCutPage::OnLinkNotify(int /*ignored*/, int code, LPARAM value)
{
    if (code >= 30198 && code <= 30200) {
        if (IsSidePanel())
            if (CQKDrawObj* pane = GetCurrentPane())
                pane->OnMenuCommand(static_cast<UINT>(code), value);
        return 1;
    }
    if (code != 34 || !value)
        return 1;
    GatherLinkedRequests(34, reinterpret_cast<const CStockInfo*>(value), 1);
    return 1;
}

int CViewCutPage::NextIndexIndicator(CViewCutPage* active)
{
    const PageStockRecord& block = (active ? active : this)->m_context;
    if (block.m_nPageKind < 16 || block.m_nPageKind > 34)
        return 0;
    // The active page supplies the range test and the market, while the step starts from this
    // page's own kind, which also receives the result.
    const int kind = views::StepIndexIndicator(m_context.m_nPageKind, block.m_code.m_wMarket, true);
    if (!kind)
        return 0;
    m_context.m_nPageKind = kind;
    return 1;
}

int CViewCutPage::PrevIndexIndicator(CViewCutPage* active)
{
    // Stricter than NextIndexIndicator: without an active page, or with style 0x10000 on it, the
    // key is refused.
    if (!active || active->HasViewStyle(0x10000))
        return 0;
    const PageStockRecord& block = active->m_context;
    if (block.m_nPageKind < 16 || block.m_nPageKind > 34)
        return 0;
    const int kind = views::StepIndexIndicator(m_context.m_nPageKind, block.m_code.m_wMarket, false);
    if (!kind)
        return 0;
    m_context.m_nPageKind = kind;
    return 1;
}

// --- the shortcut codes of Enter ----------------------------------------------------------------------

int CViewCutPage::RunWizardCode()
{
    // With Ctrl held the buffer is left as it is, so the typed code still waits for a plain Enter.
    if (::GetKeyState(VK_CONTROL) < 0)
        return 0;
    CViewCutPage* active = GetActivePage();
    if (!active)
        return 0;
    CString& buffer = ShortcutCodeText();
    const CString text = buffer;
    // Emptied before anything runs, so a code works once even if its page brings another Enter.
    buffer.Empty();
    // Text without leading digits gives 0; the branches below test the digits before they rely on
    // the number.
    const int n = std::atoi(text.GetString());
    if (text.GetLength() == 1) {
        if (text == "0" || !AllDigits(text)) {
            OpenTemplatePage(30331);
            if (auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd()))
                PresentMainMenuPage(main->MDIGetActive());
            return 30331;
        }
        PageStockRecord block = m_context;
        if (MapKeyToMarketList(&block, n))
            return ShowContextInPage(&block, 0, TRUE) ? 6 : 0;
        return 0;
    }
    // Length decides the meaning: 0001 has four digits and the value 1, so it acts like 01, while
    // 600000 has six and is looked up as a stock.
    if ((text.GetLength() == 2 || text.GetLength() == 4) && AllDigits(text)) {
        if (n >= 51 && n <= 58) {
            // The user's blocks in their order, one code each.
            CStringArray names;
            GetPublicData()->LoadBlockDefinitions(1, &names, nullptr);
            // Code 51 is the first name and 58 the eighth. A code beyond the list changes nothing
            // but still counts as used.
            if (n - 51 < names.GetSize() && !names[n - 51].IsEmpty())
                ShowBlockOfName(names[n - 51], m_context.m_code);
            return 1;
        }
        switch (n) {
        case 1: return 241;
        case 2: return 242;
        case 3: return ShowShanghaiLead();
        case 4: return ShowShenzhenLead();
        case 5: PostMessage(WM_KEYDOWN, VK_F5, 1); return 1024;
        // Posted, not called, so F5 runs as a key of its own after this Enter is finished.
        case 6: return ShowDefaultBlock();
        case 7: return PrevPeriodPage(0, 0);
        case 8: return NextPeriodPage(0, 0);
        case 10: return ShowStockInfo();
        default: break;
        }
        PageStockRecord block = m_context;
        if (!MapKeyToMarketList(&block, n))
            return 1;
        if ((n >= 60 && n <= 70) || n == 31) {
            ShowContextInPage(&block, 0, TRUE);
            return 66;
        }
        if (n >= 71 && n <= 76) {
            ShowContextInPage(&block, 28491, TRUE);
            return 76;
        }
        // Four digits are judged by their first two: 8012 / 100 is 80, so it belongs with 80 to
        // 90.
        if ((n >= 80 && n <= 90) || (n / 100 >= 80 && n / 100 <= 90)) {
            ShowListInMultiPage(&block);
            return 86;
        }
        return 1;
    }
    CStockInfo* stock = FindTypedStock(text);
    if (!stock)
        return 0;
    // A block's own pseudo stock shows the block's members.
    if ((stock->m_code.m_wMarket & 0xFFF0) == 0x1400) {
        ShowBlockOfName(stock->GetName(), stock->m_code);
        return 1;
    }
    // A copy, because the active page may be this one, and the next line overwrites m_context.
    const PageStockRecord activeBlock = active->m_context;
    m_context = BlockForStock(activeBlock, *stock);
    if (activeBlock.m_nPageKind == 130) {
        ShowContextInPage(&m_context, 0, TRUE);
        return 6;
    }
    return 1;
}

// Chooses the page kind that suits a typed stock while staying close to the active page. Kinds 36
// and 105 are a pair, 36 for an index and 105 for other stocks. From kind 40 an index keeps the
// page, while another stock goes to kind 96 with parameter 48. A list, kind 130, only takes the
// new stock.
PageStockRecord CViewCutPage::BlockForStock(const PageStockRecord& activeBlock, const CStockInfo& stock)
{
    PageStockRecord block = activeBlock;
    const bool index = IsIndexType(stock.m_code.m_wMarket) != 0;
    block.m_code = stock.m_code;
    switch (activeBlock.m_nPageKind) {
    case 130:
        break;
    case 36:
        block.m_nPageKind = index ? 36 : 105;
        break;
    case 105:
        if (index)
            block.m_nPageKind = 36;
        break;
    case 96:
        if (index)
            block.m_nPageKind = GetStockKind(&stock.m_code);
        break;
    case 40:
        if (!index) {
            block.m_nPageKind = 96;
            block.m_nParam = 48;
        }
        break;
    default:
        block.m_nPageKind = GetStockKind(&stock.m_code);
        if (block.m_nPageKind == 96)
            block.m_nParam = 48;
        break;
    }
    return block;
}

int CViewCutPage::ShowListInMultiPage(const PageStockRecord* list)
{
    if (!list)
        return 0;
    // The multi-chart page takes the list as its comprehensive ranking.
    CViewCutPage* multi = OpenTemplatePage(30066);
    if (multi)
        multi->ChangeStock(list, 1, 1, 0, 0);
    return 0;
}
