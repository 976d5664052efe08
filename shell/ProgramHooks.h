#pragma once
// What the program hands the drawing layers once it runs: where the Hong
// Kong restriction of the login answer is read, the list of common
// indicators, the indicator commands of the main context and the shell's
// opening of a figure's link. The layers below cannot reach these
// themselves; main() installs them before the first page opens.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/StockCode.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CExpression;
class CQKChildFrame;
struct ExpressRequest;

// The restriction the quote server's login answer gave (0: none).
int HongKongQuoteRestriction();

// The name of common indicator `index` (the program-wide list, in order);
// empty outside the list.
CString CommonIndicatorName(int index);

// The formula an indicator title names: technical indicators first, then
// the other formula kinds; a name carrying "-公式未定义" is tried without it.
// Null when the formula table holds none.
CExpression* FindIndicatorFormula(const CString& name);

// The formula library's request for one indicator command: 28720 its usage
// text (0x200), 28721 its parameters (0x300), 28723 the editor on it (0x100),
// 28735 the editor on a new formula (0xF00); 0 for any other command.
int IndicatorCommandRequestType(UINT id);

// Carries out an indicator command of a figure for the formula of that name
// through `open` (the library's request entry): TRUE when the command is
// one of the main context's (28719 needs nothing more) and the formula
// exists; FALSE otherwise, with nothing asked.
using ExpressOpener = std::function<LRESULT(ExpressRequest& request)>;
BOOL RunIndicatorCommand(UINT id, const CString& name, const ExpressOpener& open);

// Opens a figure's link with the desktop's handler; FALSE when the shell
// could not.
BOOL OpenFigureLink(const CString& link);

// The order-entry bar's requests that every page frame sends with its own
// while the main frame's bar is a live, visible window: the quote of the
// first listed stock, the code lists of both lists and, for stocks that need
// it, the extra list request. The number of requests appended.
int GatherOrderEntryRequests(BYTE serial, CPtrArray* requests, CWordArray* lengths);

// A tab-strip button's page action: 0 the web browser page showing the
// command in its information view, 1 the command opened as a file by its
// type. FALSE when nothing opened.
BOOL OpenTabButtonPage(int action, const CString& command);

// A link of the user's own information menu, run as an information tree
// link on the frame.
void OpenUserInfoLink(CQKChildFrame& frame, const CString& link);

// Opens a stock a report table picked for the daily chart in its page: the
// active page frame takes it as a chosen stock, as it does the keyboard
// wizard's. FALSE without a stock or a page frame.
class CStockInfo;
BOOL OpenPickedStock(CStockInfo* stock);

// The index codes of the status bar's ticker (every page, in order, each
// code once); none without the main frame's status window.
std::vector<StockCode> TickerIndexCodes();

// A service-tree "express" item on the frame's page (a chart page showing a
// real stock, turned to its technical-analysis chart first): without a kind
// the formula manager, "Tech" the indicator of that name on the chart,
// "Select" the library's screening of that name. FALSE when nothing opened
// (no such page, stock, library or indicator).
BOOL RunServiceTreeExpress(CQKChildFrame& frame, const CString& name, const CString& kind);

// The 64-byte request (type 0x0408) for the server's file of a block: the
// serial at 2, the owner key at 4, the length 64 at 16 and the block name in
// GBK (at most 32 bytes) at 24.
std::array<uint8_t, 64> BuildBlockFileRequest(const char* blockName, uint32_t owner, uint8_t serial);
// Sends it through the active page frame; nothing without one.
void RequestBlockFile(const char* blockName, UINT owner);

// The information file request of an "InfoTree.ini" item for a stock (the
// page frame's exchange information): type 0x0502 under the path key
// "%s特色资讯路径", the item's section as provider. Empty when none can be built.
std::vector<uint8_t> BuildExchangeInfoRequest(const StockCode* stock, uint8_t serial, uint32_t owner,
                                              const CString& section, const CString& key);

// Stores (TRUE) or reloads (FALSE) the user's line studies of a chart figure
// in the stock's file; nothing for anything but a chart figure.
class CQKBase;
void SaveFigureUserLines(CQKBase* figure, const StockCode* stock, BOOL store);

// The block a text file is imported into from a page: the current report
// tab's name when the page is a cell of a split page with a report table;
// empty otherwise.
class CQKBaseView;
CString ReportTabImportBlock(CQKBaseView* page);

// The check of 大字报价 (27332): on exactly when the frame's page has a live
// report grid in large-font mode.
class CCmdUI;
void UpdateLargeFontCheck(CQKChildFrame& frame, CCmdUI* ui);
// The history window's cells: the right one's pages and the link between them.
void InstallHistoryWindowHooks();

// The main frame's dialog bar across the top, which the quick popups are
// placed by; NULL without the main frame or the bar.
HWND MainDialogBarWindow();

// Installs all of the above where the layers look for them, with the page
// frames' other reaches into the shell and its dialogs (the new-page flow of
// the tab strip, the screen capture of the block menu).
void InstallProgramHooks();
