/*
 * Shows a tree of menus one level at a time as a list, and runs the entry the user picks. m_path
 * holds the child position taken at each level, and the list and title are rebuilt from it on
 * entering a submenu, going back or resizing. An entry opens a submenu, sends a command, or
 * resolves its action text into a block of stock, page kind and parameter for another page. A
 * stock typed or chosen elsewhere goes into the shared code text, and the analysis page runs it.
 */
#include "views/ViewMenuPage.h"

#include <cstdlib>

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/DrawList.h"
#include "draw/base/PublicData.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/QKChildFrame.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "pages/PageFrameBase.h"
#include "pages/QKMultiDocTemplate.h"
#include "views/ViewCutPage.h"
#include "views/ViewMulti.h"

namespace {

constexpr int kListFont = 2000;
constexpr int kTitleFont = 2002;
constexpr int kListColour = 2;
constexpr int kTitleColour = 3;
constexpr int kTitleTop = 10;
constexpr UINT kExitCommand = 57665;
constexpr UINT kTradeCommand = 29122;

const UINT g_compileDragMessage = RegisterWindowMessageA("Compile Drag Data");

// Until the program has its stock picker: a list entry takes the list the
// entry names, a one-stock entry the stock last chosen in the program.
bool PickWithoutPicker(int mode, PageStockRecord* block)
{
    if (mode == 0x1000)
        return true;
    const DragDataRecord& last = GetLastSelection();
    // A market of 0 is taken as no stock chosen yet, and the entry is then dropped.
    if (last.stock.m_wMarket == 0)
        return false;
    block->m_code = last.stock;
    return true;
}

// One picker serves all menu pages. It is a local static, so it is set up on first use whichever
// caller comes first.
CViewMenuPage::StockPicker& Picker()
{
    static CViewMenuPage::StockPicker picker = &PickWithoutPicker;
    return picker;
}

// Gives the address of the field inside the shared item, not a copy, or null when there is no such
// item.
COLORREF* ColourField(int id)
{
    CColorItem* item = GetPublicData()->ColorMember(id);
    return item ? &item->m_crColor : nullptr;
}

// The active page of a page frame as a page view.
CViewCutPage* ActivePageOf(CPageFrameBase* frame)
{
    return frame ? dynamic_cast<CViewCutPage*>(frame->GetActiveView()) : nullptr;
}

// Null when no frame opens or its active view is not a page view, so callers test the result.
CViewCutPage* OpenAnalysisPage()
{
    return ActivePageOf(OpenPageByTemplateId(-1, TRUE));
}

}  // namespace

IMPLEMENT_DYNCREATE(CViewMenuPage, CQKBaseView)

BEGIN_MESSAGE_MAP(CViewMenuPage, CQKBaseView)
    ON_WM_KEYDOWN()
    ON_WM_LBUTTONDOWN()
    ON_WM_SIZE()
    ON_COMMAND_RANGE(28464, 28489, OnIndexCommand)
    ON_REGISTERED_MESSAGE(g_compileDragMessage, OnWizardChoice)
END_MESSAGE_MAP()

CViewMenuPage::CViewMenuPage() = default;

CViewMenuPage::~CViewMenuPage()
{
    // The base was given the list as a plain pointer while m_list owns it, so it is taken out
    // before the member is destroyed.
    RemoveAllObjects();
}

// An empty picker brings back the fallback.
void CViewMenuPage::SetStockPicker(StockPicker picker) { Picker() = picker ? std::move(picker) : &PickWithoutPicker; }

void CViewMenuPage::OnInitialUpdate()
{
    CQKBaseView::OnInitialUpdate();
    SetScrollSizes(MM_TEXT, CSize(0, 0));
    SetFrameCaption();
    m_path.clear();
    BuildMenuList(0);
}

void CViewMenuPage::SetFrameCaption()
{
    if (CDocument* doc = GetDocument())
        doc->SetTitle("主菜单");
    if (CFrameWnd* frame = GetParentFrame())
        frame->OnUpdateFrameTitle(TRUE);
}

const MenuNode& CViewMenuPage::CurrentLevel() const
{
    const MenuNode* level = &MainMenuTree();
    // Each step goes one level down: a path of 2, 1 leads to child 1 of the root's child 2. A
    // position that does not fit ends the walk at the level reached so far.
    for (int position : m_path) {
        if (position < 0 || position >= static_cast<int>(level->children.size()))
            break;
        level = &level->children[static_cast<size_t>(position)];
    }
    return *level;
}

// The height has to match the band in DrawTopLayer, because the list starts below it. A text
// height of 20 with a leading of 2 gives 22, and with the top gap of 10 the list starts 32 under
// the client's top edge.
int CViewMenuPage::TitleBandHeight()
{
    CClientDC dc(this);
    CFont* old = dc.SelectObject(GetPublicData()->FontOf(kTitleFont));
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    dc.SelectObject(old);
    return metrics.tmHeight + metrics.tmExternalLeading;
}

void CViewMenuPage::BuildMenuList(int selection)
{
    const MenuNode& level = CurrentLevel();
    // Child 0 of a level is not an entry but its header, which supplies the title, the columns and
    // rows, and the flags. A level without children is parsed from an empty text.
    const MenuHeader header = ParseMenuHeader(level.children.empty() ? CString() : level.children[0].text, m_strTitle);
    m_strTitle = header.title;

    // The old list leaves the page's objects before it is freed, so that the base does not keep a
    // pointer to it.
    RemoveAllObjects();
    m_list.reset();

    CRect client;
    GetClientRect(&client);
    SetScrollSizes(MM_TEXT, client.Size());
    Invalidate(FALSE);
    DeviceToLogicalRect(&client);
    client.top += TitleBandHeight() + kTitleTop;

    m_list = std::make_unique<CDrawList>(&client, header.cols, header.rows, GetPublicData()->FontMember(kListFont),
                                         ColourField(kListColour), nullptr, nullptr, nullptr, header.flags);
    CStringArray labels;
    // Starts at 1 to pass over the header. SplitItemText returns the label and leaves the action
    // in its argument, so it works on a copy and the tree keeps its text.
    for (size_t i = 1; i < level.children.size(); ++i) {
        CString text = level.children[i].text;
        labels.Add(SplitItemText(text));
    }
    AddObject(m_list.get());
    m_list->SetItems(labels, this);
    m_list->SelectIndex(selection, this);
}

CRect CViewMenuPage::EntryRect(int index) const
{
    CRect rect;
    if (!m_list)
        return rect;
    CClientDC dc(const_cast<CViewMenuPage*>(this));
    m_list->GetTextRect(&rect, index, &dc);
    return rect;
}

void CViewMenuPage::DrawTopLayer(CDC* dc, RECT)
{
    CRect client;
    GetClientRect(&client);
    DeviceToLogicalRect(&client);
    CFont* old = dc->SelectObject(GetPublicData()->FontOf(kTitleFont));
    dc->SetTextColor(GetPublicData()->ColorOf(kTitleColour));
    TEXTMETRIC metrics{};
    dc->GetTextMetrics(&metrics);
    // The band repeats the sum made by TitleBandHeight; a change to one needs the same change in
    // the other, or the title runs into the list.
    CRect band(client.left, client.top + kTitleTop, client.right,
               client.top + kTitleTop + metrics.tmHeight + metrics.tmExternalLeading);
    dc->DrawText(m_strTitle, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(old);
}

void CViewMenuPage::OnSize(UINT nType, int cx, int cy)
{
    CQKBaseView::OnSize(nType, cx, cy);
    // The list is laid out for the page's size: a new size lays it out again.
    if (m_list && cx > 0 && cy > 0)
        BuildMenuList(m_list->GetCurrentIndex());
}

// Returns 0 only without a list or a selection. An entry with nothing to run still returns 1, so
// its key counts as handled.
int CViewMenuPage::RunSelectedItem()
{
    if (!m_list)
        return 0;
    const int selection = m_list->GetCurrentIndex();
    if (selection < 0)
        return 0;
    // List index 0 is child 1, since the header takes position 0.
    const size_t position = static_cast<size_t>(selection) + 1;
    const MenuNode& level = CurrentLevel();
    if (position >= level.children.size())
        return 1;
    const MenuNode& item = level.children[position];
    if (item.IsSubmenu()) {
        // The path stores the child position, not the list index; GoBack relies on this.
        m_path.push_back(static_cast<int>(position));
        BuildMenuList(0);
        return 1;
    }
    if (item.id == 0)
        return 1;
    CString action = item.text;
    SplitItemText(action);
    // The order decides which part of an entry counts. An id from 29005 to 29035 goes to the frame
    // even if the entry has an action, and for other ids an action comes before the id. Ids left
    // over are run as index commands.
    if (item.id >= 29005 && item.id <= 29035) {
        if (CPageFrameBase* frame = GetActivePageFrame())
            frame->SendMessage(WM_COMMAND, item.id, 0);
    } else if (!action.IsEmpty()) {
        RunMenuAction(action);
    } else if (item.id == kExitCommand) {
        if (CPageFrameBase* frame = GetActivePageFrame())
            frame->SendMessage(WM_COMMAND, kExitCommand, 0);
    } else {
        OnIndexCommand(item.id);
    }
    return 1;
}

int CViewMenuPage::GoBack()
{
    if (m_path.empty())
        return 0;
    const int left = m_path.back();
    m_path.pop_back();
    // Selects the entry that led into the submenu: the third entry was stored as position 3 and is
    // list index 2.
    BuildMenuList(left - 1);
    return 1;
}

int CViewMenuPage::RunMenuAction(const CString& action)
{
    if (action.IsEmpty() || !GetActivePageFrame())
        return 0;
    PageStockRecord block;
    MenuTarget target = ResolveMenuAction(action);
    if (!target.valid)
        return 0;
    block.m_nPageKind = target.pageKind;
    block.m_nParam = target.param;
    if (target.market)
        block.m_code.m_wMarket = target.market;
    if (target.indexStock) {
        // For these entries the page kind also serves as the key of the index stock, whose code
        // replaces any market set above.
        CStockInfo* index = FindStockByKey(target.pageKind);
        if (!index)
            return 0;
        block.m_code = index->m_code;
    }
    if (target.pickerMode) {
        // The picker gets the block with its market or index already filled in. If it declines,
        // the action ends before any page has been opened.
        if (!Picker() || !Picker()(target.pickerMode, &block))
            return 0;
        // Either kind is only provisional here: a stock of kind 96 gets 105 and any other gets 36,
        // whichever the entry named.
        if (target.pageKind == 105 || target.pageKind == 36) {
            // The K-line entries open the chosen stock in its own kind.
            const bool isIndex = GetStockKind(&block.m_code) != 96;
            block.m_nPageKind = isIndex ? 36 : 105;
        }
        // Only the market of the chosen stock is kept.
        if (target.clearCode)
            block.m_code.Set(block.m_code.m_wMarket, "");
    }

    CViewCutPage* page = nullptr;
    if (target.templateId == -1) {
        page = OpenAnalysisPage();
    } else {
        CPageFrameBase* frame = OpenPageByTemplateId(target.templateId, TRUE);
        page = ActivePageOf(frame);
        // For this template the block goes to the page's top view rather than to the page itself.
        if (page && target.templateId == 30066)
            page = page->GetTopPageView();
        // These two cases fall back to the analysis page when their own page is missing; the rest
        // give up at the check below.
        if (!page && (target.templateId == 26201 || target.pageKind == 272))
            page = OpenAnalysisPage();
    }
    if (!page)
        return 0;
    // The stock is set before the layout and the request, so that both work on the new block. Page
    // kind 80 sends no request from here.
    page->ChangeStock(&block, 1, 1, 0, 0);
    page->LayoutContent(RECT{}, -1);
    if (target.pageKind != 80)
        page->RequestData();
    page->SetFocus();
    return 1;
}

// Reached from the mapped range 28464 to 28489 and also from RunSelectedItem, whose ids are not
// limited to that range.
void CViewMenuPage::OnIndexCommand(UINT id)
{
    CPageFrameBase* frame = OpenPageByTemplateId(-1, TRUE);
    CViewCutPage* page = ActivePageOf(frame);
    if (!page)
        return;
    page->OnIndexPageCommand(static_cast<int>(id));
    page->SetFocus();
}

// A result of 1 means the key was taken, while 0 lets OnKeyDown pass it to the base class. Escape
// at the top level returns 0 in this way, through GoBack.
int CViewMenuPage::PageAction(UINT key, UINT repeat, UINT flags)
{
    // The objects on the page come first, so a key they take does not reach the switch.
    if (DispatchKeyToObjects(0, key, repeat, flags))
        return 1;
    switch (key) {
    case VK_RETURN:
        if (!GetActivePageFrame())
            return 1;
        // A code being typed is the keyboard wizard's.
        if (!ShortcutCodeText().IsEmpty())
            return 0;
        return RunSelectedItem();
    case VK_ESCAPE: return GoBack();
    // The low byte is the horizontal scroll code and the high byte the vertical one, so (0, 2) is
    // a page up.
    case VK_PRIOR: OnScroll(MAKEWORD(0, 2), 0); return 1;
    case VK_NEXT: OnScroll(MAKEWORD(0, 3), 0); return 1;
    // With Ctrl the codes (6, 7) go to the left edge and the bottom; without it (7, 0) goes to the
    // right edge.
    case VK_END: OnScroll(::GetKeyState(VK_CONTROL) < 0 ? MAKEWORD(6, 7) : MAKEWORD(7, 0), 0); return 1;
    case VK_HOME: OnScroll(::GetKeyState(VK_CONTROL) < 0 ? MAKEWORD(6, 6) : MAKEWORD(6, 0), 0); return 1;
    case VK_LEFT: case VK_UP: OnScroll(MAKEWORD(0, 0), 0); return 1;
    case VK_RIGHT: OnScroll(MAKEWORD(1, 0), 0); return 1;
    case VK_DOWN: OnScroll(MAKEWORD(0, 1), 0); return 1;
    default: return 0;
    }
}

void CViewMenuPage::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // The keyboard wizard's choice (a typed code, or a stock it put into the
    // page's block) is run by the technical-analysis page.
    if (nChar == VK_RETURN && ((nFlags << 16) | nRepCnt) == kWizardKeyEvent) {
        TakeWizardCommandText(nChar, nRepCnt, nFlags);
        // The page's own stock is used only when the code text is still empty, so a typed code
        // wins.
        if (ShortcutCodeText().IsEmpty() && m_context.m_code.m_wMarket != 0)
            ShortcutCodeText() = m_context.m_code.GetCode();
        // If no page opens, the Enter goes on through the steps below like an ordinary key.
        if (RunCodeOnAnalysisPage())
            return;
    }
    if (nChar == VK_F3 || nChar == VK_F4 || nChar == VK_F6) {
        // When the analysis page cannot be opened, the key falls through to the page's own
        // handling.
        if (CViewCutPage* page = OpenAnalysisPage()) {
            page->SendMessage(WM_KEYDOWN, nChar, 0);
            return;
        }
    }
    if (nChar == VK_F12) {
        if (CPageFrameBase* frame = GetActivePageFrame())
            frame->SendMessage(WM_COMMAND, kTradeCommand, 0);
    }
    // F12 has sent its command above, so it skips PageAction but still reaches the base class.
    if (nChar != VK_F12 && PageAction(nChar, nRepCnt, nFlags))
        return;
    CQKBaseView::OnKeyDown(nChar, nRepCnt, nFlags);
}

int CViewMenuPage::RunCodeOnAnalysisPage()
{
    if (ShortcutCodeText().IsEmpty())
        return 0;
    CViewCutPage* page = OpenAnalysisPage();
    if (!page)
        return 0;
    // The call carries only the key and the wizard's mark, not the code, so the shared code text
    // must be filled before this point.
    page->HandleKeyDown(VK_RETURN, kWizardKeyEvent, 0);
    return 1;
}

LRESULT CViewMenuPage::OnWizardChoice(WPARAM wParam, LPARAM lParam)
{
    const DragDataRecord* chosen = tidemark::window::PayloadOf<drag::SelectStock>(wParam, lParam);
    if (!chosen)
        return 0;
    // A choice without a market names no stock, so its text is taken in place of a code.
    ShortcutCodeText() = chosen->stock.m_wMarket != 0 ? chosen->stock.GetCode() : chosen->GetText();
    return RunCodeOnAnalysisPage();
}

void CViewMenuPage::OnLButtonDown(UINT nFlags, CPoint point)
{
    CQKBaseView::OnLButtonDown(nFlags, point);
    // Checked after the base handler has run, so the count is that of the selection after this
    // click.
    if (!m_list || GetSelectionList()->GetCount() != 1)
        return;
    // The text rectangles are compared in logical units, so the point is converted first.
    CPoint logical = point;
    DeviceToLogicalPoint(&logical);
    // The entry under the point, numbered from 1 (0: none); the list's own
    // hit test numbers from 0 and cannot tell its first entry from none.
    int number = 0;
    CClientDC dc(this);
    for (int i = 0; i < m_list->GetItemCount() && number == 0; ++i) {
        CRect text;
        m_list->GetTextRect(&text, i, &dc);
        if (text.PtInRect(logical))
            number = i + 1;
    }
    m_nHandle = number;
    if (number == 0)
        return;
    // A click on an entry runs it as Enter does.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // The drag mode is cleared and the capture given up before the entry runs, because running it
    // may open another page.
    m_nDragMode = kDragNone;
    // SelectIndex counts from 0 and Activate from 1: a click on the third entry gives number 3, so
    // index 2 is selected and 3 is activated.
    m_list->SelectIndex(number - 1, this);
    m_list->Activate(number, this);
}
