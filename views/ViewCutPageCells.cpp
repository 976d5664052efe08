// The cells of a page (two page views in a splitter, divided again as
// needed) and the page's record of the page file.

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "frames/CutPageBox.h"
#include "platform/base/Archive.h"
#include "pages/PageFrameBase.h"
#include "pages/PageSettings.h"
#include "pages/QKDoc.h"
#include "pages/QKSplitViewBase.h"
#include "pages/QKSplitterWnd.h"
#include "pages/TableBaseWnd.h"
#include "views/ST_SplitterWnd.h"
#include "views/ViewCutPage.h"

namespace {

// Divides a page window into a tree of nested page views, and stores or restores that tree through
// an archive. SplitCell, SplitWithSideView and LoadSplit each build a splitter with two
// CViewCutPage panes, then call RenumberCells, which walks the tree from the top page and rebuilds
// the top page's m_frameViews. Linked-stock lookups and calls passed between views run over that
// list, so it must be rebuilt after a change to the tree. Storing copies the splitter's sizes into
// m_cellGeometry; loading reads those words first, creates the cells, then applies the sizes.
bool IsLive(const CWnd* wnd) { return wnd && ::IsWindow(wnd->m_hWnd); }

// Packs a row or column size into one word of the page file: the current size in the low 16 bits,
// the minimum in the high 16. Current 300 with minimum 20 gives 0x0014012C, which LowHalf and
// HighHalf take apart again. Sizes above 65535 lose their upper bits.
uint32_t SizeWord(int current, int minimum)
{
    return (static_cast<uint32_t>(current) & 0xFFFFu) | (static_cast<uint32_t>(minimum) << 16);
}
int LowHalf(uint32_t word) { return static_cast<int>(word & 0xFFFFu); }
int HighHalf(uint32_t word) { return static_cast<int>(word >> 16); }

}  // namespace

// More than a test: when the splitter's window has been destroyed but the object remains, the
// object is deleted here and the pointer cleared. A pointer to m_pCellSplitter taken earlier may
// therefore be stale after this call.
BOOL CViewCutPage::HasSplitter()
{
    if (!m_pCellSplitter)
        return FALSE;
    if (IsLive(m_pCellSplitter))
        return TRUE;
    delete m_pCellSplitter;
    m_pCellSplitter = nullptr;
    return FALSE;
}

// The page whose division holds this view, or null for a top page. A cell's window parent is the
// splitter, so that one level is stepped over before the parent is tested.
CViewCutPage* CViewCutPage::GetParentCell()
{
    if (!m_hWnd)
        return nullptr;
    CWnd* parent = GetParent();
    if (parent && dynamic_cast<CSplitterWnd*>(parent))
        parent = parent->GetParent();
    return dynamic_cast<CViewCutPage*>(parent);
}

// Climbs parent cells until there is none; a page outside any division gets itself, so the result
// is never null. The top page owns the m_frameViews list that the whole tree shares.
CViewCutPage* CViewCutPage::GetTopPageView()
{
    CViewCutPage* top = this;
    for (CViewCutPage* up = GetParentCell(); up; up = up->GetParentCell())
        top = up;
    return top;
}

// Expects m_pCellSplitter to be created already with room for this row and column. The new cell
// starts with a copy of this page's context; null comes back when the view can't be made, and
// SplitCell and LoadSplit test the cell pointers before using them.
CViewCutPage* CViewCutPage::MakeCell(int row, int col)
{
    if (!m_pCellSplitter->CreateView(row, col, RUNTIME_CLASS(CViewCutPage), CSize(0, 0), nullptr))
        return nullptr;
    auto* cell = dynamic_cast<CViewCutPage*>(m_pCellSplitter->GetPane(row, col));
    if (cell) {
        cell->m_context = m_context;
    }
    return cell;
}

// Mode 1 stacks two cells in two rows, mode 2 puts them side by side in two columns; other values
// are refused. Only an empty page that isn't yet divided can be split this way, since the cells
// cover its whole area.
BOOL CViewCutPage::SplitCell(int mode)
{
    if (HasSplitter() || !IsEmptyPage() || mode == 0)
        return FALSE;
    if (mode != 1 && mode != 2)
        return FALSE;
    AddViewStyle(0x40, TRUE);
    m_nSplitMode = mode;
    const int rows = mode == 1 ? 2 : 1;
    const int cols = mode == 1 ? 1 : 2;
    m_pCellSplitter = new ST_SplitterWnd(0, mode == 2);
    if (!m_pCellSplitter->CreateStatic(this, rows, cols, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) {
        delete m_pCellSplitter;
        m_pCellSplitter = nullptr;
        m_nSplitMode = 0;
        return FALSE;
    }
    m_pCellSplitter->SetSplitMode(5);
    m_pFirstCell = MakeCell(0, 0);
    // The second cell sits at row 1, column 0 in mode 1 and at row 0, column 1 in mode 2.
    m_pSecondCell = MakeCell(mode == 1 ? 1 : 0, mode == 1 ? 0 : 1);
    CRect area;
    GetClientRect(&area);
    // Integer division shares the area evenly: a height of 601 in mode 1 gives each row 300, and
    // the odd pixel is left to the splitter's layout.
    for (int r = 0; r < rows; ++r)
        m_pCellSplitter->SetRowInfo(r, area.Height() / rows, 0);
    for (int c = 0; c < cols; ++c)
        m_pCellSplitter->SetColumnInfo(c, area.Width() / cols, 0);
    LayoutSplitter();
    for (CViewCutPage* cell : {m_pFirstCell, m_pSecondCell})
        if (cell)
            cell->LayoutContent(RECT{}, -1);
    RenumberCells();
    return TRUE;
}

// Doesn't test m_pCellSplitter, so callers must have a live splitter. The move comes first so that
// the layout is worked out for the new size.
void CViewCutPage::LayoutSplitter()
{
    CRect area;
    GetClientRect(&area);
    m_pCellSplitter->MoveWindow(&area, TRUE);
    m_pCellSplitter->RecalcLayout();
}

BOOL CViewCutPage::ToggleCellMaximized() { return CQKSplitterWnd::ToggleMaximizeAbove(this) > 0; }

BOOL CViewCutPage::IsCellMaximized() { return CQKSplitterWnd::IsMaximizedAbove(this); }

namespace {

// The split-page cell the page is shown in: the first one up its parents,
// short of a splitter of the page's own cells or a window already gone.
CQKSplitViewBase* EnclosingSplitCell(CWnd* page)
{
    for (CWnd* at = page; at; at = at->GetParent()) {
        // The window test comes before GetParent is asked for the next step. Because the search
        // stops at a splitter, inserting or deleting does nothing for a cell of a page's own
        // division.
        if (!::IsWindow(at->m_hWnd) || dynamic_cast<CSplitterWnd*>(at))
            return nullptr;
        if (auto* cell = dynamic_cast<CQKSplitViewBase*>(at))
            return cell;
    }
    return nullptr;
}

}  // namespace

// The argument serves two purposes: normally it says on which side the new cell goes, but the
// value kZoomCellCommand turns the call into the zoom toggle, which returns null because no cell
// is made.
CWnd* CViewCutPage::InsertCellRight(BOOL before)
{
    // 放大/缩小单元 divides nothing: the splitters above give the page's
    // cell the whole page, or the page back.
    if (before == kZoomCellCommand) {
        ToggleCellMaximized();
        return nullptr;
    }
    CQKSplitViewBase* cell = EnclosingSplitCell(this);
    return cell ? cell->InsertCell(TRUE, before) : nullptr;
}

CWnd* CViewCutPage::InsertCellBelow(BOOL before)
{
    CQKSplitViewBase* cell = EnclosingSplitCell(this);
    return cell ? cell->InsertCell(FALSE, before) : nullptr;
}

BOOL CViewCutPage::DeleteCell()
{
    // The page goes with its cell: nothing of it is touched after.
    CQKSplitViewBase* cell = EnclosingSplitCell(this);
    return cell ? cell->RemoveCell() : FALSE;
}

// Undoes a division of either kind, and also works when there is none. The page's record of the
// current view is dropped first, before the cells it might name are destroyed.
void CViewCutPage::RemoveCells()
{
    ForgetCurrentPageView();
    // RenumberCells below follows these two pointers, so they must be null by then or the rebuilt
    // list would again hold the destroyed cells.
    m_pFirstCell = m_pSecondCell = nullptr;
    if (m_pCellSplitter) {
        // Destroying the splitter window takes the cell windows with it as its children. The
        // splitter object was made with new and is still deleted separately.
        if (IsLive(m_pCellSplitter))
            m_pCellSplitter->DestroyWindow();
        delete m_pCellSplitter;
        m_pCellSplitter = nullptr;
    }
    m_nSplitMode = 0;
    m_bSideView = false;
    RemoveViewStyle(0x40, TRUE);
    RenumberCells();
    Invalidate(FALSE);
}

// Puts the page's content in the first cell and a side view in the second. Unlike SplitCell it
// doesn't ask for an empty page, and each failing path puts the former split mode back.
BOOL CViewCutPage::SplitWithSideView(int mode)
{
    if (HasSplitter())
        return FALSE;
    if (CCutPageBox* box = GetFloatingBox(); box && ::IsWindow(box->m_hWnd))
        box->ShowWindow(SW_HIDE);
    const int oldMode = m_nSplitMode;
    m_nSplitMode = mode;
    if (mode != 1 && mode != 2) {
        m_nSplitMode = oldMode;
        return FALSE;
    }
    const int rows = mode == 1 ? 2 : 1;
    const int cols = mode == 1 ? 1 : 2;
    m_pCellSplitter = new ST_SplitterWnd(0, mode == 2);
    if (!m_pCellSplitter->CreateStatic(this, rows, cols, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) {
        delete m_pCellSplitter;
        m_pCellSplitter = nullptr;
        m_nSplitMode = oldMode;
        return FALSE;
    }
    m_pCellSplitter->SetSplitMode(5);
    const int sideRow = mode == 1 ? 1 : 0;
    const int sideCol = mode == 1 ? 0 : 1;
    // Both views must exist. If the second fails, destroying the splitter window also removes the
    // first, so the page is left undivided instead of half built.
    if (!m_pCellSplitter->CreateView(0, 0, RUNTIME_CLASS(CViewCutPage), CSize(0, 0), nullptr) ||
        !m_pCellSplitter->CreateView(sideRow, sideCol, RUNTIME_CLASS(CViewCutPage), CSize(0, 0), nullptr)) {
        m_pCellSplitter->DestroyWindow();
        delete m_pCellSplitter;
        m_pCellSplitter = nullptr;
        m_nSplitMode = oldMode;
        return FALSE;
    }
    m_bSideView = true;
    auto* first = dynamic_cast<CViewCutPage*>(m_pCellSplitter->GetPane(0, 0));
    auto* side = dynamic_cast<CViewCutPage*>(m_pCellSplitter->GetPane(sideRow, sideCol));
    m_pFirstCell = first;
    m_pSecondCell = side;
    // The content takes the page's stock and kind and builds its panes
    // again; the side view only holds the block and asks for its data.
    if (first)
        first->ChangeStock(&m_context, 1, 1, 0, 0);
    if (side) {
        side->SetContextBlock(&m_context);
        side->OnInitialUpdate();
        side->Refresh();
    }

    // The parent's area in this page's coordinates: every row the whole
    // height, the side column its fixed width and the content the rest.
    CRect area;
    if (CWnd* parent = GetParent()) {
        parent->GetClientRect(&area);
        parent->MapWindowPoints(this, &area);
    } else {
        GetClientRect(&area);
    }
    for (int r = 0; r < rows; ++r)
        m_pCellSplitter->SetRowInfo(r, area.Height(), 0);
    if (cols == 2) {
        // The content column gets what the side view leaves. The lower bound of 0 matters when the
        // parent is narrower than kSideViewWidth, where the difference would be negative.
        m_pCellSplitter->SetColumnInfo(0, std::max(0, area.Width() - kSideViewWidth), 0);
        m_pCellSplitter->SetColumnInfo(1, kSideViewWidth, 0);
    } else {
        m_pCellSplitter->SetColumnInfo(0, area.Width(), 0);
    }
    m_pCellSplitter->RecalcLayout();
    m_pCellSplitter->MoveWindow(&area, TRUE);
    m_pCellSplitter->RecalcLayout();
    RenumberCells();
    // Data is requested only after the cells have their sizes and numbers. The first cell then
    // becomes the frame's active view in place of the page it now covers.
    if (first) {
        first->RequestData();
        if (CFrameWnd* frame = GetParentFrame())
            frame->SetActiveView(first, FALSE);
    }
    return TRUE;
}

// A toggle that acts on the top page, whichever cell received the command. An existing side view
// is removed, the page made active again and its data requested anew; otherwise the page is split
// in mode 2, which SplitWithSideView refuses if an ordinary division is already there.
void CViewCutPage::OnSideViewCommand()
{
    CViewCutPage* page = GetTopPageView();
    if (page->m_bSideView && page->HasSplitter()) {
        page->RemoveCells();
        if (CFrameWnd* frame = page->GetParentFrame())
            frame->SetActiveView(page, FALSE);
        page->RequestData();
        return;
    }
    page->SplitWithSideView(2);
}

// Enabled in exactly the cases where the toggle can act: the side view is shown, or the page has
// no division at all. A page divided by SplitCell gets a disabled, unchecked command.
void CViewCutPage::OnUpdateSideViewCommand(CCmdUI* ui)
{
    CViewCutPage* page = GetTopPageView();
    const bool shown = page->m_bSideView && page->HasSplitter();
    ui->Enable(shown || !page->HasSplitter());
    ui->SetCheck(shown ? 1 : 0);
}

// Takes one of two routes. A view without style 2 hands the call to its partner and returns the
// partner's result; a view with style 2 hands it to the other views of the frame and returns how
// many it called, not the sum of their results.
int CViewCutPage::PassToFrameViews(int a, FramePassRecord* pass)
{
    if (!HasViewStyle(2)) {
        // A page and its side panel are each other's partner: a call that
        // comes back from the partner stops here.
        static bool passing = false;
        if (!m_pPartner || passing)
            return 0;
        passing = true;
        const int result = static_cast<CQKView*>(m_pPartner)->PassToFrameViews(a, pass);
        passing = false;
        return result;
    }
    if (pass) {
        // The record travels with the call, so its counter lets only one view fan out. The first
        // raises it from 0 to 1; views with style 2 that are handed the same record then return 0
        // here, which stops them from calling one another in turn.
        if (pass->counter >= 1)
            return 0;
        ++pass->counter;
    }
    if (a == 1)
        return 0;
    int passed = 0;
    for (CQKView* content : FrameContents()) {
        content->PassToFrameViews(a, pass);
        ++passed;
    }
    return passed;
}

std::vector<CQKView*> CViewCutPage::FrameContents()
{
    // The frame's pages are the cells of this page's division, or, for a
    // unit of a split page, the units the page's cells show; a cell locked
    // to its unit takes no part.
    std::vector<CQKView*> contents;
    for (CViewCutPage* view : GetTopPageView()->m_frameViews) {
        if (view->HasViewStyle(0x800))
            continue;
        // A cell that shows another view inside itself is represented by that content view. The
        // comparison with this page is made after the exchange, so a content view doesn't find
        // itself through its cell.
        CViewCutPage* content = view->GetContentView() ? view->GetContentView() : view;
        if (content != this)
            contents.push_back(content);
    }
    if (auto* unitCell = dynamic_cast<CQKSplitViewBase*>(GetParent())) {
        for (CQKSplitViewBase* cell : unitCell->FrameCells()) {
            if ((cell->m_dwViewStyle & kCellUnitLocked) != 0)
                continue;
            auto* unit = dynamic_cast<CQKView*>(cell->GetActiveWnd());
            if (unit && unit != static_cast<CQKView*>(this))
                contents.push_back(unit);
        }
    }
    return contents;
}

// Rebuilds the list and the numbers from nothing, always from the top page, so it may be called on
// any cell of the tree. Clearing first removes pointers to cells that are gone.
void CViewCutPage::RenumberCells()
{
    CViewCutPage* top = GetTopPageView();
    top->m_frameViews.clear();
    uint16_t counter = 1;
    NumberCells(top, &counter);
}

// Visits each cell before its own sub-cells, and the first cell's branch before the second. The
// counter starts at 1 and is raised before use: a first cell gets 2, its two sub-cells 3 and 4,
// and the second cell 5. The list ends up in the same order as the numbers.
void CViewCutPage::NumberCells(CViewCutPage* node, uint16_t* counter)
{
    for (CViewCutPage* cell : {node->m_pFirstCell, node->m_pSecondCell}) {
        if (!cell)
            continue;
        cell->SetCellNumber(++*counter);
        GetTopPageView()->m_frameViews.push_back(cell);
        NumberCells(cell, counter);
    }
}

// Fills the list with the numbers of the cells linked to this one. The setting stored under this
// cell's number for the named page comes first; if it yields nothing, every unlocked cell of the
// tree is listed, this one included. Returns the list's length.
int CViewCutPage::CollectLinkedNumbers(CStringArray& list)
{
    list.RemoveAll();
    CString number;
    number.Format("%i", static_cast<int>(GetCellNumber()));
    if (auto* frame = dynamic_cast<CPageFrameBase*>(GetParentFrame());
        frame && !frame->GetPageInfo().m_strName.IsEmpty())
        GetPageSettings().ReadPageList(number, list, frame->GetPageInfo().m_strName);
    if (list.GetSize() == 0) {
        for (CViewCutPage* cell : GetTopPageView()->m_frameViews) {
            if (cell->HasViewStyle(0x800))
                continue;
            CString text;
            text.Format("%i", static_cast<int>(cell->GetCellNumber()));
            list.Add(text);
        }
    }
    return static_cast<int>(list.GetSize());
}

// Spaces around the number are ignored, and text that doesn't start with a number is looked up as
// 0. Cells with style 0x800 are passed over, so a locked cell's number gives null.
CViewCutPage* CViewCutPage::FindCellByNumber(const CString& number)
{
    CString wanted = number;
    wanted.Trim();
    const int value = std::atoi(wanted.GetString());
    for (CViewCutPage* cell : GetTopPageView()->m_frameViews)
        if (!cell->HasViewStyle(0x800) && cell->MatchCellNumber(value))
            return cell;
    return nullptr;
}

// Gives the linked cells a new stock and returns how many changed. The list may name this cell, a
// cell that no longer exists, an empty one, or one already on that stock; those are skipped and
// not counted.
int CViewCutPage::ShowStockInLinkedCells(const StockCode& code)
{
    if (GetCellNumber() == kNoCellNumber)
        return 0;
    CStringArray numbers;
    CollectLinkedNumbers(numbers);
    int shown = 0;
    for (int i = 0; i < numbers.GetSize(); ++i) {
        CViewCutPage* cell = FindCellByNumber(numbers[i]);
        if (!cell || cell == this || cell->IsEmptyPage() || cell->m_context.m_code == code)
            continue;
        // Starting from the cell's own context keeps its page kind and parameters; only the stock
        // code is replaced.
        PageStockRecord block = cell->m_context;
        block.m_code = code;
        cell->ChangeStock(&block, 1, 1, 0, 0);
        cell->LayoutContent(RECT{}, -1);
        cell->RequestData();
        cell->Invalidate(FALSE);
        ++shown;
    }
    return shown;
}

// --- geometry ------------------------------------------------------------------------------------

void CViewCutPage::ReadGeometryFromSplitter()
{
    if (!HasSplitter())
        return;
    int cur = 0;
    int min = 0;
    // The ratio is kept as the bits of its float, not rounded to a whole number: 0.5 becomes
    // 0x3F000000 and comes back exactly.
    const uint32_t ratio = std::bit_cast<uint32_t>(*m_pCellSplitter->GetSplitRatio());
    if (m_nSplitMode == 1) {
        m_cellGeometry[0] = ratio;
        m_pCellSplitter->GetRowInfo(0, cur, min);
        m_cellGeometry[1] = SizeWord(cur, min);
        m_pCellSplitter->GetColumnInfo(0, cur, min);
        m_cellGeometry[2] = SizeWord(cur, min);
        m_pCellSplitter->GetRowInfo(1, cur, min);
        m_cellGeometry[3] = SizeWord(cur, min);
    } else {
        m_pCellSplitter->GetColumnInfo(0, cur, min);
        m_cellGeometry[0] = SizeWord(cur, min);
        m_cellGeometry[1] = ratio;
        m_pCellSplitter->GetColumnInfo(1, cur, min);
        m_cellGeometry[2] = SizeWord(cur, min);
        m_pCellSplitter->GetRowInfo(0, cur, min);
        m_cellGeometry[3] = SizeWord(cur, min);
    }
}

// Needs m_nSplitMode set and the splitter's panes created, since the mode decides how the words
// are read and the sizes go straight to rows and columns.
void CViewCutPage::ApplyGeometryToSplitter()
{
    const uint32_t* w = m_cellGeometry;
    if (m_nSplitMode == 1) {
        m_pCellSplitter->SetSplitRatio(std::bit_cast<float>(w[0]));
        m_pCellSplitter->SetRowInfo(0, LowHalf(w[1]), HighHalf(w[1]));
        m_pCellSplitter->SetColumnInfo(0, LowHalf(w[2]), HighHalf(w[2]));
        m_pCellSplitter->SetRowInfo(1, LowHalf(w[3]), HighHalf(w[3]));
    } else {
        m_pCellSplitter->SetColumnInfo(0, LowHalf(w[0]), HighHalf(w[0]));
        m_pCellSplitter->SetSplitRatio(std::bit_cast<float>(w[1]));
        m_pCellSplitter->SetColumnInfo(1, LowHalf(w[2]), HighHalf(w[2]));
        m_pCellSplitter->SetRowInfo(0, LowHalf(w[3]), HighHalf(w[3]));
    }
}

// --- the page file record ------------------------------------------------------------------------

void CViewCutPage::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        CViewCutPage* content = GetContentView();
        if (content) {
            // What is shown in the cell is the content view's stock, so its context and current
            // stock are copied up before the context is written.
            m_context = content->m_context;
            if (CStockInfo* stock = content->CurrentStock())
                m_context.m_code = stock->m_code;
        } else {
            content = this;
        }
        ar << static_cast<uint32_t>(GetDisplayMode()) << static_cast<uint32_t>(m_nSplitMode);
        m_context.Serialize(ar);
        if (m_nSplitMode == 0) {
            ar << CString(content->GetRuntimeClass()->m_lpszClassName);
            content->SerializeLayout(ar);
            SerializePageState(ar);
            ar << static_cast<uint16_t>(GetCellNumber());
            return;
        }
        const bool split = HasSplitter();
        if (split)
            ReadGeometryFromSplitter();
        for (uint32_t word : m_cellGeometry)
            ar << word;
        ar << static_cast<uint16_t>(GetCellNumber());
        if (!split)
            return;
        // The tags are 1 and 2 in the file, but LoadSplit only asks whether they are non-zero.
        ar << static_cast<BYTE>(m_pFirstCell ? 1 : 0);
        if (m_pFirstCell)
            m_pFirstCell->Serialize(ar);
        ar << static_cast<BYTE>(m_pSecondCell ? 2 : 0);
        if (m_pSecondCell)
            m_pSecondCell->Serialize(ar);
        return;
    }

    uint32_t display = 0;
    uint32_t split = 0;
    ar >> display >> split;
    SetDisplayMode(static_cast<int>(display));
    m_context.Serialize(ar);
    if (split == 0) {
        CViewCutPage* content = CreateContentFromArchive(ar, FALSE);
        // Page files before version 6 hold no layout, so the page state follows the class name
        // directly.
        if (GetPageFileVersion() >= 6) {
            if (content) {
                content->SerializeLayout(ar);
            } else {
                // Without a content view, one byte is read in place of the layout: 0 means no
                // layout follows and reading goes on with the page state.
                BYTE present = 0;
                ar >> present;
                // Only the page's own class knows how long its layout is:
                // the cell stays empty and the reading ends here.
                if (present != 0) {
                    WriteErrorLog(MODULE_PROGRAM, "ViewCutPage", __LINE__,
                                  "页面文件中有未知页面的布局, 其后的内容未读入");
                    StopPageFileRead();
                    return;
                }
            }
        }
        SerializePageState(ar);
        uint16_t number = 0;
        ar >> number;
        SetCellNumber(number);
        return;
    }
    for (uint32_t& word : m_cellGeometry)
        ar >> word;
    uint16_t number = 0;
    ar >> number;
    SetCellNumber(number);
    LoadSplit(ar, static_cast<int>(split));
}

// The tab id belongs to this page, while the report part may come from its content view. On
// reading, files before version 4 end after the tab id; later ones have a flag byte telling
// whether the report's tabs and grid follow.
void CViewCutPage::SerializePageState(CArchive& ar)
{
    // The report window is the page's own, or its content page's in a cell.
    CViewCutPage* holder = this;
    auto* table = dynamic_cast<CTableBaseWnd*>(GetHostedReportWindow());
    if (!table && GetContentView() && GetContentView() != this) {
        holder = GetContentView();
        table = dynamic_cast<CTableBaseWnd*>(holder->GetHostedReportWindow());
    }
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(m_nTabItemId);
        // The report window's tabs and the columns its grid shows.
        const bool report = table && holder->HostsReportWindow();
        ar << static_cast<BYTE>(report ? 1 : 0);
        if (report) {
            table->Serialize(ar);
            table->SerializeGrid(ar);
        }
        return;
    }
    int32_t tab = -1;
    ar >> tab;
    m_nTabItemId = tab;
    if (GetPageFileVersion() >= 4) {
        BYTE report = 0;
        ar >> report;
        if (!report)
            return;
        // A page without a report window now reads the record into one
        // that is then dropped, so the file goes on at the right place.
        std::unique_ptr<CTableBaseWnd> scratch;
        if (!table) {
            scratch = std::make_unique<CTableBaseWnd>();
            table = scratch.get();
        }
        table->Serialize(ar);
        table->SerializeGrid(ar);
    }
}

// A shorter record than Serialize writes: context, class name, page state and number, with no
// display mode, division or layout. The two formats can't be read in place of each other.
void CViewCutPage::SerializeCell(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (CStockInfo* stock = CurrentStock())
            m_context.m_code = stock->m_code;
        m_context.Serialize(ar);
        ar << CString(GetRuntimeClass()->m_lpszClassName);
        SerializePageState(ar);
        ar << static_cast<uint16_t>(GetCellNumber());
        return;
    }
    PageStockRecord block;
    block.Serialize(ar);
    m_context = block;
    CViewCutPage* content = CreateContentFromArchive(ar, TRUE);
    // When no content view results, the page itself takes the state and number, so those bytes are
    // still consumed and the archive stands at the end of the record.
    CViewCutPage* target = content ? content : this;
    if (content)
        content->ChangeStock(&block, 1, 1, 0, 0);
    target->SerializePageState(ar);
    uint16_t number = 0;
    ar >> number;
    target->SetCellNumber(number);
}

// Reads the class name first, so it is consumed whatever the outcome. The result is null for an
// empty, unknown or unsuitable class or a failed creation, this page when the name is its own
// class, and otherwise a new view inside it. For a new view, keepContext leaves the ChangeStock
// call to the caller.
CViewCutPage* CViewCutPage::CreateContentFromArchive(CArchive& ar, BOOL keepContext)
{
    CString name;
    ar >> name;
    if (name.IsEmpty())
        return nullptr;
    CRuntimeClass* cls = CRuntimeClass::FromName(name);
    // Only classes derived from the page view are accepted, because the result is used as one and
    // created as a child of this page.
    if (!cls || !cls->IsDerivedFrom(RUNTIME_CLASS(CViewCutPage)))
        return nullptr;
    if (GetRuntimeClass() == cls) {
        ChangeStock(&m_context, 1, 1, 0, 0);
        LayoutContent(RECT{}, -1);
        return this;
    }
    CViewCutPage* content = CreateContentView(cls, keepContext);
    if (!content)
        return nullptr;
    content->AddViewStyle(2, TRUE);
    if (!keepContext)
        content->ChangeStock(&m_context, 1, 1, 0, 0);
    return content;
}

CViewCutPage* CViewCutPage::CreateContentView(CRuntimeClass* cls, BOOL /*keepContext*/)
{
    if (!m_hWnd)
        return nullptr;
    auto* content = dynamic_cast<CViewCutPage*>(cls->CreateObject());
    if (!content)
        return nullptr;
    CRect area;
    GetClientRect(&area);
    CCreateContext context;
    context.m_pCurrentDoc = m_pDocument;
    if (!content->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, area, this, AFX_IDW_PANE_FIRST, &context)) {
        return nullptr;  // a view that failed to create has deleted itself
    }
    // The context is copied before OnInitialUpdate so that the view already has the page's stock
    // and kind when it sets itself up. m_pContentView is assigned last, once the view is known to
    // exist.
    content->m_context = m_context;
    content->OnInitialUpdate();
    m_pContentView = content;
    return content;
}

// Rebuilds a stored division. Serialize must have filled m_cellGeometry first, and the archive
// must stand at the first cell's tag.
BOOL CViewCutPage::LoadSplit(CArchive& ar, int mode)
{
    if (HasSplitter() || mode == 0)
        return FALSE;
    if (mode != 1 && mode != 2) {
        m_nSplitMode = 0;
        return FALSE;
    }
    m_nSplitMode = mode;
    AddViewStyle(0x40, TRUE);
    const int rows = mode == 1 ? 2 : 1;
    const int cols = mode == 1 ? 1 : 2;
    m_pCellSplitter = new ST_SplitterWnd(0, mode == 2);
    if (!m_hWnd || !m_pCellSplitter->CreateStatic(this, rows, cols, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) {
        delete m_pCellSplitter;
        m_pCellSplitter = nullptr;
        m_nSplitMode = 0;
        // The cells' records come next in the archive and have nowhere to go without a splitter,
        // so the whole load is given up instead of going on from the wrong place.
        throw CArchiveException(CArchiveException::genericException);
    }
    m_pCellSplitter->SetSplitMode(5);
    BYTE tag = 0;
    m_pFirstCell = MakeCell(0, 0);
    ar >> tag;
    if (tag && m_pFirstCell)
        m_pFirstCell->Serialize(ar);
    m_pSecondCell = MakeCell(mode == 1 ? 1 : 0, mode == 1 ? 0 : 1);
    ar >> tag;
    if (tag && m_pSecondCell)
        m_pSecondCell->Serialize(ar);
    // The stored sizes are set once both panes exist and before the layout that uses them.
    ApplyGeometryToSplitter();
    LayoutSplitter();
    // Replaces the numbers the cells read from their records with those of the tree walk, so they
    // match the rebuilt m_frameViews.
    RenumberCells();
    return TRUE;
}
