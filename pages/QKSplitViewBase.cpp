/*
 * Implements one cell of a page: a tab host that shows a unit or is divided by a nested splitter
 * into two further cells of the same class, so a page grows as a binary tree. Menu ids enter
 * through OnCommand and RunMenuCommand, which hands them to the dividing, title strip or unit
 * handlers. The bits in m_dwViewStyle are the shared state that drawing, title strip layout and
 * splitter locks read. SplitCell and CollapseInto are the two ends of a division, and every change
 * of the tree keeps m_pCellSplitter, both cell pointers and m_nSplitMode in step. Serialize walks
 * the same tree recursively, so its reading order has to mirror its writing order.
 */
#include "pages/QKSplitViewBase.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/HostLinks.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "platform/base/Archive.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "platform/gdi/DC.h"
#include "pages/AnalysisUnitTable.h"
#include "pages/LinkedPagesDialog.h"
#include "pages/PageColors.h"
#include "pages/PageFrameBase.h"
#include "pages/PageSettings.h"
#include "pages/PymCoolTab.h"
#include "pages/QKDoc.h"
#include "pages/QKSplitterWnd.h"
#include "pages/RightTableNames.h"

namespace {

// Gives a cell a provisional number on construction. OnCreate replaces it once the cell sits in a
// frame; without a frame the provisional number stays.
uint16_t g_unitCounter = 1;
const UINT g_compileDragMessage = ::RegisterWindowMessageA("Compile Drag Data");
// The page notification that goes on to the shown unit.
constexpr WPARAM kUnitNotification = 4111;
// Empty until SetTitleStripHooks is called. Each use tests its function pointer first, so cells
// also work with no title strip at all.
CellTitleStripHooks g_stripHooks;

// RunMenuCommand tests the ids from here to kLockHeight as one range (40508 to 40512), so they
// must stay consecutive.
constexpr int kCloseUnit = 40508;
constexpr int kLinkSettings = 40509;
constexpr int kLockUnit = 40510;
constexpr int kLockWidth = 40511;
constexpr int kLockHeight = 40512;
constexpr int kShowTitleStrip = 40521;
constexpr int kTitleStripTop = 40522;
// The program's option that lets chart title strips hide by themselves.
constexpr uint32_t kAutoHideTitles = 0x40000000;
constexpr int kHeaderHeight = 21;
// RunMenuCommand takes everything from this id up to kZoomCellCommand as a cell command, so
// kInsertLeft has to stay the lowest of the group.
constexpr int kInsertLeft = 30192;
constexpr int kInsertAbove = 30193;
constexpr int kInsertRight = 30194;
constexpr int kInsertBelow = 30195;
constexpr int kDeleteCell = 30196;
// Page files from this version on say whether a cell is divided.
constexpr int kCellSplitVersion = 7;

// Raises largest to the highest unit number found among the cells below parent, going down through
// every child window. The cell self is left out because its provisional counter value would push
// the result up.
void LargestUnitNumber(HWND parent, const CQKSplitViewBase* self, int& largest)
{
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // The permanent handle map yields just windows that already have a C++ object, so the walk
        // creates no temporary wrappers.
        auto* cell = DYNAMIC_DOWNCAST(CQKSplitViewBase, CWnd::FromHandlePermanent(child));
        if (cell && cell != self)
            largest = std::max(largest, cell->GetUnitNumber());
        LargestUnitNumber(child, self, largest);
    }
}

}  // namespace

// SplitCell creates both parts through this runtime class, so the cell must stay dynamically
// creatable.
IMPLEMENT_DYNCREATE(CQKSplitViewBase, CQKTabManagerView)

BEGIN_MESSAGE_MAP(CQKSplitViewBase, CQKTabManagerView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_CONTEXTMENU()
    ON_WM_RBUTTONUP()
    ON_WM_KEYDOWN()
    ON_REGISTERED_MESSAGE(g_compileDragMessage, OnCompileDragData)
END_MESSAGE_MAP()

CQKSplitViewBase::CQKSplitViewBase() : m_nUnitNumber(g_unitCounter++) { m_dwViewStyle = kCellTitleTop; }

CQKSplitViewBase::~CQKSplitViewBase() = default;

// Keeps a copy of the hooks. The make hook is read in OnCreate, so a cell created before this call
// gets no strip; place and loadToolBar are read at each use.
void CQKSplitViewBase::SetTitleStripHooks(const CellTitleStripHooks& hooks) { g_stripHooks = hooks; }

void CQKSplitViewBase::LoadTitleStripToolBar()
{
    if (m_pTitleStrip && ::IsWindow(m_pTitleStrip->m_hWnd) && g_stripHooks.loadToolBar)
        g_stripHooks.loadToolBar(m_pTitleStrip.get(), GetActiveWnd());
}

int CQKSplitViewBase::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CQKTabManagerView::OnCreate(lpCreateStruct) == -1)
        return -1;
    // One more than the largest number of the frame's cells (they sit in
    // splitters at any depth).
    int largest = m_nUnitNumber - 1;
    // With a frame the provisional number is dropped: beside cells 1, 2 and 5 the new cell becomes
    // 6, and the gaps 3 and 4 are not filled.
    if (CFrameWnd* frame = GetParentFrame()) {
        largest = 0;
        LargestUnitNumber(frame->m_hWnd, this, largest);
    }
    m_nUnitNumber = static_cast<uint16_t>(largest + 1);
    // The units a cell offers come from the one table of analysis units:
    // it is there once any cell is (a second build does nothing).
    BuildAnalysisUnitTable();
    // The strip waits hidden until the pointer touches the cell's top edge.
    if (g_stripHooks.make)
        m_pTitleStrip.reset(g_stripHooks.make(this));
    return 0;
}

// Answers from three sources in turn: the unit number while the header is shown, then the unit's
// window text, then the text of its tab. An empty cell has an empty title even in header mode.
CString CQKSplitViewBase::GetTitle()
{
    if (!GetActiveWnd())
        return CString();
    if (m_dwViewStyle & kCellHeader) {
        CString title;
        title.Format("分析单元：%i", m_nUnitNumber);
        return title;
    }
    CString title;
    GetActiveWnd()->GetWindowText(title);
    if (title.IsEmpty() && GetStrip() && GetActiveIndex() >= 0)
        title = GetStrip()->GetItemText(GetActiveIndex());
    return title;
}

// The cells of this cell's frame (itself when it has none).
std::vector<CQKSplitViewBase*> CQKSplitViewBase::FrameCells()
{
    std::vector<CQKSplitViewBase*> cells;
    CFrameWnd* frame = GetParentFrame();
    // A std::function, because the lambda has to call itself by name. It also descends into cells,
    // since the parts of a divided cell lie below it.
    std::function<void(HWND)> walk = [&](HWND parent) {
        for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (auto* cell = DYNAMIC_DOWNCAST(CQKSplitViewBase, CWnd::FromHandlePermanent(child)))
                cells.push_back(cell);
            walk(child);
        }
    };
    if (frame)
        walk(frame->m_hWnd);
    // Adds the cell itself when there is no frame or the walk did not meet it, so the result is
    // never empty.
    if (std::find(cells.begin(), cells.end(), this) == cells.end())
        cells.push_back(this);
    return cells;
}

// Reads the list stored under this cell's number and the page's name; a page without a name has no
// stored list. The result may hold the cell's own number, which ShowStockInLinkedCells passes over
// by comparing pointers.
std::vector<int> CQKSplitViewBase::LinkedUnitNumbers()
{
    std::vector<int> numbers;
    CString key;
    key.Format("%i", GetUnitNumber());
    CStringArray listed;
    if (auto* frame = DYNAMIC_DOWNCAST(CPageFrameBase, GetParentFrame());
        frame && !frame->GetPageInfo().m_strName.IsEmpty())
        GetPageSettings().ReadPageList(key, listed, frame->GetPageInfo().m_strName);
    // Blank entries are dropped, so a list made up of blanks counts as no list and takes the
    // fallback below. That fallback leaves out cells whose unit is locked.
    for (int i = 0; i < listed.GetSize(); ++i) {
        CString text = listed[i];
        if (!text.Trim().IsEmpty())
            numbers.push_back(std::atoi(text.GetString()));
    }
    // A cell without a list of its own is linked to every cell.
    if (numbers.empty())
        for (CQKSplitViewBase* cell : FrameCells())
            if ((cell->m_dwViewStyle & kCellUnitLocked) == 0)
                numbers.push_back(cell->GetUnitNumber());
    return numbers;
}

// Puts the stock into the shown units of the linked cells and returns how many were changed. If
// three linked cells show units and one is on the stock already, the result is 2, provided none of
// them is of a list kind.
int CQKSplitViewBase::ShowStockInLinkedCells(const StockCode& code)
{
    int changed = 0;
    const std::vector<CQKSplitViewBase*> cells = FrameCells();
    for (int number : LinkedUnitNumbers()) {
        for (CQKSplitViewBase* cell : cells) {
            if (cell == this || !cell->IsUnitNumber(number))
                continue;
            // The shown window need not be a CQKView, and an empty cell has none. Both pointers
            // are needed: the unit to change the stock, the window to repaint.
            auto* unit = dynamic_cast<CQKView*>(cell->GetActiveWnd());
            auto* window = cell->GetActiveWnd();
            if (!unit || !window || !::IsWindow(window->m_hWnd))
                continue;
            // Works on a copy, so the unit's own record is untouched until ChangeStock is handed
            // the new one.
            PageStockRecord block = *unit->GetContextBlock();
            // Lists keep their market; a unit on the stock already stays.
            if ((block.m_nPageKind >= 130 && block.m_nPageKind <= 153) || block.m_nPageKind == 272 ||
                block.m_code == code)
                continue;
            block.m_code = code;
            unit->ChangeStock(&block, 1, 1, 0, 0);
            unit->LayoutPanes(RECT{}, -1);
            window->Invalidate(FALSE);
            ++changed;
        }
    }
    // The page asks for all its cells' data at once, as when a unit comes.
    if (changed)
        if (CPageFrameBase* frame = DYNAMIC_DOWNCAST(CPageFrameBase, GetParentFrame()))
            frame->RequestAllCells();
    return changed;
}

// The strip object can outlast its window, so callers get a pointer only while the window exists
// and can treat null as having no strip.
CWnd* CQKSplitViewBase::LiveTitleStrip() const
{
    return m_pTitleStrip && ::IsWindow(m_pTitleStrip->m_hWnd) ? m_pTitleStrip.get() : nullptr;
}

namespace {

bool TitlesHideThemselves()
{
    const CPublicData* data = GetPublicData();
    return data && data->TestOption(kAutoHideTitles);
}

}  // namespace

// Cuts the strip's band off the given area and returns its height. The result is 0, with the area
// unchanged, when the strip floats over the unit, is switched off, or the cell is divided.
int CQKSplitViewBase::ExcludeTitleStrip(CRect& area)
{
    if (!LiveTitleStrip() || m_pCellSplitter || TitlesHideThemselves() || !(m_dwViewStyle & kCellTitleShown))
        return 0;
    // Limited to the area's height, so a cell lower than the strip ends up with an empty area
    // rather than an inverted one.
    const int height = std::min<int>(kCellTitleStripHeight, area.Height());
    if (m_dwViewStyle & kCellTitleTop)
        area.top += height;
    else
        area.bottom -= height;
    return height;
}

// Places the strip in one of two ways. With self-hiding titles it floats over the whole client
// area and takes no room; otherwise it is docked in a band at the top or bottom of the given area.
void CQKSplitViewBase::LayoutTitleStrip(const CRect& area)
{
    CWnd* strip = LiveTitleStrip();
    if (!strip)
        return;
    // A divided cell's parts carry their own strips.
    if (m_pCellSplitter) {
        strip->ShowWindow(SW_HIDE);
        return;
    }
    const bool shown = (m_dwViewStyle & kCellTitleShown) != 0;
    if (TitlesHideThemselves()) {
        if (!shown)
            strip->ShowWindow(SW_HIDE);
        // Kept shown over the unit, the strip must not be painted over by
        // the unit's live updates.
        if (CWnd* unit = GetActiveWnd(); shown && unit && ::IsWindow(unit->m_hWnd))
            ::SetWindowLongA(unit->m_hWnd, GWL_STYLE, ::GetWindowLongA(unit->m_hWnd, GWL_STYLE) | WS_CLIPSIBLINGS);
        CRect cell;
        GetClientRect(&cell);
        if (g_stripHooks.place)
            g_stripHooks.place(strip, &cell, shown, FALSE);
        return;
    }
    if (!shown) {
        strip->ShowWindow(SW_HIDE);
        return;
    }
    // Measured from the same edge as in ExcludeTitleStrip, so both agree on the band when they
    // start from the same uncut rectangle.
    CRect band = area;
    if (m_dwViewStyle & kCellTitleTop)
        band.bottom = band.top + kCellTitleStripHeight;
    else
        band.top = band.bottom - kCellTitleStripHeight;
    if (g_stripHooks.place)
        g_stripHooks.place(strip, &band, TRUE, TRUE);
}

// Flips one style bit and lays the cell out again. The top/bottom bit can be flipped while the
// strip is hidden; it then takes effect when the strip is next shown.
void CQKSplitViewBase::ToggleTitleStrip(DWORD bit)
{
    m_dwViewStyle ^= bit;
    LayoutStrip();
    Invalidate(FALSE);
}

// While the number header is shown this just repaints and leaves the title bits alone. Otherwise
// it clears both title bits, provided there is an active page frame.
void CQKSplitViewBase::RefreshCell()
{
    if (m_dwViewStyle & kCellHeader) {
        Invalidate(FALSE);
        return;
    }
    if (!GetActivePageFrame())
        return;
    m_dwViewStyle &= ~(kCellTitleTop | kCellTitleShown);
    // The strip and the unit take their places for the bits now cleared.
    LayoutStrip();
}

void CQKSplitViewBase::RunLinkSettingsDialog()
{
    CLinkedPagesDialog dialog(this);
    dialog.DoModal();
}

// Marks the frame's cells with their numbers while the dialog runs, then takes the marks away. The
// same list of pointers serves before and after the dialog, so it relies on the cells living
// through it.
void CQKSplitViewBase::RunLinkSettings()
{
    const std::vector<CQKSplitViewBase*> cells = FrameCells();
    for (CQKSplitViewBase* cell : cells) {
        cell->m_dwViewStyle |= kCellHeader | kCellLinkMarking;
        cell->Invalidate(FALSE);
        // The header bit is already set here, so RefreshCell takes its repaint branch and the
        // title bits survive this pass.
        cell->RefreshCell();
    }
    // Set on this cell alone: DrawHeader then paints it in the system's tooltip colours, so it
    // stands out from the highlighted headers of the others.
    m_dwViewStyle |= kCellEdited;
    RunLinkSettingsDialog();
    m_dwViewStyle &= ~kCellEdited;
    for (CQKSplitViewBase* cell : cells) {
        // Has to go before RefreshCell, which would otherwise stop after a repaint and not lay out
        // the strip again.
        cell->m_dwViewStyle &= ~kCellHeader;
        cell->RefreshCell();
        cell->m_dwViewStyle &= ~kCellLinkMarking;
        cell->Invalidate(FALSE);
    }
}

void CQKSplitViewBase::OnDraw(CDC* pDC)
{
    // A cell with a unit paints at most the header; the unit window covers the rest. The prompt
    // further down is for an empty cell.
    if (GetActiveWnd()) {
        if (m_dwViewStyle & kCellHeader)
            DrawHeader(*pDC);
        return;
    }
    CQKTabManagerView::OnDraw(pDC);
    CRect client;
    GetClientRect(&client);
    const COLORREF back = PublicColor(PageColorIds::kBackground, RGB(0, 0, 0));
    pDC->SetBkMode(TRANSPARENT);
    // Inverts the three colour bytes so the prompt stands out from the background: black gives
    // white, and RGB(0, 0, 128) gives RGB(255, 255, 127).
    pDC->SetTextColor(back ^ 0x00FFFFFFu);
    pDC->DrawText(kEmptyPrompt, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CQKSplitViewBase::DrawHeader(CDC& dc)
{
    CRect header;
    GetClientRect(&header);
    header.bottom = header.top + kHeaderHeight;
    const bool edited = (m_dwViewStyle & kCellEdited) != 0;
    dc.FillSolidRect(&header, edited ? ::GetSysColor(COLOR_INFOBK)
                                     : PublicColor(PageColorIds::kHighlightBackground, RGB(0, 0, 128)));
    dc.SetTextColor(edited ? ::GetSysColor(COLOR_INFOTEXT)
                           : PublicColor(PageColorIds::kHighlightText, RGB(255, 255, 0)));
    dc.SetBkMode(TRANSPARENT);
    CFont* old = nullptr;
    if (CFont* font = PublicFont(kIndexBarFontId))
        old = dc.SelectObject(font);
    // OnDraw comes here only with the header bit set, so GetTitle returns the unit number text and
    // not the unit's window text.
    dc.DrawText(GetTitle(), &header, DT_VCENTER | DT_SINGLELINE);
    if (old)
        dc.SelectObject(old);
}

// False while the link settings dialog runs, as m_bBusy is set around it, and while the cell is
// divided.
BOOL CQKSplitViewBase::IsCommandReady()
{
    // A divided cell holds no unit: its parts do.
    return !m_bBusy && !(m_pCellSplitter && ::IsWindow(m_pCellSplitter->m_hWnd));
}

// Null before the window exists and when the cell does not sit directly in a splitter; callers
// take that as having no bars to inform.
CQKSplitterWnd* CQKSplitViewBase::GetParentSplitter()
{
    return m_hWnd ? DYNAMIC_DOWNCAST(CQKSplitterWnd, GetParent()) : nullptr;
}

void CQKSplitViewBase::TellSplitterLocks()
{
    // A divided cell's size is its parts': it holds no bar of its own still.
    if (CQKSplitterWnd* splitter = GetParentSplitter()) {
        // The last argument picks the direction: TRUE is the width, held by column bars, and FALSE
        // is the height, held by row bars.
        splitter->NotifyCellLock(this, IsWidthLocked() ? 1 : 0, TRUE);
        splitter->NotifyCellLock(this, IsHeightLocked() ? 1 : 0, FALSE);
    }
}

BOOL CQKSplitViewBase::PassPaneSizeRequest(int* size, UINT flags, BOOL column)
{
    CQKSplitterWnd* splitter = GetParentSplitter();
    return splitter ? splitter->OnPaneSizeRequest(this, size, flags, column) : FALSE;
}

// Releases the bars in both directions and then closes the shown tab. This method leaves the lock
// bits in m_dwViewStyle as they are; just the splitter is told 0.
void CQKSplitViewBase::CloseUnit()
{
    // The splitter lets the cell's bars move again while it is empty.
    if (CQKSplitterWnd* splitter = GetParentSplitter()) {
        splitter->NotifyCellLock(this, 0, TRUE);
        splitter->NotifyCellLock(this, 0, FALSE);
        int size = 0;
        PassPaneSizeRequest(&size, 0, TRUE);
        PassPaneSizeRequest(&size, 0, FALSE);
    }
    CloseActiveTab();
    Invalidate();
}

// Runs a fixed unit command or opens the unit the id stands for in the analysis table. Returns 1
// when done, and 0 when the cell is not ready, the id is unknown or the view could not be created.
// With addBeside the shown unit stays open and the new one joins it.
int CQKSplitViewBase::OnUnitCommand(int id, BOOL addBeside)
{
    if (!IsCommandReady())
        return 0;
    switch (id) {
    case kCloseUnit:
        CloseUnit();
        return 1;
    case kLinkSettings:
        // The modal dialog keeps dispatching messages, so the flag stops a second unit command
        // from running in this cell meanwhile.
        m_bBusy = true;
        RunLinkSettings();
        m_bBusy = false;
        return 1;
    case kLockUnit:
        m_dwViewStyle ^= kCellUnitLocked;
        Invalidate();
        return 1;
    case kLockWidth:
    case kLockHeight: {
        const DWORD bit = id == kLockWidth ? kCellWidthLocked : kCellHeightLocked;
        // The bit is flipped first, so both calls below report the new state: a first choice of
        // the lock sends the bit, a second one sends 0.
        m_dwViewStyle ^= bit;
        if (CQKSplitterWnd* splitter = GetParentSplitter())
            splitter->NotifyCellLock(this, (m_dwViewStyle & bit) ? 1 : 0, id == kLockWidth);
        // The splitters above keep the locked cell's size too (a bar of an
        // outer split moves the whole part the cell lies in).
        int size = 0;
        PassPaneSizeRequest(&size, m_dwViewStyle & bit, id == kLockWidth);
        return 1;
    }
    default:
        break;
    }
    const AnalysisUnitRecord* record = FindUnitRecord(id);
    if (!record)
        return 0;
    if (GetActiveWnd() && !addBeside)
        CloseUnit();
    // A unit whose view class is not part of the program yet shows as an
    // empty page view under its name.
    CRuntimeClass* viewClass = record->GetViewClass();
    if (!viewClass || !viewClass->m_pfnCreateObject)
        viewClass = RUNTIME_CLASS(CPageViewBase);
    // A right-side table is named by its short name ("报"), any other unit
    // by its menu text.
    CString name;
    GetRightTableName(&name, static_cast<UINT>(record->link.m_nParam), TRUE);
    if (name.IsEmpty())
        name = record->menuText;
    CView* unit = CreateNamedView(viewClass, name, TRUE, -1);
    if (!unit)
        return 0;
    if (auto* view = dynamic_cast<CQKView*>(unit)) {
        view->SetLinkedSwitch(FALSE);
        view->AddViewStyle(0x2, TRUE);
        // A unit opens on the stock last shown, except the quote boards and
        // the market analysis, which keep their own market.
        PageStockRecord link = record->link;
        // The local copy is changed, so the shared table's record keeps its own code. When no last
        // stock is found, the unit opens on that code.
        if (link.m_nPageKind != 130 && link.m_nPageKind != 17)
            if (const CStockInfo* last = FindStockOrDefault(nullptr, FALSE))
                link.m_code = last->m_code;
        view->ChangeStock(&link, 1, 1, 0, 0);
    }
    UpdateTabStrip(kViewStyleTabsShown);
    // Comes after ChangeStock, so the request already covers the stock of the new unit.
    if (CPageFrameBase* frame = GetActivePageFrame())
        frame->RequestAllCells();
    Invalidate();
    return 1;
}

// --- dividing and removing cells ---------------------------------------------------------------------

int CQKSplitViewBase::OnCellCommand(int id)
{
    switch (id) {
    case kInsertLeft: return InsertCellRight(TRUE) ? 1 : 0;
    case kInsertRight: return InsertCellRight(FALSE) ? 1 : 0;
    case kInsertAbove: return InsertCellBelow(TRUE) ? 1 : 0;
    case kInsertBelow: return InsertCellBelow(FALSE) ? 1 : 0;
    case kDeleteCell: return DeleteCell() ? 1 : 0;
    // The command id itself travels as the before argument, and InsertCellRight compares against
    // it ahead of any insertion. Zooming yields no new cell, so the null result is ignored and 1
    // returned.
    case kZoomCellCommand: InsertCellRight(kZoomCellCommand); return 1;
    default: return 0;
    }
}

CQKView* CQKSplitViewBase::ShownPageUnit()
{
    // Looked up once, on the first call; the result is kept from then on, even when it is null.
    static CRuntimeClass* const page = CRuntimeClass::FromName("CViewCutPage");
    CWnd* unit = GetActiveWnd();
    if (!page || !unit || !::IsWindow(unit->m_hWnd) || !unit->IsKindOf(page))
        return nullptr;
    return dynamic_cast<CQKView*>(unit);
}

CQKSplitViewBase* CQKSplitViewBase::InsertCellRight(BOOL before)
{
    // A shown page unit gets the command first, the zoom value included, so it divides its own
    // cells and not this one.
    if (CQKView* unit = ShownPageUnit())
        return DYNAMIC_DOWNCAST(CQKSplitViewBase, unit->InsertCellRight(before));
    if (before == kZoomCellCommand) {
        CQKSplitterWnd::ToggleMaximizeAbove(this);
        return nullptr;
    }
    return InsertCell(TRUE, before);
}

CQKSplitViewBase* CQKSplitViewBase::InsertCellBelow(BOOL before)
{
    if (CQKView* unit = ShownPageUnit())
        return DYNAMIC_DOWNCAST(CQKSplitViewBase, unit->InsertCellBelow(before));
    return InsertCell(FALSE, before);
}

BOOL CQKSplitViewBase::DeleteCell()
{
    // The unit and this cell go with the cell: neither is touched after.
    if (CQKView* unit = ShownPageUnit())
        return unit->DeleteCell();
    // Returns FALSE for a cell that is not part of a division, so a page's top cell cannot be
    // removed this way.
    return RemoveCell();
}

CQKSplitViewBase* CQKSplitViewBase::GetParentCell()
{
    CWnd* splitter = m_hWnd ? GetParent() : nullptr;
    auto* cell = splitter ? DYNAMIC_DOWNCAST(CQKSplitViewBase, splitter->GetParent()) : nullptr;
    // The link must hold in both directions: the splitter's parent has to be a cell that also owns
    // this splitter as its division.
    return cell && cell->m_pCellSplitter == splitter ? cell : nullptr;
}

// Divides the cell into two empty parts: mode 1 stacks two rows, mode 2 sets two columns side by
// side. An already divided cell, another mode or a missing window is refused. Hosted windows are
// not moved here; InsertCell does that.
BOOL CQKSplitViewBase::SplitCell(int mode)
{
    if (m_pCellSplitter || (mode != 1 && mode != 2) || !m_hWnd)
        return FALSE;
    // The split page's own splitter when the program has it (it keeps the
    // ratio while the bar is dragged), else the plain one.
    std::unique_ptr<CQKSplitterWnd> splitter;
    if (CRuntimeClass* cls = CRuntimeClass::FromName("ST_SplitterWnd"))
        splitter.reset(DYNAMIC_DOWNCAST(CQKSplitterWnd, cls->CreateObject()));
    if (!splitter)
        splitter = std::make_unique<CQKSplitterWnd>();
    const int rows = mode == 1 ? 2 : 1;
    const int cols = mode == 1 ? 1 : 2;
    if (!splitter->CreateStatic(this, rows, cols, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    splitter->SetSplitMode(5);
    // The cells belong to the page, not to its document: the document's
    // views are the page's top cells only.
    CCreateContext context;
    CQKSplitViewBase* cells[2] = {};
    for (int i = 0; i < 2; ++i) {
        const int row = mode == 1 ? i : 0;
        const int col = mode == 1 ? 0 : i;
        if (splitter->CreateView(row, col, RUNTIME_CLASS(CQKSplitViewBase), CSize(0, 0), &context))
            cells[i] = DYNAMIC_DOWNCAST(CQKSplitViewBase, splitter->GetPane(row, col));
    }
    // The splitter's window, with whichever pane was made, goes first; the unique_ptr then frees
    // the object on return.
    if (!cells[0] || !cells[1]) {
        splitter->DestroyWindow();
        return FALSE;
    }
    // Starts with equal shares: an area 300 high divided into rows gives 150 each. Loading a page
    // overwrites these sizes afterwards.
    const CRect area = GetDrawRect();
    for (int r = 0; r < rows; ++r)
        splitter->SetRowInfo(r, area.Height() / rows, 0);
    for (int c = 0; c < cols; ++c)
        splitter->SetColumnInfo(c, area.Width() / cols, 0);
    // Ownership passes to the raw member only after both parts exist, so a failure above leaves
    // the cell undivided. From here DestroyCellSplitter or CollapseInto has to free it.
    m_pCellSplitter = splitter.release();
    m_pFirstCell = cells[0];
    m_pSecondCell = cells[1];
    m_nSplitMode = mode;
    for (CQKSplitViewBase* cell : cells)
        cell->OnInitialUpdate();
    return TRUE;
}

// Divides the cell and moves its content into one part, leaving the other empty. Inserting to the
// left passes sideBySide and before as TRUE, so the left part is the fresh one and the right part
// keeps the windows.
CQKSplitViewBase* CQKSplitViewBase::InsertCell(BOOL sideBySide, BOOL before)
{
    if (!SplitCell(sideBySide ? 2 : 1))
        return nullptr;
    CQKSplitViewBase* fresh = before ? m_pFirstCell : m_pSecondCell;
    CQKSplitViewBase* kept = before ? m_pSecondCell : m_pFirstCell;
    MoveHostedWindowsTo(kept);
    // The locks follow the content into the kept part, which then reports them to the new
    // splitter.
    kept->m_dwViewStyle |= m_dwViewStyle & (kCellWidthLocked | kCellHeightLocked | kCellUnitLocked);
    kept->TellSplitterLocks();
    TellSplitterLocks();
    LayoutCellSplitter();
    // The new empty cell becomes the active view, so the next command aimed at the active cell
    // fills it.
    if (auto* frame = DYNAMIC_DOWNCAST(CPageFrameBase, GetParentFrame()))
        frame->SetActiveView(fresh, FALSE);
    fresh->SetFocus();
    Invalidate(FALSE);
    return fresh;
}

BOOL CQKSplitViewBase::RemoveCell()
{
    CQKSplitViewBase* container = GetParentCell();
    if (!container || !container->m_pFirstCell || !container->m_pSecondCell)
        return FALSE;
    // The sibling survives. This cell lies in the splitter that the call destroys, so no member
    // may be used once it returns.
    container->CollapseInto(container->m_pFirstCell == this ? container->m_pSecondCell : container->m_pFirstCell);
    return TRUE;
}

// Undoes a division: this cell takes over what the surviving part holds, either a further division
// or its hosted windows, and the old splitter goes with both former parts.
void CQKSplitViewBase::CollapseInto(CQKSplitViewBase* survivor)
{
    auto* frame = DYNAMIC_DOWNCAST(CPageFrameBase, GetParentFrame());
    // The active view may be one of the cells about to be destroyed, so the frame lets go of it
    // first.
    if (frame)
        frame->SetActiveView(nullptr, FALSE);
    // Kept aside because m_pCellSplitter is overwritten in both branches before the old splitter
    // is destroyed.
    CQKSplitterWnd* old = m_pCellSplitter;
    if (survivor->m_pCellSplitter) {
        // The survivor's own division moves up into this cell.
        survivor->m_pCellSplitter->SetParent(this);
        m_pCellSplitter = survivor->m_pCellSplitter;
        m_pFirstCell = survivor->m_pFirstCell;
        m_pSecondCell = survivor->m_pSecondCell;
        m_nSplitMode = survivor->m_nSplitMode;
        // Cleared so that the survivor's OnDestroy finds no division and leaves the splitter just
        // moved up alone.
        survivor->m_pCellSplitter = nullptr;
        survivor->m_pFirstCell = survivor->m_pSecondCell = nullptr;
        survivor->m_nSplitMode = 0;
    } else {
        // Must come before the old splitter is destroyed, as destroying a window destroys the
        // child windows still below it.
        survivor->MoveHostedWindowsTo(this);
        m_dwViewStyle |= survivor->m_dwViewStyle & (kCellWidthLocked | kCellHeightLocked | kCellUnitLocked);
        m_pCellSplitter = nullptr;
        m_pFirstCell = m_pSecondCell = nullptr;
        m_nSplitMode = 0;
    }
    old->DestroyWindow();
    delete old;
    TellSplitterLocks();
    LayoutCellSplitter();
    if (m_pCellSplitter)
        if (auto* parent = DYNAMIC_DOWNCAST(CSplitterWnd, GetParent()))
            parent->RecalcLayout();
    // A divided cell shows no unit itself, so the search follows the first parts down to an
    // undivided cell and makes that one active.
    CQKSplitViewBase* leaf = this;
    while (leaf->m_pFirstCell)
        leaf = leaf->m_pFirstCell;
    if (frame)
        frame->SetActiveView(leaf, FALSE);
    Invalidate(FALSE);
}

void CQKSplitViewBase::LayoutCellSplitter()
{
    if (!m_pCellSplitter || !::IsWindow(m_pCellSplitter->m_hWnd))
        return;
    CRect area = GetDrawRect();
    m_pCellSplitter->MoveWindow(&area, TRUE);
    m_pCellSplitter->RecalcLayout();
}

// Does nothing for an undivided cell. Destroying the splitter window destroys both parts, and
// their own OnDestroy clears deeper divisions the same way.
void CQKSplitViewBase::DestroyCellSplitter()
{
    if (!m_pCellSplitter)
        return;
    if (::IsWindow(m_pCellSplitter->m_hWnd))
        m_pCellSplitter->DestroyWindow();
    delete m_pCellSplitter;
    m_pCellSplitter = nullptr;
    m_pFirstCell = m_pSecondCell = nullptr;
    m_nSplitMode = 0;
}

void CQKSplitViewBase::OnSize(UINT nType, int cx, int cy)
{
    CQKTabManagerView::OnSize(nType, cx, cy);
    LayoutCellSplitter();
}

void CQKSplitViewBase::OnDestroy()
{
    // A parent gets WM_DESTROY before its children are destroyed, so the strip and the splitter
    // still have their windows here and can be taken down in order.
    m_pTitleStrip.reset();
    DestroyCellSplitter();
    CQKTabManagerView::OnDestroy();
}

// Returns TRUE when the id belongs to the cell, even if the command then did nothing, such as
// deleting a top cell; the base class does not see it again.
BOOL CQKSplitViewBase::RunMenuCommand(int id)
{
    if (id >= kInsertLeft && id <= kZoomCellCommand) {
        OnCellCommand(id);
        return TRUE;
    }
    if (id == kShowTitleStrip || id == kTitleStripTop) {
        ToggleTitleStrip(id == kShowTitleStrip ? kCellTitleShown : kCellTitleTop);
        return TRUE;
    }
    if (FindUnitRecord(id) || (id >= kCloseUnit && id <= kLockHeight)) {
        // GetKeyState is negative while the key is down, so holding Ctrl adds the unit beside the
        // shown one instead of replacing it.
        OnUnitCommand(id, ::GetKeyState(VK_CONTROL) < 0);
        return TRUE;
    }
    return FALSE;
}

BOOL CQKSplitViewBase::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Menus and accelerators send lParam 0, while controls send their window handle, so a control
    // whose id happens to match is left to the base class.
    if (lParam == 0 && RunMenuCommand(LOWORD(wParam)))
        return TRUE;
    return CQKTabManagerView::OnCommand(wParam, lParam);
}

// Notification 4111 is the shown unit's (0 without one); the cell itself
// takes no other.
LRESULT CQKSplitViewBase::OnCompileDragData(WPARAM wParam, LPARAM lParam)
{
    CWnd* unit = GetActiveWnd();
    if (wParam != kUnitNotification || !unit || !::IsWindow(unit->m_hWnd))
        return 0;
    return unit->SendMessage(g_compileDragMessage, wParam, lParam);
}

// Keys the cell gets while it shows a unit (its title strip's buttons leave
// it the focus) are the unit's; keypad + and - still switch its tabs.
void CQKSplitViewBase::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    auto* unit = DYNAMIC_DOWNCAST(CView, GetActiveWnd());
    if (nChar == VK_ADD || nChar == VK_SUBTRACT || !unit || !::IsWindow(unit->m_hWnd)) {
        CQKTabManagerView::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    // The unit becomes the active view before it gets the key, so whatever asks the frame for its
    // view while the key is handled finds this unit.
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(unit);
    // Rebuilds the message's lParam with the repeat count in the low word and the flags in the
    // high one: count 1 and flags 0x1C give 0x001C0001.
    unit->SendMessage(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
}

// The release of the right button is the cell's context menu request (the
// default handling does not make one here).
void CQKSplitViewBase::OnRButtonUp(UINT, CPoint point)
{
    // OnContextMenu expects screen coordinates, whereas the button message brings client ones.
    ClientToScreen(&point);
    OnContextMenu(this, point);
}

void CQKSplitViewBase::OnContextMenu(CWnd*, CPoint point)
{
    CMenu* cell = GetCellMenu();
    CMenu* popup = cell ? cell->GetSubMenu(0) : nullptr;
    if (!popup)
        return;
    // The check marks are set anew at each opening, because the style bits also change without the
    // menu, for instance in RefreshCell.
    const auto mark = [&](UINT id, DWORD bit) {
        popup->CheckMenuItem(id, MF_BYCOMMAND | ((m_dwViewStyle & bit) ? MF_CHECKED : MF_UNCHECKED));
    };
    mark(kShowTitleStrip, kCellTitleShown);
    mark(kTitleStripTop, kCellTitleTop);
    // The page acts on the cell of its active view: this cell's unit (or
    // the empty cell) becomes that view when another one is.
    CPageFrameBase* frame = GetActivePageFrame();
    if (frame && frame == GetParentFrame()) {
        CView* active = frame->GetActiveView();
        // An active view inside this cell, at whatever depth, is left as it is; one in another
        // cell gives way to this cell's unit.
        if (!active || (active != this && !::IsChild(m_hWnd, active->m_hWnd))) {
            auto* unit = DYNAMIC_DOWNCAST(CView, GetActiveWnd());
            frame->SetActiveView(unit && ::IsWindow(unit->m_hWnd) ? unit : this);
        }
    }
    // The chosen command goes to the page frame when there is one, otherwise straight to this
    // cell's OnCommand.
    CWnd* target = frame ? static_cast<CWnd*>(frame) : this;
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, target);
}

void CQKSplitViewBase::Serialize(CArchive& ar)
{
    // The shown unit first (the strip keeps only the others), then the
    // tab manager's part.
    if (ar.IsStoring()) {
        // Writes a presence byte, the tab text and the hosted page, then the tab manager's part
        // and the division. The loading half reads text, class name and view data in that order,
        // so both halves must change together.
        CWnd* active = GetActiveWnd();
        ar << static_cast<BYTE>(active ? 1 : 0);
        if (active) {
            ar << GetStrip()->GetItemText(GetActiveIndex());
            SerializeHostedPage(ar, active);
        }
        CQKTabManagerView::Serialize(ar);
        SerializeDivision(ar);
        return;
    }
    BYTE hasActive = 0;
    ar >> hasActive;
    if (hasActive) {
        CString text;
        CString className;
        ar >> text >> className;
        CRuntimeClass* viewClass = CRuntimeClass::FromName(className);
        // The class name comes from the file, so it must name a creatable view. Loading stops
        // otherwise, because no length is stored by which the view's data could be skipped.
        if (!viewClass || !viewClass->IsDerivedFrom(RUNTIME_CLASS(CView)) || !viewClass->m_pfnCreateObject)
            AfxThrowArchiveException(CArchiveException::badClass);
        if (CView* view = CreateNamedView(viewClass, text, TRUE, -1)) {
            if (auto* unit = dynamic_cast<CQKView*>(view))
                unit->SetLinkedSwitch(FALSE);
            view->Serialize(ar);
        }
    }
    CQKTabManagerView::Serialize(ar);
    // Version 6 files have no division byte here; reading one would swallow the first byte of what
    // follows and shift the rest.
    if (GetPageFileVersion() >= kCellSplitVersion)
        SerializeDivision(ar);
    TellSplitterLocks();
    // The title strip stands where the style read back puts it.
    LayoutStrip();
}

// Whether the cell is divided, how, its bar's place, then both cells.
void CQKSplitViewBase::SerializeDivision(CArchive& ar)
{
    if (ar.IsStoring()) {
        const bool split = m_pCellSplitter && m_pFirstCell && m_pSecondCell;
        // An undivided cell writes a single 0 byte. One with columns of 200 and 300 writes 2, 200,
        // 300 and the ratio, followed by both parts, each ending in its own division record.
        ar << static_cast<BYTE>(split ? m_nSplitMode : 0);
        if (!split)
            return;
        int first = 0;
        int second = 0;
        int minimum = 0;
        if (m_nSplitMode == 1) {
            m_pCellSplitter->GetRowInfo(0, first, minimum);
            m_pCellSplitter->GetRowInfo(1, second, minimum);
        } else {
            m_pCellSplitter->GetColumnInfo(0, first, minimum);
            m_pCellSplitter->GetColumnInfo(1, second, minimum);
        }
        ar << static_cast<int32_t>(first) << static_cast<int32_t>(second) << *m_pCellSplitter->GetSplitRatio();
        m_pFirstCell->Serialize(ar);
        m_pSecondCell->Serialize(ar);
        return;
    }
    BYTE mode = 0;
    ar >> mode;
    if (mode == 0)
        return;
    int32_t first = 0;
    int32_t second = 0;
    float ratio = 0.5f;
    ar >> first >> second >> ratio;
    // SplitCell refuses a mode other than 1 or 2, so a damaged byte ends the loading here and does
    // not build a wrong tree.
    if (!SplitCell(mode))
        AfxThrowArchiveException(CArchiveException::badSchema);
    if (mode == 1) {
        // Stored sizes replace the equal shares set by SplitCell; a negative one is raised to 0.
        m_pCellSplitter->SetRowInfo(0, std::max(0, first), 0);
        m_pCellSplitter->SetRowInfo(1, std::max(0, second), 0);
    } else {
        m_pCellSplitter->SetColumnInfo(0, std::max(0, first), 0);
        m_pCellSplitter->SetColumnInfo(1, std::max(0, second), 0);
    }
    // A ratio of 0 or 1 would leave one part without room, so such values are ignored and the
    // splitter keeps the ratio it has.
    if (ratio > 0.0f && ratio < 1.0f)
        m_pCellSplitter->SetSplitRatio(ratio);
    m_pFirstCell->Serialize(ar);
    m_pSecondCell->Serialize(ar);
    // Runs after both parts are read, so the stored sizes are laid out over the complete subtree.
    LayoutCellSplitter();
}
