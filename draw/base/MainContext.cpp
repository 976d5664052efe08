/*
 * Finds the context that drawing code should use and, through its default view, the current stock.
 * It also supplies the default stock-table services, which work from the market in a page's stock
 * record. SetDefaultMainContext stores a borrowed pointer, so the context must outlive its use
 * here or be replaced first.
 */
#include "draw/base/MainContext.h"

#include <cstring>

#include "core/MarketTable.h"
#include "core/RecordHelpers.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/QKView.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"

namespace {
CMainContext* g_defaultContext = nullptr;
}

int CMainContext::FillMarketStocks(const PageStockRecord* record, CPtrArray* out, int)
{
    if (!record || !out)
        return 0;
    return CollectStocks(out, GetMarketClass(record->m_code.m_wMarket));
}

CStockInfo* CMainContext::StepMarketStock(const PageStockRecord* record, BOOL forward)
{
    if (!record)
        return nullptr;
    // The stock is looked up by its code: a lookup without a key finds none.
    CString code = GetCodeString(&record->m_code);
    return forward ? NextStockInSubMarket(code, record->m_code.m_wMarket, FIND_BY_CODE)
                   : PrevStockInSubMarket(code, record->m_code.m_wMarket, FIND_BY_CODE);
}

CMainContext* GetMainContext(CQKView* view)
{
    // The view's answer is final: a null context from it is returned without trying the main
    // window.
    if (view)
        return view->GetContextObject();
    // The message number must be nonzero, because message 0 is WM_NULL and would ask nothing.
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd() && RWM_PYM_GET_PYMMAIN) {
        LRESULT answer = ::SendMessage(main->GetSafeHwnd(), RWM_PYM_GET_PYMMAIN, 0, 0);
        if (answer)
            return reinterpret_cast<CMainContext*>(answer);
    }
    return g_defaultContext;
}

void SetDefaultMainContext(CMainContext* context) { g_defaultContext = context; }

void GetCurrentStockInfo(CStockInfo* out)
{
    CMainContext* context = GetMainContext(nullptr);
    CQKView* view = context ? context->GetDefaultView() : nullptr;
    CStockInfo* stock = view ? view->GetCurStock() : nullptr;
    // Without a stock, out keeps its former contents, so callers must prepare it beforehand.
    if (out && stock)
        out->CopyFrom(stock);
}

void CopyActiveStockHook(CStockInfo* stock, int) { GetCurrentStockInfo(stock); }
