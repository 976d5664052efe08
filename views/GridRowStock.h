#pragma once
// The pages' side of a report row's stock: its analysis page opened, or a
// block page's linked cells told. The report tables reach both through the
// hooks the first page view installs.

#include "platform/base/WinTypes.h"

class CFrameWnd;
class CWnd;
class CStockInfo;
class CQKGridTable;

namespace views {

// Opens the stock's page and shows it there with the grid's rows as the
// page's browse list. NULL when no new page frame opened: a block
// pseudo-stock switches every view to its block (unless the key is F5), a
// page view showing the stock itself takes it, and with the system flag 1
// the stock's page is opened and shown in place.
CFrameWnd* OpenStockInPage(const CStockInfo* stock, CQKGridTable* grid, CWnd* pageView, UINT key);
// A block page tells its linked views the stock, a list in a cell of a
// split page its linked cells; false for any other view.
bool TellBlockPageViews(CWnd* pageView, const CStockInfo* stock, bool withOwnView);
// A key a report grid hands on (F1, F2, F9, F10, F11 with its focus stock;
// F3, F4 and F6 without): the active page, the analysis page or the quote
// board takes it. False when no page did.
bool HandGridKeyToPage(UINT key, const CStockInfo* stock);
// Installs them into the report tables (once).
void InstallGridPageHooks();

}  // namespace views
