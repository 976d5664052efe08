// The report table's double click, Enter and F5: the focus stock goes to a
// linked table or a block page's linked cells, else its analysis page opens.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "grid/table/GridStockOpening.h"
#include "grid/table/QKGridTable.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/window/WinApp.h"

namespace {

// Built on first use, so a setter that runs during static initialisation still finds a constructed
// hook to assign to. The two hooks below work the same way.
GridStockOpener& Opener()
{
    static GridStockOpener opener;
    return opener;
}

LinkedViewsNotifier& Notifier()
{
    static LinkedViewsNotifier notifier;
    return notifier;
}

SplitPaneRelay& Relay()
{
    static SplitPaneRelay relay;
    return relay;
}

constexpr UINT kEnterKey = 13;
constexpr UINT kRankingF5 = 116;
constexpr UINT kTechnicalAnalysisCommand = 30222;

// The active page frame: the main window's active child.
CWnd* ActivePageFrame()
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    return main ? main->MDIGetActive() : nullptr;
}

}  // namespace

// Walks the runtime class chain from the object's own class to its bases and compares names, so
// the caller needs no header for the class it asks about. A null object gives false.
bool IsKindOfName(const CObject* object, const char* name)
{
    for (const CRuntimeClass* cls = object ? object->GetRuntimeClass() : nullptr; cls; cls = cls->m_pBaseClass)
        if (cls->m_lpszClassName && std::strcmp(cls->m_lpszClassName, name) == 0)
            return true;
    return false;
}

void SetGridStockOpener(GridStockOpener opener) { Opener() = std::move(opener); }

CFrameWnd* OpenStockFromGrid(const CStockInfo* stock, CQKGridTable* grid, CWnd* pageView, UINT key)
{
    // Without a stock or an installed opener nothing is opened and the result is null.
    return stock && Opener() ? Opener()(stock, grid, pageView, key) : nullptr;
}

void SetSplitPaneRelay(SplitPaneRelay relay) { Relay() = std::move(relay); }

int RelaySplitPane(CWnd* pageView) { return pageView && Relay() ? Relay()(pageView) : 0; }

void SetLinkedViewsNotifier(LinkedViewsNotifier notifier) { Notifier() = std::move(notifier); }

bool NotifyLinkedViews(CWnd* pageView, const CStockInfo* stock, bool withOwnView)
{
    // The page view is not tested here: it goes to the notifier as it is, null included, when the
    // grid stands in no page view.
    return stock && Notifier() && Notifier()(pageView, stock, withOwnView);
}

ReportRequestParam MakeLinkedCodeRequest(const CStockInfo& stock)
{
    ReportRequestParam request;
    request.kind = 0x110;
    request.flags = 0x200;
    // At most eight characters of the code go into the name field. LinkFocusRecord compares the
    // same eight bytes to tell whether a stock is already shown.
    CopyFixedText(request.blockName, sizeof request.blockName, stock.GetCode().Left(8).GetString());
    return request;
}

bool IsPriceColumnId(int id)
{
    switch (id) {
    case 10048: case 10049: case 10053: case 10054: case 10055: case 10056:
    case 10059: case 10061: case 10063: case 10069:
        return true;
    default:
        // Between 10102 and 10120 the even ids count as prices: 10104 does, 10105 does not.
        return id >= 10102 && id <= 10120 && id % 2 == 0;
    }
}

CWnd* CQKGridTable::GetOwnerPageView()
{
    // The grid stands in a report host inside a page view.
    for (CWnd* parent = GetParent(); parent; parent = parent->GetParent()) {
        // Tested before the frame check, so a page view that is itself a frame would still be
        // found. The climb ends at the first frame, which keeps it inside the page.
        if (IsKindOfName(parent, "CViewCutPage"))
            return parent;
        if (dynamic_cast<CFrameWnd*>(parent))
            break;
    }
    return nullptr;
}

namespace {

// A table put into a split page's cell is dropped into the page view that
// hosts it there; a page that is a board of its own keeps its table.
bool InSplitCell(CWnd* page)
{
    if (!page || !::IsWindow(page->GetSafeHwnd()))
        return false;
    // Starts at the page's parent, so the page's own class does not count, and stops at the first
    // frame.
    for (CWnd* up = page->GetParent(); up && !dynamic_cast<CFrameWnd*>(up); up = up->GetParent())
        if (IsKindOfName(up, "CQKSplitViewBase"))
            return true;
    return false;
}

}  // namespace

bool CQKGridTable::CanDropToView() { return InSplitCell(GetOwnerPageView()); }

// Offers the focus stock to the linked table, or to the linked views alone when no table is
// linked. The result 1 means the stock was taken, and a double click then opens nothing more. With
// check set, a stock the linked table already shows is not sent again.
int CQKGridTable::LinkFocusRecord(BOOL check)
{
    const CStockInfo* stock = GetFocusRecord();
    if (!stock)
        return 0;
    if (!m_linkedObject)
        return NotifyLinkedViews(GetOwnerPageView(), stock, false) ? 1 : 0;
    const ReportRequestParam request = MakeLinkedCodeRequest(*stock);
    if (check) {
        const ReportRequestParam* shown = m_linkedObject->GetShownRequest();
        // This return also skips NotifyLinkedViews, so the other views hear nothing when the
        // linked table already shows the stock.
        if (shown && std::strncmp(shown->blockName, request.blockName, 8) == 0)
            return 0;
    }
    m_linkedObject->ShowLinkedRequest(request, 0, 1);
    NotifyLinkedViews(GetOwnerPageView(), stock, true);
    return 1;
}

void CQKGridTable::TellChosenRecord()
{
    const CStockInfo* stock = GetFocusRecord();
    if (!stock || stock == m_lastChosen)
        return;
    // Remembered before linking, whatever LinkFocusRecord returns, so clicking the same stock
    // again does not repeat the call.
    m_lastChosen = stock;
    LinkFocusRecord(TRUE);
}

void CQKGridTable::OnLButtonDown(UINT flags, CPoint point)
{
    // The base handler comes first because TellChosenRecord reads the focus, which should by then
    // be that of this click.
    CQKGridCtrl::OnLButtonDown(flags, point);
    TellChosenRecord();
}

// Serves the mouse and the keys: for Enter or F5 flags carries the key code 13 or 116, and point
// is then not looked at. Linking comes first; opening follows only when no link took the stock.
void CQKGridTable::OnLButtonDblClk(UINT flags, CPoint point)
{
    // FALSE leaves out the already-shown check, so a double click sends the stock again even when
    // the linked table shows it.
    if (LinkFocusRecord(FALSE))
        return;
    const bool key = flags == kEnterKey || flags == kRankingF5;
    if (!key) {
        if (!OnDblClkHook(flags, point)) {
            CQKGridCtrl::OnLButtonDblClk(flags, point);
            return;
        }
        // The header's own double click fits a column to its texts; it opens nothing.
        if (GetCellFromPt(point).row < GetFixedRowCount()) {
            CQKGridCtrl::OnLButtonDblClk(flags, point);
            return;
        }
    }
    const CStockInfo* stock = GetFocusRecord();
    if (!stock) {
        if (!key)
            CQKGridCtrl::OnLButtonDblClk(flags, point);
        return;
    }
    CWnd* page = GetOwnerPageView();
    // The relay's result is not used: opening goes on below whether or not it did something.
    if (InSplitCell(page))
        RelaySplitPane(page);
    const CString settings = GetFolderPath(FOLDER_SETTING) + "FilterMenu.cfg";
    // A nonzero setting replaces the opener by a posted command. The command carries no stock, and
    // the method ends here even when there is no active page frame.
    if (ReadIniIntOr("选项", "是否优先打开技术分析图", 0, settings.GetString()) != 0) {
        if (CWnd* frame = ActivePageFrame())
            frame->PostMessage(WM_COMMAND, kTechnicalAnalysisCommand, 0);
        return;
    }
    OpenStockFromGrid(stock, this, page, flags);
}

// Finds the stock and price under a point. A hit outside the price columns falls back to column
// 10049 of the same row, so a click on the name still yields a price. On 0, out is left untouched.
int CQKGridTable::GetPriceAtPoint(GridPointPrice* out, int x, int y)
{
    const GridCellID cell = GetCellFromPt(CPoint(x, y));
    if (!out || cell.row < GetFixedRowCount() || !IsValid(cell.row, cell.col))
        return 0;
    int column = cell.col;
    const ReportColumn* descriptor = GetColumnDescriptor(0, column);
    if (!descriptor || !IsPriceColumnId(descriptor->Id()))
        column = FindColumnIndex(10049);
    const CStockInfo* stock = GetRowRecord(cell.row);
    if (column < 0 || !stock)
        return 0;
    CString text = GetItemText(cell.row, column);
    text.Trim();
    if (text.IsEmpty())
        return 0;
    out->stock = stock;
    // atof reads the leading number and gives 0 for text that does not start with one, so a filled
    // cell without a figure returns 1 with price 0.
    out->price = static_cast<float>(std::atof(text.GetString()));
    return 1;
}

// Clears the list first, so earlier entries do not survive, and returns the number of records put
// in. Empty entries and rows without a record are skipped; the count can therefore be lower than
// the number of rows.
int CQKGridTable::CollectRecords(std::vector<const CStockInfo*>* list)
{
    if (!list)
        return 0;
    list->clear();
    // A paged list in its own order is the whole list; one the server sorts
    // is known only as far as the page shown.
    if (IsServerPaged() && !IsServerSorted()) {
        std::copy_if(m_records.begin(), m_records.end(), std::back_inserter(*list),
                     [](const CStockInfo* record) { return record != nullptr; });
        return static_cast<int>(list->size());
    }
    for (int row = GetFixedRowCount(); row < GetRowCount(); ++row)
        if (const CStockInfo* record = GetRowRecord(row))
            list->push_back(record);
    return static_cast<int>(list->size());
}
