#pragma once
// What a report row hands to the pages: opening its stock in an analysis
// page, and telling a block page's linked cells the row's stock. Both need
// the page frames and page views, which install them; without them the grid
// opens nothing and the caller keeps its page.

#include <functional>

#include "grid/table/ReportRequestParam.h"
#include "platform/base/WinTypes.h"

class CFrameWnd;
class CWnd;
class CStockInfo;
class CQKGridTable;

// (stock, grid or NULL, page view or NULL, key) -> the page frame opened, or
// NULL when no new page opened.
using GridStockOpener = std::function<CFrameWnd*(const CStockInfo*, CQKGridTable*, CWnd*, UINT)>;
void SetGridStockOpener(GridStockOpener opener);
// Opens the stock of a row in its analysis page. The key is 13 for Enter and
// 116 (F5) when a key asked for it, else the mouse flags of a double click.
// Also called by the page frames and settings, with a NULL grid.
CFrameWnd* OpenStockFromGrid(const CStockInfo* stock, CQKGridTable* grid, CWnd* pageView, UINT key);

// (page view, stock, with the view's own stock change) -> whether the view
// is a block page and its linked views were told the stock.
using LinkedViewsNotifier = std::function<bool(CWnd*, const CStockInfo*, bool)>;
void SetLinkedViewsNotifier(LinkedViewsNotifier notifier);
bool NotifyLinkedViews(CWnd* pageView, const CStockInfo* stock, bool withOwnView);

// A report in a split page's zoomed cell gives the cells their places back
// before it opens a stock, so the stock shows in the cells linked to it. The
// page views install it; (page view) -> 1 when a cell was restored.
using SplitPaneRelay = std::function<int(CWnd*)>;
void SetSplitPaneRelay(SplitPaneRelay relay);
int RelaySplitPane(CWnd* pageView);

// An object a report table passes its focus stock to as a request of the
// stock's code list (a linked detail table); the table's owner sets it.
class IReportLinkTarget {
public:
    virtual ~IReportLinkTarget() = default;
    // The request it shows now, NULL for none.
    virtual const ReportRequestParam* GetShownRequest() = 0;
    virtual void ShowLinkedRequest(const ReportRequestParam& request, int record, int flag) = 0;
};

// The linked-table request of a stock: kind 0x110, a code-list report
// (flags 0x200), named by the first eight characters of the stock's code.
ReportRequestParam MakeLinkedCodeRequest(const CStockInfo& stock);

// The price under a point of a report (GetPriceAtPoint).
struct GridPointPrice {
    const CStockInfo* stock = nullptr;
    float price = 0;
};
// Column ids whose cells show a price.
bool IsPriceColumnId(int id);
