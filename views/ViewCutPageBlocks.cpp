// The block commands of a page: market lists, block lists and the special
// classifications, shown in the page or in the quote board.

#include <array>
#include <cstdlib>
#include <vector>

#include "blocks/BlockBatch.h"
#include "blocks/BlockManageDlg.h"
#include "blocks/DlgSelectRange.h"
#include "blocks/DlgSelectStock.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "draw/base/PublicData.h"
#include "frames/BlockCatalogueMenu.h"
#include "frames/FunctionCommands.h"
#include "frames/QKChildFrame.h"
#include "grid/table/QKGridTable.h"
#include "platform/base/FileSystem.h"
#include "pages/PageFrameBase.h"
#include "pages/ReportTabRecord.h"
#include "pages/TableBaseWnd.h"
#include "views/ReportTabMarket.h"
#include "views/ViewDetail.h"
#include "views/ViewCutPage.h"

namespace {

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

constexpr std::array<uint16_t, 6> kShanghaiLists = {0x1100, 0x1101, 0x1102, 0x1104, 0x1105, 0x1103};
constexpr std::array<uint16_t, 6> kShenzhenLists = {0x1200, 0x1201, 0x1202, 0x1204, 0x1205, 0x1203};

// The alternate ids of the menus map onto the plain ones.
int MapAlternateId(int id)
{
    if (InRange(id, 27475, 27495))
        return id - 1239;
    if (InRange(id, 27496, 27796))
        return id - 1232;
    if (InRange(id, 27797, 27817))
        return id - 1221;
    if (InRange(id, 27818, 27868))
        return id - 1181;
    return id;
}

constexpr int kFirstUserBlockCommand = 26237;
constexpr int kLastUserBlockCommand = 26256;
constexpr int kLastSystemBlockCommand = 26564;
constexpr uint16_t kBlockIndexMarket = 0x1400;

// The user block list of the block menus: "自选板块" first, then the user's
// blocks of "UsrDefblock.def" in file order.
CString UserBlockOfCommand(int id)
{
    CStringArray names;
    names.Add("自选板块");
    CStringArray keys;
    ReadIniSectionKeys("自定义板块", keys, GetFolderPath(FOLDER_BLOCK) + "UsrDefblock.def");
    for (int i = 0; i < keys.GetSize(); ++i)
        if (keys[i].CompareNoCase("自选板块") != 0)
            names.Add(keys[i]);
    const int index = id - kFirstUserBlockCommand;
    return index >= 0 && index < names.GetSize() ? names[index] : CString();
}

// The markets shown together with 0x5110 and 0x5210: the type and its
// eleven followers, sixteen apart.
void FillLinkedMarkets(PageStockRecord& block)
{
    const uint16_t type = block.m_code.m_wMarket;
    for (int i = 0; i < 12; ++i)
        block.m_values[i] = type == 0x5110 || type == 0x5210 ? static_cast<int16_t>(type + 16 * i) : int16_t{0};
}

// 设置自选股 and 加入到板块 of the page frames: the block manager over no
// parent, editing the user's blocks or adding the page's stock to a block.
const bool g_blockManagerCommands = [] {
    RegisterFunctionCommand(30233, [](CQKChildFrame&, UINT) { CBlockManageDlg(8, nullptr).DoModal(); });
    RegisterFunctionCommand(30208, [](CQKChildFrame&, UINT) { CBlockManageDlg(2, nullptr).DoModal(); });
    // 批量加入板块: the stocks of the report's visible rows, ticked into a block.
    RegisterFunctionCommand(30249, [](CQKChildFrame& frame, UINT) {
        auto* page = dynamic_cast<CViewCutPage*>(frame.GetActiveBaseView());
        auto* host = page && page->HostsReportWindow() ? dynamic_cast<CTableBaseWnd*>(page->GetHostedReportWindow())
                                                       : nullptr;
        CQKGridTable* grid = host ? host->GetGrid() : nullptr;
        std::vector<CStockInfo*> stocks;
        if (grid && ::IsWindow(grid->m_hWnd)) {
            std::vector<const CStockInfo*> rows;
            grid->CollectRecords(&rows);
            stocks = VisiblePageStocks(rows, grid->GetTopRowIndex(), grid->GetVisibleRowCount());
        }
        CBlockBatch(&frame, std::move(stocks)).DoModal();
    });
    // The common blocks are ticked in the range picker over the frame.
    RegisterFunctionCommand(30100, [](CQKChildFrame& frame, UINT) {
        CDlgSelectRange::Run(&frame, CDlgSelectRange::kUseCommonBlocks);
    });
    return true;
}();

// 选择股票 and 叠加股票: the stock picker over the frame switches the page to
// the picked stock or overlays it, offering the current stock's market.
void RunStockPicker(CQKChildFrame& frame, UINT id)
{
    CDlgSelectStock picker(&frame);
    picker.m_wMode = id == 30089 ? CDlgSelectStock::kOverlay : CDlgSelectStock::kSwitch;
    CQKView* view = frame.GetActiveViewObject();
    const CStockInfo* stock = view ? view->GetCurStockInfo(0) : nullptr;
    picker.m_wMarketFilter = stock ? static_cast<uint16_t>(stock->m_code.m_wMarket & 0xF000) : 0;
    picker.DoModal();
}

const bool g_stockPickerCommands = [] {
    RegisterFunctionCommandRange(30088, 30089, RunStockPicker);
    return true;
}();

// The report-tab settings list a block under a market: the third non-empty
// field of its value (the fallback key's when the block has none), when it
// is one hexadecimal value. The section is the active page's fixed tab name,
// else the block's market class ("8000" for 0x8100).
void ApplyReportTabMarket(PageStockRecord& block, const CString& name, const CString& fallbackKey)
{
    CString section;
    if (CPageFrameBase* frame = GetActivePageFrame())
        section = frame->GetPageInfo().m_strFixedTabName;
    if (section.IsEmpty())
        section.Format("%hx", static_cast<unsigned short>(block.m_code.m_wMarket & 0xF000));
    CString file = ReportTabUsrPath();
    CStringArray keys;
    if (!CPublicData::ReadIniKeys(section, keys, file) || keys.GetSize() == 0)
        file = ReportTabPath();
    CString value;
    if (!CPublicData::ReadSetting(section, name, &value, file) || value.IsEmpty())
        CPublicData::ReadSetting(section, fallbackKey, &value, file);
    if (const std::optional<uint16_t> market = ReportTabMarketOfValue(value))
        block.m_code.m_wMarket = *market;
}

}  // namespace

CString SpecialClassificationPath() { return GetFolderPath(FOLDER_BLOCK) + "UsrDefblock.def"; }

// The first command of the range names the first key, so every key of the
// section can be chosen.
int SpecialClassificationKeyIndex(int id) { return id - kFirstSpecialClassCommand; }

int CViewCutPage::OnBlockCommand(int id)
{
    PageStockRecord block = m_context;
    if (block.m_code.m_wMarket != 0x5110 && block.m_code.m_wMarket != 0x5210)
        std::fill(std::begin(block.m_values), std::end(block.m_values), int16_t{0});
    if (id == 27332) {
        // 大字报价: the report grid's large-font rows.
        auto* host = dynamic_cast<CTableBaseWnd*>(GetHostedReportWindow());
        if (CQKGridTable* grid = host ? host->GetGrid() : nullptr; grid && ::IsWindow(grid->m_hWnd))
            grid->ToggleBigFont();
        return 1;
    }
    if (InRange(id, 27281, 27291))
        return 0;
    if (id == 26217 || id == 26234 || id == 26235 || InRange(id, 27221, 27280)) {
        // The report window's own commands (dates, its ranking menu).
        if (auto* host = HostsReportWindow() ? dynamic_cast<CTableBaseWnd*>(GetHostedReportWindow()) : nullptr)
            host->ForwardCommand(id);
        return 0;
    }
    id = MapAlternateId(id);
    if ((id == 26236 || id == 26264) && !RunBlockManager(id))
        return 1;
    // A page of kind 153 keeps its kind for the list commands.
    const auto listKind = [&](int kind) { return m_context.m_nPageKind == 153 ? 153 : kind; };
    if (InRange(id, 26236, kLastUserBlockCommand)) {
        block.m_nParam = 0x8300;
        if (const CString name = UserBlockOfCommand(id); !name.IsEmpty()) {
            block.SetName(name);
            ApplyReportTabMarket(block, name, FAVORITE_BLOCK);
        }
        block.m_nPageKind = listKind(130);
    } else if (InRange(id, 26264, kLastSystemBlockCommand)) {
        block.m_nParam = 0x8200;
        CString category;
        if (const CString name = FindSystemBlockOfCommand(static_cast<UINT>(id), "block.def", &category);
            !name.IsEmpty()) {
            block.SetName(name);
            ApplyReportTabMarket(block, name, category);
        }
        block.m_nPageKind = listKind(130);
    } else if (InRange(id, 26576, 26636)) {
        const int type = FindSubMarketTypeById(id);
        if (type < 0 || type == 0xFFFF)
            return 0;
        block.m_nPageKind = listKind(130);
        block.m_nParam = 0x8100;
        block.m_code.m_wMarket = static_cast<uint16_t>(type);
        FillLinkedMarkets(block);
    } else if (InRange(id, 26637, 27037)) {
        const int type = FindSubMarketTypeById(id);
        block.m_code.m_wMarket = static_cast<uint16_t>(type < 0 ? 0xFFFF : type);
        if (m_context.m_nPageKind != 114) {
            block.m_nPageKind = listKind(130);
            block.m_nParam = 0x8100;
            FillLinkedMarkets(block);
        }
    } else if (InRange(id, 27108, 27188)) {
        const int type = FindSubMarketTypeById(id - 471);
        block.m_nPageKind = listKind(272);
        block.m_nParam = 0x804A;
        block.m_code.m_wMarket = static_cast<uint16_t>(type < 0 ? 0xFFFF : type);
        ShowListInMultiPage(&block);
        return 1;
    } else if (InRange(id, 27209, 27219)) {
        CMarketData* blocks = GetMarketInfoByType(kBlockIndexMarket);
        const int index = id - 27209;
        if (!blocks || index >= blocks->m_nSubMarkets)
            return 0;
        block.m_nPageKind = 130;
        block.m_nParam = 0x8100;
        block.m_code.m_wMarket = blocks->m_subMarkets[index].m_wType;
    } else if (InRange(id, 26229, 26232)) {
        block.m_nPageKind = 131;
        block.m_nParam = 0x8A00 + 0x100 * (id - 26229);
        block.m_code.m_wMarket = 0x1101;
    } else if (id == 26233) {
        // 买卖盘明细: the detail page of the report's focus stock.
        block.m_nPageKind = 104;
        auto* host = dynamic_cast<CTableBaseWnd*>(GetHostedReportWindow());
        if (CQKGridTable* grid = host ? host->GetGrid() : nullptr)
            if (const CStockInfo* focus = grid->GetFocusRecord())
                block.m_code = focus->m_code;
        ShowContextInPage(&block, 26023, TRUE);
        return 1;
    } else if (InRange(id, 26202, 26207)) {
        block.m_nPageKind = 130;
        block.m_nParam = 0x8100;
        block.m_code.m_wMarket = kShanghaiLists[static_cast<size_t>(id - 26202)];
    } else if (InRange(id, 26211, 26216)) {
        block.m_nPageKind = 130;
        block.m_nParam = 0x8100;
        block.m_code.m_wMarket = kShenzhenLists[static_cast<size_t>(id - 26211)];
    } else if (InRange(id, 26221, 26226)) {
        block.m_nPageKind = 130;
        block.m_nParam = 0x8100;
        block.m_code.m_wMarket = 0xFFFF;
    } else if (InRange(id, kFirstSpecialClassCommand, 27107)) {
        CStringArray keys;
        ReadIniSectionKeys("@股票特别分类@", keys, SpecialClassificationPath());
        block.m_nParam = 0x8200;
        const int index = SpecialClassificationKeyIndex(id);
        if (index >= 0 && index < keys.GetSize()) {
            block.SetName(keys[index]);
            if (GetPublicData()->IsBlockName(keys[index]))
                block.m_nParam = 0x8300;
        }
        block.m_nPageKind = listKind(130);
    } else if (InRange(id, 27293, 27295) || InRange(id, 27302, 27304)) {
        static constexpr uint16_t markets[] = {0x1101, 0x1102, 0x1103};
        block.m_nPageKind = 272;
        block.m_nParam = 0x140;
        block.m_code.m_wMarket = markets[(id >= 27302 ? id - 27302 : id - 27293)] + (id >= 27302 ? 0x100 : 0);
    } else if (id != 27292 && id != 27296 && id != 27297) {
        return 0;
    }
    ShowBlock(id, block);
    return 1;
}

bool CViewCutPage::RunBlockManager(int id)
{
    CBlockManageDlg manager(id == 26236 ? 8 : 4, this);
    // The program may end while the manager stands (a request to end from
    // outside), closing this page under it: nothing of the page is read then.
    const HWND page = m_hWnd;
    const INT_PTR result = manager.DoModal();
    if (!::IsWindow(page))
        return false;
    auto* host = HostsReportWindow() ? dynamic_cast<CTableBaseWnd*>(GetHostedReportWindow()) : nullptr;
    CQKGridTable* grid = host ? host->GetGrid() : nullptr;
    if (result != IDCANCEL || !grid)
        return false;
    // The report shows again what its tab names, as the manager left it.
    CPymCoolTab& strip = host->GetTabStrip();
    const int tab = strip.GetCurSel();
    const CString text = tab >= 0 ? strip.GetItemText(tab).Left(260) : CString();
    if (text.IsEmpty())
        return true;
    ReportRequestParam request = grid->GetRequestParam();
    const bool exists = ::PathFileExists(GetFolderPath(FOLDER_BLOCK) + text + ".blk") != FALSE;
    request.SetBlockName(exists ? text.GetString() : "");
    grid->SetRequestParam(request);
    return exists;
}

void CViewCutPage::ShowBlock(int id, PageStockRecord& block)
{
    // A report analysis page whose report computes for blocks takes it there.
    if (dynamic_cast<CViewReportAnalysis*>(this)) {
        auto* host = HostsReportWindow() ? dynamic_cast<CTableBaseWnd*>(GetHostedReportWindow()) : nullptr;
        CQKGridTable* grid = host ? host->GetGrid() : nullptr;
        if (grid && ::IsWindow(grid->m_hWnd) && grid->HandleBlockCommand(id, ReportRequestOf(block)))
            return;
    }
    // The star field shows the block's stocks.
    if (m_context.m_nPageKind == 114) {
        block.m_nPageKind = 114;
        SetContextBlock(&block);
        ExecuteViewCommand(nullptr, 30234, nullptr);
        return;
    }
    ShowContextInPage(&block, 0, TRUE);
}
