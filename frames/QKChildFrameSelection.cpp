// The selections the page frame hands its page (OnSelectionCode): a stock
// switch or one of the information items the keyboard wizard names by
// number, a block for the quote board, a favourites group, the data tip,
// the broker seat list and a stock opened in the page its code asks for.

#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/DrawHelpers.h"
#include "draw/base/HostLinks.h"
#include "draw/base/IndicatorSetRecord.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/PublicData.h"
#include "draw/panes/CutBase.h"
#include "formula/engine/SharedRecords.h"
#include "frames/FunctionCommands.h"
#include "frames/InfoTreeCommands.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "frames/SelectionHooks.h"
#include "frames/ShortcutKeys.h"
#include "formula/engine/DragCodes.h"
#include "info/FavoriteStore.h"
#include "platform/window/WinUser.h"
#include "pages/QKMultiDocTemplate.h"

namespace {

enum : WPARAM {
    kSelectStock = 4096,
    kSelectOtherViews = 4098,
    kSelectBlock = 4101,
    kSelectFavorites = 4102,
    kSelectDataTip = 4108,
    kSelectBrokers = 4109,
    kSelectStockPage = 4112,
};

// The block record of selection 4101.
constexpr int32_t kBlockKind = 0x82;
constexpr uint16_t kUserBlock = 0x8300;
constexpr uint16_t kOtherBlock = 0x8200;
// The command word with which a page takes a Ctrl+selection (the object
// action {13, page, stock}): its main chart overlays the stock.
constexpr WPARAM kCtrlSelectionCode = kOverlayCommandTarget;

SelectionHooks& Hooks()
{
    static SelectionHooks hooks;
    return hooks;
}

bool KeyHeld(int virtualKey) { return (::GetKeyState(virtualKey) & 0x8000) != 0; }

bool IsDomesticSecurity(uint16_t market) { return (market & 0xF000) == 0x1000; }

// The exchange information item of a stock: Shanghai or Shenzhen by its
// exchange bits, none for other classes.
CString ExchangeInfoKey(const CStockInfo* stock)
{
    if (!stock || (stock->m_code.m_wMarket & 0xF000) != 0x1000)
        return CString();
    return (stock->m_code.m_wMarket & 0x0F00) == 0x0100 ? "上证信息" : "深证信息";
}

}  // namespace

void SetSelectionCodeHooks(SelectionHooks hooks) { Hooks() = std::move(hooks); }

LRESULT CQKChildFrame::SelectStockOrItem(CQKBaseView* page, DragDataRecord* record)
{
    if (!record)
        return 0;
    StoreLastSelection(record);
    const CString text = record->GetText();
    const int n = std::atoi(text.GetString());
    if (n >= 71 && n <= 76) {
        OnInfoTreeCommand(*this, -n);
        return 1;
    }
    if (n == 15) {
        RequestExchangeInfo();
        return 1;
    }
    if (IsKindOfClassName(page, "CViewInfo")) {
        if (text.IsEmpty()) {
            page->SendMessage(WM_KEYDOWN, VK_RETURN, 0x1000);
            return 1;
        }
        const std::pair<const char*, UINT> keys[] = {{"03", VK_F3}, {"04", VK_F4}, {"05", VK_F5}};
        for (const auto& [typed, key] : keys) {
            if (text == typed) {
                page->SendMessage(WM_KEYDOWN, key, 0);
                return 1;
            }
        }
        if (text == "08" || text == "10")
            return 1;
    }
    PageStockRecord* context = GetCurrentContext();
    if (!context)
        return reinterpret_cast<LRESULT>(m_hWnd);
    // The page switches through its Enter key, with the chosen stock in
    // its context block.
    PageStockRecord chosen = *context;
    chosen.m_code = record->stock;
    page->SetContextBlock(&chosen);
    if (KeyHeld(VK_CONTROL)) {
        const PaneStockCommand ctrl{kOverlayStockCommand, page, FindStockOrDefault(nullptr, TRUE)};
        tidemark::window::SendPayloadWith<ObjectActionMessage>(page->m_hWnd, kObjectActionMessage, kCtrlSelectionCode,
                                                               &ctrl);
        return 0;
    }
    page->SendMessage(WM_KEYDOWN, VK_RETURN, 0x1000);
    return reinterpret_cast<LRESULT>(m_hWnd);
}

void CQKChildFrame::RequestExchangeInfo()
{
    CStockInfo* stock = GetCurrentStock();
    if (!stock || !Hooks().exchangeInfoRequest)
        return;
    CString key;
    CString section;
    LookupTreeItem("InfoTree.ini", 0, &key, &section, ExchangeInfoKey(stock));
    const auto owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hWnd));
    const std::vector<uint8_t> request =
        Hooks().exchangeInfoRequest(&stock->m_code, NextRequestSerial(1), owner, section, key);
    if (!request.empty())
        SendAuto(request.data(), static_cast<int>(request.size()), 1, 0);
}

LRESULT CQKChildFrame::OnSelectionCode(WPARAM code, LPARAM lParam)
{
    CQKBaseView* page = GetActiveBaseView();
    // Only the selection codes carry a record; the others name their payload below.
    DragDataRecord* record = drag::RecordOf(code, lParam);
    if (!page || IsKindOfClassName(page, "CQKTabManagerView"))
        return 0;
    const bool cutPage = IsKindOfClassName(page, "CViewCutPage");
    switch (code) {
    case kSelectStock:
        return SelectStockOrItem(page, record);
    case kSelectOtherViews: {
        for (CView* view : m_views) {
            if (view != page && ::IsWindow(view->m_hWnd) && view->SendMessage(RWM_COMPILE_DRAG_DATA, code, lParam))
                return 1;
        }
        return page->SendMessage(RWM_COMPILE_DRAG_DATA, code, lParam) ? 1 : 0;
    }
    case kSelectBlock: {
        if (!record)
            return 0;
        if (cutPage) {
            const CString name = record->GetText();
            PageStockRecord block;
            block.m_nPageKind = kBlockKind;
            block.m_nParam = GetPublicData()->IsBlockName(name) ? kUserBlock : kOtherBlock;
            block.SetName(name);
            page->ShowContextInPage(&block, 0, TRUE);
        }
        return 1;
    }
    case kSelectFavorites: {
        // The combination chosen by its name goes to the page as one indicator set.
        const CString* name = tidemark::window::PayloadOf<drag::FavoritesName>(code, lParam);
        if (!cutPage || !name || name->IsEmpty())
            return 1;
        CPtrArray list;
        if (LoadFavorites(*name, &list) > 0) {
            IndicatorSetRecord set{FormatFavorites(list)};
            if (!set.text.IsEmpty())
                tidemark::window::SendPayload<indicator_set::ToPage>(page->m_hWnd, RWM_COMPILE_DRAG_DATA, &set);
        }
        FreeFavorites(&list);
        return 1;
    }
    case kSelectDataTip: {
        const DataTipSelection* tip = tidemark::window::PayloadOf<drag::DataTip>(code, lParam);
        if (tip && tip->second && *tip->second) {
            CPoint at;
            ::GetCursorPos(&at);
            ShowDataTipText(at.x, at.y, tip->first ? tip->first : "", tip->second, 0);
        }
        return 0;
    }
    case kSelectBrokers:
        return Hooks().showBrokerList &&
                       Hooks().showBrokerList(*this, tidemark::window::PayloadOf<drag::Brokers>(code, lParam))
                   ? 1
                   : -1;
    case kSelectStockPage: {
        if (!record || (record->stock.m_wMarket == 0 && record->GetText().IsEmpty()))
            return -1;
        if (!IsDomesticSecurity(record->stock.m_wMarket)) {
            OnCompileDragData(kSelectStock, lParam);
            return -1;
        }
        StoreLastSelection(record);
        const int target = GetShortcutPageTemplate(record->GetText(), kSelectStock, false);
        auto* opened = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(target, TRUE));
        return opened ? opened->OnSelectionCode(kSelectStock, lParam) : 0;
    }
    default:
        return 0;
    }
}
