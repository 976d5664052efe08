#include "draw/base/HostLinks.h"

#include <memory>

#include "core/ExRightsTable.h"
#include "core/FinanceTable.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "draw/base/PublicData.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "platform/controls/MessageBox.h"
#include "platform/gdi/ImageList.h"

namespace {

std::unique_ptr<FundFlowStore>& FundFlows()
{
    static std::unique_ptr<FundFlowStore> store;
    return store;
}

StockCode& DefaultCode()
{
    static StockCode code;
    return code;
}

// The notify function of the host links; the formula library calls it
// with four values that this program does not act on.
void PublicDataNotify(int32_t, int32_t, int32_t, int32_t) {}

}  // namespace

int LoadChartImages(CPublicData* data, void* host, void* allocHook, void* releaseHook, void* codeMap, void* end)
{
    if (!data)
        return 0;
    CPtrArray& links = data->m_hostLinks;
    if (links.GetSize() > 0)
        return static_cast<int>(links.GetSize());
    data->m_pFormulaTable = new CSymbolMap;
    data->m_pSecondTable = new CSymbolMap;
    data->m_pBuiltinTable = new CSymbolMap;
    // The program's own engine compiles with the same tables the library fills.
    SetEngineTables(data->m_pFormulaTable, data->m_pSecondTable, data->m_pBuiltinTable);
    // The built-ins are the program's own: the formula library keeps a
    // private copy of the engine, whose functions would read its own data
    // source instead of the one a scan or chart sets on this side.
    RegisterBuiltinFunctions(&data->m_pBuiltinTable);
    links.Add(data->m_pFormulaTable);
    links.Add(data->m_pSecondTable);
    links.Add(data->m_pBuiltinTable);
    links.Add(reinterpret_cast<void*>(&PublicDataNotify));
    links.Add(data->m_defaultSource.get());
    links.Add(&data->m_nSecondValue);
    data->m_imageList = std::make_unique<CImageList>();
    if (!data->m_imageList->Create(CHART_IMAGES_ID, 16, 0, CHART_IMAGES_MASK))
        AfxMessageBox("图片装入不成功,和图片相关的显示将无法进行!");
    data->m_pImageList = data->m_imageList.get();
    links.Add(data->m_pImageList);
    for (void* item : {host, allocHook, releaseHook, codeMap, end}) {
        if (!item)
            break;
        links.Add(item);
    }
    return static_cast<int>(links.GetSize());
}

FundFlowStore* GetFundFlowStore()
{
    if (!FundFlows())
        FundFlows() = std::make_unique<FundFlowStore>();
    return FundFlows().get();
}

void ShutDownDrawLib()
{
    FundFlows().reset();
    FreeFinanceMap(TRUE);
    FreeExRightsMap(TRUE);
}

CStockInfo* FindStockOrDefault(const StockCode* code, BOOL create)
{
    if (code)
        return FindStockByCode(code, create);
    if (DefaultCode().GetCode().IsEmpty())
        return nullptr;
    return FindStockByCode(&DefaultCode(), create);
}

void SetDefaultStockCode(const StockCode& code) { DefaultCode() = code; }

CStockInfo* LookupStockByName(const char* codeText, BOOL create)
{
    if (!codeText || !*codeText)
        return FindStockOrDefault(nullptr, create);
    return FindStock(codeText, 0, FIND_BY_CODE | (create ? 0 : FIND_NO_PLACEHOLDER), create);
}

int GetDrawLibGlobal() { return 1; }
