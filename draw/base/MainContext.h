#pragma once
// The program context object: what every drawing object and view falls
// back on when it has none of its own (the default view and through it the
// current stock), and the stock-table services the view interface asks of
// it. The page frame provides it; views may hold their own.

#include "platform/base/Array.h"
#include "platform/base/WinTypes.h"

class CQKView;
class CStockInfo;
struct PageStockRecord;

class CMainContext {
public:
    virtual ~CMainContext() = default;
    // The view drawing objects fall back on; NULL when none.
    virtual CQKView* GetDefaultView() = 0;
    // Asked to refresh after a stock switch with its redraw flag.
    virtual void RefreshContext(int, int) {}
    // Appends the stocks of the record's market to out; the count.
    virtual int FillMarketStocks(const PageStockRecord* record, CPtrArray* out, int param);
    // The next or previous stock of the record's market; NULL when none.
    virtual CStockInfo* StepMarketStock(const PageStockRecord* record, BOOL forward);
    // A formula-library function or a display command for the page (the
    // command and its request record); 0 when nothing ran. Page frames
    // carry these out.
    virtual int OpenFormulaExpress(int, void*) { return 0; }
    // The window of the page frame behind the context; NULL when none.
    virtual HWND GetFrameHwnd() { return nullptr; }
};

// With a view: the context the view holds. Otherwise what the main window
// of the calling thread answers to "PYM_GET_PYMMAIN" (0, 0), else the
// program's default context (NULL until set).
CMainContext* GetMainContext(CQKView* view);
void SetDefaultMainContext(CMainContext* context);
// Copies the current stock of the context's default view; nothing when
// there is no context, view or stock.
void GetCurrentStockInfo(CStockInfo* out);
// The stock hook of the stock tables: the active page's current stock over
// the record (the second argument is not read).
void CopyActiveStockHook(CStockInfo* stock, int unused);
