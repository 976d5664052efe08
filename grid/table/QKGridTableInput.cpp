// The report table's menu commands, keys, automatic page turning and the
// deferred fill of long lists.

#include <algorithm>
#include <string>

#include "core/FolderTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "grid/table/ColumnSets.h"
#include "grid/table/QKGridTable.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/Menu.h"
#include "platform/controls/MessageBox.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/window/WaitCursor.h"
#include "platform/window/WinApp.h"

namespace {

// Serves twice in SetRecordsDeferred: shorter lists are filled at once, and longer ones get this
// many rows before the timer is started.
constexpr int kDeferredFillRows = 30;
constexpr UINT kTradingOrderCommand = 29122;  // 交易委托
constexpr UINT kStockInfoCommand = 30224;     // 个股资料
constexpr UINT kOwnBlockCommand = 30207;      // 加入到自选板块 / 从自选板块删除 (Ins)
constexpr int kGeneralGridMenu = 31906;        // the page menu of a grid without rows
// Shared by all tables of the program. While it is null, OnRButtonUp leaves the click to the base
// class instead of asking for a page menu.
CQKGridTable::PageMenuHook g_pageMenuHook = nullptr;

// The active page frame: the main window's active child.
CWnd* ActivePageFrame()
{
    // The cast gives null when the main window is not an MDI frame, and MDIGetActive gives null
    // when no child is open, so each caller tests the result.
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    return main ? main->MDIGetActive() : nullptr;
}

// One grid line style: the menu command that picks it, the flag bits it sets and the text saved as
// the option's value.
struct LineCommand {
    UINT id;
    DWORD bits;
    const char* option;
};
constexpr LineCommand kLineCommands[] = {
    {27435, 0x2, "1,横向表格线"},
    {27436, 0x4, "2,纵向表格线"},
    {27437, 0x8, "3,纵横表格线"},
    {27438, 0x4001, "4,无表格线"},
};


// The page-turn interval of the program's option (seconds), 1000 ms when
// it is not set.
UINT PageTurnInterval()
{
    // A text that is not a number reads as 0 and is treated like zero or a negative value: the
    // option is rewritten to "1" and the interval is 1000. A stored "5" gives 5000.
    CPublicData* data = GetPublicData();
    COptionItem* option = data ? data->FindOptionItem(26165) : nullptr;
    const int seconds = option ? std::atoi(option->m_strValue.GetString()) : 0;
    if (seconds <= 0) {
        if (option)
            option->m_strValue = "1";
        return 1000;
    }
    return static_cast<UINT>(seconds) * 1000;
}

}  // namespace

namespace {
// Opens the field dialog for command 27442. Without a runner the command still counts as handled
// but changes nothing.
CQKGridTable::DisplayFieldsRunner g_displayFields = nullptr;
}  // namespace

BOOL CQKGridTable::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The high word is 0 for a menu choice and 1 for an accelerator, so accelerators go straight
    // to the base class, as do the ids OnMenuCommand does not know.
    if (HIWORD(wParam) == 0 && OnMenuCommand(LOWORD(wParam)))
        return TRUE;
    return CQKGridCtrl::OnCommand(wParam, lParam);
}

BOOL CQKGridTable::OnMenuCommand(UINT id)
{
    // The id's distance from kColumnSetFirstCommand is the position in the list of names. That
    // list is read anew here and can be shorter than the range of ids, hence the index test; an id
    // in the range counts as handled even if no set matches.
    if (id >= kColumnSetFirstCommand && id < kColumnSetFirstCommand + kColumnSetMenuLimit) {
        const std::vector<CString> names = ReadColumnSetNames();
        const size_t index = id - kColumnSetFirstCommand;
        // Other columns can need other answers (money flow, option word):
        // the table asks again for what it now shows.
        if (index < names.size() && ApplyColumnSet(names[index]))
            RequestData();
        return TRUE;
    }
    // Set by OnRButtonUp when a fixed row is right-clicked. The columns may have changed since
    // then, so the sort commands check it against the current count.
    const int clicked = m_clickedColumn;
    switch (id) {
    case 27442:
        // The group the dialog saved is shown again, asked for afresh.
        if (g_displayFields && g_displayFields(*this) == IDOK) {
            if (ApplyColumnSet(GetTabGroupName()))
                RequestData();
        }
        return TRUE;
    case 27433:
    case 27434:
        if (clicked >= 0 && clicked < GetColumnCount())
            OnHeaderClick(GridCellID{0, clicked}, id == 27433 ? 1 : 0);
        return TRUE;
    case 27439:
    case 27440:
    case 27441:
        if (ReportColumn* column = clicked >= 0 ? GetColumnDescriptor(0, clicked) : nullptr) {
            // The alignment fills the lowest two bits of the format word and the other bits stay.
            // With 27440 a word of 0x25 becomes 0x24, then 0x26. The values do not follow the
            // order of the ids: 27440 gives 2 and 27441 gives 1.
            const int32_t alignment = id == 27439 ? 0 : id == 27441 ? 1 : 2;
            column->SetCellFormatWord((*column->GetCellFormatWord() & ~3) | alignment, true);
            InvalidateGrid();
        }
        return TRUE;
    case 27470:
        Print();
        return TRUE;
    default:
        break;
    }
    for (const LineCommand& line : kLineCommands) {
        if (line.id == id) {
            // The old line bits are cleared first, so that a new style replaces the previous one
            // instead of being mixed with it.
            SetGridFlags((GetGridFlags() & ~kGridLineBits) | line.bits);
            InvalidateGrid();
            SaveOptionValue(line.option);
            return TRUE;
        }
    }
    return FALSE;
}

// Returns true when the parent has consumed the key. Otherwise the key may come back changed,
// because the parent can write another one into the record, and the caller must go on with that
// value.
bool CQKGridTable::OfferKeyToParent(UINT* key)
{
    static const UINT parentMessage = ::RegisterWindowMessageA("PYM_PARENT_MSG");
    CWnd* parent = GetParent();
    if (!parent || !::IsWindow(parent->m_hWnd))
        return false;
    static constexpr const char* kKeyParents[] = {"CQKSplitterWnd", "CPymTabCtrl", "CDefRightBase", "CPymBaseDialog"};
    if (std::none_of(std::begin(kKeyParents), std::end(kKeyParents),
                     [parent](const char* name) { return IsKindOfName(parent, name); }))
        return false;
    MSG record{};
    record.message = WM_KEYDOWN;
    record.wParam = *key;
    // The record lives on this stack frame, so the message has to be sent and not posted: the
    // parent must be done with the pointer before the function returns.
    if (parent->SendMessage(parentMessage, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(&record)) != 0)
        return true;
    *key = static_cast<UINT>(record.wParam);
    return false;
}

void CQKGridTable::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (OfferKeyToParent(&key))
        return;
    // The base class handles the key before the switch, so TellChosenRecord runs after the grid
    // has dealt with a navigation key. Both see the key as the parent left it.
    CQKGridCtrl::OnKeyDown(key, repeat, flags);
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
        TellChosenRecord();
        break;
    case VK_RETURN:
    case VK_F5:
        // Both open the focus row's stock, as a double click does.
        SendMessage(WM_LBUTTONDBLCLK, VK_RETURN, 0);
        break;
    case VK_SUBTRACT:
    case 189:  // the minus key of the main keyboard
        // The minus key is a toggle: -1 means no automatic turning, and any running mode is
        // switched off by the same key.
        SetAutoPageTurn(m_autoPageMode == -1 ? SB_PAGEDOWN : -1);
        break;
    case VK_F3:
    case VK_F4:
    case VK_F6:
        HandGridStockKey(key, nullptr);
        break;
    case VK_F12:
        if (CWnd* frame = ActivePageFrame())
            frame->PostMessage(WM_COMMAND, kTradingOrderCommand, 0);
        break;
    case VK_INSERT:
        // The menus offer the own block on Ins; the board's row is the
        // page's current stock, which the frame's command adds or removes.
        if (CWnd* frame = ActivePageFrame())
            frame->PostMessage(WM_COMMAND, kOwnBlockCommand, 0);
        break;
    default:
        break;
    }
}

void CQKGridTable::OnSysKeyDown(UINT key, UINT repeat, UINT flags)
{
    // F10 ends here even without an active page. Passed on, it would by default activate the
    // window's menu bar.
    if (key == VK_F10) {
        if (CWnd* frame = ActivePageFrame())
            frame->SendMessage(WM_COMMAND, kStockInfoCommand, 0);
        return;
    }
    CQKGridCtrl::OnSysKeyDown(key, repeat, flags);
}

void CQKGridTable::OnSysChar(UINT character, UINT, UINT)
{
    if (CWnd* frame = ActivePageFrame())
        frame->SendMessage(WM_CHAR, character, static_cast<LPARAM>(0xFFFF0000u));
}

void CQKGridTable::OnChar(UINT character, UINT, UINT)
{
    // The grid's own page; a grid outside any page (in a bar of the main
    // window) types into the active one.
    CWnd* page = GetParentFrame();
    // GetParentFrame yields the main window itself for a grid in one of its bars. The active child
    // then takes its place and may be null.
    if (auto* main = DYNAMIC_DOWNCAST(CMDIFrameWnd, page))
        page = main->MDIGetActive();
    if (page)
        page->SendMessage(WM_CHAR, character, static_cast<LPARAM>(0xFFFF0000u));
}

// Takes a scroll code as the mode, or -1 to stop. The mode is stored even when the grid has no
// window yet, but no timer runs in that case.
void CQKGridTable::SetAutoPageTurn(int mode)
{
    m_autoPageMode = mode;
    if (!::IsWindow(m_hWnd))
        return;
    KillTimer(kAutoPageTimer);
    if (mode == -1)
        return;
    // The line modes 0 and 1 step once a second; the page modes use the interval from the option.
    SetTimer(kAutoPageTimer, mode == 0 || mode == 1 ? 1000 : PageTurnInterval(), nullptr);
}

void CQKGridTable::OnAutoPageTimer()
{
    // A hidden grid ends its turning for good: showing it again does not resume it,
    // SetAutoPageTurn has to be called anew.
    if (!IsWindowVisible()) {
        m_autoPageMode = -1;
        KillTimer(kAutoPageTimer);
        return;
    }
    // The page is set one step outside the range, so that the scroll below enters at the other
    // end. With 5 pages, turning down from page 4 sets -1 and the next page is 0; turning up from
    // page 0 sets 5 and leads to 4.
    if (IsServerPaged()) {
        // Past either end the turn starts again at the other.
        const bool up = m_autoPageMode == 0 || m_autoPageMode == 2;
        if (up && m_currentPage <= 0)
            m_currentPage = m_pageCount;
        else if (!up && m_currentPage >= m_pageCount - 1)
            m_currentPage = -1;
    }
    HandleVScroll(static_cast<UINT>(m_autoPageMode), m_pageTurnTick++, false);
}

// Keeps the whole list in m_records at once but creates only the first rows. Of 100 records 30 are
// shown now and m_deferredRecords holds 70 for the timer. The stocks are kept as pointers, so they
// must outlive their use here.
void CQKGridTable::SetRecordsDeferred(const std::vector<const CStockInfo*>& records)
{
    const int count = static_cast<int>(records.size());
    if (count < kDeferredFillRows || !::IsWindow(m_hWnd)) {
        SetRecords(records);
        return;
    }
    // A fill still pending for the previous list must not run against the new records.
    KillTimer(kDeferredFillTimer);
    m_records = records;
    m_rowOfRecord.clear();
    SetRowCount(GetFixedRowCount() + kDeferredFillRows);
    FillRecordRows(0, kDeferredFillRows);
    m_deferredRecords = count - kDeferredFillRows;
    SetTimer(kDeferredFillTimer, 1000, nullptr);
}

// ---------------------------------------------------------------------------
// Column menu

void CQKGridTable::OnRButtonUp(UINT flags, CPoint point)
{
    // Three menus are tried in turn: the column menu on a fixed row, the grid's own on a data
    // cell, then the page's. The base class gets the click only if none of them took it.
    const GridCellID cell = GetCellFromPt(point);
    if (cell.row >= 0 && cell.row < GetFixedRowCount() && cell.col >= 0) {
        m_clickedColumn = static_cast<int16_t>(cell.col);
        CPoint screen = point;
        ClientToScreen(&screen);
        ShowColumnMenu(screen);
        return;
    }
    if (cell.row >= GetFixedRowCount() && IsValid(cell.row, cell.col)) {
        CPoint screen = point;
        ClientToScreen(&screen);
        if (ShowGridMenu(screen, cell))
            return;
    }
    // A table without its own menu stands for its page, as a grid drawn in
    // the page does: the page's menu, the general one without rows.
    if (CWnd* page = GetOwnerPageView(); page && g_pageMenuHook) {
        CPoint screen = point;
        ClientToScreen(&screen);
        g_pageMenuHook(page, GetRowCount() > GetFixedRowCount() ? 0 : kGeneralGridMenu, screen);
        return;
    }
    CQKGridCtrl::OnRButtonUp(flags, point);
}

namespace {
CQKGridTable::MenuTracker g_menuTracker = nullptr;
}  // namespace

void CQKGridTable::SetMenuTracker(MenuTracker tracker) { g_menuTracker = tracker; }

void CQKGridTable::SetDisplayFieldsRunner(DisplayFieldsRunner runner) { g_displayFields = runner; }

void CQKGridTable::SetPageMenuHook(PageMenuHook hook) { g_pageMenuHook = hook; }

// Returns the chosen command instead of sending it, and 0 when nothing was chosen or the owner or
// menu is null. An installed tracker replaces the system's popup entirely.
UINT CQKGridTable::TrackMenu(CWnd* owner, CMenu* menu, CPoint screenPoint, UINT flags)
{
    if (!owner || !menu)
        return 0;
    if (g_menuTracker)
        return g_menuTracker(owner, menu, screenPoint.x, screenPoint.y, flags);
    return static_cast<UINT>(
        menu->TrackPopupMenu(flags | TPM_RETURNCMD | TPM_NONOTIFY, screenPoint.x, screenPoint.y, owner));
}

BOOL CQKGridTable::ShowColumnMenu(CPoint screenPoint)
{
    if (IsHeaderHidden() || !CanSwitchTabGroup())
        return FALSE;
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return FALSE;
    menu.AppendMenu(MF_STRING, 27442, "设置显示字段");
    CMenu sets;
    sets.CreatePopupMenu();
    // A disabled entry stands in when there are no sets, so the submenu does not open empty.
    if (AppendColumnSetItems(sets, GetTabGroupName()) == 0)
        sets.AppendMenu(MF_STRING | MF_GRAYED, 0, "无");
    // Detach hands the submenu to the parent menu, whose DestroyMenu destroys it too. Without it
    // the destructor of sets would destroy the same handle again.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sets.Detach()), "字段分组选择");
    // The choice comes back to the table as a menu command.
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, this);
    menu.DestroyMenu();
    return TRUE;
}

// ---------------------------------------------------------------------------
// Block editing

int CQKGridTable::MoveRecordRow(int from, int to, int)
{
    const int fixed = GetFixedRowCount();
    const int count = static_cast<int>(m_records.size());
    const int source = from - fixed;
    const int target = to - fixed;
    if (source < 0 || target < 0 || source >= count || target >= count || source == target)
        return 0;
    // Moving down puts the row before the target, as the drop marker shows.
    const int final = source < target ? target - 1 : target;
    // Dropping a row on its direct lower neighbour leaves it where it is.
    if (final == source)
        return 0;
    // Shifts the rows between the two places by one and keeps their order. In A B C D E, source 1
    // and target 4 give final 3 and the order A C D B E; source 3 and target 1 give A D B C E.
    auto rotate = [source, final](auto begin) {
        if (source < final)
            std::rotate(begin + source, begin + source + 1, begin + final + 1);
        else
            std::rotate(begin + final, begin + source, begin + source + 1);
    };
    rotate(m_records.begin());
    // The row objects include the fixed rows, the records do not. Both get the same rotation, or
    // rows and records would no longer match.
    rotate(m_rowObjects.begin() + fixed);
    m_rowOfRecord.clear();
    // Only a named block is written back, after the rotation, so the file gets the new order.
    // Other lists change on the screen alone.
    if (m_request.IsBlock() && !m_request.GetBlockName().IsEmpty()) {
        if (CPublicData* data = GetPublicData()) {
            CPtrArray stocks;
            for (const CStockInfo* record : m_records)
                stocks.Add(const_cast<CStockInfo*>(record));
            data->SaveBlockFile(m_request.GetBlockName(), 2, nullptr);
            data->SaveBlockFile(m_request.GetBlockName(), 1, &stocks);
        }
    }
    OnSorted();
    InvalidateGrid();
    OnDataChanged(0, 0);
    return 1;
}

// Returns the number of lines written, or -1 for a null path or a failed write. Empty records are
// skipped and not counted, so 0 is a success with an empty file.
int CQKGridTable::ExportBlockToFile(const char* path)
{
    if (!path)
        return -1;
    // The export takes the file's place only once written whole.
    std::string text;
    int lines = 0;
    for (const CStockInfo* record : m_records) {
        if (!record)
            continue;
        CString line;
        line.Format("%i %s %s\r\n", static_cast<int>(record->m_code.m_wMarket), record->GetCode().GetString(),
                    record->GetName().GetString());
        text += line.GetString();
        ++lines;
    }
    return ReplaceFileContent(path, text.data(), text.size()) ? lines : -1;
}

int CQKGridTable::ExportToText()
{
    const CString path = GetFolderPath(FOLDER_SAVE_GRID) + GetTitle() + ".TXT";
    return ExportGridText(path);
}

// Cancelling the dialog returns -1 just as a failed export does, but only the failure shows a
// message.
int CQKGridTable::ExportBlockToText()
{
    CFileDialog dialog(FALSE, "txt", GetTitle(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "文本文件(*.txt)|*.txt||", this);
    if (dialog.DoModal() != IDOK)
        return -1;
    CWaitCursor wait;
    const int lines = ExportBlockToFile(dialog.GetPathName());
    if (lines < 0)
        AfxMessageBox("导出板块失败, 请重试!");
    return lines;
}
