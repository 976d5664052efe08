/*
 * Lets the user tick sub-markets and blocks, and passes the ticked rows to the owner window as
 * StockRangeItems. OnInitDialog asks the owner for its current ranges, fills the list and ticks
 * the rows that match; OnOK collects the ticks, rebuilds the stock list from them and sends them
 * back. For the common blocks no message is sent, and the ticks are kept in a catalogue section.
 * Both uses need a live owner window: without one the list stays empty and OK merely closes.
 */
#include "blocks/DlgSelectRange.h"

#include <memory>
#include <string>

#include "core/FolderTable.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "formula/engine/SharedRecords.h"
#include "frames/CalcHost.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/WinDialogs.h"

namespace {

constexpr WPARAM kCodeNewRanges = 1;
constexpr WPARAM kCodeCurrentRanges = 3;
constexpr BYTE kCheckListKind = 18;
constexpr UINT kBlockNamesMode = 0xF3;  // "自选板块" first, then the block files
constexpr const char* kCommonSection = "常用板块";
constexpr uint16_t kBlockIndexMarket = 0x1400;
constexpr uint16_t kHolderMarket = 0xF000;

// Frees the StockRangeItems of a list the dialog built.
struct OwnedRanges {
    CPtrArray list;
    ~OwnedRanges()
    {
        for (void* item : list)
            delete static_cast<StockRangeItem*>(item);
    }
};

// Ignores case and outer blanks. The parameters are copies because Trim changes a string in place.
bool SameName(CString a, CString b)
{
    a.Trim();
    b.Trim();
    return a.CompareNoCase(b) == 0;
}

}  // namespace

CDlgSelectRange::CDlgSelectRange(CWnd* parent) : CPymBaseDialog(IDD, parent), m_owner(parent) {}

INT_PTR CDlgSelectRange::Run(CWnd* parent, BYTE use)
{
    CDlgSelectRange dialog(parent);
    dialog.m_use = use;
    return dialog.DoModal();
}

void CDlgSelectRange::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kRangeList, m_list);
}

BOOL CDlgSelectRange::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_list.SetStyleKind(kCheckListKind);
    if (!m_owner || !::IsWindow(m_owner->m_hWnd))
        return TRUE;
    if (m_use == kUseCommonBlocks) {
        FillCommonBlocks();
        return TRUE;
    }
    // The message result is a pointer to the owner's list; it is only read here and not freed. A
    // null or empty answer leaves all rows unticked.
    const auto* current =
        reinterpret_cast<const CPtrArray*>(m_owner->SendMessage(RWM_COMPILE_DATA, kCodeCurrentRanges, reinterpret_cast<LPARAM>(this)));
    FillRangeList();
    if (current && current->GetSize() > 0)
        TickOwnerRanges(*current);
    return TRUE;
}

void CDlgSelectRange::AddItem(const CString& text, int32_t data, bool ticked)
{
    // The image index is the tick itself: 1 is ticked, 0 is not. TickOwnerRanges changes the same
    // image later.
    const int index = m_list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, m_list.GetItemCount(), text, 0, 0,
                                        ticked ? 1 : 0, static_cast<LPARAM>(data));
    if (index >= 0)
        m_list.SetItemData(index, static_cast<DWORD_PTR>(static_cast<intptr_t>(data)));
}

void CDlgSelectRange::FillRangeList()
{
    m_list.DeleteAllItems();
    // Categories: every sub-market with stocks, market by market in type order.
    for (uint16_t marketClass = 0x1000; marketClass != 0; marketClass = static_cast<uint16_t>(marketClass + 0x1000)) {
        // The class runs 0x1000, 0x2000 and so on to 0xF000; the next step overflows 16 bits to 0,
        // which ends the loop.
        CPtrArray markets;
        CollectMarkets(marketClass, &markets);
        for (void* entry : markets) {
            const auto* market = static_cast<const CMarketData*>(entry);
            if (!market || market->m_wMarketType == kBlockIndexMarket || market->m_wMarketType == kHolderMarket)
                continue;
            for (int slot = 0; slot < MAX_SUB_MARKETS; ++slot) {
                CString name(market->GetSubMarketDisplayName(slot).c_str());
                name.TrimLeft();
                if (!name.IsEmpty() && market->m_subMarkets[slot].m_nStockCount > 0)
                    AddItem(name, market->m_subMarkets[slot].m_wType, false);
            }
        }
    }
    // Blocks.
    CStringArray blocks;
    GetPublicData()->LoadBlockDefinitions(kBlockNamesMode, &blocks, nullptr);
    // Blocks carry -1 where a sub-market row carries its type.
    for (INT_PTR i = 0; i < blocks.GetSize(); ++i)
        AddItem(blocks[i], -1, false);
}

void CDlgSelectRange::TickOwnerRanges(const CPtrArray& ranges)
{
    const int count = m_list.GetItemCount();
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        m_list.GetItemText(i, 0, text, sizeof text);
        const auto data = static_cast<int32_t>(static_cast<intptr_t>(m_list.GetItemData(i)));
        const std::string itemText = text;
        for (void* entry : ranges) {
            const auto* range = static_cast<const StockRangeItem*>(entry);
            // The data must agree and the range's name must begin with the row's text, so further
            // text after the name does no harm. Blocks all share -1, so for them the name alone
            // decides.
            if (range && range->code == data && std::string(range->name.GetString()).starts_with(itemText)) {
                m_list.SetItem(i, 0, LVIF_IMAGE, nullptr, 1, 0, 0, 0);
                break;
            }
        }
    }
}

void CDlgSelectRange::FillCommonBlocks()
{
    m_list.DeleteAllItems();
    const CString folder = GetFolderPath(FOLDER_MARKET_BLOCK);
    const CString own = folder + "UsrDefblock.def";
    CStringArray common;
    // The user's catalogue replaces the system one as the source when it exists; the two are not
    // merged.
    CPublicData::ReadIniKeys(kCommonSection, common, ::PathFileExists(own) ? own : folder + "block.def", nullptr);
    CStringArray blocks;
    GetPublicData()->LoadBlockDefinitions(kBlockNamesMode, &blocks, nullptr);
    for (INT_PTR i = 0; i < blocks.GetSize(); ++i) {
        bool ticked = false;
        for (INT_PTR k = 0; k < common.GetSize() && !ticked; ++k)
            ticked = SameName(common[k], blocks[i]);
        AddItem(blocks[i], -1, ticked);
    }
}

void CDlgSelectRange::SaveCommonBlocks(const CPtrArray& ticked)
{
    const CString file = GetFolderPath(FOLDER_MARKET_BLOCK) + "UsrDefblock.def";
    CPublicData::WriteSetting(kCommonSection, nullptr, nullptr, file);
    for (void* entry : ticked)
        if (const auto* item = static_cast<const StockRangeItem*>(entry))
            GetPublicData()->ModifyBlockEntry(BLOCK_ADD, item->name, kCommonSection);
}

void CDlgSelectRange::OnOK()
{
    if (!m_owner || !::IsWindow(m_owner->m_hWnd)) {
        EndDialog(IDOK);
        return;
    }
    // The items are deleted on each return from here on, so the owner can use the pointers it is
    // sent only while it handles the message.
    OwnedRanges ticked;
    m_list.GetCheckedItems(&ticked.list);
    if (m_use == kUseCommonBlocks) {
        SaveCommonBlocks(ticked.list);
        EndDialog(IDOK);
        return;
    }
    // An empty range is refused and the dialog stays open, whereas the common blocks above may be
    // saved with no ticks.
    if (ticked.list.GetSize() == 0) {
        ::MessageBoxA(m_hWnd, "对不起，您还没有选取分类，请重新选择！", "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    // Rebuilt before the owner is told, so the stock list already fits the new ranges when the
    // owner handles the message.
    BuildStockListFromBlocks(&ticked.list, 0);
    m_owner->SendMessage(RWM_COMPILE_DATA, kCodeNewRanges, reinterpret_cast<LPARAM>(&ticked.list));
    EndDialog(IDOK);
}

void InstallRangePicker()
{
    // The whole set is read, one hook changed and the set stored again, which keeps the hooks
    // others have installed.
    CalcHooks hooks = GetCalcHooks();
    hooks.rangePicker = [](CWnd* owner) { CDlgSelectRange::Run(owner, CDlgSelectRange::kUseRange); };
    SetCalcHooks(std::move(hooks));
}
