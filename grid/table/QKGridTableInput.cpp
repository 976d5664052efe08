// The report table's menu commands, keys, automatic page turning and the
// deferred fill of long lists.

#include <algorithm>

#include "draw/base/PublicData.h"
#include "grid/table/ColumnSets.h"
#include "grid/table/QKGridTable.h"

namespace {

constexpr int kDeferredFillRows = 30;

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

BOOL CQKGridTable::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == 0 && OnMenuCommand(LOWORD(wParam)))
        return TRUE;
    return CQKGridCtrl::OnCommand(wParam, lParam);
}

BOOL CQKGridTable::OnMenuCommand(UINT id)
{
    if (id >= kColumnSetFirstCommand && id < kColumnSetFirstCommand + kColumnSetMenuLimit) {
        const std::vector<CString> names = ReadColumnSetNames();
        const size_t index = id - kColumnSetFirstCommand;
        if (index < names.size())
            ApplyColumnSet(names[index]);
        return TRUE;
    }
    const int clicked = m_clickedColumn;
    switch (id) {
    case 27433:
    case 27434:
        if (clicked >= 0 && clicked < GetColumnCount())
            OnHeaderClick(GridCellID{0, clicked}, id == 27433 ? 1 : 0);
        return TRUE;
    case 27439:
    case 27440:
    case 27441:
        if (ReportColumn* column = clicked >= 0 ? GetColumnDescriptor(0, clicked) : nullptr) {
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
            SetGridFlags((GetGridFlags() & ~kGridLineBits) | line.bits);
            InvalidateGrid();
            SaveOptionValue(line.option);
            return TRUE;
        }
    }
    return FALSE;
}

void CQKGridTable::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    CQKGridCtrl::OnKeyDown(key, repeat, flags);
    switch (key) {
    case VK_RETURN:
    case VK_F5:
        // Both open the focus row's stock, as a double click does.
        SendMessage(WM_LBUTTONDBLCLK, VK_RETURN, 0);
        break;
    case VK_SUBTRACT:
    case 189:  // the minus key of the main keyboard
        SetAutoPageTurn(m_autoPageMode == -1 ? SB_PAGEDOWN : -1);
        break;
    default:
        break;
    }
}

void CQKGridTable::SetAutoPageTurn(int mode)
{
    m_autoPageMode = mode;
    if (!::IsWindow(m_hWnd))
        return;
    KillTimer(kAutoPageTimer);
    if (mode == -1)
        return;
    SetTimer(kAutoPageTimer, mode == 0 || mode == 1 ? 1000 : PageTurnInterval(), nullptr);
}

void CQKGridTable::OnAutoPageTimer()
{
    if (!IsWindowVisible()) {
        m_autoPageMode = -1;
        KillTimer(kAutoPageTimer);
        return;
    }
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

void CQKGridTable::SetRecordsDeferred(const std::vector<const CStockInfo*>& records)
{
    const int count = static_cast<int>(records.size());
    if (count < kDeferredFillRows || !::IsWindow(m_hWnd)) {
        SetRecords(records);
        return;
    }
    KillTimer(kDeferredFillTimer);
    m_records = records;
    m_rowOfRecord.clear();
    SetRowCount(GetFixedRowCount() + kDeferredFillRows);
    FillRecordRows(0, kDeferredFillRows);
    m_deferredRecords = count - kDeferredFillRows;
    SetTimer(kDeferredFillTimer, 1000, nullptr);
}
