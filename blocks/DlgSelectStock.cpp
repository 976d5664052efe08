/*
 * Shows sub-markets or blocks on the left and their stocks on the right, and delivers the chosen
 * stock in the way the mode bits ask. A choice on the left reaches LoadSubMarket or LoadBlock,
 * which refill the stock list; a stock picked in the list, by OK or through the keyboard wizard is
 * handed on by PickStock, except that the wizard fills the multiple-choice result itself. In range
 * mode there is no stock list, and the category or block goes straight into m_pLink. Mode, filter
 * and link must be set before the dialog opens, because OnInitDialog builds the tabs from them.
 */
#include "blocks/DlgSelectStock.h"

#include <algorithm>

#include "blocks/BlockManageDlg.h"
#include "core/IniAccess.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/QuoteUtilities.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "draw/panes/CutBase.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/FrameTools.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "frames/StockLists.h"
#include "platform/controls/DataExchange.h"
#include "pages/PageFrameBase.h"

namespace {

constexpr int kIconBlock = 9;
constexpr const char* kOverlayEntry = "叠加大盘";

// Null unless the active page is a CQKChildFrame and both its window and its view's window exist,
// so callers need test only the pointer.
CQKBaseView* ActivePageView()
{
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    CQKBaseView* view = frame && ::IsWindow(frame->m_hWnd) ? frame->GetActiveBaseView() : nullptr;
    return view && ::IsWindow(view->m_hWnd) ? view : nullptr;
}

CString ItemText(const CStockInfo& stock)
{
    const CString name = stock.GetName();
    return name.IsEmpty() ? stock.GetCode() : name;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSelectStock, CPymBaseDialog)
    ON_WM_SIZE()
    ON_NOTIFY(TCN_SELCHANGE, CDlgSelectStock::kTabs, OnTabChange)
    ON_NOTIFY(TVN_SELCHANGED, CDlgSelectStock::kBlockTree, OnTreeSelChanged)
    ON_MESSAGE(CPymListCtrlBase::kListMessage, OnListMessage)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DRAG_DATA, OnDragData)
END_MESSAGE_MAP()

CDlgSelectStock::CDlgSelectStock(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

void CDlgSelectStock::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kStockList, m_stocks);
    DDX_Control(pDX, kCategoryList, m_categories);
    DDX_Control(pDX, kTabs, m_tabs);
    DDX_Control(pDX, kBlockTree, m_tree);
}

BOOL CDlgSelectStock::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // The tree stands in the category list's place while the system blocks show.
    CRect place;
    m_categories.GetWindowRect(&place);
    // GetWindowRect gives screen coordinates, while MoveWindow on a child expects those of the
    // parent's client area.
    ScreenToClient(&place);
    m_tree.MoveWindow(&place);
    m_tree.ShowWindow(SW_HIDE);
    // PickStock collects all selected rows in this mode, which a single-selection list would hold
    // to one.
    if (InMode(kMulti))
        m_stocks.ModifyStyle(LVS_SINGLESEL, 0);
    // The style kind matches the code OnListMessage handles: 4 for rows with a sub-market type or
    // user block, 8 for rows known by name, 2 for stocks.
    m_categories.SetStyleKind(4);
    // Range mode without a link record falls back to the ordinary tabs. OnListMessage and Layout
    // repeat this test and have to agree with it.
    const bool range = InMode(kRange) && m_pLink;
    if (range)
        m_stocks.ShowWindow(SW_HIDE);
    else
        m_stocks.SetStyleKind(2);
    CString caption;
    caption.Format(InMode(kOverlay) ? "叠加%s" : "选择%s", GetMarketKindWord(m_wMarketFilter).GetString());
    SetWindowText(caption);
    if (FilterTakesBlocks()) {
        ReadIniSectionKeys(nullptr, m_categoryNames, BlockCataloguePath());
        FillBlockTree();
    }
    if (range) {
        std::vector<uint16_t> excluded;
        if (m_pLink->m_nPageKind != 272)
            excluded = {0x1100, 0x1200};
        CPublicData* data = GetPublicData();
        // Bits 8 to 11 choose the contents: 0x8100 gives 0x100, the sub-markets, and 0x8900 gives
        // 0x900, everything. An unlisted value leaves the list without tab or entries.
        switch (m_pLink->m_nParam & 0xF00) {
        case 0x100:
        case 0x400:
            m_tabs.InsertItem(0, "系统分类");
            FillCategoryList(excluded);
            break;
        case 0x200:
            m_tabs.InsertItem(0, "系统板块");
            m_categories.SetStyleKind(8);
            data->LoadBlockDefinitions(242, nullptr, &m_categories);
            break;
        case 0x300:
            m_tabs.InsertItem(0, "自定板块");
            m_categories.SetStyleKind(8);
            data->LoadBlockDefinitions(241, nullptr, &m_categories);
            break;
        case 0x800:
        case 0x900: {
            const bool all = (m_pLink->m_nParam & 0xF00) == 0x900;
            m_tabs.InsertItem(0, all ? "所有分类" : "自定板块/系统板块");
            // Every entry of the combined list is reported as a block.
            if (all)
                FillCategoryList(excluded);
            m_categories.SetStyleKind(8);
            CStringArray system, user;
            data->LoadBlockDefinitions(242, &system, nullptr);
            data->LoadBlockDefinitions(241, &user, nullptr);
            // System blocks come before the user's; a name in both lists gets two rows.
            for (const CStringArray* names : {&system, &user})
                for (INT_PTR i = 0; i < names->GetSize(); ++i)
                    m_categories.InsertItem(m_categories.GetItemCount(), (*names)[i], kIconBlock);
            break;
        }
        default:
            break;
        }
        SelectFirst(m_categories);
    } else {
        m_tabs.InsertItem(0, "系统分类");
        m_tabs.InsertItem(1, "系统板块");
        m_tabs.InsertItem(2, "自定板块");
        m_overlayTab = InMode(kOverlay) && FilterTakesBlocks();
        if (m_overlayTab)
            m_tabs.InsertItem(3, kOverlayEntry);
        // The overlay tab, when present, is the one shown first.
        const int first = m_overlayTab ? 3 : 0;
        m_tabs.SetCurSel(first);
        // SetCurSel sends no TCN_SELCHANGE, so the first tab has to be filled by hand.
        ShowTab(first);
    }
    Layout();
    EnableOk();
    return TRUE;
}

void CDlgSelectStock::FillCategoryList(const std::vector<uint16_t>& excluded)
{
    // Runs from 0x1000 to 0xE000; class 0xF000 ends the loop and is not listed.
    for (uint16_t marketClass = 0x1000; marketClass != 0xF000; marketClass += 0x1000) {
        // A filter of 0 lets all classes through.
        if (m_wMarketFilter && !IsSameMarketClass(marketClass, m_wMarketFilter))
            continue;
        CPtrArray markets;
        CollectMarkets(marketClass, &markets);
        for (INT_PTR m = 0; m < markets.GetSize(); ++m) {
            const auto* market = static_cast<CMarketData*>(markets[m]);
            if (!market || market->m_wType == 0x1400)
                continue;
            // Bounded by the market's own count as well as by the size of the array.
            for (int s = 0; s < market->m_nSubMarkets && s < MAX_SUB_MARKETS; ++s) {
                const SubMarketInfo& sub = market->m_subMarkets[s];
                CString name(market->GetSubMarketDisplayName(s).c_str());
                name.Trim();
                if (name.IsEmpty() || sub.m_nStockCount <= 0 ||
                    std::find(excluded.begin(), excluded.end(), sub.m_wType) != excluded.end())
                    continue;
                const int item = m_categories.InsertItem(m_categories.GetItemCount(), name, kIconBlock);
                // The cast through int16_t extends the sign: 0x1100 stays as it is, while 0x9100
                // gets all higher bits set. The low word is the type in both cases.
                m_categories.SetItemData(item, static_cast<DWORD_PTR>(static_cast<int16_t>(sub.m_wType)));
            }
        }
    }
}

void CDlgSelectStock::FillBlockTree()
{
    m_tree.DeleteAllItems();
    for (INT_PTR i = 0; i < m_categoryNames.GetSize(); ++i) {
        if (m_categoryNames[i].IsEmpty())
            continue;
        HTREEITEM root = m_tree.InsertItem(m_categoryNames[i], kIconBlock, kIconBlock);
        CStringArray keys;
        // The keys of a section are its block names. They become childless items, by which
        // OnTreeSelChanged tells a block from a category.
        ReadIniSectionKeys(m_categoryNames[i], keys, BlockCataloguePath());
        for (INT_PTR k = 0; k < keys.GetSize(); ++k)
            m_tree.InsertItem(keys[k], kIconBlock, kIconBlock, root);
        m_tree.Expand(root, TVE_EXPAND);
    }
}

void CDlgSelectStock::FillUserBlocks() { GetPublicData()->LoadBlockDefinitions(241, nullptr, &m_categories); }

void CDlgSelectStock::SelectFirst(CListCtrl& list)
{
    if (list.GetItemCount() == 0)
        return;
    // EnableOk and OnOK go by the selection mark, so it is set along with the selected state.
    list.SetSelectionMark(0);
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CDlgSelectStock::AddStockItem(CStockInfo* stock)
{
    if (!stock)
        return;
    const int item = m_stocks.InsertItem(m_stocks.GetItemCount(), ItemText(*stock), 0);
    // The row holds the bare stock pointer, which OnOK and PickStock cast back; rows must
    // therefore be added through here.
    m_stocks.SetItemData(item, reinterpret_cast<DWORD_PTR>(stock));
}

void CDlgSelectStock::LoadBlock(const CString& name)
{
    m_stocks.DeleteAllItems();
    CPtrArray stocks;
    GetPublicData()->LoadUserBlockFile(&stocks, name, FALSE, nullptr, nullptr, nullptr);
    for (INT_PTR i = 0; i < stocks.GetSize(); ++i)
        AddStockItem(static_cast<CStockInfo*>(stocks[i]));
    SelectFirst(m_stocks);
}

void CDlgSelectStock::LoadSubMarket(uint16_t type)
{
    m_stocks.DeleteAllItems();
    PageStockRecord record;
    record.m_nParam = 0x8100;  // the market list of the sub-market
    record.m_code.m_wMarket = type;
    CPtrArray stocks;
    int count = 0;
    FindStocks(&record, &count, &stocks, nullptr);
    for (INT_PTR i = 0; i < stocks.GetSize(); ++i)
        AddStockItem(static_cast<CStockInfo*>(stocks[i]));
    SelectFirst(m_stocks);
}

void CDlgSelectStock::ShowTab(int tab)
{
    // Tabs 0, 2 and 3 share this list but fill it with different kinds of rows, so the old ones go
    // first.
    m_categories.DeleteAllItems();
    // The numbers follow the insertion order in OnInitDialog: 0 sub-markets, 1 system blocks, 2
    // user blocks, 3 overlay. OnListMessage also tests for 2, so a tab put in between means
    // changing both.
    if (tab == 1) {
        m_categories.ShowWindow(SW_HIDE);
        m_tree.ShowWindow(SW_SHOW);
        m_stocks.DeleteAllItems();
        if (HTREEITEM root = m_tree.GetRootItem()) {
            m_tree.Expand(root, TVE_EXPAND);
            if (HTREEITEM first = m_tree.GetChildItem(root)) {
                m_tree.SelectItem(first);
                // OnTreeSelChanged ignores a selection made by code, so the stocks are loaded
                // here.
                if (FilterTakesBlocks())
                    LoadBlock(m_tree.GetItemText(first));
            }
        }
        m_tree.SetFocus();
        EnableOk();
        return;
    }
    m_tree.ShowWindow(SW_HIDE);
    m_categories.ShowWindow(SW_SHOW);
    m_stocks.DeleteAllItems();
    if (tab == 2) {
        m_categories.SetStyleKind(4);
        FillUserBlocks();
    } else if (tab == 3) {
        m_categories.SetStyleKind(8);
        m_categories.InsertItem(0, kOverlayEntry, kIconBlock);
    } else {
        m_categories.SetStyleKind(4);
        FillCategoryList({});
    }
    SelectFirst(m_categories);
    EnableOk();
}

void CDlgSelectStock::OnTabChange(NMHDR*, LRESULT* result)
{
    *result = 0;
    ShowTab(m_tabs.GetCurSel());
}

void CDlgSelectStock::OnTreeSelChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // Only the user's choices load a block, not the selection made by code.
    const auto* change = reinterpret_cast<NMTREEVIEW*>(header);
    if (change->action == TVC_UNKNOWN)
        return;
    // Cleared before the item is examined, so choosing a category with blocks under it leaves the
    // stock list empty and just opens the branch.
    m_stocks.DeleteAllItems();
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item)
        return;
    if (!m_tree.ItemHasChildren(item))
        LoadBlock(m_tree.GetItemText(item));
    m_tree.Expand(item, TVE_EXPAND);
}

void CDlgSelectStock::EnableOk()
{
    // The tree counts only while visible, since it keeps its selected item when another tab hides
    // it.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(m_categories.GetSelectionMark() >= 0 || m_stocks.GetSelectionMark() >= 0 ||
                         (m_tree.IsWindowVisible() && m_tree.GetSelectedItem()));
}

LRESULT CDlgSelectStock::OnListMessage(WPARAM wParam, LPARAM lParam)
{
    EnableOk();
    const bool range = InMode(kRange) && m_pLink;
    if (wParam == CPymListCtrlBase::kDoubleClickCode) {
        // Outside range mode a double click ends here without closing the dialog.
        if (range)
            OnOK();
        return 0;
    }
    // Code 2 brings a stock pointer in lParam, so it must be handled before the next line reads
    // lParam as text. With multiple choice nothing is picked yet; OK collects the rows.
    if (wParam == 2)
        return InMode(kMulti) ? 0 : PickStock(reinterpret_cast<CStockInfo*>(lParam));
    const CString text = lParam ? CString(reinterpret_cast<const char*>(lParam)) : CString();
    switch (LOWORD(wParam)) {
    case 4:
        if (range) {
            // The high word is the sub-market type: 0x11000004 is code 4 for market 0x1100. The
            // link is filled as soon as the choice is reported, not at OK.
            m_pLink->m_code.m_wMarket = HIWORD(wParam);
            m_pLink->SetName(text);
        } else if (m_tabs.GetCurSel() == 2) {
            // Code 4 serves two tabs: user blocks are found by name, sub-markets by the type in
            // the high word.
            LoadBlock(text);
        } else {
            LoadSubMarket(HIWORD(wParam));
        }
        break;
    case 8:
        if (InMode(kOverlay) && text == kOverlayEntry) {
            m_stocks.DeleteAllItems();
            // The order of these two rows matters, as the index chosen below relies on it.
            AddStockItem(FindStock("1A0001", 0, 1, TRUE));
            AddStockItem(FindStock("2A01  ", 0, 1, TRUE));
            CQKBaseView* view = ActivePageView();
            const CStockInfo* current = view ? view->GetCurStockInfo(0) : nullptr;
            // Dropping the low four bits gives the market's group: 0x1101 becomes 0x1100 and
            // selects row 0, 0x1200 selects row 1. For other markets, or without a current stock,
            // no row is selected here.
            const uint16_t market = current ? static_cast<uint16_t>(current->m_code.m_wMarket & 0xFFF0) : 0;
            if (market == 0x1100 || market == 0x1200) {
                const int item = market == 0x1100 ? 0 : 1;
                m_stocks.SetSelectionMark(item);
                m_stocks.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            }
        } else if (range) {
            m_pLink->SetName(text);
            // All blocks get this one market value; the name tells which block is meant.
            m_pLink->m_code.m_wMarket = 0x1401;
        } else {
            LoadBlock(text);
        }
        break;
    default:
        break;
    }
    return 0;
}

int CDlgSelectStock::PickStock(CStockInfo* stock)
{
    // The argument is ignored here: the result is rebuilt from the selected rows, and cleared
    // first so that repeated calls do not add up. Returns 1 even when no row is selected.
    if (InMode(kMulti)) {
        if (!m_pMulti)
            return 0;
        m_pMulti->clear();
        for (int k = 0; k < m_stocks.GetItemCount(); ++k)
            if (m_stocks.GetItemState(k, LVIS_SELECTED) & LVIS_SELECTED)
                if (auto* each = reinterpret_cast<CStockInfo*>(m_stocks.GetItemData(k)))
                    m_pMulti->push_back(each);
        return 1;
    }
    if (!stock)
        return 0;
    // The modes are tested in a fixed order and the first match returns, so overlay wins over
    // switch, and switch over returning the code.
    if (InMode(kOverlay)) {
        CQKBaseView* view = ActivePageView();
        if (!view)
            return 0;
        // The page's object action, in the record the page and its chart read.
        const PaneStockCommand record{kOverlayStockCommand, view, stock};
        // The record is a local variable, so the receiver must not keep its address after the
        // call; the same goes for the drag record below.
        tidemark::window::SendPayloadWith<ObjectActionMessage>(view->m_hWnd, kObjectActionMessage, kOverlayCommandTarget,
                                                               &record);
        return 1;
    }
    if (InMode(kSwitch)) {
        const HWND frame = ActivePageFrameWindow();
        if (!frame)
            return 0;
        DragDataRecord record;
        record.Reset();
        record.SetStock(&stock->m_code);
        tidemark::window::SendPayload<drag::SelectStock>(frame, RWM_COMPILE_DRAG_DATA, &record);
        return 1;
    }
    if (InMode(kReturnCode) && m_pLink) {
        m_pLink->m_code = stock->m_code;
        // Only this mode closes the dialog from within PickStock; after an overlay or a switch it
        // stays open for another stock.
        EndDialog(IDOK);
        return 1;
    }
    return 0;
}

LRESULT CDlgSelectStock::OnDragData(WPARAM wParam, LPARAM lParam)
{
    if (!lParam)
        return 0;
    // Without an active page the stock is dropped and the dialog stays open.
    if (!ActivePageFrameWindow())
        return 1;
    // Only a stock the keyboard wizard chose; its formula lines carry none.
    const DragDataRecord* record = drag::RecordOf(wParam, lParam);
    if (!record)
        return 0;
    // An unknown code gives null: the multiple result is then left empty and PickStock does
    // nothing, yet the dialog still ends with IDOK. A known one replaces whatever the multiple
    // result held.
    CStockInfo* stock = FindStockByCode(&record->stock, TRUE);
    if (InMode(kMulti)) {
        if (m_pMulti) {
            m_pMulti->clear();
            if (stock)
                m_pMulti->push_back(stock);
        }
    } else {
        PickStock(stock);
    }
    EndDialog(IDOK);
    return 1;
}

BOOL CDlgSelectStock::PreTranslateMessage(MSG* pMsg)
{
    // Typed codes and names go to the keyboard wizard over the dialog.
    if (CQKChildFrame::OnKeyToWizard(this, pMsg))
        return TRUE;
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

void CDlgSelectStock::OnOK()
{
    const int item = m_stocks.GetSelectionMark();
    // With multiple choice PickStock runs even without a mark, so that an earlier result is
    // cleared. The null passed then is ignored in that mode.
    if (InMode(kMulti) || item >= 0)
        PickStock(item >= 0 ? reinterpret_cast<CStockInfo*>(m_stocks.GetItemData(item)) : nullptr);
    EndDialog(IDOK);
}

void CDlgSelectStock::OnSize(UINT type, int cx, int cy)
{
    CPymBaseDialog::OnSize(type, cx, cy);
    Layout();
}

void CDlgSelectStock::Layout()
{
    // WM_SIZE can arrive before DoDataExchange has attached the controls; there is nothing to
    // place until then.
    if (!::IsWindow(m_tabs.m_hWnd))
        return;
    // Measured once: every later picker keeps the first one's sizes.
    static int buttonWidth = 0, buttonHeight = 0, listWidth = 0;
    CWnd* cancel = GetDlgItem(IDCANCEL);
    CWnd* ok = GetDlgItem(IDOK);
    if (!cancel || !ok)
        return;
    // Zero means not yet measured. The list's width has to be read before the moves below, as
    // range mode stretches it.
    if (buttonWidth == 0) {
        CRect r;
        cancel->GetWindowRect(&r);
        buttonWidth = r.Width();
        buttonHeight = r.Height();
        m_categories.GetWindowRect(&r);
        listWidth = r.Width();
    }
    CRect client;
    GetClientRect(&client);
    m_tabs.MoveWindow(4, 2, client.Width() - 4, buttonHeight - 3);
    CRect display(4, 2, client.Width(), 2 + buttonHeight - 3);
    const int top = display.bottom + 2;
    // With a client height of 300 and buttons 23 high, the lists run from 24 to 269 and the
    // buttons from 273 to 296.
    const int bottom = client.bottom - buttonHeight - 8;
    const bool range = InMode(kRange) && m_pLink;
    // In range mode the category list takes the full width, less a margin.
    const int width = range ? client.Width() - 8 : listWidth;
    m_categories.MoveWindow(6, top, width, bottom - top);
    m_tree.MoveWindow(6, top, width, bottom - top);
    // For a client 400 wide and a list of 120, the stocks start at 130 and are 264 wide, ending 6
    // short of the edge.
    if (!range)
        m_stocks.MoveWindow(6 + width + 4, top, client.Width() - (6 + width + 4) - 6, bottom - top);
    const int y = client.bottom - buttonHeight - 4;
    cancel->MoveWindow(client.right - 6 - buttonWidth, y, buttonWidth, buttonHeight);
    // OK stands left of Cancel with a gap of 2: at width 400 and buttons of 75 it covers 242 to
    // 317, and Cancel starts at 319.
    ok->MoveWindow(client.right - 6 - 2 * buttonWidth - 2, y, buttonWidth, buttonHeight);
}
