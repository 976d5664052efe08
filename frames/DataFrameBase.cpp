#include "frames/DataFrameBase.h"

#include "draw/base/QKView.h"
#include "frames/StockLists.h"

CDataFrameBase::CDataFrameBase() { SetDefaultMainContext(this); }

CDataFrameBase::~CDataFrameBase()
{
    // Any frame's end clears the default: a later lookup must not reach a
    // frame that is gone, and the next frame made sets it again.
    SetDefaultMainContext(nullptr);
}

CStockInfo* CDataFrameBase::FindStocks(const PageStockRecord* record, int* count, CPtrArray* list, int* position)
{
    return ::FindStocks(record, count, list, position);
}

CStockInfo* CDataFrameBase::NextStock(const char* code, uint16_t market) { return ::NextStock(code, market); }

CStockInfo* CDataFrameBase::PrevStock(const char* code, uint16_t market) { return ::PrevStock(code, market); }

PageStockRecord* CDataFrameBase::GetCurrentContext()
{
    CQKView* view = GetActiveViewObject();
    return view ? view->GetContextBlock() : nullptr;
}
