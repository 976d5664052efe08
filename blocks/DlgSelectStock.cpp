#include "blocks/DlgSelectStock.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "formula/engine/SharedRecords.h"
#include "frames/QKChildFrame.h"
#include "frames/StockLists.h"
#include "platform/base/TextEncoding.h"

namespace {

constexpr int kFolderIcon = 9;
constexpr UINT kTreeBitmap = 0x6FB9;
constexpr WPARAM kKindStock = 2;
constexpr WPARAM kKindCategory = 4;
constexpr WPARAM kKindBlock = 8;
constexpr int kOverlayTab = 3;
constexpr int kUserBlockTab = 2;
constexpr int kLinkCodeAllMarkets = 272;
constexpr uint16_t kBlockRangeType = 0x1401;
constexpr const char* kOverlayEntry = "叠加大盘";

// The page's request to overlay a stock (the page view answers code 13).
#pragma pack(push, 1)
struct OverlayRequest {
    int32_t code;
    void* page;
    CStockInfo* stock;
};
#pragma pack(pop)
constexpr UINT kPageObjectMessage = WM_USER + 101;
constexpr WPARAM kOverlayTarget = 0x20000;
constexpr WPARAM kSwitchStock = 0x1000;

CString BlockCatalogue() { return GetFolderPath(FOLDER_BLOCK) + "block.def"; }

CString ClassNoun(uint16_t market)
{
    switch (market & 0xF000) {
    case 0x4000:
    case 0x5000: return "合约";
    case 0x8000: return "货币";
    default: return "股票";
    }
}

// The 32 name bytes of a link record (GBK, zero-filled, cut at 31 bytes).
void WriteLinkName(ViewLinkInfo* link, const CString& name)
{
    char* field = reinterpret_cast<char*>(link) + 16;
    std::memset(field, 0, 32);
    const std::string gbk = Utf8ToGbk(name.GetString());
    std::memcpy(field, gbk.data(), std::min<size_t>(gbk.size(), 31));
}

void WriteLinkType(ViewLinkInfo* link, uint16_t type) { link->stock.m_wMarket = type; }

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSelectStock, CPymBaseDialog)
    ON_WM_SIZE()
    ON_NOTIFY(TCN_SELCHANGE, CDlgSelectStock::kTabs, OnTabChange)
    ON_NOTIFY(TVN_SELCHANGED, CDlgSelectStock::kBlockTree, OnTreeChange)
    ON_MESSAGE(CPymListCtrlBase::kListMessage, OnListMessage)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DRAG_DATA, OnCompileDragData)
END_MESSAGE_MAP()

CDlgSelectStock::CDlgSelectStock(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

CDlgSelectStock::~CDlgSelectStock() = default;

CQKChildFrame* CDlgSelectStock::ActiveFrame() const
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CMDIChildWnd* child = main ? main->MDIGetActive() : nullptr;
    if (auto* frame = dynamic_cast<CQKChildFrame*>(child))
        return frame;
    return dynamic_cast<CQKChildFrame*>(GetParent());
}

BOOL CDlgSelectStock::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_stocks.SubclassDlgItem(kStockList, this);
    m_categories.SubclassDlgItem(kCategoryList, this);
    m_tabs.SubclassDlgItem(kTabs, this);
    m_tree.SubclassDlgItem(kBlockTree, this);
    CRect categoryRect;
    m_categories.GetWindowRect(&categoryRect);
    ScreenToClient(&categoryRect);
    m_tree.MoveWindow(&categoryRect);
    m_tree.ShowWindow(SW_HIDE);

    if (Has(kMulti))
        m_stocks.ModifyStyle(LVS_SINGLESEL, 0);
    m_categories.SetStyleKind(kKindCategory);
    if (Has(kRange))
        m_stocks.ShowWindow(SW_HIDE);
    else
        m_stocks.SetStyleKind(kKindStock);

    CString caption;
    caption.Format(Has(kOverlay) ? "叠加%s" : "选择%s", ClassNoun(m_wMarket).GetString());
    SetWindowText(caption);

    if (AllMarkets()) {
        ReadIniSectionKeys(nullptr, m_categoryNames, BlockCatalogue());
        FillBlockTree();
    }
    if (Has(kRange) && m_pLink) {
        FillRangeTab();
    } else {
        m_tabs.InsertItem(0, "系统分类");
        m_tabs.InsertItem(1, "系统板块");
        m_tabs.InsertItem(2, "自定板块");
        const bool overlayTab = Has(kOverlay) && AllMarkets();
        if (overlayTab)
            m_tabs.InsertItem(kOverlayTab, kOverlayEntry);
        m_tabs.SetCurSel(overlayTab ? kOverlayTab : 0);
        LRESULT ignored = 0;
        OnTabChange(nullptr, &ignored);
    }
    Layout();
    UpdateOk();
    return TRUE;
}

void CDlgSelectStock::FillRangeTab()
{
    const uint16_t withoutIndexes[] = {0x1100, 0x1200};
    const int excludedCount = m_pLink->first == kLinkCodeAllMarkets ? 0 : 2;
    switch (m_pLink->second & 0xF00) {
    case 0x100:
    case 0x400:
        m_tabs.InsertItem(0, "系统分类");
        FillCategoryList(withoutIndexes, excludedCount);
        break;
    case 0x200:
        m_tabs.InsertItem(0, "系统板块");
        GetPublicData()->LoadBlockDefinitions(242, nullptr, &m_categories);
        m_categories.SetStyleKind(kKindBlock);
        break;
    case 0x300:
        m_tabs.InsertItem(0, "自定板块");
        FillUserBlocks();
        m_categories.SetStyleKind(kKindBlock);
        break;
    case 0x800:
    case 0x900: {
        const bool categories = (m_pLink->second & 0xF00) == 0x900;
        m_tabs.InsertItem(0, categories ? "所有分类" : "自定板块/系统板块");
        // Every entry is reported as a block; categories keep their type
        // as item data so the choice can tell them apart.
        CStringArray system, user;
        GetPublicData()->LoadBlockDefinitions(242, &system, nullptr);
        GetPublicData()->LoadBlockDefinitions(241, &user, nullptr);
        m_categories.DeleteAllItems();
        if (categories)
            FillCategoryList(withoutIndexes, excludedCount);
        int row = m_categories.GetItemCount();
        for (const CStringArray* names : {&system, &user})
            for (INT_PTR i = 0; i < names->GetSize(); ++i)
                m_categories.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, row++, names->GetAt(i), 0, 0, kFolderIcon, 0);
        m_categories.SetStyleKind(kKindBlock);
        break;
    }
    default:
        return;
    }
    SelectFirst(m_categories);
}

void CDlgSelectStock::FillCategoryList(const uint16_t* excluded, int excludedCount)
{
    CPtrArray markets;
    CollectMarkets(0, &markets);
    int row = m_categories.GetItemCount();
    for (INT_PTR m = 0; m < markets.GetSize(); ++m) {
        const auto* market = static_cast<const CMarketData*>(markets[m]);
        const uint16_t type = market->m_wType;
        if (type == 0x1400 || (type & 0xF000) == 0xF000)
            continue;
        if (m_wMarket != 0 && (type & 0xF000) != (m_wMarket & 0xF000))
            continue;
        const int count = std::clamp<int>(market->m_nSubMarkets, 0, MAX_SUB_MARKETS);
        for (int s = 0; s < count; ++s) {
            const SubMarketInfo& sub = market->m_subMarkets[s];
            CString name(sub.GetName().c_str());
            name.Trim();
            const uint16_t subType = sub.m_wType;
            if (name.IsEmpty() || sub.m_nStockCount <= 0 ||
                std::find(excluded, excluded + excludedCount, subType) != excluded + excludedCount)
                continue;
            m_categories.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, row++, name, 0, 0, kFolderIcon,
                                    static_cast<LPARAM>(static_cast<int16_t>(subType)));
        }
    }
}

void CDlgSelectStock::FillBlockTree()
{
    if (m_treeImages.Create(kTreeBitmap, 16, 1, RGB(255, 255, 255)))
        m_tree.SetImageList(&m_treeImages, TVSIL_NORMAL);
    m_fillingTree = true;
    for (INT_PTR i = 0; i < m_categoryNames.GetSize(); ++i) {
        if (m_categoryNames[i].IsEmpty())
            continue;
        HTREEITEM root = m_tree.InsertItem(m_categoryNames[i], kFolderIcon, kFolderIcon, TVI_ROOT, TVI_LAST);
        CStringArray keys;
        ReadIniSectionKeys(m_categoryNames[i], keys, BlockCatalogue());
        for (INT_PTR k = 0; k < keys.GetSize(); ++k)
            m_tree.InsertItem(keys[k], kFolderIcon, kFolderIcon, root, TVI_LAST);
        m_tree.Expand(root, TVE_EXPAND);
    }
    m_fillingTree = false;
}

void CDlgSelectStock::FillUserBlocks() { GetPublicData()->LoadBlockDefinitions(241, nullptr, &m_categories); }

void CDlgSelectStock::OnTabChange(NMHDR*, LRESULT* result)
{
    if (result)
        *result = 0;
    m_categories.DeleteAllItems();
    m_stocks.DeleteAllItems();
    const int tab = m_tabs.GetCurSel();
    if (tab == 1) {
        m_categories.ShowWindow(SW_HIDE);
        m_tree.ShowWindow(SW_SHOW);
        m_fillingTree = true;
        if (HTREEITEM root = m_tree.GetRootItem()) {
            m_tree.Expand(root, TVE_EXPAND);
            if (HTREEITEM first = m_tree.GetChildItem(root)) {
                m_tree.SelectItem(first);
                if (AllMarkets())
                    ShowBlock(m_tree.GetItemText(first));
            }
        }
        m_fillingTree = false;
        m_tree.SetFocus();
        GetDlgItem(IDOK)->EnableWindow(TRUE);
        return;
    }
    m_tree.ShowWindow(SW_HIDE);
    m_categories.ShowWindow(SW_SHOW);
    if (tab == kUserBlockTab) {
        m_categories.SetStyleKind(kKindCategory);
        FillUserBlocks();
    } else if (tab == kOverlayTab) {
        m_categories.SetStyleKind(kKindBlock);
        m_categories.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, 0, kOverlayEntry, 0, 0, kFolderIcon, 0);
    } else {
        m_categories.SetStyleKind(kKindCategory);
        FillCategoryList(nullptr, 0);
    }
    SelectFirst(m_categories);
    UpdateOk();
}

void CDlgSelectStock::OnTreeChange(NMHDR*, LRESULT* result)
{
    *result = 0;
    if (m_fillingTree)
        return;
    m_stocks.DeleteAllItems();
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item)
        return;
    if (!m_tree.ItemHasChildren(item))
        ShowBlock(m_tree.GetItemText(item));
    m_tree.Expand(item, TVE_EXPAND);
}

void CDlgSelectStock::AddStock(CStockInfo* stock)
{
    if (!stock)
        return;
    CString name = stock->GetName();
    name.Trim();
    if (name.IsEmpty())
        name = stock->GetCode();
    m_stocks.InsertItem(LVIF_TEXT | LVIF_PARAM, m_stocks.GetItemCount(), name, 0, 0, 0, reinterpret_cast<LPARAM>(stock));
}

void CDlgSelectStock::ShowBlock(const CString& name)
{
    m_stocks.DeleteAllItems();
    CPtrArray stocks;
    GetPublicData()->LoadUserBlockFile(&stocks, name, FALSE, nullptr, nullptr, nullptr);
    for (INT_PTR i = 0; i < stocks.GetSize(); ++i)
        AddStock(static_cast<CStockInfo*>(stocks[i]));
}

void CDlgSelectStock::ShowCategory(uint16_t type)
{
    m_stocks.DeleteAllItems();
    PageStockRecord record;
    record.m_nPageKind = 0x8100;
    record.m_code.m_wMarket = type;
    CPtrArray stocks;
    int count = 0;
    FindStocks(&record, &count, &stocks, nullptr);
    for (INT_PTR i = 0; i < stocks.GetSize(); ++i)
        AddStock(static_cast<CStockInfo*>(stocks[i]));
}

void CDlgSelectStock::ShowOverlayIndexes()
{
    m_stocks.DeleteAllItems();
    AddStock(FindStock("1A0001", 0, 1, TRUE));
    AddStock(FindStock("2A01  ", 0, 1, TRUE));
    CQKChildFrame* frame = ActiveFrame();
    CQKView* view = frame ? frame->GetActiveViewObject() : nullptr;
    const CStockInfo* current = view ? view->GetCurStockInfo(0) : nullptr;
    const uint16_t market = current ? (current->m_code.m_wMarket & 0xFFF0) : 0;
    const int item = market == 0x1100 ? 0 : market == 0x1200 ? 1 : -1;
    if (item >= 0 && item < m_stocks.GetItemCount()) {
        m_stocks.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_stocks.SetSelectionMark(item);
    }
}

void CDlgSelectStock::SelectFirst(CListCtrl& list)
{
    if (list.GetItemCount() == 0)
        return;
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetSelectionMark(0);
}

void CDlgSelectStock::UpdateOk()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(m_categories.GetSelectionMark() >= 0 || m_stocks.GetSelectionMark() >= 0);
}

LRESULT CDlgSelectStock::OnListMessage(WPARAM wParam, LPARAM lParam)
{
    UpdateOk();
    if (wParam == CPymListCtrlBase::kDoubleClickCode) {
        if (Has(kRange))
            OnOK();
        return 0;
    }
    if (wParam == kKindStock)
        return Has(kMulti) ? 0 : PickStock(reinterpret_cast<CStockInfo*>(lParam));
    const WPARAM kind = LOWORD(wParam);
    const auto type = static_cast<uint16_t>(HIWORD(wParam));
    const CString text = lParam ? CString(reinterpret_cast<const char*>(lParam)) : CString();
    if (kind == kKindCategory) {
        if (Has(kRange) && m_pLink) {
            WriteLinkType(m_pLink, type);
            WriteLinkName(m_pLink, text);
        } else if (m_tabs.GetCurSel() == kUserBlockTab) {
            ShowBlock(text);
            SelectFirst(m_stocks);
        } else {
            ShowCategory(type);
            SelectFirst(m_stocks);
        }
    } else if (kind == kKindBlock) {
        if (Has(kOverlay) && text == kOverlayEntry) {
            ShowOverlayIndexes();
        } else if (Has(kRange) && m_pLink) {
            // A category of the combined list reports its own type.
            WriteLinkType(m_pLink, type != 0 ? type : kBlockRangeType);
            WriteLinkName(m_pLink, text);
        } else {
            ShowBlock(text);
        }
    }
    UpdateOk();
    return 0;
}

int CDlgSelectStock::PickStock(CStockInfo* stock)
{
    if (Has(kOverlay)) {
        CQKChildFrame* frame = ActiveFrame();
        CView* page = frame ? frame->GetActiveView() : nullptr;
        if (!stock || !page)
            return 0;
        OverlayRequest request{13, dynamic_cast<void*>(page), stock};
        page->SendMessage(kPageObjectMessage, kOverlayTarget, reinterpret_cast<LPARAM>(&request));
        return 1;
    }
    if (Has(kSwitch)) {
        CQKChildFrame* frame = ActiveFrame();
        if (!stock || !frame)
            return 0;
        DragDataRecord record;
        record.Reset();
        record.SetStock(&stock->m_code);
        frame->SendMessage(RWM_COMPILE_DRAG_DATA, kSwitchStock, reinterpret_cast<LPARAM>(&record));
        return 1;
    }
    if (Has(kMulti)) {
        if (!m_pMulti)
            return 0;
        m_pMulti->RemoveAll();
        for (int item = m_stocks.GetNextItem(-1, LVNI_SELECTED); item >= 0; item = m_stocks.GetNextItem(item, LVNI_SELECTED))
            m_pMulti->Add(reinterpret_cast<void*>(m_stocks.GetItemData(item)));
        return 1;
    }
    if (Has(kReturnCode)) {
        if (!stock || !m_pLink)
            return 0;
        m_pLink->stock = stock->m_code;
        CPymBaseDialog::OnOK();
        return 1;
    }
    return 0;
}

void CDlgSelectStock::OnOK()
{
    const int mark = m_stocks.GetSelectionMark();
    if (mark >= 0 && !Has(kRange)) {
        const bool closes = Has(kReturnCode) && !Has(kOverlay | kSwitch | kMulti);
        PickStock(reinterpret_cast<CStockInfo*>(m_stocks.GetItemData(mark)));
        if (closes)
            return;
    } else if (Has(kMulti) && m_pMulti) {
        m_pMulti->RemoveAll();
    }
    CPymBaseDialog::OnOK();
}

LRESULT CDlgSelectStock::OnCompileDragData(WPARAM, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const DragDataRecord*>(lParam);
    if (!record)
        return 0;
    if (!ActiveFrame())
        return 1;
    CStockInfo* stock = FindStockByCode(&record->stock, TRUE);
    if (Has(kMulti)) {
        if (m_pMulti) {
            m_pMulti->RemoveAll();
            if (stock)
                m_pMulti->Add(stock);
        }
    } else if (PickStock(stock) && Has(kReturnCode) && !Has(kOverlay | kSwitch)) {
        return 1;  // the return-code pick closed the dialog
    }
    CPymBaseDialog::OnOK();
    return 1;
}

BOOL CDlgSelectStock::PreTranslateMessage(MSG* pMsg)
{
    if (CQKChildFrame::OnKeyToWizard(this, pMsg))
        return TRUE;
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

void CDlgSelectStock::OnSize(UINT type, int cx, int cy)
{
    CPymBaseDialog::OnSize(type, cx, cy);
    Layout();
}

void CDlgSelectStock::Layout()
{
    if (!::IsWindow(m_tabs.m_hWnd))
        return;
    // The sizes of the first picker are kept for all later ones.
    static int buttonWidth = 0, buttonHeight = 0, categoryWidth = 0;
    if (buttonHeight == 0) {
        CRect button, category;
        GetDlgItem(IDCANCEL)->GetWindowRect(&button);
        m_categories.GetWindowRect(&category);
        buttonWidth = button.Width();
        buttonHeight = button.Height();
        categoryWidth = category.Width();
    }
    CRect client;
    GetClientRect(&client);
    m_tabs.MoveWindow(4, 2, client.Width() - 4, buttonHeight - 3);
    CRect display(0, 0, client.Width() - 4, buttonHeight - 3);
    m_tabs.AdjustRect(FALSE, &display);
    const int top = 2 + std::max<int>(display.top, buttonHeight - 3) + 2;
    const int bottom = client.bottom - buttonHeight - 8;
    const int width = Has(kRange) ? client.Width() - 8 : categoryWidth;
    m_categories.MoveWindow(6, top, width, bottom - top);
    m_tree.MoveWindow(6, top, width, bottom - top);
    if (!Has(kRange))
        m_stocks.MoveWindow(6 + width + 4, top, client.Width() - width - 16, bottom - top);
    const int y = client.bottom - buttonHeight - 4;
    GetDlgItem(IDCANCEL)->MoveWindow(client.right - 6 - buttonWidth, y, buttonWidth, buttonHeight);
    GetDlgItem(IDOK)->MoveWindow(client.right - 8 - 2 * buttonWidth, y, buttonWidth, buttonHeight);
}
