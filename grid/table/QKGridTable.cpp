#include "grid/table/QKGridTable.h"

#include <algorithm>

#include "core/StockInfo.h"
#include "grid/control/GridStyle.h"

BEGIN_MESSAGE_MAP(CQKGridTable, CQKGridCtrl)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CQKGridTable::CQKGridTable() : CQKGridCtrl(1, 0, 1, 0) {}

CQKGridTable::~CQKGridTable()
{
    // The grid's cells point at the column objects; they go first.
    m_deleteOnDestroy = 0;
    DeleteAllItems(FALSE);
}

void CQKGridTable::SetColumnIDs(const std::vector<int>& ids, int fixedColumns)
{
    SetColumnCount(0);
    m_columnObjects.clear();
    if (GetRowCount() == 0)
        SetRowCount(1);
    SetFixedRowCount(1);
    SetColumnCount(static_cast<int>(ids.size()));
    SetFixedColumnCount(fixedColumns);
    for (size_t c = 0; c < ids.size(); ++c) {
        m_columnObjects.push_back(std::make_unique<ReportColumn>(ids[c]));
        ReportColumn* column = m_columnObjects.back().get();
        const int index = static_cast<int>(c);
        SetItemData(0, index, reinterpret_cast<LPARAM>(column));
        SetItemText(0, index, column->GetColumnTitle());
        ApplyColumnWidthAt(index);
    }
    UpdateScrollBars();
    InvalidateGrid();
}

void CQKGridTable::SetRecords(const std::vector<const CStockInfo*>& records)
{
    m_records = records;
    SetRowCount(GetFixedRowCount() + static_cast<int>(records.size()));
    const int codeColumn = FindColumnIndex(10058);
    const int nameColumn = FindColumnIndex(10047);
    for (size_t k = 0; k < records.size(); ++k) {
        const int row = GetFixedRowCount() + static_cast<int>(k);
        if (codeColumn >= 0)
            CQKGridCtrl::SetItemText(row, codeColumn, records[k]->GetCode());
        if (nameColumn >= 0)
            CQKGridCtrl::SetItemText(row, nameColumn, records[k]->GetName());
    }
    UpdateScrollBars();
    InvalidateGrid();
}

int CQKGridTable::FindRowOfRecord(const CStockInfo* record) const
{
    // Rows move when the table sorts, so the code cell tells the row.
    const int codeColumn = const_cast<CQKGridTable*>(this)->FindColumnIndex(10058);
    if (!record || codeColumn < 0)
        return -1;
    const CString code = record->GetCode();
    for (int row = GetFixedRowCount(); row < GetRowCount(); ++row)
        if (GridCell* cell = GetCell(row, codeColumn); cell && cell->text == code)
            return row;
    return -1;
}

ReportColumn* CQKGridTable::GetColumnDescriptor(int row, int column)
{
    return static_cast<ReportColumn*>(GetItemData(0, column));
}

ReportColumn* CQKGridTable::GetColumnDescriptorByID(int columnId)
{
    const int index = FindColumnIndex(columnId);
    return index >= 0 ? GetColumnDescriptor(0, index) : nullptr;
}

int CQKGridTable::FindColumnIndex(int columnId)
{
    for (int c = 0; c < GetColumnCount(); ++c)
        if (ReportColumn* column = GetColumnDescriptor(0, c); column && column->Id() == columnId)
            return c;
    return -1;
}

const CStockInfo* CQKGridTable::GetRowRecord(int row)
{
    const int codeColumn = FindColumnIndex(10058);
    if (row < GetFixedRowCount() || row >= GetRowCount() || codeColumn < 0)
        return nullptr;
    const CString code = GetItemText(row, codeColumn);
    for (const CStockInfo* record : m_records)
        if (record->GetCode() == code)
            return record;
    return nullptr;
}

const CStockInfo* CQKGridTable::GetFocusRecord() { return GetRowRecord(GetFocusCell().row); }

int CQKGridTable::FindColumn(int columnId, CString* storedText)
{
    if (storedText)
        storedText->Empty();
    return FindColumnIndex(columnId);
}

void CQKGridTable::SetCellText(int row, int column, const CString& text, int flags)
{
    GridCell* cell = GetCell(row, column);
    if (!cell || cell->text == text)
        return;
    cell->text = text;
    ++m_changed;
    if (!(flags & 0x20))
        return;
    const char mark = text.IsEmpty() ? ' ' : text.GetString()[0];
    const COLORREF colour = GridColor(mark == '+' ? kColorRise : mark == '-' ? kColorFall : kColorLevel);
    SetCellFlash(row, column, {colour, RGB(255, 255, 0)});
    RedrawCell(row, column);
    if (m_hWnd && !m_flashTimer) {
        SetTimer(kRealTimeRedrawTimer, 2000, nullptr);
        m_flashTimer = true;
    }
}

int CQKGridTable::ApplyQuote(const CStockInfo* record, const uint8_t* item, int32_t priceUnit, int16_t decimals,
                             bool pushed)
{
    const int row = FindRowOfRecord(record);
    m_changed = 0;
    if (row < 0 || !item)
        return 0;
    RowFillParams params;
    params.row = row;
    params.stock = record;
    params.priceUnit = priceUnit;
    params.decimals = decimals;
    params.previousClose = record->m_nRefPrice;
    params.common = item;
    params.quote = item + kQuoteCommonSize;
    params.flags = pushed ? 0x3C : 0x18;
    FillRowByMarket(*this, params);
    return m_changed;
}

void CQKGridTable::EndFlashes()
{
    ClearCellFlashes();
    if (m_hWnd) {
        KillTimer(kRealTimeRedrawTimer);
        RedrawVisibleCells();
    }
    m_flashTimer = false;
}

void CQKGridTable::OnTimer(UINT_PTR id)
{
    if (id == kRealTimeRedrawTimer)
        EndFlashes();
    else
        CQKGridCtrl::OnTimer(id);
}
